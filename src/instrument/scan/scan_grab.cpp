/*
 * Runs one scan's frame acquisition by three routes: through a small ring with the discriminator
 * in line (acquire_norm), on the frame grabber board itself (acquire_onboard), or into one large
 * buffer in memory with the discriminator on a worker thread or afterwards (acquire_to_ram).
 * select_discr_func must run before the first and last of these, as it sets the global kernel
 * pointer they call. The routes share the helpers that start the scan axis, set the trigger, take
 * the reference frame and put live video back. Results go into the caller's queue, pfn and
 * contrast arrays in scanGrab, whose frame count is shortened when a scan ends early.
 */
#include "instrument/scan/scan_grab.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/system/timer.h"
#include "core/window.h"
#include "instrument/board_link.h"
#include "instrument/boards/pifoc.h"
#include "instrument/can/can_registers.h"
#include "instrument/frame_grabber.h"
#include "instrument/motion/motion.h"
#include "instrument/ramps/ramp_slots.h"

namespace {

constexpr int kMotorFirstFrameS = 30;    // the first frame of a motor scan may take this long
constexpr int kTries = 3;                // grabs of one scan in all when frames are lost

// The two errors that justify repeating a scan; any other error ends it at once.
bool lost_on_the_way(int e) { return e == ERR_LOST_FRAME || e == ERR_ACQ_TIMEOUT; }

// The lost-frame line, with the local time in its 24-character form and its line end.
void log_lost(int e, const char* tag, int64_t grabs, int frame, int frames, int attempt) {
  std::time_t now = std::time(nullptr);
  char when[32] = "";
  ctime_r(&now, when);
  tb_printf("%s (%s %d)  frame %d of %d  try %d  %s", tb_err_name(e), tag, int(grabs), frame + 1, frames,
            attempt, when);
}


// Approach at the approach speed to the pre-start and the start position, then the scan move
// at the scan speed: the axis moves from here on.
int ac_vk_start_motor_scan(sysInfo* si, const scanGrab* g) {
  mcInfo* mc = si->motionCtrlInfo;
  if (int e = mc_driver_table.set_velocity(mc, g->z_axis, g->approach_speed)) return e;
  if (int e = ac_vk_move_z(si, g, g->pre_start)) return e;
  if (g->start != g->pre_start)
    if (int e = ac_vk_move_z(si, g, g->start)) return e;
  if (int e = mc_driver_table.set_velocity(mc, g->z_axis, g->scan_speed)) return e;
  // Not waited for, unlike the approach moves: the frames are taken while the axis travels to the
  // end position.
  return mc_point(mc, g->z_axis, g->end);
}

// Starts the ramp compensation for measuring scans, not for focus scans. Its result is dropped, so
// a failure here does not stop the scan.
void ac_vk_check_pifoc(sysInfo* si, const scanGrab* g) {
  if (!g->focus && vk_pifoc_ramp_compensated(si)) (void)vk_pifoc_comp_start(si);
}

// Call this after the grabber is armed, since the ramp's triggers may come at once and frame 0
// would be missed.
int ac_vk_start_ramp(sysInfo* si, const scanGrab* g) {
  if (si->board_type == kBoardCan) return can_start_ramp(si, g->ramp_index);
  return rr_select_instr_ramp(si, g->ramp_index);
}

// With settle set, the CAN path also waits until the ramp is idle, which a repeated scan needs
// before it starts the ramp again; other boards get the flag passed on.
int ac_vk_stop_ramp(sysInfo* si, int settle) {
  if (si->board_type == kBoardCan) {
    int e = can_ramp_abort(si);
    if (!e && settle) e = can_wait_ramp_idle(si);
    return e;
  }
  return rr_run_ramp(si, settle);
}

// Ends the scan axis: the ramp ended or Z stopped.
int stop_axis(sysInfo* si, const scanGrab* g, int settle) {
  if (g->ramp) return ac_vk_stop_ramp(si, settle);
  return mc_driver_table.stop(si->motionCtrlInfo, g->z_axis);
}

// Seconds to wait for frame 0. A ramp gets 3 s plus the time it runs before its trigger start:
// trigStartAddr 10000 at sampleClkFreq 2 gives 10000 / 2 / 1000 = 5, so 8 s. A clock of 0 skips
// the division and leaves 3 s.
int first_frame_timeout(const scanGrab* g) {
  if (!g->ramp) return kMotorFirstFrameS;
  const double clk = g->ramp->hdr.sampleClkFreq;
  return 3 + (clk > 0 ? int(g->ramp->hdr.trigStartAddr / clk / 1000) : 0);
}

// Starts the axis (a ramp itself starts once the grabber is armed) and sets the trigger.
int start_axis(sysInfo* si, const scanGrab* g) {
  if (!g->ramp) {
    // The motor is already on its scan move when this returns, so the grabber has to be armed soon
    // after.
    if (int e = ac_vk_start_motor_scan(si, g)) return e;
    (void)fg_set_trig(si, 2);
    if (g->settle_ms > 0) inst_sleep_ms(g->settle_ms);
  } else {
    ac_vk_check_pifoc(si, g);
    (void)fg_set_trig(si, 1);
  }
  return 0;
}

// Starts the axis and arms the grabber for every frame of the scan.
int begin_scan(sysInfo* si, const scanGrab* g) {
  if (int e = start_axis(si, g)) return e;
  return pl_grab_frames(si, g->frames, 0);
}

// One frame of the window into a 16-bit destination, through a one-frame record.
int ac_vk_grab_ref_frame(sysInfo* si, const scanGrab* g, fbmat* frame) {
  (void)fg_set_trig(si, 2);
  int e = pl_grab_frames(si, 1, 0);
  if (!e) e = pl_copy_frame(si, frame, 0, 5);
  // Stopped before the error is looked at, so a failed copy does not leave the grabber armed for
  // the scan that follows.
  pl_stop(si);
  if (e) return e;
  const size_t n = size_t(g->n);
  // 8-bit pixels are widened, not scaled: 255 stays 255 in the 16-bit destination.
  if (g->bytes == 1) {
    const auto* p = static_cast<const uint8_t*>(frame->matrix);
    for (size_t k = 0; k < n; ++k) g->ref_dest[k] = p[k];
  } else {
    std::memcpy(g->ref_dest, frame->matrix, n * 2);
  }
  return 0;
}

// Copies the record but not the pixels: a frame copied through the view lands in the caller's
// memory, which the view does not own and must not free.
fbmat one_frame_view(fbmat* f, void* pixels) {
  fbmat v = *f;
  v.matrix = pixels;
  v.blocks = &v.matrix;
  v.n_buckets = 1;
  return v;
}

// The abort cadence: every p / c frames the quick check; a request confirmed aborts, one not
// confirmed ends a stop-early scan here.
int abort_check(int i, int c, int p, const scanGrab* g, bool* finish) {
  // With camera_rate 50 and grab_skip 1, p is 100 and c is 2, so the check runs at frames 0, 50,
  // 100. The p test also avoids a modulo by zero at very low camera rates, and the product is
  // 64-bit so that long scans do not overflow it.
  if (p <= 0 || (int64_t(i) * c) % p != 0 || !tb_check_abort_now || !tb_check_abort_now()) return 0;
  if (tb_check_abort && tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  if (g->stop_early) *finish = true;
  return 0;
}

// Run at the start of each attempt, so that peaks and contrasts from an abandoned attempt cannot
// mix with the new frames. The queue holds q planes of n pixels; flags is null unless a bail-out
// kernel is in use.
void clear_outputs(const scanGrab* g, std::vector<uint16_t>* flags) {
  std::memset(g->queue, 0, size_t(g->n) * size_t(g->q) * size_t(g->bytes));
  std::memset(g->pfn, 0, size_t(g->n) * sizeof(int32_t));
  std::memset(g->contrast, 0, size_t(g->n) * sizeof(uint16_t));
  if (flags) std::fill(flags->begin(), flags->end(), uint16_t(0));
}

// Share of the pixels already settled, 0 to 1; an empty window counts as 0 and so does not trigger
// a bail-out.
double done_share(const bailout_info& b, int32_t n) { return n > 0 ? double(b.settled) / n : 0; }

// The bail-out's last step: every pixel not yet settled is marked saturated at its peak's queue
// plane and loses its peak.
void saturate_unsettled(const scanGrab* g, const bailout_info& b) {
  // The largest value of the camera's bit depth, 1023 for 10 bits.
  const uint32_t sat = (1u << g->bits) - 1;
  for (int32_t x = 0; x < g->n; ++x) {
    if (b.flags[x]) continue;
    // Frame f is kept in queue plane f % q. With q 8, n 1000 and a peak at frame 37, pixel 3 is at
    // 5 * 1000 + 3 = 5003. This has to be worked out before pfn is reset below.
    const int64_t at = int64_t(g->pfn[x] % g->q) * g->n + x;
    if (g->bytes == 1) static_cast<uint8_t*>(g->queue)[at] = uint8_t(sat);
    else static_cast<uint16_t*>(g->queue)[at] = uint16_t(sat);
    // 0 is also the cleared value, so it reads as no peak.
    g->pfn[x] = 0;
  }
}

// Preconditions checked before buffers are sized or hardware is touched: a ramp scan needs the
// ramp table, and the scan must have at least as many frames as the queue has planes.
int check_grab(sysInfo* si, const scanGrab* g) {
  if (g->ramp && !si->rampTable) return ERR_NO_RAMP_INFO;
  if (g->frames < g->q) return ERR_PARAM_OUT_OF_RANGE;
  return 0;
}

// The end of every grab: the ramp ended, Z stopped, the grabber stopped, live video back.
void end_grab(sysInfo* si, const scanGrab* g, bool running, bool live) {
  // running is false when a failed attempt has already stopped the axis, so it is not stopped
  // twice. Errors are ignored here in order to keep the result of the grab itself.
  if (running) (void)stop_axis(si, g, 0);
  pl_stop(si);
  if (live) (void)fg_set_live(si, 1);
}

// frames may have been cut by a stop-early or bail-out end, hence the second length test. A
// bail-out scan that ran to its end still passes with 60 % of the wanted share: for a
// stop_fraction of 0.9 at least 0.54 of the pixels must be settled.
int finish_checks(const scanGrab* g, const bailout_info* b) {
  if (g->frames < g->q) return ERR_AC_SCAN_TOO_SHORT;
  if (b && done_share(*b, g->n) < 0.6 * b->stop_fraction) return ERR_NOT_ENOUGH_DATA;
  return 0;
}

// Lowers the calling thread's scheduling priority one step.
void lower_this_thread() { (void)setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 1); }

}  // namespace

