// The mask editor tried as a new user would, on a private X server with xdotool's real input: the
// application, its phase map loaded, opens its editor from its "Mask Data" button; there Circle
// and a drag, Circle and a smaller drag inside it, Pick on the inner outline, Unfill, BG Incl (the
// background out), Test and Define. The screen shows the ring and Test lit and, while Show is held,
// the mask alone; the editor's test mask is scikit-image's ring (tests/app/mask_reference.py), and
// the application's surface map, processed again, holds data on that ring alone.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/application_file.h"
#include "app/masks/mask_editor.h"
#include "app/views/app_vw.h"
#include "app_build.h"
#include "core/record_alloc.h"
#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "plots/gplatform_hooks.h"
#include "platform/win/window.h"
#include "runtime/class_def.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/button.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/x11_window_fixture.h"
#include "test_data.h"
#include "views/act_vw.h"
#include "views/item_configs.h"

namespace {

using namespace layertest;
constexpr int kScreenW = 1024, kScreenH = 800, kW = 320, kH = 240;
constexpr double kPix = 0.01;  // millimetres per camera pixel

class MaskPanelOnX : public gptest::X11Fixture<LayerFixture, kScreenW, kScreenH> {
 protected:
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    win::MoveWindow(gp_mainHwnd(), 0, 0, kScreenW, kScreenH, 1);
    root->originExtent(0, pt_make(kScreenW, kScreenH));
    gdev_install_platform_hooks();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    // The application with a camera of 320 x 240 pixels of 10 micrometres and its phase map
    // loaded: a slope of fringes with data everywhere.
    app = build("App");
    ASSERT_NE(app, nullptr);
    app->camera() = cameraParams{1e-5f, 1e-5f, kW, kH};
    datamat& m = app->map();
    windowInfo all{0, 0, kW, kH};
    ASSERT_EQ(dm_resize_data(&m, &all, 0), 0);
    for (int r = 0; r < kH; ++r)
      for (int c = 0; c < kW; ++c) m.matrix[r * kW + c] = int32_t(8000 * std::sin(c * 0.07 + r * 0.05));
    app->markDataValid(1);
    // Its window with its "Mask Data" button, as an application file lays them out.
    appCfg = rt::make<AppVwCfg>();
    appCfg->client(app);
    window = AppVw::forApp(app, appCfg);
    window->attachTo(root);
    window->outsideOrigin(pt_make(0, 0));
    window->extent(pt_make(kScreenW - 10, kScreenH - 10));
    window->show();
    appCfg->activateAll();
    win = std::to_string(xid());
  }
  void TearDown() override {
    if (!started_) return;
    if (window) {
      window->erase();
      window->removeFromBackLayer();
      window->free();
    }
    // The application owns its editor; off the screen first.
    if (editor && editor->backLayer()) {
      editor->erase();
      editor->removeFromBackLayer();
    }
    appCfg->freeFrontConfigs();
    appCfg->free();
    if (app) app->free();
    colors->free();
    userAbortFlag = 0;
    X11Fixture::TearDown();
  }
  std::string at(int x, int y) const {
    return "mousemove --sync --window " + win + " " + std::to_string(x) + " " + std::to_string(y);
  }
  // A click on the button, as xdotool sends it and the main loop hands it to the button.
  void click(Button* b) {
    const pid_t p = spawn({"sh", "-c", "xdotool " + at(b->centerX(), b->centerY()) + " sleep 0.1 click 1"});
    ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "the click on '" << b->str() << "' never arrived";
    b->leftButtonDown();
    int st = 0;
    waitpid(p, &st, 0);
  }
  // A press at (x, y) in the picture, a drag by (dx, dy) view pixels (none: a click) and the
  // release; the press is handed to the editor, whose tool follows the pointer to the release.
  void drag(int x, int y, int dx, int dy) {
    std::string script = "xdotool " + at(x, y) + " sleep 0.1 mousedown 1 sleep 0.1";
    // (A synchronous move to where the pointer is would wait for ever.)
    if (dx || dy)
      for (int i = 1; i <= 4; ++i) script += " " + at(x + dx * i / 4, y + dy * i / 4) + " sleep 0.05";
    script += " sleep 0.1 mouseup 1";
    const pid_t p = spawn({"sh", "-c", script});
    ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "the press on the picture never arrived";
    editor->control();
    int st = 0;
    waitpid(p, &st, 0);
    while (EventQ::eventReady()) EventQ::readEvent();
  }
  // The figure as a line of the reference's list: centre and axes in camera pixels.
  static std::string asEllipse(Figure* f) {
    std::ostringstream s;
    s << "ellipse " << (f->isFilled() ? 1 : 0) << ' ' << f->theCenterX() / kPix + (kW / 2.0 - 0.5) << ' '
      << f->theCenterY() / kPix + (kH / 2.0 - 0.5) << ' ' << f->theWidth() / kPix << ' ' << f->theHeight() / kPix;
    return s.str();
  }

