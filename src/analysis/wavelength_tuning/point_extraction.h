// Traces of one pixel across the buckets of a frame queue or the frames of a frames record, and
// batches of adjacent pixels (8 of an 8-bit queue, 4 of a 16-bit one) for the pixel-by-pixel
// analyses of wavelength-tuning measurements. A pixel index is the row-major position within the
// queue's stored window (or, with the window-index flag, within its acquired window); a packed
// point holds x in the low and y in the high 16 bits. A trace is saturated when any of its values
// reaches 2^elem_res - 1. Traces hold at most kMaxTrace values; the buckets first .. first + n - 1
// must be in the queue. Every function answers 0 or ERR_PARAM_OUT_OF_RANGE (with a line through
// tb_printf for the refusals the line names); the caller owns every output buffer, so the
// functions may run on any thread.
#pragma once
#include <cstdint>

#include "analysis/texture/spectra/uneven_spectrum.h"
#include "core/records.h"

// Rows of a batch are kMaxTrace values apart.
constexpr int kBatch8 = 8, kBatch16 = 4;

[[nodiscard]] int mt_pt_extract_fb8(const fbmat* f, int32_t index, int window_index, int32_t first, int32_t n,
                                    uint8_t* out, int8_t* saturated);
[[nodiscard]] int mt_pt_extract_fb16(const fbmat* f, int32_t index, int window_index, int32_t first, int32_t n,
                                     uint16_t* out, int8_t* saturated);
// The trace of a packed point of the acquired window (in_window set) or of the stored one, as
// doubles; the 8-bit path for an element size of 1, the 16-bit one otherwise.
[[nodiscard]] int mt_pt_trace_fb(const fbmat* f, int32_t packed, int in_window, int32_t first, int32_t n,
                                 double* out, int8_t* saturated);
// Frames first .. first + n - 1 of a pixel of the frames record (a packed point of its window, or
// the row-major index within it); mean = their plain mean, subtracted from each value with the
// flag set. n = 0 (no mean) is refused.
[[nodiscard]] int mt_pt_trace_ac(const acmat* ac, int32_t packed, int32_t first, int32_t n, double* out,
                                 double* mean, int subtract);
[[nodiscard]] int mt_pt_trace_ac_index(const acmat* ac, int32_t index, int32_t first, int32_t n, double* out,
                                       double* mean, int subtract);
void u_u8_to_double(const uint8_t* v, int32_t n, double* out);
void u_u16_to_double(const uint16_t* v, int32_t n, double* out);

// The batch of up to 8 (4) pixels from buffer index on: count = how many of them the bucket holds
// (0 or less: nothing copied, answer 0); rows 0 .. count - 1 and their flags are filled, the
// rows above count are left untouched and nothing past the bucket's last pixel is read.
[[nodiscard]] int mt_mult_pt_extract_fb8(const fbmat* f, int32_t index, int32_t first, int32_t n, int32_t* count,
                                         uint8_t* rows, int8_t* saturated);
[[nodiscard]] int mt_mult_pt_extract_fb16(const fbmat* f, int32_t index, int32_t first, int32_t n, int32_t* count,
                                          uint16_t* rows, int8_t* saturated);
void mt_mpt_u8_to_double(const uint8_t* rows, int32_t n, int32_t count, double* out);
void mt_mpt_u16_to_double(const uint16_t* rows, int32_t n, int32_t count, double* out);
// value[r][j] = (value[r][j] - offset[r]) scaler[j] for rows r < count and buckets j < n; a scaler
// shorter than n is refused with a line.
[[nodiscard]] int mt_mpt_scale(double* rows, int32_t n, int32_t count, const dbl_ary* scaler, const double* offset);
// Each row less its mean over the uneven abscissae t (n >= 2): value k weighs t(k+1) - t(k-1), the
// two end values their one interval (a plain average for n = 2); the means written out.
int mt_mpt_remove_mean(double* rows, int32_t n, int32_t count, const double* t, double* means);
