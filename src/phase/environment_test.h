// The steps of the environment (vibration) test over a run of frames of a static pattern of
// vertical fringes: the fringe count of one frame, the fringe phase of every frame against time,
// the phases unwrapped and turned into heights, the well-modulated middle of a scan kept, a
// straight-line trend taken out, the amplitude spectrum of the trace, and the two text files.
//
// Frames are the buckets of an fbmat of 1- or 2-byte samples; its window is the strip analysed.
// Every frame is first reduced to its column sums (one int32 per window column: the column's
// samples added over the window's rows), so a frame costs one pass and one short line transform.
// The series is one {x, y} pair per frame: x the time in seconds (frame / rate), y the phase in
// degrees and later the height. The trace shares the series' storage (its items point at it and
// it owns nothing); the spectrum is an flt_pnt2_ary of the caller's. All answer an error number.
#pragma once
#include <cstdint>

#include "core/records.h"

// The widest strip the steps take: the column sums of a frame are held for this many columns.
constexpr int32_t kEtMaxColumns = 2048;
// The fewest frames a test analyses, and the fringe counts it accepts across the strip.
constexpr int32_t kEtMinFrames = 128;
constexpr float kEtMinFringes = 5, kEtMaxFringes = 25;

// sums gets window.width entries. ERR_PARAM_OUT_OF_RANGE for samples of other than 1 or 2 bytes
// or a window wider than kEtMaxColumns, ERR_NOT_ENOUGH_DATA for a frame outside the buckets.
[[nodiscard]] int et_column_sums(const fbmat* fb, int32_t frame, int32_t* sums);

// The fringes across the strip of the frame (a negative index counts as 0), from the line
// transform's peak of its column sums. sums holds the window's columns, work at least 512 floats.
// ERR_NOT_ENOUGH_DATA (with "Fringe count must be 5 to 25." logged) when no peak is found or the
// count lies outside 5..25; the column sums' errors as they come.
[[nodiscard]] int et_fringe_count(const fbmat* fb, int32_t* sums, float* work, int32_t frame, float* count);

// series[i] = {i / rate, fringe phase of frame i in degrees} for every bucket. Asks the abort
// check before each frame: ERR_TIDEBASE_ABORTED when it says so.
[[nodiscard]] int et_phase_series(const fbmat* fb, int32_t* sums, flt_pnt2* series, double rate, float count);

// Unwraps the n phases (steps beyond 180 degrees folded), takes out a known phase ramp of
// `ramp` fringes per frame (360 ramp degrees a frame, against the direction of the run's total
// change; none when 0), multiplies by `scale` and makes trace the n points of the series.
[[nodiscard]] int et_phase_to_height(flt_pnt2* series, flt_pnt2_ary* trace, int32_t n, double scale, double ramp);

// The first and last frames whose column-sum profile has a peak-to-valley per row above a
// quarter of full scale, each moved inwards by a fifth of their distance. ERR_NOT_ENOUGH_DATA
// (logged) when none is.
[[nodiscard]] int et_find_modulation(const fbmat* fb, int32_t frames, int32_t* first, int32_t* last);

// Keeps points first..last of the trace, moved to its start, less their mean height.
// ERR_INVALID_PARAM for a range outside the trace.
[[nodiscard]] int et_trim_curve(flt_pnt2_ary* trace, int32_t first, int32_t last);

// Fits y = c0 + c1 x through the trace and, with remove set, subtracts it. A trace of fewer than
// two points has no line and is left as it is; 0 always.
int et_remove_trend(flt_pnt2* series, flt_pnt2_ary* trace, int32_t n, int8_t remove);

// The amplitude spectrum of the n values: N the smallest power of two not below n, at most 1024
// (the first 1024 values of a longer series); the values less their mean, centred in N zeros,
// windowed (Hamming, mean square 1) and transformed; point k < N/2 is
// {k rate / (N - 1), |X_k| / (N / 2) x 1.18314}, the first amplitude 0. ERR_NOT_ENOUGH_DATA
// (logged) for n <= 2 or N < 32, ERR_NO_MEM.
[[nodiscard]] int et_noise_spectrum(flt_pnt2_ary* spectrum, const flt_pnt2* series, double rate, int32_t n);

// "error.txt" (the trace) and "vibes.txt" (the spectrum) in the working directory, one
// "%13.6g %13.6g\n" line per point. ERR_INVALID_PARAM for an array without storage,
// ERR_CANT_OPEN_FILE or ERR_CANT_WRITE_FILE; a failed write leaves the old file.
[[nodiscard]] int et_write_error_file(const flt_pnt2_ary* trace);
[[nodiscard]] int et_write_vibes_file(const flt_pnt2_ary* spectrum);
