// The multi-surface tuning analysis against simulated cavities: the generator against its numpy
// twin, the sign of a cavity's phase, every scenario's maps against the surfaces it was rendered
// from (after piston removal), the measured lengths, the refusals, the planted faults and the
// FC reference surface's point limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/wavelength_tuning/point_extraction.h"
#include "analysis/texture/spectra/uneven_spectrum.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "analysis/wavelength_tuning/wm_phase_helpers.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/phase_connect/noise_connect.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"
#include "sim/sim_ftpsi_stack.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"
#include "test_data.h"

namespace ftpsi_test {

namespace {

constexpr double kPi = std::numbers::pi;

SimFtpsiScene two_surfaces() {
  SimFtpsiScene s;
  s.n_frames = 32, s.range_hz = 6.0e9, s.n_surfaces = 2;
  s.gap[0] = 0.100;
  s.h[1][1] = 12e-9, s.h[1][2] = -7e-9, s.h[1][3] = 0.4e-9;
  return s;
}

// A 60 mm gap over a 9 GHz sweep, searched within 10 % of its expected length.
SimFtpsiScene custom_gap() {
  SimFtpsiScene s = two_surfaces();
  s.gap[0] = 0.060;
  s.range_hz = 9e9;
  return s;
}

SimFtpsiScene three_surfaces(double d1, double t, double n, double ng) {
  SimFtpsiScene s;
  s.n_frames = 160, s.range_hz = 147.8e9, s.n_surfaces = 3, s.bits = 12;
  s.r[0] = 0.2, s.r[1] = 0.2, s.r[2] = 0.2;
  s.gap[0] = d1, s.gap[1] = t;
  s.index_n = n, s.group_n = ng;
  s.h[1][1] = 9e-9, s.h[1][3] = 0.3e-9, s.h[2][2] = 6e-9, s.h[2][3] = -0.2e-9;
  return s;
}

SimFtpsiScene four_surfaces(double t) {
  SimFtpsiScene s;
  s.n_frames = 160, s.range_hz = 147.8e9, s.n_surfaces = 4, s.bits = 12;
  s.gap[0] = 12.17e-3, s.gap[1] = t, s.gap[2] = 4.06e-3;
  s.index_n = 1.46, s.group_n = 1.47;
  s.h[1][1] = 8e-9, s.h[1][3] = 0.3e-9, s.h[2][2] = 5e-9, s.h[3][1] = -4e-9, s.h[3][3] = 0.2e-9;
  s.plate = {0, 0, 40, 64};  // the reference region beside it: 24 x 64 = 1536 pixels
  s.dark = {0, 60, 4, 4};
  return s;
}

// A simulated stack with the record the multi-surface application fills for it.
struct Rig {
  SimFtpsiScene scene;
  SimFtpsiStack stack{};
  dbl_ary phase{};
  dbl_ary intens{};
  ftpsi_param p{};
  connectParms cp{};
  int32_t dest[kFtpsiKinds] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  DataOwner maps[kFtpsiKinds];
  datamat* slots[kFtpsiKinds] = {};
  explicit Rig(const SimFtpsiScene& s) : scene(s) {
    EXPECT_EQ(sim_ftpsi_render(s, &stack), 0);
    phase = {s.n_frames, s.n_frames, stack.mon_phase.data()};
    intens = {s.n_frames, s.n_frames, stack.power.data()};
    ftpsi_param_clear(&p);
    p.n_frames = s.n_frames;
    p.mon_opd = s.mon_opd;
    p.n_surfaces = s.n_surfaces;
    p.n_peaks = s.n_surfaces == 2 ? 1 : s.n_surfaces == 3 ? 3 : 6;
    p.d1_len = s.gap[0];
    p.thickness = s.gap[1];
    p.index_n = s.group_n;  // the peaks sit at the group index' optical thickness
    p.d2_len = s.gap[2];
    p.cav_len = s.n_surfaces == 2 ? s.gap[0] : s.gap[0] + s.group_n * s.gap[1] + (s.n_surfaces == 4 ? s.gap[2] : 0);
    p.multi_peak_search = 1;
    p.tst_wind_cg = {14, 28, 6, 6};
    p.ref_wind_cg = {50, 28, 6, 6};
    p.peak_threshold = 0.05;
    p.max_cand = 50;
    p.n_spec = std::max(100, int(2.5 * s.n_frames));
    p.win_type = 4;
    p.min_contrast_mode = 1;
    p.min_contrast_pct = 10;
    p.counts_per_rad = kFtpsiCountsPerRad15;
    p.mon_phase = &phase;
    p.intens_pf = &intens;
    p.dest_slots = dest;
    cp.algorithm = 0;
    cp.phase_res = 1;
    cp.min_area_pixels = 1;
    cp.max_area_pixels = 10000000;
    cp.discon_action = 1;
    cp.discon_filter = 60.0f;
    for (int k = 0; k < kFtpsiKinds; ++k) {
      EXPECT_EQ(maps[k].alloc(stack.fb.stored, 0), 0);
      slots[k] = &maps[k].m;
    }
  }
  ~Rig() { dm_free_fbmat(&stack.fb); }
  int run(const mask* mk = nullptr) { return phase_contrast_mult(&stack.fb, mk, &p, &cp, slots); }
  template <typename T>
  T& at(int frame, int x, int y) {
    return static_cast<T*>(stack.fb.blocks[frame])[y * stack.fb.stored.width + x];
  }
};

// The cavity's phase relative to the frame's centre, unwrapped, in radians.
double cavity_phase(const SimFtpsiScene& s, int i, int j, int x, int y) {
  auto d = [&](int px, int py) { return sim_ftpsi_path(s, j, px, py, 0) - sim_ftpsi_path(s, i, px, py, 0); };
  return 2 * kPi / s.lambda * (d(x, y) - d(s.width / 2, s.height / 2));
}

// The largest difference of a map from a truth in counts after both lose their mean over the
// map's valid points, and how many points were valid.
struct Fit {
  double worst = 0;
  int points = 0;
};
template <typename F>
Fit compare(const datamat& m, F truth) {
  double sum = 0;
  int n = 0;
  std::vector<double> d(size_t(m.window.width) * m.window.height, 0.0);
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x) {
      const int32_t v = m.matrix[y * m.window.width + x];
      if (!dm_valid(v)) continue;
      d[size_t(y * m.window.width + x)] = v - truth(x, y);
      sum += d[size_t(y * m.window.width + x)], ++n;
    }
  Fit f;
  f.points = n;
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x)
      if (dm_valid(m.matrix[y * m.window.width + x]))
        f.worst = std::max(f.worst, std::fabs(d[size_t(y * m.window.width + x)] - sum / n));
  return f;
}

bool valid_at(const datamat& m, int x, int y) { return dm_valid(m.matrix[y * m.window.width + x]); }

}  // namespace

