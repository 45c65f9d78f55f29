// Measure in the parallel-window and homogeneity applications on the simulated wavelength-tuning
// instrument: a glass window between the reference and a return flat, one scan, and the front
// surface, the back surface and the optical thickness variation each equal to the window's own
// once piston and tilt are removed; then the plate's index homogeneity from two scans.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/data_prompts.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "core/records.h"
#include "instrument/acquisition/acq_parms.h"
#include "kvl_instrument.h"
#include "kvl_scenes.h"
#include "sim/sim_ftpsi_stack.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "support/message_line_host.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace kvl_pwin_e2e_test {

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

// The same with the piston alone removed from both.
template <class Truth>
Fit compare_piston(const datamat &m, Truth truth) {
  std::vector<double> got, want;
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x) {
      const int32_t v = m.matrix[size_t(y) * size_t(m.window.width) + size_t(x)];
      if (v != kNoData)
        got.push_back(v), want.push_back(truth(m.window.x + x, m.window.y + y));
    }
  double mean = 0;
  for (size_t i = 0; i < got.size(); ++i)
    mean += (got[i] - want[i]) / double(got.size());
  Fit f;
  f.points = got.size();
  for (size_t i = 0; i < got.size(); ++i) {
    f.worst = std::max(f.worst, std::fabs(got[i] - want[i] - mean));
    f.peak = std::max(f.peak, std::fabs(want[i]));
  }
  return f;
}

// The data sets of a data file as the outside reader walks them: each one's surface type and the
// sum of its map's valid values.
std::vector<std::pair<int, long long>> data_sets(const std::string &path) {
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
  return sets;
}

} // namespace

