// The pattern map window ("Position Editor") on a real X server (a private Xvfb), judged from the
// server's screenshot at the cells' pixel centres and worked with xdotool as a user would: the
// layout with and without scroll bars, the columns a lower-right origin shows and their numbers,
// a free pattern's blank cells, the circular hit tests, a drag that toggles four positions, a
// middle click that marks an alignment position yellow, a row number that includes its row, and
// a position file saved and loaded back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/build/app_builder.h"
#include "app/pattern/sc_pat_map.h"
#include "app/pattern/sc_pat_map_stat.h"
#include "desktop/window_frame.h"
#include "instrument/motion/pattern_map_file.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"

#include "platform/present/x11_presenter.h"
#include "runtime/char_string.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/controls/coop_layer.h"
#include "toolkit/controls/scroll_bar2.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/border_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/x11_window_fixture.h"

namespace {

using OnX = gptest::X11Fixture<layertest::LayerFixture, 1280, 1024>;

ScPatternDesc rect(uint32_t rows, uint32_t cols, int8_t corner = SC_PAT_UPPER_LEFT) {
  ScPatternDesc d;
  d.type = SC_PAT_RECT;
  sc_pat_set_defaults(d, 19, 33, true);
  sc_pat_set_size(d, rows, cols);
  d.rectOriginLoc = corner;
  return d;
}

class PatternMapOnX : public OnX {
 protected:
  void SetUp() override {
    OnX::SetUp();
    if (!started_) return;
    win::MoveWindow(gp_mainHwnd(), 0, 0, 1280, 1024, 1);
    root->originExtent(0, pt_make(1280, 1024));
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
  }
  void TearDown() override {
    if (started_) {
      for (SCPatMap* w : windows) {
        w->erase();
        w->removeFromBackLayer();
        w->free();
      }
      if (colors) colors->free();
      colors = nullptr;
    }
    OnX::TearDown();
    if (started_) gp_freePaletteState();
  }
  SCPatMap* open(ScPatternDesc* d) {
    SCPatMap* w = SCPatMap::forPattern(d);
    w->origin(pt_make(5, 5));
    w->attachTo(root);
    w->show();
    w->writeAll();
    windows.push_back(w);
    return w;
  }
  xvfb::Xwd shot() {
    gp_sync(0);
    xvfb::Xwd s;
    std::vector<uint32_t> last;
    for (int i = 0; i < 20; ++i) {
      if (xvfb::screenshot(server_->display(), xid(), tmp / "w.xwd", &s) && s.pixels == last) return s;
      last = s.pixels;
      usleep(50000);
    }
    return s;
  }
  // The absolute pixel of a grid point's cell centre.
  static PT centre(SCPatMap* w, uint32_t pt) { return w->mapLayer()->asAbsolute(w->gridPtToPixel(pt)); }
  // The brightest ink within two pixels of the centre (the glyph's stroke, not its smoothed
  // edge), 0 when the cell is black there.
  static uint32_t ink(const xvfb::Xwd& s, PT p) { return s.brightest(pt_x(p), pt_y(p), 2); }
  static bool near_white(uint32_t c) { return ((c >> 16) & 255) > 240 && ((c >> 8) & 255) > 240 && (c & 255) > 240; }
  static bool green(uint32_t c) { return ((c >> 16) & 255) < 80 && ((c >> 8) & 255) > 120 && (c & 255) < 80; }
  static bool blue(uint32_t c) { return ((c >> 16) & 255) < 80 && ((c >> 8) & 255) < 80 && (c & 255) > 120; }
  static bool yellow(uint32_t c) { return ((c >> 16) & 255) > 180 && ((c >> 8) & 255) > 180 && (c & 255) < 80; }
  void user(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    startHelper(xvfb::find_program("xdotool"), std::move(args));
  }
  std::vector<std::string> at(PT p, const char* then = nullptr) {
    std::vector<std::string> a{"mousemove", "--window", std::to_string(xid()), std::to_string(pt_x(p)), std::to_string(pt_y(p)),
                               "sleep", "0.2"};
    if (then) {
      a.push_back(then);
    }
    return a;
  }

  // The pixels of a number strip that differ from the numbers number(k), k < count, written
  // white on black with the window's font at where(k, text) over a black panel of the strip's size.
  template <class Number, class Where>
  int numbersDrawnAs(SCPatMap* w, CoopLayer* l, const std::vector<uint32_t>& strip, Number number, int count, Where where) {
    Layer* panel = rt::make<BorderLayer>();
    static_cast<BorderLayer*>(panel)->borderWidth(0);
    panel->originExtent(pt_make(l->left(), l->top()), pt_make(l->width(), l->height()));
    static_cast<BorderLayer*>(panel)->insideColor(stdBlack);
    panel->attachTo(root);
    panel->show();
    Font* f = w->cellFont();
    for (int k = 0; k < count; ++k) {
      const std::string t = std::to_string(number(k));
      panel->textWriteLengthAtFontForegroundBackgroundRuleClipBy(t.c_str(), int16_t(t.size()), where(k, t), f, stdWhite->colorIndex(),
                                                                 stdBlack->colorIndex(), panel->rule(), panel->clipList());
    }
    const xvfb::Xwd r = shot();
    int differ = 0;
    size_t i = 0;
    for (int y = l->top(); y < l->bottom(); ++y)
      for (int x = l->left(); x < l->right(); ++x) differ += strip[i++] != r.at(x, y);
    panel->erase();
    panel->removeFromBackLayer();
    panel->free();
    return differ;
  }
  // The strip of a number layer as the screen shows it now.
  std::vector<uint32_t> stripOf(CoopLayer* l) {
    const xvfb::Xwd s = shot();
    std::vector<uint32_t> strip;
    for (int y = l->top(); y < l->bottom(); ++y)
      for (int x = l->left(); x < l->right(); ++x) strip.push_back(s.at(x, y));
    return strip;
  }

