// The slider map cell on rails made here with known shapes: a region map of a left (130) and a
// right (144) air-bearing surface, heights a quadric or per-rail planes. Camber, crown and the lap
// contour angle follow from the quadric's coefficients; twist and camber angle from least-squares
// planes of each rail fitted independently in the test; the rail area difference from the counts.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cells/profile_support.h"
#include "cells/slider/slider_map_cell.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "units/no_value.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// The full slider cell as the map cell reads it.
class RailSource : public rt::Object {
  TS_OBJECT(RailSource)
 public:
  bool sharable() const override { return true; }
  void requestData() {}
  int32_t dataValid() const { return 1; }
  int32_t regionMapValid() const { return 1; }
  int32_t regionMapErr() const { return 0; }
  void* regionMap() { return &regions_; }
  void* datamatPtr() { return &map_; }
  double sliderAngle() const { return angle_; }
  int32_t sliderType() const { return type_; }
  int32_t proximityLength() const { return prox_; }
  int32_t padValid() const { return padValid_; }
  void* padDataPtr() { return &pad_; }
  void* absPadDataPtr() { return &pad_; }
  datamat map_{};
  datamat pad_{};
  int32_t padValid_ = 0;
  shortmat regions_{};
  double angle_ = 0;
  int32_t type_ = 0, prox_ = 0;
};
#include "runtime/class_def.h"
TS_CLASS(RailSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid), TS_OP("regionMapValid", regionMapValid), TS_OP("regionMapErr", regionMapErr),
         TS_OP("regionMap", regionMap), TS_OP("datamatPtr", datamatPtr), TS_OP("sliderAngle", sliderAngle),
         TS_OP("sliderType", sliderType), TS_OP("proximityLength", proximityLength), TS_OP("padValid", padValid),
         TS_OP("padDataPtr", padDataPtr), TS_OP("absPadDataPtr", absPadDataPtr));

namespace {

constexpr int kW = 60, kH = 40;

struct SliderMap : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TestApp* app = rt::make<TestApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  RailSource* source = rt::make<RailSource>();
  MHSliderDC* cell = nullptr;
  SliderMap() {
    app->converter_ = cvt;
    app->res_ = 1e-6;
    cvt->res_ = 1e-6;
    userAbortFlag = 0;
    cell = MHSliderDC::masterModelConverters(nullptr, app, cvt, cvt, cvt);
    cell->dataSource(source);
    cell->dataSelector(rt::sel<"datamatPtr">);
    source->map_.window = source->regions_.window = {0, 0, kW, kH};
    EXPECT_EQ(dm_alloc_data(&source->map_), 0);
    EXPECT_EQ(dm_alloc_short(&source->regions_), 0);
  }
  ~SliderMap() override {
    cell->freeChildren();
    cell->free();
    dm_free_data(&source->map_);
    dm_free_data(&source->pad_);
    dm_free_short(&source->regions_);
    source->free();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  // Left rail columns 5-14, right rail 45-54 over rows 0 to rightRows - 1; heights z(x, y).
  void make(const std::function<double(int, int)>& z, int rightRows = kH) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool left = x >= 5 && x < 15, right = x >= 45 && x < 55 && y < rightRows;
        source->regions_.matrix[y * kW + x] = int16_t(left ? 130 : right ? 144 : 0);
        source->map_.matrix[y * kW + x] = left || right ? int32_t(std::lround(z(x, y))) : kNoData;
      }
  }
  void need(const char* ident) { cell->result(ident)->dataNeeded(1); }
};

