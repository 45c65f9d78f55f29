// The two-surface scan focus: everything up to the measurement of the surfaces (camera mode and
// window, the focus axes homed and in absolute mode, a ramp for each surface), then the
// measurement step, which this system does not have, and the way back.
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "instrument/autofocus/autofocus.h"
#include "instrument/autofocus/autofocus_common.h"
#include "instrument/autofocus/scan_focus.h"
#include "instrument/autofocus/scan_focus2.h"
#include "instrument/frame_grabber.h"
#include "instrument/motion/motion.h"
#include "instrument/ramps/ramp_entry.h"

namespace scan_focus2_local {

bool rate_is(double rate, double want) { return std::fabs(rate - want) <= 1; }

// The diagnostic files of the measurement step, in the diagnostics directory only, and only
// regular files: a link there is left alone.
void delete_diagnostics() {
  const std::string dir = af_diagnostics_dir();
  for (int i = 0; i < 81; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "AFT%1d%1d%1d%1d.dat", i / 27, i / 9 % 3, i / 3 % 3, i % 3);
    const std::string path = dir.empty() ? std::string(name) : dir + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)unlink(path.c_str());
  }
}

int af_measure() {
  tb_printf("Function af_measure in af_scan_focus2.c not implemented\n");
  return ERR_NOT_IMPLEMENTED;
}

}  // namespace scan_focus2_local

int af_scan2_default_acq_mode(const sysInfo* si, acqWindowSettings* mode) {
  const double rate = si->camera_rate;
  auto set = [&](int slot, int sample) {
    *mode = acqWindowSettings{slot, 0, sample, {}};
    return 0;
  };
  switch (si->cameraType) {
    case 1:
      return set(0, 2);
    case 6:
      if (scan_focus2_local::rate_is(rate, 60)) return set(0, 2);
      if (scan_focus2_local::rate_is(rate, 120) || scan_focus2_local::rate_is(rate, 130) || scan_focus2_local::rate_is(rate, 221.6)) return set(si->acqModeSlot, si->acqSubsample);
      return ERR_INVALID_PARAM;
    case 7:
      return scan_focus2_local::rate_is(rate, 59.82) ? set(0, 2) : set(0, 4);
    case 8:
      return set(2, 1);
    case 13:
      if (scan_focus2_local::rate_is(rate, 120)) return set(0, 2);
      if (scan_focus2_local::rate_is(rate, 238) || scan_focus2_local::rate_is(rate, 250) || scan_focus2_local::rate_is(rate, 417)) return set(si->acqModeSlot, si->acqSubsample);
      return ERR_INVALID_PARAM;
    case 14:
      return set(0, 1);
    default:
      return ERR_INVALID_PARAM;
  }
}

int af_ramp_select(sysInfo* si, double, double wanted_um, int32_t rate_code, int32_t* index, double* length1,
                   double* length2, int32_t* frames, int32_t* queue) {
  *index = -1, *length1 = *length2 = 0, *frames = 0, *queue = 0;
  double most = DBL_MAX;  // fringes per frame the rate code allows
  if (rate_code == 1) most = 0.25;
  else if (rate_code == 3) most = 0.75;
  else if (rate_code == 5) most = 1.25;
  else if (rate_code == 11) most = 2.75;
  int best = -1;
  for (int k = 0; si->rampTable && k < si->rampCount; ++k) {
    const rampInfo& e = si->rampTable[k];
    const rr_ramp_hdr_t& h = e.hdr;
    if (h.rampType != 0 || !e.fileName[0] || h.polar != 98 || h.scanLen < wanted_um) continue;
    if (!scan_focus2_local::rate_is(h.cameraRate, si->camera_rate) || h.grabSkip != 0 || h.fringesPerFrame > most || h.nBuckets < 32)
      continue;
    if (best < 0 || e.durationMs < si->rampTable[best].durationMs) best = k;
  }
  if (best < 0) {
    *index = rate_code == 1 ? -1 : -2;
    *length1 = *length2 = wanted_um;
    tb_printf("Function af_ramp_select in af_scan_focus2.c not implemented\n");
    return ERR_NOT_IMPLEMENTED;
  }
  const rampInfo& e = si->rampTable[best];
  *index = best;
  *frames = e.hdr.nBuckets;
  *length1 = *length2 = e.hdr.scanLen;
  if (*frames < 32) return ERR_PARAM_OUT_OF_RANGE;
  *queue = *frames >= 64 ? 64 : 32;
  return 0;
}

