/*
 * Acquires a set of phase buckets while the wave monitor ramps the laser, or a single frame
 * without a ramp. ac_wm_acquire checks the request, chooses the buffer the frames are grabbed into
 * and cleans up on the way out; acquire does the ordered work between. The ramp is set up first
 * because its index decides whether live video may go on and, for a chirp, how many buckets are
 * sized. The system record carries the ramp index, the ramp table and the live state between these
 * steps.
 */
#include "instrument/phase_acquisition/wm_acquire.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/matrix_crop.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/window.h"
#include "instrument/acquisition/acquisition_context.h"
#include "instrument/board_link.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/phase_acquisition/bucket_grab.h"
#include "instrument/phase_acquisition/gain_control.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "instrument/ramps/wm_ramp_table.h"
#include "instrument/wave_monitor/wm_ramp.h"

namespace {

constexpr uint32_t kLinearRamp = 1, kChirpRamp = 2;

int setup_linear(sysInfo* si, acParms* p, wmRamp& e, int send) {
  // The values are fitted in local copies, so a failed check changes neither the request nor the
  // table entry.
  int32_t n = p ? p->n_buckets : e.n_buckets;
  double range = p ? p->tune_range : e.range;
  if (int err = wm_check_scan_settings(si, &n, &range)) return err;
  e.range = range;
  e.n_buckets = n;
  if (p) p->tune_range = range, p->tune_buckets = n;
  if (!send) return 0;
  if (range > si->wmTuneRange[0] || range > si->wmMonRangeMax) return ERR_WM_TUNE_RANGE_TOO_LARGE;
  float value = 0;
  int32_t count = 0;
  return wm_set_ramp_range(&si->wmLink, int32_t(range / 1e6), n, &value, &count);
}

// The board sweeps the chirp's extent in the time its buckets take at the camera's frame rate.
int setup_chirp(const sysInfo* si, wmRamp& e) {
  // Written as a negated comparison so that a NaN rate is refused too.
  if (!(si->camera_rate > 0) || e.n_buckets < 1) return ERR_INVALID_PARAM;
  const float t = float(e.n_buckets / si->camera_rate);
  // Solves range = rate*t + quad*t*t for quad. With 100 buckets at 50 frames per second t is 2; a
  // range of 10 and a rate of 3 give (10 - 6) / 4 = 1.
  e.quad = (e.range - double(t) * e.rate) / (double(t) * t);
  return 0;
}

int acquire(sysInfo* si, acParms* p, const windowInfo* window, fbmat* fb, acmat* frames, bool was_live) {
  if (p->n_buckets >= 2) {
    if (int e = ac_wm_setup_ramp(si, p, p->chirp ? kChirpRamp : kLinearRamp, 1)) return e;
  } else if (p->n_buckets == 1) {
    if (p->chirp) {
      tb_printf("ac_acquire: chirp and n_buckets==1\n");
      return ERR_INVALID_PARAM;
    }
    // A single bucket needs no sweep; -1 marks that no ramp is current and is tested below.
    si->rampIndex = -1;
  } else {
    tb_printf("ac_acquire: invalid n_buckets %d\n", int(p->n_buckets));
    return ERR_INVALID_PARAM;
  }
  si->rampMux = p->ramp_mux;
  // Live video may keep running only for an unramped grab of at most one average whose modes
  // match; otherwise it is stopped, and ac_wm_acquire restarts it.
  if (was_live && !(si->rampIndex < 0 && p->avg_count <= 1 && pl_modes_match(si)))
    if (int e = fg_set_live(si, 0)) return e;
  const windowInfo full = ac_full_window(si);
  if (window) {
    const int rel = wn_compare(window, &full);
    if (rel != WN_A_IN_B && rel != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  }
  const windowInfo area = window ? *window : full;
  // A chirp runs the buckets of its own entry: the queue and the frames record hold them all.
  int32_t buckets = p->n_buckets;
  if (p->chirp && si->rampIndex >= 0) buckets = si->wmRampTable[si->rampIndex].n_buckets;
  // A slot outside 0 to 5 falls back to 0. Slot 2, for example, reads its element size from entry
  // 8 and its resolution from entry 14.
  const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
  fb->elem_size = si->modeParams[6 + slot];
  fb->elem_res = si->modeParams[12 + slot];
  // Sized even when averaging, as the grab context takes both records. The mask check and the size
  // of frames below use fb->stored, so this has to come first.
  if (int e = dm_resize_fbmat(fb, &area, buckets, 1)) return e;
  if (p->mask) {
    const int rel = wn_compare(&fb->stored, &p->mask->window);
    if (rel != WN_A_IN_B && rel != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  }
  if (p->avg_count >= 1)
    if (int e = dm_resize_ac(frames, &fb->stored, int16_t(buckets), 1)) return e;
  if (si->badPixelFileFlag) {
    if (int e = cb_load_bad_pixels(si)) return e;
    // Read only by the gain control.
    p->bpix_mask = const_cast<mask*>(cb_get_bad_pixel_mat());
  }
  acContext c;
  ac_init_context(&c, si, fb, frames, p->avg_count, nullptr, uint32_t(p->light_level), 0, area, &p->awm_results);
  const bool board = si->board_type != kBoardNone;
  if (p->sw_llc && board) {
    const sysCamera* cam = inst_current_camera(si);
    // The level is sent, and the settling time spent, only when the camera is in another mode or
    // at another level.
    if (cam->llc_mode != 0 || cam->light_level != p->light_level) {
      if (int e = ac_llc_set_level_and_wait(si, p->light_level & 0xFFFF)) return e;
      if (p->llc_settle_time > 0) inst_sleep_ms(p->llc_settle_time);
    }
    if (p->n_buckets == 1) {
      if (int e = ag_static_agc(si, 1, p->mask, 100 * (1 - p->target_range), p->n_sat_skip)) return e;
    } else {
      // The phase gain control works on grabbed buckets, so one unaveraged set is taken before it.
      if (int e = ac_grab_buckets(&c, 0, 0)) return e;
      agQuality q{};
      if (int e = ag_phase_agc(&c, p, &q)) return e;
    }
    // Reports back the level that the gain control ended on, which may differ from the one
    // requested.
    p->light_level = inst_current_camera(si)->light_level;
  }
  const bool grabbed = p->sw_llc && p->awm_enable != 1 && p->avg_count <= 0 && p->n_buckets != 1;
  if (!grabbed) {
    c.awm_enable = p->awm_enable;
    if (int e = ac_grab_buckets(&c, p->avg_count, p->avg_keep_sat)) return e;
  }
  // An invalid sample in any bucket invalidates its pixel for the bucket algorithms: the mask
  // needs marking in the first frame only.
  if (p->avg_count >= 1) return p->mask ? mt_mask_ac(p->mask, frames, 1) : mt_crop_ac(frames, &area, 0);
  return p->mask ? mt_mask_fbmat(p->mask, fb, 1) : mt_crop_fbmat(fb, &area, 0);
}

}  // namespace

int ac_wm_setup_ramp(sysInfo* si, acParms* p, uint32_t type, int send) {
  const int32_t i = wm_find_ramp_index(si, type);
  if (i < 0) {
    tb_printf("ac_acquire: wm ramp index invalid\n");
    return ERR_INVALID_RAMP_INDEX;
  }
  wmRamp& e = si->wmRampTable[i];
  if (type == kLinearRamp) {
    if (int err = setup_linear(si, p, e, send)) return err;
  } else if (type == kChirpRamp) {
    if (int err = setup_chirp(si, e)) return err;
  }
  // Assigned last, after each step that can fail.
  si->rampIndex = i;
  return 0;
}

int ac_wm_acquire(sysInfo* si, acParms* p, const windowInfo* window, fbmat* fb, acmat* frames) {
  if (!si || !si->valid) {
    if (frames) dm_free_ac(frames);
    return ERR_SYS_INFO_NOT_AVAIL;
  }
  // Noted before acquire runs, because acquire may stop the live video.
  const bool was_live = si->acqRunning;
  int e = 0;
  fbmat internal;
  // Initialised at once, since the free at the end runs even when the request is refused and the
  // buffer was never used.
  dm_init_fbmat(&internal);
  fbmat* buffer = fb;
  if (!p) {
    e = ERR_INVALID_PARAM;
  } else if (p->avg_count < 0) {
    tb_printf("ac_acquire: avg_count = %d\n", int(p->avg_count));
    e = ERR_PARAM_OUT_OF_RANGE;
  } else if (p->avg_count == 0 ? !fb : !frames) {
    e = ERR_INVALID_PARAM;
  } else {
    if (p->avg_count == 0) {
      if (frames) dm_free_ac(frames);
    } else {
      if (fb) dm_free_fbmat(fb);
      // The single buckets of an averaged acquisition are only scratch, so they go to a local
      // buffer that is freed below.
      buffer = &internal;
    }
    e = acquire(si, p, window, buffer, frames, was_live);
    // The largest value an element can hold: a resolution of 10 bits gives 1023.
    if (!e && p->avg_count >= 1) frames->range = uint16_t((1u << buffer->elem_res) - 1);
  }
  // The restart's own result is dropped so that it cannot hide the outcome of the acquisition.
  if (was_live && !si->acqRunning) (void)fg_set_live(si, 1);
  dm_free_fbmat(&internal);
  if (e && frames) dm_free_ac(frames);
  return e;
}
