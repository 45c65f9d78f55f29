/*
 * Grabs one set of buckets while the wave monitor tunes the source, repeating attempts spoiled by
 * a lost frame, a ramp error or a mode hop. ac_wm_grab_frames reads the ramp's settings, sizes the
 * frame buffer and runs Grab::attempt until it succeeds or fails for good; finish then puts the
 * buckets in order, and clean_up runs after a failure. For an external ramp the number of frames
 * is not known beforehand, so they go round a ring of buckets while ac_wm_check_ext_ramp_end polls
 * the monitor for the end. Monitor commands made here go through a replaceable table of
 * operations.
 */
#include "instrument/phase_acquisition/ext_ramp_grab.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/frame_modulation.h"
#include "core/system/serial_port.h"
#include "core/system/timer.h"
#include "instrument/acquisition/frame_buffer_rotate.h"
#include "instrument/camera_control.h"
#include "instrument/frame_grabber.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/phase_acquisition/bucket_grab.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wavemeter/awm.h"
#include "instrument/ramps/wm_ramp_table.h"

namespace {

constexpr const char* kName = "ac_wm_grab_frames";
// The fourth spoiled attempt is final; the first three lead to a retry.
constexpr int kAttempts = 4;
// Buckets beyond the requested ones, so that frames arriving between the ramp's end and its
// detection do not overwrite the ramp's first frames at once.
constexpr int kRingSpare = 10;
constexpr int kLeastExternalFrames = 360;
constexpr int kReadyWait = 90;
// Applies to frame 0 of a grab with a ramp; the later frames are asked for with 0.
constexpr int kFirstFrameTimeout = 10;

// The board's own commands over its link, the CAN bridge's frame-grabber trigger output as the
// CAN layer attaches it, and the steps the CAN switch-on and sleep mode ask of the monitor.
int board_settings(sysInfo* si, wmRampSettings* out, double gain) { return wm_ramp_settings(si, out, int32_t(gain)); }
int board_start(sysInfo* si, uint32_t loop_status) { return wm_set_ramp_start(&si->wmLink, loop_status); }
int board_quad(sysInfo* si, int32_t n, int32_t rate, int32_t quad) { return wm_set_quad_ramp(&si->wmLink, n, rate, quad); }
int board_flush(sysInfo* si) { return wm_flush_inp(&si->wmLink); }
int board_abort(sysInfo* si) { return wm_ramp_abort(&si->wmLink); }
int board_status(sysInfo* si, wmStatus* out) { return wm_get_status(&si->wmLink, out); }
int board_check(const wmStatus* st) { return wm_check_status(nullptr, 1, st); }
int board_ramp_check(const wmStatus* st) { return wm_ramp_check(nullptr, st); }
int board_query(sysInfo* si) { return wm_ramp_status_request(&si->wmLink); }
int board_available(sysInfo* si, int32_t* n) { return sio_bytes_available(si->wmLink, n) ? ERR_WM_COMM : 0; }
int board_read_status(sysInfo* si, int8_t* done, int8_t* ready) { return wm_ramp_status_read(&si->wmLink, done, ready); }
int board_fg_start(sysInfo* si, int32_t* index) { return wm_get_fg_start_index(&si->wmLink, index); }
int board_fg_trigger(sysInfo* si, int on) {
  // The CAN layer may not have attached its trigger output; the call then fails instead of going
  // through a null pointer.
  return pl_board_link.can_fg_trigger ? pl_board_link.can_fg_trigger(si, on) : ERR_WRONG_INSTR_BOARD;
}
// A link left open by an earlier switch-on is closed first, so that a retry starts clean.
int board_reopen(sysInfo* si) {
  if (int e = wm_comm_close(&si->wmLink)) return e;
  return wm_comm_open(si);
}
int board_laser_state(sysInfo* si, uint32_t* out) { return wm_get_laser_state(&si->wmLink, out); }
int board_laser(sysInfo* si, int on) { return wm_set_laser(&si->wmLink, on); }
int board_laser_wait(sysInfo* si, int on) { return wm_set_laser_with_wait(&si->wmLink, on); }
int board_cl(sysInfo* si, double opd) { return wm_set_cl(&si->wmLink, opd); }
int board_ss(sysInfo* si, float gain) { return wm_set_ss(&si->wmLink, gain); }
int board_print_cal(sysInfo* si) { return wm_print_cal(si); }
// Initialised by position: the entries must follow the order of the members of WaveMonitorOps.
const WaveMonitorOps kBoardOps{board_settings,  wm_wait_ramp_end,  board_start,      board_quad,       board_flush,
                               board_abort,     board_status,      board_check,      board_ramp_check, board_query,
                               board_available, board_read_status, board_fg_start,   board_fg_trigger, board_reopen,
                               board_laser_state, board_laser,     board_laser_wait, board_cl,         board_ss,
                               wm_read_cal_info, board_print_cal,  wm_init_ramp_info};

const WaveMonitorOps* g_ops = &kBoardOps;

int none_installed() { return ERR_WRONG_SYSTEM_TYPE; }

// Each call through the table, ERR_WRONG_SYSTEM_TYPE when the monitor's layer has not installed it.
template <typename Fn, typename... Args>
int call(Fn WaveMonitorOps::*op, Args... args) {
  if (!g_ops || !(g_ops->*op)) return none_installed();
  return (g_ops->*op)(args...);
}

bool aborted() { return tb_check_abort && tb_check_abort(nullptr); }

// kRetry asks for another attempt and leaves no error in the result; kFailed comes with one.
enum class Outcome { kDone, kRetry, kFailed };

// The state of one ac_wm_grab_frames call across its attempts. have means a ramp is played,
// external that the monitor decides when it ends, live that frames come from an acquisition
// already running, grabbing that this call started the grabber and has not yet stopped it.
struct Grab {
  acContext* c;
  sysInfo* si;
  fbmat* fb;
  bool have = false, external = false, live = false, grabbing = false;
  wmRampSettings set{};
  extRampTrack track{};
  // ring is the number of buckets in the buffer, frames the most that an attempt takes, reached
  // the frame at which the ramp's end was seen.
  int32_t requested = 0, ring = 0, frames = 0, reached = 0;

