// The interferometer application's own lateral calibrator on the simulated CAN interferometer: a
// calibration target of round dots on a known pitch under the camera, which sees the part through
// the system magnification (one camera pixel spans the pixel size over the magnification of the
// part); the live fringes fetched with "Fringes", a line drawn between the first and the last dot
// of a row as scipy finds them in the picture and the length between them typed give the world's
// lateral pitch, within one pixel of the line's length, also after the encoded zoom moved.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/calibration/orvane_cal.h"
#include "app/engine/app2.h"
#include "cal_script.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/can/rqi_enc_zoom.h"
#include "instrument/can_rig.h"
#include "measure_e2e.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/platform/gp_event.h"

// A dependent of the calibrator: the "resolution" notices it hears.
class CalEar : public rt::Object {
  TS_OBJECT(CalEar)
 public:
  int heard = 0;
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    if (aspect == rt::Sel(rt::sel<"resolution">)) ++heard;
  }
};
TS_CLASS(CalEar, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

using namespace cal_script;

constexpr double kTargetPitch = 0.2e-3, kDotDiameter = 0.1e-3;  // metres on the part

// The CAN interferometer with the interferometer application as the program makes it, the
// calibrator it creates, given the instrument as a reset gives it, and a dot target under the
// camera on a flat part square to the beam, so that no fringe crosses it.
class OrvaneCalOnTheCanInterferometer : public ::testing::Test {
 protected:
  void SetUp() override {
    static const CalPrompts scripted{&scriptedLine, &scriptedNumber, &scriptedError};
    old = set_cal_prompts(&scripted);
    script = Script{};
    ASSERT_EQ(rig.result, 0) << cap.text();
    ASSERT_EQ(rig.use_mode(0), 0) << cap.text();
    // The CameraLink grabber the instrument's calibration names with its camera.
    rig.si->frameGrabberType = 8;
    app = rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App2>();
    ASSERT_NE(app, nullptr);
    hw = InterfHw::withSysInfo(nullptr, rig.si);
    app->instrHardware(hw);
    app->setInstrContext();
    ASSERT_NE(app->windows().calibrator, nullptr);
    ASSERT_TRUE(app->windows().calibrator->is<OrvaneCal>()) << app->windows().calibrator->isA()->name();
    cal = static_cast<OrvaneCal*>(app->windows().calibrator);
    ear = rt::make<CalEar>();
    cal->addDependent(ear);
    pixelMm = cal->getCameraInfo().pixelSize;
    ASSERT_GT(pixelMm, 0);
    SimWorld& world = rig.world;
    world.radius = 0, world.tilt_x = world.tilt_y = 0;
    world.dot_target.on = true;
    world.dot_target.pitch = kTargetPitch, world.dot_target.diameter = kDotDiameter;
    world.dot_target.x0 = 0.3 * kTargetPitch, world.dot_target.y0 = -0.2 * kTargetPitch;
  }
  void TearDown() override {
    if (ear) cal->removeDependent(ear), ear->free();
    if (app) app->instrHardware(nullptr), app->free();
    if (hw) hw->free();
    rqi_enc_zoom_free(rig.si);
    set_cal_prompts(&old);
  }
  // An encoded zoom node at magnification 2 whose calibration file gives 1, 2 and 4 at the
  // positions 1000, 2000 and 3000.
  void zoomNode() {
    sysInfo* si = rig.si;
    ASSERT_EQ(rqi_enc_zoom_create(si), 0);
    sysEncZoom* z = si->encZoom;
    z->config = 1, z->progLimLow = 1000, z->progLimHigh = 50000, z->wandLimLow = 500, z->wandLimHigh = 55000;
    const std::string zoomCal = dir / "ZoomCal.txt";
    std::ofstream(zoomCal) << "Zoom calibration\n1000 1.0\n2000 2.0\n3000 4.0\n";
    z->calFile = si_strdup(zoomCal.c_str());
    rig.can.set_node(64, 1, 0);
    rig.can.set<uint32_t>(64, 0x1018, 3, 0x00040003);
    rig.can.set<uint8_t>(64, 0x2001, 0, 0);
    rig.can.set<uint8_t>(64, 0x2002, 0, 3);
    rig.can.set<uint8_t>(64, 0x200F, 0, 3);
    rig.can.set<int32_t>(64, 0x6064, 0, 2000);
    rig.can.set<int32_t>(64, 0x60F4, 0, 0);
  }
  // The camera sees the part through the system magnification m: one camera pixel spans the
  // pixel size over m of it.
  void optics(double m) { rig.world.pitch = pixelMm * 1e-3 / m; }

  // The calibrator opened on the live fringes, a line drawn from the first to the last dot of the
  // picture's middle row as scipy finds them and the target's length between them typed; the
  // line's length in view pixels.
  double calibrateAcrossTheDots() {
    cal->prepareToOpen();
    OrvaneCalCntrlr* panel = cal->panel();
    EXPECT_NE(panel, nullptr);
    if (!panel) return 0;
    // What "Fringes" does (the panel starts with it pushed in).
    EXPECT_EQ(panel->userRequest(), 2);
    EXPECT_EQ(cal->getIntensityData(), 1) << cap.text();
    EXPECT_EQ(cal->canCalibrate(), 1);
    EXPECT_EQ(cal->currentDataType(), 2);
    const datamat* dm = cal->currentDatamatPtr();
    EXPECT_NE(dm, nullptr);
    if (!dm) return 0;
    const int w = dm->window.width, h = dm->window.height;
    // The dots of the picture: above halfway between ground and dot.
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int i = 0; i < w * h; ++i) lo = std::min(lo, dm->matrix[i]), hi = std::max(hi, dm->matrix[i]);
    EXPECT_GT(hi - lo, 100) << "the target shows";
    std::vector<int32_t> marks(size_t(w) * h);
    for (int i = 0; i < w * h; ++i) marks[size_t(i)] = dm->matrix[i] > (lo + hi) / 2 ? 1 : 0;
    std::ofstream(dir / "dots.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(marks.data()), std::streamsize(marks.size() * 4));
    const double pitchPx = kTargetPitch / rig.world.pitch;
    std::istringstream found(run_shell(std::string("/usr/bin/python3 ") + TS_DOT_GRID_REFERENCE + " " +
                                       (dir / "dots.raw") + " " + std::to_string(w) + " " + std::to_string(h) + " " +
                                       std::to_string(pitchPx)));
    int rows = 0, cols = 0;
    double spacing = 0;
    EXPECT_TRUE(found >> rows >> cols >> spacing) << found.str();
    EXPECT_GE(cols, 5);
    if (cols < 5) return 0;
    std::vector<std::pair<double, double>> dots(size_t(rows) * cols);
    for (auto& d : dots) found >> d.first >> d.second;
    const auto& first = dots[size_t(rows / 2) * cols];
    const auto& last = dots[size_t(rows / 2) * cols + cols - 1];
    const realPoint a = cal->cameraPixelToViewPixelCoord({float(first.first), float(first.second)});
    const realPoint b = cal->cameraPixelToViewPixelCoord({float(last.first), float(last.second)});
    script.from = pt_make(int16_t(std::lround(a.x)), int16_t(std::lround(a.y)));
    script.to = pt_make(int16_t(std::lround(b.x)), int16_t(std::lround(b.y)));
    script.numbers = {{(cols - 1) * kTargetPitch * 1e3, false}};
    // The press on the picture calibrates.
    cal->perform(rt::sel<"calibrate">);
    EXPECT_TRUE(script.errors.empty()) << script.errors.front();
    return std::hypot(double(pt_x(script.to) - pt_x(script.from)), double(pt_y(script.to) - pt_y(script.from)));
  }

  CalPrompts old{};
  CapturePrintf cap;
  TempDir dir;
  CanRig rig;
  App2* app = nullptr;
  InterfHw* hw = nullptr;
  OrvaneCal* cal = nullptr;
  CalEar* ear = nullptr;
  double pixelMm = 0;
};

TEST_F(OrvaneCalOnTheCanInterferometer, ALineBetweenTheTargetsDotsGivesTheWorldsLateralPitch) {
  EXPECT_EQ(cal->instrumentId(), rig.si->sysSerial);
  EXPECT_EQ(cal->aperture(), 0);
  EXPECT_EQ(cal->resolution(), 0.0f) << "the context cleared the aperture's calibration";
  optics(2.5);
  const double length = calibrateAcrossTheDots();
  ASSERT_GT(length, 100);
  EXPECT_EQ(ear->heard, 1);
  const double want = rig.world.pitch * 1e3;  // mm per camera pixel
  EXPECT_NEAR(cal->resolution(), want, want / length);
  EXPECT_NEAR(cal->magnification(), 2.5, 2.5 / length);
}

// The user's press on the calibrator's panel switches the aperture: the application's "Aperture:"
// shows it, and the ramp gain is that of the PZT the aperture drives; the cell set to the other
// aperture's name selects it. The rig's ramps (made by
// the ramp generator, default gain 2048 each) are all for the small aperture's drive, so the
// large one has none.
TEST_F(OrvaneCalOnTheCanInterferometer, TheOtherApertureShowsAndItsPztGivesTheRampGain) {
  ParamCell* aperture = app->valueCellWithIdent("P_APERTURE");
  auto* gain = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_RAMP_GAIN"));
  auto* scale = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_RAMP_SCALE"));
  ASSERT_TRUE(aperture && gain && scale);
  ASSERT_EQ(cal->aperture(), 0);
  const struct {
    const char* shown;
    int32_t mux;
    double gain;
  } presses[] = {{"Lg Aperture", 1, 0}, {"Sm Aperture", 0, 2048 * scale->number()}};
  for (const auto& p : presses) {
    cal->nextSelection();
    EXPECT_STREQ(aperture->perform(rt::sel<"string">).str(), p.shown);
    EXPECT_EQ(app->rampMux(), p.mux) << p.shown;
    EXPECT_DOUBLE_EQ(gain->number(), p.gain) << p.shown;
  }
  // A settings file that names the other aperture selects it on the calibrator.
  aperture->perform(rt::sel<"string:">, "Lg Aperture");
  EXPECT_EQ(cal->aperture(), 1);
  EXPECT_EQ(app->rampMux(), 1);
}

// The encoded zoom on node 64, its positions 1000, 2000 and 3000 the magnifications 1, 2 and 4,
// in front of an objective of 1.25: calibrated at zoom 2 and read at zoom 4, the resolution is
// half and is the world's pitch there; the zoom manager's report of the move refreshes the panel.
TEST_F(OrvaneCalOnTheCanInterferometer, CalibratedAtZoomTwoAndReadAtFourTheResolutionHalves) {
  sysInfo* si = rig.si;
  ASSERT_NO_FATAL_FAILURE(zoomNode());
  optics(1.25 * 2);
  const double length = calibrateAcrossTheDots();
  ASSERT_GT(length, 100);
  OrvaneCalCntrlr* panel = cal->panel();
  EXPECT_FLOAT_EQ(panel->getRqiEncZoomMagCal(), 2.0f) << "the zoom read when it was calibrated";
  const float atTwo = cal->resolution();
  EXPECT_NEAR(atTwo, rig.world.pitch * 1e3, rig.world.pitch * 1e3 / length);

  char msg[kEncZoomMsgBytes] = {};
  ASSERT_EQ(rqi_enc_zoom_set_mag(si, 4.0, msg), 0) << msg;
  optics(1.25 * 4);
  EXPECT_FLOAT_EQ(cal->resolution(), atTwo / 2);
  EXPECT_NEAR(cal->resolution(), rig.world.pitch * 1e3, rig.world.pitch * 1e3 / length);
  ASSERT_NE(app->getRqiEncZoomMgr(), nullptr);
  app->getRqiEncZoomMgr()->perform(rt::sel<"processInstrRqiZoomChangeEvent">);
  EXPECT_EQ(panel->valuesText().rfind(panel->resToDisplaySTR(atTwo / 2), 0), 0u) << panel->valuesText();
  EXPECT_EQ(ear->heard, 1);
}

// The encoded zoom's magnification as a measurement reads it from the manager, the calibration
// file's value at the node's position, before and after the zoom moved, goes into the data-file
// attributes of the acquisition.
TEST_F(OrvaneCalOnTheCanInterferometer, TheEncodedZoomsMagnificationIsRecordedWithTheData) {
  ASSERT_NO_FATAL_FAILURE(zoomNode());
  rt::Object* zoom = app->getRqiEncZoomMgr();
  ASSERT_NE(zoom, nullptr);
  for (const double mag : {2.0, 4.0}) {
    SCOPED_TRACE(mag);
    char msg[kEncZoomMsgBytes] = {};
    ASSERT_EQ(rqi_enc_zoom_set_mag(rig.si, mag, msg), 0) << msg;
    acqParms ap{};
    ASSERT_EQ(zoom->perform(rt::sel<"getRqiEncZoomCurMag:">, rt::Value::record(&ap.enc_zoom_mag, 0)).integer(), 0);
    EXPECT_DOUBLE_EQ(ap.enc_zoom_mag, mag);
    acParms ac{};
    dfAttr attr{};
    app->setDfAttrFromAcq(&attr, &ap, &ac, rig.si, 0);
    EXPECT_FLOAT_EQ(attr.enc_zoom, float(mag));
  }
}

// The encoded zoom's buttons on node 64 as a user presses them: the standard magnifications 0,
// 1.5 and 2 give two keys; the limits, a standard and a variable magnification move the node and
// the instrument's magnification follows; reading it at 8 leaves the variable cell alone; a
// locked zoom refuses a move with its message and the abort flag; an acquisition without a
// magnification clears the data's; the node's own move reaches the instrument's magnification
// through its event; a system without the zoom offers "None" and refuses with 566.
TEST_F(OrvaneCalOnTheCanInterferometer, TheZoomButtonsDriveTheEncodedZoom) {
  ASSERT_NO_FATAL_FAILURE(zoomNode());
  sysEncZoom* z = rig.si->encZoom;
  z->stdMags[0] = 0, z->stdMags[1] = 1.5, z->stdMags[2] = 2, z->stdMagCount = 3;
  rt::Object* zoom = app->getRqiEncZoomMgr();
  ASSERT_NE(zoom, nullptr);
  zoom->perform(rt::sel<"newInstrHardware">);
  auto* std = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_RQI_ENC_ZOOM_STD_MAG"));
  auto* var = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_RQI_ENC_ZOOM_VAR_MAG"));
  auto* instr = dynamic_cast<NumPC*>(app->valueCellWithIdent("A_RQI_ENC_ZOOM_INSTR_MAG"));
  auto* data = dynamic_cast<NumPC*>(app->valueCellWithIdent("A_RQI_ENC_ZOOM_DATA_MAG"));
  ASSERT_TRUE(std && var && instr && data);
  ASSERT_EQ(std->size(), 2);
  EXPECT_STREQ(std->labelAt(0), "1.500");
  EXPECT_STREQ(std->labelAt(1), "2.000");
  EXPECT_EQ(std->selectionKey(), 0);
  EXPECT_DOUBLE_EQ(instr->number(), 2.0) << "read when the hardware came";
  auto press = [&](const char* ident) {
    userAbortFlag = 0;
    app->errorNum(0);
    auto* b = dynamic_cast<ActPC*>(app->lookupCell((std::string("APP/B_RQI_ENC_ZOOM/") + ident).c_str()));
    ASSERT_NE(b, nullptr) << ident;
    b->actuate();
  };
  press("B_SET_RQI_ENC_ZOOM_MIN_MAG");
  EXPECT_EQ(le(rig.can.object(64, 0x6064, 0)), 1000u);
  EXPECT_DOUBLE_EQ(instr->number(), 1.0);
  press("B_SET_RQI_ENC_ZOOM_MAX_MAG");
  EXPECT_EQ(le(rig.can.object(64, 0x6064, 0)), 50000u);
  EXPECT_NEAR(instr->number(), 4.0 + 0.002 * 47000, 1e-9) << "the last segment extended";
  std->selectionKey(0);
  press("B_SET_RQI_ENC_ZOOM_STD_MAG");
  EXPECT_EQ(le(rig.can.object(64, 0x6064, 0)), 1500u);
  EXPECT_DOUBLE_EQ(instr->number(), 1.5);
  var->number(3);
  press("B_SET_RQI_ENC_ZOOM_VAR_MAG");
  EXPECT_EQ(le(rig.can.object(64, 0x6064, 0)), 2500u);
  EXPECT_DOUBLE_EQ(instr->number(), 3.0);
  rig.can.set<int32_t>(64, 0x6064, 0, 5000);  // magnification 8, beyond the cell's 6
  press("B_GET_RQI_ENC_ZOOM_VAR_MAG");
  EXPECT_DOUBLE_EQ(var->number(), 3.0);
  rig.can.set<int32_t>(64, 0x6064, 0, 1750);
  press("B_GET_RQI_ENC_ZOOM_VAR_MAG");
  EXPECT_DOUBLE_EQ(var->number(), 1.75);
  EXPECT_EQ(userAbortFlag, 0);
  // The variable cell takes 0.5 to 6 and nothing beyond (above 3000 counts the last segment
  // goes on at 0.002 a count).
  EXPECT_DOUBLE_EQ(var->minNumber(), 0.5);
  EXPECT_DOUBLE_EQ(var->maxNumber(), 6);
  const struct {
    int32_t position;
    double shown;
  } reads[] = {{4001, 1.75}, {4000, 6}, {1750, 1.75}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.position);
    rig.can.set<int32_t>(64, 0x6064, 0, r.position);
    press("B_GET_RQI_ENC_ZOOM_VAR_MAG");
    EXPECT_NEAR(var->number(), r.shown, 1e-9);
    EXPECT_EQ(userAbortFlag, 0);
  }

  press("B_LOCK_RQI_ENC_ZOOM");
  EXPECT_EQ(userAbortFlag, 0);
  var->number(4);
  press("B_SET_RQI_ENC_ZOOM_VAR_MAG");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_NE(app->errorNum(), 0);
  EXPECT_EQ(le(rig.can.object(64, 0x6064, 0)), 1750u) << "a locked zoom stays";
  press("B_UNLOCK_RQI_ENC_ZOOM");
  press("B_SET_RQI_ENC_ZOOM_VAR_MAG");
  EXPECT_EQ(userAbortFlag, 0);
  EXPECT_EQ(le(rig.can.object(64, 0x6064, 0)), 3000u);

  // The node moved by hand: its event (kind 41) reaches the manager through the application.
  rig.can.set<int32_t>(64, 0x6064, 0, 2250);
  gpEvent moved{};
  moved.type = kEvCan41;
  app->processInstrumentEvent(&moved);
  EXPECT_DOUBLE_EQ(instr->number(), 2.5);

  acqParms ap{};
  ap.enc_zoom_mag = 2.5;
  zoom->perform(rt::sel<"setAttrCellsFromAcqParms:">, rt::Value::record(&ap, 0));
  EXPECT_DOUBLE_EQ(data->number(), 2.5);
  ap.enc_zoom_mag = 0;
  zoom->perform(rt::sel<"setAttrCellsFromAcqParms:">, rt::Value::record(&ap, 0));
  EXPECT_EQ(data->dataValid(), 0);

  z->config = 0;
  zoom->perform(rt::sel<"newInstrHardware">);
  ASSERT_EQ(std->size(), 1);
  EXPECT_STREQ(std->labelAt(0), "None");
  press("B_SET_RQI_ENC_ZOOM_MIN_MAG");
  EXPECT_EQ(app->errorNum(), 566);
  EXPECT_EQ(userAbortFlag, 1);
  // No instrument at all: " There is no active instrument. ".
  app->instrHardware(nullptr);
  press("B_LOCK_RQI_ENC_ZOOM");
  EXPECT_EQ(app->errorNum(), 781);
  EXPECT_EQ(userAbortFlag, 1);
  app->instrHardware(hw);
  userAbortFlag = 0;
}

