/*
 * Adjusts the light level until the camera signal is strong enough without too much saturation, in
 * three separate ways. The static control bisects the level on single frames, the ramp control
 * plays the current ramp and steps the light down whenever a bucket saturates, and the phase
 * control bisects on the modulation measured in a set of buckets already in the context's frame
 * buffer. Each control repeats the same cycle of measuring, judging, changing the level and
 * measuring again. The static and ramp entry points own their frame buffer and undo their changes
 * to the live video on each way out, so their inner functions can return early.
 */
#include "instrument/phase_acquisition/gain_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/data_window.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/window.h"
#include "instrument/board_link.h"
#include "instrument/frame_grabber.h"
#include "instrument/boards/pifoc.h"
#include "instrument/light_level_control.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/phase_acquisition/bucket_grab.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_slots.h"

namespace {

constexpr int kMaxAdjustmentGrabs = 99;
constexpr int kMaxMinStepCount = 10;
// Marks a pixel of the smallest-value matrix that no sample has reached. It lies above any 16-bit
// sample, so the first real one replaces it.
constexpr int kNoExtreme = 0x7FFFFFF8;

// Without a mask each pixel counts as inside; with one, a pixel the mask has no element for counts
// as outside.
bool inside(const mask* m, int x, int y) {
  if (!m) return true;
  const uint8_t* v = mt_mask_elem(m, int16_t(x), int16_t(y));
  return v && (*v & m->bits);
}

// One sample of bucket k at camera pixel (x, y) of the window.
int32_t sample(const fbmat* fb, int k, int x, int y) {
  // The index is relative to the stored area, not to the window, so x and y are camera
  // coordinates. With stored at (8, 4) and 100 wide, pixel (10, 5) is element 102.
  const size_t i = size_t(y - fb->stored.y) * size_t(fb->stored.width) + size_t(x - fb->stored.x);
  return fb->elem_size == 1 ? static_cast<const uint8_t*>(fb->blocks[k])[i]
                            : static_cast<const uint16_t*>(fb->blocks[k])[i];
}

// Calls visit(x, y) for the staggered grid of step a over the window: every a-th row, the first
// column of the r-th row at r mod a.
template <typename Visit>
void for_grid(const windowInfo& w, int a, Visit visit) {
  // With a = 3 the rows 0, 3, 6 start at columns 0, 1, 2, so about one pixel in nine is visited
  // and no camera column is left out systematically.
  if (a < 1) a = 1;
  int r = 0;
  for (int y = 0; y < w.height; y += a, ++r)
    for (int x = r % a; x < w.width; x += a) visit(w.x + x, w.y + y);
}

// Sets aside the n highest counts walking down from full to 1; the value where it stops (0 when
// the walk reaches the bottom).
int32_t skip_brightest(std::vector<uint32_t>& hist, int64_t n) {
  // Changes the histogram, so whatever the caller computes from it afterwards excludes the
  // brightest samples. With 3 samples at 255, 5 at 254 and n = 4, the bin at 255 is emptied, one
  // sample is taken from 254 and 254 is returned. A bin holding exactly n is emptied too and the
  // walk goes on. Bin 0 is never touched.
  for (size_t v = hist.size() - 1; v >= 1; --v) {
    if (int64_t(hist[v]) > n) {
      hist[v] = uint32_t(int64_t(hist[v]) - n);
      return int32_t(v);
    }
    n -= hist[v];
    hist[v] = 0;
  }
  return 0;
}

// The rounded mean of a histogram, 0 when empty; *total its count.
int32_t hist_mean(const std::vector<uint32_t>& hist, int64_t* total) {
  int64_t sum = 0, n = 0;
  for (size_t v = 0; v < hist.size(); ++v) sum += int64_t(v) * hist[v], n += hist[v];
  if (total) *total = n;
  // Adding half the count before dividing rounds to the nearest integer: a sum of 7 over 2 samples
  // gives 4.
  return n ? int32_t((sum + n / 2) / n) : 0;
}

// The frame size depends on which stream is delivering: the live settings while live video runs,
// the acquisition settings otherwise. A subsample below 1 is taken as 1 so that the division is
// defined.
windowInfo camera_window(const sysInfo* si) {
  if (si->acqRunning) {
    const int s = si->liveSubsample < 1 ? 1 : si->liveSubsample;
    return {0, 0, int16_t(si->liveWidth / s), int16_t(si->liveHeight / s)};
  }
  const int s = si->acqSubsample < 1 ? 1 : si->acqSubsample;
  return {0, 0, int16_t(si->acqWidth / s), int16_t(si->acqHeight / s)};
}

}  // namespace

// ---- static control ----

