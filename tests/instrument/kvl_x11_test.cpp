// The two-surface and the homogeneity applications on a real X server (a private Xvfb), tried as a
// new user would on the simulated wavelength-tuning instrument: the buttons pressed as their items
// send them (Measure; Full Cavity, Empty Cavity and "Calculate Homogeneity"), then the map's data
// window with its filled plot chosen from the application window's menus. The X server's
// screenshot of the plot area is held against numpy's rendering (tools/fc_plot_reference.py) of
// what the map should be, worked out by numpy alone (tools/plane_removed_map.py): the simulated
// test flat's heights, and the combination of the stored maps that makes the homogeneity, each
// without its least-squares plane as the map shows it. Numpy draws other values than the
// application measured or rounded, so a pixel may lie one colour of the set away, and the map's
// edges, where a pixel may or may not have data, are left out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/views/app_vw.h"
#include "applications/app_families.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "app/demo_app_fixture.h"
#include "app/demo_windows.h"
#include "kvl_instrument.h"
#include "kvl_scenes.h"
#include "plot_cells/plot_data_cells.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/data_vw.h"
#include "views/fc_plot_numpy.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"

namespace kvl_x11_test {

namespace {

// numpy's map for the plot, written by the test into the directory: the frame file's path, or ""
// when numpy failed.
using NumpyMap = std::function<std::string(const TempDir&, const datamat& shown)>;

std::string numpy_map(const std::string& args, const std::string& out) {
  const std::string cmd = "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/plane_removed_map.py " + args +
                          " " + out;
  return std::system(cmd.c_str()) == 0 ? out : "";
}

// Presses the application's button as its item sends it.
void press(App* app, const char* path) {
  auto* button = dynamic_cast<ActPC*>(app->lookupCell(path));
  ASSERT_NE(button, nullptr) << path;
  button->actuate();
}

class KvlOnX : public gptest::X11Fixture<DemoAppFixture, 1024, 768> {
 protected:
  bool drivesInput() const override { return false; }

  // The application's window as the desktop opens it, the map's data window and its filled plot
  // chosen from the menus with the colours over the map's range; the screenshot of the plot area
  // against numpy's picture of numpy's map.
  fcnumpy::Compared shownAgainstNumpy(App* app, const char* ident, int W, int H, const NumpyMap& numpy) {
    fcnumpy::Compared result;
    demowin::MapPlot opened(app, root, ident);
    EXPECT_NE(opened.data, nullptr) << "the data-set menu offers " << ident;
    EXPECT_NE(opened.view, nullptr);
    auto* cell = opened.plot ? static_cast<FcPlotDC*>(opened.plot->client()) : nullptr;
    const datamat* m = cell ? cell->datamatPtr() : nullptr;
    EXPECT_TRUE(m && m->matrix) << "the plot shows no map";
    if (!opened.view || !m || !m->matrix) return result;
    opened.view->draw();
    gp_sync(0);
    TempDir shots;
    xvfb::Xwd shot;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), shots / "map.xwd", &shot));
    const std::string frame = numpy(shots, *m);
    EXPECT_FALSE(frame.empty()) << "numpy's map failed";
    fcnumpy::Picture picture;
    if (!frame.empty() && fcnumpy::render(colours_, opened.view, opened.plot, W, H, frame, shots, "map", &picture))
      result = fcnumpy::against_set(shot, picture, 2, 1);
    return result;
  }
};

// Measure on a test flat 100 mm from the reference, with 50 nm of power at the field's edge and
// tilted: "Surface/Wavefront Map" shows the flat's own heights.
TEST_F(KvlOnX, MeasureShowsTheTestFlatOnItsSurfaceMap) {
  constexpr double kCavity = 0.1;
  KvlInstrument k(kCavity);
  ASSERT_NE(k.app, nullptr);
  App* app = k.app;
  ASSERT_NO_FATAL_FAILURE(scan_settings(app));
  SimWorld& world = k.rig.world;
  world.radius = 6.4;
  world.a = 12, world.b = 8;
  k.app->cavMgr()->set2SCavLenInUnits(kCavity * 1000, 19);
  // The board plays the scan the application works out for this cavity when it measures (32
  // buckets over 6 GHz).
  play_buckets(k, 32, 5.99585e9);
  measure_quietly(k, [app] { press(app, "APP/B_MEASURE"); });
  ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
  ASSERT_EQ(k.app->cnMatValid(0), 1);
  const int W = k.app->camera().width, H = k.app->camera().height;
  // Heights in counts of 1/5215 radian of the round-trip phase 4 pi h / lambda, where the map
  // has data.
  const double metresPerCount = world.wavelength / (4 * M_PI * 32768 / (2 * M_PI));
  const auto truth = [&](const TempDir& tmp, const datamat& m) {
    std::vector<double> z(size_t(W) * size_t(H), std::numeric_limits<double>::quiet_NaN());
    for (int y = 0; y < m.window.height; ++y)
      for (int x = 0; x < m.window.width; ++x) {
        const int cx = m.window.x + x, cy = m.window.y + y;
        if (m.matrix[size_t(y) * m.window.width + x] < kNoData && cx < W && cy < H)
          z[size_t(cy) * size_t(W) + size_t(cx)] = world.surface_height(cx, cy, W, H) / metresPerCount;
      }
    std::ofstream(tmp / "truth.f64", std::ios::binary)
        .write(reinterpret_cast<const char*>(z.data()), std::streamsize(z.size() * sizeof(double)));
    return numpy_map("truth " + std::to_string(W) + " " + std::to_string(H) + " " + (tmp / "truth.f64"),
                     tmp / "truth.i32");
  };
  const fcnumpy::Compared c = shownAgainstNumpy(app, "D_PH_TST_MAT", W, H, truth);
  EXPECT_GT(c.inside, 10000) << "the map's picture compared";
  EXPECT_EQ(c.beyond, 0) << "pixels more than one colour from numpy's; at worst " << c.worst;
}

