// The flatness gauge on its simulated instrument, for the tests that measure with it end to end:
// the camera split between the two faces of a plane-parallel part, the board's PIFOC playing the
// scan ramp, the DMIs counting the two gauge axes of the motion controller, all on one virtual
// clock; the gauge application made by its class and bound to the instrument with a lateral
// calibrator of its own. Included by one source of a program (the calibrator classes are defined
// here).
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app_build.h"
#include "applications/gauge/ftp_app.h"
#include "core/sys_info.h"
#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"
#include "hardware/interf_hw.h"
#include "instrument/acq_test_support.h"
#include "instrument/board_fixture.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/motion_sim.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/scan/scan_acquire.h"
#include "main/instrument_layers.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "sim/sim_world.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"
#include "test_data.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

// The lateral calibrator of the gauge's objective in use (magnification index 2).
class FtpTestCalCntrlr : public rt::Object {
  TS_OBJECT(FtpTestCalCntrlr)
 public:
  FtpTestCalCntrlr() = default;
  FtpTestCalCntrlr(const FtpTestCalCntrlr&) = delete;
  int32_t selectionIndex() { return index; }
  int32_t index = 2;
};
TS_CLASS(FtpTestCalCntrlr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("selectionIndex", selectionIndex));
class FtpTestCal : public rt::Object {
  TS_OBJECT(FtpTestCal)
 public:
  FtpTestCal() = default;
  FtpTestCal(const FtpTestCal&) = delete;
  double resolution() { return res; }
  double obliquity() { return obl; }
  double nominalMag() { return 1.7; }
  rt::Object* cntrlr() { return controller; }
  const char* selectionSTR() { return "1.7X Gauge"; }
  FtpTestCal* newContext() {
    ++contexts;
    return this;
  }
  rt::Object* controller = nullptr;
  int contexts = 0;
  double res = 0.005;  // millimetres a pixel: the world's pitch
  double obl = 1;
};
TS_CLASS(FtpTestCal, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("resolution", resolution),
         TS_OP("obliquity", obliquity), TS_OP("nominalMag", nominalMag), TS_OP("cntrlr", cntrlr),
         TS_OP("selectionSTR", selectionSTR), TS_OP("newContext", newContext));

namespace gauge_e2e {

inline SimClock* g_clock = nullptr;
inline double now() { return g_clock->now(); }
inline void sleep_for(int32_t ms) { g_clock->advance(ms / 1000.0); }

constexpr double kInch = 0.0254;
constexpr double kDmiScale = 2.0;  // the calibration's default
constexpr double kCountsPerInch = 25.4 / (kFtpDmiMmPerCount * kDmiScale);

struct GaugeE2eRig {
  Started acq{false, 20, 16};
  GeneratedRamps ramps{"--no-config"};
  Link link{7, 16, acq.sim.clock()};
  SimMotion motion;
  TempDir dir;
  CapturePrintf cap;
  sysInfo* si = acq.si;
  SimWorld& world = *acq.sim.world();
  sysPifoc pifoc{};
  FTPApp* app = nullptr;
  InterfHw* hw = nullptr;
  FtpTestCal* cal = rt::make<FtpTestCal>();
  FtpTestCalCntrlr* ctl = rt::make<FtpTestCalCntrlr>();
  int ramp = -1;
  bool ok = false;

  GaugeE2eRig() { set_up(); }
  ~GaugeE2eRig() {
    if (app) {
      app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
      app->instrHardware(nullptr);
      app->free();
    }
    if (hw) hw->free();
    cal->free();
    ctl->free();
    motion.attach_world(nullptr);
    if (mcInfo* mc = si->motionCtrlInfo) (void)mc_close(si, mc);
    mc_free_record(si);
    si_free_text(&si->motionConfig);
    si_free_text(&si->motionDevice);
    ftp_free_info(si);
    ac_vk_free_globals();
    rr_free_ramp_table(si);
    si->pifoc = nullptr;
    ftp_axis_position = nullptr;
    inst_reset_sequences();
    ftp_attach_sequences();
    userAbortFlag = 0;
  }

