// The profile plot cell over a real profile cell: the abscissa of each slice geometry against its
// definition (the distance from the first point, the crosshair's axis coordinate from the user's
// origin, the distance along a polyline, the angle round a circle ending at 2 pi), no-data points
// kept as gaps, the y range from the profile cell unless fixed, and the MTF profiles' frequency
// scale and normalisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cells/profiles/profile_cell.h"
#include "cells/profiles/slice_plot_cells.h"
#include "cells/stub_source.h"
#include "core/record_alloc.h"
#include "analysis/wavelength_tuning/mtf_map.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "model/startup/abort_check.h"
#include "support/counting_alloc.h"
#include "support/rt_errors.h"
#include "toolkit/geometry/pt_pair.h"

// The map's peak/valley result group: its three number cells, plain objects that keep dependents.
class PvGroupStub : public rt::Object {
  TS_OBJECT(PvGroupStub)
 public:
  rt::Object* peak() const { return cells_[0]; }
  rt::Object* valley() const { return cells_[1]; }
  rt::Object* pv() const { return cells_[2]; }
  rt::Object* cells_[3] = {rt::make<rt::OrdCltn>(), rt::make<rt::OrdCltn>(), rt::make<rt::OrdCltn>()};
};
TS_CLASS(PvGroupStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("peakNumDC", peak),
         TS_OP("valleyNumDC", valley), TS_OP("pvNumDC", pv));

// The MTF map as its profile cell's source: a map, the cutoffs and the record, and the peak/valley
// group when one is given.
class MtfMapStub : public StubSource {
  TS_OBJECT(MtfMapStub)
 public:
  double cutoffFreqSpatial() const { return spatial_; }
  double cutoffFreqAngular() const { return angular_; }
  void* mtfInfoRecord() { return &info_; }
  rt::Object* pvGroup() const { return group_; }
  double spatial_ = HUGE_VAL, angular_ = HUGE_VAL;
  mtfInfo info_{};
  rt::Object* group_ = nullptr;
};
TS_CLASS(MtfMapStub, StubSource, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("cutoffFreqSpatial", cutoffFreqSpatial), TS_OP("cutoffFreqAngular", cutoffFreqAngular),
         TS_OP("mtfInfo", mtfInfoRecord), TS_OP("peakvalDC", pvGroup));

// A profile cell that used the spline filter: it keeps, beside each filtered profile, the profile
// as it was, here the filtered one raised by a given height.
class SplineSlcDC : public SlcDC {
  TS_OBJECT(SplineSlcDC)
 public:
  SplineSlcDC() = default;
  explicit SplineSlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  void keepOriginals(int32_t rise) {
    gauss_ = 2;
    for (const slice* s : slices_) {
      auto* o = new slice{};
      o->count = s->count;
      if (dm_alloc_slice(o)) std::abort();
      for (int k = 0; k < s->count; ++k) {
        o->items[k] = s->items[k];
        if (o->items[k].z < kNoDataMin) o->items[k].z += rise;
      }
      originals_.push_back(o);
    }
  }
};
TS_CLASS(SplineSlcDC, SlcDC, TS_SLCDC_DESC, rt::Archivable::no, TS_FIELDS());