TEST(FtpsiStack, GeneratorEqualsItsNumpyTwin) {
  // Four surfaces with every knob the twin models: plate, index variation, drift, a nonlinear sweep,
  // reference region and dark area, 12 bits.
  SimFtpsiScene s = four_surfaces(10e-3);
  s.width = 12, s.height = 8, s.n_frames = 24;
  s.plate = {0, 0, 7, 8};
  s.dark = {0, 6, 2, 2};
  s.dn = 2e-6, s.drift = 0.1, s.nonlinearity = 0.05;
  SimFtpsiStack st{};
  ASSERT_EQ(sim_ftpsi_render(s, &st), 0);
  TempDir dir;
  const std::string scene = dir / "scene.txt", out = dir / "stack.bin";
  {
    std::ofstream o(scene);
    o.precision(17);
    o << "width " << s.width << "\nheight " << s.height << "\nn_frames " << s.n_frames << "\nbits " << s.bits
      << "\nn_surfaces " << s.n_surfaces << "\nlambda " << s.lambda << "\nrange_hz " << s.range_hz << "\nmon_opd "
      << s.mon_opd << "\npedestal " << s.pedestal << "\nfill " << s.fill << "\nnonlinearity " << s.nonlinearity
      << "\ndrift " << s.drift << "\nindex_n " << s.index_n << "\ngroup_n " << s.group_n << "\ndn " << s.dn << "\nr";
    for (double r : s.r) o << ' ' << r;
    o << "\ngap";
    for (double g : s.gap) o << ' ' << g;
    o << "\nh";
    for (auto& row : s.h)
      for (double v : row) o << ' ' << v;
    o << "\nplate " << s.plate.x << ' ' << s.plate.y << ' ' << s.plate.width << ' ' << s.plate.height;
    o << "\ndark " << s.dark.x << ' ' << s.dark.y << ' ' << s.dark.width << ' ' << s.dark.height << "\n";
  }
  const ScriptAnswer a = run_python_cached(std::string(TS_TOOLS_DIR) + "/ftpsi_stack.py",
                                           {script_input(scene), script_output(out)});
  ASSERT_TRUE(a.ok()) << a.text();
  std::ifstream in(out, std::ios::binary);
  std::vector<uint16_t> frames(size_t(s.n_frames * s.width * s.height));
  std::vector<double> phases(size_t(s.n_frames));
  in.read(reinterpret_cast<char*>(frames.data()), std::streamsize(frames.size() * 2));
  in.read(reinterpret_cast<char*>(phases.data()), std::streamsize(phases.size() * 8));
  ASSERT_TRUE(in);
  int off = 0;
  for (int i = 0; i < s.n_frames; ++i) {
    EXPECT_NEAR(st.mon_phase[size_t(i)], phases[size_t(i)], 1e-9);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const int v = static_cast<uint16_t*>(st.fb.blocks[i])[y * st.fb.stored.width + x];
        const int w = frames[size_t((i * s.height + y) * s.width + x)];
        EXPECT_LE(std::abs(v - w), 1) << i << ' ' << x << ' ' << y;
        off += v != w;
      }
  }
  EXPECT_LE(off, 2);  // only values within rounding of a half count may differ
  dm_free_fbmat(&st.fb);
}

TEST(FtpsiMaps, SignOfACavityPhase) {
  // One pixel's fringe cos(theta - x phi) under the decreasing monitor phase (its phase theta at
  // the first frame): the weights' intervals are negative, so atan2(cosine sum, sine sum) =
  // -theta - pi/2.
  for (double theta : {0.0, 0.7, 2.5, -1.9}) {
    const int n = 64;
    std::vector<double> phi(n), v(n);
    const double x = 0.3;
    for (int k = 0; k < n; ++k) phi[size_t(k)] = -0.9 * k, v[size_t(k)] = 100 + 50 * std::cos(theta - x * phi[size_t(k)]);
    fbmat f;
    dm_init_fbmat(&f);
    f.window = {0, 0, 4, 1};
    f.n_buckets = n, f.elem_size = 2, f.elem_res = 12;
    ASSERT_EQ(dm_alloc_fbmat(&f), 0);
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < 4; ++c) static_cast<uint16_t*>(f.blocks[k])[c] = uint16_t(std::lround(v[size_t(k)] * 10));
    dbl_ary ph{n, n, phi.data()};
    ftpsi_param p;
    ftpsi_param_clear(&p);
    p.n_frames = n, p.n_peaks = 1, p.win_type = 4, p.mon_phase = &ph, p.counts_per_rad = kFtpsiCountsPerRad15;
    p.min_contrast_mode = 2;
    DataOwner valid, out, validity;
    ASSERT_EQ(valid.alloc(f.stored, 0), 0);
    ASSERT_EQ(out.alloc(f.stored, 0), 0);
    ASSERT_EQ(validity.alloc(f.stored, 0), 0);
    ASSERT_EQ(phase_at_opd_fb16(x, &f, &valid.m, &p, &out.m, &validity.m), 0);
    const double got = out.m.matrix[0] / kFtpsiCountsPerRad15;
    const double want = std::remainder(-theta - kPi / 2, 2 * kPi);
    EXPECT_NEAR(std::remainder(got - want, 2 * kPi), 0, 0.02) << theta;
    dm_free_fbmat(&f);
  }
}

// Without a least contrast (a mode other than 0 and 1) even a pixel without fringes keeps its
// phase: its contrast (0 but for rounding) is not below the threshold of 0. A saturated pixel has
// no contrast at all and is dropped.
TEST(FtpsiMaps, NoLeastContrastKeepsAnUnmodulatedPixel) {
  const int n = 64;
  std::vector<double> phi(n);
  for (int k = 0; k < n; ++k) phi[size_t(k)] = -0.9 * k;
  fbmat f;
  dm_init_fbmat(&f);
  f.window = {0, 0, 4, 1};
  f.n_buckets = n, f.elem_size = 2, f.elem_res = 12;
  ASSERT_EQ(dm_alloc_fbmat(&f), 0);
  for (int k = 0; k < n; ++k) {
    auto* row = static_cast<uint16_t*>(f.blocks[k]);
    row[0] = 1000;  // no fringes
    row[1] = uint16_t(std::lround(1000 + 500 * std::cos(0.3 * phi[size_t(k)])));
    row[2] = 4095;  // saturated
    row[3] = row[1];
  }
  dbl_ary ph{n, n, phi.data()};
  ftpsi_param p;
  ftpsi_param_clear(&p);
  p.n_frames = n, p.n_peaks = 1, p.win_type = 4, p.mon_phase = &ph, p.counts_per_rad = kFtpsiCountsPerRad15;
  p.min_contrast_mode = 2;
  DataOwner valid, out, validity;
  ASSERT_EQ(valid.alloc(f.stored, 0), 0);
  ASSERT_EQ(out.alloc(f.stored, 0), 0);
  ASSERT_EQ(validity.alloc(f.stored, 0), 0);
  ASSERT_EQ(phase_at_opd_fb16(0.3, &f, &valid.m, &p, &out.m, &validity.m), 0);
  EXPECT_TRUE(dm_valid(validity.m.matrix[0])) << "no least contrast";
  EXPECT_TRUE(dm_valid(validity.m.matrix[1]));
  EXPECT_FALSE(dm_valid(validity.m.matrix[2])) << "saturated";
  EXPECT_FALSE(dm_valid(out.m.matrix[2]));
  dm_free_fbmat(&f);
}

struct Scenario {
  const char* name;
  SimFtpsiScene scene;
  double bound;  // counts: one for the truncation plus the leakage measured once
  double length;  // tolerance of the measured gaps
  double tol_pct = HUGE_VAL;  // the two-surface search band about the expected gap
};

class FtpsiScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(FtpsiScenario, MapsEqualTheSurfaces) {
  const Scenario& sc = GetParam();
  Rig rig(sc.scene);
  const SimFtpsiScene& s = rig.scene;
  rig.p.cav_len_tol_pct = sc.tol_pct;
  if (s.n_surfaces == 4) rig.p.want_fc_ref = 1, rig.p.want_trans_map = 1, rig.p.cav_len = s.gap[0] + s.gap[1] + s.gap[2];
  // A saturated pixel in one frame of the part.
  const int top = (1 << s.bits) - 1;
  if (s.bits > 8)
    rig.at<uint16_t>(5, 20, 20) = uint16_t(top);
  else
    rig.at<uint8_t>(5, 20, 20) = uint8_t(top);
  CapturePrintf log;
  ASSERT_EQ(rig.run(), 0) << log.text();
  const double cpr = kFtpsiCountsPerRad15;
  const datamat& front = rig.maps[kFtpsiFront].m;
  Fit f = compare(front, [&](int x, int y) { return -cavity_phase(s, 0, 1, x, y) * cpr; });
  EXPECT_LE(f.worst, sc.bound) << sc.name;
  EXPECT_GT(f.points, 1000);
  EXPECT_FALSE(valid_at(front, 20, 20));
  EXPECT_NEAR(rig.p.meas_d1, s.gap[0], sc.length);
  if (s.n_surfaces >= 3) {
    // Fizeau is minus the plate cavity's map, which itself is minus its phase.
    const datamat& fiz = rig.maps[kFtpsiFizeau].m;
    f = compare(fiz, [&](int x, int y) { return cavity_phase(s, 1, 2, x, y) * cpr; });
    EXPECT_LE(f.worst, sc.bound) << sc.name;
    EXPECT_NEAR(rig.p.meas_nt, s.group_n * s.gap[1], sc.length);
    EXPECT_FALSE(valid_at(fiz, 20, 20));
  }
  if (s.n_surfaces == 3) {
    const datamat& back = rig.maps[kFtpsiBack].m;
    f = compare(back, [&](int x, int y) {
      return (cavity_phase(s, 0, 1, x, y) + cavity_phase(s, 1, 2, x, y) / s.group_n) * cpr;
    });
    EXPECT_LE(f.worst, sc.bound * 2) << sc.name;
  }
  if (s.n_surfaces == 4) {
    const datamat& back = rig.maps[kFtpsiBack].m;
    f = compare(back, [&](int x, int y) { return -cavity_phase(s, 2, 3, x, y) * cpr; });
    EXPECT_LE(f.worst, sc.bound) << sc.name;
    EXPECT_NEAR(rig.p.meas_d2, s.gap[2], sc.length);
    const datamat& fc = rig.maps[kFtpsiFcReference].m;
    f = compare(fc, [&](int x, int y) { return -cavity_phase(s, 0, 3, x, y) * cpr; });
    EXPECT_LE(f.worst, sc.bound) << sc.name;
    EXPECT_GE(f.points, 1000);
    EXPECT_GE(rig.p.ref_cal_pixel[0], 40);  // beside the plate
    const datamat& tr = rig.maps[kFtpsiTransmission].m;
    f = compare(tr, [&](int x, int y) { return -cavity_phase(s, 0, 3, x, y) * cpr; });
    EXPECT_LE(f.worst, sc.bound) << sc.name;
    for (int k : {kFtpsiFront, kFtpsiFizeau, kFtpsiBackRf, kFtpsiTransmission}) {
      EXPECT_FALSE(valid_at(rig.maps[k].m, 1, 61)) << k;   // dark
      EXPECT_FALSE(valid_at(rig.maps[k].m, 20, 20)) << k;  // saturated
    }
  }
  EXPECT_EQ(rig.p.cand_list, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, FtpsiScenario,
    // The leakage of the window's side lobes (the other cavities' peaks and each peak's mirror at
    // -k) was measured once on these noise-free stacks: 38 and 49 counts (0.007-0.009 rad) with 32 frames, up
    // to 57 with three surfaces and 89 with four; the gaps come within a small fraction of the
    // resolution c / 2B (25 mm with 6 GHz, 1 mm with 147.8 GHz).
    ::testing::Values(Scenario{"two", two_surfaces(), 1 + 45, 0.3e-3},
                      Scenario{"custom_gap", custom_gap(), 1 + 50, 0.3e-3, 10},
                      Scenario{"three_thick", three_surfaces(20e-3, 10e-3, 1.5, 1.52), 1 + 65, 30e-6},
                      Scenario{"three_thin", three_surfaces(30e-3, 3e-3, 1.46, 1.47), 1 + 65, 30e-6},
                      Scenario{"four_thick", four_surfaces(25e-3), 1 + 100, 30e-6},
                      Scenario{"four_medium", four_surfaces(10e-3), 1 + 100, 30e-6}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

int g_abort_after = -1;
int abort_now(void*) { return g_abort_after >= 0 && g_abort_after-- == 0; }

void saturate(Rig& rig, const windowInfo& w, int frame) {
  const int top = (1 << rig.scene.bits) - 1;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) rig.at<uint16_t>(frame, x, y) = uint16_t(top);
}

}  // namespace

TEST(FtpsiMaps, PlantedFaultsGiveTheirErrors) {
  struct Plant {
    const char* name;
    int want;
    void (*plant)(Rig&);
  };
  const Plant plants[] = {
      {"saturated test window", ERR_FTPSI_TST_CAL_PIXEL_SATURATED, [](Rig& r) { saturate(r, r.p.tst_wind_cg, 7); }},
      {"test window outside", ERR_FTPSI_TST_CAL_PIXEL_INVALID_REGION, [](Rig& r) { r.p.tst_wind_cg = {60, 60, 8, 8}; }},
      {"too few test peaks", ERR_FTPSI_INVALID_TST_CAL_PIXEL, [](Rig& r) { r.p.peak_threshold = 1.0; }},
      {"saturated reference window", ERR_FTPSI_REF_CAL_PIXEL_SATURATED, [](Rig& r) { saturate(r, r.p.ref_wind_cg, 9); }},
      {"reference window on the part", ERR_FTPSI_REF_CAL_PIXEL_INVALID_REGION,
       [](Rig& r) { r.p.ref_wind_cg = {10, 10, 6, 6}; }},
      {"reference window in the dark", ERR_FTPSI_INVALID_REF_CAL_PIXEL, [](Rig& r) { r.p.ref_wind_cg = {57, 1, 6, 6}; }},
      {"zero-intensity frame", ERR_INVALID_PARAM, [](Rig& r) {
         r.p.correct_intens = 1;
         r.stack.power[4] = 0;
         r.p.offset_map.window = r.stack.fb.stored;
         ASSERT_EQ(dm_alloc_float_zero(&r.p.offset_map), 0);
       }},
      {"element size", ERR_PARAM_OUT_OF_RANGE, [](Rig& r) { r.stack.fb.elem_size = 3; }},
      {"abort", ERR_TIDEBASE_ABORTED, [](Rig&) { g_abort_after = 1; }},
  };
  SimFtpsiScene s = four_surfaces(25e-3);
  s.dark = {56, 0, 8, 8};
  for (const Plant& pl : plants) {
    Rig rig(s);
    rig.p.want_fc_ref = 1;
    rig.p.cav_len = s.gap[0] + s.gap[1] + s.gap[2];
    pl.plant(rig);
    tb_check_abort_fn before = tb_check_abort;
    tb_check_abort = abort_now;
    CapturePrintf log;
    EXPECT_EQ(rig.run(), pl.want) << pl.name << "\n" << log.text();
    tb_check_abort = before;
    g_abort_after = -1;
    rig.stack.fb.elem_size = 2;
    EXPECT_EQ(rig.p.cand_list, nullptr) << pl.name;
    dm_free_float(&rig.p.offset_map);
  }
}

TEST(FtpsiMaps, ReferenceSurfaceNeedsAThousandPoints) {
  // The mask keeps the part and the first n pixels of the reference region beside it.
  for (int n : {999, 1000}) {
    Rig rig(four_surfaces(25e-3));
    rig.p.want_fc_ref = 1;
    rig.p.cav_len = rig.scene.gap[0] + rig.scene.gap[1] + rig.scene.gap[2];
    MaskOwner mk;
    mk.m.bits = 1;
    ASSERT_EQ(mk.alloc(rig.stack.fb.stored), 0);
    const int W = rig.scene.width, H = rig.scene.height, pw = mask_padded_width(mk.m.window);
    int kept = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool in = x < 40 || kept++ < n;
        mk.m.matrix[(H - 1 - y) * pw + x] = in ? 1 : 0;
      }
    CapturePrintf log;
    const int err = rig.run(&mk.m);
    EXPECT_EQ(err, n < 1000 ? ERR_NOT_ENOUGH_DATA : 0) << log.text();
    if (n < 1000) {
      EXPECT_NE(log.text().find("cavity_4: too few points in reference region.\n"), std::string::npos);
    }
  }
}

