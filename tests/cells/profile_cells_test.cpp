// The phase, film-thickness and roundness profile cells: their cell trees, the reciprocal cutoff
// parameters, processing by slice mode, removal, filters and the cutoffs they record, test
// points, and the messages of failed processing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cells/least_child_cells.h"
#include "cells/phase/phase_profile_cell.h"
#include "cells/profile_support.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/profiles/slice_plot_cells.h"
#include "cells/profiles/roundness_profile_cell.h"
#include "cells/stub_source.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "model/cells/cell_tree_dump.h"
#include "analysis/kernels/material_probability.h"
#include "plot_cells/distr_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "runtime/class.h"
#include "model/startup/abort_check.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace profile_cells_test {

namespace {

NumPC* num(PhSlcCore* c, const char* ident) { return static_cast<NumPC*>(c->cell(ident)); }
SelPC* sel(PhSlcCore* c, const char* ident) { return static_cast<SelPC*>(c->cell(ident)); }
BoolPC* flag(PhSlcCore* c, const char* ident) { return static_cast<BoolPC*>(c->cell(ident)); }

struct ProfileCells : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TestApp* app = rt::make<TestApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  StubSource* source = rt::make<StubSource>();
  std::vector<DataCell*> cells;
  ProfileCells() {
    app->converter_ = cvt;
    userAbortFlag = 0;
  }
  ~ProfileCells() override {
    for (DataCell* c : cells) {
      c->freeChildren();
      c->free();
    }
    source->free();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  void resolution(double res) { app->res_ = cvt->res_ = res; }
  template <class T>
  T* keep(T* c) {
    c->dataSource(source);
    cells.push_back(c);
    return c;
  }
  PhSlcDC* phase() { return keep(PhSlcDC::masterModelConverters(nullptr, app, cvt, nullptr, cvt)); }
  PhSlcFThDC* film() { return keep(PhSlcFThDC::masterModelConverters(nullptr, app, cvt, nullptr, cvt)); }
  RdSlcDC* roundness() { return keep(RdSlcDC::masterModelConverters(nullptr, app, cvt, nullptr, cvt)); }
  // Sets the definitions and processes; true when the data became valid.
  bool run(SlcDC* c, std::initializer_list<rt::Object*> defs, int mode, double width = 0, double length = 0) {
    rt::OrdCltn* list = definitions(defs);
    c->sliceDefsModeWidthLengthUpdate(list, mode, width, length, 0);
    free_definitions(list);
    app->errorMessageSTR("");
    c->process();
    return c->dataValid() == 1;
  }
  std::string message() const { return app->errorMessageSTR(); }
};

}  // namespace

TEST_F(ProfileCells, CellTreesAsListed) {
  // The golden listings: tools/cell_tree_dump <class> with an application and no converters.
  auto* bare = rt::make<App>();
  struct {
    const char* file;
    DataCell* cell;
  } const trees[] = {
      {"tree_PhSlcDC.tsv", PhSlcDC::masterModelConverters(nullptr, bare, nullptr, nullptr, nullptr)},
      {"tree_PhSlcFThDC.tsv", PhSlcFThDC::masterModelConverters(nullptr, bare, nullptr, nullptr, nullptr)},
      {"tree_RdSlcDC.tsv", RdSlcDC::masterModelConverters(nullptr, bare, nullptr, nullptr, nullptr)},
  };
  for (const auto& t : trees) {
    EXPECT_EQ(cell_tree_dump(t.cell), golden_file(t.file)) << t.file;
    t.cell->freeChildren();
    t.cell->free();
  }
  bare->free();
}

TEST_F(ProfileCells, FreshCellAndReciprocalCutoffs) {
  PhSlcDC* c = phase();
  EXPECT_EQ(sel(c, "P_REM")->selectionLabel(), std::string("None"));
  EXPECT_EQ(sel(c, "P_FILTER")->selectionLabel(), std::string("Off"));
  EXPECT_EQ(sel(c, "P_FIT")->selectionLabel(), std::string("All Profiles"));
  EXPECT_DOUBLE_EQ(num(c, "P_SPLINE_TENSION")->number(), 0.625242);
  SelPC* sizes = sel(c, "P_FILTER_SIZE");
  ASSERT_EQ(sizes->size(), 24);
  EXPECT_EQ(sizes->keyAt(0), 3);
  EXPECT_EQ(sizes->keyAt(23), 49);
  NumPC* lowFreq = num(c, "P_CUTOFF_FREQ");
  NumPC* lowWave = num(c, "P_CUTOFF_WAVE");
  lowFreq->number(2000);
  EXPECT_DOUBLE_EQ(lowWave->number(), 0.0005);
  // The partner is rewritten without its own notice: the value typed stays exactly as typed
  // (1 / (1 / 49) is not 49 in doubles).
  lowFreq->number(49);
  EXPECT_EQ(lowFreq->number(), 49);
  EXPECT_EQ(lowWave->number(), 1.0 / 49);
  lowFreq->number(0);
  EXPECT_TRUE(is_no_value(lowFreq->number()));
  EXPECT_TRUE(is_no_value(lowWave->number()));
  NumPC* highFreq = num(c, "P_HI_CUTOFF_FREQ");
  NumPC* highWave = num(c, "P_HI_CUTOFF_WAVE");
  highWave->number(4e-5);
  EXPECT_DOUBLE_EQ(highFreq->number(), 25000);
  highWave->number(kNoValue);
  EXPECT_TRUE(is_no_value(highFreq->number()));
  // A changed parameter makes the cell want new data.
  c->dataNeeded(0);
  flag(c, "P_NORMAL")->state(1);
  EXPECT_EQ(c->dataNeeded(), 1);
}

