// Measure in the two-surface application on the simulated wavelength-tuning
// instrument: the wave monitor on its serial port tunes the laser, the camera
// sees the test flat's cavity follow the tuning, and slot 0 holds the flat's
// surface once piston and tilt are removed.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/app_cell_values.h"
#include "applications/app_families.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "applications/multi_surface/pre_ext_wm_data_dc.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "cells/diagnostics/pt_trace_dc.h"
#include "core/fit/surface_remove.h"
#include "core/instrument_types.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/records.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/acq_parms.h"
#include "core/fs/config_dirs.h"
#include "instrument/frame_grabber.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/phase_acquisition/camera_pedestal.h"
#include "model/startup/startup_services.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/phase_acquisition/ext_ramp_grab.h"
#include "instrument/phase_acquisition/wm_acquire.h"
#include "instrument/ramps/wm_ramp_table.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wavemeter/awm.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "masks/point_f.h"
#include "app/masks/mask_editor.h"
#include "hardware/phase_context.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "kvl_instrument.h"
#include "kvl_scenes.h"
#include "phase_rig.h"
#include "runtime/class.h"
#include "sim/sim_wave_monitor.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "runtime/char_string.h"
#include "views/params/fname_pc.h"
#include "results/numeric/num_dc.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_window.h"

namespace kvl_measure_e2e_test {

namespace {

// The trace a pixel's cell shows against that pixel's value in each kept frame.
void kvl_expect_trace_of_frames(const fbmat &fb, const flt_pnt2_ary &shown, const PointF &at) {
  const std::vector<float> frames = frames_at(fb, int(at.x()), int(at.y()));
  ASSERT_EQ(frames.size(), size_t(fb.n_buckets)) << "the pixel lies in the kept frames";
  ASSERT_EQ(shown.count, fb.n_buckets);
  for (int b = 0; b < fb.n_buckets; ++b)
    EXPECT_EQ(shown.items[b].y, frames[size_t(b)]) << "bucket " << b;
}

// The points of slot 0 that hold data: camera column and row, the value (counts) and the world's
// surface height there (metres).
void kvl_slot_points(const KvlInstrument &k, std::vector<double> *xs, std::vector<double> *ys,
                     std::vector<double> *counts, std::vector<double> *heights) {
  const datamat &m = *k.app->cnmatPtr(0);
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x) {
      const int32_t v = m.matrix[size_t(y) * m.window.width + x];
      if (v == kNoData)
        continue;
      const int cx = m.window.x + x, cy = m.window.y + y;
      xs->push_back(cx), ys->push_back(cy), counts->push_back(v);
      heights->push_back(k.rig.world.surface_height(cx, cy, k.si->acqWidth, k.si->acqHeight));
    }
  ASSERT_GT(counts->size(), size_t(m.window.width) * m.window.height / 2) << "most of the field measured";
}

// Slot 0 in heights (counts of 1/5215 radian of the round-trip phase 4 pi h / lambda) and the
// world's surface at the same points, piston and tilt removed from both by least squares (metres).
void kvl_detilted_slot(const KvlInstrument &k, std::vector<double> *got, std::vector<double> *truth) {
  const double metresPerCount = k.rig.world.wavelength / (4 * M_PI * 32768 / (2 * M_PI));
  std::vector<double> xs, ys;
  kvl_slot_points(k, &xs, &ys, got, truth);
  for (double &v : *got)
    v *= metresPerCount;
  kvl_detilt(xs, ys, *got);
  kvl_detilt(xs, ys, *truth);
}

}  // namespace

