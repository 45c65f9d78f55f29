// The control chart from a numeric result's measurement memory to the view's range, limits and
// legend: sigma limits against numpy (mean and the standard deviation with ddof=1), the ±10 %
// margins, fixed limits (swapped, one-sided), the tick-label rule, the panel's limit-mode button
// and its Set and Reset, and the legend printed without reading any number text as a format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/capture_printf.h"
#include "model/startup/startup_options.h"
#include "plot_cells/cc_plot_cells.h"
#include "plots/gplatform_hooks.h"
#include "results/numeric/num_dc.h"
#include "results/stub_cells.h"
#include "runtime/class.h"
#include "support/temp_dir.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "views/plot_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "test_data.h"
#include "views/golden_picture.h"
#include "views/plots/cc_plot_vw.h"

namespace cc_plot_test {
namespace {

using namespace layertest;
constexpr double kEmpty = HUGE_VAL;

// numpy's answer to an expression over the list v, as numbers.
std::vector<double> numpy(const std::vector<double>& values, const std::string& expr) {
  TempDir tmp;
  std::ostringstream list;
  list.precision(17);
  for (double v : values) {
    if (v == kEmpty)
      list << "np.nan,";
    else
      list << v << ",";
  }
  const std::string out = (tmp / "out.txt");
  const std::string cmd = "/usr/bin/python3 -c \"import numpy as np; v = np.array([" + list.str() +
                          "]); v = v[~np.isnan(v)]; print(' '.join(repr(float(x)) for x in np.atleast_1d(" + expr +
                          ")))\" > " + out;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  std::vector<double> got;
  for (double d; in >> d;) got.push_back(d);
  return got;
}

class ControlChart : public plottest::Drawing<LayerFixture> {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    colours();
  }
  void TearDown() override {
    drop();
    model_->free();
    Drawing::TearDown();
  }
  void drop() {
    if (view_) {
      view_->deleteControlPanel();
      view_->removeFromBackLayer();
      view_->free();
    }
    if (cfg_) cfg_->free();
    if (result_) result_->free();
    view_ = nullptr, cfg_ = nullptr, result_ = nullptr, chart_ = nullptr;
  }
  // A chart of the stored values (kEmpty: a slot without a measurement) in the given mode.
  CCPlotVw* chart(const std::vector<double>& values, int32_t mode, int W = 300, int H = 200) {
    drop();
    result_ = NumDC::masterModelOptions(NumDC::staticClass(), model_, 6);
    result_->labelSTR("Sag");
    for (size_t i = 0; i < values.size(); ++i) {
      result_->number(values[i]);
      result_->accumulate(int32_t(i), 0);
    }
    chart_ = static_cast<CCPlotDC*>(result_->createControlChartDC());
    EXPECT_NE(chart_, nullptr);
    chart_->process();
    cfg_ = static_cast<CCPlotVwCfg*>(Config::createInterfaceFor(chart_->configClass(), chart_, nullptr));
    cfg_->cLineMode(mode);
    cfg_->origin(uint32_t(pt_make(0, 0)));
    view_ = static_cast<CCPlotVw*>(PlotVw::createViewOf(cfg_->normalViewClass(), cfg_, nullptr));
    view_->attachTo(root);
    const PT inner = view_->plotLayer()->extent(), outer = view_->extent();
    view_->extent(pt_make(pt_x(outer) - pt_x(inner) + W, pt_y(outer) - pt_y(inner) + H));
    view_->show();
    view_->draw();
    return view_;
  }
  CCCntrlPnl* panel() {
    view_->createControlPanel();
    auto* p = static_cast<CCCntrlPnl*>(view_->controlPanel());
    p->attachTo(root);
    p->outsideOrigin(pt_make(0, 0));
    p->show();
    view_->setParamObject();
    return p;
  }
  StubModel* model_ = rt::make<StubModel>();
  NumDC* result_ = nullptr;
  CCPlotDC* chart_ = nullptr;
  CCPlotVwCfg* cfg_ = nullptr;
  CCPlotVw* view_ = nullptr;
};

TEST_F(ControlChart, SigmaLimitsAndMarginsMatchNumpy) {
  const std::vector<std::vector<double>> sets = {
      {1, 2, 3}, {4.1, 5.3, 3.9, 6.2, 5.0, kEmpty, 4.4, 5.8}, {-120.5, -80.25, -99.0, -101.75}};
  for (const auto& values : sets) {
    const std::vector<double> want = numpy(values, "[v.mean(), v.std(ddof=1), v.max() - v.min(), v.min(), v.max()]");
    ASSERT_EQ(want.size(), 5u);
    const double mean = want[0], sd = want[1], range = want[2], lo = want[3], hi = want[4];
    for (int32_t k : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(values.size()) + " values, mode " + std::to_string(k));
      CCPlotVw* v = chart(values, k);
      ASSERT_EQ(v->plotDataValid(), 1);
      const double ucl = mean + k * sd, lcl = mean - k * sd;
      EXPECT_NEAR(v->upperControlLimit(), ucl, 1e-9 * std::max(1.0, std::fabs(ucl)));
      EXPECT_NEAR(v->lowerControlLimit(), lcl, 1e-9 * std::max(1.0, std::fabs(lcl)));
      // The range takes the values with 10 % of their range either side, and the limits with 10 %
      // of their distance.
      EXPECT_NEAR(v->yAxisMax(), std::max(hi + 0.1 * range, ucl + 0.1 * (ucl - lcl)), 1e-9 * std::max(1.0, std::fabs(hi)));
      EXPECT_NEAR(v->yAxisMin(), std::min(lo - 0.1 * range, lcl - 0.1 * (ucl - lcl)), 1e-9 * std::max(1.0, std::fabs(lo)));
      EXPECT_EQ(v->xAxisMin(), 1.0);
      EXPECT_EQ(v->xAxisMax(), double(values.size()));
      EXPECT_EQ(v->titleText(), "UCL = +" + std::to_string(k) + " sigma  LCL = -" + std::to_string(k) + " sigma");
      EXPECT_NEAR(v->baselinePlotted(), mean, 1e-9 * std::max(1.0, std::fabs(mean))) << "the centre line";
    }
  }
  // The three-slot memory of the edge case: mean 2, deviation 1, UCL 3, LCL 1, range 0.8 .. 3.2.
  CCPlotVw* v = chart({1, 2, 3}, 1);
  EXPECT_DOUBLE_EQ(v->upperControlLimit(), 3);
  EXPECT_DOUBLE_EQ(v->lowerControlLimit(), 1);
  EXPECT_NEAR(v->yAxisMin(), 0.8, 1e-12);
  EXPECT_NEAR(v->yAxisMax(), 3.2, 1e-12);
  // A gap: the empty slot is a point without a value.
  v = chart({1, kEmpty, 3}, 0);
  ASSERT_EQ(v->vectorCltn().size(), 1u);
  EXPECT_EQ(v->vectorCltn()[0].items[1].y, D2PlotDC::kNoValue);
  EXPECT_EQ(v->vectorCltn()[0].items[2].x, 3.0f);
}

