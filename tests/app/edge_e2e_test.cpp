// The edge blend application on the simulated white-light profiler: numpy draws a part whose edge
// falls off in a parabolic blend of known depth and curvature (tools/edge_blend_surface.py), the
// part is measured through the Measure button, and the edge map's blend depth, length and radius
// are those of the blend drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cells/disk/edge_blend_map.h"
#include "core/region/mask_ops.h"
#include "profiler_rig.h"
#include "support/capture_printf.h"
#include "views/params/num_pc.h"

// The window's default mask: every pixel of the camera.
class EdgeWindow : public ProfilerWindow {
  TS_OBJECT(EdgeWindow)
 public:
  EdgeWindow() {
    dm_init_mask(&all);
    all.bits = 1;
  }
  EdgeWindow(const EdgeWindow&) = delete;
  ~EdgeWindow() override { dm_free_mask(&all); }
  void* defaultMask() {
    if (!all.matrix) {
      all.window = held.window;
      if (dm_alloc_mask(&all) == 0) mt_fill_mask(&all, 1);
    }
    return &all;
  }
  mask all{};
};
TS_CLASS(EdgeWindow, ProfilerWindow, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("defaultMask", defaultMask));

namespace {

constexpr int kW = 120, kH = 72;
// The part: a block inside the measured window, its edge at its left column; the blend falls
// kDepth over kL pixels, a ripple along the edge so that its direction shows.
constexpr int kL = 20;
constexpr double kDepth = 1e-6, kA = kDepth / (kL * kL), kRipple = 40e-9, kLimit = 0.3e-6;

std::string draw_part(const std::string& dir) {
  const std::string file = dir + "/edge_part.bin";
  std::ostringstream words;
  words.precision(17);
  words << "metres " << kW + 8 << ' ' << kH + 8 << " 10 10 " << kW - 12 << ' ' << kH - 12 << ' ' << kL << ' ' << kA
        << " 0 0 " << kRipple << " 0 0 0 " << kLimit;
  const std::string args = words.str();
  const ScriptAnswer made = run_python_cached(std::string(TS_TOOLS_DIR) + "/edge_blend_surface.py",
                                              {script_output(file), args});
  EXPECT_TRUE(made.ok()) << made.text();
  return file;
}

TEST(EdgeBlendE2E, TheBlendOfTheDrawnEdgeGivesItsDepthLengthAndRadius) {
  CapturePrintf cap;
  userAbortFlag = 0;
  TempDir dir;
  const std::string file = draw_part(dir.path());
  auto part = [&](SimWorld& w) {
    w.noise = 0;
    w.surface_map.assign(size_t(kW + 8) * (kH + 8), 0);
    std::ifstream(file, std::ios::binary)
        .read(reinterpret_cast<char*>(w.surface_map.data()), std::streamsize(sizeof(double) * w.surface_map.size()));
    w.surface_map_w = kW + 8, w.surface_map_h = kH + 8;
    ++w.surface_map_serial;
  };
  ProfilerRig r(part, kW, kH, "EdgeApp", rt::make<EdgeWindow>());
  ASSERT_TRUE(r.ok) << cap.text();
  auto* edge = dynamic_cast<EdgeMatDC*>(r.app->lookupCell("APP/D_EDGE_MAT"));
  ASSERT_NE(edge, nullptr);
  auto* limit = dynamic_cast<NumPC*>(edge->lookupCell("D_EDGE_MAT/P_BLEND_DEPTH_LIMIT"));
  ASSERT_NE(limit, nullptr);
  limit->number(kLimit);
  r.measure->press();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  edge->requestData();
  ASSERT_EQ(edge->dataValid(), 1) << r.app->errorNum() << " " << cap.text();
  rt::Object* height = r.app->units().heightUnitsConverter();
  auto metres = [&](double counts) { return height->perform(rt::sel<"convert:from:to:">, counts, 102, 15).dbl(); };
  const edgeBlendInfo& b = edge->blends();
  const int rows = kH - 12;
  EXPECT_GE(b.blends_used, rows - 2);
  EXPECT_LE(b.blends_measured, rows);
  // The blend falls A L^2 from the land; the first height above the limit lies L - sqrt(limit / A)
  // pixels in, the next whole pixel.
  EXPECT_NEAR(metres(b.avg_blend_depth), kDepth, 0.03 * kDepth);
  EXPECT_NEAR(b.avg_blend_length, kL - std::floor(std::sqrt(kLimit / kA)), 1);
  // The radius of curvature 1 / (2 A) pixels squared a metre, in metres.
  const double pitch = r.app->lateralRes();
  ASSERT_GT(pitch, 0);
  EXPECT_NEAR(metres(b.avg_blend_radius) / (pitch * pitch / (2 * kA)), 1, 0.05);
}

}  // namespace
