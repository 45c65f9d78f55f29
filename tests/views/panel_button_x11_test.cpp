// The panel button: its read-outs worked by hand from the zoom, the calibrator's resolution and the
// field of view (1 mm = 1000 um = 39.370 mil), the selection fitted to eleven characters, and, on a
// real X server (a private Xvfb) with real input (xdotool), a click that steps the calibrator and
// puts its next selection on the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/sys_info.h"
#include "masks/point_f.h"
#include "runtime/class_def.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/panel_button_vw.h"
#include "views/panel_button_vw_cfg.h"
#include "views/vexor_panel_button_vw.h"

// Stands in for the lateral calibrator: steps through its selections, telling the bound button.
class StepCal : public rt::Object {
  TS_OBJECT(StepCal)
 public:
  StepCal() = default;
  StepCal(const StepCal&) = delete;
  StepCal* panelButton(rt::Object* cfg) {
    button = cfg;
    cfg->perform(rt::sel<"strs:">, names[at].c_str());
    return this;
  }
  StepCal* nextSelection() {
    at = (at + 1) % names.size();
    if (button) button->perform(rt::sel<"assignSTR:">, names[at].c_str());
    return this;
  }
  float resolution() const { return res; }
  rt::Object* button = nullptr;
  std::vector<std::string> names{"10X", "20X"};
  size_t at = 0;
  float res = 0;
};
TS_CLASS(StepCal, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("panelButton:", panelButton),
         TS_OP("nextSelection", nextSelection), TS_OP("resolution", resolution));

// Stands in for the application: its system record, zooms, field of view and calibrator.
class ZoomApp : public rt::Object {
  TS_OBJECT(ZoomApp)
 public:
  ZoomApp() = default;
  ZoomApp(const ZoomApp&) = delete;
  void* sysInfoPtr() const { return withRecord ? const_cast<sysInfo*>(&si) : nullptr; }
  float nominalZoomMag() const { return nominal; }
  int32_t getImageZoomBinding() const { return binding; }
  ZoomApp* setImageZoomCtrlToMatchHardware() {
    ++matched;
    return this;
  }
  float zoomMag() const { return zoom; }
  PointF* getFieldOfView() const { return PointF::newXY(fovX, fovY); }
  rt::Object* calibrator() const { return cal; }
  sysInfo si{};
  bool withRecord = true;
  float nominal = 0, zoom = 1, fovX = 0, fovY = 0;
  int32_t binding = 0, matched = 0;
  rt::Object* cal = nullptr;
};
TS_CLASS(ZoomApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("sysInfoPtr", sysInfoPtr),
         TS_OP("nominalZoomMag", nominalZoomMag), TS_OP("zoomMag", zoomMag), TS_OP("getFieldOfView", getFieldOfView),
         TS_OP("calibrator", calibrator), TS_OP("getImageZoomBinding", getImageZoomBinding),
         TS_OP("setImageZoomCtrlToMatchHardware", setImageZoomCtrlToMatchHardware));