  TempDir dir;
  ColorMap* colors = nullptr;
  App* app = nullptr;
  AppVwCfg* appCfg = nullptr;
  AppVw* window = nullptr;
  MaskEditor* editor = nullptr;
  std::string win;
};

TEST_F(MaskPanelOnX, ANewUserDrawsARingAndDefinesTheTestMask) {
  // The application's surface map before any mask: the whole map.
  auto* surface = static_cast<DataCell*>(app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT"));
  ASSERT_NE(surface, nullptr);
  // What the server reported before (the pointer entering the window, the drags) is no user's
  // interrupt of the processing.
  auto settle = [] {
    while (EventQ::eventReady()) EventQ::readEvent();
    userAbortFlag = 0;
  };
  settle();
  auto pointsOf = [](DataCell* c) {
    const datamat* d = static_cast<const datamat*>(c->perform(rt::sel<"datamatPtr">).ptr());
    int n = 0;
    for (int i = 0; d && i < d->window.width * d->window.height; ++i) n += d->matrix[i] != kNoData;
    return n;
  };
  surface->requestData();
  ASSERT_EQ(surface->dataValid(), 1) << "the surface map did not process";
  EXPECT_EQ(pointsOf(surface), kW * kH);
  // "Mask Data": the application opens its editor.
  auto* masks = app->lookupCell("APP/B_MASKS");
  ASSERT_NE(masks, nullptr);
  auto* cfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), masks, appCfg));
  {
    // A new button comes under the pointer; the user puts it down with a click.
    const pid_t p = spawn({"sh", "-c", "xdotool " + at(200, 150) + " sleep 0.3 click 1"});
    xvfb::Watchdog watchdog("the new button was never put down");
    appCfg->newConfig(cfg);
    watchdog.disarm();
    int st = 0;
    waitpid(p, &st, 0);
    while (EventQ::eventReady()) EventQ::readEvent();
  }
  ActVw* button = nullptr;
  Layer* items = window->applicationLayer();
  for (uint32_t i = 0; i < items->frontLayerCount(); ++i)
    if (items->frontLayerAtIndex(i)->isKindOf(ActVw::staticClass())) button = static_cast<ActVw*>(items->frontLayerAtIndex(i));
  ASSERT_NE(button, nullptr) << "the window shows no button";
  {
    const pid_t p = spawn({"sh", "-c", "xdotool " + at(button->centerX(), button->centerY()) + " sleep 0.1 click 1"});
    ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "the click on \"Mask Data\" never arrived";
    root->processEvent();
    int st = 0;
    waitpid(p, &st, 0);
    while (EventQ::eventReady()) EventQ::readEvent();
  }
  editor = dynamic_cast<MaskEditor*>(app->windows().maskEditor);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->visible()) << "the editor was not opened";
  ASSERT_EQ(editor->backLayer(), root);
  MaskEdCntrlr* panel = editor->panel();
  ASSERT_NE(panel, nullptr);
  GraphicLayer* pic = editor->view();
  const int z = editor->getViewInfo().zoomCode;
  ASSERT_GT(z, 0);
  // Both circles about one point of the picture: 60 view pixels across and 30 inside it.
  const int x0 = pic->left() + pic->width() / 2 - 30, y0 = pic->top() + pic->height() / 2 - 30;
  click(panel->slot(MaskEdCntrlr::kCircle));
  drag(x0, y0, 0, 60);
  click(panel->slot(MaskEdCntrlr::kCircle));
  drag(x0 + 15, y0 + 15, 0, 30);
  ASSERT_EQ(editor->numFiguresAvailable(), 2);
  auto* outer = static_cast<Figure*>(editor->drawList()->at(0));
  auto* inner = static_cast<Figure*>(editor->drawList()->at(1));
  EXPECT_NEAR(outer->theWidth(), 61.0 / z * kPix, 1e-5);
  EXPECT_NEAR(inner->theWidth(), 31.0 / z * kPix, 1e-5);
  // Pick: a click on the inner circle's outline picks it alone.
  click(panel->slot(MaskEdCntrlr::kPick));
  drag(x0 + 30 + 15, y0 + 30, 0, 0);
  ASSERT_EQ(editor->numFiguresSelected(), 1);
  EXPECT_EQ(editor->selectionList()->at(0), inner);
  click(panel->slot(MaskEdCntrlr::kUnfill));
  EXPECT_FALSE(inner->isFilled());
  EXPECT_TRUE(outer->isFilled());
  // BG Incl: the area outside the figures leaves the masks, so that the test mask is the ring.
  click(panel->slot(MaskEdCntrlr::kBg));
  ASSERT_EQ(editor->bgIncluded(), 0);
  Button* test = panel->slot(MaskEdCntrlr::kTest);
  click(test);
  gp_sync(0);
  xvfb::Xwd before;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "before.xwd", &before));
  click(panel->slot(MaskEdCntrlr::kDefine));
  ASSERT_EQ(editor->tstMaskDefined(), 1);
  EXPECT_TRUE(test->highlighted());
  editor->updateView();
  gp_sync(0);
  xvfb::Xwd after;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "after.xwd", &after));

  // On the screen: Test's face changed with its light; the ring between the outlines has the
  // figure plane's colour, the hole shows the map.
  long lit = 0;
  for (int y = test->top() + 3; y < test->bottom() - 3; ++y)
    for (int x = test->left() + 3; x < test->right() - 3; ++x) lit += before.at(x, y) != after.at(x, y);
  EXPECT_GT(lit, 20) << "Test is not shown lit";
  const int cx = x0 + 30, cy = y0 + 30;
  const uint32_t ring = after.at(cx + 22, cy), hole = after.at(cx, cy);
  EXPECT_NE(ring, hole);
  for (double t = 0; t < 2 * M_PI; t += 0.3) {
    SCOPED_TRACE(t);
    EXPECT_EQ(after.at(cx + int(std::lround(22 * std::cos(t))), cy + int(std::lround(22 * std::sin(t)))), ring);
    EXPECT_NE(after.at(cx + int(std::lround(7 * std::cos(t))), cy + int(std::lround(7 * std::sin(t)))), ring);
  }

  // Show held down: the picture is the test mask, the ring in the figure plane's colour and the
  // hole and the outside alike, until the button comes up; the editor waits for that on the event
  // queue, the processor idle. Then the picture of before returns.
  {
    Button* show = panel->slot(MaskEdCntrlr::kShow);
    ASSERT_TRUE(show->activated());
    const std::string held = dir / "held.xwd", taken = dir / "taken";
    // The button is held 0.6 s from when the test took the press (the wait for the release is
    // timed from there), not from when it was sent: a busy test may read it late.
    const pid_t p = spawn({"sh", "-c",
                           "xdotool " + at(show->centerX(), show->centerY()) + " sleep 0.1 mousedown 1 && " + shellUntilFile(taken) +
                               " && sleep 0.6 && xwd -silent -id " +
                               win + " -out " + held + " && sleep 0.1 && xdotool mouseup 1"});
    ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "the press on Show never arrived";
    TempDir::write(taken, "");
    const auto wall0 = std::chrono::steady_clock::now();
    const std::clock_t cpu0 = std::clock();
    show->leftButtonDown();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    int st = 0;
    waitpid(p, &st, 0);
    ASSERT_EQ(st, 0) << "the held picture was not taken";
    EXPECT_GE(wall, 0.5) << "Show did not wait for the release";
    EXPECT_LT(cpu, wall / 2) << "Show keeps the processor busy while held";
    xvfb::Xwd shown;
    ASSERT_TRUE(xvfb::read_xwd(held, &shown));
    const uint32_t in = shown.at(cx + 22, cy), out = shown.at(cx, cy);
    EXPECT_NE(in, out);
    for (double t = 0; t < 2 * M_PI; t += 0.3) {
      SCOPED_TRACE(t);
      const double c = std::cos(t), sn = std::sin(t);
      EXPECT_EQ(shown.at(cx + int(std::lround(22 * c)), cy + int(std::lround(22 * sn))), in);
      EXPECT_EQ(shown.at(cx + int(std::lround(7 * c)), cy + int(std::lround(7 * sn))), out) << "the hole";
      EXPECT_EQ(shown.at(cx + int(std::lround(45 * c)), cy + int(std::lround(45 * sn))), out) << "the outside";
    }
    gp_sync(0);
    xvfb::Xwd back;
    ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "back.xwd", &back));
    long changed = 0;
    for (int y = pic->top(); y < pic->bottom(); ++y)
      for (int x = pic->left(); x < pic->right(); ++x) changed += back.at(x, y) != after.at(x, y);
    EXPECT_EQ(changed, 0) << "the picture did not return after Show";
  }

  // The test mask against scikit-image's rendering of the two figures and the background.
  mask* m = editor->testMask();
  ASSERT_NE(m, nullptr);
  const tg_smd_buffer& img = editor->masksImage();
  const int rb = (img.width + 3) & ~3;
  const int bg = editor->theMasksGroup()->theTstCursor()->isFilled() ? 1 : 0;
  EXPECT_EQ(bg, 0) << "the background stayed in the test mask";
  std::ofstream(dir / "ring.txt") << kW << ' ' << kH << ' ' << bg << '\n'
                                  << asEllipse(outer) << '\n'
                                  << asEllipse(inner) << '\n';
  std::istringstream want(run_shell(std::string("/usr/bin/python3 ") + TS_MASK_REFERENCE + " " + (dir / "ring.txt")));
  int rows = 0, wrong = 0, inside = 0;
  std::vector<std::string> wanted;
  for (std::string line; std::getline(want, line) && line != "--"; ++rows) {
    wanted.push_back(line);
    ASSERT_EQ(int(line.size()), kW);
    for (int c = 0; c < kW; ++c) {
      const char got = (img.data[rows * rb + c] & m->bits) ? '1' : '0';
      if (line[size_t(c)] == '?') continue;
      wrong += got != line[size_t(c)];
      inside += got == '1';
    }
  }
  EXPECT_EQ(rows, kH) << "the reference did not run";
  EXPECT_EQ(wrong, 0);
  // The ring's area between the two circles' diameters (61 and 31 view pixels).
  const double area = M_PI / 4 * (std::pow(61.0 / z, 2) - std::pow(31.0 / z, 2));
  EXPECT_GT(inside, area / 2) << "the ring has no area";

  // The application processes its surface map again, over the ring alone.
  settle();
  surface->requestData();
  ASSERT_EQ(surface->dataValid(), 1) << "the surface map did not process with the test mask";
  const datamat* d = static_cast<const datamat*>(surface->perform(rt::sel<"datamatPtr">).ptr());
  ASSERT_NE(d, nullptr);
  int data = 0, outside = 0, missing = 0;
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) {
      const char w = wanted[size_t(r)][size_t(c)];
      const int dr = r - d->window.y, dc = c - d->window.x;
      const bool has = dr >= 0 && dc >= 0 && dr < d->window.height && dc < d->window.width &&
                       d->matrix[dr * d->window.width + dc] != kNoData;
      data += has;
      if (w == '?') continue;
      outside += has && w == '0';
      missing += !has && w == '1';
    }
  EXPECT_EQ(outside, 0) << "data outside the ring";
  EXPECT_EQ(missing, 0) << "ring pixels without data";
  EXPECT_NEAR(data, area, 0.1 * area);
}

}  // namespace
