// Aligning the application's pattern with "Align Pattern" on the simulated stage: the user moves
// the stage (the test sets the simulated controller's position while each dialog waits) and
// answers the dialogs with keys; the aligned pattern then runs over the points the user showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_host.h"
#include "app/app_pattern_host.h"
#include "core/sys_info.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/modal_script.h"
#include "stage_rig.h"

namespace {

using namespace stage_rig;

constexpr double kCountsPerInch = 100000;

class PatternAlignStage : public layertest::ModalScriptFixture {
 protected:
  // The application is built first: the fixture then starts the toolkit afresh on its screen.
  void SetUp() override {
    rig = std::make_unique<Rig>();
    if (gp_isInitialized()) gp_shutdown();
    ModalScriptFixture::SetUp();
    rig->configure();
    rig->home();
  }
  void TearDown() override {
    ModalScriptFixture::TearDown();
    rig.reset();
  }
  std::unique_ptr<Rig> rig;
  int crosses = 0;  // questions asked with the cross on the live video
  // The user drives the stage to (x, y) inches, then presses Return.
  void moveThenOk(Rig& r, double x, double y) {
    then([this, &r, x, y] {
      crosses += (r.sys->si->videoMonitorUsed & kOverlayCrosses) != 0;
      r.sim.control("position", 0, x * kCountsPerInch);
      r.sim.control("position", 1, y * kCountsPerInch);
      screen.press(win::VK_RETURN);
    });
  }
  void ok() { key(win::VK_RETURN); }
  void escape() { key(win::VK_ESCAPE); }
  // The (X, Y) counts of each move of the run.
  static std::vector<std::pair<long, long>> runMoves(Rig& r) {
    std::vector<std::pair<long, long>> m;
    std::istringstream in(r.log());
    long x = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Move X ", 0) == 0) x = std::stol(line.substr(7));
      if (line.rfind("Move Y ", 0) == 0) m.emplace_back(x, std::stol(line.substr(7)));
    }
    return m;
  }
};

void load(Rig& r, const std::string& text) {
  const std::string path = r.dir / "align.pat";
  std::ofstream(path) << text;
  rt::CharString* why = r.app->loadSCPatternFrom(path.c_str());
  ASSERT_EQ(why, nullptr) << why->str();
}

// A millimetre row of five on the inch stage, from its upper-left corner: only the last column is
// measured, the rotation and spacing follow from the two points, and the run visits five points
// evenly spaced from the first to the second.
TEST_F(PatternAlignStage, AGridRowIsAlignedToTheTwoPointsShown) {
  Rig& r = *rig;
  load(r, "Type Rect\nNumRows 1\nNumCols 5\nRowSpc 1\nColSpc 10\nRectOriginLoc UpperLeft\nOperation None\n"
          "BeginMap\n11111\nEndMap\n");
  const double x0 = 0.2, y0 = 0.1, x1 = -1.0, y1 = 0.13;
  ok();                      // the introduction
  moveThenOk(r, x0, y0);     // the origin
  moveThenOk(r, x1, y1);     // the last column
  ok();                      // " Calculate column spacing? "
  r.app->userAlignSCPattern();
  const ScPatternDesc& d = *app_stand_in_pattern(r.app, r.sc);
  EXPECT_NEAR(d.rotation, -std::atan2(y1 - y0, x0 - x1) * 180 / M_PI, 1e-3);
  EXPECT_NEAR(d.colSpcOrRad2, std::hypot(x1 - x0, y1 - y0) * 25.4 / 4, 1e-4) << "millimetres, as the pattern";
  r.log();
  r.app->userRunSCPattern();
  const auto m = runMoves(r);
  ASSERT_EQ(m.size(), 5u) << r.app->errorMessageSTR();
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(m[k].first, (x0 + (x1 - x0) * double(k) / 4) * kCountsPerInch, 3) << k;
    EXPECT_NEAR(m[k].second, (y0 + (y1 - y0) * double(k) / 4) * kCountsPerInch, 3) << k;
  }
}

