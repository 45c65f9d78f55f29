// The oblique, 3-D mesh and solid plots of the bundled demonstration application on a real X
// server (a private Xvfb): with the sample loaded, each window is chosen from the map's data
// window plot menu as a user does, and the X server's screenshot shows each plot area drawn; the
// oblique plot's limit colouring paints pixels of the limit colour with "Limit Lo" and none with
// "Limit Off" (colour sets without that colour).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include "demo_app_fixture.h"
#include "demo_windows.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/x11_window_fixture.h"
#include "views/plots/plot_vw.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/child_window_layer.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/relief/d3s_model_cntrl_pnl.h"
#include "views/plots/relief/d3s_model_plot_vw.h"
#include "toolkit/controls/button.h"
#include "views/plots/relief/ob_cntrl_pnl.h"
#include "views/plots/relief/ob_plot_vw.h"

namespace {

uint32_t rgb_of(int32_t index) {
  uint8_t r = 0, g = 0, b = 0;
  gp_getRGB(index, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

class ReliefPlotsOnX : public gptest::X11Fixture<DemoAppFixture, 1024, 768> {
 protected:
  xvfb::Xwd shot() {
    gp_sync(0);
    TempDir dir;
    xvfb::Xwd s;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "window.xwd", &s));
    return s;
  }
  // Pixels of the layer's area in the screenshot that have the colour.
  static long count(const xvfb::Xwd& s, Layer* l, uint32_t colour) {
    long n = 0;
    for (int y = std::max(0, int(l->top())); y < std::min(int(s.height), int(l->bottom())); ++y)
      for (int x = std::max(0, int(l->left())); x < std::min(int(s.width), int(l->right())); ++x)
        n += s.at(x, y) == colour;
    return n;
  }
  static long area(Layer* l) { return long(l->right() - l->left()) * (l->bottom() - l->top()); }
  // The bundled demonstration application with the sample map loaded: the map's data window.
  DataVwCfg* openDemo(const std::string& appFile = std::string(TS_BUNDLED_CFG) + "/Demo.app") {
    rt::CharString* why = loadAppFrom(appFile.c_str(), &app_, &cfg_);
    EXPECT_EQ(why, nullptr) << why->str();
    if (why) return nullptr;
    userAbortFlag = 0;
    if (!files_) files_ = rt::make<FileManager>();
    app_->fileManager(files_);
    root->originExtent(0, pt_make(1024, 768));
    window_ = AppVw::forApp(app_, cfg_);
    window_->attachTo(root);
    window_->outsideOrigin(pt_make(0, 0));
    window_->show();
    cfg_->activateAll();
    dialogs_.path = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
    fdlg::setFileDialogUser(&dialogs_);
    app_->perform(rt::sel<"loadData">);
    DataVwCfg* data = nullptr;
    rt::OrdCltn* fronts = cfg_->frontConfigs();
    for (uint32_t i = 0; i < fronts->size(); ++i)
      if (fronts->at(int(i))->isKindOf(DataVwCfg::staticClass()) &&
          cells::text_of(static_cast<DataVwCfg*>(fronts->at(int(i)))->client(), "identSTR") == "D_PH_TST_MAT")
        data = static_cast<DataVwCfg*>(fronts->at(int(i)));
    EXPECT_NE(data, nullptr);
    return data;
  }
  // The 3-D model window of the sample, chosen from the map's plot menu in a full-screen
  // application window.
  D3SModelPlotVw* openModel() {
    DataVwCfg* data = openDemo();
    if (!data) return nullptr;
    window_->outsideExtent(pt_make(1020, 760));
    gp_backgroundModeFlag = 1;
    demowin::choose(data, data->plotMenuCltn(), "D_3D_SOLID_PLOT", pt_make(420, 20), pt_make(480, 400));
    gp_backgroundModeFlag = 0;
    window_->show();
    return dynamic_cast<D3SModelPlotVw*>(demowin::window_on(window_, "D_3D_SOLID_PLOT"));
  }
  // Left button down, a move across half the model's width and up, as the native window hands
  // them to the view.
  static void turnHalfWidth(D3SModelPlotVw* w) {
    Layer* l = w->applicationLayer();
    const int32_t halfWidth = int32_t(l->right() - l->left()) / 2;
    const int64_t at = int64_t(200) << 16 | 10, to = int64_t(200) << 16 | (10 + halfWidth);
    MSWinLayer* native = w->nativeLayer();
    ASSERT_NE(native, nullptr);
    for (auto [msg, where] :
         {std::pair{win::WM_LBUTTONDOWN, at}, std::pair{win::WM_MOUSEMOVE, to}, std::pair{win::WM_LBUTTONUP, to}}) {
      MsWinMessage m{native->MsWinHandle(), msg, 0, uint64_t(where)};
      w->processWndMsg(&m);
    }
  }
  // The middle of the model's area in a screenshot, row by row: the surface lies there, clear of
  // the other windows of the application that may overlap the plot's edges.
  static std::vector<uint32_t> areaOf(const xvfb::Xwd& s, Layer* l) {
    std::vector<uint32_t> px;
    const int W = int(l->right() - l->left()), H = int(l->bottom() - l->top());
    for (int y = int(l->top()) + H / 8; y < int(l->top()) + H * 3 / 4; ++y)
      for (int x = int(l->left()) + W / 8; x < int(l->left()) + W * 7 / 8; ++x) px.push_back(s.at(x, y));
    return px;
  }
  demowin::TypeThePath dialogs_;
};

TEST_F(ReliefPlotsOnX, TheMapsPlotMenuOpensEachPlotAndTheScreenShowsIt) {
  DataVwCfg* data = openDemo();
  ASSERT_NE(data, nullptr);
  struct Plot {
    const char* ident;
    PT origin, extent;
  } const plots[] = {{"D_OBL_PLOT", pt_make(420, 20), pt_make(400, 260)},
                     {"D_3D_PLOT", pt_make(420, 300), pt_make(260, 260)},
                     {"D_SD_PLOT", pt_make(700, 300), pt_make(300, 200)}};
  // New windows land where the program puts them, as with nobody at the screen.
  gp_backgroundModeFlag = 1;
  for (const Plot& p : plots)
    EXPECT_NE(demowin::choose(data, data->plotMenuCltn(), p.ident, p.origin, p.extent), nullptr) << p.ident;
  gp_backgroundModeFlag = 0;
  window_->show();
  for (const Plot& p : plots) {
    SCOPED_TRACE(p.ident);
    StdVw* w = demowin::window_on(window_, p.ident);
    ASSERT_NE(w, nullptr) << "the window did not open";
    w->toFront();
    const xvfb::Xwd all = shot();
    Layer* l = w->applicationLayer();
    ASSERT_NE(l, nullptr);
    ASSERT_GT(area(l), 1000);
    const uint32_t inside = rgb_of(static_cast<BorderLayer*>(l)->insideColorIndex());
    EXPECT_LT(count(all, l, inside), area(l) / 2) << "the plot area is not drawn";
  }

  // Limit colouring of the oblique plot against half the map's PV, in colour sets without red.
  auto* ob = static_cast<ObPlotVw*>(demowin::window_on(window_, "D_OBL_PLOT"));
  auto* obCfg = static_cast<ObPlotVwCfg*>(ob->config());
  auto* cell = static_cast<MatPlotDC*>(obCfg->client());
  rt::Object* pvCell = cell->matPvDC();
  ASSERT_NE(pvCell, nullptr);
  auto* pv = static_cast<NumDC*>(pvCell->perform(rt::sel<"pvNumDC">).obj());
  ASSERT_NE(pv, nullptr);
  ASSERT_GT(pv->number(), 0);
  pv->limitsMgr()->hiLimit(pv->number() / 2);
  obCfg->colorSetIndex(0)->colorSetIndex2(0)->colorFit(0);
  const uint32_t limitColour = rgb_of(ob->plotColors().high_clip_color);
  Layer* l = ob->applicationLayer();
  obCfg->limitMode(1);
  ob->toFront();
  ob->draw();
  EXPECT_GT(count(shot(), l, limitColour), 100) << "Limit Lo paints the deep half";
  obCfg->limitMode(0);
  ob->draw();
  EXPECT_EQ(count(shot(), l, limitColour), 0) << "Limit Off paints nothing";
}

// "Show Controller" of the map's oblique plot: the panel comes up over the plot, and the screen
// shows it there with its buttons lettered and the plot's cycling values named on them.
TEST_F(ReliefPlotsOnX, TheObliquePlotsControllerShowsOnTheScreen) {
  DataVwCfg* data = openDemo();
  ASSERT_NE(data, nullptr);
  window_->outsideExtent(pt_make(1020, 760));
  gp_backgroundModeFlag = 1;
  EXPECT_NE(demowin::choose(data, data->plotMenuCltn(), "D_OBL_PLOT", pt_make(420, 20), pt_make(400, 260)), nullptr);
  window_->show();
  auto* ob = dynamic_cast<ObPlotVw*>(demowin::window_on(window_, "D_OBL_PLOT"));
  ASSERT_NE(ob, nullptr);
  ob->toFront();
  const xvfb::Xwd before = shot();
  gp_backgroundModeFlag = 0;
  // The panel's outline follows the pointer until a click puts it down: a real click, queued.
  gp_sync(0);
  xvfb::run_on(server_->display(), {"xdotool", "mousemove", "--window", std::to_string(xid()), "620", "150", "click", "1"});
  const auto until = xvfb::Clock::now() + xvfb::kPatience;
  while (!EventQ::eventReady() && xvfb::Clock::now() < until) usleep(10000);
  ob->activateControlPanel();
  auto* panel = dynamic_cast<ObCntrlPnl*>(ob->controlPanel());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->visible());
  EXPECT_EQ(ob->paramObject(), static_cast<rt::Object*>(panel)) << "the plot draws with the panel's copy";
  const xvfb::Xwd after = shot();
  long differ = 0;
  for (int y = std::max(0, int(panel->top())); y < std::min(int(after.height), int(panel->bottom())); ++y)
    for (int x = std::max(0, int(panel->left())); x < std::min(int(after.width), int(panel->right())); ++x)
      differ += before.at(x, y) != after.at(x, y);
  EXPECT_GT(differ, area(panel) / 4) << "the panel is on the screen";
  auto* cfg = static_cast<ObPlotVwCfg*>(ob->config());
  EXPECT_STREQ(panel->button(ObCntrlPnl::kPlotType)->str(), ObCntrlPnl::plotTypeName(cfg->plotType()));
  for (int i = 0; i < ObCntrlPnl::kButtons; ++i) {
    SCOPED_TRACE(i);
    Button* b = panel->button(i);
    ASSERT_NE(b, nullptr);
    ASSERT_GE(b->left(), 0);
    ASSERT_LE(b->right(), int(after.width));
    // A lettered button: the face has at least two colours in its middle band.
    const uint32_t face = after.at(int(b->left()) + 3, int(b->top() + b->bottom()) / 2);
    long other = 0;
    for (int x = int(b->left()) + 3; x < int(b->right()) - 3; ++x) other += after.at(x, int(b->top() + b->bottom()) / 2) != face;
    EXPECT_GT(other, 3) << "the text " << b->str() << " is drawn";
  }
  ob->closeControlPanel();
  ob->deleteControlPanel();
}

