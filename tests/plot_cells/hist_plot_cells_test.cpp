// The histogram and distribution plot cells against numpy/scipy references
// (tools/hist_plot_reference.py): bins, counts, normal and cumulative curves, limits; the limits
// a user fixed; buffers kept across refreshes; failures reported and the plot left empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/kernels/material_probability.h"
#include "analysis/texture/statistics/material_ratio.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/result_records.h"
#include "model/startup/abort_check.h"
#include "plot_cells/distr_plot_cells.h"
#include "plot_cells/hist_plot_cells.h"
#include "runtime/class.h"
#include "support/rt_errors.h"
#include "core/hooks.h"
#include "plot_cells_support.h"

namespace hist_plot_cells_test {

namespace {

// Reads the reference file on the first call and keeps it for the rest of the run. The table is
// const from then on, so the references that expected() returns stay valid in each test.
const RefTable& table() {
  static const RefTable t = read_reference("hist_reference.txt");
  return t;
}
// A missing key is recorded as a test failure and gives an empty list, so the key has to exist
// before a test indexes an element such as [0].
const std::vector<double>& expected(const std::string& key) { return ref_values(table(), key); }
// Asks without recording a failure, for references that some cases don't have.
bool has(const std::string& key) { return table().count(key) != 0; }

using HistCells = PlotCellsTest;

// A typed vector holding the values as type code `type`.
typed_vec* typed(const std::vector<double>& v, uint32_t type) {
  // The caller owns the vector and releases it with typed_vec_free.
  typed_vec* t = typed_vec_new(int64_t(v.size()), type);
  for (size_t i = 0; i < v.size(); ++i) {
    // The cast has to match the element size that typed_vec_new chose for the type code. A code
    // without its own case is written as doubles, as 9 is here, so a new narrower type needs a
    // case or the writes run past its elements.
    switch (type) {
      case 0: static_cast<int8_t*>(t->data)[i] = int8_t(v[i]); break;
      case 1: static_cast<uint8_t*>(t->data)[i] = uint8_t(v[i]); break;
      case 3: static_cast<uint16_t*>(t->data)[i] = uint16_t(v[i]); break;
      case 8: static_cast<float*>(t->data)[i] = float(v[i]); break;
      default: static_cast<double*>(t->data)[i] = v[i]; break;
    }
  }
  return t;
}

}  // namespace

TEST_F(HistCells, TypedArraysAsNumpyBinsThem) {
  const struct {
    const char* name;
    uint32_t type;
    int32_t bins;
    bool flagged;
  } cases[] = {{"int8_0to9", 0, 50, false},
               {"u16_flagged", 3, 37, true},
               {"float_three", 8, 10, false},
               {"float_normal", 8, 25, false},
               {"double_normal", 9, 30, false}};
  for (const auto& k : cases) {
    typed_vec* v = typed(expected(std::string(k.name) + ".in"), k.type);
    v->flag = k.flagged ? 1 : 0;  // the no-value element of type 3 is 65535
    auto* c = make<MultiHistPlotDC>();
    // The cell is handed the vector's own pointer, so the vector is freed after the comparisons
    // and not straight after process().
    c->arrayPtr(v)->nBins(k.bins);
    c->process();
    EXPECT_EQ(c->dataValid(), 1) << k.name;
    EXPECT_EQ(c->plotType(), 2);
    expect_curve(c->vectorCltn()[0], expected(std::string(k.name) + ".x"), expected(std::string(k.name) + ".y"), k.name);
    expect_limits(c, expected(std::string(k.name) + ".lim"), k.name);
    typed_vec_free(v);
  }
}

TEST_F(HistCells, TypedArrayEdges) {
  // Unsigned bytes all 255 have no usable element: every bin 0, the range kept. A bin count of 0
  // or 1 keeps the bins. No array at all is reported.
  typed_vec* v = typed({255, 255, 255}, 1);
  auto* c = make<MultiHistPlotDC>();
  // The 8 is kept through the two calls after it; 1 and 0 change nothing.
  c->nBins(8)->nBins(1)->nBins(0);
  // An assertion that stops the test, because the loop below reads eight items. It also shows that
  // the bins exist before any process().
  ASSERT_EQ(c->vectorCltn()[0].count, 8);
  c->arrayPtr(v)->process();
  EXPECT_EQ(c->dataValid(), 1);
  for (int32_t j = 0; j < 8; ++j) EXPECT_EQ(c->vectorCltn()[0].items[j].y, 0.0f);
  EXPECT_EQ(c->histMin(), 0.0);
  EXPECT_EQ(c->histMax(), 0.0);
  typed_vec_free(v);

  auto* none = make<MultiHistPlotDC>();
  none->process();
  EXPECT_EQ(none->dataValid(), 0);
  // The number arrives through the model's tberrNum:, which stores the last one it was given.
  EXPECT_EQ(model->err_, ERR_CANT_CALCULATE);
  // The flag is global and stays raised for the rest of this test; the fixture clears it before
  // and after each test.
  EXPECT_EQ(userAbortFlag, 1);

  // Equal doubles: a tenth of the value either side, all in the middle bin.
  typed_vec* same = typed({4.0, 4.0, 4.0}, 9);
  auto* eq = make<MultiHistPlotDC>();
  // An odd bin count puts the value inside a bin and not on an edge: the range is 4.0 -/+ 0.4, so
  // 4.0 lies at 0.4 / 0.8 * 11 = 5.5, in bin 5.
  eq->arrayPtr(same)->nBins(11);
  eq->process();
  ASSERT_EQ(eq->dataValid(), 1);
  EXPECT_DOUBLE_EQ(eq->histMin(), 3.6);
  EXPECT_DOUBLE_EQ(eq->histMax(), 4.4);
  EXPECT_EQ(eq->vectorCltn()[0].items[5].y, 3.0f);
  typed_vec_free(same);
}

TEST_F(HistCells, MapHistogramWithNormalAndCumulativeCurves) {
  for (const char* name : {"map_narrow", "map_wide"}) {
    const std::string k = name;
    const std::vector<double>& m = expected(k + ".map");
    // The reference list holds width, height and then the levels row by row, which is why the
    // values start at element 2.
    const int32_t w = int32_t(m[0]), h = int32_t(m[1]);
    std::vector<int32_t> values(m.begin() + 2, m.end());
    std::vector<int32_t*> rows(static_cast<size_t>(h));
    // The row pointers point into values, so the map can be read both as one block and by row. The
    // vector must not be resized after this.
    for (int32_t r = 0; r < h; ++r) rows[size_t(r)] = values.data() + size_t(r) * w;
    datamat map{w * h, {0, 0, int16_t(w), int16_t(h)}, values.data(), rows.data()};
    // The source keeps just the address, so the map, its rows and its values have to outlive both
    // process() calls.
    source->record_ = &map;
    // The range leaves out the no-data codes, 0x7FFFFFF8 and above. One of them counted in would
    // push the peak to about two thousand million and squeeze the real levels into one bin.
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int32_t v : values)
      if (v < 0x7FFFFFF8) lo = std::min(lo, v), hi = std::max(hi, v);
    source->pv_.peak = hi;
    source->pv_.valley = lo;
    auto* c = make<HistPlotDC>(102);
    c->histogramBins(int32_t(expected(k + ".bins")[0]));
    c->process();
    // Stops here on failure, since the curves below are dereferenced.
    ASSERT_EQ(c->dataValid(), 1) << name;
    expect_curve(c->vectorCltn()[0], expected(k + ".x"), expected(k + ".y"), k);
    expect_curve(*c->overlayVector(), expected(k + ".x"), expected(k + ".ovl"), k + " normal curve");
    // The normal curve is compared on the histogram's own x values, while the cumulative curve has
    // an x list of its own.
    expect_curve(*c->distrVector(), expected(k + ".cum_x"), expected(k + ".cum_y"), k + " cumulative");
    expect_limits(c, expected(k + ".lim"), k);
    // A refresh with the same sizes reuses every buffer.
    const void* before[3] = {c->vectorCltn()[0].items, c->overlayVector()->items, c->distrVector()->items};
    c->process();
    EXPECT_EQ(before[0], c->vectorCltn()[0].items);
    EXPECT_EQ(before[1], c->overlayVector()->items);
    EXPECT_EQ(before[2], c->distrVector()->items);
  }
}

