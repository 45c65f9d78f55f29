// The steps map of the step-height application: two-level maps under side-by-side and nested
// masks, the per-row and per-column steps against numpy line fits, the mask checks, the
// attributes of a successful run, and its result tree.
#include "cells/testref/steps_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "cells/stub_source.h"
#include "cells/testref_reference.h"
#include "core/matrix_test_maps.h"
#include "model/cells/cell_tree_dump.h"
#include "model/startup/abort_check.h"
#include "units/no_value.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace steps_map_test {

namespace {
using namespace matrix_test;

// The editor's test and reference masks.
class StepsEditor : public rt::Object {
  TS_OBJECT(StepsEditor)
 public:
  void* test() { return test_; }
  void* reference() { return ref_; }
  mask* test_ = nullptr;
  mask* ref_ = nullptr;
};

// 1 nm per height count, lateral lengths pass.
class StepsHeights : public rt::Object {
  TS_OBJECT(StepsHeights)
 public:
  double convert(double v, int32_t from, int32_t to) {
    if (from == 102 && to == 15) return v * 1e-9;
    if (from == 15 && to == 102) return v / 1e-9;
    return v;
  }
};

}  // namespace

TS_CLASS(StepsEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("testMask", test),
         TS_OP("referenceMask", reference));
TS_CLASS(StepsHeights, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));

namespace {

constexpr int W_ = 80, H_ = 40;

struct StepsMap : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  App* app = static_cast<App*>(rt::class_named("StepHtApp")->create());
  StepsEditor* editor = rt::make<StepsEditor>();
  StepsHeights* heights = rt::make<StepsHeights>();
  StubSource* source = rt::make<StubSource>();
  Map map{W(0, 0, W_, H_)};
  Mask test{W(0, 0, W_, H_), 4}, ref{W(0, 0, W_, H_), 8};
  StepHtMatDC* steps = nullptr;

  StepsMap() {
    userAbortFlag = 0;
    app->lateralRes(1e-6);
    app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
    editor->test_ = &test.r;
    editor->ref_ = &ref.r;
    source->map_ = &map.r;
    steps = StepHtMatDC::masterModelConverters(nullptr, app, nullptr, heights);
    steps->dataSource(source);
    steps->dataSelector(rt::sel<"datamatPtr">);
  }
  ~StepsMap() override {
    steps->freeChildren();
    steps->free();
    source->free();
    heights->free();
    editor->free();
    app->free();
    userAbortFlag = 0;
  }
  // Reference 1000 + 2x + y; the test `step` higher with noise of +-3.
  void levels(int step) {
    for (int y = 0; y < H_; ++y)
      for (int x = 0; x < W_; ++x) map.at(x, y) = 1000 + 2 * x + y + step * (test.at(x, y) ? 1 : 0) + (x * 31 + y * 17) % 7 - 3;
  }
  void paint(Mask& m, bool (*in)(int, int)) {
    for (int y = 0; y < H_; ++y)
      for (int x = 0; x < W_; ++x) m.at(x, y) = in(x, y) ? m.r.bits : 0;
  }
  std::string message() { return app->errorMessageSTR() ? app->errorMessageSTR() : ""; }
};

// numpy's statistics in the record's order from the tool's per-kind ones.
void expect_matches(const stepsMapResults& r, const std::vector<double>& ref, const char* name) {
  ASSERT_EQ(ref.size(), 27u) << name;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(r.nSteps[k], ref[size_t(k)]) << name << " count " << k;
  auto near = [&](double got, double want, const char* what, int k) {
    if (want == HUGE_VAL)
      EXPECT_TRUE(is_no_value(got)) << name << " " << what << " " << k;
    else
      EXPECT_NEAR(got, want, 1e-6 * (1 + std::fabs(want))) << name << " " << what << " " << k;
  };
  for (int k = 0; k < 3; ++k) {
    const size_t s = 3 + 4 * size_t(k), a = 3 + 4 * size_t(k + 3);
    near(r.avgStep[k], ref[s], "mean step", k);
    near(r.minStep[k], ref[s + 1], "min step", k);
    near(r.maxStep[k], ref[s + 2], "max step", k);
    near(r.rmsStep[k], ref[s + 3], "sd step", k);
    near(r.avgAngle[k], ref[a], "mean angle", k);
    near(r.minAngle[k], ref[a + 1], "min angle", k);
    near(r.maxAngle[k], ref[a + 2], "max angle", k);
    near(r.rmsAngle[k], ref[a + 3], "sd angle", k);
  }
}

