// The keys of a scenario's [world] (tools/scenarios/README) as the simulated camera reads them:
// the scenario tool writes them to the library's initialisation file, the library's
// initialisation reads them into its world, and the surface, reflectivity and fringe term of every
// pixel of the frame equal what numpy works out from the keys alone; the random texture has its
// rms and its seed; a key the camera does not know is an error that names it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "instrument/acq_requests.h"
#include "instrument/acq_test_support.h"
#include "sim/sim_world.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace scenario_world_test {

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kSurfaceWorldPi = 3.14159265358979323846;

// A scenario of the bundled simulated instrument at a system magnification of 2, with the
// world's keys given.
std::string scenario_text(const std::string& world) {
  return "[identity]\nhostname = SimInstrument\nsystem = Vexor6\nsystem_type = 6\nyear = 6\nweek = 1\n"
         "serial = 100001\nframe_grabber = CameraLink\nboard_version = 1\nboard = None\nboard_type = 0\n"
         "camera = eev1715a\ncamera_type = 5\nlight = HeNe\nlight_type = 1\n"
         "[calibration]\nlines =\n    NomMag 2\n    SysMag 2.0\n"
         "[world]\n" +
         world;
}

// The library's world after its initialisation read the knob file of the folder given, as a
// program run's start-up has it read.
struct KnobWorld {
  SimControls sim;
  std::string saved;
  bool had = false;
  SimWorld* world = nullptr;
  explicit KnobWorld(const std::string& cfg) {
    const char* old = std::getenv("VODIDARES");
    had = old != nullptr;
    saved = old ? old : "";
    setenv("VODIDARES", cfg.c_str(), 1);
    auto init = reinterpret_cast<int (*)(const char*)>(dlsym(sim.handle, "InitDeviceMgr"));
    EXPECT_NE(init, nullptr);
    if (init) { EXPECT_EQ(init("DuVud.ini"), 1); }
    world = sim.world();
  }
  ~KnobWorld() {
    if (had) setenv("VODIDARES", saved.c_str(), 1);
    else unsetenv("VODIDARES");
    sim.control("reset", 0);
  }
};

// Writes the scenario and its tool's files into dir/cfg; the tool's status.
ScriptAnswer make(const TempDir& dir, const std::string& world) {
  TempDir::write(dir / "scenario.ini", scenario_text(world));
  return run_python_cached(TS_MAKE_SCENARIO, {script_input(dir / "scenario.ini"), script_output(dir / "cfg")});
}

}  // namespace