  ColorMap* colors = nullptr;
  std::vector<SCPatMap*> windows;
  TempDir tmp;
};

TEST_F(PatternMapOnX, LayoutScrollBarsAndWhatEachCornerShows) {
  ScPatternDesc fits = rect(40, 40), tall = rect(41, 40);
  SCPatMap* a = open(&fits);
  const int16_t width = a->applicationLayer()->width();
  EXPECT_FALSE(a->vScrollShown());
  EXPECT_FALSE(a->hScrollShown());
  SCPatMap* b = open(&tall);
  EXPECT_TRUE(b->vScrollShown()) << "41 rows gain the vertical scroll bar";
  EXPECT_FALSE(b->hScrollShown());
  EXPECT_EQ(b->applicationLayer()->width(), width + b->vScrollBar()->defaultDimension() + 1);
  EXPECT_STREQ(b->cellFont()->fontName(), "Courier New(-12)");
  b->erase();
  a->erase();

  // Lower right, 60 columns: the unscrolled grid shows map columns 12 .. 59, 48 .. 1 numbered.
  ScPatternDesc wide = rect(3, 60, SC_PAT_LOWER_RIGHT);
  for (std::string& row : wide.map) row[11] = '0', row[12] = '0';
  SCPatMap* w = open(&wide);
  EXPECT_TRUE(w->hScrollShown());
  const xvfb::Xwd s = shot();
  const int32_t left = w->mapLayer()->left(), right = w->mapLayer()->right();
  EXPECT_LT(pt_x(centre(w, sc_grid_pt(12, 0))), left + w->cellSize()) << "column 12 leftmost";
  EXPECT_GT(pt_x(centre(w, sc_grid_pt(59, 0))), right - w->cellSize()) << "column 59 rightmost";
  EXPECT_TRUE(blue(ink(s, centre(w, sc_grid_pt(12, 1))))) << "the excluded column 12 shows X in blue";
  EXPECT_TRUE(green(ink(s, centre(w, sc_grid_pt(13, 1)))));
  // The column numbers read 48 .. 1: the strip equals those numbers written with the window's font.
  CoopLayer* cols = w->colLabelLayer();
  const int cw = w->cellFont()->widthOfM(), fh = w->cellFont()->height(), cell = w->cellSize();
  const auto colsRead = [&](int first) {
    return numbersDrawnAs(w, cols, stripOf(cols), [&](int m) { return first - m; }, 48, [&](int m, const std::string& t) {
      return pt_make(int16_t(m * cell + (cell - int(t.size()) * cw) / 2), int16_t((cols->height() - fh) / 2));
    });
  };
  EXPECT_EQ(colsRead(48), 0) << "column numbers other than 48 .. 1";
  EXPECT_TRUE(w->hScrollBar()->isReversed()) << "a right origin reverses the horizontal bar";
  // One cell to the right moves the view one pattern column on: map columns 11 .. 58, 49 .. 2.
  w->writeMapMoved(pt_make(int16_t(cell), 0));
  w->writeCols();
  EXPECT_LT(pt_x(centre(w, sc_grid_pt(11, 0))), left + cell) << "column 11 leftmost";
  EXPECT_TRUE(blue(ink(shot(), centre(w, sc_grid_pt(11, 1)))));
  EXPECT_EQ(colsRead(49), 0) << "column numbers other than 49 .. 2";
}

// Lower left with more rows than fit: the sizes follow the font, the layers stand row numbers,
// grid, bar from the left and grid over column numbers, the horizontal bar above them, the vertical bar
// runs reversed, the
// unscrolled grid shows the last 40 map rows numbered 40 .. 1 from the top, and a scroll by one
// cell moves the view one pattern row on (map rows 4 .. 43, numbers 41 .. 2); an upper right
// origin keeps the rows top down.
TEST_F(PatternMapOnX, LowerLeftLayoutRowNumbersAndScrolling) {
  ScPatternDesc tall = rect(45, 50, SC_PAT_LOWER_LEFT);
  tall.map[4][0] = '0';
  tall.map[5][0] = '0';
  SCPatMap* w = open(&tall);
  Font* f = w->cellFont();
  const int cw = f->widthOfM(), fh = f->height();
  const int cell = int(1.5 * std::max(cw, fh));
  EXPECT_EQ(w->cellSize(), cell);
  CoopLayer *grid = w->mapLayer(), *rows = w->rowLabelLayer(), *cols = w->colLabelLayer();
  ScrollBar2 *bar = w->vScrollBar(), *hbar = w->hScrollBar();
  EXPECT_EQ(grid->width(), 48 * cell);
  EXPECT_EQ(grid->height(), 40 * cell);
  EXPECT_EQ(rows->width(), int(2.6 * cw));
  EXPECT_EQ(cols->height(), fh);
  ASSERT_TRUE(w->vScrollShown());
  ASSERT_TRUE(w->hScrollShown());
  const int width = grid->outsideWidth() + 20 + rows->outsideWidth() + 1 + bar->defaultDimension() + 1;
  const int height = grid->outsideHeight() + 20 + cols->outsideHeight() + 1 + hbar->defaultDimension() + 1;
  EXPECT_EQ(w->width(), std::max(width, 340));
  Layer* app = w->applicationLayer();
  EXPECT_EQ(rows->outsideLeft(), app->left() + (width - grid->outsideWidth() - rows->outsideWidth() - bar->defaultDimension()) / 2);
  EXPECT_EQ(hbar->outsideTop(), app->top() + (height - grid->outsideHeight() - cols->outsideHeight() - hbar->defaultDimension()) / 2);
  EXPECT_EQ(grid->outsideTop(), hbar->adjacentBottom() + 1);
  EXPECT_EQ(hbar->outsideLeft(), grid->outsideLeft());
  EXPECT_EQ(grid->outsideLeft(), rows->adjacentRight() + 1);
  EXPECT_EQ(bar->outsideLeft(), grid->adjacentRight() + 1);
  EXPECT_EQ(cols->outsideTop(), grid->adjacentBottom() + 1);
  EXPECT_EQ(rows->outsideTop(), grid->outsideTop());
  EXPECT_EQ(bar->outsideTop(), grid->outsideTop());
  EXPECT_TRUE(bar->isReversed()) << "a lower origin reverses the vertical bar";
  EXPECT_FALSE(hbar->isReversed()) << "a left origin keeps the horizontal bar's direction";

  // The row numbers read first, first + step, ... from the top.
  const auto rowsRead = [&](SCPatMap* on, int first, int step) {
    CoopLayer* l = on->rowLabelLayer();
    return numbersDrawnAs(on, l, stripOf(l), [&](int k) { return first + step * k; }, 40, [&](int k, const std::string& t) {
      return pt_make(int16_t((l->width() - int(t.size()) * cw) / 2), int16_t((cell - fh) / 2 + k * cell));
    });
  };
  const int32_t top = grid->top();
  xvfb::Xwd s = shot();
  EXPECT_LT(pt_y(centre(w, sc_grid_pt(0, 5))), top + cell) << "map row 5 on top";
  EXPECT_TRUE(blue(ink(s, centre(w, sc_grid_pt(0, 5)))));
  EXPECT_TRUE(green(ink(s, centre(w, sc_grid_pt(0, 6)))));
  EXPECT_TRUE(green(ink(s, centre(w, sc_grid_pt(0, 44)))));
  EXPECT_EQ(rowsRead(w, 40, -1), 0) << "row numbers other than 40 .. 1";

  w->writeMapMoved(pt_make(0, int16_t(cell)));
  w->writeRows();
  s = shot();
  EXPECT_LT(pt_y(centre(w, sc_grid_pt(0, 4))), top + cell) << "map row 4 on top after one row down";
  EXPECT_TRUE(blue(ink(s, centre(w, sc_grid_pt(0, 4)))));
  EXPECT_TRUE(blue(ink(s, centre(w, sc_grid_pt(0, 5)))));
  EXPECT_EQ(rowsRead(w, 41, -1), 0) << "row numbers other than 41 .. 2";
  w->erase();

  // Upper right keeps the rows top down (map rows 0 .. 39 shown, numbered 1 .. 40) and shows the
  // last 48 map columns, 2 .. 49, under a reversed horizontal bar.
  ScPatternDesc right = rect(42, 50, SC_PAT_UPPER_RIGHT);
  right.map[0][49] = '0';
  right.map[1][2] = '0';
  SCPatMap* u = open(&right);
  ASSERT_EQ(u->cellSize(), cell);
  EXPECT_TRUE(u->hScrollBar()->isReversed());
  EXPECT_FALSE(u->vScrollBar()->isReversed());
  EXPECT_EQ(u->mapLayer()->outsideLeft(), u->vScrollBar()->adjacentRight() + 1) << "the bar left of the grid";
  EXPECT_EQ(u->vScrollBar()->outsideTop(), u->mapLayer()->outsideTop());
  s = shot();
  EXPECT_LT(pt_y(centre(u, sc_grid_pt(49, 0))), u->mapLayer()->top() + cell) << "map row 0 on top";
  EXPECT_GT(pt_x(centre(u, sc_grid_pt(49, 0))), u->mapLayer()->right() - cell) << "map column 49 rightmost";
  EXPECT_LT(pt_x(centre(u, sc_grid_pt(2, 1))), u->mapLayer()->left() + cell) << "map column 2 leftmost";
  EXPECT_TRUE(blue(ink(s, centre(u, sc_grid_pt(49, 0)))));
  EXPECT_TRUE(green(ink(s, centre(u, sc_grid_pt(49, 1)))));
  EXPECT_TRUE(blue(ink(s, centre(u, sc_grid_pt(2, 1)))));
  EXPECT_TRUE(green(ink(s, centre(u, sc_grid_pt(3, 1)))));
  EXPECT_EQ(rowsRead(u, 1, 1), 0) << "row numbers other than 1 .. 40";
}

TEST_F(PatternMapOnX, LimitsFontsScrollBarsAndTheNarrowestWindow) {
  EXPECT_EQ(SCPatMap::getMaxPositions(), 9990);
  EXPECT_EQ(SCPatMap::getMaxFreeRectPositions(), 480);
  EXPECT_EQ(SCPatMap::getMaxRows(), 999);
  EXPECT_EQ(SCPatMap::getMaxCols(), 999);
  EXPECT_EQ(SCPatMap::getMaxCircles(), 10);
  EXPECT_EQ(SCPatMap::getMaxRadials(), 24);
  // The small font above 28 rows or columns (8 circles or 18 radials); the scroll bars above 40
  // rows and 48 columns.
  struct Case {
    int8_t type;
    uint32_t rows, cols;
    const char* font;
    bool vBar, hBar;
  } cases[] = {
      {SC_PAT_RECT, 28, 28, "Courier New(-18B)", false, false}, {SC_PAT_RECT, 5, 29, "Courier New(-12)", false, false},
      {SC_PAT_RECT, 29, 5, "Courier New(-12)", false, false},   {SC_PAT_RECT, 40, 48, "Courier New(-12)", false, false},
      {SC_PAT_RECT, 40, 49, "Courier New(-12)", false, true},   {SC_PAT_RECT, 41, 49, "Courier New(-12)", true, true},
      {SC_PAT_CIRC, 8, 18, "Courier New(-18B)", false, false},  {SC_PAT_CIRC, 9, 18, "Courier New(-12)", false, false},
      {SC_PAT_CIRC, 8, 19, "Courier New(-12)", false, false},
  };
  for (const Case& c : cases) {
    ScPatternDesc d = c.type == SC_PAT_RECT ? rect(c.rows, c.cols) : ScPatternDesc{};
    if (c.type == SC_PAT_CIRC) {
      d.type = SC_PAT_CIRC;
      sc_pat_set_defaults(d, 19, 33, true);
      sc_pat_set_size(d, c.rows, c.cols);
    }
    SCPatMap* w = open(&d);
    EXPECT_STREQ(w->cellFont()->fontName(), c.font) << c.rows << " x " << c.cols;
    EXPECT_EQ(w->vScrollShown(), c.vBar) << c.rows << " x " << c.cols;
    EXPECT_EQ(w->hScrollShown(), c.hBar) << c.rows << " x " << c.cols;
    w->erase();
  }
  // One position, or three in a row: the application area asked of the window is held at 340
  // pixels wide (the window's inside; the application layer's border comes off that).
  ScPatternDesc one = rect(1, 1), three = rect(1, 3);
  EXPECT_EQ(open(&one)->width(), 340);
  EXPECT_EQ(open(&three)->width(), 340);
}

TEST_F(PatternMapOnX, FreePatternBlanksAndCircularHitTests) {
  ScPatternDesc free;
  free.type = SC_PAT_FREE_RECT;
  sc_pat_set_defaults(free, 19, 33, true);
  for (int i = 0; i < 15; ++i) {
    ScFreePos p;
    for (float& v : p.coords) v = kScNotSet;
    p.coords[SC_X] = float(i);
    p.coords[SC_Y] = 0;
    free.positions.push_back(p);
  }
  free.numRowsOrCircles = 0;
  sc_pat_set_size(free, 2, 10);
  SCPatMap* w = open(&free);
  const xvfb::Xwd s = shot();
  for (uint32_t c = 0; c < 10; ++c) {
    EXPECT_TRUE(green(ink(s, centre(w, sc_grid_pt(c, 0))))) << c;
    if (c < 5) {
      EXPECT_TRUE(green(ink(s, centre(w, sc_grid_pt(c, 1))))) << c;
    } else {
      EXPECT_EQ(ink(s, centre(w, sc_grid_pt(c, 1))), 0u) << "blank cell " << c;
    }
  }
  w->erase();

  ScPatternDesc circ;
  circ.type = SC_PAT_CIRC;
  sc_pat_set_defaults(circ, 19, 33, true);
  sc_pat_set_size(circ, 3, 8);
  SCPatMap* c = open(&circ);
  const int16_t W = c->mapLayer()->width();
  EXPECT_EQ(W, 400);
  EXPECT_EQ(c->pixelToGridPt(pt_make(int16_t(W / 2), int16_t(W / 2 - 1))), SCPatMap::kNoGridPt) << "centre of 3 circles";
  for (uint32_t j = 0; j < 8; ++j)
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(c->pixelToGridPt(c->gridPtToPixel(sc_grid_pt(j, i))), sc_grid_pt(j, i));
  // Radial 0 points right and radial 2 (90 degrees) up, circle 2 at 95 % of the half width.
  const float half = (W - 1) / 2.0f;
  EXPECT_EQ(c->gridPtToPixel(sc_grid_pt(0, 2)), pt_make(int16_t(int(half) + int(half * 0.95f + 0.5f)), int16_t(W - 1 - int(half))));
  EXPECT_TRUE(green(ink(shot(), c->mapLayer()->asAbsolute(c->gridPtToPixel(sc_grid_pt(2, 1))))));
  c->erase();
  ScPatternDesc two;
  two.type = SC_PAT_CIRC;
  sc_pat_set_defaults(two, 19, 33, true);
  sc_pat_set_size(two, 2, 4);
  SCPatMap* t = open(&two);
  EXPECT_EQ(sc_grid_row(t->pixelToGridPt(pt_make(200, 199))), 0u) << "the centre of 2 circles is circle 0";
}

TEST_F(PatternMapOnX, TheUserTogglesPositionsAlignmentAndRows) {
  if (xvfb::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  ScPatternDesc d = rect(4, 6);
  SCPatMap* w = open(&d);
  int changes = 0;
  std::vector<std::pair<uint32_t, char>> handed;
  // The pointer's first visit to the window has the server expose it: shown again after that.
  user(at(pt_make(600, 600)));
  helperDone();
  while (EventQ::eventReady()) EventQ::readEvent();
  w->erase();
  w->show();
  w->writeAll();
  w->changedHook = [&] { ++changes; };
  w->client = [&](uint32_t pt, char v) { handed.emplace_back(pt, v); };
  // A drag from (0, 1) across (1, 1), (2, 1) to (3, 1).
  std::vector<std::string> a = at(centre(w, sc_grid_pt(0, 1)), "mousedown");
  a.push_back("1");
  for (uint32_t c = 1; c <= 3; ++c)
    for (auto& s : at(centre(w, sc_grid_pt(c, 1)))) a.push_back(s);
  a.push_back("mouseup");
  a.push_back("1");
  user(a);
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown));
  w->togglePosInclExcl();
  helperDone();
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(d.map[1], "000011");
  EXPECT_EQ(handed.size(), 4u);
  xvfb::Xwd s = shot();
  EXPECT_TRUE(blue(ink(s, centre(w, sc_grid_pt(2, 1)))));
  EXPECT_TRUE(green(ink(s, centre(w, sc_grid_pt(4, 1)))));

