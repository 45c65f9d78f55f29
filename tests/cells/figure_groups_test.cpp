// The tilt groups, the wedge and prism results and the camber: worked numbers of planes and
// windows against the formulas of the angles (atan2 of slope over pixel size) and the rise across
// the data measured along the tilt.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app.h"
#include "cells/figure/tilt_groups.h"
#include "cells/result_values.h"
#include "cells/stub_source.h"
#include "cells/figure/wedge_results.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "results/figure/figure_results.h"
#include "results/numeric/num_dc.h"
#include "units/no_value.h"
#include "units/unit_functions.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "test_data.h"

namespace {

// The map cell the groups hang under: its plane and cylinder fits, its window, a test-area map
// and a tilt record.
class PlaneSource : public DataCell {
  TS_OBJECT(PlaneSource)
 public:
  bool sharable() const override { return true; }
  void* plane() { return &plane_; }
  void* cylinder() { return &cylinder_; }
  void* window() { return &window_; }
  void* map() { return &map_; }
  void* tilt() { return &tilt_; }
  int32_t valid() const { return valid_; }
  surfInfo plane_{}, cylinder_{};
  windowInfo window_{};
  datamat map_{};
  tiltInfo tilt_{};
  int32_t valid_ = 1;
};

// The angles application's answers: the part's index, whether the set-up deviates the beam, the
// error factor of a prism and the input wavelength.
class AnglesApp : public App {
  TS_OBJECT(AnglesApp)
 public:
  double refractiveIndex() const { return index; }
  int32_t beamDeviationValid() const { return deviation; }
  double angleErrorFactor() const { return factor; }
  double wavelengthIn() const { return 632.8e-9; }
  double index = 1.5, factor = 1;
  int32_t deviation = 1;
};

}  // namespace

TS_CLASS(PlaneSource, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("plnSurfInfoPtr", plane), TS_OP("T1_plnSurfInfoPtr", plane), TS_OP("cylSurfInfoPtr", cylinder),
         TS_OP("windowInfoPtr", window), TS_OP("T1_datamatPtr", map), TS_OP("sectorTiltInfoPtr_1", tilt),
         TS_OP("sectorTiltValid_1", valid), TS_OP("planeValid", valid));
TS_CLASS(AnglesApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("refractiveIndex", refractiveIndex), TS_OP("beamDeviationValid", beamDeviationValid),
         TS_OP("angleErrorFactor", angleErrorFactor), TS_OP("wavelengthIn", wavelengthIn));

namespace {

constexpr double kPi = 3.14159265358979323846;

struct FigureGroups : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  AnglesApp* app = rt::make<AnglesApp>();
  // A metre of height is 1e9 counts.
  StubHeightConverter* nm = rt::make<StubHeightConverter>();
  PlaneSource* source = static_cast<PlaneSource*>(DataCell::masterModelNew(PlaneSource::staticClass(), app));
  FigureGroups() {
    userAbortFlag = 0;
    dm_init_data(&source->map_);
    source->identSTR("SRC");
    source->dataValidSelector(rt::sel<"planeValid">);
    // Pixels of a micrometre: 1000 counts of a nanometre.
    app->lateralRes(1e-6);
  }
  ~FigureGroups() override {
    dm_free_data(&source->map_);
    source->freeChildren();
    source->free();
    nm->free();
    app->free();
    userAbortFlag = 0;
  }
  template <class T>
  T* under(T* cell) {
    EXPECT_NE(cell, nullptr);
    if (!cell) return nullptr;
    cell->dataValidSelector(rt::sel<"planeValid">);
    source->addChild(cell);
    return cell;
  }
  void plane(double x, double y) {
    source->plane_ = surfInfo{};
    source->plane_.type = 1;
    source->plane_.x_coef = x;
    source->plane_.y_coef = y;
  }
};

// ---- tilt

