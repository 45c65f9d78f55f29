#include "instrument/can/can_sleep_mode.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/timer.h"
#include "instrument/acq_manager.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_nodes.h"
#include "instrument/can/can_registers.h"
#include "instrument/can/can_wave_monitor.h"
#include "instrument/inst_dispatch.h"

double can_sleep_time_scale = 1.0;
canAgcHooks can_agc_hooks{};

namespace {

using Clock = std::chrono::steady_clock;

// The thread's events, one lock for all of them. `exists` follows the thread's lifetime: the
// events are there from its start until it ends.
struct Sleep {
  std::mutex lock;
  std::condition_variable changed;
  bool exists = false;
  bool exit = false, reset = false, wakeup = true, asleep = false, expired = false;
  sysInfo* record = nullptr;  // the instrument the thread watches
  std::thread thread;
};
Sleep& sl() {
  static Sleep s;
  return s;
}

int holdoff(sysInfo* si, int on) { return can_agc_hooks.holdoff ? can_agc_hooks.holdoff(si, on) : 0; }

void sleep_thread(double timeout_s) {
  Sleep& s = sl();
  std::unique_lock<std::mutex> g(s.lock);
  while (!s.exit) {
    // Idle: the timer runs until activity restarts it or it expires.
    s.expired = false;
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(timeout_s * can_sleep_time_scale));
    s.changed.wait_until(g, due, [&] { return s.exit || s.reset; });
    if (s.exit) break;
    if (s.reset) {
      s.reset = false;
      continue;
    }
    s.expired = true;
    s.asleep = false;
    // Expired: ask the user interface every second until it puts the instrument to sleep.
    while (!s.exit && !s.asleep) {
      g.unlock();
      can_post_sleep_request();
      g.lock();
      s.changed.wait_for(g, std::chrono::duration<double>(1.0 * can_sleep_time_scale),
                         [&] { return s.exit || s.asleep; });
    }
    if (s.exit) break;
    // Asleep: the wake-up was cleared as the instrument went to sleep (not here, where an answer
    // given before this thread took the lock again would be lost and the instrument stay asleep).
    s.changed.wait(g, [&] { return s.exit || s.wakeup; });
    s.wakeup = false;
    s.asleep = false;
  }
  s.expired = false;
}

void activity() { can_reset_sleep_timer(); }

}  // namespace

bool inst_has_sleep_mode(const sysInfo* si) { return inst_is_rqi_can(si) && si->sleepTimeout != 0; }

int can_start_sleep_mode(sysInfo* si) {
  Sleep& s = sl();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.thread.joinable()) return 0;
  s.exists = true;
  s.record = si;
  s.exit = s.reset = s.asleep = s.expired = false;
  s.wakeup = true;
  try {
    s.thread = std::thread(sleep_thread, double(si->sleepTimeout));
  } catch (...) {
    s.exists = false;
    tb_printf("Failed to start Sleep Mode thread\n");
    return ERR_NO_MEM;
  }
  can_sdo_activity = activity;
  return 0;
}

bool can_stop_sleep_mode() {
  Sleep& s = sl();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.thread.joinable()) return false;
    s.exit = true;
  }
  s.changed.notify_all();
  // The thread only waits on these events, so it ends at once; it is joined, never left behind.
  s.thread.join();
  std::lock_guard<std::mutex> g(s.lock);
  s.exists = false;
  s.asleep = false;
  can_sdo_activity = nullptr;
  return true;
}

void can_reset_sleep_timer() {
  Sleep& s = sl();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.exists) return;
    s.reset = true;
  }
  s.changed.notify_all();
}

sysInfo* can_sleep_mode_pending() {
  std::lock_guard<std::mutex> g(sl().lock);
  return sl().exists && sl().expired && !sl().asleep ? sl().record : nullptr;
}

sysInfo* can_sleep_mode_record() {
  std::lock_guard<std::mutex> g(sl().lock);
  return sl().exists ? sl().record : nullptr;
}

bool can_is_asleep() {
  std::lock_guard<std::mutex> g(sl().lock);
  return sl().exists && sl().asleep;
}

int can_enter_sleep_mode(sysInfo* si) {
  const char* op = "can_enter_sleep_mode";
  int err = holdoff(si, 1);
  if (err) {
    tb_printf_ts("%s: can_agc_holdoff failed: %s\n", op, tb_err_name(err));
    return err;
  }
  pl_set_display_mode(1);
  const bool wm = sys_type_is_wm_system(si);
  if ((err = can_enable_dd(si, 0))) {
    tb_printf_ts("%s: can_enable_dd failed: %s\n", op, tb_err_name(err));
  } else if (wm && (err = can_wm_set_laser(si, 0, true))) {
    tb_printf_ts("%s: wm_set_laser_with_wait failed: %s\n", op, tb_err_name(err));
  }
  if (err) {
    // The instrument stays awake: everything taken back.
    if (wm) (void)can_wm_set_laser(si, 1, false);
    (void)can_enable_dd(si, 1);
    pl_set_display_mode(4);
    (void)holdoff(si, 0);
    return err;
  }
  {
    std::lock_guard<std::mutex> g(sl().lock);
    sl().asleep = true;
    sl().wakeup = false;
  }
  sl().changed.notify_all();
  tb_printf("Begin sleep mode\n");
  return 0;
}

int can_exit_sleep_mode(sysInfo* si) {
  const char* op = "can_exit_sleep_mode";
  if (!can_is_asleep()) return 0;
  if (sys_type_is_wm_system(si))
    if (int err = can_wm_set_laser(si, 1, true))
      tb_printf_ts("%s: wm_set_laser_with_wait failed: %s\n", op, tb_err_name(err));
  if (int err = can_enable_dd(si, 1)) tb_printf_ts("%s: can_enable_dd failed: %s\n", op, tb_err_name(err));
  pl_set_display_mode(4);
  const int err = holdoff(si, 0);
  if (err) tb_printf_ts("%s: can_agc_holdoff failed: %s\n", op, tb_err_name(err));
  {
    std::lock_guard<std::mutex> g(sl().lock);
    sl().wakeup = true;
  }
  sl().changed.notify_all();
  if (!err) tb_printf("End sleep mode\n");
  return err;
}