namespace {


constexpr float kNone = D2PlotDC::kNoValue;

PtPair* seg(int x1, int y1, int x2, int y2) { return PtPair::newPt1Pt2(nullptr, pt_make(x1, y1), pt_make(x2, y2)); }

struct SlicePlots : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  StubModel* model = rt::make<StubModel>();
  MtfMapStub* source = rt::make<MtfMapStub>();
  SlcDC* cell = SlcDC::masterModelNew(nullptr, model);
  datamat map{};
  SlicePlots() {
    dm_init_data(&map);
    map.window = {0, 0, 200, 200};
    if (dm_alloc_data(&map)) std::abort();
    for (int i = 0; i < 200 * 200; ++i) map.matrix[i] = 10 * (i % 200) + (i / 200);
    source->map_ = &map;
    cell->dataSource(source);
  }
  ~SlicePlots() override {
    cell->freeChildren();
    cell->free();
    source->free();
    model->free();
    dm_free_data(&map);
  }
  void define(std::initializer_list<rt::Object*> defs, int mode) {
    auto* list = rt::make<rt::OrdCltn>();
    for (rt::Object* d : defs) list->add(d);
    cell->sliceDefsModeWidthLengthUpdate(list, mode, 0, 0, 0);
    for (uint32_t i = 0; i < list->size(); ++i)
      if (list->at(int(i))->isKindOf(rt::OrdCltn::staticClass())) static_cast<rt::OrdCltn*>(list->at(int(i)))->freeContents();
    list->freeContents();
    list->free();
    cell->process();
  }
  SlcPlotDC* plotOf(int32_t xUnits) {
    auto* p = static_cast<SlcPlotDC*>(ProfilePlotDC::made(SlcPlotDC::staticClass(), model, xUnits, nullptr, 102, nullptr));
    cell->addChild(p);
    p->dataSource(cell);
    return p;
  }
};

// The reference abscissa of point k of profile i, from the points' coordinates alone.
using Rule = double (*)(const slice* s, int k, const std::vector<PT>& corners);

double from_first(const slice* s, int k, const std::vector<PT>&) {
  return std::hypot(double(s->items[k].x) - s->items[0].x, double(s->items[k].y) - s->items[0].y);
}

double along(const slice* s, int k, const std::vector<PT>& corners) {
  // Completed segments, then the distance from the corner the point's segment starts at.
  double done = 0;
  size_t c = 0;
  for (int j = 1; j <= k; ++j)
    if (c + 1 < corners.size() && s->items[j - 1].x == pt_x(corners[c + 1]) && s->items[j - 1].y == pt_y(corners[c + 1])) {
      done += std::hypot(double(pt_x(corners[c + 1])) - pt_x(corners[c]), double(pt_y(corners[c + 1])) - pt_y(corners[c]));
      ++c;
    }
  return done + std::hypot(double(s->items[k].x) - pt_x(corners[c]), double(s->items[k].y) - pt_y(corners[c]));
}

}  // namespace

TEST_F(SlicePlots, TheAbscissaFollowsTheSliceGeometry) {
  SlcPlotDC* plot = plotOf(101);
  // Offsets just below and just above a half, in x and in y: each rounds to the nearest pixel.
  const double low_x[2] = {40.4, 60.6}, high_x[2] = {40.6, 60.4};
  auto* poly = rt::make<rt::OrdCltn>();
  poly->add(seg(10, 10, 40, 10));
  poly->add(seg(40, 10, 40, 30));
  poly->add(seg(40, 30, 20, 50));
  const std::vector<PT> corners = {pt_make(10, 10), pt_make(40, 10), pt_make(40, 30), pt_make(20, 50)};
  const struct {
    const char* what;
    int mode;
    std::vector<rt::Object*> defs;
    const double* offset;
  } cases[] = {
      {"line: distance from the first point", 1, {seg(20, 30, 150, 90)}, nullptr},
      {"crosshair with an offset: x and y from the origin", 11, {seg(0, 50, 199, 50), seg(30, 0, 30, 199)}, low_x},
      {"crosshair, the offset's other halves", 11, {seg(0, 50, 199, 50), seg(30, 0, 30, 199)}, high_x},
      {"crosshair without an offset: the distance rule", 11, {seg(0, 50, 199, 50)}, nullptr},
      {"polyline: distance along it", 12, {poly}, nullptr},
  };
  for (const auto& k : cases) {
    cell->setCoordOffset(k.offset);
    auto* defs = rt::make<rt::OrdCltn>();
    for (rt::Object* d : k.defs) defs->add(d);
    cell->sliceDefsModeWidthLengthUpdate(defs, k.mode, 0, 0, 0);
    for (uint32_t i = 0; i < defs->size(); ++i)
      if (defs->at(int(i))->isKindOf(rt::OrdCltn::staticClass())) static_cast<rt::OrdCltn*>(defs->at(int(i)))->freeContents();
    defs->freeContents();
    defs->free();
    cell->process();
    ASSERT_EQ(cell->dataValid(), 1) << k.what;
    plot->process();
    ASSERT_EQ(plot->dataValid(), 1) << k.what;
    ASSERT_EQ(plot->vectorCltn().size(), size_t(cell->sliceCount())) << k.what;
    for (int32_t i = 0; i < cell->sliceCount(); ++i) {
      const slice* s = cell->sliceAt(i);
      const flt_pnt2_ary& v = plot->vectorCltn()[size_t(i)];
      ASSERT_EQ(v.count, s->count) << k.what;
      for (int j = 0; j < s->count; ++j) {
        double want;
        if (k.mode == 11 && k.offset)
          want = s->items[0].y == s->items[s->count - 1].y ? s->items[j].x - std::round(k.offset[0])
                                                           : s->items[j].y - std::round(k.offset[1]);
        else if (k.mode == 12)
          want = along(s, j, corners);
        else
          want = from_first(s, j, corners);
        ASSERT_NEAR(v.items[j].x, want, 1e-3) << k.what << " profile " << i << " point " << j;
        ASSERT_EQ(v.items[j].y, float(s->items[j].z)) << k.what;
      }
    }
    EXPECT_DOUBLE_EQ(plot->yAxisMin(), cell->overallValley()) << k.what;
    EXPECT_DOUBLE_EQ(plot->yAxisMax(), cell->overallPeak()) << k.what;
  }
}

