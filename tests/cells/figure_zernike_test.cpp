// The Zernike and Seidel groups, the astigmatism, power, sag, radius and homogeneity results on
// fit records of known terms: the worked numbers of their formulas, the regression listings text
// for text, and when a group is valid, keeps its numbers and tells its dependents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/texture/fits/zernike_fit.h"
#include "app/app.h"
#include "cells/figure/homogeneity_map.h"
#include "cells/profile_support.h"
#include "cells/result_values.h"
#include "cells/test_map/figure_map_results.h"
#include "cells/test_map/height_map_results.h"
#include "cells/test_map/test_map_cell.h"
#include "cells/texture/areal_material_ratio.h"
#include "core/record_alloc.h"
#include "test_data.h"
#include "views/params/mnu_pc.h"
#include "views/params/sel_pc.h"
#include "cells/test_map/zernike_results.h"
#include "model/startup/abort_check.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "runtime/char_string.h"

namespace figure_zernike_test {

namespace {

// A map cell's fits and records as the figure results read them.
class FitSource : public DataCell {
  TS_OBJECT(FitSource)
 public:
  bool sharable() const override { return true; }
  void requestZernikeInfo() { ++requests; }
  int32_t zernikeInfoValid() const { return valid; }
  int32_t sourceValid() const { return valid; }
  void* zernike() { return &zern; }
  void* seidel() { return &seid; }
  void* cylinder() { return &cyl; }
  void* sphere() { return &sph; }
  void* plane() { return &pln; }
  void* allFits() { return &all; }
  void* window() { return &win; }
  void* peakval() { return &pv; }
  double radius() const { return r; }
  zernikeInfo zern{};
  seidelInfo seid{};
  surfInfo cyl{}, sph{}, pln{};
  allSurfInfo all{};
  windowInfo win{};
  peakvalInfo pv{};
  double r = 10;
  int32_t valid = 1, requests = 0;
};

// A camera map for a test-surface map cell.
class CameraSource : public rt::Object {
  TS_OBJECT(CameraSource)
 public:
  int32_t dataValid() const { return 1; }
  void* datamatPtr() { return &map; }
  void* windowInfoPtr() { return &map.window; }
  uint32_t worldCoordExtent() const { return (uint32_t(map.window.width) << 16) | uint32_t(map.window.height); }
  datamat map{};
};

// The homogeneity application: its map, whether its homogeneity is valid, the part's thickness;
// its mask editor's default mask.
class HomogApp : public App {
  TS_OBJECT(HomogApp)
 public:
  void* homogMap() { return &map; }
  int32_t homogValid() const { return 1; }
  int32_t phomValid() const { return phom; }
  double partThickness() const { return thickness; }
  rt::Object* heights() const { return nm; }
  datamat map{};
  int32_t phom = 1;
  double thickness = 0.01;
  rt::Object* nm = nullptr;
};
class DefaultMaskSource : public rt::Object {
  TS_OBJECT(DefaultMaskSource)
 public:
  void* defaultMask() { return &mk; }
  mask mk{};
};

// The application: its pixel size and the part's thickness.
class FormApp : public App {
  TS_OBJECT(FormApp)
 public:
  double partThickness() const { return thickness; }
  double thickness = 0;
};

// A wave is 100 counts, a count a nanometre; telling its dependents of a new unit.
class WaveCounts : public rt::Object {
  TS_OBJECT(WaveCounts)
 public:
  bool sharable() const override { return true; }
  double convert(double v, int32_t from, int32_t to) const {
    if (from == 102 && to == 23) return v / 100;
    if (from == 102 && to == 15) return v * 1e-9;
    if (from == 15 && to == 102) return v * 1e9;
    return v;
  }
};

// Counts the notices it is sent.
class Listener : public rt::Object {
  TS_OBJECT(Listener)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    if (aspect == rt::sel<"changed">) ++notices;
  }
  int notices = 0;
};

}  // namespace

TS_CLASS(FitSource, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("requestZernikeInfo", requestZernikeInfo), TS_OP("zernikeInfoValid", zernikeInfoValid),
         TS_OP("sourceValid", sourceValid), TS_OP("zernikeInfoPtr", zernike), TS_OP("seidelInfoPtr", seidel),
         TS_OP("cylSurfInfoPtr", cylinder), TS_OP("sphSurfInfoPtr", sphere), TS_OP("windowInfoPtr", window),
         TS_OP("plnSurfInfoPtr", plane), TS_OP("allSurfInfoPtr", allFits),
         TS_OP("peakvalInfoPtr", peakval), TS_OP("radius", radius));
