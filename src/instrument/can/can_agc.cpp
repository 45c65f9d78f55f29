/*
 * Holds the camera image at a target brightness by moving the ND wheel from a background thread,
 * and switches the instrument between align and view. The thread takes a frame, finds a
 * near-brightest pixel value, corrects the wheel level and repeats until it is asked to stop.
 * can_agc_init has to come first, or a started thread ends at once with an error. Starting a mode
 * runs the thread only during live video; a holdoff suspends the mode and resumes it later, while
 * a stop forgets it. The thread works from settings copied at its start, so a new target or window
 * takes effect only with a new thread.
 */
#include "instrument/can/can_agc.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/frame_queue.h"
#include "core/instrument_types.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "instrument/align_view.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"
#include "instrument/can/can_registers.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_nodes.h"
#include "instrument/can/can_sleep_mode.h"
#include "instrument/can/can_wand.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"

namespace can_agc_local {

constexpr const char* kThreadFunc = "can_agc_thread_func";
constexpr int kBrightest = 100;
// A fraction of full scale: 1/32 is 8 levels out of 256.
constexpr double kTolerance = 1.0 / 32;
// Wheel units per full scale of error: an error of 0.1 gives a term of 300.
constexpr double kGain = 3000;
constexpr int kMaxFailures = 10;
constexpr int kStopWaitMs = 5000;

// The process-wide state. The lock guards the stop event and the thread's end; the modes and the
// count belong to the user-interface thread, except that a thread ending in error clears the
// active mode.
struct Agc {
  std::mutex lock;
  std::condition_variable changed;
  // The event flag says that the gain control may run at all, from can_agc_init to can_agc_close;
  // stop asks the current thread to end.
  bool event = false, stop = false;
  std::thread thread;
  // Set by the thread as its last act under the lock. The thread object stays joinable after that
  // until someone joins it.
  bool ended = false;
  int exit_code = 0;
  // The mode being served, the mode to resume when nothing holds it off, and the number of holds
  // not yet released.
  int32_t active = 0, remembered = 0, holdoffs = 0;
  int8_t user_override = 0;
  ~Agc() {
    // A thread still owned at the end of the process is asked to end and waited for.
    {
      // The lock is confined to this block: the thread needs it to see the request and to report
      // its end, so joining with it held would never return.
      std::lock_guard<std::mutex> g(lock);
      stop = true;
    }
    // Destroying a std::thread that is still joinable would terminate the process.
    if (thread.joinable()) thread.join();
  }
};
Agc& agc() {
  static Agc a;
  return a;
}

bool stop_asked() {
  std::lock_guard<std::mutex> g(agc().lock);
  return agc().stop;
}

// What the thread reads of the record, copied when it starts: the record may change under it.
struct Snapshot {
  // The pointer itself is not a copy of the record: the frame and wheel calls still go to the live
  // one.
  sysInfo* si;
  double target;  // fraction of full scale
  bool live;
  double rate;
  windowInfo window;
  int32_t elem_size, elem_res;
};

Snapshot snapshot(sysInfo* si) {
  Snapshot s{};
  s.si = si;
  // The added 1 matches the one in thread_body: a target of 127 gives 0.5, and a pixel value of
  // 127 out of 256 levels gives 0.5 as well.
  s.target = (double(inst_current_llc(si)->target) + 1) / 256;
  s.live = si->acqRunning == 1;
  s.rate = si->camera_rate;
  // A subsample of 0 or less counts as 1, which avoids a division by zero; 640 pixels at subsample
  // 2 give 320.
  auto sub = [](int v) { return v < 1 ? 1 : v; };
  s.window = s.live ? windowInfo{0, 0, int16_t(si->liveWidth / sub(si->liveSubsample)),
                                 int16_t(si->liveHeight / sub(si->liveSubsample))}
                    : windowInfo{0, 0, int16_t(si->acqWidth / sub(si->acqSubsample)),
                                 int16_t(si->acqHeight / sub(si->acqSubsample))};
  // The pixels are those of the mode the frames come from: live video's own mode while it runs.
  const int mode = s.live ? si->liveModeSlot : si->acqModeSlot;
  // A mode slot outside 0 to 5 falls back to slot 0, since the parameters hold six sizes from
  // index 6 and six resolutions from index 12.
  const int slot = mode >= 0 && mode < 6 ? mode : 0;
  s.elem_size = si->modeParams[6 + slot];
  s.elem_res = si->modeParams[12 + slot];
  return s;
}

// The value of the 100th-brightest pixel of the frame's window.
int32_t brightest(const fbmat& fb, const windowInfo& w, std::vector<uint32_t>& hist) {
  const int32_t full = int32_t(hist.size()) - 1;
  std::fill(hist.begin(), hist.end(), 0u);
  // Rows are a stored width apart even when the window is narrower, so the stride must not be
  // taken from the window.
  const int stride = fb.stored.width;
  const int rows = std::min<int>(w.height, fb.stored.height), cols = std::min<int>(w.width, stride);
  // The thread reads a whole frame ten times a second: one loop per pixel size, over row pointers.
  uint32_t* const h = hist.data();
  const auto count = [&](const auto* pixels) {
    for (int r = 0; r < rows; ++r) {
      const auto* row = pixels + size_t(r) * size_t(stride);
      // Values above the last bin are counted in it, which keeps a pixel with unexpected high bits
      // from writing past the histogram.
      for (int c = 0; c < cols; ++c) ++h[std::min<int32_t>(row[c], full)];
    }
  };
  if (fb.elem_size == 1) count(static_cast<const uint8_t*>(fb.blocks[0]));
  else count(static_cast<const uint16_t*>(fb.blocks[0]));
  uint32_t sum = 0;
  int32_t v = full;
  // Counts down from the brightest bin, so up to 99 hot pixels are ignored. With 40 pixels at 255
  // and 70 at 250 the sum reaches 110 at 250, which is the answer. A window of fewer than 100
  // pixels gives 0.
  for (; v >= 0; --v) {
    sum += hist[size_t(v)];
    if (sum >= kBrightest) return v;
  }
  return 0;
}

// Live video already delivers frames, so one is copied; otherwise a frame has to be grabbed before
// it can be copied.
int take_frame(const Snapshot& s, fbmat* fb) {
  if (s.live) {
    if (int e = pl_copy_fb(s.si, fb)) {
      tb_printf_ts("%s: Error copying frame: %s\n", kThreadFunc, tb_err_name(e));
      return e;
    }
    return 0;
  }
  if (int e = pl_grab_frames(s.si, 1, 1)) {
    tb_printf_ts("%s: Error grabbing frame: %s\n", kThreadFunc, tb_err_name(e));
    return e;
  }
  if (int e = pl_copy_frame(s.si, fb, 0, 0)) {
    tb_printf_ts("%s: Error copying frame: %s\n", kThreadFunc, tb_err_name(e));
    return e;
  }
  return 0;
}

// A proportional and differential control loop. It returns 0 when asked to stop and an error when
// the wheel can't be read at the start or failures pile up.
int thread_body(const Snapshot& s, fbmat* fb, std::vector<uint32_t>& hist) {
  sysInfo* si = s.si;
  uint16_t value = 0;
  if (int e = can_read_ndw_llcLevel(si, &value, 1)) {
    tb_printf_ts("%s: Error reading ND wheel light level: %s\n", kThreadFunc, tb_err_name(e));
    return e;
  }
  double level = value, previous = 0;
  int adjustments = 0, skip = 0, failures = 0;
  // One frame time, 33 ms at 30 frames per second, or 0 when not live or the rate is unknown. It
  // spaces out the skipped frames.
  const int frame_ms = s.live && s.rate > 0 ? int(1000 / s.rate) : 0;
  const double full = double(hist.size());
  while (!stop_asked()) {
    if (int e = take_frame(s, fb)) {
      if (e == ERR_LOST_FRAME && skip == 0) skip = 1;
      if (++failures >= kMaxFailures) return e;
      continue;
    }
    if (stop_asked()) break;
    // A frame that arrives clears the count, so it takes a run of failures to end the thread.
    failures = 0;
    if (skip > 0) {
      --skip;
      if (frame_ms > 0) inst_sleep_ms(frame_ms);
      continue;
    }
    // For 256 levels, a target of 0.5 and a pixel value of 159, the error is 160/256 - 0.5 =
    // 0.125. On the first pass previous is 0, so both terms are 375 and a level of 10000 becomes
    // 10750.
    const double error = (brightest(*fb, s.window, hist) + 1) / full - s.target;
    if (std::fabs(error) <= kTolerance) {
      inst_sleep_ms(100);
      adjustments = 0;
      continue;
    }
    ++adjustments;
    double p = kGain * error, d = kGain * (error - previous);
    previous = error;
    // Every tenth step in a row without settling damps the larger terms.
    if (adjustments % 10 == 0) {
      if (p > 1000) p -= 1000;
      if (d > 1000) d -= 1000;
    }
    // The clamp keeps the level in the range of the 16-bit value, without which the conversion
    // below would be undefined.
    level = std::clamp(level + p + d, 0.0, 65535.0);
    const uint16_t n = uint16_t(level);
    // Nothing is sent when the whole number is unchanged. The level keeps its fraction, so small
    // corrections still add up over several passes.
    if (n == value) {
      inst_sleep_ms(100);
      adjustments = 0;
      continue;
    }
    value = n;
    int e = can_write_ndw_llcLevel(si, n, 1);
    if (e) tb_printf_ts("%s: Error setting NDW: %s\n", kThreadFunc, tb_err_name(e));
    else if ((e = ac_llc_wait(si))) tb_printf_ts("%s: Error waiting for LLC: %s\n", kThreadFunc, tb_err_name(e));
    if (e) {
      if (e == ERR_LOST_FRAME && skip == 0) skip = 1;
      if (++failures >= kMaxFailures) return e;
      continue;
    }
    // The next two frames are taken but not measured, which keeps frames from around the wheel's
    // move out of the error.
    skip = 2;
  }
  return 0;
}

void thread_func(Snapshot s) {
  fbmat fb;
  // Done before any branch, because the buffer is freed on every path below.
  dm_init_fbmat(&fb);
  fb.elem_size = s.elem_size;
  fb.elem_res = s.elem_res;
  int result = 0;
  bool stoppable = false;
  {
    std::lock_guard<std::mutex> g(agc().lock);
    stoppable = agc().event;
  }
  // Without the stop event (no switch-on made it, or the switch-off closed it) the gain control
  // does not run.
  if (!stoppable) {
    tb_printf_ts("%s: can_agc_stop_event = NULL\n", kThreadFunc);
    result = ERR_INTERNAL_TB;
  } else if (int e = dm_resize_fbmat(&fb, &s.window, 1, 0)) {
    tb_printf_ts("%s: Error allocating frame buffer: %s\n", kThreadFunc, tb_err_name(e));
    result = e;
  } else {
    // One bin for each possible value: 12 bits give 4096 bins. A resolution outside 1 to 16 falls
    // back to the pixel size, 8 bits for one byte and 16 otherwise.
    const int bits = s.elem_res > 0 && s.elem_res <= 16 ? s.elem_res : (s.elem_size == 1 ? 8 : 16);
    std::vector<uint32_t> hist(size_t(1) << bits);
    result = thread_body(s, &fb, hist);
  }
  dm_free_fbmat(&fb);
  Agc& a = agc();
  std::lock_guard<std::mutex> g(a.lock);
  // After an error no mode counts as active, so a later holdoff remembers 0 and does not bring the
  // failed control back.
  if (result) a.active = 0;
  a.exit_code = result;
  a.ended = true;
  // Wakes can_agc_stop_thread, which may be waiting for the end.
  a.changed.notify_all();
}

// The ND-wheel level read back into the mode's level after the thread stopped.
int store_wheel_level(sysInfo* si) {
  uint16_t v = 0;
  const int e = can_read_ndw_llcLevel(si, &v, 1);
  if (!e) inst_current_camera(si)->light_level = v;
  return e;
}

// The ND wheel's stop, signalled by its status message: up to 300 waits of 10 ms, draining the
// CAN queues after each; without the event, a fixed pause.
int wait_ndw(sysInfo* si) {
  // Without the event there is nothing to wait on. With it the waits add up to about 3 s before
  // ERR_HW_FAIL.
  if (!can_ndw_event_exists()) {
    inst_sleep_ms(1300);
    return 0;
  }
  for (int k = 0; k < 300; ++k) {
    if (can_ndw_event_wait(10)) return 0;
    can_process_msg_queues(si);
  }
  return ERR_HW_FAIL;
}

// The align/view switch's saved light: the ND-wheel level in view and the gain-control mode.
uint16_t g_saved_ndw = 0;
// 0 means no mode was active when view was left, so the return to view restores only the level.
int32_t g_saved_agc = 0;

}  // namespace can_agc_local

