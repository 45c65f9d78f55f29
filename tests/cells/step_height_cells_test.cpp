// The step-height results: row steps of a map and per-profile steps against a numpy transcription
// of the step rule (steepest triple, trimmed points, lines of at least 12 points), and the
// extended step over whole fringes.
#include "cells/testref/step_height_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cells/profiles/profile_cell.h"
#include "cells/stub_source.h"
#include "cells/testref_reference.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"
#include "model/startup/abort_check.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/geometry/pt_pair.h"

namespace step_height_cells_test {

namespace {
using namespace matrix_test;

constexpr double kRes = 1e-6;
constexpr double kCount = 1e-9;  // metres per height count

// The application as the step results ask it.
class StepModel : public rt::Object {
  TS_OBJECT(StepModel)
 public:
  double lateralRes() const { return res; }
  double stepTrim() const { return trim; }
  double wavelengthIn() const { return 600e-9; }
  double intfScaleFactor() const { return 0.5; }
  double obliquityFactor() const { return obliquity; }
  StepModel* mberrNum(int32_t e) {
    errors.push_back(e);
    return this;
  }
  double res = kRes, trim = 3 * kRes, obliquity = 1.0;
  std::vector<int32_t> errors;
};

// The data set the groups hang under: a map, the test area, the nominal step.
class StepParent : public DataCell {
  TS_OBJECT(StepParent)
 public:
  void* map() { return map_; }
  int32_t valid() const { return 1; }
  int32_t segmented() const { return segmented_; }
  double nominal() const { return nominal_; }
  datamat* map_ = nullptr;
  int32_t segmented_ = 1;
  double nominal_ = 0;
};

class Nanometres : public rt::Object {
  TS_OBJECT(Nanometres)
 public:
  double convert(double v, int32_t from, int32_t to) {
    if (from == 102 && to == 15) return v * kCount;
    if (from == 15 && to == 102) return v / kCount;
    return v;
  }
};

}  // namespace

TS_CLASS(StepModel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("lateralRes", lateralRes),
         TS_OP("stepTrim", stepTrim), TS_OP("wavelengthIn", wavelengthIn), TS_OP("intfScaleFactor", intfScaleFactor),
         TS_OP("obliquityFactor", obliquityFactor), TS_OP("mberrNum:", mberrNum));
TS_CLASS(StepParent, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("datamatPtr", map), TS_OP("T_datamatPtr", map), TS_OP("dataValid", valid),
         TS_OP("T1_segmentingDone", segmented), TS_OP("nominalStepHeight", nominal));
TS_CLASS(Nanometres, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));

namespace {

struct Steps : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  StepModel* model = rt::make<StepModel>();
  Nanometres* nm = rt::make<Nanometres>();
  StepParent* parent = static_cast<StepParent*>(DataCell::masterModelNew(StepParent::staticClass(), model));
  Steps() { userAbortFlag = 0; }
  ~Steps() override {
    parent->freeChildren();
    parent->free();
    nm->free();
    model->free();
    userAbortFlag = 0;
  }
};

// Two levels, the right one `height` higher, on a tilted plane with noise; the rows from
// holesFrom on lose their points right of the edge.
void step_map(Map& m, int height, int noise, int holesFrom = 1 << 30) {
  const windowInfo& w = m.r.window;
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) {
      const int n = int((x * 7919 + y * 104729) % (2 * noise + 1)) - noise;
      // The pixel on the edge sees half of each level.
      const int edge = w.width / 2 + (y % 5) - 2;
      int32_t v = 1000 + 3 * x - 2 * y + (x > edge ? height : x == edge ? height / 2 : 0) + n;
      if (y >= holesFrom && x > w.width / 2 + 4) v = kNoData;
      m.r.matrix[y * w.width + x] = v;
    }
}

