#include "app/gauge_acquire.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/busy_box.h"
#include "core/errors.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/layers/modal_wait.h"
#include "core/fs/file_util.h"
#include "core/hooks.h"
#include "app/acquire_instrument.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_crop.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/result_records.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "core/window_split.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/acquisition_status.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/frame_grabber.h"
#include "instrument/motion/motion.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/scan/scan_acquire.h"
#include "model/startup/abort_check.h"
#include "model/startup/acquisition_progress.h"
#include "model/startup/error_text.h"
#include "runtime/object.h"

void formatLogTime(time_t t, char* date, char* time, int64_t* seconds) {
  struct tm local {};
  localtime_r(&t, &local);
  // The month's English abbreviation whatever the locale: the log's readers parse it.
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (date)
    std::snprintf(date, 20, "%02d-%s-%04d", local.tm_mday, kMonths[std::clamp(local.tm_mon, 0, 11)],
                  local.tm_year + 1900);
  if (time) std::strftime(time, 20, "%H:%M:%S", &local);
  if (seconds) {
    struct tm epoch {};
    epoch.tm_year = 2001 - 1900, epoch.tm_mon = 0, epoch.tm_mday = 1, epoch.tm_isdst = -1;
    *seconds = int64_t(std::llround(std::difftime(t, std::mktime(&epoch))));
  }
}

namespace {

// The gauge's log line of an event, when the gauge keeps a log.
void log_line(const ftpInfo* f, const char* what, const char* date, const char* time) {
  if (!f->logFile[0]) return;
  char line[96];
  std::snprintf(line, sizeof line, "# %s %s %s\n", what, date, time);
  (void)u_log_to_file(f->logFile, line, f->logLimit1, f->logLimit2);
}

}  // namespace

int ftpQdxResetZero(sysInfo* si, mcInfo* mc, int32_t flags) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  const ftpInfo* f = si->ftp;
  if (!f) return ERR_FTP_NO_FTP_INFO;
  char date[20] = "", time[20] = "";
  if (f->logFile[0]) formatLogTime(std::time(nullptr), date, time, nullptr);
  if (flags & 1) {
    if (si->board_type)
      if (int err = ftp_reset_dmi(si)) return err;
    log_line(f, "QDX_RESET", date, time);
  }
  if (flags & 2) {
    if (!mc) return ERR_MC_NOT_AVAIL;
    for (uint16_t axis : {mc->a_axis, mc->b_axis})
      if (int err = mc_driver_table.find_home(mc, axis)) return err;
    log_line(f, "QDX_ZERO", date, time);
  }
  return 0;
}

