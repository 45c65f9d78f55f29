// A window opened for a cell on a real X server (a private Xvfb), its button item pressed with
// real input (xdotool): the press travels the layer tree to the item, which follows the button
// and, released over it, performs its cell's action; the X server's picture shows the result.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/cells/param_cell.h"
#include "runtime/class_def.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/controls/bit_map_layer.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/x11_window_fixture.h"
#include "views/act_vw.h"
#include "views/item_configs.h"
#include "views/params/bool_pc.h"
#include "views/std_vw.h"
#include "views/plot_fixture.h"

namespace {

// The button's client: counts its measurements and names the window after them.
class Measurer : public rt::Object {
  TS_OBJECT(Measurer)
 public:
  Measurer* userMeasure() {
    ++measures;
    if (window) window->titleSTR("Measure done.");
    return this;
  }
  int measures = 0;
  StdVwCfg* window = nullptr;
};

}  // namespace

TS_CLASS(Measurer, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("userMeasure", userMeasure));

namespace {

using namespace layertest;

class WindowOnX : public gptest::X11Fixture<LayerFixture> {
 protected:
  void TearDown() override {
    if (window_) {
      StdVwCfg* cfg = window_->config();
      window_->free();
      cfg->freeFrontConfigs();
      cfg->free();
    }
    if (cell_) cell_->free();
    plottest::endDrawing(colors_, [this] { gptest::X11Fixture<LayerFixture>::TearDown(); }, colors_ != nullptr);
  }
  // A window for a cell, 240 x 160 at (20, 20), shown; freed with its items' configurations.
  StdVw* openWindow() {
    colors_ = ColorMap::createFor(display);
    colors_->putColorMap();
    cell_ = rt::make<ParamCell>();
    cell_->identSTR("D_PV")->labelSTR("PV (nm)");
    auto* cfg = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), cell_, nullptr));
    window_ = StdVw::createViewOf(StdVw::staticClass(), cfg, nullptr);
    window_->attachTo(root);
    window_->origin(pt_make(20, 20));
    window_->extent(pt_make(240, 160));
    window_->show();
    return window_;
  }
  xvfb::Xwd shot(const TempDir& dir, const char* name) {
    EventQ::sync();
    xvfb::Xwd s;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / name, &s));
    return s;
  }
  // The pixels of a rectangle of a screenshot.
  static std::vector<uint32_t> area(const xvfb::Xwd& s, int x0, int y0, int w, int h) {
    std::vector<uint32_t> v;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) v.push_back(s.at(x, y));
    return v;
  }
  ColorMap* colors_ = nullptr;
  ParamCell* cell_ = nullptr;
  StdVw* window_ = nullptr;
};

TEST_F(WindowOnX, AButtonPressedWithTheMousePerformsItsAction) {
  StdVw* w = openWindow();
  StdVwCfg* wcfg = w->config();

  auto* measurer = rt::make<Measurer>();
  measurer->window = wcfg;
  auto* button = rt::make<ActPC>();
  button->identSTR("B_MEASURE")->labelSTR("MEASURE");
  button->client(measurer)->actionSelector(rt::sel<"userMeasure">);
  auto* cfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), button, wcfg));
  wcfg->newConfig(cfg);
  ActVw* item = ActVw::createViewOf(ActVw::staticClass(), cfg, nullptr);
  item->attachTo(w->applicationLayer());
  item->outsideOrigin(pt_add(w->applicationLayer()->origin(), pt_make(30, 30)));
  item->show();

  TempDir dir;
  const xvfb::Xwd before = shot(dir, "before.xwd");
  const int ix = item->outsideLeft(), iy = item->outsideTop(), iw = item->outsideWidth(), ih = item->outsideHeight();
  Layer* title = w->titleLayer();
  const int tx = title->outsideLeft(), ty = title->outsideTop(), tw = title->outsideWidth(), th = title->outsideHeight();

  const std::string win = std::to_string(xid());
  const pid_t pid = spawn({"xdotool", "mousemove", "--window", win, std::to_string(item->centerX()),
                           std::to_string(item->centerY()), "sleep", "0.3", "mousedown", "1", "sleep", "0.3",
                           "mouseup", "1"});
  ASSERT_GT(pid, 0);
  // The press reaches the layer under the pointer as the main loop would hand it on.
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's press never arrived";
  EXPECT_EQ(root->processEvent(), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);

  EXPECT_EQ(measurer->measures, 1);
  EXPECT_STREQ(w->str(), "Measure done.");
  const xvfb::Xwd after = shot(dir, "after.xwd");
  EXPECT_NE(area(after, tx, ty, tw, th), area(before, tx, ty, tw, th)) << "the title shows the action";
  EXPECT_EQ(area(after, ix, iy, iw, ih), area(before, ix, iy, iw, ih)) << "the button is raised again";

  item->free();
  button->free();
  measurer->free();
}

// The pixels of a picture file as PIL reads them, from the reference listing beside the pictures.
std::vector<uint32_t> reference_pixels(const std::string& file) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/graphics/bmp/reference.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name, bits, hex;
    words >> name >> bits;
    if (name != file) continue;
    std::vector<uint32_t> px;
    while (words >> hex) px.push_back(uint32_t(std::stoul(hex, nullptr, 16)));
    return px;
  }
  return {};
}

TEST_F(WindowOnX, AButtonShowsItsPictureAboveItsLabel) {
  StdVw* w = openWindow();
  StdVwCfg* wcfg = w->config();
  auto* button = rt::make<ActPC>();
  button->identSTR("B_MEASURE")->labelSTR("MEASURE");
  auto* cfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), button, wcfg));
  wcfg->newConfig(cfg);
  cfg->bitmapSTR((std::string(TS_TEST_DATA) + "/graphics/bmp/depth24.bmp").c_str());
  ActVw* item = ActVw::createViewOf(ActVw::staticClass(), cfg, nullptr);
  item->attachTo(w->applicationLayer());
  item->outsideOrigin(pt_add(w->applicationLayer()->origin(), pt_make(30, 30)));
  item->show();

  TempDir dir;
  const xvfb::Xwd s = shot(dir, "picture.xwd");
  const std::vector<uint32_t> expected = reference_pixels("depth24.bmp");
  ASSERT_EQ(expected.size(), 35u);
  BitMapLayer* picture = item->bitmapLayer();
  ASSERT_NE(picture, nullptr);
  std::vector<uint32_t> seen;
  for (uint32_t p : area(s, picture->left(), picture->top(), 7, 5)) seen.push_back(p & 0xFFFFFF);
  EXPECT_EQ(seen, expected);
  // The label is drawn below the picture, inside the button.
  EXPECT_GT(item->labelLayer()->top(), picture->bottom());
  EXPECT_LT(item->labelLayer()->bottom(), item->bottom() + 1);

  item->free();
  button->free();
}

}  // namespace
