// Sleep mode of the RQI-family CAN interferometers: a thread measures the idle time, restarted by
// every register access, and when it runs out asks the user interface by instrument event 10 to
// put the instrument to sleep; entering and leaving sleep run on the caller's thread.
#pragma once
#include "core/sys_info.h"

bool inst_has_sleep_mode(const sysInfo* si);
// Starts the thread unless it runs; it reads its own copy of the idle time.
int can_start_sleep_mode(sysInfo* si);
// Asks the thread to end and waits until it has; false when none ran.
bool can_stop_sleep_mode();
void can_reset_sleep_timer();
// The record the thread was started with while its request for sleep is pending, else null.
sysInfo* can_sleep_mode_pending();
// The record the thread watches while it runs, asleep or not, else null.
sysInfo* can_sleep_mode_record();
bool can_is_asleep();
int can_enter_sleep_mode(sysInfo* si);
int can_exit_sleep_mode(sysInfo* si);

// Seconds of the idle timer per second of the configured time-out (tests shorten it).
extern double can_sleep_time_scale;

// What entering and leaving sleep mode ask of the gain control; none until it is installed.
struct canAgcHooks {
  bool (*applicable)(const sysInfo* si);
  int (*init)();
  int (*holdoff)(sysInfo* si, int on);
  int (*stop)(sysInfo* si);
  void (*shutdown)();
};
extern canAgcHooks can_agc_hooks;
