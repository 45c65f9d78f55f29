// The Peralux instrument's light level through a motorised attenuator on a serial line, the
// DD100MC or the DD100MC_B controller (the record's light-level device 1 or 2; 0 none, 3 the Tarn
// board's own DAC). The port's handle is kept in the record's handle table.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

constexpr int kSiLlcPort = 2;
inline uint64_t* si_llc_port(sysInfo* si) { return &si->handles[kSiLlcPort]; }

// Opens and homes the device and sets the lowest level of the light-level range.
int peraluxInitLLC(sysInfo* si);
// Sends the level; the Tarn board's hardware must be open (256 from its layer otherwise).
int peraluxSetLLC(sysInfo* si, int32_t level);

int dd100mc_open(sysInfo* si);
int dd100mc_close(sysInfo* si);
int dd100mc_send(sysInfo* si, const char* text);
int dd100mc_reply(sysInfo* si, const char* command, int32_t* value);
int dd100mc_home(sysInfo* si);
int dd100mcb_open(sysInfo* si);
int dd100mcb_close(sysInfo* si);
int dd100mcb_send(sysInfo* si, const char* text);
// *value is left alone when the reply carries none.
int dd100mcb_reply(sysInfo* si, const char* command, int32_t* value);
int dd100mcb_home(sysInfo* si);