TEST_F(StepsMap, SideBySideAndNestedAgainstLineFits) {
  struct Row {
    const char* name;
    bool (*ref)(int, int);
    bool (*test)(int, int);
    int direction;
    int lt, rb;  // expected counts
  } const rows[] = {
      {"side by side, left to right", [](int x, int y) { return x < 34 && y > 1; },
       [](int x, int) { return x >= 40; }, 0, 38, 0},
      {"test inside the reference", [](int x, int) { return x < 25 || x >= 56; },
       [](int x, int y) { return x >= 30 && x < 51 && y >= 5 && y < 35; }, 0, 30, 30},
      {"side by side, top to bottom", [](int x, int y) { return x < 34 && y > 1; },
       [](int x, int) { return x >= 40; }, 1, 0, 0},
      {"reference inside the test, top to bottom", [](int x, int y) { return y >= 13 && y < 26 && x < 50; },
       [](int, int y) { return y < 12 || y >= 27; }, 1, 50, 50},
  };
  for (const Row& r : rows) {
    paint(ref, r.ref);
    paint(test, r.test);
    levels(300);
    steps->directionPC()->selectionKey(r.direction);
    steps->process();
    ASSERT_EQ(steps->dataValid(), 1) << r.name << ": " << message();
    const std::vector<double> want = testref::reference(
        "steps " + std::to_string(r.direction) + " 1000",
        {static_cast<datamat*>(steps->refMatPtr()), static_cast<datamat*>(steps->tstMatPtr())});
    expect_matches(steps->results(), want, r.name);
    EXPECT_EQ(steps->results().nSteps[0], r.lt) << r.name;
    EXPECT_EQ(steps->results().nSteps[1], r.rb) << r.name;
    if (r.lt) {
      EXPECT_NEAR(steps->results().avgStep[0], 300, 4) << r.name;
    }
    // The reference plane is taken out of both areas.
    EXPECT_NEAR(steps->tiltXRef(), std::atan2(2, 1000), 1e-4) << r.name;
    EXPECT_NEAR(steps->tiltYRef(), std::atan2(1, 1000), 1e-4) << r.name;
    EXPECT_NEAR(steps->tiltXTst(), 0, 2e-4) << r.name;
    EXPECT_NEAR(steps->results().avgHeight, 300, 3) << r.name;
    EXPECT_EQ(steps->removedAC()->selectionKey(), 1);
    EXPECT_EQ(steps->directionAC()->selectionKey(), r.direction) << r.name;
  }
}

// The application's region offsets raise the test area and the reference area by their counts
// before the reference plane is fitted: the step grows by the test offset and shrinks by the
// reference offset (here the phase correction of a metal's n and k, whose counts the
// application's own test checks).
TEST_F(StepsMap, RegionOffsetsRaiseTheirAreas) {
  paint(ref, [](int x, int y) { return x < 34 && y > 1; });
  paint(test, [](int x, int) { return x >= 40; });
  levels(300);
  app->addParam(SelPC::withEntries("P_PHASE_CORRECTION", "Phase Correction:", {{0, "Off"}, {1, "Offset"}, {2, "n, k"}}));
  static_cast<SelPC*>(app->valueCellWithIdent("P_PHASE_CORRECTION"))->selectionKey(2);
  for (const char* ident : {"P_TEST_REGION_N", "P_TEST_REGION_K", "P_REF_REGION_N", "P_REF_REGION_K"}) {
    NumPC* c = rt::make<NumPC>();
    c->identSTR(ident);
    app->addParam(c);
  }
  auto set = [&](const char* ident, double v) { static_cast<NumPC*>(app->valueCellWithIdent(ident))->number(v); };
  auto offset = [&](const char* op) { return app->perform(rt::intern(op)).integer(); };
  struct Row {
    double testN, testK, refN, refK;
  } const rows[] = {{0.2, 8, 1.5, 0}, {1.5, 0, 0.2, 8}, {0.2, 8, 0.2, 8}};
  for (const Row& r : rows) {
    set("P_TEST_REGION_N", r.testN), set("P_TEST_REGION_K", r.testK);
    set("P_REF_REGION_N", r.refN), set("P_REF_REGION_K", r.refK);
    const int64_t t = offset("testRegionOffset"), rr = offset("refRegionOffset");
    SCOPED_TRACE("test " + std::to_string(t) + ", reference " + std::to_string(rr));
    ASSERT_TRUE(t != 0 || rr != 0);
    steps->directionPC()->selectionKey(0);
    steps->process();
    ASSERT_EQ(steps->dataValid(), 1) << message();
    EXPECT_NEAR(steps->results().avgStep[0], 300 + double(t) - double(rr), 4);
    EXPECT_NEAR(steps->results().avgHeight, 300 + double(t) - double(rr), 3);
  }
}

