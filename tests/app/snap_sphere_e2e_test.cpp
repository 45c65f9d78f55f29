// The transmission-sphere correction of a Snap Fringe measurement on the simulated CAN
// interferometer of the bundled configuration: the interferometer application made whole by its
// class, its Measure button pressed without a window, one carrier frame of the known sphere seen
// through a round field, and the sphere's stored error the start-up read taken off the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/texture/frames/field_circle.h"
#include "analysis/texture/frames/intensity_image.h"
#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "core/record_alloc.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/acq_parms.h"
#include "measure_e2e.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/bool_pc.h"

namespace {

constexpr int kSphereKey = 3;  // "f/1.0"

// The bundled instrument on the rig, the interferometer application on it in Snap Fringe mode with
// the sphere chosen, and the world's known sphere under a carrier seen through a round field of
// radius fr pixels about (fx, fy).
struct SnapRig {
  CapturePrintf cap;
  CanRig rig{false, 0, false, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(),
             [](sysInfo& si) { bundled_instrument(si); }};
  SimWorld& world = rig.world;
  sysInfo* si = rig.si;
  App2* app = nullptr;
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  ActPC* measureButton = nullptr;
  int W = 0, H = 0;  // the camera of the mode in use

  SnapRig() {
    resetStartupOptions();
    userAbortFlag = 0;
    App2::quietFlag = 0;
    EXPECT_EQ(rig.result, 0) << cap.text();
    EXPECT_EQ(rig.use_mode(0), 0);
    W = si->acqWidth, H = si->acqHeight;
    app = rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App2>();
    bind(app, si, world.wavelength, &hw, &cal);
    // The instrument's modes, as the application lists them when it takes the instrument (the
    // rig's record names no frame grabber: the bundled one has one).
    if (!si->frameGrabberType) si->frameGrabberType = 2;
    app->setAcquireModeSelections();
    SelPC* mode = app_cells::selectionOf(app, "P_ACQUISITION_MODE");
    EXPECT_TRUE(mode && mode->hasKey(8)) << "the interferometer offers Snap Fringe";
    set_cell(app, "P_ACQUISITION_MODE", 8);
    set_cell(app, "P_SNAP_FRINGE_TRANS_SPHERE", kSphereKey);
    // The mode's change gives the application its default camera: the rig's is the record's.
    app->camera() = cameraParams{5e-6f, 5e-6f, int16_t(W), int16_t(H)};
    app->cameraContext(2);
    measureButton = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
    EXPECT_NE(measureButton, nullptr);
    world.radius = 5;
    world.tilt_x = world.tilt_y = 0;
    world.carrier_fringes = 30;
  }
  ~SnapRig() {
    if (snapfringeSubtract* slots = sf_subtract_slots(si))
      for (int8_t& loaded : slots->loaded) loaded = 0;
    userAbortFlag = 0;
    measure_unbind(app, hw, cal);
    resetStartupOptions();
  }
  SnapRig(const SnapRig&) = delete;
  SnapRig& operator=(const SnapRig&) = delete;

  void field(double fx, double fy, double fr) {
    world.field_stop = {(fx - (W - 1) / 2.0) * world.pitch, (fy - (H - 1) / 2.0) * world.pitch, fr * world.pitch};
  }
  // The sphere's record as the start-up reads it from its file.
  void store(const std::vector<double>& coef, const dfAttr& attr) {
    snapfringeSubtract* slots = sf_subtract_slots(si);
    ASSERT_NE(slots, nullptr);
    slots->zernike[kSphereKey] = zerngenInfo{};
    slots->zernike[kSphereKey].nterms = int16_t(coef.size());
    std::copy(coef.begin(), coef.end(), slots->zernike[kSphereKey].coef);
    slots->attr[kSphereKey] = attr;
    slots->loaded[kSphereKey] = 1;
  }
  // Measure with the Snap Fringe subtraction key given: the map, or the message it ended with.
  std::vector<int32_t> measure(int sub, int32_t* message) {
    set_cell(app, "P_SNAP_FRINGE_SUB", sub);
    userAbortFlag = 0;
    measureButton->press();
    *message = userAbortFlag ? app->errorNum() : 0;
    userAbortFlag = 0;
    const datamat& m = app->map();
    return {m.matrix, m.matrix + int64_t(m.window.width) * m.window.height};
  }
};

template <class T>
void put(FILE* f, const T* p, size_t n) {
  ASSERT_EQ(std::fwrite(p, sizeof(T), n, f), n);
}

}  // namespace

