// White-light scans of the phase acquisition: the set-up of the ramp or extended scan with its
// label and windows, and one scan of the averaging loop, analysed by the white-light analysis
// through the scan's hook, with the film rules, the focus routine and the pole-tip centring that
// may ask for the scan once more.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/swl_process.h"
#include "app/acquire_instrument.h"
#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/busy_box.h"
#include "app/scan_setup.h"
#include "core/errors.h"
#include "core/map/acquisition_math.h"
#include "core/map/intensity_invert.h"
#include "core/map/matrix_crop.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/acquisition_status.h"
#include "instrument/board_link.h"
#include "instrument/frame_grabber.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/scan/scan_acquire.h"
#include "model/startup/acquisition_progress.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "units/unit_functions.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/layers/modal_wait.h"

using app_cells::keyOf;
using app_cells::numberOf;
using app_cells::stateOf;

namespace {

constexpr int32_t kMsgMagMismatch = 972, kMsgFilmRatios = 401, kMsgFringesRemoved = 759;
constexpr int32_t kScanExtendedScan = 999, kExternalProfile = 17, kSystemOffsetType = 16;
constexpr int32_t kFdaFilmsNorm = 4, kFdaFilms = 5, kFdaAntiVibration = 7, kFdaPhaseScan = 20;
constexpr int32_t kConnectByPeakFrame = 2;
constexpr int32_t kNoFocusError = 0x7FFFFFF8;
constexpr int32_t kMicrometres = 18, kInches = 14;
constexpr const char* kOkToMove = " OK to move part. ";
constexpr const char* kCentring = " CENTERING POLE TIPS - DO NOT TOUCH INSTRUMENT ";

// The windows of a ramp scan and of an extended scan, by their case.
constexpr const char* kLoadPhase = " Loading ramp data for %d um phase %s scan using F%d ";
constexpr const char* kLoadBipolar = " Loading ramp data for %d um bipolar %s scan ";
constexpr const char* kLoadUnipolar = " Loading ramp data for %d um unipolar scan. ";
constexpr const char* kLoadMultiple = " Loading ramp data for %d um bipolar %dX %s scan ";
constexpr const char* kScanPhase = " ACQUIRING - DO NOT TOUCH INSTRUMENT \n %3d um %s phase scan using F%d (%d sec) ";
constexpr const char* kScanBipolar = " ACQUIRING - DO NOT TOUCH INSTRUMENT \n %3d um bipolar %s scan (%d sec) ";
constexpr const char* kScanUnipolar = " ACQUIRING - DO NOT TOUCH INSTRUMENT \n %3d um unipolar %s scan (%d sec)";
constexpr const char* kScanMultiple = " ACQUIRING - DO NOT TOUCH INSTRUMENT \n %3d um %dX bipolar %s scan (%d sec) ";
constexpr const char* kScanExtended = " ACQUIRING - DO NOT TOUCH INSTRUMENT \n   %4d um extended %s scan (%d sec) ";
constexpr const char* kScanExtendedMultiple =
    " ACQUIRING - DO NOT TOUCH INSTRUMENT \n %4d um extended %dX %s scan (%d sec) ";

template <class... A>
std::string format(const char* f, A... a) {
  char text[256];
  std::snprintf(text, sizeof text, f, a...);
  return text;
}

bool filmType(int32_t fda) { return fda == kFdaFilmsNorm || fda == kFdaFilms; }

// A window of the scan: made (not shown) unless quiet or without a screen.
MsgBox* scanWindow(const std::string& text, bool quiet) {
  if (quiet || modalBackground()) return nullptr;
  return MsgBox::newWarningMessageSTR(nullptr, text.c_str());
}

// The scan's record as the application fills it: what the scan reads and fills, then the
// analysis settings, which the scan hands on untouched to the analysis hook below.
struct ScanRecord {
  fda_anal scan{};
  swliLoadParms settings{};
  int32_t flags = 0;  // bit 0: search every transform bin
  int32_t focusError = kNoFocusError;
  datamat* modMat = nullptr;
  datamat* rampSlopeMat = nullptr;
  datamat* peakFrameMat = nullptr;
};
static_assert(offsetof(ScanRecord, scan) == 0, "the scan sees the record's first member");

// The scan's peak frame of each pixel of its window as a map: a pixel whose peak was never
// found (frame 0) has no data.
int copyPeakFrames(const int32_t* pfn, const windowInfo& window, datamat* out) {
  if (int e = dm_resize_data(out, &window, 0)) return e;
  const int64_t n = int64_t(window.width) * window.height;
  for (int64_t k = 0; k < n; ++k) out->matrix[k] = pfn[k] ? pfn[k] : kNoData;
  return 0;
}

// What every analysis of a scan takes from the scan's record: its frames, peak frames and
// geometry, and the optics it was made with.
void fromScan(fda_anal* f, fdaParms* p) {
  p->ac_mat = f->intensMat;
  p->wavelengthMean = float(f->wavelengthMean);
  p->wavelengthBand = float(f->wavelengthBand);
  p->fringesPerFrame = f->fringesPerFrame;
  p->objectiveMag = f->objectiveMag;
  p->keepSwli = f->keepScanData;
  p->writeSwli = f->saveScanData;
  p->lateralRes = f->lateralRes;
  p->pixelWidth = f->pixelWidth;
  p->pixelHeight = f->pixelHeight;
  p->num_disper = f->numDisper;
  p->disp_rgn_map = f->dispRgnMap;
  for (int k = 0; k < kFdaMaxDisper; ++k)
    p->sys_disper[k] = p->sys_avg_k0[k] = p->matl_pcor[k] = p->matl_disper[k] = kNoFloat;
  p->cameraWidth = int16_t(f->cameraWidth);
  p->cameraHeight = int16_t(f->cameraHeight);
  p->scanWindow = f->window;
  p->nframes = f->nFrames;
  p->pxfbuf = f->queue;
  p->ramBuf = f->allFrames;
  p->pfn = f->pfn;
  p->contrast = f->contrast;
  p->RamptoPhase = f->rampToPhase;
  p->fp90 = f->fp90;
}

// The analysis of a scan that the application started: the scan's frames with the settings the
// application put beside them.
int analyseScan(fda_anal* f, datamat* out) {
  auto* rec = reinterpret_cast<ScanRecord*>(f);
  fdaParms p = rec->settings.fda;
  if (rec->flags & 1) p.fdaOptions |= kFdaOptAllBins;
  fromScan(f, &p);
  p.modMat = rec->modMat;
  int e = ac_fda(&p, out);
  rec->settings.fda.satCount = p.satCount;
  if (!e && rec->peakFrameMat && f->pfn) e = copyPeakFrames(f->pfn, f->window, rec->peakFrameMat);
  return e;
}

}  // namespace

