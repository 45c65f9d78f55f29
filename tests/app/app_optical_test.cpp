// What the analysis cells and scripts ask the application for by name after an acquisition: the
// optical quantities, the phase offsets of the test and reference regions, the region list and
// the phase-processing switch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/engine/app2.h"
#include "app_build.h"
#include "core/hooks.h"
#include "core/result_records.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/startup_options.h"
#include "param_cells.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/str.h"

// A result whose limits state is set by the test: 1 within, 2 above, 3 below.
class JudgedResult : public rt::Object {
  TS_OBJECT(JudgedResult)
 public:
  JudgedResult() = default;
  int32_t limitsState() const { return state; }
  int32_t state = 1;
};
TS_CLASS(JudgedResult, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("limitsState", limitsState));

namespace {

double by_name(rt::Object* o, const char* selector) {
  const rt::Sel s = rt::intern(selector);
  EXPECT_TRUE(o->respondsTo(s)) << selector;
  return o->respondsTo(s) ? o->perform(s).dbl() : NAN;
}
int64_t int_by_name(rt::Object* o, const char* selector) {
  const rt::Sel s = rt::intern(selector);
  EXPECT_TRUE(o->respondsTo(s)) << selector;
  return o->respondsTo(s) ? o->perform(s).integer() : -999;
}

acqParms filled_record() {
  acqParms ap{};
  ap.valid = 1;
  ap.phase_res = 1, ap.phase_res_index = 1;
  ap.intf_scale_factor = 0.5;
  ap.wavelen_sel[0] = 0;
  ap.wavelength_in[0] = 632.8e-9;
  ap.numeric_aperture = 0.13;
  ap.exit_pupil_diam = 0.004;
  ap.refractive_index = 1.515;
  ap.obliquity_factor = 1.0 / std::cos(30.0 / 57.2957795131);
  ap.lateral_res = 2.5e-6;
  ap.part_thickness = 0.012;
  ap.setup_type = 3;
  ap.measurement_id = 77;
  return ap;
}

struct Built {
  explicit Built(const char* cls = "VexorApp") : app(static_cast<App2*>(build(cls))) {}
  ~Built() {
    if (app) app->free();
  }
  Built(const Built&) = delete;
  Built& operator=(const Built&) = delete;
  double number(const char* ident) {
    ParamCell* c = app->valueCellWithIdent(ident);
    EXPECT_NE(c, nullptr) << ident;
    return c && c->dataValid() ? c->perform(rt::sel<"number">).dbl() : NAN;
  }
  App2* app;
};

}  // namespace

TEST(AppOptical, TheLastAcquisitionsQuantitiesAnswerByName) {
  Built b;
  ASSERT_NE(b.app, nullptr);
  acqParms ap = filled_record();
  ASSERT_EQ(b.app->setMemberVarsFromAcqParms(&ap), 0);
  const struct {
    const char* name;
    double want;
  } rows[] = {{"intfScaleFactor", 0.5},      {"wavelengthIn", double(632.8e-9f)},   {"numericAperture", 0.13},
              {"exitPupilDiam", 0.004},      {"refractiveIndex", 1.515},   {"obliquityFactor", ap.obliquity_factor},
              {"partThickness", 0.012},      {"autoCenterRegionSizeX", 0}, {"autoCenterRegionSizeY", 0},
              {"autoCenterNomP1Width", 0}};
  for (const auto& r : rows) EXPECT_DOUBLE_EQ(by_name(b.app, r.name), r.want) << r.name;
  const struct {
    const char* name;
    int64_t want;
  } ints[] = {{"userPhaseRes", 1},       {"setupType", 3},         {"measurementId", 77},
              {"lateralCalRequired", 0}, {"regionListRequired", 0}, {"regionMapRequired", 0},
              {"processRegionList", 0},  {"analysisMode", 0}};
  for (const auto& r : ints) EXPECT_EQ(int_by_name(b.app, r.name), r.want) << r.name;
  b.app->perform(rt::sel<"analysisMode:">, 4);
  EXPECT_EQ(int_by_name(b.app, "analysisMode"), 4);
  EXPECT_EQ(b.app->perform(rt::sel<"testResultsCltn">).obj(), b.app);
  // The material keys of the last acquisition: -1 for an application without those cells.
  EXPECT_EQ(int_by_name(b.app, "material_A_Index"), -1);
  EXPECT_EQ(int_by_name(b.app, "material_B_Index"), -1);
  // The step-height cells of a loaded application ask these three for their fringe.
  const double fringe = by_name(b.app, "wavelengthIn") * by_name(b.app, "intfScaleFactor") *
                        by_name(b.app, "obliquityFactor");
  EXPECT_NEAR(fringe, double(632.8e-9f) * 0.5 / std::cos(30.0 / 57.2957795131), 1e-18);
}