  void set_up() {
    ASSERT_EQ(acq.result, 0);
    ASSERT_NE(motion.handle, nullptr);
    g_clock = acq.sim.clock();
    const ScriptAnswer made = run_python_cached(
        TS_MAKE_RAMPS, {script_output(ramps.dir / "ramps"), "--serial 100001 --pifoc 12345 --rate 60 --no-config"});
    ASSERT_TRUE(made.ok()) << made.text();
    si->valid = 1;
    si->sysSerial = 100001;
    si->scanCal[0] = si->scanCal[1] = 1;
    link.board().world = &world;
    si->pifoc = &pifoc;
    pifoc.serial = 12345, pifoc.offset = 32768, pifoc.noGainCorrection = 1;
    ASSERT_EQ(rr_get_ramp_info(si), 0);
    si->rampIndex = -1;
    acqWindowSettings req{1, si->grab_skip, si->acqSubsample, {}};
    ASSERT_EQ(pl_set_acq_window(si, nullptr, &req, nullptr, nullptr), 0);
    ASSERT_EQ(pl_update_sysinfo(si, 0), 0);
    for (int k = 0; k < si->rampCount && ramp < 0; ++k) {
      const rampInfo& e = si->rampTable[k];
      if (e.hdr.rampType == 0 && std::fabs(e.hdr.cameraRate - 60) < 0.1 && e.points && e.hdr.polar == 'b') ramp = k;
    }
    ASSERT_GE(ramp, 0);
    const rampInfo& e = si->rampTable[ramp];
    // The drive counts of a frame over the ramp's whole rise: its points are whole counts, so a
    // span of a few frames (or one cut at a whole point short of them) misjudges the scan step by
    // a few tenths of a percent, and every height with it.
    const double per_frame = e.hdr.sampleClkFreq * 1000.0 / e.hdr.cameraRate;
    const int s0 = e.hdr.trigStartAddr, s1 = e.hdr.trigEndAddr - 1;
    const double counts = (double(e.points[s1]) - e.points[s0]) * per_frame / (s1 - s0);
    // The gauge scans a rising ramp top-down, as the profilers of its kind do.
    world.pifoc_m_per_count = -e.hdr.rampSlope * 1e-9 / counts;
    world.white_light = true;
    world.wl_mean = world.wavelength = 8 * e.hdr.rampSlope * 1e-9;  // a quarter fringe a frame
    world.wl_band = 250e-9;
    world.bits = 8, world.a = 120, world.b = 100, world.light = 1, world.noise = 0;
    world.pitch = 5e-6;
    // The gauge opens the camera's shutter fully (100): that is the world's full exposure.
    ASSERT_EQ(acq.sim.control("full_shutter", 100), 1);
    // The stage: the two gauge axes, and the two DMIs that read the arms' separation at half the
    // counts an inch, so that each DMI's reading is half the separation.
    motion.set_clock(now);
    inst_sleep_ms = sleep_for;
    inst_clock_sec = now;
    const std::string config = dir / "gauge.cfg";
    {
      std::ofstream out(config);
      for (char label : {'A', 'B'})
        out << "[axis " << label << "]\npitch = " << kCountsPerInch << "\nhomed = 1\nmin = -1\nmax = 7\n";
      for (char label : {'a', 'b'})
        out << "[axis " << label << "]\npitch = " << kCountsPerInch / 2 << "\ngap = 1\nhomed = 1\nmin = -1\nmax = 7\n";
      for (char label : {'P', 'R'}) out << "[axis " << label << "]\nhomed = 1\nmin = -5\nmax = 5\n";
    }
    si->motionConfig = si_strdup(config.c_str());
    si->motionDevice = si_strdup("TessarayX");
    si->zAxisCal = 1;
    ASSERT_EQ(mc_setup(si, 0), 0) << cap.text();
    motion.attach_world(&world);
    install_instrument_layers();
    si->instOn = 1;
    si->acqRunning = 0;
    si->splitFirst = int16_t(si->acqWidth / 2);
    si->handles[kSiTempPort] = kClosedHandle;
    ASSERT_EQ(ftp_alloc_info(si), 0);
    ftpInfo* f = si->ftp;
    f->logFile[0] = '\0';
    const std::string materials = dir / "FtpMaterials.txt";
    std::ofstream(materials) << "## Tessaray FTP Materials File - Format 1\n\"BK7\" 1.515000 0.000000 * 0 0 0 0\n";
    std::snprintf(f->materialsFile, sizeof f->materialsFile, "%s", materials.c_str());
    ASSERT_EQ(ftp_load_materials(si), 0) << cap.text();
    ASSERT_EQ(f->dmiScale, kDmiScale);
    f->magIndex = 2;
    f->cameraCount = 2;
    f->sys[2] = 0.25, f->sys[3] = 3.0;
    f->imageRot = 0.2;
    f->zeroGagePeriod = 0;
    app = dynamic_cast<FTPApp*>(build("FTPApp"));
    ASSERT_NE(app, nullptr);
    hw = InterfHw::withSysInfo(nullptr, si);
    app->instrHardware(hw);
    cal->controller = ctl;
    app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
    if (SelPC* mode = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_ACQUISITION_MODE"))) {
      mode->addKeyLabelSTR(2, "Scan")->addKeyLabelSTR(3, "Intens");
      mode->selectionKey(2);
    }
    // The scan's analysis "High" (the fringes' phase within the envelope), the plain discriminator.
    app->setFdaResSelections();
    for (auto [ident, key] : {std::pair{"P_FDA_RES", 1}, std::pair{"P_DISCR_MODE", 1}})
      if (auto* c = dynamic_cast<SelPC*>(app->valueCellWithIdent(ident))) {
        if (!c->hasKey(key)) c->addKeyLabelSTR(key, "High");
        c->selectionKey(key);
      }
    // The lengths offered follow the resolution, so the length comes after it.
    auto* length = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_SCAN_LENGTH"));
    ASSERT_NE(length, nullptr);
    length->clear();
    length->addKeyLabelSTR(ramp, " 20 um");
    length->selectionKey(ramp);
    number("P_WAVE_IN", world.wl_mean);
    number("P_BAND_IN", world.wl_band);
    number("P_MIN_MOD_PCT", 2);
    number("P_INTF_SF", 0.5);
    ok = true;
  }
  void number(const char* ident, double v) {
    if (auto* c = dynamic_cast<NumPC*>(app->valueCellWithIdent(ident))) c->number(v);
  }
  // Both gauge axes driven to their positions (inches) and waited for.
  void move_axes(double left, double right) {
    mcInfo* mc = si->motionCtrlInfo;
    ASSERT_EQ(mc_push_joystick(mc, 0), 0);
    EXPECT_EQ(mc_coordinate(mc, mc->A_axis, mc->B_axis, float(left), float(right)), 0);
    EXPECT_EQ(mc_wait_for_stop(mc, 8), 0);
    EXPECT_EQ(mc_pop_joystick(mc), 0);
  }
  // The setup chosen, with the measurement number that measures all it asks for.
  void choose_setup(int32_t setup) {
    dynamic_cast<SelPC*>(app->cellWithIdent("P_SETUP_TYPE"))->selectionKey(setup);
    app->setMeasNumberSelections();
    dynamic_cast<SelPC*>(app->cellWithIdent("P_MEAS_NUMBER"))->selectionKey(3);
  }
  std::string measure(int32_t setup) {
    choose_setup(setup);
    app->errorMessageSTR("");
    userAbortFlag = 0;
    app->execMeasure();
    return app->errorMessageSTR() ? app->errorMessageSTR() : "";
  }
};

// What numpy makes of a surface saved as a data file against the face drawn there.
struct Compared {
  double worst = -1, rms_diff = -1, scale = 0;
  long long valid = -1;
};

inline Compared compare(FTPApp* app, const datamat& surface, const SimWorld& world, const sysInfo* si, const TempDir& dir,
                 const char* name) {
  const std::string data = dir / (std::string(name) + ".dat"), truth = dir / (std::string(name) + ".bin");
  swinfo sw{};
  sw.type = 1;
  EXPECT_EQ(df_write_data_file(data.c_str(), &sw, app->dfattrPtr(), nullptr, &surface), 0);
  const windowInfo& w = surface.window;
  std::vector<double> h(size_t(w.width) * w.height);
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x)
      h[size_t(y) * w.width + x] = world.gauge_part_height(w.x + x, w.y + y, si->acqWidth, si->acqHeight);
  std::FILE* f = std::fopen(truth.c_str(), "wb");
  const int32_t head[2] = {w.width, w.height};
  std::fwrite(head, sizeof head, 1, f);
  std::fwrite(h.data(), sizeof(double), h.size(), f);
  std::fclose(f);
  Compared c;
  double pv = 0, rms = 0, lateral = 0;
  long long misplaced = 0;
  const ScriptAnswer numpy =
      run_python_cached(TS_MEASURE_E2E_REFERENCE, {script_input(data), script_input(truth), "--scale"});
  EXPECT_EQ(std::sscanf(numpy.out.c_str(), "%lf %lf %lf %lf %lld %lld %lf %lf", &c.worst, &c.rms_diff, &pv, &rms,
                        &c.valid, &misplaced, &lateral, &c.scale),
            8)
      << numpy.text();
  return c;
}