// Records the aspects it is told of.
class AspectLog : public rt::Object {
  TS_OBJECT(AspectLog)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override { seen.push_back(aspect); }
  std::vector<rt::Sel> seen;
};
TS_CLASS(AspectLog, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

struct Bound {
  Bound() {
    app->cal = cal;
    app->si.frameGrabberType = 3;
    cfg = PanelButtonVwCfg::createInterfaceForApp(nullptr, app, nullptr);
  }
  ~Bound() {
    cfg->free();
    cal->free();
    app->free();
  }
  StepCal* cal = rt::make<StepCal>();
  ZoomApp* app = rt::make<ZoomApp>();
  PanelButtonVwCfg* cfg = nullptr;
};

TEST(PanelButtonReadouts, ZoomResolutionAndFieldOfViewInBothUnitSystems) {
  Bound b;
  struct Case {
    int32_t units;
    bool record;
    int32_t grabber;
    float nominal, zoom, res, fovX, fovY;
    const char *zoomText, *resText, *fovText;
  };
  const Case cases[] = {
      {2, true, 3, 2.5f, 1, 0.001f, 0.85f, 0.64f, "2.50 X", "1.00 um", "0.85 x 0.64 mm "},
      {2, true, 3, 0, 1, 0.001f, 12.5f, 9.4f, "Free", "1.00 um", "12.5 x 9.40 mm "},
      {1, true, 3, 2.5f, 1, 0.001f, 0.85f, 0.64f, "2.50 X", "0.04 mil", "33.5 x 25.2 mil"},
      {2, true, 3, 2.5f, 1, 0.002f, 150, 0.5f, "2.50 X", "2.00 um", " 150 x 0.50 mm "},
      {2, true, 0, 2.5f, 1, 0.001f, 1, 1, "None", "1.00 um", "1.00 x 1.00 mm "},
      {2, false, 3, 2.5f, 1, 0.001f, 1, 1, "None", "Undefined", "Undefined      "},
      {2, true, 3, 2.5f, 0, 0.001f, 1, 1, "2.50 X", "Undefined", "Undefined      "},
      {2, true, 3, 2.5f, 1, 0, 0, 0, "2.50 X", "Undefined", "Undefined      "},
      // Two decimals below 10, one below 100, none from 100 on; either side alone not 0 is a field.
      {2, true, 3, 2.5f, 1, 0.001f, 10, 100, "2.50 X", "1.00 um", "10.0 x  100 mm "},
      {2, true, 3, 2.5f, 1, 0.001f, 9.99f, 99.9f, "2.50 X", "1.00 um", "9.99 x 99.9 mm "},
      {2, true, 3, 2.5f, 1, 0.001f, 0, 0.5f, "2.50 X", "1.00 um", "0.00 x 0.50 mm "},
      {2, true, 3, 2.5f, 1, 0.001f, 0.5f, 0, "2.50 X", "1.00 um", "0.50 x 0.00 mm "},
      {2, true, 3, -1.5f, 1, 0.001f, 1, 1, "-1.50 X", "1.00 um", "1.00 x 1.00 mm "},
  };
  for (const Case& c : cases) {
    b.cfg->unitSystem(c.units);
    b.app->withRecord = c.record;
    b.app->si.frameGrabberType = c.grabber;
    b.app->nominal = c.nominal;
    b.app->zoom = c.zoom;
    b.cal->res = c.res;
    b.app->fovX = c.fovX;
    b.app->fovY = c.fovY;
    EXPECT_STREQ(b.cfg->zoomSTR(), c.zoomText) << c.zoomText;
    EXPECT_STREQ(b.cfg->resSTR(), c.resText) << c.resText;
    EXPECT_STREQ(b.cfg->fovSTR(), c.fovText) << c.fovText;
  }
}

// What the application tells the button about its zoom and camera reaches the button's own
// dependents (the microscope view); other aspects of the application do not.
TEST(PanelButtonReadouts, TheZoomAndCameraNewsOfTheApplicationArePassedOn) {
  Bound b;
  auto* log = rt::make<AspectLog>();
  b.cfg->addDependent(log);
  b.app->changed(rt::sel<"newImageZoom">);
  b.app->changed(rt::sel<"setCameraMode">);
  b.app->changed(rt::sel<"zoomMag">);
  ASSERT_EQ(log->seen.size(), 2u);
  EXPECT_EQ(log->seen[0], rt::Sel(rt::sel<"newImageZoom">));
  EXPECT_EQ(log->seen[1], rt::Sel(rt::sel<"setCameraMode">));
  b.cfg->removeDependent(log);
  log->free();
}

using namespace layertest;

class PanelButtonOnX : public gptest::X11Fixture<LayerFixture> {};

TEST_F(PanelButtonOnX, TheSelectionIsShownInElevenCharacters) {
  Bound b;
  auto* view = PanelButtonVw::createViewOf(nullptr, b.cfg, nullptr);
  const struct {
    const char *selection, *shown;
  } cases[] = {{"Objective 5", "Objective 5"}, {"Objective 10X", "Objective 1"}, {"5X", "5X         "}, {"", "           "}};
  for (const auto& c : cases) {
    b.cfg->assignSTR(c.selection);
    EXPECT_EQ(view->selectionSTR(), c.shown);
    EXPECT_STREQ(view->textLayer()->str(), c.shown) << "the view lays out again on the change";
  }
  view->free();
}

TEST_F(PanelButtonOnX, TheMicroscopeButtonShowsOneOrFourLines) {
  Bound b;
  b.app->nominal = 2.5f;
  b.cal->res = 0.001f;
  b.app->fovX = 0.85f, b.app->fovY = 0.64f;
  b.cfg->unitSystem(2);
  auto* view = VexorPanelButtonVw::createViewOf(nullptr, b.cfg, nullptr);
  EXPECT_STREQ(VexorPanelButtonVw::layoutName(0), " Objective              ");
  EXPECT_STREQ(VexorPanelButtonVw::layoutName(1), " Obj / Zoom / Res / FOV ");
  ASSERT_EQ(view->layouts().size(), 2u);
  EXPECT_EQ(view->layouts()[1].code, 1);
  const struct {
    int32_t layout;
    const char *selection, *obj, *zoom, *res, *fov;
  } cases[] = {
      {0, "   None    ", "   None    ", "2.50 X", "1.00 um", "0.85 x 0.64 mm "},
      {1, "   None    ", "Obj : None       ", "Zoom: 2.50 X", "Res : 1.00 um", "FOV : 0.85 x 0.64 mm "},
      {1, " 10X Mirau ", "Obj : 10X Mirau  ", "Zoom: 2.50 X", "Res : 1.00 um", "FOV : 0.85 x 0.64 mm "},
      {1, "", "", "Zoom: 2.50 X", "Res : 1.00 um", "FOV : 0.85 x 0.64 mm "},
      // A long name: the objective line is the widest of the four.
      {1, " 2.5X Michelson Objective", "Obj : 2.5X Michelson Objective ", "Zoom: 2.50 X", "Res : 1.00 um",
       "FOV : 0.85 x 0.64 mm "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.obj);
    b.cfg->layout(c.layout);
    b.cfg->assignSTR(c.selection);
    EXPECT_EQ(view->formattedSelectionSTR(c.selection), c.obj);
    EXPECT_STREQ(view->textLayer()->str(), c.obj);
    EXPECT_STREQ(view->zoomLabel()->str(), c.zoom);
    EXPECT_STREQ(view->resLabel()->str(), c.res);
    EXPECT_STREQ(view->fovLabel()->str(), c.fov);
    const int border = view->borderWidth();
    EXPECT_EQ(b.cfg->extent(), uint32_t(view->extent())) << "the configuration keeps the button's size";
    if (c.layout == 0) {
      // The objective alone, centred, at the button's origin, sized as the plain button: its
      // corner 4 right of and 2 below the button's, less one, plus twice the border and 8.
      const PT text = view->textLayer()->defaultExtent();
      EXPECT_EQ(view->width(), pt_x(text) + 11 + 2 * border);
      EXPECT_EQ(view->height(), pt_y(text) + 9 + 2 * border);
      EXPECT_EQ(view->textLayer()->justification(), 'C');
      EXPECT_EQ(view->textLayer()->left(), view->left());
      EXPECT_EQ(view->textLayer()->top(), view->top());
      // The zoom line, unseen, 8 below where the objective line was laid.
      EXPECT_EQ(view->zoomLabel()->outsideTop(), view->top() + 2 + pt_y(text) + 8);
      continue;
    }
    // Four lines 2 pixels apart from 2 below the top, the button down to the last one plus 2; the
    // three read-outs as wide and high as the largest of the four lines.
    StringLayer* lines[] = {view->textLayer(), view->zoomLabel(), view->resLabel(), view->fovLabel()};
    EXPECT_EQ(view->textLayer()->justification(), 'L');
    EXPECT_EQ(lines[0]->outsideTop(), view->top() + 2);
    EXPECT_EQ(lines[0]->outsideLeft(), view->left() + 4);
    int widest = 0, highest = 0;
    for (StringLayer* l : lines) {
      widest = std::max(widest, int(pt_x(l->defaultExtent())));
      highest = std::max(highest, int(pt_y(l->defaultExtent())));
    }
    for (int i = 1; i < 4; ++i) {
      EXPECT_EQ(lines[i]->outsideTop(), lines[i - 1]->outsideTop() + lines[i - 1]->outsideHeight() + 2);
      EXPECT_EQ(lines[i]->outsideLeft(), view->left() + 4);
      EXPECT_EQ(lines[i]->width(), widest) << i;
      EXPECT_EQ(lines[i]->height(), highest) << i;
    }
    EXPECT_EQ(view->top() + view->height(), pt_y(view->fovLabel()->outsideBottomRight()) + 2);
  }
  // The configuration's news that change what the lines say lay the button out again.
  b.cfg->layout(1);
  const rt::Sel news[] = {rt::sel<"newImageZoom">, rt::sel<"setCameraMode">,        rt::sel<"analyze">,
                          rt::sel<"layout:">,      rt::sel<"linearUnitSystemPC:">, rt::sel<"unitSystem:">};
  float nominal = 3.0f;
  for (rt::Sel aspect : news) {
    SCOPED_TRACE(aspect.name());
    b.app->nominal = nominal;
    char want[32];
    std::snprintf(want, sizeof want, "Zoom: %4.2f X", double(nominal));
    b.cfg->changed(aspect);
    EXPECT_STREQ(view->zoomLabel()->str(), want);
    nominal += 1.0f;
  }
  // The right button, with the menu locked, matches the image zoom to the hardware when the
  // zoom is bound to it.
  view->setLock(ItemVw::kLockMenu);
  for (const int32_t binding : {2, 1}) {
    b.app->binding = binding;
    b.app->matched = 0;
    view->rightButtonDown();
    EXPECT_EQ(b.app->matched, binding == 2 ? 1 : 0) << binding;
  }
  view->free();
}

std::vector<uint32_t> pixels_of(const xvfb::Xwd& shot, Layer* l) {
  std::vector<uint32_t> p;
  for (int y = l->outsideTop(); y <= l->outsideBottom(); ++y)
    for (int x = l->outsideLeft(); x <= l->outsideRight(); ++x) p.push_back(shot.at(x, y));
  return p;
}

TEST_F(PanelButtonOnX, AClickStepsTheCalibratorAndShowsItsNextSelection) {
  Bound b;
  auto* view = PanelButtonVw::createViewOf(nullptr, b.cfg, nullptr);
  view->attachTo(root);
  view->attachToMasterView();
  // Unplaced, it sits 4 pixels in from the window's left and from just above its top edge.
  EXPECT_EQ(view->left(), root->left() + 4);
  EXPECT_EQ(view->top(), root->adjacentTop() + 4);
  EXPECT_EQ(b.cfg->origin(), uint32_t(view->origin())) << "the place is kept";
  // Sized round the text: from the item's origin to the text's last pixel (4 + w - 1 across, 2 + h - 1
  // down), plus 8 and twice the border.
  const PT text = view->textLayer()->defaultExtent();
  const int border = view->borderWidth();
  EXPECT_EQ(view->width(), pt_x(text) + 11 + 2 * border);
  EXPECT_EQ(view->height(), pt_y(text) + 9 + 2 * border);
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd before;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "before.xwd", &before));
  EXPECT_NE(before.at(view->centerX(), view->centerY()), before.at(view->outsideRight() + 20, view->centerY()))
      << "the button is drawn";

  const pid_t click = spawn({"sh", "-c", "xdotool mousemove --window " + std::to_string(xid()) + " " +
                                             std::to_string(view->centerX()) + " " +
                                             std::to_string(view->centerY()) + " sleep 0.2 click 1"});
  ASSERT_GT(click, 0);
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's click never arrived";
  int status = 0;
  waitpid(click, &status, 0);
  EXPECT_EQ(view->leftButtonDown(), 1);
  EXPECT_STREQ(b.cfg->selectionSTR(), "20X") << "the calibrator took its next selection";
  EXPECT_STREQ(view->textLayer()->str(), "20X        ");
  gp_sync(0);
  xvfb::Xwd after;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "after.xwd", &after));
  EXPECT_NE(pixels_of(before, view->textLayer()), pixels_of(after, view->textLayer())) << "the new text is shown";
  EXPECT_EQ(after.at(view->outsideLeft(), view->outsideTop()), before.at(view->outsideLeft(), view->outsideTop()))
      << "raised again after the release";

  view->removeFromBackLayer();
  view->free();
}

}  // namespace