  // A middle click marks (4, 2) as an alignment position: still included, now yellow.
  std::vector<std::string> m = at(centre(w, sc_grid_pt(4, 2)), "click");
  m.push_back("2");
  user(m);
  ASSERT_TRUE(readUntilEvent(kEvMiddleButtonDown));
  w->togglePosAlign();
  helperDone();
  EXPECT_EQ(d.map[2][4], '3');
  EXPECT_TRUE(yellow(ink(shot(), centre(w, sc_grid_pt(4, 2)))));

  // Row 1's number, its leftmost cell excluded: the row becomes included, alignment kept.
  d.map[1][5] = '2';
  const PT label = w->rowLabelLayer()->asAbsolute(pt_make(int16_t(w->rowLabelLayer()->width() / 2),
                                                          int16_t(w->rowToRowPixel(1))));
  std::vector<std::string> r = at(label, "click");
  r.push_back("1");
  changes = 0;
  user(r);
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown));
  w->toggleRowInclExcl();
  helperDone();
  EXPECT_EQ(d.map[1], "111113");
  EXPECT_EQ(changes, 1) << "the dependents hear of the row once";
  s = shot();
  for (uint32_t c = 0; c < 5; ++c) EXPECT_TRUE(green(ink(s, centre(w, sc_grid_pt(c, 1))))) << c;
}

