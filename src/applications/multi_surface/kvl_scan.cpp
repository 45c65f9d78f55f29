// What the wavelength-tuning base application asks of its wave monitor and works out from it: the
// tuning limits, the bucket count and tune range of a scan for the cavity in front of it, the
// limits of the user's own scan cells, and the resolution factor that keeps them consistent.
#include <cfloat>
#include <climits>
#include <cmath>

#include "app/app_cell_values.h"
#include "applications/app_families.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "app/masks/mask_editor.h"
#include "core/map/data_extent.h"
#include "core/region/mask_ops.h"
#include "core/sys_info.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "units/no_value.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

constexpr double kScanC = 299792458.0;
constexpr int32_t kScanHertz = 1101;
constexpr int32_t kMsgWmNotCalibrated = 1192;

int32_t scan_message(int err) { return err ? errorNumToMessage(err) : 0; }

}  // namespace

FtpsiCavMgr* KVLApp::cavMgr() const { return static_cast<FtpsiCavMgr*>(kvl_.cavityMgr); }

const sysInfo* KVLApp::wmSysInfo() const { return static_cast<const sysInfo*>(sysInfoPtr()); }

double KVLApp::wmGetMinTuneRange() {
  wmTuneLimits l{};
  return wm_get_tune_limits(wmSysInfo(), &l) ? 0 : l.range_min;
}

double KVLApp::wmGetMaxTuneRange() {
  wmTuneLimits l{};
  return wm_get_tune_limits(wmSysInfo(), &l) ? 0 : l.range_max;
}

double KVLApp::wmGetMonCavityOPD() {
  const sysInfo* si = wmSysInfo();
  return si && si->instOn ? si->wmMonOpd : 0.635;
}

int32_t KVLApp::wmGetMaxBuckets() {
  const sysInfo* si = wmSysInfo();
  wmTuneLimits l{};
  if (!si || wm_get_tune_limits(si, &l)) return kWmMaxBuckets;
  const cameraParams& cam = camera();
  int64_t columns = cam.width, rows = cam.height;
  // Only the acquisition mask's bounding window is grabbed.
  if (auto* editor = dynamic_cast<MaskEditor*>(windows().maskEditor))
    if (mask* mk = editor->acquisitionMask(); mk && mk->matrix) {
      dataExtent e{};
      uint8_t empty = 1, full = 0, rect = 0;
      mt_mask_status(mk, &e, &empty, &full, &rect);
      if (!empty) columns = e.width, rows = e.height;
    }
  const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
  const int64_t bytes = si->modeParams[6 + slot];
  const int64_t frame = columns * rows * bytes;
  // A frame of no size says nothing of the memory: the limits alone then.
  if (frame <= 0) return kWmMaxBuckets;
  int64_t n = kWmMaxBuckets;
  if (si->wmMaxMemory > 0) n = std::min<int64_t>(n, si->wmMaxMemory / frame);
  if (si->wmMaxBuckets > 0) n = std::min<int64_t>(n, si->wmMaxBuckets);
  return int32_t(n);
}

double KVLApp::wmGetMinMeasureableOPD() {
  const sysInfo* si = wmSysInfo();
  const double range = wmGetMaxTuneRange();
  if (!si || !si->instOn || !si_is_wm_system(si) || range <= 1) return -DBL_MAX;
  return kScanC / (2 * range);
}

double KVLApp::wmGetMaxMeasureableOPD(int32_t) {
  const sysInfo* si = wmSysInfo();
  if (!si || !si->instOn) return 3;
  if (!si_is_wm_system(si)) return DBL_MAX;
  const double rate = si->wmTuneRate[0] < si->wmTuneRate[1] ? si->wmTuneRate[0] : si->wmTuneRate[1];
  if (!(rate > 0)) return 10;
  return std::min(10.0, 4496886870.0 / (2 * rate));
}

// ---- resolution factor

double KVLApp::calcHighResFactor() {
  int32_t setup = getCavitySetupType();
  int32_t increment = app_cells::keyOf(this, "P_FRINGE_SHIFT_INCREMENT");
  if (auto* ap = static_cast<acqParms*>(acqParmsPtr()); ap && ap->valid) {
    setup = kvl_acq_fields(ap)->cavitySetupType;
    increment = kvl_acq_fields(ap)->fringeShiftIncrement;
  }
  double frameRate = 60, tuningRate = 2e8;
  if (const sysInfo* si = wmSysInfo()) {
    frameRate = si->camera_rate;
    wmTuneLimits l{};
    if (!wm_get_tune_limits(si, &l)) tuningRate = l.rate_min;
  }
  const double minOpd = cavMgr() ? cavMgr()->getMinCavityOPD() : kNoValue;
  return ftpsi_geom::high_res_factor(setup, increment, minOpd, frameRate, tuningRate);
}