// The test area tilted against the reference by 1 count a column and 3 a row: its own tilts are
// those slopes over the 1000 counts of a pixel (the bowl is symmetric about the area's middle
// and adds no tilt), the reference's stay the map's. The peak and
// valley span the whole steps map, both areas, and clearing empties the three maps.
TEST_F(StepsMap, TheTestAreasTiltsThePeakAndValleyAndClearing) {
  paint(ref, [](int x, int y) { return x < 34 && y > 1; });
  paint(test, [](int x, int) { return x >= 40; });
  levels(300);
  // A bowl on the test area as well: the test area's fit stays a plane whatever surface is
  // removed from the reference, so the average height is that plane's height.
  for (int y = 0; y < H_; ++y)
    for (int x = 40; x < W_; ++x)
      map.at(x, y) += (x - 60) + 3 * (y - 20) + ((x - 60) * (x - 60) + (y - 20) * (y - 20)) / 20;
  steps->removePC()->selectionKey(2);
  steps->process();
  ASSERT_EQ(steps->dataValid(), 1) << message();
  EXPECT_NEAR(steps->tiltXTst(), std::atan2(1, 1000), 1e-4);
  EXPECT_NEAR(steps->tiltYTst(), std::atan2(3, 1000), 1e-4);
  EXPECT_NEAR(steps->tiltXRef(), std::atan2(2, 1000), 1e-4);
  EXPECT_NEAR(steps->tiltYRef(), std::atan2(1, 1000), 1e-4);
  // The plane's value at the window's integer centre, column (40 + 79) >> 1 = 59 and row
  // (0 + 39) >> 1 = 19: on a full rectangle the least-squares slopes are the covariances over
  // the variances and the plane passes through the mean at the middle (59.5, 19.5).
  const auto* t = static_cast<const datamat*>(steps->tstMatPtr());
  ASSERT_EQ(t->window.x, 0) << "the three maps share the steps window";
  ASSERT_EQ(t->window.width, W_);
  double sum = 0, sxz = 0, syz = 0, sxx = 0, syy = 0;
  for (int y = 0; y < H_; ++y)
    for (int x = 0; x < 40; ++x) {
      const int32_t z = t->matrix[y * W_ + 40 + x];
      ASSERT_LT(z, kNoDataMin);
      sum += z;
      sxz += (x - 19.5) * z, syz += (y - 19.5) * z;
      sxx += (x - 19.5) * (x - 19.5), syy += (y - 19.5) * (y - 19.5);
    }
  const double mean = sum / (40 * H_), gx = sxz / sxx, gy = syz / syy;
  EXPECT_NEAR(steps->results().avgHeight, mean - 0.5 * gx - 0.5 * gy, 1e-6);
  const auto* m = static_cast<const datamat*>(steps->datamatPtr());
  int32_t hi = INT32_MIN, lo = INT32_MAX, n = 0;
  for (int32_t i = 0; i < int32_t(m->window.width) * m->window.height; ++i)
    if (m->matrix[i] < kNoDataMin) hi = std::max(hi, m->matrix[i]), lo = std::min(lo, m->matrix[i]), ++n;
  const auto* pv = static_cast<const peakvalInfo*>(steps->pvInfoPtr());
  EXPECT_EQ(pv->peak, hi);
  EXPECT_EQ(pv->valley, lo);
  EXPECT_EQ(pv->pv, hi - lo);
  EXPECT_EQ(pv->npoints, n);
  EXPECT_LT(lo, 100) << "the valley lies in the reference area";
  steps->clear();
  for (void* p : {steps->datamatPtr(), steps->refMatPtr(), steps->tstMatPtr()})
    EXPECT_EQ(static_cast<const datamat*>(p)->matrix, nullptr);
}

