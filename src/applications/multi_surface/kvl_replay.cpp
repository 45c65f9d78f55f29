// Replay of a kept wavelength-tuning scan: the frames, monitor phases and settings of a store
// analysed again as the live measurement analyses them, without touching the instrument; the
// settings a user may change between the two (connection, trimming, fill, sign, fit) come from the
// cells, what the scan was (its cavity, tuning, camera and texts) from the store. A replay always
// counts 32768 per fringe, whatever the scan was measured with.
#include <cmath>
#include <cstring>
#include <memory>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/masks/mask_editor.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "applications/app_families.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "applications/multi_surface/pre_ext_wm_data_dc.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/fit/surface_remove.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"

using namespace app_cells;

namespace {

// The first is answered when the acquisition record is missing or not yet valid, the second when
// the store is missing or its attributes are not valid.
constexpr int32_t kReplayMsgNoAcqParms = 23, kReplayMsgInvalidParam = 650;

// The text of a cell, kept by the cell for as long as the record needs it.
const char* replay_text(App* app, const char* ident) {
  // A cell that is missing or has no text gives an empty literal, so these cases put no null
  // pointer in the record.
  ParamCell* c = app->valueCellWithIdent(ident);
  return c && c->respondsTo(rt::sel<"string">) ? c->perform(rt::sel<"string">).str() : "";
}

// A stored text, first given to the user's cell so that the record holds the cell's copy.
const char* replay_stored_text(App* app, const char* ident, const uint8_t* attr, int32_t offset, int32_t size) {
  // The buffer is zeroed and at most 95 of its 96 bytes are copied, so the text ends in a zero
  // even when the stored field is full: a size of 82 leaves 14 zero bytes behind it.
  char text[96] = {};
  std::memcpy(text, attr + offset, size_t(size < 95 ? size : 95));
  setText(app, ident, text);
  return replay_text(app, ident);
}

// "Data File:" names the acquisition data file the store was loaded from; a store that a live scan
// filled has none, and the cell is emptied.
void show_acq_data_file(KVLApp* app, rt::Object* store) {
  auto* dc = dynamic_cast<PreExtWmDataDC*>(app->getPreExtDataDCByMgr(store));
  const rt::CharString* name = dc ? dc->acqDataFilename() : nullptr;
  if (ParamCell* c = app->cellWithIdent("A_DATA_FILE"); c && c->respondsTo(rt::sel<"string:">))
    c->perform(rt::sel<"string:">, name ? name->str() : "");
}

// The count that stands for full light in the modulation thresholds. A stored maximum of zero or
// less falls back to 255, so that a percentage of it never becomes a threshold of nothing merely
// because the store lacks it.
int32_t replay_full_scale(const uint8_t* attr) {
  const int32_t stored = wmd_get<int32_t>(attr, kWmdAttrMaxCount);
  return stored > 0 ? stored : 255;
}

}  // namespace

// Clears the abort flag first, because processWMD chooses its path by that flag and one left from
// an earlier run would pass for a failure of this one. The busy state is pushed and popped around
// the whole replay, and the closing notice appears only when the flag is still clear.
App* KVLApp::userProcessWMD(rt::Object* store) {
  userAbortFlag = 0;
  app_host().pushBusy();
  execProcessWMD(store, 1);
  app_host().popBusy();
  app_host().flushEvents();
  if (!userAbortFlag && !App2::quietFlag) app_host().showFor(" Measure done. ", 0.5);
  return this;
}

App* KVLApp::execProcessWMD(rt::Object* store, int32_t options) {
  return measureCounted([&] { processWMD(store, options); }, (options & 0x1) != 0);
}

// acquireFromWMD reports failure through userAbortFlag alone, so the flag decides here between the
// full update of the cells and the calibration trace.
App* KVLApp::processWMD(rt::Object* store, int32_t options) {
  acquireFromWMD(store, options);
  if (userAbortFlag) {
    // The calibration trace of a failed analysis is still worth looking at.
    userAbortFlag = 0;
    // The flag is down only for this call. It is raised again straight after, so that
    // userProcessWMD still sees the failure and does not announce a finished measurement.
    analyzeCalPixTraces(1);
    userAbortFlag = 1;
  } else {
    ftpsiAcqAnalyze(0);
  }
  // The record is blanked last, since the analysis above reads it. While it is valid, methods such
  // as calcHighResFactor and autoSetResFactor take their settings from it instead of from the
  // cells.
  if (auto* ap = static_cast<acqParms*>(acqParmsPtr())) *ap = acqParms{};
  return this;
}