bool can_agc_applicable(const sysInfo* si) {
  return si && si->board_type == kBoardCan &&
         u_one_of(si->system_type, {kSystemRqiCan, kSystemOrvaneCan, kSystemOtherCan26, kSystemKvlCan,
                              kSystemRqiMsCan, kSystemHlfCan}) &&
         si->useFocusNdw == 1;
}

int can_agc_init() {
  can_agc_local::Agc& a = can_agc_local::agc();
  std::lock_guard<std::mutex> g(a.lock);
  // A repeated call changes nothing, so it can't wipe the modes of a thread already running.
  if (a.event) return 0;
  a.event = true;
  a.stop = false;
  a.active = a.remembered = a.holdoffs = 0;
  a.user_override = 0;
  return 0;
}

int can_agc_close() {
  can_agc_local::Agc& a = can_agc_local::agc();
  if (can_agc_is_running())
    if (int e = can_agc_stop_thread()) return e;
  std::lock_guard<std::mutex> g(a.lock);
  // Reached only once the thread has stopped; after a failed stop the event stays and the close
  // can be tried again.
  a.event = false;
  return 0;
}

int can_agc_start_thread(sysInfo* si) {
  can_agc_local::Agc& a = can_agc_local::agc();
  std::unique_lock<std::mutex> g(a.lock);
  // A thread that outlived its stop is still owned: it is waited for once it has ended, and no
  // second one runs beside it.
  if (a.thread.joinable()) {
    if (!a.ended) {
      tb_printf_ts("%s: Failed to create AGC thread\n", "can_agc_start_thread");
      return ERR_INTERNAL_TB;
    }
    // Joining with the lock held can't block for good here: the thread set ended under this lock
    // and does not take it again.
    a.thread.join();
  }
  // The flags are reset before the thread exists, and the lock is kept until it is created, so its
  // own results can't be overwritten.
  a.stop = false;
  a.ended = false;
  a.exit_code = 0;
  try {
    // The snapshot is taken on the caller's thread, before the new one starts.
    a.thread = std::thread(can_agc_local::thread_func, can_agc_local::snapshot(si));
  } catch (const std::system_error&) {
    tb_printf_ts("%s: Failed to create AGC thread\n", "can_agc_start_thread");
    return ERR_INTERNAL_TB;
  }
  return 0;
}