// Phase offsets of the two regions. The phase change on reflection for key 2 comes from the
// Fresnel coefficients of N = n(1 + ik) computed with numpy (the s and p phases folded into
// (-90, 90) degrees and averaged): n 0.2, k 8 at 30 degrees gives 63.8680618775 degrees.
// The pole-tip application's pole region answers by the same rules, truncating toward zero.
TEST(AppOptical, RegionOffsetsFromTheCorrectionCells) {
  const double metresPerCount = 0.5 * 632.8e-9 / 32768;
  const double fresnelDegrees = (54.208326119371655 + 73.52779763570977) / 2;
  struct Row {
    const char* region;
    int key;
    double n, k, offset;  // offset in metres for key 1
    double wantCounts, wantMetres;
  } rows[] = {
      {"TEST", 0, 1, 0, 5e-8, 0, NAN},
      {"TEST", 1, 1, 0, 5e-8, std::trunc(5e-8 / metresPerCount), 5e-8},
      {"REF", 1, 1, 0, -2e-8, std::trunc(-2e-8 / metresPerCount), -2e-8},
      {"TEST", 1, 1, 0, 0, 0, 0},
      {"TEST", 2, 0.2, 8, 0, std::trunc(32768 * fresnelDegrees / 360), 32768 * fresnelDegrees / 360 * metresPerCount},
      // The material's values of the row before do not stay once the correction is off.
      {"TEST", 0, 0.2, 8, 0, 0, NAN},
      {"REF", 2, 0.2, 8, 0, std::trunc(32768 * fresnelDegrees / 360), 32768 * fresnelDegrees / 360 * metresPerCount},
      {"POLE", 0, 1, 0, 5e-8, 0, NAN},
      {"POLE", 1, 1, 0, 0, 0, 0},
      {"POLE", 1, 1, 0, 2.9 * metresPerCount, 2, 2.9 * metresPerCount},
      {"POLE", 1, 1, 0, -2.9 * metresPerCount, -2, -2.9 * metresPerCount},
      {"POLE", 2, 0.2, 8, 0, std::trunc(32768 * fresnelDegrees / 360), 32768 * fresnelDegrees / 360 * metresPerCount},
  };
  for (const char* cls : {"VexorApp", "PoleTipRecApp"}) {
    Built b(cls);
    ASSERT_NE(b.app, nullptr);
    if (!b.app->valueCellWithIdent("P_PHASE_CORRECTION")) GTEST_SKIP() << "no phase correction here";
    acqParms ap = filled_record();
    ASSERT_EQ(b.app->setMemberVarsFromAcqParms(&ap), 0);
    test_cells::num(b.app, "P_INTF_SF", 0.5);
    test_cells::num(b.app, "P_WAVE_IN", 632.8e-9);
    test_cells::sel(b.app, "P_PHASE_RES", 1);
    const bool pole = std::string(cls) == "PoleTipRecApp";
    for (const Row& r : rows) {
      if (pole != (std::string(r.region) == "POLE")) continue;
      const std::string pre = r.region;
      auto id = [&](const char* kind, const char* what) { return std::string(kind) + "_" + pre + "_REGION_" + what; };
      test_cells::sel(b.app, "P_PHASE_CORRECTION", r.key);
      test_cells::num(b.app, id("P", "N").c_str(), r.n);
      test_cells::num(b.app, id("P", "K").c_str(), r.k);
      test_cells::num(b.app, id("P", "OFFSET").c_str(), r.offset);
      const char* op = pre == "POLE" ? "poleRegionOffset" : pre == "REF" ? "refRegionOffset" : "testRegionOffset";
      const int64_t got = int_by_name(b.app, op);
      SCOPED_TRACE(pre + " key " + std::to_string(r.key) + " offset " + std::to_string(r.offset));
      EXPECT_EQ(got, int64_t(r.wantCounts));
      ParamCell* used = b.app->valueCellWithIdent("A_PHASE_CORRECTION");
      ASSERT_NE(used, nullptr);
      EXPECT_EQ(used->perform(rt::sel<"selectionKey">).integer(), r.key);
      if (std::isnan(r.wantMetres)) {
        EXPECT_TRUE(std::isnan(b.number(id("A", "OFFSET").c_str())));
      } else {
        EXPECT_NEAR(b.number(id("A", "OFFSET").c_str()), r.wantMetres, 1e-15);
      }
      if (r.key == 2) {
        EXPECT_DOUBLE_EQ(b.number(id("A", "N").c_str()), r.n);
        EXPECT_DOUBLE_EQ(b.number(id("A", "K").c_str()), r.k);
      } else {
        EXPECT_TRUE(std::isnan(b.number(id("A", "N").c_str())));
      }
    }
    // A fringe is 4096, 32768 or 131072 counts by the phase resolution.
    if (pole) {
      test_cells::sel(b.app, "P_PHASE_CORRECTION", 2);
      test_cells::num(b.app, "P_POLE_REGION_N", 0.2);
      test_cells::num(b.app, "P_POLE_REGION_K", 8);
      for (const auto& [res, counts] : {std::pair{0, 4096.0}, std::pair{1, 32768.0}, std::pair{2, 131072.0}}) {
        test_cells::sel(b.app, "P_PHASE_RES", res);
        EXPECT_EQ(int_by_name(b.app, "poleRegionOffset"), int64_t(std::trunc(counts * fresnelDegrees / 360))) << res;
      }
    }
  }
}