TEST_F(PatternMapOnX, APositionFileSavedAndLoadedBack) {
  ScPatternDesc d = rect(2, 3);
  d.map = {"103", "012"};
  SCPatMap* w = open(&d);
  const std::string path = tmp / "map.pos";
  EXPECT_EQ(w->saveMapTo(path.c_str()), nullptr);
  EXPECT_EQ(w->fileName(), "map.pos");
  const ScriptAnswer a = run_python_cached(std::string(TS_TOOLS_DIR) + "/pattern_file_reader.py", {"grid", script_input(path)});
  ASSERT_TRUE(a.ok()) << a.text();
  EXPECT_NE(a.out.find("cells\tIXIXIX\n"), std::string::npos) << a.out;
  d.map = {"000", "000"};
  EXPECT_EQ(w->loadMapFrom(path.c_str()), nullptr);
  EXPECT_EQ(d.map, (std::vector<std::string>{"101", "010"})) << "alignment marks are not kept";
  EXPECT_TRUE(green(ink(shot(), centre(w, sc_grid_pt(2, 0)))));
  ScPatternDesc other = rect(2, 4);
  SCPatMap* o = open(&other);
  rt::CharString* why = o->loadMapFrom(path.c_str());
  ASSERT_NE(why, nullptr);
  EXPECT_NE(std::string(why->str()).find("Expected 4 columns"), std::string::npos) << why->str();
  why->free();
  ScPatternDesc none;
  none.type = SC_PAT_FREE_RECT;
  sc_pat_set_defaults(none, 19, 33, true);
  SCPatMap* n = open(&none);
  why = n->saveMapTo(path.c_str());
  ASSERT_NE(why, nullptr);
  EXPECT_STREQ(why->str(), " No positions to save ");
  why->free();
  // A free pattern of 15 positions takes the first 15 cells of a full 10 x 2 file; the five after
  // its last position stay blank and are not handed on. Row toggles leave it alone.
  ScPatternDesc free15;
  free15.type = SC_PAT_FREE_RECT;
  sc_pat_set_defaults(free15, 19, 33, true);
  free15.positions.resize(15);
  for (ScFreePos& p : free15.positions) p.mapVal = '1';
  sc_pat_set_size(free15, 2, 10);
  sc_pat_reset_map_values(free15);
  ASSERT_EQ(free15.map, (std::vector<std::string>{"1111111111", "11111     "}));
  SCPatMap* f = open(&free15);
  int handedOn = 0;
  f->client = [&](uint32_t, char) { ++handedOn; };
  const std::string allX = tmp / "free.pos";
  ASSERT_EQ(sc_write_position_map_file(allX, 10, 2, std::string(20, 'X').c_str()), 0);
  EXPECT_EQ(f->loadMapFrom(allX.c_str()), nullptr);
  EXPECT_EQ(free15.map, (std::vector<std::string>{"0000000000", "00000     "}));
  EXPECT_EQ(handedOn, 15);
  f->toggleRowOption(0, 0);
  EXPECT_EQ(free15.map[0], "0000000000");
  // The window's menu, in its order: the file entries, then the window's own; no resize entry
  // (the window has no resize box) and no print entry (no print box). The status window has no
  // file entries and prints.
  SCPatMapStat* status = SCPatMapStat::forPattern(&d);
  windows.push_back(status);
  const struct {
    SCPatMap* window;
    std::vector<std::string> entries;
  } menus[] = {
      {w, {"Save", "Load", "Move", "Close", "To Front", "To Back", "Copy to Clipboard"}},
      {status, {"Move", "Close", "To Front", "To Back", "Copy to Clipboard", "Print ..."}},
  };
  for (const auto& m : menus) {
    Menu1* menu = m.window->defaultMenu();
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < menu->children()->size(); ++i)
      texts.push_back(static_cast<Menu*>(menu->children()->at(int(i)))->str());
    EXPECT_STREQ(menu->str(), m.window->str()) << "titled with the window's title";
    menu->free();
    EXPECT_EQ(texts, m.entries);
  }
}