TS_CLASS(CameraSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("datamatPtr", datamatPtr), TS_OP("windowInfoPtr", windowInfoPtr),
         TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(HomogApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("homogMap", homogMap), TS_OP("homogValid", homogValid), TS_OP("phomValid", phomValid),
         TS_OP("partThickness", partThickness), TS_OP("heightUnitsConverter", heights));
TS_CLASS(DefaultMaskSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("defaultMask", defaultMask));
TS_CLASS(FormApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("partThickness", partThickness));
TS_CLASS(WaveCounts, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));
TS_CLASS(Listener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

constexpr double kPi = 3.14159265358979323846;

struct FigureRecords : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  FormApp* app = rt::make<FormApp>();
  WaveCounts* waves = rt::make<WaveCounts>();
  FitSource* source = static_cast<FitSource*>(DataCell::masterModelNew(FitSource::staticClass(), app));
  FigureRecords() {
    userAbortFlag = 0;
    source->identSTR("SRC");
    app->lateralRes(1e-6);
  }
  ~FigureRecords() override {
    source->freeChildren();
    source->free();
    waves->free();
    app->free();
    userAbortFlag = 0;
  }
  template <class T>
  T* under(T* c) {
    EXPECT_NE(c, nullptr);
    source->addChild(c);
    return c;
  }
  NumDC* result(const rt::Class* cls, int32_t units) {
    NumDC* n = under(NumDC::masterModelInternalUnitsUnitsConverter(cls, app, units, waves));
    n->dataValidSelector(rt::sel<"sourceValid">);
    return n;
  }
  // A record of n terms whose row i, term j holds i + j / 100, and rms i / 10 + 0.05.
  void terms(int16_t n) {
    source->zern = zernikeInfo{};
    source->zern.nterms = n;
    for (int i = 0; i < kZernikeOrders; ++i) {
      for (int j = 0; j < kZernikeMaxTerms; ++j) source->zern.coef[i][j] = i + j / 100.0;
      source->zern.rms[i] = i / 10.0 + 0.05;
    }
    source->zern.center_x = 320;
    source->zern.center_y = 240;
    source->zern.radius2 = 40000;
    source->zern.npoints = 123456;
  }
  // A test-surface map cell over the camera's map that removes nothing and fits 37 terms.
  PhTstDC* mapCell(CameraSource* camera, rt::Object* lateral, rt::Object* heights) {
    PhTstDC* cell = PhTstDC::masterModelConverters(nullptr, app, lateral, heights);
    cell->dataSource(camera);
    cell->dataSelector(rt::sel<"datamatPtr">)->dataValidSelector(rt::sel<"dataValid">);
    cell->worldCoordExtentSelector(rt::sel<"worldCoordExtent">);
    static_cast<SelPC*>(cell->lookupCell("D_PH_TST_MAT/P_REM_SURF_TYPE"))->selectionKey(0);
    static_cast<SelPC*>(cell->lookupCell("D_PH_TST_MAT/P_ZERN_TERMS"))->selectionKey(37);
    return cell;
  }
  // The listing of a cell brought up to date with its group.
  static std::vector<std::string> listing(DataCell* c, int32_t level) {
    c->parent()->dataStale(1);
    c->dataStale(1);
    auto* list = rt::make<rt::OrdCltn>();
    c->addRegressionTestValuesToCltn(list, level);
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < list->size(); ++i)
      lines.push_back(static_cast<rt::CharString*>(list->at(int(i)))->str());
    list->freeContents();
    list->free();
    return lines;
  }
};

// ---- Seidel terms