TEST_F(SlicePlots, ACircleInRadiansEndsAt2PiAndGapsStayGaps) {
  SlcPlotDC* plot = plotOf(36);
  EXPECT_STREQ(plot->xLabel(), "Angle");
  map.matrix[100 * 200 + 112] = kNoData;  // the circle's first point (angle 0, right of the centre)
  define({seg(100, 100, 111, 100)}, 4);
  ASSERT_EQ(cell->dataValid(), 1);
  plot->process();
  ASSERT_EQ(plot->dataValid(), 1);
  const flt_pnt2_ary& v = plot->vectorCltn()[0];
  const slice* s = cell->sliceAt(0);
  ASSERT_GT(v.count, 10);
  EXPECT_EQ(v.items[0].x, 0.0f);
  EXPECT_EQ(v.items[v.count - 1].x, 6.2831855f);
  EXPECT_EQ(v.items[0].y, kNone) << "no data keeps its abscissa and has no value";
  const double last = from_first(s, s->count - 1, {});
  for (int j = 1; j < v.count; ++j) EXPECT_NEAR(v.items[j].x, from_first(s, j, {}) * 2 * M_PI / last, 1e-4) << j;
}

TEST_F(SlicePlots, FixedLimitsStayAndTheSplineBranchAlwaysSetsThem) {
  SlcPlotDC* plot = plotOf(101);
  plot->yAxisMin(-5.0);
  define({seg(20, 30, 150, 90)}, 1);
  plot->process();
  EXPECT_DOUBLE_EQ(plot->yAxisMin(), -5.0);
  EXPECT_DOUBLE_EQ(plot->yAxisMax(), cell->overallPeak());
  // The spline background asked for but no spline filter used: the ordinary branch, one trace.
  plot->splineBackground(1);
  EXPECT_EQ(plot->vectorCltn().size(), 1u);
  EXPECT_EQ(plot->isLinear(), cell->linear());
  EXPECT_EQ(plot->normalizeXAxis(), 0);
}

