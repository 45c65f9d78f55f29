// The PMAC motion controller's operations. Host and controller program share numbered variables:
// the driver writes a request's variables (motor masks, distances, modes), asks the program to
// carry out an action through the handshake, and reads states, errors, positions and homing
// results back; only the aborts and the pendant's display are sent as online commands.
#pragma once
#include <cstdint>
#include <string>

#include "instrument/motion/motion.h"

// Fills the table slots and the communication table with the PMAC operations.
void mc_pmac_bind(mcDriverTable* table, mcCommTable* comm);

// The handshake: asks the program for an action (flag 1 or 0), waiting for it to finish when
// `wait` is set; ERR_MC_RECV_TIMEOUT when the program does not take it or finish in time.
int mc_pmac_run_action(mcInfo* mc, int action, int flag, bool wait, int timeout_ms);
int mc_pmac_wait_for_action(mcInfo* mc, int timeout_ms);
// The pendant's 80 characters (two lines of 40) for a label text.
std::string mc_pmac_format_label(const char* text);

// What the joystick and homing operations share with the rest of the driver.
int mc_stop_pmac(mcInfo* mc, int axis);
int mc_get_status_pmac(mcInfo* mc, int axis, int16_t* status);
int mc_get_error_pmac(mcInfo* mc, int axis, int16_t* error);
int mc_enable_joy_pmac(mcInfo* mc, int axis);
int mc_disable_joy_pmac(mcInfo* mc, int axis);
int mc_queue_joystick_pmac(mcInfo* mc, int axis, int request);
int mc_home_multiple_axes_pmac(mcInfo* mc, const uint16_t* axes, int count, uint32_t unused);
int mc_z_home_pmac(mcInfo* mc, uint32_t value);
int mc_find_home_pmac(mcInfo* mc, int axis);
// The joystick queue's enable and change masks (motor bits), for the tests.
void mc_pmac_joystick_queue(uint32_t* enable, uint32_t* change);
