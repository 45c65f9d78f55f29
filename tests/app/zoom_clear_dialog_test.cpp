// The clearing question driven by scripted keys and clicks: the default answer, a box chosen, a
// checked box clicked again, Cancel and Escape, and the information text cut into its two lines.
#include "app/calibration/zoom_clear_dialog.h"

#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/check_box.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/modal_script.h"

namespace layertest {
namespace {

constexpr const char* kDoorInfo =
    " Replacing or changing 2X zoom tube will require new \n turret reference coordinates and may require "
    "recalibration. ";

class ClearDialogTest : public ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    app = rt::make<rt::Object>();
  }
  void TearDown() override {
    app->free();
    ModalScriptFixture::TearDown();
  }
  rt::Object* app = nullptr;
};

TEST_F(ClearDialogTest, AnswersTheBoxCheckedWhenOkIsChosen) {
  enum Step { kBox1, kBox2, kBox3, kReturn, kEscape, kOk, kCancel };
  const struct {
    const char* what;
    std::vector<Step> steps;
    int answer;
  } rows[] = {
      {"Return at once", {kReturn}, 1},
      {"box 3, then OK", {kBox3, kOk}, 3},
      {"box 3 twice stays checked", {kBox3, kBox3, kReturn}, 3},
      {"box 2, then Cancel", {kBox2, kCancel}, 0},
      {"Escape", {kEscape}, 0},
      {"box 2 then box 1", {kBox2, kBox1, kOk}, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    VexorCalCntrlr2ClrDiag* d = VexorCalCntrlr2ClrDiag::make(
        app, " Select Clear Calibration Options  ", nullptr, " Clear Current (10X Objective, 2X Zoom) ",
        " Clear Column (2X Zoom) ", " Clear All ");
    for (Step s : r.steps) {
      switch (s) {
        case kReturn: key(win::VK_RETURN); break;
        case kEscape: key(win::VK_ESCAPE); break;
        case kOk: then([this, d] { clickNow(d->yesButton()->center()); }); break;
        case kCancel: then([this, d] { clickNow(d->noButton()->center()); }); break;
        default: then([this, d, s] { clickNow(d->checkBox(int(s))->center()); }); break;
      }
    }
    EXPECT_EQ(d->showDialogGetResponse(), r.answer);
    int checked = 0;
    for (int i = 0; i < 3; ++i) checked += d->checkBox(i)->isChecked();
    EXPECT_EQ(checked, 1) << "exactly one box stays checked";
    d->deleteLayer();
  }
}

// Made and kept to one checked box by name, as the calibrators send it.
TEST_F(ClearDialogTest, MadeAndUpdatedByName) {
  auto* d = VexorCalCntrlr2ClrDiag::staticClass()
                ->perform(rt::sel<"masterModel:titleSTR:infoSTR:chkBox1STR:chkBox2STR:chkBox3STR:">,
                          static_cast<rt::Object*>(app), " Title ", " One line ", " A ", " B ", " C ")
                .as<VexorCalCntrlr2ClrDiag>();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->titleLayer()->str(), " Title ");
  EXPECT_STREQ(d->checkBox(1)->str(), " B ");
  d->setDefaultCheckBoxValues();
  d->checkBox(1)->checked(1);
  d->perform(rt::sel<"updateCheckBoxes:">, static_cast<rt::Object*>(d->checkBox(1)));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d->checkBox(i)->isChecked(), i == 1 ? 1 : 0) << i;
  d->deleteLayer();
}

// The bare form: no title, no information line and empty boxes until the caller fills them; its
// default title is the turret question's.
TEST_F(ClearDialogTest, TheBareFormTakesTheTurretTitleByName) {
  auto* d = VexorCalCntrlr2ClrDiag::staticClass()
                ->perform(rt::sel<"masterModel:">, static_cast<rt::Object*>(app))
                .as<VexorCalCntrlr2ClrDiag>();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->titleLayer()->str(), "");
  EXPECT_EQ(d->infoLine(0), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(d->checkBox(i)->str(), "") << i;
  d->perform(rt::sel<"defaultTitle">);
  EXPECT_STREQ(d->titleLayer()->str(), " Select Clear Turret Reference Coordinates Options ");
  d->deleteLayer();
}

