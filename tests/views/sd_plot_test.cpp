// The solid plot: where the picture goes in the plot buffer (reduced, enlarged or one to one,
// centred, framed without zoom) as handed to the plot library, the colours around it, the oblique
// view, and the configuration's archive round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/archive/ascii_filer.h"
#include "views/plot_lib_recorder.h"
#include "views/plots/fc_plot_vw_internal.h"
#include "views/plots/relief/sd_plot_vw.h"
#include "views/relief_plot_fixture.h"

namespace sd_plot_test {
namespace {

using plotrec::Recording;

// The pixel of a memory image as a colour index (8-bit) or packed RGB (24-bit).
uint32_t pixel(const GraphicBuffer* b, int x, int y) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 8 bits take 8 bytes, 3 of 24 bits take
  // 12.
  const int bpp = b->depth > 8 ? 3 : 1, stride = (b->width * bpp + 3) & ~3;
  // The last row of the image comes first in memory, so y counts down from the top and y = 0 reads
  // the row at height - 1.
  const uint8_t* p = b->data + size_t(b->height - 1 - y) * size_t(stride) + size_t(x) * size_t(bpp);
  // A 24-bit pixel lies as blue, green, red. It is packed as 0xRRGGBB, the form as_pixel() gives
  // for comparison.
  return bpp == 1 ? p[0] : uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint32_t as_pixel(int32_t index, int depth) {
  if (depth <= 8) return uint32_t(index) & 0xFF;
  uint8_t r = 0, g = 0, b = 0;
  gp_getRGB(index, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

class SolidPlot : public relieftest::ReliefPlot {
 protected:
  // The values form a ramp of 50 a column and 20 a row, so the valley is 0 at the first point and
  // the peak is at the last: 64 x 48 gives 63 * 50 + 47 * 20 = 4090. The frame is set before
  // configFor(), which processes the cell over this source.
  SdPlotVw* plot(int w, int h, PT frame) {
    std::vector<int32_t> values(size_t(w * h));
    for (int i = 0; i < w * h; ++i) values[size_t(i)] = (i % w) * 50 + (i / w) * 20;
    source(w, h, std::move(values), (w - 1) * 50 + (h - 1) * 20, 0);
    src_->frame = uint32_t(frame);
    auto* cfg = static_cast<SdPlotVwCfg*>(configFor<SdPlotDC>());
    return static_cast<SdPlotVw*>(viewOf(cfg));
  }
  // Null until plot() has run and again after drop().
  SdPlotVwCfg* cfg() const { return static_cast<SdPlotVwCfg*>(cfg_); }
};

TEST_F(SolidPlot, ThePictureIsScaledByAWholeFactorAndCentred) {
  struct Case {
    const char* what;
    int w, h;
    PT frame;
    // With zoom the data window is fitted instead of the frame: 100 x 80 goes three times into 500
    // x 300, as four times would be 320 high. The 300 x 240 picture then starts at (500 - 300) / 2
    // = 100 and (300 - 240) / 2 = 30.
    int zoom;
    const char* call;
    int x, y, pw, ph;
  } const cases[] = {
      {"a frame larger than the buffer is halved", 64, 48, pt_make(640, 480), 0, "scale -2 at 90 30 zoom 0", 90, 30, 320,
       240},
      {"a zoomed data window is enlarged three times", 100, 80, pt_make(640, 480), 1, "scale 3 at 100 30 zoom 1", 100,
       30, 300, 240},
      {"a frame of the buffer's size is one to one", 50, 30, pt_make(500, 300), 0, "scale 0 at 0 0 zoom 0", 0, 0, 500,
       300},
      {"enlargement stops at 50", 4, 3, pt_make(4, 3), 0, "scale 50 at 150 75 zoom 0", 150, 75, 200, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording rec;
    SdPlotVw* v = plot(c.w, c.h, c.frame);
    cfg()->zoomOn(c.zoom);
    fit(v, 500, 300);
    // Only what draw() itself sends may count for the single call expected below.
    plotrec::log().clear();
    v->draw();
    const auto calls = Recording::of("tg_plot_solid");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].substr(0, calls[0].find(" colours")), std::string("tg_plot_solid ") + c.call);
    EXPECT_EQ(v->plotOrigin(), pt_make(c.x, c.y));
    EXPECT_EQ(v->plotSize(), pt_make(c.pw, c.ph));
    const GraphicBuffer* img = layerOf(v)->imagePtr();
    ASSERT_NE(img, nullptr);
    // A picture at 0 0 has no margin to look at, and x - 1 would lie outside the image.
    if (c.x > 1 && c.y > 1) {
      EXPECT_EQ(pixel(img, 0, 0), as_pixel(fcplot::named(&ColorMap::backgroundIndex), img->depth))
          << "the colour map's background outside the plot";
      const int32_t edge = c.zoom ? fcplot::named(&ColorMap::backgroundIndex) : fcplot::named(&ColorMap::darkGreyIndex);
      EXPECT_EQ(pixel(img, c.x - 1, c.y - 1), as_pixel(edge, img->depth)) << "the frame's edge, without zoom only";
    }
    // The next plot() overwrites the fixture's pointers, so this case's objects are freed first.
    drop();
  }
  // The rules by themselves: the smallest reduction that fits, else the largest enlargement.
  const fcplot::PictureFit tall = fcplot::fit_picture(100, 1000, 500, 300);
  // The height decides: 1000 / 3 is still above 300, while 1000 / 4 = 250 fits. A reduction is
  // coded as a negative factor.
  EXPECT_EQ(tall.zoomCode, -4);
  EXPECT_EQ(tall.size, pt_make(25, 250));
}

TEST_F(SolidPlot, TheObliqueViewFillsTheBufferAndNoDataShowsTheInsideColour) {
  Recording rec;
  SdPlotVw* v = plot(40, 30, pt_make(40, 30));
  cfg()->plotType(1);
  fit(v, 200, 150);
  plotrec::log().clear();
  v->draw();
  ASSERT_EQ(Recording::of("tg_plot_solid_oblique").size(), 1u);
  EXPECT_TRUE(Recording::of("tg_plot_solid").empty());
  const GraphicBuffer* img = layerOf(v)->imagePtr();
  EXPECT_EQ(pixel(img, 0, 0), as_pixel(fcplot::named(&ColorMap::blackIndex), img->depth));
  // Without valid data: the layer's inside colour, nothing drawn.
  cell_->dataSource(nullptr);
  cell_->process();
  ASSERT_EQ(cell_->dataValid(), 0);
  plotrec::log().clear();
  v->draw();
  EXPECT_TRUE(plotrec::log().empty());
  // The middle of the 200 x 150 layer, so a picture left from the first draw would show here.
  EXPECT_EQ(pixel(img, 100, 75), as_pixel(layerOf(v)->insideColorIndex(), img->depth));
}

TEST_F(SolidPlot, ConfigurationSurvivesTheArchiveAndClampsItsColourSet) {
  plot(4, 4, 0);
  EXPECT_EQ(cfg()->colorSetIndex(), 1) << "the cell's default";
  // Each value differs from what a default-built configuration would need to pass by luck only for
  // the colour set, whose default is 1.
  cfg()->colorSetIndex(3)->plotType(1)->zoomOn(1);
  rt::AsciiFiler w, r;
  const std::string text = w.archiveText(cfg());
  auto* back = static_cast<SdPlotVwCfg*>(r.readBytes(text));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->colorSetIndex(), 3);
  EXPECT_EQ(back->plotType(), 1);
  EXPECT_EQ(back->zoomOn(), 1);
  rt::AsciiFiler again;
  // Comparing whole texts also covers fields that have no check of their own above.
  EXPECT_EQ(again.archiveText(back), text) << "field order kept";
  back->free();
  cfg()->colorSetIndex(ColorMap::nColorSets() + 2);
  rt::AsciiFiler w2, r2;
  auto* clamped = static_cast<SdPlotVwCfg*>(r2.readBytes(w2.archiveText(cfg())));
  ASSERT_NE(clamped, nullptr);
  // An index past the last set comes back as 0, neither the last set nor the cell's default of 1.
  EXPECT_EQ(clamped->colorSetIndex(), 0);
  clamped->free();
}

}  // namespace
}  // namespace sd_plot_test
