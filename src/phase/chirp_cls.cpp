/*
 * Acquires one burst over a small camera window, reads the wave monitor's phases and passes both
 * to the cavity calculation. Steps are chained through e: the first failure skips the later ones,
 * while the restoring and freeing at the end run on every path past the argument checks.
 */
#include "phase/chirp_cls.h"

#include "analysis/chirp_cavity.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/phase_acquisition/wm_acquire.h"
#include "instrument/wave_monitor/wave_monitor.h"

int ac_wm_chirp_cls(sysInfo* si, acParms* p, const windowInfo* window, int32_t ref_w, int32_t ref_h, double* out) {
  if (!out) return ERR_INVALID_PARAM;
  *out = 0;
  if (!si || !si->valid) return ERR_SYS_INFO_NOT_AVAIL;
  if (!p || !window) return ERR_INVALID_PARAM;
  const double L = si->wmMonOpd;
  const bool was_live = si->acqRunning;
  acqWindowSettings previous{};
  uint8_t changed = 0;
  int e = 0;
  // The CAN bridge sets its camera up itself.
  if (!inst_is_rqi_can(si)) {
    acqWindowSettings req{si->acqModeSlot, si->grab_skip, 1, {}};
    e = pl_set_acq_window(si, &previous, &req, nullptr, &changed);
  }
  fbmat fb;
  dm_init_fbmat(&fb);
  dbl_ary phase, intensity;
  dm_init_dbl_ary(&phase);
  dm_init_dbl_ary(&intensity);
  windowInfo w = *window;
  // Scaling works on the copy w, so the caller's window is never altered.
  if (!e) e = ac_wm_scale_cls_window(si, ref_w, ref_h, &w);
  if (!e) e = ac_wm_acquire(si, p, &w, &fb, nullptr);
  int32_t count = 0;
  if (!e) e = wm_read_bucket_data(&si->wmLink, &count, nullptr, nullptr, &phase, &intensity);
  double length = 0;
  // The pixels asked for: the stored window is wider where the grab aligns its columns.
  if (!e) e = ac_wm_chirp_calc_cav_opd(&fb, &phase, &fb.window, L, &length);
  if (!e) *out = length;
  // Put back only if the setting call reported a change. The result is dropped so that e keeps the
  // first error.
  if (changed) (void)pl_set_acq_window(si, nullptr, &previous, nullptr, nullptr);
  // Live video is restarted only if it ran on entry and is stopped now.
  if (was_live && !si->acqRunning) (void)fg_set_live(si, 1);
  dm_free_fbmat(&fb);
  dm_free_dbl_ary(&phase);
  dm_free_dbl_ary(&intensity);
  return e;
}
