// Measure in the parallel-window and homogeneity applications on the simulated wavelength-tuning
// instrument: a glass window between the reference and a return flat, one scan, and the front
// surface, the back surface and the optical thickness variation each equal to the window's own
// once piston and tilt are removed; then the plate's index homogeneity from two scans.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "core/records.h"
#include "instrument/acquisition/acq_parms.h"
#include "kvl_instrument.h"
#include "kvl_scenes.h"
#include "sim/sim_ftpsi_stack.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// The largest difference between a slot and the truth, both without piston and tilt, and the
// points compared. The camera's acquisition window is a part of the field whose offset only adds
// a tilt and a piston to these quadratic surfaces, so the slot's pixels are taken as the world's.
struct Fit {
  double worst = 0, peak = 0;
  size_t points = 0;
};
template <class Truth>
Fit compare(const datamat &m, Truth truth) {
  std::vector<double> xs, ys, got, want;
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x) {
      const int32_t v = m.matrix[size_t(y) * size_t(m.window.width) + size_t(x)];
      if (v == kNoData)
        continue;
      const int cx = m.window.x + x, cy = m.window.y + y;
      xs.push_back(cx), ys.push_back(cy), got.push_back(v), want.push_back(truth(cx, cy));
    }
  kvl_detilt(xs, ys, got);
  kvl_detilt(xs, ys, want);
  Fit f;
  f.points = got.size();
  for (size_t i = 0; i < got.size(); ++i) {
    f.worst = std::max(f.worst, std::fabs(got[i] - want[i]));
    f.peak = std::max(f.peak, std::fabs(want[i]));
  }
  return f;
}

} // namespace

TEST(KvlPWinE2e, OneScanGivesFrontBackAndThickness) {
  KvlInstrument k(0, "KVLPWinApp");
  ASSERT_NE(k.app, nullptr);
  App *app = k.app;
  // A 10 mm window of index 1.5 between the reference and a return flat.
  SimFtpsiScene s;
  ASSERT_NO_FATAL_FAILURE(window_scene(k, 10e-3, 1.5, &s));
  // Heights at the field's edge: the front with 40 nm of power and a tilt, the back tilted the
  // other way with -25 nm of power, the return flat with a little power of its own.
  const double edge = 0.25 * (double(s.width) * s.width + double(s.height) * s.height);
  s.h[1][1] = 0.4e-9, s.h[1][3] = 40e-9 / edge;
  s.h[2][2] = -0.3e-9, s.h[2][3] = -25e-9 / edge;
  s.h[3][3] = 10e-9 / edge;
  light_cavity(k.rig.world, s);
  k.rig.world.a = 12, k.rig.world.b = 8;

  ASSERT_NO_FATAL_FAILURE(play_scan(k, app));
  measure_quietly(k);
  ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
  struct Surface {
    const char *name;
    int slot, i, j;
    double sign;
    int type;  // the data file's surface type
  } surfaces[] = {{"front", 0, 0, 1, -1, 1}, {"back", 1, 2, 3, -1, 2}, {"thickness", 3, 1, 2, 1, 4}};
  for (const Surface &c : surfaces) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(k.app->cnMatValid(c.slot), 1);
    const datamat &m = *k.app->cnmatPtr(c.slot);
    const Fit f = compare(m,
                          [&](int x, int y) { return c.sign * cavity_counts(s, c.i, c.j, x, y); });
    EXPECT_GT(f.points, size_t(m.window.width) * size_t(m.window.height) * 9 / 10) << "the field measured";
    EXPECT_GT(f.peak, 100) << "the surface's shape is there to be measured";
    // The other cavities' side lobes leak a few counts into each (9 measured).
    EXPECT_LT(f.worst, 30) << f.worst << " of " << f.peak;
  }
  EXPECT_EQ(k.app->cnMatValid(2), 0);

  // Saved as a data file the measurement is three data sets, front, back and thickness, as the
  // outside reader finds them; a single-map format refuses the three.
  TempDir dir;
  const std::string path = dir / "window.dat";
  EXPECT_EQ(take(k.app->saveDataToAsWith(path.c_str(), 2, 0)), "");
  std::istringstream read(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                    "/../../tools/read_data_sets.py " + path));
  std::vector<std::pair<int, long long>> sets;
  for (std::string line; std::getline(read, line);) {
    std::istringstream fields(line);
    int type = 0, width = 0, height = 0;
    long long sum = 0;
    if (fields >> type >> width >> height >> sum)
      sets.push_back({type, sum});
  }
  ASSERT_EQ(sets.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Surface &c = surfaces[i];
    const datamat &m = *k.app->cnmatPtr(c.slot);
    long long sum = 0;
    for (int32_t p = 0; p < int32_t(m.window.width) * m.window.height; ++p)
      if (m.matrix[p] != kNoData)
        sum += m.matrix[p];
    EXPECT_EQ(sets[i].first, c.type) << c.name;
    EXPECT_EQ(sets[i].second, sum) << c.name;
  }
  for (int32_t type : {15, 16, 17, 18, 20})
    EXPECT_EQ(take(k.app->saveDataToAsWith((dir / "window.txt").c_str(), type, 0)), messageText(249)) << type;
}

