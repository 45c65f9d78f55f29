// What a wavelength-tuning acquisition leaves behind, live or replayed: the slots' valid flags, the
// intensity slot, the attribute cells and the data-file record of the settings it ran with, the
// reset of the slots before it and the cells' analysis after it.
#include <cstdio>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "analysis/texture/frames/intensity_image.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/wavelength_tuning/ac_frames.h"
#include "applications/app_families.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "core/errors.h"
#include "core/map/frame_modulation.h"
#include "core/record_alloc.h"
#include "core/result_records.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"

using namespace app_cells;

namespace {

constexpr int32_t kResultsMsgNoAcqParms = 23;

// Keeps 0 as success and turns any other engine error into its message number.
int32_t results_message(int err) { return err ? errorNumToMessage(err) : 0; }

// A missing acquisition record where one must be is a programming error: reported, and the
// measurement fails rather than the program.
bool results_have_parms(App* app, const acqParms* ap) {
  if (ap && ap->valid) return true;
  app->errorNum(kResultsMsgNoAcqParms);
  userAbortFlag = 1;
  return false;
}

}  // namespace

// Marks as valid what the acquisition filled, by its mode: 7 marks phase maps and intensity, 3 the
// intensity alone, and any other mode marks nothing and still answers 0. It needs a valid
// acquisition record, so it must run before processWMD blanks that record.
int32_t KVLApp::setDataValidFlagsAfterAcq(int32_t) {
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  if (!ap || !ap->valid) return kResultsMsgNoAcqParms;
  const int32_t ac = getAcqAcMatIndex();
  // The range test comes first, so an index of -1 for no intensity slot is never used to look one
  // up.
  auto acHasData = [&](int32_t slot) { return slot >= 0 && slot < kKvlSlots && acmatPtr(slot)->matrix; };
  if (ap->acq_mode == 7) {
    // From the top down, so that the lowest required slot's peak and valley stay the result.
    for (int slot = kKvlSlots - 1; slot >= 0; --slot) {
      if (!acqCnMatRequiredAt(slot)) continue;
      datamat* m = cnmatPtr(slot);
      if (m->matrix)
        if (int e = pv_peakval(m, &m->window, static_cast<peakvalInfo*>(peakvalInfoPtr()))) return results_message(e);
      setCnMatValidIndex(1, slot);
    }
    // Slots this acquisition did not fill but whose contents still hold are marked valid as well.
    for (int slot = 0; slot < kKvlSlots; ++slot)
      if (!acqCnMatRequiredAt(slot) && acqCnMatKeepValidAt(slot)) setCnMatValidIndex(1, slot);
    if (acHasData(ac)) measurement().setAcMatValidIndex(1, ac);
    for (int slot = 0; slot < kKvlSlots; ++slot)
      if (slot != ac && acqAcMatKeepValidAt(slot)) measurement().setAcMatValidIndex(1, slot);
  } else if (ap->acq_mode == 3) {
    if (acHasData(ac)) measurement().setAcMatValidIndex(1, ac);
  }
  return 0;
}

// Run before new data arrive, so that no old map passes for a result if the acquisition fails.
// Option 0x20 spares the store, which a replay needs because its frames are the input.
App* KVLApp::ftpsiAcqReset(int32_t options) {
  for (int slot = 0; slot < kKvlSlots; ++slot) {
    if (acqCnMatRequiredAt(slot)) setCnMatValidIndex(0, slot);
    if (acqCnMatResetAt(slot)) setCnMatValidIndex(0, slot);
  }
  const int32_t ac = getAcqAcMatIndex();
  if (ac >= 0 && ac < kKvlSlots) measurement().setAcMatValidIndex(0, ac);
  if (!(options & 0x20))
    if (getAcqPreExtDataDC())
      if (auto* store = dynamic_cast<PreExtWmDataMgr*>(getAcqPreExtDataMgr())) store->setAllDataValid(0);
  resetCalPixTraces(1);
  *getAcqMeasStatePtr() = acqMeasState{};
  return this;
}