TEST_F(HistCells, MapBinCountFollowsTheLevels) {
  // peak - valley + 1 levels against requested bins -> bins used.
  const struct {
    int32_t levels, requested, bins;
  } cases[] = {{40, 63, 39}, {40, 12, 12}, {16, 63, 15}, {14, 63, 14}, {200, 0, 63}};
  // With 63 bins requested, 40 levels give 39 and 16 give 15, one fewer than the levels, yet 14
  // levels give 14. A request below the levels, 12 of 40, is used as it is, and a request of 0
  // ends with 63.
  for (const auto& k : cases) {
    std::vector<int32_t> values(size_t(k.levels));
    // Each level occurs once, from 100 up, so valley and peak set below agree with the data.
    for (int32_t i = 0; i < k.levels; ++i) values[size_t(i)] = 100 + i;
    // The map has one row, so the address of a single row pointer serves as its row table.
    int32_t* row = values.data();
    datamat map{k.levels, {0, 0, int16_t(k.levels), 1}, values.data(), &row};
    source->record_ = &map;
    source->pv_.valley = 100;
    source->pv_.peak = 100 + k.levels - 1;
    auto* c = make<HistPlotDC>();
    c->histogramBins(k.requested)->xAxisMin(-5);  // a fixed limit stays
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->vectorCltn()[0].count, k.bins) << k.levels << " levels, " << k.requested << " bins";
    EXPECT_EQ(c->xAxisMin(), -5.0);
    // The upper limit was not fixed and follows the data: 40 levels from 100 end at 139.
    EXPECT_EQ(c->xAxisMax(), 100.0 + k.levels - 1);
  }
}

