// The coefficient-table windows drawn on a real X server (a private Xvfb) and read back from its
// screenshot: in the layout tools/coef_table_golden.py works out from the table formats, every
// character cell of a piece holds ink of the piece's colour and no other, every lit pixel of the
// table lies in such a cell, and the colours are the named white, yellow, green and cyan on black.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "coef_table_cases.h"
#include "platform/present/x11_presenter.h"
#include "platform/win/window.h"
#include "runtime/class.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/border_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/x11_window_fixture.h"
#include "views/coef_table_vw.h"
#include "views/plot_fixture.h"

namespace {

using namespace coeftest;
using namespace layertest;

using OnX = gptest::X11Fixture<LayerFixture, 1024, 768>;

class CoefTableOnX : public OnX {
 protected:
  bool drivesInput() const override { return false; }
  void SetUp() override {
    OnX::SetUp();
    if (!started_) return;
    win::MoveWindow(gp_mainHwnd(), 0, 0, 800, 600, 1);
    root->originExtent(0, pt_make(800, 600));
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    cell = rt::make<CoefCellStub>();
    cell->source = cell;
    conv = rt::make<CoefConverterStub>();
    cell->converter = conv;
  }
  void TearDown() override {
    if (started_) {
      cell->free();
      conv->free();
    }
    plottest::endDrawing(colors, [this] { OnX::TearDown(); });
  }

  // Opens the window of the configuration class on the cell and shows it.
  StdVw* open(const rt::Class* cfgClass) {
    auto* cfg = static_cast<StdVwCfg*>(Config::createInterfaceFor(cfgClass, cell, nullptr));
    cfg->activate();
    StdVw* w = StdVw::createViewOf(cfg->normalViewClass(), cfg, nullptr);
    if (!w) return nullptr;
    w->origin(pt_make(10, 10));
    w->attachTo(root);
    w->show();
    return w;
  }
  void close(StdVw* w) {
    StdVwCfg* cfg = w->config();
    w->erase();
    w->removeFromBackLayer();
    w->free();
    cfg->free();
  }

  // Checks the window's table in the screenshot against the script's pieces and against the
  // same pieces written straight with the toolkit's text primitive at the same place on black.
  void checkShown(StdVw* w, const std::string& goldenArgs) {
    gp_sync(0);
    Font* font = CoefTableVw::tableFont();
    ASSERT_NE(font, nullptr);
    const int32_t m = font->widthOfM(), h = font->height();
    std::string args = goldenArgs;
    const size_t at = args.find(" H");
    args = at == std::string::npos ? args + " " + std::to_string(h) : args.replace(at, 2, " " + std::to_string(h));
    const std::string want = golden(args);
    TempDir tmp;
    xvfb::Xwd shot;
    ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "shot.xwd", &shot));
    Layer* app = w->applicationLayer();
    checkTable(shot, app, want, m, h);
    const int ax = app->left(), ay = app->top(), aw = app->width(), ah = app->height();
    // The reference goes on a black panel over the window, taken off again afterwards.
    Layer* panel = rt::make<BorderLayer>();
    static_cast<BorderLayer*>(panel)->borderWidth(0);
    panel->originExtent(pt_make(ax, ay), pt_make(aw, ah));
    static_cast<BorderLayer*>(panel)->insideColor(stdBlack);
    panel->attachTo(root);
    panel->show();
    std::istringstream lines(want);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream f(line);
      int col = 0, y = 0;
      std::string ink, text;
      f >> col >> y >> ink;
      std::getline(f, text);
      text = text.substr(1);
      SolidColor* c = ink == "yellow" ? stdYellow : ink == "green" ? stdGreen : ink == "cyan" ? stdCyan : stdWhite;
      panel->textWriteLengthAtFontForegroundBackgroundRuleClipBy(text.c_str(), int16_t(text.size()),
                                                                 pt_make(col * m, y), font, c->colorIndex(),
                                                                 stdBlack->colorIndex(), panel->rule(),
                                                                 panel->clipList());
    }
    gp_sync(0);
    xvfb::Xwd ref;
    ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "ref.xwd", &ref));
    int differ = 0;
    for (int v = ay; v < ay + ah; ++v)
      for (int u = ax; u < ax + aw; ++u) differ += shot.at(u, v) != ref.at(u, v);
    EXPECT_EQ(differ, 0) << "pixels that differ from the reference table";
    panel->erase();
    panel->removeFromBackLayer();
    panel->free();
  }

  void checkTable(const xvfb::Xwd& shot, Layer* app, const std::string& want, int32_t m, int32_t h) {
    const int ax = app->left(), ay = app->top(), ar = app->right(), ab = app->bottom();
    // Which ink each pixel of the application layer should have: -1 black, else the piece's.
    std::vector<int> expect(size_t(shot.width) * size_t(shot.height), -1);
    std::map<std::string, int> inkIds;
    std::istringstream lines(want);
    std::string line;
    struct Cell {
      int x, y, ink;
    };
    std::vector<Cell> cells;
    while (std::getline(lines, line)) {
      std::istringstream f(line);
      int col = 0, y = 0;
      std::string ink;
      f >> col >> y >> ink;
      std::string text;
      std::getline(f, text);
      text = text.substr(1);
      const int id = inkIds.emplace(ink, int(inkIds.size())).first->second;
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        const int cx = ax + (col + int(i)) * m, cy = ay + y;
        cells.push_back({cx, cy, id});
        for (int v = cy; v < cy + h; ++v)
          for (int u = cx; u < cx + m; ++u)
            if (u >= ax && v >= ay && u < ar && v < ab) expect[size_t(v) * size_t(shot.width) + size_t(u)] = id;
      }
    }
    ASSERT_FALSE(cells.empty());
    // The colour each ink shows in: taken from its cells, one colour per ink, different inks apart.
    std::map<int, uint32_t> seen;
    int stray = 0, wrong = 0;
    for (int v = ay; v < ab; ++v)
      for (int u = ax; u < ar; ++u) {
        const uint32_t p = shot.at(u, v);
        const int id = expect[size_t(v) * size_t(shot.width) + size_t(u)];
        if (p == 0) continue;
        if (id < 0) {
          ++stray;
          continue;
        }
        auto [it, fresh] = seen.emplace(id, p);
        if (!fresh && it->second != p) ++wrong;
      }
    EXPECT_EQ(stray, 0) << "lit pixels outside every character cell";
    EXPECT_EQ(wrong, 0) << "pixels of another colour inside a piece";
    int empty = 0;
    for (const Cell& c : cells) {
      bool lit = false;
      for (int v = c.y; v < c.y + h && !lit; ++v)
        for (int u = c.x; u < c.x + m && !lit; ++u)
          if (u < ar && v < ab) lit = shot.at(u, v) != 0;
      if (c.x + m <= ar && c.y + h <= ab && !lit) ++empty;
    }
    EXPECT_EQ(empty, 0) << "character cells without ink";
    auto rgb = [](uint32_t p, int shift) { return int((p >> shift) & 0xFF); };
    for (const auto& [name, id] : inkIds) {
      ASSERT_TRUE(seen.count(id)) << name;
      const uint32_t p = seen[id];
      const int r = rgb(p, 16), g = rgb(p, 8), b = rgb(p, 0);
      const bool looks = name == "white"    ? r > 200 && g > 200 && b > 200
                         : name == "yellow" ? r > 200 && g > 200 && b < 60
                         : name == "green"  ? r < 60 && g > 120 && b < 60
                                            : r < 60 && g > 200 && b > 200;
      EXPECT_TRUE(looks) << name << " shows as " << std::hex << p;
    }
  }

  // The application layer's pixels that differ from its top-left one, which *fill receives.
  int unlike_fill(StdVw* w, uint32_t* fill) {
    gp_sync(0);
    TempDir tmp;
    xvfb::Xwd shot;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "plain.xwd", &shot));
    Layer* app = w->applicationLayer();
    *fill = shot.at(app->left(), app->top());
    int other = 0;
    for (int v = app->top(); v < app->bottom(); ++v)
      for (int u = app->left(); u < app->right(); ++u) other += shot.at(u, v) != *fill;
    return other;
  }

  ColorMap* colors = nullptr;
  CoefCellStub* cell = nullptr;
  CoefConverterStub* conv = nullptr;
};