TEST_F(StepsMap, MaskChecks) {
  struct Row {
    const char* name;
    bool (*ref)(int, int);
    bool (*test)(int, int);
    const char* message;
    int32_t number;  // its entry of the message table, which the application keeps
  } const rows[] = {
      {"masks intersect", [](int x, int) { return x < 45; }, [](int x, int) { return x >= 40; },
       " Test and reference masks intersect. ", 1097},
      {"empty test mask", [](int x, int) { return x < 30; }, [](int, int) { return false; }, " Improper test mask. ", 595},
      {"test mask over everything", [](int x, int) { return x < 30; }, [](int, int) { return true; },
       " Improper test mask. ", 595},
      {"reference mask over everything", [](int, int) { return true; }, [](int x, int) { return x > 50; },
       " Improper reference mask. ", 593},
      {"test mask beside the data", [](int x, int) { return x < 30; }, [](int x, int y) { return x > 70 && y > 30; },
       " No valid data points in test mask region. ", 844},
      {"empty reference mask", [](int, int) { return false; }, [](int x, int) { return x > 50; },
       " Improper reference mask. ", 593},
      {"reference mask beside the data", [](int x, int y) { return x > 70 && y > 30; }, [](int x, int) { return x < 30; },
       " No valid data points in reference mask region. ", 842},
      // They touch only where the map has no data: no intersection.
      {"touching outside the data", [](int x, int) { return x <= 40; }, [](int x, int) { return x >= 40; }, "", 0},
  };
  // A first good run sets the attributes; a failing one keeps them.
  paint(ref, [](int x, int) { return x < 34; });
  paint(test, [](int x, int) { return x >= 40; });
  levels(200);
  steps->removePC()->selectionKey(3);
  steps->process();
  ASSERT_EQ(steps->dataValid(), 1) << message();
  EXPECT_EQ(steps->removedAC()->selectionKey(), 3);
  steps->removePC()->selectionKey(1);
  for (const Row& r : rows) {
    paint(ref, r.ref);
    paint(test, r.test);
    levels(200);
    for (int y = 0; y < H_; ++y) map.at(40, y) = kNoData;
    for (int y = 0; y < H_; ++y)
      for (int x = 65; x < W_; ++x)
        if (y > 30) map.at(x, y) = kNoData;
    if (std::string(r.name) == "test mask beside the data" || std::string(r.name) == "reference mask beside the data")
      for (int y = 31; y < H_; ++y)
        for (int x = 0; x < W_; ++x) map.at(x, y) = kNoData;
    app->errorMessageSTR("");
    app->errorNum(0);
    userAbortFlag = 0;
    steps->process();
    EXPECT_EQ(message(), r.message) << r.name;
    EXPECT_EQ(app->errorNum(), r.number) << r.name;
    EXPECT_EQ(steps->dataValid(), *r.message ? 0 : 1) << r.name;
    EXPECT_EQ(userAbortFlag, *r.message ? 1 : 0) << r.name;
    if (*r.message) {
      EXPECT_EQ(steps->removedAC()->selectionKey(), 3) << r.name;
    }
  }
  // Without masks, and without an editor.
  editor->test_ = nullptr;
  steps->process();
  EXPECT_EQ(message(), " Test and reference masks are required. ");
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  steps->process();
  EXPECT_EQ(message(), " No mask editor. ");
  // Changes that make the map stale.
  steps->directionPC()->selectionKey(1);
  EXPECT_EQ(steps->dataStale(), 1);
}