TEST_F(FigureRecords, SeidelTermsOfKnownCoefficients) {
  auto* g = under(SeidelDC::masterModelHeight(nullptr, app, 102, waves));
  struct Row {
    const char* name;
    std::vector<double> c;  // c0 ... c8
    double tilt, tiltAng, focus, astig, astigAng, coma, comaAng, sa;
  } const rows[] = {
      {"tilt against coma", {0, 1, 0, 0, 0, 0, 0.5, 0, 0}, 0, 0, 0, 0, 0, 1.5, 0, 0},
      {"astigmatism at 45 degrees", {0, 0, 0, 0, 0, 1, 0, 0, 0}, 0, 0, 0, 2, kPi / 4, 0, 0, 0},
      {"focus against spherical", {0, 0, 0, 1, 0, 0, 0, 0, 0.5}, 0, 0, -1, 0, 0, 0, 0, 3},
      {"all of them",
       {5, 2, -1, 0.7, 0.3, -0.4, 0.1, 0.2, -0.1},
       std::sqrt(1.8 * 1.8 + 1.4 * 1.4),
       std::atan2(-1.4, 1.8),
       2.0,
       1.0,
       std::atan2(-0.4, 0.3) / 2,
       3 * std::sqrt(0.05),
       std::atan2(0.2, 0.1),
       -0.6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    zernike_seidel(r.c.data(), 9, &source->seid);
    EXPECT_NEAR(member_value(g, "D_TILT_MAG"), r.tilt, 1e-12);
    EXPECT_NEAR(member_value(g, "D_TILT_ANG"), r.tiltAng, 1e-12);
    EXPECT_NEAR(member_value(g, "D_FOCUS_MAG"), r.focus, 1e-12);
    EXPECT_NEAR(member_value(g, "D_ASTIG_MAG"), r.astig, 1e-12);
    EXPECT_NEAR(member_value(g, "D_ASTIG_ANG"), r.astigAng, 1e-12);
    EXPECT_NEAR(member_value(g, "D_COMA_MAG"), r.coma, 1e-12);
    EXPECT_NEAR(member_value(g, "D_COMA_ANG"), r.comaAng, 1e-12);
    EXPECT_NEAR(member_value(g, "D_SPH_ABERR"), r.sa, 1e-12);
  }
  // Four terms make no Seidel record: the group is not valid, though the fit is.
  const double four[4] = {1, 2, 3, 4};
  zernike_seidel(four, 4, &source->seid);
  EXPECT_TRUE(is_no_value(member_value(g, "D_FOCUS_MAG")));
  EXPECT_EQ(g->dataValid(), 0);
  // Eight terms are the fewest that make one.
  const double eight[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
  for (int16_t n : {7, 8}) {
    zernike_seidel(eight, n, &source->seid);
    EXPECT_EQ(is_no_value(member_value(g, "D_FOCUS_MAG")), n < 8) << n;
    if (n == 8) { EXPECT_NEAR(member_value(g, "D_FOCUS_MAG"), 2, 1e-12); }
  }
  // Magnitudes in the map's height unit, angles in radians shown to 3 places, kept to 11 (tilt)
  // and 4 (astigmatism, coma) places.
  const struct {
    const char* ident;
    int32_t units, internalPrec;  // 0: the class's own precision
  } shown[] = {{"D_TILT_MAG", 102, 0},  {"D_TILT_ANG", 36, 11}, {"D_FOCUS_MAG", 102, 0},
               {"D_ASTIG_MAG", 102, 0}, {"D_ASTIG_ANG", 36, 4}, {"D_COMA_MAG", 102, 0},
               {"D_COMA_ANG", 36, 4},   {"D_SPH_ABERR", 102, 0}};
  NumDC* plain = rt::make<NumDC>();
  const int32_t own = plain->internalPrec();
  plain->free();
  for (const auto& r : shown) {
    auto* n = static_cast<NumDC*>(g->lookupCell((std::string(g->identSTR()) + "/" + r.ident).c_str()));
    ASSERT_NE(n, nullptr) << r.ident;
    EXPECT_EQ(n->internalUnits(), r.units) << r.ident;
    EXPECT_EQ(n->defaultPrec(), 3) << r.ident;
    EXPECT_EQ(n->internalPrec(), r.internalPrec ? r.internalPrec : own) << r.ident;
  }
}

// ---- astigmatism, power, sag, radius, homogeneity

TEST_F(FigureRecords, FormResultsOfKnownFits) {
  NumDC* astMag = result(AstMagDC::staticClass(), 102);
  NumDC* astAng = result(AstAngDC::staticClass(), 36);
  NumDC* power = result(PwrDC::staticClass(), 102);
  NumDC* pwrx = result(PwrxDC::staticClass(), 102);
  NumDC* sag = result(SagDC::staticClass(), 102);
  NumDC* sagx = result(SagxDC::staticClass(), 102);
  NumDC* rad = result(RadDC::staticClass(), 102);
  struct Cyl {
    const char* name;
    double xy, x2, y2;
    double mag, ang;  // NAN: no value
  } const cyls[] = {{"along y", 0, 1, 4, 3 * 100, kPi / 2},
                    {"at -45 degrees", -2, 1, 1, 2 * 100, -kPi / 4},
                    {"along x", 0, 5, 2, 3 * 100, 0},
                    {"none", 0, 3, 3, NAN, NAN}};
  for (const Cyl& c : cyls) {
    SCOPED_TRACE(c.name);
    source->cyl = surfInfo{};
    source->cyl.type = 3;
    source->cyl.xy_coef = c.xy, source->cyl.x2_coef = c.x2, source->cyl.y2_coef = c.y2;
    // R = 10.
    if (std::isnan(c.mag)) {
      EXPECT_TRUE(is_no_value(fresh_value(astMag)));
      EXPECT_TRUE(is_no_value(fresh_value(astAng)));
    } else {
      EXPECT_NEAR(fresh_value(astMag), c.mag, 1e-9);
      EXPECT_NEAR(fresh_value(astAng), c.ang, 1e-12);
    }
  }
  // A window 100 wide with x2 0.01: Pwr X 25 and Sag X -25.
  source->win = {0, 0, 100, 40};
  source->cyl = surfInfo{};
  source->cyl.x2_coef = 0.01, source->cyl.y2_coef = 0.03;
  EXPECT_DOUBLE_EQ(fresh_value(pwrx), 25);
  EXPECT_DOUBLE_EQ(fresh_value(sagx), -25);
  EXPECT_DOUBLE_EQ(fresh_value(sag), -0.5 * 0.04 * 100);
  // Spheres of opposite curvature: power and radius of equal size and opposite sign; a pixel is
  // 1000 counts, so r^2 / (2 (-c)) with c = 0.5 is -1e6. A flat fit has radius 0, not no value.
  for (double c : {0.5, -0.5, 0.0}) {
    SCOPED_TRACE(c);
    source->sph = surfInfo{};
    source->sph.x2y2_coef = c;
    EXPECT_DOUBLE_EQ(fresh_value(power), c * 100);
    EXPECT_DOUBLE_EQ(fresh_value(rad), c == 0 ? 0.0 : 1000.0 * 1000 / (2 * -c));
  }
  app->lateralRes(0);
  EXPECT_TRUE(is_no_value(fresh_value(rad)));
  EXPECT_EQ(app->errorNum(), 0);

  // 1 micrometre of peak-to-valley over a part 10 mm thick: 1e-4; no thickness, no value.
  auto* homog = under(HomogDC::masterModelHeight(nullptr, app, 102, waves));
  homog->dataValidSelector(rt::sel<"sourceValid">);
  source->pv = peakvalInfo{};
  source->pv.pv = 1000;
  source->pv.npoints = 50;
  EXPECT_TRUE(is_no_value(fresh_value(homog)));
  app->thickness = 0.01;
  EXPECT_NEAR(fresh_value(homog), 1e-4, 1e-18);
}

// ---- the Zernike group and its listing

TEST_F(FigureRecords, ZernikeCoefficientsOfTheFittedRow) {
  auto* g = under(ZernikeDC::masterModelHeight(nullptr, app, 102, waves));
  struct Row {
    int16_t nterms;
    int row, fitted;
  } const rows[] = {{3, 0, 3}, {4, 1, 4}, {9, 2, 9}, {16, 3, 16}, {25, 4, 25}, {36, 5, 36}, {37, 6, 37}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.nterms);
    terms(r.nterms);
    for (int j = 0; j < 37; ++j) {
      const std::string path = std::string(j <= 15 ? "D_COEFS_0_15" : "D_COEFS_16_36") + "/D_COEF_" + std::to_string(j);
      const double v = member_value(g, path.c_str());
      if (j < r.fitted)
        EXPECT_DOUBLE_EQ(v, r.row + j / 100.0) << j;
      else
        EXPECT_TRUE(is_no_value(v)) << j;
    }
    EXPECT_DOUBLE_EQ(member_value(g, "D_RMS"), r.row / 10.0 + 0.05);
  }
  EXPECT_DOUBLE_EQ(member_value(g, "D_RADIUS"), 200);
  EXPECT_DOUBLE_EQ(member_value(g, "D_CENTER_X"), 320);
  // A fit that is no longer valid: the group and every value with it.
  source->valid = 0;
  EXPECT_TRUE(is_no_value(member_value(g, "D_RMS")));
  EXPECT_EQ(g->dataValid(), 0);
}

TEST_F(FigureRecords, ZernikeListingTextForText) {
  auto* g = under(ZernikeDC::masterModelHeight(nullptr, app, 102, waves));
  auto* all = static_cast<ZernDC*>(g->lookupCell("D_ZERNIKES/D_ZERN_POLY"));
  ASSERT_NE(all, nullptr);
  terms(37);
  source->zern.coef[3][2] = kNoValue;
  std::vector<std::string> want = {"\\\\ Terms = 37"};
  const int listed[7] = {3, 4, 5, 7, 9, 11, 1};
  for (int i = 0; i < 7; ++i) {
    for (int j = 0; j < listed[i]; ++j) {
      char line[80];
      if (i == 3 && j == 2)
        std::snprintf(line, sizeof line, "\\\\ Coef[3][2] = ?");
      else
        std::snprintf(line, sizeof line, "\\\\ Coef[%d][%d] = %g q", i, j, i + j / 100.0);
      want.push_back(line);
    }
    char line[80];
    std::snprintf(line, sizeof line, "\\\\ rms[%d] = %g q", i, i / 10.0 + 0.05);
    want.push_back(line);
  }
  for (const char* l : {"\\\\ Center X = 320", "\\\\ Center Y = 240", "\\\\ Radius = 200 pix", "\\\\ Points = 123456"})
    want.push_back(l);
  std::vector<std::string> got = listing(all, 2);
  ASSERT_EQ(got.size(), want.size() + 1);
  EXPECT_FALSE(got[0].empty());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i + 1], want[i]) << i;
  EXPECT_EQ(got[2], "\\\\ Coef[0][0] = 0 q");
  EXPECT_EQ(got[47], "\\\\ Coef[6][0] = 6 q");

  // Six rows for 36 terms; the terms line alone with 0 for a fit that is not valid.
  terms(36);
  got = listing(all, 1);
  EXPECT_EQ(got.size(), 1u + 1 + (3 + 4 + 5 + 7 + 9 + 11) + 6 + 4);
  EXPECT_EQ(got.back(), "\\ Points = 123456");
  source->valid = 0;
  got = listing(all, 1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "\\ Terms = 0");
}

