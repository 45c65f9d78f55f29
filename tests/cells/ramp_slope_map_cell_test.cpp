// The ramp slope map and its adjustment of the phase-scan ramps: the scale factor from the map's
// mean, the new slopes of the current ramp and of every ramp of the same filter and objective
// in the table and in the rewritten configuration file (read by an outside parser of its line
// format), the refusals in the order they are checked, and a failure part way that leaves the
// table and the file as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cells/maps/ramp_slope_map_cell.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "instrument/ramps/ramp_entry.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/run_shell.h"
#include "test_data.h"
#include "support/temp_dir.h"
#include "toolkit/modal_script.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/msg_box.h"

// The application as the ramp slope map asks it: the system record, the map and the messages.
class SlopeApp : public rt::Object {
  TS_OBJECT(SlopeApp)
 public:
  sysInfo* si = nullptr;
  datamat* map = nullptr;
  int32_t valid = 1;
  std::vector<int32_t> errors;
  void* sysInfoPtr() { return si; }
  void* rampSlopeMatPtr() { return map; }
  int32_t rampSlopeDataValid() const { return valid; }
  rt::Object* tberrNum(int32_t e) {
    errors.push_back(e);
    return this;
  }
};
TS_CLASS(SlopeApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("sysInfoPtr", sysInfoPtr),
         TS_OP("rampSlopeMatPtr", rampSlopeMatPtr), TS_OP("rampSlopeDataValid", rampSlopeDataValid),
         TS_OP("tberrNum:", tberrNum));