// Slope per row (world y up, so the negative of the map's row slope) of a least-squares plane of
// the rail between the columns, by the normal equations of z = a + b x + c y.
double world_y_slope(const datamat& m, int x0, int x1, double* xSlope) {
  double s[3][3] = {}, t[3] = {};
  for (int y = 0; y < m.window.height; ++y)
    for (int x = x0; x < x1; ++x) {
      const int32_t v = m.matrix[y * m.window.width + x];
      if (v == kNoData) continue;
      const double p[3] = {1, double(x), double(y)};
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) s[i][j] += p[i] * p[j];
        t[i] += p[i] * v;
      }
    }
  auto det = [](double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  double r[3];
  for (int k = 0; k < 3; ++k) {
    double q[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q[i][j] = j == k ? t[i] : s[i][j];
    r[k] = det(q) / det(s);
  }
  *xSlope = r[1];
  return -r[2];
}

// The number controls' limits and decimals, and the choices of the selections, as the user meets
// them.
TEST_F(SliderMap, TheControlsLimitsAndChoices) {
  const struct {
    const char* ident;
    double lo, hi;
    int32_t width, prec;
  } numbers[] = {{"P_TRIM_CNT", 0, kNoValue, -1, 0},   {"P_TRIM_CNT1", 0, kNoValue, -1, 0}, {"P_SPIKE_HT", 0, kNoValue, 5, 2},
                 {"P_SIGMA_CLIP", 0, kNoValue, 5, 2},  {"P_NOMINAL_LENGTH", 0, 1.0, -1, -1}, {"P_NOMINAL_WIDTH", 0, kNoValue, -1, 0}};
  for (const auto& n : numbers) {
    auto* pc = static_cast<NumPC*>(cell->param(n.ident));
    ASSERT_NE(pc, nullptr) << n.ident;
    EXPECT_EQ(pc->minNumber(), n.lo) << n.ident;
    EXPECT_EQ(pc->maxNumber(), n.hi) << n.ident;
    if (n.width >= 0) {
      EXPECT_EQ(pc->defaultWidth(), n.width) << n.ident;
    }
    if (n.prec >= 0) {
      EXPECT_EQ(pc->defaultPrec(), n.prec) << n.ident;
    }
  }
  const struct {
    const char* ident;
    std::vector<std::pair<int32_t, std::string>> entries;
    bool dropDown;
  } selections[] = {{"P_TRIM_MODE", {{0, "All"}, {1, "Outside"}}, false},
                    {"P_TRIM_MODE1", {{0, "All"}, {1, "Outside"}}, false},
                    {"P_CNTR_RAIL_REF_REM", {{0, "Plane"}, {1, "Sphere"}, {2, "Cylinder"}}, true},
                    {"P_SIGMA_FIT", {{1, "Plane"}, {2, "Sphere"}, {3, "Cylinder"}}, true}};
  for (const auto& sel : selections) {
    auto* pc = static_cast<SelPC*>(cell->param(sel.ident));
    ASSERT_NE(pc, nullptr) << sel.ident;
    std::vector<std::pair<int32_t, std::string>> got;
    for (int32_t i = 0; i < pc->size(); ++i) got.emplace_back(pc->keyAt(i), pc->labelAt(i));
    EXPECT_EQ(got, sel.entries) << sel.ident;
    EXPECT_EQ(pc->dropDownMenu() != 0, sel.dropDown) << sel.ident;
  }
}

TEST_F(SliderMap, QuadricShapes) {
  // z = -(x - 30)^2 - 2 (y - 20)^2 + (x - 30)(y - 20) over the rails: the cylinder fit has x2 = -1,
  // y2 = -2 and, turned to world y, xy = -1.
  make([](int x, int y) { return -double((x - 30) * (x - 30) + 2 * (y - 20) * (y - 20) - (x - 30) * (y - 20)); });
  source->angle_ = 0.1;
  for (const char* id : {"D_MILLING_ANG", "D_CAMBER_A"}) need(id);
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  // Width 50 (columns 5-54), height 40: camber w^2/4, crown Lp^2/4, both rails alike.
  EXPECT_NEAR(cell->shape_[MHSliderDC::kCamber], 50.0 * 50 / 4, 1e-6);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kCrown], 2 * 40.0 * 40 / 4, 1e-6);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kCrown2], cell->shape_[MHSliderDC::kCrown], 0);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kCamberA], 50.0 * 50 / 4, 1e-6);
  // The axis angle 1/2 atan(xy / (x2 - y2)) = 1/2 atan(-1), less the slider angle.
  EXPECT_NEAR(cell->lapContourAngle_, -M_PI / 8 - 0.1, 1e-9);
  EXPECT_DOUBLE_EQ(cell->railAreaDiff_, 0);
  EXPECT_NEAR(cell->length_, 40, 0);
  EXPECT_EQ(cell->C_dataValid(), 0);  // two rails: no centre rail
  // The Part's example: x2 = -0.001 over 400 pixels is a camber of 40.
  EXPECT_NEAR(0.001 * 400 * 400 / 4, 40, 1e-12);
  // Not needed: not computed.
  EXPECT_EQ(cell->shape_[MHSliderDC::kTwistHt], kNoValue);
}

