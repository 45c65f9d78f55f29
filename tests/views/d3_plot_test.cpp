// The 3-D mesh plot from its configuration to the plot library: the sampling step chosen from the
// window's size, the limit levels and the data range handed over, what a failed call leaves, and
// the configuration's archive round trip.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/archive/ascii_filer.h"
#include "toolkit/graphics/color_map.h"
#include "views/plot_lib_recorder.h"
#include "views/plots/relief/d3_plot_vw.h"
#include "views/relief_plot_fixture.h"

namespace d3_plot_test {
namespace {

using plotrec::Recording;
using relieftest::Limits;

class MeshPlot : public relieftest::ReliefPlot {
 protected:
  D3PlotVw* plot(int w, int h, double peak, double valley, Limits lim = {}) {
    source(w, h, std::vector<int32_t>(size_t(w * h), int32_t(valley)), peak, valley, lim);
    auto* cfg = static_cast<D3PlotVwCfg*>(configFor<D3PlotDC>());
    cfg->colorFit(0);
    return static_cast<D3PlotVw*>(viewOf(cfg));
  }
  D3PlotVwCfg* cfg() const { return static_cast<D3PlotVwCfg*>(cfg_); }
};

TEST_F(MeshPlot, TheStepFollowsTheWindowUnlessTheUserSetsIt) {
  struct Case {
    const char* what;
    int W, H, w, h, step;
    const char* sample;
    const char* init;
  } const cases[] = {
      {"a large map: 1000 / 53 is above the largest step", 600, 400, 1000, 1000, 0, "step 12", "n 83 set 2"},
      {"a map smaller than a column", 600, 400, 40, 30, 0, "step 1", "n 40 set 2"},
      {"a step the user set", 600, 400, 100, 60, 5, "step 5", "n 20 set 2"},
      {"the larger side of a tall layer", 200, 500, 300, 100, 0, "step 6", "n 50 set 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording rec;
    D3PlotVw* v = plot(c.w, c.h, 10, 0);
    cfg()->stepSize(c.step);
    fit(v, c.W, c.H);
    plotrec::log().clear();
    v->draw();
    EXPECT_EQ(Recording::of("tg_sample_data"), std::vector<std::string>{std::string("tg_sample_data ") + c.sample});
    EXPECT_EQ(Recording::of("tg_init_plot_3d"), std::vector<std::string>{std::string("tg_init_plot_3d ") + c.init});
    EXPECT_EQ(Recording::of("tg_do_plot_3d").size(), 1u);
    drop();
  }
  // A layer whose larger side is under 12 pixels has no column to divide by: every point.
  EXPECT_EQ(D3PlotVw::autoStep(11, 8, 1000, 1000), 1);
  EXPECT_EQ(D3PlotVw::autoStep(12, 8, 1000, 1000), 12);
}

TEST_F(MeshPlot, DrawingHandsTheLibraryTheRangeAndTheLimitLevels) {
  struct Case {
    const char* what;
    int mode;
    double peak, valley;
    Limits lim;
    const char* range;
  } const cases[] = {
      {"Limit Lo", 1, 1000, 0, {50}, "z 0..1000 mag 0.5 type 1 axes 1 levels 950 1001"},
      {"Limit Ctr", 2, 99, 0, {40}, "z 0..99 mag 0.5 type 1 axes 1 levels 30 70"},
      {"Limit Hi with nominal + allowance below the limit", 3, 100, 0, {20, 10, 5},
       "z 0..100 mag 0.5 type 1 axes 1 levels -1 15"},
      {"no usable limit is Limit Off", 2, 100, 0, {}, "z 0..100 mag 0.5 type 1 axes 1 levels -1 101"},
      {"Limit Hi with the upper limit below nominal + allowance", 3, 100, 0, {20, 15, 10},
       "z 0..100 mag 0.5 type 1 axes 1 levels -1 20"},
      // (10 + 1 - 0 - 20) shifted right by one is -5, not the -4 of a division.
      {"Limit Ctr wider than the range", 2, 10, 0, {20}, "z 0..10 mag 0.5 type 1 axes 1 levels -5 15"},
      {"a flat map plots with the valley one below the peak", 0, 5, 5, {}, "z 4..5 mag 0.5 type 1 axes 1 levels 3 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording rec;
    D3PlotVw* v = plot(30, 20, c.peak, c.valley, c.lim);
    cfg()->limitMode(c.mode);
    v->draw();
    const auto draw = Recording::of("tg_do_plot_3d");
    ASSERT_EQ(draw.size(), 1u);
    EXPECT_EQ(draw[0], std::string("tg_do_plot_3d rot 30 0 45 ") + c.range);
    EXPECT_GT(v->lastDrawTime(), 0);
    drop();
  }
}

// A plot view starts from the colour map's colours in the library's slots, a table of 2000
// entries, drawing into its memory image, under the window type "Plot Window".
TEST_F(MeshPlot, ANewPlotViewStartsFromItsDefaults) {
  D3PlotVw* v = plot(30, 20, 10, 0);
  const ColorMap* m = ColorMap::current();
  ASSERT_NE(m, nullptr);
  auto at = [m](int16_t named) { return m->colorIndexAt(named); };
  const tg_colors& c = v->plotColors();
  const struct {
    const char* slot;
    int32_t got, want;
  } slots[] = {{"plot background", c.plot_background, at(m->blackIndex())},
               {"window background", c.window_background, at(m->backgroundIndex())},
               {"axes", c.axis_color, at(m->whiteIndex())},
               {"grid", c.grid_color, at(m->lightGreyIndex())},
               {"box", c.box_color, at(m->darkGreyIndex())},
               {"data", c.data_color, at(m->greenIndex())},
               {"fill", c.fill_color, at(m->blackIndex())},
               {"text", c.text_color, at(m->textIndex())},
               {"reserved", c.reserved_color, at(m->redIndex())},
               {"high clip", c.high_clip_color, at(m->redIndex())},
               {"low clip", c.low_clip_color, at(m->redIndex())},
               {"no data", c.no_data_color, at(m->blackIndex())}};
  for (const auto& sl : slots) EXPECT_EQ(sl.got, sl.want) << sl.slot;
  EXPECT_NE(at(m->blackIndex()), at(m->redIndex()));
  EXPECT_EQ(v->colorTable().count, 2000);
  EXPECT_NE(v->colorTable().entries, nullptr);
  EXPECT_EQ(v->useBackingStore(), 1);
  EXPECT_STREQ(v->defaultWindowTypeSTR(), "Plot Window");
  drop();
}

// A new configuration starts from its creation values; with the colour fit on (its default) the
// colour set spans the band between the 0.5 % and 99.5 % heights: here the two values of a map
// that is half 0 and half 100.
TEST_F(MeshPlot, ANewConfigurationFitsTheColoursToTheHeights) {
  std::vector<int32_t> values(100, 0);
  for (size_t i = 50; i < 100; ++i) values[i] = 100;
  source(10, 10, values, 100, 0);
  auto* c = static_cast<D3PlotVwCfg*>(configFor<D3PlotDC>());
  EXPECT_EQ(c->yRotation(), 0);
  EXPECT_EQ(c->plotType(), 1);
  EXPECT_EQ(c->stepSize(), 0);
  EXPECT_EQ(c->axesMode(), 1);
  EXPECT_EQ(c->limitMode(), 0);
  EXPECT_EQ(c->scalesShown(), 0);
  EXPECT_EQ(c->colorFit(), 1);
  Recording rec;
  auto* v = static_cast<D3PlotVw*>(viewOf(c));
  plotrec::log().clear();
  v->draw();
  // The histogram's percentile may land on the upper value's bin edge: the band runs from the low
  // value up to within a bin of the high one.
  const auto made = Recording::of("tg_make_color_table");
  ASSERT_EQ(made.size(), 1u);
  int lo = -1, hi = -1;
  ASSERT_EQ(std::sscanf(made[0].c_str(), "tg_make_color_table set 2 band %d %d", &lo, &hi), 2) << made[0];
  EXPECT_EQ(lo, 0);
  EXPECT_GE(hi, 99);
  EXPECT_LE(hi, 100);
  EXPECT_EQ(Recording::of("tg_do_plot_3d").size(), 1u);
}

TEST_F(MeshPlot, AFailedDrawingIsLoggedAndLeavesThePlotEmpty) {
  {
    Recording rec;
    D3PlotVw* v = plot(30, 20, 10, 0);
    cfg()->verticalMag(1.5);
    v->draw();
    EXPECT_EQ(Recording::of("tg_report_error"), std::vector<std::string>{"tg_report_error tg_do_plot_3d 1003"});
    EXPECT_EQ(v->lastDrawTime(), 0);
    drop();
  }
  Recording rec;
  plotrec::failPlot3d() = 1006;
  D3PlotVw* v = plot(30, 20, 10, 0);
  v->draw();
  EXPECT_TRUE(Recording::of("tg_report_error").empty()) << "the user's abort is no fault";
}

TEST_F(MeshPlot, ConfigurationSurvivesTheArchiveAndClampsWhatItReads) {
  plot(8, 8, 10, 0);
  EXPECT_EQ(cfg()->xRotation(), 30);
  EXPECT_EQ(cfg()->zRotation(), 45);
  EXPECT_EQ(cfg()->verticalMag(), 0.5) << "the cell's default";
  EXPECT_EQ(cfg()->colorSetIndex(), 2);
  cfg()->xRotation(12.5)->yRotation(7)->zRotation(300)->plotType(0)->verticalMag(0.25)->stepSize(7)->axesMode(0);
  cfg()->limitMode(3)->scalesShown(1)->colorFit(0)->colorSetIndex(4);
  rt::AsciiFiler w, r;
  const std::string text = w.archiveText(cfg());
  auto* back = static_cast<D3PlotVwCfg*>(r.readBytes(text));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->xRotation(), 12.5);
  EXPECT_EQ(back->yRotation(), 7);
  EXPECT_EQ(back->zRotation(), 300);
  EXPECT_EQ(back->plotType(), 0);
  EXPECT_EQ(back->verticalMag(), 0.25);
  EXPECT_EQ(back->stepSize(), 7);
  EXPECT_EQ(back->axesMode(), 0);
  EXPECT_EQ(back->limitMode(), 3);
  EXPECT_EQ(back->scalesShown(), 1);
  EXPECT_EQ(back->colorFit(), 0);
  EXPECT_EQ(back->colorSetIndex(), 4);
  rt::AsciiFiler again;
  EXPECT_EQ(again.archiveText(back), text) << "field order kept";
  back->free();
  cfg()->plotType(3)->colorSetIndex(ColorMap::nColorSets());
  rt::AsciiFiler w2, r2;
  auto* clamped = static_cast<D3PlotVwCfg*>(r2.readBytes(w2.archiveText(cfg())));
  ASSERT_NE(clamped, nullptr);
  EXPECT_EQ(clamped->plotType(), 1) << "shown as Mesh";
  EXPECT_EQ(clamped->colorSetIndex(), 0);
  clamped->free();
}

}  // namespace
}  // namespace d3_plot_test