TEST_F(FigureRecords, SeidelListingInWavesAndDegrees) {
  auto* g = under(SeidelDC::masterModelHeight(nullptr, app, 102, waves));
  auto* all = static_cast<DataCell*>(g->lookupCell("D_SEIDELS/D_ALL"));
  ASSERT_NE(all, nullptr);
  // It opens in the Seidel window.
  ASSERT_NE(all->configClass(), nullptr);
  EXPECT_STREQ(all->configClass()->name(), "SeidVwCfg");
  source->seid = {9, 250, kPi / 2, -50, 100, kPi / 4, 150, -kPi, 300};
  const std::vector<std::string> want = {"\\\\\\ Tilt Mag = 2.5 wave",  "\\\\\\ Focus Mag = -0.5 wave",
                                         "\\\\\\ Astig Mag = 1 wave",   "\\\\\\ Coma Mag = 1.5 wave",
                                         "\\\\\\ SA Mag = 3 wave",      "\\\\\\ Tilt Ang = 90 deg",
                                         "\\\\\\ Astig Ang = 45 deg",   "\\\\\\ Coma Ang = -180 deg"};
  std::vector<std::string> got = listing(all, 3);
  ASSERT_EQ(got.size(), want.size() + 1);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i + 1], want[i]);
  // Below eight terms every value is "?".
  source->seid = seidelInfo{};
  got = listing(all, 1);
  ASSERT_EQ(got.size(), 9u);
  for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].substr(got[i].size() - 4), " = ?") << got[i];
}

// ---- when a group computes and whom it tells

TEST_F(FigureRecords, LazyGroupsAndTheirResults) {
  auto* g = under(ZernikeDC::masterModelHeight(nullptr, app, 102, waves));
  auto* all = static_cast<ZernDC*>(g->lookupCell("D_ZERNIKES/D_ZERN_POLY"));
  terms(9);
  // Nothing is fitted until a result is asked for.
  EXPECT_EQ(source->requests, 0);
  EXPECT_DOUBLE_EQ(member_value(g, "D_COEFS_0_15/D_COEF_8"), 2.08);
  EXPECT_GT(source->requests, 0);
  // A valid group that is not stale is not computed again.
  const int before = source->requests;
  g->requestData();
  EXPECT_EQ(source->requests, before);
  // Marked stale, it computes again on the next request.
  g->dataStale(1);
  g->requestData();
  EXPECT_GT(source->requests, before);
  // A new height unit: the valid listing tells its dependents once; an invalid one does not.
  auto* listener = rt::make<Listener>();
  all->addDependent(listener);
  all->dataStale(1);
  all->requestData();
  ASSERT_EQ(all->dataValid(), 1);
  waves->changed();
  EXPECT_EQ(listener->notices, 1);
  // The map's fit fails: the map marks its results stale.
  source->valid = 0;
  g->setDataStaleAll(1);
  all->requestData();
  ASSERT_EQ(all->dataValid(), 0);
  waves->changed();
  EXPECT_EQ(listener->notices, 1);
  // Results are valid only while their group is.
  auto* c8 = static_cast<NumDC*>(g->lookupCell("D_ZERNIKES/D_COEFS_0_15/D_COEF_8"));
  EXPECT_TRUE(is_no_value(fresh_value(c8)));
  all->removeDependent(listener);
  listener->free();
}

