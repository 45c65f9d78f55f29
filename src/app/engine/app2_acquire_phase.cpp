// The phase measurement: bucket frames grabbed at one wavelength or at two, wrapped, connected
// and averaged over the acquisitions asked for, then corrected for the ramp's tilt, the sign, the
// system error and the surface fit, in phase counts of the effective wavelength.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/engine/app2.h"
#include "app/acquire_instrument.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/app_cell_values.h"
#include "analysis/wavelength_tuning/fb_copies.h"
#include "analysis/wavelength_tuning/sdc_calibration.h"
#include "analysis/white_light/fda_spider.h"
#include "analysis/wavelength_tuning/ac_frames.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/phase_connect/noise_connect.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/frame_modulation.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_average.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_trim.h"
#include "core/map/mod_correlation.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/hole_fill.h"
#include "core/sys_info.h"
#include "core/system/runtime_config.h"
#include "core/window.h"
#include "files/data_file/data_file.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/autofocus/phase_autofocus.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "instrument/phase_acquisition/phase_average.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/inst_dispatch.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "phase/bucket_phase.h"
#include "phase/single_frame_phase.h"
#include "phase/phase_step.h"
#include "analysis/wavelength_tuning/ac_frames.h"
#include "core/instrument_types.h"
#include "model/startup/diagnostic_options.h"
#include "phase/two_wavelength.h"
#include "units/unit_functions.h"
#include "units/unit_table.h"

namespace {

constexpr int32_t kPhaseMsgAborted = 916, kMsgAutoWaveFailed = 110, kMsgWavesTooClose = 1187,
                  kMsgNoFocusHardware = 786, kMsgNoTiltHardware = 787, kMsgMoreFringes = 776, kMsgCenteringWithAgc = 90,
                  kPhaseMsgNotSet = 23;
// The answer of a conversion whose iteration is left out of the average.
constexpr int32_t kDropped = -2;
constexpr int32_t kPhaseLimit = 1 << 26;
constexpr int32_t kFdaPhase1 = 20;
constexpr int32_t kSimulatedMode = 6;

// A prompt that waits for the user only when one may be asked; a script or a quiet run takes the
// default answer (go on) without asking. Escape is the user's abort: answers whether it is raised.
bool prompt_aborts(const char* text) {
  if (interactiveMode && !(App2::quietFlag & 1) && app_host().confirm(text)) userAbortFlag = 1;
  return userAbortFlag != 0;
}

// The buckets as 16-bit frames: the averaged frames when the grab made them, else the frame
// buffer's copied into `copy` (their range the camera's full scale).
int frames_16(const fbmat& fb, acmat* averaged, double fullScale, acmat* copy, acmat** out) {
  *out = averaged;
  if (averaged->matrix) return 0;
  *out = copy;
  int err = dm_resize_ac(copy, &fb.stored, fb.n_buckets, 0);
  if (!err) err = mt_copy_fb_to_ac(&fb, copy, false);
  if (!err) copy->range = uint16_t(fullScale);
  return err;
}

// The wavelength meter's reading of a grab on a wavelength-tuning system goes back to the caller
// (the air wavelength from the vacuum one where the meter gave none), and the measurement's
// wavelength becomes the one the laser was tuned to at mid-ramp, as the wave monitor watched it.
// Without a reading the wavelength asked for is the nominal one; on the tuning systems without a
// monitor the nominal wavelength is the best known.
int tuned_wavelength(sysInfo* si, const acParms& ac, acParms* caller, double* l1) {
  caller->awm_results = ac.awm_results;
  double& air = caller->awm_results.values[1];
  const double vacuum = caller->awm_results.values[0];
  if (air >= DBL_MAX && vacuum > 0 && vacuum < DBL_MAX && caller->index_air > 0) air = vacuum / caller->index_air;
  const double nominal = air > 0 && air < DBL_MAX ? air * 1e-9 : *l1;
  if (!si_has_wave_monitor(si)) {
    *l1 = nominal;
    return 0;
  }
  return wm_calc_tuned_value(si, nominal, nullptr, l1);
}

// A diagnostic map of every iteration (the modulation, a scan's ramp slope) averaged over the
// iterations kept: a counted sum over the map's window, averaged at the end where at least the
// least number of samples had a value.
struct MapAverage {
  DataOwner sum;
  ShortOwner count;
  int add(const datamat* m) {
    if (!m || !m->matrix) return 0;
    if (!sum.m.matrix) {
      if (int e = sum.alloc(m->window, kNoData)) return e;
      if (int e = count.alloc(m->window, int16_t(0))) return e;
    }
    return mt_accumulate_int(m, &sum.m, &count.m);
  }
  int finish(datamat* out, int16_t minN) {
    if (!out || !sum.m.matrix) return 0;
    if (int e = mt_average_int(&sum.m, &count.m, minN)) return e;
    return mt_copy(&sum.m, out);
  }
};

}  // namespace