// For carriers of 30 fringes at 45 degrees and at 35, through a field away from the camera's
// centre: the field found on the frame is the simulated one, the fringe direction and density are
// the carrier's, and what the correction takes off equals numpy's surface of the stored terms
// scaled to the fringes across the field (astigmatism with their square, coma with their number,
// the rest as stored), brought from the stored record's counts to this measurement's, and turned
// from the records' 45 degrees to the fringes' direction about the field's centre; the map ends
// at the field's circle.
TEST(SnapSphere, TheStoredErrorIsRemovedAtTheFringesOfTheFrame) {
  TempDir dir;
  SnapRig r;
  const int W = r.W, H = r.H;
  // Measured at another wavelength, phase resolution, scale and obliquity than this measurement.
  dfAttr attr{};
  attr.intf_scale_factor = 0.8f, attr.obliquity_factor = 1.25f, attr.wavelength_in = 600e-9f, attr.phase_res = 1;
  const std::vector<double> stored = {250, 0, 0, 400, 1500, -900, 1200, -800, 600};
  r.store(stored, attr);
  // One wave of this measurement's height in its counts (4096 a fringe, scale 0.5, obliquity 1,
  // the output wavelength the input's), and the stored counts brought to it.
  const double wave = 4096 / 0.5;
  const double g = 0.8 * 1.25 * double(600e-9f) / (32768 * r.world.wavelength) * wave;
  const double fx = (W - 1) / 2.0 + 0.07 * W, fy = (H - 1) / 2.0 - 0.05 * H, fr = 0.3 * H;
  r.field(fx, fy, fr);
  for (double degrees : {45.0, 35.0}) {
    SCOPED_TRACE(degrees);
    r.world.carrier_angle = degrees * kSurfacePi / 180;
    int32_t message = -1;
    const std::vector<int32_t> plain = r.measure(0, &message);
    ASSERT_EQ(message, 0) << r.cap.text();
    const std::vector<int32_t> corrected = r.measure(1, &message);
    ASSERT_EQ(message, 0) << r.cap.text();
    ASSERT_EQ(r.app->map().window.width, W);
    ASSERT_EQ(r.app->map().window.height, H);
    // The field and the fringes of the frame the correction saw.
    datamat frame;
    dm_init_data(&frame);
    ASSERT_EQ(dm_resize_data(&frame, &r.app->acmatPtr()->window, 0), 0);
    ASSERT_EQ(mt_copy_ac_frame_to_data(r.app->acmatPtr(), 0, 0, &frame), 0);
    double cx = 0, cy = 0, radius = 0, angle = 0, perPixel = 0;
    int32_t fringes = 0;
    ASSERT_EQ(efi_find_field_circle(&frame, 0, 0.8726646259971648, 0.017453292519943295, 7.0, &cx, &cy, &radius), 0);
    ASSERT_EQ(efi_fringe_angle_count(&frame, &angle, &fringes, &perPixel), 0);
    dm_free_data(&frame);
    // The edges are found at their outer foot.
    EXPECT_NEAR(cx, fx, 1.5);
    EXPECT_NEAR(cy, fy, 1.5);
    EXPECT_NEAR(radius, fr + 1, 1.5);
    // The direction is the strongest bin of the field's spectrum: the carrier's within a bin of
    // the peak's distance from the centre (the field's width times the fringes per pixel).
    const double bins = 30.0 / W * 2 * fr;
    EXPECT_NEAR(angle * 180 / kSurfacePi, degrees, std::atan(1 / bins) * 180 / kSurfacePi);
    EXPECT_NEAR(perPixel, 30.0 / W, 0.03 * 30 / W);
    const std::string path = dir / "sphere.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    const int32_t head[2] = {W, H};
    put(f, head, 2);
    const double numbers[7] = {std::trunc(cx), std::trunc(cy), std::trunc(radius * radius), angle,
                               perPixel * 2 * radius / 30, g, double(stored.size())};
    put(f, numbers, 7);
    std::vector<double> coef(37, 0.0);
    std::copy(stored.begin(), stored.end(), coef.begin());
    put(f, coef.data(), coef.size());
    put(f, plain.data(), plain.size());
    put(f, corrected.data(), corrected.size());
    std::fclose(f);
    double worst = -1, largest = 0;
    long long compared = 0, outside = -1;
    const std::string numpy = run_python_cached(TS_MEASURE_REFERENCE, {"sphere", script_input(path)}).text();
    ASSERT_EQ(std::sscanf(numpy.c_str(), "%lf %lf %lld %lld", &worst, &largest, &compared, &outside), 4) << numpy;
    EXPECT_GT(compared, 2 * fr * fr) << "most of the field compared";
    EXPECT_GT(largest, 100) << "a correction of some size";
    EXPECT_GE(worst, 0);
    EXPECT_LT(worst, 3) << r.cap.text();
    std::printf("[ sphere   ] %g degrees: field (%.2f, %.2f) r %.2f, fringes at %.2f degrees, %.5f a pixel; removed "
                "up to %g counts, numpy's within %g over %lld points\n",
                degrees, cx, cy, radius, angle * 180 / kSurfacePi, perPixel, largest, worst, compared);
    EXPECT_EQ(outside, 0) << "the map ends with the field's circle";
  }
}

