// The per-profile sag and radius against numpy's parabola fit of a profile and the formulas of
// single fits, the quad test of circular profiles, and the confocal and cat's-eye radius groups
// with the maps that carry them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/texture/fits/zernike_fit.h"
#include "analysis/texture/profiles/roundness.h"
#include "cells/figure/confocal_test_maps.h"
#include "cells/figure/confocal_radius.h"
#include "cells/figure/homogeneity_map.h"
#include "cells/figure/profile_form_results.h"
#include "cells/phase/phase_profile_cell.h"
#include "cells/profile_support.h"
#include "cells/result_values.h"
#include "cells/stub_source.h"
#include "core/record_alloc.h"
#include "model/cells/cell_tree_dump.h"
#include "test_data.h"
#include "views/params/sel_pc.h"
#include "core/errors.h"
#include "support/counting_alloc.h"
#include "files/data_file/data_file_header.h"
#include "model/startup/abort_check.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

namespace {

// A profile cell as the results see it: its fits, its profiles, whether they are straight lines.
class ProfileSource : public DataCell {
  TS_OBJECT(ProfileSource)
 public:
  bool sharable() const override { return true; }
  void requestCurvInfo() { ++requests; }
  int32_t curvInfoValid() const { return 1; }
  void* fits() { return &fitPtrs; }
  void* profiles() { return &slices; }
  int32_t linear() const { return linear_; }
  std::vector<curvInfo> fitRecords;
  std::vector<curvInfo*> fitPtrs;
  std::vector<slice*> slices;
  int32_t linear_ = 0, requests = 0;
  void setFits(std::vector<curvInfo> f) {
    fitRecords = std::move(f);
    fitPtrs.clear();
    for (curvInfo& c : fitRecords) fitPtrs.push_back(&c);
  }
};

// A map of a radius measurement: its sphere fit and radius, its Seidel record.
class RadiusMap : public DataCell {
  TS_OBJECT(RadiusMap)
 public:
  bool sharable() const override { return true; }
  int32_t valid() const { return powerValid; }
  void* sphere() { return &fit; }
  double radius() const { return r; }
  void requestZernikeInfo() { ++requests; }
  int32_t zernikeInfoValid() const { return focusValid; }
  void* seidel() { return &seid; }
  surfInfo fit{};
  seidelInfo seid{};
  double r = 10;
  int32_t powerValid = 1, focusValid = 1, requests = 0;
};

// The radius application: whether each data set is valid and their headers; a wave is 100 counts.
class RadiusApp : public App {
  TS_OBJECT(RadiusApp)
 public:
  int32_t confocalDataValid() const { return confocal; }
  int32_t catseyeDataValid() const { return catseye; }
  void* confocalDfattrPtr() { return &con; }
  void* catseyeDfattrPtr() { return &cat; }
  void* confocalMap() { return &conMap; }
  void* catseyeMap() { return &catMap; }
  rt::Object* heights() const { return waves; }
  int32_t confocal = 1, catseye = 1;
  dfAttr con{}, cat{};
  datamat conMap{}, catMap{};
  rt::Object* waves = nullptr;
};

class HundredCountWaves : public rt::Object {
  TS_OBJECT(HundredCountWaves)
 public:
  double convert(double v, int32_t from, int32_t to) const {
    if (from == 102 && to == 23) return v / 100;
    return v;
  }
};

}  // namespace

TS_CLASS(ProfileSource, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("requestCurvInfo", requestCurvInfo), TS_OP("curvInfoValid", curvInfoValid),
         TS_OP("curvInfoCltn", fits), TS_OP("sliceCltn", profiles), TS_OP("linear", linear));
TS_CLASS(RadiusMap, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("powerValid", valid), TS_OP("sphSurfInfoPtr", sphere), TS_OP("radius", radius),
         TS_OP("requestZernikeInfo", requestZernikeInfo), TS_OP("zernikeInfoValid", zernikeInfoValid),
         TS_OP("seidelInfoPtr", seidel));
TS_CLASS(RadiusApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("confocalDataValid", confocalDataValid), TS_OP("catseyeDataValid", catseyeDataValid),
         TS_OP("confocalDfattrPtr", confocalDfattrPtr), TS_OP("catseyeDfattrPtr", catseyeDfattrPtr),
         TS_OP("confocalMap", confocalMap), TS_OP("catseyeMap", catseyeMap), TS_OP("heightUnitsConverter", heights));
TS_CLASS(HundredCountWaves, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));