// Blocks until the axis has stopped. One poll interval passes first, so that the wait does not
// look at the axis in the very moment of the command, when it may still be at rest.
int ac_vk_move_z(sysInfo* si, const scanGrab* g, float to) {
  mcInfo* mc = si->motionCtrlInfo;
  if (int e = mc_point(mc, g->z_axis, to)) return e;
  mc_sleep_ms(mc->poll_ms);
  return mc_wait_for_stop(mc, g->z_axis);
}

// ---- discriminators ----

#define TS_DISCR(name, kernel, elem)                                                                          \
  void name(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier, int32_t* pfn,        \
            void* queue, uint16_t* contrast, void*) {                                                          \
    kernel(n, q, i, cur, earlier, pfn, static_cast<elem*>(queue), contrast);                                   \
  }
// Wrappers that give the typed kernels the one signature gl_discr_func can hold. They share some
// names with the kernels; the call inside reaches the kernel because it passes a typed queue and
// leaves out the last argument.
TS_DISCR(discr_peak_diff8, ::discr_peak_diff8, uint8_t)
TS_DISCR(discr_peak_diff16, ::discr_peak_diff16, uint16_t)
TS_DISCR(discr_abs_diff8, ::discr_abs_diff8, uint8_t)
TS_DISCR(discr_peak_only8, discr_sparse8, uint8_t)
TS_DISCR(discr_peak_only16, discr_sparse16, uint16_t)
#undef TS_DISCR