TEST(FtpsiMaps, NonlinearSweepExactOnlyAgainstTheMeasuredPhase) {
  // A sweep 3 % off linear: the cavity peaks stay where they are against the measured monitor
  // phase and smear against the phase of a linear ramp.
  SimFtpsiScene s = four_surfaces(10e-3);
  s.nonlinearity = 0.03;
  Rig measured(s), ideal(s);
  ASSERT_EQ(measured.run(), 0);
  dbl_ary linear;
  dm_init_dbl_ary(&linear);
  ASSERT_EQ(wm_ideal_phase_pf(&linear, s.mon_opd, s.range_hz * (s.n_frames) / (s.n_frames - 1), s.n_frames), 0);
  for (int i = 0; i < s.n_frames; ++i) EXPECT_NEAR(linear.items[i], ideal.stack.ideal[size_t(i)], 1e-9);
  ideal.p.mon_phase = &linear;
  const int err = ideal.run();
  auto truth = [&](int x, int y) { return -cavity_phase(s, 0, 1, x, y) * kFtpsiCountsPerRad15; };
  const Fit good = compare(measured.maps[kFtpsiFront].m, truth);
  EXPECT_LE(good.worst, 101);
  EXPECT_NEAR(measured.p.meas_d1, s.gap[0], 30e-6);
  if (err == 0) {
    const Fit bad = compare(ideal.maps[kFtpsiFront].m, truth);
    EXPECT_GT(bad.worst, good.worst);
    EXPECT_GT(std::fabs(ideal.p.meas_d1 - s.gap[0]), std::fabs(measured.p.meas_d1 - s.gap[0]));
  }
  dm_free_dbl_ary(&linear);
}

TEST(FtpsiMaps, ThreadCountLeavesMapsBitIdentical) {
  std::vector<int32_t> first;
  for (int threads : {1, 8}) {
    u_set_parallel_threads(threads);
    Rig rig(four_surfaces(10e-3));
    ASSERT_EQ(rig.run(), 0);
    const datamat& m = rig.maps[kFtpsiBackRf].m;
    std::vector<int32_t> v(m.matrix, m.matrix + wn_area(m.window));
    if (first.empty())
      first = v;
    else
      EXPECT_EQ(v, first);
  }
  u_set_parallel_threads(0);
}

TEST(FtpsiPeakTools, NumberedStrongestPowerAndRefinedPeaks) {
  Rig rig(three_surfaces(20e-3, 10e-3, 1.5, 1.52));
  ftpsi_param& p = rig.p;
  p.tst_cal_pixel[0] = 16, p.tst_cal_pixel[1] = 30;
  p.d1_len = 1e-3, p.d2_len = 45e-3;
  CapturePrintf log;
  // Peak 1 is the smallest OPD of the band, the plate's 15.2 mm, though not the highest.
  ASSERT_EQ(ftpsi_peak_by_num(&rig.stack.fb, &p, 1), 0) << log.text();
  EXPECT_NEAR(p.cav_len, 15.2e-3, 30e-6);
  EXPECT_EQ(p.n_peaks, 1);
  p.n_peaks = 3;
  ASSERT_EQ(ftpsi_peak_by_num(&rig.stack.fb, &p, 3), 0);
  EXPECT_NEAR(p.cav_len, 35.2e-3, 30e-6);
  p.n_peaks = 3;
  p.peak_threshold = 1.0;
  const double kept = p.cav_len;
  EXPECT_EQ(ftpsi_peak_by_num(&rig.stack.fb, &p, 1), ERR_FTPSI_INVALID_TST_CAL_PIXEL);
  EXPECT_EQ(p.cav_len, kept);
  p.n_peaks = 1, p.peak_threshold = 0.05;
  ASSERT_EQ(ftpsi_peak_by_pos(&rig.stack.fb, &p), 0);
  const double strongest = p.cav_len;
  EXPECT_TRUE(std::fabs(strongest - 20e-3) < 30e-6 || std::fabs(strongest - 15.2e-3) < 30e-6 ||
              std::fabs(strongest - 35.2e-3) < 30e-6)
      << strongest;
  double on = 0, off = 0;
  ASSERT_EQ(ftpsi_peak_power(&rig.stack.fb, &p, &on), 0);
  p.cav_len = 27e-3;
  ASSERT_EQ(ftpsi_peak_power(&rig.stack.fb, &p, &off), 0);
  EXPECT_GT(on, 100 * off);
  p.cav_len = 20.2e-3;
  ASSERT_EQ(ftpsi_refine_peak(&rig.stack.fb, &p), 0);
  EXPECT_NEAR(p.cav_len, 20e-3, 30e-6);
  EXPECT_EQ(p.intens_scalar.items, nullptr);
}

