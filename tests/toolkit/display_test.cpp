// The screen display on a headless screen: the main window it opens with its colour map, its
// geometry and change notices, and its primitives drawn once per clip rectangle; the defaults of
// the display protocol (tiling of fills, text and ellipse defaults); solid colours and patterns.
#include "toolkit/display/display.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/dev_event.h"
#include "runtime/class_def.h"
#include "platform/present/headless_presenter.h"
#include "platform/win/window.h"
#include "support/rt_errors.h"
#include "toolkit/resources/bit_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/resources/pattern.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/layer_medium.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/mp_pixmap.h"
#include "toolkit/geometry/rect_list.h"

namespace display_test {
namespace {

std::string pt(PT p) { return "(" + std::to_string(pt_x(p)) + "," + std::to_string(pt_y(p)) + ")"; }

// Records what reaches the primitives.
class RecordingMedium : public DispMedium {
  TS_OBJECT(RecordingMedium)
 public:
  DispMedium* textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                  rt::Object* font, int32_t fg, int32_t bg,
                                                                  int32_t rule, Quad* clip) override {
    calls.push_back(std::string("text ") + text + " " + std::to_string(length) + " " + pt(at) +
                    (font == Font::defaultFont() ? " default" : " other") + " " + std::to_string(fg) + "/" +
                    std::to_string(bg) + " r" + std::to_string(rule) + (clip == this ? "" : " clip?"));
    return this;
  }
  DispMedium* drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(PT p1, PT p2, int32_t border, int32_t edge,
                                                                      int32_t inside, int32_t rule, Quad*) override {
    calls.push_back("ellipse " + pt(p1) + pt(p2) + " b" + std::to_string(border) + " " + std::to_string(edge) + "/" +
                    std::to_string(inside) + " r" + std::to_string(rule));
    return this;
  }
  DispMedium* fillColorIndexAtSizeRuleClipBy(int16_t color, PT at, PT size, int32_t rule, Quad*) override {
    calls.push_back("fill " + std::to_string(color) + " " + pt(at) + pt(size) + " r" + std::to_string(rule));
    return this;
  }
  DispMedium* fillPatternOfSizeAtSizeRuleClipBy(void*, PT tile, PT at, PT size, int32_t, Quad*) override {
    calls.push_back("pattern " + pt(tile) + pt(at) + pt(size));
    return this;
  }
  std::vector<std::string> calls;
};
TS_CLASS(RecordingMedium, DispMedium, "#SSiii", rt::Archivable::no, TS_FIELDS());

// A display object of a given natural size that records the tiles it is asked to draw.
class Tile : public DispObject {
  TS_OBJECT(Tile)
 public:
  DispObject* displayAtSizeRuleClipByOn(PT at, PT size, int32_t, Quad*, DispMedium*) override {
    tiles.push_back(pt(at) + pt(size));
    return this;
  }
  std::vector<std::string> tiles;
};
TS_CLASS(Tile, DispObject, "#SSiii", rt::Archivable::no, TS_FIELDS());

class NoticeCounter : public rt::Object {
  TS_OBJECT(NoticeCounter)
 public:
  void updateBecause(rt::Object*, rt::Sel) override { ++heard; }
  int heard = 0;
};
TS_CLASS(NoticeCounter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// The display made as the program makes it: platform layer, main window and colour map.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    present::set_presenter(&screen);
    display = Display::create();
    ASSERT_NE(display->windowId(), nullptr);
    currentMedium = display;
  }
  void TearDown() override {
    currentMedium = nullptr;
    display->free();
    gp_shutdown();
    gp_setBaseLayerHooks(nullptr);
    dev_init_cntrl(1);
    tra_state = traState{};
    win::ResetWindowLayer();
    present::set_presenter(nullptr);
  }
  int at(int x, int y) { return gp_windowGetPixel(gp_mainHwnd(), x, y); }
  // Counts the pixels showing a colour index's colour in the top-left 320 x 320 pixels, where the
  // tests draw.
  int count(int index) {
    const gdi::COLORREF want = gp_deviceColor(index) & 0xFFFFFF;
    gdi::HDC dc = gdi::GetDC(gp_mainHwnd());
    int n = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 320; ++x) n += (gdi::GetPixel(dc, x, y) & 0xFFFFFF) == want;
    gdi::ReleaseDC(gp_mainHwnd(), dc);
    return n;
  }
  present::HeadlessPresenter screen{800, 700};
  Display* display = nullptr;
};