TEST(KvlMeasureE2e, SlotZeroIsTheTestFlat) {
  // Each way of measuring the same flat: one scan, the sign inverted, three
  // scans averaged, an instrument that inverts its data, alone and with the sign, and one whose
  // two inversions (the general and the multi-surface one) cancel.
  struct Case {
    const char *name;
    int32_t sign;
    int32_t averages;
    int32_t keep;  // the acquisition-data cell's keep switch
    uint8_t invert = 0;       // the system's data inversion ("InvertData")
    uint8_t ftpsiInvert = 0;  // and the multi-surface one ("FtpsiInvertData"), which it reverses
  } cases[] = {{"one scan", 0, 1, 1},      {"inverted", 1, 1, 1}, {"three averaged", 0, 3, 1}, {"frames let go", 0, 1, 0},
               {"an inverting instrument", 0, 1, 1, 1}, {"inverted on an inverting instrument", 1, 1, 1, 1},
               {"a multi-surface inverting instrument", 0, 1, 1, 0, 1},
               {"both inversions of the instrument", 0, 1, 1, 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    constexpr double kCavity = 0.1;
    KvlInstrument k(kCavity);
    ASSERT_NE(k.app, nullptr);
    if (auto *sign =
            dynamic_cast<SelPC *>(k.app->valueCellWithIdent("P_DATA_SIGN")))
      sign->selectionKey(c.sign);
    auto *avgs =
        dynamic_cast<NumPC *>(k.app->valueCellWithIdent("P_PHASE_AVG_CNT"));
    ASSERT_NE(avgs, nullptr);
    avgs->number(c.averages);
    // A flat of 50 nm power at the edge of the field (radius 6.4 m over 0.8
    // mm), tilted.
    k.rig.world.radius = 6.4;
    // The application opens the shutter 100 times the rig's default: the light
    // is scaled down to match.
    k.rig.world.a = 12, k.rig.world.b = 8;
    auto *chirp = dynamic_cast<BoolPC *>(
        k.app->lookupCell("APP/P_CAPTURE/P_FTPSI_CLS/P_CAL_SCAN_CHIRP"));
    if (chirp)
      chirp->state(0);
    // No camera calibration has written a pedestal for this camera: the scan
    // goes uncorrected.
    auto *intens = dynamic_cast<BoolPC *>(
        k.app->lookupCell("APP/P_CAPTURE/P_INTENS_CORRECTION"));
    ASSERT_NE(intens, nullptr);
    intens->state(0);
    auto *mode = dynamic_cast<SelPC *>(
        k.app->lookupCell("APP/P_CAPTURE/P_ACQUISITION_MODE"));
    ASSERT_NE(mode, nullptr);
    mode->selectionKey(7);
    ASSERT_EQ(mode->selectionKey(), 7);
    k.app->cavMgr()->set2SCavLenInUnits(kCavity * 1000, 19);
    // The board plays the scan the application works out for this cavity (32
    // buckets over 6 GHz).
    constexpr int32_t kBuckets = 32;
    k.board.buckets = kBuckets;
    k.board.step_hz = 5.99585e9 / (kBuckets - 1);
    k.board.ramp_polls = kvl_polls_until_end(kBuckets, k.board.fg_offset);
    // The rig's board is a profiler's, whose self test refuses a tuning system:
    // measured quietly, as a script does, the self test is left out.
    auto* data = dynamic_cast<PreExtWmDataDC*>(k.app->getAcqPreExtDataDC());
    ASSERT_NE(data, nullptr);
    auto* keep = dynamic_cast<BoolPC*>(k.app->lookupCell("APP/D_WM_PRE_EXTRACT_DATA/P_KEEP_WM_ACQ_DIAG_DATA"));
    ASSERT_NE(keep, nullptr);
    keep->state(c.keep);
    // The monitor's raw sensor readings are taken along when the cell asks for them.
    const bool sensors = c.averages == 1 && c.keep;
    auto* storeSensors = dynamic_cast<BoolPC*>(k.app->lookupCell("APP/D_WM_PRE_EXTRACT_DATA/P_STORE_WM_ACQ_DIAG_SENSORS"));
    ASSERT_NE(storeSensors, nullptr);
    storeSensors->state(sensors ? 1 : 0);
    k.board.status_flags |= 0x40000000u;
    k.board.sensors = {{{1, 2, 0, 40000}}, {{5, 6, 0, 7}}};
    data->acqDataFilename()->assignSTR("earlier.ftpsi");
    auto *tstCell = dynamic_cast<PtTraceDC *>(
        k.app->lookupCell("APP/D_TEST_PIX_HIST_TRACE"));
    ASSERT_NE(tstCell, nullptr);
    rt::Object *window = rt::make<rt::Object>();
    tstCell->rt::Object::addDependent(window);
    k.mark_centre();
    App2::quietFlag = 1;
    k.si->rampIndex = -1;
    k.si->invertData = c.invert;
    k.si->ftpsiInvertData = c.ftpsiInvert;
    k.app->measure();
    App2::quietFlag = 0;
    EXPECT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n"
                                << k.cap.text() << "\n"
                                << k.board.commands.size();
    ASSERT_EQ(k.app->cnMatValid(0), 1);
    // The scan's frames stay for the acquisition-data cell when it keeps them, and the name of a
    // file it loaded no longer describes them.
    auto* store = static_cast<PreExtWmDataMgr*>(k.app->getAcqPreExtDataMgr());
    EXPECT_EQ(store->isFbMatValid(), c.keep);
    if (c.keep) {
      EXPECT_EQ(store->getFbMatRef()->n_buckets, kBuckets);
      // The saved file's attributes, read outside, give the wavelength of the first scan, the
      // one the maps are in, however many scans were averaged.
      TempDir saved;
      const std::string file = saved / "scan.ftpsi";
      rt::CharString* refused = store->saveAcqDataTo(file.c_str());
      ASSERT_EQ(refused, nullptr) << refused->str();
      const std::string read = "\n" + run_shell("/usr/bin/python3 " + std::string(TS_TOOLS_DIR) +
                                                "/wm_acq_data_file.py attr " + file);
      auto field = [&read](const std::string& name) {
        const size_t at = read.find("\n" + name + " ");
        return at == std::string::npos ? -1.0 : std::atof(read.c_str() + at + name.size() + 2);
      };
      EXPECT_EQ(field("frames"), kBuckets) << read;
      const double finalWave = field("final_wavelength");
      EXPECT_NEAR(finalWave, k.rig.world.wavelength, 1e-4 * k.rig.world.wavelength) << read;
      EXPECT_NEAR(finalWave, k.app->wavelengthIn(), 1e-6 * k.rig.world.wavelength) << read;
    }
    EXPECT_STREQ(data->acqDataFilename()->str(), "");
    ASSERT_EQ(store->isWmSensorsValid(), sensors ? 1 : 0);
    if (sensors) {
      ASSERT_EQ(store->getWmSensors()->count, 2);
      EXPECT_EQ(uint16_t(store->getWmSensors()->items[0].ch[3]), 40000);
      EXPECT_EQ(store->getWmSensors()->items[1].ch[1], 6);
    }
    data->requestPhasePFInfo();
    ASSERT_EQ(data->phasePFInfoValid(), 1);
    EXPECT_EQ(static_cast<CurveCltn*>(data->phasePFInfoCltn())->at(0).count, store->getPhasePF()->count);
    // The test calibration pixel's trace over every bucket of the scan.
    EXPECT_EQ(k.app->tstPixTraceInfoValid(nullptr), 1);
    EXPECT_EQ(static_cast<dbl_ary *>(k.app->tstPixTraceInfoPtr())->count,
              kBuckets);
    // Its cell, open in a window, shows that pixel's value in each of the scan's frames.
    EXPECT_EQ(tstCell->dataValid(), 1);
    auto *shown = static_cast<flt_pnt2_ary *>(tstCell->getTraceInfoAt(0));
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->count, kBuckets);
    auto *at = dynamic_cast<PointF *>(tstCell->getTraceCoordAt(0));
    ASSERT_NE(at, nullptr);
    if (c.keep)
      kvl_expect_trace_of_frames(*store->getFbMatRef(), *shown, *at);
    tstCell->rt::Object::removeDependent(window);
    window->free();

    // Slot 0 against the world's surface.
    const double metresPerCount = k.rig.world.wavelength / (4 * M_PI * 32768 / (2 * M_PI));
    std::vector<double> got, truth;
    kvl_detilted_slot(k, &got, &truth);
    ASSERT_FALSE(got.empty());
    double worst = 0, peak = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      worst =
          std::max(worst, std::fabs(got[i] - ((c.sign != 0) != ((c.invert != 0) != (c.ftpsiInvert != 0)) ? -truth[i]
                                                                                                       : truth[i])));
      peak = std::max(peak, std::fabs(truth[i]));
    }
    EXPECT_GT(peak, 20e-9) << "the flat's power is there to be measured";
    // The rendering is noise free: a few counts of rounding (one count is
    // lambda / (4 pi 5215)).
    EXPECT_LT(worst, 10 * metresPerCount) << worst;

    // The surface map's figures are those of slot 0 without its piston and
    // tilt, as a window, report or script asks for them.
    double lo = got[0], hi = got[0], sq = 0;
    for (double z : got)
      lo = std::min(lo, z), hi = std::max(hi, z), sq += z * z;
    auto *pv = dynamic_cast<NumDC *>(
        k.app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_PV_ATTR/D_PV"));
    auto *rms = dynamic_cast<NumDC *>(
        k.app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_RMS"));
    ASSERT_NE(pv, nullptr);
    ASSERT_NE(rms, nullptr);
    pv->requestData();
    rms->requestData();
    // Heights are in units of the wavelength the scan was tuned to.
    EXPECT_NEAR(k.app->wavelengthIn(), k.rig.world.wavelength,
                1e-4 * k.rig.world.wavelength);
    constexpr int32_t kNanometres = 22;
    EXPECT_NEAR(pv->numberInUnits(kNanometres) * 1e-9, hi - lo,
                2 * metresPerCount);
    EXPECT_NEAR(rms->numberInUnits(kNanometres) * 1e-9,
                std::sqrt(sq / double(got.size())), metresPerCount);
  }
}

// A scan the board spoils (its laser hops a mode) fails the measurement: reported, the abort flag
// set, no map, and live video running again as it was found.
TEST(KvlMeasureE2e, AFailedScanGivesBackLiveVideoAndLeavesNoMap) {
  constexpr double kCavity = 0.1;
  KvlInstrument k(kCavity);
  ASSERT_NE(k.app, nullptr);
  auto* mode = dynamic_cast<SelPC*>(k.app->lookupCell("APP/P_CAPTURE/P_ACQUISITION_MODE"));
  ASSERT_NE(mode, nullptr);
  mode->selectionKey(7);
  if (auto* chirp = dynamic_cast<BoolPC*>(k.app->lookupCell("APP/P_CAPTURE/P_FTPSI_CLS/P_CAL_SCAN_CHIRP")))
    chirp->state(0);
  if (auto* intens = dynamic_cast<BoolPC*>(k.app->lookupCell("APP/P_CAPTURE/P_INTENS_CORRECTION")))
    intens->state(0);
  k.app->cavMgr()->set2SCavLenInUnits(kCavity * 1000, 19);
  k.board.buckets = 32;
  k.board.step_hz = 5.99585e9 / 31;
  k.board.ramp_polls = kvl_polls_until_end(32, k.board.fg_offset);
  k.board.mode_hop = true;
  ASSERT_EQ(fg_set_live(k.si, 1), 0);
  k.mark_centre();
  App2::quietFlag = 1;
  k.app->measure();
  App2::quietFlag = 0;
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_NE(k.app->errorNum(), 0);
  EXPECT_EQ(k.app->cnMatValid(0), 0);
  EXPECT_EQ(k.si->acqRunning, 1) << "live video again";
  EXPECT_EQ(static_cast<acqParms*>(k.app->acqParmsPtr())->valid, 0);
  ASSERT_EQ(fg_set_live(k.si, 0), 0);
}

// An acquisition mask that cannot serve stops the measurement before any
// frame: an empty one with 363, one the mask editor made for another camera
// than the measurement's with 718. Either is reported once with the abort flag
// set; live video runs again, the light is as it was, no map is made and the
// phase context is told again.
TEST(KvlMeasureE2e, AnAcquisitionMaskThatCannotServeStopsTheMeasurement) {
  const struct {
    const char *name;
    bool otherCamera;
    int32_t message;
  } cases[] = {{"empty", false, 363}, {"another camera", true, 718}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    constexpr double kCavity = 0.1;
    KvlInstrument k(kCavity);
    ASSERT_NE(k.app, nullptr);
    if (auto *chirp = dynamic_cast<BoolPC *>(k.app->lookupCell("APP/P_CAPTURE/P_FTPSI_CLS/P_CAL_SCAN_CHIRP")))
      chirp->state(0);
    if (auto *mode = dynamic_cast<SelPC *>(k.app->lookupCell("APP/P_CAPTURE/P_ACQUISITION_MODE")))
      mode->selectionKey(7);
    k.app->cavMgr()->set2SCavLenInUnits(kCavity * 1000, 19);
    k.mark_centre();
    auto *editor = dynamic_cast<MaskEditor *>(k.app->windows().maskEditor);
    ASSERT_NE(editor, nullptr);
    // The editor made its masks for a wider camera than the one measuring.
    if (c.otherCamera) {
      k.app->camera().width += 64;
      editor->newContext();
      k.app->setInstrCameraParams();
    }
    // Nothing drawn: all of the camera, or (excluding) none of it.
    if (!c.otherCamera)
      editor->dfltCursorExclude();
    editor->defineAcqMask();
    ASSERT_NE(editor->acquisitionMask(), nullptr);
    EXPECT_EQ(editor->acquisitionMask()->window.width, k.app->camera().width + (c.otherCamera ? 64 : 0));
    ASSERT_EQ(fg_set_live(k.si, 1), 0);
    const uint16_t light = inst_current_camera(k.si)->light_level;
    const int32_t errors = k.app->errorCount();
    const size_t sent = k.board.commands.size();
    App2::quietFlag = 1;
    k.app->measure();
    App2::quietFlag = 0;
    EXPECT_EQ(k.app->errorNum(), c.message) << k.cap.text();
    EXPECT_EQ(k.app->errorCount(), errors + 1) << "reported once";
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(k.app->cnMatValid(0), 0);
    EXPECT_EQ(k.si->acqRunning, 1) << "live video again";
    EXPECT_EQ(inst_current_camera(k.si)->light_level, light);
    for (size_t i = sent; i < k.board.commands.size(); ++i)
      EXPECT_EQ(k.board.commands[i], "MS?") << "only the monitor's status is asked";
    auto *context = dynamic_cast<PhaseContext *>(k.app->units().phaseContext(1));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->notify(), 1);
    ASSERT_EQ(fg_set_live(k.si, 0), 0);
  }
}