// The plot keeps the map's three peak/valley results computed while anyone watches it: the first
// dependent registers it with all three, and only the last one to go unregisters it.
TEST_F(SlicePlots, ThePeakValleyResultsAreWatchedWhileThePlotHasDependents) {
  auto* group = rt::make<PvGroupStub>();
  source->group_ = group;
  SlcPlotDC* plot = plotOf(101);
  auto registered = [&] {
    int n = 0;
    for (rt::Object* c : group->cells_) n += c->dependents() && c->dependents()->contains(plot);
    return n;
  };
  rt::Object* first = rt::make<rt::OrdCltn>();
  rt::Object* second = rt::make<rt::OrdCltn>();
  EXPECT_EQ(registered(), 0);
  static_cast<rt::Object*>(plot)->addDependent(first);
  EXPECT_EQ(registered(), 3);
  static_cast<rt::Object*>(plot)->addDependent(second);
  static_cast<rt::Object*>(plot)->removeDependent(first);
  EXPECT_EQ(registered(), 3) << "one dependent is left";
  static_cast<rt::Object*>(plot)->removeDependent(second);
  EXPECT_EQ(registered(), 0) << "the last one has gone";
  first->free();
  second->free();
  source->group_ = nullptr;
  cell->freeChildren();
  for (rt::Object* c : group->cells_) c->free();
  group->free();
}

// A profile cell that answers no peak/valley group: the plot reports "no peakvalDC" as an object
// error and still takes the view as its dependent, so the view hears of new profiles.
TEST_F(SlicePlots, APlotWithoutThePeakValleyGroupSaysSo) {
  source->group_ = nullptr;
  SlcPlotDC* plot = plotOf(101);
  rt::Object* view = rt::make<rt::OrdCltn>();
  {
    RtErrors errors;
    static_cast<rt::Object*>(plot)->addDependent(view);
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"no peakvalDC"});
  }
  EXPECT_TRUE(plot->dependents() && plot->dependents()->contains(view));
  static_cast<rt::Object*>(plot)->removeDependent(view);
  view->free();
  cell->freeChildren();
}

// A source that kept its profiles from before the spline filter, with the spline background asked
// for: the filtered profile and the original, and a range over both whatever the user fixed; the
// background not asked for, the ordinary plot of the filtered profiles.
TEST_F(SlicePlots, TheSplineBackgroundShowsBothCurvesAndTheirWholeRange) {
  auto* spline = static_cast<SplineSlcDC*>(SlcDC::masterModelNew(SplineSlcDC::staticClass(), model));
  spline->dataSource(source);
  auto* list = rt::make<rt::OrdCltn>();
  list->add(seg(20, 30, 150, 90));
  spline->sliceDefsModeWidthLengthUpdate(list, 1, 0, 0, 0);
  list->freeContents();
  list->free();
  spline->process();
  ASSERT_EQ(spline->dataValid(), 1);
  spline->keepOriginals(1000);
  auto* plot = static_cast<SlcPlotDC*>(ProfilePlotDC::made(SlcPlotDC::staticClass(), model, 101, nullptr, 102, nullptr));
  spline->addChild(plot);
  plot->dataSource(spline);
  plot->yAxisMin(-5.0)->yAxisMax(7.0);
  plot->process();
  ASSERT_EQ(plot->dataValid(), 1);
  EXPECT_EQ(plot->vectorCltn().size(), 1u) << "no background asked for";
  EXPECT_EQ(plot->yAxisMin(), -5.0);
  plot->splineBackground(1);
  ASSERT_EQ(plot->dataValid(), 1);
  ASSERT_EQ(plot->vectorCltn().size(), 2u);
  EXPECT_EQ(plot->gaussFilter(), 2);
  const slice* filtered = spline->sliceAt(0);
  const slice* original = spline->originalSliceCltn()[0];
  int32_t lo = kNoDataMin, hi = -kNoDataMin;
  for (const slice* s : {filtered, original})
    for (int k = 0; k < s->count; ++k)
      if (s->items[k].z < kNoDataMin) lo = std::min(lo, s->items[k].z), hi = std::max(hi, s->items[k].z);
  EXPECT_EQ(plot->yAxisMin(), double(lo)) << "the fixed limits give way to the two curves";
  EXPECT_EQ(plot->yAxisMax(), double(hi));
  for (int v = 0; v < 2; ++v) {
    const slice* s = v == 0 ? filtered : original;
    const flt_pnt2_ary& c = plot->vectorCltn()[size_t(v)];
    ASSERT_EQ(c.count, s->count) << v;
    for (int k = 0; k < s->count; ++k) {
      EXPECT_NEAR(c.items[k].x, from_first(s, k, {}), 1e-4) << v << " " << k;
      EXPECT_EQ(c.items[k].y, s->items[k].z < kNoDataMin ? float(s->items[k].z) : kNone) << v << " " << k;
    }
  }
  spline->freeChildren();
  spline->free();
}