void discr_peak_diff8_pts(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier,
                          int32_t* pfn, void* queue, uint16_t* contrast, void* extra) {
  ::discr_peak_diff8_pts(n, q, i, cur, earlier, pfn, static_cast<uint8_t*>(queue), contrast,
                         static_cast<bailout_info*>(extra));
}
// For the two _pts kernels extra must point to a bailout_info; a row length passed here would be
// read as one.
void discr_peak_diff16_pts(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier,
                           int32_t* pfn, void* queue, uint16_t* contrast, void* extra) {
  ::discr_peak_diff16_pts(n, q, i, cur, earlier, pfn, static_cast<uint16_t*>(queue), contrast,
                          static_cast<bailout_info*>(extra));
}
void discr_focus_sample8(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier,
                         int32_t* pfn, void* queue, uint16_t* contrast, void* extra) {
  // Here extra is the row length, which is why the callers pass the window width when there is no
  // bail-out record.
  discr_focus8(n, q, i, cur, earlier, pfn, static_cast<uint8_t*>(queue), contrast, *static_cast<int32_t*>(extra));
}

// Set by select_discr_func and read by the grabs, also from the worker thread, so it must not
// change during a scan. Null means the frames are stored without being discriminated.
discrFunc gl_discr_func = nullptr;

