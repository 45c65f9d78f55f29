// Measure end to end on the simulated CAN interferometer of the bundled configuration (its
// calibration file and the bus the simulated bridge reads, both written by the scenario tool): the
// interferometer application, made whole by its class as the program makes it, its Measure button
// pressed without a window, the saved data file read back by the outside reader and compared in
// numpy with the surface the simulation started from, and the PV and rms its surface map shows
// compared with numpy's of the same map.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_cell_search.h"
#include "app/engine/app2.h"
#include "app/script/app_script_interface.h"
#include "applications/app_families.h"
#include "core/errors.h"
#include "files/data_file/data_file.h"
#include "files/syscal/syscal.h"
#include "hardware/interf_hw.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/can_rig.h"
#include "instrument/surface_check.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "measure_e2e.h"
#include "measure_repeats.h"
#include "param_cells.h"
#include "results/numeric/num_dc.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/surf_pc.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "script/session.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace {

// A row of the table: the frames, the instrument's ramp set and the buckets the application's
// Measure chooses for them (a board of this kind takes 7 or 13 where it has the ramp, 5 or 11 only
// without one).
struct Scenario {
  const char* name;
  int phase_res;  // the "P_PHASE_RES" key: 0 4096 counts a fringe, 1 32768
  int buckets;
  int averages;
  double noise;        // read noise, counts rms
  bool coarse_ramps;   // the instrument has the 5- and 11-bucket ramps only
  double epsilon = 0;  // the PZT's miscalibration, with the ramp calibration on when nonzero
  int stuck = 0;       // stuck and dead pixels, and a saturated block of stuck-high pixels
  int lost = 0;        // grabs in a row that lose frame 2
  int abort_polls = 0; // the user aborts at this poll of the abort check
  int message = 0;     // the message the measurement ends with (0: it succeeds)
  bool script = false; // measured through the script's measure() instead of the button
  // The world as the program meets it: the bundled scenario's surface, light and PZT sensitivity
  // in the camera library's knob file, and the bridge finding the camera's world by itself.
  bool bundled_world = false;
  // The light control on from this light (percent), settled in live video before Measure; none
  // when negative.
  double start_light = -1;
  // The camera's shot noise: photo-electrons at full scale (none at 0).
  double full_well = 0;
  // Knobs of the program's camera library (the light source's).
  std::vector<std::pair<std::string, double>> knobs = {};
  // The ramp calibration off (it is on in the application's settings).
  bool no_ramp_cal = false;
  // Some frames saturate: those points are invalid, and no other but a few beside them.
  bool saturates = false;
  // The map's rms difference from the surface may reach this (metres; 0: the floor of the
  // intensity and phase quantisation).
  double tolerance = 0;
};

// The least and the largest share of a width x height frame's points that reach the camera's
// full scale in one of `frames` frames stepped `step` radians apart at light `light`, over the
// phases the first frame may start at: I = pedestal + gain exposure light r (a + b V cos(phi -
// delta)) rounded, saturated at 2^bits - 1. The points are binned by their surface phase.
std::pair<double, double> saturated_share(const SimWorld& w, int width, int height, double light, int frames,
                                          double step) {
  EXPECT_EQ(w.pedestal_pattern, 0) << "one threshold for every point";
  const double scale = w.gain * w.exposure * light * w.reflectivity;
  const double crest = (((1 << w.bits) - 1 - 0.5 - w.pedestal) / scale - w.a) / (w.b * w.visibility);
  constexpr int kBins = 3600;
  std::vector<int64_t> bins(kBins);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double u = std::fmod(w.surface_phase(x, y, width, height), 2 * kSurfacePi);
      ++bins[std::min(kBins - 1, int((u < 0 ? u + 2 * kSurfacePi : u) / (2 * kSurfacePi) * kBins))];
    }
  double least = 1, most = 0;
  for (int start = 0; start < 90; ++start) {
    const double delta0 = 2 * kSurfacePi * start / 90;
    int64_t saturated = 0;
    for (int i = 0; i < kBins; ++i) {
      const double phi = 2 * kSurfacePi * (i + 0.5) / kBins;
      for (int k = 0; k < frames; ++k)
        if (std::cos(phi - delta0 - k * step) >= crest) {
          saturated += bins[size_t(i)];
          break;
        }
    }
    const double share = double(saturated) / (double(width) * height);
    least = std::min(least, share), most = std::max(most, share);
  }
  return {least, most};
}