namespace {

struct FigureProfiles : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TestApp* app = rt::make<TestApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  ProfileSource* source = static_cast<ProfileSource*>(DataCell::masterModelNew(ProfileSource::staticClass(), app));
  FigureProfiles() {
    userAbortFlag = 0;
    app->converter_ = cvt;
    source->identSTR("SRC");
  }
  ~FigureProfiles() override {
    source->freeChildren();
    source->free();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  Num1DC* under(NumDC* n) {
    EXPECT_NE(n, nullptr);
    source->addChild(n);
    return static_cast<Num1DC*>(n);
  }
  static void refresh(DataCell* c) {
    c->dataStale(1);
    c->requestData();
  }
  static curvInfo fit(double x2, int32_t length, int32_t x1 = 0, int32_t y1 = 0, int32_t x2e = 0, int32_t y2e = 0) {
    curvInfo c{};
    c.type = 2;
    c.x2_coef = x2;
    c.length = length;
    c.x1 = x1, c.y1 = y1, c.x2 = x2e, c.y2 = y2e;
    return c;
  }
};

// ---- sag and radius of profiles

// A profile across a half ellipse, 41 points a pixel apart: sag -c2 L^2 / 4 and radius
// p^2 / (2 (-c2)) of numpy's polyfit(i, z, 2) over the same rounded heights (p a pixel, 1000
// counts of a nanometre).
TEST_F(FigureProfiles, SagAndRadiusOfAProfileAsNumpyFitsIt) {
  TestMap map(60, 5, [](int x, int) {
    const double u = (x - 20) / 30.0;
    return std::fabs(u) < 1 ? int32_t(std::lround(5000 * std::sqrt(1 - u * u))) : 0;
  });
  auto* stub = rt::make<StubSource>();
  stub->map_ = &map.m;
  PhSlcDC* c = PhSlcDC::masterModelConverters(nullptr, app, cvt, nullptr, cvt);
  c->dataSource(stub);
  rt::OrdCltn* defs = definitions({segment(0, 2, 40, 2)});
  c->sliceDefsModeWidthLengthUpdate(defs, 1, 0, 0, 0);
  free_definitions(defs);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  auto* sag = static_cast<Num1DC*>(c->lookupCell("D_PH_SLC/D_SAG"));
  auto* rad = static_cast<Num1DC*>(c->lookupCell("D_PH_SLC/D_RAD_CURV"));
  ASSERT_TRUE(sag && rad);
  refresh(sag);
  refresh(rad);
  // numpy.polyfit(arange(41), z, 2)[0] = -3.127240031664302.
  EXPECT_NEAR(sag->number(), 1314.2226233069227, 1e-6);
  EXPECT_NEAR(rad->number(), 159885.39253058308, 1e-4);
  EXPECT_EQ(rad->nValid(), 1);
  c->freeChildren();
  c->free();
  stub->free();
}

// Single fits: the formulas, with the profiles too short for them left out.
TEST_F(FigureProfiles, SagAndRadiusOfSingleFits) {
  Num1DC* sag = under(NumDC::masterModelInternalUnitsUnitsConverter(Sag1DC::staticClass(), app, 102, cvt));
  Num1DC* rad = under(NumDC::masterModelInternalUnitsUnitsConverter(Rad1DC::staticClass(), app, 102, cvt));
  ASSERT_STREQ(rad->labelSTR(), "RadCrv");
  // Pixels of a micrometre, 1000 counts; an end-to-end distance of 50 pixels over 26 points is a
  // spacing of 2 pixels.
  source->setFits({fit(-0.5, 26, 0, 0, 30, 40), fit(0.5, 26, 0, 0, 30, 40), fit(0, 26, 0, 0, 30, 40),
                   fit(-1, 2, 0, 0, 1, 0), fit(-1, 3, 0, 0, 2, 0), fit(-1, 0), fit(-1, 1)});
  refresh(sag);
  refresh(rad);
  const double sagWant[] = {0.5 * 26 * 26 / 4, -0.5 * 26 * 26 / 4, 0, 0.25 * 2 * 2, 0.25 * 3 * 3, NAN, 0.25};
  const double radWant[] = {2000.0 * 2000 / 1.0, -2000.0 * 2000 / 1.0, 0, NAN, 1000.0 * 1000 / 2, NAN, NAN};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    if (std::isnan(sagWant[i]))
      EXPECT_TRUE(is_no_value(sag->valueAt(i)));
    else
      EXPECT_DOUBLE_EQ(sag->valueAt(i), sagWant[i]);
    if (std::isnan(radWant[i]))
      EXPECT_TRUE(is_no_value(rad->valueAt(i)));
    else
      EXPECT_NEAR(rad->valueAt(i), radWant[i], 1e-6);
  }
  EXPECT_EQ(sag->nValid(), 6);
  EXPECT_EQ(rad->nValid(), 4);
  EXPECT_DOUBLE_EQ(rad->number(), rad->valueAt(0));
  EXPECT_GT(source->requests, 0);
  // Without a lateral calibration the radius holds no values; without profiles neither does.
  app->res_ = 0;
  refresh(rad);
  EXPECT_EQ(rad->nValues(), 0);
  EXPECT_TRUE(is_no_value(rad->number()));
  app->res_ = 1e-6;
  source->setFits({});
  refresh(sag);
  EXPECT_EQ(sag->nValues(), 0);
  EXPECT_TRUE(is_no_value(sag->number()));
}