namespace {

// The cells a measurement of the flat is made with, live or replayed.
void kvl_flat_settings(App *app) {
  if (auto *chirp = dynamic_cast<BoolPC *>(
          app->lookupCell("APP/P_CAPTURE/P_FTPSI_CLS/P_CAL_SCAN_CHIRP")))
    chirp->state(0);
  if (auto *intens = dynamic_cast<BoolPC *>(
          app->lookupCell("APP/P_CAPTURE/P_INTENS_CORRECTION")))
    intens->state(0);
  if (auto *mode = dynamic_cast<SelPC *>(
          app->lookupCell("APP/P_CAPTURE/P_ACQUISITION_MODE")))
    mode->selectionKey(7);
}

// The 100 mm cavity of the flat of 50 nm power, the light scaled down as by the application's
// shutter, and the board playing the scan the application works out for it (32 buckets over
// 6 GHz).
void kvl_flat_rig(KvlInstrument &k) {
  k.rig.world.radius = 6.4;
  k.rig.world.a = 12, k.rig.world.b = 8;
  kvl_flat_settings(k.app);
  k.app->cavMgr()->set2SCavLenInUnits(100, 19);
  k.board.buckets = 32;
  k.board.step_hz = 5.99585e9 / 31;
  k.board.ramp_polls = kvl_polls_until_end(32, k.board.fg_offset);
}

std::vector<int32_t> kvl_slot_values(App *app, windowInfo *w) {
  const datamat &m = *app->cnmatPtr(0);
  *w = m.window;
  return m.matrix ? std::vector<int32_t>(m.matrix, m.matrix + size_t(m.window.width) * m.window.height)
                  : std::vector<int32_t>();
}

} // namespace

// A scan saved from its store after a live measurement, loaded into a new
// application without an instrument and replayed, gives the live map again,
// count for count, also when the instrument inverted its data; a store without
// a scan in it is refused with the serial number left as it was.
TEST(KvlMeasureE2e, AReplayedScanGivesTheLiveMap) {
  const struct {
    uint8_t invert, ftpsiInvert;
    const char* name;
  } instruments[] = {{0, 0, "a plain instrument"}, {1, 0, "an inverting instrument"},
                     {0, 1, "a multi-surface inverting instrument"}};
  for (const auto& [invert, ftpsiInvert, name] : instruments) {
    SCOPED_TRACE(name);
    constexpr double kCavity = 0.1;
    TempDir dir;
    const std::string path = dir.path() + "/flat.acq";
    windowInfo liveWindow{};
    std::vector<int32_t> live;
    std::vector<double> liveTrace;  // the test calibration pixel's
    {
      KvlInstrument k(kCavity);
      ASSERT_NE(k.app, nullptr);
      kvl_flat_rig(k);
      k.mark_centre();
      App2::quietFlag = 1;
      k.si->rampIndex = -1;
      k.si->invertData = invert;
      k.si->ftpsiInvertData = ftpsiInvert;
      k.app->measure();
      App2::quietFlag = 0;
      ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum();
      live = kvl_slot_values(k.app, &liveWindow);
      ASSERT_FALSE(live.empty());
      const auto *trace = static_cast<dbl_ary *>(k.app->tstPixTraceInfoPtr());
      liveTrace.assign(trace->items, trace->items + trace->count);
      auto *store = dynamic_cast<PreExtWmDataMgr *>(k.app->getAcqPreExtDataMgr());
      ASSERT_NE(store, nullptr);
      rt::CharString *failed = store->saveAcqDataTo(path.c_str());
      ASSERT_EQ(failed, nullptr) << failed->str();
    }

    App *made = rt::class_named("KVLTwoSurfApp")->perform(rt::sel<"new">).as<App>();
    auto *app = dynamic_cast<KVLTwoSurfApp *>(made);
    ASSERT_NE(app, nullptr);
    kvl_flat_settings(app);
    auto *store = dynamic_cast<PreExtWmDataMgr *>(app->getAcqPreExtDataMgr());
    ASSERT_NE(store, nullptr);
    // Loaded as the acquisition-data cell's Load does.
    auto *data = dynamic_cast<PreExtWmDataDC *>(app->getAcqPreExtDataDC());
    ASSERT_NE(data, nullptr);
    rt::CharString *failed = data->loadAcqDataFrom(path.c_str());
    ASSERT_EQ(failed, nullptr) << failed->str();
    kvl_mark_centre(app);
    // Whatever "Data File:" showed before, the replay names the file replayed.
    app_cells::setText(app, "A_DATA_FILE", "other.dat");
    // The calibration pixel's trace open in a window shows the live scan's again.
    auto *tstCell = dynamic_cast<PtTraceDC *>(app->lookupCell("APP/D_TEST_PIX_HIST_TRACE"));
    ASSERT_NE(tstCell, nullptr);
    rt::Object *window = rt::make<rt::Object>();
    tstCell->rt::Object::addDependent(window);
    App2::quietFlag = 1;
    userAbortFlag = 0;
    app->execProcessWMD(store, 0);
    EXPECT_EQ(userAbortFlag, 0) << app->errorNum();
    ASSERT_EQ(liveTrace.size(), 32u);
    auto *shown = static_cast<flt_pnt2_ary *>(tstCell->getTraceInfoAt(0));
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(size_t(shown->count), liveTrace.size());
    for (size_t b = 0; b < liveTrace.size(); ++b)
      EXPECT_EQ(shown->items[b].y, float(liveTrace[b])) << "bucket " << b;
    tstCell->rt::Object::removeDependent(window);
    window->free();
    windowInfo w{};
    const std::vector<int32_t> replayed = kvl_slot_values(app, &w);
    EXPECT_EQ(app->cnMatValid(0), 1);
    EXPECT_EQ(w.x, liveWindow.x);
    EXPECT_EQ(w.y, liveWindow.y);
    EXPECT_EQ(w.width, liveWindow.width);
    EXPECT_EQ(w.height, liveWindow.height);
    EXPECT_TRUE(replayed == live) << "the replayed map differs from the live one";
    EXPECT_EQ(app->cameraState().context, 1) << "the camera is the stored scan's";
    EXPECT_EQ(app_cells::textOf(app, "A_DATA_FILE"), "flat.acq") << "the file replayed";
    // The intensity map alone from the same frames names the file too.
    app_cells::setText(app, "A_DATA_FILE", "other.dat");
    app->execWmdToIntens(store, 0);
    EXPECT_EQ(userAbortFlag, 0) << app->errorNum();
    EXPECT_EQ(app_cells::textOf(app, "A_DATA_FILE"), "flat.acq");

    // An emptied store: refused before anything is analysed, the serial number
    // kept.
    auto *serial = dynamic_cast<SerNumPC *>(app->valueCellWithIdent("P_PART_SER_NUM"));
    ASSERT_NE(serial, nullptr);
    serial->string("SN-7");
    serial->mode(1);
    store->freeAllData();
    userAbortFlag = 0;
    app->execProcessWMD(store, 0);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->errorNum(), 650);
    EXPECT_STREQ(serial->string(), "SN-7");
    App2::quietFlag = 0;
    userAbortFlag = 0;
    made->free();
  }
}

namespace {

// The cavity-length scan's rig: the board's quadratic ramp over 80 buckets
// and the monitor's 150 GHz, the light scaled down as by the application's
// shutter (unless bright), a light-level control over counts 0..range and no
// automatic gain.
void kvl_cls_rig(KvlInstrument &k, uint16_t range, bool bright = false) {
  k.si->camera_rate = 30;
  if (!bright)
    k.rig.world.a = 12, k.rig.world.b = 8;
  constexpr int32_t n = 80;
  k.board.buckets = n;
  k.board.quad_hz = 150e9 / double((n - 1) * (n - 1));
  k.board.ramp_polls = kvl_polls_until_end(n, k.board.fg_offset);
  for (sysLlcSet &llc : k.si->llc)
    llc.rangeLow = 0, llc.rangeHigh = range;
  if (auto *agc = dynamic_cast<BoolPC *>(k.app->valueCellWithIdent("P_AGC")))
    agc->state(0);
}

}  // namespace

// The cavity-length scan of a 20 mm cavity from its button's operation: the
// board's quadratic ramp over its 80 buckets, the test marker's window, and
// "2S Cav Length:" within one frequency bin of the cavity (4 / 6000 of the
// monitor OPD's unit). Before a measurement in "Intens" it does nothing.
TEST(KvlMeasureE2e, TheCavityLengthScanMeasuresATwoSurfaceCavity) {
  constexpr double kCavity = 0.02;
  KvlInstrument k(kCavity);
  ASSERT_NE(k.app, nullptr);
  kvl_cls_rig(k, 255);
  // The light is already at the scan's default level (80.392 % is level 50).
  inst_current_camera(k.si)->light_level = 50;
  k.mark_centre();
  auto *length = dynamic_cast<NumPC *>(k.app->valueCellWithIdent("P_FTPSI_INTF_CAV_LEN"));
  ASSERT_NE(length, nullptr);
  auto *mode = dynamic_cast<SelPC *>(k.app->lookupCell("APP/P_CAPTURE/P_ACQUISITION_MODE"));
  ASSERT_NE(mode, nullptr);

  // Quietly, as Measure is made here: the rig's self test refuses a tuning
  // system.
  App2::quietFlag = 1;
  mode->selectionKey(3);
  ASSERT_EQ(mode->selectionKey(), 3);
  const size_t sent = k.board.commands.size();
  EXPECT_EQ(k.app->execChirpCLS(nullptr, 1), 0);
  EXPECT_EQ(k.board.commands.size(), sent) << "no scan before an intensity measurement";
  mode->selectionKey(7);
  EXPECT_EQ(k.app->execChirpCLS(nullptr, 0), 0) << k.cap.text();
  App2::quietFlag = 0;
  constexpr int32_t kMetres = 15;
  EXPECT_NEAR(length->numberInUnits(kMetres), kCavity, 4.0 / 6000) << k.cap.text();
}

