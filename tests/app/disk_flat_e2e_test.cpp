// The disk flatness application end to end on the simulated CAN interferometer: numpy draws a
// disk (tools/disk_surface.py) with tilt, sphere and cylinder terms and a runout sinusoidal about
// the window centre, the disk is measured through the Measure button at 5400 RPM, and the runout,
// the fits and the largest axial velocity and acceleration are numpy's within the quantisation
// floor of the measured heights.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cells/disk/disk_flat_maps.h"
#include "cells/figure/optical_maps.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "measure_e2e.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// The mask editor's default mask: the whole camera.
class DiskWholeMask : public rt::Object {
  TS_OBJECT(DiskWholeMask)
 public:
  DiskWholeMask() { dm_init_mask(&all); }
  DiskWholeMask(const DiskWholeMask&) = delete;
  ~DiskWholeMask() override { dm_free_mask(&all); }
  void* defaultMask() { return &all; }
  mask all{};
};
TS_CLASS(DiskWholeMask, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("defaultMask", defaultMask));

namespace {

constexpr int kR1 = 16, kR2 = 40, kRunoutWaves = 3;
constexpr double kTiltX = 5e-10, kTiltY = -3e-10, kSphere = 2e-12, kCylX = 1e-12, kCylY = -5e-13, kRunout = 3e-7;
constexpr double kRpm = 5400;

std::map<std::string, std::vector<double>> tagged(const std::string& text) {
  std::map<std::string, std::vector<double>> rows;
  std::istringstream out(text);
  for (std::string line; std::getline(out, line);) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    for (double x; words >> x;) rows[tag].push_back(x);
  }
  return rows;
}

