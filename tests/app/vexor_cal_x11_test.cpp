// The microscope calibrators' panels on a private X server, judged on the X server's screenshot:
// the turret panel's rows, turret buttons and commands; the zoom microscope's panel with its zoom
// columns (cells green where calibrated or with coordinates, yellow for a nominal, white for none;
// headers white for a column in use and light grey for one without a zoom) and without them; and,
// on either panel, a real click on turret button 2 that turns the board's turret and moves the stage;
// and a held right press on the zoom calibrator's panel, which shows the panel's own menu; and the
// question of what to clear, whose width-keeping message stays invisible.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <memory>
#include <string>

#include "app/calibration/tarn_cal.h"
#include "app/calibration/vexor_cal2.h"
#include "app/calibration/zoom_clear_dialog.h"
#include "cal_script.h"
#include "plots/gplatform_hooks.h"
#include "scope_fixture.h"
#include "support/xvfb.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/check_box.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/controls/obj_vw.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/x11_window_fixture.h"
#include "views/plot_fixture.h"

using app::Objective2;
using namespace scope;

namespace {

using namespace layertest;
constexpr int kScreenW = 1280, kScreenH = 1024;
constexpr float U = FLT_MAX;

struct Rgb {
  int r, g, b;
};
Rgb rgb(uint32_t p) { return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)}; }
bool green(uint32_t p) {
  const Rgb c = rgb(p);
  return c.g > 150 && c.r < 100 && c.b < 100;
}
bool yellow(uint32_t p) {
  const Rgb c = rgb(p);
  return c.r > 150 && c.g > 150 && c.b < 100;
}
bool white(uint32_t p) {
  const Rgb c = rgb(p);
  return c.r > 220 && c.g > 220 && c.b > 220;
}
bool grey(uint32_t p) {
  const Rgb c = rgb(p);
  return !white(p) && c.r > 120 && std::abs(c.r - c.g) < 12 && std::abs(c.g - c.b) < 12;
}

