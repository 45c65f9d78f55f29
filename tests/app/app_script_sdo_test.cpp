// Scripts read and write single objects of CAN nodes on the simulated bridge: the sizes and their
// signs, the node's length aborts as CANopen numbers them, addresses refused before the bus, long
// texts (as long as a string of the language), and the bytes a write puts on the bus (a single-precision value checked against numpy).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_build.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/can_sim.h"
#include "model/startup/error_text.h"
#include "script_run.h"

namespace app_script_sdo_test {

namespace {

constexpr uint8_t kNode = 72;

struct SdoRig {
  SimCan can;
  sysInfo si{};
  App* app = build("OrvaneApp");
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  SdoRig() {
    si.board_type = 8;
    can.set_node(kNode, 1, 0);
    EXPECT_TRUE(can.connect());
    app->errorReportMode(App::kReportLog);
    app->instrHardware(hw);
  }
  ~SdoRig() {
    app->instrHardware(nullptr);
    app->free();
    hw->free();
  }
  SdoRig(const SdoRig&) = delete;
  SdoRig& operator=(const SdoRig&) = delete;
  std::string run(const std::string& lines) { return run_script_lines(app, lines); }
};

std::string failed(const std::string& text) { return "200:\n" + text + "\n"; }

// What /usr/bin/python3 prints for the expression.
std::string python(const std::string& expression) {
  const std::string cmd = "/usr/bin/python3 -c \"import numpy; print(" + expression + ")\"";
  std::FILE* p = popen(cmd.c_str(), "r");
  char line[256] = "";
  if (!p || !std::fgets(line, sizeof line, p)) ADD_FAILURE() << cmd;
  if (p) pclose(p);
  std::string s = line;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

TEST(ScriptSdo, ReadsBySizeAndSign) {
  SdoRig r;
  r.can.set<uint32_t>(kNode, 0x2000, 1, 0x12345678);
  r.can.set<uint16_t>(kNode, 0x2000, 2, 0xFFFF);
  r.can.set<uint8_t>(kNode, 0x2000, 3, 0xFF);
  r.can.set<uint32_t>(kNode, 0x2000, 4, 0x80000000u);
  r.can.set<float>(kNode, 0x2000, 5, 0.1f);
  r.can.set<double>(kNode, 0x2000, 6, -2.75);
  // 0x2000 is 8192.
  EXPECT_EQ(r.run("10 print readsdoint16(72, 8192, 1)\n20 print readsdoint16(72, 8192, 2)\n"
                  "30 print readsdoint8(72, 8192, 3)\n40 print readsdoint32(72, 8192, 4)\n"
                  "50 print readsdoint32(72, 8192, 1)\n60 print readsdoreal64(72, 8192, 5)\n"
                  "70 print abs(readsdoreal32(72, 8192, 5) - 0.1) < 1e-8\n80 print readsdoreal64(72, 8192, 6)\n"),
            failed("Data size is 4 bytes.  Use readsdoint32() instead") + "-1\n255\n-2147483648\n305419896\n" +
                failed("Data size is 4 bytes.  Use readsdoreal32() instead") + "1\n-2.75\n");
}

// The CANopen abort codes for a data length that does not match (0x06070010), is too high
// (0x06070012) or too low (0x06070013); another abort is the node's failure.
TEST(ScriptSdo, LengthAbortsNameTheOtherSizes) {
  SdoRig r;
  const struct {
    uint32_t abort;
    const char* write;
    std::string answer;
  } rows[] = {
      {0x06070010, "writesdoint8(72, 8448, 0, 1)", "Invalid data length. Try using writesdoint16() or writesdoint32() instead."},
      {0x06070012, "writesdoint16(72, 8448, 0, 1)", "Invalid data length. Try using writesdoint8() or writesdoint32() instead."},
      {0x06070013, "writesdoint32(72, 8448, 0, 1)", "Invalid data length. Try using writesdoint8() or writesdoint16() instead."},
      {0x06070010, "writesdoreal32(72, 8448, 0, 1)", "Invalid data length. Try using writesdoreal64() instead."},
      {0x06070013, "writesdoreal64(72, 8448, 0, 1)", "Invalid data length. Try using writesdoreal32() instead."},
      {0x06070010, "writesdostr(72, 8448, 0, \"ab\")", errorNumToText(ERR_CAN_SDO_LED_ERROR)},
      {0x06020000, "writesdoint8(72, 8448, 0, 1)", errorNumToText(ERR_CAN_SDO_LED_ERROR)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.write);
    r.can.set_abort(kNode, 0x2100, 0, row.abort);
    EXPECT_EQ(r.run(std::string("10 ") + row.write + "\n"), failed(row.answer));
  }
}

TEST(ScriptSdo, AddressesOutsideTheRangeNeverReachTheBus) {
  SdoRig r;
  r.can.clear_log();
  const std::string invalid = failed(errorNumToText(ERR_INVALID_PARAM));
  EXPECT_EQ(r.run("10 print readsdoint8(256, 8192, 0)\n20 writesdoint8(256, 8192, 0, 1)\n"
                  "30 writesdoint8(72, 8192, 256, 1)\n40 writesdoint8(-1, 8192, 0, 1)\n"),
            invalid + invalid + invalid + invalid);
  EXPECT_EQ(std::string(r.can.log()).find("sdo "), std::string::npos) << r.can.log();
  // Any board but the CAN board, none included, is another instrument type.
  for (const int32_t board : {1, 0}) {
    r.si.board_type = board;
    EXPECT_EQ(r.run("10 print readsdoint8(72, 8192, 0)\n"), failed(" Unsupported by instrument type. ")) << board;
  }
}

TEST(ScriptSdo, TextsAndTheBytesWritten) {
  SdoRig r;
  const char cut[] = "abc\0def";
  r.can.set_object(kNode, 0x2300, 0, cut, sizeof cut);
  std::vector<char> endless(70000, 'q');
  r.can.set_object(kNode, 0x2301, 0, endless.data(), uint32_t(endless.size()));
  EXPECT_EQ(r.run("10 print readsdo$(72, 8960, 0)\n20 print len(readsdo$(72, 8961, 0))\n"), "abc\n4095\n");
  r.can.clear_log();
  EXPECT_EQ(r.run("10 writesdostr(72, 8962, 0, \"\")\n20 writesdoreal32(72, 8963, 0, 0.1)\n"
                  "30 writesdoint16(72, 8964, 0, -2)\n"),
            "");
  const std::string log = r.can.log();
  EXPECT_NE(log.find("sdo 72 2302/0 0 bytes"), std::string::npos) << log;
  std::string hex;
  for (uint8_t b : r.can.object(kNode, 0x2303, 0)) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  EXPECT_EQ(hex, python("numpy.float32(0.1).tobytes().hex()"));
  EXPECT_EQ(r.can.object(kNode, 0x2304, 0), (std::vector<uint8_t>{0xFE, 0xFF}));
}

}  // namespace

}  // namespace app_script_sdo_test