// The spherical distortion calibration on the simulated instrument's sphere: measured by the
// application's Measure with the part dark beyond column 400 (no data there), the phase map shown
// with "Data", a line drawn across it and the diameter and the sphere's radius typed; the record's
// centre is scipy's centre of mass of the map's valid points, its aperture and lateral resolution
// numpy's of the line and the typed values.
TEST(OrvaneCalOnTheSimulatedSphere, TheSphericalCalibrationOfAMeasuredSphere) {
  static const CalPrompts scripted{&scriptedLine, &scriptedNumber, &scriptedError};
  const CalPrompts old = set_cal_prompts(&scripted);
  script = Script{};
  CapturePrintf cap;
  TempDir dir;
  resetStartupOptions();
  userAbortFlag = 0;
  CanRig rig(false, 0, false, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(), bundled_instrument);
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  SimWorld& world = rig.world;
  set_surface_for_mode(world, 0);
  world.step_column = 400, world.step_reflectivity = 0;
  auto* app = rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App2>();
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  ASSERT_TRUE(app->windows().calibrator && app->windows().calibrator->is<OrvaneCal>());
  auto* cal = static_cast<OrvaneCal*>(app->windows().calibrator);
  InterfHw* hw = nullptr;
  MeasureCal* stub = nullptr;
  bind(app, rig.si, world.wavelength, &hw, &stub);
  app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
  app->setInstrContext();
  ASSERT_EQ(fg_set_live(rig.si, 1), 0);
  auto* measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
  ASSERT_NE(measure, nullptr);
  measure->press();
  ASSERT_TRUE(app->dataValid()) << app->errorNum() << " " << cap.text();

  cal->prepareToOpen();
  OrvaneCalCntrlr* panel = cal->panel();
  // What "Spherical" and "Data" do.
  panel->setSphericalRes();
  ASSERT_EQ(cal->getPhaseData(), 1);
  ASSERT_EQ(cal->currentDataType(), 3) << "the phase data shown";
  const datamat* dm = cal->currentDatamatPtr();
  ASSERT_NE(dm, nullptr);
  // The line: across the data, 300 camera pixels long.
  const realPoint a = cal->cameraPixelToViewPixelCoord({40, 200});
  const realPoint b = cal->cameraPixelToViewPixelCoord({340, 200});
  script.from = pt_make(int16_t(std::lround(a.x)), int16_t(std::lround(a.y)));
  script.to = pt_make(int16_t(std::lround(b.x)), int16_t(std::lround(b.y)));
  const int16_t z = cal->getViewInfo().zoomCode;
  const double linePx = std::hypot(double(pt_x(script.to) - pt_x(script.from)), double(pt_y(script.to) - pt_y(script.from)));
  const double D = z > 0 ? linePx / z : linePx * -z;
  script.numbers = {{3.0, false}, {12.5, false}};  // the diameter and the radius, mm
  cal->perform(rt::sel<"calibrate">);
  EXPECT_TRUE(script.errors.empty()) << script.errors.front();
  const sdcInfo& s = *cal->sdcCalibration();
  ASSERT_EQ(s.valid, 1);

  // scipy and numpy: the centre of mass of the valid points (plus the window's origin), the
  // aperture and the arc length per pixel.
  const int w = dm->window.width, h = dm->window.height;
  std::ofstream(dir / "map.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(dm->matrix), std::streamsize(size_t(w) * h * 4));
  char args[160];
  std::snprintf(args, sizeof args, " %d %d %d %d %.17g", w, h, dm->window.x, dm->window.y, D);
  std::istringstream want(run_shell(
      std::string("/usr/bin/python3 -c \"import sys, numpy as np; from scipy import ndimage\n"
                  "f, w, h, x0, y0, D = sys.argv[1], *map(int, sys.argv[2:6]), float(sys.argv[6])\n"
                  "m = np.fromfile(f, dtype='<i4').reshape(h, w) < 0x7FFFFFF8\n"
                  "cy, cx = ndimage.center_of_mass(m)\n"
                  "na = (0.003 / 2) / 0.0125\n"
                  "print('%.12f %.12f %.15f %.15e' % (cx + x0, cy + y0, na, 2 * 0.0125 * np.arcsin(na) / D))\" ") +
      (dir / "map.raw") + args));
  double cx = 0, cy = 0, na = 0, lat = 0;
  ASSERT_TRUE(want >> cx >> cy >> na >> lat) << want.str();
  EXPECT_LT(cx, 250) << "the dark columns moved the centre from the frame's middle";
  EXPECT_NEAR(s.centerPixX, cx, 1e-6);
  EXPECT_NEAR(s.centerPixY, cy, 1e-6);
  EXPECT_NEAR(s.diamPix, D, 1e-4);
  EXPECT_DOUBLE_EQ(s.diamM, 0.003);
  EXPECT_DOUBLE_EQ(s.radCrv, 0.0125);
  EXPECT_NEAR(s.na, na, 1e-15);
  EXPECT_NEAR(s.latRes, lat, lat * 1e-6);

  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  measure_unbind(app, hw, stub);
  resetStartupOptions();
  set_cal_prompts(&old);
}

}  // namespace