TEST(KvlPWinE2e, OneScanGivesFrontBackAndThickness) {
  KvlInstrument k(0, "KVLPWinApp");
  ASSERT_NE(k.app, nullptr);
  App *app = k.app;
  auto *mode = dynamic_cast<SelPC *>(app->lookupCell("APP/P_CAPTURE/P_ACQUISITION_MODE"));
  ASSERT_NE(mode, nullptr);
  mode->selectionKey(7);
  if (auto *chirp = dynamic_cast<BoolPC *>(app->lookupCell("APP/P_CAPTURE/P_FTPSI_CLS/P_CAL_SCAN_CHIRP")))
    chirp->state(0);
  if (auto *intens = dynamic_cast<BoolPC *>(app->lookupCell("APP/P_CAPTURE/P_INTENS_CORRECTION")))
    intens->state(0);
  // A 10 mm window of index 1.5 between the reference and a return flat.
  constexpr double kThickness = 10e-3, kIndex = 1.5;
  k.app->cavMgr()->setCavitySetupType(3);
  auto *thickness = dynamic_cast<NumPC *>(app->lookupCell("APP/P_MISC/P_PART_THICKNESS"));
  auto *index = dynamic_cast<NumPC *>(app->lookupCell("APP/P_MISC/P_REFRACTIVE_INDEX"));
  ASSERT_TRUE(thickness && index);
  thickness->numberInUnits(kThickness, 15);
  index->number(kIndex);
  ASSERT_EQ(k.app->calculateCavityGeometry(), 0) << k.cap.text();
  auto *d1 = cell<NumPC>(app, "P_GEOM_DIST_ONE"), *d2 = cell<NumPC>(app, "P_GEOM_DIST_TWO");
  auto *buckets = cell<NumPC>(app, "P_WM_ACQ_NUM_BUCKETS"), *range = cell<NumPC>(app, "P_WM_ACQ_TUNE_RANGE");
  ASSERT_TRUE(d1 && d2 && buckets && range);

  SimFtpsiScene s;
  s.width = k.si->acqWidth, s.height = k.si->acqHeight;
  s.n_surfaces = 4;
  s.lambda = k.rig.world.wavelength;
  s.gap[0] = d1->numberInUnits(15), s.gap[1] = kThickness, s.gap[2] = d2->numberInUnits(15);
  s.index_n = s.group_n = kIndex;
  // Heights at the field's edge: the front with 40 nm of power and a tilt, the back tilted the
  // other way with -25 nm of power, the return flat with a little power of its own.
  const double edge = 0.25 * (double(s.width) * s.width + double(s.height) * s.height);
  s.h[1][1] = 0.4e-9, s.h[1][3] = 40e-9 / edge;
  s.h[2][2] = -0.3e-9, s.h[2][3] = -25e-9 / edge;
  s.h[3][3] = 10e-9 / edge;
  light_cavity(k.rig.world, s);
  k.rig.world.a = 12, k.rig.world.b = 8;

  const int32_t n = int32_t(buckets->number());
  k.board.buckets = n;
  k.board.step_hz = range->numberInUnits(1101) / (n - 1);
  k.board.ramp_polls = kvl_polls_until_end(n, k.board.fg_offset);
  k.mark_centre();
  App2::quietFlag = 1;
  k.si->rampIndex = -1;
  const double planned = range->numberInUnits(1101);
  k.app->measure();
  App2::quietFlag = 0;
  ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
  // The scan plan the Measure took stays in view.
  EXPECT_EQ(buckets->number(), n);
  EXPECT_EQ(range->numberInUnits(1101), planned);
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
  const std::vector<std::pair<int, long long>> sets = data_sets(path);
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

// A 3 mm plate of index 1.5168 set up over the monitor's whole range ("Max"), put in gaps longer
// than the geometry worked out (78.84 and 26.28 mm): the reference and the return flat lie
// 78.84 + 4.5504 + 26.28 = 109.67 mm apart, beyond the reach of the scan planned, (N - 1) c /
// (4 x range) one way. The Measure names that cavity in place of a map, and a replay of the same
// frames names it again.
TEST(KvlPWinE2e, ACavityBeyondTheScansReachIsNamedLiveAndReplayed) {
  KvlInstrument k(0, "KVLPWinApp");
  ASSERT_NE(k.app, nullptr);
  App *app = k.app;
  ASSERT_NO_FATAL_FAILURE(scan_settings(app));
  k.app->cavMgr()->setCavitySetupType(3);
  ASSERT_NO_FATAL_FAILURE(plate_settings(app, 3e-3, 1.5168));
  auto *res = dynamic_cast<SelPC *>(app->lookupCell("APP/P_PHASE/P_FTPSI_PHASE_RES"));
  ASSERT_NE(res, nullptr);
  res->selectionKey(1);
  ASSERT_EQ(k.app->calculateCavityGeometry(), 0) << k.cap.text();
  SimFtpsiScene s = plate_scene(k, app, 3e-3, 1.5168);
  s.gap[0] = 78.84e-3, s.gap[2] = 26.28e-3;
  light_cavity(k.rig.world, s);
  k.rig.world.a = 12, k.rig.world.b = 8;
  ASSERT_NO_FATAL_FAILURE(play_scan(k, app));
  const double n = cell<NumPC>(app, "P_WM_ACQ_NUM_BUCKETS")->number();
  const double range = cell<NumPC>(app, "P_WM_ACQ_TUNE_RANGE")->numberInUnits(1101);
  char said[160];
  std::snprintf(said, sizeof said,
                " Check the part. \n The cavity from the reference to the return flat (109.7 mm) \n is longer than "
                "the scan reaches (%.1f mm). ",
                (n - 1) * kLight / (4 * range) * 1e3);
  auto *keep = dynamic_cast<BoolPC *>(app->lookupCell("APP/D_WM_PRE_EXTRACT_DATA/P_KEEP_WM_ACQ_DIAG_DATA"));
  ASSERT_NE(keep, nullptr);
  keep->state(1);
  measure_quietly(k);
  EXPECT_NE(userAbortFlag, 0);
  EXPECT_NE(std::string(app->errorMessageSTR()).find(said), std::string::npos) << app->errorMessageSTR();
  EXPECT_EQ(k.app->cnMatValid(0), 0) << "no map";
  auto *store = dynamic_cast<PreExtWmDataMgr *>(k.app->getAcqPreExtDataMgr());
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->isFbMatValid(), 1);
  app->errorMessageSTR("");
  App2::quietFlag = 1;
  userAbortFlag = 0;
  k.app->execProcessWMD(store, 0);
  App2::quietFlag = 0;
  EXPECT_NE(userAbortFlag, 0);
  EXPECT_NE(std::string(app->errorMessageSTR()).find(said), std::string::npos) << app->errorMessageSTR();
  userAbortFlag = 0;
}