// The homogeneity profile: line profiles with their peak/valley; none in the averaged-radius mode
// or from a polyline.
TEST_F(FigureProfiles, HomogeneityProfilesOneForEachDefinition) {
  TestMap map(50, 20, [](int x, int y) { return 10 * x + y; });
  auto* stub = rt::make<StubSource>();
  stub->map_ = &map.m;
  PHomSlcDC* c = PHomSlcDC::make(nullptr, app);
  ASSERT_NE(c, nullptr);
  c->dataSource(stub);
  EXPECT_STREQ(c->identSTR(), "D_PH_SLC");
  for (const char* ident : {"D_PH_SLC/D_PV_ATTR", "D_PH_SLC/D_RMS", "D_PH_SLC/D_NP", "D_PH_SLC/D_LEN",
                            "D_PH_SLC/D_RADIUS", "D_PH_SLC/D_Size"})
    EXPECT_NE(c->lookupCell(ident), nullptr) << ident;
  struct Row {
    const char* name;
    int32_t mode;
    bool polyline, valid;
  } const rows[] = {{"linear", 1, false, true}, {"averaged radius", 6, false, false}, {"polyline", 12, true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    rt::OrdCltn* defs = r.polyline ? definitions({definitions({segment(0, 5, 40, 5), segment(40, 5, 40, 15)})})
                                   : definitions({segment(0, 5, 40, 5)});
    c->sliceDefsModeWidthLengthUpdate(defs, r.mode, 0, 0, 0);
    free_definitions(defs);
    c->process();
    EXPECT_EQ(c->dataValid(), r.valid ? 1 : 0);
    if (r.valid) {
      EXPECT_EQ(c->peakvalAt(0)->pv, 400);
    }
  }
  // No room for a profile's points: the application is told, the update stops, nothing is
  // written past what the profile has.
  rt::OrdCltn* defs = definitions({segment(0, 5, 40, 5), segment(0, 6, 45, 6)});
  c->sliceDefsModeWidthLengthUpdate(defs, 1, 0, 0, 0);
  free_definitions(defs);
  userAbortFlag = 0;
  {
    CountingAllocator alloc;
    alloc.fail_after(0);
    c->process();
  }
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 809);
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  c->process();
  EXPECT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->peakvalAt(1)->pv, 450);
  c->freeChildren();
  c->free();
  stub->free();
}

// ---- quad test

struct Profile {
  std::vector<slice_pt> points;
  slice s{};
  explicit Profile(std::vector<int32_t> z) {
    for (size_t i = 0; i < z.size(); ++i) points.push_back({int32_t(i), int32_t(2 * i), z[i]});
    s = {int32_t(points.size()), int32_t(points.size()), points.data()};
  }
};