class ScopePanelsOnX : public gptest::X11Fixture<LayerFixture, kScreenW, kScreenH>, public ZoomScope {
 protected:
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    root->originExtent(0, pt_make(kScreenW, kScreenH));
    gdev_install_platform_hooks();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    dirs = std::make_unique<ScopeDirs>();
    reset_turret_reference();
    static const CalPrompts scripted{&cal_script::scriptedLine, &cal_script::scriptedNumber, &cal_script::scriptedError};
    static const TurretPrompts answers{&cal_script::scriptedDecide, &cal_script::scriptedClearChoice,
                                       &cal_script::scriptedDoorChoice};
    oldCal = set_cal_prompts(&scripted);
    oldTurret = set_turret_prompts(&answers);
    client = rt::make<ScopeClient>();
    bindZoom(client, {" 2X ", "0.5X"});
  }
  void TearDown() override {
    if (!started_) return;
    if (cal) {
      cal->erase();
      cal->removeFromBackLayer();
      cal->free();
    }
    client->free();
    freeZoom();
    set_cal_prompts(&oldCal);
    set_turret_prompts(&oldTurret);
    dirs.reset();
    plottest::endDrawing(colors, [this] { X11Fixture::TearDown(); });
  }
  // The calibrator of the class for the client, shown at the desktop's corner.
  template <class Cal>
  Cal* showCal() {
    auto* c = static_cast<Cal*>(Cal::newFrom(Cal::staticClass(), client));
    cal = c;
    c->attachTo(root);
    c->outsideOrigin(pt_make(4, 4));
    c->prepareToOpen();
    c->show();
    return c;
  }
  template <class Cal>
  VexorCalCntrlr* open() {
    return showCal<Cal>()->turretPanel();
  }
  xvfb::Xwd shot(const char* name) {
    gp_sync(0);
    xvfb::Xwd s;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), dirs->dir / name, &s));
    return s;
  }
  // The pixels of a layer's inside (its border left out) that pass the test.
  static int count(const xvfb::Xwd& s, Layer* l, const std::function<bool(uint32_t)>& test) {
    int n = 0;
    for (int y = l->top(); y < l->bottom(); ++y)
      for (int x = l->left(); x < l->right(); ++x) n += test(s.at(x, y));
    return n;
  }
  // Ink: pixels of another colour than the inside's own (its first pixel).
  static int ink(const xvfb::Xwd& s, Layer* l) {
    const uint32_t ground = s.at(l->left() + 1, l->top() + 1);
    return count(s, l, [ground](uint32_t p) { return p != ground; });
  }
  static std::vector<uint32_t> pixels(const xvfb::Xwd& s, Layer* l) {
    std::vector<uint32_t> p;
    for (int y = l->top(); y < l->bottom(); ++y)
      for (int x = l->left(); x < l->right(); ++x) p.push_back(s.at(x, y));
    return p;
  }
  // With the border, where a button shows whether it is pushed in.
  static std::vector<uint32_t> framed(const xvfb::Xwd& s, Layer* l) {
    std::vector<uint32_t> p;
    for (int y = l->outsideTop(); y <= l->outsideBottom(); ++y)
      for (int x = l->outsideLeft(); x <= l->outsideRight(); ++x) p.push_back(s.at(x, y));
    return p;
  }
  // Rows: each turret button and each row carry their text; the rows that show the same text look
  // the same and those that show others do not; the commands are lettered.
  void judgeRows(const xvfb::Xwd& s, VexorCalCntrlr* p, const std::vector<const char*>& commands) {
    for (int i = 0; i < VexorCalCntrlr::kPositions; ++i) {
      SCOPED_TRACE(i);
      EXPECT_GT(ink(s, p->turretButton(i)), 10) << "the digit";
      EXPECT_GT(ink(s, p->objectiveView(i)), 20) << "the row's text";
      EXPECT_EQ(p->objectiveView(i)->outsideTop(), p->turretButton(i)->outsideTop()) << "level with its button";
    }
    EXPECT_GT(ink(s, p->objectiveView(0)), ink(s, p->objectiveView(2))) << "an objective's row beside a label alone";
    EXPECT_NE(pixels(s, p->objectiveView(0)), pixels(s, p->objectiveView(1)));
    EXPECT_EQ(pixels(s, p->objectiveView(3)), pixels(s, p->objectiveView(5))) << "two rows of \"empty\"";
    EXPECT_GT(ink(s, p->titleLabel()), 40);
    for (const char* c : commands) EXPECT_GT(ink(s, p->commandButton(c)), 20) << c;
  }

  void clickTurretButtonTwo(TurretRig& rig, VexorCalCntrlr* p);

  std::unique_ptr<ScopeDirs> dirs;
  ColorMap* colors = nullptr;
  CalPrompts oldCal{};
  TurretPrompts oldTurret{};
  ScopeClient* client = nullptr;
  InterfCal* cal = nullptr;
};

TEST_F(ScopePanelsOnX, TheTurretPanelShowsItsRows) {
  write_files(dirs->cfg(), "objs4b", kMaster, kTurret);
  VexorCalCntrlr* p = open<VexorCal>();
  static_cast<VexorCal*>(cal)->instrumentIdHardwareType(3, 12);
  const xvfb::Xwd s = shot("turret.xwd");
  judgeRows(s, p, {"Set TRC", "Clear All TRC", "Clear Cur TRC", "Auto Cal", "Fringes", "Data", "Close"});
  // Two columns of commands beside the rows.
  EXPECT_GT(p->commandButton("Set TRC")->left(), p->objectiveView(0)->right());
  EXPECT_GT(p->commandButton("Fringes")->left(), p->commandButton("Set TRC")->right());
}