TEST_F(SlicePlots, MtfProfilesInFrequencyNormalisedToZeroFrequency) {
  define({seg(100, 100, 130, 100)}, 1);
  auto* mtf = static_cast<MtfSlcPlotDC*>(D2PlotDC::masterModelPlot(MtfSlcPlotDC::staticClass(), model));
  cell->addChild(mtf);
  mtf->dataSource(cell);
  EXPECT_STREQ(mtf->identSTR(), "D_MTF_PROF_PLOT");
  EXPECT_EQ(mtf->defaultExtent(), uint32_t(pt_make(450, 400)));
  const struct {
    double spatial, angular, step;
    const char *label, *abbrev;
  } cases[] = {{64, HUGE_VAL, 2, "Spatial Frequency (1/mm)", "1/mm"},
               {HUGE_VAL, 16, 0.5, "Angular Frequency (1/mrad)", "1/mrad"},
               {HUGE_VAL, HUGE_VAL, 1.0 / 32, "", ""}};
  source->info_.zero_frequency = 2000;
  for (const auto& k : cases) {
    source->spatial_ = k.spatial, source->angular_ = k.angular;
    mtf->process();
    ASSERT_EQ(mtf->dataValid(), 1);
    const flt_pnt2_ary& v = mtf->vectorCltn()[0];
    const slice* s = cell->sliceAt(0);
    for (int j = 0; j < v.count; ++j) {
      EXPECT_NEAR(v.items[j].x, from_first(s, j, {}) * k.step, 1e-4);
      EXPECT_NEAR(v.items[j].y, s->items[j].z / 2000.0, 1e-5);
    }
    EXPECT_DOUBLE_EQ(mtf->xAxisMin(), 0);
    EXPECT_NEAR(mtf->xAxisMax(), 30 * k.step, 1e-4);
    EXPECT_DOUBLE_EQ(mtf->yAxisMax(), 1);
    EXPECT_STREQ(mtf->xLabelNow(), k.label);
    EXPECT_STREQ(mtf->xLabelAbbrevNow(), k.abbrev);
  }
}

// A profile whose vector cannot be sized is the plot cell's object error: no error number for the
// application, no abort of the running sequence, and the next request draws it.
TEST_F(SlicePlots, AVectorThatCannotBeSizedIsTheCellsObjectError) {
  define({seg(20, 30, 150, 90)}, 1);
  ASSERT_EQ(cell->dataValid(), 1);
  const struct {
    const char* what;
    const rt::Class* cls;
  } cases[] = {{"profile plot", SlcPlotDC::staticClass()},
               {"polar plot", PolarPlotDC::staticClass()},
               {"MTF profile plot", MtfSlcPlotDC::staticClass()}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    userAbortFlag = 0;
    auto* plot = static_cast<D2PlotDC*>(ProfilePlotDC::made(k.cls, model, 101, nullptr, 102, nullptr));
    cell->addChild(plot);
    plot->dataSource(cell);
    RtErrors errors;
    {
      CountingAllocator failing;
      failing.fail_after(0);
      plot->requestData();
    }
    EXPECT_EQ(plot->dataValid(), 0);
    EXPECT_EQ(errors.messages(), std::vector<std::string>{" Out of memory. "});
    EXPECT_EQ(userAbortFlag, 0);
    plot->requestData();
    EXPECT_EQ(plot->dataValid(), 1);
  }
  userAbortFlag = 0;
}