TEST_F(Steps, RowStepsAgainstTheRule) {
  StepHtDC* g = StepHtDC::masterModelHeightUnits(nullptr, model, 102, nm);
  parent->addChild(g);
  EXPECT_STREQ(g->labelSTR(), "Step Heights");
  struct Row {
    const char* name;
    int w, h, height, noise, holesFrom;
    double trim;
  } const rows[] = {
      {"clean step", 60, 30, 500, 0, 1 << 30, 3},
      {"noisy step, wide trim", 64, 40, 320, 9, 1 << 30, 6},
      {"some rows too short", 60, 30, 500, 5, 20, 0},
      {"trim of one pixel counts as none", 60, 30, 500, 5, 1 << 30, 1},
      // The trim in pixels is rounded: 3.49 is 3 (one point each side), 3.5 is 4 (two).
      {"trim just under a half", 64, 40, 320, 9, 1 << 30, 3.49},
      {"trim of a half rounds up", 64, 40, 320, 9, 1 << 30, 3.5},
  };
  for (const Row& r : rows) {
    Map m(W(0, 0, r.w, r.h));
    step_map(m, r.height, r.noise, r.holesFrom);
    parent->map_ = &m.r;
    model->trim = r.trim * kRes;
    g->process();
    const std::vector<double> ref = testref::reference("rowsteps " + std::to_string(int(r.trim + 0.5)), {&m.r});
    ASSERT_EQ(ref.size(), 5u) << r.name;
    ASSERT_GT(ref[4], 0) << r.name;
    ASSERT_EQ(g->dataValid(), 1) << r.name;
    EXPECT_NEAR(g->avgStepHt(), ref[0], 1e-9) << r.name;
    EXPECT_EQ(g->maxStepHt(), ref[1]) << r.name;
    EXPECT_EQ(g->minStepHt(), ref[2]) << r.name;
    EXPECT_NEAR(g->stddevStepHt(), ref[3], 1e-9) << r.name;
    EXPECT_EQ(g->numSteps(), int(ref[4])) << r.name;
    EXPECT_NEAR(g->avgStepHt(), r.height, r.noise + 3) << r.name;
  }
  // Every one of 480 rows crosses the step with enough points on each side.
  Map tall(W(0, 0, 40, 480));
  step_map(tall, 200, 2);
  parent->map_ = &tall.r;
  g->process();
  EXPECT_EQ(g->numSteps(), 480);
  EXPECT_EQ(g->numStepsNumDC()->dataType(), 'i');
  // No row long enough: no values and nothing reported.
  Map narrow(W(0, 0, 20, 10));
  step_map(narrow, 200, 2);
  parent->map_ = &narrow.r;
  g->process();
  EXPECT_EQ(g->dataValid(), 0);
  EXPECT_TRUE(model->errors.empty());
  EXPECT_EQ(userAbortFlag, 0);
  // A map without columns has no profile to measure: that is reported, not taken for a map
  // without steps, and the processing stops.
  datamat empty{};
  empty.window = W(0, 0, 0, 10);
  int32_t none = 0;
  empty.matrix = &none;
  parent->map_ = &empty;
  g->process();
  EXPECT_EQ(g->dataValid(), 0);
  EXPECT_EQ(model->errors, std::vector<int32_t>{ERR_PARAM_OUT_OF_RANGE});
  EXPECT_EQ(userAbortFlag, 1);
  model->errors.clear();
  userAbortFlag = 0;
  // A new trim makes the group stale, another change of the application does not; an
  // uncalibrated application computes nothing.
  g->process();
  model->changed(rt::sel<"lateralRes">);
  EXPECT_EQ(g->dataStale(), 0);
  model->changed(rt::sel<"stepTrim">);
  EXPECT_EQ(g->dataStale(), 1);
  parent->map_ = &tall.r;
  model->res = 0;
  g->process();
  EXPECT_EQ(g->dataValid(), 0);
}