// Fills the record from the store and the cells and answers a message number or 0. The valid mark
// is set last, so a refusal by the cavity manager leaves a blanked record invalid, and
// setAnalFromWmdAttr will not work from it.
int32_t KVLApp::setAcqParmsFromWmd(PreExtWmDataMgr* store, acqParms* ap, int32_t) {
  if (!store || !ap || !store->isWmDataAttrValid()) return 0;
  uint8_t a[kWmDataAttrBytes];
  store->getWmDataAnalAttr(a);
  kvlAcqFields* k = kvl_acq_fields(ap);
  // Written before the cavity manager is called, so that it finds the scan's setup type in the
  // record, and again after it, so that the store's value is the one that stays.
  k->cavitySetupType = wmd_get<int32_t>(a, kWmdAttrSetupType);
  if (FtpsiCavMgr* m = cavMgr())
    if (int32_t msg = m->setAcqParmsSysInfoPtrOptions(ap, nullptr, 0)) return msg;
  ap->acq_mode = wmd_get<int32_t>(a, kWmdAttrAcqMode);
  // An exclusive or of the user's sign and the scan's own inversion: both set cancel out and give
  // 0, either one alone gives 1, and acquireFtpsiFromWMD then negates the maps.
  ap->data_sign = int8_t((keyOf(this, "P_DATA_SIGN") != 0) != (wmd_get<int32_t>(a, kWmdAttrInverted) != 0));
  ap->wavelength_in[0] = float(wmd_get<double>(a, kWmdAttrFinalWave));
  ap->intf_scale_factor = numberOf(this, "P_INTF_SF", 1);
  ap->numeric_aperture = 0;
  ap->exit_pupil_diam = 0;
  ap->obliquity_factor = 1.0;
  ap->lateral_res = wmd_get<float>(a, kWmdAttrLateralRes);
  ap->rem_fringes = int8_t(stateOf(this, "P_REMOVE_FRINGES"));
  ap->sub_sys_err = stateOf(this, "P_SUB_SYS_ERR");
  ap->codev_type = keyOf(this, "P_CODEV_TYPE");
  ap->comment = replay_stored_text(this, "A_COMMENT", a, kWmdAttrComment, 82);
  ap->part_lot_num = replay_stored_text(this, "P_PART_LOT_NUM", a, kWmdAttrLotNum, 40);
  ap->part_name = replay_stored_text(this, "P_PART_NAME", a, kWmdAttrPartName, 40);
  ap->part_ser_num = replay_stored_text(this, "P_PART_SER_NUM", a, kWmdAttrSerNum, 40);
  ap->obj_name = replay_text(this, "P_OBJECTIVE");
  ap->oper_id = replay_text(this, "P_OPER_ID");
  k->cavitySetupType = wmd_get<int32_t>(a, kWmdAttrSetupType);
  k->d1 = wmd_get<double>(a, kWmdAttrD1);
  ap->refractive_index = wmd_get<double>(a, kWmdAttrIndex);
  ap->part_thickness = wmd_get<double>(a, kWmdAttrThickness);
  k->d2 = wmd_get<double>(a, kWmdAttrD2);
  k->cavityOpd = wmd_get<double>(a, kWmdAttrCavityOpd);
  k->refrIndex2 = wmd_get<double>(a, kWmdAttrRefrIndex2);
  k->wavelength2 = wmd_get<double>(a, kWmdAttrWavelength2);
  k->groupIndex = wmd_get<double>(a, kWmdAttrGroupIndex);
  // These three count only as a set. With an index of 1.5 and a wavelength present but a group
  // index of 0, all three become HUGE_VAL, so no half-filled set is passed on.
  if (std::fabs(k->refrIndex2) < 1e-9 || std::fabs(k->wavelength2) < 1e-9 || std::fabs(k->groupIndex) < 1e-9)
    k->refrIndex2 = k->wavelength2 = k->groupIndex = HUGE_VAL;
  k->fso = wmd_get<int32_t>(a, kWmdAttrFso);
  k->calMarkerWinSize = keyOf(this, "P_FTPSI_CAL_MARKER_WIN_SIZE", 3);
  k->winType = getPhaseWindowSel();
  k->minModMode = keyOf(this, "P_MIN_MOD_MODE");
  k->ftpsiPhaseRes = wmd_get<int32_t>(a, kWmdAttrPhaseResSel);
  k->resFactor = wmd_get<double>(a, kWmdAttrResFactor);
  k->monitorPhase = wmd_get<int32_t>(a, kWmdAttrMonitorPhase);
  k->intensCorrection = stateOf(this, "P_INTENS_CORRECTION") ? 1 : 0;
  k->nonPhaseField = -1;
  ap->phase_res = 1;
  ap->phase_res_index = 1;
  connectionFromCells(ap);
  ap->ref_mask = nullptr;
  // Kept as stored, even when zero; the thresholds go through replay_full_scale instead.
  ap->camera_max_count = wmd_get<int32_t>(a, kWmdAttrMaxCount);
  ap->min_mod_pct = float(numberOf(this, "P_MIN_MOD_PCT"));
  ap->trim_cnt = int16_t(numberOf(this, "P_TRIM_CNT"));
  ap->trim_mode = int8_t(keyOf(this, "P_TRIM_MODE"));
  // An application that lacks this cell has its holes filled; where the cell exists, its state
  // decides.
  ap->auto_data_fill = int8_t(valueCellWithIdent("P_AUTO_DATA_FILL") ? stateOf(this, "P_AUTO_DATA_FILL") : 1);
  // The fit removed from the maps: the same choice, and the same codes, as the live measurement's.
  ap->rem_tilt_bias = int8_t(stateOf(this, "P_REMOVE_TILT_BIAS"));
  fillRemovedSurface(ap);
  // This also makes setAttrCellsFromAcq show the window, intensity correction, sign and
  // calibration pixel of the replay.
  ap->phase_processing = 1;
  ap->phase_avg_cnt = 1;
  ap->valid = 1;
  return 0;
}