TEST_F(DisplayTest, NewOpensTheMainWindowWithItsColourMap) {
  // With no stored placement the main window opens maximised; the extent is its client size.
  win::RECT c;
  ASSERT_TRUE(win::GetClientRect(gp_mainHwnd(), &c));
  EXPECT_EQ(display->extent(), pt_make(c.right, c.bottom));
  EXPECT_EQ(display->origin(), 0);
  ASSERT_NE(display->colorMap(), nullptr);
  EXPECT_EQ(ColorMap::current(), display->colorMap());
  EXPECT_EQ(display->colorMap()->capacity(), uint32_t(gp_numColors()));
  EXPECT_EQ(display->colorMap()->window(), display);
  EXPECT_EQ(display->displayArea(), display->displayArea());
  EXPECT_EQ(Display::blackPixelValue(), 0);
  EXPECT_EQ(Display::defaultOrigin(), pt_make(0, 0));
  EXPECT_EQ(Display::defaultExtent(), pt_make(600, 600));
}

// The program makes its display over the main window it opened itself: that display answers the
// colour map in use, as the one that opens its own window does; a scratch display has none.
TEST_F(DisplayTest, TheDisplayOverTheMainWindowAnswersItsColourMap) {
  Display* over = Display::overWindow(display->windowId(), true);
  ASSERT_NE(over->colorMap(), nullptr);
  over->colorMap()->putColorMap();
  EXPECT_EQ(ColorMap::current(), over->colorMap());
  EXPECT_EQ(over->colorMap()->window(), over);
  EXPECT_EQ(over->colorMap()->capacity(), uint32_t(gp_numColors()));
  Display* scratch = Display::overWindow(display->windowId());
  EXPECT_EQ(scratch->colorMap(), nullptr);
  scratch->free();
  over->free();
  display->colorMap()->putColorMap();
}

TEST_F(DisplayTest, GeometryChangesAreAnnouncedOnce) {
  auto* l = rt::make<NoticeCounter>();
  display->addDependent(l);
  EXPECT_EQ(display->windowChanged(), 0);
  display->extent(display->extent());
  EXPECT_EQ(l->heard, 0);
  display->extent(pt_make(500, 400));
  EXPECT_EQ(l->heard, 1);
  EXPECT_EQ(display->extent(), pt_make(500, 400));
  EXPECT_EQ(display->windowChanged(), 0);
  RectList* s = display->screenBounds();
  EXPECT_EQ(s->origin(), 0);
  EXPECT_EQ(s->extent(), pt_make(500, 400));
  s->free();
  // A size the platform changed behind the display's back: the next look answers 1 and announces
  // it once, the one after that answers 0.
  GpPoint size{450, 350};
  gp_sizeWindow(display->windowId(), &size);
  EXPECT_EQ(display->windowChanged(), 1);
  EXPECT_EQ(l->heard, 2);
  EXPECT_EQ(display->extent(), pt_make(450, 350));
  EXPECT_EQ(display->windowChanged(), 0);
  EXPECT_EQ(l->heard, 2);
  display->removeDependent(l);
  l->free();
}