TEST_F(ScopePanelsOnX, TheZoomPanelWithoutZoomFilesHasTheTurretRows) {
  write_files(dirs->cfg(), "objs6b", kMaster, kTurret);
  VexorCalCntrlr* p = open<VexorCal2>();
  static_cast<VexorCal2*>(cal)->instrumentIdHardwareType(3, 22);
  ASSERT_FALSE(static_cast<VexorCalCntrlr2*>(p)->zoomPanel());
  const xvfb::Xwd s = shot("plain.xwd");
  judgeRows(s, p, {"Set TRC", "Clear TRC", "Clear Cal", "Auto Cal", "Fringes", "Data", "Close"});
  EXPECT_EQ(p->commandButton("Clear TRC")->outsideTop(),
            p->commandButton("Set TRC")->outsideTop() + p->commandButton("Set TRC")->outsideHeight() + 5);
}

TEST_F(ScopePanelsOnX, TheZoomPanelShowsItsColumns) {
  write_files<Objective2>(dirs->cfg(), "objs6bzm", kMaster, kTurret);
  auto* p = static_cast<VexorCalCntrlr2*>(open<VexorCal2>());
  ASSERT_TRUE(p->zoomPanel());
  static_cast<VexorCal2*>(cal)->instrumentIdHardwareType(3, 22);
  ASSERT_EQ(p->newTurretPos(0), 0);
  // Objective 1 calibrated and with coordinates at 2X.
  auto* one = static_cast<Objective2*>(p->objectives()->at(0));
  const float c[6] = {1, 2, 0.5f, U, U, U};
  one->setImgZoomMagResetCalResetTrc(2, true, true)->calMag2(2, 10.5f)->refCoords2(2, c);
  p->updateZoomDependencies(1, 1);
  const xvfb::Xwd s = shot("zoom.xwd");
  judgeRows(s, p, {"Set TRC", "Clear TRC", "Clear Cal", "Auto Cal", "Fringes", "Data", "Close"});
  EXPECT_GT(ink(s, p->objectivesLabel()), 40);
  // Two zoom choices: two columns in use, the third without a zoom.
  const auto shows = [&](int c, int r, bool cal, bool (*colour)(uint32_t)) {
    Layer* l = cal ? p->calCell(c, r) : p->trcCell(c, r);
    return count(s, l, colour);
  };
  const struct {
    int c, r;
    bool cal;
    bool (*colour)(uint32_t);
    int least;  // pixels of the colour: a dash has few
    const char* what;
  } cells[] = {{0, 0, true, green, 10, "21.00X, calibrated"}, {0, 0, false, green, 10, "yes"},
               {1, 0, true, yellow, 10, "5.00X, nominal"},    {1, 0, false, white, 10, "no"},
               {0, 1, true, yellow, 10, "40.00X, nominal"},   {0, 2, true, white, 2, "- for an empty position"},
               {2, 0, true, white, 2, "- for a column without zoom"}};
  for (const auto& k : cells) {
    SCOPED_TRACE(k.what);
    EXPECT_GE(shows(k.c, k.r, k.cal, k.colour), k.least);
    for (auto other : {green, yellow})
      if (other != k.colour) {
        EXPECT_EQ(shows(k.c, k.r, k.cal, other), 0);
      }
  }
  // The headers' letters: white over a column in use, light grey over one without a zoom.
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    for (StringLayer* h : {p->calHeader(c), p->trcHeader(c)}) {
      EXPECT_GT(count(s, h, c < 2 ? white : grey), 10);
      EXPECT_EQ(count(s, h, c < 2 ? grey : white), 0);
    }
    EXPECT_GT(ink(s, p->zoomButton(c)), 20) << "the zoom button's text";
  }
}

