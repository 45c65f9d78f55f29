// The nulling calibration's axis dialog as the X server (a private Xvfb) shows it: the four boxes
// in two rows of two under the message, 10 pixels below it and either side of its centre, with
// the gaps clear; then real clicks (xdotool) while it waits: a click toggles a box without ending
// the dialog, a disabled box stays as it is and never counts, and Return answers OK.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "applications/interferometer/auto_null_cal_dialog.h"
#include "model/startup/abort_check.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/check_box.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"

namespace {

using namespace layertest;
constexpr int kWidth = 800, kHeight = 600;

class AxisDialogOnX : public gptest::X11Fixture<LayerFixture, kWidth, kHeight> {
 protected:
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    root->originExtent(0, pt_make(kWidth, kHeight));
  }
  TempDir tmp;
};

TEST_F(AxisDialogOnX, TheBoxesStandUnderTheMessageAndClicksToggleThem) {
  AutoNullCalDialog* d = AutoNullCalDialog::make();
  ASSERT_NE(d, nullptr);
  d->calFocus(0);
  // As the dialog shows itself when it asks.
  d->format();
  d->outsideCenter(desktopCenter());
  d->show();
  gp_sync(0);
  xvfb::Xwd s;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "dialog.xwd", &s));
  Layer* message = d->textLayer();
  ASSERT_NE(message, nullptr);
  const int b = message->adjacentBottom(), c = pt_x(message->outsideCenter());
  LabelCheckBox* box[4];
  for (int i = 0; i < 4; ++i) box[i] = d->checkBox(i);
  const uint32_t ground = s.at(c, b + 5);
  auto drawn = [&](Layer* l) {
    for (int y = l->outsideTop(); y <= l->outsideBottom(); ++y)
      for (int x = l->outsideLeft(); x <= l->outsideRight(); ++x)
        if (s.at(x, y) != ground) return true;
    return false;
  };
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(drawn(box[i])) << kAutoNullAxisNames[i];
  EXPECT_EQ(box[0]->outsideTop(), b + 10);
  EXPECT_EQ(box[1]->outsideTop(), b + 10);
  EXPECT_EQ(box[0]->outsideLeft() + box[0]->outsideWidth(), c - 10);
  EXPECT_EQ(box[1]->outsideLeft(), c + 10);
  // The 20 pixels between the columns and the rows above the boxes stay the dialog's ground.
  for (int y = b + 10; y <= box[3]->outsideBottom(); ++y)
    for (int x = c - 10; x < c + 10; ++x) ASSERT_EQ(s.at(x, y), ground) << x << "," << y;
  for (int y = b + 1; y < b + 10; ++y)
    for (int x = box[0]->outsideLeft(); x <= box[1]->outsideRight(); ++x) ASSERT_EQ(s.at(x, y), ground) << x << "," << y;
  // The focus box, disabled, is drawn otherwise than the power box beside it.
  bool differs = false;
  for (int y = 0; y < box[2]->outsideHeight() && !differs; ++y)
    for (int x = 0; x < std::min(box[2]->outsideWidth(), box[3]->outsideWidth()) && !differs; ++x)
      differs = s.at(box[2]->outsideLeft() + x, box[2]->outsideTop() + y) !=
                s.at(box[3]->outsideLeft() + x, box[3]->outsideTop() + y);
  EXPECT_TRUE(differs) << "a disabled box looks disabled";
  d->erase();

  // The user clicks tilt X off and the disabled focus box, then presses Return.
  auto at = [&](Layer* l) { return std::to_string(l->centerX()) + " " + std::to_string(l->centerY()); };
  const std::string w = std::to_string(xid());
  int status = -1;
  stepWhenAsked(
      [&] {
        return xvfb::run_on(server_->display(), {"sh", "-c",
                                                 "xdotool mousemove --window " + w + " " + at(box[0]) +
                                                     " click 1 sleep 0.3 mousemove --window " + w + " " + at(box[2]) +
                                                     " click 1 sleep 0.3 key Return"});
      },
      &status);
  const int32_t ok = d->askUserToCal();
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(d->calTiltX(), 0) << "clicked off";
  EXPECT_EQ(d->calTiltY(), 1);
  EXPECT_EQ(d->calFocus(), 0) << "disabled";
  EXPECT_EQ(box[2]->isChecked(), 1) << "a click leaves a disabled box as it was";
  EXPECT_EQ(d->calPower(), 1);
  d->deleteLayer();
}

}  // namespace