// A camera calibration nobody confirmed (no one to ask whether the camera is
// dark) keeps the bad-pixel and pedestal files it replaces as ".bak" copies
// and says so in the log.
TEST(KvlMeasureE2e, AnUnconfirmedCameraCalibrationKeepsTheFilesItReplaces) {
  KvlInstrument k(0.1);
  ASSERT_NE(k.app, nullptr);
  TempDir dir;
  setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
  tb_reset_config_dirs();
  k.si->board_type = kBoardTarn;
  k.si->sysSerial = 4711;
  k.rig.world.light = 0;
  char bad[kCbPathBytes] = {}, ped[kCpPathBytes] = {};
  ASSERT_EQ(gen_bad_pix_filename(nullptr, nullptr, bad, k.si), 0);
  ASSERT_EQ(gen_cam_ped_filename(nullptr, nullptr, ped, k.si), 0);
  for (const char *path : {bad, ped}) {
    FILE *f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fputs("the earlier calibration", f);
    std::fclose(f);
  }
  const int32_t saved = interactiveMode;
  interactiveMode = 0;
  // The copies are made before the first dark frame, whatever this rig's
  // profiler camera makes of the calibration itself.
  if (rt::CharString *refused = k.app->execCameraCal(0))
    refused->free();
  interactiveMode = saved;
  for (const char *path : {bad, ped}) {
    SCOPED_TRACE(path);
    std::ifstream kept(std::string(path) + ".bak");
    std::string text((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(text, "the earlier calibration");
  }
  EXPECT_NE(k.cap.text().find("Camera calibration running unconfirmed"), std::string::npos);
  unsetenv("TB_CONFIG_DIR");
  tb_reset_config_dirs();
}

// The cavity-length scan's ways out, each with its message: the length stays
// as it was, the user's light and live video come back, and a refusal before
// the instrument is checked sends the monitor nothing.
TEST(KvlMeasureE2e, EveryWayOutOfTheCavityLengthScanLeavesTheLengthAndTheLight) {
  const struct {
    const char *name;
    int hardware;  // 0 none, 1 a plain object, 2 the instrument
    bool calibrated, marker, bright;
    int32_t message;
  } cases[] = {
      {"no instrument", 0, true, true, false, 781},
      {"not an interferometer", 1, true, true, false, 1141},
      {"monitor not calibrated", 2, false, true, false, 1192},
      {"no test marker", 2, true, false, false, 547},
      // The rig's unscaled light saturates every pixel of the window.
      {"saturated window", 2, true, true, true, 67},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    constexpr double kCavity = 0.02;
    KvlInstrument k(kCavity);
    ASSERT_NE(k.app, nullptr);
    kvl_cls_rig(k, 255, c.bright);
    if (c.marker)
      k.mark_centre();
    else
      k.app->setInstrCameraParams();
    auto *length = dynamic_cast<NumPC *>(k.app->valueCellWithIdent("P_FTPSI_INTF_CAV_LEN"));
    ASSERT_NE(length, nullptr);
    k.app->cavMgr()->set2SCavLenInUnits(33, 19);
    // The user's light is not the scan's (80.392 % is level 50).
    ASSERT_EQ(ac_llc_set_level(k.si, 90), 0);
    ASSERT_EQ(fg_set_live(k.si, 1), 0);
    k.si->wmCalibrated = c.calibrated;
    rt::Object *plain = rt::make<rt::Object>();
    if (c.hardware == 0)
      k.app->instrHardware(nullptr);
    if (c.hardware == 1)
      k.app->instrHardware(plain);
    const size_t sent = k.board.commands.size();
    App2::quietFlag = 1;
    EXPECT_EQ(k.app->execChirpCLS(nullptr, 0), c.message) << k.cap.text();
    App2::quietFlag = 0;
    EXPECT_NEAR(length->numberInUnits(19), 33, 1e-9);
    EXPECT_EQ(inst_current_camera(k.si)->light_level, 90);
    EXPECT_EQ(k.si->acqRunning, 1) << "live video again";
    if (c.hardware < 2 || !c.calibrated) {
      EXPECT_EQ(k.board.commands.size(), sent);
    }
    k.app->instrHardware(k.hw);
    plain->free();
    ASSERT_EQ(fg_set_live(k.si, 0), 0);
  }
}

namespace {

// The cavity-length scan as the user starts it from its button, on a screen:
// the question about the data set and the length box are answered by keys.
class KvlCavityLengthBox : public layertest::ModalScriptFixture {
protected:
  // The instrument is built first: the fixture then starts the toolkit afresh
  // on its screen.
  void SetUp() override {
    k = std::make_unique<KvlInstrument>(cavity());
    if (gp_isInitialized())
      gp_shutdown();
    ModalScriptFixture::SetUp();
    ASSERT_NE(k->app, nullptr);
    prepare();
    k->mark_centre();
    auto *mode = dynamic_cast<SelPC *>(k->app->lookupCell("APP/P_CAPTURE/P_ACQUISITION_MODE"));
    ASSERT_NE(mode, nullptr);
    mode->selectionKey(7);
    // The rig's board is a profiler's, whose self test refuses a tuning
    // system: here the self test passes, so that the scan runs as the user's.
    savedSequences = inst_sequences;
    inst_sequences.vk_inst_test = [](sysInfo *, int) { return 0; };
    savedInteractive = interactiveMode;
    interactiveMode = 1;
    App2::quietFlag = 0;
  }
  void TearDown() override {
    interactiveMode = savedInteractive;
    inst_sequences = savedSequences;
    k.reset();
    ModalScriptFixture::TearDown();
  }
  virtual double cavity() const { return kCavity; }
  // The board and the light as the cavity-length scan wants them.
  virtual void prepare() { kvl_cls_rig(*k, 4095); }
  // The light levels the board was told, in the order told (counts).
  std::vector<int> levelsSent(size_t from) const {
    std::vector<int> levels;
    const auto &frames = k->rig.link.board().received;
    for (size_t i = from; i < frames.size(); ++i)
      if (frames[i].size() == 5 && frames[i][1] == 5)
        levels.push_back(4095 - (frames[i][2] << 8 | frames[i][3]));
    return levels;
  }
  static constexpr double kCavity = 0.02;
  std::unique_ptr<KvlInstrument> k;
  instSequences savedSequences{};
  int32_t savedInteractive = 0;
};

// After the scan of a 20 mm cavity the box gives its length in millimetres and
// inches until the user presses a key, and "2S Cav Length:" holds it.
TEST_F(KvlCavityLengthBox, TheLengthIsShownUntilTheUserActs) {
  inst_current_camera(k->si)->light_level = 803;  // the scan's level: nothing to change
  std::string shown, title;
  then([&] {
    if (MsgBox *box = layertest::shown_front<MsgBox>())
      shown = box->messageText(), title = box->title();
    screen.press(win::VK_RETURN);
  });
  EXPECT_EQ(k->app->execChirpCLS(nullptr, 0), 0) << k->cap.text();
  EXPECT_EQ(title, " 2S Cavity Length Cal distance ");
  EXPECT_EQ(shown, "    20.0 mm (0.787 in)          ");
  auto *length = dynamic_cast<NumPC *>(k->app->valueCellWithIdent("P_FTPSI_INTF_CAV_LEN"));
  ASSERT_NE(length, nullptr);
  EXPECT_NEAR(length->numberInUnits(15), kCavity, 4.0 / 6000);
  EXPECT_EQ(layertest::shown_front<MsgBox>(), nullptr) << "no box stays up";
}

// Over a data set that is not the live camera's the scan first asks to reset
// it: No scans nothing and leaves the length alone.
TEST_F(KvlCavityLengthBox, NoToTheResetQuestionScansNothing) {
  k->app->cameraContext(1);
  std::string question;
  then([&] {
    if (MsgBox *box = layertest::shown_front<MsgBox>())
      question = box->messageText();
    screen.press(win::VK_ESCAPE);
  });
  const size_t sent = k->board.commands.size();
  EXPECT_EQ(k->app->execChirpCLS(nullptr, 0), 0);
  EXPECT_NE(question.find("current data set to be reset"), std::string::npos) << question;
  // Only the monitor's status, asked before the question.
  ASSERT_EQ(k->board.commands.size(), sent + 1);
  EXPECT_EQ(k->board.commands.back(), "MS?");
  auto *length = dynamic_cast<NumPC *>(k->app->valueCellWithIdent("P_FTPSI_INTF_CAV_LEN"));
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->numberInUnits(15), 0);
}

// "2S CLS Light Level Pct:" runs from dark (100 %) to full light (0 %) over
// the light-level scale of 255 values: 255 - 2.55 x percent, in counts of the
// instrument's range (0..4095 here). The user's level is put back after the
// scan whatever became of it.
TEST_F(KvlCavityLengthBox, TheLightPercentageSetsTheScansLevelAndTheUsersComesBack) {
  const struct {
    double pct;
    int counts;  // round(4095 x (255 - 2.55 x pct) / 255)
  } rows[] = {{100, 0}, {80.392, 803}, {0, 4095}, {50, 2048}};
  auto *pct = dynamic_cast<NumPC *>(k->app->valueCellWithIdent("P_CLS_LIGHT_LEVEL_PCT"));
  ASSERT_NE(pct, nullptr);
  App2::quietFlag = 1;  // no question, no box
  // "LLC Delay:" in seconds is the wait after the scan's level is set, in milliseconds.
  auto *delay = dynamic_cast<NumPC *>(k->app->valueCellWithIdent("P_LLC_DELAY"));
  ASSERT_NE(delay, nullptr);
  delay->number(0.25);
  static std::vector<int32_t> slept;
  static void (*sleeper)(int32_t) = nullptr;
  slept.clear();
  sleeper = inst_sleep_ms;
  inst_sleep_ms = [](int32_t ms) {
    slept.push_back(ms);
    if (sleeper)
      sleeper(ms);
  };
  (void)ac_llc_set_level(k->si, 1234);
  pct->number(50);
  (void)k->app->execChirpCLS(nullptr, 0);
  inst_sleep_ms = sleeper;
  EXPECT_NE(std::find(slept.begin(), slept.end(), 250), slept.end());
  delay->number(0);
  for (const auto &r : rows) {
    SCOPED_TRACE(r.pct);
    constexpr int kUsers = 1234;
    ASSERT_EQ(k->app->instrumentLink().hardware() != nullptr, true);
    (void)ac_llc_set_level(k->si, kUsers);
    const size_t from = k->rig.link.board().received.size();
    pct->number(r.pct);
    (void)k->app->execChirpCLS(nullptr, 0);
    const std::vector<int> levels = levelsSent(from);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), r.counts);
    EXPECT_EQ(levels.back(), kUsers);
    EXPECT_EQ(inst_current_camera(k->si)->light_level, kUsers);
  }
  // With automatic gain the percentage follows the level the scan ended at,
  // not the user's level put back after it.
  auto *agc = dynamic_cast<BoolPC *>(k->app->valueCellWithIdent("P_AGC"));
  ASSERT_NE(agc, nullptr);
  agc->state(1);
  (void)ac_llc_set_level(k->si, 1234);
  const size_t from = k->rig.link.board().received.size();
  pct->number(50);
  EXPECT_EQ(k->app->execChirpCLS(nullptr, 0), 0) << k->cap.text();
  const std::vector<int> levels = levelsSent(from);
  ASSERT_GE(levels.size(), 2u);
  const double scans = levels[levels.size() - 2] * 255.0 / 4095;
  EXPECT_NEAR(pct->number(), 100 - scans / 2.55, 1e-9);
}

}  // namespace