int ag_static_setup(sysInfo* si, int8_t acq_mode, fbmat* fb, const mask* mk, int8_t* switched, int32_t* slot,
                    int32_t* subsample) {
  *switched = 0;
  // Frames in the acquisition mode while live video runs: the live video takes the acquisition
  // mode for the call (a camera that cannot switch live stops instead, and frames are grabbed one
  // at a time), so that the monitor keeps showing the light being set.
  if (si->acqRunning && acq_mode) {
    // *switched is set only after this succeeds, so ag_static_restore does not switch back a mode
    // that was never taken. The window is read afterwards because the switch may change the live
    // size.
    if (int e = fg_set_live_grab_mode(si, 1, slot, subsample)) return e;
    *switched = 1;
  }
  windowInfo w = camera_window(si);
  if (mk) {
    // The mask has to cover exactly the camera's window. The frame buffer is then cut down to the
    // part the mask uses, which leaves fewer pixels to copy and count.
    if (wn_compare(&mk->window, &w) != WN_EQUAL) {
      tb_printf("ag_static_agc: camera and mask windows mismatched\n");
      return ERR_INVALID_PARAM;
    }
    windowInfo inner;
    if (int e = mt_find_mask_window(mk, &w, &inner)) return e;
    w = inner;
  }
  const int acq = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
  fb->elem_size = si->modeParams[6 + acq];
  fb->elem_res = si->modeParams[12 + acq];
  if (int e = dm_resize_fbmat(fb, &w, 1, 0)) return e;
  if (si->badPixelFileFlag)
    if (int e = cb_load_bad_pixels(si)) return e;
  return 0;
}

// Has to be given the slot and subsample that ag_static_setup filled in, as they are handed back
// to the same call that took the mode. An error from switching back is dropped, so the caller's
// own result stands.
void ag_static_restore(sysInfo* si, fbmat* fb, int8_t switched, int32_t* slot, int32_t* subsample) {
  dm_free_fbmat(fb);
  if (switched) (void)fg_set_live_grab_mode(si, 0, slot, subsample);
}

// Measures one new frame and gives the level left after setting aside the n_bright brightest
// pixels. *direction is 1 when more light is needed, -1 when less is, and 0 when the level lies
// between lower and upper, both included.
int ag_static_check(sysInfo* si, fbmat* fb, const mask* mk, const mask* bpix, int32_t n_bright, int32_t full,
                    int32_t upper, int32_t lower, int32_t* level, int32_t* direction) {
  std::vector<uint32_t> hist;
  try {
    hist.assign(size_t(full) + 1, 0);
  } catch (const std::bad_alloc&) {
    tb_printf("Error ag_static_check: Cannot allocate hist_intens\n ");
    return ERR_NO_MEM;
  }
  // Leaves time for frames exposed before the last light change to pass before one is judged.
  inst_sleep_ms(100);
  if (si->acqRunning) {
    if (int e = pl_copy_fb(si, fb)) return e;
  } else {
    if (int e = pl_grab_frames(si, 1, 0)) return e;
    if (int e = pl_copy_frame(si, fb, 0, 0)) return e;
  }
  const windowInfo& w = fb->window;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) {
      if (!inside(mk, x, y) || !inside(bpix, x, y)) continue;
      const int32_t v = sample(fb, 0, x, y);
      // The histogram has full + 1 bins, so a larger value would be counted past its end.
      if (v > full) return ERR_INVALID_INTENSITY_DATA_VALUE;
      ++hist[size_t(v)];
    }
  *level = skip_brightest(hist, n_bright < 0 ? 0 : n_bright);
  *direction = *level < lower ? 1 : *level > upper ? -1 : 0;
  return 0;
}

namespace {

// A bisection on the light percentage: the first move goes half way towards 0 or 100, and each
// later one is half as large as the one before. From 40 percent and too dark it tries 70, then 55
// if that is too bright, then 62.5 if that is too dark.
int static_agc(sysInfo* si, int8_t acq_mode, const mask* mk, double target, int32_t n_bright, fbmat* fb,
               int8_t* switched, int32_t* slot, int32_t* subsample) {
  if (!si->acqRunning && !acq_mode) return ERR_INVALID_PARAM;
  // Comes before the target check, so an early return still leaves the outputs in the state that
  // ag_static_restore expects.
  if (int e = ag_static_setup(si, acq_mode, fb, mk, switched, slot, subsample)) return e;
  if (target < 0 || target > 100) return ERR_PARAM_OUT_OF_RANGE;
  // Capped below the fixed 98 percent upper limit, so that a band is left to settle in. For 8-bit
  // frames and a target of 96 or more the band is 245 to 250.
  target = std::min(target, 96.0);
  if (fb->elem_res < 1) {
    tb_printf("ag_static_agc: frame buffer data resolution not specified\n");
    return ERR_PARAM_OUT_OF_RANGE;
  }
  const int32_t full = (int32_t(1) << fb->elem_res) - 1;
  const mask* bpix = si->badPixelFileFlag ? cb_get_bad_pixel_mat() : nullptr;
  const int32_t lower = int32_t(target / 100 * full + 0.5), upper = int32_t(98.0 / 100 * full + 0.5);
  float m = 0, p = 0;
  if (int e = ac_llc_min_step_pct(si, &m)) return e;
  if (int e = ac_llc_get_level_pct(si, &p)) return e;
  int32_t level, dir;
  if (int e = ag_static_check(si, fb, mk, bpix, n_bright, full, upper, lower, &level, &dir)) return e;
  if (dir == 0) return 0;
  float s;
  if (dir < 0) {
    s = p / 2;
    // If half the present level is less than the smallest step, the light cannot be lowered
    // usefully and saturation remains, which is a failure. The matching case for a dark frame
    // returns 0, because more light is simply not available.
    if (m > s) return ERR_AC_CANT_AGC;
    p -= s;
  } else {
    s = (100 - p) / 2;
    if (m > s) return 0;
    p += s;
  }
  for (int i = 0;;) {
    if (int e = ac_llc_set_level_pct(si, p, 1)) return e;
    if (int e = ac_llc_wait(si)) return e;
    // Halved before the new frame is judged, so the correction is half the move just made and
    // cannot take the level back to where it came from.
    s /= 2;
    if (int e = ag_static_check(si, fb, mk, bpix, n_bright, full, upper, lower, &level, &dir)) return e;
    if (dir == 0) return 0;
    if (dir < 0) {
      p -= s;
      if (p < 0) return ERR_AC_CANT_AGC;
    } else {
      p += s;
      if (p > 100) return 0;
    }
    // Out of steps while still too bright: saturated frames at the lowest level reachable are a
    // failure, never a settled level.
    if (!(s >= m && ++i < kMaxAdjustmentGrabs)) return dir < 0 ? ERR_AC_CANT_AGC : 0;
  }
}

}  // namespace

