// The wavelength-tuning measurement: the instrument, the cavity and the settings checked, the
// frames of a wave-monitor scan taken into the pre-extracted data store, turned into the
// connected maps of the slots the cavity application asks for, averaged over several scans each
// scaled to the first one's wavelength, and corrected. Every exit gives back the light level, live
// video and the hand controls it took, and reports once.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/acquire_instrument.h"
#include "app/app_cell_values.h"
#include "app/busy_box.h"
#include "app/data_prompts.h"
#include "app/masks/mask_editor.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "analysis/wavelength_tuning/wm_phase_helpers.h"
#include "applications/app_families.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "applications/multi_surface/pre_ext_wm_data_dc.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "core/fit/surface_remove.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/board_link.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/record_owner.h"
#include "core/region/mask_ops.h"
#include "core/sys_info.h"
#include "core/system/timer.h"
#include "core/window.h"
#include "hardware/interf_hw.h"
#include "hardware/stage_control.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/can/can_wand.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_acquisition/wm_acquire.h"
#include "instrument/ramps/wm_ramp_table.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_calibration.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "runtime/class.h"
#include "app/app_host.h"

namespace {

// What the box says while the instrument takes frames: a fringe or an intensity grab, or the
// tuning scan with its length in buckets and about how long it takes.
std::string kvlAcquiringText(int32_t mode, int buckets, double frameRate) {
  const bool diagnostics = startupSettings.diagnosticsEnabled != 0;
  if (mode == 1) return messageText(diagnostics ? 11 : 10);
  if (mode == 3) return messageText(diagnostics ? 15 : 14);
  if (mode != 7) return messageText(3);
  const int seconds = frameRate > 0 ? std::max(1, int(buckets / frameRate + 0.5)) : 1;
  char text[128];
  std::snprintf(text, sizeof text, messageText(13), buckets, seconds);
  return text;
}

constexpr int32_t kAcqMsgNoAcqParms = 23, kAcqMsgEmptyMask = 363, kAcqMsgNotImplemented = 476,
                  kAcqMsgMaskCamera = 718, kAcqMsgNoInstrument = 781, kAcqMsgAborted = 916,
                  kAcqMsgUnknownInstrument = 1141, kAcqMsgWmNotCalibrated = 1192;
// The range a scaled or subtracted map keeps (27-bit signed counts).
constexpr int32_t kAcqMapLo = -67108864, kAcqMapHi = 67108863;
constexpr double kAcqTwoPi = 6.283185307179586;
// The full-scale intensity count of the acquisition record, 255 (8 bits) when it has none.
int32_t acq_full_scale(const acqParms* ap) { return ap->camera_max_count > 0 ? int32_t(ap->camera_max_count) : 255; }

int32_t acq_message(int err) { return err ? errorNumToMessage(err) : 0; }

// The pause between averaged scans: the installed answer when there is one, else the box where
// someone may answer it (Escape stops the measurement); a script or a quiet run goes on.
bool pauseConfirmed(const char* text) {
  if (data_prompts().decide) return data_prompts().decide(text);
  if (interactiveMode != 1 || (App2::quietFlag & 1)) return true;
  return !app_host().confirm(text);
}

}  // namespace

App* KVLApp::measure() {
  acquireKvl(0);
  if (!userAbortFlag) ftpsiAcqAnalyze(0);
  if (auto* ap = static_cast<acqParms*>(acqParmsPtr())) *ap = acqParms{};
  return this;
}

int32_t KVLApp::setAcParmsKvl(void* acParmsRecord, void* acqParmsRecord, void* sysInfoRecord) {
  auto* ac = static_cast<acParms*>(acParmsRecord);
  auto* ap = static_cast<acqParms*>(acqParmsRecord);
  if (!ac || !ap) return errorNumToMessage(ERR_INVALID_PARAM);
  if (int32_t m = setAcParmsAcqParmsSysInfoPtr(acParmsRecord, acqParmsRecord, sysInfoRecord)) return m;
  if (ap->acq_mode != 7) return 0;
  int32_t n = 0;
  double range = 0;
  if (int32_t m = getWmScanSettingsNBucketsTuneRange(ap, &n, &range)) return m;
  // The cells show the scan as it is taken, whether or not its geometry was worked out afresh.
  showScanPlan(n, range);
  ac->n_buckets = n;
  ac->tune_range = range;
  const double minMod = app_cells::numberOf(this, "P_MIN_MOD_PCT", 0);
  const int32_t fullScale = acq_full_scale(ap);
  ac->min_mod = std::max<int32_t>(1, int32_t(minMod * 0.01 * fullScale));
  ac->min_mod_count = int32_t(app_cells::numberOf(this, "P_MIN_MOD_CNT", 0));
  ac->ramp_gain = ac_ramp_gain_of(app_cells::numberOf(this, "P_RAMP_GAIN", 0));
  ac->ramp_gain_dflt = ac_ramp_gain_of(rampGainDflt());
  // The wavelength meter's fields came with the family's record.
  return 0;
}