int32_t App2::phaseConnect(datamat*, int32_t, datamat* phase, datamat* out, connectParms* parms, regionList* list,
                           shortmat* regionMap) {
  int e = parms->algorithm ? cn_fconnect_noise(phase, out, parms, list, regionMap)
                           : cn_fconn(phase, out, parms, list, regionMap);
  if (!parms->algorithm && acqParms_.valid) acqParms_.discon_filter = parms->discon_filter;
  if (e == ERR_DELETED_DISCONTINUOUS_REGIONS) {
    statusNum(331);
    e = 0;
  } else if (e == ERR_EXITED_WITH_DISCONTINUITY) {
    statusNum(893);
    e = 0;
  }
  // The analysis plug-in connects the connected map once more when the settings ask for it.
  if (!e && parms->spider) e = fda_connect_spider(out, parms);
  return e ? errorNumToMessage(e) : 0;
}

int32_t App2::phaseAutoFocusAndTilt(sysInfo* si, const windowInfo* acWindow, acParms* ac, fbmat* frames) {
  const acqParms& ap = acqParms_;
  if (!ap.valid || ap.acq_mode != 0 || !si || !ac) return kMsgInternalError;
  // Hardware focus or tilt is refused only where the instrument has none.
  if (!si->hasHwAutoFocus && ap.focus && ap.focus_mode == 2) return kMsgNoFocusHardware;
  if (!si->hasHwAutoFocus && ap.auto_tilt && ap.auto_tilt_mode == 2) return kMsgNoTiltHardware;
  // The search grabs with its own modulation floor: a copy, so the caller's record is untouched.
  acParms copy = *ac;
  const double maxCount = ap.camera_max_count > 0 ? ap.camera_max_count : app_acquire::camera_full_scale(si);
  copy.min_mod = std::max(1, int(0.01 * ap.focus_min_mod_pct * maxCount));
  const int w = ap.wavelen_sel[0] >= 0 && ap.wavelen_sel[0] < 5 ? ap.wavelen_sel[0] : 0;
  const double countsPerPixel =
      height_to_phase_counts(ap.phase_res_index, ap.lateral_res, ap.intf_scale_factor, ap.wavelength_in[w], 0, kUnitMeters);
  const int32_t debug = (startupSettings.diagnosticOptions & kDiagDebugAutoFocusAndTilt) ? 2 : 0;
  const int err = af_phase_auto_focus_and_tilt(
      si, acWindow, &copy, frames, ap.phase_res_index, ap.lateral_res, countsPerPixel, ap.focus != 0, ap.focus_depth,
      ap.focus_adjust, ap.focus_offset, ap.focus_min_contrast, ap.auto_tilt != 0, ap.auto_tilt_domain,
      ap.auto_tilt_iterations, ap.auto_tilt_max_adjust, ap.auto_tilt_min_contrast, ap.auto_tilt_x, ap.auto_tilt_y,
      ap.auto_tilt_x_tol, ap.auto_tilt_y_tol, ap.auto_tilt_roll_backlash, ap.auto_tilt_pitch_backlash,
      ap.focus_tilt_delay, debug);
  return err ? errorNumToMessage(err) : 0;
}