// The plate's empty cavity, then its full cavity, then "Calculate Homogeneity": the homogeneity
// map shows -Fizeau + n (front + back(RF) - empty cavity) of the maps the two scans stored.
TEST_F(KvlOnX, CalculateHomogeneityShowsTheStoredMapsCombination) {
  KvlInstrument k(0, "KVLPHomApp");
  auto* app = dynamic_cast<KVLPHomApp*>(k.app);
  ASSERT_NE(app, nullptr);
  ASSERT_NO_FATAL_FAILURE(scan_settings(app));
  constexpr double kThickness = 10e-3, kIndex = 1.5, kDn = 2e-6;
  ASSERT_NO_FATAL_FAILURE(plate_settings(app, kThickness, kIndex));
  // "Full Cavity" works out the gaps the plate is set up with.
  ASSERT_NO_FATAL_FAILURE(press(app, "APP/B_FTPSI_SPECIAL/B_MEAS_PART_PLUS_CAVITY"));
  const KvlPlate plate = kvl_plate(k, app, kThickness, kIndex, kDn);
  const char* cavities[2] = {"APP/B_FTPSI_SPECIAL/B_MEAS_CAVITY", "APP/B_FTPSI_SPECIAL/B_MEAS_PART_PLUS_CAVITY"};
  const SimFtpsiScene* scenes[2] = {&plate.empty, &plate.full};
  for (int c = 0; c < 2; ++c) {
    ASSERT_NO_FATAL_FAILURE(press(app, cavities[c]));
    ASSERT_EQ(app->currentCavity(), c);
    light_cavity(k.rig.world, *scenes[c]);
    k.rig.world.a = 12, k.rig.world.b = 8;
    ASSERT_NO_FATAL_FAILURE(play_scan(k, app));
    measure_quietly(k, [app] { press(app, "APP/B_MEASURE"); });
    ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << "\n" << k.cap.text();
  }
  const int W = k.app->camera().width, H = k.app->camera().height;
  // The stored maps the calculation combines, before it replaces the back surface: front,
  // back(RF), Fizeau and empty cavity.
  const int slots[4] = {0, 7, 3, 5};
  std::vector<int32_t> stored[4];
  for (int s = 0; s < 4; ++s) {
    ASSERT_EQ(app->cnMatValid(slots[s]), 1) << slots[s];
    stored[s] = fcnumpy::in_frame(*app->cnmatPtr(slots[s]), W, H);
  }
  userAbortFlag = 0;
  ASSERT_NO_FATAL_FAILURE(press(app, "APP/B_FTPSI_SPECIAL/B_CALCULATE_HOMOGENEITY"));
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << "\n" << k.cap.text();
  ASSERT_EQ(app->cnmatValidHom(), 1);
  const double n = cell<NumPC>(app, "A_REFRACTIVE_INDEX")->number();
  const auto combination = [&](const TempDir& tmp, const datamat&) {
    std::string args = "homogeneity " + std::to_string(W) + " " + std::to_string(H) + " " + std::to_string(n);
    static const char* kNames[4] = {"front.i32", "backrf.i32", "fizeau.i32", "cavity.i32"};
    for (int s = 0; s < 4; ++s) {
      fcnumpy::write_frame(tmp / kNames[s], stored[s]);
      args += " " + (tmp / kNames[s]);
    }
    return numpy_map(args, tmp / "homogeneity.i32");
  };
  const fcnumpy::Compared c = shownAgainstNumpy(app, "D_HOM_PH_MAT", W, H, combination);
  EXPECT_GT(c.inside, 10000) << "the map's picture compared";
  EXPECT_EQ(c.beyond, 0) << "pixels more than one colour from numpy's; at worst " << c.worst;
}

}  // namespace

}  // namespace kvl_x11_test