TEST(ScenarioWorld, KeysGiveTheSurfaceNumpyWorksOutFromThem) {
  struct Row {
    const char* name;
    const char* keys;
    bool file = false;  // a surface file beside the knob file
  } const rows[] = {
      {"a tilted concave sphere", "radius = -0.3\ntilt_x = 1e-5\ntilt_y = 3e-6\npiston = 1e-7\n"},
      {"a step across a diagonal, of another material",
       "radius = 0\ntilt_x = 0\ntilt_y = 0\nstep_height = 1e-6\nstep_position = 2e-4\nstep_angle = 30\n"
       "step_reflectivity = 0.5\n"},
      {"a 40 nm step across the rows through the centre", "radius = 0\ntilt_x = 0\ntilt_y = 0\nstep_height = 4e-8\n"},
      {"a ripple on a sphere", "radius = 2\ntilt_x = 0\ntilt_y = 0\nripple_amplitude = 2e-8\nripple_period = 3e-4\n"
                               "ripple_angle = -20\n"},
      {"a field stop off the centre", "radius = 0.5\ntilt_x = 0\ntilt_y = 0\naperture_x = 1e-4\naperture_y = -5e-5\n"
                                      "aperture_radius = 6e-4\naperture_outside = 0.1\n"},
      {"a surface from a data file, at a pitch of its own",
       "radius = 0\ntilt_x = 2e-6\ntilt_y = 0\npitch = 5e-6\nsurface_file = surface.txt\n", true},
      {"the gauge's part: faces of opposite spheres, a wedge along y",
       "radius = 0\ntilt_x = 0\ntilt_y = 0\npitch = 5e-6\ngauge_part = 1\ngauge_thickness = 3.175e-3\n"
       "gauge_radius_a = 0.8\ngauge_radius_b = -1.2\ngauge_tilt_x = 2e-4\ngauge_tilt_y = -1e-4\n"
       "gauge_wedge = 3e-4\ngauge_wedge_angle = 90\ngauge_zero_left = 5.9\ngauge_zero_right = 5.7\n"},
      {"a film's second surface below the first", "radius = 1\ntilt_x = 0\ntilt_y = 0\nsecond_height = -3e-7\n"
                                                  "second_reflectivity = 0.4\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    if (row.file) {
      // 41 x 29 points of two sinusoids, a ragged grid of whitespace.
      std::string grid;
      for (int j = 0; j < 29; ++j) {
        for (int i = 0; i < 41; ++i)
          grid += std::to_string(1e-8 * std::sin(0.3 * i) * std::cos(0.2 * j)) + (i % 3 ? " " : "\t  ");
        grid += "\n";
      }
      std::filesystem::create_directories(dir / "cfg");
      TempDir::write(dir / "cfg/surface.txt", grid);
    }
    const ScriptAnswer made = make(dir, row.keys);
    ASSERT_TRUE(made.ok()) << made.text();
    KnobWorld k(dir / "cfg");
    ASSERT_NE(k.world, nullptr);
    SimWorld& w = *k.world;
    w.pose_gauge_part(0);  // as a frame poses it: without a stage the axes stand at 0
    const ScriptAnswer numpy =
        run_python_cached(TS_SCENARIO_WORLD_REFERENCE, {script_input(dir / "scenario.ini"), std::to_string(kWidth),
                                                        std::to_string(kHeight), script_output(dir / "truth.bin"),
                                                        "--dir", script_input(dir / "cfg")});
    ASSERT_TRUE(numpy.ok()) << numpy.text();
    const std::string raw = TempDir::read(dir / "truth.bin");
    const size_t n = size_t(kWidth) * kHeight;
    ASSERT_EQ(raw.size(), 3 * n * sizeof(double));
    std::vector<double> truth(3 * n);
    std::memcpy(truth.data(), raw.data(), raw.size());
    const double* h = truth.data();
    const double* refl = h + n;
    const double* fringe = refl + n;
    // The frame at a reference phase of 0, without noise, as the camera paints it.
    std::vector<uint16_t> frame(n);
    w.render_at(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, frame.data(), kWidth);
    const double full = double((1 << w.bits) - 1);
    const double scale = w.gain * w.light * w.exposure * w.reflectivity;
    double worst_h = 0, worst_r = 0;
    size_t off = 0, off_by_more = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const size_t i = size_t(y) * kWidth + x;
        worst_h = std::max(worst_h, std::fabs(w.surface_height(x, y, kWidth, kHeight) - h[i]));
        worst_r = std::max(worst_r, std::fabs(w.target_reflectivity(x, y, kWidth, kHeight) - refl[i]));
        const double v = w.pedestal + scale * refl[i] * (w.a + w.b * w.visibility * fringe[i]);
        const int want = int(std::clamp(std::floor(v + 0.5), 0.0, full));
        off += frame[i] != want;
        off_by_more += std::abs(int(frame[i]) - want) > 1;
      }
    EXPECT_LT(worst_h, 1e-15) << "heights";
    EXPECT_LT(worst_r, 1e-12) << "reflectivity";
    // A count either side where rounding meets the last bits of the two sums.
    EXPECT_EQ(off_by_more, 0u);
    EXPECT_LT(off, n / 10000) << "counts";
    const double pitch = std::strstr(row.keys, "pitch = 5e-6") ? 5e-6 : 7.4e-6 / 2;
    EXPECT_DOUBLE_EQ(w.pitch, pitch) << "the camera's pixel over the system magnification unless given";
  }
}

