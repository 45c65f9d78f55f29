// The homogeneity application's data side: each cavity's calibration pixel traces and store, the
// motion-compensation flag it hands the analysis, the attributes an acquisition of either cavity
// leaves, the replay of either cavity's stored scan as that cavity's, and its data reset.
#include <cstdint>

#include "analysis/wavelength_tuning/ftpsi.h"
#include "app/app_cell_values.h"
#include "applications/app_families.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "core/record_alloc.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/abort_check.h"

using namespace app_cells;

namespace {

// A packed pixel (x low, y high, both signed) into an attribute pair, in pixels.
void hom_pixel_attrs(App* app, const char* x, const char* y, int32_t packed) {
  setNumber(app, x, ftpsi_x(packed));
  setNumber(app, y, ftpsi_y(packed));
}

}  // namespace

// ---- the calibration pixel traces

App* KVLPHomApp::getFcTstCalPixTraceAtForClient(int32_t index, rt::Object* client) {
  HomTraceRecord& t = traces_[kFcTstTrace];
  return copyCalPixTrace(t.trace, t.pixel, &t.valid, index, client);
}

App* KVLPHomApp::getFcRefCalPixTraceAtForClient(int32_t index, rt::Object* client) {
  HomTraceRecord& t = traces_[kFcRefTrace];
  return copyCalPixTrace(t.trace, t.pixel, &t.valid, index, client);
}

App* KVLPHomApp::getEcTstCalPixTraceAtForClient(int32_t index, rt::Object* client) {
  HomTraceRecord& t = traces_[kEcTstTrace];
  return copyCalPixTrace(t.trace, t.pixel, &t.valid, index, client);
}

int32_t KVLPHomApp::fcPtTraceDataSrcInfoValid() {
  // Without a point trace cell for this cavity the answer is 0, the same as for a cell whose
  // source is not valid.
  return fcIy_[kIyPtTrace] ? wmPtTraceDataSrcInfoValid(fcIy_[kIyPtTrace]) : 0;
}

int32_t KVLPHomApp::ecPtTraceDataSrcInfoValid() {
  return ecIy_[kIyPtTrace] ? wmPtTraceDataSrcInfoValid(ecIy_[kIyPtTrace]) : 0;
}

// The cavity chooses the traces: cavity 0 reads one, at the test pixel, and cavity 1 reads two, at
// the test and the reference pixel. Any other cavity, a null frame buffer or a null analysis
// answers 0. A read that succeeds answers 0 as well, so 0 alone does not prove that a trace was
// stored; the record's valid flag tells that.
int32_t KVLPHomApp::setCalPixTracesFromAcq(fbmat* fb, ftpsi_param* anal) {
  if (cavity_ != 0 && cavity_ != 1) return 0;
  if (!fb || !anal) return 0;
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  // One pixel of the analysis into a record; on success it is also the acquisition's pixel.
  auto read = [&](HomTraceRecord& t, const int16_t* pixel, int32_t kvlAcqFields::*field) {
    const int32_t packed = ftpsi_pack(pixel[0], pixel[1]);
    uint8_t valid = 0;
    const int32_t msg = setCalPixTraceFromFb(fb, packed, 0, anal->n_frames, &t.trace, &valid);
    // The local flag starts at 0 and is copied even when a message came back, so a read that never
    // sets it also withdraws the validity of an earlier trace. The record's pixel moves on only
    // below, when there is no message and the trace is valid.
    t.valid = valid;
    if (!msg && valid) {
      t.pixel = packed;
      if (ap) kvl_acq_fields(ap)->*field = packed;
    }
    return msg;
  };
  if (cavity_ == 0) return read(traces_[kEcTstTrace], anal->tst_cal_pixel, &kvlAcqFields::tstPixLoc);
  // A message from the test pixel ends the work here, and the reference trace and its pixel
  // location then stay as they were.
  if (int32_t msg = read(traces_[kFcTstTrace], anal->tst_cal_pixel, &kvlAcqFields::tstPixLoc)) return msg;
  return read(traces_[kFcRefTrace], anal->ref_cal_pixel, &kvlAcqFields::refPixLoc);
}