int af_scan_focus2_and_tilt(sysInfo* si, const afScan2Request& q) {
  if (q.height_out) dm_free_data(q.height_out);
  if (q.intensity_out) dm_free_data(q.intensity_out);
  if (!q.focus && !q.tilt) return ERR_INVALID_PARAM;
  if ((!q.surface_a && !q.surface_b) || (q.tilt && q.tilt_surface == 0 && !q.surface_a) ||
      (q.tilt && q.tilt_surface == 1 && !q.surface_b))
    return ERR_INVALID_PARAM;
  if (!si || !si->ftp) return ERR_FTP_NO_FTP_INFO;
  mcInfo* mc = si->motionCtrlInfo;
  if (!mc) return ERR_MC_NOT_AVAIL;
  if (q.tilt && (q.lateral_res == DBL_MAX || !(q.lateral_res > 0))) return ERR_LATERAL_RES_UNKNOWN;
  if (q.options & kAfScan2DeleteDiagnostics) scan_focus2_local::delete_diagnostics();

  AfHold hold;
  const bool live = si->acqRunning != 0;
  int e = live ? fg_set_live(si, 0) : 0;
  // The camera: the mode asked for or the camera's own, the window carried over into it.
  acqWindowSettings mode{};
  if (!e) e = q.mode ? (mode = *q.mode, 0) : af_scan2_default_acq_mode(si, &mode);
  hold.si = si;
  int32_t scale = 0;
  if (!e) e = hold.set_camera(mode.modeSlot, mode.grabSkip, mode.subsample, &scale);
  if (!e) e = pl_update_sysinfo(si, 0);
  double lateral_res = q.lateral_res;
  windowInfo window{};
  if (!e) {
    const int sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
    if (q.window) {
      window = *q.window;
      af_scale_window(&window, &lateral_res, scale);
    } else {
      window = {0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
    }
    e = af_check_window(&window, si->acqWidth, si->acqHeight, sub);
  }
  AcOwner intensity;
  DataOwner heights;
  if (!e) {
    intensity.m.n_frames = 1;
    e = intensity.alloc(window);
    if (!e) e = heights.alloc(window, 0);
  }
  // The focus axes homed and absolute; roll and pitch for the tilt.
  const uint16_t axes[2] = {mc->A_axis, mc->B_axis};
  float start[2] = {FLT_MAX, FLT_MAX};
  if (!e) e = hold.take(si);
  for (int i = 0; i < 2 && !e; ++i) {
    const uint16_t a = axes[i];
    if (a == MC_AXIS_NOT_FOUND || a >= kMcAxes) continue;
    if (!mc->axis[a].homed) e = ERR_MC_NO_HOME;
    else if (mc->axis[a].mode != 1) e = mc_driver_table.set_mode(mc, a, 1);
    float p = 0;
    if (!e && !(e = mc_get_pos(mc, a, &p))) start[i] = float(p * 25400.0);
  }
  if (!e) e = mc_wait_for_stop(mc, kMcAllAxes);
  auto missing = [](uint16_t a) { return a == MC_AXIS_NOT_FOUND || a >= kMcAxes; };
  if (!e && ((q.focus && q.surface_a && missing(mc->A_axis)) || (q.focus && q.surface_b && missing(mc->B_axis)) ||
             (q.tilt && (missing(mc->p_axis) || missing(mc->r_axis)))))
    e = ERR_MC_INVALID_CONFIG;
  // The surfaces to work on and their ramps; the measurement is the first surface's.
  const bool use[2] = {q.surface_a && (q.focus || (q.tilt && q.tilt_surface == 0)),
                       q.surface_b && (q.focus || (q.tilt && q.tilt_surface == 1))};
  for (int i = 0; i < 2 && !e; ++i) {
    if (!use[i]) continue;
    int32_t index = -1, frames = 0, queue = 0;
    double l1 = 0, l2 = 0;
    e = af_ramp_select(si, q.wavelength, 2 * q.half_range / 39.37, q.scan_rate, &index, &l1, &l2, &frames, &queue);
  }
  if (!e && (use[0] || use[1])) e = scan_focus2_local::af_measure();
  (void)start;
  // No focus axis was marked to go back: the axes are only waited for.
  if (hold.mc) {
    (void)mc_wait_for_stop(mc, kMcAllAxes);
    if (q.delay > 0) mc_sleep_ms(q.delay);
  }
  hold.release();
  hold.restore_camera();
  if (live && !si->acqRunning) (void)fg_set_live(si, 1);
  return e;
}

// The gauge measures its part with one white-light height scan over the surfaces it uses: the
// side it tilts by alone (0 left, 1 right), else both; the height scan focuses on that plane and
// levels by it. The gauge's lengths are micrometres, the height scan's microinches; a surface out
// of reach is looked for once more over the retry range.
int af_gauge_scan_focus_and_tilt(sysInfo* si, const afGaugeScanRequest& g) {
  if (!si) return ERR_INVALID_PARAM;
  if (!g.focus && !g.tilt) return 0;
  windowInfo area{};
  const windowInfo* window = g.window;
  if (g.tilt && g.tilt_side == 0 && g.left) {
    window = g.left;
  } else if (g.tilt && g.tilt_side == 1 && g.right) {
    window = g.right;
  } else if (g.left && g.right) {
    wn_union(g.left, g.right, &area);
    window = &area;
  } else if (g.left || g.right) {
    window = g.left ? g.left : g.right;
  }
  constexpr double kUinPerUm = 39.37;
  double focus_change = 0, roll_change = 0, pitch_change = 0;
  afScanRequest q;
  q.window = window;
  q.lateral_res = g.lateral_res;
  q.lateral_res_out = g.lateral_res_out;
  q.wavelength = g.wavelength;
  q.min_mod = g.min_mod;
  q.focus = g.focus;
  q.direction = 1;
  q.rate_code = g.scan_rate;
  q.max_adjust = g.half_range * kUinPerUm;
  q.offset = g.focus_offset * kUinPerUm;
  q.focus_data = g.focus_data;
  q.surfaces = g.surfaces;
  q.focus_surface = g.focus_surface;
  q.focus_change = &focus_change;
  q.tilt = g.tilt;
  q.max_tilt = g.max_tilt;
  q.roll_offset = g.roll_offset, q.pitch_offset = g.pitch_offset;
  q.roll_tol = g.roll_tol, q.pitch_tol = g.pitch_tol;
  q.roll_backlash = g.roll_backlash, q.pitch_backlash = g.pitch_backlash;
  q.roll_change = &roll_change, q.pitch_change = &pitch_change;
  q.delay = g.delay;
  q.height_out = g.height_out;
  q.intensity_out = g.intensity_out;
  q.analysis = g.analysis;
  // Saving the scan's or the heights' data is the height scan's diagnostic run.
  q.debug = (g.flags & (kAfGaugeSaveScanData | kAfGaugeSaveHeights)) ? 1 : 0;
  q.no_motion = (g.flags & kAfGaugeNoMotion) ? 1 : 0;
  int e = af_scan_focus_and_tilt(si, q);
  if ((e == ERR_AUTO_FOCUS_FAILED || e == ERR_AUTO_FOCUS_FAILED_RANGE) && g.retry_half_range > g.half_range) {
    q.max_adjust = g.retry_half_range * kUinPerUm;
    e = af_scan_focus_and_tilt(si, q);
  }
  return e;
}