TEST_F(ProfileCells, PhaseProfileParameterAndAttributeCellsAsTabled) {
  PhSlcDC* c = phase();
  // Numeric cells: unit, lower bound, width, decimals, first value (inf: none), whether no value may be set.
  const double none = kNoValue;
  struct NumRow {
    const char* ident;
    int32_t units;
    double min;
    int32_t width, prec;
    double value;
  } const nums[] = {
      {"P_CUTOFF_FREQ", 115, 0, 11, 5, none},   {"P_CUTOFF_WAVE", 15, 0, 11, 5, none},
      {"P_HI_CUTOFF_FREQ", 115, 0, 11, 5, none}, {"P_HI_CUTOFF_WAVE", 15, 0, 11, 5, none},
      {"P_REF_PT1", 19, 0, 9, 3, 0},             {"P_REF_PT2", 19, 0, 9, 3, 0},
      {"P_TST_PT1", 19, 0, 9, 3, 0},             {"P_TST_PT2", 19, 0, 9, 3, 0},
      {"P_SPLINE_TENSION", 0, 0, 9, 6, 0.625242}, {"A_SPLINE_TENSION", 0, 0, 9, 3, 0},
  };
  for (const NumRow& r : nums) {
    SCOPED_TRACE(r.ident);
    NumPC* n = num(c, r.ident);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->internalUnits(), r.units);
    EXPECT_EQ(n->minNumber(), r.min);
    EXPECT_EQ(n->defaultWidth(), r.width);
    EXPECT_EQ(n->defaultPrec(), r.prec);
    if (is_no_value(r.value)) {
      EXPECT_TRUE(is_no_value(n->number()));
    } else {
      EXPECT_DOUBLE_EQ(n->number(), r.value);
    }
    // A hair below the lower bound is refused; the bound itself is taken (a cutoff of 0 then
    // counts as none).
    if (r.ident[0] == 'P') {
      n->number(0.5);
      n->number(-1e-9);
      EXPECT_DOUBLE_EQ(n->number(), 0.5);
      n->number(0);
      if (is_no_value(r.value)) {
        EXPECT_TRUE(is_no_value(n->number()));
      } else {
        EXPECT_EQ(n->number(), 0);
      }
    }
  }
  struct AttrRow {
    const char* ident;
    int32_t units, width, prec;
  } const attrs[] = {
      {"A_CUTOFF_FREQ", 115, 11, 5}, {"A_CUTOFF_WAVE", 15, 11, 5}, {"A_HI_CUTOFF_FREQ", 115, 11, 5},
      {"A_HI_CUTOFF_WAVE", 15, 11, 5}, {"A_REF_PT1", 19, 9, 3},     {"A_REF_PT2", 19, 9, 3},
      {"A_TST_PT1", 19, 9, 3},         {"A_TST_PT2", 19, 9, 3},     {"A_SLICE_WIDTH", 101, 9, 3},
  };
  for (const AttrRow& r : attrs) {
    SCOPED_TRACE(r.ident);
    NumPC* n = num(c, r.ident);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->internalUnits(), r.units);
    EXPECT_EQ(n->defaultWidth(), r.width);
    EXPECT_EQ(n->defaultPrec(), r.prec);
    EXPECT_EQ(n->readOnly(), 1);
  }
  for (const char* ident : {"P_CUTOFF_FREQ", "P_CUTOFF_WAVE", "P_HI_CUTOFF_FREQ", "P_HI_CUTOFF_WAVE"}) {
    SCOPED_TRACE(ident);
    EXPECT_EQ(num(c, ident)->hugeAllowed(), 1);
  }

  // Selection cells: their keys and labels in the listed order, the first selection, the drop-down.
  struct SelRow {
    const char* ident;
    std::vector<std::pair<int, std::string>> entries;
    int selected;
    int dropDown;  // -1: not stated
  };
  const std::vector<std::pair<int, std::string>> removals = {{0, "Piston"}, {1, "Line"}, {2, "Circle"}, {3, "None"}};
  const std::vector<std::pair<int, std::string>> filters = {
      {0, "Off"}, {1, "Low Pass"}, {2, "High Pass"}, {3, "Band Pass"}, {4, "Band Reject"}};
  const std::vector<std::pair<int, std::string>> types = {
      {0, "Average"},      {1, "Median"},       {2, "2 Sigma"},
      {3, "FFT Auto"},     {4, "FFT Fixed"},    {5, "Gauss Spline"},
      {7, "Gauss Spline Auto"}, {6, "Robust Gauss Spline"}, {8, "Robust Gauss Spline Auto"}};
  std::vector<std::pair<int, std::string>> sizes;
  for (int k = 3; k < 50; k += 2) sizes.emplace_back(k, std::to_string(k));
  const SelRow sels[] = {
      {"P_REM", removals, 3, -1},
      {"P_FILTER", filters, 0, -1},
      {"P_FILTER_TYPE", types, 0, -1},
      {"P_FILTER_SIZE", sizes, 3, -1},
      {"P_FIT", {{0, "First Profile"}, {1, "All Profiles"}}, 1, 0},
      {"P_LINE_FIT_TYPE", {{0, "Normal"}, {1, "2 Point"}}, 0, 0},
      {"A_REM", removals, -1, -1},
      {"A_FILTER_TYPE", types, -1, -1},
      {"A_FILTER_SIZE", sizes, -1, -1},
  };
  for (const SelRow& r : sels) {
    SCOPED_TRACE(r.ident);
    SelPC* s = sel(c, r.ident);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->size(), static_cast<int>(r.entries.size()));
    for (int k = 0; k < s->size(); ++k) {
      EXPECT_EQ(s->keyAt(k), r.entries[static_cast<size_t>(k)].first) << k;
      EXPECT_EQ(std::string(s->labelAt(k)), r.entries[static_cast<size_t>(k)].second) << k;
    }
    if (r.selected >= 0) {
      EXPECT_EQ(s->selectionKey(), r.selected);
    }
    if (r.dropDown >= 0) {
      EXPECT_EQ(s->dropDownMenu(), r.dropDown);
    }
  }

  // Every profile parameter but the material-ratio group makes the cell want new data.
  const char* senders[] = {"P_NORMAL",         "P_LINEAR_INTERPOLATE_SLICE", "P_REM",        "P_FILTER",
                           "P_FILTER_TYPE",    "P_FILTER_SIZE",              "P_CUTOFF_FREQ", "P_CUTOFF_WAVE",
                           "P_HI_CUTOFF_FREQ", "P_HI_CUTOFF_WAVE",           "P_LINE_FIT_TYPE", "P_FIT",
                           "P_USE_REF",        "P_USE_TST",                  "P_REF_PT1",    "P_REF_PT2",
                           "P_TST_PT1",        "P_TST_PT2",                  "P_SPLINE_TENSION"};
  for (const char* ident : senders) {
    SCOPED_TRACE(ident);
    c->dataNeeded(0);
    c->updateBecause(c->cell(ident), rt::sel<"changed">);
    EXPECT_EQ(c->dataNeeded(), 1);
  }
  c->dataNeeded(0);
  c->updateBecause(c->cell("P_BEAR_RATIO"), rt::sel<"changed">);
  EXPECT_EQ(c->dataNeeded(), 0);

  // The cutoff pair at the edge of a value: a hair above 0 has its reciprocal, 0 has none.
  NumPC* lowFreq = num(c, "P_CUTOFF_FREQ");
  NumPC* lowWave = num(c, "P_CUTOFF_WAVE");
  lowFreq->number(1e-6);
  EXPECT_DOUBLE_EQ(lowWave->number(), 1e6);
  lowWave->number(0);
  EXPECT_TRUE(is_no_value(lowWave->number()));
  EXPECT_TRUE(is_no_value(lowFreq->number()));
}

TEST_F(ProfileCells, RemovalOfPistonAndLine) {
  // Rows rise 10 counts a column; row y adds y.
  TestMap map(200, 200, [](int x, int y) { return 10 * x + y; });
  source->map_ = &map.m;
  PhSlcDC* c = phase();
  // "First Profile" piston: the first profile's mean comes off every profile.
  sel(c, "P_REM")->selectionKey(ph_slc::kPiston);
  sel(c, "P_FIT")->selectionKey(0);
  ASSERT_TRUE(run(c, {segment(0, 5, 20, 5), segment(0, 7, 20, 7)}, 1)) << message();
  for (int k = 0; k <= 20; ++k) {
    EXPECT_EQ(c->sliceAt(0)->items[k].z, 10 * k + 5 - 105);
    EXPECT_EQ(c->sliceAt(1)->items[k].z, 10 * k + 7 - 105);
  }
  EXPECT_EQ(sel(c, "A_REM")->selectionKey(), ph_slc::kPiston);
  // "All Profiles" line: a profile off the map stays as it is, the others are levelled.
  sel(c, "P_REM")->selectionKey(ph_slc::kLine);
  sel(c, "P_FIT")->selectionKey(1);
  ASSERT_TRUE(run(c, {segment(0, 5, 20, 5), segment(300, 300, 310, 300), segment(3, 9, 40, 9)}, 1)) << message();
  for (int k = 0; k <= 20; ++k) EXPECT_EQ(c->sliceAt(0)->items[k].z, 0);
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(c->sliceAt(1)->items[k].z, kNoData);
  for (int k = 0; k <= 37; ++k) EXPECT_EQ(c->sliceAt(2)->items[k].z, 0);
  EXPECT_TRUE(std::isinf(c->sizeArray()->items[1]));
}

