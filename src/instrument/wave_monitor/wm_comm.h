// The wave-monitor board's serial link: commands are text ended by a carriage return, answers
// come in four kinds (an acknowledge; so many bytes; so many bytes and an acknowledge; a 32-bit
// count of items, the items and a fixed part, and an acknowledge). ACK is 6, NAK 21; numbers in
// answers are little-endian. Every function answers an error number; the link is a port of the
// serial library (-1 while closed).
#pragma once
#include <cstdint>
#include <string>

#include "core/records.h"

struct sysInfo;

// The local time of the link's log lines.
std::string wm_time_stamp();

// The most items a counted answer may announce.
constexpr int32_t kWmMaxItems = 8192;

enum : int { WM_RESP_ACK = 1, WM_RESP_READ = 2, WM_RESP_READ_ACK = 3, WM_RESP_SIZE_READ_ACK = 4 };

// Opens the device at 115200 baud, no parity, no XON/XOFF (ERR_WM_COMM when a step fails).
int wm_comm_open_fd(int32_t* port, const char* device);
// Closes the port when one is given; the handle becomes -1.
int wm_comm_close(int32_t* port);
// Discards pending input.
int wm_flush_inp(int32_t* port);
// Sends the text and a carriage return; without a port nothing is sent and the answer is 0.
int wm_comm_write(int32_t* port, const char* command);
// Reads one answer of the kind into `answer` (resized; freed on failure): len data bytes (kinds 2
// and 3) or a count N (at most kWmMaxItems) and N x item + len bytes (kind 4, the count first).
// The first byte is awaited `timeout` seconds (10 when below 1), the others the port's own read
// time-out.
// ERR_INVALID_PARAM, ERR_WM_TIMEOUT, ERR_WM_NAK, ERR_WM_READ.
int wm_comm_read(int32_t* port, char_ary* answer, int32_t len, int32_t item, int kind, int32_t timeout);
// wm_comm_write, then wm_comm_read.
int wm_comm_write_rd(int32_t* port, const char* command, char_ary* answer, int32_t len, int32_t item, int kind,
                     int32_t timeout);
// A command answered by an acknowledge only.
int wm_command_ack(int32_t* port, const char* command);
// The record's link opened afresh on its device (wmComm): ERR_WM_COMM as wm_comm_open_fd.
int wm_comm_open(sysInfo* si);