  // The lines of a spoiled attempt: ", retrying" before the fourth, else ", aborting".
  Outcome spoiled(int attempt, int e, int* result) {
    if (attempt < kAttempts) return Outcome::kRetry;
    tb_printf(", aborting\n");
    *result = e;
    return Outcome::kFailed;
  }

  Outcome attempt(int attempt, int* result) {
    *result = 0;
    auto fail = [&](int e) {
      *result = e;
      return Outcome::kFailed;
    };
    // The previous ramp must be over before the grabber starts, or its frames could be taken for
    // the new one's.
    if (have) {
      (void)fg_set_trig(si, 1);
      if (int e = call(&WaveMonitorOps::wait_ramp_ready, si, kReadyWait)) return fail(e);
    } else if (!live) {
      (void)fg_set_trig(si, 2);
    }
    // The grabber is running before the ramp starts, so the ramp's first frames are not missed.
    if (!live) {
      if (int e = pl_grab_frames(si, frames, 0)) return fail(e);
      grabbing = true;
    }
    int timeout = 0;
    if (have) {
      if (external) {
        // A retry starts without a pending query. The requested count, the periods and the latency
        // limit keep their values.
        track.ended = track.query_outstanding = 0;
        track.send_bucket = track.reply_bucket = track.largest_latency = 0;
      }
      if (c->awm_enable == 1)
        if (int e = awm_acquire(si)) return fail(e);
      const int e = set.ramp_type == 1 ? call(&WaveMonitorOps::set_ramp_start, si, set.loop_status)
                                       : call(&WaveMonitorOps::set_ramp2, si, requested, int32_t(set.first),
                                              int32_t(set.second));
      if (e) return fail(e);
      if (si->board_type == kBoardCan)
        if (int e2 = call(&WaveMonitorOps::can_write_fg_trigger, si, 1)) return fail(e2);
      timeout = kFirstFrameTimeout;
    }
    reached = frames;
    for (int k = 0; k < frames; ++k) {
      // Once past the ring's end, frames replace the oldest ones: with a ring of 23, frame 25 goes
      // into bucket 2. Without an external ramp ring equals frames, so nothing wraps.
      fbmat view = ac_bucket_view(fb, k % ring);
      if (live) {
        if (int e = pl_copy_fb(si, &view)) return fail(e);
      } else {
        if (int e = pl_copy_frame(si, &view, k, k == 0 ? timeout : 0)) {
          // Only a lost frame is worth another attempt; other errors end the grab. The message has
          // no line end because ", retrying" or ", aborting" completes it.
          if (!ac_frame_lost_on_the_way(e)) return fail(e);
          tb_printf_ts("%s: %s, cur_bucket=%d, n_tries=%d", kName, tb_err_name(e), k, attempt);
          return spoiled(attempt, e, result);
        }
        if (aborted()) return fail(ERR_TIDEBASE_ABORTED);
      }
      if (!external) continue;
      if (int e = ac_wm_check_ext_ramp_end(si, &track, k)) return fail(e);
      if (!track.ended) continue;
      // The ramp's end says nothing about its quality, so the status is read once more. A ramp
      // error spoils the attempt, while a failed link or status check ends the grab.
      wmStatus st{};
      if (int e = call(&WaveMonitorOps::get_status, si, &st)) return fail(e);
      if (int e = call(&WaveMonitorOps::check_status, static_cast<const wmStatus*>(&st))) return fail(e);
      const int e = call(&WaveMonitorOps::ramp_check, static_cast<const wmStatus*>(&st));
      if (e == ERR_HW_FAIL) {
        tb_printf_ts("%s: ramp error, cur_bucket=%d, n_tries=%d", kName, k, attempt);
        return spoiled(attempt, ERR_HW_FAIL, result);
      }
      if (e) return fail(e);
      // A mode hop matters only when the wavemeter takes part; otherwise the frames are kept.
      if (c->awm_enable == 1 && st.mode_hop) {
        tb_printf_ts("%s: mode hop, cur_bucket=%d, n_tries=%d", kName, k, attempt);
        return spoiled(attempt, ERR_HW_FAIL, result);
      }
      // No more frames are taken, so the ring keeps the latest ones, up to frame k.
      reached = k;
      break;
    }
    if (external && !track.ended) {
      // Every frame the grab allows is taken and the ramp still runs: the answer to the last
      // status query is read before anything else is asked, and the ramp is stopped.
      if (track.query_outstanding) {
        // A reply left unread would be taken for the answer to the next command.
        int8_t done = 0, ready = 0;
        if (int e = call(&WaveMonitorOps::read_ramp_status, si, &done, &ready)) return fail(e);
        track.query_outstanding = 0;
      }
      if (int e = call(&WaveMonitorOps::wait_ramp_ready, si, 0)) return fail(e);
    }
    return Outcome::kDone;
  }