namespace {

// The focus scan's analysis settings: the analysis' own defaults with the type and the modulation
// floor the focus asks for, and the scan's record.
fdaParms focusScanParms(fda_anal* f) {
  fdaParms p{};
  p.intensityLocationPercent = 50;
  p.fdaType = f->fdaType;
  p.QuorRes = f->QuorRes;
  if (f->minModPct > 0) p.min_mod_pct = f->minModPct;
  fromScan(f, &p);
  return p;
}

}  // namespace

// The focus scan's analysis; its record is the scan's alone.
int app_acquire::analyseFocusScan(fda_anal* f, datamat* out) {
  fdaParms p = focusScanParms(f);
  return ac_fda(&p, out);
}

int app_acquire::analyseGaugeScan(fda_anal* f, datamat* out, const GaugeScanParms& regions) {
  fdaParms p = focusScanParms(f);
  p.noise_thresh = regions.noise_thresh;
  p.num_disper = std::clamp(regions.count, 1, 2);
  p.disp_rgn_map = const_cast<shortmat*>(regions.map);
  for (int k = 0; k < p.num_disper; ++k) {
    p.sys_disper[k] = regions.sys_disper[k];
    p.sys_avg_k0[k] = regions.sys_avg_k0[k];
    p.matl_pcor[k] = regions.matl_pcor[k];
    p.matl_disper[k] = regions.matl_disper[k];
  }
  return ac_fda(&p, out);
}

namespace {

// Frame 0 of the intensity as a map: 65535 (no intensity) is no data.
int copyFrameToData(const acmat& in, datamat* out) {
  if (int e = dm_resize_data(out, &in.window, 0)) return e;
  const int64_t n = int64_t(in.window.width) * in.window.height;
  for (int64_t k = 0; k < n; ++k) out->matrix[k] = in.matrix[k] == 0xFFFF ? kNoFocusError : int32_t(in.matrix[k]);
  return 0;
}

}  // namespace

int32_t film_queue_size(double maxThickness, double index, double rampSlope) {
  return int32_t(u_ceil_pow2(int64_t(maxThickness * index * 2 / (rampSlope * 0.001) + 32)));
}