// Objective 1 at (1, 2, 0.5) in, objective 2 at (1.02, 2.01, 0.51) in: a real click on turret
// button 2 turns the board's turret to 2 and moves the stage by (+0.02, +0.01, +0.01) in, and the
// screen shows button 2 pushed in and button 1 out.
void ScopePanelsOnX::clickTurretButtonTwo(TurretRig& rig, VexorCalCntrlr* p) {
  ASSERT_EQ(p->turretPosition(), 0);
  rig.at(0.3, -0.2, 0.1);
  const xvfb::Xwd before = shot("before.xwd");
  Button* two = p->turretButton(1);
  const pid_t click = spawn({"sh", "-c", "xdotool mousemove --sync --window " + std::to_string(xid()) + " " +
                                             std::to_string(two->centerX()) + " " + std::to_string(two->centerY()) +
                                             " sleep 0.2 click 1"});
  ASSERT_GT(click, 0);
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's click never arrived";
  two->leftButtonDown();
  int status = 0;
  waitpid(click, &status, 0);
  EXPECT_EQ(rig.turret(), 2);
  EXPECT_NEAR(rig.x() - 0.3, 0.02, 2e-5);
  EXPECT_NEAR(rig.y() + 0.2, 0.01, 2e-5);
  EXPECT_NEAR(rig.z() - 0.1, 0.01, 2e-5);
  EXPECT_EQ(p->turretPosition(), 1);
  EXPECT_EQ(cal->selectionSTR(), " 20X Mirau ");
  const xvfb::Xwd after = shot("after.xwd");
  EXPECT_NE(framed(before, two), framed(after, two)) << "button 2 is shown pushed in";
  EXPECT_NE(framed(before, p->turretButton(0)), framed(after, p->turretButton(0))) << "and button 1 out";
}

const float kOne[6] = {1, 2, 0.5f, U, U, U}, kTwo[6] = {1.02f, 2.01f, 0.51f, U, U, U};

TEST_F(ScopePanelsOnX, OnTheTurretPanelAClickOnButtonTwoTurnsTheTurretAndMovesTheStage) {
  TurretRig rig;
  client->si = rig.si;
  write_files(dirs->cfg(), "objs4b", kMaster, kTurret);
  VexorCalCntrlr* p = open<VexorCal>();
  static_cast<VexorCal*>(cal)->instrumentIdHardwareType(3, 12);
  static_cast<app::Objective*>(p->objectives()->at(0))->refCoords(kOne);
  static_cast<app::Objective*>(p->objectives()->at(1))->refCoords(kTwo);
  clickTurretButtonTwo(rig, p);
}

TEST_F(ScopePanelsOnX, OnTheZoomPanelAClickOnButtonTwoTurnsTheTurretAndMovesTheStage) {
  TurretRig rig;
  rig.si->nomMags[0] = 2, rig.si->zoom = 2;
  hw->si = rig.si;
  client->si = rig.si;
  write_files<Objective2>(dirs->cfg(), "objs6bzm", kMaster, kTurret);
  auto* p = static_cast<VexorCalCntrlr2*>(open<VexorCal2>());
  static_cast<VexorCal2*>(cal)->instrumentIdHardwareType(3, 22);
  static_cast<Objective2*>(p->objectives()->at(0))->setImgZoomMagResetCalResetTrc(2, false, true)->refCoords2(2, kOne);
  static_cast<Objective2*>(p->objectives()->at(1))->setImgZoomMagResetCalResetTrc(2, false, true)->refCoords2(2, kTwo);
  clickTurretButtonTwo(rig, p);
}