// Translates the store's attributes into the analysis record. It must follow setAcqParmsFromWmd,
// whose record supplies the window type, cavity length, modulation mode and intensity correction.
// The clearing comes before every return, so the caller can release the record's buffers whatever
// the answer.
int32_t KVLApp::setAnalFromWmdAttr(ftpsi_param* p, acqParms* ap, int32_t, PreExtWmDataMgr* store) {
  ftpsi_param_clear(p);
  if (!store || !store->isWmDataAttrValid()) return 0;
  if (!ap || !ap->valid) return kReplayMsgNoAcqParms;
  uint8_t a[kWmDataAttrBytes];
  store->getWmDataAnalAttr(a);
  const kvlAcqFields* k = kvl_acq_fields(ap);
  const int32_t code = wmd_get<int32_t>(a, kWmdAttrPhaseResCode);
  p->phase_res_mode = code;
  p->app_pair[0] = int16_t(wmd_get<int32_t>(a, kWmdAttrCameraWidth));
  p->app_pair[1] = int16_t(wmd_get<int32_t>(a, kWmdAttrCameraHeight));
  p->app_floats[0] = wmd_get<float>(a, kWmdAttrPixelWidth);
  p->app_floats[1] = wmd_get<float>(a, kWmdAttrPixelHeight);
  p->app_value = wmd_get<float>(a, kWmdAttrLateralRes);
  p->grab_rate = wmd_get<double>(a, kWmdAttrFrameRate);
  p->acq_value = wmd_get<double>(a, kWmdAttrTuneRange);
  p->n_frames = wmd_get<int32_t>(a, kWmdAttrFrames);
  p->n_surfaces = wmd_get<int32_t>(a, kWmdAttrSurfaces);
  p->n_peaks = wmd_get<int32_t>(a, kWmdAttrCavities);
  p->d1_len = wmd_get<double>(a, kWmdAttrD1);
  p->index_n = wmd_get<double>(a, kWmdAttrIndex);
  p->thickness = wmd_get<double>(a, kWmdAttrThickness);
  p->d2_len = wmd_get<double>(a, kWmdAttrD2);
  p->mon_opd = wmd_get<double>(a, kWmdAttrMonitorOpd);
  p->spare_flag = uint8_t(wmd_get<int32_t>(a, kWmdAttrCorrectionOff));
  // Every setup type but 5 searches for several peaks.
  p->multi_peak_search = wmd_get<int32_t>(a, kWmdAttrSetupType) != 5 ? 1 : 0;
  // Two and a half points per frame, but at least 100: 30 frames would give 75 and get 100, while
  // 128 frames get 320.
  p->n_spec = std::max(100, int32_t(2.5 * p->n_frames));
  p->win_type = k->winType;
  p->spare_cand = 50;
  p->n_cand = 9;
  p->max_cand = 50;
  p->peak_threshold = 0.05;
  p->cav_len = k->cavityOpd;
  p->cav_len_tol_pct = k->cavLenTolPct;
  // The stored resolution code picks the scale: 2 and 1 have their own, and any other value, 0
  // included, takes the last. The line after keeps the reciprocal, so the two must change
  // together.
  p->counts_per_rad = code == 2 ? kFtpsiCountsPerRad17 : code == 1 ? kFtpsiCountsPerRad15 : kFtpsiCountsPerRad12;
  p->rad_per_count = 1 / p->counts_per_rad;
  // A message from either window ends the set-up here, before the thresholds and destination slots
  // are filled; the caller then skips the analysis.
  if (int32_t m = setTstCalGroupWindow(&p->tst_wind_cg)) return m;
  if (int32_t m = setRefCalGroupWindow(&p->ref_wind_cg)) return m;
  p->tst_cal_pixel[0] = p->tst_cal_pixel[1] = kFtpsiNoPixel;
  p->ref_cal_pixel[0] = p->ref_cal_pixel[1] = kFtpsiNoPixel;
  p->min_contrast_mode = k->minModMode;
  p->min_contrast_pct = numberOf(this, "P_MIN_MOD_PCT");
  // The companion threshold is a third of the minimum here, as stored scans have always been
  // analysed; a live scan takes half.
  p->half_min_contrast = p->min_contrast_pct / 3;
  // Cut down to a whole count: with a full scale of 255, 242.25 becomes 242.
  p->contrast_full_scale = int32_t(0.95 * replay_full_scale(a));
  // Fills the array so that entry i holds i, which sends each result to the slot of its own
  // number. The record keeps a pointer to this member array, not a copy, so it must stay unchanged
  // while the analysis runs.
  setCnMatDestAry(kvl_.cnMatDestAry);
  p->dest_slots = kvl_.cnMatDestAry;
  // When the store has the correction switched off, the user's choice is not applied and the field
  // stays as the clearing left it.
  if (!p->spare_flag) p->correct_intens = k->intensCorrection;
  return 0;
}

