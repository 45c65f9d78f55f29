// The process window of a real application as the X server shows it (a private Xvfb): a new
// window's five fixed items, found in the server's screenshot as regions of pixels that differ
// from the application layer's background, stand at their offsets from the application layer's
// top left corner, itself found in the screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "chooser_screen.h"
#include "app_windows.h"
#include "process_scene.h"
#include "results/numeric/process_dc.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/x11_window_fixture.h"
#include "views/process_vw.h"

namespace {

using namespace layertest;

constexpr int kWidth = 800, kHeight = 600;

class ProcessWindowOnX
    : public gptest::X11Fixture<ChooserScreen<LayerFixture, kWidth, kHeight>, kWidth, kHeight> {
 protected:
  bool drivesInput() const override { return false; }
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
    free_app_windows(window, appCfg);
    if (app) app->free();
    if (colors) colors->free();
    uncoverScreen();
    X11Fixture::TearDown();
  }
  ColorMap* colors = nullptr;
  App* app = nullptr;
  AppVwCfg* appCfg = nullptr;
  ProcessVw* window = nullptr;
};

// The top left corner of the smallest rectangle holding every pixel of the region that differs
// from the background colour, the region grown from a seed pixel through its 8 neighbours that
// also differ; out to at most 300 pixels from the seed.
struct Corner {
  int x, y;
};
Corner region_corner(const xvfb::Xwd& shot, int sx, int sy, uint32_t background) {
  std::vector<char> seen(size_t(shot.width) * size_t(shot.height), 0);
  std::vector<Corner> todo{{sx, sy}};
  Corner c{sx, sy};
  while (!todo.empty()) {
    const Corner p = todo.back();
    todo.pop_back();
    if (p.x < 0 || p.y < 0 || p.x >= shot.width || p.y >= shot.height) continue;
    if (std::abs(p.x - sx) > 300 || std::abs(p.y - sy) > 300) continue;
    char& s = seen[size_t(p.y) * size_t(shot.width) + size_t(p.x)];
    if (s || shot.at(p.x, p.y) == background) continue;
    s = 1;
    c.x = std::min(c.x, p.x);
    c.y = std::min(c.y, p.y);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) todo.push_back({p.x + dx, p.y + dy});
  }
  return c;
}

TEST_F(ProcessWindowOnX, TheFiveItemsStandAtTheirOffsetsInTheApplicationLayer) {
  auto* cfg = new_app_window<ProcessVwCfg>(appCfg, &AppVwCfg::newProcessViewConfig);
  ASSERT_NE(cfg, nullptr);
  window = open_app_window<ProcessVw>(cfg, root);
  ASSERT_NE(window, nullptr);
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "process.xwd", &shot));

  // The application layer's background: the colour of the window's lower right part, where
  // nothing is placed. Its top left corner: going right along a row below the items' band, the
  // first pixel of that colour after the window's frame; going up from there, the last one.
  const int wx = 20, wy = 20;  // where the window's outer corner was put
  const uint32_t background = shot.at(wx + 500, wy + 380);
  const int row = wy + 300;
  int ax = wx;
  while (ax < wx + 100 && shot.at(ax, row) != background) ++ax;
  int ay = row;
  while (ay > wy && shot.at(ax, ay - 1) == background) --ay;
  ASSERT_LT(ax, wx + 100) << "no application layer in the screenshot";
  ASSERT_GT(ay, wy + 10) << "the title bar lies above the application layer";

  struct Item {
    const char* what;
    int x, y;
  } items[] = {{" Store ", 10, 32}, {" Undo  ", 10, 62}, {" Clear ", 10, 92}, {"Auto Store:", 120, 32},
               {"Window Size:", 120, 62}};
  // An item's place is the origin inside its border, which new items of these kinds have 2
  // pixels wide: the outermost pixels lie 2 up and left of the offset.
  constexpr int kBorder = 2;
  for (const Item& i : items) {
    const Corner c = region_corner(shot, ax + i.x + 3, ay + i.y + 3, background);
    EXPECT_EQ(c.x - ax, i.x - kBorder) << i.what;
    EXPECT_EQ(c.y - ay, i.y - kBorder) << i.what;
  }
}

}  // namespace