TEST(AppOptical, RegionListReleasedOnceAndPhaseProcessingSwitch) {
  Built b;
  ASSERT_NE(b.app, nullptr);
  auto* list = static_cast<regionList*>(b.app->perform(rt::sel<"regionListPtr">).ptr());
  ASSERT_NE(list, nullptr);
  list->items = static_cast<regionInfo*>(dm_alloc(3 * sizeof(regionInfo)));
  list->count = 3;
  b.app->perform(rt::sel<"invalidateRegionList">);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(list->items, nullptr);
  b.app->perform(rt::sel<"invalidateRegionList">);  // nothing left to release
  EXPECT_EQ(list->count, 0);

  // The switch reads the acquisition-mode key, whichever modes the instrument offers.
  App2* bare = rt::make<App2>();
  for (int mode : {0, 1, 2, 3}) {
    test_cells::sel(bare, "P_ACQUISITION_MODE", mode);
    EXPECT_EQ(int_by_name(bare, "phaseProcessing"), mode == 3 ? 0 : 1) << mode;
  }
  test_cells::sel(bare, "P_ACQUISITION_MODE", 0);
  startupSettings.diagnosticOptions |= 0x1000000;
  EXPECT_EQ(int_by_name(bare, "phaseProcessing"), 0);
  resetStartupOptions();
  EXPECT_EQ(int_by_name(bare, "phaseProcessing"), 1);
  bare->free();
}

TEST(AppOptical, LabelLookUpAsksEachChildDataCell) {
  Built b;
  ASSERT_NE(b.app, nullptr);
  rt::OrdCltn* kids = b.app->children();
  ASSERT_TRUE(kids && kids->size() > 0);
  auto* first = dynamic_cast<DataCell*>(kids->at(int(kids->size()) - 1));
  ASSERT_NE(first, nullptr);
  auto* labels = rt::make<rt::OrdCltn>();
  labels->add(rt::make<rt::CharString>(first->labelSTR()));
  int32_t fail = 0;
  const rt::Sel lookup = rt::sel<"lookupCellViaLabelCltn:maxIndex:failIndex:">;
  EXPECT_EQ(b.app->perform(lookup, labels, 0, rt::Value::record(&fail, 0)).obj(), first);
  labels->add(rt::make<rt::CharString>("No Such Result"));
  EXPECT_EQ(b.app->perform(lookup, labels, 1, rt::Value::record(&fail, 0)).obj(), nullptr);
  labels->freeContents();
  labels->free();
}

// The verdict of the limits over the results: pass (1) while every result is within its limits,
// fail (0) with one outside, and the limits switch and status text with it.
TEST(AppOptical, LimitsGiveTheVerdict) {
  Built b;
  ASSERT_NE(b.app, nullptr);
  rt::OrdCltn* results = b.app->resultsCltn();
  ASSERT_NE(results, nullptr);
  auto* judged = rt::make<JudgedResult>();
  results->add(judged);
  const struct {
    int32_t state;
    double verdict;
    int32_t limits;
  } cases[] = {{1, 1, 1}, {2, 0, 0}, {3, 0, 0}, {1, 1, 1}};
  for (const auto& c : cases) {
    judged->state = c.state;
    b.app->perform(rt::sel<"processLimits">);
    rt::Object* verdict = b.app->lookupCell("APP/A_MISC/A_PASS_FAIL");
    ASSERT_NE(verdict, nullptr);
    EXPECT_EQ(verdict->perform(rt::sel<"number">).dbl(), c.verdict) << c.state;
    ParamCell* limits = b.app->cellWithIdent("A_LIMITS");
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->perform(rt::sel<"state">).integer(), c.limits) << c.state;
    ParamCell* status = b.app->cellWithIdent("A_LIMITS_STATUS");
    ASSERT_NE(status, nullptr);
    const std::string text = status->perform(rt::sel<"string">).str();
    EXPECT_EQ(text, c.state == 1 ? "Pass" : "Fail") << c.state;
  }
  results->remove(judged);
  judged->free();
}
