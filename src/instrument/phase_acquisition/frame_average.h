// Averaging frames pixel by pixel: running sums of samples below the saturated value (1-byte
// samples summed in the 16-bit frames themselves, 65535 meaning invalid; 2-byte samples in 32-bit
// sums, all bits meaning invalid) and the division into 16-bit averages. And the averaged
// intensity frame of the running live stream, the sums split over the shared workers in fixed
// bands, so that the result does not depend on the number of threads.
//
// Memory bandwidth bounds the threaded average: each frame is read once from memory and its
// sums, twice its size, read and written once. bench_frame_average times a plain copy of the
// same frame bytes on the same workers beside it: on five cores of an AMD EPYC shared with other
// work (load about 30 on 15 cores), 64 frames of 1024 x 1024 averaged in 22 ms on five threads
// and 23 ms on one, the copy took 15 ms on five and a one-thread read of them 17 ms.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"

constexpr uint32_t kInvalidSum32 = 0xFFFFFFFFu;

// What a sample at or above the saturated value does to its pixel's sum: makes it invalid (for
// good), is added like any other, or is left out (the pixel stays valid unless it was saturated
// in the first frame).
enum class SatRule { kInvalidates, kKept, kSkipped };

// Adds n samples into their sums; the first frame stores.
void ac_sum_samples(const uint8_t* in, uint16_t* sum, int64_t n, uint32_t saturated, bool first, SatRule rule);
void ac_sum_samples(const uint16_t* in, uint32_t* sum, int64_t n, uint32_t saturated, bool first, SatRule rule);
// sum / count into out (integer division), 65535 for an invalid sum; out may be the sums.
void ac_divide_sums(const uint16_t* sum, uint16_t* out, int64_t n, uint32_t count);
void ac_divide_sums(const uint32_t* sum, uint16_t* out, int64_t n, uint32_t count);

// The banded steps of an average on the shared workers: bucket 0 of fb (1 or 2 bytes per sample,
// saturated at 2^elem_res - 1) added into the sums as frame k (saturated samples after the first
// frame left out), and the sums divided by count into frame. sums (one per pixel of fb's stored
// area) for 2-byte samples; null for 1-byte ones, which sum in frame itself.
void ac_avg_add_frame(const fbmat* fb, uint16_t* frame, uint32_t* sums, int32_t k);
void ac_avg_divide(const fbmat* fb, uint16_t* frame, uint32_t* sums, int32_t count);

// avg_count frames of the live stream (started if it was not) averaged into one frame of frames'
// over the whole acquisition window, which *window receives; a sample saturated after the first
// frame is left out of its pixel's sum, the divisor stays avg_count. fb holds the last frame
// copied. ERR_PARAM_OUT_OF_RANGE for 1-byte samples whose sums could reach 65535; on failure the
// frames record is emptied.
int ac_acquire_avg(sysInfo* si, acParms* p, windowInfo* window, fbmat* fb, acmat* frames);

// A calibration file by name: the current directory's when that is a regular file, else the
// system-characterisation directory's, else none. path (size bytes) receives it, or is emptied;
// a path that would not fit is none, never cut. Always 0.
int ac_find_cal_file(const char* name, char* path, size_t size);