TEST_F(FigureProfiles, QuadTestTakesTheLargestSpanWithinAQuarterCircle) {
  // Eight points: windows of (8 + 2) / 4 = 2 points. The pair (3, 4) spans 9 - 2 = 7.
  Profile eight({0, 5, 1, 2, 9, 3, 4, 1});
  peakvalInfo pv{};
  double peak = 0, valley = 0;
  ASSERT_EQ(sm_quad_test(&eight.s, &pv, &peak, &valley), 0);
  EXPECT_EQ(pv.pv, 7);
  EXPECT_EQ(pv.peak, 9);
  EXPECT_EQ(pv.valley, 2);
  EXPECT_DOUBLE_EQ(pv.mean, 5.5);
  EXPECT_EQ(pv.npoints, 2);
  EXPECT_EQ(pv.peak_x, 4);
  EXPECT_EQ(pv.peak_y, 8);
  EXPECT_DOUBLE_EQ(peak, 180);
  EXPECT_DOUBLE_EQ(valley, 135);
  // The window wraps past the last point; points without data are skipped; ties keep the first.
  Profile wrap({8, 4, 4, 4, 4, 4, 4, 0});
  ASSERT_EQ(sm_quad_test(&wrap.s, &pv, &peak, &valley), 0);
  EXPECT_EQ(pv.pv, 8);
  EXPECT_DOUBLE_EQ(peak, 0);
  EXPECT_DOUBLE_EQ(valley, 315);
  Profile holes({kNoData, 3, kNoData, 3, 10, 3, 3, 3, 3, 3});
  ASSERT_EQ(sm_quad_test(&holes.s, &pv, &peak, &valley), 0);
  EXPECT_EQ(pv.pv, 7);
  EXPECT_DOUBLE_EQ(peak, 144);
  Profile flat({5, 5, 5, 5, 5, 5, 5, 5});
  EXPECT_EQ(sm_quad_test(&flat.s, &pv, &peak, &valley), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(sm_quad_test(nullptr, &pv, &peak, &valley), ERR_BAD_PARAM);

  // The group: one value per profile, none for a flat one; nothing for straight profiles.
  QuadTestDC* g = QuadTestDC::make(nullptr, app, 102, cvt);
  g->dataValidSelector(rt::sel<"curvInfoValid">);
  source->addChild(g);
  source->slices = {&eight.s, &flat.s};
  refresh(g);
  ASSERT_EQ(g->dataValid(), 1);
  auto* pvs = static_cast<Num1DC*>(g->lookupCell("D_QUAD_TEST/D_PV"));
  auto* peaks = static_cast<Num1DC*>(g->lookupCell("D_QUAD_TEST/D_PEAK_ANGLE"));
  auto* valleys = static_cast<Num1DC*>(g->lookupCell("D_QUAD_TEST/D_VALLEY_ANGLE"));
  ASSERT_TRUE(pvs && peaks && valleys);
  for (Num1DC* n : {pvs, peaks, valleys}) refresh(n);
  EXPECT_DOUBLE_EQ(pvs->valueAt(0), 7);
  EXPECT_DOUBLE_EQ(peaks->valueAt(0), 180);
  EXPECT_DOUBLE_EQ(valleys->valueAt(0), 135);
  for (Num1DC* n : {pvs, peaks, valleys}) EXPECT_TRUE(is_no_value(n->valueAt(1)));
  EXPECT_EQ(peaks->internalUnits(), 33);
  EXPECT_EQ(valleys->internalUnits(), 33);
  EXPECT_EQ(pvs->internalUnits(), 102);
  EXPECT_EQ(peaks->internalPrec(), 2);
  EXPECT_EQ(valleys->internalPrec(), 2);
  source->slices = {&flat.s};
  refresh(g);
  EXPECT_EQ(g->dataValid(), 0);
  source->slices = {&eight.s};
  source->linear_ = 1;
  refresh(g);
  EXPECT_EQ(g->dataValid(), 0);
}

// ---- confocal and cat's-eye radius

struct RadiusGroups : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  RadiusApp* app = rt::make<RadiusApp>();
  HundredCountWaves* waves = rt::make<HundredCountWaves>();
  RadiusMap* confocal = static_cast<RadiusMap*>(DataCell::masterModelNew(RadiusMap::staticClass(), app));
  RadiusMap* catseye = static_cast<RadiusMap*>(DataCell::masterModelNew(RadiusMap::staticClass(), app));
  ConfocalRadCrvDC* radius = ConfocalRadCrvDC::make(nullptr, app, 23, waves, 19, nullptr);
  CatseyeRadCrvDC* nulls = CatseyeRadCrvDC::make(nullptr, app, 23, waves, 19, nullptr);
  RadiusGroups() {
    userAbortFlag = 0;
    app->waves = waves;
    confocal->identSTR("CON");
    catseye->identSTR("CAT");
    confocal->addChild(radius);
    catseye->addChild(nulls);
    radius->catseyeDataSource(catseye);
    radius->confocalSelectors().powerValid = radius->catseyeSelectors().powerValid = rt::sel<"powerValid">;
    nulls->selectors().powerValid = rt::sel<"powerValid">;
    for (dfAttr* a : {&app->con, &app->cat}) {
      a->rad_crv_value_a = a->rad_crv_value_b = 1;
      a->rad_crv_foc_cal_factor = a->rad_crv_pwr_cal_factor = 1;
    }
    app->con.z_position = 0.5f;
    app->cat.z_position = 0.25f;
  }
  ~RadiusGroups() override {
    for (DataCell* m : {confocal, catseye}) {
      m->freeChildren();
      m->free();
    }
    waves->free();
    app->free();
    userAbortFlag = 0;
  }
};