int ag_static_agc(sysInfo* si, int8_t acq_mode, const mask* mk, double target, int32_t n_bright) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  fbmat fb;
  dm_init_fbmat(&fb);
  int8_t switched = 0;
  int32_t slot = 0, subsample = 0;
  int e = ac_llc_mode(si, 0);
  // Skipped when the mode call fails, yet the restore below still runs. It then finds an
  // initialised, empty buffer and switched at 0, so it has no mode to put back.
  if (!e) e = static_agc(si, acq_mode, mk, target, n_bright, &fb, &switched, &slot, &subsample);
  ag_static_restore(si, &fb, switched, &slot, &subsample);
  return e;
}

namespace {

// Two restarts allow three plays in all. The count covers the whole run and is not reset when the
// light changes.
constexpr int kRampRestarts = 2;
constexpr int kCopyTimeout = 30;

// The CAN bridge's ramp, through the operations its layer installs (it lies above this folder);
// a board whose layer installed none cannot play one.
int bridge_ramp_start(sysInfo* si, int index) {
  return llc_can_ops.ramp_start ? llc_can_ops.ramp_start(si, index) : ERR_WRONG_INSTR_BOARD;
}
int bridge_ramp_abort(sysInfo* si) { return llc_can_ops.ramp_abort ? llc_can_ops.ramp_abort(si) : ERR_WRONG_INSTR_BOARD; }
int bridge_ramp_wait_idle(sysInfo* si) {
  return llc_can_ops.ramp_wait_idle ? llc_can_ops.ramp_wait_idle(si) : ERR_WRONG_INSTR_BOARD;
}

// State of one ramp control run. ramp_running and was_live record what has to be undone, so
// clean_up can be called from whatever point run stopped at.
struct RampSatAgc {
  sysInfo* si;
  fbmat fb{};
  bool was_live = false, ramp_running = false;

  bool can() const { return si->board_type == kBoardCan; }

  // The played ramp stopped and the PIFOC brought back to its offset: the CAN nodes abort the
  // ramp and return on their own, the other boards run it back.
  int bring_back() {
    pl_stop(si);
    // Cleared before the return is attempted, so that clean_up does not try to bring the ramp back
    // a second time if the return fails.
    ramp_running = false;
    if (!can()) return rr_run_ramp(si, 1);
    if (int e = bridge_ramp_abort(si)) return e;
    return bridge_ramp_wait_idle(si);
  }

