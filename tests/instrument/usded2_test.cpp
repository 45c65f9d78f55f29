// The ED2 encoder through the simulated driver library of its SEI bus: loading and the library
// that lacks an entry, the open modes and the forced reset, reads before any open, and the
// controller's zero, reading and keep-open close.
#include "instrument/posinstr/usded2.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "instrument/pos_instr_rig.h"
#include "support/capture_printf.h"
#include "test_data.h"
#include "units/no_value.h"

namespace usded2_test {

namespace {

using namespace pos_instr_rig;

TEST(Usded2, LoadingAndReadsBeforeAnyOpen) {
  Usded2Rig rig;
  double mm = 7;
  EXPECT_EQ(usded2_lib_loaded(), 0);
  EXPECT_EQ(pi_usded2_pos(&rig.si, &mm), ERR_USDED2_LIB_NOT_LOADED);
  EXPECT_EQ(mm, 7);
  EXPECT_EQ(pi_usded2_reset(&rig.si), ERR_USDED2_LIB_NOT_LOADED);
  EXPECT_EQ(pi_usded2_zero(&rig.si), ERR_USDED2_LIB_NOT_LOADED);
  EXPECT_EQ(usded2_unload_lib(), ERR_USDED2_LIB_NOT_LOADED);
  rig.si.posInstrType = 3;
  EXPECT_EQ(usded2_load_lib(&rig.si), ERR_INVALID_PARAM);
  rig.si.posInstrType = 7;
  ASSERT_EQ(usded2_load_lib(&rig.si), 0);
  EXPECT_EQ(usded2_lib_loaded(), 1);
  // Another kind reads nothing and succeeds.
  rig.si.posInstrType = 3;
  EXPECT_EQ(pi_usded2_pos(&rig.si, &mm), 0);
  EXPECT_TRUE(is_no_value(mm));
  rig.si.posInstrType = 7;
  EXPECT_EQ(usded2_unload_lib(), 0);
  EXPECT_EQ(usded2_lib_loaded(), 0);
}

// A library of another version lacks ED2SetPosition2, which is never called: it is refused all the same.
TEST(Usded2, ALibraryLackingAnEntryIsRefused) {
  Usded2Rig rig("SEI3", TS_SIM_SEI_NO_SET_POSITION2);
  CapturePrintf log;
  EXPECT_EQ(pi_usded2_open(&rig.si, 0), ERR_USDED2_UNABLE_TO_LOAD_LIB);
  EXPECT_EQ(usded2_lib_loaded(), 0);
  EXPECT_NE(log.text().find("lacks ED2SetPosition2\n"), std::string::npos) << log.text();
  usded2_set_library("/nonexistent/libSEIDrv32.so");
  EXPECT_EQ(pi_usded2_open(&rig.si, 0), ERR_USDED2_UNABLE_TO_LOAD_LIB);
}

TEST(Usded2, OpenModes) {
  struct Row {
    const char* what;
    const char* device;
    uint8_t force;
    bool bus_up;        // the bus reports itself initialised before the open
    double init_code, reports_up;
    int result;
    const char* calls;  // the library's log
    const char* line;
  };
  const Row rows[] = {
      {"unforced", "SEI3", 0, true, 0, 1, 0, "InitializeSEI 3 44\n", nullptr},
      {"forced on a bus that is up", "SEI3", 1, true, 0, 1, 0, "ResetSEI\nInitializeSEI 3 4\n", nullptr},
      {"forced on a bus that is down", "SEI0", 1, false, 0, 1, 0, "InitializeSEI 0 4\n", nullptr},
      {"no digit at the end", "SEIx", 0, false, 0, 1, ERR_INVALID_PARAM, "CloseSEI\n",
       "\"SEIx\" does not end with a digit\r\n"},
      {"the bus refuses", "SEI3", 0, false, 5, 1, ERR_POS_INSTR_COMM, "InitializeSEI 3 44\nCloseSEI\n",
       "InitializeSEI() failed\n"},
      {"the bus stays down", "SEI3", 0, false, 0, 0, ERR_POS_INSTR_COMM, "InitializeSEI 3 44\nCloseSEI\n",
       "IsInitialized() returned NOT INITIALIZED\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Usded2Rig rig(r.device);
    rig.sei.control("initialised", r.bus_up);
    rig.sei.control("init_code", r.init_code);
    rig.sei.control("reports_up", r.reports_up);
    CapturePrintf log;
    EXPECT_EQ(pi_usded2_open(&rig.si, r.force), r.result);
    EXPECT_STREQ(rig.sei.log(), r.calls);
    if (r.line) {
      EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
    }
    EXPECT_EQ(rig.si.posInstrHandle, -1);
  }
}

// Through the controller: the reading at initialisation is the zero; the keep-open close leaves
// the bus open for the forced reset of the next initialisation.
TEST(Usded2, ControllerZeroReadingAndKeepOpenClose) {
  Usded2Rig rig;
  rig.world.stage_travel = 0.0021;
  ASSERT_EQ(pi_dmiCtrl_initDmi(&rig.si, 0), 0);
  EXPECT_NEAR(rig.si.dmiZeroPos, 2.1, 1e-4);
  rig.world.stage_travel = 0.00535;
  double mm = 0, in = 0;
  ASSERT_EQ(pi_dmiCtrl_readPos(&rig.si, kMm, &mm), 0);
  EXPECT_NEAR(mm, 3.25, 1.5e-4);
  ASSERT_EQ(pi_dmiCtrl_readPos(&rig.si, kInch, &in), 0);
  EXPECT_NEAR(in, 3.25 / 25.4, 1.5e-4 / 25.4);
  rig.sei.clear_log();
  EXPECT_EQ(pi_dmiCtrl_closeDmi(&rig.si, 1), 0);
  EXPECT_EQ(rig.si.dmiInitialized, 0);
  EXPECT_STREQ(rig.sei.log(), "");
  ASSERT_EQ(pi_dmiCtrl_initDmi(&rig.si, 1), 0);
  EXPECT_STREQ(rig.sei.log(), "ResetSEI\nInitializeSEI 3 4\nED2GetPosition1 3\n");
  rig.sei.clear_log();
  EXPECT_EQ(pi_dmiCtrl_closeDmi(&rig.si, 0), 0);
  EXPECT_STREQ(rig.sei.log(), "CloseSEI\n");
  // A module that stops answering fails the reading; a failed open is the controller's own error.
  rig.sei.control("absent", 1);
  ASSERT_EQ(pi_dmiCtrl_initDmi(&rig.si, 0), ERR_POS_INSTR_COMM);
  rig.sei.control("init_code", 3);
  CapturePrintf log;
  EXPECT_EQ(pi_dmiCtrl_initDmi(&rig.si, 0), ERR_CANT_ACCESS_USDED2);
  EXPECT_NE(log.text().find("pi_dmiCtrl::initUsded2 - Error calling pi_usded2_open: ERR_POS_INSTR_COMM\n"),
            std::string::npos);
}

}  // namespace

}  // namespace usded2_test