namespace {

// The kernel of the pixel size (the names are overloaded on the kernels' own).
discrFunc by_size(bool eight, discrFunc one_byte, discrFunc two_bytes) { return eight ? one_byte : two_bytes; }
// Typing these as discrFunc picks the wrappers among the overloads, so they can be compared with
// gl_discr_func.
const discrFunc kBail8 = discr_peak_diff8_pts, kBail16 = discr_peak_diff16_pts;

}  // namespace

bool discr_is_bailout(discrFunc f) { return f && (f == kBail8 || f == kBail16); }

// The first matching case wins: bail-out outranks focus, and focus outranks the fdaType cases. For
// example, a focus scan with bailout set gets a _pts kernel even if focusSampling is on.
int select_discr_func(const fda_anal* fda, int mode, int focus, int bailout, int bytes) {
  const bool eight = bytes == 1;
  // Cleared first, so that the error return below does not leave the kernel of the previous scan
  // selected.
  gl_discr_func = nullptr;
  if (bailout) {
    gl_discr_func = by_size(eight, discr_peak_diff8_pts, discr_peak_diff16_pts);
  } else if (focus && mode == kDiscrNorm && fda->focusSampling) {
    if (!eight) {
      tb_printf("select_discr_func: Focus sampling not implemented for 16-bit acquisition\n");
      return ERR_PARAM_OUT_OF_RANGE;
    }
    gl_discr_func = by_size(true, discr_focus_sample8, nullptr);
  } else if (focus && mode == kDiscrNorm) {
    gl_discr_func = by_size(eight, discr_abs_diff8, discr_peak_diff16);
  } else if (fda->fdaType == 20 && !fda->fdaOut1) {
    gl_discr_func = by_size(eight, discr_peak_only8, discr_peak_only16);
  } else if ((fda->fdaType == 4 || fda->fdaType == 5) && (mode == kDiscrRamWorker || mode == kDiscrRamAfter) &&
             !fda->topSliceRam) {
    // These types work from the full set of frames in memory, so no kernel runs; acquire_to_ram
    // tests for null before it starts one.
    gl_discr_func = nullptr;
  } else {
    gl_discr_func = by_size(eight, discr_peak_diff8, discr_peak_diff16);
  }
  return 0;
}