// Brings the cells up to date in order: phase maps, intensity, the store's cell, the calibration
// traces. An update may raise the abort flag, so it is tested before each step, but finishAnalysis
// runs regardless to end the refresh begun here.
App* KVLApp::ftpsiAcqAnalyze(int32_t) {
  beginResultsRefresh();
  changed(rt::sel<"newData">);
  if (rt::Object* m = limitsStatusMgr(); m && m->respondsTo(rt::sel<"clear">)) m->perform(rt::sel<"clear">);
  for (int slot = 0; slot < kKvlSlots && !userAbortFlag; ++slot)
    if (DataCell* c = kvl_.cnMatDataCells[slot]; c && (acqCnMatRequiredAt(slot) || acqCnMatResetAt(slot)))
      c->updateAll();
  const int32_t ac = getAcqAcMatIndex();
  if (!userAbortFlag && ac >= 0 && ac < kKvlSlots && kvl_.acMatDataCells[ac]) kvl_.acMatDataCells[ac]->updateAll();
  if (!userAbortFlag)
    if (rt::Object* dc = getAcqPreExtDataDC(); dc && dc->isKindOf(DataCell::staticClass()))
      static_cast<DataCell*>(dc)->updateAll();
  if (!userAbortFlag) analyzeCalPixTraces(1);
  finishAnalysis(true);
  return this;
}

// Fills the intensity slot in one of three ways: the mean over the buckets, a copy of the scan's
// own intensity, or a copy of the frames. Each copy runs only after its resize succeeded. The
// valid flag is left to the caller.
int32_t KVLApp::setAcMatFromAcquire(acmat* dst, fbmat* fb, acmat* scan, const acParms* ac, int32_t options) {
  if (!dst || !fb || !ac) return errorNumToMessage(ERR_INVALID_PARAM);
  const auto* ap = static_cast<const acqParms*>(acqParmsPtr());
  // The largest count of the frames' bit depth: 10 bits give 1023. A depth of 0, or of 16 and
  // more, counts as 16 bits and gives 65535.
  const uint16_t range = uint16_t((1u << (fb->elem_res > 0 && fb->elem_res < 16 ? fb->elem_res : 16)) - 1);
  int e = 0;
  // Averaging needs at least 8 buckets and a valid record that asks for it; with 7, the plain copy
  // below is used even when fringes are to be removed.
  if (ac->n_buckets >= 8 && ap && ap->valid && ap->rem_fringes) {
    // Fringes removed: the mean over the buckets, unless the scan left an intensity of its own.
    if (scan && scan->matrix) return 0;
    uint8_t saturated = 0;
    // One frame of the stored size, whereas the plain copy below is sized to the frames' window.
    e = dm_resize_ac(dst, &fb->stored, 1, 0);
    if (!e) e = mt_fb_intensity(fb, dst, &saturated);
    if (!e) dst->range = range;
    return results_message(e);
  }
  // Either the diagnostic option or the caller's bit 0x1 keeps every bucket; otherwise the slot
  // gets a single frame.
  const bool all = (startupSettings.diagnosticOptions & kDiagKeepAllBuckets) || (options & 0x1);
  const int16_t frames = int16_t(all ? ac->n_buckets : 1);
  if (all && !App2::quietFlag && interactiveMode) {
    char text[80];
    std::snprintf(text, sizeof text, " Diagnostic option 0x%x: Keeping all intensity data buckets ", 1u);
    app_host().showFor(text, 1.0);
  }
  if (scan && scan->matrix) {
    e = dm_resize_ac(dst, &scan->window, frames, 0);
    if (!e) e = mt_copy_ac_frames(scan, dst);
  } else {
    e = dm_resize_ac(dst, &fb->window, frames, 0);
    if (!e) e = mt_copy_fb_to_ac(fb, dst, false);
    if (!e) dst->range = range;
  }
  return results_message(e);
}