// The surface file swapped while the program runs (the operator turns or changes the part between
// measurements) is what the next grab shows; a grab while the file stays as it was keeps the
// world's map, and a file that cannot be read leaves the last surface in place.
TEST(ScenarioWorld, ASurfaceFileChangedWhileRunningIsReadAtTheNextGrab) {
  TempDir dir;
  std::filesystem::create_directories(dir / "cfg");
  const auto grid = [](double a, int w, int h) {
    std::string g;
    for (int j = 0; j < h; ++j, g += "\n")
      for (int i = 0; i < w; ++i) {
        char v[32];
        std::snprintf(v, sizeof v, "%.6e ", a * (i + 2 * j));
        g += v;
      }
    return g;
  };
  TempDir::write(dir / "cfg/part.txt", grid(1e-9, 8, 6));
  const ScriptAnswer made = make(dir, "radius = 0\ntilt_x = 0\ntilt_y = 0\nsurface_file = part.txt\n");
  ASSERT_TRUE(made.ok()) << made.text();
  KnobWorld k(dir / "cfg");
  ASSERT_NE(k.world, nullptr);
  void* h = k.sim.handle;
  const auto fn = [h](const char* name) { return dlsym(h, name); };
  using Name = const char* (*)();
  using Id = uint32_t (*)(const char*);
  using Set = int (*)(uint32_t);
  ASSERT_EQ(reinterpret_cast<Set>(fn("SetCurrentAcqDevice"))(
                reinterpret_cast<Id>(fn("GetAcqDeviceId"))(reinterpret_cast<Name>(fn("GetFirstAcqDeviceName"))())), 1);
  ASSERT_EQ(reinterpret_cast<Set>(fn("SetCurrentInputDevice"))(
                reinterpret_cast<Id>(fn("GetInputDeviceId"))(reinterpret_cast<Name>(fn("GetFirstInputDeviceName"))())), 1);
  ASSERT_EQ(reinterpret_cast<Set>(fn("SetCurrentInputMode"))(
                reinterpret_cast<Id>(fn("GetInputModeId"))(reinterpret_cast<Name>(fn("GetFirstInputModeName"))())), 1);
  ASSERT_EQ(reinterpret_cast<int (*)()>(fn("OpenDevice"))(), 0) << "opened";
  const auto grab = [&] {
    acqStartRequest r{};
    r.command = kAcqGrabFrames;
    r.count = 1;
    return reinterpret_cast<int (*)(void*)>(fn("AcquireStart"))(&r);
  };
  const SimWorld& w = *k.world;
  struct Row {
    const char* name;
    std::string file;  // written before the grab; empty: left as it is
    int width, height;
    double corner;  // the height of the map's last point
    bool read;       // a new map for the renderer
  } const rows[] = {
      {"as read at the start", "", 8, 6, 1e-9 * (7 + 10), false},
      {"another part, of another size", grid(-3e-9, 5, 4), 5, 4, -3e-9 * (4 + 6), true},
      {"the file left alone", "", 5, 4, -3e-9 * (4 + 6), false},
      {"the same size, other heights", grid(2e-9, 5, 4), 5, 4, 2e-9 * (4 + 6), true},
      {"ragged rows keep the last part", "1 2 3\n4 5\n", 5, 4, 2e-9 * (4 + 6), false},
  };
  uint64_t serial = w.surface_map_serial;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (!r.file.empty()) {
      // Written beside and renamed over, as a script swaps the file: never half a file read.
      TempDir::write(dir / "cfg/next.txt", r.file);
      std::filesystem::rename(dir / "cfg/next.txt", dir / "cfg/part.txt");
    }
    ASSERT_EQ(grab(), 1);
    EXPECT_EQ(w.surface_map_w, r.width);
    EXPECT_EQ(w.surface_map_h, r.height);
    ASSERT_EQ(w.surface_map.size(), size_t(r.width) * r.height);
    EXPECT_NEAR(w.surface_map.back(), r.corner, 1e-15);
    EXPECT_EQ(w.surface_map_serial, serial + (r.read ? 1 : 0)) << "the renderer sees a new map only when read";
    serial = w.surface_map_serial;
  }
  reinterpret_cast<int (*)()>(fn("CloseDevice"))();
}

// The texture is Gaussian of its rms, independent from pixel to pixel, and the same for the same
// seed only.
TEST(ScenarioWorld, TextureHasItsRmsAndItsSeed) {
  const auto texture = [](uint64_t seed) {
    TempDir dir;
    const ScriptAnswer made = make(dir, "radius = 0\ntilt_x = 0\ntilt_y = 0\ntexture_rms = 2e-9\ntexture_seed = " +
                                            std::to_string(seed) + "\n");
    EXPECT_TRUE(made.ok()) << made.text();
    KnobWorld k(dir / "cfg");
    std::vector<double> h;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) h.push_back(k.world->surface_height(x, y, kWidth, kHeight));
    return h;
  };
  const std::vector<double> a = texture(5), again = texture(5), other = texture(6);
  EXPECT_EQ(a, again);
  EXPECT_NE(a, other);
  double sum = 0, sum2 = 0, lag = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    sum += a[i], sum2 += a[i] * a[i];
    if ((i + 1) % kWidth) lag += a[i] * a[i + 1];
  }
  const double n = double(a.size()), rms = std::sqrt(sum2 / n);
  // 307,200 draws: the rms to 0.13 %, the mean and the neighbours' correlation to 0.2 % (1 sigma).
  EXPECT_NEAR(rms, 2e-9, 0.01 * 2e-9);
  EXPECT_NEAR(sum / n, 0, 0.01 * 2e-9);
  EXPECT_NEAR(lag / sum2, 0, 0.01);
}

TEST(ScenarioWorld, AnUnknownKeyIsAnErrorThatNamesIt) {
  const struct {
    const char* keys;
    const char* error;
  } rows[] = {
      {"radius = 0.5\nstep_hieght = 1e-6\n", "unknown key 'step_hieght' in [world]"},
      {"radius = 0.5\n[light source]\nflicker_hz = 7\nsource_dies = 1\n", "unknown key 'source_dies' in [light source]"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.keys);
    TempDir dir;
    const ScriptAnswer made = make(dir, row.keys);
    EXPECT_FALSE(made.ok());
    EXPECT_NE(made.text().find(row.error), std::string::npos) << made.text();
    EXPECT_FALSE(std::filesystem::exists(dir / "cfg/DuVud.ini"));
  }
}