TEST_F(HistCells, CumulativeCurveOfEqualBinsMeetsEachLevel) {
  std::vector<int32_t> counts(100, 7);
  std::vector<float> xs(100);
  for (int i = 0; i < 100; ++i) xs[size_t(i)] = float(i);
  // Starts zeroed, so cumulative_curve gets the points itself. The same record goes to both calls
  // and is released once at the end.
  flt_pnt2_ary curve{};
  ASSERT_EQ(cumulative_curve(counts.data(), xs.data(), 100, &curve), 0);
  ASSERT_EQ(curve.count, 100);
  // The counts add up to 700, and the first ten make 70, so the curve stands at 70 / 700 = 0.1 in
  // item 9 and at 1 in the last.
  EXPECT_FLOAT_EQ(curve.items[9].y, 0.1f);
  EXPECT_FLOAT_EQ(curve.items[99].y, 1.0f);
  std::vector<int32_t> zero(5, 0);
  // A total of zero leaves nothing to divide by. The call still returns 0, and it sets the count
  // to 0 so that the 100 points of the curve before are not taken for a result.
  ASSERT_EQ(cumulative_curve(zero.data(), xs.data(), 5, &curve), 0);
  EXPECT_EQ(curve.count, 0);
  dm_free_flt_pnt2_ary(&curve);
}

namespace {

// These three stand in for dm_alloc, dm_realloc and dm_calloc and always fail. Each needs the
// signature of the hook it replaces.
void* no_memory(size_t) { return nullptr; }
void* no_memory_again(void*, size_t) { return nullptr; }
void* no_memory_cleared(size_t, size_t) { return nullptr; }

}  // namespace