// Stands in for the acquisition settings of a live scan, for the steps that expect them. Range and
// frame count are the scan's, the modulation limits the user's present ones.
int32_t KVLApp::setVirtualAcParmsFromWmd(acParms* ac, const uint8_t* a) {
  ac->tune_range = wmd_get<double>(a, kWmdAttrTuneRange);
  ac->n_buckets = wmd_get<int32_t>(a, kWmdAttrFrames);
  // A percentage of full scale, cut down to a whole count: 5 percent of 255 is 12.75 and gives 12.
  ac->min_mod = int32_t(0.01 * numberOf(this, "P_MIN_MOD_PCT") * replay_full_scale(a));
  ac->min_mod_count = int32_t(numberOf(this, "P_MIN_MOD_CNT"));
  ac->light_level = 0;
  return 0;
}

// Makes the camera settings those of the stored scan. Both the attributes and the frames must be
// valid, otherwise the camera is left as it was.
App* KVLApp::setWmdCameraParams(rt::Object* storeObj) {
  auto* store = dynamic_cast<PreExtWmDataMgr*>(storeObj);
  if (!store || !store->isWmDataAttrValid() || !store->isFbMatValid()) return this;
  uint8_t a[kWmDataAttrBytes];
  store->getWmDataAttr(a);
  cameraParams& cam = camera();
  const int32_t w = wmd_get<int32_t>(a, kWmdAttrCameraWidth), h = wmd_get<int32_t>(a, kWmdAttrCameraHeight);
  const fbmat* fb = store->getFbMatRef();
  // Width and height are taken as a pair: a stored 640 by 0 has a zero product, so both come from
  // the frames' window. The pixel sizes below follow the same rule with a fixed default.
  cam.width = w * h != 0 ? w : fb->window.width;
  cam.height = w * h != 0 ? h : fb->window.height;
  const float pw = wmd_get<float>(a, kWmdAttrPixelWidth), ph = wmd_get<float>(a, kWmdAttrPixelHeight);
  cam.pixelWidth = pw * ph != 0 ? pw : 2.2e-5f;
  cam.pixelHeight = pw * ph != 0 ? ph : 2.2e-5f;
  // Context 1 is what acquireFromWMD tests for to decide whether the camera still has to be
  // switched to the store.
  cameraContext(1);
  // Stored frames are not the instrument's: the video monitor is not theirs to show.
  liveData(0);
  // Either window may be absent or not know the message; those that do are told that the camera
  // has changed.
  for (rt::Object* o : {windows().calibrator, windows().maskEditor})
    if (o && o->respondsTo(rt::sel<"newContext">)) o->perform(rt::sel<"newContext">);
  return this;
}