// The 3-D model of the sample sphere: the lit surface in the colours of its palette on black, the
// colour bar at the right when the legend is on, and a turn of the camera that changes the
// picture and that Set keeps in the configuration.
TEST_F(ReliefPlotsOnX, AThreeDModelWindowShowsTheLitSphereOnBlackWithItsBar) {
  D3SModelPlotVw* w = openModel();
  ASSERT_NE(w, nullptr) << "the window did not open";
  auto* cfg = static_cast<D3SModelPlotVwCfg*>(w->config());
  cfg->scalesShown(1);
  w->toFront();
  w->draw();
  ASSERT_EQ(w->modelAvail(), 1) << "the library took the model";
  Layer* l = w->applicationLayer();
  const xvfb::Xwd s = shot();
  // The picture: black background, and a surface of many shades that are neither black nor grey.
  const long black = count(s, l, 0);
  EXPECT_GT(black, area(l) / 10) << "the background is black";
  long coloured = 0;
  for (int y = int(l->top()); y < int(l->bottom()); ++y)
    for (int x = int(l->left()); x < int(l->left() + (l->right() - l->left()) * 3 / 4); ++x) {
      const uint32_t p = s.at(x, y);
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      coloured += std::max({r, g, b}) - std::min({r, g, b}) > 40;
    }
  EXPECT_GT(coloured, area(l) / 10) << "the lit surface in palette colours";
  // The bar: a column in the right quarter whose colour changes from bottom to top.
  int barColumns = 0;
  for (int x = int(l->left() + (l->right() - l->left()) * 3 / 4); x < int(l->right()); ++x) {
    int changes = 0;
    for (int y = int(l->top()) + 1; y < int(l->bottom()); ++y)
      changes += s.at(x, y) != s.at(x, y - 1) && s.at(x, y) != 0;
    barColumns += changes > 20;
  }
  EXPECT_GT(barColumns, 4) << "the colour bar at the right";

  // A turn of the camera as the mouse makes it changes the picture; Set keeps the camera.
  const double before = std::atan2(w->ViewYPosition() - w->FocalYPosition(), w->ViewXPosition() - w->FocalXPosition());
  turnHalfWidth(w);
  const double after = std::atan2(w->ViewYPosition() - w->FocalYPosition(), w->ViewXPosition() - w->FocalXPosition());
  double turned = std::fabs(after - before) * 180 / 3.14159265358979;
  if (turned > 180) turned = 360 - turned;
  EXPECT_NEAR(turned, 90, 2);
  const xvfb::Xwd t = shot();
  long differ = 0;
  for (int y = int(l->top()); y < int(l->bottom()); ++y)
    for (int x = int(l->left()); x < int(l->right()); ++x) differ += s.at(x, y) != t.at(x, y);
  EXPECT_GT(differ, area(l) / 20) << "the screen shows the turned model";

  // The controller's Set keeps the turned camera in the configuration the application saves
  // (whose archive round trip the configuration's own test reads back).
  w->createControlPanel();
  w->setParamObject();
  auto* panel = dynamic_cast<D3SModelCntrlPnl*>(w->controlPanel());
  ASSERT_NE(panel, nullptr);
  panel->saveChanges();
  EXPECT_EQ(cfg->xRotation(), w->ViewXPosition());
  EXPECT_EQ(cfg->yRotation(), w->ViewYPosition());
  EXPECT_EQ(cfg->zFocalPoint(), w->FocalZPosition());
  EXPECT_NEAR(std::atan2(cfg->yRotation() - cfg->yFocalPoint(), cfg->xRotation() - cfg->xFocalPoint()), after, 1e-5);
  w->deleteControlPanel();
}

