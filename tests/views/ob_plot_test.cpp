// The oblique plot from its configuration to the plot library: what a drawing hands over (z range
// after the full-scale settings, limit levels, the colour-fit band against numpy's percentiles,
// axis texts) read from a recorder in the library's place, what a failed call leaves, and the
// configuration's archive round trip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "results/unit_converters/un_cvtr.h"
#include "runtime/archive/ascii_filer.h"
#include "support/temp_dir.h"
#include "views/plot_lib_recorder.h"
#include "views/plots/relief/ob_plot_vw.h"
#include "views/relief_plot_fixture.h"

namespace ob_plot_test {
namespace {

using plotrec::Recording;
using relieftest::Limits;

class ObliquePlot : public relieftest::ReliefPlot {
 protected:
  // An empty values list becomes w * h points, all at the valley cut to a whole number. Peak and
  // valley are handed over apart from the points, so a case can claim a range its flat data
  // doesn't have. The colour fit is switched off here; a test that needs the band turns it on
  // after this call and before draw().
  ObPlotVw* plot(double peak, double valley, Limits lim = {}, std::vector<int32_t> values = {}, int w = 20, int h = 10) {
    if (values.empty()) values.assign(size_t(w * h), int32_t(valley));
    source(w, h, std::move(values), peak, valley, lim);
    auto* cfg = static_cast<ObPlotVwCfg*>(configFor<ObPlotDC>());
    cfg->colorFit(0);
    return static_cast<ObPlotVw*>(viewOf(cfg));
  }
  // The static_cast holds only while the fixture's configuration was made for ObPlotDC, as plot()
  // and the converter test do.
  ObPlotVwCfg* cfg() const { return static_cast<ObPlotVwCfg*>(cfg_); }
};

TEST_F(ObliquePlot, DrawingHandsTheLibraryTheRangeAndTheLimitLevels) {
  // In the rows, mode 1 with limit 50 and peak 1000 gives a lower level of 1000 - 50 = 950. Mode 2
  // centres 40 on 49.5, and the ends 29.5 and 69.5 are expected as 30 and 70. Mode 3 counts up
  // from the valley: 10 + 5 = 15, below the limit of 20. A bound that no limit sets lies one
  // outside the data, such as -1 or 1001.
  struct Case {
    const char* what;
    int mode;
    double peak, valley;
    Limits lim;
    // A pair number, then two entries of a set flag and a value. Pair 1 with centre 50 and range
    // 40 gives 50 - 20 = 30 to 50 + 20 = 70. Pair 3 with the minimum alone adds the data's span of
    // 100 to 10, hence 110.
    fsValsInfo fs;
    // Null skips this check, as in the full-scale rows, which pin the z range of the drawing call
    // alone.
    const char* init;  // what tg_init_plot_oblique is given
    const char* zRange;
  } const cases[] = {
      {"Limit Lo paints deeper than the limit below the peak", 1, 1000, 0, {50}, {},
       "sets 2 0 data 0..1000 levels 950 1001 / 950 1001", "z 0..1000"},
      {"Limit Ctr centres a band of the limit's width", 2, 99, 0, {40}, {},
       "sets 2 0 data 0..99 levels 30 70 / 30 70", "z 0..99"},
      {"nominal + allowance below the upper limit is the limit", 3, 100, 0, {20, 10, 5}, {},
       "sets 2 0 data 0..100 levels -1 15 / -1 15", "z 0..100"},
      {"nominal + allowance alone", 1, 100, 0, {HUGE_VAL, 10, 5}, {},
       "sets 2 0 data 0..100 levels 85 101 / 85 101", "z 0..100"},
      {"no usable limit is Limit Off", 1, 100, 0, {HUGE_VAL, 10}, {},
       "sets 2 0 data 0..100 levels -1 101 / -1 101", "z 0..100"},
      {"Limit Off", 0, 1000, 0, {50}, {}, "sets 2 0 data 0..1000 levels -1 1001 / -1 1001", "z 0..1000"},
      {"valley and peak truncating alike raise the upper bound", 0, 5.7, 5.2, {}, {},
       "sets 2 0 data 5..6 levels 4 7 / 4 7", "z 5..6"},
      {"pair 0, maximum alone", 0, 100, 0, {}, {0, {1, 60}, {0, 0}}, nullptr, "z 0..60"},
      {"pair 0, both", 0, 100, 0, {}, {0, {1, 60}, {1, 20}}, nullptr, "z 20..60"},
      {"pair 1, centre and range", 0, 100, 0, {}, {1, {1, 50}, {1, 40}}, nullptr, "z 30..70"},
      {"pair 1, range alone about the data's centre", 0, 100, 0, {}, {1, {0, 0}, {1, 40}}, nullptr, "z 30..70"},
      {"pair 2, maximum and range", 0, 100, 0, {}, {2, {1, 80}, {1, 20}}, nullptr, "z 60..80"},
      {"pair 3, minimum and range", 0, 100, 0, {}, {3, {1, 10}, {1, 30}}, nullptr, "z 10..40"},
      {"pair 3, minimum alone keeps the span", 0, 100, 0, {}, {3, {1, 10}, {0, 0}}, nullptr, "z 10..110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row opens its own recording, since the checks below expect exactly one set-up and one
    // drawing call.
    Recording rec;
    ObPlotVw* v = plot(c.peak, c.valley, c.lim);
    cfg()->limitMode(c.mode)->zFsVals(&c.fs);
    v->draw();
    const auto init = Recording::of("tg_init_plot_oblique"), draw = Recording::of("tg_do_plot_oblique");
    // The size checks are ASSERTs because init[0] and draw[0] are indexed right after them.
    ASSERT_EQ(init.size(), 1u);
    ASSERT_EQ(draw.size(), 1u);
    if (c.init) { EXPECT_EQ(init[0], std::string("tg_init_plot_oblique ") + c.init); }
    // Cutting at " x " leaves the call's name and z range, so the axis extents and texts that
    // follow don't matter here.
    EXPECT_EQ(draw[0].substr(0, draw[0].find(" x ")), std::string("tg_do_plot_oblique ") + c.zRange);
    EXPECT_TRUE(Recording::of("tg_report_error").empty());
    drop();
  }
}

// The view hears of its cell's converters only while its window is active; one the application
// frees while the window is inactive is forgotten all the same, and the window active again
// draws without it.
TEST_F(ObliquePlot, AConverterFreedWhileTheWindowIsInactiveIsForgotten) {
  auto* lateral = rt::make<LnUnCvtr>();
  source(20, 10, std::vector<int32_t>(200, 0), 10, 0);
  auto* v = static_cast<ObPlotVw*>(viewOf(configFor<ObPlotDC>(lateral)));
  // The converter may have no dependents list at all, so the pointer is tested before the lookup.
  auto hears = [&] { return lateral->dependents() && lateral->dependents()->contains(v); };
  ASSERT_TRUE(hears());
  cfg()->changed(rt::sel<"deactivate">);
  ASSERT_FALSE(hears());
  // The test owns the converter and frees it between the two notifications. hears() reads through
  // it and must not be called after this line.
  lateral->free();
  cfg()->changed(rt::sel<"activate">);
  Recording rec;
  v->draw();
  EXPECT_EQ(Recording::of("tg_do_plot_oblique").size(), 1u);
  EXPECT_TRUE(Recording::of("tg_report_error").empty());
}

TEST_F(ObliquePlot, AxisTextsAreTheCellsAbbreviationsCutToNine) {
  Recording rec;
  ObPlotVw* v = plot(10, 0);
  // Ten letters, one over the cut: both lateral axes must show "abcdefghi", while the two-letter z
  // text passes whole.
  cell_->xyLabelAbbrev("abcdefghij");
  cell_->zLabelAbbrev("nm");
  cfg()->plotType(4)->axesMode(3);
  v->draw();
  const auto draw = Recording::of("tg_do_plot_oblique");
  ASSERT_EQ(draw.size(), 1u);
  // The source gives no frame: y counts down from a frame height of 0.
  EXPECT_NE(draw[0].find("x 0..20 y -10..0"), std::string::npos) << draw[0];
  EXPECT_NE(draw[0].find("units 'abcdefghi' 'abcdefghi' 'nm' type 4 axes 3"), std::string::npos) << draw[0];
}

// The 0.5 % and 99.5 % levels of the heights, by numpy over the valid points.
std::vector<double> numpy_band(const std::vector<int32_t>& values) {
  TempDir tmp;
  // The stream is a temporary, closed at the end of this statement, so the points are on disk
  // before Python opens the file.
  std::ofstream(tmp / "v.i32", std::ios::binary)
      .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
  // Points equal to 0x7FFFFFF8 are dropped before the statistics. The output order fixes the
  // result's indices: 0 and 1 are the band, 2 the minimum, 3 the maximum.
  const std::string cmd = "/usr/bin/python3 -c \"import numpy as np; v=np.fromfile('" + (tmp / "v.i32") +
                          "', dtype='<i4'); v=v[v!=0x7FFFFFF8]; print(np.percentile(v,0.5), np.percentile(v,99.5), "
                          "v.min(), v.max())\" > " + (tmp / "out.txt");
  // A failed command fails the test but doesn't stop it; with no output to read, the four results
  // stay 0.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(tmp / "out.txt");
  std::vector<double> r(4);
  for (double& x : r) in >> x;
  return r;
}

TEST_F(ObliquePlot, ColourFitSpansTheCentralNinetyNinePercent) {
  // Points closer together than a histogram bin, so that any reading of a percentile agrees.
  std::mt19937 gen(7);
  std::uniform_int_distribution<int32_t> d(-12000, 12000);
  std::vector<int32_t> values(200 * 200);
  for (auto& x : values) x = d(gen);
  // Every 17th point becomes invalid. Counted as a height, that value would lie far above the
  // 12000 maximum and pull the upper percentile with it.
  for (size_t i = 3; i < values.size(); i += 17) values[i] = 0x7FFFFFF8;
  const std::vector<double> np = numpy_band(values);
  Recording rec;
  ObPlotVw* v = plot(np[3], np[2], {}, values, 200, 200);
  cfg()->colorFit(1);
  v->draw();
  const auto band = Recording::of("tg_make_color_table");
  ASSERT_EQ(band.size(), 1u);
  int set = 0, lo = 0, hi = 0;
  ASSERT_EQ(std::sscanf(band[0].c_str(), "tg_make_color_table set %d band %d %d", &set, &lo, &hi), 3);
  // The tolerance is one ten-thousandth of the range plus 1, as the band is read in whole numbers:
  // for a range near 24000, about 2.4 + 1 = 3.4.
  const double bin = (np[3] - np[2]) / 10000.0 + 1;
  EXPECT_NEAR(lo, np[0], bin);
  EXPECT_NEAR(hi, np[1], bin);
  EXPECT_EQ(Recording::of("tg_do_plot_oblique").size(), 1u);
}

TEST_F(ObliquePlot, AFailedCallIsLoggedUnderItsNameAndLeavesThePlotErased) {
  {
    // Nothing valid to make a histogram of: no drawing, the failure under the set-up's name.
    Recording rec;
    // Peak and valley still say 10 and 0; it is the points that are all invalid, and the colour
    // fit that needs them.
    ObPlotVw* v = plot(10, 0, {}, std::vector<int32_t>(200, 0x7FFFFFF8));
    cfg()->colorFit(1);
    v->draw();
    EXPECT_TRUE(Recording::of("tg_do_plot_oblique").empty());
    const auto err = Recording::of("tg_report_error");
    ASSERT_EQ(err.size(), 1u);
    // rfind with position 0 matches at the start only, so the error code after the name is left
    // open.
    EXPECT_EQ(err[0].rfind("tg_report_error tg_init_plot_oblique ", 0), 0u) << err[0];
    drop();
  }
  {
    // Two failing set-up calls: the report names the first one's code, not a mix of the two.
    Recording rec;
    // The recorder's set-up call now fails with 1001, while the all-invalid points make the
    // histogram fail with a code of its own.
    plotrec::failObliqueInit() = 1001;
    ObPlotVw* v = plot(10, 0, {}, std::vector<int32_t>(200, 0x7FFFFFF8));
    cfg()->colorFit(1);
    v->draw();
    plotrec::failObliqueInit() = 0;
    const auto hist = Recording::of("mt_hist_percentile_range");
    ASSERT_EQ(hist.size(), 1u);
    // The record ends in the call's result, 0 being success. Without this check the 1001 below
    // could pass with just one failure having happened.
    EXPECT_NE(hist[0], "mt_hist_percentile_range 0") << "the histogram fails too";
    EXPECT_EQ(Recording::of("tg_report_error"), std::vector<std::string>{"tg_report_error tg_init_plot_oblique 1001"});
    EXPECT_TRUE(Recording::of("tg_do_plot_oblique").empty());
    drop();
  }
  // Both codes leave the plot undrawn, but 1003 is reported once and 1006 not at all.
  struct Case {
    int code;
    size_t reports;
  } const cases[] = {{1003, 1}, {1006, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Recording rec;
    plotrec::failOblique() = c.code;
    ObPlotVw* v = plot(10, 0);
    v->draw();
    const auto err = Recording::of("tg_report_error");
    ASSERT_EQ(err.size(), c.reports);
    if (c.reports) { EXPECT_EQ(err[0], "tg_report_error tg_do_plot_oblique " + std::to_string(c.code)); }
    EXPECT_EQ(v->lastDrawTime(), 0) << "a failed drawing is no drawing";
    drop();
  }
}

TEST_F(ObliquePlot, ConfigurationSurvivesTheArchiveAndClampsBothColourSets) {
  plot(10, 0);
  EXPECT_EQ(cfg()->plotType(), 1);
  EXPECT_EQ(cfg()->axesMode(), 1);
  EXPECT_EQ(cfg()->colorSetIndex(), 2) << "the cell's default";
  fsValsInfo fs{3, {1, 2.5}, {1, 7}};
  // Each value differs from the default checked above where there is one, so a field lost in the
  // archive can't pass by falling back to it.
  cfg()->plotType(3)->axesMode(2)->limitMode(2)->colorFit(0)->colorSetIndex(4)->colorSetIndex2(3)->zFsVals(&fs);
  rt::AsciiFiler w, r;
  const std::string text = w.archiveText(cfg());
  auto* back = static_cast<ObPlotVwCfg*>(r.readBytes(text));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->plotType(), 3);
  EXPECT_EQ(back->axesMode(), 2);
  EXPECT_EQ(back->limitMode(), 2);
  EXPECT_EQ(back->colorFit(), 0);
  EXPECT_EQ(back->colorSetIndex(), 4);
  EXPECT_EQ(back->colorSetIndex2(), 3);
  EXPECT_EQ(back->zFsVals()->mode, 3);
  EXPECT_EQ(back->zFsVals()->first.value, 2.5);
  EXPECT_EQ(back->zFsVals()->second.set, 1);
  rt::AsciiFiler again;
  // Archiving the copy again must give the same text, which also covers fields that aren't
  // compared one by one.
  EXPECT_EQ(again.archiveText(back), text) << "field order kept";
  back->free();
  const int32_t sets = ColorMap::nColorSets();
  // Indices run from 0 to sets - 1, so sets is the first one out of range and sets + 3 lies
  // further out. Both come back as 0, not as the last valid index.
  cfg()->colorSetIndex(sets)->colorSetIndex2(sets + 3);
  rt::AsciiFiler w2, r2;
  auto* clamped = static_cast<ObPlotVwCfg*>(r2.readBytes(w2.archiveText(cfg())));
  ASSERT_NE(clamped, nullptr);
  EXPECT_EQ(clamped->colorSetIndex(), 0);
  EXPECT_EQ(clamped->colorSetIndex2(), 0);
  clamped->free();
}

}  // namespace
}  // namespace ob_plot_test