TEST_F(ProfileCells, ReferenceAndTestPoints) {
  // 101 points over 10 mm: reference points at 2 and 8 mm fit points 20 .. 81.
  resolution(0.01 / 101);
  TestMap map(120, 20, [](int x, int) { return 10 * x + (x < 20 || x > 81 ? 5000 : 0); });
  source->map_ = &map.m;
  PhSlcDC* c = phase();
  sel(c, "P_REM")->selectionKey(ph_slc::kLine);
  flag(c, "P_USE_REF")->state(1);
  num(c, "P_REF_PT1")->number(2);
  num(c, "P_REF_PT2")->number(8);
  ASSERT_TRUE(run(c, {segment(0, 3, 100, 3)}, 1)) << message();
  const slice* s = c->sliceAt(0);
  ASSERT_EQ(s->count, 101);
  for (int k = 0; k < 101; ++k) EXPECT_EQ(s->items[k].z, k < 20 || k > 81 ? 5000 : 0) << k;
  EXPECT_DOUBLE_EQ(num(c, "A_REF_PT1")->number(), 2);
  // Test points at 1 and 3 mm keep points 10 .. 30 (length 101 px = 10 mm, 101 points).
  flag(c, "P_USE_TST")->state(1);
  num(c, "P_TST_PT1")->number(1);
  num(c, "P_TST_PT2")->number(3);
  ASSERT_TRUE(run(c, {segment(0, 3, 100, 3)}, 1)) << message();
  int first = -1, last = -1;
  for (int k = 0; k < 101; ++k)
    if (c->sliceAt(0)->items[k].z < kNoDataMin) {
      if (first < 0) first = k;
      last = k;
    }
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 30);
  // Misordered points and the two-point line without reference points are refused with text.
  num(c, "P_TST_PT2")->number(0.5);
  EXPECT_FALSE(run(c, {segment(0, 3, 100, 3)}, 1));
  EXPECT_EQ(message(), " Tst Pt 1 must be less than Tst Pt 2. ");
  EXPECT_EQ(userAbortFlag, 1);
  flag(c, "P_USE_TST")->state(0);
  flag(c, "P_USE_REF")->state(0);
  sel(c, "P_LINE_FIT_TYPE")->selectionKey(1);
  EXPECT_FALSE(run(c, {segment(0, 3, 100, 3)}, 1));
  EXPECT_EQ(message(), " Two point line fit requires Ref Pts. ");
  // The two-point line passes through the values at the reference points (20 and 81), not the
  // least-squares line between them: over a bowl it is z = 880 + k.
  TestMap bowl(120, 20, [](int x, int) { return (x - 50) * (x - 50); });
  source->map_ = &bowl.m;
  flag(c, "P_USE_REF")->state(1);
  ASSERT_TRUE(run(c, {segment(0, 3, 100, 3)}, 1)) << message();
  for (int k : {0, 20, 50, 81, 100}) EXPECT_EQ(c->sliceAt(0)->items[k].z, (k - 50) * (k - 50) - (880 + k)) << k;
}

// Where a reference point falls on a profile of 101 points over 10 mm decides the removal: the
// first point at index N - 3 leaves three points to fit, at N - 2 two (too few), at N - 1 it is
// outside the data. Equal points are refused, and without a removal no point rule applies.
TEST_F(ProfileCells, ReferencePointEdges) {
  resolution(0.01 / 101);
  TestMap map(120, 20, [](int x, int) { return 10 * x; });
  source->map_ = &map.m;
  PhSlcDC* c = phase();
  sel(c, "P_REM")->selectionKey(ph_slc::kLine);
  flag(c, "P_USE_REF")->state(1);
  struct {
    double ref1, ref2;
    const char* message;  // empty: processed
  } const cases[] = {
      {98 / 10.1, 9.99, ""},
      {99 / 10.1, 9.99, " Unable to remove Line from profile. \n Not enough data. "},
      {100 / 10.1, 9.999, " Unable to remove Line from profile. \n Ref Pts are outside the data. "},
      {3, 3, " Ref Pt 1 must be less than Ref Pt 2. "},
      {3, 2.999, " Ref Pt 1 must be less than Ref Pt 2. "},
      {3, 3.5, ""},
  };
  for (const auto& r : cases) {
    SCOPED_TRACE(testing::Message() << r.ref1 << " " << r.ref2);
    num(c, "P_REF_PT1")->number(r.ref1);
    num(c, "P_REF_PT2")->number(r.ref2);
    userAbortFlag = 0;
    EXPECT_EQ(run(c, {segment(0, 3, 100, 3)}, 1), r.message[0] == 0);
    EXPECT_EQ(message(), r.message);
    EXPECT_EQ(userAbortFlag, r.message[0] == 0 ? 0 : 1);
  }
  // With the piston the name in the message is the removal's.
  sel(c, "P_REM")->selectionKey(ph_slc::kPiston);
  num(c, "P_REF_PT1")->number(100 / 10.1);
  num(c, "P_REF_PT2")->number(9.999);
  EXPECT_FALSE(run(c, {segment(0, 3, 100, 3)}, 1));
  EXPECT_EQ(message(), " Unable to remove Piston from profile. \n Ref Pts are outside the data. ");
  // No removal: the reference points and the two-point line are not looked at.
  sel(c, "P_REM")->selectionKey(ph_slc::kNone);
  flag(c, "P_USE_REF")->state(0);
  sel(c, "P_LINE_FIT_TYPE")->selectionKey(1);
  EXPECT_TRUE(run(c, {segment(0, 3, 100, 3)}, 1)) << message();
  // A profile of two valid points fits no line.
  sel(c, "P_REM")->selectionKey(ph_slc::kLine);
  sel(c, "P_LINE_FIT_TYPE")->selectionKey(0);
  sel(c, "P_FIT")->selectionKey(0);
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(run(c, {segment(0, 3, n - 1, 3)}, 1), n >= 3);
    EXPECT_EQ(message(), n >= 3 ? "" : " Unable to remove Line from profile. \n Not enough data. ");
  }
}

// A moving-window low pass records its window as the high cutoff.
TEST_F(ProfileCells, WindowFilterLowPassRecordsTheHighCutoff) {
  const double res = 1e-6;
  resolution(res);
  TestMap map(260, 20, [](int x, int y) { return 50 * (x % 7) + y; });
  source->map_ = &map.m;
  PhSlcDC* c = phase();
  sel(c, "P_FILTER")->selectionKey(1);
  sel(c, "P_FILTER_TYPE")->selectionKey(1);
  sel(c, "P_FILTER_SIZE")->selectionKey(7);
  ASSERT_TRUE(run(c, {segment(0, 2, 199, 2)}, 1)) << message();
  EXPECT_DOUBLE_EQ(num(c, "A_HI_CUTOFF_WAVE")->number(), 7 * res);
  EXPECT_DOUBLE_EQ(num(c, "A_HI_CUTOFF_FREQ")->number(), 1 / (7 * res));
  EXPECT_NE(num(c, "A_CUTOFF_WAVE")->number(), 7 * res) << "the low pair is not written";
}

