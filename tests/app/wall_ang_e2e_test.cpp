// The wall-angle application on the simulated white-light profiler: a raised flat band between
// two recessed bands, its walls of a known slope, measured through the Measure button; the
// wall-angle map gives the depth of the recessed bands, the band widths and the wall angles of
// the surface drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cells/poletip/wall_angle_cell.h"
#include "profiler_rig.h"
#include "support/capture_printf.h"

namespace {

constexpr int kW = 140, kH = 60;
// The recessed bands lie this far below the raised one; each wall falls over kWall pixels, the
// left one starting at column kLeft, the right one at kRight.
constexpr double kDrop = 2e-6;
constexpr int kWall = 10, kLeft = 30, kRight = 100;

void walls(SimWorld& w) {
  w.noise = 0;
  w.surface_map.assign(size_t(kW) * kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double left = std::clamp(double(kLeft + kWall - x) / kWall, 0.0, 1.0);
      const double right = std::clamp(double(x - kRight) / kWall, 0.0, 1.0);
      w.surface_map[size_t(y) * kW + size_t(x)] = -kDrop * (left + right);
    }
  w.surface_map_w = kW, w.surface_map_h = kH;
  ++w.surface_map_serial;
}

TEST(WallAngleE2E, TheWallsOfTheDrawnSurfaceGiveTheirAngles) {
  CapturePrintf cap;
  userAbortFlag = 0;
  // The window a little inside the drawn surface, so that every pixel measured lies on it.
  ProfilerRig r(walls, kW - 8, kH - 8, "WallAngApp");
  ASSERT_TRUE(r.ok) << cap.text();
  auto* wall = dynamic_cast<WallAngMatDC*>(r.app->lookupCell("APP/D_WALL_MAT"));
  ASSERT_NE(wall, nullptr);
  wall->depthParam()->number(0.75 * kDrop);
  r.measure->press();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  wall->process();
  ASSERT_EQ(wall->dataValid(), 1) << r.app->errorNum() << " " << cap.text();
  ASSERT_EQ(wall->leftTpcValid(), 1);
  ASSERT_EQ(wall->rightTpcValid(), 1);
  rt::Object* height = r.app->units().heightUnitsConverter();
  auto metres = [&](double counts) { return height->perform(rt::sel<"convert:from:to:">, counts, 102, 15).dbl(); };
  // The recessed bands' depth, the bands' widths in pixels and the walls' angle from the drawn
  // geometry: the wall's slope over the camera pixel the part is drawn at.
  for (double h : {wall->tpcHeight, wall->leftHeight, wall->rightHeight}) EXPECT_NEAR(metres(h), -kDrop, 0.02 * kDrop);
  // The raised band from 2 pixels inside one wall's middle to 2 inside the other's; with the
  // recessed bands it spans the window.
  EXPECT_NEAR(wall->absWidth, (kRight + kWall / 2 - 2) - (kLeft + kWall / 2 + 2), 3);
  EXPECT_NEAR(wall->leftWidth + wall->absWidth + wall->rightWidth, kW - 8, 3);
  const double pitch = r.rig->si->pixelSize;
  ASSERT_GT(pitch, 0);
  const double angle = std::atan(kDrop / kWall / pitch);
  for (double a : {wall->leftAngle, wall->rightAngle}) {
    EXPECT_LT(a, angle * 1.01);
    EXPECT_GT(a, angle * 0.9);
  }
}

}  // namespace