// A right press held on the zoom calibrator's panel (beside its buttons) shows the panel's menu at
// the press point; held on the picture it shows the calibrator's, which has "Enter Cal" above the
// same four entries: one row more. Releasing away from the menu chooses nothing.
TEST_F(ScopePanelsOnX, ARightPressOnTheZoomPanelShowsThePanelsMenu) {
  auto* c = showCal<TarnCal>();
  MagStepCalCntrlr* p = c->stepPanel();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(c->view(), nullptr);
  // The height of what a held right press at the point put on the screen, right of and below it.
  const auto menuHeight = [&](int x, int y, const char* name) {
    const xvfb::Xwd before = shot("before.xwd");
    const std::string held = (dirs->dir / name);
    const pid_t press =
        spawn({"sh", "-c",
               "xdotool mousemove --sync --window " + std::to_string(xid()) + " " + std::to_string(x) + " " +
                   std::to_string(y) + " mousedown 3; " + shellUntilRedrawn(dirs->dir / "before.xwd", held) +
                   "; xdotool mousemove --sync --window " + std::to_string(xid()) + " 1200 1000 sleep 0.3 mouseup 3"});
    EXPECT_GT(press, 0);
    EXPECT_TRUE(readUntilEvent(kEvRightButtonDown)) << "xdotool's press never arrived";
    root->processEvent();
    int status = 0;
    waitpid(press, &status, 0);
    xvfb::Xwd open;
    EXPECT_TRUE(xvfb::read_xwd(held, &open));
    int lowest = -1;
    for (int yy = y; yy < open.height && yy < before.height; ++yy)
      for (int xx = x; xx < open.width && xx < x + 200; ++xx)
        if (open.at(xx, yy) != before.at(xx, yy)) lowest = yy;
    return lowest < 0 ? 0 : lowest - y + 1;
  };
  const int panelMenu = menuHeight(p->left() + 2, p->top() + 2, "panel_menu.xwd");
  const int calMenu = menuHeight(c->view()->centerX(), c->view()->centerY(), "cal_menu.xwd");
  EXPECT_GT(panelMenu, 40) << "the panel's menu is shown";
  EXPECT_NEAR(double(calMenu - panelMenu), double(calMenu) / 6.0, double(calMenu) / 12.0)
      << "one row fewer than the calibrator's: panel " << panelMenu << ", calibrator " << calMenu;
  EXPECT_EQ(c->backLayer(), root) << "nothing was chosen";
}

// The clearing question as the X server shows it: the blank message that keeps it 600 pixels
// wide is drawn in the dialog's own colour, so nothing of it shows between the information lines;
// the first box stands 15 pixels under the second line's bottom plus 5.
TEST_F(ScopePanelsOnX, TheClearingQuestionShowsOnlyItsTextsAndBoxes) {
  VexorCalCntrlr2ClrDiag* d = VexorCalCntrlr2ClrDiag::make(
      client, " Calibrator Warning ",
      " Replacing or changing 2X zoom tube will require new \n turret reference coordinates and may require "
      "recalibration. ",
      " Clear Turret Reference Coordinates ", " Clear Lateral Cal ", " Clear Both ");
  d->setDefaultCheckBoxValues();
  d->attachTo(root);
  d->outsideOrigin(pt_make(20, 20));
  d->show();
  const xvfb::Xwd s = shot("clear.xwd");
  Layer* spacer = d->textLayer();
  ASSERT_NE(spacer, nullptr);
  // The dialog's ground: right of the last box's label, inside the dialog.
  const uint32_t ground = s.at(d->checkBox(2)->right() + 20, d->checkBox(2)->centerY());
  auto under_text = [&](int x, int y) {
    for (int i = 0; i < 2; ++i) {
      Layer* l = d->infoLine(i);
      if (l && x >= l->outsideLeft() && x < l->outsideLeft() + l->outsideWidth() && y >= l->outsideTop() &&
          y < l->adjacentBottom())
        return true;
    }
    return false;
  };
  int shown = 0;
  for (int y = spacer->outsideTop(); y < spacer->adjacentBottom(); ++y)
    for (int x = spacer->outsideLeft(); x < spacer->outsideLeft() + spacer->outsideWidth(); ++x)
      if (!under_text(x, y) && s.at(x, y) != ground) ++shown;
  EXPECT_EQ(shown, 0) << "pixels of the blank message that differ from the dialog";
  EXPECT_EQ(d->checkBox(0)->outsideTop() - d->infoLine(1)->adjacentBottom(), 5 + 15);
  d->erase();
  d->deleteLayer();
}

}  // namespace
