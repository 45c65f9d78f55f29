// The phase autofocus of interferometers: the focus is found by climbing the fringe modulation of
// phase-shifted frame sets, and the part is levelled from the plane of its measured phase map, or,
// while the tilt fringes are too dense to measure by phase, from their frequency along rows and
// columns of one frame and a small search of tilt positions around the stage's.
//
// Units: focus positions, steps and limits in microinches; tilts in degrees; contrast in percent
// of full scale; lateral resolution in metres per pixel; delays in milliseconds. Every position
// handed in and out is relative to where the stage stood when the autofocus began. All answer 0
// or an error number.
#pragma once
#include <cstdint>

#include "core/records.h"

struct sysInfo;
struct acParms;
struct mcInfo;

// The diagnostic level of one autofocus, handed down to every step it runs: 0 silent; 1 and above
// the BEGIN/END lines, parameters and progress lines (to the log); 2 and above the higher-
// resolution grab leaves the overlay and the grabber to the caller; 3 and above a pause and an
// overlay clear follow the fringe-frequency measurement.
struct afContext {
  int32_t debug_level = 0;
};

// The measuring kernels of the analysis side, installed by the program (and by tests that measure):
// the phase of a frame set (the maps over the buffer's stored window); the profile with the
// strongest dominant fringe (each about its mean, its peak at or above fraction x its points
// cycles, 0 and -1 when no peak's share of the mean power reaches ratio; profiles too short for a
// spectrum skipped), with its cycles per point, index and peak power; and count evenly spaced
// row (direction 0) or column profiles of bucket 0 over a window, one point per pixel, saturated
// points no data. Unset: ERR_NOT_IMPLEMENTED.
using afPhaseFn = int (*)(const fbmat* fb, datamat* phase, datamat* mod, int32_t min_mod, int phase_res);
using afStrongestFringeFn = int (*)(const slice* profiles, int count, double fraction, double ratio,
                                    double* cycles_per_point, int* index, double* peak_power);
using afGridSlicesFn = int (*)(const fbmat* fb, const windowInfo* window, int count, int direction, slice* profiles);
void af_set_phase_kernels(afPhaseFn phase, afStrongestFringeFn strongest_fringe, afGridSlicesFn grid_slices);

// Mean fringe modulation of the frame set in percent of full scale, over pixels none of whose
// four frames (0, 2, 4, 6 of ten or more, else 0..3) is saturated and whose |d1| + |d2| reaches
// threshold, on a grid of step 1..4 by the window's area; *count is the valid sampled pixels x
// step^2. ERR_PARAM_OUT_OF_RANGE for fewer than 4 frames, ERR_BAD_PARAM for elem_res below 1.
[[nodiscard]] int af_contrast(const afContext& cx, const fbmat* fb, int32_t threshold, double* contrast,
                              int32_t* count);

// Zig-zag walk of the focus outward from *focus (start + s, - s, + 2s, - 2s ...; s = depth / 2)
// until the contrast shows a lobe, then along the slope of the contrast to half of min_contrast;
// with max_adjust of 800 uin or more the first move is the fringe-contrast focus scan.
[[nodiscard]] int af_coarse_focus_lobes(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window,
                                        fbmat* fb, double depth, double max_adjust, double min_contrast,
                                        int32_t delay, double* focus, double* contrast, int32_t* count);

// The form of mc_adjust_focus: a relative move of one axis.
using afMoveFn = int (*)(mcInfo* mc, double delta);
// Hill climb of one axis in steps of step / 2 until the contrast is good (>= min_contrast with
// min_mod_count pixels) or stops rising by more than 2 points; *contrast below 0 means the frames
// are still to be judged. More than 10 moves, or a target beyond max_adjust: ERR_AUTO_FOCUS_FAILED
// for axis 'Z', ERR_AUTO_TILT_FAILED for any other.
[[nodiscard]] int af_adjust_axis(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb,
                                 char axis, afMoveFn move, double step, double max_adjust, double min_contrast,
                                 int32_t delay, double* position, double* contrast, int32_t* count, bool* moved);

// One tilt measurement from the phase of the frame set and its correction in one move: the plane
// of the connected phase map (lateral resolution in phase counts) gives the roll and pitch errors;
// the offsets are left on the part in the last pass only.
[[nodiscard]] int af_remove_tilt(const afContext& cx, sysInfo* si, fbmat* fb, int phase_res, double lat_res_z,
                                 int32_t threshold, double* roll, double* pitch, bool* adjusted, double max_adjust,
                                 bool last_pass, double roll_offset, double pitch_offset, double roll_tol,
                                 double pitch_tol, double roll_backlash, double pitch_backlash, int32_t delay);

// Up to four tilt positions about (*roll, *pitch) by the magnitudes; ends at the first good one,
// else at the one of the best contrast (the last of equals).
[[nodiscard]] int af_adjust_tilt_mag(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window,
                                     fbmat* fb, double roll_mag, double pitch_mag, double min_contrast,
                                     double* roll, double* pitch, double max_adjust, double* contrast,
                                     int32_t* count, int32_t delay);

// Tilt magnitudes (degrees) from the strongest fringe frequency along six rows and six columns of
// the first frame: atan(fringes per pixel x wavelength / 2 / lateral_res).
[[nodiscard]] int af_calc_tilt_fb(const afContext& cx, const fbmat* fb, double wavelength, double lateral_res,
                                  double* roll_mag, double* pitch_mag);
// count evenly spaced rows (or columns) of bucket 0 across window, saturated points no data.
[[nodiscard]] int af_get_fb_slices(const fbmat* fb, const windowInfo* window, int count, bool vertical,
                                   slice* slices);
// The strongest fringe frequency of the profiles in cycles per pixel (0 without a peak).
[[nodiscard]] int af_calc_tilt_slices(const afContext& cx, const slice* slices, int count, double* fringes_per_pixel);

// Whether one frame can be grabbed at a finer resolution than the acquisition's, and by what factor.
bool af_higher_res_possible(const sysInfo* si, int32_t* scale);
// One frame at that resolution over the (already scaled) window; the camera mode, sampling and
// light level are given back on every exit.
[[nodiscard]] int af_higher_res_grab(const afContext& cx, sysInfo* si, const windowInfo* window, fbmat* fb);

// The whole autofocus: a coarse zig-zag and a hill climb of the focus, the tilt reduced by the
// fringe frequency while the fringes are too weak to measure by phase, then measured and corrected
// `passes` times (at least once), and a last climb and offset of the focus. A focus or tilt failure
// (ERR_AUTO_FOCUS_FAILED, ERR_AUTO_TILT_FAILED) puts the stage back where it began.
[[nodiscard]] int af_phase_auto_focus_and_tilt(
    sysInfo* si, const windowInfo* window, const acParms* parms, fbmat* fb, int phase_res, double lat_res,
    double lat_res_z, bool focus, double focus_depth, double focus_max_adj, double focus_offs, double focus_min_contr,
    bool tilt, double spare, int32_t passes, double max_adj, double tilt_min_contr, double roll_offs,
    double pitch_offs, double roll_tol, double pitch_tol, double roll_backlash, double pitch_backlash,
    int32_t motion_delay, int32_t debug_level);