namespace {

// One ramp of the table: a derived ("+") phase-scan ramp unless told otherwise.
struct Ramp {
  int32_t type = 17;
  int32_t filter = 2;
  float objMag = 10;
  float slope = 243;
  const char* name = "+";
  float clockKhz = 40;
};

struct Table {
  TempDir dir;
  sysInfo si{};
  std::vector<rampInfo> entries;
  uint16_t points[4] = {1, 2, 3, 4};
  std::string cfg;
  explicit Table(const std::vector<Ramp>& ramps, int current) : entries(ramps.size()) {
    setenv("TB_RAMPS_DIR", dir.path().c_str(), 1);
    tb_reset_config_dirs();
    for (size_t k = 0; k < ramps.size(); ++k) {
      rampInfo& e = entries[k];
      std::memset(&e, 0, sizeof e);
      std::snprintf(e.fileName, sizeof e.fileName, "%s", ramps[k].name);
      e.hdr.rampType = ramps[k].type;
      e.hdr.wavelenSelect = ramps[k].filter;
      e.hdr.objMag = ramps[k].objMag;
      e.hdr.rampSlope = ramps[k].slope;
      e.hdr.sampleClkFreq = ramps[k].clockKhz;
      e.hdr.cameraRate = 30;
      e.hdr.scanLen = 30;
      e.hdr.fringesPerFrame = 0.75f;
      e.hdr.trigStartAddr = 10, e.hdr.trigEndAddr = 1000;
      e.slot = kRampNoSlot;
    }
    entries[size_t(current)].slot = 2;
    entries[size_t(current)].points = points;
    si.board_type = 3;  // a board whose ramps keep their slots when their clock changes
    si.rampTable = entries.data();
    si.rampCount = int32_t(entries.size());
    si.rampIndex = current;
    si.rampCfgUsed = 1;
    cfg = dir / "rampcfg.txt";
    std::ofstream(cfg) << "# the old configuration\n";
  }
  ~Table() {
    unsetenv("TB_RAMPS_DIR");
    tb_reset_config_dirs();
  }
  std::string file() const {
    std::ifstream in(cfg);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

struct SlopeMap : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  SlopeApp* app = rt::make<SlopeApp>();
  datamat m{};
  RampSlopeMatDC* cell = nullptr;
  int32_t savedInteractive = interactiveMode;
  SlopeMap() {
    userAbortFlag = 0;
    interactiveMode = 0;  // as in a script
    dm_init_data(&m);
    m.window = {0, 0, 6, 5};
    if (dm_alloc_data(&m)) std::abort();
    app->map = &m;
    cell = RampSlopeMatDC::masterModelNew(nullptr, app);
    cell->dataSource(app);
  }
  ~SlopeMap() override {
    cell->freeChildren();
    cell->freeActuators();
    cell->free();
    app->free();
    dm_free_data(&m);
    interactiveMode = savedInteractive;
    userAbortFlag = 0;
  }
  // A map of mean `mean` microradians (a ramp of values about it).
  void fill(double mean) {
    for (int k = 0; k < 30; ++k) m.matrix[k] = int32_t(std::lround(mean)) + (k % 5 - 2) * 7;
    cell->process();
  }
  std::string adjust(double f = 0) {
    rt::CharString* t = cell->execAdjustRampSlope(f);
    std::string s = t ? t->str() : "";
    if (t) t->free();
    return s;
  }
};

// The slope of each ramp line of the configuration file, in order, as the outside reader of its
// line format reads them.
std::vector<double> parsed_slopes(const std::string& path) {
  const std::string out =
      run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_ramp_config.py " + path);
  std::vector<double> slopes;
  std::istringstream in(out);
  std::string type, name;
  double s;
  while (in >> type >> name >> s) slopes.push_back(s);
  return slopes;
}

}  // namespace

// Without dialogs: the computed factor, clamped to [0.8, 1.2], gives the current ramp its new
// slope s and every derived phase-scan ramp of the same filter and objective the same absolute
// slope; the others keep theirs, and the file holds the table.
TEST_F(SlopeMap, ScriptedAdjustmentGivesEveryMatchingRampTheNewSlope) {
  const std::vector<Ramp> ramps = {
      {},                                 // 0 current
      {17, 2, 10, 200},                   // 1 matches
      {17, 2, 10.5f, 200},                // 2 another objective
      {17, 3, 10, 200},                   // 3 another filter
      {17, 2, 10, 220, "d30s243c30m10.u12345"},  // 4 read from its file
      {0, 2, 10, 81},                     // 5 not a phase-scan ramp
      {17, 2, 10, 260},                   // 6 matches
  };
  struct Case {
    const char* name;
    double mean;  // microradians
    double factor;
  } cases[] = {
      {"a small correction", 60000, 1 - 2e-6 * 60000 / M_PI},
      {"below the range: 0.8", (1 - 0.5) * M_PI / 2e-6, 0.8},
      {"above the range: 1.2", (1 - 1.5) * M_PI / 2e-6, 1.2},
      {"just inside: 1.19", (1 - 1.19) * M_PI / 2e-6, 1.19},
      {"no change is still applied", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t(ramps, 0);
    app->si = &t.si;
    fill(c.mean);
    ASSERT_EQ(cell->dataValid(), 1);
    EXPECT_NEAR(cell->scaleFactor(), 1 - 2e-6 * c.mean / M_PI, 1e-6);
    EXPECT_EQ(adjust(), "");
    EXPECT_EQ(userAbortFlag, 0);
    const float s = float(c.factor * 243.0f);
    std::vector<float> want = {s, s, 200, 200, 220, 81, s};
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(t.entries[k].hdr.rampSlope, want[k], 2e-4 * want[k]) << k;
    const std::vector<double> file = parsed_slopes(t.cfg);
    ASSERT_EQ(file.size(), want.size()) << t.file();
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(file[k], want[k], 5e-5) << k;
  }
}

// Each refusal, in the order of the checks, with nothing changed.
TEST_F(SlopeMap, RefusalsInTheirOrder) {
  struct Case {
    const char* name;
    void (*spoil)(Table&, SlopeApp&);
    int32_t msg;
  } cases[] = {
      {"no instrument", [](Table& t, SlopeApp&) { t.si.board_type = 0; }, 781},
      {"no valid map", [](Table&, SlopeApp& a) { a.valid = 0; }, 845},
      {"current index at the count", [](Table& t, SlopeApp&) { t.si.rampIndex = t.si.rampCount; }, 819},
      {"current ramp not in the instrument", [](Table& t, SlopeApp&) { t.entries[0].slot = kRampNoSlot; }, 819},
      {"no ramps directory",
       [](Table&, SlopeApp&) {
         setenv("TB_RAMPS_DIR", "/dev/null/ramps", 1);
         tb_reset_config_dirs();
       },
       142},
      {"table not from the configuration", [](Table& t, SlopeApp&) { t.si.rampCfgUsed = 0; }, 773},
      {"read from a ramp file", [](Table& t, SlopeApp&) { std::strcpy(t.entries[0].fileName, "d30s243.u1"); }, 773},
      {"not a phase-scan ramp", [](Table& t, SlopeApp&) { t.entries[0].hdr.rampType = 0; }, 773},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t({{}, {17, 2, 10, 200}}, 0);
    app->si = &t.si;
    app->valid = 1;
    fill(30000);
    c.spoil(t, *app);
    cell->process();
    EXPECT_EQ(adjust(), messageText(c.msg));
    EXPECT_EQ(userAbortFlag, 1);
    userAbortFlag = 0;
    EXPECT_EQ(t.entries[1].hdr.rampSlope, 200);
    EXPECT_EQ(t.file(), "# the old configuration\n");
  }
}

// A matching ramp that cannot run its new clock: the message of its error, and the current ramp
// and the ramp handled before it get their old records back while the file keeps its contents.
TEST_F(SlopeMap, FailureOnAnotherRampRestoresTheTableAndKeepsTheFile) {
  Table t({{}, {17, 2, 10, 200}, {17, 2, 10, 200, "+", 0.05f}, {17, 2, 10, 260}}, 0);
  app->si = &t.si;
  fill(60000);
  std::vector<rr_ramp_hdr_t> before;
  for (const rampInfo& e : t.entries) before.push_back(e.hdr);
  EXPECT_EQ(adjust(), messageText(errorNumToMessage(ERR_PARAM_OUT_OF_RANGE)));
  EXPECT_EQ(userAbortFlag, 1);
  for (size_t k = 0; k < before.size(); ++k)
    EXPECT_EQ(std::memcmp(&t.entries[k].hdr, &before[k], sizeof before[k]), 0) << k;
  EXPECT_EQ(t.entries[0].slot, 2);
  EXPECT_EQ(t.file(), "# the old configuration\n");
}

namespace {

// The text of the entry or question a modal wait has put up now.
std::string shown_text() {
  if (auto* field = layertest::shown_front<NumField>()) return field->promptLayer()->str();
  if (auto* box = layertest::shown_front<MsgBox>()) return box->messageText();
  return "";
}

// The same with the user at the dialogs, answering from a script.
class SlopeMapDialogs : public layertest::ModalScriptFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  void SetUp() override {
    ModalScriptFixture::SetUp();
    saved_ = interactiveMode;
    interactiveMode = 1;
    userAbortFlag = 0;
  }
  void TearDown() override {
    interactiveMode = saved_;
    userAbortFlag = 0;
    ModalScriptFixture::TearDown();
  }
  int32_t saved_ = 1;
};

}  // namespace

// The application, its map of mean `mean` and a table of the current ramp (243 nm per frame) and
// one that matches it (200), with the ramp slope map processed over them.
struct Scene {
  SlopeApp* app = rt::make<SlopeApp>();
  datamat m{};
  Table t{{{}, {17, 2, 10, 200}}, 0};
  RampSlopeMatDC* cell = nullptr;
  explicit Scene(double mean) {
    dm_init_data(&m);
    m.window = {0, 0, 6, 5};
    if (dm_alloc_data(&m)) std::abort();
    for (int k = 0; k < 30; ++k) m.matrix[k] = int32_t(mean) + (k % 5 - 2) * 7;
    app->map = &m;
    app->si = &t.si;
    cell = RampSlopeMatDC::masterModelNew(nullptr, app);
    cell->dataSource(app);
    cell->process();
  }
  ~Scene() {
    cell->freeChildren();
    cell->freeActuators();
    cell->free();
    app->free();
    dm_free_data(&m);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
};

// The entry offers the range, and the confirmation shows the current and the new slope.
TEST_F(SlopeMapDialogs, QuestionsShowTheRangeAndBothSlopes) {
  Scene scene(60000);
  std::string entry, confirm, all;
  // Each answer is given after the text shown at that moment is read.
  auto answer_after_reading = [&](std::string* text, int vk) {
    then([this, text, vk] {
      *text = shown_text();
      screen.press(vk);
    });
  };
  answer_after_reading(&entry, win::VK_RETURN);
  answer_after_reading(&confirm, win::VK_RETURN);
  answer_after_reading(&all, win::VK_ESCAPE);
  rt::CharString* answer = scene.cell->execAdjustRampSlope(0);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(entry, " Enter slope scale factor (+0.8 to +1.2) ");
  char text[160];
  std::snprintf(text, sizeof text,
                " Current slope is  %8.4f nm/frame \n New slope will be %8.4f nm/frame \n Do you want to make the "
                "change ? ",
                243.0, double(float(scene.cell->scaleFactor() * 243.0f)));
  EXPECT_EQ(confirm, text);
  EXPECT_EQ(all, " Apply the change to all phase scan ramps \n using the same filter and objective ? ");
}

// The factor offered is the computed one; the user may type another, cancel, keep 1, decline the
// change, or take it for the current ramp alone or for all matching ramps.
TEST_F(SlopeMapDialogs, AnswersDecideWhatChanges) {
  using win::VK_ESCAPE;
  using win::VK_RETURN;
  const double offered = 1 - 2e-6 * 60000 / M_PI;
  struct Case {
    const char* name;
    double mean;
    std::vector<int> keys;
    double factor;          // 0: nothing changes
    bool all;
  } cases[] = {
      {"the offered factor for the current ramp", 60000, {VK_RETURN, VK_RETURN, VK_ESCAPE}, offered, false},
      {"the offered factor for all", 60000, {VK_RETURN, VK_RETURN, VK_RETURN}, offered, true},
      {"a typed factor", 60000, {'1', '.', '1', VK_RETURN, VK_RETURN, VK_RETURN}, 1.1, true},
      {"a typed factor 0.0005 from 1 is a change", 60000,
       {'1', '.', '0', '0', '0', '5', VK_RETURN, VK_RETURN, VK_RETURN}, 1.0005, true},
      {"the change declined", 60000, {VK_RETURN, VK_ESCAPE}, 0, false},
      {"the entry cancelled", 60000, {VK_ESCAPE}, 0, false},
      {"a factor of 1 asks nothing more", 0, {VK_RETURN}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.mean);
    for (int k : c.keys) key(k == '.' ? 0xBE : k);
    rt::CharString* answer = scene.cell->execAdjustRampSlope(0);
    EXPECT_EQ(answer, nullptr);
    if (answer) answer->free();
    const float s = float(c.factor * 243.0f);
    EXPECT_FLOAT_EQ(scene.t.entries[0].hdr.rampSlope, c.factor ? s : 243.0f);
    EXPECT_FLOAT_EQ(scene.t.entries[1].hdr.rampSlope, c.all ? s : 200.0f);
    if (c.factor)
      EXPECT_EQ(parsed_slopes(scene.t.cfg).size(), 2u);
    else
      EXPECT_EQ(scene.t.file(), "# the old configuration\n");
    EXPECT_EQ(userAbortFlag, 0);
    EXPECT_TRUE(layertest::scriptSteps().empty()) << "every answer was asked for, and no more";
    layertest::scriptSteps().clear();
  }
}