TEST_F(DisplayTest, PrimitivesDrawOncePerClipRectangle) {
  ColorMap* m = display->colorMap();
  display->fillColorIndex(int16_t(m->blackIndex()));
  // Two clip rectangles; the fill meets only the first.
  RectList* clip = RectList::node(pt_make(10, 10), pt_make(20, 20));
  clip->append(RectList::node(pt_make(300, 300), pt_make(10, 10)));
  display->fillColorIndexAtSizeRuleClipBy(int16_t(m->redIndex()), pt_make(0, 0), pt_make(100, 100), 3, clip);
  EXPECT_EQ(count(m->redIndex()), 20 * 20);
  EXPECT_EQ(at(10, 10), m->redIndex());
  EXPECT_EQ(at(30, 30), m->blackIndex());
  // A rule outside 0..15 copies like rule 3; a nil list draws nothing.
  display->fillColorIndexAtSizeRuleClipBy(int16_t(m->greenIndex()), pt_make(300, 300), pt_make(5, 5), 99, clip);
  EXPECT_EQ(count(m->greenIndex()), 25);
  display->fillColorIndexAtSizeRuleClipBy(int16_t(m->blueIndex()), 0, pt_make(600, 600), 3, nullptr);
  EXPECT_EQ(count(m->blueIndex()), 0);
  // Exclusive or: drawn twice, nothing changed.
  display->fillColorIndexAtSizeRuleClipBy(int16_t(m->blueIndex()), pt_make(5, 5), pt_make(40, 40), 6, clip);
  display->fillColorIndexAtSizeRuleClipBy(int16_t(m->blueIndex()), pt_make(5, 5), pt_make(40, 40), 6, clip);
  EXPECT_EQ(count(m->redIndex()), 20 * 20);
  clip->freeAll();
}

TEST_F(DisplayTest, CirclesFollowTheMidpointSteps) {
  ColorMap* m = display->colorMap();
  display->fillColorIndex(int16_t(m->blackIndex()));
  display->drawCircleRadiusColorIndex(pt_make(50, 50), 0, m->redIndex());
  EXPECT_EQ(count(m->redIndex()), 1);
  EXPECT_EQ(at(50, 50), m->redIndex());
  // Radius 3: the steps plot (0,3) (1,3) (2,2) and their reflections: 16 distinct pixels.
  display->drawCircleRadiusColorIndex(pt_make(100, 100), 3, m->greenIndex());
  const int offsets[][2] = {{0, 3}, {1, 3}, {2, 2}};
  int hits = 0;
  for (auto& o : offsets)
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        hits += at(100 + sx * o[0], 100 + sy * o[1]) == m->greenIndex();
        hits += at(100 + sx * o[1], 100 + sy * o[0]) == m->greenIndex();
      }
  EXPECT_EQ(hits, 24);  // each offset is visited from both signs of a zero coordinate
  EXPECT_EQ(count(m->greenIndex()), 16);
  // Only what lies inside the clip rectangle is plotted.
  Quad* right = rt::make<Quad>();
  right->originExtent(pt_make(200, 0), pt_make(100, 600));
  display->drawCircleRadiusColorIndexRuleClipBy(pt_make(200, 100), 3, m->blueIndex(), 3, right);
  EXPECT_EQ(count(m->blueIndex()), 9);  // x = 200 .. 203: 2 + 2 + 2 + 3 pixels
  right->free();
}

TEST_F(DisplayTest, CircleOutlinesOfSeveralRadiiMatchTheMidpointSteps) {
  // The (i, y) pairs of one octant worked by hand from d = 3 - 2r, d += 4i + 6 while d < 0, else
  // d += 4(i - y) + 10 with y - 1, and the closing pair when i meets y.
  struct Case {
    int r;
    std::vector<std::pair<int, int>> octant;
    int pixels;
  } cases[] = {
      {4, {{0, 4}, {1, 4}, {2, 3}, {3, 3}}, 24},
      {6, {{0, 6}, {1, 6}, {2, 6}, {3, 5}, {4, 4}}, 32},
      {11, {{0, 11}, {1, 11}, {2, 11}, {3, 11}, {4, 10}, {5, 10}, {6, 9}, {7, 8}, {8, 8}}, 64},
      {14, {{0, 14}, {1, 14}, {2, 14}, {3, 14}, {4, 13}, {5, 13}, {6, 13}, {7, 12}, {8, 11}, {9, 11}, {10, 10}}, 80},
  };
  ColorMap* m = display->colorMap();
  const int cx = 100, cy = 100;
  for (const Case& c : cases) {
    display->fillColorIndex(int16_t(m->blackIndex()));
    display->drawCircleRadiusColorIndex(pt_make(cx, cy), int16_t(c.r), m->redIndex());
    std::set<std::pair<int, int>> want;
    for (auto [i, y] : c.octant)
      for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
          want.insert({sx * i, sy * y});
          want.insert({sx * y, sy * i});
        }
    ASSERT_EQ(int(want.size()), c.pixels) << c.r;
    std::set<std::pair<int, int>> lit;
    for (int dy = -20; dy <= 20; ++dy)
      for (int dx = -20; dx <= 20; ++dx)
        if (at(cx + dx, cy + dy) == m->redIndex()) lit.insert({dx, dy});
    EXPECT_EQ(lit, want) << "radius " << c.r;
    EXPECT_EQ(count(m->redIndex()), c.pixels) << c.r;
  }
}

