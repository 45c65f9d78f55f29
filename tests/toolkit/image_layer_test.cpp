// Image and histogram layers: the cell layout of a magnified bitmap, the pixels it puts on the
// screen, the screen/image coordinate mapping, one-cell updates, and the bars of known counts.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "toolkit/resources/bit_map.h"
#include "toolkit/layers/histogram_layer.h"
#include "toolkit/layers/image_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"

namespace layertest {
namespace image_layer_test {
namespace {

// The layers' inside; every pixel checked lies inside the layer, so the root's colour is free.
constexpr int kInside = kBaseColor;

class ImageLayerTest : public LayerFixture {
 protected:
  // The grid is checked in the colours of a program before its colour map: a map an earlier case
  // made leaves its standard colours set after it is gone.
  void SetUp() override {
    LayerFixture::SetUp();
    text_before_ = stdText;
    stdText = nullptr;
  }
  void TearDown() override {
    stdText = text_before_;
    LayerFixture::TearDown();
  }
  SolidColor* text_before_ = nullptr;
  static int value(int i, int j) { return kRed + (i * 3 + j) % 3; }
  // A 16 x 16 bitmap of three colours.
  static BitMap* pattern(int w = 16, int h = 16) {
    BitMap* b = BitMap::withImage(pt_make(w, h), nullptr, 0);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) b->valueAtPut(pt_make(i, j), value(i, j));
    return b;
  }
  ImageLayer* shown(int x, int y, int w, int h, int grid, int width = 16, int height = 16) {
    ImageLayer* l = ImageLayer::createInterfaceFor(pattern(width, height));
    made.push_back(l);
    l->pixelBorderWidth(int16_t(grid));
    l->insideColorIndex(kInside);
    l->originExtent(pt_make(x, y), pt_make(w, h));
    l->extent(pt_make(w, h));
    root->addFrontLayer(l);
    l->show();
    return l;
  }
};

TEST_F(ImageLayerTest, LayoutAndPixelsFollowTheCellSizeGridAndOffsets) {
  struct Case {
    int w, h, grid, cell, g, xoff, yoff, big;
  };
  // 100 x 70 with grid 1: s = min(99/16, 69/16) = 4 > 3, so the grid shows; offsets (100-64-1)/2
  // and (70-64-1)/2. Grid 2 is dropped (4 is not above 4). A layer under twice the image: s = 1.
  // 33 x 33 with grid 1 is the first size that magnifies ((33-1)/16 = 2; the grid needs s > 3),
  // 32 x 32 the last that does not; a layer under the image gets offsets 0, not negative ones.
  const Case cases[] = {{100, 70, 1, 4, 1, 17, 2, 65}, {100, 70, 2, 4, 0, 18, 3, 64}, {20, 30, 1, 1, 0, 2, 7, 0},
                        {33, 33, 1, 2, 0, 0, 0, 32},    {32, 32, 1, 1, 0, 8, 8, 0},     {10, 12, 0, 1, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " grid " << c.grid);
    ImageLayer* l = shown(10, 20, c.w, c.h, c.grid);
    EXPECT_EQ(l->XpixelSize(), c.cell);
    EXPECT_EQ(l->YpixelSize(), c.cell);
    EXPECT_EQ(l->xOffset(), c.xoff);
    EXPECT_EQ(l->yOffset(), c.yoff);
    if (c.big) {
      ASSERT_NE(l->bigImage(), nullptr);
      EXPECT_EQ(l->bigImage()->extent(), pt_make(c.big, c.big));
    } else {
      EXPECT_EQ(l->bigImage(), nullptr);
    }
    const int grid_colour = 0;  // the text colour without a colour map
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int rx = x - c.xoff, ry = y - c.yoff, side = 16 * c.cell + c.g;
        int want = kInside;
        if (rx >= 0 && ry >= 0 && rx < side && ry < side) {
          const int i = rx / c.cell, j = ry / c.cell;
          const bool line = rx % c.cell < c.g || ry % c.cell < c.g || i == 16 || j == 16;
          want = line ? grid_colour : value(i, j);
        }
        wrong += at(10 + x, 20 + y) != want;
      }
    EXPECT_EQ(wrong, 0);
    l->erase();
  }
}

TEST_F(ImageLayerTest, ScreenPointsAndImagePixelsMapBothWays) {
  ImageLayer* l = shown(10, 20, 100, 70, 1);
  for (PT p : {pt_make(0, 0), pt_make(15, 15), pt_make(7, 3)}) {
    PT q = l->coordinateAt(p);
    EXPECT_EQ(q, pt_make(10 + 17 + 4 * pt_x(p), 20 + 2 + 4 * pt_y(p)));
    EXPECT_EQ(l->indexAt(q), p);
    EXPECT_EQ(l->indexAt(pt_add(q, pt_make(3, 3))), p);
    EXPECT_EQ(l->imageContainsPt(q), 1);
  }
  // The last cell ends at 10 + 17 + 63; the closing grid line is not on the image.
  EXPECT_EQ(l->imageContainsPt(pt_make(10 + 17 + 63, 25)), 1);
  EXPECT_EQ(l->imageContainsPt(pt_make(10 + 17 + 64, 25)), 0);
  EXPECT_EQ(l->imageContainsPt(pt_make(10 + 16, 25)), 0);
}

TEST_F(ImageLayerTest, AOneCellUpdateReachesTheScreenAndTheBigImageAlone) {
  ImageLayer* l = shown(10, 20, 100, 70, 1);
  l->valueAtPut(pt_make(5, 6), kBlue);
  l->updateValueAtPut(pt_make(5, 6), kBlue);
  const int cx = 10 + 17 + 5 * 4, cy = 20 + 2 + 6 * 4;
  for (int dy = 0; dy < 4; ++dy)
    for (int dx = 0; dx < 4; ++dx) {
      const int want = dx == 0 || dy == 0 ? 0 : kBlue;
      EXPECT_EQ(at(cx + dx, cy + dy), want) << dx << "," << dy;
    }
  EXPECT_EQ(at(cx + 5, cy + 1), value(6, 6)) << "the next cell is untouched";
  EXPECT_EQ(l->bigImage()->valueAt(pt_make(5 * 4 + 2, 6 * 4 + 2)), kBlue);
  // Redrawn from the big image, the cell stays.
  l->repaint();
  EXPECT_EQ(at(cx + 2, cy + 2), kBlue);
}

TEST_F(ImageLayerTest, AChangedRegionOfTheBitmapIsRedrawn) {
  ImageLayer* l = shown(10, 20, 100, 70, 0);
  l->bitMap()->valueAtPut(pt_make(1, 1), kBlue);
  l->bitMap()->valueAtPut(pt_make(2, 1), kBlue);
  RectList* region = RectList::node(pt_make(1, 1), pt_make(2, 1));
  l->bitmapChangedIn(region);
  RectList::release(region);
  EXPECT_EQ(at(10 + 18 + 4 + 1, 20 + 3 + 4 + 1), kBlue);
  EXPECT_EQ(at(10 + 18 + 8 + 3, 20 + 3 + 4 + 3), kBlue);
  EXPECT_EQ(at(10 + 18 + 12 + 1, 20 + 3 + 4 + 1), value(3, 1));
}

class HistogramTest : public LayerFixture {
 public:
  // Every pixel of a w x h layer against bars drawn from the rule: w / n wide, (w % n) / 2 in,
  // each trunc(h / max * count) tall on the bottom edge.
  int wrongPixels(int w, int h, const std::vector<uint32_t>& counts) {
    const int n = int(counts.size()), bw = w / n, start = (w % n) / 2;
    const double m = *std::max_element(counts.begin(), counts.end());
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int want = kInside;
        if (x >= start && x < start + bw * n && y >= h - int(h / m * counts[size_t((x - start) / bw)])) want = kGreen;
        wrong += at(30 + x, 40 + y) != want;
      }
    return wrong;
  }