TEST_F(ProfileCells, FiltersAndTheirRecordedCutoffs) {
  const double res = 1e-6;
  resolution(res);
  TestMap map(260, 20, [](int x, int y) { return int(1000 * std::sin(x / 3.0)) + 50 * (x % 7) + y; });
  source->map_ = &map.m;
  PhSlcDC* c = phase();
  auto filter = [&](int kind, int type) {
    sel(c, "P_FILTER")->selectionKey(kind);
    sel(c, "P_FILTER_TYPE")->selectionKey(type);
  };
  auto value = [&](const char* ident) { return num(c, ident)->number(); };
  // Band pass with a moving-window filter is refused.
  filter(3, 1);
  EXPECT_FALSE(run(c, {segment(0, 2, 199, 2)}, 1));
  EXPECT_EQ(message(), " Select FFT Filter Type when using this Filter control setting. ");
  // Average, window 9, high pass: the window as the low cutoff wavelength.
  filter(2, 0);
  sel(c, "P_FILTER_SIZE")->selectionKey(9);
  ASSERT_TRUE(run(c, {segment(0, 2, 199, 2)}, 1)) << message();
  EXPECT_DOUBLE_EQ(value("A_CUTOFF_WAVE"), 9 * res);
  EXPECT_DOUBLE_EQ(value("A_CUTOFF_FREQ"), 1 / (9 * res));
  EXPECT_EQ(c->gauss(), 0);
  // FFT Auto band pass on 200 points: 10 and 30 cycles per profile, moved to the transform's bins.
  filter(3, 3);
  ASSERT_TRUE(run(c, {segment(0, 2, 199, 2)}, 1)) << message();
  EXPECT_NEAR(value("A_CUTOFF_FREQ") * res, 0.05, 1.0 / 256);
  EXPECT_NEAR(value("A_HI_CUTOFF_FREQ") * res, 0.15, 1.0 / 256);
  EXPECT_DOUBLE_EQ(value("A_CUTOFF_WAVE"), 1 / value("A_CUTOFF_FREQ"));
  EXPECT_EQ(c->gauss(), 2);
  ASSERT_EQ(c->originalSliceCltn().size(), 1u);
  for (int k = 0; k < 200; ++k) ASSERT_EQ(c->originalSliceCltn()[0]->items[k].z, map.m.matrix[2 * 260 + k]);
  EXPECT_EQ(c->perform(rt::sel<"originalSliceCltn">).ptr(), &c->originalSliceCltn()) << "asked by name";
  // FFT Fixed low pass takes the high wavelength; without one it is refused.
  filter(1, 4);
  num(c, "P_HI_CUTOFF_WAVE")->number(20e-6);
  ASSERT_TRUE(run(c, {segment(0, 2, 199, 2)}, 1)) << message();
  EXPECT_NEAR(value("A_HI_CUTOFF_FREQ") * res, 0.05, 1.0 / 256);
  num(c, "P_HI_CUTOFF_WAVE")->number(kNoValue);
  EXPECT_FALSE(run(c, {segment(0, 2, 199, 2)}, 1));
  EXPECT_EQ(message(), " Invalid filter wavelength. ");
  // Gauss Spline Auto records the wavelengths of 10 and 30 cycles per profile.
  filter(3, 7);
  ASSERT_TRUE(run(c, {segment(0, 2, 199, 2)}, 1)) << message();
  EXPECT_DOUBLE_EQ(value("A_CUTOFF_WAVE"), 200 * res / 10);
  EXPECT_DOUBLE_EQ(value("A_HI_CUTOFF_WAVE"), 200 * res / 30);
  // Without a pixel size the cutoff filters cannot run.
  resolution(0);
  EXPECT_FALSE(run(c, {segment(0, 2, 199, 2)}, 1));
  EXPECT_EQ(message(), " Lateral calibration required. ");
}

TEST_F(ProfileCells, AverageRadiusCirclesAndEmptyProfiles) {
  // On a plane the mean round a centred circle is the plane's value at the centre.
  TestMap map(200, 200, [](int x, int y) { return 3 * x + 5 * y + 1000; });
  source->map_ = &map.m;
  PhSlcDC* c = phase();
  // lineLength hypot(49, 8) + 1 = 50.65: 50 points, point k - 1 at radius k.
  ASSERT_TRUE(run(c, {segment(100, 100, 149, 108)}, 6)) << message();
  const slice* s = c->sliceAt(0);
  ASSERT_EQ(s->count, 50);
  for (int k = 1; k <= 50; ++k) {
    EXPECT_EQ(s->items[k - 1].x, k);
    EXPECT_NEAR(s->items[k - 1].z, 3 * 100 + 5 * 100 + 1000, 1) << k;
  }
  EXPECT_EQ(flag(c, "A_LINEAR_INTERPOLATE_SLICE")->state(), 1);
  // A circle of slice length 20 has trunc(2 pi 20) = 125 points here.
  ASSERT_TRUE(run(c, {segment(100, 100, 110, 100)}, 4, 0, 20)) << message();
  EXPECT_EQ(c->sliceAt(0)->count, 125);
  EXPECT_DOUBLE_EQ(c->radiusArray()->items[0], 20);
  // A second average-radius definition stays empty; filtering it stops with "no data".
  sel(c, "P_FILTER")->selectionKey(1);
  EXPECT_FALSE(run(c, {segment(100, 100, 149, 108), segment(50, 50, 60, 50)}, 9));
  EXPECT_EQ(c->sliceAt(1)->count, 0);
  EXPECT_EQ(message(), " No valid data points. ");
}

TEST_F(ProfileCells, OnDemandCurvatureAndArea) {
  resolution(1e-6);
  // A parabola along each row: z = (x - 20)^2.
  TestMap map(60, 10, [](int x, int) { return (x - 20) * (x - 20); });
  source->map_ = &map.m;
  PhSlcDC* c = phase();
  ASSERT_TRUE(run(c, {segment(0, 1, 40, 1), segment(0, 2, 1, 2)}, 1)) << message();
  c->requestCurvInfo();
  ASSERT_EQ(c->curvInfoValid(), 1);
  EXPECT_NEAR(c->curvInfoCltn()[0]->x2_coef, 1, 1e-9);
  EXPECT_EQ(c->curvInfoCltn()[1]->npoints, 0);
  c->requestArea();
  ASSERT_EQ(c->areaValid(), 1);
  // Above level 0: the sum of the values (points as unit steps), times nm x pixel size.
  double sum = 0;
  for (int x = 0; x <= 40; ++x) sum += (x - 20) * (x - 20);
  EXPECT_NEAR(c->areaArray(0)->items[0], sum * 1e-9 * 1e-6, sum * 1e-15 * 0.05);
  // A reset of an active cell makes both out of date; an inactive cell ignores it.
  c->deactivate();
  c->reset(0);
  EXPECT_EQ(c->curvInfoValid(), 1);
  c->activate();
  c->reset(0);
  EXPECT_EQ(c->curvInfoValid(), 0);
  EXPECT_EQ(c->areaValid(), 0);
  // Three points of which only two are valid fit no parabola either; with no other profile the
  // curvature stays invalid.
  for (int x = 2; x < 60; ++x) map.m.matrix[3 * 60 + x] = kNoData;
  ASSERT_TRUE(run(c, {segment(0, 3, 4, 3)}, 1)) << message();
  c->requestCurvInfo();
  EXPECT_EQ(c->curvInfoCltn()[0]->npoints, 0);
  EXPECT_EQ(c->curvInfoValid(), 0);
}

TEST_F(ProfileCells, FilmCellDifferences) {
  const double res = 1e-6;
  resolution(res);
  TestMap map(260, 20, [](int x, int y) { return int(800 * std::cos(x / 5.0)) + y; });
  source->map_ = &map.m;
  PhSlcFThDC* c = film();
  EXPECT_FALSE(c->isKindOf(PhSlcDC::staticClass()));
  EXPECT_EQ(sel(c, "P_FILTER")->size(), 4);
  EXPECT_EQ(sel(c, "P_FILTER_TYPE")->size(), 5);
  EXPECT_EQ(c->cell("P_REM"), nullptr);
  // Average low pass, window 7: the window as the high cutoff wavelength.
  sel(c, "P_FILTER")->selectionKey(1);
  sel(c, "P_FILTER_SIZE")->selectionKey(7);
  ASSERT_TRUE(run(c, {segment(0, 2, 199, 2)}, 1)) << app->errorMessageSTR();
  EXPECT_DOUBLE_EQ(num(c, "A_HI_CUTOFF_WAVE")->number(), 7 * res);
  // FFT Fixed band pass: the low cutoff alone.
  sel(c, "P_FILTER")->selectionKey(3);
  sel(c, "P_FILTER_TYPE")->selectionKey(4);
  num(c, "P_CUTOFF_WAVE")->number(40e-6);
  num(c, "P_HI_CUTOFF_WAVE")->number(10e-6);
  ASSERT_TRUE(run(c, {segment(0, 2, 199, 2)}, 1)) << app->errorMessageSTR();
  EXPECT_NEAR(num(c, "A_CUTOFF_FREQ")->number() * res, 0.025, 1.0 / 256);
  // FFT low pass gets the high cutoff (it had none and failed before).
  sel(c, "P_FILTER")->selectionKey(1);
  ASSERT_TRUE(run(c, {segment(0, 2, 199, 2)}, 1)) << app->errorMessageSTR();
  EXPECT_NEAR(num(c, "A_HI_CUTOFF_FREQ")->number() * res, 0.1, 1.0 / 256);
  sel(c, "P_FILTER_TYPE")->selectionKey(3);
  ASSERT_TRUE(run(c, {segment(0, 2, 199, 2)}, 1)) << app->errorMessageSTR();
  EXPECT_NEAR(num(c, "A_HI_CUTOFF_FREQ")->number() * res, 30.0 / 200, 1.0 / 256);
  // FFT Auto band pass: the low cutoff is 10 / N.
  sel(c, "P_FILTER")->selectionKey(3);
  ASSERT_TRUE(run(c, {segment(0, 2, 199, 2)}, 1)) << app->errorMessageSTR();
  EXPECT_NEAR(num(c, "A_CUTOFF_FREQ")->number() * res, 10.0 / 200, 1.0 / 256);
  // A band filter of a window type is refused for want of an FFT type.
  for (int band : {3, 4}) {
    sel(c, "P_FILTER")->selectionKey(band);
    sel(c, "P_FILTER_TYPE")->selectionKey(0);
    EXPECT_FALSE(run(c, {segment(0, 2, 199, 2)}, 1)) << band;
    EXPECT_EQ(message(), " Select FFT Filter Type when using this Filter control setting. ") << band;
  }
  sel(c, "P_FILTER")->selectionKey(0);
  // Polylines are not processed: invalid, without a message.
  const int32_t errors = app->errorCount();
  auto* poly = rt::make<rt::OrdCltn>();
  poly->add(segment(0, 0, 10, 0));
  poly->add(segment(10, 0, 10, 5));
  EXPECT_FALSE(run(c, {poly}, 12));
  EXPECT_EQ(app->errorCount(), errors);
}