int32_t KVLApp::setFtpsiAnalParms(void* analRecord, void* sysInfoRecord, void* acParmsRecord, void* acqParmsRecord) {
  auto* p = static_cast<ftpsi_param*>(analRecord);
  auto* si = static_cast<sysInfo*>(sysInfoRecord);
  auto* ac = static_cast<acParms*>(acParmsRecord);
  auto* ap = static_cast<acqParms*>(acqParmsRecord);
  if (!p || !ac || !ap) return errorNumToMessage(ERR_INVALID_PARAM);
  ftpsi_param_clear(p);
  const kvlAcqFields* k = kvl_acq_fields(ap);
  p->n_frames = ac->n_buckets;
  p->grab_rate = si ? si->camera_rate : 0;
  p->acq_value = ac->tune_range;
  p->d1_len = k->d1;
  p->index_n = ap->refractive_index;
  p->thickness = ap->part_thickness;
  p->d2_len = k->d2;
  // The whole cavity's OPD bounds the peak search of every cavity of surfaces the geometry knows.
  p->cav_len = k->cavitySetupType >= 1 && k->cavitySetupType <= 4 ? k->cavityOpd : HUGE_VAL;
  p->cav_len_tol_pct = k->cavLenTolPct;
  p->mon_opd = wmGetMonCavityOPD();
  p->multi_peak_search = k->cavitySetupType >= 1 && k->cavitySetupType <= 4 ? 1 : 0;
  if (int32_t m = setTstCalGroupWindow(&p->tst_wind_cg)) return m;
  if (int32_t m = setRefCalGroupWindow(&p->ref_wind_cg)) return m;
  p->tst_cal_pixel[0] = p->tst_cal_pixel[1] = kFtpsiNoPixel;
  p->ref_cal_pixel[0] = p->ref_cal_pixel[1] = kFtpsiNoPixel;
  p->peak_threshold = 0.05;
  switch (k->cavitySetupType) {
    case 1:
    case 4: p->n_surfaces = 2; break;
    case 2: p->n_surfaces = 3; break;
    case 3: p->n_surfaces = 4; break;
    default: p->n_surfaces = 0;
  }
  p->n_peaks = p->n_surfaces == 2 ? 1 : p->n_surfaces == 3 ? 3 : p->n_surfaces == 4 ? 6 : 0;
  p->n_cand = 9;
  p->spare_cand = 50;
  p->max_cand = 50;
  p->n_spec = std::max(100, int32_t(2.5 * ac->n_buckets));
  p->win_type = k->winType;
  p->phase_res_mode = 1;
  const int32_t fullScale = acq_full_scale(ap);
  p->contrast_full_scale = int32_t(0.95 * fullScale);
  p->min_contrast_mode = k->minModMode;
  p->min_contrast_pct = ap->min_mod_pct;
  p->half_min_contrast = ap->min_mod_pct / 2;
  p->counts_per_rad = 32768.0 / kAcqTwoPi;
  p->rad_per_count = 1 / p->counts_per_rad;
  // The monitor's intensity-variation filter leaves the frames' intensity factors to correct only
  // over a wide scan.
  const int32_t allowed = allowIyVarCorrAcq(si, ac);
  p->correct_intens = allowed && k->intensCorrection ? 1 : 0;
  p->spare_flag = allowed ? 0 : 1;
  p->filter_intens = uint8_t(filterIyVarDataAcq(si));
  setCnMatDestAry(kvl_.cnMatDestAry);
  p->dest_slots = kvl_.cnMatDestAry;
  p->app_value = float(lateralRes());
  const cameraParams& cam = camera();
  p->app_pair[0] = int16_t(cam.width);
  p->app_pair[1] = int16_t(cam.height);
  p->app_floats[0] = cam.pixelWidth;
  p->app_floats[1] = cam.pixelHeight;
  return 0;
}

