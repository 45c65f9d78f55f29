/*
 * Two public entry points share one path and differ only in the stream flag. acquire_outer checks
 * the request, empties the output that will not be used and picks the buffer to grab into; acquire
 * then selects the ramp, sizes the buffers, settles light and gain, grabs, and masks or crops the
 * result. The order matters, because the ramp index decides whether live video may keep running,
 * and that in turn decides which camera mode gives the full window. Errors come back through
 * acquire_outer, which restarts live video before emptying outputs.
 */
#include "instrument/phase_acquisition/phase_acquire.h"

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
#include "instrument/phase_acquisition/bucket_grab.h"
#include "instrument/phase_acquisition/gain_control.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"

namespace {

constexpr int kPhaseShiftRamp = 1;

// Makes the ramp of the request current and resident; *ramp is it (null for one bucket and for
// the intensity stream, which never has one).
int select_ramp(sysInfo* si, const acParms* p, bool stream, rampInfo** ramp) {
  *ramp = nullptr;
  if (p->n_buckets < 1) {
    tb_printf("ac_acquire: invalid n_buckets %d\n", int(p->n_buckets));
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (p->n_buckets == 1 || stream) {
    if (p->ramp_cal) {
      tb_printf("ac_acquire: ramp_cal and n_buckets==1\n");
      return ERR_INVALID_PARAM;
    }
    // Index -1 also tells acquire that no ramp is in play, one of the conditions for leaving live
    // video running.
    si->rampIndex = -1;
    return 0;
  }
  const double rate = si->camera_rate;
  // An index chosen here stays in si after the call, so a following request with other parameters
  // fails the match below unless the index is set back to -1 first.
  if (si->rampIndex < 0) {
    si->rampIndex = rr_get_ramp_index(si, kPhaseShiftRamp, p->n_buckets, 0, p->ramp_mux, rate, si->grab_skip);
    if (si->rampIndex < 0) {
      tb_printf("ac_acquire: rr_get_ramp_index failed\n");
      return ERR_INVALID_RAMP_INDEX;
    }
  } else {
    char why[256] = "";
    if (!rr_ramp_matches(si, si->rampIndex, kPhaseShiftRamp, p->n_buckets, 0, p->ramp_mux, rate, si->grab_skip, why)) {
      tb_printf("ac_acquire: invalid ramp: %s\n", why);
      return ERR_INVALID_PARAM;
    }
  }
  rampInfo& e = si->rampTable[si->rampIndex];
  if (e.slot == kRampNoSlot) {
    // The gain has to be in the table entry before the load. A ramp that already has a slot skips
    // both steps and gets its gain later, through rr_setRampGain.
    if (si->board_type == kBoardTarn) e.loadGain = p->ramp_gain;
    if (int err = rr_load_ramp(si, si->rampIndex)) return err;
  }
  e.lastUse = inst_time_sec();
  *ramp = &e;
  return 0;
}

int acquire(sysInfo* si, acParms* p, const windowInfo* window, fbmat* fb, acmat* frames, bool was_live,
            bool stream) {
  rampInfo* ramp = nullptr;
  if (int e = select_ramp(si, p, stream, &ramp)) return e;
  si->rampMux = p->ramp_mux;
  // Live video survives only for a request with no ramp, at most one average and matching modes.
  // Two averages or a five-bucket ramp stop it.
  if (was_live && !(si->rampIndex < 0 && p->avg_count <= 1 && pl_modes_match(si)))
    if (int e = fg_set_live(si, 0)) return e;
  // Taken after the possible stop above, since ac_full_window reads acqRunning to choose between
  // live and acquisition dimensions.
  const windowInfo full = ac_full_window(si);
  if (window) {
    const int rel = wn_compare(window, &full);
    if (rel != WN_A_IN_B && rel != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  }
  const windowInfo area = window ? *window : full;
  // A slot outside 0 to 5 falls back to 0, which keeps both modeParams lookups inside their own
  // groups of six.
  const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
  fb->elem_size = si->modeParams[6 + slot];
  fb->elem_res = si->modeParams[12 + slot];
  if (int e = dm_resize_fbmat(fb, &area, p->n_buckets, 1)) return e;
  if (p->mask) {
    // The stored window must lie within the mask's window, so that the mask covers every pixel it
    // is applied to.
    const int rel = wn_compare(&fb->stored, &p->mask->window);
    if (rel != WN_A_IN_B && rel != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  }
  // Sized from fb->stored, so the frame buffer has to be resized first.
  if (p->avg_count >= 1)
    if (int e = dm_resize_ac(frames, &fb->stored, int16_t(p->n_buckets), 1)) return e;
  acContext c;
  ac_init_context(&c, si, fb, frames, p->avg_count, ramp, uint32_t(p->light_level), p->sample_step, area,
                  stream ? nullptr : &p->awm_results);
  const bool board = si->board_type != kBoardNone;
  if (!stream) {
    if (ramp && rr_setRampGain(si, p->ramp_gain)) return ERR_HW_FAIL;
    if (p->sw_llc && board) {
      const sysCamera* cam = inst_current_camera(si);
      // The level is sent only when the mode is nonzero or the level differs, but the settling
      // time below is waited either way.
      if (cam->llc_mode != 0 || cam->light_level != p->light_level)
        if (int e = ac_llc_set_level_and_wait(si, p->light_level & 0xFFFF)) return e;
      if (p->llc_settle_time > 0) inst_sleep_ms(p->llc_settle_time);
    }
  }
  c.light_level = uint32_t(p->light_level);
  // The gain control and the ramp calibration work on buckets already in the buffer, so a first
  // set is grabbed at the requested level. A single bucket needs none, as the static control takes
  // its own frames.
  const bool primed = p->n_buckets >= 2 && (p->sw_llc || (!stream && p->ramp_cal));
  if (primed)
    if (int e = ac_grab_buckets(&c, 0, 0)) return e;
  if (p->sw_llc && board) {
    if (p->n_buckets == 1 || stream) {
      // target_range is a fraction below full scale: 0.1 gives a target of 90 percent.
      if (int e = ag_static_agc(si, 1, p->mask, 100 * (1 - p->target_range), p->n_sat_skip)) return e;
    } else {
      agQuality q{};
      if (int e = ag_phase_agc(&c, p, &q)) return e;
    }
    // The caller's request is overwritten with the level reached, so reusing the same acParms
    // starts from there.
    p->light_level = inst_current_camera(si)->light_level;
  }
  if (!stream && p->ramp_cal)
    if (int e = ac_ramp_calibrate(&c, p)) return e;
  // The set left in fb by the steps above can serve as the result, saving a grab. With five
  // buckets, sw_llc set, no averaging and awm_enable 0 it is kept; averaging, awm_enable 1, a
  // single bucket or the stream forces a final grab.
  const bool grabbed =
      !stream && (p->sw_llc || p->ramp_cal) && p->awm_enable != 1 && p->avg_count <= 0 && p->n_buckets != 1;
  if (!grabbed) {
    c.awm_enable = stream ? 0 : p->awm_enable;
    if (int e = ac_grab_buckets(&c, p->avg_count, p->avg_keep_sat)) return e;
  }
  // An invalid sample in any bucket invalidates its pixel for every bucket algorithm, so the mask
  // needs marking in the first frame only; the window's outside is marked in all. The intensity
  // stream's frames are used one by one: the mask marks them all.
  const int masked = stream ? p->n_buckets : 1;
  if (p->avg_count >= 1)
    return p->mask ? mt_mask_ac(p->mask, frames, masked) : mt_crop_ac(frames, &area, 0);
  return p->mask ? mt_mask_fbmat(p->mask, fb, masked) : mt_crop_fbmat(fb, &area, 0);
}

// A refused or failed request leaves no earlier acquisition's frames behind for a caller to take as
// this one's. The intensity stream's caller keeps what its frame buffer holds.
int refuse(int e, fbmat* fb, acmat* frames, bool stream) {
  if (fb && !stream) dm_free_fbmat(fb);
  if (frames) dm_free_ac(frames);
  return e;
}

int acquire_outer(sysInfo* si, acParms* p, const windowInfo* window, fbmat* fb, acmat* frames, bool stream) {
  if (!si || !si->valid) return refuse(ERR_SYS_INFO_NOT_AVAIL, fb, frames, stream);
  const bool was_live = si->acqRunning;
  if (p->avg_count < 0) {
    tb_printf("ac_acquire: avg_count = %d\n", int(p->avg_count));
    return refuse(ERR_PARAM_OUT_OF_RANGE, fb, frames, stream);
  }
  // Without averaging fb is mandatory, with averaging frames is; the other may be null.
  if (p->avg_count == 0 ? !fb : !frames) return refuse(ERR_INVALID_PARAM, fb, frames, stream);
  if (stream && p->ramp_cal) {
    tb_printf("ac_acquire: ramp_cal and n_buckets==1\n");
    return refuse(ERR_INVALID_PARAM, fb, frames, stream);
  }
  fbmat internal;
  dm_init_fbmat(&internal);
  if (p->avg_count == 0) {
    if (frames) dm_free_ac(frames);
  } else if (fb) {
    dm_free_fbmat(fb);
  }
  // When averaging, single grabs go through the internal buffer and the caller's fb stays empty.
  fbmat* buffer = p->avg_count == 0 ? fb : &internal;
  const int e = acquire(si, p, window, buffer, frames, was_live, stream);
  // The restart's result is dropped so that it cannot replace the acquisition's own error code.
  if (was_live && !si->acqRunning) (void)fg_set_live(si, 1);
  if (p->avg_count >= 1) {
    // Largest value the pixel resolution can hold, for example 1023 for 10 bits. It is read before
    // the internal buffer is freed.
    if (!e) frames->range = uint16_t((1u << buffer->elem_res) - 1);
    dm_free_fbmat(&internal);
  }
  return e ? refuse(e, fb, frames, stream) : 0;
}

}  // namespace

windowInfo ac_full_window(const sysInfo* si) {
  // A subsampling of 0 or less counts as 1, which avoids a division by zero: width 1000 gives 500
  // at subsampling 2 and 1000 at 0.
  auto sub = [](int s) { return s < 1 ? 1 : s; };
  if (si->acqRunning)
    return {0, 0, int16_t(si->liveWidth / sub(si->liveSubsample)), int16_t(si->liveHeight / sub(si->liveSubsample))};
  return {0, 0, int16_t(si->acqWidth / sub(si->acqSubsample)), int16_t(si->acqHeight / sub(si->acqSubsample))};
}

int ac_acquire(sysInfo* si, acParms* p, const windowInfo* window, fbmat* fb, acmat* frames) {
  return acquire_outer(si, p, window, fb, frames, false);
}

int ac_acquire_inten_strm(sysInfo* si, acParms* p, const windowInfo* window, fbmat* fb, acmat* frames) {
  return acquire_outer(si, p, window, fb, frames, true);
}