App* KVLApp::autoSetResFactor() {
  auto* factor = dynamic_cast<NumPC*>(ownCell("P_FTPSI_RES_FACTOR"));
  if (!factor) return this;
  int32_t key = getPhaseResSel();
  double current = factor->dataValid() ? factor->number() : kNoValue;
  if (auto* ap = static_cast<acqParms*>(acqParmsPtr()); ap && ap->valid) {
    key = kvl_acq_fields(ap)->ftpsiPhaseRes;
    current = kvl_acq_fields(ap)->resFactor;
  }
  const int32_t readOnly = key == 2 ? 0 : 1;
  const bool lockChanged = factor->readOnly() != readOnly;
  if (lockChanged) factor->readOnly(readOnly);
  const double target = key == 0 ? calcHighResFactor() : current;
  const bool same = target == current || (is_no_value(target) && is_no_value(current));
  if (same && !lockChanged) return this;
  withoutCellReactions([&] {
    if (!same) factor->number(target);
    if (lockChanged) factor->changed(rt::sel<"changed">);
    if (FtpsiCavMgr* m = cavMgr()) {
      m->updateDminVal();
      if (kvl_.clearGeomOnChange == 1) m->clearGeometrySetup();
    }
  });
  return this;
}

App* KVLApp::setFtpsiPhaseResBlClrCurrGeom(double factor, int32_t clear) {
  auto* cell = dynamic_cast<NumPC*>(ownCell("P_FTPSI_RES_FACTOR"));
  if (!cell) return this;
  const double current = cell->dataValid() ? cell->number() : kNoValue;
  if (clear == 0) kvl_.clearGeomOnChange = 0;
  if (factor != current || std::isnan(factor) || is_no_value(current)) {
    cell->number(factor);
    cell->changed(rt::sel<"changed">);
  }
  kvl_.clearGeomOnChange = 1;
  return this;
}

// ---- scan settings

namespace {

// What a scan of the record's settings is worked out from: the record's fields and the
// instrument's limits. Answers a message number or 0.
int32_t kvl_scan_input(KVLApp* app, acqParms* ap, ftpsi_geom::scanInput& in) {
  FtpsiCavMgr* m = app->cavMgr();
  if (m)
    if (int32_t e = m->verifyCalculatedGeometry()) return e;
  if (!ap) return ftpsi_geom::kMsgInvalidParameter;
  const kvlAcqFields* k = kvl_acq_fields(ap);
  in.mode = ap->acq_mode;
  in.scanControl = k->scanControl;
  in.setupType = k->cavitySetupType;
  in.cavityType = k->cavityType;
  in.phaseResSel = k->ftpsiPhaseRes;
  in.increment = k->fringeShiftIncrement;
  in.fso = k->fso;
  in.resFactor = k->resFactor;
  in.geomScale = k->geomScale;
  in.index = !is_no_value(k->groupIndex) && k->groupIndex > 0 ? k->groupIndex : ap->refractive_index;
  in.thickness = ap->part_thickness;
  if (m) in.minCavityOpd = m->getMinCavityOPD();
  if (const sysInfo* si = app->wmSysInfo()) {
    in.frameRate = si->camera_rate;
    wmTuneLimits l{};
    if (int e = wm_get_tune_limits(si, &l)) return scan_message(e);
    in.tuneRateL1 = l.rate_min;
  }
  in.maxTuneRange = app->wmGetMaxTuneRange();
  in.maxBuckets = app->wmGetMaxBuckets();
  in.minMeasurableOpd = app->wmGetMinMeasureableOPD();
  in.maxMeasurableOpd = app->wmGetMaxMeasureableOPD(0);
  in.userFrames = app_cells::numberOf(app, "P_WM_USER_ACQ_NUM_FRAMES");
  if (auto* r = dynamic_cast<NumPC*>(app->ownCell("P_WM_USER_ACQ_TUNE_RANGE")); r && r->dataValid())
    in.userTuneRange = r->numberInUnits(kScanHertz);
  return 0;
}

}  // namespace