// A new height unit: each listing that shows values tells its window once; the Zernike listing only
// while it is valid, the Seidel listing (which shows "?" when it is not) either way.
TEST_F(FigureRecords, ANewHeightUnitRedrawsTheListings) {
  auto* zern = under(ZernikeDC::masterModelHeight(nullptr, app, 102, waves));
  auto* seid = under(SeidelDC::masterModelHeight(nullptr, app, 102, waves));
  auto* zernAll = static_cast<DataCell*>(zern->lookupCell("D_ZERNIKES/D_ZERN_POLY"));
  auto* seidAll = static_cast<DataCell*>(seid->lookupCell("D_SEIDELS/D_ALL"));
  ASSERT_TRUE(zernAll && seidAll);
  terms(9);
  const double c[9] = {0, 1, 0, 1, 0, 1, 0, 0, 0};
  zernike_seidel(c, 9, &source->seid);
  struct Row {
    const char* name;
    DataCell* listing;
    int32_t valid;
    int notices;
  } const rows[] = {{"Zernike, valid", zernAll, 1, 1},
                    {"Zernike, not valid", zernAll, 0, 0},
                    {"Seidel, valid", seidAll, 1, 1},
                    {"Seidel, not valid", seidAll, 0, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    source->valid = r.valid;
    r.listing->parent()->setDataStaleAll(1);
    r.listing->requestData();
    ASSERT_EQ(r.listing->dataValid(), r.valid);
    auto* listener = rt::make<Listener>();
    r.listing->addDependent(listener);
    waves->changed();
    EXPECT_EQ(listener->notices, r.notices);
    r.listing->removeDependent(listener);
    listener->free();
  }
}

// One table for the groups of a map: nothing is fitted until a result is asked for; a result asked
// again from a group that is valid and not stale makes no new fit; a fit that fails leaves the
// group not valid and its result without value, while the group keeps its copy of the last record
// or its last numbers.
TEST_F(FigureRecords, GroupsFitWhenAskedAndKeepTheirRecordsWhenTheFitFails) {
  auto* cvt = rt::make<TestConverter>();
  terms(9);
  const double c[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0.5};
  zernike_seidel(c, 9, &source->seid);
  source->pln.type = 1;
  source->pln.x_coef = 3, source->pln.y_coef = 4;
  source->all.sph_x2y2_coef = -0.5;
  auto* zern = under(ZernikeDC::masterModelHeight(nullptr, app, 102, waves));
  auto* seid = under(SeidelDC::masterModelHeight(nullptr, app, 102, waves));
  auto* tilt = under(TiltDC::masterModelLateralHeight(nullptr, app, 101, cvt, 102, cvt));
  auto* rad = under(RadCrvDC::masterModelHeight(nullptr, app, 102, waves));
  // The plain groups ask the map as the Zernike groups do, so that its fits are counted.
  for (DataCell* g : {static_cast<DataCell*>(tilt), static_cast<DataCell*>(rad)})
    g->dataRequestSelector(rt::sel<"requestZernikeInfo">)->dataValidSelector(rt::sel<"sourceValid">);
  struct Row {
    const char* name;
    DataCell* group;
    const char* result;
    double value;
    std::function<double()> kept;  // the group's own copy, or none
  } const rows[] = {
      {"Zernike coefficient", zern, "D_COEFS_0_15/D_COEF_1", 2.01,
       [&] { return static_cast<zernikeInfo*>(zern->zernikeInfoPtr())->coef[2][1]; }},
      {"Seidel focus", seid, "D_FOCUS_MAG", -1, [&] { return static_cast<seidelInfo*>(seid->seidelInfoPtr())->focusMag; }},
      // A pixel of a micrometre is 1000 counts of a nanometre.
      {"tilt", tilt, "D_TILT_X", std::atan2(3, 1000), [&] { return *static_cast<double*>(tilt->tiltXPtr()); }},
      {"radius", rad, "D_RADCRV", 1000.0 * 1000 / (2 * 0.5), nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    source->valid = 1;
    source->requests = 0;
    r.group->setDataStaleAll(1);
    auto* n = static_cast<NumDC*>(r.group->lookupCell((std::string(r.group->identSTR()) + "/" + r.result).c_str()));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(source->requests, 0);
    n->requestData();
    ASSERT_EQ(n->dataValid(), 1);
    EXPECT_NEAR(n->number(), r.value, 1e-12 * std::fabs(r.value));
    const int fits = source->requests;
    EXPECT_GT(fits, 0);
    n->dataStale(1);
    n->requestData();
    EXPECT_EQ(source->requests, fits);
    EXPECT_EQ(n->dataValid(), 1);
    // The map's fit fails and the map marks its results stale.
    source->valid = 0;
    r.group->setDataStaleAll(1);
    n->requestData();
    EXPECT_EQ(r.group->dataValid(), 0);
    EXPECT_EQ(n->dataValid(), 0);
    if (r.kept) {
      EXPECT_NEAR(r.kept(), r.value, 1e-12 * std::fabs(r.value));
    }
  }
  // A flat cylinder fit along x gives a radius of 0, not no value; a sphere fit of the other sign
  // a radius of the other sign.
  source->valid = 1;
  source->all.sph_x2y2_coef = 0.5;
  rad->setDataStaleAll(1);
  auto* flat = static_cast<NumDC*>(rad->lookupCell("D_RADCRV/D_RADCRV_X"));
  ASSERT_NE(flat, nullptr);
  flat->requestData();
  EXPECT_EQ(flat->dataValid(), 1);
  EXPECT_EQ(flat->number(), 0.0);
  auto* sphere = static_cast<NumDC*>(rad->lookupCell("D_RADCRV/D_RADCRV"));
  sphere->requestData();
  EXPECT_NEAR(sphere->number(), -1000.0 * 1000 / (2 * 0.5), 1e-6);
  cvt->free();
}

// ---- what a cell read from a file names

// A record cell read from a file with what its links name, each named object held by a list that
// stands for its owner (the application for a converter, the menu of the cell's parameters for a
// switch or the reference height, the map cell for a group's client, the creator's parameters for
// a group's trees: none is written with the cell). Every object named has the shares it had
// before, its owner's alone, so that freeing the copy frees it.
TEST_F(FigureRecords, ACellReadWithWhatItNamesLeavesEachOneToItsOwner) {
  auto items = [](DataCell* c) {
    std::vector<rt::Object*> out;
    rt::OrdCltn* list = static_cast<ParamCell*>(c->parameters()->at(0))->children();
    for (uint32_t i = 0; i < list->size(); ++i) out.push_back(list->at(int(i)));
    return out;
  };
  auto* zAngle = ZAngleDC::make(nullptr, app, nullptr, 102, nullptr, 101, nullptr, 36, nullptr);
  zAngle->addParamsToDC(zAngle);
  auto* volume = VolDC::make(nullptr, app, 102, nullptr);
  volume->addParamsToDC(volume);
  rt::Object* zernCvtr = rt::make<LnUnCvtr>();
  rt::Object* seidCvtr = rt::make<LnUnCvtr>();
  rt::Object* resultCvtr = rt::make<LnUnCvtr>();
  rt::Object* volumeCvtr = rt::make<LnUnCvtr>();
  rt::Object* angleCvtr = rt::make<LnUnCvtr>();
  auto* client = rt::make<DataCell>();
  rt::Object* plotX = rt::make<LnUnCvtr>();
  rt::Object* plotY = rt::make<LnUnCvtr>();
  rt::Object* plotBoth = rt::make<LnUnCvtr>();
  rt::Object* mapXY = rt::make<LnUnCvtr>();
  rt::Object* mapZ = rt::make<LnUnCvtr>();
  auto trees = [](auto* group) { return std::vector<rt::Object*>{group->getParamCellTree(), group->getAttribCellTree()}; };
  auto* topArea = TopAreaFitDC::make(nullptr, app, nullptr, nullptr, nullptr, "Top Area");
  auto* ratio = TpDC::masterModelUnits(nullptr, app, 0, nullptr, "Stp");
  struct Row {
    const char* name;
    DataCell* cell;
    std::vector<rt::Object*> named;
    bool hears;  // the cell is its converter's dependent
  } const rows[] = {
      {"Zernike record", ZernDC::make(nullptr, app, 15, zernCvtr), {zernCvtr}, true},
      {"Seidel record", SeidDC::make(nullptr, app, 15, seidCvtr), {seidCvtr}, true},
      {"Z angle switches", zAngle, items(zAngle), false},
      {"volume reference height", volume, items(volume), false},
      {"result's units converter",
       NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), app, 15, resultCvtr), {resultCvtr}, true},
      {"volume height converter", VolDC::make(nullptr, app, 102, volumeCvtr), {volumeCvtr}, false},
      {"Z angle height converter and client",
       ZAngleDC::make(nullptr, app, client, 102, angleCvtr, 101, nullptr, 36, nullptr), {angleCvtr, client}, false},
      {"line plot's converters", D2PlotDC::masterModelUnits(nullptr, app, 11, plotX, 102, plotY), {plotX, plotY}, false},
      {"line plot's one converter of both axes", D2PlotDC::masterModelUnits(nullptr, app, 11, plotBoth, 11, plotBoth),
       {plotBoth}, false},
      {"map plot's converters", MatPlotDC::masterModelXyZ(nullptr, app, 11, mapXY, 102, mapZ), {mapXY, mapZ}, false},
      {"top area fit's parameter trees", topArea, trees(topArea), false},
      {"material ratio group's parameter trees", ratio, trees(ratio), false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(r.cell);
    ASSERT_FALSE(r.named.empty());
    auto* graph = rt::make<rt::OrdCltn>();
    for (rt::Object* o : r.named) graph->add(o);
    graph->add(r.cell);
    rt::ReadResult read = rt::archive_read_bytes(rt::archive_text(graph), "cell.app");
    graph->free();
    ASSERT_EQ(read.error, "");
    auto* copy = static_cast<rt::OrdCltn*>(read.root);
    const size_t n = r.named.size();
    ASSERT_EQ(copy->size(), n + 1);
    rt::Object* cell = copy->at(int(n));
    std::vector<rt::Watch<rt::Object>> gone;
    for (size_t i = 0; i < n; ++i) {
      rt::Object* o = copy->at(int(i));
      EXPECT_EQ(o->shareCount(), r.named[i]->shareCount()) << i;
      gone.emplace_back(o);
      // The copy still hears of its converter's changes.
      if (r.hears && o->is<UnCvtr>()) {
        rt::OrdCltn* hearing = o->dependents();
        EXPECT_TRUE(hearing && hearing->contains(cell));
      }
    }
    // Each goes as its owner frees it: a parameter tree with its children.
    for (size_t i = 0; i < n; ++i)
      if (rt::Object* o = copy->at(int(i)); o->is<ParamCell>()) static_cast<ParamCell*>(o)->freeChildren();
    copy->freeContents();
    copy->free();
    for (size_t i = 0; i < gone.size(); ++i) EXPECT_EQ(gone[i].get(), nullptr) << i;
  }
  for (const Row& r : rows) r.cell->free();
  for (rt::Object* o : {zernCvtr, seidCvtr, resultCvtr, volumeCvtr, angleCvtr, static_cast<rt::Object*>(client), plotX,
                        plotY, plotBoth, mapXY, mapZ})
    o->free();
}

// ---- the map cell's fit against numpy

// The integer map of tools/zernike_reference.py (73 x 69 points at (12, 7), an aperture of radius
// 33, holes) on a camera map of 100 x 90, fitted to 37 terms by a test-surface map cell: every one
// of the seven rows and its rms equal numpy.linalg.lstsq of that order over the same points in
// world orientation (tools/figure_zernike_reference.py).
TEST_F(FigureRecords, MapCellFitEqualsNumpyLeastSquaresInEveryRow) {
  auto* camera = rt::make<CameraSource>();
  datamat& m = camera->map;
  dm_init_data(&m);
  m.window = {0, 0, 100, 90};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  for (int i = 0; i < 100 * 90; ++i) m.matrix[i] = kNoData;
  const int x0 = 12, y0 = 7, w = 73, h = 69, ap2 = 33 * 33, cx = (w - 1) >> 1, cy = (h - 1) >> 1;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const int x = x0 + c, y = y0 + r;
      const uint32_t u = uint32_t(uint64_t(x) * 2654435761u + uint64_t(y) * 40503u);
      const int dx = c - cx, dy = r - cy;
      if ((u >> 3) % 9 == 0 || dx * dx + dy * dy > ap2) continue;
      const int noise = int((u >> 7) % 41) - 20;
      m.matrix[y * 100 + x] =
          20000 + 370 * dx - 230 * dy + 3 * dx * dx - 2 * dy * dy + dx * dy + dx * dx * dx - 2 * dx * dy * dy + noise;
    }
  PhTstDC* cell = mapCell(camera, nullptr, waves);
  auto* all = static_cast<ZernDC*>(cell->lookupCell("D_PH_TST_MAT/D_ZERNIKES/D_ZERN_POLY"));
  ASSERT_NE(all, nullptr);
  all->requestData();
  ASSERT_EQ(all->dataValid(), 1) << app->errorNum();
  const auto* info = static_cast<const zernikeInfo*>(all->zernikeInfoPtr());

  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/figure_zernike_reference.txt");
  ASSERT_TRUE(in.good());
  std::string line, word;
  std::getline(in, line);
  std::istringstream head(line);
  int bx, by, bw, bh, radius2, points;
  head >> word >> bx >> by >> bw >> bh >> radius2 >> points;
  EXPECT_EQ(info->radius2, radius2);
  EXPECT_EQ(info->npoints, points);
  EXPECT_EQ(info->center_x, bx + ((bw - 1) >> 1));
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    int j = 0, n = 0;
    double rms = 0;
    row >> word >> j >> n >> rms;
    SCOPED_TRACE(n);
    EXPECT_NEAR(info->rms[j], rms, 1e-7 * rms + 1e-7);
    for (int k = 0; k < n; ++k) {
      double c = 0;
      ASSERT_TRUE(row >> c);
      EXPECT_NEAR(info->coef[j][k], c, 1e-6 * std::fabs(c) + 1e-6) << k;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 7);
  // The group shows row 6 and its rms.
  EXPECT_NEAR(member_value(cell->zernikeDC(), "D_RMS"), info->rms[6], 1e-12);
  cell->freeChildren();
  cell->free();
  dm_free_data(&m);
  camera->free();
}