// The status window keeps every status the run reports, also while hidden, shows each in its
// colour, writes the listing and keeps its statuses in a status file.
TEST_F(PatternMapOnX, StatusesTheirColoursListingAndFile) {
  ScPatternDesc d = rect(2, 3);
  d.map = {"101", "111"};
  SCPatMapStat* w = SCPatMapStat::forPattern(&d);
  windows.push_back(w);
  EXPECT_EQ(w->localMap(), (std::vector<std::string>{"IXI", "III"}));
  // Hidden: recorded all the same.
  w->setGridPtStatus(sc_grid_pt(2, 0), 'P');
  w->setGridPtStatus(sc_grid_pt(0, 1), 'F');
  w->setGridPtStatus(sc_grid_pt(1, 1), '?');
  w->setGridPtStatus(sc_grid_pt(2, 1), 'A');
  w->origin(pt_make(5, 5));
  w->attachTo(root);
  w->show();
  w->writeAll();
  const xvfb::Xwd s = shot();
  const auto at = [&](uint32_t c, uint32_t r) { return ink(s, centre(w, sc_grid_pt(c, r))); };
  const auto white = [](uint32_t c) { return ((c >> 16) & 255) > 200 && ((c >> 8) & 255) > 200 && (c & 255) > 200; };
  const auto red = [](uint32_t c) { return ((c >> 16) & 255) > 180 && ((c >> 8) & 255) < 80 && (c & 255) < 80; };
  EXPECT_TRUE(white(at(0, 0))) << std::hex << at(0, 0);
  EXPECT_TRUE(blue(at(1, 0)));
  EXPECT_TRUE(green(at(2, 0)));
  EXPECT_TRUE(red(at(0, 1)));
  EXPECT_TRUE(yellow(at(1, 1)));
  EXPECT_TRUE(yellow(at(2, 1)));
  // The other codes take the colours of those shown: "#" green, the out-of-limits code red, a
  // letter the window does not know black like a blank; an out-of-limits code that is "P" stays
  // green, since "P" is tested first.
  const auto colour = [w](char c) { return w->colorIndexForPatPosCharacter(c); };
  EXPECT_EQ(colour('#'), colour('P'));
  EXPECT_EQ(colour(w->outOfLimits), colour('F'));
  EXPECT_NE(colour('F'), colour('P'));
  EXPECT_EQ(colour('H'), colour(' '));
  EXPECT_NE(colour('H'), colour('I'));
  EXPECT_NE(colour('A'), colour('I'));
  const char limits = w->outOfLimits;
  w->outOfLimits = 'P';
  EXPECT_EQ(colour('P'), colour('#'));
  w->outOfLimits = limits;

  const std::string listing = tmp / "listing.txt";
  rt::CharString* path = rt::make<rt::CharString>(listing.c_str());
  EXPECT_EQ(w->printDataToWithHeaderUseDialog(path, 1, 0), nullptr);
  path->free();
  std::ifstream in(listing);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "   1  2  3  \n 1 I  X  P  \n 2 F  ?  A  \n\n");

  // Its print panel offers the image or the listing, without a data format; the listing takes
  // the image format away.
  auto* panel = static_cast<StdPrintPanel*>(w->defaultPrintPanel());
  ASSERT_TRUE(panel->isKindOf(SCPMSPrintPanel::staticClass()));
  ASSERT_NE(panel->sourceBox(), nullptr);
  EXPECT_EQ(panel->dataFormatBox(), nullptr);
  EXPECT_EQ(panel->printImage(), 1);
  panel->pushed(panel->button(fdlg::PanelButton::File));
  EXPECT_TRUE(panel->state().active(fdlg::PanelBox::ImageFormat));
  panel->pushed(panel->button(fdlg::PanelButton::Data));
  EXPECT_EQ(panel->printData(), 1);
  EXPECT_FALSE(panel->state().active(fdlg::PanelBox::ImageFormat));
  panel->pushed(panel->button(fdlg::PanelButton::File));
  EXPECT_FALSE(panel->state().active(fdlg::PanelBox::ImageFormat)) << "Data, then File";
  panel->pushed(panel->button(fdlg::PanelButton::Image));
  EXPECT_TRUE(panel->state().active(fdlg::PanelBox::ImageFormat)) << "Image again, to a file";
  panel->pushed(panel->button(fdlg::PanelButton::Printer));
  EXPECT_FALSE(panel->state().active(fdlg::PanelBox::ImageFormat)) << "the image to the printer";
  panel->pushed(panel->button(fdlg::PanelButton::Data));
  panel->pushed(panel->defaultsButton());
  EXPECT_EQ(panel->printImage(), 1) << "the defaults press Image in";
  panel->deleteLayer();

  const std::string file = tmp / "status.txt";
  w->setGridPtStatus(sc_grid_pt(0, 0), 'Z');
  EXPECT_EQ(w->saveMapTo(file.c_str()), nullptr);
  const ScriptAnswer a = run_python_cached(std::string(TS_TOOLS_DIR) + "/pattern_file_reader.py", {"grid", script_input(file)});
  ASSERT_TRUE(a.ok()) << a.text();
  EXPECT_NE(a.out.find("cells\t?XPF?A\n"), std::string::npos) << a.out;
  w->reset();
  EXPECT_EQ(w->localMap(), (std::vector<std::string>{"IXI", "III"}));
  EXPECT_EQ(w->loadMapFrom(file.c_str()), nullptr);
  EXPECT_EQ(w->localMap(), (std::vector<std::string>{"?XP", "F?A"}));
  // With a customer's limits file loaded the class letters it names are saved as they are.
  customerLimitsLoaded = 1;
  w->setGridPtStatus(sc_grid_pt(0, 0), 'Z');
  EXPECT_EQ(w->saveMapTo(file.c_str()), nullptr);
  customerLimitsLoaded = 0;
  const ScriptAnswer kept = run_python_cached(std::string(TS_TOOLS_DIR) + "/pattern_file_reader.py", {"grid", script_input(file)});
  ASSERT_TRUE(kept.ok()) << kept.text();
  EXPECT_NE(kept.out.find("cells\tZXPF?A\n"), std::string::npos) << kept.out;
}