TEST_F(ClearDialogTest, TheInformationTextStandsInTwoLinesAboveTheBoxes) {
  VexorCalCntrlr2ClrDiag* d =
      VexorCalCntrlr2ClrDiag::make(app, " Calibrator Warning ", kDoorInfo, " Clear Turret Reference Coordinates ",
                                   " Clear Lateral Cal ", " Clear Both ");
  ASSERT_NE(d->infoLine(0), nullptr);
  ASSERT_NE(d->infoLine(1), nullptr);
  EXPECT_STREQ(d->infoLine(0)->str(), " Replacing or changing 2X zoom tube will require new ");
  EXPECT_STREQ(d->infoLine(1)->str(), " turret reference coordinates and may require recalibration. ");
  EXPECT_STREQ(d->titleLayer()->str(), " Calibrator Warning ");
  EXPECT_STREQ(d->yesButton()->str(), " OK ");
  EXPECT_STREQ(d->noButton()->str(), " Cancel ");
  // Lines and boxes 15 pixels apart (20 under the text), left-aligned, in order down the dialog.
  EXPECT_EQ(d->infoLine(1)->outsideTop() - d->infoLine(0)->adjacentBottom(), 15);
  EXPECT_EQ(d->checkBox(0)->outsideTop() - d->infoLine(1)->adjacentBottom(), 5 + 15);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(d->checkBox(i)->outsideTop() - d->checkBox(i - 1)->adjacentBottom(), 15);
    EXPECT_EQ(d->checkBox(i)->outsideLeft(), d->infoLine(0)->outsideLeft());
  }
  key(win::VK_ESCAPE);
  EXPECT_EQ(d->showDialogGetResponse(), 0);
  d->deleteLayer();
}

// Without information the first box stands 15 pixels under the title; the invisible message keeps
// the dialog 600 pixels wide; a third line of information is dropped; a checked box that is
// disabled answers nothing.
TEST_F(ClearDialogTest, LayoutWithoutInformationAndADisabledBox) {
  VexorCalCntrlr2ClrDiag* d = VexorCalCntrlr2ClrDiag::make(app, " T ", nullptr, " A ", " B ", " C ");
  EXPECT_EQ(d->infoLine(0), nullptr);
  EXPECT_EQ(d->checkBox(0)->outsideTop() - d->titleLayer()->adjacentBottom(), 15);
  ASSERT_NE(d->textLayer(), nullptr);
  EXPECT_EQ(d->textLayer()->outsideWidth(), 600);
  EXPECT_EQ(d->textLayer()->rowText(0), std::string(40, ' '));
  EXPECT_GE(d->outsideWidth(), 600);
  d->deleteLayer();

  // One line of information: the first box 5 + 15 under it.
  d = VexorCalCntrlr2ClrDiag::make(app, " T ", " only ", " A ", " B ", " C ");
  ASSERT_NE(d->infoLine(0), nullptr);
  EXPECT_EQ(d->infoLine(1), nullptr);
  EXPECT_EQ(d->infoLine(0)->outsideTop() - d->titleLayer()->adjacentBottom(), 15);
  EXPECT_EQ(d->checkBox(0)->outsideTop() - d->infoLine(0)->adjacentBottom(), 5 + 15);
  d->deleteLayer();

  d = VexorCalCntrlr2ClrDiag::make(app, " T ", " one\n two\n three", " A ", " B ", " C ");
  ASSERT_NE(d->infoLine(1), nullptr);
  EXPECT_STREQ(d->infoLine(0)->str(), " one");
  EXPECT_STREQ(d->infoLine(1)->str(), " two");
  d->checkBox(0)->enabled(0);
  key(win::VK_RETURN);
  EXPECT_EQ(d->showDialogGetResponse(), 0) << "box 1 checked but disabled";
  d->deleteLayer();
}

TEST_F(ClearDialogTest, TheZoomMicroscopesQuestionsNameTheObjectiveAndZoom) {
  // Read while the dialog waits: its title, boxes and second information line.
  struct Seen {
    std::string title, box1, box2, box3, info;
  };
  Seen got;
  // Read, then the key that answers.
  const auto readThen = [&](int vk) {
    then([&, vk] {
      if (auto* d = VexorCalCntrlr2ClrDiag::shown())
        got = {d->titleLayer()->str(), d->checkBox(0)->str(), d->checkBox(1)->str(), d->checkBox(2)->str(),
               d->infoLine(1) ? d->infoLine(1)->str() : ""};
      screen.press(vk);
    });
  };
  readThen(win::VK_RETURN);
  EXPECT_EQ(ask_clear_choice(app, 1, 10, 0.75f), 1);
  EXPECT_EQ(got.title, " Select Clear Turret Reference Coordinates Options ");
  EXPECT_EQ(got.box1, " Clear Current (10X Objective, 0.75X Zoom) ");
  EXPECT_EQ(got.box2, " Clear Column (0.75X Zoom) ");
  EXPECT_EQ(got.box3, " Clear All ");
  readThen(win::VK_ESCAPE);
  EXPECT_EQ(ask_clear_choice(app, 2, 2.5f, 2), 0);
  EXPECT_EQ(got.title, " Select Clear Calibration Options  ");
  EXPECT_EQ(got.box1, " Clear Current (2.5X Objective, 2X Zoom) ");
  readThen(win::VK_RETURN);
  EXPECT_EQ(ask_zoom_door_choice(app, 2), 1);
  EXPECT_EQ(got.title, " Calibrator Warning ");
  EXPECT_EQ(got.box3, " Clear Both ");
  EXPECT_EQ(got.info, " turret reference coordinates and may require recalibration. ");
}

}  // namespace
}  // namespace layertest