// The plan shown follows an entry of the part as the Measure would take it: on a monitor that has
// lost its calibration the Measure takes no scan, and the plan of the entry before goes.
TEST(KvlPWinE2e, AnEntryOnAnUncalibratedMonitorLeavesNoPlan) {
  KvlInstrument k(0, "KVLPWinApp");
  ASSERT_NE(k.app, nullptr);
  SimFtpsiScene s;
  ASSERT_NO_FATAL_FAILURE(window_scene(k, 6e-3, 1.46, &s));
  auto *buckets = cell<NumPC>(k.app, "P_WM_ACQ_NUM_BUCKETS");
  ASSERT_TRUE(buckets && buckets->dataValid() && !is_no_value(buckets->number()));
  k.si->wmCalibrated = 0;
  cell<NumPC>(k.app, "P_REFRACTIVE_INDEX")->number(1.5168);
  EXPECT_TRUE(!buckets->dataValid() || is_no_value(buckets->number())) << buckets->number();
  k.si->wmCalibrated = 1;
  cell<NumPC>(k.app, "P_REFRACTIVE_INDEX")->number(1.46);
  EXPECT_TRUE(buckets->dataValid() && !is_no_value(buckets->number())) << "calibrated again, the plan is back";
}

namespace {

// A plate smaller than the field in a full cavity: inside it every pair of the four surfaces is a
// cavity, beside it only the reference and the return flat, with their own path through air.
void light_plate_cavity(SimWorld &w, const SimFtpsiScene &s) { sim_ftpsi_light(w, s, true); }

// A map as the numpy tool reads it.
void write_map(std::ostream &out, const datamat &m) {
  out << m.window.x << ' ' << m.window.y << ' ' << m.window.width << ' ' << m.window.height << '\n';
  for (int y = 0; y < m.window.height; ++y) {
    for (int x = 0; x < m.window.width; ++x)
      out << m.matrix[size_t(y) * m.window.width + x] << ' ';
    out << '\n';
  }
}

// A button of the application or of one of its cells ("APP/..."), pressed as the user does.
void press(App *app, const std::string &path) {
  auto *button = dynamic_cast<ActPC *>(app->lookupCell(("APP/" + path).c_str()));
  ASSERT_NE(button, nullptr) << path;
  button->press();
}

// The plate the homogeneity is measured of: 10 mm thick, of index 1.5 + 2e-6 rho^2.
constexpr double kPlateThickness = 10e-3, kPlateIndex = 1.5, kPlateDn = 2e-6;

// The homogeneity application on the instrument, set for scans of that plate; nil without one.
KVLPHomApp *homogeneity_app(KvlInstrument &k) {
  auto *app = dynamic_cast<KVLPHomApp *>(k.app);
  auto *thickness = app ? cell<NumPC>(app, "P_PART_THICKNESS") : nullptr;
  auto *index = app ? cell<NumPC>(app, "P_REFRACTIVE_INDEX") : nullptr;
  if (!thickness || !index)
    return nullptr;
  scan_settings(app);
  thickness->numberInUnits(kPlateThickness, 15);
  index->number(kPlateIndex);
  return app;
}

// The full cavity of a plate of thickness t and index n + dn rho^2 between the reference and the
// return flat, at the gaps the full-cavity geometry gives; the front and back surfaces with a
// little tilt and power, the return flat with power.
SimFtpsiScene plate_scene(KvlInstrument &k, App *app, double t, double n, double dn) {
  SimFtpsiScene s = ::plate_scene(k, app, t, n);
  s.dn = dn;
  const double edge = 0.25 * (double(s.width) * s.width + double(s.height) * s.height);
  s.h[1][1] = 0.3e-9, s.h[1][3] = 30e-9 / edge;
  s.h[2][2] = -0.2e-9, s.h[2][3] = -20e-9 / edge;
  s.h[3][3] = 10e-9 / edge;
  return s;
}

// The empty cavity's button, then a scan of that cavity measured.
void scan_empty_cavity(KvlInstrument &k, KVLPHomApp *app, const SimFtpsiScene &empty) {
  press(app, "B_FTPSI_SPECIAL/B_MEAS_CAVITY");
  ASSERT_EQ(app->currentCavity(), 0);
  light_cavity(k.rig.world, empty);
  k.rig.world.a = 12, k.rig.world.b = 8;
  play_scan(k, app);
  measure_quietly(k);
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << "\n" << k.cap.text();
  ASSERT_EQ(app->cnmatValidCav(), 1);
}

// The plate's round-trip index variation -2 dn rho^2 t at a pixel, in counts.
double index_variation(const SimFtpsiScene &s, double t, int x, int y) {
  const double half = std::max(s.width, s.height) / 2.0;
  const double dx = x - (s.width - 1) / 2.0, dy = y - (s.height - 1) / 2.0;
  return -2 * std::numbers::pi * (kLight / s.lambda) * 2 * s.dn * (dx * dx + dy * dy) / (half * half) * t / kLight *
         kCountsPerRad;
}

} // namespace