int App2::singleFramePhase(fbmat& fb, acmat* averaged, datamat* phase, acmat* acMat, double fullScale) {
  acqParms& ap = acqParms_;
  acmat copy;
  dm_init_ac(&copy);
  acmat* frame = nullptr;
  int err = frames_16(fb, averaged, fullScale, &copy, &frame);
  if (!err) err = dm_resize_data(phase, &frame->window, 1);
  if (!err)
    err = ac_single_frame_phase(frame, phase, ap.fringe_threshold, ap.fringe_limit, ap.fringe_spacing,
                                ap.fringe_orientation, ap.phase_res_index, &ap.fringe_centers);
  // The analysis draws the fringe crossings it found into the frame: the frame buffer's frame
  // takes them back, and the kept frame is read from it, so both show them.
  const bool fromBuffer = frame == &copy;
  if (!err && fromBuffer) err = mt_copy_ac_to_fb(frame, &fb);
  if (!err && acMat) err = dm_resize_ac(acMat, fromBuffer ? &fb.window : &frame->window, 1, 0);
  if (!err && acMat) err = fromBuffer ? mt_copy_fb_to_ac(&fb, acMat, false) : mt_copy_ac_frames(frame, acMat);
  if (!err && acMat) acMat->range = uint16_t(fullScale);
  dm_free_ac(&copy);
  return err;
}