TEST_F(HistCells, ValueListsAsNumpyBinsThem) {
  for (const char* name : {"ary_normal", "ary_fives", "ary_zeros"}) {
    const std::string k = name;
    const std::vector<double>& in = expected(k + ".in");
    // The record borrows the shared reference list, and the const_cast holds only as long as the
    // cell does not write to it: a change would reach the later tests through table().
    dbl_ary values{int32_t(in.size()), int32_t(in.size()), const_cast<double*>(in.data())};
    auto* c = make<AryHistPlotDC>();
    c->nBins(int32_t(expected(k + ".bins")[0]))->dataPtr(&values);
    c->process();
    ASSERT_EQ(c->dataValid(), 1) << name;
    expect_curve(c->vectorCltn()[0], expected(k + ".x"), expected(k + ".y"), k);
    // The normal curve is compared for the lists that have a reference for it.
    if (has(k + ".ovl")) expect_curve(*c->overlayVector(), expected(k + ".x"), expected(k + ".ovl"), k + " normal curve");
    expect_limits(c, expected(k + ".lim"), k);
  }
  // No stored value: invalid, nothing reported. Y units are refused, the cell keeps none.
  double none[2] = {HUGE_VAL, HUGE_VAL};
  dbl_ary empty{2, 2, none};
  auto* c = make<AryHistPlotDC>();
  c->dataPtr(&empty);
  {
    // Collects the refusal's error for this scope alone, so that process() runs outside it.
    RtErrors refused;
    c->yUnitsConverter(102, source);
  }
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  // Differs from the typed-array histogram without an array, which reports ERR_CANT_CALCULATE.
  EXPECT_EQ(model->err_, 0);
  EXPECT_EQ(c->internalYUnits(), 0);
  EXPECT_EQ(c->yUnitsConverter(), nullptr);
}

// A histogram cell's own failures are object errors with the system's texts: y units given to a
// value-list histogram, and bins or curves that cannot be allocated; the cell keeps what it had.
TEST_F(HistCells, RefusalsAndAllocationFailuresAreObjectErrors) {
  RtErrors errors;
  auto* ary = make<AryHistPlotDC>();
  ary->yUnitsConverter(102, source);
  EXPECT_EQ(errors.messages(), std::vector<std::string>{"y units not allowed"});
  auto* multi = make<MultiHistPlotDC>();
  // Gets real bins while allocation still works, so the later request for 4000 has to ask for more
  // memory.
  multi->nBins(8);
  // The hooks are global, so the real ones are saved here and have to be put back before the test
  // ends.
  const dm_alloc_fn a = dm_alloc;
  const dm_realloc_fn r = dm_realloc;
  const dm_calloc_fn c = dm_calloc;
  // All three are replaced together, so the request fails whichever of them the cell uses. Nothing
  // between here and the restore may leave the test early.
  dm_alloc = &no_memory, dm_realloc = &no_memory_again, dm_calloc = &no_memory_cleared;
  // Drops the y units message, so the comparison below sees just the two allocation failures.
  errors.clear();
  ary->nBins(30);
  multi->nBins(4000);
  // Restored before the comparisons, so that building the expected texts and making later cells
  // allocate normally.
  dm_alloc = a, dm_realloc = r, dm_calloc = c;
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{" Out of memory. ", " Out of memory. "}));
  // The count was never set successfully in this test, so 50 is what the cell started with.
  EXPECT_EQ(ary->nBins(), 50) << "the bins it had";
}

TEST_F(HistCells, OneHistogramPerProfile) {
  const std::vector<double>& range = expected("profiles.range");
  std::vector<std::vector<slice_pt>> points(3);
  // Fills two of the three lists; the third stays empty and becomes the profile without points.
  for (int i = 0; i < 2; ++i)
    for (double z : expected("profiles.prof" + std::to_string(i))) points[size_t(i)].push_back({0, 0, int32_t(z)});
  std::vector<slice> profiles(3);
  for (size_t i = 0; i < 3; ++i)
    profiles[i] = {int32_t(points[i].size()), int32_t(points[i].size()), points[i].empty() ? nullptr : points[i].data()};
  // The source stores addresses of elements, so profiles must not grow or move after this.
  for (slice& s : profiles) source->slices_.push_back(&s);
  // The range reference holds valley, peak and bin count, in that order. The first two are common
  // to the three profiles, which is why the curves share one x list.
  source->valley_ = range[0];
  source->peak_ = range[1];
  auto* c = make<HistPlot1DC>();
  c->histogramBins(int32_t(range[2]));
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  ASSERT_EQ(c->vectorCltn().size(), 3u);
  for (int i = 0; i < 2; ++i)
    expect_curve(c->vectorCltn()[size_t(i)], expected("profiles.x"), expected("profiles.y" + std::to_string(i)),
                 "profile " + std::to_string(i));
  EXPECT_EQ(c->vectorCltn()[2].count, 0);  // a profile without points
  expect_limits(c, expected("profiles.lim"), "profiles");
  // A common range of one level counts nothing.
  source->peak_ = source->valley_;
  c->process();
  for (int32_t j = 0; j < c->vectorCltn()[0].count; ++j) EXPECT_EQ(c->vectorCltn()[0].items[j].y, 0.0f);
}