int32_t scan_setup(sysInfo* si, acqParms* ap, bool quiet, ScanSetup* s, int* err) {
  *err = 0;
  *s = ScanSetup{};
  const int i1 = ap->wavelen_sel[0] >= 0 && ap->wavelen_sel[0] < 5 ? ap->wavelen_sel[0] : 0;
  const double l1 = ap->wavelength_in[i1];
  const char* direction = ap->scan_direction == 1 ? "upward" : ap->scan_direction == 2 ? "downward" : "";
  const int32_t length = ap->nominal_scan_len;
  auto fail = [err](int e) {
    *err = e;
    return -1;
  };

  if (ap->ramp_index == kScanExtendedScan) {
    si->rampIndex = -1;
    if (int e = rr_scan_type_fringes_per_frame(ap->scan_type, &s->F)) return fail(e);
    if (int e = rr_fringes_per_frame_code(s->F, &s->q)) return fail(e);
    double len = length, end = 0;
    ac_calc_swli_scan(si, &len, l1, s->F, ap->scan_direction, 0, nullptr, nullptr, nullptr, nullptr, &end, nullptr);
    s->seconds = std::max(1, int(std::lround(end)));
    if (s->q == 1) {
      s->label = format("%3d um extended", length);
      s->acquiring = format(kScanExtended, length, direction, s->seconds);
    } else {
      s->label = format("X %3d um extended", length);
      s->acquiring = format(kScanExtendedMultiple, length, s->q, direction, s->seconds);
    }
    return 0;
  }

  if (!si->rampTable || ap->ramp_index < 0 || ap->ramp_index >= si->rampCount) return fail(ERR_INVALID_RAMP_INDEX);
  s->ramp = si->rampIndex = ap->ramp_index;
  rampInfo& R = si->rampTable[s->ramp];
  s->entry = &R;
  ap->ramp_slope = float(R.hdr.rampSlope);
  ap->scan_len = float(R.hdr.scanLen);
  s->rampType = R.hdr.rampType;
  s->seconds = std::max(1, int(std::trunc(R.durationMs / 1000.0 + 0.5)));
  if (si->system_type == kSystemOffsetType) {
    double profile = 0;
    if (int e = rr_calc_ext_profile_value(&R, &profile)) return fail(e);
    const double counts =
        height_to_phase_counts(ap->phase_res_index, profile * -2, ap->intf_scale_factor, l1, 0, kMicrometres);
    s->offset = int32_t(std::floor(counts + 0.5));
  }
  s->F = R.hdr.fringesPerFrame;
  if (int e = rr_fringes_per_frame_code(s->F, &s->q)) return fail(e);
  const bool bipolar = R.hdr.polar == 'b';
  if (s->rampType == kExternalProfile) {
    if (std::fabs(R.hdr.objMag - ap->nominal_mag) > 0.2) return kMsgMagMismatch;
    s->K = R.hdr.rampSlope / (ap->intf_scale_factor * s->F * 1e9 * l1) * si->scanCal[0];
    if (R.hdr.scanCal > 0) s->K *= R.hdr.scanCal;
  }
  if (R.slot == kRampNoSlot) {
    if (s->q >= 2) s->loading = format(kLoadMultiple, length, s->q, direction);
    else if (s->rampType == kExternalProfile) s->loading = format(kLoadPhase, length, direction, i1);
    else if (bipolar) s->loading = format(kLoadBipolar, length, direction);
    else s->loading = format(kLoadUnipolar, length);
    MsgBox* box = quiet ? nullptr : show_busy_box(s->loading);
    const int e = rr_load_ramp(si, s->ramp);
    remove_busy_box(box);
    if (e) return fail(e);
  }
  if (s->q >= 2) {
    s->label = format("X %3d um bipolar", length);
    s->acquiring = format(kScanMultiple, length, s->q, direction, s->seconds);
  } else if (s->rampType == kExternalProfile) {
    s->label = format("%3d um phase", length);
    s->acquiring = format(kScanPhase, length, direction, i1, s->seconds);
  } else if (bipolar) {
    s->label = format("%3d um bipolar", length);
    s->acquiring = format(kScanBipolar, length, direction, s->seconds);
  } else {
    s->label = format("%3d um unipolar", length);
    s->acquiring = format(kScanUnipolar, length, direction, s->seconds);
  }
  return 0;
}

App2::ScanPass::~ScanPass() {
  remove_busy_box(acquiring);
  remove_busy_box(okToMove);
}

