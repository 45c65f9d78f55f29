// The camera pedestal: each pixel's dark level, averaged over many frames, for one acquisition
// mode configuration (slot, subsampling, frame size, rate) in the file "cp_<slot>_<sub>_<w>x<h>_<rate>.dat"
// of the configuration directory. The data file's block holds per pixel the sum of intens_avg_cnt
// dark frames; the pedestal is that sum over the count, kept process-wide while the file is
// unchanged and matches the mode. A failed load leaves no pedestal, never a stale one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"

constexpr size_t kCpPathBytes = 261;  // a path of at most 260 characters and its zero

// name "cp_%d_%d_%dx%d_%d.dat" (slot, subsampling, width and height after it, the rate rounded),
// the configuration directory, and the path; each kCpPathBytes (any may be null).
// ERR_PARAM_OUT_OF_RANGE without a camera size, ERR_INVALID_PARAM without a directory or when the
// path would not fit.
int gen_cam_ped_filename(char* name, char* dir, char* path, const sysInfo* si);
// Loads (or keeps) the pedestal of the current acquisition mode.
int cp_set_sys_ped(const sysInfo* si);
// 1 while the pedestal matches the current mode.
void cp_is_mat_valid(int8_t* valid);
// Takes a pedestal computed elsewhere; the file it came from, if any, is not forgotten.
int cp_set_ped_mat(const floatmat* m);
// Forgets which file the pedestal came from: the next cp_set_sys_ped reads the file again.
void cp_forget_ped_file();
// A view of the pedestal (owned here, valid until the next load or set); the file is forgotten,
// so the next cp_set_sys_ped reads it again.
void cp_get_ped_mat(floatmat* out);
int cp_get_sys_ped_mat(const sysInfo* si, floatmat* out);
// out = sum / count per pixel, its window the data's. ERR_PARAM_OUT_OF_RANGE for a count below 1.
int cp_scale_ped(const datamat* data, int32_t count, floatmat* out);
// Releases the pedestal (at shut-down and in tests).
void cp_free_ped();