  // Plays the ramp again and again until one complete pass of n buckets stays within n_sat
  // saturated pixels. The light only ever goes down here. A successful return leaves the ramp
  // marked as running, and clean_up stops it.
  int run(const mask* mk, int32_t n_sat, float step) {
    was_live = si->acqRunning;
    if (si->rampIndex < 0) return ERR_INVALID_RAMP_INDEX;
    if (!si->rampTable) return ERR_NO_RAMP_INFO;
    rampInfo& ramp = si->rampTable[si->rampIndex];
    // The ramp type is checked before anything is touched, so a refusal leaves the live video and
    // the ramp as they were.
    if (ramp.hdr.rampType != 0 && ramp.hdr.rampType != 17) return ERR_INVALID_PARAM;
    const int sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
    windowInfo w{0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
    if (mk) {
      if (int e = mt_find_mask_window(mk, nullptr, &w)) return e;
      wn_align4_x(&w);
      wn_align4_y(&w);
    }
    const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
    fb.elem_size = si->modeParams[6 + slot];
    fb.elem_res = si->modeParams[12 + slot];
    if (int e = dm_resize_fbmat(&fb, &w, 1, 0)) return e;
    const int n = ramp.hdr.nBuckets;
    // A ramp without a slot has to be loaded before it can be played. One that is already loaded
    // may still be moving from earlier use, so its end is awaited instead, with the result
    // ignored.
    if (ramp.slot == kRampNoSlot) {
      if (int e = rr_load_ramp(si, si->rampIndex)) return e;
      ramp.lastUse = inst_time_sec();
    } else if (can()) {
      (void)bridge_ramp_wait_idle(si);
    } else {
      (void)vk_pifoc_settle(si);
    }
    if (was_live)
      if (int e = fg_set_live(si, 0)) return e;
    // Number of camera frames per bucket, used below to turn a bucket index into elapsed video
    // frames.
    const int k = si->grab_skip + 1;
    // Two seconds of video between polls; a camera slower than half a frame per second would make
    // that no frame at all: poll every frame then.
    const int poll = std::max(1, int(2 * si->camera_rate));
    // The caller may pass the step with either sign; it is always applied as a reduction.
    step = std::fabs(step);
    for (int restarts = 0;;) {
      (void)fg_set_trig(si, 1);
      ramp_running = true;
      // The grab is queued before the ramp is started, so that frames are already being taken when
      // the first phase step arrives.
      if (int e = pl_grab_frames(si, n, 0)) return e;
      if (int e = can() ? bridge_ramp_start(si, si->rampIndex) : rr_select_instr_ramp(si, si->rampIndex)) return e;
      bool again = false;
      for (int j = 0; j < n && !again; ++j) {
        if (int e = pl_copy_frame(si, &fb, j, kCopyTimeout)) {
          // A lost frame, or a CAN drive not yet at speed, spoils only this pass and is worth
          // another play. Other copy errors end the run at once.
          if (e != ERR_LOST_FRAME && e != ERR_CAN_DD_NOT_AT_SPEED) return e;
          if (restarts == kRampRestarts) return e;
          if (int e2 = bring_back()) return e2;
          ++restarts;
          again = true;
          continue;
        }
        int32_t excess = 0;
        const int sat = check_sat(&fb, uint32_t(std::max(n_sat, 0)), &excess);
        if (sat == ERR_AC_OVER_SATURATION) {
          if (int e = bring_back()) return e;
          float pct = 0;
          if (int e = ac_llc_get_level_pct(si, &pct)) return e;
          // The light is already at zero and cannot be reduced further. This also ends the loop,
          // since restarts for saturation are not counted.
          if (pct == 0) return ERR_AC_CANT_AGC;
          // The negative value goes with a last argument of 0, where the absolute levels set
          // elsewhere go with 1. The whole ramp is then played again from its first bucket,
          // because the buckets already checked were taken at the old level.
          if (int e = ac_llc_set_level_pct(si, -step, 0)) return e;
          again = true;
          continue;
        }
        if (sat) return sat;
        // With a camera rate of 30 poll is 60, and with one skipped frame k is 2, so the abort
        // check runs at buckets 0, 30, 60 and so on.
        if ((j * k) % poll == 0 && tb_check_abort_now && tb_check_abort_now()) {
          if (tb_check_abort && tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
          return 0;
        }
      }
      if (!again) return 0;
    }
  }

  // Runs after success as well as failure. The ramp is stopped before live video is restarted, as
  // both use the frame grabber, and live video comes back only if it ran at the start and is not
  // running now.
  void clean_up() {
    if (ramp_running) {
      pl_stop(si);
      (void)(can() ? bridge_ramp_abort(si) : rr_run_ramp(si, 0));
      ramp_running = false;
    }
    if (was_live && !si->acqRunning) (void)fg_set_live(si, 1);
    dm_free_fbmat(&fb);
  }
};

}  // namespace

int ag_ramp_sat_agc(sysInfo* si, const mask* mk, int32_t n_sat, float step) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  RampSatAgc a{si};
  dm_init_fbmat(&a.fb);
  const int e = a.run(mk, n_sat, step);
  a.clean_up();
  return e;
}

// Counts the samples of bucket 0 inside the window that equal the saturated value.
// ERR_AC_OVER_SATURATION is a verdict the ramp control acts on, not a fault. With n_sat = 10 and
// 13 saturated pixels, *excess becomes 3. Passing a null excess allows the count to stop after the
// first row that exceeds the tolerance.
int check_sat(const fbmat* fb, uint32_t n_sat, int32_t* excess) {
  if (fb->elem_res < 1) {
    tb_printf("check_sat: frame buffer data resolution not specified\n");
    return ERR_PARAM_OUT_OF_RANGE;
  }
  // For 1-byte samples the saturated value is 255 whatever elem_res says; for 2-byte ones it
  // follows the resolution, for example 4095 at 12 bits.
  const int32_t full = fb->elem_size == 1 ? 255 : (int32_t(1) << fb->elem_res) - 1;
  const windowInfo& w = fb->window;
  // Counted a row at a time over the row's own samples (a loop the compiler vectorises), with the
  // early answer between rows: a count alone, without the excess, needs no more than the tolerance.
  // A sample equals full where their bits differ nowhere: (v ^ full) - 1 wraps to its top bit only
  // from 0 (both are below 2^31), with no comparison for the sanitizer build to trace at each pixel.
  auto count_row = [full = uint32_t(full), width = size_t(std::max<int>(w.width, 0))](const auto* p) {
    uint32_t c = 0;
    for (size_t x = 0; x < width; ++x) c += ((uint32_t(p[x]) ^ full) - 1u) >> 31;
    return c;
  };
  uint32_t n = 0;
  for (int y = w.y; y < w.y + w.height; ++y) {
    const size_t at = size_t(y - fb->stored.y) * size_t(fb->stored.width) + size_t(w.x - fb->stored.x);
    n += fb->elem_size == 1 ? count_row(static_cast<const uint8_t*>(fb->blocks[0]) + at)
                            : count_row(static_cast<const uint16_t*>(fb->blocks[0]) + at);
    if (n > n_sat && !excess) return ERR_AC_OVER_SATURATION;
  }
  if (excess) *excess = n > n_sat ? int32_t(n - n_sat) : 0;
  return n > n_sat ? ERR_AC_OVER_SATURATION : 0;
}

// ---- phase control ----

namespace {

bool near(float a, float b) { return std::fabs(a - b) <= 0.001f; }

// Fringes per frame of the current ramp. The 0 returned for the two KVL system types or without a
// ramp matches neither known interval, so the plan becomes a single start and the extremes of all
// buckets are judged.
float sample_interval(const acContext* c) {
  const sysInfo* si = c->si;
  if (si->system_type == kSystemKvl || si->system_type == kSystemKvlCan || !c->ramp) return 0;
  return float(c->ramp->hdr.fringesPerFrame);
}

}  // namespace

int ag_sample_plan(const sysInfo* si, int n, float interval, int* count, short_ary* starts, int8_t trace) {
  (void)si;
  const bool deg45 = near(interval, 0.125f), deg90 = near(interval, 0.25f);
  std::vector<int> plan;
  if (deg45 || deg90) {
    if (trace) tb_printf(deg45 ? " 45 degrees per frame. \n" : " 90 degrees per frame. \n");
    const int P = deg45 ? 8 : 4, G = n / P;
    for (int g = 0; g < G; ++g) {
      // The pair of starts interleaves: 0 and 1 together use buckets 0 to 7, and the next pair, 7
      // and 8, uses 7 to 14.
      if (deg45) plan.push_back(g * 7), plan.push_back(g * 7 + 1);
      else plan.push_back(g * 4);
    }
    // Fewer buckets than a fringe: no four-frame sample fits, the extremes of all buckets judge.
    if (plan.empty()) plan.push_back(0);
    else if (n - 1 - plan.back() > 0.75 * P) {
      // Covers a tail the regular starts leave out. With 32 buckets at 45 degrees the last regular
      // start is 22, which leaves 9 buckets after it, more than 6, so 24 and 25 are added and the
      // last sample ends exactly at bucket 31.
      if (deg45) plan.push_back(n - 8), plan.push_back(n - 7);
      else plan.push_back(n - 4);
    }
  } else {
    if (trace) tb_printf(" Unknown degrees per frame. \n"), tb_printf("Unknown AGC sample interval\n");
    plan.push_back(0);
  }
  // The tail starts can repeat a regular one: 9 buckets at 45 degrees give 0, 1, 1, 2, reduced
  // here to 0, 1, 2. Order is kept, so the earliest buckets are judged first.
  std::vector<int> once;
  for (int v : plan)
    if (std::find(once.begin(), once.end(), v) == once.end()) once.push_back(v);
  if (int e = dm_resize_short_ary(starts, int32_t(once.size()), 0)) return e;
  for (size_t i = 0; i < once.size(); ++i) starts->items[i] = int16_t(once[i]);
  starts->count = int32_t(once.size());
  if (trace) {
    tb_printf("n_buckets: %d\n\n", n);
    tb_printf("nIters %d\n", int(once.size()));
    for (size_t i = 0; i < once.size(); ++i) tb_printf("StartBucket[%d]: %d\n", int(i), once[i]);
  }
  *count = int(once.size());
  return 0;
}

namespace {

// The four buckets of a quality sample and where their counts go.
struct quad_buckets {
  // The sample consists of the buckets start, start + d, start + 2d and start + 3d, which lie 90
  // degrees apart in both known plans.
  int start, d;
  int32_t full, min_mod;
  uint32_t* hist;      // full + 1 entries
  uint32_t* hist_mod;  // full + 1 entries
};

// The row of a mask at camera row y from the window's left column x0 on, or null without a mask.
const uint8_t* mask_row(const mask* m, int x0, int y) {
  return m && m->matrix ? mt_mask_elem(m, int16_t(x0), int16_t(y)) : nullptr;
}

// min(v, top) and max(v, low) of counts (|values| below 2^30) by the sign of the difference: no
// comparison, which the sanitizer build would trace at every pixel.
inline int32_t at_most(int32_t v, int32_t top) {
  // The shift spreads the sign over all 32 bits, so d is added only when negative. For v = 300 and
  // top = 255, d is -45 and the result 255; for v = 200 the mask is zero and v is kept.
  const int32_t d = top - v;
  return v + (d & (d >> 31));
}
inline int32_t at_least(int32_t v, int32_t low) {
  const int32_t d = v - low;
  return v - (d & (d >> 31));
}

// The sums of the quality sample over the staggered grid of for_grid, a row at a time through row
// pointers: the frames are the camera's whole window, so this loop is most of an AGC step's time.
template <typename T>
void quad_quality(const fbmat* fb, const acParms* p, int step, const quad_buckets& q, int64_t* sum, int64_t* count) {
  const windowInfo& w = fb->window;
  const int a = step < 1 ? 1 : step;
  const T* frame[4];
  for (int k = 0; k < 4; ++k) frame[k] = static_cast<const T*>(fb->blocks[q.start + k * q.d]);
  // A mask whose matrix is missing holds no pixel.
  const bool no_mask = (p->mask && !p->mask->matrix) || (p->bpix_mask && !p->bpix_mask->matrix);
  if (no_mask) return;
  int64_t s = 0, n = 0;
  int r = 0;
  for (int y = 0; y < w.height; y += a, ++r) {
    const int cy = w.y + y;
    const size_t at = size_t(cy - fb->stored.y) * size_t(fb->stored.width) + size_t(w.x - fb->stored.x);
    const T *f0 = frame[0] + at, *f1 = frame[1] + at, *f2 = frame[2] + at, *f3 = frame[3] + at;
    const uint8_t* m1 = mask_row(p->mask, w.x, cy);
    const uint8_t* m2 = mask_row(p->bpix_mask, w.x, cy);
    const uint8_t b1 = p->mask ? p->mask->bits : 0, b2 = p->bpix_mask ? p->bpix_mask->bits : 0;
    for (int x = r % a; x < w.width; x += a) {
      if ((m1 && !(m1[x] & b1)) || (m2 && !(m2[x] & b2))) continue;
      // Limiting the samples to full keeps i0 to i3, and the difference M derived from them,
      // within the full + 1 entries of both histograms.
      const int32_t i0 = at_most(f0[x], q.full), i1 = at_most(f1[x], q.full);
      const int32_t i2 = at_most(f2[x], q.full), i3 = at_most(f3[x], q.full);
      s += i0 + i1 + i2 + i3;
      n += 4;
      // Buckets two steps apart are half a fringe apart, so their difference measures modulation,
      // and the larger of the two pairs is less sensitive to the pixel's phase. The samples 200,
      // 150, 40, 90 give 160 and 60, so M is 160.
      const int32_t M = at_least(std::abs(i0 - i2), std::abs(i1 - i3));
      // Only modulated pixels enter the histograms, while the plain sum above takes in every pixel
      // the masks let through. That is why avg and avg_mod can differ widely.
      if (M > q.min_mod) {
        ++q.hist[i0], ++q.hist[i1], ++q.hist[i2], ++q.hist[i3];
        ++q.hist_mod[M];
      }
    }
  }
  *sum += s, *count += n;
}

}  // namespace

// Judges one four-bucket sample on a grid of the given step and fills *q. The interval has to be
// the one the plan was made with, since it decides the bucket spacing here.
int ag_data_quality(const fbmat* fb, const acParms* p, int step, int start, float interval, agQuality* q) {
  if (fb->elem_res < 1) return ERR_BAD_PARAM;
  const int32_t full = (int32_t(1) << fb->elem_res) - 1;
  const int d = near(interval, 0.125f) ? 2 : 1;
  // The last of the four buckets has to exist, so a start near the end is refused before any frame
  // is read.
  if (start < 0 || start + 3 * d >= fb->n_buckets) return ERR_PARAM_OUT_OF_RANGE;
  std::vector<uint32_t> hist, hist_mod;
  try {
    hist.assign(size_t(full) + 1, 0);
  } catch (const std::bad_alloc&) {
    tb_printf("Error ag_data_quality: Cannot allocate hist_mod\n ");
    return ERR_NO_MEM;
  }
  try {
    hist_mod.assign(size_t(full) + 1, 0);
  } catch (const std::bad_alloc&) {
    tb_printf("Error ag_data_quality: Cannot allocate hist_mod_depth\n ");
    return ERR_NO_MEM;
  }
  int64_t sum = 0, count = 0;
  const quad_buckets buckets{start, d, full, p->min_mod, hist.data(), hist_mod.data()};
  if (fb->elem_size == 1) quad_quality<uint8_t>(fb, p, step, buckets, &sum, &count);
  else quad_quality<uint16_t>(fb, p, step, buckets, &sum, &count);
  // Each visited pixel stands for step * step pixels of the window, so the counts are scaled up to
  // be comparable with limits given in pixels.
  const int32_t a2 = (step < 1 ? 1 : step) * (step < 1 ? 1 : step);
  // Has to run before avg_mod and n_sat are taken, because it removes the tolerated brightest
  // samples from the histogram they are read from.
  q->max_mod = skip_brightest(hist, p->n_sat_skip < 0 ? 0 : p->n_sat_skip);
  q->avg = count ? int32_t((sum + count / 2) / count) : 0;
  q->avg_mod = hist_mean(hist, nullptr);
  int64_t pixels = 0;
  q->avg_mod_depth = hist_mean(hist_mod, &pixels);
  // The histogram holds four samples per pixel, hence the division by 4. With a step of 1, six
  // samples left at full count as 1 and three as 0.
  q->n_sat = int32_t(int64_t(hist[size_t(full)]) * a2 / 4);
  q->n_mod_depth = int32_t(pixels * a2);
  return 0;
}

// Derives the same quality figures from each pixel's largest and smallest value over the buckets,
// so no phase step has to be known. A pixel ranging from 40 to 200 has mean 120 and modulation
// 160. Both matrices have to share one window.
int ag_quality_from_extremes(const acParms* p, const fbmat* fb, int step, const datamat* largest,
                             const datamat* smallest, agQuality* q) {
  const int32_t full = (int32_t(1) << fb->elem_res) - 1;
  const int64_t n = int64_t(largest->window.width) * largest->window.height;
  int64_t pixels = 0, saturated = 0, mids = 0, mod_pixels = 0, mod_mids = 0, mod_sum = 0;
  int32_t peak = 0;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t hi = largest->matrix[i], lo = smallest->matrix[i];
    // Pixels off the grid or outside a mask still hold their starting values and are left out of
    // every count.
    if (hi < 0 || lo == kNoExtreme) continue;
    const int32_t mid = (hi + lo) / 2, mod = hi - lo;
    ++pixels;
    mids += mid;
    if (hi >= full) ++saturated;
    if (mod > p->min_mod) {
      ++mod_pixels;
      mod_mids += mid;
      mod_sum += mod;
      peak = std::max(peak, hi);
    }
  }
  const int64_t a2 = int64_t(step < 1 ? 1 : step) * (step < 1 ? 1 : step);
  q->avg = pixels ? int32_t(mids / pixels) : 0;
  // Here the tolerance is subtracted from the number of visited saturated pixels before scaling:
  // with 12 saturated, a skip of 10 and a step of 2, n_sat is 8.
  q->n_sat = int32_t((saturated > p->n_sat_skip ? saturated - p->n_sat_skip : 0) * a2);
  q->avg_mod = mod_pixels ? int32_t(mod_mids / mod_pixels) : 0;
  q->max_mod = peak;
  q->avg_mod_depth = mod_pixels ? int32_t(mod_sum / mod_pixels) : 0;
  q->n_mod_depth = int32_t(mod_pixels * a2);
  return 0;
}