int32_t KVLApp::allowIyVarCorrAcq(void* sysInfoRecord, void* acParmsRecord) {
  const auto* si = static_cast<const sysInfo*>(sysInfoRecord);
  const auto* ac = static_cast<const acParms*>(acParmsRecord);
  if (!si || !(si->wmStatusFlags & 0x80000000u)) return 1;
  return ac && ac->tune_range >= 1.5e11 ? 1 : 0;
}

int32_t KVLApp::filterIyVarDataAcq(void* sysInfoRecord) {
  const auto* si = static_cast<const sysInfo*>(sysInfoRecord);
  return si && (si->wmStatusFlags & 0x80000000u) ? 1 : 0;
}

int32_t KVLApp::getAcqDataFromWm(void* analRecord, void* acqParmsRecord, void* acParmsRecord) {
  auto* p = static_cast<ftpsi_param*>(analRecord);
  auto* store = dynamic_cast<PreExtWmDataMgr*>(getAcqPreExtDataMgr());
  const auto* si = wmSysInfo();
  auto* ap = static_cast<acqParms*>(acqParmsRecord);
  if (!p || !store || !si) return errorNumToMessage(ERR_INVALID_PARAM);
  int32_t count = 0, header = 0;
  auto* link = const_cast<int32_t*>(&si->wmLink);
  if (int e = wm_read_frame_data(link, &count, &header, store->getVsyncTime(), store->getPhasePF(),
                                  store->getIntensPF()))
    return acq_message(e);
  // "Generated": the analysis takes the phase of an ideal ramp over the scan's range in place of
  // the monitor's.
  if (ap && kvl_acq_fields(ap)->monitorPhase == 2)
    if (int e = wm_gen_phase_ramp(store->getPhasePF(), si->wmMonOpd, p->acq_value, p->n_frames)) return acq_message(e);
  store->setVsyncTimeValid(1);
  store->setPhasePFValid(1);
  store->setIntensPFValid(1);
  if (auto* dc = dynamic_cast<PreExtWmDataDC*>(getAcqPreExtDataDC()); dc && dc->storeSensorsData()) {
    ary8 raw{};
    int32_t readings = 0;
    int e = wm_read_sensors(link, si->wmStatusFlags, &readings, &raw);
    if (!e && raw.count > 0) {
      std::vector<wmSensorSample> samples(size_t(raw.count));
      for (int32_t i = 0; i < raw.count; ++i)
        for (int k = 0; k < 4; ++k) samples[size_t(i)].ch[k] = int16_t(uint16_t(wm_sensor_value(raw.items[i], k)));
      const wm_sensor_ary view{raw.count, raw.count, samples.data()};
      store->setWmSensors(&view);
    }
    dm_free_ary8(&raw);
    if (e) return acq_message(e);
  }
  p->mon_phase = store->getPhasePF();
  p->intens_pf = store->getIntensPF();
  const auto* ac = static_cast<const acParms*>(acParmsRecord);
  if (ac && ac->mask) return store->setMask(ac->mask);
  store->setMaskValid(0);
  return 0;
}

int32_t KVLApp::acqApplySysErr(datamat* errMat, double waveFinal) {
  if (!errMat || !errMat->matrix) return 0;
  // The error map was measured in counts of its own wavelength, the slots' are of this scan's: a
  // scaled copy is taken off, the map itself kept for the next measurement.
  DataOwner scaled;
  if (int e = dm_resize_data(&scaled.m, &errMat->window, 0)) return acq_message(e);
  if (int e = mt_copy(errMat, &scaled.m)) return acq_message(e);
  const double wave = sysErrAttrRecord() ? double(sysErrAttrRecord()->wavelength_in) : 0;
  if (wave > 0 && waveFinal > 0 && std::fabs(wave / waveFinal - 1) > 1e-6)
    if (int e = mt_multiply(&scaled.m, wave / waveFinal, kAcqMapLo, kAcqMapHi)) return acq_message(e);
  for (int slot = 0; slot < kKvlSlots; ++slot) {
    if (!acqApplySysErrAt(slot)) continue;
    datamat* m = cnmatPtr(slot);
    if (!m || !m->matrix) continue;
    if (int e = mt_subtract_in_place(m, &scaled.m, kAcqMapLo, kAcqMapHi)) return acq_message(e);
  }
  return 0;
}