TEST_F(ProfileCells, RoundnessProfiles) {
  TestMap map(200, 200, [](int x, int y) { return 7 * x - 4 * y + 300; });
  source->map_ = &map.m;
  RdSlcDC* c = roundness();
  // Its two plots: angles in radians (36) against phase counts (102); only the chart levels.
  const struct {
    const char* label;
    int32_t level;
  } plots[] = {{"Polar", 0}, {"Chart", 1}};
  for (const auto& p : plots) {
    D2PlotDC* plot = nullptr;
    for (uint32_t i = 0; i < c->children()->size(); ++i) {
      auto* child = static_cast<DataCell*>(c->children()->at(int(i)));
      if (std::string(child->labelSTR()) == p.label) plot = dynamic_cast<D2PlotDC*>(child);
    }
    ASSERT_NE(plot, nullptr) << p.label;
    EXPECT_EQ(plot->internalXUnits(), 36) << p.label;
    EXPECT_EQ(plot->internalYUnits(), 102) << p.label;
    EXPECT_EQ(plot->canLevel(), p.level) << p.label;
  }
  // lineLength 10: 62 points whose positions run 0 .. 62, length 63.
  ASSERT_TRUE(run(c, {segment(100, 100, 109, 100)}, 1)) << message();
  const slice* s = c->sliceAt(0);
  ASSERT_EQ(s->count, 62);
  EXPECT_EQ(s->items[0].x, 0);
  EXPECT_EQ(s->items[61].x, 62);
  EXPECT_DOUBLE_EQ(c->lengthArray()->items[0], 63);
  // Circle removal levelled after: first and last values equal.
  sel(c, "P_REM")->selectionKey(ph_slc::kCircle);
  flag(c, "P_LEVEL_AFTER")->state(1);
  ASSERT_TRUE(run(c, {segment(100, 100, 109, 100), segment(80, 90, 100, 90)}, 1)) << message();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(c->sliceAt(i)->items[0].z, c->sliceAt(i)->items[c->sliceAt(i)->count - 1].z);
  EXPECT_EQ(flag(c, "A_LEVEL_AFTER")->state(), 1);
  // Once-per-revolution removal takes the plane's sinusoid off the circle.
  flag(c, "P_LEVEL_AFTER")->state(0);
  sel(c, "P_REM")->selectionKey(ph_slc::kPiston);
  flag(c, "P_REMOVE_1UPR")->state(1);
  ASSERT_TRUE(run(c, {segment(100, 100, 130, 100)}, 1)) << message();
  for (int k = 0; k < c->sliceAt(0)->count; ++k) EXPECT_NEAR(c->sliceAt(0)->items[k].z, 0, 2) << k;
  flag(c, "P_REMOVE_1UPR")->state(0);
  // A two-point line needs its end values.
  sel(c, "P_REM")->selectionKey(ph_slc::kLine);
  sel(c, "P_LINE_FIT_TYPE")->selectionKey(1);
  sel(c, "P_FIT")->selectionKey(0);
  TestMap holes(200, 200, [](int, int) { return kNoData; });
  source->map_ = &holes.m;
  EXPECT_FALSE(run(c, {segment(100, 100, 119, 100)}, 1));
  EXPECT_EQ(message(), " Unable to fit Line to profile. \n No data at Ref Pts. ");  // Test points need a lateral calibration: the application's 0 is refused like no value.
  sel(c, "P_LINE_FIT_TYPE")->selectionKey(0);
  flag(c, "P_USE_TST")->state(1);
  for (double res : {0.0, HUGE_VAL}) {
    resolution(res);
    EXPECT_FALSE(run(c, {segment(100, 100, 119, 100)}, 1)) << res;
    EXPECT_EQ(message(), " Lateral calibration required to use Tst Pts. ") << res;
  }
}

TEST_F(ProfileCells, RoundnessRadiusWidthAndTestPointEdges) {
  TestMap map(200, 200, [](int x, int y) { return 7 * x - 4 * y + 300; });
  source->map_ = &map.m;
  RdSlcDC* c = roundness();
  // The slice length is the radius only above 5 pixels; otherwise the definition's lineLength
  // (10 here). The profile has trunc(2 pi R) points.
  struct {
    double length, radius;
  } const radii[] = {{0, 10}, {5, 10}, {5.5, 5.5}, {20, 20}, {HUGE_VAL, 10}};
  for (const auto& r : radii) {
    SCOPED_TRACE(r.length);
    ASSERT_TRUE(run(c, {segment(100, 100, 109, 100)}, 1, 0, r.length)) << message();
    EXPECT_EQ(c->sliceAt(0)->count, int(2 * M_PI * r.radius));
    EXPECT_DOUBLE_EQ(c->radiusArray()->items[0], r.radius);
  }
  // A width of 1 samples the plain circle; above it the wide one, whose width is recorded.
  for (double width : {0.0, 1.0, 1.5}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(run(c, {segment(100, 100, 109, 100)}, 1, width)) << message();
    EXPECT_DOUBLE_EQ(num(c, "A_SLICE_WIDTH")->number(), width > 1 ? width : 1);
    EXPECT_EQ(flag(c, "A_LINEAR_INTERPOLATE_SLICE")->state(), 1);
  }
  // Test points: the second must lie above the first (a profile of 6.3 mm).
  resolution(1e-4);
  flag(c, "P_USE_TST")->state(1);
  struct {
    double t1, t2;
    bool taken;
  } const points[] = {{1, 1, false}, {1, 0.999, false}, {1, 1.001, true}};
  for (const auto& t : points) {
    SCOPED_TRACE(t.t2);
    num(c, "P_TST_PT1")->number(t.t1);
    num(c, "P_TST_PT2")->number(t.t2);
    EXPECT_EQ(run(c, {segment(100, 100, 109, 100)}, 1), t.taken);
    EXPECT_EQ(message(), t.taken ? "" : " Tst Pt 1 must be less than Tst Pt 2. ");
  }
  // On a profile of 100 points whose length is 10 mm, test points at 1 and 3 mm keep points 10
  // to 30, and at 1.06 and 2.96 mm (10.6 and 29.6 rounded) points 11 to 30. Radius 15.92: 100
  // points, arc positions of radius 15 up to round(99 x 2 pi x 15 / 100) = 93, so 94 pixels long.
  resolution(0.01 / 94);
  struct {
    double t1, t2;
    int lo, hi;
  } const masks[] = {{1, 3, 10, 30}, {1.06, 2.96, 11, 30}};
  for (const auto& t : masks) {
    SCOPED_TRACE(t.t1);
    num(c, "P_TST_PT1")->number(t.t1);
    num(c, "P_TST_PT2")->number(t.t2);
    ASSERT_TRUE(run(c, {segment(100, 100, 109, 100)}, 1, 0, 15.92)) << message();
    const slice* s = c->sliceAt(0);
    ASSERT_EQ(s->count, 100);
    EXPECT_DOUBLE_EQ(c->lengthArray()->items[0], 94);
    for (int k = 0; k < s->count; ++k) EXPECT_EQ(s->items[k].z < kNoDataMin, k >= t.lo && k <= t.hi) << k;
    EXPECT_DOUBLE_EQ(num(c, "A_TST_PT1")->number(), t.t1);
    EXPECT_DOUBLE_EQ(num(c, "A_TST_PT2")->number(), t.t2);
  }
}