// The homogeneity of a plate from an empty-cavity and a full-cavity scan: the homogeneity map is
// the combination -Fizeau + n (front + back(RF) - empty cavity) of the stored maps, and equals the
// plate's round-trip index variation -2 dn T (in counts) once piston and tilt are removed.
TEST(KvlPHomE2e, EmptyAndFullCavityGiveTheIndexHomogeneity) {
  KvlInstrument k(0, "KVLPHomApp");
  ASSERT_NE(k.app, nullptr);
  auto *app = dynamic_cast<KVLPHomApp *>(k.app);
  ASSERT_NE(app, nullptr);
  ASSERT_NO_FATAL_FAILURE(scan_settings(app));
  constexpr double kThickness = 10e-3, kIndex = 1.5, kDn = 2e-6;
  ASSERT_NO_FATAL_FAILURE(plate_settings(app, kThickness, kIndex));

  // Before both scans there is nothing to calculate.
  EXPECT_EQ(take(app->execCalcHomogeneity(nullptr)), messageText(171));
  // The full cavity's geometry gives the gaps the plate is set up with.
  app->measFC();
  const KvlPlate plate = kvl_plate(k, app, kThickness, kIndex, kDn);
  const SimFtpsiScene &full = plate.full, &empty = plate.empty;

  app->measEC();
  ASSERT_EQ(app->currentCavity(), 0);
  light_cavity(k.rig.world, empty);
  k.rig.world.a = 12, k.rig.world.b = 8;
  play_scan(k, app);
  measure_quietly(k);
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << "\n" << k.cap.text();
  EXPECT_EQ(app->cnmatValidCav(), 1);
  EXPECT_EQ(app->cnMatValidPwFront(), 0) << "the empty cavity's map is its own slot's";
  EXPECT_EQ(take(app->execCalcHomogeneity(nullptr)), messageText(171));

  app->measFC();
  light_cavity(k.rig.world, full);
  play_scan(k, app);
  measure_quietly(k);
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << "\n" << k.cap.text();
  for (int slot : {0, 1, 3, 5, 7, 8})
    EXPECT_EQ(app->cnMatValid(slot), 1) << slot;

  // Motion compensation asks for the full cavity's reference area, which this scan has not.
  auto *comp = dynamic_cast<BoolPC *>(app->valueCellWithIdent("P_EC_MOTION_COMP"));
  ASSERT_NE(comp, nullptr);
  comp->state(1);
  EXPECT_EQ(take(app->execCalcHomogeneity(nullptr)), messageText(757));
  comp->state(0);

  const double n = dynamic_cast<NumPC *>(app->valueCellWithIdent("A_REFRACTIVE_INDEX"))->number();
  EXPECT_DOUBLE_EQ(n, kIndex);
  // The stored maps before the calculation replaces the back surface.
  const datamat F = *app->cnmatPtr(0), R = *app->cnmatPtr(7), T = *app->cnmatPtr(3), C = *app->cnmatPtr(5);
  std::vector<int32_t> f(F.matrix, F.matrix + F.window.width * F.window.height),
      r(R.matrix, R.matrix + R.window.width * R.window.height),
      t(T.matrix, T.matrix + T.window.width * T.window.height),
      c(C.matrix, C.matrix + C.window.width * C.window.height);
  auto at = [](const datamat &m, const std::vector<int32_t> &v, int x, int y) {
    const int cx = x - m.window.x, cy = y - m.window.y;
    if (cx < 0 || cy < 0 || cx >= m.window.width || cy >= m.window.height)
      return int32_t(kNoData);
    return v[size_t(cy) * m.window.width + cx];
  };
  ASSERT_EQ(take(app->execCalcHomogeneity(nullptr)), "");
  for (int slot : {4, 2, 9, 1})
    EXPECT_EQ(app->cnMatValid(slot), 1) << slot;
  const datamat &H = *app->cnmatPtr(4);
  size_t compared = 0;
  int32_t worst = 0;
  for (int y = H.window.y; y < H.window.y + H.window.height; ++y)
    for (int x = H.window.x; x < H.window.x + H.window.width; ++x) {
      const int32_t h = H.matrix[size_t(y - H.window.y) * H.window.width + (x - H.window.x)];
      const int32_t vf = at(F, f, x, y), vr = at(R, r, x, y), vt = at(T, t, x, y), vc = at(C, c, x, y);
      if (vf == kNoData || vr == kNoData || vt == kNoData || vc == kNoData) {
        EXPECT_EQ(h, kNoData);
        continue;
      }
      ++compared;
      const double want = -double(vt) + n * (double(vf) + vr - vc);
      worst = std::max<int32_t>(worst, int32_t(std::fabs(h - want) + 0.5));
    }
  EXPECT_GT(compared, size_t(H.window.width) * H.window.height / 2);
  EXPECT_LE(worst, 1) << "the stored maps' combination, rounded";
  const double nu0 = kLight / full.lambda;
  const Fit fit = compare(H, [&](int x, int y) {
    const double half = std::max(full.width, full.height) / 2.0;
    const double dx = x - (full.width - 1) / 2.0, dy = y - (full.height - 1) / 2.0;
    return -2 * std::numbers::pi * nu0 * 2 * kDn * (dx * dx + dy * dy) / (half * half) * kThickness / kLight *
           kCountsPerRad;
  });
  EXPECT_GT(fit.peak, 300) << "the index variation is there to be measured";
  // Each measured map's few counts of leakage, the thickness's weighed by n (22 measured).
  EXPECT_LT(fit.worst, 40) << fit.worst << " of " << fit.peak;
}