// A status the run reports while the window is open is drawn at once in the cell the window
// shows: a lower-left pattern wider than the window shows its first columns, an upper-right one
// taller than the window its first rows. A click on a cell asks for the move to its position,
// excluded or not, but not for a cell without one, nor while the pattern may not change. An
// unknown status writes its log line; a status file of another size is refused.
TEST_F(PatternMapOnX, StatusesDrawnWhereShownClicksAndRefusedFiles) {
  struct Wide {
    uint32_t rows, cols;
    int8_t corner;
  } const wides[] = {{5, 50, SC_PAT_LOWER_LEFT}, {45, 5, SC_PAT_UPPER_RIGHT}};
  for (const Wide& k : wides) {
    SCOPED_TRACE(int(k.corner));
    ScPatternDesc d = rect(k.rows, k.cols, k.corner);
    SCPatMapStat* w = SCPatMapStat::forPattern(&d);
    windows.push_back(w);
    w->origin(pt_make(5, 5));
    w->attachTo(root);
    w->show();
    w->writeAll();
    const uint32_t first = sc_grid_pt(0, 0);
    ASSERT_TRUE(((ink(shot(), centre(w, first)) >> 16) & 255) > 200) << "the first cell is on the screen, white";
    // The frame's print gadget shows its small white sheet, centred, on the gadget's grey face.
    if (Gadget* g = w->printBox(); g && k.corner == SC_PAT_LOWER_LEFT) {
      const xvfb::Xwd s = shot();
      const PT o = g->asAbsolute(pt_make(0, 0));
      int white = 0, left = 99, top = 99, right = -1, bottom = -1;
      for (int y = 0; y < g->height(); ++y)
        for (int x = 0; x < g->width(); ++x)
          if (near_white(s.at(pt_x(o) + x, pt_y(o) + y)))
            ++white, left = std::min(left, x), top = std::min(top, y), right = std::max(right, x),
                     bottom = std::max(bottom, y);
      // An upright sheet 8 wide and 10 tall, centred on the 14-pixel face.
      EXPECT_EQ(white, 8 * 10);
      EXPECT_EQ(right - left + 1, 8);
      EXPECT_EQ(bottom - top + 1, 10);
      EXPECT_EQ(left, (g->width() - 8) / 2);
      EXPECT_EQ(top, (g->height() - 10) / 2);
      EXPECT_FALSE(near_white(s.at(pt_x(o), pt_y(o)))) << "the face around the sheet";
    }
    w->setGridPtStatus(first, 'P');
    EXPECT_TRUE(green(ink(shot(), centre(w, first))));
    w->erase();
  }

  ScPatternDesc free15;
  free15.type = SC_PAT_FREE_RECT;
  sc_pat_set_defaults(free15, 19, 33, true);
  free15.positions.resize(15);
  for (ScFreePos& p : free15.positions) p.mapVal = '1';
  free15.positions[3].mapVal = '0';
  sc_pat_set_size(free15, 2, 10);
  sc_pat_reset_map_values(free15);
  SCPatMapStat* f = SCPatMapStat::forPattern(&free15);
  windows.push_back(f);
  f->origin(pt_make(5, 5));
  f->attachTo(root);
  f->show();
  f->writeAll();
  std::vector<uint32_t> asked;
  f->gotoGridPt = [&](uint32_t pt) {
    asked.push_back(pt);
    return std::string();
  };
  bool locked = false;
  f->okToChange = [&] { return !locked; };
  const gpEvent saved = gp_currentEvent;
  for (const auto& [c, r, lock] : {std::tuple{0u, 0u, false}, {3u, 0u, false}, {5u, 1u, false}, {1u, 0u, true}}) {
    locked = lock;
    gp_currentEvent.position = centre(f, sc_grid_pt(c, r));
    f->gotoPosition();
  }
  gp_currentEvent = saved;
  EXPECT_EQ(asked, (std::vector<uint32_t>{sc_grid_pt(0, 0), sc_grid_pt(3, 0)}));

  ScPatternDesc d = rect(2, 3);
  SCPatMapStat* w = SCPatMapStat::forPattern(&d);
  windows.push_back(w);
  {
    CapturePrintf log;
    (void)w->colorIndexForPatPosCharacter('H');
    (void)w->colorIndexForPatPosCharacter(' ');
    EXPECT_EQ(log.text(), "In SCPatMapStat |colorIndexForPatPosCharacter:| aChar has unexpected value 72\n");
  }
  // A file of another size: the reader's own message, and the statuses stay.
  const std::vector<std::string> before = w->localMap();
  const std::string wider = tmp / "wider.sta";
  ASSERT_EQ(sc_write_status_map_file(wider, 4, 2, "PPPPPPPP", 1), 0);
  rt::CharString* why = w->loadMapFrom(wider.c_str());
  ASSERT_NE(why, nullptr);
  EXPECT_EQ(std::string(why->str()).rfind(" Expected 3 columns. \n", 0), 0u) << why->str();
  why->free();
  EXPECT_EQ(w->localMap(), before);
  const std::string right = tmp / "right.sta";
  ASSERT_EQ(sc_write_status_map_file(right, 3, 2, "PPPFFF", 1), 0);
  EXPECT_EQ(w->loadMapFrom(right.c_str()), nullptr);
  EXPECT_EQ(w->localMap(), (std::vector<std::string>{"PPP", "FFF"}));
  EXPECT_EQ(w->fileName(), "right.sta");
}