int can_agc_stop_thread() {
  can_agc_local::Agc& a = can_agc_local::agc();
  std::unique_lock<std::mutex> g(a.lock);
  if (!a.thread.joinable()) return 0;
  a.stop = true;
  // The wait gives up the lock while it sleeps, so the thread can see the request and report its
  // end. After a timeout the thread stays owned and the request stays set.
  if (!a.changed.wait_for(g, std::chrono::milliseconds(can_agc_local::kStopWaitMs), [&] { return a.ended; })) {
    tb_printf_ts("%s: failed to stop thread within %g sec\n", "can_agc_stop_thread", can_agc_local::kStopWaitMs / 1000.0);
    return ERR_INTERNAL_TB;
  }
  // Moving the thread out makes can_agc_is_running answer false before the lock is released for
  // the join.
  std::thread t = std::move(a.thread);
  g.unlock();
  t.join();
  return 0;
}

// True for as long as a thread is owned, which includes one that has ended by itself and has not
// been joined yet.
bool can_agc_is_running() {
  std::lock_guard<std::mutex> g(can_agc_local::agc().lock);
  return can_agc_local::agc().thread.joinable();
}

int32_t can_agc_mode() {
  std::lock_guard<std::mutex> g(can_agc_local::agc().lock);
  return can_agc_local::agc().active;
}