// A user's drag with the left button across half the model's width, through the X server: the
// camera turns about a quarter round.
TEST_F(ReliefPlotsOnX, AMouseDragInTheModelTurnsItsCamera) {
  D3SModelPlotVw* w = openModel();
  ASSERT_NE(w, nullptr);
  w->toFront();
  w->draw();
  ASSERT_EQ(w->modelAvail(), 1);
  Layer* l = w->applicationLayer();
  const double before = std::atan2(w->ViewYPosition() - w->FocalYPosition(), w->ViewXPosition() - w->FocalXPosition());
  const int x0 = int(l->left()) + 20, y = int(l->top() + l->bottom()) / 2;
  const int x1 = x0 + int(l->right() - l->left()) / 2;
  const std::string win = std::to_string(xid());
  const pid_t pid = spawn({"xdotool", "mousemove", "--window", win, std::to_string(x0), std::to_string(y), "sleep",
                           "0.3", "mousedown", "1", "sleep", "0.2", "mousemove", "--window", win,
                           std::to_string(x1), std::to_string(y), "sleep", "0.2", "mouseup", "1"});
  ASSERT_GT(pid, 0);
  // Every event goes where the main loop would hand it, until the release.
  bool released = false;
  const auto until = xvfb::Clock::now() + xvfb::kPatience;
  while (!released && xvfb::Clock::now() < until) {
    if (!EventQ::eventReady()) {
      usleep(10000);
      continue;
    }
    const uint32_t kind = EventQ::readEvent();
    root->processEvent();
    released = kind == kEvLeftButtonUp;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(released) << "xdotool's release never arrived";
  const double after = std::atan2(w->ViewYPosition() - w->FocalYPosition(), w->ViewXPosition() - w->FocalXPosition());
  double turned = std::fabs(after - before) * 180 / 3.14159265358979;
  if (turned > 180) turned = 360 - turned;
  EXPECT_NEAR(turned, 90, 3);
}

// The camera a user turned and kept with Set survives saving the application and opening it
// again: the reopened model shows the same picture on the screen.
TEST_F(ReliefPlotsOnX, SetSaveAndReopenKeepTheModelsCameraAndPicture) {
  D3SModelPlotVw* w = openModel();
  ASSERT_NE(w, nullptr);
  w->extent(pt_make(480, 400));
  w->toFront();
  w->show();
  w->draw();
  ASSERT_EQ(w->modelAvail(), 1);
  turnHalfWidth(w);
  w->createControlPanel();
  w->setParamObject();
  auto* panel = dynamic_cast<D3SModelCntrlPnl*>(w->controlPanel());
  ASSERT_NE(panel, nullptr);
  panel->saveChanges();
  w->deleteControlPanel();
  w->setParamObject();
  w->draw();
  const double camera[7] = {w->ViewXPosition(), w->ViewYPosition(), w->ViewZPosition(), w->FocalXPosition(),
                            w->FocalYPosition(), w->FocalZPosition(), w->RollPosition()};
  const PT size = w->applicationLayer()->outsideExtent();
  const std::vector<uint32_t> picture = areaOf(shot(), w->applicationLayer());

  // Where the menu put it counts as the user's place, as a window the user put down does.
  w->config()->placed(1);
  TempDir dir;
  const std::string path = dir / "turned.app";
  rt::CharString* why = saveAppTo(app_, cfg_, path.c_str());
  ASSERT_EQ(why, nullptr) << why->str();
  closeApp();

  ASSERT_NE(openDemo(path), nullptr);
  window_->outsideExtent(pt_make(1020, 760));
  window_->show();
  auto* again = dynamic_cast<D3SModelPlotVw*>(demowin::window_on(window_, "D_3D_SOLID_PLOT"));
  ASSERT_NE(again, nullptr) << "the saved application opens the model window again";
  again->toFront();
  again->show();
  again->draw();
  ASSERT_EQ(again->modelAvail(), 1);
  const double reopened[7] = {again->ViewXPosition(), again->ViewYPosition(), again->ViewZPosition(),
                              again->FocalXPosition(), again->FocalYPosition(), again->FocalZPosition(),
                              again->RollPosition()};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(reopened[i], camera[i], 1e-6 * (1 + std::fabs(camera[i]))) << i;
  ASSERT_EQ(again->applicationLayer()->outsideExtent(), size) << "the window as large as it was";
  const std::vector<uint32_t> shown = areaOf(shot(), again->applicationLayer());
  ASSERT_EQ(shown.size(), picture.size());
  long differ = 0, surface = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    differ += shown[i] != picture[i];
    surface += picture[i] != 0;
  }
  EXPECT_GT(surface, long(picture.size()) / 10) << "the surface is in the compared part";
  EXPECT_EQ(differ, 0) << "the reopened model as it was saved";
}

}  // namespace