// On a three-rail slider "Crown 2" is the crown of the outer rails alone over their own length:
// the same quadric (y2 = -2), the outer rails over rows 5-34 and a centre rail over all 40 rows,
// so the crown is 2 x 40^2 / 4 and "Crown 2" 2 x 30^2 / 4. Where "Crown 2" is not asked for, it
// is the crown.
TEST_F(SliderMap, CrownTwoOfAThreeRailSlider) {
  const auto z = [](int x, int y) { return -double((x - 30) * (x - 30) + 2 * (y - 20) * (y - 20) - (x - 30) * (y - 20)); };
  make(z);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      int16_t& code = source->regions_.matrix[y * kW + x];
      int32_t& v = source->map_.matrix[y * kW + x];
      if (code != 0 && (y < 5 || y >= 35)) code = 0, v = kNoData;
      if (x >= 25 && x < 35) code = 136, v = int32_t(std::lround(z(x, y)));
    }
  source->type_ = 1;
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kCrown], 2 * 40.0 * 40 / 4, 1e-6);
  EXPECT_EQ(cell->shape_[MHSliderDC::kCrown2], cell->shape_[MHSliderDC::kCrown]) << "not asked for";
  need("D_CROWN_2");
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kCrown], 2 * 40.0 * 40 / 4, 1e-6);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kCrown2], 2 * 30.0 * 30 / 4, 1e-6);
}

// Each third of the rails' 40 rows (0-12, 13-25, 26-38) with a curvature of its own across:
// cambers A, B and C are each third's w^2/4 times its own coefficient, and no other band
// (quarters, say) gives the three apart.
TEST_F(SliderMap, CambersOfTheThreeThirds) {
  make([](int x, int y) { return -double(1 + (y >= 13) + (y >= 26)) * (x - 30) * (x - 30); });
  for (const char* id : {"D_CAMBER_A", "D_CAMBER_B", "D_CAMBER_C"}) need(id);
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kCamberA], 1 * 50.0 * 50 / 4, 1e-6);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kCamberB], 2 * 50.0 * 50 / 4, 1e-6);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kCamberC], 3 * 50.0 * 50 / 4, 1e-6);
}

TEST_F(SliderMap, TwistAndCamberAngleFromTheRailPlanes) {
  // Left rail rising 2 counts a row and 0.5 a column, right rail falling 1 a row; the right rail
  // 36 rows long: 400 and 360 points, a rail area difference of 10 %.
  make([](int x, int y) { return x < 30 ? 2.0 * y + 0.5 * x : -1.0 * y; }, 36);
  need("D_CMB_ANG");
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  const double p = 1000;  // 1 um in 1 nm counts
  double lx = 0, rx = 0;
  const double ly = world_y_slope(source->map_, 5, 15, &lx), ry = world_y_slope(source->map_, 45, 55, &rx);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kTwist], std::atan2(ly, p) - std::atan2(ry, p), 1e-9);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kCmbAngAvg], std::atan2(lx, p) - std::atan2(rx, p), 1e-9);
  EXPECT_NEAR(cell->railAreaDiff_, 10.0, 1e-12);
  EXPECT_NE(cell->shape_[MHSliderDC::kCmbAngMedian], kNoValue);
  // Not a three-rail slider: no apex, and "Peak Value" shows nothing rather than an old value.
  EXPECT_EQ(cell->peakValue_, kNoValue);
}