// The changes the map follows, and the ones it leaves alone; an uncalibrated application
// computes nothing and reports nothing.
TEST_F(StepsMap, WhatMakesItStaleAndTheDefaults) {
  EXPECT_EQ(steps->removePC()->selectionKey(), 1);
  EXPECT_EQ(steps->directionPC()->selectionKey(), 0);
  EXPECT_EQ(steps->directionPC()->dropDownMenu(), 0);
  EXPECT_EQ(steps->removedAC()->selectionKey(), -1);
  EXPECT_EQ(steps->directionAC()->selectionKey(), -1);
  struct Row {
    const char* what;
    std::function<void()> change;
    int stale;
  } const rows[] = {
      {"test offset", [&] { app->changed(rt::sel<"testRegionOffset">); }, 1},
      {"reference offset", [&] { app->changed(rt::sel<"refRegionOffset">); }, 1},
      {"another aspect of the application", [&] { app->changed(rt::sel<"lateralRes">); }, 0},
      {"the application's changed", [&] { app->changed(rt::sel<"changed">); }, 0},
      {"the masks", [&] { steps->updateBecause(editor, rt::sel<"changed">); }, 1},
      {"another aspect of the editor", [&] { steps->updateBecause(editor, rt::sel<"testRegionOffset">); }, 0},
      {"the surface", [&] { steps->removePC()->selectionKey(2); }, 1},
      {"the direction", [&] { steps->directionPC()->selectionKey(1); }, 1},
  };
  for (const Row& r : rows) {
    steps->dataStale(0);
    r.change();
    EXPECT_EQ(steps->dataStale(), r.stale) << r.what;
  }
  paint(ref, [](int x, int) { return x < 34; });
  paint(test, [](int x, int) { return x >= 40; });
  levels(200);
  app->lateralRes(0);
  app->errorMessageSTR("");
  steps->process();
  EXPECT_EQ(steps->dataValid(), 0);
  EXPECT_EQ(message(), "");
  EXPECT_EQ(userAbortFlag, 0);
  app->lateralRes(1e-6);
  steps->process();
  EXPECT_EQ(steps->dataValid(), 1) << message();
  EXPECT_EQ(steps->removedAC()->selectionKey(), 2);
  EXPECT_EQ(steps->directionAC()->selectionKey(), 1);
}

TEST_F(StepsMap, OnlyTheStepApplicationMakesOne) {
  CapturePrintf capture;
  App* other = rt::make<App>();
  EXPECT_EQ(StepHtMatDC::masterModelConverters(nullptr, other, nullptr, heights), nullptr);
  EXPECT_EQ(capture.text(), "StepHtMatDC: masterModel must be a StepHtApp\n");
  other->free();
}

TEST_F(StepsMap, TreeMatchesItsListing) {
  // As made: it reads the application's connected map and opens in a data window.
  StepHtMatDC* made = StepHtMatDC::masterModelConverters(nullptr, app, nullptr, heights);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->dataSelector(), rt::sel<"cnmatPtr">);
  EXPECT_EQ(made->configClass(), rt::class_named("DataVwCfg"));
  made->freeChildren();
  made->free();
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/tree_StepHtMatDC.tsv");
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(cell_tree_dump(steps), want.str());
  // Heights in counts 6 wide, angles in radians 5 wide, counts without a unit 4 wide; no places.
  const struct {
    const char* path;
    int32_t units, width;
  } kinds[] = {{"D_REF_TST_MAT/D_AVG_HT", 102, 6},
               {"D_REF_TST_MAT/D_PROJ_STEP_RESULTS/D_LFT_PROJ_HGTS/D_N_PROJ_STEPS_LFT", 0, 4},
               {"D_REF_TST_MAT/D_PROJ_STEP_RESULTS/D_RGT_PROJ_ANGS/D_MAX_PROJ_ANG_RGT", 36, 5},
               {"D_REF_TST_MAT/D_FIT_STEP_RESULTS/D_FIT_STEP_HGTS/D_RMS_FIT_STEP", 102, 6},
               {"D_REF_TST_MAT/D_TILT_RESULTS/D_TILT_Y_REF", 36, 5}};
  for (const auto& k : kinds) {
    auto* n = dynamic_cast<NumDC*>(steps->lookupCell(k.path));
    ASSERT_NE(n, nullptr) << k.path;
    EXPECT_EQ(n->internalUnits(), k.units) << k.path;
    EXPECT_EQ(n->defaultWidth(), k.width) << k.path;
    EXPECT_EQ(n->defaultPrec(), 0) << k.path;
  }
}

}  // namespace

}  // namespace steps_map_test