// Analyses the stored frames into the slots and answers true on success. Two codes run side by
// side: msg holds message numbers, err the engine's errors, and either one stops the later stages.
// There is no early return, so the clean-up at the end is reached from every path.
bool KVLApp::acquireFtpsiFromWMD(PreExtWmDataMgr* store, acmat* acMat, datamat** cnMat, datamat* errMat, dfAttr*,
                                 int32_t options, int32_t* uiErr) {
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  int32_t msg = 0;
  int err = 0;
  fbmat* fb = store->getFbMatRef();
  connectParms cp{};
  setCnParmsFromAcq(&cp, ap);
  ftpsi_param anal;
  msg = setAnalFromWmdAttr(&anal, ap, options, store);
  if (!msg) {
    anal.mon_phase = store->getPhasePF();
    // The pedestal map and intensity data are attached only when correction is wanted; a store
    // without a pedestal manager simply supplies no map.
    if (kvl_acq_fields(ap)->intensCorrection) {
      if (auto* peds = dynamic_cast<CamPedestalMgr*>(store->getCamPedDataMgr())) peds->getCameraPedMat(&anal.offset_map);
      anal.intens_pf = store->getIntensPF();
    }
    mask* mk = store->isMaskValid() ? store->getMask() : nullptr;
    err = phase_contrast_mult(fb, mk, &anal, &cp, cnMat);
    // A failure still places the calibration pixels, and the traces are taken either way, because
    // processWMD shows them after a failed analysis.
    if (err) setCalPixLocOnErr(&anal);
    (void)setCalPixTracesFromAcq(fb, &anal);
  }
  // Only the bucket count is filled in, the one field that setAcMatFromAcquire reads from this
  // record.
  if (!msg && !err && acMat) {
    acParms frames{};
    frames.n_buckets = fb->n_buckets;
    msg = setAcMatFromAcquire(acMat, fb, nullptr, &frames, 0);
  }
  for (int s = 0; s < kKvlSlots && !msg && !err; ++s) {
    if (!acqCnMatRequiredAt(s) || !cnMat[s]->matrix) continue;
    datamat* m = cnMat[s];
    // Shrinking comes first because trimming works on the map's window, which should by then fit
    // the data. Holes are filled after trimming, and the sign is turned last.
    err = mt_shrink_to_data(m);
    if (!err && ap->trim_cnt > 0)
      err = ap->trim_mode ? mt_trim_data_outer(m, &m->window, ap->trim_cnt) : mt_trim_data(m, &m->window, ap->trim_cnt);
    if (!err && ap->auto_data_fill) err = mt_fill_single_holes(m);
    if (!err && ap->data_sign) err = mt_negate(m);
  }
  // The system error is taken off before the fit, so that the surface removed below is fitted to
  // the corrected map.
  if (!msg && !err) msg = acqApplySysErr(errMat, ap->wavelength_in[0]);
  // Only the codes 0 to 3 name a surface to remove; any other value leaves the maps as they are.
  if (!msg && !err && ap->rem_surf_fit >= 0 && ap->rem_surf_fit <= 3)
    for (int s = 0; s < kKvlSlots && !err; ++s)
      if (acqCnMatRequiredAt(s) && cnMat[s]->matrix) err = u_fit_remove(cnMat[s], ap->rem_surf_fit, nullptr);
  if (!msg && !err) {
    kvl_acq_fields(ap)->opdMeasured[0] = anal.meas_d1;
    kvl_acq_fields(ap)->opdMeasured[1] = anal.meas_nt;
    kvl_acq_fields(ap)->opdMeasured[2] = anal.meas_d2;
  }
  // Also reached when the set-up failed, which relies on setAnalFromWmdAttr clearing the record
  // before anything else.
  ftpsi_free_correction(&anal);
  if (anal.cand_list) dm_free(anal.cand_list);
  // A message that is already set wins over the engine's error.
  if (err && !msg) msg = ftpsiAnalysisMessage(err);
  // Emptied for every other outcome, so that a note from an earlier run does not linger.
  kvl_.analysisNote = err == ERR_FTPSI_INVALID_TST_CAL_PIXEL ? ftpsiMismatchNote(anal) : "";
  *uiErr = msg;
  return msg == 0;
}