// The user scrolls the grid: an arrow key with the pointer on the grid goes to the bar of its
// direction, and a click on the bar's arrow; either way a press makes two steps (the bar's repeat
// loop tests the press itself once), one cell each, and the numbers follow.
TEST_F(PatternMapOnX, ArrowKeysOnTheGridAndTheBarsArrowScrollIt) {
  struct Case {
    uint32_t rows, cols;
    const char* key;  // an xdotool key name, or nullptr for a click on the bar's far arrow
    bool across;      // the columns scroll (else the rows)
  } const cases[] = {{3, 60, "Right", true}, {3, 60, nullptr, true}, {45, 5, "Down", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "click");
    ScPatternDesc d = rect(c.rows, c.cols);
    // The third column (or row) excluded: it shows first once the grid has scrolled two cells.
    for (uint32_t r = 0; r < c.rows; ++r)
      for (uint32_t k = 0; k < c.cols; ++k)
        if ((c.across ? k : r) == 2) d.map[r][k] = '0';
    SCPatMap* w = open(&d);
    user(at(pt_make(1200, 1000)));
    helperDone();
    while (EventQ::eventReady()) EventQ::readEvent();
    w->erase();
    w->show();
    w->writeAll();
    const int16_t half = int16_t(w->cellSize() / 2);
    const PT firstCell = w->mapLayer()->asAbsolute(pt_make(half, half));
    ASSERT_TRUE(green(ink(shot(), firstCell))) << "the first cell is map cell (0, 0), included";
    ScrollBar2* bar = c.across ? w->hScrollBar() : w->vScrollBar();
    std::vector<std::string> a;
    if (c.key) {
      a = at(centre(w, sc_grid_pt(1, 1)), "key");
      a.push_back(c.key);
    } else {
      a = at(pt_make(int16_t(bar->right() - 8), int16_t(bar->top() + 8)), "click");
      a.push_back("1");
    }
    user(a);
    ASSERT_TRUE(readUntilEvent(c.key ? kEvKeyboard : kEvLeftButtonDown));
    // The release is queued before the press is handled, so the loop's steps do not depend on
    // how soon it comes.
    helperDone();
    gp_sync(0);
    baseLayer->processEvent();
    const xvfb::Xwd s = shot();
    EXPECT_TRUE(blue(ink(s, firstCell))) << "map cell 2 is the first shown";
    EXPECT_TRUE(green(ink(s, pt_add(firstCell, c.across ? pt_make(int16_t(w->cellSize()), 0) : pt_make(0, int16_t(w->cellSize()))))))
        << "map cell 3 beside it";
    if (c.across) {
      CoopLayer* cols = w->colLabelLayer();
      const int cw = w->cellFont()->widthOfM(), fh = w->cellFont()->height(), cell = w->cellSize();
      EXPECT_EQ(numbersDrawnAs(w, cols, stripOf(cols), [](int m) { return m + 3; }, 48,
                               [&](int m, const std::string& t) {
                                 return pt_make(int16_t(m * cell + (cell - int(t.size()) * cw) / 2), int16_t((cols->height() - fh) / 2));
                               }),
                0)
          << "column numbers other than 3 .. 50";
    }
    w->erase();
  }
}

}  // namespace