App* KVLApp::setSlotRecordsAfterAcq() {
  dfAttr* records = dfattrPtr();
  for (int slot = 0; slot < kKvlSlots; ++slot) {
    if (!cnMatValid(slot) && !measurement().acMatValid(slot)) continue;
    dfAttr* rec = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr())[slot];
    if (!rec) continue;
    if (slot > 0) *rec = *records;
    // The record names the surface its map is and the intensity it holds, each where it has one.
    if (cnMatValid(slot)) rec->surface_type = int16_t(dfSurfTypeAt(slot));
    if (measurement().acMatValid(slot)) rec->intens_surface_type = int16_t(dfAcSurfTypeAt(slot));
  }
  return this;
}

int32_t KVLApp::anyDataToSave() {
  if (!supportsMultiData()) return App2::anyDataToSave();
  for (int32_t slot = 0; slot < kKvlSlots; ++slot)
    if (measurement().acMatValid(slot) == 1 || cnMatValid(slot) == 1) return 1;
  return 0;
}

rt::CharString* KVLApp::saveDataToAsWith(const char* path, int32_t code, int32_t option) {
  if (!supportsMultiData()) {
    // The application's own record goes out with the code the file can hold; the writer may
    // add the editor's fiducials to it, which it keeps.
    dfAttr* own = dfattrPtr();
    const int16_t surface = own->surface_type;
    setFileSurfaceCode(own, dataValid() != 0 || acDataValid() == 0);
    rt::CharString* answer = App2::saveDataToAsWith(path, code, option);
    own->surface_type = surface;
    return answer;
  }
  auto message = [](int32_t n) { return rt::make<rt::CharString>(messageText(n)); };
  if (!respondsTo(rt::sel<"datamatPtr">)) return message(476);
  if (!anyDataToSave()) return message(794);
  if (!path || !*path) return message(614);
  if (!DataSet::savableFileKind(code)) return message(1146);
  // The records are copies; the matrices stay the application's own.
  dfAttr attrs[kKvlSlots]{};
  acmat acs[kKvlSlots]{};
  datamat maps[kKvlSlots]{};
  int32_t sets = 0;
  if (code == 2) {
    auto** slotAttrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
    for (int32_t slot = 0; slot < kKvlSlots; ++slot) {
      const bool cn = cnMatValid(slot) != 0, ac = measurement().acMatValid(slot) != 0;
      if (!cn && !ac) continue;
      if (cn) maps[sets] = *cnmatPtr(slot);
      if (ac) acs[sets] = *acmatPtr(slot);
      if (slotAttrs && slotAttrs[slot]) attrs[sets] = *slotAttrs[slot];
      setFileSurfaceCode(&attrs[sets], cn);
      ++sets;
    }
  } else {
    attrs[0] = *dfattrPtr();
    if (acDataValid()) acs[0] = *acmatPtr();
    if (dataValid()) maps[0] = *static_cast<datamat*>(cnmatPtr());
    setFileSurfaceCode(&attrs[0], maps[0].matrix || !acs[0].matrix);
    // More than one set is refused by the single-set formats.
    sets = std::max(getNumValidCnMats(), measurement().getNumValidAcMats());
  }
  return saveDataToRecordsAsWith(path, attrs, acs, maps, 1, code, option, sets);
}

const dfSurfTypeRow* KVLApp::rowOfLoadedSet(dfAttr* attr, bool hasMap, bool hasFrames) {
  // A set without a map was written with its intensity code.
  if (!hasMap && hasFrames)
    if (const dfSurfTypeRow* row = df_surf_type_row(dfAcSurfTypeTable, attr->surface_type)) {
      attr->intens_surface_type = attr->surface_type;
      return row;
    }
  const dfSurfTypeRow* row = App2::rowOfLoadedSet(attr, hasMap, hasFrames);
  if (row && hasFrames && row->slot >= 0 && row->slot < kKvlSlots)
    attr->intens_surface_type = int16_t(dfAcSurfTypeAt(row->slot));
  return row;
}