// Runs a replay from the checks to the final processing. Until late is set, a refusal leaves the
// slots alone; after that they have been reset, so a failure must clear them again and a success
// must be processed. Failure leaves through userAbortFlag, not through the return value.
App* KVLApp::acquireFromWMD(rt::Object* storeObj, int32_t options) {
  auto* store = dynamic_cast<PreExtWmDataMgr*>(storeObj);
  acParms ac{};
  // Wherever the live measurement hands on the instrument's record, a replay hands an empty one.
  auto empty = std::make_unique<sysInfo>();
  acqParms& ap = *static_cast<acqParms*>(acqParmsPtr());
  // Blanked at once, so that a refusal below cannot leave the previous run's valid record in
  // force.
  ap = acqParms{};
  FtpsiCavMgr* cav = cavMgr();
  const int16_t ring = store ? int16_t(store->ringOfFire()) : 0;
  // Switched off for the whole run and back on near the end; a return added in between would leave
  // it off.
  setPhaseContextNotify(0);
  int32_t msg = 0;
  rt::CharString* errText = nullptr;
  uint8_t attr[kWmDataAttrBytes] = {};
  bool late = false;
  if (!store || !store->isWmDataAttrValid()) {
    msg = kReplayMsgInvalidParam;
  } else {
    store->getWmDataAnalAttr(attr);
    checkDataNeededAll();
    msg = setAcqParmsFromWmd(store, &ap, options);
  }
  // Checked before any slot is reset, so that badly placed markers do not cost the user the
  // present maps.
  if (!msg) msg = checkCalMarkers();
  if (!msg) {
    late = true;
    bool cameraChanged = false;
    if (cameraState().context != 1) {
      setWmdCameraParams(store);
      cameraContext(1);
      cameraChanged = true;
    }
    // A different camera or changed settings call for the full reset; otherwise the acquisition's
    // own slots are enough. The 0x20 passed on tells ftpsiAcqReset to keep the store valid, which
    // is about to be read.
    const bool changed = acqMeasStateChanged() != 0;
    if (cameraChanged || changed) resetAll(0x20);
    else ftpsiAcqReset(0x20);
    setVirtualAcParmsFromWmd(&ac, attr);
    datamat* errMat = nullptr;
    dfAttr* errAttr = nullptr;
    if (ap.sub_sys_err) {
      // This call answers a text, not a number. The message -1 stands for it and sends it to
      // errorMessageSTR below; the text is freed at the end.
      if (rt::CharString* t = setSysErrMat(nullptr, &ap)) {
        errText = t;
        msg = -1;
      } else {
        errMat = sysErrMat();
        errAttr = sysErrAttrRecord();
      }
    }
    if (!msg) {
      // An index outside the slots becomes a null destination, and the intensity copy is then left
      // out.
      const int32_t slot = getAcqAcMatIndex();
      datamat* cn[kKvlSlots];
      for (int i = 0; i < kKvlSlots; ++i) cn[i] = cnmatPtr(i);
      (void)acquireFtpsiFromWMD(store, slot >= 0 && slot < kKvlSlots ? acmatPtr(slot) : nullptr, cn, errMat, errAttr,
                                options, &msg);
      msg = withAnalysisNote(msg, &errText);
    }
    if (!msg) {
      // The results carry the time of the scan, not that of the replay.
      setTimeStamp(wmd_get<int32_t>(attr, kWmdAttrTime));
      msg = setMemberVarsFromAcqParms(&ap);
    }
    if (!msg) {
      // Filled in only after a successful analysis, since ftpsiAcqReset blanked this state
      // beforehand.
      setAcqMeasState(getAcqMeasStatePtr());
      if (cav) msg = cav->execCalcGeomTolsAcParms(nullptr, &ac);
    }
    if (!msg) {
      resetAttributes();
      setAttrCellsFromAcq(&ac, empty.get(), ring);
      // The heights are in units of the wavelength the scan was tuned to.
      setWavelengthInMemberVar(ap.wavelength_in[0]);
      setNumber(this, "A_WAVE_IN", wavelengthIn());
      show_acq_data_file(this, store);
      setDfAttrFromAcq(dfattrPtr(), &ap, &ac, empty.get(), ring);
      // The flags are raised only after the analysis, the cells and the file record are done, so a
      // failure before this point leaves no slot marked valid by this run.
      msg = setDataValidFlagsAfterAcq(0);
    }
    if (!msg) {
      setSlotRecordsAfterAcq();
      setAttrCameraParams();
      cameraContext(1);
      for (rt::Object* o : {windows().calibrator, windows().maskEditor})
        if (o && o->respondsTo(rt::sel<"newContext">)) o->perform(rt::sel<"newContext">);
    }
  }
  if (msg == -1) {
    errorNum(-1);
    errorMessageSTR(errText ? errText->str() : "");
  } else if (msg) {
    errorNum(msg);
  }
  if (msg) userAbortFlag = 1;
  // The flag is tested rather than msg, because setAttrCellsFromAcq can raise it without any
  // message coming back here.
  if (late && userAbortFlag) resetAttributes();
  setPhaseContextNotify(1);
  if (late) {
    if (!userAbortFlag) {
      process();
      analysisMode(0);
    } else {
      resetAll(0x60);
    }
  }
  if (errText) errText->free();
  return this;
}

