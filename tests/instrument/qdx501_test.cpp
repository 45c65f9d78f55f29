// The QDX501 board as the CAN DMI node (kind 8) against the simulated bridge, and through the
// simulated TSX motion library (kind 10): device texts, status reports, the scale against the
// board's published wavelength, capture arrays, the node's reset, and readings of the world's
// travel through the position-instrument controller.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "can_sim.h"
#include "core/errors.h"
#include "core/instrument_types.h"
#include "instrument/can/can_registers.h"
#include "instrument/posinstr/pos_instr_ctrl.h"
#include "instrument/posinstr/qdx501.h"
#include "motion_sim.h"
#include "pos_instr_rig.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace qdx501_test {

namespace {

using pos_instr_rig::clear_record;
using pos_instr_rig::reset_record;

bool logged(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

using CanDmi = pos_instr_rig::CanDmiRig;

TEST(Qdx501, ScaleOfACountFromThePublishedWavelength) {
  // 1000 x 2 x 6.32992e-7 x 512 / 512, by python3: 0.001265984.
  EXPECT_NEAR(qdx501_counts_to_mm(512, 1.0), 0.001265984, 1e-12);
  EXPECT_NEAR(qdx501_counts_to_mm(-512, 1.0002714), -0.001265984 / 1.0002714, 1e-12);
}

TEST(Qdx501, DeviceTexts) {
  struct Case {
    const char* device;
    int result;
    const char* line;
    const char* presets;  // the channels preset at initialisation
  } const cases[] = {
      {"21", 0, nullptr, "1"},
      {"13", 0, nullptr, "12"},
      {"32", ERR_INVALID_PARAM, "First character of QDX501 device parameter is the chan_id; it must be '1' or '2'\n", ""},
      {"1", ERR_INVALID_PARAM, "Second character of QDX501 device parameter is the chan_select; it must be '1', '2' or '3'\n", ""},
      {"14", ERR_INVALID_PARAM, "Second character of QDX501 device parameter is the chan_select; it must be '1', '2' or '3'\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    CanDmi rig(c.device);
    rig.can.clear_log();
    CapturePrintf cap;
    int err = pi_qdx501_open(&rig.si);
    if (!err) err = pi_qdx501_init(&rig.si, 0);
    EXPECT_EQ(err, c.result);
    if (c.line) { EXPECT_TRUE(logged(cap.text(), c.line)); }
    std::string presets;
    for (char ch : {'1', '2'})
      if (std::string(rig.can.log()).find(std::string("sdo 48 6010/") + ch) != std::string::npos) presets += ch;
    EXPECT_EQ(presets, c.presets);
  }
  // The wrong board and the wrong kind.
  CanDmi rig;
  rig.si.board_type = kBoardRqi;
  EXPECT_EQ(pi_qdx501_open(&rig.si), ERR_WRONG_INSTR_BOARD);
  rig.si.board_type = kBoardCan, rig.si.posInstrType = 10;
  EXPECT_EQ(pi_qdx501_open(&rig.si), ERR_INVALID_PARAM);
}

TEST(Qdx501, ReadingChecksOnlyTheSelectedChannelsAndReportsABadStatus) {
  struct Case {
    const char* device;
    uint32_t status;
    int result;
    std::vector<std::string> lines;
  } const cases[] = {
      // Bit 0 clear: valid whatever the other bits say.
      {"13", 0xFFFFFFFE, 0, {}},
      {"13", 0x0001, ERR_POS_INSTR_READ,
       {" QDX501 general errors:\n", "\t\tNo reference signal present\n", " QDX501 channel 1 errors:\n",
        "\t\tNo measurement signal present\n", " QDX501 channel 2 errors:\n"}},
      // Channel 1's byte: velocity and position overflow; channel 2 is not looked at.
      {"21", 0x0001 | 0x2 | (0x4 | 0x8 | 0x40) << 6, ERR_POS_INSTR_READ,
       {" QDX501 channel 1 errors:\n", "\t\tQuadrature velocity error\n", "\t\tPosition overflow error\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    CanDmi rig(c.device);
    ASSERT_EQ(pi_qdx501_open(&rig.si), 0);
    rig.status(c.status);
    CapturePrintf cap;
    double mm = -1;
    EXPECT_EQ(pi_qdx501_read_pos(&rig.si, 1.0, &mm), c.result);
    for (const std::string& l : c.lines) EXPECT_TRUE(logged(cap.text(), l)) << l;
    if (c.device[1] == '1') { EXPECT_FALSE(logged(cap.text(), "channel 2 errors")); }
    if (c.result == 0) { EXPECT_FALSE(logged(cap.text(), "errors:")); }
  }
}

TEST(Qdx501, CaptureArraysAgainstTheCount) {
  struct Case {
    const char* name;
    int32_t captured;  // counts the node holds
    int32_t length;    // the caller's array
    int result;
  } const cases[] = {
      {"array longer than the count", 3, 5, 0},
      {"array as long as the count", 4, 4, 0},
      {"array shorter than the count", 5, 3, ERR_POS_INSTR_READ},
      {"nothing captured", 0, 3, ERR_POS_INSTR_READ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CanDmi rig;
    ASSERT_EQ(pi_qdx501_open(&rig.si), 0);
    // Big-endian counts 0, 512, 1024, ... on the node.
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < c.captured; ++i) {
      const uint32_t v = uint32_t(i * 512);
      for (int s = 24; s >= 0; s -= 8) bytes.push_back(uint8_t(v >> s));
    }
    rig.can.set(kCanDmiNode, 0x2002, 3, c.captured);
    rig.can.set_object(kCanDmiNode, 0x2002, 4, bytes.data(), uint32_t(bytes.size()));
    std::vector<double> mm(size_t(c.length), -1);
    EXPECT_EQ(pi_qdx501_read_pos_acq(&rig.si, 1.0, mm.data(), c.length), c.result);
    for (int32_t i = 0; i < c.length; ++i) {
      if (c.result == 0 && i < c.captured) {
        EXPECT_NEAR(mm[size_t(i)], 0.001265984 * i, 1e-12) << i;
      } else {
        EXPECT_EQ(mm[size_t(i)], DBL_MAX) << i;
      }
    }
  }
  // More than one transfer holds is refused before any transfer.
  CanDmi rig;
  std::vector<int32_t> counts(kCanDmiMaxCapture + 1);
  rig.can.clear_log();
  EXPECT_EQ(can_dmi_read_capture_buffer_array(counts.data(), kCanDmiMaxCapture + 1), ERR_POS_INSTR_READ);
  EXPECT_EQ(std::string(rig.can.log()).find("2002"), std::string::npos);
}

TEST(Qdx501, NodeResetWaitsForReadyAndHomeRequiredFollowsBit22) {
  struct Case {
    int busy_reads;
    int result;
    int64_t slept_ms;
  } const cases[] = {{2, 0, 150}, {-1, ERR_HW_FAIL, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busy_reads);
    CanDmi rig;
    void (*set_busy)(int) = reinterpret_cast<void (*)(int)>(dlsym(rig.can.handle, "SimCanSetDmiBusy"));
    ASSERT_NE(set_busy, nullptr);
    set_busy(c.busy_reads);
    can_sim::g_slept_ms = 0;
    CapturePrintf cap;
    EXPECT_EQ(can_dmi_reset(), c.result);
    EXPECT_EQ(can_sim::g_slept_ms.load(), c.slept_ms);
    EXPECT_EQ(logged(cap.text(), " can_dmi_reset: not ready after 10 iterations\n"), c.result != 0);
  }
  CanDmi rig;
  uint8_t required = 9;
  rig.status(0x106 | kDmiStatusHomeRequired);
  EXPECT_EQ(can_dmi_get_home_required(&required), 0);
  EXPECT_EQ(required, 1);
  EXPECT_EQ(can_dmi_reset_home_required(), 0);
  EXPECT_EQ(can_dmi_get_home_required(&required), 0);
  EXPECT_EQ(required, 0);
}

// A forced initialisation always resets; an unforced one (0) only on a bad status; any other flag
// takes the status as good without reading it. A reset that leaves a bad status fails.
TEST(Qdx501, InitialisationResetsWhenForcedOrWhenTheStatusIsBad) {
  struct Case {
    int force;
    uint32_t status;
    bool reset;
    int result;
  } const cases[] = {{0, 0x106, false, 0}, {0, 0x001, true, ERR_POS_INSTR_INIT}, {1, 0x106, true, 0},
                     {1, 0x001, true, ERR_POS_INSTR_INIT}, {2, 0x001, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.force) + " " + std::to_string(c.status));
    CanDmi rig;
    ASSERT_EQ(pi_qdx501_open(&rig.si), 0);
    rig.status(c.status);
    rig.can.clear_log();
    CapturePrintf cap;
    EXPECT_EQ(pi_qdx501_init(&rig.si, c.force), c.result);
    EXPECT_EQ(std::string(rig.can.log()).find("sdo 48 2100/0") != std::string::npos, c.reset) << rig.can.log();
    EXPECT_EQ(std::string(rig.can.log()).find("sdo 48 6010/1") != std::string::npos, c.result == 0);
    EXPECT_EQ(logged(cap.text(), " pi_qdx501_init: Error initializing QDX501: ERR_POS_INSTR_INIT\n"), c.result != 0);
  }
  // Device characters just outside their ranges.
  for (const char* bad : {"01", "31", "10", "14"}) {
    CanDmi rig(bad);
    CapturePrintf cap;
    EXPECT_EQ(pi_qdx501_open(&rig.si), ERR_INVALID_PARAM) << bad;
  }
  // The node ready on its tenth poll still succeeds.
  CanDmi rig;
  void (*set_busy)(int) = reinterpret_cast<void (*)(int)>(dlsym(rig.can.handle, "SimCanSetDmiBusy"));
  ASSERT_NE(set_busy, nullptr);
  set_busy(9);
  can_sim::g_slept_ms = 0;
  CapturePrintf cap;
  EXPECT_EQ(can_dmi_reset(), 0);
  EXPECT_EQ(can_sim::g_slept_ms.load(), 500);
}

TEST(Qdx501, ControllerReadsTheWorldsTravelToOneCount) {
  CanDmi rig("13");
  rig.world.stage_travel = 1e-3;
  ASSERT_EQ(pi_dmiCtrl_initDmi(&rig.si, 1), 0);
  rig.world.stage_travel = 1e-3 + 12.5e-6;
  double mm = 0;
  ASSERT_EQ(pi_dmiCtrl_readPos(&rig.si, pos_instr_rig::kMm, &mm), 0);
  // One count is lambda / (256 n) of the board's vacuum wavelength.
  const double count_mm = 6.32992e-7 / (256 * rig.world.index_of_air()) * 1e3;
  EXPECT_NEAR(mm, 12.5e-3 * rig.world.index_of_air() / rig.si.indexAir, count_mm);
  // Mode 24 negates.
  rig.si.dmiMode = 24;
  ASSERT_EQ(pi_dmiCtrl_readPos(&rig.si, pos_instr_rig::kMm, &mm), 0);
  EXPECT_NEAR(mm, -12.5e-3 * rig.world.index_of_air() / rig.si.indexAir, count_mm);
  EXPECT_EQ(pi_dmiCtrl_closeDmi(&rig.si, 0), 0);
  EXPECT_EQ(rig.si.posInstrHandle, -1);
}

// Kind 10 through the TSX motion library.
TEST(Qdx501, ThroughTheTsxLibrary) {
  pos_instr_rig::TsxDmiRig rig;
  TsxSystem& sys = *rig.sys;
  SimMotion& sim = rig.sim;
  SimWorld& world = rig.world;
  sysInfo* si = rig.si;
  world.stage_travel = 2e-3;
  ASSERT_EQ(pi_dmiCtrl_initDmi(si, 1), 0);
  EXPECT_EQ(si->posInstrHandle, int32_t(sys.mc()->comm_handle));
  world.stage_travel = 2e-3 + 1.265984e-6;  // 512 counts more at an index of air of 1
  double mm = 0;
  ASSERT_EQ(pi_dmiCtrl_readPos(si, pos_instr_rig::kMm, &mm), 0);
  // 512 counts at the world's index of air, to one count.
  EXPECT_NEAR(mm, 1.265984e-3 * world.index_of_air(), 0.001265984 / 512);
  // The capture buffer: three counts of 512 steps into five places.
  sim.control("dmi_capture", 3, 512);
  double acq[5];
  ASSERT_EQ(pi_dmiCtrl_getPosAcqArray(si, acq, 5, pos_instr_rig::kMm), 0);
  EXPECT_NEAR(acq[2], 2 * 0.001265984, 1e-12);
  EXPECT_EQ(acq[3], DBL_MAX);
  sim.control("dmi_status", 0, 1);
  CapturePrintf cap;
  EXPECT_EQ(pi_tsx_qdx501_read_pos(si, 1.0, &mm), ERR_POS_INSTR_READ);
  EXPECT_TRUE(logged(cap.text(), " TSX QDX501 general errors:\n"));
  EXPECT_EQ(pi_dmiCtrl_closeDmi(si, 0), 0);
  // The motion controller keeps its connection.
  EXPECT_NE(sys.mc()->comm_handle, -1);
}

TEST(Qdx501, TsxKindNeedsTheTsxControllerAndTheLibrarysDmiEntries) {
  {
    sysInfo si{};
    reset_record(&si, 10, "13");
    EXPECT_EQ(pi_tsx_qdx501_open(&si), ERR_MC_NOT_AVAIL);
    mcInfo mc{};
    mc.comm_handle = 5;
    si.motionCtrlInfo = &mc;
    ASSERT_EQ(mc_bind_driver(&si, &mc, "COM3"), 0);
    CapturePrintf cap;
    EXPECT_EQ(pi_tsx_qdx501_open(&si), ERR_MC_WRONG_MC);
    EXPECT_TRUE(logged(cap.text(), "Error opening TSX QDX501: ERR_MC_WRONG_MC\n"));
    mc.comm_handle = -1;
    mc_reset_driver_table(&si, &mc);
    clear_record(&si);
  }
  // A TSX controller whose library lacks the DMI entry points.
  SimMotion sim;
  mc_tsx_set_library((std::string(TS_SIM_MOTION_DIR) + "/libMotionWrapper_minimal.so").c_str());
  ASSERT_EQ(mc_tsx_load_library(), 0);
  sysInfo si{};
  mcInfo mc{};
  si.motionCtrlInfo = &mc;
  ASSERT_EQ(mc_bind_driver(&si, &mc, "TessarayX"), 0);
  mc.comm_handle = 5;
  reset_record(&si, 10, "11");
  ASSERT_EQ(pi_tsx_qdx501_open(&si), 0);
  EXPECT_EQ(si.posInstrHandle, 5);
  CapturePrintf cap;
  EXPECT_EQ(pi_tsx_qdx501_init(&si, 1), ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION);
  EXPECT_TRUE(logged(cap.text(), "Support for motion DLL controlled DMI position instrument requires v1.5.1.17780 or "
                                 "later of the motion DLL\n"));
  EXPECT_EQ(pi_tsx_qdx501_close(&si), 0);
  EXPECT_EQ(si.posInstrHandle, -1);
  mc.comm_handle = -1;
  mc_reset_driver_table(&si, &mc);
  mc_tsx_clear_entry_points();
  clear_record(&si);
}

}  // namespace

}  // namespace qdx501_test