// Planes of known slopes in counts a pixel against pixels of 1000 counts: the angles are
// atan2(slope, 1000), the direction that of the slopes, folded into a half circle for "Tilt
// Angle"; the rise across the test area is the slope times its extent along the tilt.
TEST_F(FigureGroups, TiltOfPlanesInTheFourCellsThatShowIt) {
  auto* tilt = under(TiltDC::masterModelLateralHeight(nullptr, app, 101, nullptr, 102, nm));
  auto* tilt2 = Tilt2DC::make(nullptr, app, 102, nm);
  tilt2->identSTR("D_TILT2");
  under(tilt2);
  auto* folded = under(TltAngDC::make(nullptr, app, 102, nm, nullptr));
  // The test area: 40 x 20 points, all valid.
  source->map_.window = {0, 0, 40, 20};
  ASSERT_EQ(dm_alloc_data(&source->map_), 0);
  for (int i = 0; i < 800; ++i) source->map_.matrix[i] = 0;
  struct Row {
    const char* name;
    double x, y;           // slopes, counts a pixel
    double ang, foldedAng;  // radians
    double extent;          // of the area along the tilt, pixels
  } const rows[] = {
      {"level", 0, 0, 0, 0, 0},
      {"level with slopes of minus zero", -0.0, -0.0, 0, 0, 0},
      {"rising along +y", 0, 10, kPi / 2, kPi / 2, 20},
      {"rising along -x", -10, 0, kPi, 0, 40},
      {"135 degrees", -10, 10, 3 * kPi / 4, -kPi / 4, 0},
      {"-120 degrees", -5, -5 * std::sqrt(3.0), -2 * kPi / 3, kPi / 3, 0},
      {"-90 degrees", 0, -7, -kPi / 2, -kPi / 2, 20},
      {"along +x", 3, 0, 0, 0, 40},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    plane(r.x, r.y);
    const double tx = std::atan2(r.x, 1000), ty = std::atan2(r.y, 1000), mag = std::atan2(std::hypot(r.x, r.y), 1000);
    EXPECT_NEAR(member_value(tilt2, "D_TILT_X"), tx, 1e-15);
    EXPECT_NEAR(member_value(tilt2, "D_TILT_Y"), ty, 1e-15);
    EXPECT_NEAR(member_value(tilt2, "D_TILT_MAG"), mag, 1e-15);
    EXPECT_GE(member_value(tilt2, "D_TILT_MAG") + 1e-15, std::max(std::fabs(tx), std::fabs(ty)));
    // The direction is that of the two angles, a little off that of the slopes where they differ.
    EXPECT_NEAR(member_value(tilt2, "D_TILT_ANG"), mag == 0 ? 0.0 : std::atan2(ty, tx), 1e-15);
    EXPECT_NEAR(member_value(tilt2, "D_TILT_ANG"), r.ang, 1e-5);
    EXPECT_NEAR(fresh_value(folded), r.foldedAng, 1e-5);
    // Turning the area may gain or lose a pixel at its edges.
    if (r.extent > 0 || mag == 0) {
      EXPECT_NEAR(member_value(tilt2, "D_TILT_ZMAG"), std::hypot(r.x, r.y) * r.extent, std::hypot(r.x, r.y) * 1.01);
    }
  }
  // The plain group compares slopes with one lateral unit in metres: without a lateral
  // converter, a pixel is a metre here.
  plane(3, 4);
  EXPECT_NEAR(member_value(tilt, "D_TILT_MAG"), std::atan2(5, 1e9), 1e-20);
  EXPECT_NEAR(member_value(tilt, "D_TILT_ANG"), std::atan2(4.0, 3.0), 1e-6);

  // Without a lateral calibration the test area's tilt and the folded direction have no value.
  app->lateralRes(0);
  EXPECT_TRUE(is_no_value(member_value(tilt2, "D_TILT_X")));
  EXPECT_EQ(tilt2->dataValid(), 0);
  EXPECT_TRUE(is_no_value(fresh_value(folded)));
}

// The rise across an elliptic test area of 41 x 25 points with holes (tools/
// figure_results_reference.py): the tangent of the tilt times the pixel size and the width of the
// area turned against the tilt direction, as numpy turns it by four-neighbour sampling.
TEST_F(FigureGroups, RiseAcrossATurnedTestAreaAsNumpyTurnsIt) {
  auto* tilt2 = under(Tilt2DC::make(nullptr, app, 102, nm));
  source->map_.window = {0, 0, 41, 25};
  ASSERT_EQ(dm_alloc_data(&source->map_), 0);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 41; ++x) {
      const uint32_t u = uint32_t(uint64_t(x) * 2654435761u + uint64_t(y) * 40503u);
      const bool inside = 144 * (x - 20) * (x - 20) + 400 * (y - 12) * (y - 12) <= 57600;
      source->map_.matrix[y * 41 + x] = inside && (u >> 3) % 9 != 0 ? 100 * x : kNoData;
    }
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/figure_results_reference.txt");
  ASSERT_TRUE(in.good());
  std::string line, word;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    double x = 0, y = 0, rise = 0;
    if (!(row >> word) || word != "zmag" || !(row >> x >> y >> rise)) continue;
    plane(x, y);
    EXPECT_NEAR(member_value(tilt2, "D_TILT_ZMAG"), rise, 1e-9 * rise) << x << " " << y;
    ++rows;
  }
  EXPECT_EQ(rows, 6);
}