// Reads 0 while a thread runs; the code of an ended one stays readable until the next start.
int can_agc_exit_code() {
  std::lock_guard<std::mutex> g(can_agc_local::agc().lock);
  return can_agc_local::agc().ended ? can_agc_local::agc().exit_code : 0;
}

int can_agc_start(sysInfo* si, int32_t mode) {
  if (!can_agc_applicable(si)) {
    tb_printf_ts("%s: CAN AGC is not applicable\n", "can_agc_start");
    return 0;
  }
  can_agc_local::Agc& a = can_agc_local::agc();
  if (a.user_override) return 0;
  if (mode == 0) return ERR_INVALID_PARAM;
  uint8_t av = 255;
  if (int e = can_get_av_mode(si, &av)) return e;
  if (av == 1) return 0;
  // Remembered even when the thread can't start now, so that can_agc_holdoff can start it once
  // live video runs and no hold is left.
  a.remembered = mode;
  if (a.holdoffs == 0 && si->acqRunning == 1) {
    // A thread already serving a mode makes way for the new one rather than run beside it.
    if (can_agc_is_running())
      if (int e = can_agc_stop_thread()) return e;
    {
      std::lock_guard<std::mutex> g(a.lock);
      // Set before the thread starts: a thread that fails at once clears the mode, and setting it
      // afterwards would undo that.
      a.active = mode;
    }
    return can_agc_start_thread(si);
  }
  return 0;
}

