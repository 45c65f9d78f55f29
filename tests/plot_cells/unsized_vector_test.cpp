// A plot cell whose vector cannot be sized: the cell's object error " Out of memory. ", no error
// number for the application and no abort of the running sequence, so that the next request,
// with memory back, draws the plot. Errors of the computation itself (the base copy of curves, a
// map histogram's work arrays) stay the application's, with the abort flag.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/kernels/material_probability.h"
#include "analysis/texture/spectra/profile_spectrum.h"
#include "analysis/texture/statistics/material_ratio.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "plot_cells/cc_plot_cells.h"
#include "plot_cells/distr_plot_cells.h"
#include "plot_cells/dynamic_plot_cells.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/other_plot_cells.h"
#include "plot_cells/spectrum_plot_cells.h"
#include "plot_cells_support.h"
#include "results/numeric/sweep_data.h"
#include "support/counting_alloc.h"
#include "support/rt_errors.h"

namespace unsized_vector_test {

namespace {

using UnsizedVector = PlotCellsTest;


// What the sources hand out, alive for the whole test.
struct Records {
  flt_pnt2 pts[8];
  probInfo prob{};
  afcInfo afc{};
  std::vector<int32_t> heights;
  std::vector<int32_t*> rows;
  datamat map{};
  std::vector<double> values{1, 2, 2, 3, 3, 3, 4, 4, 5};
  dbl_ary list{};
  std::vector<slice_pt> profilePts;
  slice profile{};
  CurveCltn curves;
  std::vector<autocovInfo> acv;
  std::vector<autocovInfo*> acvList;
  dynSweepData sweep{};
  Records() {
    for (int i = 0; i < 8; ++i) pts[i] = {float(-3.5 + i), float(40 - 5 * i)};
    prob.curve = {8, 8, pts};
    prob.rpq = prob.rvq = 1;
    prob.std_upl = -2.5, prob.std_lpl = 1.0, prob.std_uvl = 0.0, prob.std_lvl = 2.0;
    afc.curve = {8, 8, pts};
    afc.npoints = 8;
    for (int i = 0; i < 6 * 4; ++i) heights.push_back(100 + i % 7);
    for (int r = 0; r < 4; ++r) rows.push_back(heights.data() + 6 * r);
    map = {24, {0, 0, 6, 4}, heights.data(), rows.data()};
    list = {int32_t(values.size()), int32_t(values.size()), values.data()};
    for (int i = 0; i < 5; ++i) profilePts.push_back({3 * i, 4 * i, 100 + i});
    profile = {5, 5, profilePts.data()};
    curves.push_back({8, 8, pts});
    acv.resize(1);
    acv[0].npoints = 4;
    acv[0].length2 = 9;
    for (int j = 0; j < 4; ++j) acv[0].acv[j] = 4 - j;
    acvList.push_back(&acv[0]);
    sweep.count = int32_t(values.size());
  }
};

}  // namespace

TEST_F(UnsizedVector, IsTheCellsObjectErrorAndTheSequenceGoesOn) {
  Records r;
  source->pv_.valley = 100;
  source->pv_.peak = 106;
  source->valley_ = 100;
  source->peak_ = 104;
  source->slices_.push_back(&r.profile);
  const struct {
    const char* what;
    std::function<D2PlotDC*()> cell;
    long allocationsBefore;  // those that succeed before the one that fails
    bool objectError;        // else the application's error number 320 and the abort flag
  } cases[] = {
      {"material probability curve",
       [&] {
         source->record_ = &r.prob;
         return make<MatProbPlotDC>();
       },
       0, true},
      {"material probability overlay",
       [&] {
         source->record_ = &r.prob;
         return make<MatProbPlotDC>();
       },
       1, true},
      {"bearing ratio curve",
       [&] {
         source->record_ = &r.afc;
         return make<BearRatPlotDC>();
       },
       0, true},
      {"map histogram bins, after its two work arrays",
       [&] {
         source->record_ = &r.map;
         return make<HistPlotDC>();
       },
       2, true},
      {"map histogram normal curve",
       [&] {
         source->record_ = &r.map;
         return make<HistPlotDC>();
       },
       5, true},
      {"value histogram bins",
       [&] {
         auto* c = make<AryHistPlotDC>();
         c->dataPtr(&r.list);
         return c;
       },
       0, true},
      {"profile histograms",
       [&] { return make<HistPlot1DC>(); }, 2, true},
      {"profile histograms' work arrays",
       [&] { return make<HistPlot1DC>(); }, 0, true},
      {"ski-jump profiles",
       [&] { return make<SkiJmpPlotDC>(); }, 0, true},
      {"autocovariance",
       [&] {
         source->record_ = &r.acvList;
         return make<AutocovPlotDC>();
       },
       0, true},
      {"control chart",
       [&] {
         auto* c = make<CCPlotDC>();
         c->dataPtr(&r.list);
         return c;
       },
       0, true},
      {"dynamic sweep",
       [&] {
         auto* c = make<DynamicPlotDC>();
         c->dataPtr(&r.sweep);
         c->xDataPtr(r.values.data())->yDataPtr(r.values.data());
         return c;
       },
       0, true},
      {"map histogram work arrays",
       [&] {
         source->record_ = &r.map;
         return make<HistPlotDC>();
       },
       0, false},
      {"curves copied by the base cell",
       [&] {
         source->record_ = &r.curves;
         D2PlotDC* c = make<D2PlotDC>();
         c->dataSelector(rt::sel<"spectrumCltn">);
         return c;
       },
       0, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    userAbortFlag = 0;
    model->err_ = 0;
    D2PlotDC* c = k.cell();
    RtErrors errors;
    {
      CountingAllocator failing;
      failing.fail_after(k.allocationsBefore);
      c->requestData();
    }
    EXPECT_EQ(c->dataValid(), 0);
    if (k.objectError) {
      EXPECT_EQ(errors.messages(), std::vector<std::string>{" Out of memory. "});
      EXPECT_EQ(model->err_, 0);
      EXPECT_EQ(userAbortFlag, 0);
    } else {
      EXPECT_TRUE(errors.messages().empty());
      EXPECT_EQ(model->err_, ERR_NO_MEM);
      EXPECT_EQ(userAbortFlag, 1);
    }
    // With memory back the next request draws the plot, unless the sequence was stopped.
    c->requestData();
    EXPECT_EQ(c->dataValid(), k.objectError ? 1 : 0);
  }
}

}  // namespace unsized_vector_test

namespace unsized_vector_test {

// The copy a view takes of the curves: when it cannot be sized the cell says so, and the view's
// collection is left empty rather than half filled.
TEST_F(UnsizedVector, AViewsCopyThatCannotBeSizedIsTheCellsObjectError) {
  Records r;
  source->record_ = &r.curves;
  D2PlotDC* c = make<D2PlotDC>();
  c->dataSelector(rt::sel<"spectrumCltn">);
  c->requestData();
  ASSERT_EQ(c->dataValid(), 1);
  CurveCltn mine(3);
  RtErrors errors;
  {
    CountingAllocator failing;
    failing.fail_after(0);
    EXPECT_NE(c->putDataInto(&mine), 0);
  }
  EXPECT_EQ(errors.messages(), std::vector<std::string>{" Out of memory. "});
  EXPECT_TRUE(mine.empty());
  EXPECT_EQ(c->putDataInto(&mine), 0);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].count, 8);
  D2PlotDC::freeCurves(&mine);
}

}  // namespace unsized_vector_test

namespace unsized_vector_test {

// Bins that could not be resized are gone, not a count over a buffer given up: the next run of
// the histogram counts into nothing and says it cannot, where it would have written through the
// lost buffer.
TEST_F(UnsizedVector, BinsThatCouldNotBeResizedAreEmpty) {
  std::vector<double> values{1, 2, 3};
  typed_vec* v = typed_vec_new(int64_t(values.size()), 9);
  for (size_t i = 0; i < values.size(); ++i) static_cast<double*>(v->data)[i] = values[i];
  auto* c = make<MultiHistPlotDC>();
  c->arrayPtr(v)->nBins(8);
  RtErrors errors;
  {
    CountingAllocator failing;
    failing.pass_foreign_frees();
    failing.fail_after(0);
    c->nBins(4000);
  }
  EXPECT_EQ(errors.messages(), std::vector<std::string>{" Out of memory. "});
  EXPECT_EQ(c->vectorCltn()[0].count, 0);
  c->requestData();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(model->err_, ERR_CANT_CALCULATE);
  typed_vec_free(v);
}

}  // namespace unsized_vector_test