// Two alignment positions 25.4 mm apart along X, shown a quarter turn round: the origin and the
// rotation are fitted and the run goes where the user showed; Escape at the second position of a
// second alignment leaves the pattern as the first left it.
TEST_F(PatternAlignStage, AlignmentPositionsFitOriginAndRotation) {
  Rig& r = *rig;
  load(r, "Type FreeRect\nOperation None\nBeginCoords\n0, 0\n25.4, 0\nEndCoords\nBeginMap\n33\nEndMap\n");
  ok();                      // the introduction
  moveThenOk(r, 0.5, 0.5);   // alignment position 1 of 2
  moveThenOk(r, 0.5, 1.5);   // alignment position 2 of 2
  r.app->userAlignSCPattern();
  const ScPatternDesc& d = *app_stand_in_pattern(r.app, r.sc);
  EXPECT_NEAR(d.rotation, 90, 1e-3);
  EXPECT_EQ(crosses, 2) << "each position is looked for with the cross on the video";
  r.log();
  r.app->userRunSCPattern();
  EXPECT_EQ(runMoves(r), (std::vector<std::pair<long, long>>{{50000, 50000}, {50000, 150000}})) << r.app->errorMessageSTR();

  r.log();
  ok();
  moveThenOk(r, 0.3, 0.3);
  escape();  // at the second position
  r.app->userAlignSCPattern();
  EXPECT_NEAR(d.rotation, 90, 1e-3);
  r.log();
  r.app->userRunSCPattern();
  EXPECT_EQ(runMoves(r), (std::vector<std::pair<long, long>>{{50000, 50000}, {50000, 150000}})) << "nothing written";
}

// A Rect pattern with two alignment positions is aligned by them (origin and rotation), one
// without any by the guided rectangular dialogs; a free pattern with one by it (the origin only).
TEST_F(PatternAlignStage, APatternIsAlignedByItsAlignmentPositionsOrTheRectDialogs) {
  Rig& r = *rig;
  const std::string rect = "Type Rect\nNumRows 1\nNumCols 2\nRowSpc 1\nColSpc 10\nOperation None\nBeginMap\n";
  for (const auto& [text, intro] :
       {std::pair{rect + "33\nEndMap\n", "ORIGIN AND ROTATION"}, std::pair{rect + "11\nEndMap\n", "aligning the current Rect pattern"},
        std::pair{std::string("Type FreeRect\nOperation None\nBeginCoords\n0, 0\n25.4, 0\nEndCoords\nBeginMap\n31\nEndMap\n"),
                  "ONLY THE ORIGIN"}}) {
    SCOPED_TRACE(text);
    load(r, text);
    std::string shown;
    then([&] {
      if (MsgBox* box = layertest::shown_front<MsgBox>()) shown = box->messageText();
      screen.press(win::VK_ESCAPE);
    });
    r.app->userAlignSCPattern();
    EXPECT_NE(shown.find(intro), std::string::npos) << shown;
  }
}

}  // namespace

namespace {

// Without a motion controller the alignment says so and asks nothing else.
TEST_F(PatternAlignStage, WithoutAControllerOnlyTheRefusalIsShown) {
  Rig& r = *rig;
  r.app->instrHardware(nullptr);
  std::string shown;
  then([&] {
    if (MsgBox* box = layertest::shown_front<MsgBox>()) shown = box->messageText();
    screen.press(win::VK_RETURN);
  });
  r.app->userAlignSCPattern();
  EXPECT_NE(shown.find("There is no active motion controller."), std::string::npos) << shown;
}

// A polar stage (X and T) cannot be aligned: the refusal is the only dialog.
TEST_F(PatternAlignStage, APolarStageIsRefused) {
  Rig& r = *rig;
  ASSERT_EQ(r.configure("[axis X]\n[axis T]\n"), "");
  std::vector<std::string> shown;
  then([&] {
    if (MsgBox* box = layertest::shown_front<MsgBox>()) shown.push_back(box->messageText());
    screen.press(win::VK_RETURN);
  });
  r.app->userAlignSCPattern();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Stage coordinate system must be Cartesian."), std::string::npos) << shown[0];
}

// A pause of the run is the program's own one-button box: Return (its OK) goes on, Escape is
// the user's abort.
TEST_F(PatternAlignStage, APauseGoesOnWithReturnAndAbortsWithEscape) {
  AppHost* installed = set_app_host(nullptr);
  {
    AppPatternHost host(rig->app, rig->sc);
    bool escaped = true;
    ok();
    host.confirm(" Load the next part. ", &escaped);
    EXPECT_FALSE(escaped);
    escape();
    host.confirm(" Load the next part. ", &escaped);
    EXPECT_TRUE(escaped);
  }
  set_app_host(installed);
}

}  // namespace