TEST_F(ProfileCells, NormalisedAndPolylineProfiles) {
  TestMap map(200, 200, [](int x, int y) { return 10 * x + y; });
  source->map_ = &map.m;
  PhSlcDC* c = phase();
  // A line starting 5 pixels left of the map: normalised, it starts at its first valid point and
  // its last 5 points hold no data at their own positions.
  flag(c, "P_NORMAL")->state(1);
  ASSERT_TRUE(run(c, {segment(-5, 3, 10, 3)}, 1)) << message();
  const slice* s = c->sliceAt(0);
  ASSERT_EQ(s->count, 16);
  for (int k = 0; k <= 10; ++k) {
    EXPECT_EQ(s->items[k].x, k);
    EXPECT_EQ(s->items[k].z, 10 * k + 3);
  }
  for (int k = 11; k < 16; ++k) EXPECT_EQ(s->items[k].z, kNoData);
  EXPECT_EQ(flag(c, "A_NORMAL")->state(), 1);
  // A polyline: the joint once, the path length as size, the lengths summed.
  flag(c, "P_NORMAL")->state(0);
  auto* poly = rt::make<rt::OrdCltn>();
  poly->add(segment(0, 0, 10, 0));
  poly->add(segment(10, 0, 10, 5));
  ASSERT_TRUE(run(c, {poly}, 12)) << message();
  EXPECT_EQ(c->sliceAt(0)->count, 16);
  EXPECT_DOUBLE_EQ(c->lengthArray()->items[0], 16);
  EXPECT_DOUBLE_EQ(c->sizeArray()->items[0], 16);
  EXPECT_TRUE(std::isinf(c->radiusArray()->items[0]));
}

