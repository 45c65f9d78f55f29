// The light level set for one step and put back, progress reports, the optional sub-layer, and
// the file-name texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/wide_mark.h"
#include "instrument/light_level.h"
#include "model/file_name_text.h"
#include "runtime/class_def.h"
#include "model/startup/acquisition_progress.h"
#include "model/startup/startup_services.h"
#include "toolkit/layers/attached_layer.h"

namespace window_utilities_test {

// Records the operations a window utility sends to a layer.
class ProbeLayer : public rt::Object {
  // Each probe stands in for a real layer: it does no drawing and only writes down what it was
  // asked to do, so a test can compare the exact sequence of calls.
  TS_OBJECT(ProbeLayer)
 public:
  // One list is shared by all probes, so entries from different objects fall into a single order.
  // It outlives each test, so a test clears it before counting on its contents.
  static std::vector<std::string>& log() {
    static std::vector<std::string> v;
    return v;
  }
  static ProbeLayer* make() { return rt::make<ProbeLayer>(); }
  // Reached by name through the selector in the attached-layer test; it leaves no log entry, so
  // creation shows up only through the attach that follows.
  ProbeLayer* newProbe() { return make(); }
  ProbeLayer* showLayer() {
    log().push_back("show");
    return this;
  }
  ProbeLayer* erase() {
    log().push_back("erase");
    return this;
  }
  // The parent is not kept; only whether it was null survives, in the entry's text.
  ProbeLayer* attachTo(rt::Object* parent) {
    log().push_back(parent ? "attachTo:" : "attachTo:nil");
    return this;
  }
  void terminate() override {
    log().push_back("free");
    rt::Object::terminate();
  }
};
// Operations called by selector are found through this table, so a name here must match the text
// used in rt::sel.
TS_CLASS(ProbeLayer, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("show", showLayer),
         TS_OP("erase", erase), TS_OP("attachTo:", attachTo), TS_OP("newProbe", newProbe));

namespace {

struct LightCase {
  const char* what;
  int mode, level, board, system;
  int request;
  int want_changed, want_prev_mode, want_prev_level;
  int during_mode, during_level;  // the camera while the step runs
};

// The cases that leave the hardware alone (those that set a level on a board are tested against
// a simulated board with the light-level control).
TEST(LightLevel, TemporaryLevelAndItsRestore) {
  // Every row expects no change. For board 7, level 40 with 90 requested gives changed 0 and
  // previous level 40, and the camera still reads 40 during the step.
  const LightCase cases[] = {
      {"automatic control, manual mode", 0, 40, 3, 1, 90, 0, 0, 40, 0, 40},
      {"same level", 0, 90, 1, 1, 90, 0, 0, 90, 0, 90},
      {"board 0", 0, 40, 0, 1, 90, 0, 0, 40, 0, 40},
      {"board 7", 0, 40, 7, 1, 90, 0, 0, 40, 0, 40},
      {"board 9 in system 24", 0, 40, 9, 24, 90, 0, 0, 40, 0, 40},
  };
  for (const auto& c : cases) {
    sysInfo si{};
    si.current_camera = 1;
    si.board_type = c.board;
    si.system_type = c.system;
    // Only camera 1, the current one, is filled; camera 0 stays zero so that a write to the wrong
    // entry shows.
    si.cameras[1] = {c.mode, static_cast<uint16_t>(c.level), 0};
    // Starting at -1, which no row expects, proves that all four outputs are written even when
    // nothing changes.
    int changed = -1, changed2 = -1, prev_mode = -1, prev_level = -1;
    EXPECT_EQ(setTemporaryLightLevel(&si, c.request, 0, &changed, &prev_mode, &prev_level, &changed2), 0) << c.what;
    EXPECT_EQ(changed, c.want_changed) << c.what;
    EXPECT_EQ(changed2, c.want_changed) << c.what;
    EXPECT_EQ(prev_mode, c.want_prev_mode) << c.what;
    EXPECT_EQ(prev_level, c.want_prev_level) << c.what;
    EXPECT_EQ(si.cameras[1].llc_mode, c.during_mode) << c.what;
    EXPECT_EQ(si.cameras[1].light_level, c.during_level) << c.what;
    EXPECT_EQ(si.cameras[0].light_level, 0) << c.what;
    // With changed at 0 the restore must leave mode and level as they were.
    restoreLightLevel(&si, changed, prev_mode, prev_level);
    EXPECT_EQ(si.cameras[1].llc_mode, c.mode) << c.what;
    EXPECT_EQ(si.cameras[1].light_level, c.level) << c.what;
  }
}

TEST(AcquisitionStatus, TextsAndProgress) {
  EXPECT_STREQ(autoFocusStatusText(1, 0), " FOCUSING - DO NOT TOUCH INSTRUMENT ");
  EXPECT_STREQ(autoFocusStatusText(0, 1), " ADJUSTING TILT - DO NOT TOUCH INSTRUMENT ");
  EXPECT_STREQ(autoFocusStatusText(1, 1), " ADJUSTING TILT AND FOCUS - DO NOT TOUCH INSTRUMENT ");

  // Static because the lambda below captures nothing and could not name a local vector; cleared in
  // case the test is repeated in one process.
  static std::vector<int> reports;
  reports.clear();
  remoteAccessRecordT server{};
  server.running1 = 1;
  // The globals are put back at the end, since they would otherwise point at a local record. The
  // checks in between are EXPECTs, which do not return early.
  remoteAccessRecordT* saved = remoteAccessRecord;
  auto savedReport = remote_access_services.sendStatusReport;
  remoteAccessRecord = &server;
  remote_access_services.sendStatusReport = [](int message, int*) {
    reports.push_back(message);
    return 0;
  };
  ProbeLayer::log().clear();
  rt::Object* layer = ProbeLayer::make();
  // Only code 3 gets the layer here, and code 4 gets it in the next call, so the log can come from
  // those two calls alone.
  for (int code : {1, 2, 3, 4, 0}) acquisitionProgressCallback(code, code == 3 ? layer : nullptr, 1);
  acquisitionProgressCallback(4, layer, 0);
  EXPECT_EQ(reports, std::vector<int>{kStatusFdaStart});
  EXPECT_EQ(ProbeLayer::log(), (std::vector<std::string>{"show", "erase"}));

  // Without a running server the progress goes to the remote-control client, which is idle here.
  server.running1 = 0;
  acquisitionProgressCallback(3, nullptr, 1);
  EXPECT_EQ(reports.size(), 1u);
  remoteAccessRecord = saved;
  remote_access_services.sendStatusReport = savedReport;
  // Freed after the log was compared, as this adds a "free" entry.
  layer->free();
}

TEST(AttachedLayer, FollowsTheLockBit) {
  ProbeLayer::log().clear();
  auto* factory = ProbeLayer::make();
  auto* parent = ProbeLayer::make();
  rt::Object* slot = nullptr;
  int changed = 0;
  const rt::Sel make = rt::sel<"newProbe">;
  toggleAttachedLayer(&slot, 0x4, make, 0x4, factory, nullptr, &changed);  // no parent: nothing
  toggleAttachedLayer(&slot, 0x4, make, 0x4, factory, parent, &changed);   // locked, none: nothing
  EXPECT_EQ(changed, 0);
  // 0x2 & 0x4 is 0, so the layer is unlocked and the empty slot gets a new probe.
  toggleAttachedLayer(&slot, 0x2, make, 0x4, factory, parent, &changed);
  EXPECT_EQ(changed, 1);
  ASSERT_NE(slot, nullptr);
  // Reset so that a 1 left from the creation cannot pass for a change.
  changed = 0;
  toggleAttachedLayer(&slot, 0x0, make, 0x4, factory, parent, &changed);  // present and unlocked
  EXPECT_EQ(changed, 0);
  // The lock bit is set while a layer is present: it is freed and the slot cleared.
  toggleAttachedLayer(&slot, 0x4, make, 0x4, factory, parent, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(ProbeLayer::log(), (std::vector<std::string>{"attachTo:", "free"}));
  factory->free();
  parent->free();
}

TEST(FileNameText, FilterAndPathParts) {
  // A writable array, since the text is changed in place. The space, slash, colon and asterisk are
  // not in the allowed list, so four characters become underscores.
  char name[] = "lot 7/a:b*c.dat";
  replaceInvalidChars(name, "abcdefghijklmnopqrstuvwxyz0123456789.", '_');
  EXPECT_STREQ(name, "lot_7_a_b_c.dat");

  EXPECT_STREQ(fileNameOfPath("/data/run/part.dat"), "part.dat");
  EXPECT_STREQ(fileNameOfPath("C:\\runs\\part.dat"), "part.dat");
  EXPECT_STREQ(fileNameOfPath(nullptr), "");
  std::string longName(300, 'n');
  // A 300-character name comes back cut to 259.
  EXPECT_EQ(std::strlen(fileNameOfPath(("/d/" + longName).c_str())), 259u);

  // Marked wide text, not aligned for its 16-bit units.
  const char16_t wide[] = {kWideMark, u'/', u'd', u'/', u'\u00e9', u'.', u't', 0};
  // The array starts on an even address, so buffer + 1 is odd.
  alignas(2) char buffer[1 + sizeof wide];
  std::memcpy(buffer + 1, wide, sizeof wide);
  const char* w = fileNameOfPath(buffer + 1);
  std::u16string got(reinterpret_cast<const char16_t*>(w));
  // The mark is kept in front of the name, so the result is still recognisable as wide text.
  EXPECT_EQ(got, (std::u16string{kWideMark, u'\u00e9', u'.', u't'}));

  EXPECT_STREQ(relativePathOfFile(nullptr), "");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(relativePathOfFile((std::string(cwd) + "/here.txt").c_str()), "here.txt");
}

TEST(FileNameTextDeathTest, MissingTextEndsTheProgram) {
  // The call runs in a child process, which must exit with code 1 and print the message on stderr.
  EXPECT_EXIT(replaceInvalidChars(nullptr, "a", '_'), testing::ExitedWithCode(1), "replaceInvalidChars: invalid parameter");
}

}  // namespace

}  // namespace window_utilities_test