bool App2::acquirePhase(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* callerAc,
                        acmat* acMat, datamat* cv1, datamat* cv2, datamat* cn, datamat* stdDev, datamat* mod,
                        datamat* rampCal, datamat* rampSlope, datamat* peakFrame, datamat* errMat, dfAttr* errAttr, int32_t* uiErr) {
  acqParms& ap = acqParms_;
  *uiErr = 0;
  int err = 0;
  int32_t msg = 0;
  // An unfilled record describes no measurement: the caller is told so and the program goes on.
  if (!ap.valid) {
    tb_printf("acquirePhase: masterModel acqParms structure not set\n");
    *uiErr = kPhaseMsgNotSet;
    return false;
  }
  // A measurement that ends early, at any step, has removed no tilt bias, whatever the settings
  // asked for.
  struct NoTiltBiasOnFailure {
    acqParms& ap;
    const int32_t* uiErr;
    ~NoTiltBiasOnFailure() {
      if (*uiErr) ap.rem_tilt_bias = 0;
    }
  } const tiltBiasOnFailure{ap, uiErr};
  if (!si) {
    *uiErr = errorNumToMessage(ERR_INVALID_PARAM);
    return false;
  }
  const int r = ap.phase_res_index;
  bool tiltBias = ap.rem_tilt_bias != 0;
  connectParms cp;
  setCnParmsFromAcq(&cp, &ap);
  const bool phaseMode = ap.acq_mode == 0, scanMode = ap.acq_mode == 2;
  const rampInfo* ramp = nullptr;
  ScanPass scan;
  if (scanMode) {
    if (int32_t m = beginScan(si, scan, &err)) {
      *uiErr = m > 0 ? m : errorNumToMessage(err);
      return false;
    }
  } else if (phaseMode) {
    if (ap.ramp_index < 0 || ap.ramp_index >= si->rampCount) {
      *uiErr = errorNumToMessage(ERR_INVALID_RAMP_INDEX);
      return false;
    }
    si->rampIndex = ap.ramp_index;
    ramp = &si->rampTable[ap.ramp_index];
    if ((err = app_acquire::load_phase_ramp(si, ap.ramp_index, callerAc->ramp_gain, quietFlag & 1))) {
      *uiErr = errorNumToMessage(err);
      return false;
    }
  } else {
    si->rampIndex = -1;
  }

  // The instrument: live video stopped and the acquisition's light level set, both undone at the
  // end.
  app_acquire::InstrumentHold hold;
  err = hold.begin(si, *callerAc);
  scan.settlePending = hold.levelChanged();

  acParms ac = *callerAc;
  windowInfo area = *acWindow;
  wn_align4_x(&area);
  wn_align4_y(&area);
  const bool two = ap.n_wavelengths == 2 && phaseMode;
  double l1 = ap.wavelength_in[ap.wavelen_sel[0]], l2 = two ? ap.wavelength_in[ap.wavelen_sel[1]] : 0;
  const float w1 = ap.bandwidth_in[ap.wavelen_sel[0]];
  if (!err) err = dm_resize_data(cv1, &area, 1);
  if (!err && mod && !two && !scanMode) err = dm_resize_data(mod, &area, 1);
  if (!err && two) err = dm_resize_data(cv2, &area, 1);
  // Averaged scans average their intensity too when the run-time setting asks for it: each scan
  // then gives its intensity, summed here and averaged with the heights.
  if (scanMode) scan.averageIntensity = runtimeConfig.scan_phase_avg_intensity != 0;

  const int32_t N = ap.phase_avg_cnt > 1 ? ap.phase_avg_cnt : 1;
  phaseAverage avg;
  MapAverage modAverage, slopeAverage;
  const bool averageIntensity = N > 1 && scan.averageIntensity && acMat;
  DoubleOwner intensitySum, intensityOne;
  ShortOwner intensityCount;
  auto addIntensity = [&]() -> int {
    if (!acMat->matrix) return 0;
    if (!intensitySum.m.matrix) {
      if (int e = intensitySum.alloc(acMat->window, 0.0)) return e;
      if (int e = intensityCount.alloc(acMat->window, int16_t(0))) return e;
      if (int e = intensityOne.alloc(acMat->window)) return e;
    }
    if (int e = mt_copy_ac_to_double(acMat, &intensityOne.m)) return e;
    return mt_accumulate_double(&intensityOne.m, &intensitySum.m, &intensityCount.m);
  };
  fbmat fb;
  dm_init_fbmat(&fb);
  // The averaged grabs' frames, when the acquisition averages them.
  acmat frames16;
  dm_init_ac(&frames16);
  surfInfo tilt1{}, tilt2{};
  double lref = 0, rho = 1;
  bool negativeSynthetic = false;
  const double fullScale = app_acquire::camera_full_scale(si);
  const int32_t T = std::max(1, int(ap.min_mod_pct / 100 * fullScale));
  // The vibration-tolerant conversion in place of the bucket kernel; an iteration with too few
  // fringes for it may be left out of the average instead of ending the measurement.
  const bool vibration = !scanMode && keyOfVibration() > 0;
  const bool dropFewFringes = vibration && app_cells::keyOf(this, "P_VIBRATION_CORRECTION_AVG_ERROR") > 0;
  acquireMessage_.clear();
  // The wrapped phase of the frames in fb into out: 0 (a library error in err), a message number,
  // -1 with the text in acquireMessage_, or kDropped.
  auto wrap = [&](datamat* out, datamat* modOut) -> int32_t {
    if (!vibration) {
      err = dm_resize_data(out, frames16.matrix ? &frames16.window : &fb.stored, 1);
      if (!err) err = frames16.matrix ? ac_phase_fb16(&frames16, out, modOut, T, r) : ac_phase_fb(&fb, out, modOut, T, r);
      return 0;
    }
    setDfAttrFromAcq(dfattrPtr(), &ap, callerAc, si, 0);
    acmat copy;
    dm_init_ac(&copy);
    acmat* frames = nullptr;
    err = frames_16(fb, &frames16, fullScale, &copy, &frames);
    std::string text;
    if (!err) text = vibrationConvert(frames, out, r);
    dm_free_ac(&copy);
    if (err || text.empty()) return 0;
    if (text == messageText(kMsgMoreFringes)) return dropFewFringes ? kDropped : kMsgMoreFringes;
    acquireMessage_ = text;
    return -1;
  };
  // Some iteration was converted and accumulated: the data window and the reference wavelength
  // are those of the first such iteration.
  bool haveFirst = false;
  // One frame of many straight fringes in place of buckets: its phase by the spatial carrier.
  // Mode 6 reads the wrapped phase of each iteration from a saved data file instead of grabbing.
  const bool simulated = ap.acq_mode == kSimulatedMode;
  const bool single = !scanMode && !simulated && ac.n_buckets == 1;
  const bool centring = ap.auto_center == 2 || ap.auto_center == 4 || ap.auto_center == 5;
  // The "do not touch" window up while the instrument grabs, unless the run is quiet.
  const std::string acquiring = quietFlag & 1 ? "" : app_acquire::acquiring_text(ap.acq_mode, ramp ? ramp->hdr.nBuckets : 1);
  // The application's message line says so too: the box may stand elsewhere on the screen.
  // The message line tells of every grab, with or without the box.
  auto acquiringBox = [&](bool show) -> MsgBox* {
    if (acquiring.empty()) return nullptr;
    app_host().messageArea(this, acquiring.c_str());
    return show ? show_busy_box(acquiring, true) : nullptr;
  };
  // After a grab, the line tells that its frames are being turned into phase.
  auto processingLine = [&] {
    if (!acquiring.empty()) app_host().messageArea(this, " Processing data. ");
  };
  auto* regionMap = static_cast<shortmat*>(ap.region_map);

  for (int32_t n = 1; n <= N && !err && !msg; ++n) {
    if (app2_parts::aborted()) {
      msg = kPhaseMsgAborted;
      break;
    }
    if (n > 1 && ap.phase_avg_pause) {
      hold.pause();
      char text[80];
      std::snprintf(text, sizeof text, " Paused before phase averaging iteration %d of %d. ", int(n), int(N));
      prompt_aborts(text);
      if ((err = hold.resume())) break;
      if (userAbortFlag) {
        msg = kPhaseMsgAborted;
        break;
      }
    }
    if (n > 1 && !ap.phase_avg_pause) ac.ramp_cal = 0;
    // The wrapped phase W of this iteration, at the first wavelength.
    if (two && (!ap.auto_wavelength || n > 1)) {
      char text[64];
      std::snprintf(text, sizeof text, ap.auto_wavelength ? " Switch filters " : " Set %g nm filter ", l1 * 1e9);
      if (prompt_aborts(text)) {
        msg = kPhaseMsgAborted;
        break;
      }
    }
    if (scanMode) {
      const int32_t m = scanIteration(si, maxWindow, acWindow, &ac, cp, n, N, scan, acMat, cv1, mod, rampSlope,
                                      peakFrame, &tilt1, &err);
      if (m > 0) msg = m;
      if (m) break;
    }
    if (simulated) {
      char name[24], text[104];
      std::snprintf(name, sizeof name, "ACQ%02d.dat", int(n));
      std::snprintf(text, sizeof text, " SIMULATED ACQUISITION \n Loading data from file %s ", name);
      ReadableBox box(text, !(quietFlag & 1));
      // The reader gives the map a buffer of its own.
      dm_free_data(cv1);
      err = df_read_data_file(name, nullptr, nullptr, nullptr, cv1);
      if (err) break;
      box.keepFor(1.0);
    }
    if (!scanMode && !simulated && !single && !two && n == 1 && centring) {
      // The pole tips brought under the test mask before the first grab; the light and ramp gain
      // must stay as they are while it looks.
      if (ac.sw_llc || ac.ramp_cal) {
        msg = kMsgCenteringWithAgc;
        break;
      }
      MsgBox* box = (quietFlag & 1) ? nullptr : show_busy_box(" CENTERING POLE TIPS - DO NOT TOUCH INSTRUMENT ");
      msg = autoCenter(si, nullptr, acWindow, &ac, 1, nullptr, 0);
      remove_busy_box(box);
      if (msg) break;
    }
    // The search ends with a frame set grabbed where it left the stage: those are the first
    // grab's frames, unless this grab controls the light, calibrates the ramp or averages, which
    // the search's grabs do not.
    bool reuse = false;
    if (!scanMode && !simulated && !single && n == 1 && (ap.focus || ap.auto_tilt)) {
      ap.wavelength_in[0] = float(two && ap.auto_wavelength ? (l1 + l2) / 2 : l1);
      const bool keep = !ac.sw_llc && !ac.ramp_cal && ac.avg_count <= 1;
      MsgBox* box = acquiringBox(true);
      msg = phaseAutoFocusAndTilt(si, acWindow, &ac, keep ? &fb : nullptr);
      remove_busy_box(box);
      if (msg) break;
      reuse = keep && fb.n_buckets == ac.n_buckets && (fb.matrix || fb.blocks);
    }
    // Automatic nulling takes the first grab's place: the stage is moved to a null and the frames
    // of its last acquisition, at the final position, are the measurement's. Averaged grabs leave
    // their frames elsewhere, so those are grabbed afresh at the null.
    if (!scanMode && !simulated && !single && !two && n == 1 && ap.auto_null_block.auto_null && autoNullMgr() &&
        autoNullMgr()->respondsTo(rt::sel<"autoNull:acParms:acWindow:acqParms:fbMat:">)) {
      MsgBox* box = acquiringBox(displayAcquireMsgBox());
      msg = int32_t(autoNullMgr()
                        ->perform(rt::sel<"autoNull:acParms:acWindow:acqParms:fbMat:">, rt::Value::record(si, 0),
                                  rt::Value::record(&ac, 0), rt::Value::record(const_cast<windowInfo*>(acWindow), 0),
                                  rt::Value::record(&ap, 0), rt::Value::record(&fb, 0))
                        .integer());
      remove_busy_box(box);
      if (msg == -1 && errorMessageSTR()) acquireMessage_ = errorMessageSTR();
      if (msg) break;
      reuse = ac.avg_count <= 0 && fb.n_buckets > 0;
    }
    if (!scanMode && !simulated && !reuse) {
      // An application running a sequence of its own may keep the bucket grab's window down.
      MsgBox* box = acquiringBox(single || two || displayAcquireMsgBox());
      err = ac_acquire(si, &ac, acWindow, &fb, &frames16);
      remove_busy_box(box);
      if (err) break;
      processingLine();
    }
    if (!scanMode && !simulated && !single && !two && !reuse && sys_type_is_wm_system(si) && ac.awm_enable &&
        (err = tuned_wavelength(si, ac, callerAc, &l1)))
      break;
    if (ramp && (err = rr_get_ramp_tilt_info(si, &ramp->hdr, r, &tilt1))) break;
    if (ac.sw_llc) callerAc->light_level = ac.light_level;
    if (ac.ramp_cal) callerAc->ramp_gain = ac.ramp_gain;
    const int32_t g1 = ac.ramp_gain;
    // The outputs of every iteration with the vibration-tolerant conversion, since any may be the
    // last one kept; else those of the last iteration.
    const bool outputs = n == N || vibration;
    if (single) {
      if ((err = singleFramePhase(fb, &frames16, cv1, n == N ? acMat : nullptr, fullScale))) break;
      tiltBias = false;
    } else if (!scanMode && !simulated) {
      const int32_t m = wrap(cv1, two ? nullptr : (mod && mod->matrix ? mod : nullptr));
      if (err || m > 0 || m == -1) {
        msg = m;
        break;
      }
      if (m == kDropped) continue;
      if (si->interlaced && si->grab_skip == 0 && ramp && (err = rr_remove_interlace(cv1, &ramp->hdr, r))) break;
      // The intensity frames (of the first wavelength) are the caller's, with the PZT calibration
      // of their buckets, which the frame buffer's form does not offer.
      if (outputs && acMat && (err = app_acquire::keep_buckets(fb, &frames16, ap.rem_fringes, fullScale, acMat))) break;
      if (outputs && acMat) app_acquire::fringe_contrasts(fb, &frames16, ap);
      if (outputs && rampCal) {
        err = dm_resize_data(rampCal, frames16.matrix ? &frames16.window : &fb.stored, 0);
        if (!err) err = frames16.matrix ? cv_benwick(&frames16, T, rampCal) : cv_benwick_fb(&fb, T, rampCal);
        if (err) break;
      }
    }
    datamat* W = cv1;
    if (two) {
      if (app2_parts::aborted()) {
        msg = kPhaseMsgAborted;
        break;
      }
      char text[64];
      std::snprintf(text, sizeof text, ap.auto_wavelength ? " Switch filters " : " Set %g nm filter ", l2 * 1e9);
      if (prompt_aborts(text)) {
        msg = kPhaseMsgAborted;
        break;
      }
      ac.ramp_gain = ac_ramp_gain_of(callerAc->ramp_gain * l2 / l1);
      MsgBox* box = acquiringBox(true);
      err = ac_acquire(si, &ac, acWindow, &fb, &frames16);
      remove_busy_box(box);
      if (!err) processingLine();
      if (!err && ramp) err = rr_get_ramp_tilt_info(si, &ramp->hdr, r, &tilt2);
      const int32_t g2 = ac.ramp_gain;
      ac.ramp_gain = callerAc->ramp_gain;
      if (err) break;
      const int32_t m = wrap(cv2, nullptr);
      if (err || m > 0 || m == -1) {
        msg = m;
        break;
      }
      if (m == kDropped) continue;
      if (ap.auto_wavelength && n == 1 && callerAc->ramp_cal) {
        if (g2 == g1) {
          msg = kMsgAutoWaveFailed;
          break;
        }
        if ((g2 < g1 && l1 < l2) || (g1 < g2 && l2 < l1)) {
          std::swap(l1, l2);
          std::swap(ap.wavelen_sel[0], ap.wavelen_sel[1]);
        }
      }
      // The beat phase, cv2 - cv1, whose fringe is the synthetic wavelength.
      if ((err = ac_phase_difference(cv1, cv2))) break;
      W = cv2;
    }
    if (app2_parts::aborted()) {
      msg = kPhaseMsgAborted;
      break;
    }
    if (ap.trim_cnt > 0 &&
        (err = ap.trim_mode ? mt_trim_data_outer(W, &W->window, ap.trim_cnt) : mt_trim_data(W, &W->window, ap.trim_cnt)))
      break;
    const bool first = !haveFirst;
    if (first) {
      windowInfo data{};
      if ((err = mt_find_data_window(W, &W->window, &data))) break;
      if ((err = dm_resize_data(cn, &data, 1))) break;
      if (N > 1 && (err = pa_begin(&avg, &data, N, ap.phase_avg_min_n, stdDev != nullptr))) break;
      if (regionMap && (err = dm_resize_short(regionMap, &data, 1))) break;
    }
    regionList* list = outputs ? ap.region_list : nullptr;
    shortmat* regions = outputs ? regionMap : nullptr;
    ap.wavelength_in[0] = float(l1);
    if (scanMode && ap.fda_res != kFdaPhase1) {
      // Heights of the scan's analysis, whole already: joined over the gaps it left.
      if (startupSettings.diagnosticOptions & kDiagMinArea) cp.min_area_pixels = 1;
      if (ap.auto_data_fill) mt_fill_single_holes(W);
      if ((err = ac_connect_phase(W, cn, &cp, list, regions))) break;
    } else {
      if (scanMode && (startupSettings.diagnosticOptions & kDiagMinArea)) cp.min_area_pixels = 1;
      // The connection's guide by the connection option: the scan's intensity (1, 4, 5), the peak
      // frames (2) or the modulation (3), when it holds data; the option goes with it.
      auto holds = [](const datamat* m) { return m && m->matrix; };
      const int32_t option = ap.connect_option;
      datamat* guide = nullptr;
      if ((option == 1 || option == 4 || option == 5) && holds(&scan.intensity.m))
        guide = &scan.intensity.m;
      else if (option == 2 && holds(&scan.peakFrames.m))
        guide = &scan.peakFrames.m;
      else if (option == 3 && holds(mod))
        guide = mod;
      if ((msg = phaseConnect(guide, guide ? option : 0, W, cn, &cp, list, regions))) break;
      if (ap.auto_data_fill) mt_fill_single_holes(cn);
    }
    if (scanMode && scan.setup.rampType == 17 && scan.setup.K > 0 && scan.setup.K != 1 &&
        (err = mt_multiply(cn, scan.setup.K, -kPhaseLimit, kPhaseLimit - 1)))
      break;
    if (two) {
      if (std::fabs(l1 - l2) < 5e-10) {
        msg = kMsgWavesTooClose;
        break;
      }
      const double synthetic = l1 * l2 / (l1 - l2);
      if (ap.wavelength_fold) {
        if ((err = ac_two_wavelength_unwrap(cv1, cn, l1, synthetic, r))) break;
        if (first) lref = l1;
        rho = l1 / lref;
      } else {
        if (first) {
          lref = std::fabs(synthetic);
          negativeSynthetic = synthetic < 0;
        }
        rho = std::fabs(synthetic) / lref;
      }
    } else {
      if (first) lref = l1;
      rho = l1 / lref;
    }
    if (!first && std::fabs(rho - 1) > 1e-6 && (err = mt_multiply(cn, rho, -kPhaseLimit, kPhaseLimit - 1))) break;
    if (N > 1 && (err = pa_add(&avg, cn))) break;
    if (N > 1 && ((err = modAverage.add(mod)) || (err = slopeAverage.add(rampSlope)))) break;
    if (averageIntensity && (err = addIntensity())) break;
    haveFirst = true;
  }

  if (!err && !msg && !haveFirst) {
    // Every iteration had too few fringes: a map without data over the acquisition window, and
    // nothing left to correct in it.
    err = dm_resize_data(cn, &area, 0);
    if (!err) std::fill(cn->matrix, cn->matrix + int64_t(area.width) * area.height, kNoData);
    ap.rem_tilt_bias = 0;
  } else if (!err && !msg) {
    if (N > 1) err = pa_finish(&avg, cn, stdDev);
    if (!err && N > 1) err = modAverage.finish(mod, ap.phase_avg_min_n);
    if (!err && N > 1) err = slopeAverage.finish(rampSlope, ap.phase_avg_min_n);
    if (!err && averageIntensity && intensitySum.m.matrix) {
      err = mt_average_double(&intensityOne.m, &intensitySum.m, &intensityCount.m, 1);
      if (!err) err = mt_copy_double_to_ac(&intensityOne.m, acMat);
    }
    if (!err && ap.sdc) err = correctSphericalDistortion(cn);
    // The ramp's tilt: from the first wavelength's ramp, or the difference of the two for an
    // unfolded two-wavelength map.
    if (!err && tiltBias && (ramp || scanMode)) {
      surfInfo t = tilt1;
      if (two && !ap.wavelength_fold) {
        t = tilt2;
        t.x_coef -= tilt1.x_coef;
        t.y_coef -= tilt1.y_coef;
      }
      err = mt_subtract_fit(cn, &cn->window, &t, -kPhaseLimit, kPhaseLimit - 1);
    } else {
      tiltBias = false;
    }
    ap.rem_tilt_bias = int8_t(tiltBias && !err);
    if (!err && mod && mod->matrix && ap.phase_mod_correction) err = mt_remove_mod_correlation(cn, mod);
    if (!err && scanMode && scan.setup.offset) err = mt_add_const(cn, scan.setup.offset);
    if (!err && (negativeSynthetic != (ap.data_sign != 0)) != (si->invertData == 1)) err = mt_negate(cn);
    if (!err && errMat && errMat->matrix && errAttr) {
      err = app2_parts::rescale_error_map(errMat, errAttr, lref);
      if (!err) err = mt_subtract_in_place(cn, errMat, -kPhaseLimit, kPhaseLimit - 1);
    }
    if (!err && ap.rem_surf_fit >= 0 && ap.rem_surf_fit <= 3) err = u_fit_remove(cn, ap.rem_surf_fit, nullptr);
    if (!err) {
      ap.wavelength_in[0] = float(lref);
      ap.bandwidth_in[0] = w1;
    }
  }

  // The scan's own peak frames are the caller's map when there is one.
  if (peakFrame && scan.peakFrames.m.matrix) {
    const int e = dm_resize_data(peakFrame, &scan.peakFrames.m.window, 0);
    if (!err) err = e ? e : mt_copy(&scan.peakFrames.m, peakFrame);
  }
  // The locals released; the instrument is put back as it was found when the hold goes.
  pa_free(&avg);
  dm_free_fbmat(&fb);
  dm_free_ac(&frames16);
  if (!msg && err) msg = errorNumToMessage(err);
  *uiErr = msg;
  return msg == 0;
}