// Shows the settings the acquisition ran with, the common ones first, then the cavity's, then this
// family's. Without a valid record it raises userAbortFlag, which acquireFromWMD tests afterwards.
App2* KVLApp::setAttrCellsFromAcq(acParms* ac, sysInfo* si, int32_t ringOfFire) {
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  if (!results_have_parms(this, ap)) return this;
  App2::setAttrCellsFromAcq(ac, si, ringOfFire);
  if (FtpsiCavMgr* m = cavMgr()) m->setAttrCellsFromAcq(ap, ac, si);
  const kvlAcqFields* k = kvl_acq_fields(ap);
  if (ap->acq_mode == 7) {
    // A resolution is shown only where it has a meaning: not for setup type 5, nor for a factor of
    // zero or less.
    if (k->cavitySetupType != 5 && k->resFactor > 0) {
      setKey(this, "A_FTPSI_PHASE_RES", k->ftpsiPhaseRes);
      setNumber(this, "A_FTPSI_RES_FACTOR", k->resFactor);
    }
    setNumber(this, "A_WM_ACQ_TUNE_RANGE", ac->tune_range);
    setNumber(this, "A_WM_ACQ_NUM_FRAMES", ac->n_buckets);
  }
  setState(this, "A_CAL_SCAN_CHIRP", k->calScanChirp != 0);
  // The state is shown either way, but the two values behind it only when the chirp calibration
  // was on; otherwise their cells keep what they held.
  if (k->calScanChirp) {
    setNumber(this, "A_CLS_LIGHT_LEVEL_PCT", k->clsLightLevelPct);
    setNumber(this, "A_CLS_TARG_RANGE", k->clsTargRange);
  }
  setKey(this, "A_FTPSI_CAL_MARKER_WIN_SIZE", k->calMarkerWinSize);
  setKey(this, "A_MONITOR_PHASE", k->monitorPhase);
  if (ap->phase_processing) {
    setKey(this, "A_FTPSI_WIN_TYPE", k->winType);
    setState(this, "A_INTENS_CORRECTION", k->intensCorrection != 0);
    setKey(this, "A_DATA_SIGN", ap->data_sign);
    setCalPixAttrCellsFromAcq();
    setKey(this, "A_MIN_MOD_MODE", k->minModMode);
  }
  return this;
}

App* KVLApp::setCalPixAttrCellsFromAcq() {
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  if (!ap) return this;
  // Both coordinates share one number, x in the low 16 bits and y in the high 16, each signed:
  // 0x00C80064 is x 100 and y 200, and a half of 0xFFFF reads as -1.
  const int32_t packed = kvl_acq_fields(ap)->tstPixLoc;
  setNumber(this, "A_TST_PIX_LOC_X", int16_t(packed & 0xFFFF));
  setNumber(this, "A_TST_PIX_LOC_Y", int16_t((uint32_t(packed) >> 16) & 0xFFFF));
  return this;
}

// Adds the two resolution fields after the common part has been filled in. They are narrowed to a
// byte and a float, so a factor read back from a file may differ in its last digits.
App2* KVLApp::setDfAttrFromAcq(dfAttr* attr, acqParms* ap, acParms* ac, sysInfo* si, int32_t ringOfFire) {
  App2::setDfAttrFromAcq(attr, ap, ac, si, ringOfFire);
  if (!attr || !ap) return this;
  const kvlAcqFields* k = kvl_acq_fields(ap);
  attr->ftpsi_phase_res = uint8_t(k->ftpsiPhaseRes);
  attr->ftpsi_res_factor = float(k->resFactor);
  return this;
}

// The way back from a file's record to the cells, for acquisition type 7 only. A resolution or
// factor of zero leaves its cell as it was.
App2* KVLApp::setAttrCellsFromDfAttr(void* record) {
  App2::setAttrCellsFromDfAttr(record);
  const auto* a = static_cast<const dfAttr*>(record);
  if (!a || a->acq_type != 7) return this;
  setNumber(this, "A_WM_ACQ_NUM_FRAMES", a->wm_acq_num_frames);
  setNumber(this, "A_WM_ACQ_TUNE_RANGE", a->wm_acq_tune_range);
  if (a->ftpsi_phase_res > 0) setKey(this, "A_FTPSI_PHASE_RES", a->ftpsi_phase_res);
  if (a->ftpsi_res_factor > 0) setNumber(this, "A_FTPSI_RES_FACTOR", a->ftpsi_res_factor);
  return this;
}