namespace {

// Measure of the tilted flat with three averaged scans and a pause before each later one, on a
// screen: the wavelength meter reads the laser at each scan, and the laser's wavelength moves by
// 1e-5 of itself while the measurement waits at each pause.
class KvlAveragedScans : public KvlCavityLengthBox {
protected:
  double cavity() const override { return 0.1; }
  void prepare() override {
    SimWorld &w = k->rig.world;
    kvl_flat_rig(*k);
    // A tilt of about a million counts across the field, where a scan's scale shows.
    w.tilt_x = 5e-3, w.tilt_y = -2e-3;
    auto *count = dynamic_cast<NumPC *>(k->app->valueCellWithIdent("P_PHASE_AVG_CNT"));
    auto *pause = dynamic_cast<BoolPC *>(k->app->valueCellWithIdent("P_PHASE_AVG_PAUSE"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(pause, nullptr);
    count->number(3);
    pause->state(1);
    meter = dlopen(TS_SIM_AWM, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(meter, nullptr);
    reinterpret_cast<void (*)()>(dlsym(meter, "SimAwmReset"))();
    reinterpret_cast<void (*)(const SimWorld *)>(dlsym(meter, "SimAwmAttachWorld"))(&w);
    k->si->absWaveMeterMode = 1;
    k->si->absWaveMeterPort = si_strdup(TS_SIM_AWM);
    auto *auto_ = dynamic_cast<SelPC *>(k->app->valueCellWithIdent("P_AWM_ACQUISITION_MODE"));
    ASSERT_NE(auto_, nullptr);
    auto_->selectionKey(1);
  }
  void TearDown() override {
    if (k) {
      si_free_text(&k->si->absWaveMeterPort);
      k->si->absWaveMeterMode = 0;
    }
    if (awm_loaded())
      (void)awm_shutdown();
    KvlCavityLengthBox::TearDown();
    if (meter)
      dlclose(meter);
  }
  // At a pause: its text kept, the laser moved on, and the user's key.
  void atPause(int vk) {
    then([this, vk] {
      if (MsgBox *box = layertest::shown_front<MsgBox>())
        asked.push_back(box->messageText());
      k->rig.world.wavelength *= 1 + 1e-5;
      screen.press(vk);
    });
  }
  void *meter = nullptr;
  std::vector<std::string> asked;
};

// The three scans see the surface in counts of three wavelengths; each later scan is scaled to
// the first's before it is added, so that the mean is the surface in counts of the first
// wavelength: a least-squares scale of 1 against the truth, where the unscaled mean would have
// 1 - 1e-5. The pause comes before the second and the third scan only.
TEST_F(KvlAveragedScans, TheMeanOfThreeScansIsInCountsOfTheFirstWavelength) {
  const double first = k->rig.world.wavelength;
  atPause(win::VK_RETURN);
  atPause(win::VK_RETURN);
  k->si->rampIndex = -1;
  const int ramps = k->board.ramps;
  k->app->measure();
  ASSERT_EQ(userAbortFlag, 0) << k->app->errorNum() << "\n" << k->cap.text();
  EXPECT_EQ(k->board.ramps - ramps, 3) << "three scans";
  EXPECT_EQ(asked, (std::vector<std::string>{" Paused before phase averaging iteration 2 of 3. ",
                                             " Paused before phase averaging iteration 3 of 3. "}));
  ASSERT_EQ(k->app->cnMatValid(0), 1);
  // Counts of 1/5215 radian of the round-trip phase at the first wavelength.
  const double countsPerMetre = 4 * M_PI / first * (32768 / (2 * M_PI));
  std::vector<double> xs, ys, got, truth;
  kvl_slot_points(*k, &xs, &ys, &got, &truth);
  ASSERT_FALSE(got.empty());
  for (double &t : truth)
    t *= countsPerMetre;
  // got = scale x truth + piston, by least squares.
  double mg = 0, mt = 0;
  for (size_t i = 0; i < got.size(); ++i)
    mg += got[i], mt += truth[i];
  mg /= double(got.size()), mt /= double(got.size());
  double tt = 0, tg = 0;
  for (size_t i = 0; i < got.size(); ++i)
    tt += (truth[i] - mt) * (truth[i] - mt), tg += (truth[i] - mt) * (got[i] - mg);
  const double scale = tg / tt;
  EXPECT_NEAR(scale, 1, 2e-6);
  double span = 0;
  for (double t : truth)
    span = std::max(span, std::fabs(t - mt));
  EXPECT_GT(span, 5e5) << "the tilt spans enough counts for the scale to show";
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i)
    worst = std::max(worst, std::fabs((got[i] - mg) - (truth[i] - mt)));
  EXPECT_LT(worst, 10) << "counts";
}

// Escape at the first pause stops the measurement before the second scan with " Processing
// aborted. ", and no map is made.
TEST_F(KvlAveragedScans, EscapeAtThePauseStopsBeforeTheNextScan) {
  atPause(win::VK_ESCAPE);
  k->si->rampIndex = -1;
  const int ramps = k->board.ramps;
  k->app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(k->app->errorNum(), 916);
  EXPECT_EQ(asked, std::vector<std::string>{" Paused before phase averaging iteration 2 of 3. "});
  EXPECT_EQ(k->board.ramps - ramps, 1) << "one scan";
  EXPECT_EQ(k->app->cnMatValid(0), 0);
}

// The boxes on the screen while the instrument works: each front box's text, once each time it
// came to the front, looked for at every abort poll and every wait of the scan.
std::vector<std::string> g_kvlSeen;
tb_check_abort_fn g_kvlSavedAbort = nullptr;
void (*g_kvlSavedSleep)(int32_t) = nullptr;
void kvl_note_boxes() {
  MsgBox *box = layertest::shown_front<MsgBox>();
  const std::string text = box ? box->messageText() : "";
  if (!text.empty() && (g_kvlSeen.empty() || g_kvlSeen.back() != text))
    g_kvlSeen.push_back(text);
}
int KvlNotingAbortCheck(void *p) {
  kvl_note_boxes();
  return g_kvlSavedAbort ? g_kvlSavedAbort(p) : 0;
}
void KvlNotingSleep(int32_t ms) {
  kvl_note_boxes();
  if (g_kvlSavedSleep)
    g_kvlSavedSleep(ms);
}

class KvlScanBoxes : public KvlCavityLengthBox {
protected:
  double cavity() const override { return 0.1; }
  void prepare() override { kvl_flat_rig(*k); }
};

// Measure with two averaged scans as the user sees it: the "do not touch" box names the scan's
// buckets and its seconds at the camera's frame rate while each scan's frames are taken, and the
// analysis box follows each scan; a quiet run shows neither, and no box stays up afterwards.
TEST_F(KvlScanBoxes, TheScanBoxNamesItsBucketsAndSecondsAndTheAnalysisFollows) {
  auto *count = dynamic_cast<NumPC *>(k->app->valueCellWithIdent("P_PHASE_AVG_CNT"));
  ASSERT_NE(count, nullptr);
  count->number(2);
  g_kvlSavedAbort = tb_check_abort, g_kvlSavedSleep = inst_sleep_ms;
  tb_check_abort = KvlNotingAbortCheck, inst_sleep_ms = KvlNotingSleep;
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    App2::quietFlag = quiet;
    g_kvlSeen.clear();
    k->si->rampIndex = -1;
    k->app->measure();
    EXPECT_EQ(userAbortFlag, 0) << k->app->errorNum() << "\n" << k->cap.text();
    std::vector<std::string> want;
    if (!quiet) {
      // seconds = buckets / frame rate, rounded, at least one
      const int seconds = std::max(1, int(std::lround(32 / k->si->camera_rate)));
      char scan[128];
      std::snprintf(scan, sizeof scan, " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  %3d bucket wavelength scan (%d sec) ",
                    32, seconds);
      want = {scan, " Analyzing acquired data. ", scan, " Analyzing acquired data. "};
    }
    EXPECT_EQ(g_kvlSeen, want);
    EXPECT_EQ(layertest::shown_front<MsgBox>(), nullptr) << "no box stays up";
  }
  tb_check_abort = g_kvlSavedAbort, inst_sleep_ms = g_kvlSavedSleep;
  App2::quietFlag = 0;
}

}  // namespace

// A system error map measured at another wavelength is taken off slot 0 in counts of the scan's
// wavelength: two measurements of the flat, without and with the map (written by the
// calibration-map tool, 3 x^2 - 2 y^2 + 5 x y - 700 counts at 1.05 times the scan's wavelength),
// differ by 1.05 times the map, to the spread of repeated measurements.
TEST(KvlMeasureE2e, TheSystemErrorMapIsScaledToTheScansWavelengthAndTakenOff) {
  constexpr double kCavity = 0.1;
  KvlInstrument k(kCavity);
  ASSERT_NE(k.app, nullptr);
  TempDir dir;
  kvl_flat_rig(k);
  k.mark_centre();
  App2::quietFlag = 1;
  auto measured = [&](windowInfo *w) {
    k.si->rampIndex = -1;
    userAbortFlag = 0;
    k.app->measure();
    EXPECT_EQ(userAbortFlag, 0) << k.app->errorNum() << " " << k.app->errorMessageSTR() << "\n" << k.cap.text();
    return kvl_slot_values(k.app, w);
  };
  windowInfo window{};
  const std::vector<int32_t> plain = measured(&window);
  ASSERT_FALSE(plain.empty());
  const double wavelength = k.app->wavelengthIn();
  // The map is made at the scan's phase resolution, as a system error measurement would be.
  const int phaseRes = k.app->dfattrPtr()->phase_res;
  windowInfo again{};
  const std::vector<int32_t> repeat = measured(&again);
  ASSERT_EQ(repeat.size(), plain.size());
  int32_t spread = 0;
  for (size_t i = 0; i < plain.size(); ++i)
    if (plain[i] != kNoData && repeat[i] != kNoData)
      spread = std::max(spread, std::abs(plain[i] - repeat[i]));
  ASSERT_LT(spread, 16);

  const std::string tool = std::string(TS_MEASURE_REFERENCE).substr(0, std::string(TS_MEASURE_REFERENCE).rfind('/')) +
                           "/make_calibration_maps.py";
  char lambda[32];
  std::snprintf(lambda, sizeof lambda, "%.9e", 1.05 * wavelength);
  const std::string cmd = "/usr/bin/python3 " + tool + " syserr " + (dir / "KvlErr.dat") + " " +
                          std::to_string(k.app->camera().width) + " " + std::to_string(k.app->camera().height) +
                          " wavelength=" + lambda + " phase_res=" + std::to_string(phaseRes);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  auto *subtract = dynamic_cast<BoolPC *>(k.app->valueCellWithIdent("P_SUB_SYS_ERR"));
  ASSERT_NE(subtract, nullptr);
  subtract->state(1);
  app_cells::setText(k.app, "P_SYS_ERR_DIR", dir.path().c_str());
  app_cells::setText(k.app, "P_SYS_ERR_FILE", "KvlErr.dat");
  windowInfo w{};
  const std::vector<int32_t> corrected = measured(&w);
  App2::quietFlag = 0;
  ASSERT_EQ(w.x, window.x);
  ASSERT_EQ(w.y, window.y);
  ASSERT_EQ(corrected.size(), plain.size());
  double worst = 0;
  size_t compared = 0;
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) {
      const size_t i = size_t(y) * w.width + x;
      if (plain[i] == kNoData || corrected[i] == kNoData)
        continue;
      const double cx = w.x + x, cy = w.y + y;
      const double e = 3 * cx * cx - 2 * cy * cy + 5 * cx * cy - 700;
      worst = std::max(worst, std::fabs(double(plain[i] - corrected[i]) - 1.05 * e));
      ++compared;
    }
  EXPECT_GT(compared, plain.size() / 2);
  EXPECT_LE(worst, spread + 1.5);
}