// Twist height, camber height and the rail area difference, the rails' planes fitted here: the
// camber height takes the larger rail height and the sign of the camber angle; the area
// difference is the same whichever rail is the shorter.
TEST_F(SliderMap, TwistAndCamberHeightsAndTheAreaOfEitherRail) {
  struct Case {
    double leftX, rightX;
    int leftRows, rightRows;
  } cases[] = {{0.5, 0.0, 40, 36}, {0.0, 0.5, 36, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leftX);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool left = x >= 5 && x < 15 && y < c.leftRows, right = x >= 45 && x < 55 && y < c.rightRows;
        source->regions_.matrix[y * kW + x] = int16_t(left ? 130 : right ? 144 : 0);
        source->map_.matrix[y * kW + x] = left    ? int32_t(std::lround(2.0 * y + c.leftX * x))
                                          : right ? int32_t(std::lround(-1.0 * y + c.rightX * (x - 45)))
                                                  : kNoData;
      }
    for (const char* id : {"D_CMB_ANG", "D_TWIST_HEIGHT", "D_CAMBER_HEIGHT", "D_TWIST_HT_COEF"}) need(id);
    cell->process();
    ASSERT_EQ(cell->dataValid(), 1);
    const double p = 1000, res = 1e-6;  // 1 um pixels in 1 nm counts
    double lx = 0, rx = 0, cx = 0;
    const double ly = world_y_slope(source->map_, 5, 15, &lx), ry = world_y_slope(source->map_, 45, 55, &rx);
    (void)world_y_slope(source->map_, 0, kW, &cx);
    const double twist = std::atan2(ly, p) - std::atan2(ry, p), cmb = std::atan2(lx, p) - std::atan2(rx, p);
    EXPECT_NEAR(cell->shape_[MHSliderDC::kTwist], twist, 1e-9);
    // Length: the mean column span, 38 rows over the twenty rail columns.
    EXPECT_NEAR(cell->shape_[MHSliderDC::kTwistHt], 38 * res * std::sin(twist) * 1e9, 1e-6);
    const double a = std::atan2(cx, p);
    const double hL = 10 * res * std::sin(std::fabs(std::atan2(lx, p) - a)),
                 hR = 10 * res * std::sin(std::fabs(std::atan2(rx, p) - a));
    EXPECT_NEAR(cell->shape_[MHSliderDC::kCamberHt], std::max(hL, hR) * 1e9 * (cmb < 0 ? -1 : 1), 1e-6);
    EXPECT_EQ(cell->shape_[MHSliderDC::kCamberHt] < 0, cmb < 0);
    EXPECT_DOUBLE_EQ(cell->shape_[MHSliderDC::kTwistHtCoef2], cell->shape_[MHSliderDC::kTwistHtCoef] / -4.0);
    EXPECT_NEAR(cell->railAreaDiff_, 10.0, 1e-12);
  }
}

TEST_F(SliderMap, ProximityCentreRailIsSplitAfterItsProximityRows) {
  // "Proximity 3": a centre rail over columns 25-34 and all 40 rows, a proximity length of 10.
  make([](int x, int y) { return 3.0 * x - 2.0 * y; });
  for (int y = 0; y < kH; ++y)
    for (int x = 25; x < 35; ++x) {
      source->regions_.matrix[y * kW + x] = 136;
      source->map_.matrix[y * kW + x] = 3 * x - 2 * y;
    }
  source->type_ = 13;
  source->prox_ = 10;
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  ASSERT_EQ(cell->C_dataValid(), 1);
  ASSERT_EQ(cell->CR_dataValid(), 1);
  ASSERT_EQ(cell->C2_dataValid(), 1);
  const auto* cr = static_cast<const datamat*>(cell->CR_datamatPtr());
  const auto* c2 = static_cast<const datamat*>(cell->C2_datamatPtr());
  const auto* crw = static_cast<const windowInfo*>(cell->CR_windowInfoPtr());
  EXPECT_EQ(crw->y, 0);
  EXPECT_EQ(crw->height, 10);
  EXPECT_EQ(cr->window.height, 10);
  // The C2 map keeps every row but the one with index 10, which is empty across its width.
  for (int y = 0; y < c2->window.height; ++y) {
    int valid = 0;
    for (int x = 0; x < c2->window.width; ++x) valid += c2->matrix[y * c2->window.width + x] != kNoData;
    EXPECT_EQ(valid, y == 10 ? 0 : 10) << "row " << y;
  }
}

