// The disk's axial slope, velocity and acceleration maps and their profiles: the closed forms of
// a plane tilted along x, the rims without data, the magnitudes, the smoothed acceleration, a
// parent without data, and the result groups as the tables name them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cells/disk/axial_motion_cells.h"
#include "cells/profile_support.h"
#include "cells/profiles/slice_plot_cells.h"
#include "core/errors.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

namespace axial_motion_cells_test {

// A height map whose validity the test sets, as the masked runout map holds it.
class HeightMap : public MatDC {
  TS_OBJECT(HeightMap)
 public:
  HeightMap() = default;
  explicit HeightMap(rt::ArchiveInit a) : MatDC(a) {}
  void valid(int32_t v) {
    setDataValid(v);
    setDataStale(0);
  }
};
// An application that has the disk's converters.
class DiskTestApp : public TestApp {
  TS_OBJECT(DiskTestApp)
 public:
  rt::Object* accelerationUnitsConverter() override { return converter_; }
  rt::Object* velocityUnitsConverter() override { return converter_; }
};
TS_CLASS(DiskTestApp, TestApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());
TS_CLASS(HeightMap, MatDC, TS_DATASET_DESC "@", rt::Archivable::no, TS_FIELDS());

namespace {

constexpr int W = 41, H = 31, CX = (W - 1) >> 1, CY = (H - 1) >> 1;

bool valid(int32_t z) { return z < kNoDataMin; }

struct AxialCells : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  DiskTestApp* app = rt::make<DiskTestApp>();
  HeightMap* parent = static_cast<HeightMap*>(MatDC::masterModelNew(HeightMap::staticClass(), app));
  AxialCells() { userAbortFlag = 0; }
  ~AxialCells() override {
    parent->freeChildren();
    parent->free();
    app->free();
    userAbortFlag = 0;
  }
  // The parent's map: f, or no data where f answers the no-data value.
  void heights(int w, int h, int32_t (*f)(int, int)) {
    ASSERT_EQ(parent->sizeTo(0, 0, w, h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) parent->dataAtPut(x, y, f(x, y));
    parent->valid(1);
  }
  template <class T>
  T* under(T* c) {
    parent->addChild(c);
    return c;
  }
};

int32_t tilt_x(int x, int) { return 3 * (x - CX); }

int floor_div2(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

TEST_F(AxialCells, PlaneTiltedAlongXGivesTheClosedForms) {
  heights(W, H, tilt_x);
  AxlVelMatDC* vel = under(AxlVelMatDC::masterModelConverters(nullptr, app, nullptr, nullptr));
  AxlVelMagMatDC* velMag = under(AxlVelMagMatDC::masterModelConverters(nullptr, app, nullptr, nullptr));
  AxlAccMatDC* acc = under(AxlAccMatDC::masterModelOptions(nullptr, app, 0));
  AxlAccMagMatDC* accMag = under(AxlAccMagMatDC::masterModelOptions(nullptr, app, 0));
  AxlSlpMatDC* slp = under(AxlSlpMatDC::masterModelConverters(nullptr, app, nullptr, nullptr));
  for (MatDC* c : std::vector<MatDC*>{vel, velMag, acc, accMag, slp}) {
    c->process();
    ASSERT_EQ(c->dataValid(), 1) << c->identSTR();
    ASSERT_EQ(c->width(), W);
  }
  const int a = 3;
  int velPoints = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool centre = x == CX && y == CY;
      const bool rim = x == 0 || y == 0 || x == W - 1 || y == H - 1;
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(valid(vel->dataAt(x, y)), !centre && !rim);
      // The acceleration's 2 x 2 block to the right and below: two rims at the far sides.
      const bool accRim = rim || x >= W - 2 || y >= H - 2;
      EXPECT_EQ(valid(acc->dataAt(x, y)), !accRim && !centre);
      if (valid(vel->dataAt(x, y))) {
        ++velPoints;
        // z = a (c - cx): dz/dtheta = a (r - cy) with theta turning towards decreasing rows.
        EXPECT_EQ(vel->dataAt(x, y), 4 * a * (y - CY));
        EXPECT_EQ(velMag->dataAt(x, y), std::abs(4 * a * (y - CY)));
        // Slope along the circumference: 4 a (r - cy) / rho, rounded with the kernel's whole
        // half of rho (off by less than one count).
        const double rho = std::hypot(x - CX, y - CY);
        EXPECT_NEAR(slp->dataAt(x, y), 4.0 * a * (y - CY) / rho, 1.0);
      }
      if (valid(acc->dataAt(x, y))) {
        EXPECT_EQ(acc->dataAt(x, y), floor_div2(-a * (2 * (x - CX) + 1)));
        EXPECT_EQ(accMag->dataAt(x, y), std::abs(floor_div2(-a * (2 * (x - CX) + 1))));
      }
    }
  EXPECT_EQ(vel->peakvalInfoPtr()->npoints, velPoints);
  EXPECT_EQ(vel->peakvalInfoPtr()->peak, 4 * a * (H - 2 - CY));
  EXPECT_EQ(vel->peakvalInfoPtr()->valley, 4 * a * (1 - CY));
  EXPECT_GE(velMag->peakvalInfoPtr()->valley, 0);
  EXPECT_GE(accMag->peakvalInfoPtr()->valley, 0);
}

TEST_F(AxialCells, RadialSlopeOfAPlaneTiltedAlongXChangesSignAcrossTheCentreColumn) {
  heights(W, H, tilt_x);
  RdlSlpMatDC* rdl = under(RdlSlpMatDC::masterModelConverters(nullptr, app, nullptr, nullptr));
  rdl->process();
  ASSERT_EQ(rdl->dataValid(), 1);
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      if (x == CX && y == CY) continue;
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const int32_t v = rdl->dataAt(x, y);
      ASSERT_TRUE(valid(v));
      // 4 a (c - cx) / rho within the kernel's rounding.
      EXPECT_NEAR(v, 4.0 * 3 * (x - CX) / std::hypot(x - CX, y - CY), 1.0);
      if (x == CX) {
        EXPECT_EQ(v, 0);
      }
      if (x < CX) {
        EXPECT_LT(v, 0);
      }
      if (x > CX) {
        EXPECT_GT(v, 0);
      }
    }
  EXPECT_FALSE(valid(rdl->dataAt(CX, CY)));
  // The largest slopes come from inside, never from the rim or the centre.
  EXPECT_EQ(rdl->peakvalInfoPtr()->npoints, (W - 2) * (H - 2) - 1);
  EXPECT_EQ(rdl->peakvalInfoPtr()->peak, -rdl->peakvalInfoPtr()->valley);
}

TEST_F(AxialCells, ConstantHeightIsStillAndHolesShrinkTheData) {
  heights(W, H, [](int x, int y) { return (x == 10 && y == 8) ? kNoData : 500; });
  AxlVelMatDC* vel = under(AxlVelMatDC::masterModelConverters(nullptr, app, nullptr, nullptr));
  AxlAccMatDC* acc = under(AxlAccMatDC::masterModelOptions(nullptr, app, 0));
  vel->process();
  acc->process();
  ASSERT_EQ(vel->dataValid(), 1);
  ASSERT_EQ(acc->dataValid(), 1);
  for (int y = 1; y < H - 2; ++y)
    for (int x = 1; x < W - 2; ++x) {
      if (valid(vel->dataAt(x, y))) {
        EXPECT_EQ(vel->dataAt(x, y), 0);
      }
      if (valid(acc->dataAt(x, y))) {
        EXPECT_EQ(acc->dataAt(x, y), 0);
      }
    }
  // The hole itself and its four neighbours carry no velocity.
  for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
    EXPECT_FALSE(valid(vel->dataAt(10 + dx, 8 + dy))) << dx << "," << dy;
  EXPECT_TRUE(valid(vel->dataAt(12, 8)));
  EXPECT_FALSE(valid(acc->dataAt(10, 8)));
  EXPECT_FALSE(valid(acc->dataAt(9, 7)));
  // A point without a height has no radial slope though its four neighbours have heights.
  RdlSlpMatDC* rdl = under(RdlSlpMatDC::masterModelConverters(nullptr, app, nullptr, nullptr));
  rdl->process();
  EXPECT_FALSE(valid(rdl->dataAt(10, 8)));
  EXPECT_EQ(rdl->dataAt(12, 8), 0);
}

TEST_F(AxialCells, SmoothedAccelerationIsFourTimesTheSecondDerivative) {
  // z = K x' y' (y' upward) is K rho^2 sin(2 theta) / 2: its second derivative along the circle
  // is -4 z, and box averages leave both x' y' and x'^2 - y'^2 (its first derivative) unchanged,
  // so the smoothed variant stores 4 (-4 z) wherever both averages see whole windows (the
  // centre's missing velocity spreads through them to a square hole).
  constexpr int N = 81, C = 40, K = 2;
  ASSERT_EQ(parent->sizeTo(0, 0, N, N), 0);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) parent->dataAtPut(x, y, K * (x - C) * (C - y));
  parent->valid(1);
  AxlAccMatDC* plain = under(AxlAccMatDC::masterModelOptions(nullptr, app, 0));
  AxlAccMatDC* smooth = under(AxlAccMatDC::masterModelOptions(nullptr, app, 1));
  AxlAccMagMatDC* smoothMag = under(AxlAccMagMatDC::masterModelOptions(nullptr, app, 1));
  EXPECT_EQ(smooth->options(), 1);
  for (MatDC* c : std::vector<MatDC*>{plain, smooth, smoothMag}) {
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
  }
  int checked = 0;
  for (int y = 14; y < N - 14; ++y)
    for (int x = 14; x < N - 14; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      if (std::abs(x - C) <= 11 && std::abs(y - C) <= 11) {
        if (std::abs(x - C) <= 10 && std::abs(y - C) <= 10) {
          EXPECT_FALSE(valid(smooth->dataAt(x, y)));
        }
        continue;
      }
      const double z = K * (x - C) * (C - y);
      ASSERT_TRUE(valid(smooth->dataAt(x, y)));
      EXPECT_NEAR(smooth->dataAt(x, y), -16 * z, 2);
      EXPECT_EQ(smoothMag->dataAt(x, y), std::abs(smooth->dataAt(x, y)));
      // The plain variant's 2 x 2 block is centred half a pixel right of and below the point.
      EXPECT_NEAR(plain->dataAt(x, y), -4.0 * K * (x + 0.5 - C) * (C - y - 0.5), 1);
      ++checked;
    }
  EXPECT_GT(checked, 1500);
}