// Bit 0 of the flags limits the reset to the current cavity. With flags 0 all three records are
// marked invalid; with flags 1 and cavity 1 only the test and reference records of that cavity
// are, and the record of cavity 0 survives. The trace arrays stay allocated until clear() frees
// them.
App* KVLPHomApp::resetCalPixTraces(int32_t flags) {
  const bool current = (flags & 0x1) != 0;
  if (!current || cavity_ == 0) traces_[kEcTstTrace].valid = 0;
  if (!current || cavity_ == 1) traces_[kFcTstTrace].valid = traces_[kFcRefTrace].valid = 0;
  return this;
}

// Bit 0 has the same meaning as in resetCalPixTraces. A trace cell that was not made is passed
// over.
App* KVLPHomApp::analyzeCalPixTraces(int32_t flags) {
  const bool current = (flags & 0x1) != 0;
  DataCell* const fc[] = {fcIy_[kIyTstTrace], fcIy_[kIyRefTrace]};
  if (!current || cavity_ == 1)
    for (DataCell* c : fc)
      if (c) c->updateAll();
  if ((!current || cavity_ == 0) && ecIy_[kIyTstTrace]) ecIy_[kIyTstTrace]->updateAll();
  return this;
}

// ---- the stores

rt::Object* KVLPHomApp::getAcqPreExtDataDC() { return cavity_ == 0 ? ecData_ : cavity_ == 1 ? fcData_ : nullptr; }

// The store is matched by identity. The null test comes first because a null argument would
// otherwise match a store pointer that is itself still null and answer that cavity's data cell.
rt::Object* KVLPHomApp::getPreExtDataDCByMgr(rt::Object* store) {
  if (store && store == ecStore_) return ecData_;
  if (store && store == fcStore_) return fcData_;
  return nullptr;
}

// ---- the motion compensation handed to a replay's analysis and acquisition records

int32_t KVLPHomApp::setAnalFromWmdAttr(ftpsi_param* anal, acqParms* ap, int32_t options, PreExtWmDataMgr* store) {
  const int32_t answer = KVLPWinApp::setAnalFromWmdAttr(anal, ap, options, store);
  // The base fills the analysis first, and only its 0 answer lets these fields be laid over the
  // result. The compensation choice comes from the control's present state, so a replay follows
  // the current setting.
  if (!answer && anal) {
    anal->want_fc_ref = stateOf(this, "P_EC_MOTION_COMP") ? 1 : 0;
    anal->want_trans_map = 1;
  }
  return answer;
}

int32_t KVLPHomApp::setAcqParmsFromWmd(PreExtWmDataMgr* store, acqParms* ap, int32_t options) {
  const int32_t answer = KVLPWinApp::setAcqParmsFromWmd(store, ap, options);
  if (!answer && ap) {
    kvl_acq_fields(ap)->ecMotionComp = stateOf(this, "P_EC_MOTION_COMP") ? 1 : 0;
    kvl_acq_fields(ap)->ecMotionCompPresent = 1;
  }
  return answer;
}

// ---- attributes after an acquisition

App2* KVLPHomApp::setAttrCellsFromAcq(acParms* ac, sysInfo* si, int32_t ringOfFire) {
  // Only the pointers are taken ahead of the base call. The valid flags are read after it, so they
  // include whatever the base changes in those states.
  const acqMeasState* ec = getEcMeasState();
  const acqMeasState* fc = getFcMeasState();
  KVLPWinApp::setAttrCellsFromAcq(ac, si, ringOfFire);
  if (ec->valid) setKey(this, "A_EC_MEAS_STATE", 1);
  if (fc->valid && !isGenericPeakMode()) setKey(this, "A_PC_MEAS_STATE", 1);
  return this;
}

