// The serial line of the Nova stage controller: two-letter command lines with a checksum
// character, acknowledged by ACK or NAK, replies that start with the command's code, and the
// controller's own lines (position reports, function keys, emergency stop, needs reset) that may
// arrive at any time. The communication operations open, close and flush the port.
#pragma once
#include <cstddef>
#include <cstdint>

#include "instrument/motion/motion.h"

constexpr int kNovaLineSize = 80;  // the reader's line buffer, terminator included
constexpr char kNovaAck = 0x06, kNovaNak = 0x15;
constexpr int kNovaSendTries = 5;

// What mc_nova_read_msg waits for.
enum : int { MC_NOVA_READ_ACK = 0, MC_NOVA_READ_REPLY = 1, MC_NOVA_READ_EVENT = 2 };

// The low 6 bits of the 8-bit sum of the text, plus 0x40.
char mc_nova_checksum(const char* text, size_t length);
// Sends the NUL-terminated command in cmd (room for two more bytes: the checksum and LF go behind
// it) and waits for its acknowledgement, sending again on a refusal up to five times in all.
int mc_nova_send_cmd(mcInfo* mc, char* cmd, int32_t* state);
// Reads lines into line (kNovaLineSize bytes) until one satisfies the mode: an acknowledgement,
// the reply whose two-letter code is `code`, or an event line whose code goes into `code` (3
// bytes). *length is the characters before the terminator (checksum included), -1 until a line is
// complete. A line too long for the buffer is read to its end and refused.
int mc_nova_read_msg(mcInfo* mc, char* line, int* length, int mode, char* code, int32_t* state);
// The symbolic name of a command code for log lines; "MC_INVALID_CMD" when it is none.
const char* mc_nova_cmd_name(const char* code);

int mc_close_comm_nova(sysInfo* si, mcInfo* mc);
int mc_open_comm_nova(sysInfo* si, const char* port, uint8_t startup, uint8_t clear_errors);
int mc_flush_comm_nova(int64_t handle);