namespace {

// The scan the application's settings ask for, before the instrument's limits are applied to it:
// the application's acquisition record when it holds one, else one of the cells' settings.
// Answers a message number or 0.
int32_t requested_scan(KVLApp* app, int32_t* n, double* range) {
  acqParms rec{};
  const auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  if (ap && ap->valid) {
    rec = *ap;
  } else {
    FtpsiCavMgr* m = app->cavMgr();
    kvlAcqFields* k = kvl_acq_fields(&rec);
    rec.acq_mode = app_cells::keyOf(app, "P_ACQUISITION_MODE", 7);
    k->scanControl = app_cells::keyOf(app, "P_FTPSI_SCAN_CONTROL");
    k->cavitySetupType = app->getCavitySetupType();
    k->cavityType = m ? m->getCavityType() : 0;
    k->geomScale = m ? m->getGeomScale() : 1;
    rec.refractive_index = app_cells::numberOf(app, "P_REFRACTIVE_INDEX", 1);
    auto* t = dynamic_cast<NumPC*>(app->lookupCell("APP/P_MISC/P_PART_THICKNESS"));
    rec.part_thickness = t && t->dataValid() ? t->numberInUnits(15) : 0;
    k->groupIndex = m ? m->calculateGroupIndex() : kNoValue;
    k->ftpsiPhaseRes = app->getPhaseResSel();
    k->resFactor = app->getPhaseResFactor();
    k->fso = m ? m->getFSO() : 2;
    k->fringeShiftIncrement = app_cells::keyOf(app, "P_FRINGE_SHIFT_INCREMENT");
    k->calScanChirp = app_cells::stateOf(app, "P_CAL_SCAN_CHIRP");
  }
  if (int32_t e = app->getWmScanBucketsAqp(n, &rec)) return e;
  return app->getWmScanRangeAqp(range, &rec);
}

}  // namespace

int32_t KVLApp::getWmScanSettingsNBucketsTuneRange(void*, void* nBuckets, void* tuneRange) {
  int32_t n = 0;
  double range = 0;
  if (int32_t e = requested_scan(this, &n, &range)) return e;
  if (const sysInfo* si = wmSysInfo())
    if (int e = wm_check_scan_settings(si, &n, &range)) return scan_message(e);
  if (nBuckets) *static_cast<int32_t*>(nBuckets) = n;
  if (tuneRange) *static_cast<double*>(tuneRange) = range;
  return 0;
}

int32_t KVLApp::getWmScanBucketsAqp(void* nBuckets, void* acqParmsRecord) {
  auto* ap = static_cast<acqParms*>(acqParmsRecord);
  ftpsi_geom::scanInput in;
  if (int32_t e = kvl_scan_input(this, ap, in)) return e;
  int buckets = 0;
  bool scaled = false;
  if (int e = ftpsi_geom::scan_buckets(in, buckets, scaled)) return e;
  if (scaled) {
    setFtpsiPhaseResBlClrCurrGeom(in.resFactor, 0);
    kvl_acq_fields(ap)->resFactor = in.resFactor;
  }
  if (nBuckets) *static_cast<int32_t*>(nBuckets) = buckets;
  return 0;
}

int32_t KVLApp::getWmScanRangeAqp(void* tuneRange, void* acqParmsRecord) {
  auto* ap = static_cast<acqParms*>(acqParmsRecord);
  ftpsi_geom::scanInput in;
  if (int32_t e = kvl_scan_input(this, ap, in)) return e;
  // Without an instrument the range is worked out as for a wavelength-tuning acquisition.
  if (!wmSysInfo()) in.mode = 7;
  double range = 0;
  if (int e = ftpsi_geom::scan_range(in, range)) return e;
  if (tuneRange) *static_cast<double*>(tuneRange) = range;
  return 0;
}

int32_t KVLApp::calculateCavityGeometry() {
  double needed = kNoValue;
  return calculateCavityGeometry(&needed);
}

int32_t KVLApp::calculateCavityGeometry(double* needed) {
  *needed = kNoValue;
  FtpsiCavMgr* m = cavMgr();
  if (!m) return 0;
  int32_t answer = 0;
  if (const sysInfo* si = wmSysInfo()) {
    if (si->system_type != 19 && si->system_type != 30) return 0;
    if (!si->wmCalibrated) answer = kMsgWmNotCalibrated;
  }
  int32_t n = 0;
  double range = 0;
  if (!answer) answer = m->calculateCavityGeometry();
  const double maxRange = wmGetMaxTuneRange();
  if (answer == ftpsi_geom::kMsgRangeTooLarge && m->getNeededTuneRange() > maxRange)
    *needed = m->getNeededTuneRange();
  if (!answer) {
    answer = getWmScanSettingsNBucketsTuneRange(nullptr, &n, &range);
    // The monitor's check refuses the scan the geometry asks for: its range, when that is what is
    // too long.
    int32_t asked = 0;
    double wanted = 0;
    if (answer && !requested_scan(this, &asked, &wanted) && wanted > maxRange) *needed = wanted;
  }
  if (!answer) {
    showScanPlan(n, range);
    return 0;
  }
  // No stale geometry or scan is left behind a failure.
  m->clearGeometrySetup();
  showScanPlan(int32_t(0), kNoValue);
  return answer;
}