// The homogeneity of a plate from an empty-cavity and a full-cavity scan: the homogeneity map is
// the combination -Fizeau + n (front + back(RF) - empty cavity) of the stored maps, and equals the
// plate's round-trip index variation -2 dn T (in counts) once piston and tilt are removed.
TEST(KvlPHomE2e, EmptyAndFullCavityGiveTheIndexHomogeneity) {
  KvlInstrument k(0, "KVLPHomApp");
  KVLPHomApp *app = homogeneity_app(k);
  ASSERT_NE(app, nullptr);
  constexpr double kThickness = kPlateThickness, kIndex = kPlateIndex, kDn = kPlateDn;

  // Before both scans there is nothing to calculate.
  EXPECT_EQ(take(app->execCalcHomogeneity(nullptr)), messageText(171));
  // The full cavity's geometry gives the gaps the plate is set up with.
  app->measFC();
  SimFtpsiScene full = plate_scene(k, app, kThickness, kIndex, kDn);
  const double edge = 0.25 * (double(full.width) * full.width + double(full.height) * full.height);
  full.h[0][3] = 5e-9 / edge;   // the reference
  const SimFtpsiScene empty = empty_of(full);
  scan_empty_cavity(k, app, empty);
  if (HasFatalFailure())
    return;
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
  const Fit fit = compare(H, [&](int x, int y) { return index_variation(full, kThickness, x, y); });
  EXPECT_GT(fit.peak, 300) << "the index variation is there to be measured";
  // Each measured map's few counts of leakage, the thickness's weighed by n (22 measured).
  EXPECT_LT(fit.worst, 40) << fit.worst << " of " << fit.peak;
}