// The step thins the buckets as well as the pixels, so a step above 1 can miss the true extremes.
// Both matrices are initialised before the first resize, so freeing them at the end is valid even
// if that resize failed.
int ag_data_quality_minmax(const fbmat* fb, const acParms* p, int step, agQuality* q) {
  if (fb->elem_res < 1) return ERR_BAD_PARAM;
  datamat hi, lo;
  dm_init_data(&hi);
  dm_init_data(&lo);
  int e = dm_resize_data(&hi, &fb->window, 0);
  if (!e) e = dm_resize_data(&lo, &fb->window, 0);
  if (!e) {
    const windowInfo& w = fb->window;
    const size_t n = size_t(w.width) * size_t(w.height);
    // The starting values lie below and above any sample, so the first bucket read sets both
    // extremes of each listed pixel.
    std::fill(hi.matrix, hi.matrix + n, -1);
    std::fill(lo.matrix, lo.matrix + n, kNoExtreme);
    const int a = step < 1 ? 1 : step;
    // The grid's pixels inside both masks, found once for all the buckets: where each lies in a
    // bucket and in the extremes.
    std::vector<std::pair<size_t, size_t>> points;
    // Each entry pairs an index into the stored area of a bucket with one into the window-sized
    // matrices. The two differ whenever the window is smaller than the stored area.
    for_grid(w, a, [&](int x, int y) {
      if (!inside(p->mask, x, y) || !inside(p->bpix_mask, x, y)) return;
      points.emplace_back(size_t(y - fb->stored.y) * size_t(fb->stored.width) + size_t(x - fb->stored.x),
                          size_t(y - w.y) * size_t(w.width) + size_t(x - w.x));
    });
    int32_t* const top = hi.matrix;
    int32_t* const bottom = lo.matrix;
    const auto extremes = [&](const auto* bucket) {
      for (const auto& [at, i] : points) {
        const int32_t v = bucket[at];
        top[i] = std::max(top[i], v);
        bottom[i] = std::min(bottom[i], v);
      }
    };
    for (int k = 0; k < fb->n_buckets; k += a) {
      if (fb->elem_size == 1) extremes(static_cast<const uint8_t*>(fb->blocks[k]));
      else extremes(static_cast<const uint16_t*>(fb->blocks[k]));
    }
    e = ag_quality_from_extremes(p, fb, step, &hi, &lo, q);
  }
  dm_free_data(&hi);
  dm_free_data(&lo);
  return e;
}