TEST_F(HistCells, ProbabilityOverlaysFollowTheFittedRanges) {
  // Curve x = -3.5, -2.5, ..., 3.5 with falling heights; each line's range picks the points of
  // the first pair of neighbours holding each end.
  flt_pnt2 pts[8];
  for (int i = 0; i < 8; ++i) pts[i] = {float(-3.5 + i), float(40 - 5 * i)};
  const struct {
    double parameter, start, end;
    int32_t first, count;  // count 0: no overlay
  } cases[] = {{1.0, -2.5, 1.0, 0, 5},   {1.0, -3.5, 3.5, 0, 7},    {1.0, 0.0, 0.2, 3, 1},
               {HUGE_VAL, -2.5, 1.0, 0, 0}, {1.0, -3.6, 1.0, 0, 0}, {1.0, 2.0, -2.0, 0, 0}};
  // An end is placed at the lower point of the first pair that holds it. For -2.5..1.0 the pairs
  // are (0, 1) and (4, 5), so points 0 to 4 are taken, five in all; for 0.0..0.2 both ends fall in
  // (3, 4) and one point is left. There is no overlay for a parameter of HUGE_VAL, an end off the
  // curve (-3.6), or a start behind its end.
  for (const auto& k : cases) {
    probInfo info{};
    info.curve = {8, 8, pts};
    info.rpq = k.parameter;
    info.std_upl = k.start;
    info.std_lpl = k.end;
    // HUGE_VAL marks the second line as not fitted, so its overlay has to stay empty.
    info.rvq = HUGE_VAL;
    source->record_ = &info;
    auto* c = make<MatProbPlotDC>(0);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->overlayValid(), k.count > 0 ? 1 : 0);
    ASSERT_EQ(c->overlayVector()->count, k.count) << k.start << ".." << k.end;
    // An empty overlay has no first item to read.
    if (k.count) {
      EXPECT_EQ(c->overlayVector()->items[0].x, pts[k.first].x);
    }
    EXPECT_EQ(c->overlayVector2()->count, 0);
    // The limits come from the curve and not from the fitted range: x -3.5..3.5 and y 5..40, with
    // the bars standing on the lowest y.
    expect_limits(c, {-3.5, 3.5, 5, 40}, "probability");
    EXPECT_EQ(c->barBaseHeight(), 5.0);
    // The second line, by its own parameter and range, with the first not fitted.
    info.rpq = HUGE_VAL;
    info.rvq = k.parameter;
    info.std_uvl = k.start;
    info.std_lvl = k.end;
    // The first line gets a range that would be accepted, so its HUGE_VAL parameter alone keeps it
    // off.
    info.std_upl = -3.5, info.std_lpl = 3.5;
    // A fresh cell, so that no overlay left from the first one can answer for it.
    auto* second = make<MatProbPlotDC>(0);
    second->process();
    EXPECT_EQ(second->overlayVector()->count, 0);
    EXPECT_EQ(second->overlayValid2(), k.count > 0 ? 1 : 0);
    ASSERT_EQ(second->overlayVector2()->count, k.count) << "second line " << k.start << ".." << k.end;
    if (k.count) {
      EXPECT_EQ(second->overlayVector2()->items[0].x, pts[k.first].x);
    }
  }
  // The fit range from the inspectors, in increasing order; -3.5..3.5 until both are placed.
  auto* c = cells.back();
  double lo = 0, hi = 0;
  static_cast<MatProbPlotDC*>(c)->GetInspXValPoint2(&lo, &hi);
  EXPECT_EQ(lo, -3.5);
  EXPECT_EQ(hi, 3.5);
  // Given with the larger x first, to show that the order of the two inspectors does not matter.
  c->setInspector2XvalPoint2({1.2f, 0}, {-0.8f, 0});
  static_cast<MatProbPlotDC*>(c)->GetInspXValPoint2(&lo, &hi);
  EXPECT_FLOAT_EQ(float(lo), -0.8f);
  EXPECT_FLOAT_EQ(float(hi), 1.2f);
  // One inspector not placed (its x the largest float): the whole range.
  const float none = std::numeric_limits<float>::max();
  // The missing inspector is tried in both places, since either one has to bring back the whole
  // range.
  for (auto [p1, p2] : {std::pair{flt_pnt2{1.2f, 0}, flt_pnt2{none, 0}}, {flt_pnt2{none, 0}, flt_pnt2{-0.8f, 0}}}) {
    c->setInspector2XvalPoint2(p1, p2);
    static_cast<MatProbPlotDC*>(c)->GetInspXValPoint2(&lo, &hi);
    EXPECT_EQ(lo, -3.5);
    EXPECT_EQ(hi, 3.5);
  }
}