App* KVLApp::acquireKvl(int32_t options) {
  acParms ac{};
  acqParms& ap = *static_cast<acqParms*>(acqParmsPtr());
  ap = acqParms{};
  int32_t msg = 0;
  int err = 0;
  rt::CharString* errText = nullptr;
  uint8_t joysticks = 0, report = 0, wand = 0;
  sysInfo* si = nullptr;
  // Which steps a failure came from: the checks (before 7), the preparation (7 to 17) or the
  // acquisition itself (18 on).
  int stage = 0;

  const int32_t mode = app_cells::keyOf(this, "P_ACQUISITION_MODE", 7);
  if (mode == 8 || mode == 0) {
    acquireOptions(options);
    return this;
  }
  rt::Object* hw = assumeControlOfInstrHardware();
  if (!hw) hw = instrumentLink().hardware();
  if (!hw) msg = kAcqMsgNoInstrument;
  else if (!hw->isKindOf(InterfHw::staticClass())) msg = kAcqMsgUnknownInstrument;
  if (!msg) {
    si = static_cast<InterfHw*>(hw)->sysInfoPtr();
    if (!si) msg = kAcqMsgNoInstrument;
  }
  if (!msg && mode == 7 && !si->wmCalibrated) msg = kAcqMsgWmNotCalibrated;
  rt::Object* store = nullptr;
  bool cameraChanged = false;
  if (!msg) {
    stage = 1;
    // The data are the instrument's from here on, also after a data file was loaded: the video
    // monitor follows this measurement again.
    liveData(1);
    setPhaseContextNotify(0);
    autoSetResFactor();
    if (FtpsiCavMgr* m = cavMgr())
      if ((msg = m->verifyCalculatedGeometry()) != 0)
        if (!(msg = calculateCavityGeometry())) msg = m->verifyCalculatedGeometry();
  }
  if (!msg) msg = checkInstBeforeAcq(&joysticks, &report, &wand);
  if (!msg) {
    store = getAcqPreExtDataMgr();
    if (int e = si_select_mode_table(si, 0)) msg = acq_message(e);
  }
  // The cavity's length measured again just before the scan that needs it.
  if (!msg && app_cells::stateOf(this, "P_CAL_SCAN_CHIRP") && getCavitySetupType() == 1) msg = execChirpCLS(nullptr, 1);
  if (!msg) msg = setAcqParmsKvl(&ap, si, 1);
  if (!msg) msg = setAcParmsKvl(&ac, &ap, si);
  if (!msg) msg = checkCalMarkers();
  if (!msg) {
    if (!(options & 1)) checkDataNeededAll();
    if (cameraState().context != 2) {
      cameraContext(2);
      if (si->board_type != kBoardNone && !(startupSettings.diagnosticOptions & kDiagSynthetic)) setInstrCameraParams();
      else setUserCameraParams();
      for (rt::Object* o : {windows().calibrator, windows().maskEditor})
        if (o && o->respondsTo(rt::sel<"newContext">)) o->perform(rt::sel<"newContext">);
      cameraChanged = true;
    }
    const bool changed = acqMeasStateChanged() != 0;
    msg = setMemberVarsFromAcqParms(&ap);
    if (!msg) {
      if (cameraChanged || changed) resetAll(0x90);
      else ftpsiAcqReset(0);
    }
  }

  if (!msg) {
    stage = 2;
    const windowInfo maxWindow{0, 0, int16_t(camera().width), int16_t(camera().height)};
    windowInfo acWindow = maxWindow;
    mask* acqMask = nullptr;
    if (auto* editor = dynamic_cast<MaskEditor*>(windows().maskEditor)) {
      if (mask* mk = editor->acquisitionMask()) {
        uint8_t empty = 0, full = 0, rect = 0;
        if (wn_compare(&mk->window, &maxWindow) != WN_EQUAL) msg = kAcqMsgMaskCamera;
        else if ((err = mt_mask_window_status(mk, &mk->window, &acWindow, &empty, &full, &rect)) != 0) {
        } else if (empty) msg = kAcqMsgEmptyMask;
        else if (!full && !rect) acqMask = mk;
      }
    }
    ac.mask = acqMask;
    const int16_t ring = inst_is_in_ring_mode(si) ? 1 : 0;
    datamat* errMat = nullptr;
    dfAttr* errAttr = nullptr;
    if (!msg && !err && ap.phase_processing && ap.sub_sys_err) {
      if (rt::CharString* t = setSysErrMat(si, &ap)) {
        errText = t;
        msg = -1;
      } else {
        errMat = sysErrMat();
        errAttr = sysErrAttrRecord();
      }
    }
    if (!msg && !err && ac.n_buckets > 1 && kvl_acq_fields(&ap)->intensCorrection && store) {
      if (auto* peds = dynamic_cast<CamPedestalMgr*>(static_cast<PreExtWmDataMgr*>(store)->getCamPedDataMgr()))
        msg = peds->setSysCameraPedMat(si);
    }
    if (!msg && !err) {
      const int32_t slot = getAcqAcMatIndex();
      datamat* cn[kKvlSlots];
      for (int i = 0; i < kKvlSlots; ++i) cn[i] = cnmatPtr(i);
      int32_t uiErr = 0;
      (void)acquireFtpsi(si, &maxWindow, &acWindow, &ac, slot >= 0 && slot < kKvlSlots ? acmatPtr(slot) : nullptr,
                         cn, errMat, errAttr, store, ring, &uiErr);
      msg = withAnalysisNote(uiErr, &errText);
      if (msg != kAcqMsgAborted) {
        const int32_t abortAsked = userAbortFlag;
        const int32_t st = postAcquireStageControl(si, &ap, focusZeroSet(), tiltZeroRoll(), tiltZeroPitch());
        if (abortAsked) userAbortFlag = abortAsked;
        if (!msg) msg = st;
      }
    }
    if (!msg && !err) msg = setDataValidFlagsAfterAcq(0);
    if (!msg && !err) {
      setAcqMeasState(getAcqMeasStatePtr());
      setDataStale(0);
      lateralRes(ap.lateral_res);
      setTimeStamp(u_time_sec());
      if (auto* s = dynamic_cast<PreExtWmDataMgr*>(store)) s->setWmDataAttrTime(int32_t(timeStamp()));
      setAttrCellsFromAcq(&ac, si, ring);
      setDfAttrFromAcq(dfattrPtr(), &ap, &ac, si, ring);
      setSlotRecordsAfterAcq();
    }
  }

  // One report for every way out.
  if (err && !msg) msg = errorNumToMessage(err);
  if (msg == -1) {
    errorNum(-1);
    errorMessageSTR(errText ? errText->str() : "");
  } else if (msg) {
    errorNum(msg);
  }
  if (msg) userAbortFlag = 1;
  if (stage == 1) setPhaseContextNotify(1);
  if (stage == 2) {
    if (userAbortFlag) resetAttributes();
    setPhaseContextNotify(1);
    if (!userAbortFlag) {
      process();
      analysisMode(0);
    } else {
      resetAll(0x60);
      userAbortFlag = 0;
      analyzeCalPixTraces(1);
      userAbortFlag = 1;
    }
  }
  if (errText) errText->free();
  if (si && si->motionCtrlInfo) {
    if (joysticks) (void)mc_pop_joystick(si->motionCtrlInfo);
    if (report) (void)mc_pop_pos_report(si->motionCtrlInfo);
  }
  if (si && wand) (void)can_wand_stack_pop(si);
  if (hw) resetVideoMonitor();
  return this;
}

