// The FTP gauge's temperature controller on its serial port: opening and closing the port,
// setting the controller up, and the framed select (write a parameter, wait for the
// acknowledgement) and poll (ask for a parameter, check the answer's block check character).
#pragma once
#include <cstdint>

enum { kTempSelect = 1, kTempPoll = 2 };
constexpr int kTempTextMax = 256;

int temp_comm_open(int32_t* port, const char* device);
int temp_comm_close(int32_t* port);
// Sends msg (len bytes) as a select or a poll and reads the answer; a poll's value text (after
// the parameter code) replaces msg, which holds kTempTextMax bytes.
int temp_comm_write(int32_t port, char* msg, int len, int type);
int temp_comm_read(int32_t port, char* text, int type);
int temp_reading(int32_t port, double* celsius);
int temp_init_sensor(int32_t port);