TEST_F(DisplayTest, ImagesCopyThroughClipsAndMasksDrawNothing) {
  ColorMap* m = display->colorMap();
  display->fillColorIndex(int16_t(m->blackIndex()));
  display->fillColorIndexAtSizeRuleClipBy(int16_t(m->redIndex()), pt_make(10, 10), pt_make(8, 8), 3, display);
  mp_pixmap* pm = mp_create(pt_make(8, 8));
  display->readImageAtSizeInto(pt_make(10, 10), pt_make(8, 8), pm);
  int mask = 1;
  display->drawImageAtSizeFromAtRuleClipByMask(pt_make(100, 100), pt_make(8, 8), pm, 0, 3, display, &mask);
  EXPECT_EQ(count(m->redIndex()), 64);
  Quad* clip = rt::make<Quad>();
  clip->originExtent(pt_make(104, 100), pt_make(10, 10));
  display->drawImageAtSizeFromAtRuleClipByMask(pt_make(100, 100), pt_make(8, 8), pm, 0, 3, clip, nullptr);
  EXPECT_EQ(count(m->redIndex()), 64 + 32);
  EXPECT_EQ(at(104, 100), m->redIndex());
  EXPECT_EQ(at(103, 100), m->blackIndex());
  // The display shown on a medium: its pixels from the offset on.
  display->displayAtSizeRuleClipByOnOffsetBy(pt_make(200, 200), pt_make(8, 8), 3, display, display, pt_make(10, 10));
  EXPECT_EQ(at(207, 207), m->redIndex());
  clip->free();
  mp_destroy(pm);
}

// The parts of an image: a clip that cuts the destination's left side shifts the source by as
// much, a read lands at its destination point, and a copy within the window takes the source
// rectangle to the destination point.
TEST_F(DisplayTest, ImagePartsFollowTheirPoints) {
  ColorMap* m = display->colorMap();
  display->fillColorIndex(int16_t(m->blackIndex()));
  // Left half red, right half green.
  display->fillColorIndexAtSizeRuleClipBy(int16_t(m->redIndex()), pt_make(10, 10), pt_make(4, 8), 3, display);
  display->fillColorIndexAtSizeRuleClipBy(int16_t(m->greenIndex()), pt_make(14, 10), pt_make(4, 8), 3, display);
  mp_pixmap* pm = mp_create(pt_make(8, 8));
  display->readImageAtSizeInto(pt_make(10, 10), pt_make(8, 8), pm);
  Quad* clip = rt::make<Quad>();
  clip->originExtent(pt_make(104, 100), pt_make(2, 10));
  display->drawImageAtSizeFromAtRuleClipByMask(pt_make(100, 100), pt_make(8, 8), pm, 0, 3, clip, nullptr);
  for (int x = 100; x < 108; ++x)
    EXPECT_EQ(at(x, 103), x >= 104 && x < 106 ? m->greenIndex() : m->blackIndex()) << x;
  // The red half read into the image's right half: the whole image is red.
  display->readImageAtSizeIntoAt(pt_make(10, 10), pt_make(4, 8), pm, pt_make(4, 0));
  display->drawImageAtSizeFromAtRuleClipByMask(pt_make(150, 150), pt_make(8, 8), pm, 0, 3, display, nullptr);
  for (int x = 150; x < 158; ++x) EXPECT_EQ(at(x, 154), m->redIndex()) << x;
  display->copyImageAtSizeToRule(pt_make(10, 10), pt_make(8, 5), pt_make(200, 50), 3);
  EXPECT_EQ(at(200, 50), m->redIndex());
  EXPECT_EQ(at(203, 54), m->redIndex());
  EXPECT_EQ(at(204, 50), m->greenIndex());
  EXPECT_EQ(at(207, 54), m->greenIndex());
  EXPECT_EQ(at(208, 50), m->blackIndex());
  EXPECT_EQ(at(200, 55), m->blackIndex());
  clip->free();
  mp_destroy(pm);
}