bool KVLApp::acquireFtpsi(sysInfo* si, const windowInfo*, const windowInfo* acWindow, acParms* ac, acmat* acMat,
                          datamat** cnMat, datamat* errMat, dfAttr*, rt::Object* storeObj, int16_t ring,
                          int32_t* uiErr) {
  AcOwner intensity;
  DataOwners<kKvlSlots> avg;
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  int32_t msg = 0;
  int err = 0;
  if (!ap || !ap->valid) {
    // A programming error: reported, and the measurement fails rather than the program.
    *uiErr = kAcqMsgNoAcqParms;
    return false;
  }
  const int32_t mode = ap->acq_mode;
  if (mode == 2 || mode == 0) {
    tb_printf(mode == 2 ? "acquireMode ACQUIRE_SCAN is not implemented in %s\n"
                        : "acquireMode ACQUIRE_PHASE is not implemented in %s\n",
              "acquireFtpsi:maxWindow:acWindow:acParms:acMat:cnMat:errMat:errAttr:wmDataAcqMgr:ringOfFire:uiErr:");
    *uiErr = kAcqMsgNotImplemented;
    return false;
  }
  auto* store = dynamic_cast<PreExtWmDataMgr*>(storeObj);
  rt::Object* dataCell = getAcqPreExtDataDC();
  auto* peds = store ? dynamic_cast<CamPedestalMgr*>(store->getCamPedDataMgr()) : nullptr;
  connectParms cp{};
  setCnParmsFromAcq(&cp, ap);
  fbmat localFrames{};
  fbmat* fb = store ? store->getFbMatRef() : &localFrames;
  if (store) store->setFbMatValid(0);
  ftpsi_param anal;
  ftpsi_param_clear(&anal);
  const bool phase = ap->phase_processing != 0;
  const int32_t setupType = kvl_acq_fields(ap)->cavitySetupType;
  if (mode == 7) msg = setFtpsiAnalParms(&anal, si, ac, ap);
  app_acquire::InstrumentHold hold;
  if (!msg) err = hold.begin(si, *ac);
  acParms copy = *ac;
  const int first = ap->wavelen_sel[0] >= 0 && ap->wavelen_sel[0] < 5 ? ap->wavelen_sel[0] : 0;
  double wave = ap->wavelength_in[first], waveFinal = wave;
  const int32_t count = std::max<int32_t>(1, ap->phase_avg_cnt);
  const std::string acquiring =
      App2::quietFlag & 1 ? "" : kvlAcquiringText(mode, mode == 7 ? ac->n_buckets : 1, si ? si->camera_rate : 0);
  MsgBox* analysing = nullptr;
  for (int32_t j = 1; j <= count && !msg && !err; ++j) {
    if (ap->phase_avg_pause && j > 1) {
      hold.pause();
      char text[96];
      std::snprintf(text, sizeof text, " Paused before phase averaging iteration %d of %d. ", int(j), int(count));
      if (!pauseConfirmed(text)) userAbortFlag = 1;
      if ((err = hold.resume()) != 0) break;
    }
    if (checkAbort(nullptr) || userAbortFlag) {
      msg = kAcqMsgAborted;
      break;
    }
    if (mode == 7 || mode == 3) {
      if (hold.levelChanged() && copy.llc_settle_time > 0) inst_sleep_ms(copy.llc_settle_time);
      MsgBox* box = acquiring.empty() ? nullptr : show_busy_box(acquiring, true);
      err = ac_wm_acquire(si, &copy, acWindow, fb, &intensity.m);
      remove_busy_box(box);
      if (err) break;
      if (copy.sw_llc) ac->light_level = copy.light_level;
      ac->tune_range = copy.tune_range;
      ac->tune_buckets = copy.tune_buckets;
      // The wavelength meter measured this scan's laser: each scan starts from its reading.
      if (copy.awm_enable == 1 && mode == 7) {
        ac->awm_results = copy.awm_results;
        double& air = ac->awm_results.values[1];
        const double vacuum = ac->awm_results.values[0];
        if (std::isinf(air) && air > 0 && ac->index_air > 0) air = vacuum / ac->index_air;
        if (air > 0 && std::isfinite(air)) wave = air / 1e9;
      }
    }
    if (mode == 7) {
      if (store) {
        if ((msg = getAcqDataFromWm(&anal, ap, ac)) != 0) break;
        double tuned = 0;
        if ((err = wm_calc_tuned_value(si, wave, store->getPhasePF(), &tuned)) != 0) break;
        wave = tuned;
        store->setWmDataAttrFromAcq(&anal, si, ap, ac, &camera(), ring);
      }
      if (j == 1) waveFinal = wave;
      // Each averaged scan rebuilds the record: it keeps the first scan's wavelength, the one the
      // maps are scaled to.
      if (store) store->setWmDataAttrFinalWavelength(waveFinal);
      if (anal.correct_intens && peds && (msg = peds->getSysCameraPedMatSysInfo(&anal.offset_map, si)) != 0) break;
    }
    if (j == count && acMat && (msg = setAcMatFromAcquire(acMat, fb, &intensity.m, &copy, 0)) != 0) break;
    if (checkAbort(nullptr) || userAbortFlag) {
      msg = kAcqMsgAborted;
      break;
    }
    if (!phase) continue;
    if (!(App2::quietFlag & 1)) analysing = show_busy_box(" Analyzing acquired data. ");
    if ((err = phase_contrast_mult(fb, ac->mask, &anal, &cp, cnMat)) != 0) {
      // The calibration pixel's trace stays to be looked at.
      setCalPixLocOnErr(&anal);
      (void)setCalPixTracesFromAcq(fb, &anal);
      break;
    }
    for (int s = 0; s < kKvlSlots && !err; ++s) {
      if (!acqCnMatRequiredAt(s) || !cnMat[s]->matrix) continue;
      datamat* m = cnMat[s];
      err = mt_shrink_to_data(m);
      if (!err && ap->trim_cnt > 0)
        err = ap->trim_mode ? mt_trim_data_outer(m, &m->window, ap->trim_cnt) : mt_trim_data(m, &m->window, ap->trim_cnt);
      if (!err && ap->auto_data_fill) err = mt_fill_single_holes(m);
      const double ratio = wave / waveFinal;
      if (!err && j > 1 && std::fabs(ratio - 1) > 1e-6) err = mt_multiply(m, ratio, kAcqMapLo, kAcqMapHi);
      if (!err && count > 1 && j == 1) err = dm_resize_data(&avg[s], &m->window, 0);
      if (!err && count > 1) err = j == 1 ? mt_copy(m, &avg[s]) : mt_add_into(m, &avg[s]);
    }
    // Up while the maps are worked out only: a pause or the next scan's box is not hidden by it.
    remove_busy_box(analysing);
  }
  if (!msg && !err && mode == 7) {
    if (phase) {
      msg = setCalPixTracesFromAcq(fb, &anal);
    } else if (setupType == 5) {
      // No analysis chose a pixel: the trace is taken at the centre of the test marker's window.
      ftpsi_param atCentre = anal;
      atCentre.tst_cal_pixel[0] = int16_t(anal.tst_wind_cg.x + anal.tst_wind_cg.width / 2);
      atCentre.tst_cal_pixel[1] = int16_t(anal.tst_wind_cg.y + anal.tst_wind_cg.height / 2);
      msg = setCalPixTracesFromAcq(fb, &atCentre);
    }
  }
  if (!msg && !err && phase && count > 1) {
    for (int s = 0; s < kKvlSlots && !err; ++s) {
      if (!acqCnMatRequiredAt(s) || !avg[s].matrix) continue;
      if ((err = mt_divide(&avg[s], count)) == 0) std::swap(*cnMat[s], avg[s]);
    }
  }
  // A two-surface cavity's front map spread evenly along the sphere's arc.
  if (!msg && !err && phase && ap->sdc && setupType == 1 && cnMat[0]->matrix) err = correctSphericalDistortion(cnMat[0]);
  if (!msg && !err && phase) {
    const bool flip = (ap->data_sign != 0) != (kvl_data_inversion(si) != 0);
    for (int s = 0; s < kKvlSlots && !err && flip; ++s)
      if (acqCnMatRequiredAt(s) && cnMat[s]->matrix) err = mt_negate(cnMat[s]);
  }
  if (!msg && !err) msg = acqApplySysErr(errMat, waveFinal);
  if (!msg && !err) {
    if (ap->rem_surf_fit >= 0)
      for (int s = 0; s < kKvlSlots && !err; ++s)
        if (acqCnMatRequiredAt(s) && cnMat[s]->matrix) err = u_fit_remove(cnMat[s], ap->rem_surf_fit, nullptr);
    ap->wavelength_in[0] = float(waveFinal);
    kvl_acq_fields(ap)->opdMeasured[0] = anal.meas_d1;
    kvl_acq_fields(ap)->opdMeasured[1] = anal.meas_nt;
    kvl_acq_fields(ap)->opdMeasured[2] = anal.meas_d2;
  }
  remove_busy_box(analysing);
  // The frames stay the store's only while the acquisition-data cell keeps them (a new acquisition
  // is no longer the file the cell loaded); without such a cell they stay for a replay.
  if (auto* dc = dynamic_cast<PreExtWmDataDC*>(dataCell)) {
    if (store && dc->keepWmAcqData()) store->setFbMatValid(1);
    dc->resetDataAttrFileName();
  } else if (store && fb->matrix) {
    store->setFbMatValid(1);
  }
  if (!store) dm_free_fbmat(&localFrames);
  ftpsi_free_correction(&anal);
  if (anal.cand_list) dm_free(anal.cand_list);
  if (err && !msg) msg = ftpsiAnalysisMessage(err);
  kvl_.analysisNote = err == ERR_FTPSI_INVALID_TST_CAL_PIXEL ? ftpsiMismatchNote(anal) : "";
  *uiErr = msg;
  return msg == 0;
}