TEST_F(SliderMap, CentreRailLocalAverageIsAgainstTheOuterRailsBesideIt) {
  // Outer rails on the plane 3x - 2y in rows 10-29 and 40 counts above it elsewhere; a centre rail
  // over columns 25-34 of those rows 50 above the plane. Against a plane of the outer rails in its
  // own rows the centre rail stands 50 high; a plane of the whole outer rails would give less.
  make([](int x, int y) { return 3.0 * x - 2.0 * y + (y >= 10 && y < 30 ? 0 : 40); });
  for (int y = 10; y < 30; ++y)
    for (int x = 25; x < 35; ++x) {
      source->regions_.matrix[y * kW + x] = 136;
      source->map_.matrix[y * kW + x] = 3 * x - 2 * y + 50;
    }
  source->type_ = 1;
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->centerRailAvgHtLocal_, kNoValue) << "not needed: not computed";
  need("D_CNTR_RAIL_AVG_HT_LOCAL");
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_NEAR(cell->centerRailAvgHtLocal_, 50, 1e-6);
  // Without a centre rail there is nothing to average: no value, not the last one.
  for (int i = 0; i < kW * kH; ++i)
    if (source->regions_.matrix[i] == 136) {
      source->regions_.matrix[i] = 0;
      source->map_.matrix[i] = kNoData;
    }
  source->type_ = 0;
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->centerRailAvgHtLocal_, kNoValue);
}

TEST_F(SliderMap, SphereTwistIsTheRailPlanesOfTheSphereResidual) {
  // About the rails' centre (x' = x - 29.5, y' = y - 19.5, both doubled to integers): a sphere and
  // a saddle a x' y' that no sphere holds. The residual's rail planes rise -20 a and +20 a a row in
  // the map (the rails' mean x'), so in world rows the twist is 2 atan2(20 a, p).
  const double a = 4;
  make([&](int x, int y) {
    const int u = 2 * x - 59, v = 2 * y - 39;
    return -double(u * u + v * v) + a * u * v / 4;
  });
  need("D_TWIST_HEIGHT_SPH");
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  const double p = 1000;
  const double twist = 2 * std::atan2(20 * a, p);
  EXPECT_NEAR(cell->shape_[MHSliderDC::kTwistSph], twist, 1e-9);
  // Half the height of the twist over the 40 um length, in 1 nm counts.
  EXPECT_NEAR(cell->shape_[MHSliderDC::kTwistHtSph], 40e-6 * std::sin(twist) / 2 * 1e9, 1e-6);
  // Rails that share no row have no twist, and the last one is not kept.
  for (int y = 20; y < kH; ++y)
    for (int x = 5; x < 15; ++x) source->map_.matrix[y * kW + x] = kNoData, source->regions_.matrix[y * kW + x] = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 45; x < 55; ++x) source->map_.matrix[y * kW + x] = kNoData, source->regions_.matrix[y * kW + x] = 0;
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->shape_[MHSliderDC::kTwistSph], kNoValue);
  EXPECT_EQ(cell->shape_[MHSliderDC::kTwistHtSph], kNoValue);
}