// The main window moves where origin: says, while the display keeps drawing from its client
// area's corner; the centre is that of the screen.
TEST_F(DisplayTest, OriginMovesTheMainWindowAndTheCentreIsTheScreens) {
  GpRect before{0, 0, 0, 0}, after{0, 0, 0, 0};
  ASSERT_TRUE(gp_getMainWindowRect(&before));
  display->origin(pt_make(int16_t(before.x + 30), int16_t(before.y + 40)));
  ASSERT_TRUE(gp_getMainWindowRect(&after));
  EXPECT_EQ(after.x, before.x + 30);
  EXPECT_EQ(after.y, before.y + 40);
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(display->origin(), 0);
  EXPECT_EQ(display->displayCenter(), pt_make(400, 350));
  RectList* b = display->displayBounds();
  EXPECT_EQ(b->origin(), 0);
  EXPECT_EQ(b->extent(), pt_make(800, 700));
  b->free();
}

TEST_F(DisplayTest, PatternsTileAlignedAtThePoint) {
  ColorMap* m = display->colorMap();
  display->fillColorIndex(int16_t(m->redIndex()));
  Pattern* grey = Pattern::standard(Pattern::kGrey);
  ASSERT_NE(grey, nullptr);
  display->fillWithAtSize(grey, pt_make(33, 21), pt_make(40, 20));
  // Ink (1) black, paper (0) white; rows 0x5555 and 0xAAAA, the first pixel in the lowest bit.
  int wrong = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const unsigned row = y % 2 ? 0xAAAA : 0x5555;
      const int want = (row >> (x % 16)) & 1 ? m->blackIndex() : m->whiteIndex();
      wrong += at(33 + x, 21 + y) != want;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(at(32, 21), m->redIndex());
  EXPECT_EQ(at(73, 21), m->redIndex());

  // A pattern over a bitmap of its own, coloured and edited pixel by pixel by name: every tile
  // shows the edited pixel.
  uint8_t rows[32];
  for (int y = 0; y < 16; ++y) rows[2 * y] = rows[2 * y + 1] = 0;  // all paper
  BitMap* image = BitMap::withImage(pt_make(16, 16), rows, 1);
  auto* own = static_cast<Pattern*>(Pattern::staticClass()->perform(rt::sel<"bitMap:">, image).obj());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->bitMap(), image);
  own->perform(rt::sel<"convertMonoTo:and:">, int32_t(m->whiteIndex()), int32_t(m->blackIndex()));
  own->perform(rt::sel<"valueAt:put:">, pt_make(3, 2), int32_t(m->blueIndex()));
  EXPECT_EQ(own->perform(rt::sel<"valueAt:">, pt_make(3, 2)).integer(), m->blueIndex());
  EXPECT_EQ(own->perform(rt::sel<"valueAt:">, pt_make(4, 2)).integer(), m->whiteIndex());
  display->fillWithAtSize(own, pt_make(100, 60), pt_make(40, 20));
  for (int x : {103, 119, 135})
    for (int y : {62, 78}) EXPECT_EQ(at(x, y), m->blueIndex()) << x << "," << y;
  EXPECT_EQ(at(104, 62), m->whiteIndex());
  EXPECT_EQ(at(103, 70), m->whiteIndex());
  own->free();
}

