// Setting the light level from the frames themselves. The static control bisects the level on
// single frames until the brightest counted pixel (after a tolerated number of the brightest is
// set aside) lies between the target and 98 % of full scale; the ramp-saturation control lowers
// the level in fixed steps until no frame of a whole ramp is saturated beyond a tolerance; the
// phase control bisects on sets of phase-shifted buckets, judging brightness, fringe modulation
// and saturation. All work on the light level in percent of the current light-level mode and leave
// the instrument at the last level they set.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acquisition_context.h"

// ---- static control ----

// acq_mode: frames may be taken in the acquisition mode (with live video running, the live mode is
// left for the acquisition mode for the call; without it the flag must be set). target: percent of
// full scale (above 96 means 96); n_bright: the brightest pixels not counted. ERR_AC_CANT_AGC when
// too bright at the lowest level it can reach; too dark at full light is no error.
int ag_static_agc(sysInfo* si, int8_t acq_mode, const mask* mk, double target, int32_t n_bright);
// With live video running and acq_mode set, live video takes the acquisition mode (*switched 1),
// its own slot and subsampling kept in *slot and *subsample for ag_static_restore.
int ag_static_setup(sysInfo* si, int8_t acq_mode, fbmat* fb, const mask* mk, int8_t* switched, int32_t* slot,
                    int32_t* subsample);
// One frame judged: *level the brightest value counted after n_bright are set aside, *direction
// +1 below lower, -1 above upper, else 0.
int ag_static_check(sysInfo* si, fbmat* fb, const mask* mk, const mask* bpix, int32_t n_bright, int32_t full,
                    int32_t upper, int32_t lower, int32_t* level, int32_t* direction);
void ag_static_restore(sysInfo* si, fbmat* fb, int8_t switched, int32_t* slot, int32_t* subsample);

// Runs the current ramp (types 0 and 17) and grabs all its frames, lowering the level by step
// percent (its sign ignored) and starting again whenever a frame holds more than n_sat saturated
// pixels, until a whole ramp passes. Polls for the user's input every two seconds of video (every
// frame when the camera is slower than half a frame per second): an abort gives
// ERR_TIDEBASE_ABORTED, any other input ends it at the present level. ERR_AC_CANT_AGC when
// saturated at 0 %; a third lost frame ends it with the loss.
int ag_ramp_sat_agc(sysInfo* si, const mask* mk, int32_t n_sat, float step);
// 0 when at most n_sat pixels of the frame buffer's window are saturated, else
// ERR_AC_OVER_SATURATION (with excess: how many beyond n_sat, all counted).
int check_sat(const fbmat* fb, uint32_t n_sat, int32_t* excess);

// ---- phase control and data quality ----

struct agQuality {
  int32_t avg, n_sat, avg_mod, max_mod, avg_mod_depth, n_mod_depth;
};

// Judgement bits of one sample.
constexpr int kAgOk = 1, kAgTooDark = 2, kAgTooBright = 4;

// Expects the context's frame buffer to hold a set grabbed at the current level; leaves the last
// level set and the frames of the last grab. ERR_AC_CANT_AGC when it cannot get out of too bright.
int ag_phase_agc(acContext* c, acParms* p, agQuality* q);
// The start buckets of the four-frame samples of n buckets at the interval (fringes per frame:
// 0.125 or 0.25, anything else unknown: the single start 0).
int ag_sample_plan(const sysInfo* si, int n, float interval, int* count, short_ary* starts, int8_t trace);
int ag_data_quality(const fbmat* fb, const acParms* p, int step, int start, float interval, agQuality* q);
int ag_data_quality_minmax(const fbmat* fb, const acParms* p, int step, agQuality* q);
int ag_quality_from_extremes(const acParms* p, const fbmat* fb, int step, const datamat* largest,
                             const datamat* smallest, agQuality* q);
int ag_judge_quality(const acParms* p, int target, int full, const agQuality* q);
