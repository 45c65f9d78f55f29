// The MicroLYNX stepper controller as the instrument's position instrument (kind 5): one stepper
// axis reached over a serial port with the controller's text command language. The functions
// open and close the port, identify the controller, hand the axis to the operator's joystick or
// take it back, home it, move it to an absolute position and read its position and status.
//
// Every operation returns an error number, 0 on success. Except where noted they refuse, in this
// order: no record (ERR_SYS_INFO_NOT_AVAIL), a position instrument of another kind
// (ERR_INVALID_PARAM), a closed port (ERR_NO_POSITION_INSTR). Failures are logged as
// "<operation>() error: <error name>".
//
// One command exchange drains the input, sends the command with a carriage return, waits
// kMicrolynxReplyWaitMs and collects what is waiting, dropping prompts and blanks at line starts.
// An answer that repeats the command (the controller's echo) is the text after it; a controller
// that does not echo is asked three times and the third reply is taken whole. Every failed serial
// transfer, and a reply longer than kMicrolynxReplyMax characters (the rest is read and dropped),
// fails the exchange with ERR_POS_INSTR_COMM.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/sys_info.h"

constexpr int32_t kMicrolynxKind = 5;
constexpr int kMicrolynxCommandMax = 126;  // command characters, the carriage return not counted
constexpr int kMicrolynxReplyMax = 127;    // reply and answer characters
constexpr int kMicrolynxReplyWaitMs = 100;

// Status bits of pi_microlynx_status; a bit is asked for when the mask holds it (the two motion
// bits are asked together).
enum : uint32_t {
  ML_MOVING = 1u << 0,
  ML_IDLE = 1u << 1,
  ML_IN_LIMIT = 1u << 2,
  ML_JOYSTICK = 1u << 3,
  ML_HOMED = 1u << 4,
  ML_AT_ZSTOP = 1u << 5,
  ML_ZSTOP_ENABLED = 1u << 6,
};

// A reply value: "true" 1 and "false" 0 (any case), anything else its leading integer (0 when it
// has none).
int32_t pi_microlynx_bool(const char* text);

// Opens the record's device at 9600 baud with XON/XOFF flow control; ERR_POS_INSTR_COMM for every
// failure (the cause is logged and the port closed again).
int pi_microlynx_open(sysInfo* si);
// Closes the port when open; the handle becomes -1.
int pi_microlynx_close(sysInfo* si);
// Host mode, the identification logged (title, revision, date), the joystick handed back; a moving
// axis is stopped first.
int pi_microlynx_init(sysInfo* si);
// One identification command ("TITLE", "REVISION", "DATE"): its answer into answer (size bytes).
int pi_microlynx_get_info(sysInfo* si, const char* command, char* answer, size_t size);
// The controller's start-up program.
int pi_microlynx_reset(sysInfo* si);
// Four escapes, then "LIM_SET".
int pi_microlynx_abort(sysInfo* si);
// The status bits the mask asks for (0 first).
int pi_microlynx_status(sysInfo* si, uint32_t* status, uint32_t mask);
// The axis position in controller units; ERR_MICROLYNX_NO_HOME before the axis is homed.
int pi_microlynx_pos(sysInfo* si, int32_t* position);
// Gives the axis to the joystick; ERR_MICROLYNX_JOY_DISABLED when the controller keeps it.
int pi_microlynx_joyon(sysInfo* si);
// Takes the axis from the joystick; ERR_MICROLYNX_JOY_ENABLED when it cannot.
int pi_microlynx_joyoff(sysInfo* si);
// Starts a search for home; ERR_POS_INSTR_COMM when four commands did not set the axis moving.
int pi_microlynx_home(sysInfo* si);
// Starts a move to the target; within the dead band nothing is sent. ERR_MICROLYNX_IN_ZSTOP for
// an upward move at the Z-stop limit, ERR_POS_INSTR_COMM when four commands did not start it.
int pi_microlynx_move(sysInfo* si, int32_t target);