// What each distribution plot calls itself and its axes, and its x decimals.
TEST_F(HistCells, DistributionPlotsNameTheirAxes) {
  const struct {
    D2PlotDC* cell;
    const char *label, *ident, *x, *xAbbrev, *y;
  } rows[] = {
      {make<MatProbPlotDC>(0), "Material Probability", "D_MATERIAL_PROB_PLOT", "Std Dev", "s", "Probability"},
      {make<BearRatPlotDC>(0), "Bearing Ratio Plot", "D_BEAR_RATIO_PLOT", "tp (%)", "%", "Depth"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_STREQ(r.cell->labelSTR(), r.label);
    EXPECT_STREQ(r.cell->identSTR(), r.ident);
    EXPECT_STREQ(r.cell->xLabel(), r.x);
    EXPECT_STREQ(r.cell->xLabelAbbrev(), r.xAbbrev);
    EXPECT_STREQ(r.cell->yLabel(), r.y);
    EXPECT_EQ(r.cell->internalXPrec(), 1);
  }
}

TEST_F(HistCells, BearingRatioBaselineByReference) {
  flt_pnt2 pts[5] = {{0, 0}, {25, -3}, {50, -6}, {75, -9}, {100, -12}};
  const struct {
    int32_t refMode, npoints;
    double baseline, lastX, lowY;
  } cases[] = {{3, 5, 0, 100, -12}, {0, 5, -4.5, 100, -12}, {1, 3, -4.5, 50, -6}, {2, 5, -4.5, 100, -12}, {4, 5, -4.5, 100, -12}};
  for (const auto& k : cases) {
    afcInfo info{};
    info.curve = {5, 5, pts};
    // npoints, not the curve's own count of 5, says how much is plotted. With 3 the plot ends at x
    // 50 and y -6.
    info.npoints = k.npoints;
    info.ref_mode = k.refMode;
    // The baseline is ref_level - peak_level = 10.5 - 15 = -4.5 for each mode listed except 3,
    // where it is 0.
    info.ref_level = 10.5;
    info.peak_level = 15;
    source->record_ = &info;
    auto* c = make<BearRatPlotDC>(0);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->vectorCltn()[0].count, k.npoints);
    EXPECT_EQ(c->baselineHeight(), k.baseline);
    expect_limits(c, {0, k.lastX, k.lowY, 0}, "bearing ratio");
  }
  // The source answers afcInfoValid from this member, so the record is still there but is declared
  // invalid.
  source->valid_ = 0;
  auto* c = make<BearRatPlotDC>(0);
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
}

}  // namespace hist_plot_cells_test