TEST_F(ControlChart, EqualValuesFixedLimitsAndTheLegend) {
  struct Row {
    const char* what;
    std::vector<double> values;
    int32_t mode;
    int set1, set2;  // the y record's UCL and LCL entries
    double ucl, lcl;
    double yMin, yMax, wantUcl, wantLcl;
    const char* legend;
  } rows[] = {
      {"equal values", {5, 5, 5}, 3, 0, 0, 0, 0, 4.5, 5.5, kEmpty, kEmpty, ""},
      {"equal zeros", {0, 0}, 2, 0, 0, 0, 0, -0.1, 0.1, kEmpty, kEmpty, ""},
      {"no limits", {1, 2, 3}, 0, 0, 0, 0, 0, 0.8, 3.2, kEmpty, kEmpty, ""},
      // Fixed, the wrong way round: swapped, and 10 % of their distance beyond them.
      {"fixed swapped", {1, 2, 3}, 4, 1, 1, 1, 5, 0.6, 5.4, 5, 1, "UCL = 5  LCL = 1"},
      // Only a UCL: the lower end comes from the mean, not a limit.
      {"fixed UCL", {1, 2, 3}, 4, 1, 0, 10, 0, 0.8, 11, 10, kEmpty, "UCL = 10"},
      {"fixed LCL", {1, 2, 3}, 4, 0, 1, 0, -10, -11, 3.2, kEmpty, -10, "LCL = -10"},
      // A lone limit far off: the other end is the mean, 10 % of the limit's size beyond it.
      {"fixed far UCL", {1, 2, 3}, 4, 1, 0, 30, 0, -1, 33, 30, kEmpty, "UCL = 30"},
      {"fixed far LCL", {1, 2, 3}, 4, 0, 1, 0, -30, -33, 5, kEmpty, -30, "LCL = -30"},
      {"fixed none", {1, 2, 3}, 4, 0, 0, 0, 0, 0.8, 3.2, kEmpty, kEmpty, ""},
      // Equal fixed limits: 10 % of the limit's size beyond it.
      {"fixed equal", {1, 2, 3}, 4, 1, 1, 10, 10, 0.8, 11, 10, 10, "UCL = 10  LCL = 10"},
      {"fixed equal below", {1, 2, 3}, 4, 1, 1, -10, -10, -11, 3.2, -10, -10, "UCL = -10  LCL = -10"},
      {"equal negatives", {-5, -5}, 1, 0, 0, 0, 0, -5.5, -4.5, kEmpty, kEmpty, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    drop();
    CCPlotVw* v = chart(r.values, r.mode);
    cfg_->yFsVals(fsValsInfo{0, {r.set1, r.ucl}, {r.set2, r.lcl}});
    v->draw();
    EXPECT_NEAR(v->yAxisMin(), r.yMin, 1e-9);
    EXPECT_NEAR(v->yAxisMax(), r.yMax, 1e-9);
    EXPECT_EQ(v->upperControlLimit(), r.wantUcl);
    EXPECT_EQ(v->lowerControlLimit(), r.wantLcl);
    // The legend's numbers in the y tick format.
    const std::string t = v->titleText();
    double a = 0, b = 0;
    if (std::string(r.legend).rfind("UCL", 0) == 0) {
      ASSERT_EQ(std::sscanf(t.c_str(), "UCL = %lf", &a), 1) << t;
      EXPECT_NEAR(a, r.wantUcl, 1e-6);
    }
    if (std::string(r.legend).find("LCL") != std::string::npos) {
      ASSERT_EQ(std::sscanf(t.c_str() + t.find("LCL"), "LCL = %lf", &b), 1) << t;
      EXPECT_NEAR(b, r.wantLcl, 1e-6);
    }
    if (!*r.legend) {
      EXPECT_EQ(t, "");
    }
  }
  // The user's y limits upside down, or meeting once the margins are added (values 0 and 10: a
  // margin of 1, so 3 + 1 = 5 - 1), leave no range: the view falls back to -1 .. 1 and logs why.
  for (const auto& [values, lo, hi] : {std::tuple{std::vector<double>{1, 2, 3}, 5.0, 1.0},
                                       std::tuple{std::vector<double>{0, 10}, 5.0, 3.0}}) {
    CCPlotVw* v = chart(values, 0);
    chart_->yAxisMin(lo);
    chart_->yAxisMax(hi);
    CapturePrintf cap;
    v->draw();
    EXPECT_EQ(v->yAxisMin(), -1.0);
    EXPECT_EQ(v->yAxisMax(), 1.0);
    EXPECT_NE(cap.text().find("CCPlotVw: ymax = "), std::string::npos) << cap.text();
    EXPECT_NE(cap.text().find("  ymin = "), std::string::npos) << cap.text();
  }
  // The numbers are printed one by one in a plain number format: a format that is none prints
  // them with "%g", and no text is ever read as a format.
  EXPECT_EQ(CCPlotVw::legend(4, 1.5, 0.25, 1, "%9.2f"), "UCL = 1.50  LCL = 0.25");
  EXPECT_EQ(CCPlotVw::legend(4, 1.5, 0.25, 1, "%s%s%n"), "UCL = 1.5  LCL = 0.25");
  EXPECT_EQ(CCPlotVw::legend(2, 1, 0, 0, "%9.2f"), "") << "sigma limits need a range";
}

TEST_F(ControlChart, TickLabelsFallOnWholeMeasurements) {
  struct Row {
    int32_t tickType, points, ticks;
    const char* format;
  } rows[] = {{1, 9, 5, "%0.0f"}, {1, 11, 5, "%0.1f"}, {2, 11, 5, "%0.0f"}, {1, 7, 7, "%0.0f"}, {0, 8, 7, "%0.1f"}};
  for (const Row& r : rows)
    EXPECT_STREQ(CCPlotVw::xTickFormatFor(r.tickType, r.points, r.ticks), r.format) << r.points << " " << r.ticks;
  // The tick counts by the plot area's height to its width: above 1, below 0.6, between.
  const struct {
    int W, H, xTicks, yTicks;
  } areas[] = {{300, 300, 5, 7}, {300, 303, 3, 7}, {300, 180, 5, 7}, {300, 177, 5, 5}};
  for (const auto& a : areas) {
    CCPlotVw* v = chart({1, 2, 3}, 3, a.W, a.H);
    EXPECT_EQ(v->xMajorTicks(), a.xTicks) << a.H;
    EXPECT_EQ(v->yMajorTicks(), a.yTicks) << a.H;
  }
  CCPlotVw* v = chart({4}, 3);
  EXPECT_EQ(v->xAxisMax(), 2.0) << "one slot spans 1 .. 2";
  v = chart({4, 5, 6, 5, 4, 5, 6, 5, 4}, 3, 300, 200);
  EXPECT_STREQ(v->xTickFormat(), "%0.0f");
}

// A new configuration limits at 3 sigma with no precision chosen; a precision given in minutes or
// seconds of arc is kept with one place more, in any other unit as given.
TEST_F(ControlChart, NewChartsAndPrecisionsInTheirUnits) {
  chart({1, 2, 3}, 3);
  auto* fresh = static_cast<CCPlotVwCfg*>(Config::createInterfaceFor(chart_->configClass(), chart_, nullptr));
  EXPECT_EQ(fresh->cLineMode(), 3);
  EXPECT_EQ(fresh->yPrec(), 26u);
  fresh->free();
  const int32_t own = chart_->internalYUnits();
  ASSERT_TRUE(own < 30 || own > 33) << own;
  const struct {
    int32_t units, kept;
  } rows[] = {{own, 3}, {30, 3}, {31, 4}, {32, 4}, {33, 3}};
  for (const auto& r : rows) {
    chart_->internalYPrecInUnits(3, r.units);
    EXPECT_EQ(chart_->internalYPrec(), r.kept) << r.units;
  }
}

TEST_F(ControlChart, PanelStepsTheLimitModeAndSetsIt) {
  CCPlotVw* v = chart({1, 2, 3}, 3);
  EXPECT_EQ(cfg_->yPrec(), uint32_t(view_->yPrecShown())) << "the shown precision is written back";
  EXPECT_LT(view_->yPrecShown(), 26u);
  CCCntrlPnl* p = panel();
  EXPECT_STREQ(p->button(D2CntrlPnl::kSuperPV)->str(), "3 Sigma CLs");
  EXPECT_EQ(p->button(D2CntrlPnl::kSuperPV)->activated(), 1);
  EXPECT_STREQ(p->yFirstField()->getLabel1STR(), "  UCL  ");
  EXPECT_STREQ(p->ySecondField()->getLabel1STR(), "  LCL  ");
  struct Step {
    int32_t from, down, to;
    const char* text;
  } steps[] = {{0, 1, 4, "Fixed CLs"}, {4, 0, 0, "No CLs"}, {3, 0, 4, "Fixed CLs"}, {4, 1, 3, "3 Sigma CLs"},
               {1, 0, 2, "2 Sigma CLs"}};
  for (const Step& s : steps) {
    p->cLineMode(s.from);
    p->changeCLineMode(s.down);
    EXPECT_EQ(p->cLineMode(), s.to);
    EXPECT_STREQ(p->button(D2CntrlPnl::kSuperPV)->str(), s.text);
    EXPECT_EQ(v->cLineMode(), s.to) << "the view redraws with the working mode";
  }
  EXPECT_EQ(cfg_->cLineMode(), 3) << "until Set";
  // The panel's layout: as wide as the y read-out with 5 either side, every button 122 x 25.
  EXPECT_EQ(pt_x(p->extent()), p->yReadout()->outsideWidth() + 10);
  for (int b : {0, 1, 2, 7, 8, 9}) {
    EXPECT_EQ(pt_x(p->button(b)->outsideExtent()), 122) << b;
    EXPECT_EQ(pt_y(p->button(b)->outsideExtent()), 25) << b;
  }
  // The y record stays Max/Min: a right click on the UCL field does not step it.
  p->yFirstField()->rightButtonDown();
  EXPECT_EQ(p->yFsVals()->mode, 0);
  EXPECT_STREQ(p->yFirstField()->getLabel1STR(), "  UCL  ");
  static_cast<StringLayer*>(p->yFirstField()->value())->assignSTR("2.5");
  p->saveChanges();
  EXPECT_EQ(cfg_->cLineMode(), 2);
  EXPECT_EQ(cfg_->yFsVals()->first.set, 1);
  EXPECT_DOUBLE_EQ(cfg_->yFsVals()->first.value, 2.5);
  cfg_->cLineMode(4);
  p->reset();
  EXPECT_STREQ(p->button(D2CntrlPnl::kSuperPV)->str(), "Fixed CLs");
  v->draw();
  EXPECT_DOUBLE_EQ(v->upperControlLimit(), 2.5);
}

// A control chart draws its values as they are: a limit typed while its configuration names a log
// scale is kept, negative or 0, and the chart draws it.
TEST_F(ControlChart, ALimitTypedUnderALogScaleIsKept) {
  CCPlotVw* v = chart({-3, -2, -1}, 4);
  CCCntrlPnl* p = panel();
  p->axisScaleType(2, 1);
  static_cast<StringLayer*>(p->yFirstField()->value())->assignSTR("0");
  static_cast<StringLayer*>(p->ySecondField()->value())->assignSTR("-4");
  EXPECT_EQ(p->yFsVals()->first.set, 1);
  EXPECT_DOUBLE_EQ(p->yFsVals()->first.value, 0);
  EXPECT_EQ(p->yFsVals()->second.set, 1);
  EXPECT_DOUBLE_EQ(p->yFsVals()->second.value, -4);
  v->draw();
  EXPECT_DOUBLE_EQ(v->upperControlLimit(), 0);
  EXPECT_DOUBLE_EQ(v->lowerControlLimit(), -4);
}

// The golden picture of tools/control_chart_golden.py, drawn by PIL from numpy's mean and
// standard deviation and the plot layout: inside the plot area the trace, the centre line and
// the two-sigma limits lie where the formulas put them, the solid trace and centre line along
// their whole length.
TEST_F(ControlChart, MatchesTheGoldenPicture) {
  constexpr int W = 240, H = 160;
  ClassPicture golden;
  ASSERT_TRUE(read_class_picture(std::string(ts_test_data_dir()) + "/plots/control_chart_golden.pgm", &golden));
  ASSERT_EQ(golden.width, W);
  ASSERT_EQ(golden.height, H);
  enum { kOutside, kArea, kTrace, kLines };
  CCPlotVw* v = chart({4.1, 5.3, 3.9, 6.2, 5.0, 4.4, 5.8, 5.1}, 2, W, H);
  ASSERT_EQ(v->plotDataValid(), 1);
  const GraphicBuffer* b = v->plotLayer()->imagePtr();
  ASSERT_EQ(b->width, W);
  ASSERT_EQ(b->height, H);
  auto at = [&](int x, int y) {
    const int bpp = b->depth == 24 ? 3 : 1, stride = (b->width * bpp + 3) & ~3;
    const uint8_t* p = b->data + size_t(y) * size_t(stride) + size_t(x) * size_t(bpp);
    return bpp == 1 ? uint32_t(p[0]) : uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  auto rgb = [&](int32_t index) {
    if (b->depth != 24) return uint32_t(index);
    uint8_t r = 0, g = 0, bl = 0;
    gp_getRGB(index, &r, &g, &bl);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | bl;
  };
  // The plot area's colour is what most of the area shows.
  std::map<uint32_t, int> seen;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (golden.at(x, y) == kArea) ++seen[at(x, y)];
  ASSERT_FALSE(seen.empty());
  uint32_t area = seen.begin()->first;
  for (const auto& [c, n] : seen)
    if (n > seen[area]) area = c;
  const uint32_t trace = rgb(v->vectorColor(0)), white = rgb(colours_->colorIndexAt(colours_->whiteIndex()));
  const ClassOf ours = [&](int x, int y) {
    const uint32_t c = at(x, y);
    return c == area ? int(kArea) : c == trace ? int(kTrace) : c == white ? int(kLines) : -1;
  };
  // Inside the plot area, a pixel clear of its edges, where the frame and ticks are drawn.
  const ClassMatch m = match_classes(ours, golden, 4, [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (x + dx < 0 || y + dy < 0 || x + dx >= W || y + dy >= H || golden.at(x + dx, y + dy) == kOutside)
          return false;
    return true;
  });
  EXPECT_EQ(m.strangers, 0) << "only the area, the trace and the lines inside the plot area";
  for (int k : {kArea, kTrace, kLines}) {
    SCOPED_TRACE(k);
    ASSERT_GT(m.drawn[k], 0);
    EXPECT_GE(m.drawnMatched[k], m.drawn[k] * 98 / 100) << m.drawnMatched[k] << " of " << m.drawn[k];
  }
  EXPECT_GE(m.goldenMatched[kTrace], m.golden[kTrace] * 97 / 100) << m.goldenMatched[kTrace] << " of " << m.golden[kTrace];
  // The centre line is solid and the limits dashed: more than half of the three lines is drawn.
  EXPECT_GE(m.goldenMatched[kLines], m.golden[kLines] / 2) << m.goldenMatched[kLines] << " of " << m.golden[kLines];
}

}  // namespace
}  // namespace cc_plot_test
