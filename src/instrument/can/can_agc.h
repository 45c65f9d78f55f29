// The gain control of the CAN interferometers that set their light with the ND wheel: a thread
// takes frame after frame while live video runs, measures the brightness of the 100 brightest
// pixels and turns the wheel until it matches the target of the light-level mode. Starts, stops,
// nested hold-offs and the user's override are process-wide; the thread reads its own copy of
// the record's values it needs.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// Board 8, system 23, 25, 26, 30, 32 or 33, with the focus and ND-wheel node in use.
bool can_agc_applicable(const sysInfo* si);
int can_agc_init();
// Stops a running thread (its error is answered and the stop event kept), then closes the event.
int can_agc_close();
inline void can_agc_shutdown() { (void)can_agc_close(); }
int can_agc_start(sysInfo* si, int32_t mode);
int can_agc_start_thread(sysInfo* si);
// Asks the thread to end and waits up to 5 s; a thread that does not end in time is reported,
// stays owned and is waited for at the next stop.
int can_agc_stop_thread();
int can_agc_stop(sysInfo* si);
int can_agc_user_override(sysInfo* si, int8_t on);
int can_agc_holdoff(sysInfo* si, int8_t hold);
// True while the thread's handle is held (also after the thread gave up by itself).
bool can_agc_is_running();
int32_t can_agc_mode();
inline int32_t can_agc_get_state(const sysInfo*) { return can_agc_mode(); }
// The thread's end: its error number, 0 while it runs or when it ended on request.
int can_agc_exit_code();

// The align/view position of the CAN interferometers (1 align, 0 view, 255 not known) and the
// switch between them, which carries the light level and the gain control across.
int can_get_av_mode(sysInfo* si, uint8_t* mode);
int can_set_av_mode(sysInfo* si, int mode);

// Installs the gain control where the light-level control, the sleep mode and the ND wheel's
// writes reach it.
void can_agc_attach();