TEST_F(Steps, ExtendedStepOverWholeFringes) {
  const double F = 300e-9;  // 600 nm x 0.5 x 1
  struct Row {
    const char* name;
    double nominal, mean, step, awe;
  } const rows[] = {
      {"2.3 fringes, mean 0.3", 2.3 * F, 0.3 * F, 2.3 * F, 0},
      {"exact half goes up", 2.5 * F, 0.1 * F, 2.9 * F, (2.9 - 2.5) / 2.5 * 600e-9},
      {"a tie takes T - m", 2 * F, 0.2 * F, 1.8 * F, -0.1 * 600e-9},
      {"negative mean", 1.2 * F, -0.2 * F, 1.2 * F, 0},
      {"no nominal step", 0, 0.4 * F, 0.4 * F, kNoValue},
  };
  for (const Row& r : rows) {
    double step = 0, awe = 0;
    ExtStepHtDC::extend(r.nominal, F, r.mean, 600e-9, &step, &awe);
    EXPECT_NEAR(step, r.step, 1e-15) << r.name;
    if (r.awe == kNoValue)
      EXPECT_EQ(awe, kNoValue) << r.name;
    else
      EXPECT_NEAR(awe, r.awe, 1e-15) << r.name;
  }
  // Through the cell: the test map's mean 90 counts (90 nm), nominal 2.3 fringes.
  ExtStepHtDC* g = ExtStepHtDC::masterModelConverters(nullptr, model, nm, nullptr);
  parent->addChild(g);
  // The extended step in height counts, the wavelength error in metres to 11 decimals.
  const struct {
    const char* path;
    int32_t units, prec;
  } results[] = {{"D_EXT_STEP_HT/D_EXT_STEP_HT", 102, -1}, {"D_EXT_STEP_HT/D_AWE", 15, 11}};
  for (const auto& r : results) {
    auto* n = static_cast<NumDC*>(g->lookupCell(r.path));
    ASSERT_NE(n, nullptr) << r.path;
    EXPECT_EQ(n->internalUnits(), r.units) << r.path;
    EXPECT_EQ(n->dataType(), 'd') << r.path;
    if (r.prec >= 0) {
      EXPECT_EQ(n->internalPrec(), r.prec) << r.path;
    }
  }
  Map t(W(0, 0, 10, 10));
  t.fill(90);
  parent->map_ = &t.r;
  parent->nominal_ = 2.3 * F;
  g->process();
  ASSERT_EQ(g->dataValid(), 1);
  EXPECT_NEAR(g->extStepHt(), (2 * F + 90e-9) / kCount, 1e-6);
  EXPECT_NEAR(g->awe(), (2 * F + 90e-9 - 2.3 * F) / (2.3 * F) * 600e-9, 1e-18);
  // The fringe height takes the obliquity factor too: at 2 a fringe is 600 nm, 1380 nm is 2.3 of
  // them, extended to 1200 + 90 nm.
  model->obliquity = 2.0;
  parent->nominal_ = 1380e-9;
  g->process();
  ASSERT_EQ(g->dataValid(), 1);
  EXPECT_NEAR(g->extStepHt(), 1290, 1e-6);
  EXPECT_NEAR(g->awe(), (1290e-9 - 1380e-9) / 1380e-9 * 600e-9, 1e-18);
  model->obliquity = 1.0;
  parent->nominal_ = 2.3 * F;
  parent->segmented_ = 0;
  g->process();
  EXPECT_EQ(g->dataValid(), 0);
  parent->segmented_ = 1;
  t.fill(kNoData);
  g->process();
  EXPECT_EQ(g->dataValid(), 0);
  ASSERT_EQ(model->errors.size(), 1u);
  EXPECT_EQ(model->errors[0], ERR_ALL_BAD_DATA);
  EXPECT_EQ(userAbortFlag, 1);
}