namespace {

// The scan multiplier of a ramp's fringes per frame: 1, 3 or 5; 0 for any other value.
int scan_multiplier(float fringesPerFrame) {
  for (int m : {1, 3, 5})
    if (std::fabs(fringesPerFrame - 0.25f * float(m)) < 1e-6f) return m;
  return 0;
}

// What ends the acquisition whichever way it goes: live video back on, boxes down, local
// records released, and a library error turned into the user's message.
struct GaugeRun {
  sysInfo* si;
  int32_t* userMessage;
  bool restartLive = false;
  MsgBox* box = nullptr;
  DataOwner local{};
  int err = 0;
  ~GaugeRun() {
    if (restartLive && !si->acqRunning) (void)fg_set_live(si, 1);
    remove_busy_box(box);
    if (*userMessage == 0 && err) *userMessage = errorNumToMessage(err);
  }
  int32_t fail(int e) {
    err = e;
    return 0;
  }
  int32_t message(int32_t m) {
    *userMessage = m;
    return 0;
  }
};

std::string scan_text(int multiplier, bool bipolar, int32_t length) {
  char text[48];
  if (multiplier != 1) std::snprintf(text, sizeof text, "X %3d um bipolar", length);
  else std::snprintf(text, sizeof text, bipolar ? "%3d um bipolar" : "%3d um unipolar", length);
  return text;
}


// The faces' regions of a camera split in two (the left half face A's, 0; the right half face
// B's, 1), as the gauge's results split it.
int face_regions(int width, int height, ShortOwner* regions) {
  const windowInfo camera{0, 0, int16_t(width), int16_t(height)};
  windowInfo left{}, right{};
  if (int e = wn_split_window(camera.width, camera.height, 0, 0, &left, &right)) return e;
  if (int e = regions->alloc(camera)) return e;
  mt_fill_short(&regions->m, kNoRegion);
  if (int e = mt_fill_short_window(&regions->m, &left, 0)) return e;
  return mt_fill_short_window(&regions->m, &right, 1);
}

// The analysis of the gauge's scan: on a camera split between the faces each face in its own
// dispersion region, with the system's dispersion of the objective in use (when the calibration
// has it) and the material the run takes for that face (slot 0 for A, 1 for B), so that an
// analysis that reads the fringes' phase takes each face's phase change on reflection off it.
class GaugeScanAnalysis final : public acVkScanAnalysis {
 public:
  // 0 or a library error.
  int setUp(const ftpInfo* f, const acqParms* ap) {
    regions_.noise_thresh = float(ap->fda_noise_thresh);
    const int cameraWidth = ap->camera_width, cameraHeight = ap->camera_height;
    if (f->cameraCount == 2) {
      if (int e = face_regions(cameraWidth, cameraHeight, &map_)) return e;
      regions_.count = 2;
      regions_.map = &map_.m;
    }
    const auto given = [](double v) { return std::isfinite(v) && v < double(FLT_MAX) ? float(v) : kNoFloat; };
    const int m = f->magIndex >= 0 && f->magIndex < kSysMags ? f->magIndex : 0;
    for (int k = 0; k < 2; ++k) {
      const bool system = k < regions_.count && given(f->disper[m][k]) < kNoFloat && given(f->avgK0[m][k]) < kNoFloat &&
                          f->avgK0[m][k] > 0;
      regions_.sys_disper[k] = system ? float(f->disper[m][k]) : kNoFloat;
      regions_.sys_avg_k0[k] = system ? float(f->avgK0[m][k]) : kNoFloat;
      const ftpMaterialSlot& s = f->materialSlots[k];
      regions_.matl_pcor[k] = s.used ? given(s.pcor) : kNoFloat;
      regions_.matl_disper[k] = s.used && !s.calculateDisper ? given(s.disper) : kNoFloat;
    }
    return 0;
  }
  int analyse(fda_anal* fda, datamat* out) override { return app_acquire::analyseGaugeScan(fda, out, regions_); }

 private:
  ShortOwner map_;
  app_acquire::GaugeScanParms regions_{};
};

// The scan itself, its heights analysed as the focus scan analyses its own (the gauge's settings
// carry the analysis' type, resolution and modulation floor) with each face's region and
// material, the intensity frame kept; the heights go to the caller's map.
bool scan_once(sysInfo* si, const rampInfo& entry, acqParms* ap, const mask* mk, acmat* frames, datamat* heights,
               datamat* data, GaugeRun& run) {
  fda_anal scan{};
  const bool intensity = frames && frames->matrix && same_window(frames->window, heights->window);
  scan.intensMat = intensity ? frames : nullptr;
  scan.QuorRes = ap->phase_res_index;
  const int sel = ap->wavelen_sel[0] >= 0 && ap->wavelen_sel[0] < 5 ? ap->wavelen_sel[0] : 0;
  scan.wavelengthMean = ap->wavelength_in[sel];
  scan.wavelengthBand = ap->bandwidth_in[sel];
  scan.fringesPerFrame = entry.hdr.fringesPerFrame;
  scan.objectiveMag = float(ap->nominal_mag);
  scan.fdaType = ap->fda_res;
  scan.lateralRes = float(ap->lateral_res);
  scan.pixelWidth = ap->pixel_width;
  scan.pixelHeight = ap->pixel_height;
  scan.numDisper = si->ftp->numDisper;
  scan.minModPct = ap->min_mod_pct;
  GaugeScanAnalysis analysis;
  if (int e = analysis.setUp(si->ftp, ap)) {
    run.fail(e);
    return false;
  }
  const int discr = ap->discr_mode >= 1 && ap->discr_mode <= 3 ? ap->discr_mode : 1;
  MsgBox* ok = modalBackground() ? nullptr : MsgBox::newMessageSTR(nullptr, " OK to touch instrument. ");
  int e = 0;
  {
    e = ac_vk_measure(si, heights, nullptr, discr, ap->rem_fringes, &scan, 64, 0, 0, 1.0, 0, 0,
                      double(ap->nominal_scan_len), acquisitionProgressCallback, static_cast<rt::Object*>(run.box),
                      static_cast<rt::Object*>(ok), &analysis);
  }
  remove_busy_box(ok);
  if (e) {
    run.fail(e);
    return false;
  }
  if (mk && intensity) e = mt_mask_ac(mk, frames, 1);
  if (!e) e = dm_resize_data(data, &heights->window, 0);
  if (!e) e = mt_copy(heights, data);
  if (e) {
    run.fail(e);
    return false;
  }
  return true;
}

}  // namespace