// Works through the frames in order, either beside the grab on the worker thread or after it on
// the caller's. available says how many frames are in; to_process is where to end, and the grab
// may lower it at any time.
int run_discr_func(discr_info* d) {
  if (!gl_discr_func) {
    tb_printf("run_discr_func: gl_discr_func = NULL\n");
    return ERR_INVALID_PARAM;
  }
  if (discr_is_bailout(gl_discr_func) && !d->bail) {
    tb_printf("run_discr_func: discr_info->bailout_info = NULL\n");
    return ERR_INVALID_PARAM;
  }
  void* extra = d->bail ? static_cast<void*>(d->bail) : static_cast<void*>(&d->row_len);
  // Each call pairs frame i with frame i - 2s, so with s 1 the first pair is frames 2 and 0. A
  // scan of 2s frames or fewer makes no call.
  for (int32_t i = 2 * d->s;; ++i) {
    while (d->available.load() <= i && i < d->to_process.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Tested again after the wait, because the wait also ends when to_process drops: to -1 to give
    // up, or to the number of frames received to finish those and stop.
    if (i >= d->to_process.load()) break;
    gl_discr_func(d->n, d->q, i, static_cast<const uint32_t*>(d->frames[i]),
                  static_cast<const uint32_t*>(d->frames[i - 2 * d->s]), d->pfn, d->queue, d->contrast, extra);
    if (d->bail && done_share(*d->bail, d->n) >= d->bail->stop_fraction) break;
  }
  // Tells the grab loop that no more frames are needed when the bail-out share was reached early.
  d->done.store(1);
  return 0;
}

// ---- NORM grab ----

int acquire_norm(sysInfo* si, scanGrab* g) {
  if (int e = check_grab(si, g)) return e;
  // The ring must still hold frame i - 2s when frame i arrives. With s 1 it has 4 slots: frame 5
  // goes to slot 1 and is paired with frame 3 in slot 3.
  const int s = g->s < 1 ? 1 : g->s, R = 3 * s + 1;
  fbmat ring;
  dm_init_fbmat(&ring);
  ring.elem_size = g->bytes;
  ring.elem_res = g->bits;
  if (int e = dm_resize_fbmat(&ring, &g->window, R, 0)) return e;
  // The kernels take n pixels of exactly this window, so a ring stored with another window cannot
  // be used.
  if (wn_compare(&ring.stored, &g->window) != WN_EQUAL) {
    dm_free_fbmat(&ring);
    return ERR_IMPROPER_WINDOW;
  }
  const bool bails = discr_is_bailout(gl_discr_func);
  std::vector<uint16_t> flags(bails ? size_t(g->n) : 0);
  bailout_info bail{flags.data(), 0, g->bail_fraction};
  int32_t row_len = g->window.width;
  void* extra = bails ? static_cast<void*>(&bail) : static_cast<void*>(&row_len);
  const int c = si->grab_skip + 1, p = int(2 * si->camera_rate);
  const int64_t grab = ++ac_vk_globals().norm_grabs;

  const bool live = si->acqRunning;
  if (live) (void)fg_set_live(si, 0);
  int e = 0;
  // Taken once, before the attempts, so a repeated scan does not take it again. It borrows the
  // first ring slot, which frame 0 later overwrites.
  if (g->ref_dest) {
    fbmat first = one_frame_view(&ring, ring.blocks[0]);
    e = ac_vk_grab_ref_frame(si, g, &first);
  }
  bool running = false;
  const int frames = g->frames;
  int at = 0;
  for (int attempt = 1; !e; ++attempt) {
    clear_outputs(g, bails ? &flags : nullptr);
    bail.settled = 0;
    g->frames = frames;
    // Set before the start, so that an axis that moved and then failed to arm is still stopped in
    // end_grab.
    running = true;
    if ((e = begin_scan(si, g))) break;
    if (g->ramp && (e = ac_vk_start_ramp(si, g))) break;
    const int timeout = first_frame_timeout(g);
    bool finish = false;
    for (int i = 0; i < g->frames && !e && !finish; ++i) {
      at = i;
      fbmat view = one_frame_view(&ring, ring.blocks[i % R]);
      if ((e = pl_copy_frame(si, &view, i, i == 0 ? timeout : 0))) break;
      if (i >= 2 * s && gl_discr_func) {
        gl_discr_func(g->n, g->q, i, static_cast<const uint32_t*>(ring.blocks[i % R]),
                      static_cast<const uint32_t*>(ring.blocks[(i - 2 * s) % R]), g->pfn, g->queue, g->contrast,
                      extra);
        if (bails && done_share(bail, g->n) >= g->bail_fraction) {
          saturate_unsettled(g, bail);
          // The count, not the index: ending at index 99 leaves 100 frames.
          g->frames = i + 1;
          finish = true;
          break;
        }
      }
      if ((e = abort_check(i, c, p, g, &finish))) break;
      if (finish) g->frames = i + 1;
    }
    if (!e) break;
    const bool lost = lost_on_the_way(e);
    if (lost) log_lost(e, "acquire_norm", grab, at, frames, attempt);
    const bool retry = lost && attempt < kTries;
    pl_stop(si);
    running = false;
    // A retry asks for the settling stop, because the axis starts again straight away. If the stop
    // itself fails, its error replaces the lost frame and there is no further attempt.
    if (int stop = stop_axis(si, g, retry ? 1 : 0)) {
      e = stop;
      break;
    }
    if (!retry) break;
    e = 0;
  }
  if (!e) e = finish_checks(g, bails ? &bail : nullptr);
  end_grab(si, g, running, live);
  dm_free_fbmat(&ring);
  return e;
}

// ---- on-board grab ----

int acquire_onboard(sysInfo* si, scanGrab* g) {
  if (g->bytes != 1) {
    tb_printf("Multi-byte on-board acquisition not supported\n");
    return ERR_PARAM_OUT_OF_RANGE;
  }
  fbmat peaks, contrast, ref;
  for (fbmat* f : {&peaks, &contrast, &ref}) dm_init_fbmat(f);
  peaks.elem_size = contrast.elem_size = 2;
  peaks.elem_res = contrast.elem_res = 16;
  ref.elem_size = 1;
  ref.elem_res = g->bits;
  int e = check_grab(si, g);
  for (fbmat* f : {&peaks, &contrast, &ref})
    if (!e) e = dm_resize_fbmat(f, &g->window, 1, 0);
  // ref is sized even without a reference frame, as it also shows whether the window is stored
  // unchanged.
  if (!e && wn_compare(&ref.stored, &g->window) != WN_EQUAL) e = ERR_IMPROPER_WINDOW;
  bool live = false, running = false;
  if (!e) {
    live = si->acqRunning;
    if (live) (void)fg_set_live(si, 0);
    if (g->ref_dest) e = ac_vk_grab_ref_frame(si, g, &ref);
  }
  if (!e) {
    running = true;
    // Not begin_scan: the board is armed by fg_onboard_start instead of for single frames, and the
    // ramp again starts last.
    e = start_axis(si, g);
  }
  if (!e) e = fg_onboard_start(si, g->q, g->frames, &g->window, false);
  if (!e && g->ramp) e = ac_vk_start_ramp(si, g);
  if (!e) e = fg_onboard_wait(si);
  const int32_t kReadMs = 60000;
  auto* peak16 = static_cast<uint16_t*>(peaks.matrix);
  auto* contrast16 = static_cast<uint16_t*>(contrast.matrix);
  if (!e) e = fg_read_onboard_queue(si, &g->window, g->queue, kReadMs);
  if (!e) e = fg_read_onboard_pfn(si, &g->window, peak16, kReadMs);
  if (!e) e = fg_read_onboard_contrast(si, &g->window, contrast16, kReadMs);
  if (running || live) end_grab(si, g, running, live);
  if (!e) {
    // The board delivers 16-bit peak frames, which are widened here. The caller's pfn and contrast
    // are written only when all three reads succeeded.
    for (int32_t x = 0; x < g->n; ++x) g->pfn[x] = peak16[x];
    std::memcpy(g->contrast, contrast16, size_t(g->n) * sizeof(uint16_t));
  }
  for (fbmat* f : {&peaks, &contrast, &ref}) dm_free_fbmat(f);
  return e;
}

// ---- RAM grab ----

uint64_t ac_vk_pxfbuf_bytes(int64_t frames, const windowInfo* w, int64_t bytes) {
  // 0 stands for invalid input, which alloc_globals treats as a failure. 3000 frames of 1024 x
  // 1024 at 2 bytes are 6291456000 bytes, more than 32 bits hold.
  if (!w || frames <= 0 || bytes <= 0 || w->width <= 0 || w->height <= 0) return 0;
  return uint64_t(frames) * uint64_t(w->width) * uint64_t(w->height) * uint64_t(bytes);
}

int alloc_globals(sysInfo*, int32_t frames, const windowInfo* w, int32_t bytes, int32_t bits) {
  acVkGlobals& G = ac_vk_globals();
  const uint64_t needed = ac_vk_pxfbuf_bytes(frames, w, bytes);
  char when[40];
  bool failed = needed == 0 || needed > uint64_t(SIZE_MAX);
  // The buffer grows but does not shrink, so later scans of the same or a smaller size reuse it.
  // The old block is freed before the new one is requested, so both need not fit at once, and the
  // old frames are lost.
  if (!failed && needed > G.pxf_bytes) {
    dm_free(G.pxf);
    G.pxf = static_cast<uint8_t*>(dm_alloc(size_t(needed)));
    G.pxf_bytes = G.pxf ? needed : 0;
    if (!G.pxf) {
      tb_printf("Failed to reallocate gl_pxfbuf matrix (%llu bytes)\n", static_cast<unsigned long long>(needed));
      failed = true;
    } else {
      u_timestamp(when);
      tb_printf("%s ac_vk_measure: alloc_globals: gl_pxfbuf.matrix reallocated (%llu bytes)\n", when,
                static_cast<unsigned long long>(needed));
    }
  }
  bool arrays_changed = false;
  if (!failed && G.frame_slots < frames) {
    dm_free(G.fdata);
    G.fdata = static_cast<void**>(dm_alloc(size_t(frames) * sizeof(void*)));
    if (!G.fdata) {
      tb_printf("Failed to allocate gl_fdata array (%llu bytes)\n",
                static_cast<unsigned long long>(uint64_t(frames) * sizeof(void*)));
      G.frame_slots = 0;
      failed = true;
    } else {
      G.frame_slots = frames;
      arrays_changed = true;
    }
  }
  // Drops everything, so that no half-built set of buffer and frame pointers is left behind.
  if (failed) {
    ac_vk_free_globals();
    u_timestamp(when);
    tb_printf("%s ac_vk_measure alloc_globals failed\n", when);
    return ERR_NO_MEM;
  }
  // The frame pointers depend on the buffer's address, the window and the pixel size, so a change
  // in any of them rebuilds the table. For 640 x 480 at 2 bytes a plane is 614400 bytes and frame
  // 3 starts at 1843200.
  if (arrays_changed || G.built_frames != frames || G.built_bytes != bytes ||
      wn_compare(&G.built_win, w) != WN_EQUAL || G.pxfbuf.matrix != G.pxf) {
    const uint64_t plane = uint64_t(w->width) * uint64_t(w->height) * uint64_t(bytes);
    for (int32_t k = 0; k < frames; ++k) G.fdata[k] = G.pxf + uint64_t(k) * plane;
    G.built_win = *w;
    G.built_frames = frames;
    G.built_bytes = bytes;
  }
  fbmat& v = G.pxfbuf;
  dm_init_fbmat(&v);
  v.elem_size = bytes;
  v.elem_res = bits;
  v.window = v.stored = v.alloc_win = *w;
  v.matrix = G.pxf;
  v.blocks = G.fdata;
  // The 16-bit field stops at 32767; qsize below carries the full count.
  v.n_buckets = int16_t(frames > INT16_MAX ? INT16_MAX : frames);
  v.qsize = frames;
  return 0;
}

int acquire_to_ram(sysInfo* si, scanGrab* g, int mode) {
  if (int e = check_grab(si, g)) return e;
  if (int e = alloc_globals(si, g->frames, &g->window, g->bytes, g->bits)) return e;
  acVkGlobals& G = ac_vk_globals();
  const bool bails = discr_is_bailout(gl_discr_func);
  std::vector<uint16_t> flags(bails ? size_t(g->n) : 0);
  bailout_info bail{flags.data(), 0, g->bail_fraction};
  const int c = si->grab_skip + 1, p = int(2 * si->camera_rate);
  const int64_t grab = ++G.ram_grabs;
  const int s = g->s < 1 ? 1 : g->s;
  discr_info d;
  d.n = g->n, d.q = g->q, d.s = s;
  d.frames = G.fdata;
  d.queue = g->queue, d.pfn = g->pfn, d.contrast = g->contrast;
  d.focus = g->focus;
  d.bail = bails ? &bail : nullptr;
  d.row_len = g->window.width;

  std::thread worker;
  std::atomic<int> resume{0};
  std::atomic<bool> below{false};
  // Opens the start gate before joining, since a worker still waiting there would not return and
  // the join would hang. The caller must first set to_process so that the discriminator loop ends.
  auto join_worker = [&] {
    if (!worker.joinable()) return;
    resume.store(1);
    worker.join();
  };
  const bool live = si->acqRunning;
  if (live) (void)fg_set_live(si, 0);
  int e = 0;
  if (g->ref_dest) {
    fbmat first = one_frame_view(&G.pxfbuf, G.fdata[0]);
    e = ac_vk_grab_ref_frame(si, g, &first);
  }
  bool running = false, worker_early = false;
  int64_t candidate = -1;
  bool force_below = false;
  const int frames = g->frames;
  int at = 0;
  for (int attempt = 1; !e; ++attempt) {
    d.to_process.store(frames);
    d.available.store(0);
    d.done.store(0);
    g->frames = frames;
    worker_early = false;
    if (gl_discr_func && mode == kDiscrRamWorker) {
      resume.store(0);
      try {
        // The thread is created before the scan starts but held at the gate until the outputs are
        // cleared and its priority is decided. It refers to this function's locals, so it must be
        // joined before they go.
        worker = std::thread([&] {
          while (!resume.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          if (below.load()) lower_this_thread();
          (void)run_discr_func(&d);
        });
      } catch (const std::system_error&) {
        tb_printf("Error: Unable to create disciminator thread\n");
        e = ERR_UNKNOWN;
        break;
      }
    }
    clear_outputs(g, bails ? &flags : nullptr);
    bail.settled = 0;
    running = true;
    // An error here is not a break as in acquire_norm: it runs on to the common stop below, which
    // also releases and joins the worker.
    e = begin_scan(si, g);
    const bool lower = force_below || int64_t(g->n) >= G.worker_threshold;
    below.store(lower);
    if (worker.joinable()) G.worker_below_normal = lower;
    resume.store(1);
    if (!e && g->ramp) e = ac_vk_start_ramp(si, g);
    const int timeout = first_frame_timeout(g);
    bool finish = false;
    for (int j = 0; j < g->frames && !e && !finish; ++j) {
      at = j;
      fbmat view = one_frame_view(&G.pxfbuf, G.fdata[j]);
      if ((e = pl_copy_frame(si, &view, j, j == 0 ? timeout : 0))) break;
      if (d.done.load()) {
        worker_early = true;
        g->frames = j + 1;
        break;
      }
      // Published after the copy is complete, so the worker does not read a frame that is still
      // being written.
      d.available.store(j + 1);
      if ((e = abort_check(j, c, p, g, &finish))) break;
      if (finish) g->frames = j + 1;
    }
    // A worker that bailed out early goes on to the stop below with e at 0: the axis is stopped
    // and the loop left without a retry.
    if (!e && !worker_early) break;
    const bool lost = lost_on_the_way(e);
    if (lost) log_lost(e, "acquire_to_ram", grab, at, frames, attempt);
    const bool retry = lost && attempt < kTries;
    pl_stop(si);
    d.to_process.store(-1);
    const bool had_worker = worker.joinable();
    join_worker();
    // Losing frames twice with the worker at normal priority suggests that it holds up the grab,
    // so the third try runs it lowered.
    if (had_worker && attempt >= 2 && !below.load()) {
      candidate = g->n;
      force_below = true;
    }
    running = false;
    if (int stop = stop_axis(si, g, retry ? 1 : 0)) {
      e = stop;
      break;
    }
    if (!retry) break;
    e = 0;
  }
  if (!e) {
    // Lets the worker finish the frames received and then end, which matters when the scan was cut
    // short.
    d.to_process.store(d.available.load());
    if (g->frames < g->q) e = ERR_AC_SCAN_TOO_SHORT;
    if (worker.joinable()) {
      join_worker();
      // The scan went through after the worker was lowered, so from now on scans with this many
      // pixels or more start with it lowered.
      if (candidate >= 0 && candidate < G.worker_threshold) G.worker_threshold = int32_t(candidate);
    } else if (!e && mode == kDiscrRamAfter && gl_discr_func) {
      d.available.store(g->frames);
      e = run_discr_func(&d);
    }
    if (!e && bails && done_share(bail, g->n) < 0.6 * bail.stop_fraction) e = ERR_NOT_ENOUGH_DATA;
  }
  // Destroying a std::thread that is still joinable terminates the program, so the worker must be
  // joined before this function returns.
  if (worker.joinable()) {
    d.to_process.store(-1);
    join_worker();
  }
  end_grab(si, g, running, live);
  return e;
}
