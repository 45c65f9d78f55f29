// The ED2 encoder module on an SEI bus (posInstrType 7), read through the bus's driver library,
// bound by name on the first open and kept loaded. The device text ends in the bus's number (0-9).
// The driver never opens a handle of its own: posInstrHandle stays -1, so the controller opens
// the bus at every initialisation. Each returns an error number.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// The driver library ("libSEIDrv32.so" beside the program by default; a path or a name).
void usded2_set_library(const char* name_or_path);

// Loads the library when needed and initialises the bus, after a reset when one is forced and the
// bus is up (mode 4 then, else 44); the bus is closed again on any failure.
int pi_usded2_open(sysInfo* si, uint8_t force_reset);
// Millimetres from the module's origin; kNoValue first (the value untouched when the library is
// not loaded).
int pi_usded2_pos(sysInfo* si, double* mm);
int pi_usded2_reset(sysInfo* si);
int pi_usded2_zero(sysInfo* si);
void pi_usded2_close(sysInfo* si);

int usded2_load_lib(sysInfo* si);
int usded2_unload_lib();
int usded2_lib_loaded();