namespace pattern_align_stage_test {

// The aspects the application announces to its dependents.
class AlignNoticeListener : public rt::Object {
  TS_OBJECT(AlignNoticeListener)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
  std::vector<std::string> heard;
};
TS_CLASS(AlignNoticeListener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

// The introduction's " Edit Pattern " button opens the editor window through the application,
// for the Rect dialogs and the generic alignment with no positions and with two; while the
// editor window shows, the introduction does not offer it. Beside it the introduction has " OK "
// and " Cancel ", and " OK " alone when there are no alignment positions.
TEST_F(PatternAlignStage, TheIntroOffersTheEditorOnlyWhileItIsHidden) {
  Rig& r = *rig;
  const std::string rect = "Type Rect\nNumRows 1\nNumCols 2\nRowSpc 1\nColSpc 10\nOperation None\nBeginMap\n";
  const std::string patterns[] = {rect + "11\nEndMap\n", rect + "33\nEndMap\n",
                                  "Type FreeRect\nOperation None\nBeginCoords\n0, 0\n25.4, 0\nEndCoords\nBeginMap\n11\nEndMap\n"};
  auto* l = rt::make<AlignNoticeListener>();
  r.app->addDependent(l);
  for (bool showing : {false, true}) {
    rt::Object* e = r.app->createSCPatternEditor();
    ASSERT_TRUE(e && e->isKindOf(Layer::staticClass()));
    auto* w = static_cast<Layer*>(e);
    if (showing) {
      w->attachTo(baseLayer);
      w->show();
    }
    ASSERT_EQ(w->visible() != 0, showing);
    for (const std::string& text : patterns) {
      SCOPED_TRACE(testing::Message() << showing << " " << text);
      std::vector<std::string> expected = {" OK "};
      if (&text != &patterns[2]) expected.push_back(" Cancel ");
      if (!showing) expected.push_back(" Edit Pattern ");
      load(r, text);
      std::vector<std::string> labels;
      then([&] {
        Dialog* box = layertest::shown_front<Dialog>();
        LayerGroup* g = box ? box->buttonGroup() : nullptr;
        Button* edit = nullptr;
        for (uint32_t i = 0; g && i < g->frontLayerCount(); ++i) {
          auto* b = static_cast<Button*>(g->frontLayerAtIndex(i));
          labels.push_back(b->str() ? b->str() : "");
          if (labels.back() == " Edit Pattern ") edit = b;
        }
        if (edit) {
          clickNow(edit->center());
        } else {
          screen.press(win::VK_ESCAPE);
        }
      });
      l->heard.clear();
      r.app->userAlignSCPattern();
      const bool offered = std::find(labels.begin(), labels.end(), " Edit Pattern ") != labels.end();
      EXPECT_EQ(offered, !showing) << testing::PrintToString(labels);
      std::sort(labels.begin(), labels.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(labels, expected);
      const bool opened = std::find(l->heard.begin(), l->heard.end(), "openSCPatternEditor") != l->heard.end();
      EXPECT_EQ(opened, !showing) << "the editor is opened by its button";
    }
    if (showing) {
      w->erase();
      w->removeFromBackLayer();
    }
  }
  r.app->removeDependent(l);
  l->free();
}

// With no alignment positions the introduction is a notice: its " OK " and an added " Edit Pattern "
// button, no NO button, so Escape acknowledges it and only the button itself opens the editor.
TEST_F(PatternAlignStage, EscapeOnTheNoPositionsNoticeLeavesTheEditorClosed) {
  Rig& r = *rig;
  auto* l = rt::make<AlignNoticeListener>();
  r.app->addDependent(l);
  rt::Object* e = r.app->createSCPatternEditor();
  ASSERT_TRUE(e && e->isKindOf(Layer::staticClass()));
  ASSERT_FALSE(static_cast<Layer*>(e)->visible());
  load(r, "Type FreeRect\nOperation None\nBeginCoords\n0, 0\n25.4, 0\nEndCoords\nBeginMap\n11\nEndMap\n");
  std::string shown;
  std::vector<std::string> labels;
  bool hasNo = true;
  then([&] {
    if (Dialog* box = layertest::shown_front<Dialog>()) {
      shown = box->messageText();
      hasNo = box->noButton() != nullptr;
      LayerGroup* g = box->buttonGroup();
      for (uint32_t i = 0; g && i < g->frontLayerCount(); ++i) {
        auto* b = static_cast<Button*>(g->frontLayerAtIndex(i));
        labels.push_back(b->str() ? b->str() : "");
      }
    }
    screen.press(win::VK_ESCAPE);
  });
  l->heard.clear();
  r.app->userAlignSCPattern();
  EXPECT_NE(shown.find("There are no alignment positions specified."), std::string::npos) << shown;
  EXPECT_EQ(labels, (std::vector<std::string>{" OK ", " Edit Pattern "}));
  EXPECT_FALSE(hasNo);
  EXPECT_EQ(std::count(l->heard.begin(), l->heard.end(), "openSCPatternEditor"), 0) << "Escape is not the editor's button";
  r.app->removeDependent(l);
  l->free();
}

}  // namespace

}  // namespace pattern_align_stage_test