int32_t App2::beginScan(sysInfo* si, ScanPass& pass, int* err) {
  const bool quiet = quietFlag & 1;
  if (int32_t m = scan_setup(si, &acqParms_, quiet, &pass.setup, err)) return m;
  pass.acquiring = scanWindow(pass.setup.acquiring, quiet);
  pass.okToMove = scanWindow(kOkToMove, quiet);
  return 0;
}

void App2::filmSettingsFromCells(swliLoadParms* p) {
  fdaParms& f = p->fda;
  p->films_mode = keyOf(this, "P_FILMS_MODE");
  // The films mode is the surface the analysis looks for (top only, thickness, top and film).
  f.surfaceType = p->films_mode;
  f.obliquityCorrection = float(numberOf(this, "P_FILMS_COHERENCE_OBLIQUITY_CORRECTION"));
  f.refractionIndex = float(numberOf(this, "P_FILMS_INDEX_OF_REFRACTION"));
  p->refl_ratio_filter = stateOf(this, "P_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER");
  p->min_refl_ratio = float(numberOf(this, "P_FILMS_MIN_REFL_RATIO"));
  p->max_refl_ratio = float(numberOf(this, "P_FILMS_MAX_REFL_RATIO"));
  f.meritMethod = keyOf(this, "P_MERIT_MODE");
  f.filmsHigh2G = stateOf(this, "P_FILMS_HIGH2G_PROCESSING") ? 0 : 1;
  p->film_fringe_remove_pct = numberOf(this, "P_FILMS_FRINGE_REMOVE");
  f.meritThreshold = 40.0f;
}