TEST_F(RadiusGroups, DistanceMovedAndTheRadiiCorrectedByTheNullErrors) {
  struct Row {
    const char* name;
    int16_t sequence;
    double conPower, conFocus, catPower, catFocus;  // counts: x2y2 R^2 and the focus term
    float powerFactor, focusFactor;
    double distance, byPower, byFocus;  // NAN: not valid
  } const rows[] = {
      {"cat's eye first", 0, 0, 0, 0, 0, 1, 1, 0.25, 0.25, 0.25},
      {"confocal first", 1, 0, 0, 0, 0, 1, 1, -0.25, -0.25, -0.25},
      {"no such sequence", 2, 0, 0, 0, 0, 1, 1, NAN, NAN, NAN},
      // Null errors in waves (100 counts): confocal 0.05 and 0.02 subtracted, cat's eye 0.01 and
      // 0.04 added.
      {"null errors", 0, 5, 2, 1, 4, 1, 1, 0.25, 0.25 + 0.01 - 0.05, 0.25 + 0.04 - 0.02},
      {"power factor 0", 0, 5, 2, 1, 4, 0, 2, 0.25, 0, 2 * (0.25 + 0.04 - 0.02)},
      {"equal null errors cancel", 0, 3, 3, 3, 3, 1.5f, 1.5f, 0.25, 1.5 * 0.25, 1.5 * 0.25},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    app->con.rad_crv_measure_seq = r.sequence;
    app->con.rad_crv_pwr_cal_factor = r.powerFactor;
    app->con.rad_crv_foc_cal_factor = r.focusFactor;
    // Power is x2y2 R^2 with R 10.
    confocal->fit.x2y2_coef = r.conPower / 100;
    catseye->fit.x2y2_coef = r.catPower / 100;
    confocal->seid.focusMag = r.conFocus;
    catseye->seid.focusMag = r.catFocus;
    const double d = member_value(radius, "D_CONFOCAL_DISTANCE_MOVED");
    if (std::isnan(r.distance)) {
      EXPECT_TRUE(is_no_value(d));
      EXPECT_EQ(radius->dataValid(), 0);
      continue;
    }
    EXPECT_NEAR(d, r.distance, 1e-7);
    EXPECT_NEAR(member_value(radius, "D_RADIUS_CURVATURE_POWER"), r.byPower, 1e-6);
    EXPECT_NEAR(member_value(radius, "D_RADIUS_CURVATURE_FOCUS"), r.byFocus, 1e-6);
    EXPECT_NEAR(member_value(radius, "D_CONFOCAL_POWER_ERR"), r.conPower / 100, 1e-7);
    EXPECT_NEAR(member_value(nulls, "D_CATSEYE_FOCUS_ERR"), r.catFocus / 100, 1e-7);
  }
  EXPECT_GT(catseye->requests, 0);
  // Each measurement's own multipliers scale its null errors: the confocal power by 2 and focus
  // by 3, the cat's eye power by 0.5 and focus by 4; a sequence of -1 is no sequence.
  app->con.rad_crv_measure_seq = 0;
  app->con.rad_crv_pwr_cal_factor = app->con.rad_crv_foc_cal_factor = 1;
  app->con.rad_crv_value_a = 2, app->con.rad_crv_value_b = 3;
  app->cat.rad_crv_value_a = 0.5f, app->cat.rad_crv_value_b = 4;
  confocal->fit.x2y2_coef = 5.0 / 100, catseye->fit.x2y2_coef = 2.0 / 100;
  confocal->seid.focusMag = 2, catseye->seid.focusMag = 1;
  EXPECT_NEAR(member_value(radius, "D_CONFOCAL_POWER_ERR"), 2 * 0.05, 1e-7);
  EXPECT_NEAR(member_value(radius, "D_CONFOCAL_FOCUS_ERR"), 3 * 0.02, 1e-7);
  EXPECT_NEAR(member_value(radius, "D_RADIUS_CURVATURE_POWER"), 0.25 + 0.5 * 0.02 - 2 * 0.05, 1e-6);
  EXPECT_NEAR(member_value(radius, "D_RADIUS_CURVATURE_FOCUS"), 0.25 + 4 * 0.01 - 3 * 0.02, 1e-6);
  EXPECT_NEAR(member_value(nulls, "D_CATSEYE_POWER_ERR"), 0.5 * 0.02, 1e-7);
  EXPECT_NEAR(member_value(nulls, "D_CATSEYE_FOCUS_ERR"), 4 * 0.01, 1e-7);
  EXPECT_NEAR(member_value(nulls, "D_CATSEYE_PWR_ERR_MULTIPLIER"), 0.5, 1e-7);
  EXPECT_NEAR(member_value(radius, "D_FOC_ERR_MULTIPLIER"), 3, 1e-7);
  app->con.rad_crv_measure_seq = -1;
  EXPECT_TRUE(is_no_value(member_value(radius, "D_CONFOCAL_DISTANCE_MOVED")));
}

TEST_F(RadiusGroups, EitherDataSetMissingLeavesBothGroupsInvalid) {
  EXPECT_NEAR(member_value(nulls, "D_CATSEYE_Z_AXIS_POSITION"), 0.25, 1e-7);
  app->confocal = 0;
  EXPECT_TRUE(is_no_value(member_value(nulls, "D_CATSEYE_POWER_ERR")));
  EXPECT_TRUE(is_no_value(member_value(radius, "D_CONFOCAL_DISTANCE_MOVED")));
  app->confocal = 1;
  // A map whose focus term is not valid stops the confocal group.
  catseye->focusValid = 0;
  EXPECT_TRUE(is_no_value(member_value(radius, "D_RADIUS_CURVATURE_POWER")));
  EXPECT_TRUE(is_no_value(member_value(nulls, "D_CATSEYE_POWER_ERR")));
  catseye->focusValid = 1;
  catseye->powerValid = 0;
  EXPECT_TRUE(is_no_value(member_value(nulls, "D_CATSEYE_POWER_ERR")));
  // Outside the diagnostics mode the positions and multipliers compute but are not listed.
  auto* z = static_cast<NumDC*>(radius->lookupCell((std::string(radius->identSTR()) + "/D_Z_AXIS_POSITION").c_str()));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->menuKey(), 0);
  EXPECT_FLOAT_EQ(ConfocalRadCrvDC::calcDistanceMoved(0.5f, 0.25f, 3), FLT_MAX);
  EXPECT_FLOAT_EQ(ConfocalRadCrvDC::calcRadCrv(2.0f, 0.5f, 0.25f, 2.0f), 3.5f);
}