int can_agc_stop(sysInfo* si) {
  if (!can_agc_applicable(si)) return 0;
  can_agc_local::Agc& a = can_agc_local::agc();
  // Only a running thread is stopped and forgotten: one held off (live video stopped for a grab)
  // comes back with live video.
  if (!can_agc_is_running()) return 0;
  if (int e = can_agc_stop_thread()) return e;
  {
    std::lock_guard<std::mutex> g(a.lock);
    a.active = 0;
  }
  a.remembered = a.holdoffs = 0;
  // The gain control moved the wheel without updating the record, so the level it reached is read
  // back.
  return can_agc_local::store_wheel_level(si);
}

int can_agc_user_override(sysInfo* si, int8_t on) {
  if (!can_agc_applicable(si)) return 0;
  can_agc_local::Agc& a = can_agc_local::agc();
  a.user_override = on;
  if (on == 1) return can_agc_stop(si);
  // Holds are not counted during an override, so the count starts afresh when it is lifted.
  a.holdoffs = 0;
  return 0;
}

// Holds nest: after two holds the first release only lowers the count to 1, and the second reaches
// 0 and restarts the remembered mode if live video is running. A release with no hold outstanding
// leaves the count at 0 but may still start that mode.
int can_agc_holdoff(sysInfo* si, int8_t hold) {
  if (!can_agc_applicable(si)) return 0;
  can_agc_local::Agc& a = can_agc_local::agc();
  if (a.user_override) return 0;
  if (hold) {
    ++a.holdoffs;
    if (can_agc_is_running()) {
      if (int e = can_agc_stop_thread()) return e;
      std::lock_guard<std::mutex> g(a.lock);
      a.remembered = a.active;
      a.active = 0;
    }
  } else if (a.holdoffs > 0) {
    --a.holdoffs;
  }
  if (a.holdoffs == 0 && !can_agc_is_running() && a.remembered != 0 && si->acqRunning == 1) {
    {
      std::lock_guard<std::mutex> g(a.lock);
      a.active = a.remembered;
    }
    return can_agc_start_thread(si);
  }
  return 0;
}