// Both cavities share the one test pixel field of the acquisition record, so cavity_ has to be
// still that of the acquisition when this runs; it decides which attribute pair receives the
// pixel.
App* KVLPHomApp::setCalPixAttrCellsFromAcq() {
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  if (!ap) return this;
  const kvlAcqFields* k = kvl_acq_fields(ap);
  const bool fcDone = getFcMeasState()->valid != 0, ecDone = getEcMeasState()->valid != 0;
  // In this mode cavity_ is not consulted, and no reference pixel is written.
  if (isGenericPeakMode()) {
    if (fcDone) hom_pixel_attrs(this, "A_PC_TST_PIX_LOC_X", "A_PC_TST_PIX_LOC_Y", k->tstPixLoc);
  } else if (cavity_ == 1 && fcDone) {
    hom_pixel_attrs(this, "A_PC_TST_PIX_LOC_X", "A_PC_TST_PIX_LOC_Y", k->tstPixLoc);
    hom_pixel_attrs(this, "A_PC_REF_PIX_LOC_X", "A_PC_REF_PIX_LOC_Y", k->refPixLoc);
  } else if (cavity_ == 0 && ecDone) {
    hom_pixel_attrs(this, "A_EC_TST_PIX_LOC_X", "A_EC_TST_PIX_LOC_Y", k->tstPixLoc);
  }
  return this;
}

// ---- replay

App* KVLPHomApp::userProcessWMD(rt::Object* store) {
  withStoreCavity(store, [&] {
    KVLPWinApp::userProcessWMD(store);
    // An aborted replay leaves fcRefPending_ set, so a later replay that runs to its end still
    // does the refresh.
    if (!userAbortFlag) refreshFcRefIfPending();
  });
  return this;
}

App* KVLPHomApp::execWmdToIntens(rt::Object* store, int32_t options) {
  // When withStoreCavity answers false, neither measurement state attribute is touched.
  if (!withStoreCavity(store, [&] { KVLPWinApp::execWmdToIntens(store, options); })) return this;
  if (getEcMeasState()->valid) setKey(this, "A_EC_MEAS_STATE", 1);
  if (getFcMeasState()->valid) setKey(this, "A_PC_MEAS_STATE", 1);
  return this;
}

App* KVLPHomApp::refreshFcRefIfPending() {
  if (!fcRefPending_) return this;
  // The old reference is made invalid before the cells are asked whether they need data;
  // afterwards it could still count as present during that check.
  setCnMatValidFcRef(0);
  if (DataCell* map = aux_[kAuxFcRef][0]) {
    map->checkDataNeededAll();
    map->updateAll();
  }
  // The request is used up even when there is no reference map cell to update.
  fcRefPending_ = 0;
  return this;
}

// A reference area measured with compensation on is let go at the next scan once it is off.
void KVLPHomApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  KVLPWinApp::updateBecause(sender, aspect);
  rt::Object* comp = ownCell("P_EC_MOTION_COMP");
  // Past this line the sender is non-null and equal to comp, which is why comp can be used below
  // without a null test of its own.
  if (!cellUpdatesEnabled() || !sender || sender != comp || aspect != rt::Sel(rt::sel<"changed">)) return;
  if (!comp->respondsTo(rt::sel<"dataValid">) || comp->perform(rt::sel<"dataValid">).integer() == 0) return;
  // The flag is worked out anew at each change: switching compensation off over a valid reference
  // sets it, and switching it on again before a replay takes it back to 0.
  fcRefPending_ = !stateOf(this, "P_EC_MOTION_COMP") && cnmatValidFcRef() ? 1 : 0;
}

// ---- the calibration markers a scan needs

int32_t KVLPHomApp::tstCalMarkerRequired() { return cavity_ == 0 || cavity_ == 1 ? 1 : isGenericPeakMode(); }

int32_t KVLPHomApp::refCalMarkerRequired() {
  // Only cavity 1 reads a reference pixel in setCalPixTracesFromAcq, and its marker is demanded
  // only while motion compensation is on.
  if (isGenericPeakMode() || cavity_ != 1) return 0;
  return motionComp() ? 1 : 0;
}

// ---- resets

// Every cavity's data go, but none of the selections a plain data reset also clears.
App* KVLPHomApp::execResetData() {
  // Phase context notification stays off until the matching call at the end, so a return added in
  // between would leave it off.
  setPhaseContextNotify(0);
  if (instrumentLink().hardware()) {
    assumeControlOfInstrHardware();
    setInstrContext();
  }
  resetAll(0x10);
  changed(rt::sel<"newData">);
  setPhaseContextNotify(1);
  return nullptr;
}

DataCell* KVLPHomApp::clear() {
  // The records hold the trace arrays by pointer, so they are released here, ahead of the base's
  // own clearing.
  for (HomTraceRecord& t : traces_) dm_free_dbl_ary(&t.trace);
  return KVLPWinApp::clear();
}