TEST_F(ProfileCells, PeakValleyResultsMaterialRatioAndProbability) {
  // Row 3: a ramp of 0 .. 1000 over 201 points.
  auto quantile = [](int k, int n) {
    double p = (k + 0.5) / n, lo = -8, hi = 8;
    for (int it = 0; it < 80; ++it) {
      const double mid = (lo + hi) / 2;
      (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
  };
  TestMap map(201, 10, [&](int x, int y) { return 5 * x + y; });
  source->map_ = &map.m;
  PhSlcDC* c = phase();
  ASSERT_TRUE(run(c, {segment(0, 3, 200, 3), segment(10, 5, 30, 5)}, 1)) << message();
  // The profile peak/valley results read the cell's records.
  auto* pv = static_cast<Pv1DC*>(c->children()->at(0));
  pv->process();
  ASSERT_EQ(pv->dataValid(), 1);
  auto* pvs = static_cast<Num1DC*>(pv->pvNumDC());
  EXPECT_DOUBLE_EQ(pvs->valueAt(0), 1000);
  EXPECT_DOUBLE_EQ(pvs->valueAt(1), 100);
  // The ramp's material-ratio curve falls linearly from the top: half way down at 50 %.
  c->requestAfcInfo();
  ASSERT_EQ(c->afcInfoValid(), 1);
  const afcInfo* afc = c->afcInfoPtr();
  ASSERT_GT(afc->npoints, 10);
  auto height_at = [&](double ratio) {
    int best = 0;
    for (int k = 0; k < afc->npoints; ++k)
      if (std::abs(afc->curve.items[k].x - ratio) < std::abs(afc->curve.items[best].x - ratio)) best = k;
    return afc->curve.items[best].y;
  };
  EXPECT_NEAR(height_at(50), -500, 15);
  EXPECT_NEAR(height_at(25), -250, 15);
  // Heights about the mean: the middle of the ramp is level 0.
  auto* tpMenu = static_cast<ParamCell*>(c->cell("P_BEAR_RATIO")->children()->at(0));
  SelPC* reference = nullptr;
  for (uint32_t i = 0; i < tpMenu->children()->size(); ++i)
    if (auto* k = static_cast<ParamCell*>(tpMenu->children()->at(int(i))); !std::strcmp(k->identSTR(), "P_TP_REFERENCE"))
      reference = static_cast<SelPC*>(k);
  ASSERT_NE(reference, nullptr);
  reference->selectionKey(3);
  c->calcAfcInfo();
  EXPECT_NEAR(height_at(50), 0, 15);
  // A two-process surface: at the normal quantiles (scrambled), a plateau of 100 counts per sigma
  // and a valley of 400 per sigma joined at sigma 1. Its probability lines have those slopes.
  constexpr int kPoints = 4001;
  TestMap strata(kPoints, 3, [&](int x, int) {
    const double q = quantile(int((int64_t(x) * 1667) % kPoints), kPoints);
    return int(std::lround(-100 * q - 36 * std::log1p(std::exp((q - 1) / 0.12))));
  });
  source->map_ = &strata.m;
  ASSERT_TRUE(run(c, {segment(0, 1, kPoints - 1, 1)}, 1)) << message();
  c->requestProbInfo();
  ASSERT_EQ(c->probInfoValid(), 1) << app->errorMessageSTR();
  EXPECT_NEAR(c->probInfoPtr()->rpq, 100, 10);
  EXPECT_NEAR(c->probInfoPtr()->rvq, 400, 40);
  // Two inspectors on the probability plot bound the fit: the kernel's answer for their range.
  c->requestAfcInfo();
  flt_pnt2_ary curve = c->afcInfoPtr()->curve;
  curve.count = c->afcInfoPtr()->npoints;
  probInfo want{};
  dm_init_flt_pnt2_ary(&want.curve);
  ASSERT_EQ(calc_prob_info(&curve, &want, -2.0, 1.5), 0);
  dm_free_flt_pnt2_ary(&want.curve);
  MatProbPlotDC* plot = nullptr;
  for (uint32_t i = 0; i < c->children()->size(); ++i)
    if (auto* k = c->children()->at(int(i)); k->isKindOf(MatProbPlotDC::staticClass()))
      plot = static_cast<MatProbPlotDC*>(k);
  ASSERT_NE(plot, nullptr);
  plot->dataValid(1);
  plot->setInspector2XvalPoint2({1.5f, 0}, {-2.0f, 0});
  c->calcProbInfo();
  ASSERT_EQ(c->probInfoValid(), 1) << app->errorMessageSTR();
  EXPECT_DOUBLE_EQ(c->probInfoPtr()->std_lpl, want.std_lpl);
  EXPECT_DOUBLE_EQ(c->probInfoPtr()->std_uvl, want.std_uvl);
  EXPECT_DOUBLE_EQ(c->probInfoPtr()->rpq, want.rpq);
}

TEST_F(ProfileCells, CrossSectionAndCurvePeakValleyGroups) {
  // The peak/valley of a cross-section area curve: largest and smallest area, their rows, the mean
  // over the rows that have an area (the largest float marks a row without).
  const float none = kNoFloat;
  struct Case {
    const char* name;
    std::vector<float> areas;
    int32_t valid;
  } cases[] = {
      {"every row", {3e-9f, 7e-9f, 1e-9f, 5e-9f}, 1},
      {"rows without area", {none, 2e-9f, none, 9e-9f, 4e-9f}, 1},
      {"no row with area", {none, none}, 1},
      {"source not valid", {1e-9f, 2e-9f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flt_pnt2_ary curve{};
    ASSERT_EQ(dm_resize_flt_pnt2_ary(&curve, int32_t(c.areas.size()), 0), 0);
    curve.count = int32_t(c.areas.size());
    for (size_t i = 0; i < c.areas.size(); ++i) curve.items[i] = {float(i), c.areas[i]};
    source->curve_ = &curve;
    source->valid_ = c.valid;
    auto* g = static_cast<Pv1CsaDC*>(rt::class_named("Pv1CsaDC")
                                         ->perform(rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:areaUnits:"
                                                           "areaUnitsConverter:xDirection:">,
                                                   app, 101, cvt, 45, cvt, 1)
                                         .obj());
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->labelSTR(), "CSA X Peak/Valley");
    EXPECT_STREQ(g->identSTR(), "D_CSA_X_PV");
    keep(g)->process();
    // The reference: a plain scan of the rows with an area.
    double peak = -1, valley = 1, sum = 0;
    int n = 0, peakRow = -1, valleyRow = -1;
    for (size_t i = 0; c.valid && i < c.areas.size(); ++i) {
      if (c.areas[i] == none) continue;
      if (peakRow < 0 || c.areas[i] > peak) peak = c.areas[i], peakRow = int(i);
      if (valleyRow < 0 || c.areas[i] < valley) valley = c.areas[i], valleyRow = int(i);
      sum += c.areas[i];
      ++n;
    }
    EXPECT_EQ(g->dataValid(), n > 0 ? 1 : 0);
    auto* pv = static_cast<Num1DC*>(g->pvNumDC());
    ASSERT_EQ(pv->nValues(), n > 0 ? 1 : 0);
    if (n > 0) {
      EXPECT_FLOAT_EQ(float(static_cast<Num1DC*>(g->peakNumDC())->valueAt(0)), float(peak));
      EXPECT_FLOAT_EQ(float(static_cast<Num1DC*>(g->valleyNumDC())->valueAt(0)), float(valley));
      EXPECT_NEAR(pv->valueAt(0), peak - valley, 1e-15);
      EXPECT_NEAR(static_cast<Num1DC*>(g->meanNumDC())->valueAt(0), sum / n, 1e-15);
      EXPECT_EQ(static_cast<Num1DC*>(g->peakLocXNumDC())->valueAt(0), peakRow);
      EXPECT_EQ(static_cast<Num1DC*>(g->valleyLocXNumDC())->valueAt(0), valleyRow);
    }
    dm_free_flt_pnt2_ary(&curve);
    source->curve_ = nullptr;
  }
  source->valid_ = 1;
  // The Y group reads the column curve.
  auto* y = static_cast<Pv1CsaDC*>(Pv1CsaDC::made(nullptr, app, 101, cvt, 45, cvt, 0));
  EXPECT_STREQ(y->identSTR(), "D_CSA_Y_PV");
  EXPECT_EQ(y->dataSelector(), rt::Sel(rt::sel<"csaYVector">));
  y->free();

  // A group over curves takes one entry per curve from their records; an empty record is no value.
  peakvalInfo recs[2] = {{40, 30, -10, 5.5, 1, 2, 3, 4, 9}, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
  counted_array<peakvalInfo> list{2, 2, recs};
  source->records_ = &list;
  auto* v = static_cast<PvVectDC*>(PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      PvVectDC::staticClass(), app, 0, nullptr, 0, nullptr));
  ASSERT_NE(v, nullptr);
  v->dataSelector(rt::sel<"traceInfoCltn">);
  v->perform(rt::sel<"peakvalDataSelector:">, rt::sel<"traceInfoPeakvalCltn">);
  keep(v)->process();
  ASSERT_EQ(v->dataValid(), 1);
  auto value = [&](NumDC* r, int i) { return static_cast<Num1DC*>(r)->valueAt(i); };
  EXPECT_EQ(value(v->pvNumDC(), 0), 40);
  EXPECT_EQ(value(v->peakNumDC(), 0), 30);
  EXPECT_EQ(value(v->valleyNumDC(), 0), -10);
  EXPECT_EQ(value(v->valleyLocYNumDC(), 0), 4);
  EXPECT_TRUE(is_no_value(value(v->pvNumDC(), 1)));
  source->records_ = nullptr;
}

namespace {
flt_pnt2_ary curve_of(const std::vector<float>& ys) {
  flt_pnt2_ary a{};
  EXPECT_EQ(dm_resize_flt_pnt2_ary(&a, int32_t(ys.size()), 0), 0);
  a.count = int32_t(ys.size());
  for (size_t i = 0; i < ys.size(); ++i) a.items[i] = {0.5f * float(i), ys[i]};
  return a;
}
}  // namespace

TEST_F(ProfileCells, PlotCellCopiesCurvesAndReusesBuffers) {
  // Rounds of a source's curve collection: the cell's copies and a view's copies follow the
  // counts and lengths; unchanged lengths keep every buffer.
  struct Round {
    const char* name;
    std::vector<std::vector<float>> curves;
    int32_t valid;
  } rounds[] = {
      {"five curves", {{1, 2, 3}, {4}, {5, 6}, {kNoFloat, 7, 8}, {9, 10, 11, 12}}, 1},
      {"same lengths again", {{3, 2, 1}, {0}, {6, 5}, {8, 7, kNoFloat}, {12, 11, 10, 9}}, 1},
      {"three curves", {{1, 1}, {2, 2, 2}, {3}}, 1},
      {"no curves", {}, 1},
      {"source not valid", {{1, 2}}, 0},
  };
  // The base profile plot: a copy of the source's curves (the height profile plot makes its own).
  auto* plot = keep(ProfilePlotDC::made(ProfilePlotDC::staticClass(), app, 101, cvt, 102, cvt));
  plot->dataSelector(rt::sel<"curveCltn">);
  CurveCltn view;
  std::vector<const flt_pnt2*> buffers, viewBuffers;
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.name);
    CurveCltn src;
    for (const auto& ys : r.curves) src.push_back(curve_of(ys));
    source->curve_ = &src;
    source->valid_ = r.valid;
    plot->process();
    EXPECT_EQ(plot->dataValid(), r.valid);
    if (r.valid) {
      ASSERT_EQ(plot->putDataInto(&view), 0);
      ASSERT_EQ(plot->vectorCltn().size(), r.curves.size());
      ASSERT_EQ(view.size(), r.curves.size());
      for (size_t i = 0; i < r.curves.size(); ++i) {
        ASSERT_EQ(view[i].count, int32_t(r.curves[i].size()));
        for (size_t k = 0; k < r.curves[i].size(); ++k) {
          EXPECT_EQ(view[i].items[k].y, r.curves[i][k]);
          EXPECT_EQ(view[i].items[k].x, 0.5f * float(k));
        }
      }
      std::vector<const flt_pnt2*> now, viewNow;
      for (const flt_pnt2_ary& a : plot->vectorCltn()) now.push_back(a.items);
      for (const flt_pnt2_ary& a : view) viewNow.push_back(a.items);
      if (std::string(r.name) == "same lengths again") {
        EXPECT_EQ(now, buffers);
        EXPECT_EQ(viewNow, viewBuffers);
      }
      buffers = now, viewBuffers = viewNow;
    }
    D2PlotDC::freeCurves(&src);
  }
  source->curve_ = nullptr;
  source->valid_ = 1;
  EXPECT_EQ(plot->sliceLabel(), 0);
  // More curves than a signed 16-bit count holds are refused; the collection stays as it was.
  EXPECT_NE(plot->vectorCltnSize(D2PlotDC::kMaxCurves + 1), 0);
  EXPECT_EQ(plot->vectorCltn().size(), 0u);
  EXPECT_NE(plot->vectorCltnSize(-1), 0);
  D2PlotDC::freeCurves(&view);
}

// The units each result and plot of the phase profile cell is made with: lateral 101, height 102,
// spatial frequency 106, area 45, power density 303; the profile plot offers levelling.
TEST_F(ProfileCells, PhaseProfileResultsAndPlotsCarryTheirUnits) {
  PhSlcDC* c = phase();
  const struct {
    const char* path;
    int32_t units;
  } results[] = {{"D_LEN", 101},  {"D_RADIUS", 101}, {"D_Size", 101},      {"D_RA", 102},
                 {"D_RMS", 102},  {"D_RZD", 102},    {"D_RZI", 102},       {"D_R3ZI", 102},
                 {"D_SW_HT", 102}, {"D_SAG", 102},   {"D_SM", 101},        {"D_S", 101},
                 {"D_RAD_CURV", 102}, {"D_AUTOCOV_LEN", 101}, {"D_STEP_HT", 102},
                 {"D_AREA/D_AREA_ABOVE", 45}, {"D_AREA/D_AREA_BELOW", 45}, {"D_AREA/D_AREA_NET", 45},
                 {"D_AREA/D_AREA_TOTAL", 45}};
  for (const auto& r : results) {
    SCOPED_TRACE(r.path);
    rt::Object* o = c->lookupCell((std::string("D_PH_SLC/") + r.path).c_str());
    ASSERT_TRUE(o && o->isKindOf(NumDC::staticClass()));
    EXPECT_EQ(static_cast<NumDC*>(o)->internalUnits(), r.units);
  }
  const struct {
    const char* path;
    int32_t x, y;  // -1: not stated
  } plots[] = {{"D_SLC_PLOT", 101, 102},         {"D_AU_PLOT", 101, -1},          {"D_AMP_SPECT_PLOT", 106, 102},
               {"D_PWR_SPECT_DEN_PLOT", 106, 303}, {"D_PWR_SPECT_PLOT", 106, 303}, {"D_HIST_PLOT", 102, -1},
               {"D_BEAR_RATIO_PLOT", -1, 102},   {"D_MATERIAL_PROB_PLOT", -1, 102}};
  for (const auto& r : plots) {
    SCOPED_TRACE(r.path);
    rt::Object* o = c->lookupCell((std::string("D_PH_SLC/") + r.path).c_str());
    ASSERT_TRUE(o && o->isKindOf(D2PlotDC::staticClass()));
    auto* plot = static_cast<D2PlotDC*>(o);
    if (r.x >= 0) {
      EXPECT_EQ(plot->internalXUnits(), r.x);
    }
    if (r.y >= 0) {
      EXPECT_EQ(plot->internalYUnits(), r.y);
    }
    EXPECT_EQ(plot->canLevel(), std::strcmp(r.path, "D_SLC_PLOT") == 0 ? 1 : 0);
  }
}

TEST_F(ProfileCells, PlotCellLimitsWidthsAndPrecision) {
  auto* plot = keep(ProfilePlotDC::made(ProfilePlotDC::staticClass(), app, 106, cvt, 102, cvt));
  EXPECT_EQ(plot->xAxisMin(), HUGE_VAL);
  EXPECT_EQ(plot->xAxisMinSet(), 0);
  EXPECT_STREQ(plot->xLabel(), "x axis");
  EXPECT_STREQ(plot->yLabel(), "y axis");
  struct Limit {
    double value;
    int32_t set;
  } limits[] = {{0, 1}, {-2.5, 1}, {HUGE_VAL, 0}, {1e300, 1}};
  for (const Limit& l : limits) {
    plot->xAxisMin(l.value)->xAxisMax(l.value)->yAxisMin(l.value)->yAxisMax(l.value);
    EXPECT_EQ(plot->xAxisMinSet(), l.set);
    EXPECT_EQ(plot->xAxisMaxSet(), l.set);
    EXPECT_EQ(plot->yAxisMinSet(), l.set);
    EXPECT_EQ(plot->yAxisMaxSet(), l.set);
    EXPECT_EQ(plot->yAxisMax(), l.value);
  }
  const double widths[][2] = {{-0.2, 0}, {1.7, 1}, {0.3, 0.3}, {0, 0}, {1, 1}};
  for (const auto& w : widths) EXPECT_EQ(plot->barWidth(w[0])->barWidth(), w[1]) << w[0];
  // Spatial frequencies in 1/pixel read out with five places unless a precision is given.
  EXPECT_EQ(plot->internalXPrec(), 5);
  EXPECT_EQ(plot->internalXPrec(3)->internalXPrec(), 3);
  auto* lateral = keep(ProfilePlotDC::made(SlcPlotDC::staticClass(), app, 101, cvt, 102, cvt));
  EXPECT_EQ(lateral->internalXPrec(), 0);
  EXPECT_EQ(lateral->plotType(), 0);
  EXPECT_EQ(lateral->defaultExtent(), (550u << 16) | 300u);
}

TEST_F(ProfileCells, SpectrumAndCrossSectionPlotsSetTheirYRange) {
  // Both plots always overwrite the y limits with the range of the curve: the averaged spectrum
  // over every point, the cross-section over points with a value for its top; empty curves give
  // the starting values.
  const float none = kNoFloat;
  struct Case {
    const char* name;
    bool csa;
    std::vector<float> ys;
    double lo, hi;
  } cases[] = {
      {"spectrum", false, {3, -1.5f, 8, 2}, -1.5, 8},
      {"spectrum, no points", false, {}, 2147483648.0, -2147483648.0},
      {"areas", true, {4e-9f, 1e-9f, 6e-9f}, double(1e-9f), double(6e-9f)},
      {"areas with gaps", true, {none, 2e-9f, none, 5e-9f}, double(2e-9f), double(5e-9f)},
      {"areas all gaps", true, {none, none}, double(none), double(std::numeric_limits<float>::min())},
      {"areas, no points", true, {}, double(none), double(std::numeric_limits<float>::min())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flt_pnt2_ary curve = curve_of(c.ys);
    source->curve_ = &curve;
    D2PlotDC* plot = c.csa ? keep(ProfilePlotDC::made(CsaPlotDC::staticClass(), app, 101, cvt, 45, cvt))
                           : keep(ProfilePlotDC::made(AvgSlicePlotDC::staticClass(), app, 106, cvt, 303, cvt));
    plot->dataSelector(c.csa ? rt::Sel(rt::sel<"csaXVector">) : rt::Sel(rt::sel<"avgXPsdInfo">));
    plot->yAxisMin(-7)->yAxisMax(7);
    plot->process();
    EXPECT_EQ(plot->dataValid(), 1);
    EXPECT_EQ(plot->yAxisMin(), c.lo);
    EXPECT_EQ(plot->yAxisMax(), c.hi);
    ASSERT_EQ(plot->vectorCltn().size(), 1u);
    ASSERT_EQ(plot->vectorCltn()[0].count, int32_t(c.ys.size()));
    for (size_t i = 0; i < c.ys.size(); ++i) EXPECT_EQ(plot->vectorCltn()[0].items[i].y, c.ys[i]);
    dm_free_flt_pnt2_ary(&curve);
  }
  source->curve_ = nullptr;
  auto* csa = ProfilePlotDC::made(CsaPlotDC::staticClass(), app, 101, cvt, 45, cvt);
  EXPECT_STREQ(csa->yLabel(), "CSA");
  EXPECT_STREQ(csa->xLabel(), "Distance");
  csa->free();
  auto* psd = ProfilePlotDC::made(AvgSlicePlotDC::staticClass(), app, 106, cvt, 303, cvt);
  EXPECT_STREQ(psd->xLabel(), "Freq");
  EXPECT_EQ(psd->barWidth(), 1.0);
  EXPECT_EQ(psd->internalYPrec(), 2);
  EXPECT_EQ(psd->baselineHeight(), 0);
  psd->free();
}

}  // namespace profile_cells_test