// Turns quality figures into one verdict, with too bright tested first so that it wins when both
// could apply.
int ag_judge_quality(const acParms* p, int target, int full, const agQuality* q) {
  if (p->agc_debug) {
    tb_printf("avg_mod = %5d  ", q->avg_mod);
    tb_printf("avg_mod_depth = %5d  ", q->avg_mod_depth);
    tb_printf("n_mod_depth = %5d  ", q->n_mod_depth);
    tb_printf("avg = %5d  ", q->avg);
    tb_printf("n_sat = %5d  ", q->n_sat);
    tb_printf("max_mod = %5d\n", q->max_mod);
  }
  int bits;
  // Few modulated pixels can mean either extreme, and the mean decides which. For full = 255 the
  // limit is 170: a mean of 180 points to washed-out fringes, one of 100 to too little light. Any
  // saturation left beyond the tolerance is too bright by itself.
  if ((q->avg_mod - q->avg_mod_depth > 40 && q->avg > target) ||
      (q->n_mod_depth < p->min_mod_count && q->avg >= int(2 * full / 3.0)) || q->n_sat > 0)
    bits = kAgTooBright;
  else if (q->n_mod_depth < p->min_mod_count || q->max_mod < target)
    bits = kAgTooDark;
  else
    bits = kAgOk;
  if (p->agc_debug) {
    if (bits == kAgOk) tb_printf("OK\n");
    tb_printf("\n");
  }
  return bits;
}