int App2::correctSphericalDistortion(datamat* cn) {
  // A sphere's map spread evenly along its arc; the length per pixel is then along the surface.
  acqParms& ap = acqParms_;
  DataOwner corrected;
  double sine = ap.sdc_cal.sdc_cal_na, perPixel = 0;
  int err = dm_resize_data(&corrected.m, &cn->window, 1);
  if (!err)
    err = mt_pupil_distortion_correct(cn, &corrected.m, ap.sdc_cal.sdc_center_x, ap.sdc_cal.sdc_center_y, &sine,
                                      ap.sdc_part_radius, ap.sdc_cal.sdc_cal_diameter, &perPixel);
  if (!err) err = mt_copy(&corrected.m, cn);
  if (!err) {
    ap.sdc_part_na = sine;
    ap.lateral_res = perPixel;
  }
  return err;
}

std::string app_acquire::acquiring_text(int acqMode, int buckets) {
  const bool diagnostics = startupSettings.diagnosticsEnabled != 0;
  if (acqMode == 1) return messageText(diagnostics ? 11 : 10);
  if (acqMode != 0) return "";
  if (buckets < 1) return messageText(3);
  if (!diagnostics) return messageText(16);
  char text[96];
  std::snprintf(text, sizeof text, messageText(17), buckets);
  return text;
}

int app_acquire::load_phase_ramp(sysInfo* si, int index, int32_t rampGain, bool quiet) {
  rampInfo& ramp = si->rampTable[index];
  if (ramp.slot != kRampNoSlot) return 0;
  char text[96];
  if (startupSettings.diagnosticsEnabled)
    std::snprintf(text, sizeof text, messageText(702), int(ramp.hdr.nBuckets));
  else
    std::snprintf(text, sizeof text, "%s", messageText(701));
  // The board that takes a gain with the ramp data gets the acquisition's, as the grab's own load
  // would give it.
  if (si->board_type == kBoardTarn) ramp.loadGain = rampGain;
  MsgBox* box = quiet ? nullptr : show_busy_box(text);
  const int err = rr_load_ramp(si, index);
  remove_busy_box(box);
  return err;
}