// Every operation of the two groups sent by name: the selectors read back and, set to one the
// maps answer with 0 (a valid selector: the maps' own dataValid, never set here) or not at all
// (a data selector), stop their group; the field pointers hold the values the
// formulas give; the distance, radius and power/focus getters answer as the formulas do.
TEST_F(RadiusGroups, TheGroupsOperationsByName) {
  app->con.rad_crv_measure_seq = 0;
  app->con.rad_crv_pwr_cal_factor = 2;
  confocal->fit.x2y2_coef = 0.05, catseye->fit.x2y2_coef = 0.01;  // x R^2 (100): 5 and 1 counts
  confocal->seid.focusMag = 2, catseye->seid.focusMag = 4;
  const rt::Sel none = rt::intern("noSuchOperation"), zero = rt::sel<"dataValid">;
  const struct {
    DataCell* group;
    const char* name;
    const char* before;  // as the fixture leaves it: the defaults, the power valid ones its own
    const char* watched;  // a result of the group that needs it
  } selectors[] = {
      {radius, "confocalPowerDataValidSelector", "powerValid", "D_RADIUS_CURVATURE_POWER"},
      {radius, "confocalPowerDataSelector", "sphSurfInfoPtr", "D_RADIUS_CURVATURE_POWER"},
      {radius, "confocalFocusDataRequestSelector", "requestZernikeInfo", nullptr},
      {radius, "confocalFocusDataValidSelector", "zernikeInfoValid", "D_RADIUS_CURVATURE_FOCUS"},
      {radius, "confocalFocusDataSelector", "seidelInfoPtr", "D_RADIUS_CURVATURE_FOCUS"},
      {radius, "catseyePowerDataValidSelector", "powerValid", "D_RADIUS_CURVATURE_POWER"},
      {radius, "catseyePowerDataSelector", "sphSurfInfoPtr", "D_RADIUS_CURVATURE_POWER"},
      {radius, "catseyeFocusDataRequestSelector", "requestZernikeInfo", nullptr},
      {radius, "catseyeFocusDataValidSelector", "zernikeInfoValid", "D_RADIUS_CURVATURE_FOCUS"},
      {radius, "catseyeFocusDataSelector", "seidelInfoPtr", "D_RADIUS_CURVATURE_FOCUS"},
      {nulls, "powerDataValidSelector", "powerValid", "D_CATSEYE_POWER_ERR"},
      {nulls, "powerDataSelector", "sphSurfInfoPtr", "D_CATSEYE_POWER_ERR"},
      {nulls, "focusDataRequestSelector", "requestZernikeInfo", nullptr},
      {nulls, "focusDataValidSelector", "zernikeInfoValid", "D_CATSEYE_FOCUS_ERR"},
      {nulls, "focusDataSelector", "seidelInfoPtr", "D_CATSEYE_FOCUS_ERR"},
  };
  for (const auto& r : selectors) {
    SCOPED_TRACE(r.name);
    const rt::Sel get = rt::intern(r.name), set = rt::intern((std::string(r.name) + ":").c_str());
    const rt::Sel was = r.group->perform(get).sel();
    EXPECT_STREQ(was.name(), r.before);
    const rt::Sel stopper = std::strstr(r.name, "ValidSelector") ? zero : none;
    EXPECT_EQ(r.group->perform(set, stopper).obj(), r.group);
    EXPECT_EQ(r.group->perform(get).sel(), stopper);
    const int requests = confocal->requests + catseye->requests;
    if (r.watched) {
      EXPECT_TRUE(is_no_value(member_value(r.group, r.watched)));
    } else {
      (void)member_value(r.group, r.group == nulls ? "D_CATSEYE_FOCUS_ERR" : "D_RADIUS_CURVATURE_FOCUS");
      EXPECT_EQ(confocal->requests + catseye->requests, requests + (r.group == nulls ? 0 : 1)) << "one map asked";
    }
    r.group->perform(set, was);
    if (r.watched) {
      EXPECT_FALSE(is_no_value(member_value(r.group, r.watched)));
    }
  }
  // The fields through their pointers: d 0.25, confocal null errors 0.05 (power) and 0.02 (focus),
  // cat's-eye 0.01 and 0.04, power factor 2.
  (void)member_value(radius, "D_RADIUS_CURVATURE_POWER");
  (void)member_value(nulls, "D_CATSEYE_POWER_ERR");
  const struct {
    DataCell* group;
    const char* name;
    double want;
  } fields[] = {
      {radius, "radCrvPwrPtr", (0.25 + 0.01 - 0.05) * 2}, {radius, "radCrvFocPtr", 0.25 + 0.04 - 0.02},
      {radius, "pwrErrPtr", 0.05}, {radius, "focErrPtr", 0.02}, {radius, "distanceMovedPtr", 0.25},
      {radius, "zPositionPtr", 0.5}, {radius, "pwrErrMultPtr", 1}, {radius, "focErrMultPtr", 1},
      {nulls, "pwrErrPtr", 0.01}, {nulls, "focErrPtr", 0.04}, {nulls, "zPositionPtr", 0.25},
      {nulls, "pwrErrMultPtr", 1}, {nulls, "focErrMultPtr", 1},
  };
  // A result that names no field (as an older archive leaves it) is given its own again.
  auto* distance = static_cast<NumDC*>(radius->lookupCell((std::string(radius->identSTR()) + "/D_CONFOCAL_DISTANCE_MOVED").c_str()));
  ASSERT_NE(distance, nullptr);
  distance->dataSelector(rt::Sel());
  radius->setDataStaleAll(1);
  EXPECT_NEAR(member_value(radius, "D_CONFOCAL_DISTANCE_MOVED"), 0.25, 1e-7);
  for (const auto& f : fields) {
    const auto* v = static_cast<const double*>(f.group->perform(rt::intern(f.name)).ptr());
    ASSERT_NE(v, nullptr) << f.name;
    EXPECT_NEAR(*v, f.want, 1e-6) << f.name;
  }
  using rt::sel;
  EXPECT_FLOAT_EQ(float(radius->perform(sel<"calcDistanceMoved:catZPos:sequence:">, 0.5, 0.25, 0).dbl()), 0.25f);
  EXPECT_FLOAT_EQ(float(radius->perform(sel<"calcDistanceMoved:catZPos:sequence:">, 0.5, 0.25, 1).dbl()), -0.25f);
  EXPECT_FLOAT_EQ(float(radius->perform(sel<"calcDistanceMoved:catZPos:sequence:">, 0.5, 0.25, 2).dbl()), FLT_MAX);
  EXPECT_FLOAT_EQ(float(radius->perform(sel<"calcRadCrv:conNullErr:catNullErr:calFactor:">, 2.0, 0.5, 0.25, 2.0).dbl()),
                  3.5f);
  const struct {
    DataCell* group;
    rt::Sel op;
    double want;
  } getters[] = {
      {radius, sel<"getConfocalPower:">, 0.05}, {radius, sel<"getConfocalFocus:">, 0.02},
      {radius, sel<"getCatseyePower:">, 0.01},  {radius, sel<"getCatseyeFocus:">, 0.04},
      {nulls, sel<"getPower:">, 0.01},          {nulls, sel<"getFocus:">, 0.04},
  };
  for (const auto& g : getters) {
    SCOPED_TRACE(g.op.name());
    float out = -1;
    EXPECT_EQ(g.group->perform(g.op, rt::Value::record(&out, 0)).integer(), 0);
    EXPECT_NEAR(out, g.want, 1e-7);
  }
  // Power data not valid: -1 and the output untouched.
  confocal->powerValid = 0;
  float out = 7;
  EXPECT_EQ(radius->perform(sel<"getConfocalPower:">, rt::Value::record(&out, 0)).integer(), -1);
  EXPECT_EQ(out, 7);
}