// The return flat tilts between the empty-cavity and the full-cavity scans. With the motion
// compensation on, the full cavity also measures the reference area beside the plate, and the
// calculation gives the empty cavity that area's tilt: the homogeneity equals numpy's combination
// with its own plane fits, and the plate's index variation without a tilt of the flat's. Either
// cavity's stored scan replays as that cavity's from its data cell's button, and the reset
// buttons empty one cavity or both.
TEST(KvlPHomE2e, MotionCompensationTakesTheFullCavitysTilt) {
  KvlInstrument k(0, "KVLPHomApp");
  KVLPHomApp *app = homogeneity_app(k);
  ASSERT_NE(app, nullptr);
  constexpr double kThickness = kPlateThickness, kIndex = kPlateIndex, kDn = kPlateDn;
  for (const char *data : {"APP/D_WM_PC_PHOM_PRE_EXTRACT_DATA/P_KEEP_WM_ACQ_DIAG_DATA",
                           "APP/D_WM_EC_PHOM_PRE_EXTRACT_DATA/P_KEEP_WM_ACQ_DIAG_DATA"}) {
    auto *keep = dynamic_cast<BoolPC *>(app->lookupCell(data));
    ASSERT_NE(keep, nullptr) << data;
    keep->state(1);
  }
  // Before both scans "Calculate Homogeneity" tells the user there is nothing to calculate.
  press(app, "B_FTPSI_SPECIAL/B_CALCULATE_HOMOGENEITY");
  EXPECT_EQ(std::string(app->errorMessageSTR()), messageText(171));
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  app->errorMessageSTR("");
  press(app, "B_FTPSI_SPECIAL/B_MEAS_PART_PLUS_CAVITY");
  SimFtpsiScene full = plate_scene(k, app, kThickness, kIndex, kDn);
  full.plate = {int16_t(full.width / 4), int16_t(full.height / 8), int16_t(full.width * 3 / 4 - full.width / 4),
                int16_t(full.height * 7 / 8 - full.height / 8)};
  // The empty cavity: the return flat alone behind the reference, tilted by 1.5 nm a pixel more
  // than it is for the full cavity's scan.
  SimFtpsiScene empty = empty_of(full);
  empty.h[1][1] = 1.5e-9;
  scan_empty_cavity(k, app, empty);
  if (HasFatalFailure())
    return;
  EXPECT_EQ(app->ecTstPixTraceInfoValid(nullptr), 1);

  auto *comp = dynamic_cast<BoolPC *>(app->valueCellWithIdent("P_EC_MOTION_COMP"));
  ASSERT_NE(comp, nullptr);
  comp->state(1);
  press(app, "B_FTPSI_SPECIAL/B_MEAS_PART_PLUS_CAVITY");
  EXPECT_EQ(app->refCalMarkerRequired(), 1);
  light_plate_cavity(k.rig.world, full);
  play_scan(k, app);
  // The user places the reference marker beside the plate, the test marker on it.
  app->setInstrCameraParams();
  auto *test = new flt_pnt2_ary{}, *reference = new flt_pnt2_ary{};
  test->count = reference->count = 1;
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(test), 0);
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(reference), 0);
  test->items[0] = {float(app->camera().width / 2), float(app->camera().height / 2)};
  reference->items[0] = {float(full.plate.x / 2), float(app->camera().height / 2)};
  app->setCalMarkersAtRefCoord(test, reference);
  App2::quietFlag = 1;
  k.si->rampIndex = -1;
  app->measure();
  App2::quietFlag = 0;
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << "\n" << k.cap.text();
  for (int slot : {0, 1, 3, 5, 6, 7, 8})
    EXPECT_EQ(app->cnMatValid(slot), 1) << slot;
  // The reference area is measured beside the plate, its pixel's trace kept and shown.
  EXPECT_EQ(app->fcRefPixTraceInfoValid(nullptr), 1);
  const int32_t refPixel = app->fcRefPixTraceCoordinates();
  EXPECT_EQ(sim_ftpsi_region(full, int16_t(refPixel & 0xFFFF), int16_t(refPixel >> 16)), 1)
      << (refPixel & 0xFFFF) << ", " << (refPixel >> 16);
  EXPECT_EQ(cell<NumPC>(app, "A_PC_REF_PIX_LOC_X")->number(), double(int16_t(refPixel & 0xFFFF)));

  TempDir dir;
  const std::string maps = dir / "maps.txt";
  {
    std::ofstream out(maps);
    for (int slot : {0, 7, 3, 5, 6})
      write_map(out, *app->cnmatPtr(slot));
  }
  const auto numpy = [&](bool match) {
    std::istringstream read(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                      "/../../tools/homog_combination.py " + maps + " 1.5" +
                                      (match ? " --tilt-match" : "")));
    int x = 0, y = 0, w = 0, h = 0;
    read >> x >> y >> w >> h;
    std::vector<int64_t> v(size_t(w) * size_t(h));
    for (int64_t &e : v)
      read >> e;
    return std::make_pair(windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}, v);
  };
  // The calculated homogeneity against numpy's, beyond a piston of the rounding in the fit's
  // centre: the largest and smallest difference over the points both have.
  const auto spread = [&](bool match) {
    const auto [w, v] = numpy(match);
    const datamat &H = *app->cnmatPtr(4);
    EXPECT_EQ(H.window.x, w.x);
    EXPECT_EQ(H.window.width, w.width);
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    size_t both = 0;
    for (int y = 0; y < w.height && y < H.window.height; ++y)
      for (int x = 0; x < w.width && x < H.window.width; ++x) {
        const int64_t a = H.matrix[size_t(y) * H.window.width + x], b = v[size_t(y) * w.width + x];
        EXPECT_EQ(a >= kNoData, b >= kNoData) << x << ", " << y;
        if (a >= kNoData || b >= kNoData)
          continue;
        ++both;
        lo = std::min(lo, a - b), hi = std::max(hi, a - b);
      }
    EXPECT_GT(both, size_t(w.width) * w.height / 2);
    return hi - lo;
  };
  const auto truth = [&](int x, int y) { return index_variation(full, kThickness, x, y); };
  // Without compensation the flat's tilt stays in the homogeneity, n times over.
  comp->state(0);
  ASSERT_EQ(take(app->execCalcHomogeneity(nullptr)), "");
  EXPECT_LE(spread(false), 1);
  const Fit uncompensated = compare_piston(*app->cnmatPtr(4), truth);
  comp->state(1);
  press(app, "B_FTPSI_SPECIAL/B_CALCULATE_HOMOGENEITY");
  ASSERT_EQ(userAbortFlag, 0) << app->errorMessageSTR();
  EXPECT_EQ(std::string(app->errorMessageSTR()), "");
  EXPECT_LE(spread(true), 2);
  const Fit compensated = compare_piston(*app->cnmatPtr(4), truth);
  EXPECT_GT(compensated.peak, 300);
  // The reference area's fit and the cavities' leakage at the plate's edge (55 measured).
  EXPECT_LT(compensated.worst, 100) << compensated.worst << " of " << compensated.peak;
  EXPECT_GT(uncompensated.worst, 3 * compensated.worst) << uncompensated.worst << " against " << compensated.worst;

  // Saved as a data file, every map is a data set of its own surface type in slot order, the
  // calculated ones as homogeneity 5, physical thickness 3, transmission 10 and back 2, as the
  // outside reader finds them.
  const std::string saved = dir / "homogeneity.dat";
  EXPECT_EQ(take(app->saveDataToAsWith(saved.c_str(), 2, 0)), "");
  const std::vector<std::pair<int, long long>> sets = data_sets(saved);
  ASSERT_EQ(sets.size(), 10u);
  // front, back, physical thickness, Fizeau, homogeneity, empty cavity, reference area, back (RF),
  // transmission gap, transmission
  const int types[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int slot = 0; slot < 10; ++slot) {
    const datamat &m = *app->cnmatPtr(slot);
    long long sum = 0;
    for (int32_t p = 0; p < int32_t(m.window.width) * m.window.height; ++p)
      if (m.matrix[p] < kNoData)
        sum += m.matrix[p];
    EXPECT_EQ(sets[size_t(slot)].first, types[slot]) << slot;
    EXPECT_EQ(sets[size_t(slot)].second, sum) << slot;
  }

  // Replays: the empty cavity's stored scan, asked for from the full cavity, is analysed as the
  // empty cavity's and the full cavity stays current; the first replay after live scans starts
  // the application afresh (a new camera context), so the full cavity's scan is replayed next.
  press(app, "D_WM_EC_PHOM_PRE_EXTRACT_DATA/B_ANALYZE_WM_DIAG_DATA");
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << "\n" << k.cap.text();
  EXPECT_EQ(app->currentCavity(), 1);
  EXPECT_EQ(app->cnmatValidCav(), 1);
  EXPECT_EQ(app->getEcMeasState()->valid, 1);
  const Fit replayed = compare(*app->cnmatPtr(5), [&](int x, int y) { return -cavity_counts(empty, 0, 1, x, y); });
  EXPECT_GT(replayed.peak, 100);
  EXPECT_LT(replayed.worst, 30) << replayed.worst << " of " << replayed.peak;
  press(app, "D_WM_PC_PHOM_PRE_EXTRACT_DATA/B_ANALYZE_WM_DIAG_DATA");
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << "\n" << k.cap.text();
  EXPECT_EQ(app->currentCavity(), 1);
  for (int slot : {0, 1, 3, 5, 6, 7, 8})
    EXPECT_EQ(app->cnMatValid(slot), 1) << slot;
  EXPECT_EQ(cell<SelPC>(app, "A_EC_MEAS_STATE")->selectionKey(), 1);
  EXPECT_EQ(cell<SelPC>(app, "A_PC_MEAS_STATE")->selectionKey(), 1);
  ASSERT_EQ(take(app->execCalcHomogeneity(nullptr)), "");
  EXPECT_LE(spread(true), 2) << "the replayed maps' combination";
  // A replay's analysis asks for the reference area as the switch stands now, and always for the
  // transmission gap; its acquisition record says so too.
  auto *fcStore = dynamic_cast<PreExtWmDataMgr *>(app->getFcWmAcqDataMgr());
  ASSERT_NE(fcStore, nullptr);
  for (int32_t on : {0, 1}) {
    SCOPED_TRACE(on);
    comp->state(on);
    ftpsi_param anal;
    ftpsi_param_clear(&anal);
    acqParms ap = *static_cast<acqParms *>(app->acqParmsPtr());
    ap.valid = 1;
    ASSERT_EQ(app->setAnalFromWmdAttr(&anal, &ap, 0, fcStore), 0) << app->errorNum();
    EXPECT_EQ(anal.want_fc_ref, on);
    EXPECT_EQ(anal.want_trans_map, 1);
    ASSERT_EQ(app->setAcqParmsFromWmd(fcStore, &ap, 0), 0) << app->errorNum();
    EXPECT_EQ(kvl_acq_fields(&ap)->ecMotionComp, on);
    EXPECT_EQ(kvl_acq_fields(&ap)->ecMotionCompPresent, 1);
  }
  // Switched off, the compensation lets the reference area go at the next replay.
  comp->state(0);
  comp->changed(rt::sel<"changed">);
  EXPECT_EQ(app->fcRefRefreshPending(), 1);
  press(app, "D_WM_PC_PHOM_PRE_EXTRACT_DATA/B_ANALYZE_WM_DIAG_DATA");
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << "\n" << k.cap.text();
  EXPECT_EQ(app->fcRefRefreshPending(), 0);
  EXPECT_EQ(app->cnmatValidFcRef(), 0);
  for (int slot : {0, 1, 3, 5, 7, 8})
    EXPECT_EQ(app->cnMatValid(slot), 1) << slot;

  // The empty cavity's reset button, answered yes: its map, frames, trace and state go, the full
  // cavity's stay, the full cavity stays current, and there is nothing left to calculate.
  const auto stored = [](rt::Object *store) { return static_cast<PreExtWmDataMgr *>(store)->isFbMatValid(); };
  const DataPrompts prompts = data_prompts();
  static std::string asked;
  data_prompts().decide = [](const char *question) {
    asked = question;
    return true;
  };
  press(app, "B_RESET_DATA_EC");
  EXPECT_EQ(asked, " Reset measurement data: Empty Cavity ? ");
  EXPECT_EQ(app->currentCavity(), 1);
  EXPECT_EQ(app->getEcMeasState()->valid, 0);
  EXPECT_EQ(app->getFcMeasState()->valid, 1);
  EXPECT_EQ(stored(app->getEcWmAcqDataMgr()), 0);
  EXPECT_EQ(stored(app->getFcWmAcqDataMgr()), 1);
  EXPECT_EQ(app->ecAcMatValid(), 0);
  EXPECT_EQ(app->fcAcMatValid(), 1);
  EXPECT_EQ(app->ecTstPixTraceInfoValid(nullptr), 0);
  EXPECT_EQ(app->fcTstPixTraceInfoValid(nullptr), 1);
  EXPECT_EQ(cell<SelPC>(app, "A_EC_MEAS_STATE")->selectionKey(), 0);
  EXPECT_EQ(cell<SelPC>(app, "A_PC_MEAS_STATE")->selectionKey(), 1);
  for (int slot : {5, 4, 2, 9})
    EXPECT_EQ(app->cnMatValid(slot), 0) << slot;
  for (int slot : {0, 1, 3, 7, 8})
    EXPECT_EQ(app->cnMatValid(slot), 1) << slot;
  EXPECT_EQ(take(app->execCalcHomogeneity(nullptr)), messageText(171));
  // "Reset Data" empties both cavities and keeps the cavity chosen.
  press(app, "B_RESET_DATA");
  data_prompts() = prompts;
  EXPECT_EQ(app->currentCavity(), 1);
  EXPECT_EQ(app->getFcMeasState()->valid, 0);
  EXPECT_EQ(stored(app->getFcWmAcqDataMgr()), 0);
  EXPECT_EQ(app->fcAcMatValid(), 0);
  EXPECT_EQ(app->fcTstPixTraceInfoValid(nullptr), 0);
  EXPECT_EQ(cell<SelPC>(app, "A_PC_MEAS_STATE")->selectionKey(), 0);
  for (int slot = 0; slot < 10; ++slot)
    EXPECT_EQ(app->cnMatValid(slot), 0) << slot;
  // Nothing is left to replay: the analysis button of the emptied store says so and changes nothing.
  userAbortFlag = 0;
  app->errorMessageSTR("");
  press(app, "D_WM_PC_PHOM_PRE_EXTRACT_DATA/B_ANALYZE_WM_DIAG_DATA");
  EXPECT_EQ(std::string(app->errorMessageSTR()), messageText(799));
  EXPECT_EQ(app->getFcMeasState()->valid, 0);
  EXPECT_EQ(app->cnMatValidPwFront(), 0);
  userAbortFlag = 0;
}

