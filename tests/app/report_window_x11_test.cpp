// The report window as a new user meets it on the X server (a private Xvfb, real input through
// xdotool): the window the application window's menu adds, "Copy Output Box" taking a result box
// of another window with a real click and a right click ending the copying, then "Log Report":
// the log holds the copied result's text, and the server's screenshot shows the copied box where
// it was dropped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_windows.h"
#include "chooser_screen.h"
#include "process_scene.h"
#include "results/numeric/num_dc.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/x11_window_fixture.h"
#include "views/item_vw.h"
#include "views/params/str_pc.h"
#include "views/report/report_vw.h"
#include "views/report/report_vw_cfg.h"

namespace {

using namespace layertest;

constexpr int kWidth = 800, kHeight = 600;

class ReportWindowOnX : public gptest::X11Fixture<ChooserScreen<LayerFixture, kWidth, kHeight>, kWidth, kHeight> {
 protected:
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    coverScreen();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    ASSERT_TRUE(make_process_scene(&app, &appCfg));
  }
  void TearDown() override {
    if (!started_) return;
    for (Layer* l : boxes) {
      l->erase();
      l->removeFromBackLayer();
      l->free();
    }
    free_app_windows(window, appCfg);
    if (result) result->free();
    if (app) app->free();
    if (colors) colors->free();
    gp_backgroundModeFlag = 0;
    uncoverScreen();
    X11Fixture::TearDown();
  }
  ColorMap* colors = nullptr;
  App* app = nullptr;
  AppVwCfg* appCfg = nullptr;
  ReportVw* window = nullptr;
  NumDC* result = nullptr;
  std::vector<Layer*> boxes;
  TempDir tmp;
};

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(ReportWindowOnX, ACopiedResultBoxIsLoggedAndShownWhereItWasDropped) {
  // The application window's menu entry "New Report Window".
  appCfg->perform(rt::sel<"newReportViewConfig">);
  auto* cfg = static_cast<ReportVwCfg*>(appCfg->frontConfigs()->at(int(appCfg->frontConfigs()->size() - 1)));
  ASSERT_TRUE(cfg->isKindOf(ReportVwCfg::staticClass()));
  window = open_app_window<ReportVw>(cfg, root);
  static_cast<StrPC*>(cfg->parameters()->at(5))->string(tmp.path().c_str());
  // A result box of another window.
  result = NumDC::masterModelNew(NumDC::staticClass(), app);
  result->labelSTR("Height")->identSTR("D_REPORT_RESULT");
  result->number(1.5);
  Config* box = Config::createInterfaceFor(result->configClass(), result, appCfg);
  box->origin(0);
  boxes = show_item_column({box}, root, 600, 480);
  gp_sync(0);

  // The copy is put down at the centre of the content area without a drag.
  gp_backgroundModeFlag = 1;
  Layer* source = boxes[0];
  const std::string w = std::to_string(xid());
  const std::string script = "sleep 0.3; xdotool mousemove --window " + w + " " + std::to_string(source->centerX()) +
                             " " + std::to_string(source->centerY()) + " click 1; sleep 0.3; xdotool mousemove --window " +
                             w + " 700 40 click 3";
  const pid_t clicks = spawn({"sh", "-c", script});
  ASSERT_GT(clicks, 0);
  window->cloneOutputItem();
  int status = 0;
  waitpid(clicks, &status, 0);
  gp_backgroundModeFlag = 0;
  Layer* area = window->applicationLayer();
  ASSERT_EQ(cfg->frontConfigs()->size(), 9u) << "the eight default items and the copy";
  Layer* copy = area->frontLayerAtIndex(area->frontLayerCount() - 1);
  ASSERT_TRUE(copy->isKindOf(ItemVw::staticClass()));
  EXPECT_EQ(static_cast<ItemVw*>(copy)->client(), result);
  EXPECT_NEAR(copy->centerX(), area->centerX(), 1);
  EXPECT_NEAR(copy->centerY(), area->centerY(), 1);

  // "Log Report": the button's action.
  cfg->logReport();
  const std::string log = read_file(tmp / "MyReport.rep");
  const std::string title = " Quor Tessaray Report \r\n";
  ASSERT_EQ(log.substr(0, title.size()), title);
  const std::string body = log.substr(title.size());
  // One line, "As Displayed": the box's label and value (two decimals) starting at the character
  // column where the box was dropped.
  const int column = pt_x(area->asRelative(copy->origin())) / Font::defaultFont()->widthOfM();
  const std::string lead(size_t(column), ' ');
  ASSERT_GT(body.size(), lead.size() + 6);
  EXPECT_EQ(body.substr(0, lead.size() + 6), lead + "Height") << body;
  EXPECT_EQ(body.substr(body.size() - 6), "1.50\r\n") << body;
  EXPECT_EQ(body.find('\n'), body.size() - 1) << body;

  // The server shows the copy: inside its rectangle pixels differ from the content area's
  // background, just outside it (left and right) there is only background.
  gp_sync(0);
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "report.xwd", &shot));
  const uint32_t ground = shot.at(area->left() + 3, area->bottom() - 3);
  int drawn = 0;
  for (int y = copy->outsideTop(); y <= copy->outsideBottom(); ++y)
    for (int x = copy->outsideLeft(); x <= copy->outsideRight(); ++x) drawn += shot.at(x, y) != ground;
  EXPECT_GT(drawn, 20) << "the copied box is drawn where it was dropped";
  for (int y = copy->outsideTop(); y <= copy->outsideBottom(); ++y) {
    EXPECT_EQ(shot.at(copy->outsideLeft() - 3, y), ground) << y;
    EXPECT_EQ(shot.at(copy->outsideRight() + 3, y), ground) << y;
  }
}

}  // namespace