// The confocal map carries its radius group right after its Seidel group, the cat's-eye map its
// null-error group, each under its own ident.
TEST_F(RadiusGroups, TheMapsCarryTheirGroupsAfterTheSeidelGroup) {
  ConfocalDC* con = ConfocalDC::make(nullptr, app, nullptr, waves);
  CatseyeDC* cat = CatseyeDC::make(nullptr, app, nullptr, waves);
  ASSERT_TRUE(con && cat);
  EXPECT_STREQ(con->identSTR(), "D_CONFOCAL_MAT");
  EXPECT_STREQ(cat->identSTR(), "D_CATSEYE_MAT");
  for (PhTstDC* m : {static_cast<PhTstDC*>(con), static_cast<PhTstDC*>(cat)}) {
    rt::OrdCltn* kids = m->children();
    const int at = kids->offsetOf(m->seidelDC());
    ASSERT_GE(at, 0);
    auto* next = static_cast<DataCell*>(kids->at(at + 1));
    EXPECT_STREQ(next->identSTR(), m == con ? "D_RADIUS_CURVATURE" : "D_CATSEYE_NULL_ERROR");
  }
  EXPECT_EQ(con->catseyeDataSource(cat), con->radCrvDC());
  EXPECT_EQ(con->radCrvDC()->catseyeDataSource(), cat);
  for (PhTstDC* m : {static_cast<PhTstDC*>(con), static_cast<PhTstDC*>(cat)}) {
    m->freeChildren();
    m->free();
  }
}