// A 5 mm plate of index 1.46 at the window's resolution factor of 8 needs a tuning range of
// 8 c / (2 x 7.3 mm) = 164.3 GHz, beyond the monitor's 150 GHz: as soon as the thickness is entered,
// the message line says so with both ranges, and no plan is shown; 6 mm fits again and the line
// is cleared.
TEST(KvlPWinE2e, APlanBeyondTheMonitorsRangeIsSaidAtTheEntry) {
  KvlInstrument k(0, "KVLPWinApp");
  ASSERT_NE(k.app, nullptr);
  App *app = k.app;
  ASSERT_NO_FATAL_FAILURE(scan_settings(app));
  k.app->cavMgr()->setCavitySetupType(3);
  cell<SelPC>(app, "P_FTPSI_PHASE_RES")->selectionKey(2);
  cell<NumPC>(app, "P_FTPSI_RES_FACTOR")->number(8);
  ASSERT_NO_FATAL_FAILURE(plate_settings(app, 6e-3, 1.46));
  MessageLineHost line;
  // An entry that fits says nothing on the line (what stands there stays).
  ASSERT_NO_FATAL_FAILURE(plate_settings(app, 6.5e-3, 1.46));
  EXPECT_TRUE(line.lines.empty()) << line.lines.front();
  ASSERT_NO_FATAL_FAILURE(plate_settings(app, 5e-3, 1.46));
  char said[200];
  std::snprintf(said, sizeof said, "%.1f GHz", 8 * kLight / (2 * 5e-3 * 1.46) / 1e9);
  ASSERT_FALSE(line.lines.empty());
  const std::string last = line.lines.back();
  EXPECT_NE(last.find(said), std::string::npos) << last << "\n" << k.cap.text();
  EXPECT_NE(last.find("150.0 GHz"), std::string::npos) << last;
  auto *buckets = cell<NumPC>(app, "P_WM_ACQ_NUM_BUCKETS");
  EXPECT_TRUE(!buckets->dataValid() || is_no_value(buckets->number())) << buckets->number();
  ASSERT_NO_FATAL_FAILURE(plate_settings(app, 6e-3, 1.46));
  EXPECT_TRUE(buckets->dataValid() && !is_no_value(buckets->number()));
  EXPECT_EQ(line.lines.back(), "");
}

}  // namespace kvl_pwin_e2e_test