// The slope along x and y (height per pixel, metres) of the least-squares plane of a surface,
// from its valid points: the normal equations of h = a + b x + c y.
inline std::array<double, 2> plane_slopes(const datamat& m, double metresPerCount) {
  double n = 0, sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0;
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x) {
      const int32_t v = m.matrix[size_t(y) * m.window.width + x];
      if (v >= kNoData) continue;
      const double z = v * metresPerCount;
      n += 1, sx += x, sy += y, sz += z, sxx += double(x) * x, syy += double(y) * y, sxy += double(x) * y;
      sxz += x * z, syz += y * z;
    }
  // Centred sums.
  const double cxx = sxx - sx * sx / n, cyy = syy - sy * sy / n, cxy = sxy - sx * sy / n;
  const double cxz = sxz - sx * sz / n, cyz = syz - sy * sz / n;
  const double det = cxx * cyy - cxy * cxy;
  return {(cxz * cyy - cyz * cxy) / det, (cyz * cxx - cxz * cxy) / det};
}

// What a new user does: the zero gage as a script runs it, from its settings file of
// magnification 1.7 (size 35), with no part in the gauge, both halves seeing the reference in
// focus at the zero point; then the part in, resting on face A, each face brought into focus (the
// left axis at the reference's focus, the right axis the thickness back from it), and Measure with both sides at once (unless the
// caller presses it itself: then the setup is chosen and the measurement left to it).
inline void zero_gage_then_measure(GaugeE2eRig& r, bool measure = true) {
  ftpInfo* f = r.si->ftp;
  TempWorkingDir here;
  TempDir tmp;
  const char* savedTmp = std::getenv("TMPDIR");
  const std::string restoreTmp = savedTmp ? savedTmp : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  const int32_t savedInteractive = interactiveMode;
  interactiveMode = 0;
  r.si->lightType = 2;
  r.si->splitDir = 1;
  r.si->nomMags[2] = 1.7, r.si->sysMags[2] = 1.7;
  r.si->sysIndex = 0;
  si_free_text(&r.si->calFilePath);
  r.si->calFilePath = si_strdup((here.path() + "/cal.txt").c_str());
  f->zeroPtPos[0] = 1.0, f->zeroPtPos[1] = 1.2;  // taught
  f->zeroGageDone = 1;
  f->zeroGageValid[2] = 0;
  if (auto* file = dynamic_cast<StrPC*>(r.app->valueCellWithIdent("P_SYS_ERR_FILE"))) file->string("syserr.dat");
  dynamic_cast<SelPC*>(r.app->cellWithIdent("P_SETUP_TYPE"))->selectionKey(6);
  rt::CharString* saved = r.app->saveSettingsTo("ZeroGage35.set");
  ASSERT_EQ(saved, nullptr) << saved->str();
  constexpr double kZeroPoint = 5.90551;
  SimWorld::GaugePart& part = r.world.gauge_part;
  part.on = true;
  part.zero_left = part.zero_right = kZeroPoint;
  userAbortFlag = 0;
  rt::CharString* refused = r.app->execZeroGage();
  interactiveMode = savedInteractive;
  if (savedTmp) setenv("TMPDIR", restoreTmp.c_str(), 1);
  else unsetenv("TMPDIR");
  ASSERT_EQ(refused, nullptr) << refused->str() << r.cap.text();
  ASSERT_EQ(f->zeroGageValid[2], 1) << (r.app->errorMessageSTR() ? r.app->errorMessageSTR() : "") << r.app->errorNum()
                                     << r.cap.text();
  // The readings where the axes stopped, within a few millionths of an inch of the zero point.
  EXPECT_NEAR(f->leftZeroPtDmi[2], kZeroPoint, 1e-5);
  EXPECT_NEAR(f->rightZeroPtDmi[2], kZeroPoint, 1e-5);
  si_free_text(&r.si->calFilePath);

  // The part in, resting on face A: the left axis at the reference's focus, the right axis the
  // thickness back from it.
  part.part_in = true;
  part.thickness = 2.54e-3;
  part.tilt_x = 2e-4, part.tilt_y = -1e-4, part.wedge_x = 3e-4, part.wedge_y = -2e-4;
  part.radius_a = 0.8, part.radius_b = -1.2;
  r.move_axes(part.zero_left, part.zero_right + part.thickness / kInch);
  if (!measure) return r.choose_setup(6);
  ASSERT_EQ(r.measure(6), "") << r.cap.text();
}

}  // namespace gauge_e2e