// The two maps' trees as the test-surface map's listing less the cells the table takes out, with
// the radius group after the Seidel group (listings derived by tools/map_variant_trees.py).
TEST_F(RadiusGroups, TheMapsTreesMatchTheirListings) {
  ConfocalDC* con = ConfocalDC::make(nullptr, app, nullptr, waves);
  CatseyeDC* cat = CatseyeDC::make(nullptr, app, nullptr, waves);
  ASSERT_TRUE(con && cat);
  for (const auto& [m, file] : {std::pair<PhTstDC*, const char*>{con, "tree_ConfocalDC.tsv"}, {cat, "tree_CatseyeDC.tsv"}}) {
    std::ifstream in(std::string(TS_TEST_DATA) + "/cells/" + file);
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(cell_tree_dump(m), want.str()) << file;
    // The fields of the cells taken out are nil; the removal cell and the cone origin stay.
    EXPECT_NE(m->removeTypePC(), nullptr);
    EXPECT_NE(m->lookupCell((std::string(m->identSTR()) + "/D_CONE_ORIGIN").c_str()), nullptr);
    EXPECT_EQ(m->lookupCell((std::string(m->identSTR()) + "/P_SPHERE_RADIUS").c_str()), nullptr);
    EXPECT_EQ(m->perform(rt::sel<"nomRadCrvPC">).obj() == nullptr, m == con);
  }
  for (PhTstDC* m : {static_cast<PhTstDC*>(con), static_cast<PhTstDC*>(cat)}) {
    m->freeChildren();
    m->free();
  }
}

// A sphere measured at the two positions: each map is the residual paraboloid of its position's
// focus error over a disc of radius 15 pixels. The radius group reads both maps' sphere fits and
// Seidel focus terms, and finds the distance moved corrected by the two null errors: the power
// x2y2 R^2 and the focus 2 Z3 - 6 Z8 of a paraboloid are both k R^2, in waves of 100 counts.
TEST_F(RadiusGroups, TheRadiusOfASphereMeasuredAtBothPositions) {
  ConfocalDC* con = ConfocalDC::make(nullptr, app, nullptr, waves);
  CatseyeDC* cat = CatseyeDC::make(nullptr, app, nullptr, waves);
  ASSERT_TRUE(con && cat);
  app->camera() = cameraParams{1e-5f, 1e-5f, 31, 31};
  app->addChild(con);
  app->addChild(cat);
  con->identSTR("D_CONFOCAL_PH_TST_MAT");
  cat->identSTR("D_CATSEYE_PH_TST_MAT");
  con->dataSelector(rt::sel<"confocalMap">)->dataValidSelector(rt::sel<"confocalDataValid">);
  cat->dataSelector(rt::sel<"catseyeMap">)->dataValidSelector(rt::sel<"catseyeDataValid">);
  EXPECT_EQ(con->catseyeDataSource(cat), con->radCrvDC());
  // Counts per pixel squared: whole counts everywhere, so the fits are exact.
  const double kCon = 2, kCat = -1;
  for (auto [m, k] : {std::pair{&app->conMap, kCon}, std::pair{&app->catMap, kCat}}) {
    windowInfo w{0, 0, 31, 31};
    ASSERT_EQ(dm_resize_data(m, &w, 0), 0);
    for (int y = 0; y < 31; ++y)
      for (int x = 0; x < 31; ++x) {
        const double r2 = (x - 15) * (x - 15) + (y - 15) * (y - 15);
        m->matrix[y * 31 + x] = r2 > 15 * 15 ? kNoData : int32_t(std::lround(3000 + k * r2));
      }
  }
  for (PhTstDC* m : {static_cast<PhTstDC*>(con), static_cast<PhTstDC*>(cat)}) {
    auto sel = [m](const char* ident) {
      return static_cast<SelPC*>(m->lookupCell((std::string(m->identSTR()) + "/" + ident).c_str()));
    };
    sel("P_REM_SURF_TYPE")->selectionKey(0);
    sel("P_ZERN_TERMS")->selectionKey(9);
    m->process();
    ASSERT_EQ(m->dataValid(), 1) << m->identSTR();
  }
  EXPECT_EQ(userAbortFlag, 0) << app->errorNum();
  const double conError = kCon * 225 / 100, catError = kCat * 225 / 100;
  const double distance = 0.25;
  EXPECT_NEAR(member_value(con->radCrvDC(), "D_CONFOCAL_DISTANCE_MOVED"), distance, 1e-7);
  EXPECT_NEAR(member_value(con->radCrvDC(), "D_CONFOCAL_POWER_ERR"), conError, 1e-5);
  EXPECT_NEAR(member_value(con->radCrvDC(), "D_CONFOCAL_FOCUS_ERR"), conError, 1e-5);
  EXPECT_NEAR(member_value(con->radCrvDC(), "D_RADIUS_CURVATURE_POWER"), distance + catError - conError, 1e-5);
  EXPECT_NEAR(member_value(con->radCrvDC(), "D_RADIUS_CURVATURE_FOCUS"), distance + catError - conError, 1e-5);
  EXPECT_NEAR(member_value(cat->nullErrorDC(), "D_CATSEYE_POWER_ERR"), catError, 1e-5);
  EXPECT_NEAR(member_value(cat->nullErrorDC(), "D_CATSEYE_FOCUS_ERR"), catError, 1e-5);
  dm_free_data(&app->conMap);
  dm_free_data(&app->catMap);
}

}  // namespace