TEST_F(Steps, OneStepPerLineProfile) {
  Map m(W(0, 0, 60, 12));
  step_map(m, 400, 4, 8);
  StubSource* source = rt::make<StubSource>();
  source->map_ = &m.r;
  SlcDC* profiles = SlcDC::masterModelNew(nullptr, model);
  profiles->dataSource(source);
  auto define = [&](int mode) {
    auto* defs = rt::make<rt::OrdCltn>();
    for (int y = 0; y < 12; ++y) defs->add(PtPair::newPt1Pt2(nullptr, pt_make(0, y), pt_make(59, y)));
    profiles->sliceDefsModeWidthLengthUpdate(defs, mode, 0, 0, 0);
    defs->freeContents();
    defs->free();
    profiles->process();
  };
  define(1);
  ASSERT_EQ(profiles->sliceCount(), 12);
  StepHt1DC* c = StepHt1DC::masterModelNew(nullptr, model);
  c->dataSource(profiles);
  model->trim = 4 * kRes;
  c->process();
  const std::vector<double> ref = testref::reference("rowsteps 4", {&m.r});
  ASSERT_EQ(ref.size(), 5u);
  EXPECT_EQ(c->nValid(), int32_t(ref[4]));
  EXPECT_LT(c->nValid(), 12) << "the rows with holes have no step";
  double sum = 0;
  for (int i = 0; i < c->nValues(); ++i)
    if (!is_no_value(c->valueAt(i))) sum += c->valueAt(i);
  EXPECT_NEAR(sum / c->nValid(), ref[0], 1e-9);
  EXPECT_TRUE(is_no_value(c->valueAt(11)));
  // A new trim makes the result stale.
  ASSERT_EQ(c->dataStale(), 0);
  model->changed(rt::sel<"stepTrim">);
  EXPECT_EQ(c->dataStale(), 1);
  // The trim of a profile is rounded from the fraction of pixels: 3.5 pixels on a profile of one
  // point a pixel is 4 points, 3.49 is 3.
  for (double trim : {3.5, 3.49}) {
    model->trim = trim * kRes;
    model->changed(rt::sel<"stepTrim">);
    c->process();
    const std::vector<double> r = testref::reference("rowsteps " + std::to_string(int(trim + 0.5)), {&m.r});
    ASSERT_EQ(r.size(), 5u);
    double total = 0;
    for (int i = 0; i < c->nValues(); ++i)
      if (!is_no_value(c->valueAt(i))) total += c->valueAt(i);
    EXPECT_EQ(c->nValid(), int32_t(r[4])) << trim;
    EXPECT_NEAR(total / c->nValid(), r[0], 1e-9) << trim;
  }
  // A slanted profile has fewer points than pixels of length: 60 points over hypot(59, 40) + 1 =
  // 72.28 pixels scale a trim of 3.9 pixels to int(3.9 * 60 / 72.28 + 0.5) = 3 points and one of
  // 4.45 pixels (not first rounded to 4) to 4, as the reference measures a row of the same values.
  {
    Map d(W(0, 0, 60, 41));
    step_map(d, 400, 40);
    source->map_ = &d.r;
    auto* defs = rt::make<rt::OrdCltn>();
    defs->add(PtPair::newPt1Pt2(nullptr, pt_make(0, 0), pt_make(59, 40)));
    profiles->sliceDefsModeWidthLengthUpdate(defs, 1, 0, 0, 0);
    defs->freeContents();
    defs->free();
    profiles->process();
    ASSERT_EQ(profiles->sliceAt(0)->count, 60);
    Map row(W(0, 0, 60, 1));
    for (int k = 0; k < 60; ++k) row.r.matrix[k] = profiles->sliceAt(0)->items[k].z;
    const std::vector<double> three = testref::reference("rowsteps 3", {&row.r});
    const std::vector<double> four = testref::reference("rowsteps 4", {&row.r});
    ASSERT_EQ(three.size(), 5u);
    ASSERT_EQ(four.size(), 5u);
    ASSERT_NE(three[0], four[0]) << "the fixture tells the trims apart";
    for (const auto& [pixels, want] : {std::pair{3.9, three[0]}, std::pair{4.45, four[0]}}) {
      model->trim = pixels * kRes;
      model->changed(rt::sel<"stepTrim">);
      c->process();
      ASSERT_EQ(c->nValid(), 1) << pixels;
      EXPECT_EQ(c->valueAt(0), want) << pixels;
    }
    source->map_ = &m.r;
  }
  model->trim = 4 * kRes;
  // Circles, or an uncalibrated application: nothing computed, and the earlier values are gone.
  define(4);
  c->process();
  EXPECT_EQ(c->nValid(), 0);
  EXPECT_EQ(c->nValues(), 0);
  define(1);
  c->process();
  EXPECT_GT(c->nValid(), 0);
  model->res = 0;
  c->process();
  EXPECT_EQ(c->nValid(), 0);
  EXPECT_EQ(c->nValues(), 0);
  c->free();
  profiles->free();
  source->free();
}

}  // namespace

}  // namespace step_height_cells_test