  int finish(int32_t avg_count) {
    // The grabber is stopped before the buckets are moved, so no frame arrives in the middle of
    // it. Clearing grabbing keeps clean_up from stopping it again.
    if (!live) pl_stop(si);
    grabbing = false;
    if (external) {
      int32_t b0 = 0;
      // The monitor reports the number of the frame at which its ramp began, counted over the
      // whole grab and not within the ring.
      if (int e = call(&WaveMonitorOps::get_fg_start_index, si, &b0)) return e;
      if (reached - b0 + 1 < requested)
        tb_printf_ts("%s: ramp done early: cur_bucket=%d, bucket0=%d, nb_requested=%d\n", kName, reached, b0, requested);
      // Frame b0 lies in bucket b0 % ring: for b0 = 25 and a ring of 23 that is bucket 2, which
      // the rotation brings to bucket 0.
      if (b0 % ring != 0)
        if (int e = mt_rotate_fb(fb, b0 % ring)) return e;
      // The spare buckets are cut off only after the rotation, since until then they may hold
      // frames of the ramp.
      if (ring > requested)
        if (int e = dm_resize_fbmat(fb, &fb->window, requested, 1)) return e;
      if (c->awm_enable == 1 && c->awm_results) awm_get_last_result(c->awm_results->values);
    }
    // Corrected before the copy below, so the frames record receives the corrected pixels as well.
    if (si->badPixelFileFlag)
      if (int e = cb_fix_fb_pixels(si, fb, -1)) return e;
    if (avg_count == 1)
      if (int e = mt_copy_fb_to_ac(fb, c->frames, false)) return e;
    ++c->grab_count;
    return 0;
  }

  // After a failure: the monitor's input flushed and its ramp stopped, the trigger output on.
  void clean_up() {
    // Results are ignored here so that the caller gets the error that ended the grab, not one from
    // cleaning up.
    if (have) {
      (void)call(&WaveMonitorOps::flush_input, si);
      (void)call(&WaveMonitorOps::wait_ramp_ready, si, 0);
      if (si->board_type == kBoardCan) (void)call(&WaveMonitorOps::can_write_fg_trigger, si, 1);
    }
    if (grabbing && !live) pl_stop(si);
  }
};

}  // namespace

// A null table brings back the board's own operations. The table is not copied, so it must outlive
// its use.
void ac_wm_set_ops(const WaveMonitorOps* ops) { g_ops = ops ? ops : &kBoardOps; }
const WaveMonitorOps* ac_wm_ops() { return g_ops; }