// Synthetic surfaces with holes as the map cell sees them (tools/figure_results_reference.py
// builds the same maps from the same integer formulas): a 73 x 69 map at (12, 7) in an aperture of
// radius 33 cut to 28 rows either side of its centre, a hashed ninth of the points holes, pixels
// of 10 micrometres, counts of a nanometre. Every result the reference lists (tilt, power, sag,
// twist, astigmatism, radius group, Seidel terms, rms) and every Zernike row equal numpy's least
// squares; the spheres and cylinders have their known radius, a centimetre, with its sign.
TEST_F(FigureRecords, ResultsOfSyntheticSurfacesEqualNumpyFits) {
  constexpr int64_t kR = 10000000, kP2 = 100000000, kA = 3000, kAp = 33;
  enum Kind { kPlane, kSphere, kCylinder, kZernike };
  struct Surface {
    const char* name;
    Kind kind;
    int64_t p0, p1, p2;
    const char* radiusPath;  // a radius the surface has by construction, or none
    double radius;
  } const surfaces[] = {
      {"tilted plane", kPlane, 0, 0, 0, nullptr, 0},
      {"convex sphere", kSphere, 1, 0, 0, "D_RADCRV/D_RADCRV", double(kR)},
      {"concave sphere", kSphere, -1, 0, 0, "D_RADCRV/D_RADCRV", -double(kR)},
      // Curved across (3, 4) / 5: along x by 9 / 25 of the curvature.
      {"convex cylinder across (3, 4)", kCylinder, 1, 3, 4, "D_RADCRV/D_RADCRV_X", kR * 25.0 / 9},
      {"concave cylinder across y", kCylinder, -1, 0, 5, "D_RADCRV/D_RADCRV_Y", -double(kR)},
      {"astigmatism at 45 degrees", kZernike, 5, 0, 0, nullptr, 0},
      {"coma along y", kZernike, 7, 0, 0, nullptr, 0},
      {"spherical aberration", kZernike, 8, 0, 0, nullptr, 0},
      {"quadrafoil", kZernike, 16, 0, 0, nullptr, 0},
  };
  // Heights at world offsets from the map's centre, y upward.
  auto height = [&](const Surface& s, int64_t dx, int64_t dy) -> int32_t {
    double v = 0;
    const int64_t r2 = dx * dx + dy * dy, a2 = kAp * kAp;
    switch (s.kind) {
      case kPlane:
        return int32_t(20000 + 37 * dx - 23 * dy);
      case kSphere:
        v = double(s.p0) * (std::sqrt(double(kR * kR - kP2 * r2)) - double(kR));
        break;
      case kCylinder: {
        const int64_t u = s.p1 * dx + s.p2 * dy;
        v = double(s.p0) * (std::sqrt(double(kR * kR - kP2 / 25 * u * u)) - double(kR));
        break;
      }
      case kZernike: {
        int64_t n = 0, d = 1;
        if (s.p0 == 5) n = 2 * dx * dy, d = a2;
        if (s.p0 == 7) n = (3 * r2 - 2 * a2) * dy, d = a2 * kAp;
        if (s.p0 == 8) n = 6 * r2 * r2 - 6 * r2 * a2 + a2 * a2, d = a2 * a2;
        if (s.p0 == 16) n = dx * dx * dx * dx - 6 * dx * dx * dy * dy + dy * dy * dy * dy, d = a2 * a2;
        v = double(kA * n) / double(d);
        break;
      }
    }
    return int32_t(20000 + int64_t(std::floor(v + 0.5)));
  };

  // The reference: per surface its results by path and its seven Zernike rows.
  struct Expected {
    std::vector<std::pair<std::string, double>> values;
    std::vector<std::string> orders;
  };
  std::vector<std::pair<std::string, Expected>> want;
  {
    std::ifstream in(std::string(TS_TEST_DATA) + "/cells/figure_results_reference.txt");
    ASSERT_TRUE(in.good());
    std::string line, word;
    while (std::getline(in, line)) {
      std::istringstream row(line);
      row >> word;
      if (word == "case") {
        want.emplace_back(line.substr(5), Expected{});
      } else if (word == "value" && !want.empty()) {
        std::string path;
        double v = 0;
        row >> path >> v;
        want.back().second.values.emplace_back(path, v);
      } else if (word == "order" && !want.empty()) {
        want.back().second.orders.push_back(line);
      }
    }
  }
  ASSERT_EQ(want.size(), std::size(surfaces));
  double lastRow2Rms = 0;
  {
    std::istringstream row(want.back().second.orders.at(2));
    std::string word;
    int j = 0, n = 0;
    row >> word >> j >> n >> lastRow2Rms;
  }

  auto* cvt = rt::make<TestConverter>();
  cvt->res_ = 1e-5;
  app->lateralRes(1e-5);
  auto* camera = rt::make<CameraSource>();
  datamat& m = camera->map;
  dm_init_data(&m);
  m.window = {0, 0, 100, 90};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  PhTstDC* cell = mapCell(camera, cvt, cvt);
  auto* all = static_cast<ZernDC*>(cell->lookupCell("D_PH_TST_MAT/D_ZERNIKES/D_ZERN_POLY"));
  ASSERT_NE(all, nullptr);
  auto result = [&](const std::string& path) {
    auto* n = static_cast<NumDC*>(cell->lookupCell(("D_PH_TST_MAT/" + path).c_str()));
    EXPECT_NE(n, nullptr) << path;
    return n ? fresh_value(n) : kNoValue;
  };

  for (size_t k = 0; k < std::size(surfaces); ++k) {
    const Surface& s = surfaces[k];
    SCOPED_TRACE(s.name);
    ASSERT_EQ(want[k].first, s.name);
    const int x0 = 12, y0 = 7, w = 73, h = 69, cx = (w - 1) >> 1, cy = (h - 1) >> 1;
    for (int i = 0; i < 100 * 90; ++i) m.matrix[i] = kNoData;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const int x = x0 + c, y = y0 + r, dx = c - cx, dy = cy - r;
        const uint32_t u = uint32_t(uint64_t(x) * 2654435761u + uint64_t(y) * 40503u);
        if ((u >> 3) % 9 == 0 || dx * dx + dy * dy > kAp * kAp || std::abs(dy) > 28) continue;
        m.matrix[y * 100 + x] = height(s, dx, dy);
      }
    cell->setDataStaleAll(1);
    // The residual of an exact fit (the plane) is the fit's own rounding, some 1e-5 counts.
    const double rmsFloor = 1e-4;
    for (const auto& [path, v] : want[k].second.values)
      EXPECT_NEAR(result(path), v, 1e-7 * std::fabs(v) + (path == "D_ZERNIKES/D_RMS" ? rmsFloor : 1e-7)) << path;
    if (s.radiusPath) {
      EXPECT_NEAR(result(s.radiusPath), s.radius, 0.002 * std::fabs(s.radius)) << s.radiusPath;
    }
    all->requestData();
    ASSERT_EQ(all->dataValid(), 1);
    const auto* info = static_cast<const zernikeInfo*>(all->zernikeInfoPtr());
    ASSERT_EQ(want[k].second.orders.size(), 7u);
    for (const std::string& line : want[k].second.orders) {
      std::istringstream row(line);
      std::string word;
      int j = 0, n = 0;
      double rms = 0;
      row >> word >> j >> n >> rms;
      EXPECT_NEAR(info->rms[j], rms, 1e-7 * rms + rmsFloor) << j;
      for (int i = 0; i < n; ++i) {
        double c = 0;
        ASSERT_TRUE(row >> c);
        EXPECT_NEAR(info->coef[j][i], c, 1e-7 * std::fabs(c) + 1e-6) << j << " " << i;
      }
    }
  }
  // A new term count marks the map stale: the next request fits 9 terms, the last row 2.
  static_cast<SelPC*>(cell->lookupCell("D_PH_TST_MAT/P_ZERN_TERMS"))->selectionKey(9);
  EXPECT_TRUE(is_no_value(result("D_ZERNIKES/D_COEFS_0_15/D_COEF_9")));
  EXPECT_NEAR(result("D_ZERNIKES/D_RMS"), lastRow2Rms, 1e-7 * lastRow2Rms + 1e-4);
  EXPECT_EQ(app->errorNum(), 0);
  cell->freeChildren();
  cell->free();
  dm_free_data(&m);
  camera->free();
  cvt->free();
}