// "Tilt Angle" folds: exactly plus or minus a quarter turn stays, just past it turns over.
TEST_F(FigureGroups, TiltAngleFoldsIntoTheHalfCircle) {
  struct Row {
    double in, out;
  } const rows[] = {{kPi / 2, kPi / 2},         {-kPi / 2, -kPi / 2}, {kPi / 2 + 1e-9, -kPi / 2 + 1e-9},
                    {-kPi / 2 - 1e-9, kPi / 2 - 1e-9}, {kPi, 0},  {0.25, 0.25}};
  for (const Row& r : rows) EXPECT_NEAR(TltAngDC::folded(r.in), r.out, 1e-15) << r.in;
}

// A group that shows another cell's tilt record: a copy while the source is valid; a source
// that turns invalid leaves the old numbers in place but the group and its results not valid.
TEST_F(FigureGroups, ACopiedTiltRecordKeepsItsNumbersWhenItsSourceFails) {
  auto* g = TltDC::make(nullptr, app, nullptr);
  g->dataSelector(rt::sel<"sectorTiltInfoPtr_1">);
  under(g)->dataValidSelector(rt::sel<"sectorTiltValid_1">);
  source->tilt_ = {0.1, -0.2, 0.25, -1.1};
  EXPECT_DOUBLE_EQ(member_value(g, "D_TILT_X"), 0.1);
  EXPECT_DOUBLE_EQ(member_value(g, "D_TILT_Y"), -0.2);
  EXPECT_DOUBLE_EQ(member_value(g, "D_TILT_MAG"), 0.25);
  EXPECT_DOUBLE_EQ(member_value(g, "D_TILT_ANG"), -1.1);
  EXPECT_EQ(g->tiltXNumDC()->internalPrec(), 8);
  source->tilt_ = {0.5, 0.5, 0.5, 0.5};
  source->valid_ = 0;
  EXPECT_TRUE(is_no_value(member_value(g, "D_TILT_X")));
  EXPECT_EQ(g->dataValid(), 0);
  EXPECT_DOUBLE_EQ(static_cast<tiltInfo*>(g->tiltInfoPtr())->x_tilt, 0.1);
}

// ---- wedge and prism

// The wedge is the tilt of the transmitted wavefront over 2 (n - 1): for n 1.5 the tilt itself,
// with the beam deviated by half of it; for n 1 half the tilt and no deviation; below 1 nothing.
TEST_F(FigureGroups, WedgeOfATransmittedPlane) {
  auto* w = under(WedgeDC::make(nullptr, app, 102, nm));
  const double s = height_to_phase_counts(app->quorPhaseRes(), 1e-6, 1.0, 632.8e-9, 632.8e-9, 15);
  ASSERT_GT(s, 0);
  plane(30, -40);
  const double tx = std::atan2(30, s), ty = std::atan2(-40, s), mag = std::atan2(50, s);
  struct Row {
    double n;
    int32_t deviation;
    double factor, beam;  // beam: the deviation over the wedge magnitude, NAN none
  } const rows[] = {{1.5, 1, 1.0, 0.5}, {1.0, 1, 2.0, 0.0}, {2.0, 1, 2.0, 1.0}, {1.5, 0, 1.0, NAN}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.n);
    app->index = r.n;
    app->deviation = r.deviation;
    EXPECT_NEAR(member_value(w, "D_WEDGE_MAG"), mag / r.factor, 1e-15);
    EXPECT_NEAR(member_value(w, "D_WEDGE_X"), tx / r.factor, 1e-15);
    EXPECT_NEAR(member_value(w, "D_WEDGE_Y"), ty / r.factor, 1e-15);
    EXPECT_NEAR(member_value(w, "D_WEDGE_ANG"), std::atan2(ty, tx), 1e-15);
    const double beam = member_value(w, "D_BEAM_DEVIATION");
    if (std::isnan(r.beam))
      EXPECT_TRUE(is_no_value(beam));
    else
      EXPECT_NEAR(beam, r.beam * mag / r.factor, 1e-15);
  }
  // All five in radians, kept to 11 places but the direction, kept to 4.
  for (auto [ident, prec] : {std::pair{"D_WEDGE_MAG", 11}, {"D_WEDGE_ANG", 4}, {"D_WEDGE_X", 11}, {"D_WEDGE_Y", 11},
                             {"D_BEAM_DEVIATION", 11}}) {
    auto* n = static_cast<NumDC*>(w->lookupCell((std::string("D_WEDGE/") + ident).c_str()));
    ASSERT_NE(n, nullptr) << ident;
    EXPECT_EQ(n->internalUnits(), 36) << ident;
    EXPECT_EQ(n->internalPrec(), prec) << ident;
  }
  // Valid again and again, the group is in the video monitor's list once.
  EXPECT_EQ(app->videoMonitorMarkers()->size(), 1u);
  EXPECT_TRUE(app->videoMonitorMarkers()->contains(w));
  app->index = 0.9;
  EXPECT_TRUE(is_no_value(member_value(w, "D_WEDGE_MAG")));
  app->index = 1.5;
  app->lateralRes(0);
  EXPECT_TRUE(is_no_value(member_value(w, "D_WEDGE_MAG")));
  // A group that goes leaves the list.
  source->removeItem(w);
  w->free();
  EXPECT_EQ(app->videoMonitorMarkers()->size(), 0u);
}