namespace {

// The combined bits of the samples of the set in the frame buffer, stopping at the first too
// bright one.
int evaluate(const acContext* c, const acParms* p, const short_ary& plan, float interval, int target, int full,
             agQuality* q, int* bits) {
  *bits = 0;
  // Samples differ in phase and position in the set, so their verdicts are combined. One too
  // bright sample settles the matter and the rest are not read; *q then holds the figures of the
  // last sample read.
  for (int i = 0; i < plan.count; ++i) {
    const int e = plan.count < 2 ? ag_data_quality_minmax(c->fb, p, 1, q)
                                 : ag_data_quality(c->fb, p, 1, plan.items[i], interval, q);
    if (e) return e;
    const int b = ag_judge_quality(p, target, full, q);
    *bits |= b;
    if (b & kAgTooBright) break;
  }
  return 0;
}

// Judges the set already in the frame buffer first and grabs a new one only after changing the
// light. The level is then bisected as in the static control, but the step stops shrinking at the
// smallest one the light control can make.
int phase_agc(acContext* c, acParms* p, agQuality* q, short_ary* plan) {
  sysInfo* si = c->si;
  const bool t = p->agc_debug;
  const float interval = sample_interval(c);
  const int full = (1 << c->fb->elem_res) - 1;
  // The peak that modulated pixels should reach: a target_range of 0.2 on 8-bit frames gives 204.
  const int target = int((1.0 - p->target_range) * full);
  float pct = 0, m = 0, s = 0;
  if (int e = ac_llc_get_level_pct(si, &pct)) return e;
  if (int e = ac_llc_min_step_pct(si, &m)) return e;
  if (t) {
    tb_printf("start pcnt  = %4.1f\n", double(pct));
    tb_printf("min step    = %0.2f\n", double(m));
    tb_printf("targ_intens = %d\n", target);
    tb_printf("\n");
  }
  int n = 0;
  if (int e = ag_sample_plan(si, c->fb->n_buckets, interval, &n, plan, p->agc_debug)) return e;
  int bits;
  if (int e = evaluate(c, p, *plan, interval, target, full, q, &bits)) return e;
  auto fail = [&]() {
    if (t) tb_printf("FAIL\n");
    return ERR_AC_CANT_AGC;
  };
  if (bits & kAgTooBright) {
    s = pct / 2;
    if (s < m) {
      if (t) tb_printf("step = %.2g  minStep = %.2g\n", double(s), double(m)), tb_printf("step < minStep\n");
      return fail();
    }
    pct -= s;
  }
  // One good sample is enough as long as none is too bright, so a mix of good and too dark samples
  // is accepted.
  if ((bits & kAgOk) && !(bits & kAgTooBright)) return 0;
  if (bits == kAgTooDark) {
    s = (100 - pct) / 2;
    // Still dark, but the remaining room is smaller than one step, so the present level is
    // accepted as the best available.
    if (s < m) {
      if (t) {
        tb_printf("step = %.2g  minStep = %.2g\n", double(s), double(m));
        tb_printf("step < minStep\n");
        tb_printf("CANT DO BETTER\n");
      }
      return 0;
    }
    pct += s;
  }
  for (int loops = 0, at_min = 0;;) {
    // Once the step has reached its minimum it stays there, so this allows ten grabs at that size
    // and fails before an eleventh. It ends a search that swings between too bright and too dark.
    if (s == m && ++at_min > kMaxMinStepCount) {
      if (t) tb_printf("minStepCount = %d\n", at_min), tb_printf("minStepCount > MAX_MIN_STEP_COUNT");
      return fail();
    }
    if (t) tb_printf("pcnt   = %4.1f\n", double(pct));
    if (int e = ac_llc_set_level_pct(si, pct, 1)) return e;
    if (int e = ac_llc_wait(si)) return e;
    // The verdict has to come from buckets taken at the new level, so the grab follows the wait
    // for the light to settle.
    if (int e = ac_grab_buckets(c, 0, 0)) return e;
    // From 60 percent and too bright, the first try is 30 with a step of 30. The step becomes 15
    // here, so a dark result leads to 45 and a bright one to 15.
    s = std::max(s / 2, m);
    if (int e = evaluate(c, p, *plan, interval, target, full, q, &bits)) return e;
    if (bits & kAgTooBright) {
      pct -= s;
      if (pct < 0) {
        if (t) tb_printf("pcnt = %.2g\n", double(pct));
        return fail();
      }
    } else if (bits & kAgOk) {
      return 0;
    } else {
      pct += s;
      // No more light can be asked for, so the last level set is kept and the result counts as
      // success, although the set was judged too dark.
      if (pct > 100) return 0;
    }
    if (++loops >= kMaxAdjustmentGrabs) {
      if (t) tb_printf("loopCount = %d", loops), tb_printf("loopCount > AC_MAX_AJUSTMENT_GRABS");
      return fail();
    }
  }
}

}  // namespace

// Owns the sample plan, so that phase_agc can return from any point without freeing it. *q is left
// with the figures of the last sample judged.
int ag_phase_agc(acContext* c, acParms* p, agQuality* q) {
  if (p->agc_debug) tb_printf("Begin ag_phase_agc\n");
  short_ary plan;
  dm_init_short_ary(&plan);
  const int e = phase_agc(c, p, q, &plan);
  dm_free_short_ary(&plan);
  if (p->agc_debug) tb_printf("End ag_phase_agc\n");
  return e;
}