TEST(DiskFlatE2E, RunoutFitsAndAxialMotionOfTheDrawnDiskAt5400Rpm) {
  CapturePrintf cap;
  resetStartupOptions();
  userAbortFlag = 0;
  App2::quietFlag = 0;
  auto rig = std::make_unique<CanRig>(false, 0, false, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(),
                                      bundled_instrument);
  ASSERT_EQ(rig->result, 0) << cap.text();
  ASSERT_EQ(rig->use_mode(0), 0);
  SimWorld& w = rig->world;
  set_surface_for_mode(w, 0);
  w.radius = 0;
  w.tilt_x = w.tilt_y = 0;
  const int width = rig->si->acqWidth, height = rig->si->acqHeight;
  const int cx = width / 2, cy = height / 2;
  ASSERT_GT(height, 2 * kR2 + 4);
  TempDir dir;
  const std::string file = dir.path() + "/disk.bin";
  std::ostringstream words;
  words.precision(17);
  words << width << ' ' << height << ' ' << cx << ' ' << cy << ' ' << kR1 << ' ' << kR2 << ' ' << kTiltX << ' '
        << kTiltY << ' ' << kSphere << ' ' << kCylX << ' ' << kCylY << ' ' << kRunout << ' ' << kRunoutWaves << ' '
        << kRpm;
  const ScriptAnswer made =
      run_python_cached(std::string(TS_TOOLS_DIR) + "/disk_surface.py", {script_output(file), words.str()});
  ASSERT_TRUE(made.ok()) << made.text();
  auto np = tagged(made.out);
  {
    std::lock_guard<SimWorldGuard> hold(w.guard);
    w.surface_map.assign(size_t(width) * height, 0);
    std::ifstream(file, std::ios::binary)
        .read(reinterpret_cast<char*>(w.surface_map.data()), std::streamsize(sizeof(double) * w.surface_map.size()));
    w.surface_map_w = width, w.surface_map_h = height;
    ++w.surface_map_serial;
  }
  ASSERT_EQ(fg_set_live(rig->si, 1), 0);

  auto* app = rt::class_named("DiskFlatApp")->perform(rt::sel<"new">).as<App2>();
  ASSERT_NE(app, nullptr);
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  bind(app, rig->si, w.wavelength, &hw, &cal);
  auto* editor = rt::make<DiskWholeMask>();
  editor->all.window = {0, 0, int16_t(width), int16_t(height)};
  ASSERT_EQ(dm_alloc_mask(&editor->all), 0);
  mt_fill_mask(&editor->all, 1);
  editor->all.bits = 1;
  app->instrumentParts(cal, editor, nullptr, nullptr, nullptr);
  set_cell(app, "P_DISK_VELOCITY", kRpm);
  auto* map1 = dynamic_cast<DiskFlatMat1DC*>(app->lookupCell("APP/D_DK_FL_MAT_1"));
  auto* map2 = dynamic_cast<DiskFlatMat2DC*>(app->lookupCell("APP/D_DK_FL_MAT_1/D_DK_FL_MAT2"));
  auto* vel = dynamic_cast<MatDC*>(app->lookupCell("APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_VEL_MAG_MAT"));
  auto* acc = dynamic_cast<MatDC*>(app->lookupCell("APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_ACC_MAG_MAT"));
  ASSERT_TRUE(map1 && map2 && vel && acc);
  // The quadric removed from the masked map: the runout alone is left for the axial cells.
  auto* removal = figure::own_param<SelPC>(map2, "P_REM_SURF_TYPE");
  ASSERT_NE(removal, nullptr);
  removal->selectionKey(15);

  auto* measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
  ASSERT_NE(measure, nullptr);
  measure->press();
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  for (MatDC* c : {static_cast<MatDC*>(map1), static_cast<MatDC*>(map2), vel, acc}) {
    c->requestData();
    ASSERT_EQ(c->dataValid(), 1) << c->identSTR() << " " << app->errorNum() << " " << cap.text();
  }
  rt::Object* heights = app->units().heightUnitsConverter();
  auto metres = [&](double counts) { return heights->perform(rt::sel<"convert:from:to:">, counts, 102, 15).dbl(); };
  const double count = metres(1);
  ASSERT_GT(count, 0);

  // Runout: a count of quantisation at each end.
  EXPECT_NEAR(metres(map1->peakvalInfoPtr()->pv), np["tir"][0], 2 * count + 1e-9);
  // The fits per pixel (y upward), against numpy's over the same disk.
  const auto* plane = static_cast<const surfInfo*>(map2->plnSurfInfoPtr());
  const auto* sphere = static_cast<const surfInfo*>(map2->sphSurfInfoPtr());
  const auto* cyl = static_cast<const surfInfo*>(map2->cylSurfInfoPtr());
  EXPECT_NEAR(metres(plane->x_coef) / np["plane"][1], 1, 0.02);
  EXPECT_NEAR(metres(plane->y_coef) / np["plane"][2], 1, 0.02);
  EXPECT_NEAR(metres(sphere->x2y2_coef) / np["sphere"][0], 1, 0.02);
  EXPECT_NEAR(metres(cyl->x2_coef) / np["cylinder"][0], 1, 0.02);
  EXPECT_NEAR(metres(cyl->y2_coef) / np["cylinder"][1], 1, 0.02);
  // Axial motion shown at the disk's speed: numpy's closed forms and numpy.gradient agree, and the
  // program's largest values lie within the floor the heights' whole counts leave the derivatives
  // along the circle at the outer radius (a count times the radius for the velocity's
  // differences, three counts times its square for the acceleration's second differences).
  EXPECT_NEAR(np["velocity"][0], np["gradient"][0], 1e-6 * np["velocity"][0]);
  EXPECT_NEAR(np["acceleration"][0], np["gradient"][1], 1e-6 * np["acceleration"][0]);
  const double omega = 2 * M_PI * kRpm / 60;
  rt::Object* v = app->velocityUnitsConverter();
  rt::Object* a = app->accelerationUnitsConverter();
  const double vMax = v->perform(rt::sel<"convert:from:to:">, double(vel->peakvalInfoPtr()->peak), 104, 135).dbl();
  const double aMax = a->perform(rt::sel<"convert:from:to:">, double(acc->peakvalInfoPtr()->peak), 105, 155).dbl();
  EXPECT_NEAR(vMax, np["velocity"][0], omega * count * kR2 + 0.02 * np["velocity"][0]);
  EXPECT_NEAR(aMax, np["acceleration"][0], omega * omega * 3 * count * kR2 * kR2 + 0.02 * np["acceleration"][0]);

  // The speed the analysis used is recorded; at two thirds of it (the speeds run from 3000 to
  // 10000) the stored maps stay and the shown motion follows the speed and its square.
  auto* used = dynamic_cast<NumPC*>(app->valueCellWithIdent("A_DISK_VELOCITY"));
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->number(), kRpm);
  const int32_t stored = vel->peakvalInfoPtr()->peak;
  set_cell(app, "P_DISK_VELOCITY", kRpm * 2 / 3);
  vel->requestData();
  EXPECT_EQ(vel->peakvalInfoPtr()->peak, stored);
  EXPECT_NEAR(v->perform(rt::sel<"convert:from:to:">, double(stored), 104, 135).dbl(), vMax * 2 / 3, 1e-12);
  EXPECT_NEAR(a->perform(rt::sel<"convert:from:to:">, double(acc->peakvalInfoPtr()->peak), 105, 155).dbl(), aMax * 4 / 9,
              1e-9);

  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  measure_unbind(app, hw, cal);
  editor->free();
  resetStartupOptions();
}

}  // namespace
