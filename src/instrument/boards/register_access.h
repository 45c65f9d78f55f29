// Register access of the instrument boards: reads and writes of a board's I/O registers through
// its kernel driver, one 12-byte request per access. The driver is a register-bus back end, a
// shared library the configuration names (rtio_set_bus_library); without one every unit fails to
// open. Each request is built on the caller's stack, so accesses from different threads do not
// share a buffer; a board's own registers still want one caller at a time.
#pragma once
#include <cstdint>

// The back end's library (a path, or a name the system's search finds); null or empty: none.
void rtio_set_bus_library(const char* name_or_path);

// Opens the driver's device of `unit` into *handle (-1 on failure: ERR_CANT_OPEN_FILE).
int rtio_open(int unit, int32_t* handle);
// Closes and sets *handle to -1; a handle of -1 gives ERR_INVALID_PARAM, a failure ERR_CANT_CLOSE_DEVICE.
int rtio_close(int32_t* handle);
// direction 1 writes *value, 0 reads into it; width 1, 2 or 4. ERR_INVALID_PARAM for a closed
// handle or another width (nothing sent), ERR_RTIO when the driver fails the request.
int rtio_in_out(int direction, int32_t handle, uint32_t offset, uint32_t* value, int width);
// A byte write sends the low 8 bits, a word write the low 16.
int rtio_out_byte(int32_t handle, uint32_t offset, uint32_t value);
int rtio_out_word(int32_t handle, uint32_t offset, uint32_t value);
int rtio_out_dword(int32_t handle, uint32_t offset, uint32_t value);
int rtio_in_byte(int32_t handle, uint32_t offset, uint8_t* value);
int rtio_in_word(int32_t handle, uint32_t offset, uint16_t* value);
int rtio_in_dword(int32_t handle, uint32_t offset, uint32_t* value);