TEST_F(FigureGroups, WedgeArrowRunsAcrossTheWindowInItsDirection) {
  struct Row {
    windowInfo w;
    double angle;
    flt_pnt2 from, to;
  } const rows[] = {{{0, 0, 100, 50}, 0, {-1, 24}, {99, 24}},
                    {{0, 0, 100, 50}, kPi / 2, {49, 74}, {49, -26}},
                    {{10, 20, 40, 60}, kPi, {59, 49}, {-1, 49}}};
  for (const Row& r : rows) {
    flt_pnt2 from{}, to{};
    WedgeDC::arrow(r.w, r.angle, &from, &to);
    EXPECT_EQ(from.x, r.from.x) << r.angle;
    EXPECT_EQ(from.y, r.from.y) << r.angle;
    EXPECT_EQ(to.x, r.to.x) << r.angle;
    EXPECT_EQ(to.y, r.to.y) << r.angle;
  }
}

TEST_F(FigureGroups, PrismAngleErrorIsTheXTiltOverTheErrorFactor) {
  auto* e = under(PrismAngErrDC::make(nullptr, app, 36, nullptr, nm));
  const double s = height_to_phase_counts(app->quorPhaseRes(), 1e-6, 1.0, 632.8e-9, 632.8e-9, 15);
  plane(25, 99);
  for (double f : {1.0, 4.0, -2.0}) {
    app->factor = f;
    EXPECT_NEAR(fresh_value(e), std::atan2(25, s) / f, 1e-15) << f;
  }
  app->lateralRes(0);
  EXPECT_TRUE(is_no_value(fresh_value(e)));
}

// ---- camber

// A window 100 wide with x2 0.01: camber -25 like Sag X, but no value for a fit of no points.
TEST_F(FigureGroups, CamberIsTheSagAlongTheWindowOfAFitWithPoints) {
  auto* camber = under(static_cast<CamberDC*>(NumDC::masterModelInternalUnitsUnitsConverter(
      CamberDC::staticClass(), app, 102, nm)));
  auto* sagx = under(static_cast<NumDC*>(NumDC::masterModelInternalUnitsUnitsConverter(
      SagxDC::staticClass(), app, 102, nm)));
  ASSERT_STREQ(camber->identSTR(), "D_CAMBER");
  source->window_ = {0, 0, 100, 60};
  source->cylinder_ = surfInfo{};
  source->cylinder_.type = 3;
  source->cylinder_.x2_coef = 0.01;
  source->cylinder_.npoints = 1234;
  EXPECT_DOUBLE_EQ(fresh_value(camber), -25);
  source->cylinder_.npoints = 0;
  EXPECT_TRUE(is_no_value(fresh_value(camber)));
  EXPECT_DOUBLE_EQ(fresh_value(sagx), -25);
}

}  // namespace
