// The check that closes the loop at library level, for any simulated instrument that plays its
// ramp into the world: the frames ac_acquire handed back, through the program's bucket algorithm,
// phase connection and scaling, give back the world's surface height.
//
// The wrapped phase is the world's with each algorithm's constant offset (0 for 5 buckets, 45
// degrees for 11, 180 for 7 and 13, less the reference phase of the first frame). The floor: half
// a phase count, the intensity quantisation (half a count of each bucket against the modulation B,
// amplified by the algorithm's coefficient sum, at most 4 here), and the ramp's own sampling (a
// frame starts on a whole point of the drive's rise, so each end of a step may be off by one of
// the per_frame points of a step).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "core/sys_info.h"
#include "instrument/ramps/ramp_entry.h"
#include "phase/bucket_phase.h"
#include "sim/sim_world.h"

struct SurfaceCase {
  int buckets, slot;  // slot 0: the 12-bit 30 Hz mode, 1: the 8-bit 60 Hz mode
  double offset;      // the algorithm's constant phase offset, radians
};
inline constexpr double kSurfacePi = 3.14159265358979323846;
inline constexpr SurfaceCase kSurfaceCases[] = {
    {5, 0, 0}, {7, 0, kSurfacePi}, {11, 0, kSurfacePi / 4}, {13, 0, kSurfacePi},
    {5, 1, 0}, {7, 1, kSurfacePi}, {11, 1, kSurfacePi / 4}, {13, 1, kSurfacePi}};

// A sphere and intensities that suit the mode: the 8-bit mode's smaller window sees as many
// fringes.
inline void set_surface_for_mode(SimWorld& w, int slot) {
  const bool eight = slot == 1;
  w.radius = eight ? 0.15 : 0.6;
  w.bits = eight ? 8 : 12;  // the counts below are the mode's
  w.a = eight ? 100 : 1500;
  w.b = eight ? 80 : 1000;
}
inline const windowInfo& surface_window(int slot) {
  static const windowInfo twelve{96, 64, 400, 320}, eight{48, 32, 200, 160};
  return slot == 1 ? eight : twelve;
}

// Least-squares plane a + b x + c y through the valid points, subtracted; answers the residuals.
inline std::vector<double> without_plane(const std::vector<double>& v, const std::vector<int>& xs,
                                         const std::vector<int>& ys) {
  double m[3][4] = {};
  for (size_t i = 0; i < v.size(); ++i) {
    const double r[3] = {1, double(xs[i]), double(ys[i])};
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) m[a][b] += r[a] * r[b];
      m[a][3] += r[a] * v[i];
    }
  }
  for (int p = 0; p < 3; ++p)
    for (int a = 0; a < 3; ++a)
      if (a != p) {
        const double f = m[a][p] / m[p][p];
        for (int b = p; b < 4; ++b) m[a][b] -= f * m[p][b];
      }
  std::vector<double> out(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    out[i] = v[i] - (m[0][3] / m[0][0] + m[1][3] / m[1][1] * xs[i] + m[2][3] / m[2][2] * ys[i]);
  return out;
}

inline double surface_wrap(double a) { return std::remainder(a, 2 * kSurfacePi); }

// The frames of one case against the world that rendered them.
inline void expect_surface_back(const sysInfo& si, const SimWorld& w, const fbmat& fb, const SurfaceCase& c) {
  const bool eight = c.slot == 1;
  EXPECT_EQ(fb.elem_size, eight ? 1 : 2);
  EXPECT_EQ(fb.elem_res, eight ? 8 : 12);
  ASSERT_GE(si.rampIndex, 0);
  const rampInfo& ramp = si.rampTable[si.rampIndex];
  EXPECT_EQ(ramp.hdr.nBuckets, c.buckets);
  const int width = si.acqWidth, height = si.acqHeight;

  datamat phase, conn;
  dm_init_data(&phase);
  dm_init_data(&conn);
  phase.window = conn.window = fb.stored;
  ASSERT_EQ(dm_alloc_data(&phase), 0);
  ASSERT_EQ(dm_alloc_data(&conn), 0);
  ASSERT_EQ(ac_phase_fb(&fb, &phase, nullptr, 1, 0), 0);

  const double clk = ramp.hdr.sampleClkFreq * 1000.0, per_frame = clk / ramp.hdr.cameraRate;
  const double step = c.buckets >= 11 ? kSurfacePi / 4 : kSurfacePi / 2;
  const double modulation = w.b * w.light * w.gain * w.exposure;
  const double floor_rad = 0.5 * 2 * kSurfacePi / 4096 + 4 * 0.5 / modulation + 2 * step / per_frame;
  const double first = w.ramp.start() + w.ramp.trig_start / w.ramp.clock_hz;
  const double offset = c.offset - w.reference_phase_at(first);

  std::vector<double> got, want;
  std::vector<int> xs, ys;
  double worst = 0;
  const windowInfo& st = fb.stored;
  for (int r = 0; r < st.height; ++r)
    for (int col = 0; col < st.width; ++col) {
      const int32_t v = phase.matrix[r * st.width + col];
      ASSERT_NE(v, kNoData) << col << "," << r;
      const double truth = w.surface_phase(st.x + col, st.y + r, width, height);
      worst = std::max(worst, std::fabs(surface_wrap(v * 2 * kSurfacePi / 4096 - truth - offset)));
    }
  EXPECT_LT(worst, floor_rad);
  ASSERT_EQ(cn_fconn_keep_center(&phase, &conn, 0), 0);
  for (int r = 0; r < st.height; ++r)
    for (int col = 0; col < st.width; ++col) {
      const int32_t v = conn.matrix[r * st.width + col];
      ASSERT_NE(v, kNoData);
      got.push_back(v * 0.5 * w.wavelength / 4096);
      want.push_back(w.surface_phase(st.x + col, st.y + r, width, height) * w.wavelength / (4 * kSurfacePi));
      xs.push_back(col);
      ys.push_back(r);
    }
  const std::vector<double> g = without_plane(got, xs, ys), h = without_plane(want, xs, ys);
  double worst_h = 0, span = 0;
  for (size_t i = 0; i < g.size(); ++i) {
    worst_h = std::max(worst_h, std::fabs(g[i] - h[i]));
    span = std::max(span, std::fabs(h[i]));
  }
  EXPECT_GT(span, w.wavelength);  // several fringes of sphere were connected
  EXPECT_LT(worst_h, 2 * floor_rad * w.wavelength / (4 * kSurfacePi));
  testing::Test::RecordProperty("worst_rad_" + std::to_string(c.buckets) + "_" + std::to_string(c.slot),
                                std::to_string(worst) + " of " + std::to_string(floor_rad) + ", height (nm) " +
                                    std::to_string(worst_h * 1e9));
  dm_free_data(&phase);
  dm_free_data(&conn);
}
