// The waveform generator on the GPIB bus: the GPIB access (open, identify, write, read, close,
// error numbers) and the table of fourteen generator operations, filled with the command set of
// the identified instrument or with stubs that answer ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/sys_info.h"

struct dynWaveGenFuncs {
  int (*apply)(sysInfo* si, int shape, float hz, float amplitude, float offset);
  int (*apply_user)(sysInfo* si, int number);
  int (*get_function)(sysInfo* si, int* shape, int* user);
  int (*get_frequency)(sysInfo* si, float* hz);
  int (*get_amplitude)(sysInfo* si, float* amplitude);
  int (*get_min_amplitude)(sysInfo* si, float* amplitude);
  int (*get_offset)(sysInfo* si, float* offset);
  int (*set_frequency)(sysInfo* si, float hz);
  int (*set_amplitude)(sysInfo* si, float amplitude);
  int (*set_offset)(sysInfo* si, float offset);
  int (*output_on)(sysInfo* si);
  int (*output_off)(sysInfo* si);
  int (*get_error)(sysInfo* si, int* code, char* text, size_t size);
  bool (*has_output_switch)(sysInfo* si);
};
extern dynWaveGenFuncs dwg_function_table;

// The library file to load (null: kGpibLibraryName), for the simulation; unbinds.
void gpib_set_library(const char* name_or_path);
void gpib_unbind_library();

int gpib_alloc_dev(sysInfo* si);
int gpib_err_to_errno(int32_t iberr);
int gpib_write(sysGpibDev* dev, const char* command);
int gpib_read(sysGpibDev* dev, char* buffer, size_t size);
int gpib_write_cmd(sysGpibDev* dev, const char* command, char* response, size_t size);
int gpib_open_wave_gen(sysInfo* si, int keep);
int gpib_close_wave_gen(sysInfo* si);
void dwg_reset_table(sysInfo* si);
void dwg_map_functions(sysInfo* si);

// The three command sets.
enum class dwgSet { k2416A, k33220A, k33120A };
void dwg_fill_table(dwgSet set);