TEST(FtpsiPeakTools, PeakNumbersOutsideOneToTheCountAndSeveralRefinedPeaksAreRejected) {
  Rig rig(three_surfaces(20e-3, 10e-3, 1.5, 1.52));
  rig.p.tst_cal_pixel[0] = 16, rig.p.tst_cal_pixel[1] = 30;
  rig.p.d1_len = 1e-3, rig.p.d2_len = 45e-3;
  rig.p.cav_len = 20.2e-3;
  struct Case {
    const char* what;
    int n_peaks, number;
  } cases[] = {{"number 0", 3, 0}, {"number past the count", 3, 4}, {"number 2 of 1", 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.p.n_peaks = c.n_peaks;
    EXPECT_EQ(ftpsi_peak_by_num(&rig.stack.fb, &rig.p, c.number), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(rig.p.cav_len, 20.2e-3);
  }
  // The strongest point and a refinement each refine one position.
  rig.p.n_peaks = 2;
  EXPECT_EQ(ftpsi_peak_by_pos(&rig.stack.fb, &rig.p), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(ftpsi_refine_peak(&rig.stack.fb, &rig.p), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(rig.p.cav_len, 20.2e-3);
}

TEST(FtpsiPeakTools, FlatPixelHasNoStrongestPoint) {
  SimFtpsiScene s = two_surfaces();
  s.dark = {0, 0, 8, 8};
  Rig rig(s);
  rig.p.tst_cal_pixel[0] = 2, rig.p.tst_cal_pixel[1] = 3;
  rig.p.d1_len = 50e-3, rig.p.d2_len = 150e-3;
  rig.p.cav_len = 0.1;
  CapturePrintf log;
  EXPECT_EQ(ftpsi_peak_by_pos(&rig.stack.fb, &rig.p), ERR_CANT_CALCULATE);
  EXPECT_EQ(ftpsi_refine_peak(&rig.stack.fb, &rig.p), ERR_CANT_CALCULATE);
  EXPECT_EQ(rig.p.cav_len, 0.1);
}

TEST(FtpsiCalPixel, LaterCandidatesReplaceByPowerOrQualityOnly) {
  // Four candidates of one cavity with fringe amplitudes 1, 6, 8 and 8: the peak search takes the
  // second (more than five times the first) and keeps it against the third (not five times the
  // second, same quality); the power choice ends on the third, the first of two equal powers.
  const int n = 64;
  fbmat f;
  dm_init_fbmat(&f);
  f.window = {0, 0, 4, 1};
  f.n_buckets = n, f.elem_size = 2, f.elem_res = 12;
  ASSERT_EQ(dm_alloc_fbmat(&f), 0);
  std::vector<double> phi(n);
  const double amp[4] = {20, 120, 160, 160};
  for (int k = 0; k < n; ++k) {
    phi[size_t(k)] = -0.8 * k;
    for (int c = 0; c < 4; ++c)
      static_cast<uint16_t*>(f.blocks[k])[c] = uint16_t(std::lround(1000 + amp[c] * std::cos(1 + 0.5 * 0.8 * k)));
  }
  dbl_ary ph{n, n, phi.data()};
  ftpsi_param p;
  ftpsi_param_clear(&p);
  p.n_frames = n, p.n_peaks = 1, p.n_spec = 160, p.win_type = 4, p.mon_phase = &ph, p.mon_opd = 1.0;
  p.cav_len = 0.25, p.peak_threshold = 0.05, p.max_cand = 50;
  DataOwner valid;
  ASSERT_EQ(valid.alloc(f.stored, 0), 0);
  const windowInfo cg{0, 0, 4, 1};
  double pos[10], value[10];
  int32_t pixel = -1;
  p.multi_peak_search = 1;
  ASSERT_EQ(select_cal_pixel(&f, &p, &cg, &valid.m, pos, value, &pixel), 0);
  EXPECT_EQ(pixel, ftpsi_pack(1, 0));
  EXPECT_NEAR(pos[0], 0.5, 1e-3);
  p.multi_peak_search = 0;
  ASSERT_EQ(select_cal_pixel(&f, &p, &cg, &valid.m, pos, value, &pixel), 0);
  EXPECT_EQ(pixel, ftpsi_pack(2, 0));
  // Below the power rule's five times: a second candidate 4.8 times as strong as the first, its
  // peak no better separated, stays out (the others as the first).
  p.multi_peak_search = 1;
  const double below[4] = {20, 20 * 4.8, 20, 20};
  for (int k = 0; k < n; ++k)
    for (int c = 0; c < 4; ++c)
      static_cast<uint16_t*>(f.blocks[k])[c] = uint16_t(std::lround(1000 + below[c] * std::cos(1 + 0.5 * 0.8 * k)));
  ASSERT_EQ(select_cal_pixel(&f, &p, &cg, &valid.m, pos, value, &pixel), 0);
  EXPECT_EQ(pixel, ftpsi_pack(0, 0));
  p.multi_peak_search = 0;
  // Every candidate saturated: both choices answer 184.
  for (int c = 0; c < 4; ++c) static_cast<uint16_t*>(f.blocks[9])[c] = 4095;
  CapturePrintf log;
  EXPECT_EQ(select_cal_pixel(&f, &p, &cg, &valid.m, pos, value, &pixel), ERR_FTPSI_CAL_PIXEL_SATURATED);
  EXPECT_EQ(pos[0], HUGE_VAL);
  p.multi_peak_search = 1;
  EXPECT_EQ(select_cal_pixel(&f, &p, &cg, &valid.m, pos, value, &pixel), ERR_FTPSI_CAL_PIXEL_SATURATED);
  EXPECT_NE(log.text().find(" Check calibration pixel(s)  \n"), std::string::npos);
  dm_free(p.cand_list);
  dm_free_fbmat(&f);
}

TEST(FtpsiMaps, ConnectionTreatsDiscontinuitiesAsSuccess) {
  // Two rings whose phase winds once around: no connection can close them.
  const windowInfo w{0, 0, 22, 8};
  DataOwner src, dst;
  ASSERT_EQ(src.alloc(w, kNoData), 0);
  ASSERT_EQ(dst.alloc(w, 0), 0);
  auto fill = [&] {
    std::fill(src.m.matrix, src.m.matrix + 22 * 8, kNoData);
    for (int base : {0, 12}) {
      int i = 0;
      auto put = [&](int x, int y) {
        int32_t v = int32_t((int64_t(i++) * 32768 / 28) % 32768);
        src.m.matrix[y * 22 + base + x] = v >= 16384 ? v - 32768 : v;
      };
      for (int x = 0; x < 7; ++x) put(x, 0);
      for (int y = 0; y < 7; ++y) put(7, y);
      for (int x = 7; x > 0; --x) put(x, 7);
      for (int y = 7; y > 0; --y) put(0, y);
    }
  };
  connectParms p{};
  p.type = 3, p.phase_res = 1, p.min_area_pixels = 1, p.max_area_pixels = 2147483647, p.order_by_size = 1;
  CapturePrintf log;
  fill();
  p.discon_action = 0;
  EXPECT_EQ(phaseConnect(&p, &src.m, &dst.m), 0);
  EXPECT_NE(log.text().find("phaseConnect: del discontinous regions\n"), std::string::npos) << log.text();
  fill();
  p.type = 0, p.discon_action = 1, p.discon_filter = 10;
  EXPECT_EQ(phaseConnect(&p, &src.m, &dst.m), 0);
  EXPECT_NE(log.text().find("phaseConnect: exited with discontinuity\n"), std::string::npos) << log.text();
  // Any other failure is handed back as it is, with no line of its own.
  fill();
  p.discon_filter = 101;
  CapturePrintf quiet;
  EXPECT_EQ(phaseConnect(&p, &src.m, &dst.m), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(quiet.text().find("phaseConnect:"), std::string::npos) << quiet.text();
  // Any algorithm but 0 is the noise-tolerant routine.
  DataOwner smooth, a, b;
  ASSERT_EQ(smooth.alloc(w, 0), 0);
  for (int i = 0; i < 22 * 8; ++i) {
    const int32_t v = int32_t((int64_t(i % 22) * 5000 + (i / 22) * 3000) % 32768);
    smooth.m.matrix[i] = v >= 16384 ? v - 32768 : v;
  }
  ASSERT_EQ(a.alloc(w, 0), 0);
  ASSERT_EQ(b.alloc(w, 0), 0);
  for (uint8_t algorithm : {1, 2}) {
    SCOPED_TRACE(int(algorithm));
    connectParms q{};
    q.algorithm = algorithm, q.phase_res = 1, q.min_area_pixels = 1, q.max_area_pixels = 2147483647;
    q.discon_action = 1, q.noise_thresh = 50;
    connectParms q2 = q;
    std::fill(a.m.matrix, a.m.matrix + 176, 0);
    std::fill(b.m.matrix, b.m.matrix + 176, 0);
    ASSERT_EQ(phaseConnect(&q, &smooth.m, &a.m), 0);
    ASSERT_EQ(cn_fconnect_noise(&smooth.m, &b.m, &q2, nullptr, nullptr), 0);
    EXPECT_EQ(std::vector<int32_t>(a.m.matrix, a.m.matrix + 176), std::vector<int32_t>(b.m.matrix, b.m.matrix + 176));
    EXPECT_EQ(a.m.matrix[21] - a.m.matrix[0], 21 * 5000);  // connected across the wraps
  }
}

TEST(FtpsiCorrection, FactorsOffsetsAndADriftingLaser) {
  // A laser losing a third of its power over the sweep, corrected by the measured power per frame
  // and the camera's dark level: the maps still equal the surfaces.
  SimFtpsiScene s = four_surfaces(25e-3);
  s.drift = -0.33;
  Rig rig(s);
  rig.p.correct_intens = 1;
  rig.p.offset_map.window = rig.stack.fb.stored;
  ASSERT_EQ(dm_alloc_float(&rig.p.offset_map), 0);
  std::fill(rig.p.offset_map.matrix, rig.p.offset_map.matrix + wn_area(rig.stack.fb.stored), float(s.pedestal));
  ASSERT_EQ(rig.run(), 0);
  const Fit f = compare(rig.maps[kFtpsiFront].m, [&](int x, int y) { return -cavity_phase(s, 0, 1, x, y) * kFtpsiCountsPerRad15; });
  EXPECT_LE(f.worst, 101);
  EXPECT_GT(f.points, 1000);
  EXPECT_EQ(rig.p.intens_scalar.items, nullptr);
  EXPECT_EQ(rig.p.offset_sub.matrix, nullptr);

  // The factors: mean / value, or their least-squares parabola.
  ftpsi_param p;
  ftpsi_param_clear(&p);
  std::vector<double> pf = {1.0, 0.9, 1.2, 0.8, 1.1, 1.05};
  dbl_ary pfa{6, 6, pf.data()};
  p.correct_intens = 1, p.n_frames = 6, p.intens_pf = &pfa;
  p.offset_map = rig.p.offset_map;
  windowInfo inner{4, 4, 8, 8};
  ASSERT_EQ(init_intens_correction(&p, &inner), 0);
  const double mean = (1.0 + 0.9 + 1.2 + 0.8 + 1.1 + 1.05) / 6;
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(p.intens_scalar.items[i], mean / pf[size_t(i)]);
  EXPECT_NE(p.offset_sub.matrix, p.offset_map.matrix);  // a window inside: its own copy
  EXPECT_EQ(p.offset_sub.window.width, 8);
  ftpsi_free_correction(&p);
  p.filter_intens = 1;
  ASSERT_EQ(init_intens_correction(&p, &rig.stack.fb.stored), 0);
  EXPECT_EQ(p.offset_sub.matrix, p.offset_map.matrix);  // equal windows share the matrix
  // The parabola's residuals are orthogonal to 1, i and i^2.
  for (int m = 0; m < 3; ++m) {
    double dot = 0;
    for (int i = 0; i < 6; ++i) dot += (mean / pf[size_t(i)] - p.intens_scalar.items[i]) * std::pow(i, m);
    EXPECT_NEAR(dot, 0, 1e-5) << m;
  }
  ftpsi_free_correction(&p);
  EXPECT_NE(rig.p.offset_map.matrix, nullptr);
  // Too few values, or a dark frame: refused before anything is made.
  CapturePrintf log;
  p.n_frames = 7;
  EXPECT_EQ(init_intens_correction(&p, &inner), ERR_INVALID_PARAM);
  EXPECT_EQ(p.intens_scalar.items, nullptr);
  pf[2] = 0;
  p.n_frames = 6;
  EXPECT_EQ(init_intens_correction(&p, &inner), ERR_INVALID_PARAM);
  EXPECT_EQ(p.intens_scalar.items, nullptr);
  EXPECT_NE(log.text().find("init_intens_correction: invalid intens_pf array.\n"), std::string::npos);
  windowInfo outside{60, 60, 8, 8};
  pf[2] = 1.2;
  EXPECT_EQ(init_intens_correction(&p, &outside), ERR_WINDOWS_MISMATCHED);
  ftpsi_free_correction(&p);
  dm_free_float(&rig.p.offset_map);
}

TEST(FtpsiCalPixel, DebugFilesOfTheChoice) {
  Rig rig(two_surfaces());
  rig.p.debug = 1;
  rig.p.tst_wind_cg = {10, 10, 2, 1};
  TempWorkingDir here;
  CapturePrintf log;
  double pos[10], value[10];
  int32_t pixel = 0;
  DataOwner valid;
  ASSERT_EQ(valid.alloc(rig.stack.fb.stored, 0), 0);
  ASSERT_EQ(select_cal_pixel(&rig.stack.fb, &rig.p, &rig.p.tst_wind_cg, &valid.m, pos, value, &pixel), 0);
  EXPECT_NE(log.text().find("Calibration pixel candidates:  (x: 11,y: 10) \n"), std::string::npos);
  EXPECT_NE(log.text().find("1 peaks were found for pixel (x: 10,y: 10)  Expected number is 1 \n"), std::string::npos);
  EXPECT_NE(log.text().find(" Refined peaks are at: \n"), std::string::npos);
  // numpy reads the tables: the spectra normalised to 1, the raw traces in counts.
  const std::string got = run_shell(
      "/usr/bin/python3 -c \"import numpy as np; p = np.loadtxt('psd_1.xls'); r = np.loadtxt('rawdata_0.xls'); "
      "h = np.loadtxt('cal_pix_hist.xls'); c = np.loadtxt('cal_pix_psd.xls'); "
      "print(p.shape[0], p[:, 2].max(), r.shape[0], int(r[:, 1].min() >= 0), h.shape[0], c.shape[0], abs(h[:, 1].mean()) < 5)\"");
  EXPECT_EQ(got, "100 1.0 32 1 32 100 True\n");
  dm_free(rig.p.cand_list);
  rig.p.cand_list = nullptr;
}

TEST(FtpsiMaps, StreamedKernelEqualsTheBatchTraces) {
  // The map's one pass over the raw stack against the batch chain it stands for: traces of four
  // pixels corrected (dark level, per-frame factor), less their mean, then the two sums with the
  // kernel's weights.
  SimFtpsiScene s = three_surfaces(20e-3, 10e-3, 1.5, 1.52);
  s.width = 16, s.height = 8, s.drift = 0.2;
  Rig rig(s);
  ftpsi_param& p = rig.p;
  p.correct_intens = 1, p.min_contrast_mode = 2;
  p.offset_map.window = rig.stack.fb.stored;
  ASSERT_EQ(dm_alloc_float(&p.offset_map), 0);
  for (int i = 0; i < 128; ++i) p.offset_map.matrix[i] = float(5 + i % 7);
  ASSERT_EQ(init_intens_correction(&p, &rig.stack.fb.stored), 0);
  DataOwner valid, out, validity;
  ASSERT_EQ(valid.alloc(rig.stack.fb.stored, 0), 0);
  ASSERT_EQ(out.alloc(rig.stack.fb.stored, 0), 0);
  ASSERT_EQ(validity.alloc(rig.stack.fb.stored, 0), 0);
  const double x = 2 * 20e-3 / s.mon_opd;
  ASSERT_EQ(phase_at_opd_fb16(x, &rig.stack.fb, &valid.m, &p, &out.m, &validity.m), 0);
  std::vector<double> work(3 * size_t(kMaxTrace)), rows(size_t(kBatch16) * kMaxTrace);
  nonuniform_dft_weights(x, s.n_frames, p.win_type, p.mon_phase->items, work.data());
  int checked = 0;
  for (int32_t index = 0; index < 128; index += kBatch16) {
    int32_t count = 0;
    int8_t sat[kBatch16];
    ASSERT_EQ(mt_mpt_trace_fb16(&rig.stack.fb, &p, index, &count, rows.data(), sat), 0);
    ASSERT_EQ(count, kBatch16);
    for (int r = 0; r < count; ++r) {
      double ps = 0, pc = 0;
      nonuniform_dft_apply(rows.data() + size_t(r) * kMaxTrace, work.data(), s.n_frames, &ps, &pc);
      EXPECT_NEAR(out.m.matrix[index + r], std::atan2(pc, ps) * p.counts_per_rad, 1.01) << index + r;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 128);
  ftpsi_free_correction(&p);
  dm_free_float(&p.offset_map);
}

TEST(FtpsiPeakTools, LongScansKeepEveryFrameAndSpectralPoint) {
  // 3500 frames: 8750 spectral points, past what one evaluation of the spectrum holds; the peak
  // lies at point 8203 of the band.
  SimFtpsiScene s = two_surfaces();
  s.width = 4, s.height = 2, s.n_frames = 3500, s.bits = 12, s.range_hz = 400e9, s.gap[0] = 0.030;
  Rig rig(s);
  ftpsi_param& p = rig.p;
  ASSERT_EQ(p.n_spec, 8750);
  p.tst_cal_pixel[0] = 1, p.tst_cal_pixel[1] = 1;
  p.d1_len = 0.0, p.d2_len = 0.032;
  std::vector<double> trace(3500), amp(8750);
  int8_t sat = 0;
  ASSERT_EQ(ftpsi_pixel_trace(&rig.stack.fb, &p, ftpsi_pack(1, 1), trace.data(), &sat, nullptr), 0);
  double power = 0;
  ASSERT_EQ(ftpsi_spectrum(trace.data(), &p, 0, 2 * 0.032 / s.mon_opd, amp.data(), &power), 0);
  const auto top = std::max_element(amp.begin(), amp.end()) - amp.begin();
  EXPECT_NEAR(double(top), 8203, 2);
  ASSERT_EQ(ftpsi_peak_by_pos(&rig.stack.fb, &p), 0);
  EXPECT_NEAR(p.cav_len, 0.030, 1e-6);
}

TEST(FtpsiStack, NoiseSecondReflectionsAndJitter) {
  SimFtpsiScene s = three_surfaces(20e-3, 10e-3, 1.5, 1.52);
  s.width = 16, s.height = 16, s.noise = 2.0, s.second_reflection = 0.5, s.jitter = 20e-9;
  s.dark = {0, 0, 8, 8};
  Rig rig(s);
  // The dark area holds the pedestal and the noise alone.
  double sum = 0, sum2 = 0;
  int n = 0;
  for (int f = 0; f < s.n_frames; ++f)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const double v = rig.at<uint16_t>(f, x, y);
        sum += v, sum2 += v * v, ++n;
      }
  const double mean = sum / n, sd = std::sqrt(sum2 / n - mean * mean);
  EXPECT_NEAR(mean, s.pedestal, 0.1);
  EXPECT_NEAR(sd, std::sqrt(4.0 + 1.0 / 12), 0.1);  // the noise and the quantisation
  // The second pass through the plate: a peak at twice the plate's optical thickness.
  ftpsi_param& p = rig.p;
  std::vector<double> trace(size_t(s.n_frames)), amp(size_t(p.n_spec));
  int8_t sat = 0;
  ASSERT_EQ(ftpsi_pixel_trace(&rig.stack.fb, &p, ftpsi_pack(12, 12), trace.data(), &sat, nullptr), 0);
  double power = 0;
  const double hi = 2 * 0.045 / s.mon_opd;
  ASSERT_EQ(ftpsi_spectrum(trace.data(), &p, 0, hi, amp.data(), &power), 0);
  auto at = [&](double len) { return amp[size_t(std::lround(2 * len / s.mon_opd / hi * p.n_spec))]; };
  EXPECT_GT(at(2 * 15.2e-3), 0.2);  // surface 1 and the ghost behind surface 2
  EXPECT_LT(at(27e-3), 0.05);       // between the peaks
}

// The peaks of a plate's four surfaces, matched in the order the geometry expects, checked
// against their sums. A scan of N frames over a monitor phase span S reaches k = pi (N - 1) / S
// (one-way lengths in metres: k mon_opd / 2); a cavity beyond it shows at 2 reach - k. Each case:
// the one-way lengths of the six peaks found (mm), the gaps the geometry expects and the plate's
// optical thickness entered (mm), what the check answers, the cavity it names beyond the reach
// (pair and mm) and the peaks then taken for the gaps 01, 12, 23 (mm).
TEST(FtpsiCavitySums, FoldedOrReorderedPeaksAreNamedOrMatchedByTheirSums) {
  const int n = 182;
  const double opd = 0.635, reach_mm = 90.4;
  const double span = std::numbers::pi * (n - 1) / (2 * reach_mm * 1e-3 / opd);
  std::vector<double> phase(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) phase[size_t(i)] = -span * i / (n - 1);
  dbl_ary mon{n, n, phase.data()};
  // Gaps 78.84, 4.55 and 26.28 mm: the reference-to-flat cavity, 109.67 mm, shows at 71.13 mm.
  const double folded = 2 * reach_mm - 109.67;
  const struct Case {
    const char* name;
    double mm[6];
    double expected[3], nT;
    int answer;
    int i, j;
    double named;
    double matched[3];
  } cases[] = {
      {"in the order expected", {4.55, 13.65, 18.2, 40.95, 45.5, 59.15}, {40.95, 4.55, 13.65}, 4.55, 0, -1, -1, 0,
       {40.95, 4.55, 13.65}},
      // The geometry expects the plate (21.6 mm) beyond two short gaps; it lies 30 mm from the
      // reference and 26.28 mm from the flat.
      {"in another order", {30, 21.6, 26.28, 51.6, 47.88, 77.88}, {2.4, 21.6, 7.2}, 21.6, 0, -1, -1, 0,
       {30, 21.6, 26.28}},
      {"the longest folded", {4.55, 26.28, 30.83, folded, 78.84, 83.39}, {40.95, 4.55, 13.65}, 4.55,
       ERR_FTPSI_INVALID_TST_CAL_PIXEL, 0, 3, 109.67, {}},
      {"adding up in no order", {5, 11, 23, 37, 52, 70}, {40.95, 4.55, 13.65}, 4.55, ERR_FTPSI_INVALID_TST_CAL_PIXEL,
       -1, -1, 0, {}},
      // One cycle over the scan is 2 reach / (N - 1) = 0.999 mm; the Blackman window tells peaks
      // 2.15 of them apart: 40.95 and 43 mm are closer.
      {"two peaks closer than the window tells apart", {4.55, 13.65, 18.2, 40.95, 43, 59.15}, {40.95, 4.55, 13.65},
       4.55, ERR_FTPSI_INVALID_TST_CAL_PIXEL, -1, -1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ftpsi_param p;
    ftpsi_param_clear(&p);
    p.n_frames = n, p.n_surfaces = 4, p.n_peaks = 6, p.mon_opd = opd, p.mon_phase = &mon, p.win_type = 5;
    p.index_n = 1, p.thickness = c.nT * 1e-3;
    const auto k = [opd](double mm) { return 2 * mm * 1e-3 / opd; };
    double pos[6], m[4][4];
    for (int q = 0; q < 6; ++q) pos[q] = k(c.mm[q]);
    std::sort(pos, pos + 6);
    match_cavity_frequencies(k(c.expected[0]), k(c.expected[2]), k(c.expected[1]), 0, pos, m, &p);
    EXPECT_EQ(check_cavity_sums(pos, m, &p), c.answer);
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        EXPECT_NEAR(p.too_long[i][j] * 1e3, i == c.i && j == c.j ? c.named : 0, 0.05) << i << j;
    if (c.i >= 0) {
      EXPECT_NEAR(p.reach * 1e3, reach_mm, 1e-6);
    }
    const bool close = std::string(c.name).rfind("two peaks closer", 0) == 0;
    EXPECT_NEAR(p.too_close[0] * 1e3, close ? 40.95 : 0, 1e-9);
    EXPECT_NEAR(p.too_close[1] * 1e3, close ? 43 : 0, 1e-9);
    if (c.answer == 0) {
      const int at[3][2] = {{0, 1}, {1, 2}, {2, 3}};
      for (int g = 0; g < 3; ++g) EXPECT_NEAR(m[at[g][0]][at[g][1]] * opd / 2 * 1e3, c.matched[g], 1e-9) << g;
    }
  }
}

// A plate's peaks are the same with its outer gaps either way round: the longer gap found goes
// where the entries (d1_len, d2_len) put the longer, and gaps in another proportion than theirs
// are named in place of an order. Peaks that add up in no way are named where the entries put no
// cavity (the scan of the table above: the Blackman window tells peaks 2.15 mm apart).
TEST(FtpsiCavitySums, TheEntriesOrderTheGapsOnlyWhereTheGapsBearThemOut) {
  const int n = 182;
  const double opd = 0.635, reach_mm = 90.4;
  const double span = std::numbers::pi * (n - 1) / (2 * reach_mm * 1e-3 / opd);
  std::vector<double> phase(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) phase[size_t(i)] = -span * i / (n - 1);
  dbl_ary mon{n, n, phase.data()};
  const struct Case {
    const char* name;
    double front, back;  // the gaps the peaks come from (mm), the plate 4.55 mm
    double d1, d2;       // the entries' gaps (mm)
    int answer;
    double m01, m23;     // the gaps taken (answer 0) or named (mm)
  } cases[] = {
      {"the gaps the entries give", 40.95, 13.65, 40.95, 13.65, 0, 40.95, 13.65},
      {"the same proportion, longer", 40.95, 13.65, 45, 15, 0, 40.95, 13.65},
      {"the entries naming the front gap the shorter", 40.95, 13.65, 13.65, 40.95, 0, 13.65, 40.95},
      {"just within a quarter of their proportion", 40.95, 13.65, 33.0, 13.65, 0, 40.95, 13.65},
      {"another proportion", 20, 35, 40.95, 13.65, ERR_FTPSI_INVALID_TST_CAL_PIXEL, 35, 20},
      {"just beyond a quarter of it", 40.95, 13.65, 32.5, 13.65, ERR_FTPSI_INVALID_TST_CAL_PIXEL, 40.95, 13.65},
      {"another geometry's proportion", 40.95, 13.65, 40.95, 4.55, ERR_FTPSI_INVALID_TST_CAL_PIXEL, 40.95, 13.65},
  };
  const auto k = [opd](double mm) { return 2 * mm * 1e-3 / opd; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ftpsi_param p;
    ftpsi_param_clear(&p);
    p.n_frames = n, p.n_surfaces = 4, p.n_peaks = 6, p.mon_opd = opd, p.mon_phase = &mon, p.win_type = 5;
    p.index_n = 1, p.thickness = 4.55e-3, p.d1_len = c.d1 * 1e-3, p.d2_len = c.d2 * 1e-3;
    const double t = 4.55;
    double pos[6] = {k(c.front), k(t), k(c.back), k(c.front + t), k(t + c.back), k(c.front + t + c.back)}, m[4][4];
    std::sort(pos, pos + 6);
    match_cavity_frequencies(k(c.d1), k(c.d2), k(t), 0, pos, m, &p);
    EXPECT_EQ(check_cavity_sums(pos, m, &p), c.answer);
    EXPECT_EQ(p.n_unexpected, 0);
    if (c.answer == 0) {
      EXPECT_NEAR(m[0][1] * opd / 2 * 1e3, c.m01, 1e-9);
      EXPECT_NEAR(m[2][3] * opd / 2 * 1e3, c.m23, 1e-9);
      EXPECT_NEAR(m[0][2] * opd / 2 * 1e3, c.m01 + t, 1e-9);
      EXPECT_NEAR(m[1][3] * opd / 2 * 1e3, t + c.m23, 1e-9);
      EXPECT_EQ(p.gaps_found[0], 0);
    } else {
      EXPECT_NEAR(p.gaps_found[0] * 1e3, c.m01, 1e-9);
      EXPECT_NEAR(p.gaps_found[1] * 1e3, c.m23, 1e-9);
    }
  }
  // Peaks at 5, 11, 23, 37, 52 and 70 mm, where the entries expect 4.55, 13.65, 18.2, 40.95, 45.5
  // and 59.15: all but the first lie more than 2.15 mm from every one of those.
  ftpsi_param p;
  ftpsi_param_clear(&p);
  p.n_frames = n, p.n_surfaces = 4, p.n_peaks = 6, p.mon_opd = opd, p.mon_phase = &mon, p.win_type = 5;
  p.index_n = 1, p.thickness = 4.55e-3, p.d1_len = 40.95e-3, p.d2_len = 13.65e-3;
  const double found[6] = {5, 11, 23, 37, 52, 70}, unexpected[5] = {11, 23, 37, 52, 70};
  double pos[6], m[4][4];
  for (int q = 0; q < 6; ++q) pos[q] = k(found[q]);
  match_cavity_frequencies(k(40.95), k(13.65), k(4.55), 0, pos, m, &p);
  EXPECT_EQ(check_cavity_sums(pos, m, &p), ERR_FTPSI_INVALID_TST_CAL_PIXEL);
  ASSERT_EQ(p.n_unexpected, 5);
  for (int q = 0; q < 5; ++q) EXPECT_NEAR(p.unexpected[q] * 1e3, unexpected[q], 1e-9) << q;
  // The same record given peaks that add up keeps nothing of that.
  {
    double good[6] = {k(4.55), k(13.65), k(18.2), k(40.95), k(45.5), k(59.15)};
    match_cavity_frequencies(k(40.95), k(13.65), k(4.55), 0, good, m, &p);
    EXPECT_EQ(check_cavity_sums(good, m, &p), 0);
    EXPECT_EQ(p.n_unexpected, 0);
    EXPECT_EQ(p.unexpected[0], 0);
  }
  // A peak 2.1 mm from an expected one lies where the entries put a cavity; 2.2 mm does not.
  const double near[2] = {k(13.65 + 2.1), k(13.65 + 2.2)};
  ftpsi_name_unexpected_peaks(near, 2, &p);
  ASSERT_EQ(p.n_unexpected, 1);
  EXPECT_NEAR(p.unexpected[0] * 1e3, 15.85, 1e-9);
}

}  // namespace ftpsi_test