// Answers 1 for align, 0 for view and 255 when the position is not known; boards other than the
// CAN one answer 0.
int can_get_av_mode(sysInfo* si, uint8_t* mode) {
  *mode = 255;
  if (!si || si->board_type != kBoardCan) return *mode = 0, 0;
  const int t = si->system_type;
  if (u_one_of(t, {23, 25, 30, 32, 33})) {
    *mode = si->primaryCameraActive ? 0 : 1;
    return 0;
  }
  if (t == 26 && si->auxMotorAvail) {
    uint8_t position = 0;
    const int e = can_read_dmd_motor2_position(si, CAN_NODE_ID_AUX_MOTOR, &position);
    // The auxiliary motor is read through the general motor call, so that call's error is turned
    // into the motor's own.
    if (e) return e == ERR_CAN_SDO_DMD_ERROR ? ERR_CAN_SDO_AUX_MOTOR_ERROR : e;
    *mode = position == 1 ? 1 : position == 2 ? 0 : 255;
  }
  return 0;
}

int can_set_av_mode(sysInfo* si, int mode) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (mode != 0 && mode != 1) return ERR_INVALID_PARAM;
  if (si->board_type != kBoardCan || !inst_can_select_align_view(si)) return 0;
  uint8_t now = 255;
  if (int e = can_get_av_mode(si, &now)) return e;
  if (now == mode) return 0;
  // Read before the switch, so that what is saved is the mode that was active in view.
  const int32_t state = can_agc_mode();
  if (int e = si->system_type == kSystemOtherCan26 ? can_aux_motor_set_av(si, mode)
                                                   : pl_set_av_camera_mode(si, mode))
    return e;
  if (si->useFocusNdw != 1) return 0;
  if (now == 0) {
    if (int e = can_read_ndw_llcLevel(si, &can_agc_local::g_saved_ndw, 1)) return e;
    const int e = ac_llc_set_level_pct(si, inst_current_llc(si)->alignModePct, 1);
    // Saved only once the align light is set, so a failure there keeps the earlier saved mode.
    if (!e) can_agc_local::g_saved_agc = state;
    return e;
  }
  // The level comes back first, so a gain control started next begins from the wheel position that
  // view had.
  if (int e = ac_llc_set_level(si, can_agc_local::g_saved_ndw)) return e;
  return can_agc_local::g_saved_agc ? ac_llc_mode(si, can_agc_local::g_saved_agc) : 0;
}

// Fills the light-level and bridge tables with these functions, so other code can call them
// without depending on this module. The small lambdas only adapt argument types.
void can_agc_attach() {
  llc_can_ops.write_ndw = can_write_ndw_llcLevel;
  llc_can_ops.read_ndw = can_read_ndw_llcLevel;
  llc_can_ops.write_led = can_write_llc;
  llc_can_ops.read_led = can_read_llc;
  llc_can_ops.wait_ndw = can_agc_local::wait_ndw;
  llc_can_ops.agc_applicable = can_agc_applicable;
  llc_can_ops.agc_start = can_agc_start;
  llc_can_ops.agc_stop = can_agc_stop;
  llc_can_ops.agc_state = can_agc_get_state;
  llc_can_ops.agc_holdoff = [](sysInfo* si, int on) { return can_agc_holdoff(si, int8_t(on)); };
  llc_can_ops.ramp_start = can_start_ramp;
  llc_can_ops.ramp_abort = can_ramp_abort;
  llc_can_ops.ramp_wait_idle = can_wait_ramp_idle;
  can_agc_hooks = canAgcHooks{can_agc_applicable, can_agc_init,
                              [](sysInfo* si, int on) { return can_agc_holdoff(si, int8_t(on)); }, can_agc_stop,
                              can_agc_shutdown};
  can_agc_running = can_agc_is_running;
  // The byte is widened to the reader's 32-bit result, which is written even when an error is
  // returned.
  inst_set_av_mode_readers(&uz_av_mode, [](sysInfo* si, int32_t* mode) {
    uint8_t m = 255;
    const int e = can_get_av_mode(si, &m);
    *mode = m;
    return e;
  });
  inst_set_can_rs_mode_reader([](sysInfo* si, int32_t* mode) {
    uint8_t m = 255;
    const int e = can_get_rs_mode(si, &m);
    *mode = m;
    return e;
  });
}