TEST_F(CoefTableOnX, TheThreeTablesShowAsTheScriptLaysThemOut) {
  const ZernCase& c = zern_case("prec0");
  cell->zern = zern_record(c);
  conv->factor = c.factor;
  cell->prec = c.prec;
  StdVw* z = open(ZernVwCfg::staticClass());
  ASSERT_NE(z, nullptr);
  checkShown(z, "zernike-draw prec0");
  close(z);
  cell->seid = seidel_record(9);
  cell->prec = 3;
  StdVw* s = open(SeidVwCfg::staticClass());
  ASSERT_NE(s, nullptr);
  checkShown(s, "seidel-draw 9 3");
  close(s);
  cell->mtf = mtf_record();
  cell->angular = 2.5;
  StdVw* m = open(MtfTableVwCfg::staticClass());
  ASSERT_NE(m, nullptr);
  checkShown(m, "mtf-draw none 2.5");
  close(m);
}

// New decimal places redraw the table; new data in the cell clears the window and draws the new
// table; a fit the table cannot show leaves the cleared window empty.
TEST_F(CoefTableOnX, TablesFollowTheirPlacesAndNewData) {
  const ZernCase& c = zern_case("prec0");
  cell->zern = zern_record(c);
  conv->factor = c.factor;
  cell->prec = 0;
  StdVw* z = open(ZernVwCfg::staticClass());
  ASSERT_NE(z, nullptr);
  static_cast<ZernVwCfg*>(z->config())->numPrec(2);
  checkShown(z, "zernike-draw prec0 H 2");
  const ZernCase& p = zern_case("plane");
  cell->zern = zern_record(p);
  conv->factor = p.factor;
  cell->changed();
  checkShown(z, "zernike-draw plane H 2");
  // Activation redraws the table from the record as it is now.
  cell->zern = zern_record(c);
  conv->factor = c.factor;
  z->config()->activate();
  checkShown(z, "zernike-draw prec0 H 2");
  cell->zern.nterms = 5;
  cell->changed();
  uint32_t fill = 0;
  EXPECT_EQ(unlike_fill(z, &fill), 0);
  EXPECT_NE(fill, 0u) << "the window's inside colour, not the table's black";
  close(z);
  // An inactive window (an iconized one) draws nothing when its layer is shown, though the
  // data are valid.
  cell->mtf = mtf_record();
  for (const rt::Class* cls : {ZernVwCfg::staticClass(), MtfTableVwCfg::staticClass()}) {
    cell->zern = zern_record(c);
    StdVw* w = open(cls);
    ASSERT_NE(w, nullptr);
    w->config()->deactivate();
    w->applicationLayer()->fillWith(stdWhite);
    w->perform(rt::sel<"writeResults">);
    EXPECT_EQ(unlike_fill(w, &fill), 0) << cls->name();
    close(w);
  }
  cell->seid = seidel_record(8);
  StdVw* s = open(SeidVwCfg::staticClass());
  ASSERT_NE(s, nullptr);
  static_cast<SeidVwCfg*>(s->config())->numPrec(1);
  checkShown(s, "seidel-draw 8 1 H");
  close(s);
}

}  // namespace