 protected:
  HistogramLayer* bars(int w, int h, const uint32_t* counts, uint32_t bins) {
    HistogramLayer* l = HistogramLayer::create();
    made.push_back(l);
    l->insideColorIndex(kInside);
    l->barColor(nullptr);
    l->histArrayNumBins(counts, bins);
    l->originExtent(pt_make(30, 40), pt_make(w, h));
    root->addFrontLayer(l);
    return l;
  }
};

TEST_F(HistogramTest, TenBinsInTwentyFivePixelsStandCentredOnTheBottom) {
  // The largest count equals the height, so every bar is exactly its count tall.
  const uint32_t counts[10] = {0, 3, 20, 7, 1, 19, 10, 0, 5, 12};
  HistogramLayer* l = bars(25, 20, counts, 10);
  SolidColor* green = SolidColor::withColorIndex(kGreen);
  l->barColor(green);
  green->free();
  l->show();
  int wrong = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 25; ++x) {
      // 25 / 10 = 2-pixel bars; (25 % 10) / 2 = 2 pixels in; 3 pixels left on the right.
      int want = kInside;
      if (x >= 2 && x < 22 && y >= 20 - int(counts[(x - 2) / 2])) want = kGreen;
      wrong += at(30 + x, 40 + y) != want;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(HistogramTest, BarHeightsTruncateAndAsManyBinsAsPixelsStillDraw) {
  struct Case {
    int w, h;
    std::vector<uint32_t> counts;
  } cases[] = {
      {25, 20, {1, 2, 3}},     // 20/3 x 1 = 6.67 and x 2 = 13.3: 6 and 13 pixels, not rounded up
      {5, 20, {3, 0, 6, 1, 6}},  // one bin a pixel: the width equals the number of bins
      {24, 7, {2, 7, 5}},      // no margin: 24 % 3 = 0
  };
  for (const Case& c : cases) {
    HistogramLayer* l = bars(c.w, c.h, c.counts.data(), uint32_t(c.counts.size()));
    SolidColor* green = SolidColor::withColorIndex(kGreen);
    l->barColor(green);
    green->free();
    smear(kRed);
    l->show();
    EXPECT_EQ(wrongPixels(c.w, c.h, c.counts), 0) << c.w << " x " << c.h;
    l->erase();
  }
}

TEST_F(HistogramTest, TooManyBinsOrNoCountsShowOnlyTheInside) {
  const uint32_t zero[4] = {0, 0, 0, 0}, many[30] = {5, 9};
  struct Case {
    const uint32_t* counts;
    uint32_t bins;
  } cases[] = {{zero, 4}, {many, 30}, {nullptr, 0}};
  for (const Case& c : cases) {
    HistogramLayer* l = bars(25, 20, c.counts, c.bins);
    SolidColor* green = SolidColor::withColorIndex(kGreen);
    l->barColor(green);
    green->free();
    smear(kRed);
    l->show();
    int wrong = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 25; ++x) wrong += at(30 + x, 40 + y) != kInside;
    EXPECT_EQ(wrong, 0) << c.bins;
    l->erase();
  }
}

}  // namespace layertest

}  // namespace
}  // namespace image_layer_test