int32_t ftpAcquire(rt::Object* app, sysInfo* si, const windowInfo* compareWindow, const windowInfo* acqWindow,
                   acqParms* ap, acParms* maskHolder, acmat* frames, datamat* data, datamat* /*previous*/,
                   dfAttr* /*previousAttr*/, int32_t* userMessage) {
  *userMessage = 0;
  GaugeRun run{si, userMessage};
  if (!ap->valid) return run.message(23);
  if (ap->acq_mode != 2) return run.message(2);
  const ftpInfo* f = si->ftp;
  if (!f) {
    tb_printf("fip = NULL\n");
    return run.fail(ERR_FTP_NO_FTP_INFO);
  }
  if (f->numDisper < 1 || f->numDisper > 2) {
    tb_printf("fip->numDisper = %d is out of range [1,2]\n", f->numDisper);
    return run.fail(ERR_PARAM_OUT_OF_RANGE);
  }
  if (ap->ramp_index < 0) {
    tb_printf("aqp->rampIndex = %d, should be non-negative", ap->ramp_index);
    return run.fail(ERR_INVALID_RAMP_INDEX);
  }
  auto* mc = static_cast<mcInfo*>(si->motionCtrlInfo);
  if (ap->ramp_index >= 999) {
    if (!mc) {
      tb_printf("Error: no motion controller\n");
      return run.message(614);
    }
    // The extended scan would drive the first gauge axis as its focus axis. That choice stays a
    // local one: the shared motion record keeps its Z axis for every other user.
    [[maybe_unused]] const uint16_t scanAxis = mc->A_axis;
    si->rampIndex = ap->ramp_index == 999 ? -1 : -2;
    tb_printf("Method |-ftpAcquire is incomplete\n");
    return run.fail(ERR_NOT_IMPLEMENTED);
  }
  if (!si->rampTable || ap->ramp_index >= si->rampCount) return run.fail(ERR_INVALID_RAMP_INDEX);
  si->rampIndex = ap->ramp_index;
  const rampInfo& entry = si->rampTable[ap->ramp_index];
  const int seconds = std::max(1, int(std::lround(entry.durationMs / 1000.0)));
  double profile = 0;
  if (int e = rr_calc_ext_profile_value(&entry, &profile)) return run.fail(e);
  const int multiplier = scan_multiplier(entry.hdr.fringesPerFrame);
  if (!multiplier) {
    tb_printf("Error: invalid fringesPerFrame %g\n", double(entry.hdr.fringesPerFrame));
    return run.message(614);
  }
  const bool bipolar = entry.hdr.polar == 'b';
  const int32_t length = ap->nominal_scan_len;
  if (entry.slot == kRampNoSlot) {
    char text[96];
    if (multiplier != 1) std::snprintf(text, sizeof text, " Loading ramp data for %d um bipolar %dX %s scan ", length, multiplier, "");
    else if (bipolar) std::snprintf(text, sizeof text, " Loading ramp data for %d um bipolar %s scan ", length, "");
    else std::snprintf(text, sizeof text, " Loading ramp data for %d um unipolar scan. ", length);
    MsgBox* loading = show_busy_box(text);
    const int e = rr_load_ramp(si, ap->ramp_index);
    remove_busy_box(loading);
    if (e) return run.fail(e);
  }
  char status[256];
  if (multiplier != 1)
    std::snprintf(status, sizeof status, " ACQUIRING - DO NOT TOUCH INSTRUMENT \n %3d um %dX bipolar %s scan (%d sec) ",
                  length, multiplier, "", seconds);
  else if (bipolar)
    std::snprintf(status, sizeof status, " ACQUIRING - DO NOT TOUCH INSTRUMENT \n %3d um bipolar %s scan (%d sec) ", length,
                  "", seconds);
  else
    std::snprintf(status, sizeof status, " ACQUIRING - DO NOT TOUCH INSTRUMENT \n %3d um unipolar %s scan (%d sec)", length,
                  "", seconds);
  std::string acquiring = status;
  std::snprintf(status, sizeof status, "\n      Averaging %d DMI readings ", ap->dmi_avg);
  acquiring += status;
  if (si->acqRunning) {
    if (int e = fg_set_live(si, 0)) return run.fail(e);
    run.restartLive = true;
  }
  windowInfo window = *acqWindow;
  wn_align4_x(&window);
  wn_align4_y(&window);
  if (int e = dm_resize_data(&run.local.m, &window, 1)) return run.fail(e);
  // One pass: the gauge averages its DMI readings, not its scans.
  if (checkAbort(app)) return run.message(916);
  if (ap->phase_avg_cnt <= 1) {
    if (frames)
      if (int e = dm_resize_ac(frames, &run.local.m.window, 1, 1)) return run.fail(e);
    std::snprintf(ap->scan_descr, 20, "%s", scan_text(multiplier, bipolar, length).c_str());
  }
  const int64_t cells = int64_t(run.local.m.window.width) * run.local.m.window.height;
  if (run.local.m.matrix) std::fill(run.local.m.matrix, run.local.m.matrix + cells, 0);
  const mask* mk = maskHolder ? maskHolder->mask : nullptr;
  if (int e = mk ? mt_mask_data(mk, &run.local.m) : mt_crop_data(&run.local.m, acqWindow)) return run.fail(e);
  if (ap->focus || ap->auto_tilt) {
    MsgBox* focusing = show_busy_box(autoFocusStatusText(ap->focus, ap->auto_tilt));
    const int sel = ap->wavelen_sel[0];
    if (sel >= 0 && sel < 5) ap->wavelength_in[0] = ap->wavelength_in[sel];
    int32_t answer = 0;
    if (app && app->respondsTo(rt::sel<"scanAutoFocusAndTilt:::::">)) {
      int64_t result[8] = {};  // the scan-focus result record, zeroed, not read here
      // No camera mode of its own: the focus scan takes the camera's. (A number in the mode's
      // place is no record, and the call would stop the program.)
      const bool same = compareWindow && same_window(*acqWindow, *compareWindow);
      answer = int32_t(app->perform(rt::sel<"scanAutoFocusAndTilt:::::">, rt::Value::record(si, 0),
                                    rt::Value::record(same ? nullptr : const_cast<windowInfo*>(acqWindow), 0),
                                    rt::Value::record(maskHolder, 0), rt::Value::record(nullptr, 0),
                                    rt::Value::record(result, 0))
                           .integer());
    }
    remove_busy_box(focusing);
    if (answer) return run.message(answer);
  }
  si->rampIndex = ap->ramp_index;
  run.box = show_busy_box(acquiring);
  if (!mc) {
    tb_printf("Error: no motion controller\n");
    return run.message(614);
  }
  int32_t counts[2] = {};
  for (int side = 0; side < 2; ++side) {
    if (int e = ftp_read_dmi_pos(si, side == 0 ? mc->a_axis : mc->b_axis, ap->dmi_avg, &counts[side])) {
      remove_busy_box(run.box);
      run.box = nullptr;
      ftp_clear_dmi_valid(si, -1);
      (void)ftpQdxResetZero(si, mc, 1);
      return run.fail(e);
    }
  }
  ftpInfo* gauge = si->ftp;
  gauge->leftMeasDmi = counts[0] * kFtpDmiInchesPerCount * gauge->dmiScale;
  gauge->rightMeasDmi = counts[1] * kFtpDmiInchesPerCount * gauge->dmiScale;
  return scan_once(si, entry, ap, mk, frames, &run.local.m, data, run) ? 1 : 0;
}