// The knobs of an acquisition library's file ("knob = number" under [Simulation]), the bundled
// one unless named.
std::vector<std::pair<std::string, double>> bundled_knobs(const std::string& file = std::string(TS_BUNDLED_CFG) +
                                                                                    "/DuVud.ini") {
  std::vector<std::pair<std::string, double>> out;
  FILE* f = std::fopen(file.c_str(), "r");
  EXPECT_NE(f, nullptr);
  if (!f) return out;
  char line[256], name[64];
  double value = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, " %63[a-z_] = %lf", name, &value) == 2) out.push_back({name, value});
  std::fclose(f);
  return out;
}

// The bucket combinations y and x of the phase algorithms as coefficients of the frames, the
// 11-bucket algorithm as its two estimates on overlapping pair sums; frames one step apart.
struct Estimate {
  std::vector<double> s, c;
};
std::vector<Estimate> combinations(int buckets) {
  auto pairs = [](const std::vector<double>& on_sums, int first) {
    std::vector<double> out(11, 0);
    for (size_t j = 0; j < on_sums.size(); ++j) out[first + 2 * j] += on_sums[j], out[first + 2 * j + 1] += on_sums[j];
    return out;
  };
  switch (buckets) {
    case 5: return {{{-1, 0, 2, 0, -1}, {0, 2, 0, -2, 0}}};
    case 7: return {{{0, -4, 0, 8, 0, -4, 0}, {-1, 0, 7, 0, -7, 0, 1}}};
    case 11: {
      const std::vector<double> s = {-1, 0, 2, 0, -1}, c = {0, 2, 0, -2, 0};
      return {{pairs(s, 0), pairs(c, 0)}, {pairs(s, 1), pairs(c, 1)}};
    }
    default:
      return {{{0, -4, -12, -12, 0, 16, 24, 16, 0, -12, -12, -4, 0}, {-3, -4, 0, 12, 21, 16, 0, -16, -21, -12, 0, 4, 3}}};
  }
}

// The height noise the algorithm's own coefficients predict for frames of modulation b counts
// over a level of dc counts with a per-frame intensity variance var_i (counts squared) and, with
// shot noise, per_electron counts of a photo-electron: frame k's variance is then var_i plus
// per_electron times its intensity. Per pixel the phase's gradient in the frames (the mean of the
// estimates' where there are two) weighs each frame's variance by its square, the phase counts'
// quantisation adds (2 pi / R)^2 / 12, the averages divide; averaged over the map's true phases
// and turned into height.
double predicted_sigma_h(const Scenario& s, const SimWorld& world, int width, int height, double b, double var_i,
                         double dc = 0, double per_electron = 0) {
  const std::vector<Estimate> est = combinations(s.buckets);
  const double step = s.buckets >= 11 ? kSurfacePi / 4 : kSurfacePi / 2;
  const double counts = s.phase_res ? 32768 : 4096;
  double sum = 0;
  long n = 0;
  std::vector<double> grad(s.buckets);
  for (int y = 0; y < height; y += 3)
    for (int x = 0; x < width; x += 3) {
      const double phi = world.surface_phase(x, y, width, height);
      std::fill(grad.begin(), grad.end(), 0.0);
      for (const Estimate& e : est) {
        double ys = 0, xs = 0;
        for (int k = 0; k < s.buckets; ++k) {
          const double i = b * std::cos(phi + k * step);
          ys += e.s[k] * i, xs += e.c[k] * i;
        }
        const double m2 = xs * xs + ys * ys;
        for (int k = 0; k < s.buckets; ++k) grad[k] += (xs * e.s[k] - ys * e.c[k]) / m2 / double(est.size());
      }
      double weighted = 0;
      for (int k = 0; k < s.buckets; ++k)
        weighted += grad[k] * grad[k] * (var_i + per_electron * (dc + b * std::cos(phi + k * step)));
      sum += (weighted + std::pow(2 * kSurfacePi / counts, 2) / 12) / s.averages;
      ++n;
    }
  return world.wavelength / (4 * kSurfacePi) * std::sqrt(sum / double(n));
}

}  // namespace

// The interferometer application with clocks on the stages of its Measure: the connection and
// the analysis; the acquisition is the rest.
TS_LEAST_APP(TimedRqi, OrvaneApp, int32_t phaseConnect(datamat* guide, int32_t kind, datamat* phase, datamat* out,
                                                        connectParms* parms, regionList* list, shortmat* regions)
                                      override;
             App* analyze() override; double connect_s = 0; double analyze_s = 0;);