// A frame whose fringes lie on the other diagonal gives the correction no direction to follow:
// Measure reports 360 and the processing of that frame leaves it uncorrected with its surface
// still removed; a sphere whose file the start-up could not read refuses the measurement with 362.
TEST(SnapSphere, WhatTheCorrectionCannotFollowIsReported) {
  SnapRig r;
  dfAttr attr{};
  attr.intf_scale_factor = attr.obliquity_factor = 1;
  attr.wavelength_in = float(r.world.wavelength);
  r.store({0, 0, 0, 0, 0, 0, 200, 0, 0}, attr);
  r.field((r.W - 1) / 2.0, (r.H - 1) / 2.0, 0.3 * r.H);
  r.world.carrier_angle = -kSurfacePi / 4;
  set_cell(r.app, "P_REM_SURF_TYPE", 3);  // a plane
  int32_t message = -1;
  const std::vector<int32_t> plain = r.measure(0, &message);
  ASSERT_EQ(message, 0) << r.cap.text();
  r.measure(1, &message);
  EXPECT_EQ(message, 360);
  // The frame processed again as a loaded one is, with the correction asked for.
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  ASSERT_EQ(ap->snap_sub, 1);
  ASSERT_NE(ap->snap_sub_zernikes, nullptr) << "the sphere's record handed on";
  const windowInfo w{0, 0, int16_t(r.W), int16_t(r.H)};
  datamat cv, cn;
  dm_init_data(&cv);
  dm_init_data(&cn);
  int32_t uiErr = -1;
  EXPECT_EQ(r.app->processEFI(r.si, &w, r.app->acmatPtr(), &cv, &cn, nullptr, nullptr, &uiErr), 0);
  EXPECT_EQ(uiErr, 360);
  ASSERT_EQ(size_t(cn.size), plain.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), cn.matrix)) << "uncorrected, the plane removed as before";
  dm_free_data(&cv);
  dm_free_data(&cn);

  set_cell(r.app, "P_SNAP_FRINGE_TRANS_SPHERE", kSphereKey + 1);
  r.measure(1, &message);
  EXPECT_EQ(message, 362) << "no record read for that sphere";
}
