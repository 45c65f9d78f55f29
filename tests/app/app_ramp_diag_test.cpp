// The ramp diagnostics of the application: the checks in the order a user meets them, the ramp's
// information text (its CRC against zlib's), the ramp-data text file saved and read back, the
// reading faults, the slope prompt's range, the run on the simulated board and its failure, and
// the reload of the ramp files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "app/ramp_diag_user.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "core/system/timer.h"
#include "hardware/interf_hw.h"
#include "instrument/board_fixture.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/ramps/ramp_diag.h"
#include "instrument/ramps/ramp_entry.h"
#include "model/startup/abort_check.h"
#include "param_cells.h"

namespace {

// The name the diagnostics offer next: the one saved or loaded last in the process, the program's
// own before any; the tests of this program share it whatever their order.
std::string g_offered = "RampData.txt";

// The user: answers the boxes from a list (an absent answer cancels), keeps what was shown.
struct ScriptedUser : RampDiagUser {
  bool askFileName(const char* prompt, const char* dflt, std::string* answer) override {
    prompts.push_back(prompt);
    defaults.push_back(dflt);
    return next(answer);
  }
  bool askNumber(const char* prompt, std::string* answer) override {
    prompts.push_back(prompt);
    return next(answer);
  }
  void confirm(const char* text) override {
    shown.push_back(text);
    const std::string t = text;
    for (const char* done : {" Wrote file '", " Read file '"})
      if (t.rfind(done, 0) == 0) g_offered = t.substr(std::strlen(done), t.find('\'', std::strlen(done)) - std::strlen(done));
  }
  void* showBox(const char* text) override {
    shown.push_back(text);
    ++open;
    return this;
  }
  void removeBox(void*) override { --open; }
  void waitSecond() override {
    if (++seconds == escapeAt) userAbortFlag = 1;  // the user's Escape during that second
  }
  bool next(std::string* answer) {
    if (answers.empty()) return false;
    *answer = answers.front();
    answers.pop_front();
    return true;
  }
  std::deque<std::string> answers;
  std::vector<std::string> prompts, defaults, shown;
  int open = 0, seconds = 0, escapeAt = 0;
};

// An instrument record with one scan ramp of 50 points (i * 13) and a phase ramp, an application
// on it with the controls set as the diagnostics need them.
struct Rig {
  explicit Rig(bool scan_length_control = true) {
    std::memset(&si, 0, sizeof si);
    si.valid = 1, si.system_type = 7, si.board_type = 1, si.phaseShiftKind = 1, si.pztPower = -1;
    ramps[0] = scan_ramp(50);
    ramps[1] = scan_ramp(4);
    ramps[1].hdr.rampType = 6;
    si.rampTable = ramps;
    si.rampCount = 2;
    si.rampIndex = 0;
    app = rt::make<App2>();
    hw = InterfHw::withSysInfo(nullptr, &si);
    app->instrHardware(hw);
    if (scan_length_control) test_cells::sel(app, "P_SCAN_LENGTH", 0);
    test_cells::sel(app, "P_ACQUISITION_MODE", 2);
    test_cells::sel(app, "P_SCAN_TYPE", 1);
    // A 30 Hz camera scanning upwards: the scan ramp is the one the scan-length list offers,
    // so a rebuild of that list after a change keeps it selected.
    si.modeRates[0] = 30;
    app->addParam(SelPC::withEntries("P_CAMERA_MODE", "Camera Mode:", {{0x011, "30 Hz"}}));
    static_cast<SelPC*>(app->valueCellWithIdent("P_CAMERA_MODE"))->selectionKey(0x011);
    test_cells::sel(app, "P_SCAN_DIRECTION", 1);
    old = set_ramp_diag_user(&user);
    char dir[] = "/tmp/ts_ramp_diag_XXXXXX";
    folder = mkdtemp(dir);
    here = getcwd(nullptr, 0);
    EXPECT_EQ(chdir(folder.c_str()), 0);
  }
  ~Rig() {
    EXPECT_EQ(chdir(here), 0);
    std::free(here);
    std::system(("rm -rf " + folder).c_str());
    set_ramp_diag_user(old);
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    for (rampInfo& r : ramps) dm_free(r.points);
    userAbortFlag = 0;
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  static rampInfo scan_ramp(int n) {
    rampInfo r{};
    r.hdr.rampType = 0, r.hdr.nPoints = n, r.hdr.scanLen = 100, r.hdr.cameraRate = 30;
    r.hdr.rampSlope = 80, r.hdr.sampleClkFreq = 1, r.hdr.fringesPerFrame = 0.25f, r.hdr.nBuckets = 64;
    r.hdr.polar = 'b';
    std::snprintf(r.fileName, sizeof r.fileName, "scan.rmp");
    r.hdr.trigStartAddr = 3, r.hdr.trigEndAddr = n - 3, r.hdr.offset = 25;
    r.durationMs = 2400;
    r.slot = 4;
    r.points = static_cast<uint16_t*>(dm_alloc(size_t(n) * 2));
    for (int i = 0; i < n; ++i) r.points[i] = uint16_t(i * 13);
    return r;
  }
  std::string diag(int code) {
    rt::CharString* t = app->performRampDiag(code);
    std::string s = t ? t->str() : "";
    if (t) t->free();
    return s;
  }
  uint32_t crc() const { return rr_ramp_points_crc(ramps[0]); }

  sysInfo si;
  rampInfo ramps[2];
  App2* app = nullptr;
  InterfHw* hw = nullptr;
  ScriptedUser user;
  RampDiagUser* old = nullptr;
  std::string folder;
  char* here = nullptr;
};

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF: the CRC with initial 0 and no final inversion.
constexpr uint32_t kCrcOf123456789 = 0x2DFD2D88;
constexpr uint32_t kCrcOfRamp = 0x01F81352;  // the 50 points i * 13 as little-endian words

TEST(RampDiag, ChecksComeInTheOrderTheUserMeetsThem) {
  struct Case {
    const char* name;
    void (*change)(Rig&);
    const char* text;
  };
  const Case cases[] = {
      {"no instrument", [](Rig& r) { r.app->instrHardware(nullptr); }, " There is no active instrument. "},
      {"phase mode", [](Rig& r) { test_cells::sel(r.app, "P_ACQUISITION_MODE", 0); },
       " The Acquisition Mode control must be set to Scan. "},
      {"no PIFOC", [](Rig& r) { r.si.phaseShiftKind = 0; }, " PZT type is not PIFOC. "},
      {"unipolar", [](Rig& r) { test_cells::sel(r.app, "P_SCAN_TYPE", 2); },
       " The Scan Type control must be set to Bipolar. "},
      {"no ramp table", [](Rig& r) { r.si.rampTable = nullptr; }, " No ramp data. "},
      {"no ramp selected", [](Rig& r) { test_cells::sel(r.app, "P_SCAN_LENGTH", 5); }, " No ramp selected. "},
      {"a phase ramp", [](Rig& r) { test_cells::sel(r.app, "P_SCAN_LENGTH", 1); },
       " The current ramp is not a SWLI type. "},
  };
  for (const Case& c : cases) {
    Rig r;
    c.change(r);
    EXPECT_EQ(r.diag(1), c.text) << c.name;
    EXPECT_TRUE(r.user.shown.empty()) << c.name;
  }
  EXPECT_EQ(Rig(false).diag(1), " There is no Scan Length control in this application. ");
  Rig r;
  EXPECT_EQ(r.diag(8), " Internal error ");
  EXPECT_EQ(r.diag(7), " Feature is not implemented. ");
  // A user command reports the text as the application's error.
  test_cells::sel(r.app, "P_ACQUISITION_MODE", 0);
  r.app->userShowRampInfo();
  EXPECT_EQ(r.app->errorNum(), -1);
  EXPECT_STREQ(r.app->errorMessageSTR(), " The Acquisition Mode control must be set to Scan. ");
}

TEST(RampDiag, ReloadNeedsNoScanRampSelected) {
  Rig r;
  test_cells::sel(r.app, "P_SCAN_LENGTH", 1);
  EXPECT_NE(r.diag(6), " The current ramp is not a SWLI type. ");
}

TEST(RampDiag, InformationTextAndItsCrc) {
  char digits[] = "123456789";
  EXPECT_EQ(u_crc32_buffer(9, digits), kCrcOf123456789);
  Rig r;
  EXPECT_EQ(r.crc(), kCrcOfRamp);
  EXPECT_EQ(r.diag(1), "");
  ASSERT_EQ(r.user.shown.size(), 1u);
  const std::string& t = r.user.shown[0];
  EXPECT_EQ(t.rfind(" Current Ramp Info \n\n", 0), 0u) << t;
  for (const char* line : {" Nom Scan Len      = 100.0 um \n", " Duration          = 2.4 sec \n",
                           " Camera Rate       = 30 Hz \n", " Ramp Slope        = 80.00 nm/frm \n",
                           " Fringes Per Frame = 0.250 \n", " N Buckets         = 64 \n", " N Points          = 50 \n",
                           " Sample Freq       = 1 KHz \n", " Trig Start        = 3 \n", " Trig End          = 47 \n",
                           " Offset            = 25 \n", " Max               = 637 \n", " Min               = 0 \n",
                           " CRC               = 0x01F81352 "})
    EXPECT_NE(t.find(line), std::string::npos) << line << " in " << t;
}

TEST(RampDiag, SavedDataReadBackGiveTheSameCrcAndMarkTheRampChanged) {
  Rig r;
  const std::string offered = g_offered;
  r.user.answers = {"  ramp.txt "};
  EXPECT_EQ(r.diag(2), "");
  EXPECT_EQ(r.user.defaults.at(0), offered);
  EXPECT_EQ(r.user.prompts.at(0), " Enter the name of a file to save ramp data ");
  EXPECT_EQ(r.user.shown.at(0).rfind(" Wrote file 'ramp.txt' \n\n", 0), 0u);
  // Read as any reader would: comment lines, then one value a line.
  std::ifstream in("ramp.txt");
  std::vector<int> values;
  int comments = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#", 0) == 0) ++comments;
    else values.push_back(std::stoi(line));
  }
  EXPECT_GT(comments, 10);
  ASSERT_EQ(values.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(values[i], i * 13);

  r.user.answers = {"ramp.txt"};
  EXPECT_EQ(r.diag(3), "");
  EXPECT_EQ(r.user.defaults.at(1), "ramp.txt");  // the name saved is the next default
  EXPECT_EQ(r.crc(), kCrcOfRamp);
  EXPECT_EQ(r.ramps[0].slot, kRampNoSlot);
  EXPECT_EQ(rr_ramp_modified_word(r.ramps[0].hdr), 1);
  EXPECT_EQ(r.user.shown.at(1).rfind(" Read file 'ramp.txt' \n\n", 0), 0u);

  // An edited value changes the points and their CRC.
  std::string text;
  for (int i = 0; i < 50; ++i) text += std::to_string(i == 0 ? 7 : i * 13) + "\n";
  write("edited.txt", "# an edited ramp\n\n" + text);
  r.user.answers = {"edited.txt"};
  EXPECT_EQ(r.diag(3), "");
  EXPECT_EQ(r.ramps[0].points[0], 7);
  EXPECT_NE(r.crc(), kCrcOfRamp);
}

TEST(RampDiag, AFaultyFileLeavesTheRampAsItWas) {
  std::string good;
  for (int i = 0; i < 50; ++i) good += std::to_string(i) + "\n";
  std::string value_at_40;
  for (int line = 1; line <= 50; ++line) value_at_40 += line == 40 ? "65536\n" : "1\n";
  struct Case {
    const char* name;
    std::string text;
    std::string why;
  };
  const Case cases[] = {
      {"one point too many", good + "50\n", " Read 51 points. \n Expected 50 points. "},
      {"one point too few", "# short\n" + good.substr(0, good.rfind("49\n")), " Read 49 points. \n Expected 50 points. "},
      {"out of range", value_at_40, "In line 40 data value 65536 is out of range [0,65535]."},
      {"negative", "1\n-1\n", "In line 2 data value -1 is out of range [0,65535]."},
      {"syntax", "1\n2\n 3x 4\n", "Syntax error in line 3."},
      {"long line", "1\n" + std::string(81, '1') + "\n", "Line 2 longer than 80 characters."},
      {"long comment", "# " + std::string(79, '-') + "\n", "Line 1 longer than 80 characters."},
  };
  for (const Case& c : cases) {
    Rig r;
    write("bad.txt", c.text);
    r.user.answers = {"bad.txt"};
    EXPECT_EQ(r.diag(3), " Error reading file bad.txt: \n " + c.why + " ") << c.name;
    EXPECT_EQ(r.crc(), kCrcOfRamp) << c.name;
    EXPECT_EQ(r.ramps[0].slot, 4) << c.name;
    EXPECT_EQ(rr_ramp_modified_word(r.ramps[0].hdr), 0) << c.name;
  }
  {
    // At the edges: a line of exactly 80 characters, the values 0 and 65535.
    std::string edge = "0\n65535\n" + std::string("7") + std::string(79, ' ') + "\n";
    for (int i = 3; i < 50; ++i) edge += "1\n";
    Rig r;
    write("edge.txt", edge);
    r.user.answers = {"edge.txt"};
    EXPECT_EQ(r.diag(3), "");
    ASSERT_GE(r.ramps[0].hdr.nPoints, 3);
    EXPECT_EQ(r.ramps[0].points[0], 0);
    EXPECT_EQ(r.ramps[0].points[1], 65535);
    EXPECT_EQ(r.ramps[0].points[2], 7);
  }
  Rig r;
  r.user.answers = {"missing.txt"};
  EXPECT_EQ(r.diag(3), " Cannot open file. ");
  r.user.answers = {};
  EXPECT_EQ(r.diag(3), " Processing aborted. ");
  r.user.answers = {"   "};
  EXPECT_EQ(r.diag(2), "");
  EXPECT_TRUE(r.user.shown.empty());
}

TEST(RampDiag, SlopeIsAskedUntilItIsInRange) {
  Rig r;
  r.ramps[0].slot = kRampNoSlot;  // not held by the instrument
  r.user.answers = {"5", "abc", "4001", "4000"};
  EXPECT_EQ(r.diag(4), "");
  EXPECT_EQ(r.user.prompts.size(), 4u);
  EXPECT_EQ(r.user.prompts[0], " Enter ramp slope in the range [10,4000] nm/frm ");
  EXPECT_FLOAT_EQ(r.ramps[0].hdr.rampSlope, 4000);
  EXPECT_FLOAT_EQ(r.ramps[0].hdr.sampleClkFreq, 4000 / 80.0);
  EXPECT_EQ(rr_ramp_modified_word(r.ramps[0].hdr), 1);
  // The faster ramp takes fewer frames than a scan needs and leaves the scan-length list, so a
  // cancelled prompt is shown on a ramp of its own.
  Rig again;
  again.user.answers = {"5"};
  EXPECT_EQ(again.diag(4), " Processing aborted. ");
  // The lower end is accepted, just below it asked again.
  Rig low;
  low.ramps[0].slot = kRampNoSlot;
  low.user.answers = {"9.99", "10"};
  EXPECT_EQ(low.diag(4), "");
  EXPECT_EQ(low.user.prompts.size(), 2u);
  EXPECT_FLOAT_EQ(low.ramps[0].hdr.rampSlope, 10);
}

TEST(RampDiag, AFailedRunTakesItsBoxAway) {
  Rig r;
  r.si.board_type = 0;  // no board to start the ramp on
  const std::string answer = r.diag(5);
  EXPECT_FALSE(answer.empty());
  EXPECT_EQ(r.user.open, 0);
  ASSERT_FALSE(r.user.shown.empty());
  EXPECT_EQ(r.user.shown.back().rfind(" Running ramp \n\n", 0), 0u);
  EXPECT_NE(r.user.shown.back().find(" \n Press Esc to abort. "), std::string::npos);
  EXPECT_EQ(r.user.seconds, 0);
}

// On the simulated VKTR board with its PIFOC: a ramp the board does not hold is loaded first,
// then played for its duration rounded to whole seconds (2.6 s: 3), or until the user's Escape,
// and either way ended with the piezo back at rest and the box gone.
TEST(RampDiag, ARunLoadsThePointsPlaysThemAndPutsThePiezoBack) {
  for (int escapeAt : {0, 1}) {
    SCOPED_TRACE(escapeAt);
    Link link(1, 7);
    Rig r;
    *si_comm_port(&r.si) = *si_comm_port(link.si());  // the rig's record talks to the board
    sysPifoc pifoc{};
    pifoc.offset = 32768;
    r.si.pifoc = &pifoc;
    std::memset(r.si.rampSlots, 0xFF, sizeof r.si.rampSlots);
    for (rampInfo& e : r.ramps) e.slot = kRampNoSlot;
    r.ramps[0].durationMs = 2600;
    r.user.escapeAt = escapeAt;
    EXPECT_EQ(r.diag(5), "");
    ASSERT_EQ(r.user.shown.size(), 2u);
    EXPECT_EQ(r.user.shown[0].rfind(" Loading ramp \n\n Nom Scan Len ", 0), 0u) << r.user.shown[0];
    EXPECT_EQ(r.user.shown[1].rfind(" Running ramp \n\n Nom Scan Len ", 0), 0u) << r.user.shown[1];
    EXPECT_EQ(r.user.open, 0) << "both boxes gone";
    EXPECT_EQ(r.user.seconds, escapeAt ? 1 : 3);
    const uint8_t slot = r.ramps[0].slot;
    ASSERT_NE(slot, kRampNoSlot) << "the entry now lives in the board";
    const SimBoardState& board = link.board().state;
    ASSERT_LT(slot, board.slots.size());
    EXPECT_EQ(board.slots[slot].points, std::vector<uint16_t>(r.ramps[0].points, r.ramps[0].points + 50));
    EXPECT_EQ(board.running_slot, -1) << "the ramp was ended";
    EXPECT_EQ(board.pifoc_level, 32768) << "the piezo at rest";
    r.si.pifoc = nullptr;
    *si_comm_port(&r.si) = kClosedHandle;
  }
}

// The generated ramp files of an instrument (serial 100001, PIFOC 12345) read into its table on
// the simulated VKTR board; Reload Ramps reads them again, so a ramp changed from a ramp-data
// file is as its file has it afterwards.
TEST(RampDiag, ReloadReadsTheRampFilesAgainAndDropsAChange) {
  GeneratedRamps files;
  Link link(1, 7);
  Rig r;
  *si_comm_port(&r.si) = *si_comm_port(link.si());
  sysPifoc pifoc{};
  pifoc.serial = 12345;
  r.si.pifoc = &pifoc;
  r.si.sysSerial = 100001;
  r.si.rampTable = nullptr, r.si.rampCount = 0;  // the rig's own table stays the rig's
  ASSERT_EQ(rr_get_ramp_info(&r.si), 0);
  test_cells::sel(r.app, "P_SCAN_DIRECTION", 2);  // the generated scan ramp's direction here
  r.app->setScanLengthSelections();
  auto* length = static_cast<SelPC*>(r.app->valueCellWithIdent("P_SCAN_LENGTH"));
  ASSERT_EQ(length->selectionKey(), 4);
  rampInfo* e = &r.si.rampTable[4];
  const uint32_t crc = rr_ramp_points_crc(*e);
  const uint16_t first = e->points[0];
  // The ramp's points saved, the first one edited and read back: a changed ramp, marked so.
  r.user.answers = {"ramp.txt"};
  ASSERT_EQ(r.diag(2), "");
  std::ifstream in("ramp.txt");
  std::string text, line;
  bool edited = false;
  while (std::getline(in, line)) {
    if (!edited && line.rfind("#", 0) != 0) line = std::to_string(first ^ 1), edited = true;
    text += line + "\n";
  }
  write("ramp.txt", text);
  r.user.answers = {"ramp.txt"};
  ASSERT_EQ(r.diag(3), "");
  ASSERT_EQ(rr_ramp_modified_word(e->hdr), 1);
  ASSERT_NE(rr_ramp_points_crc(*e), crc);
  // Reloading reads the files again: the change is gone and the scan length still chosen.
  EXPECT_EQ(r.diag(6), "");
  e = &r.si.rampTable[4];
  EXPECT_EQ(rr_ramp_modified_word(e->hdr), 0);
  EXPECT_EQ(e->points[0], first);
  EXPECT_EQ(rr_ramp_points_crc(*e), crc);
  EXPECT_EQ(length->selectionKey(), 4);
  rr_free_ramp_table(&r.si);
  r.si.pifoc = nullptr;
  *si_comm_port(&r.si) = kClosedHandle;
}

}  // namespace