TS_LEAST_APP_CLASS(TimedRqi, OrvaneApp);
appFeatures TimedRqi::fill() { return OrvaneApp::fill(); }
namespace {
double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace
int32_t TimedRqi::phaseConnect(datamat* guide, int32_t kind, datamat* phase, datamat* out, connectParms* parms,
                               regionList* list, shortmat* regions) {
  const auto t0 = std::chrono::steady_clock::now();
  const int32_t e = OrvaneApp::phaseConnect(guide, kind, phase, out, parms, list, regions);
  connect_s += since(t0);
  return e;
}
App* TimedRqi::analyze() {
  const auto t0 = std::chrono::steady_clock::now();
  App* a = OrvaneApp::analyze();
  analyze_s += since(t0);
  return a;
}

namespace {

// The rig's sleeps advance the camera's clock and pass in a fiftieth of the time, so that the
// test's own waits go quickly. The gain control's thread beside the test looks at a settled
// picture every tenth of a second: that wait passes in real time, as in the program, or the thread
// would draw and sort frames without pause for the whole of each row. Its waits of a frame while
// it sets the light stay scaled, so that settling takes no longer than before.
std::thread::id g_test_thread;
void paced_sleep(int32_t ms) {
  if (std::this_thread::get_id() == g_test_thread || ms < 100) return can_rig::sleep(ms);
  can_rig::g_clock->advance(ms / 1000.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int g_polls = 0, g_abort_at = 0;
int abort_at_poll(void*) { return ++g_polls >= g_abort_at ? 1 : 0; }

// The rig's sleeps paced, its full mode in use and its world the tilted sphere of the rows.
void pace_and_pose(CanRig& rig) {
  g_test_thread = std::this_thread::get_id();
  inst_sleep_ms = paced_sleep;  // the rig puts back the sleep it found
  ASSERT_EQ(rig.use_mode(0), 0);
  set_surface_for_mode(rig.world, 0);
  rig.world.tilt_x = 2e-5;
  rig.world.tilt_y = -1.5e-5;
}

struct Figures {
  double seconds = 0, connect = 0, analyze = 0, results = 0;
  uint64_t index_walks = 0;  // walks of the tree the identifier index made during Measure
};

// One row: the bundled instrument on the rig, the application of the class made whole, its
// Measure button pressed, then the saved map, the shown figures and the instrument's state after.
void run(const Scenario& s, const char* cls, Figures* fig = nullptr) {
  SCOPED_TRACE(s.name);
  CapturePrintf cap;
  TempDir dir;
  resetStartupOptions();
  userAbortFlag = 0;
  App2::quietFlag = 0;
  // The instrument's ramps as its switch-on finds them: without the 7- and 13-bucket ramps for
  // the rows that ask so.
  auto instrument = [&s](sysInfo& si) {
    bundled_instrument(si);
    if (!s.coarse_ramps) return;
    const std::string ramps = std::getenv("TB_RAMPS_DIR");
    for (const char* name : {"p7c30", "p7c60", "p13c30", "p13c60"})
      EXPECT_EQ(std::remove((ramps + "/" + name + ".p100001").c_str()), 0) << name;
  };
  CanRig rig(false, 0, false, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(), instrument);
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_NO_FATAL_FAILURE(pace_and_pose(rig));
  SimWorld& world = rig.world;
  sysInfo* si = rig.si;
  world.noise = s.noise;
  world.full_well = s.full_well;
  world.epsilon = s.epsilon;
  ASSERT_EQ(rig.acq.sim.control("grab_noise", 1), 1) << "a camera's noise differs from grab to grab";
  if (s.bundled_world) {
    const double rigs_kappa = world.kappa;
    world.kappa = 0;
    const auto knobs = bundled_knobs();
    EXPECT_GE(knobs.size(), 5u);
    // The camera's rates and shutter are the program's camera; the rig keeps its own camera and
    // ramps.
    for (const auto& [name, value] : knobs) {
      if (name != "full_rate" && name != "half_rate" && name != "full_shutter") {
        ASSERT_EQ(rig.acq.sim.control(name.c_str(), value), 1) << name;
      }
    }
    EXPECT_NEAR(world.kappa, rigs_kappa, 1e-3 * rigs_kappa) << "the bundled ramps step 90 degrees a frame";
    rig.can.attach_world(nullptr, nullptr);
  }
  // Scattered stuck-high and dead pixels and a saturated 24 x 16 block.
  std::vector<std::pair<int, int>> bad;
  for (int k = 0; k < s.stuck; ++k) {
    const int x = 37 + 53 * k % 560, y = 29 + 41 * k % 420;
    world.bad_pixels.push_back({x, y, k % 2 == 0});
    bad.push_back({x, y});
  }
  if (s.stuck)
    for (int y = 300; y < 316; ++y)
      for (int x = 400; x < 424; ++x) world.bad_pixels.push_back({x, y, true}), bad.push_back({x, y});
  for (const auto& [knob, value] : s.knobs) ASSERT_EQ(rig.acq.sim.control(knob.c_str(), value), 1) << knob;
  if (s.lost) {
    ASSERT_EQ(rig.acq.sim.control("lost_repeats", s.lost), 1);
    ASSERT_EQ(rig.acq.sim.control("lost_frame", 2), 1);
  }
  // The interferometer application as the program makes it: the whole tree of its class's "new".
  const rt::Class* k = rt::class_named(cls);
  ASSERT_NE(k, nullptr);
  auto* app = k->perform(rt::sel<"new">).as<OrvaneApp>();
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  ASSERT_EQ(app->systemType(), 1) << "an interferometer application";
  EXPECT_STREQ(app->labelSTR(), "RQI Application");
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  bind(app, si, world.wavelength, &hw, &cal);
  set_cell(app, "P_PHASE_AVG_CNT", s.averages);
  set_cell(app, "P_PHASE_RES", s.phase_res);
  if (s.epsilon != 0 || s.no_ramp_cal) {
    auto* on = dynamic_cast<BoolPC*>(app->valueCellWithIdent("P_RAMP_CAL"));
    ASSERT_NE(on, nullptr);
    on->state(s.no_ramp_cal ? 0 : 1);
  }
  if (s.stuck) {
    // The data fill of the default settings closes one-point holes: off, every bad pixel shows.
    auto* fill = dynamic_cast<BoolPC*>(app->valueCellWithIdent("P_AUTO_DATA_FILL"));
    ASSERT_NE(fill, nullptr);
    fill->state(0);
  }
  auto* measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
  ASSERT_NE(measure, nullptr) << "the Measure button";
  // The live video runs, as the program keeps it running while nothing is measured.
  ASSERT_EQ(fg_set_live(si, 1), 0);
  if (s.start_light >= 0) {
    // The light where the row starts it; the application takes the instrument, as when it opens,
    // which starts the gain control in its mode, and the user waits until the wheel stands.
    ASSERT_EQ(ac_llc_set_level_pct(si, float(s.start_light), 1), 0);
    // A bright part: full light saturates the camera.
    world.a = 3000, world.b = 2000;
    world.light = s.start_light / 100;
    const double start = live_brightness(si);
    app->assumeControlOfInstrHardware();
    ASSERT_TRUE(can_agc_is_running()) << cap.text();
    ASSERT_TRUE(rig.wheel_settles()) << cap.text();
    // The light the wheel stands at puts the 100th-brightest pixel of live video within the gain
    // control's tolerance of the light-level target.
    const double target = (inst_current_llc(si)->target + 1) / 256.0, got = live_brightness(si);
    std::printf("[ measure  ] %s: live video's brightness from %.4f to %.4f, target %.4f\n", s.name, start, got, target);
    EXPECT_GT(std::fabs(start - target), 1.0 / 32) << "there was work to do";
    EXPECT_NEAR(got, target, 1.0 / 32 + 1e-9);
  }
  const uint16_t light_before = inst_current_camera(si)->light_level;
  auto saved_abort = tb_check_abort;
  if (s.abort_polls) g_polls = 0, g_abort_at = s.abort_polls, tb_check_abort = abort_at_poll;
  const uint64_t walks_before = app->identIndex().builds();
  const auto t0 = std::chrono::steady_clock::now();
  int script_status = -1;
  char script_text[512] = "unset";
  if (s.script) {
    bi_app_arg self{'a', 0, 0, nullptr, app};
    script_status = app_script_call("tqs_measure", 1, &self, script_text);
  } else {
    measure->press();
  }
  const double seconds = since(t0);
  tb_check_abort = saved_abort;
  // The script's call clears the abort flag when it answers: its status tells the failure.
  const bool failed = s.script ? script_status != 0 : userAbortFlag != 0;
  if (s.script) {
    EXPECT_EQ(userAbortFlag, 0) << "the script's call leaves the abort flag clear";
    // A failure answers the application's message as its text; success answers none.
    EXPECT_STREQ(script_text, s.message ? app->errorMessageSTR() : "");
    if (s.message) {
      EXPECT_STRNE(script_text, "");
    }
  }
  // After every scenario the live video runs again and the light is where it was, or the gain
  // control is back at work.
  EXPECT_NE(si->acqRunning, 0) << "live video";
  if (s.start_light >= 0) {
    EXPECT_TRUE(can_agc_is_running());
  } else {
    EXPECT_EQ(inst_current_camera(si)->light_level, light_before);
  }
  if (s.message) {
    EXPECT_TRUE(failed) << cap.text();
    EXPECT_EQ(app->errorNum(), s.message) << cap.text();
    EXPECT_FALSE(app->dataValid()) << "nothing analysed";
    userAbortFlag = 0;
    measure_unbind(app, hw, cal);
    resetStartupOptions();
    return;
  }
  EXPECT_FALSE(failed) << app->errorNum() << " " << cap.text();
  EXPECT_TRUE(app->dataValid());
  EXPECT_EQ(si->board_type, 8);
  EXPECT_TRUE(world.ramp.started) << "the PZT node played the ramp";
  // Nodes the rig itself does not set: the bus is the bundled instrument's.
  const std::pair<uint8_t, uint32_t> products[] = {{64, 0x26721164}, {68, 0x26721168}, {70, 0x26721170}};
  for (const auto& [node, product] : products) EXPECT_EQ(le(rig.can.object(node, 0x1018, 2)), product) << int(node);
  std::printf("[ measure  ] %s: %dx%d in %.3f s wall\n", s.name, si->acqWidth, si->acqHeight, seconds);
  if (failed) {
    userAbortFlag = 0;
    measure_unbind(app, hw, cal);
    return;
  }
  // The bundled camera library's world lies at its sensor's pixel over the system magnification;
  // the full mode measured in bins those pixels two by two.
  SimWorld seen = world.at_depth(world.bits);
  if (s.bundled_world) seen.pitch *= 2;
  const Check c = check_saved(app, seen, si, dir.path(), bad);
  std::printf("[ measure  ] worst %.3g m, rms(recovered - h) %.3g m, PV %.4g m, rms %.4g m, %lld points\n", c.worst,
              c.rms_diff, c.pv, c.rms, c.valid);
  // Half a count of the map, the intensity quantisation over the modulation, and the ramp's
  // sampling of a step, as heights.
  ASSERT_GE(si->rampIndex, 0);
  const rampInfo& ramp = si->rampTable[si->rampIndex];
  EXPECT_EQ(ramp.hdr.nBuckets, s.buckets);
  const double per_frame = ramp.hdr.sampleClkFreq * 1000.0 / ramp.hdr.cameraRate;
  // The light the frames were taken at: the acquisition's own level, not the live video's.
  auto grab_light = reinterpret_cast<double (*)()>(dlsym(rig.acq.sim.handle, "SimAcqGrabLight"));
  ASSERT_NE(grab_light, nullptr);
  const double modulation = world.b * grab_light() * world.gain * world.exposure;
  std::printf("[ measure  ] frames at light %.4f, modulation %.1f counts\n", grab_light(), modulation);
  const double step = ramp.hdr.nBuckets >= 11 ? kSurfacePi / 4 : kSurfacePi / 2;
  const int64_t points = int64_t(si->acqWidth) * si->acqHeight;
  if (s.saturates) {
    // A point is invalid where any of its frames reached the camera's full scale: the share of
    // such points follows from the light formula, whatever phase the first frame starts at.
    const auto [least, most] =
        saturated_share(seen, si->acqWidth, si->acqHeight, grab_light(), ramp.hdr.nBuckets, step);
    const double share = 1 - double(c.valid) / double(points);
    std::printf("[ measure  ] %.4f of the points invalid, the light formula's share %.4f to %.4f\n", share, least, most);
    EXPECT_GT(least, 0.1) << "the row saturates";
    EXPECT_GE(share, least - 0.01);
    EXPECT_LE(share, most + 0.01);
  } else {
    EXPECT_EQ(c.misplaced, 0) << "invalid points exactly where the camera's are bad";
    EXPECT_GT(c.valid, points * 9 / 10);
  }

  const double counts = s.phase_res ? 32768 : 4096;
  const double floor_rad = 0.5 * 2 * kSurfacePi / counts + 4 * 0.5 / modulation + 2 * step / per_frame;
  const double floor_m = floor_rad * world.wavelength / (4 * kSurfacePi);
  EXPECT_GE(c.worst, 0);
  if (s.tolerance > 0) {
    EXPECT_LT(c.rms_diff, s.tolerance) << "rms of recovered - h";
  } else if (s.noise == 0) {
    EXPECT_LT(c.worst, floor_m) << cap.text();
    EXPECT_LT(c.rms_diff, 0.2e-9) << "rms of recovered - h";
  } else {
    // Read noise, the frames' own quantisation and, where the row has it, the shot noise of the
    // frames' intensities.
    const double b = modulation * world.reflectivity * world.visibility;
    const double dc = world.a * grab_light() * world.gain * world.exposure * world.reflectivity;
    const double per_electron = s.full_well > 0 ? double((1 << world.bits) - 1) / s.full_well : 0;
    const double predicted = predicted_sigma_h(s, seen, si->acqWidth, si->acqHeight, b, s.noise * s.noise + 1.0 / 12,
                                               dc, per_electron);
    std::printf("[ measure  ] sigma_h predicted %.4g m, measured %.4g m (%+.2f %%)\n", predicted, c.rms_diff,
                100 * (c.rms_diff / predicted - 1));
    // 300,000 points sample the rms to 0.2 %; the quantisation floor the noise-free rows show
    // (0.05 nm at most) adds in quadrature up to 1.5 % more.
    EXPECT_NEAR(c.rms_diff, predicted, 0.03 * predicted);
  }
  EXPECT_GT(c.pv, 10 * floor_m) << "the sphere shows";
  if (s.epsilon != 0) {
    // The gain that steps 90 degrees a frame on this PZT, written back for the next measurement.
    const double true_gain = default_gain(si) / (1 + s.epsilon);
    const double written = static_cast<NumPC*>(app->valueCellWithIdent("P_RAMP_GAIN"))->number();
    std::printf("[ measure  ] ramp gain written back %g, the PZT's 90-degree gain %.1f\n", written, true_gain);
    EXPECT_NEAR(written, true_gain, 0.01 * true_gain);
  }
  // The figures the surface map shows are numpy's of the same saved map.
  auto* pv = dynamic_cast<NumDC*>(app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_PV_ATTR/D_PV"));
  auto* rms = dynamic_cast<NumDC*>(app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_RMS"));
  ASSERT_NE(pv, nullptr);
  ASSERT_NE(rms, nullptr);
  // Without a window nothing has asked for them yet: asked, as a report or a script asks.
  const auto t1 = std::chrono::steady_clock::now();
  pv->requestData();
  rms->requestData();
  const double results = since(t1);
  std::printf("[ measure  ] shown: PV %.6g nm, rms %.6g nm\n", pv->numberInUnits(kNanometres),
              rms->numberInUnits(kNanometres));
  EXPECT_NEAR(pv->numberInUnits(kNanometres) * 1e-9, c.pv, floor_m);
  EXPECT_NEAR(rms->numberInUnits(kNanometres) * 1e-9, c.rms, floor_m);
  if (fig) {
    auto* timed = static_cast<TimedRqi*>(app);
    *fig = {seconds, timed->connect_s, timed->analyze_s, results, app->identIndex().builds() - walks_before};
  }
  userAbortFlag = 0;
  measure_unbind(app, hw, cal);
  resetStartupOptions();
}

}  // namespace

// One table of scenarios through Measure; each row's saved file equals the known surface after
// piston and tilt removal within the floor of intensity and phase-count quantisation, or the
// measurement ends with its message and nothing analysed.
TEST(MeasureEndToEnd, SavedMapOfTheCanInterferometerIsTheKnownSurface) {
  const Scenario rows[] = {
      {"noise-free, 12 bits, 7 buckets", 0, 7, 1, 0, false},
      {"noise-free, 12 bits, 13 buckets through the phase resolution", 1, 13, 1, 0, false},
      {"noise-free, 12 bits, 5 buckets (no 7-bucket ramp)", 0, 5, 1, 0, true},
      {"noise-free, 12 bits, 11 buckets through the phase resolution (no 13-bucket ramp)", 1, 11, 1, 0, true},
      {"noise 12 counts, 7 buckets", 0, 7, 1, 12, false},
      {"noise 12 counts, 5 buckets, 3 averages", 0, 5, 3, 12, true},
      {"noise 12 counts, 11 buckets", 1, 11, 1, 12, true},
      {"noise 12 counts, 13 buckets", 1, 13, 1, 12, false},
      {"noise 12 counts and the shot noise of a 20,000-electron well, 7 buckets", 0, 7, 1, 12, false, 0, 0, 0, 0, 0,
       false, false, -1, 20000},
      {"ramp calibration, PZT 5 % strong, 7 buckets", 0, 7, 1, 0, false, 0.05},
      {"ramp calibration, PZT 5 % weak, 5 buckets", 0, 5, 1, 0, true, -0.05},
      {"stuck pixels and a saturated block, 7 buckets", 0, 7, 1, 0, false, 0, 12},
      {"a frame lost once: retried", 0, 7, 1, 0, false, 0, 0, 1},
      {"a frame lost at every try: reported", 0, 7, 1, 0, false, 0, 0, 50, 0, 1340},
      {"the user aborts at the third poll", 0, 7, 1, 0, false, 0, 0, 0, 3, 916},
      {"the script's measure(), 7 buckets", 0, 7, 1, 0, false, 0, 0, 0, 0, 0, true},
      {"the script's measure(), the user aborts at the third poll", 0, 7, 1, 0, false, 0, 0, 0, 3, 916, true},
      {"the bundled world, joined by the bridge itself, 7 buckets", 0, 7, 1, 0, false, 0, 0, 0, 0, 0, false, true},
      {"the bundled world, joined by the bridge itself, 13 buckets", 1, 13, 1, 0, false, 0, 0, 0, 0, 0, false, true},
      {"light control from 0 %, 7 buckets", 0, 7, 1, 0, false, 0, 0, 0, 0, 0, false, false, 0},
      {"light control from 100 %, 7 buckets", 0, 7, 1, 0, false, 0, 0, 0, 0, 0, false, false, 100},
  };
  for (const Scenario& s : rows) run(s, "OrvaneApp");
}

// The camera library's knobs a scenario's [light source] section gives (make_scenario.py writes
// them into the library's file, which a program run reads).
std::vector<std::pair<std::string, double>> light_source_knobs(const std::string& section) {
  TempDir dir;
  TempDir::write(dir / "scenario.ini",
                 TempDir::read(std::string(TS_SCENARIOS) + "/sim_instrument.ini") + "\n[light source]\n" + section);
  const ScriptAnswer made =
      run_python_cached(TS_MAKE_SCENARIO, {script_input(dir / "scenario.ini"), script_output(dir / "cfg")});
  EXPECT_TRUE(made.ok()) << made.text();
  return bundled_knobs(dir / "cfg/DuVud.ini");
}

// The light source's faults, as the scenario's knobs give them to the program's camera: a source
// that has died ends Measure with the message of the step that meets it first (the ramp
// calibration's, or the analysis' without it); too much light for the camera, whatever the light
// control sets, leaves a map whose saturated points are invalid, or none at all when every point
// saturated; a flickering source still gives the surface, with the error the flicker makes. Live
// video runs again after each, with the light where it was.
TEST(MeasureEndToEnd, UnderTheLightSourcesFaults) {
  Scenario rows[] = {
      {"the source has died", 0, 7, 1, 0, false, 0, 0, 0, 0, 1377},
      {"the source has died, no ramp calibration", 0, 7, 1, 0, false, 0, 0, 0, 0, 841},
      {"the source flickers by 30 % at 7 Hz", 0, 7, 1, 0, false},
      {"twenty times the light the camera takes, no ramp calibration", 0, 7, 1, 0, false, 0, 0, 0, 0, 841},
      {"light that saturates each fringe's crest, no ramp calibration", 0, 7, 1, 0, false},
  };
  rows[0].knobs = rows[1].knobs = light_source_knobs("source_dies_at = 0\n");
  ASSERT_EQ(rows[0].knobs.size(), 1u);
  rows[2].knobs = light_source_knobs("flicker_amplitude = 0.3\nflicker_hz = 7\n");
  ASSERT_EQ(rows[2].knobs.size(), 2u);
  rows[2].tolerance = 30e-9;
  rows[3].knobs = light_source_knobs("source_output = 20\n");
  rows[4].knobs = light_source_knobs("source_output = 3.4\n");
  rows[4].saturates = true;
  rows[1].no_ramp_cal = rows[3].no_ramp_cal = rows[4].no_ramp_cal = true;
  for (const Scenario& s : rows) run(s, "OrvaneApp");
}

// One Measure of 640 x 480 split into its connection, its analysis and the acquisition before
// them (the rest), and the results asked for afterwards: printed for the record.
TEST(MeasureEndToEnd, OneMeasureSplitsIntoAcquisitionConnectionAndAnalysis) {
  Figures f;
  run({"noise-free, 12 bits, 7 buckets, timed", 0, 7, 1, 0, false}, "TimedRqi", &f);
  EXPECT_GT(f.connect, 0);
  EXPECT_GT(f.analyze, 0);
  EXPECT_LT(f.connect + f.analyze, f.seconds);
  std::printf("[ timing   ] Measure %.3f s: acquisition %.3f s, connection %.3f s, analysis %.3f s; results "
              "asked afterwards %.3f s; the identifier index walked the tree %llu times\n",
              f.seconds, f.seconds - f.connect - f.analyze, f.connect, f.analyze, f.results,
              static_cast<unsigned long long>(f.index_walks));
}

// The bundled instrument on the rig, paced and posed as the table's rows are, with the
// interferometer application of the program bound to it and its live video running.
class BundledMeasure : public testing::Test {
 protected:
  void SetUp() override {
    resetStartupOptions();
    userAbortFlag = 0;
    App2::quietFlag = 0;
    rig_ = std::make_unique<CanRig>(false, 0, false, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(),
                                    bundled_instrument);
    ASSERT_EQ(rig_->result, 0) << cap_.text();
    ASSERT_NO_FATAL_FAILURE(pace_and_pose(*rig_));
    app_ = rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<OrvaneApp>();
    ASSERT_NE(app_, nullptr);
    userAbortFlag = 0;
    bind(app_, rig_->si, rig_->world.wavelength, &hw_, &cal_);
    measure_ = dynamic_cast<ActPC*>(app_->lookupCell("APP/B_MEASURE"));
    ASSERT_NE(measure_, nullptr);
    ASSERT_EQ(fg_set_live(rig_->si, 1), 0);
  }
  void TearDown() override {
    userAbortFlag = 0;
    if (app_) measure_unbind(app_, hw_, cal_);
    resetStartupOptions();
  }
  CapturePrintf cap_;
  std::unique_ptr<CanRig> rig_;
  OrvaneApp* app_ = nullptr;
  InterfHw* hw_ = nullptr;
  MeasureCal* cal_ = nullptr;
  ActPC* measure_ = nullptr;
};

// The interferometer application of a family that measures only with a lateral calibration.
TS_LEAST_APP(LateralRqi, OrvaneApp, int32_t lateralCalRequired() override { return 1; });
TS_LEAST_APP_CLASS(LateralRqi, OrvaneApp);
appFeatures LateralRqi::fill() { return OrvaneApp::fill(); }

// Without the lateral calibration such an application refuses every Measure, and each refusal
// is said, the second as the first: a measurement begins a new round of messages.
TEST_F(BundledMeasure, EveryRefusalForWantOfALateralCalibrationIsSaid) {
  auto* app = rt::class_named("LateralRqi")->perform(rt::sel<"new">).as<OrvaneApp>();
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  bind(app, rig_->si, rig_->world.wavelength, &hw, &cal);
  cal->resolutionValue = 0;
  app->errorReportMode(App::kReportLog);
  auto* measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
  ASSERT_NE(measure, nullptr);
  for (size_t press = 1; press <= 2; ++press) {
    measure->press();
    EXPECT_NE(userAbortFlag, 0);
    EXPECT_EQ(app->errorNum(), 679);
    userAbortFlag = 0;
    const std::string t = cap_.text();
    size_t n = 0;
    for (size_t at = t.find("Error: Lateral calibration required."); at != std::string::npos;
         at = t.find("Error: Lateral calibration required.", at + 1))
      ++n;
    EXPECT_EQ(n, press) << t;
  }
  EXPECT_FALSE(app->dataValid()) << "nothing measured";
  measure_unbind(app, hw, cal);
}

// The same noise-free scenario measured again after live video ran for a while, and once beside a
// thread that keeps a core busy, gives the same map to the bit: the ramp point each frame sees is
// the same however far the clock stood when the ramp started.
TEST_F(BundledMeasure, TheSameScenarioGivesTheSameMapToTheBit) {
  expect_measures_repeat_to_the_bit(rig_->si, app_, [this] { measure_->press(); });
}

// Without a lateral calibration every result that needs one fails, but the message says so once
// for the measurement's refresh of its results and a walk of all of them afterwards, and once
// again for the next refresh.
TEST_F(BundledMeasure, AMissingLateralCalibrationIsSaidOncePerRefresh) {
  cal_->resolutionValue = 0;
  app_->errorReportMode(App::kReportLog);
  measure_->press();
  userAbortFlag = 0;
  ASSERT_TRUE(app_->dataValid()) << cap_.text();
  // Every result of the tree asked for, as a client walks them.
  auto* cells = rt::make<rt::OrdCltn>();
  app_->addAllToCltn(cells);
  const int32_t errors = app_->errorCount();
  int lateral = 0;
  for (uint32_t i = 0; i < cells->size(); ++i) {
    auto* n = dynamic_cast<NumDC*>(cells->at(int(i)));
    if (!n) continue;
    const int32_t before = app_->errorCount();
    n->requestData();
    lateral += app_->errorCount() > before && app_->errorNum() == 679;
    userAbortFlag = 0;
  }
  const auto said = [this] {
    const std::string t = cap_.text();
    size_t n = 0;
    for (size_t at = t.find("Error: Lateral calibration required."); at != std::string::npos;
         at = t.find("Error: Lateral calibration required.", at + 1))
      ++n;
    return n;
  };
  std::printf("[ measure  ] %d results need the lateral calibration, %d errors in all\n", lateral,
              int(app_->errorCount() - errors));
  EXPECT_GT(lateral, 1) << "several results need it";
  EXPECT_EQ(said(), 1u) << cap_.text();
  app_->analyze();
  userAbortFlag = 0;
  for (uint32_t i = 0; i < cells->size(); ++i)
    if (auto* n = dynamic_cast<NumDC*>(cells->at(int(i)))) n->requestData(), userAbortFlag = 0;
  EXPECT_EQ(said(), 2u) << "the next refresh says it again";
  cells->free();
}