// Called once per frame, it keeps at most one status query under way and never waits for a reply
// in normal running, so that frames are not held up. A reply without the end is followed by a new
// query at the same frame.
int ac_wm_check_ext_ramp_end(sysInfo* si, extRampTrack* t, int32_t k) {
  const int32_t period = k < t->requested ? t->period_before : t->period_after;
  // With a period of 6, only frames 0, 6, 12 and so on go further; a period of 0 or less lets
  // every frame through.
  if (period > 0 && k % period != 0) return 0;
  if (t->query_outstanding) {
    const int32_t latency = k - t->send_bucket;
    // Testing new maxima is enough, as any smaller latency has already passed. With a limit of 8,
    // a query sent at frame 12 and still open at frame 22 has a latency of 10 and fails.
    if (latency > t->largest_latency) {
      t->largest_latency = latency;
      if (latency > t->latency_limit) {
        tb_printf_ts("%s: latency exceeded limit: cur_bucket=%d, send_bucket=%d, latency=%d, latency_limit=%d\n",
                  "ac_wm_check_ext_ramp_end", k, t->send_bucket, latency, t->latency_limit);
        int8_t done, ready;
        (void)call(&WaveMonitorOps::read_ramp_status, si, &done, &ready);
        // Grab::attempt treats this as final and does not retry, unlike the ERR_HW_FAIL of a ramp
        // check.
        return ERR_HW_FAIL;
      }
    }
    int32_t n = 0;
    if (int e = call(&WaveMonitorOps::bytes_available, si, &n)) return e;
    // Nothing has arrived yet: the query stays open and is looked at again at a later frame.
    if (n <= 0) return 0;
    int8_t done = 0, ready = 0;
    if (int e = call(&WaveMonitorOps::read_ramp_status, si, &done, &ready)) return e;
    t->query_outstanding = 0;
    t->reply_bucket = k;
    if (done) {
      t->ended = 1;
      return 0;
    }
  }
  if (int e = call(&WaveMonitorOps::query_ramp_status, si)) return e;
  t->send_bucket = k;
  t->query_outstanding = 1;
  return 0;
}

// Brings grabber and monitor to rest between attempts. The input is flushed before the abort, so
// old replies are not read as answers to it, and the wait makes sure that the ramp is over.
// Without an external ramp only the grabber is stopped.
int ac_wm_grab_retry_prep(sysInfo* si, const wmRampSettings* settings) {
  pl_stop(si);
  if (settings && settings->external == 1) {
    if (int e = call(&WaveMonitorOps::flush_input, si)) return e;
    if (int e = call(&WaveMonitorOps::abort_ramp, si)) return e;
    if (int e = call(&WaveMonitorOps::wait_ramp_ready, si, kReadyWait)) return e;
  }
  tb_printf(", retrying\n");
  return aborted() ? ERR_TIDEBASE_ABORTED : 0;
}

int ac_wm_grab_frames(acContext* c, int32_t avg_count, int keep_sat) {
  (void)keep_sat;
  if (!c || !c->si || !c->fb) return ERR_INVALID_PARAM;
  Grab g{c, c->si, c->fb};
  sysInfo* si = g.si;
  g.requested = g.fb->n_buckets;
  if (si->rampIndex >= 0) {
    // The monitor's own table holds its ramps as they are run; a standard entry is turned into one.
    const bool own = si->wmRampActive && (si->system_type == kSystemKvl || si->system_type == kSystemKvlCan);
    if (int e = own ? wm_current_ramp(si, &g.set) : call(&WaveMonitorOps::ramp_settings, si, &g.set, 1000.0))
      return e;
    if (g.set.ramp_type == 0) {
      tb_printf("%s: invalid ramp type\n", kName);
      return ERR_INVALID_PARAM;
    }
    g.have = true;
    // The ramp's own count replaces the buffer's, and the buffer is resized to match below.
    g.requested = g.set.requested;
  }
  g.external = g.have && g.set.external == 1;
  g.ring = g.frames = g.requested;
  if (g.external) {
    // For 13 requested buckets the ring has 23 and at most max(65, 360) = 360 frames are taken;
    // from 73 buckets on, five times the count is the larger.
    g.ring = g.requested + kRingSpare;
    g.frames = std::max(5 * g.requested, kLeastExternalFrames);
    g.track = extRampTrack{g.requested, 6, 2, 8, 0, 0, 0, 0, 0};
  }
  if (g.requested < 1) return ERR_INVALID_PARAM;
  // From here the buffer may hold more buckets than requested; finish cuts it back after a
  // successful grab.
  if (int e = dm_resize_fbmat(g.fb, &g.fb->window, g.ring, 1)) return e;
  if (g.fb->elem_size < 1) return ERR_BAD_PARAM;
  if (avg_count < 0 || avg_count > 1 || (avg_count == 1 && !c->frames)) return ERR_INVALID_PARAM;
  if (aborted()) return ERR_TIDEBASE_ABORTED;
  g.live = si->acqRunning;
  int e = 0;
  // The loop has no bound of its own: it ends because Grab::spoiled turns the last allowed attempt
  // into a failure.
  for (int attempt = 1;; ++attempt) {
    const Outcome o = g.attempt(attempt, &e);
    if (o == Outcome::kFailed) break;
    if (o == Outcome::kRetry) {
      if ((e = ac_wm_grab_retry_prep(si, g.have ? &g.set : nullptr))) break;
      // The preparation has stopped the grabber, so the next attempt starts it anew.
      g.grabbing = false;
      continue;
    }
    if (!(e = g.finish(avg_count))) return 0;
    break;
  }
  g.clean_up();
  return e;
}