App* KVLApp::showScanPlan(int32_t buckets, double tuneRangeHz) {
  const bool planned = !is_no_value(tuneRangeHz);
  // Without a plan a shown one goes to no value; a cell that never held one (an application just
  // read from its file) stays as it was read.
  if (auto* b = dynamic_cast<NumPC*>(ownCell("P_WM_ACQ_NUM_BUCKETS")); b && (planned || b->dataValid()))
    b->number(planned ? double(buckets) : kNoValue);
  if (auto* t = dynamic_cast<NumPC*>(ownCell("P_WM_ACQ_TUNE_RANGE")); t && (planned || t->dataValid())) {
    if (planned)
      t->numberInUnits(tuneRangeHz, kScanHertz);
    else
      t->number(kNoValue);
  }
  return this;
}

App* KVLApp::refreshScanPlan() {
  FtpsiCavMgr* m = cavMgr();
  if (!m || !m->verifyCalculatedGeometry()) return showScanPlan();
  // The entry discarded the geometry: its gaps wait for the button or the Measure, but the scan
  // that Measure would take is shown at once. The geometry is worked out as the Measure works it
  // out (its factor first), for the plan it shows, then discarded again.
  showScanPlan(int32_t(0), kNoValue);
  autoSetResFactor();
  double needed = kNoValue;
  const int32_t answer = calculateCavityGeometry(&needed);
  m->clearGeometrySetup();
  sayRangeNeeded(answer, needed);
  return this;
}

App* KVLApp::sayRangeNeeded(int32_t answer, double needed) {
  // Said before the Measure, which would only report the geometry's or the monitor's refusal: a
  // notice on the line, gone again once an entry fits.
  if (is_no_value(needed) || !answer) {
    if (kvl_.rangeNoticed) messageArea("");
    kvl_.rangeNoticed = false;
    return this;
  }
  rt::CharString* text = rt::CharString::sprintf(
      "%s\n The scan needs a tuning range of %.1f GHz, \n beyond the wave monitor's %.1f GHz. ", messageText(answer),
      needed / 1e9, wmGetMaxTuneRange() / 1e9);
  messageArea(text->str());
  text->free();
  kvl_.rangeNoticed = true;
  return this;
}

App* KVLApp::showScanPlan() {
  FtpsiCavMgr* m = cavMgr();
  if (!m) return this;
  // What stands in the way is the Measure's to report; here the cells only stay empty.
  if (m->verifyCalculatedGeometry()) {
    (void)calculateCavityGeometry();
    return this;
  }
  int32_t n = 0;
  double range = 0;
  // No scan of buckets over a range (no instrument to tune, a cavity not yet chosen) is no plan
  // either, and is not put to the instrument's limits: their check would report it as an error.
  if (requested_scan(this, &n, &range) || n <= 0 || !(range > 0) ||
      getWmScanSettingsNBucketsTuneRange(nullptr, &n, &range))
    return showScanPlan(int32_t(0), kNoValue);
  return showScanPlan(n, range);
}

App* KVLApp::userCalculateCavityGeometry() {
  if (int32_t m = calculateCavityGeometry()) errorNum(m);
  return this;
}