// Withdraws the valid flags of the acquisition's slots without touching their matrices. Unless
// 0x20 is given, the store's own data are declared invalid too, so a caller that still needs the
// frames must pass it.
App* KVLApp::ftpsiWmdReset(int32_t flags) {
  resetAttributes();
  for (int slot = 0; slot < kKvlSlots; ++slot)
    if (acqCnMatRequiredAt(slot) || acqCnMatResetAt(slot)) setCnMatValidIndex(0, slot);
  const int32_t ac = getAcqAcMatIndex();
  if (ac >= 0 && ac < kKvlSlots) measurement().setAcMatValidIndex(0, ac);
  if (!(flags & 0x20))
    if (auto* store = dynamic_cast<PreExtWmDataMgr*>(getAcqPreExtDataMgr())) store->setAllDataValid(0);
  resetCalPixTraces(1);
  *getAcqMeasStatePtr() = acqMeasState{};
  return this;
}

// Unlike ftpsiAcqAnalyze, which updates only the acquisition's slots, this updates every data cell
// among the children. Bit 0x1 hands false to finishAnalysis.
App* KVLApp::ftpsiWmdAnalyze(int32_t flags) {
  beginResultsRefresh();
  changed(rt::sel<"newData">);
  if (rt::Object* m = limitsStatusMgr(); m && m->respondsTo(rt::sel<"clear">)) m->perform(rt::sel<"clear">);
  if (rt::OrdCltn* list = children())
    for (uint32_t i = 0; i < list->size(); ++i)
      if (rt::Object* c = list->at(int(i)); c->isKindOf(DataCell::staticClass())) static_cast<DataCell*>(c)->updateAll();
  finishAnalysis((flags & 0x1) == 0);
  return this;
}

// Shows the stored frames as intensity without any phase analysis. Valid frames are enough;
// without valid attributes the camera settings just stay as they are.
App* KVLApp::execWmdToIntens(rt::Object* storeObj, int32_t options) {
  auto* store = dynamic_cast<PreExtWmDataMgr*>(storeObj);
  if (!store || !store->isFbMatValid()) return this;
  checkDataNeededAll();
  setWmdCameraParams(store);
  // Both values contain 0x20, so the store stays valid for the copy that follows.
  ftpsiWmdReset(options & 0x100 ? 0x60 : 0x20);
  const int32_t slot = getAcqAcMatIndex();
  if (slot >= 0 && slot < kKvlSlots) {
    acmat* acMat = acmatPtr(slot);
    acParms frames{};
    frames.n_buckets = store->getFbMatRef()->n_buckets;
    // Option 0x2 here becomes option 0x1 there, which keeps all buckets instead of one. On failure
    // the slot stays invalid from the reset above.
    if (int32_t msg = setAcMatFromAcquire(acMat, store->getFbMatRef(), nullptr, &frames, options & 0x2 ? 1 : 0)) {
      errorNum(msg);
      userAbortFlag = 1;
      return this;
    }
    if (acMat->matrix) measurement().setAcMatValidIndex(1, slot);
  }
  ftpsiWmdAnalyze(1);
  show_acq_data_file(this, store);
  return this;
}