// A frame at any reference phase is the light formula's, cos(phi - delta) of every pixel (and the
// second surface's term), though the camera takes it from the surface phase's quadrature pair: a
// count differs only where the pixel's value lies within a rounding error of a count's edge.
TEST(ScenarioWorld, FramesAtAnyReferencePhaseFollowTheLightFormula) {
  SimControls sim;
  SimWorld& w = *sim.world();
  w.radius = 0.4, w.tilt_x = 3e-5, w.tilt_y = -2e-5;
  const size_t n = size_t(kWidth) * kHeight;
  std::vector<uint16_t> frame(n);
  for (const double r2 : {0.0, 0.3}) {
    w.second_reflectivity = r2, w.second_height = 2.1e-7;
    for (const double delta : {0.37, 1.9, -2.6, 4.0, 11.5}) {
      SCOPED_TRACE(delta);
      w.render_at(delta, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, frame.data(), kWidth);
      const double full = double((1 << w.bits) - 1), scale = w.gain * w.light * w.exposure * w.reflectivity;
      size_t off = 0, off_by_more = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const double phi = w.surface_phase(x, y, kWidth, kHeight);
          const double fringe =
              std::cos(phi - delta) + r2 * std::cos(phi + 4 * kSurfaceWorldPi * w.second_height / w.wavelength - delta);
          const double v = w.pedestal + scale * (w.a + w.b * w.visibility * fringe);
          const int want = int(std::clamp(std::floor(v + 0.5), 0.0, full));
          const uint16_t got = frame[size_t(y) * kWidth + x];
          off += got != want;
          off_by_more += std::abs(int(got) - want) > 1;
        }
      EXPECT_EQ(off_by_more, 0u);
      EXPECT_LE(off, n / 100000) << "counts off by one";
    }
  }
  sim.control("reset", 0);
}

// A white-light frame at any focus is the broadband formula's, the envelope times the cosine of
// 4 pi (z - h) / wl_mean (and the second surface's term), though the camera takes the cosine from
// the surface's quadrature pair at the mean wavelength and leaves out terms beyond six coherence
// lengths: a count differs only where the pixel's value lies within a rounding error of a count's
// edge. The foci sweep a sphere of a few micrometres from above to below.
TEST(ScenarioWorld, WhiteLightFramesAtAnyFocusFollowTheBroadbandFormula) {
  SimControls sim;
  SimWorld& w = *sim.world();
  w.radius = 0.05, w.tilt_x = 3e-4, w.tilt_y = -2e-4;
  w.white_light = true, w.wl_mean = 600e-9, w.wl_band = 150e-9, w.wl_alpha = 0.4;
  const double l = w.wl_mean * w.wl_mean / (kSurfaceWorldPi * w.wl_band);
  const size_t n = size_t(kWidth) * kHeight;
  std::vector<uint16_t> frame(n);
  for (const double r2 : {0.0, 0.3}) {
    w.second_reflectivity = r2, w.second_height = -1.7e-6;
    for (const double z : {-4e-6, -1.2e-6, 0.0, 0.35e-6, 2.2e-6, 6e-6}) {
      SCOPED_TRACE(z);
      w.render_scan(z, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, frame.data(), kWidth);
      const double full = double((1 << w.bits) - 1), scale = w.gain * w.light * w.exposure * w.reflectivity;
      size_t off = 0, off_by_more = 0, fringes = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const double h = w.surface_height(x, y, kWidth, kHeight);
          const auto term = [&](double d) {
            return std::exp(-(d / l) * (d / l)) * std::cos(4 * kSurfaceWorldPi * d / w.wl_mean + w.wl_alpha);
          };
          const double fringe = term(z - h) + r2 * term(z - h - w.second_height);
          const double v = w.pedestal + scale * (w.a + w.b * w.visibility * fringe);
          const int want = int(std::clamp(std::floor(v + 0.5), 0.0, full));
          const uint16_t got = frame[size_t(y) * kWidth + x];
          off += got != want;
          off_by_more += std::abs(int(got) - want) > 1;
          fringes += std::fabs(fringe) > 0.1;
        }
      EXPECT_EQ(off_by_more, 0u);
      EXPECT_LE(off, n / 100000) << "counts off by one";
      if (z == 0.0) {
        EXPECT_GT(fringes, n / 50) << "the focus crosses the surface";
      }
    }
  }
  sim.control("reset", 0);
}

}  // namespace scenario_world_test