TEST_F(SliderMap, PadHeightsAreAboveTheRailsTheyLieOn) {
  // Rails on the plane 2x + 3y; a pad of columns 7-10, rows 5-9 on the left rail, 100 above it.
  // The pad map holds the pad's heights and marks where it lies.
  make([](int x, int y) { return 2.0 * x + 3.0 * y; });
  source->pad_.window = {7, 5, 4, 5};
  ASSERT_EQ(dm_alloc_data(&source->pad_), 0);
  for (int y = 5; y < 10; ++y)
    for (int x = 7; x < 11; ++x) {
      source->map_.matrix[y * kW + x] += 100;
      source->pad_.matrix[(y - 5) * 4 + (x - 7)] = 2 * x + 3 * y + 100;
    }
  source->padValid_ = 1;
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_NEAR(cell->pads_[0], 100, 1e-6);
  EXPECT_NEAR(cell->pads_[1], 100, 1e-6);
  EXPECT_EQ(cell->pads_[2], kNoValue) << "no pad on the right rail";
  EXPECT_EQ(cell->pads_[3], kNoValue) << "two rails: no centre pad";
  // The pad is out of the rails: the left rail's plane is the rails' own.
  const datamat& left = *static_cast<const datamat*>(cell->L_datamatPtr());
  int padPoints = 0;
  for (int y = 5; y < 10; ++y)
    for (int x = 7; x < 11; ++x) {
      const int ix = x - left.window.x, iy = y - left.window.y;
      padPoints += ix >= 0 && iy >= 0 && ix < left.window.width && iy < left.window.height &&
                   left.matrix[iy * left.window.width + ix] != kNoData;
    }
  EXPECT_EQ(padPoints, 0);
  // Without a pad map the values are not kept from the run before.
  source->padValid_ = 0;
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  for (double v : cell->pads_) EXPECT_EQ(v, kNoValue);
}