// What the analysis of a live scan takes from the monitor: with "Monitor Phase:" at "Generated"
// the phase of an ideal ramp over the scan's range, -2 pi i opd range / (n c), in place of the
// monitor's; with the monitor's intensity-variation filter on (bit 31 of its status) a scan
// narrower than 150 GHz is recorded as not corrected for the frames' intensity and filtered, as a
// replay of its store then asks.
TEST(KvlMeasureE2e, TheMonitorPhaseAndTheIntensityVariationOfALiveScan) {
  const struct {
    const char *name;
    int32_t monitorPhase;
    bool filter;
  } cases[] = {{"the monitor's phase", 0, false}, {"generated", 2, false}, {"the monitor filters", 0, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    KvlInstrument k(0.1);
    ASSERT_NE(k.app, nullptr);
    kvl_flat_rig(k);
    k.mark_centre();
    auto *phase = dynamic_cast<SelPC *>(k.app->lookupCell("APP/P_CAPTURE/P_MONITOR_PHASE"));
    ASSERT_NE(phase, nullptr);
    phase->selectionKey(c.monitorPhase);
    if (c.filter)
      k.si->wmStatusFlags |= 0x80000000u;
    App2::quietFlag = 1;
    k.si->rampIndex = -1;
    k.app->measure();
    App2::quietFlag = 0;
    ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
    EXPECT_EQ(k.app->cnMatValid(0), 1);
    auto *store = static_cast<PreExtWmDataMgr *>(k.app->getAcqPreExtDataMgr());
    const dbl_ary &pf = *static_cast<const dbl_ary *>(store->getPhasePF());
    ASSERT_EQ(pf.count, 32);
    // The scan's range as the measurement's attributes give it.
    auto *range = dynamic_cast<NumPC *>(k.app->valueCellWithIdent("A_WM_ACQ_TUNE_RANGE"));
    ASSERT_NE(range, nullptr);
    const double hz = range->numberInUnits(1101);
    EXPECT_NEAR(hz, 5.99585e9, 1e6);
    double off = 0;
    for (int i = 0; i < pf.count; ++i)
      off = std::max(off, std::fabs(pf.items[i] - -2 * M_PI * i * k.board.opd * hz / (32 * 299792458.0)));
    if (c.monitorPhase == 2) {
      EXPECT_LT(off, 1e-9) << "the ideal ramp";
    } else {
      EXPECT_GT(off, 1e-3) << "the monitor's own phase, whose steps are a 31st of the range";
    }
    EXPECT_EQ(k.app->allowIyVarCorrWmd(store), c.filter ? 0 : 1);
    EXPECT_EQ(k.app->filterIyVarDataWmd(store), c.filter ? 1 : 0);
  }
}

// The calibration markers go into the data file a measurement is saved to, rows as on the camera
// (the editor counts them the other way), as an outside reader of the header finds them; the
// file loaded into a new application gives its editor the same markers.
TEST(KvlMeasureE2e, TheCalibrationMarkersGoIntoTheDataFileAndComeBack) {
  TempDir dir;
  const std::string path = dir / "flat.dat";
  float test[2] = {}, ref[2] = {};
  {
    KvlInstrument k(0.1);
    ASSERT_NE(k.app, nullptr);
    kvl_flat_rig(k);
    k.app->setInstrCameraParams();
    const int w = k.app->camera().width, h = k.app->camera().height;
    // Off the centre, and not where a mirrored row would land.
    test[0] = float(w / 2 + 7), test[1] = float(h / 2 - 40);
    ref[0] = float(w / 2 - 9), ref[1] = float(h / 2 + 25);
    auto list = [](float x, float y) {
      auto *l = new flt_pnt2_ary{};
      l->count = 1;
      EXPECT_EQ(dm_alloc_flt_pnt2_ary(l), 0);
      l->items[0] = {x, y};
      return l;
    };
    k.app->setCalMarkersAtRefCoord(list(test[0], test[1]), list(ref[0], ref[1]));
    App2::quietFlag = 1;
    k.si->rampIndex = -1;
    k.app->measure();
    App2::quietFlag = 0;
    ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
    rt::CharString *failed = k.app->saveDataTo(path.c_str());
    ASSERT_EQ(failed, nullptr) << failed->str();
  }
  const std::string tool = std::string(TS_MEASURE_REFERENCE).substr(0, std::string(TS_MEASURE_REFERENCE).rfind('/')) +
                           "/read_data_file.py";
  std::unique_ptr<FILE, int (*)(FILE *)> p(popen(("/usr/bin/python3 " + tool + " --markers " + path).c_str(), "r"),
                                           pclose);
  ASSERT_NE(p, nullptr);
  char line[256];
  std::string out;
  while (std::fgets(line, sizeof line, p.get()))
    out += line;
  char expected[256];
  std::snprintf(expected, sizeof expected, "test 1 %g %g\nreference 1 %g %g\n", test[0], test[1], ref[0], ref[1]);
  EXPECT_EQ(out, expected);

  App *made = rt::class_named("KVLTwoSurfApp")->perform(rt::sel<"new">).as<App>();
  auto *app = dynamic_cast<KVLApp *>(made);
  ASSERT_NE(app, nullptr);
  // The editor as the user's first look at the masks makes it.
  app->createMaskEditor();
  rt::CharString *failed = app->loadDataFrom(path.c_str());
  EXPECT_EQ(failed, nullptr) << failed->str();
  // The group windows of size 1 sit on the markers, in camera rows.
  if (auto *size = dynamic_cast<SelPC *>(app->valueCellWithIdent("P_FTPSI_CAL_MARKER_WIN_SIZE")))
    size->selectionKey(1);
  windowInfo t{}, r{};
  EXPECT_EQ(app->setTstCalGroupWindow(&t), 0);
  EXPECT_EQ(app->setRefCalGroupWindow(&r), 0);
  EXPECT_EQ(t.x, int(test[0]));
  EXPECT_EQ(t.y, int(test[1]));
  EXPECT_EQ(r.x, int(ref[0]));
  EXPECT_EQ(r.y, int(ref[1]));
  EXPECT_EQ(t.width, 1);
  made->free();
}

// A data file loaded into the application makes its data no longer the instrument's, so the video
// monitor is left alone; the next Measure makes them the instrument's again, and a replay of a
// stored scan makes them the store's.
TEST(KvlMeasureE2e, TheVideoMonitorFollowsWhereTheDataCameFrom) {
  TempDir dir;
  const std::string path = dir / "flat.dat";
  KvlInstrument k(0.1);
  ASSERT_NE(k.app, nullptr);
  kvl_flat_rig(k);
  k.mark_centre();
  App2::quietFlag = 1;
  k.si->rampIndex = -1;
  k.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
  EXPECT_EQ(k.app->videoMonitorContext(), 1);
  rt::CharString *failed = k.app->saveDataTo(path.c_str());
  ASSERT_EQ(failed, nullptr) << failed->str();
  failed = k.app->loadDataFrom(path.c_str());
  ASSERT_EQ(failed, nullptr) << failed->str();
  EXPECT_EQ(k.app->videoMonitorContext(), 0);
  k.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
  EXPECT_EQ(k.app->videoMonitorContext(), 1);
  auto *store = dynamic_cast<PreExtWmDataMgr *>(k.app->getAcqPreExtDataMgr());
  auto *data = dynamic_cast<PreExtWmDataDC *>(k.app->getAcqPreExtDataDC());
  ASSERT_TRUE(store && data);
  const std::string scan = dir / "flat.acq";
  failed = store->saveAcqDataTo(scan.c_str());
  ASSERT_EQ(failed, nullptr) << failed->str();
  failed = data->loadAcqDataFrom(scan.c_str());
  ASSERT_EQ(failed, nullptr) << failed->str();
  k.app->execProcessWMD(store, 0);
  App2::quietFlag = 0;
  ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
  EXPECT_EQ(k.app->cameraState().context, 1);
  EXPECT_EQ(k.app->videoMonitorContext(), 0);
}

// Measure in the custom-cavity application over a 50 mm gap: the scan's frames are kept and the
// test calibration pixel's trace is taken at the centre of the marker's window, but no phase map
// is made. Replayed as a generic-peak analysis at the gap's position (as the acquisition-data cell
// sets the store for one), the frames give slot 0 the flat's surface.
TEST(KvlMeasureE2e, TheCustomCavityKeepsItsFramesAndItsReplayMapsTheGap) {
  constexpr double kGap = 0.05;
  KvlInstrument k(kGap, "KVLCustomCavApp");
  ASSERT_NE(k.app, nullptr);
  k.rig.world.radius = 6.4;
  k.rig.world.a = 12, k.rig.world.b = 8;
  kvl_flat_settings(k.app);
  constexpr int32_t kMetres = 15, kHertz = 1101;
  auto *lo = dynamic_cast<NumPC *>(k.app->valueCellWithIdent("P_GENERIC_PEAK_MIN_GAP"));
  auto *hi = dynamic_cast<NumPC *>(k.app->valueCellWithIdent("P_GENERIC_PEAK_MAX_GAP"));
  auto *frames = dynamic_cast<NumPC *>(k.app->valueCellWithIdent("P_WM_USER_ACQ_NUM_FRAMES"));
  auto *range = dynamic_cast<NumPC *>(k.app->valueCellWithIdent("P_WM_USER_ACQ_TUNE_RANGE"));
  ASSERT_TRUE(lo && hi && frames && range);
  lo->numberInUnits(0.02, kMetres);
  hi->numberInUnits(0.1, kMetres);
  // Four fringes of the gap over 32 buckets, as the flat's 100 mm cavity has over 6 GHz.
  constexpr int32_t kBuckets = 32;
  const double hz = 2 * 5.99585e9;
  frames->number(kBuckets);
  range->numberInUnits(hz, kHertz);
  k.board.buckets = kBuckets;
  k.board.step_hz = hz / (kBuckets - 1);
  k.board.ramp_polls = kvl_polls_until_end(kBuckets, k.board.fg_offset);
  // A marker window five pixels wide: its centre, x + 5 / 2, is the marker's pixel and no other
  // point of the window is.
  auto *winSize = dynamic_cast<SelPC *>(k.app->valueCellWithIdent("P_FTPSI_CAL_MARKER_WIN_SIZE"));
  ASSERT_NE(winSize, nullptr);
  winSize->selectionKey(5);
  k.mark_centre();
  windowInfo marked{};
  ASSERT_EQ(k.app->setTstCalGroupWindow(&marked), 0);
  ASSERT_EQ(marked.width, 5);
  ASSERT_EQ(marked.height, 5);
  auto *tstCell = dynamic_cast<PtTraceDC *>(k.app->lookupCell("APP/D_TEST_PIX_HIST_TRACE"));
  ASSERT_NE(tstCell, nullptr);
  rt::Object *window = rt::make<rt::Object>();
  tstCell->rt::Object::addDependent(window);
  App2::quietFlag = 1;
  k.si->rampIndex = -1;
  k.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
  EXPECT_EQ(k.app->cnMatValid(0), 0) << "no phase map";
  auto *store = static_cast<PreExtWmDataMgr *>(k.app->getAcqPreExtDataMgr());
  ASSERT_EQ(store->isFbMatValid(), 1) << "the frames kept";
  const fbmat &fb = *store->getFbMatRef();
  ASSERT_EQ(fb.n_buckets, kBuckets);
  // The trace at the marker's pixel, the centre of its window, over every bucket.
  EXPECT_EQ(tstCell->dataValid(), 1);
  auto *shown = static_cast<flt_pnt2_ary *>(tstCell->getTraceInfoAt(0));
  auto *at = dynamic_cast<PointF *>(tstCell->getTraceCoordAt(0));
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(int(at->x()), k.app->camera().width / 2);
  EXPECT_EQ(int(at->y()), k.app->camera().height / 2);
  kvl_expect_trace_of_frames(fb, *shown, *at);
  tstCell->rt::Object::removeDependent(window);
  window->free();

  store->setAnalyzeState(4);
  store->setGenericPeakPos(kGap);
  userAbortFlag = 0;
  k.app->execProcessWMD(store, 0);
  store->setAnalyzeState(1);
  App2::quietFlag = 0;
  ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
  ASSERT_EQ(k.app->cnMatValid(0), 1);
  const double metresPerCount = k.rig.world.wavelength / (4 * M_PI * 32768 / (2 * M_PI));
  std::vector<double> got, truth;
  kvl_detilted_slot(k, &got, &truth);
  ASSERT_FALSE(got.empty());
  double worst = 0, peak = 0;
  for (size_t j = 0; j < got.size(); ++j)
    worst = std::max(worst, std::fabs(got[j] - truth[j])), peak = std::max(peak, std::fabs(truth[j]));
  EXPECT_GT(peak, 20e-9);
  EXPECT_LT(worst, 10 * metresPerCount) << worst;
}

namespace {

// The calibrations' buttons as the user presses them on a screen.
class KvlCalibrationQuestions : public KvlCavityLengthBox {
protected:
  void prepare() override {}
  // The question shown, answered with the key.
  void answer(int vk) {
    then([this, vk] {
      if (MsgBox *box = layertest::shown_front<MsgBox>())
        asked = box->messageText();
      screen.press(vk);
    });
  }
  std::string asked;
};

// A laser powered for 90 s that is not yet stable: "Cal Wave Monitor" asks whether to calibrate
// anyway, with the powered time in minutes; No sends no calibration and leaves the abort flag
// clear. "Cal Camera" asks for a dark light level first; No grabs nothing and writes no
// bad-pixel file.
TEST_F(KvlCalibrationQuestions, NoToEitherQuestionDoesNothing) {
  k->board.status_flags = 0x20008001; // calibrated, laser on, not yet stable
  k->board.powered_s = 90;
  answer(win::VK_ESCAPE);
  const size_t sent = k->board.commands.size();
  k->app->userCalWmInstHw();
  EXPECT_EQ(asked, " Laser is not stable (powered time 1.5 min). \n Calibrate wave monitor anyway? ");
  EXPECT_EQ(k->board.calibrations, 0);
  for (size_t i = sent; i < k->board.commands.size(); ++i)
    EXPECT_NE(k->board.commands[i].rfind("SC=", 0), 0u) << k->board.commands[i];
  EXPECT_EQ(userAbortFlag, 0);

  TempDir dir;
  setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
  tb_reset_config_dirs();
  k->si->board_type = kBoardTarn;
  k->si->sysSerial = 4711;
  char bad[kCbPathBytes] = {};
  ASSERT_EQ(gen_bad_pix_filename(nullptr, nullptr, bad, k->si), 0);
  asked.clear();
  answer(win::VK_ESCAPE);
  const size_t received = k->rig.link.board().received.size();
  k->app->userCameraCal();
  EXPECT_EQ(asked, " Camera calibration requires a dark light level. \n Click YES to continue. \n");
  EXPECT_EQ(userAbortFlag, 0);
  EXPECT_EQ(std::fopen(bad, "rb"), nullptr) << "no bad-pixel file";
  EXPECT_EQ(k->rig.link.board().received.size(), received) << "nothing asked of the board";
  unsetenv("TB_CONFIG_DIR");
  tb_reset_config_dirs();
}

}  // namespace

namespace {

// Slot 0 against the world's surface: the rms difference in metres (the map must cover most of
// the camera).
double kvl_flat_rms_error(KvlInstrument &k) {
  std::vector<double> got, truth;
  kvl_detilted_slot(k, &got, &truth);
  EXPECT_GT(got.size(), size_t(k.si->acqWidth) * k.si->acqHeight / 4) << "most of the field measured";
  double sq = 0;
  for (size_t i = 0; i < got.size(); ++i)
    sq += (got[i] - truth[i]) * (got[i] - truth[i]);
  return got.empty() ? INFINITY : std::sqrt(sq / double(got.size()));
}

// Measure in whatever camera mode the instrument runs, the board playing a scan of `buckets`
// over the 100 mm cavity's 6 GHz.
void kvl_measure_flat(KvlInstrument &k, int32_t buckets) {
  play_buckets(k, buckets, 5.99585e9);
  measure_quietly(k);
}

} // namespace

// The user picks another camera mode between two measurements of the flat. The instrument runs
// the new mode; the data of the old one and its scan settings are gone; the custom scan's limits
// follow the new frame rate and the frame memory the new frames fill; and the next Measure plans
// its scan at the new rate, which the monitor cannot tune as fast: more buckets over the same
// range, which measure the flat again.
TEST(KvlMeasureE2e, ACameraModeChosenByTheUserReplansTheScanAndStartsAfresh) {
  constexpr double kCavity = 0.1, kRange = 5.99585e9;
  KvlInstrument k(kCavity);
  ASSERT_NE(k.app, nullptr);
  kvl_flat_rig(k);
  // The monitor tunes at 2 to 9 GHz per second, and the frame memory holds 200 frames of the
  // full 12-bit mode.
  k.board.rate_min_mhz = 2000, k.board.rate_max_mhz = 9000;
  ASSERT_EQ(wm_read_cal_info(k.si), 0) << k.cap.text();
  k.si->wmMaxMemory = 200 * 640 * 480 * 2;
  // A camera whose mode list offers both of the rig's modes: 640 x 480 at 30 Hz in 12 bits
  // (2 bytes a pixel) and 320 x 240 at 60 Hz in 8 bits.
  k.si->cameraType = kCameraSca640;
  // This camera's manual shutter is a share of the frame period, sent in steps of 20 us: the
  // longest exposure of the 60 Hz live video (98.25 % of its period) is the simulated camera's
  // full exposure, at which the flat gives the rig's light.
  k.rig.acq.sim.control("full_shutter", 0.9825e6 / 60 / 20);
  k.rig.world.a = 1200, k.rig.world.b = 800;
  k.app->setManualShutter();
  EXPECT_NEAR(k.rig.world.exposure, 1, 1e-9) << "the cell's 100 % is the whole frame";
  k.app->setCameraModeSelections();
  auto *modes = dynamic_cast<SelPC *>(k.app->valueCellWithIdent("P_CAMERA_MODE"));
  ASSERT_NE(modes, nullptr);
  ASSERT_GE(modes->indexOfKey(0x111), 0);
  EXPECT_STREQ(modes->labelAt(modes->indexOfKey(0x111)), "320x240 60 Hz");
  EXPECT_STREQ(modes->selectionLabel(), "640x480 30 Hz");

  // What the custom scan's cells must allow in a mode, from the monitor's rates and the frame
  // memory: at most the buckets the slowest rate takes over the range and the frames the memory
  // holds, at least those of the fastest rate; 60 buckets over 20 GHz are raised to the count at
  // which the scan is no faster than the fastest rate.
  auto *frames = dynamic_cast<NumPC *>(k.app->valueCellWithIdent("P_WM_USER_ACQ_NUM_FRAMES"));
  ASSERT_NE(frames, nullptr);
  struct Limits {
    double lo, hi;
  };
  auto limits = [&](double rate, int w, int h, int bytes) {
    const double range = 2e10;
    const double memory = std::floor(double(k.si->wmMaxMemory) / (w * h * bytes));
    return Limits{std::trunc(range / 9e9 * rate), std::min({std::trunc(range / 2e9 * rate), memory, 3800.0})};
  };
  auto *buckets = dynamic_cast<NumPC *>(k.app->valueCellWithIdent("P_WM_ACQ_NUM_BUCKETS"));
  auto *range = dynamic_cast<NumPC *>(k.app->valueCellWithIdent("P_WM_ACQ_TUNE_RANGE"));
  ASSERT_NE(buckets, nullptr);
  ASSERT_NE(range, nullptr);

  // In the 30 Hz mode: 32 buckets over 6 GHz tune at 5.6 GHz per second.
  kvl_measure_flat(k, 32);
  ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
  ASSERT_EQ(k.app->cnMatValid(0), 1);
  EXPECT_EQ(k.board.range_buckets, 32);
  EXPECT_EQ(k.board.range_mhz, int32_t(kRange / 1e6));
  EXPECT_EQ(k.app->getAcqMeasStatePtr()->valid, 1);

  // The user's choice goes to the instrument.
  modes->selectionKey(0x111);
  EXPECT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
  EXPECT_EQ(k.si->acqModeSlot, 1);
  EXPECT_DOUBLE_EQ(k.si->camera_rate, 60);
  EXPECT_EQ(k.app->camera().width, 320);
  EXPECT_EQ(k.app->camera().height, 240);
  EXPECT_NEAR(k.rig.world.exposure, 1, 1e-9) << "a full exposure of the new mode";
  // The old mode's map and the record of how it was taken are gone; the scan cells show the
  // scan planned for the new mode (below).
  EXPECT_EQ(k.app->cnMatValid(0), 0);
  EXPECT_EQ(k.app->getAcqMeasStatePtr()->valid, 0);
  // 60 buckets at 60 Hz would tune 20 GHz at 20 GHz per second: 133 keep the rate within 9.
  Limits l = limits(60, 320, 240, 1);
  EXPECT_EQ(frames->minNumber(), l.lo);
  EXPECT_EQ(frames->maxNumber(), l.hi);
  EXPECT_EQ(l.lo, 133);
  EXPECT_EQ(l.hi, 600) << "the slowest rate, not the memory, limits the small 8-bit frames";
  EXPECT_EQ(frames->number(), 133);
  // The scan the next Measure asks for: 32 buckets at 60 Hz would tune 11.2 GHz per second.
  int32_t n = 0;
  double r = 0;
  ASSERT_EQ(k.app->getWmScanSettingsNBucketsTuneRange(nullptr, &n, &r), 0);
  const int32_t faster = int32_t(std::trunc(kRange / (32 / 60.0) / 9e9 * 32));
  EXPECT_EQ(faster, 39);
  EXPECT_EQ(n, faster);
  EXPECT_NEAR(r, kRange, 1e3);
  EXPECT_EQ(buckets->number(), faster) << "the plan the user reads before measuring";
  EXPECT_NEAR(range->numberInUnits(1101), kRange, 1e3);

  kvl_measure_flat(k, faster);
  ASSERT_EQ(userAbortFlag, 0) << k.app->errorNum() << "\n" << k.cap.text();
  ASSERT_EQ(k.app->cnMatValid(0), 1);
  EXPECT_EQ(k.board.range_buckets, faster);
  EXPECT_EQ(k.board.range_mhz, int32_t(kRange / 1e6));
  const datamat &m = *k.app->cnmatPtr(0);
  EXPECT_LE(m.window.x + m.window.width, 320);
  EXPECT_LE(m.window.y + m.window.height, 240);
  auto *store = static_cast<PreExtWmDataMgr *>(k.app->getAcqPreExtDataMgr());
  EXPECT_EQ(store->getFbMatRef()->n_buckets, faster);
  EXPECT_EQ(store->getFbMatRef()->elem_size, 1) << "8-bit frames";
  // The same light in 8 bits: a count is 1/40 of the fringes' amplitude, whose rounding over 39
  // buckets alone leaves sqrt(2 / 39) / (40 sqrt(12)) radian, 0.08 nm rms: a few times that.
  EXPECT_LT(kvl_flat_rms_error(k), 0.25e-9);
  auto *recorded = dynamic_cast<NumPC *>(k.app->valueCellWithIdent("A_WM_ACQ_NUM_FRAMES"));
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(recorded->number(), faster);

  // Back in the full 12-bit mode the memory is what limits the custom scan.
  modes->selectionKey(0x011);
  EXPECT_EQ(k.si->acqModeSlot, 0);
  l = limits(30, 640, 480, 2);
  EXPECT_EQ(frames->minNumber(), l.lo);
  EXPECT_EQ(frames->maxNumber(), l.hi);
  EXPECT_EQ(l.hi, 200);
  EXPECT_EQ(frames->number(), 133) << "within the limits, kept";
  ASSERT_EQ(k.app->getWmScanSettingsNBucketsTuneRange(nullptr, &n, &r), 0);
  EXPECT_EQ(n, 32);
}

}  // namespace kvl_measure_e2e_test