TEST_F(AxialCells, ParentWithoutDataLeavesTheMapInvalidQuietly) {
  heights(W, H, tilt_x);
  parent->valid(0);
  AxlVelMatDC* vel = under(AxlVelMatDC::masterModelConverters(nullptr, app, nullptr, nullptr));
  vel->process();
  EXPECT_EQ(vel->dataValid(), 0);
  EXPECT_EQ(userAbortFlag, 0);
  // No valid point at all: the peak/valley step's error goes to the application.
  heights(W, H, [](int, int) { return kNoData; });
  vel->process();
  EXPECT_EQ(vel->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_ALL_BAD_DATA));
  EXPECT_EQ(userAbortFlag, 1);
}

TEST_F(AxialCells, ResultGroupsAsTheTablesName) {
  struct Row {
    DataCell* cell;
    const char* ident;
    const char* group;
    const char* peak;
    const char* valley;  // null: hidden
    int32_t peakPrec, valleyPrec, plotPrec;
  };
  const Row rows[] = {
      {AxlSlpMatDC::masterModelConverters(nullptr, app, nullptr, nullptr), "D_AXL_SLP_MAT", "Maximums", "Max +Slope",
       "Max -Slope", 0, 0, 0},
      {AxlSlpSlcDC::masterModelConverters(nullptr, app, nullptr, nullptr), "D_AXL_SLP_SLC", "Maximums", "Max +Slope",
       "Max -Slope", 0, 0, 0},
      {AxlVelMatDC::masterModelConverters(nullptr, app, nullptr, nullptr), "D_AXL_VEL_MAT", "Maximums", "Max +Vel",
       "Max -Vel", -2, -2, -2},
      {AxlVelSlcDC::masterModelConverters(nullptr, app, nullptr, nullptr), "D_AXL_VEL_SLC", "Maximums", "Max +Vel",
       "Max -Vel", -2, -2, -2},
      {AxlVelMagMatDC::masterModelConverters(nullptr, app, nullptr, nullptr), "D_AXL_VEL_MAG_MAT", "Maximum",
       "Max Vel", nullptr, -2, 0, -2},
      {AxlVelMagSlcDC::masterModelConverters(nullptr, app, nullptr, nullptr), "D_AXL_VEL_MAG_SLC", "Maximum",
       "Max Vel", nullptr, 0, 0, 0},
      {AxlAccMatDC::masterModelOptions(nullptr, app, 0), "D_AXL_ACC_MAT", "Maximums", "Max +Acc", "Max -Acc", -2, -2,
       -2},
      {AxlAccSlcDC::masterModelConverters(nullptr, app, nullptr, nullptr), "D_AXL_ACC_SLC", "Maximums", "Max +Acc",
       "Max -Acc", -2, -2, -2},
      {AxlAccMagMatDC::masterModelOptions(nullptr, app, 0), "D_AXL_ACC_MAG_MAT", "Maximums", "Max Acc", nullptr, -2, 0,
       -2},
      {AxlAccMagSlcDC::masterModelConverters(nullptr, app, nullptr, nullptr), "D_AXL_ACC_MAG_SLC", "Maximum",
       "Max Acc", nullptr, 0, 0, 0},
      {RdlSlpSlcDC::masterModelConverters(nullptr, app, nullptr, nullptr), "D_RDL_SLP_SLC", "Maximums", "Max +Slope",
       "Max -Slope", 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ident);
    EXPECT_STREQ(r.cell->identSTR(), r.ident);
    auto* pv = static_cast<PvDC*>(r.cell->children()->at(0));
    ASSERT_TRUE(pv->isKindOf(PvDC::staticClass()));
    EXPECT_STREQ(pv->labelSTR(), r.group);
    EXPECT_STREQ(pv->peakNumDC()->labelSTR(), r.peak);
    EXPECT_EQ(pv->peakNumDC()->internalPrec(), r.peakPrec);
    EXPECT_EQ(pv->valleyNumDC()->internalPrec(), r.valleyPrec);
    if (r.valley) {
      EXPECT_STREQ(pv->valleyNumDC()->labelSTR(), r.valley);
    }
    EXPECT_EQ(pv->valleyNumDC()->menuKey() == 0, r.valley == nullptr);
    EXPECT_EQ(pv->meanNumDC()->menuKey(), 0);
    EXPECT_EQ(pv->pvNumDC()->menuKey(), 0);
    EXPECT_EQ(pv->ptsInPvSpecNumDC()->menuKey(), 0);
    // The map's plots hold their z, the profile's plot its y, in hundreds where the table says so;
    // the velocity map alone has no solid model.
    int plots = 0, solid = 0;
    for (uint32_t i = 0; i < r.cell->children()->size(); ++i) {
      rt::Object* child = r.cell->children()->at(int(i));
      if (child->isKindOf(D3SModelPlotDC::staticClass())) ++solid;
      if (child->isKindOf(MatPlotDC::staticClass())) {
        ++plots;
        EXPECT_EQ(static_cast<MatPlotDC*>(child)->internalZPrec(), r.plotPrec) << child->isA()->name();
      } else if (child->isKindOf(SlcPlotDC::staticClass())) {
        ++plots;
        EXPECT_EQ(static_cast<D2PlotDC*>(child)->internalYPrec(), r.plotPrec);
      }
    }
    EXPECT_GT(plots, 0);
    // Quarter counts per pixel for the slopes, the velocity and acceleration units for the others;
    // only the slopes have a histogram.
    const std::string id = r.ident;
    const bool slope = id.find("_SLP_") != std::string::npos;
    EXPECT_EQ(pv->peakNumDC()->internalUnits(), slope ? 85 : id.find("_VEL_") != std::string::npos ? 104 : 105);
    int histograms = 0;
    for (uint32_t i = 0; i < r.cell->children()->size(); ++i) {
      rt::Object* child = r.cell->children()->at(int(i));
      if (child->isKindOf(HistPlotDC::staticClass()) || child->isKindOf(HistPlot1DC::staticClass())) ++histograms;
    }
    EXPECT_EQ(histograms, slope ? 1 : 0);
    const bool map = std::string(r.ident).find("_MAT") != std::string::npos;
    EXPECT_EQ(solid, map && std::string(r.ident) != "D_AXL_VEL_MAT" ? 1 : 0);
    r.cell->freeChildren();
    r.cell->free();
  }
}

}  // namespace axial_motion_cells_test