TEST(DispMedium, FillWithTilesColumnByColumn) {
  auto* medium = rt::make<RecordingMedium>();
  medium->originExtent(0, pt_make(100, 100));
  auto* tile = rt::make<Tile>();
  tile->extent(pt_make(16, 16));
  EXPECT_EQ(medium->fillWithAtSize(tile, pt_make(0, 0), pt_make(40, 20)), medium);
  EXPECT_EQ(tile->tiles, (std::vector<std::string>{"(0,0)(16,16)", "(0,16)(16,4)", "(16,0)(16,16)", "(16,16)(16,4)",
                                                  "(32,0)(8,16)", "(32,16)(8,4)"}));
  tile->extent(0);
  tile->tiles.clear();
  EXPECT_EQ(medium->fillWith(tile), nullptr);
  EXPECT_EQ(medium->fillWith(nullptr), nullptr);
  EXPECT_TRUE(tile->tiles.empty());
  // Objects without a natural size get the whole area at once.
  SolidColor* c = SolidColor::withColorIndex(5);
  c->inverseColorIndex(9);
  medium->fillWith(c);
  c->highlight();
  EXPECT_EQ(c->rule(), 3);  // a colour display highlights by colour, not by rule
  medium->fillWith(c);
  Pattern* p = Pattern::withImage(pt_make(16, 16), nullptr, 1);
  EXPECT_EQ(p->extent(), kPtUnset);
  EXPECT_EQ(p->tileSize(), pt_make(16, 16));
  medium->fillWithAtSize(p, pt_make(3, 4), pt_make(40, 20));
  Pattern* bare = rt::make<Pattern>();
  medium->fillWith(bare);  // no image: nothing
  EXPECT_EQ(medium->calls, (std::vector<std::string>{"fill 5 (0,0)(100,100) r3", "fill 9 (0,0)(100,100) r3",
                                                    "pattern (16,16)(3,4)(40,20)"}));
  // The same colours but another inverse are not the same colour; a pattern is the same as its
  // copy (sharing the image) but not as one made separately.
  SolidColor* d = SolidColor::withColorIndex(5);
  EXPECT_EQ(c->sameColor(d), 0);
  d->inverseColorIndex(9);
  EXPECT_EQ(c->sameColor(d), 1);
  EXPECT_EQ(c->sameColor(p), 0);
  auto* q = static_cast<Pattern*>(p->copy());
  Pattern* r = Pattern::withImage(pt_make(16, 16), nullptr, 1);
  EXPECT_EQ(p->sameColor(q), 1);
  EXPECT_EQ(p->sameColor(r), 0);
  p->free();  // the copy keeps the shared image
  EXPECT_NE(q->bitMap()->image(), nullptr);
  for (rt::Object* o : std::initializer_list<rt::Object*>{q, r, bare, c, d, tile, medium}) o->free();
}

TEST_F(DisplayTest, MediumDefaultsOfTextAndEllipses) {
  auto* medium = rt::make<RecordingMedium>();
  medium->originExtent(0, pt_make(100, 100));
  medium->textWrite("abc");
  medium->drawEllipseRadiusEdgeColorIndexInsideColorIndex(pt_make(100, 50), 10, 4, 5);
  const std::string colours = std::to_string(default_text_index()) + "/" + std::to_string(default_background_index());
  EXPECT_EQ(medium->calls, (std::vector<std::string>{"text abc 3 (0,0) default " + colours + " r3",
                                                    "ellipse (90,40)(110,60) b1 4/5 r3"}));
  // A primitive the medium does not supply is a programming error.
  RtErrors errors;
  medium->drawLineFromTo(0, pt_make(5, 5));
  EXPECT_EQ(errors.count(), 1u);
  medium->free();
}

}  // namespace
}  // namespace display_test