App* KVLApp::setUserRampLimits() {
  auto* frames = dynamic_cast<NumPC*>(ownCell("P_WM_USER_ACQ_NUM_FRAMES"));
  auto* range = dynamic_cast<NumPC*>(ownCell("P_WM_USER_ACQ_TUNE_RANGE"));
  if (!frames || !range) return this;
  int32_t n = frames->dataValid() ? int32_t(frames->number()) : 0;
  double r = range->dataValid() ? range->numberInUnits(kScanHertz) : 0;
  const sysInfo* si = wmSysInfo();
  wmTuneLimits l{};
  auto widen = [&] {
    range->minNumber(0)->maxNumber(kNoValue);
    frames->minNumber(0)->maxNumber(kNoValue);
  };
  if (wm_get_tune_limits(si, &l)) {
    widen();
    return this;
  }
  double maxCount = kWmMaxBuckets;
  if (si && l.rate_min > 0) {
    maxCount = std::trunc(r / l.rate_min * si->camera_rate);
    maxCount = std::min<double>(maxCount, wmGetMaxBuckets());
    maxCount = std::min<double>(maxCount, kWmMaxBuckets);
  }
  const double minCount = !si || is_no_value(l.rate_max) ? 0 : std::trunc(r / l.rate_max * si->camera_rate);
  range->minNumber(l.range_min)->maxNumber(l.range_max);
  frames->minNumber(minCount)->maxNumber(maxCount);
  if (si) {
    if (wm_check_scan_settings(si, &n, &r)) {
      widen();
      return this;
    }
  }
  const double clamped = std::max(minCount, std::min<double>(n, maxCount));
  withoutCellReactions([&] { frames->number(clamped); });
  return this;
}

// ---- the acquisition record

int32_t KVLApp::kvlPhaseProcessing(const acqParms* ap) {
  const bool valid = ap && ap->valid;
  const int32_t mode = valid ? ap->acq_mode : app_cells::keyOf(this, "P_ACQUISITION_MODE");
  if (mode == 0 || mode == 8) return App2::phaseProcessing();
  if (!valid) return 0;
  if (ap->phase_processing) return 1;
  const bool diagnosticOff = (startupSettings.diagnosticOptions & kDiagNoPhaseProcessing) != 0;
  return mode == 7 && !diagnosticOff && kvl_acq_fields(const_cast<acqParms*>(ap))->cavitySetupType != 5;
}

int32_t KVLApp::setAcqParmsKvl(void* record, void* sysInfoRecord, int32_t options) {
  auto* ap = static_cast<acqParms*>(record);
  if (!ap) return 0;
  kvlAcqFields* k = kvl_acq_fields(ap);
  k->minModMode = app_cells::keyOf(this, "P_MIN_MOD_MODE");
  k->scanControl = app_cells::keyOf(this, "P_FTPSI_SCAN_CONTROL");
  k->calMarkerWinSize = app_cells::keyOf(this, "P_FTPSI_CAL_MARKER_WIN_SIZE", 3);
  k->fringeShiftIncrement = app_cells::keyOf(this, "P_FRINGE_SHIFT_INCREMENT");
  k->ftpsiPhaseRes = getPhaseResSel();
  k->resFactor = getPhaseResFactor();
  k->groupIndex = cavMgr() ? cavMgr()->getGroupIndex() : kNoValue;
  k->winType = getPhaseWindowSel();
  k->calScanChirp = app_cells::stateOf(this, "P_CAL_SCAN_CHIRP");
  k->clsLightLevelPct = app_cells::numberOf(this, "P_CLS_LIGHT_LEVEL_PCT");
  k->clsTargRange = app_cells::numberOf(this, "P_CLS_TARG_RANGE");
  k->monitorPhase = app_cells::keyOf(this, "P_MONITOR_PHASE");
  k->intensCorrection = app_cells::stateOf(this, "P_INTENS_CORRECTION", true) ? 1 : 0;
  k->nonPhaseField = -1;
  int32_t answer = cavMgr() ? cavMgr()->setAcqParmsSysInfoPtrOptions(ap, sysInfoRecord, options) : 0;
  if (!answer) {
    // The engine fills its own fields afresh; the family's block is the family's.
    const acqMultiSurfaceBlock kept = ap->multi_surface_block;
    answer = App2::setAcqParmsSysInfoPtrOptions(ap, sysInfoRecord, uint32_t(options));
    ap->multi_surface_block = kept;
  }
  if (!answer) {
    // The engine records its own answer (on in every mode but "Intens"); outside the engine's
    // modes the family decides, and a custom cavity's scan is not phase processed.
    if (ap->acq_mode != 0 && ap->acq_mode != 8) ap->phase_processing = 0;
    ap->phase_processing = uint8_t(kvlPhaseProcessing(ap));
    if (k->cavitySetupType == 5) {
      ap->phase_avg_cnt = 1;
      if (k->scanControl == 0) answer = 531;
    }
  }
  ap->valid = answer == 0;
  return answer;
}

int32_t KVLApp::phaseProcessing() { return kvlPhaseProcessing(static_cast<const acqParms*>(acqParmsPtr())); }

App* KVLApp::setCnMatDestAry(void* slots) {
  if (auto* a = static_cast<int32_t*>(slots))
    for (int32_t i = 0; i < kKvlSlots; ++i) a[i] = i;
  return this;
}