int32_t App2::scanIteration(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* ac,
                            const connectParms& cp, int32_t n, int32_t N, ScanPass& pass, acmat* acMat, datamat* cv1,
                            datamat* mod, datamat* rampSlope, datamat* peakFrame, surfInfo* tilt, int* err) {
  acqParms& ap = acqParms_;
  const ScanSetup& s = pass.setup;
  const bool quiet = quietFlag & 1;
  const uint32_t diag = startupSettings.diagnosticOptions;
  const int i1 = ap.wavelen_sel[0] >= 0 && ap.wavelen_sel[0] < 5 ? ap.wavelen_sel[0] : 0;
  const double l1 = ap.wavelength_in[i1];
  const float w1 = ap.bandwidth_in[i1];
  const int32_t fda = ap.fda_res;
  const bool centring = ap.auto_center == 2 || ap.auto_center == 4 || ap.auto_center == 5;
  *err = 0;

  // 1 and 2: the intensity output of the last iteration (every one with intensity averaging), and
  // the height map emptied inside the mask or the window.
  const bool intensityOut = acMat && (n == N || pass.averageIntensity);
  if (intensityOut && (*err = dm_resize_ac(acMat, &cv1->window, 1, 0))) return -1;
  auto emptyHeights = [&] {
    std::fill(cv1->matrix, cv1->matrix + int64_t(cv1->window.width) * cv1->window.height, 0);
    return ac->mask ? mt_mask_data(ac->mask, cv1) : mt_crop_data(cv1, acWindow);
  };
  if ((*err = emptyHeights())) return -1;
  MsgBox* okToMove = n == N && !autoSeqFlag() ? pass.okToMove : nullptr;

  // 5 and 6: the focus routine and the first centring, on the first iteration.
  windowInfo centreWindow = *acWindow;
  if (n == 1 && (ap.focus || ap.auto_tilt)) {
    MsgBox* box = quiet ? nullptr : show_busy_box(autoFocusStatusText(ap.focus, ap.auto_tilt));
    const bool fast = (si->cameraType == 6 && std::fabs(si->camera_rate - 130) <= 1) ||
                      (si->cameraType == 13 && std::fabs(si->camera_rate - 250) <= 1);
    struct {
      float a, b;
      int32_t c;
    } special{0.0f, 0.0f, 2};
    const bool full = std::memcmp(acWindow, maxWindow, sizeof *acWindow) == 0;
    const windowInfo* window = centring || full ? nullptr : acWindow;
    ap.wavelength_in[0] = float(l1);
    int32_t answer = errorNumToMessage(ERR_NOT_IMPLEMENTED);
    if (respondsTo(rt::sel<"scanAutoFocusAndTilt:::::">))
      answer = int32_t(perform(rt::sel<"scanAutoFocusAndTilt:::::">, rt::Value::record(si, 0),
                               rt::Value::record(const_cast<windowInfo*>(window), 0), rt::Value::record(ac, 0),
                               rt::Value::record(centring && fast ? &special : nullptr, 0),
                               rt::Value::record(&centreWindow, 0))
                           .integer());
    remove_busy_box(box);
    if (answer) return answer;
    si->rampIndex = s.ramp;
  }
  if (n == 1 && centring && ap.scan_focus_inten_mat && static_cast<datamat*>(ap.scan_focus_inten_mat)->matrix) {
    if (!quiet) (void)fg_set_live(si, 1);
    MsgBox* box = quiet ? nullptr : show_busy_box(kCentring);
    const int32_t answer = centre(si, ap.scan_focus_inten_mat, &centreWindow, 1, nullptr);
    remove_busy_box(box);
    // The live picture was only for the centring: stopped again whether or not it succeeded.
    if (!quiet) (void)fg_set_live(si, 0);
    if (answer) return answer;
  }
  si->rampIndex = s.ramp;
  if (pass.settlePending && ac->llc_settle_time > 0 && inst_sleep_ms) inst_sleep_ms(ac->llc_settle_time);
  pass.settlePending = false;

  for (;;) {
    // 8. The record and the film rules.
    ScanRecord rec;
    fda_anal& f = rec.scan;
    f.intensMat = intensityOut ? acMat : nullptr;
    f.QuorRes = ap.phase_res_index;
    f.wavelengthMean = l1;
    f.wavelengthBand = w1;
    f.fringesPerFrame = float(s.F);
    f.objectiveMag = float(ap.nominal_mag);
    f.keepScanData = diag & kDiagKeepScan ? 1 : 0;
    f.saveScanData = intensityOut && (diag & kDiagSaveScan) ? 1 : 0;
    f.lateralRes = float(ap.lateral_res);
    f.pixelWidth = ap.pixel_width;
    f.pixelHeight = ap.pixel_height;
    static const swinfo version = softwareRecord();
    f.swInfo = reinterpret_cast<const uint8_t*>(&version);
    f.numDisper = ap.disp_region_count;
    f.dispRgnMap = static_cast<shortmat*>(ap.disp_region_map);
    // The scan judges the ramp by the analysis it is for: a phase analysis needs a phase ramp.
    f.fdaType = fda;
    swliLoadParms& set = rec.settings;
    fdaParms& an = set.fda;
    an.fdaType = fda;
    an.QuorRes = ap.phase_res_index;
    an.noise_thresh = float(ap.fda_noise_thresh);
    an.norm_pre_filter = std::max(0, int(ap.fda_prefilter_mode));
    an.min_mod_pct = ap.min_mod_pct;
    an.saveState = intensityOut && (diag & kDiagSaveFda) ? 1 : 0;
    set.connect = cp;
    swli_connection_to_fda(&set);
    set.disp_corr = ap.fda_disp_corr;
    set.remove_fringes = uint8_t(ap.rem_fringes);
    an.fringe_remove_mode = ap.rem_fringes_mode;
    an.fringe_remove_cnt = ap.rem_fringes_count;
    an.intensityLocationPercent = 50;
    filmSettingsFromCells(&set);
    an.gen_system_char = sysCharGenerating_;
    (void)acq_copy_text(an.system_char_file, sysCharGenerating_ ? ap.sys_char_file : scanCalPath_.c_str());
    an.gen_phase_correction = antiVibCalGenerating_;
    (void)acq_copy_text(an.phase_correction_file, antiVibCalGenerating_ ? ap.anti_vib_cal_file : scanCalPath_.c_str());
    rec.flags = s.q > 1 || ap.fda_use_all_bins ? 1 : 0;
    rec.modMat = mod;
    rec.rampSlopeMat = rampSlope;
    // A phase scan connected by its peak frames keeps them itself; the caller's map gets them at
    // the end of the acquisition.
    rec.peakFrameMat = fda == kFdaPhaseScan && ap.connect_option == kConnectByPeakFrame ? &pass.peakFrames.m : peakFrame;
    int32_t qsize = pass.qsize;
    if (filmType(fda)) {
      f.keepScanData = 1;
      if (sysCharGenerating_) {
        qsize = 64;
      } else if (s.entry && ap.film_max_thickness > 0) {
        const double index = numberOf(this, "P_FILMS_INDEX_OF_REFRACTION");
        acqContext_.refractiveIndex = index;
        qsize = film_queue_size(ap.film_max_thickness, index, s.entry->hdr.rampSlope);
      }
      if (set.films_mode >= 3 && set.films_mode <= 5) {
        for (datamat* film : {&pass.thickness.m, &pass.bottom.m}) {
          if ((*err = dm_resize_data(film, &cv1->window, 0))) return -1;
          std::fill(film->matrix, film->matrix + int64_t(film->window.width) * film->window.height, -1);
        }
        an.thickMat = &pass.thickness.m;
        an.bottomMat = &pass.bottom.m;
      }
    } else if (fda == kFdaAntiVibration) {
      f.keepScanData = 1;
    }
    if (set.refl_ratio_filter && set.min_refl_ratio > set.max_refl_ratio) return kMsgFilmRatios;

    // 9 and 10: the scan, and what it found.
    {
      acVkScanAnalysisFn analysis(analyseScan);
      if ((*err = ac_vk_measure(si, cv1, nullptr, ap.discr_mode, ap.rem_fringes, &f, qsize, 0, 0, 1.0,
                                ap.keypress_shortens_scan, ap.scan_direction, double(ap.nominal_scan_len),
                                acquisitionProgressCallback, static_cast<rt::Object*>(pass.acquiring),
                                static_cast<rt::Object*>(okToMove), &analysis)))
        return -1;
    }
    ap.focus_error = rec.focusError >= kNoFocusError
                         ? DBL_MAX
                         : phase_counts_to_height(ap.phase_res_index, rec.focusError, ap.intf_scale_factor, l1, 0, kInches);
    ap.fda_sat_pts = an.satCount;
    if (filmType(fda)) adoptFilmMaps(&pass.thickness.m, &pass.bottom.m);

    // 11. The plane the scan adds.
    *err = s.ramp < 0 ? rr_get_ext_scan_tilt_info(si, ap.phase_res_index, ap.scan_direction, s.F, tilt)
                      : rr_get_ramp_tilt_info(si, &s.entry->hdr, ap.phase_res_index, tilt);
    if (*err) return -1;

    // 12. The intensity, flattened when asked, and the guide of the connection.
    if (!intensityOut) break;
    if ((*err = ac->mask ? mt_mask_ac(ac->mask, acMat, 1) : mt_crop_ac(acMat, acWindow, 1))) return -1;
    if (si->cameraType == 14 && (*err = mt_invert_ac(acMat))) return -1;
    // The camera's dark pattern and the uneven illumination taken out of the frame before it
    // guides anything or is kept.
    if (ap.intens_field_flat && (*err = flattenFrames(acMat))) return -1;
    if (centring || ap.connect_option == 1 || ap.connect_option == 4 || ap.connect_option == 5) {
      if (!ap.rem_fringes) return kMsgFringesRemoved;
      if ((*err = copyFrameToData(*acMat, &pass.intensity.m))) return -1;
    }

    // 13. Centring after the scan; a stage that moved asks for the scan once more, then never.
    if (!centring) break;
    windowInfo camera{0, 0, int16_t(si->acqWidth / std::max<int>(1, si->acqSubsample)),
                      int16_t(si->acqHeight / std::max<int>(1, si->acqSubsample))};
    int32_t moved = 0;
    if (int32_t answer = centre(si, &pass.intensity.m, &camera, pass.okToMoveStage ? 1 : 0, &moved)) return answer;
    if (!moved) break;
    pass.okToMoveStage = false;
    if ((*err = emptyHeights())) return -1;
  }

  // 14. The interlace offset and the label.
  if (si->acqSubsample <= 1 && si->interlaced) mt_interlace_offset(cv1, ap.phase_res_index, si->grab_skip, s.F);
  (void)acq_copy_text(ap.scan_descr, s.label.c_str());
  return 0;
}

int32_t App2::centre(sysInfo* si, void* inputData, windowInfo* window, int32_t okToMoveStage, int32_t* moved) {
  rt::Sel op = rt::sel<"autoCenter:inputData:acWindow:acParms:okToMoveStage:stageWasMoved:fromUser:">;
  // Without the centring of the application family the request is refused rather than ignored.
  if (!respondsTo(op)) return errorNumToMessage(ERR_NOT_IMPLEMENTED);
  return int32_t(perform(op, rt::Value::record(si, 0), rt::Value::record(inputData, 0),
                         rt::Value::record(window, 0), rt::Value::record(nullptr, 0), okToMoveStage,
                         rt::Value::record(moved, 0), int32_t(0))
                     .integer());
}