// ---- homogeneity map

// A map of +-500 counts of a nanometre (peak-to-valley 1 micrometre, rms 500 counts) on a part 10 mm
// thick: homogeneity 1e-4 and 5e-5; without the application's homogeneity, or of a part of no
// thickness, no value while the map and its other results are computed; an empty default mask is
// the library's error.
TEST_F(FigureRecords, HomogeneityMapOverThePartThickness) {
  auto* happ = rt::make<HomogApp>();
  happ->nm = waves;
  happ->lateralRes(1e-6);
  datamat& m = happ->map;
  dm_init_data(&m);
  m.window = {10, 20, 30, 20};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) m.matrix[y * 30 + x] = (x + y) % 2 ? 500 : -500;
  PHomMatDC* c = PHomMatDC::make(nullptr, happ);
  ASSERT_NE(c, nullptr);
  c->dataSource(happ);
  c->dataSelector(rt::sel<"homogMap">)->dataValidSelector(rt::sel<"homogValid">);
  auto value = [&](const char* ident) {
    c->dataStale(1);
    auto* n = static_cast<NumDC*>(c->lookupCell((std::string("D_MAT/") + ident).c_str()));
    EXPECT_NE(n, nullptr) << ident;
    return n ? fresh_value(n) : kNoValue;
  };
  struct Row {
    const char* name;
    int32_t phom;
    double thickness, pv, rms;  // NAN: no value
  } const rows[] = {{"homogeneity", 1, 0.01, 1e-4, 5e-5},
                    {"no homogeneity result", 0, 0.01, NAN, NAN},
                    {"no thickness", 1, 0, NAN, NAN}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    happ->phom = r.phom;
    happ->thickness = r.thickness;
    const double pv = value("D_PHOM"), rms = value("D_PHOM_RMS");
    if (std::isnan(r.pv)) {
      EXPECT_TRUE(is_no_value(pv));
      EXPECT_TRUE(is_no_value(rms));
    } else {
      EXPECT_NEAR(pv, r.pv, 1e-15);
      EXPECT_NEAR(rms, r.rms, 1e-15);
    }
    EXPECT_EQ(c->dataValid(), 1);
    EXPECT_DOUBLE_EQ(member_value(c->peakvalDC(), "D_PV"), 1000);
    EXPECT_FALSE(is_no_value(value("D_POWER")));
    EXPECT_EQ(happ->errorNum(), 0);
  }
  EXPECT_DOUBLE_EQ(c->radius(), std::hypot(15, 10));
  // An empty default mask.
  auto* editor = rt::make<DefaultMaskSource>();
  dm_init_mask(&editor->mk);
  editor->mk.bits = 1;
  editor->mk.window = m.window;
  ASSERT_EQ(dm_alloc_mask(&editor->mk), 0);
  std::fill(editor->mk.matrix, editor->mk.matrix + mask_padded_width(m.window) * m.window.height, uint8_t{0});
  happ->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  c->dataStale(1);
  c->requestData();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_NE(happ->errorNum(), 0);
  happ->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  c->freeChildren();
  c->free();
  dm_free_mask(&editor->mk);
  editor->free();
  dm_free_data(&m);
  happ->free();
}

}  // namespace

}  // namespace figure_zernike_test