TEST_F(SliderMap, MaterialRatioOfTheRailsForTheBearingRatioPlot) {
  make([](int x, int y) { return double((x * 7 + y * 13) % 50 * 10); });
  auto* plot = [&]() -> DataCell* {
    for (uint32_t i = 0; i < cell->children()->size(); ++i)
      if (cell->children()->at(int(i))->isMemberOf(rt::class_named("BearRatPlotDC")))
        return static_cast<DataCell*>(cell->children()->at(int(i)));
    return nullptr;
  }();
  ASSERT_NE(plot, nullptr) << "the bearing-ratio plot is one of the map's children";
  EXPECT_EQ(cell->afcInfoValid(), 0);
  cell->perform(rt::sel<"requestAfcInfo">);
  ASSERT_EQ(cell->dataValid(), 1);
  ASSERT_EQ(cell->afcInfoValid(), 1);
  // Each point of the curve: x % of the map's points lie at or above the peak plus y (within the
  // share of one bin of heights).
  const datamat& m = *cell->datamatPtr();
  const auto& afc = *static_cast<const afcInfo*>(cell->afcInfoPtr());
  std::vector<int32_t> v;
  for (int i = 0; i < m.window.width * m.window.height; ++i)
    if (m.matrix[i] != kNoData) v.push_back(m.matrix[i]);
  const int32_t peak = *std::max_element(v.begin(), v.end());
  const int32_t valley = *std::min_element(v.begin(), v.end());
  ASSERT_GT(afc.npoints, 10);
  const double bin = double(peak - valley) / (afc.npoints - 1);
  for (int k = 0; k < afc.npoints; k += afc.npoints / 10) {
    const double depth = -afc.curve.items[k].y;  // heights go down from 0 at the peak
    auto share = [&](double level) {
      return 100.0 * double(std::count_if(v.begin(), v.end(), [&](int32_t z) { return z >= level; })) / double(v.size());
    };
    EXPECT_GE(afc.curve.items[k].x, share(peak - depth + bin) - 1e-6) << k;
    EXPECT_LE(afc.curve.items[k].x, share(peak - depth - bin) + 1e-6) << k;
  }
  // A new map drops the curve; a flat one has none and reports nothing.
  make([](int, int) { return 0.0; });
  cell->reset(0);
  EXPECT_EQ(cell->afcInfoValid(), 0);
  cell->perform(rt::sel<"requestAfcInfo">);
  EXPECT_EQ(cell->afcInfoValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
}

// The slider type decides the centre rail (three-rail types) and the ABS high point; "None" (14)
// processes nothing and reports nothing.
TEST_F(SliderMap, SliderTypesChooseTheCentreRailAndTheHighPoint) {
  const auto z = [](int x, int y) { return -double((x - 30) * (x - 30) + 2 * (y - 20) * (y - 20)); };
  make(z);
  for (int y = 0; y < kH; ++y)
    for (int x = 25; x < 35; ++x) {
      source->regions_.matrix[y * kW + x] = 136;
      source->map_.matrix[y * kW + x] = int32_t(std::lround(z(x, y)));
    }
  const std::set<int> three = {1, 7, 8, 10, 11, 13, 15}, highPoint = {1, 7, 8, 10, 13, 15};
  for (int type = 0; type <= 16; ++type) {
    SCOPED_TRACE(type);
    source->type_ = type;
    userAbortFlag = 0;
    app->errorNum(0);
    need("D_SPH_PEAK_X");
    cell->process();
    EXPECT_EQ(userAbortFlag, 0);
    EXPECT_EQ(app->errorNum(), 0);
    if (type == 14) {
      EXPECT_EQ(cell->dataValid(), 0);
      continue;
    }
    ASSERT_EQ(cell->dataValid(), 1);
    EXPECT_EQ(cell->C_dataValid(), three.count(type) ? 1 : 0);
    EXPECT_EQ(cell->CR_dataValid(), three.count(type) ? 1 : 0);
    EXPECT_EQ(cell->hiPtX_ != kNoValue, highPoint.count(type) == 1) << cell->hiPtX_;
  }
}

// A proximity length shorter than the centre rail's window splits it; one as long or longer
// leaves the whole rail in CR and no row of C2 empty.
TEST_F(SliderMap, AProximityLengthAsLongAsTheRailSplitsNothing) {
  make([](int x, int y) { return 3.0 * x - 2.0 * y; });
  for (int y = 0; y < kH; ++y)
    for (int x = 25; x < 35; ++x) {
      source->regions_.matrix[y * kW + x] = 136;
      source->map_.matrix[y * kW + x] = 3 * x - 2 * y;
    }
  source->type_ = 13;
  for (const int n : {kH - 1, kH, kH + 1, 0, 1}) {
    SCOPED_TRACE(n);
    source->prox_ = n;
    cell->process();
    ASSERT_EQ(cell->CR_dataValid(), 1);
    const auto* crw = static_cast<const windowInfo*>(cell->CR_windowInfoPtr());
    EXPECT_EQ(crw->height, n > 0 && n < kH ? n : kH);
    const auto* c2 = static_cast<const datamat*>(cell->C2_datamatPtr());
    int emptyRows = 0;
    for (int y = 0; y < c2->window.height; ++y) {
      int valid = 0;
      for (int x = 0; x < c2->window.width; ++x) valid += c2->matrix[y * c2->window.width + x] != kNoData;
      emptyRows += valid == 0;
    }
    EXPECT_EQ(emptyRows, n > 0 && n < kH ? 1 : 0);
  }
}

// Each missing rail has its own message; a two-rail slider needs no centre rail.
TEST_F(SliderMap, EachMissingRailHasItsMessage) {
  const struct {
    int16_t drop;
    int type;
    int32_t message;
  } cases[] = {{130, 0, 208}, {144, 0, 212}, {144, 1, 212}, {136, 1, 205}, {136, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drop << " type " << c.type);
    make([](int, int) { return 0.0; });
    for (int y = 0; y < kH; ++y)
      for (int x = 25; x < 35; ++x) source->regions_.matrix[y * kW + x] = 136, source->map_.matrix[y * kW + x] = 0;
    for (int i = 0; i < kW * kH; ++i)
      if (source->regions_.matrix[i] == c.drop) source->regions_.matrix[i] = 0;
    source->type_ = c.type;
    userAbortFlag = 0;
    app->errorNum(0);
    cell->process();
    EXPECT_EQ(cell->dataValid(), c.message ? 0 : 1);
    EXPECT_EQ(app->errorNum(), c.message);
    EXPECT_EQ(userAbortFlag, c.message ? 1 : 0);
  }
  EXPECT_STREQ(messageText(212), " Cannot find right ABS. ");
  EXPECT_STREQ(messageText(205), " Cannot find center rail. ");
}

TEST_F(SliderMap, MissingRailIsReported) {
  make([](int, int) { return 0.0; });
  for (int i = 0; i < kW * kH; ++i)
    if (source->regions_.matrix[i] == 130) source->regions_.matrix[i] = 0;
  cell->process();
  EXPECT_EQ(cell->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 208);
  EXPECT_STREQ(messageText(208), " Cannot find left ABS. ");
  EXPECT_EQ(userAbortFlag, 1);
}

}  // namespace
