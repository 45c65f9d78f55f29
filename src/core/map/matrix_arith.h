// Integer arithmetic on datamat maps.
//
// Shared rules of the matrix operations: a datamat value is valid below kNoDataMin and the
// library writes exactly kNoData to invalidate; a few operations (mt_add, mt_subtract) treat
// only the exact kNoData as invalid. An optional window (null = the record's own) must lie inside
// the record's window. Two-record operations either require equal windows
// (ERR_WINDOWS_MISMATCHED) or work on the overlap (ERR_WINDOWS_DISJOINT). Window checks come
// before any point changes. Rounding is half away from zero. Sums and differences of valid values
// wrap in 32 bits unless the operation checks limits. The first record argument is read, the
// last one written. A null record, or one without storage, answers ERR_BAD_PARAM before anything
// else (a null mask too for mt_add_const_masked is fine: it means no mask). All operations are
// re-entrant.
#pragma once
#include <cstdint>

#include "core/records.h"

// out = a + b; out is kNoData where a or b is exactly kNoData. Equal windows.
// ERR_NO_MEM when the temporary row tables cannot be allocated.
[[nodiscard]] int mt_add(const datamat* a, const datamat* b, datamat* out);
// b = a + b where both are valid, kNoData where either is invalid. Equal windows.
[[nodiscard]] int mt_add_to(const datamat* a, datamat* b);
// Over the overlap: dst = dst + src where both are valid, kNoData where either is invalid;
// every point of dst outside the overlap becomes kNoData.
[[nodiscard]] int mt_add_into(const datamat* src, datamat* dst);
// Over the overlap, where src is valid: dst += src (dst valid) or dst = src (dst invalid). The
// rest of dst is unchanged.
[[nodiscard]] int mt_add_merge(const datamat* src, datamat* dst);
// out = a - b with the exact no-data test. The first difference outside [lo, hi] stops the
// operation with ERR_SUBTRACT_OVERFLOW; that point and every later one of out stay unwritten.
[[nodiscard]] int mt_subtract(const datamat* a, const datamat* b, datamat* out, int32_t lo, int32_t hi);
// Over the overlap: a = a - b where both are valid, kNoData where either is invalid; points of a
// outside the overlap become kNoData. Differences outside [lo, hi] are stored all the same, and
// ERR_SUBTRACT_OVERFLOW is returned once every point is done.
[[nodiscard]] int mt_subtract_in_place(datamat* a, const datamat* b, int32_t lo, int32_t hi);
// Each valid value becomes round(value * factor). The first result outside [lo, hi] stops the
// operation with ERR_MULTIPLY_OVERFLOW and a diagnostic line; it and later points keep their
// old values.
[[nodiscard]] int mt_multiply(datamat* m, double factor, int32_t lo, int32_t hi);
// Each valid value becomes the quotient rounded half away from zero; invalid values are
// rewritten as exactly kNoData. A zero divisor changes nothing and answers
// ERR_PARAM_OUT_OF_RANGE.
[[nodiscard]] int mt_divide(datamat* m, int32_t divisor);
[[nodiscard]] int mt_negate(datamat* m);
[[nodiscard]] int mt_add_const(datamat* m, int32_t value);
// Adds value to each valid point of the window whose mask pixel is inside (every valid point
// when msk is null). The window must lie inside m's window and the mask's window, else
// ERR_IMPROPER_WINDOW; a null window means m's own.
[[nodiscard]] int mt_add_const_masked(datamat* m, const windowInfo* window, const mask* msk, int32_t value);
// Smallest and largest valid value; ERR_ALL_BAD_DATA (with INT32_MAX and INT32_MIN stored) when
// no value is valid.
[[nodiscard]] int mt_min_max(const datamat* m, int32_t* min, int32_t* max);
// Wrapping sum of every stored value of the window, valid or not: a quick checksum for dumps.
uint32_t mt_sum_values(const datamat* m);
// CRC (u_crc32_buffer) of the window's values as stored; 0 for a null record, a record without
// storage or an empty window.
uint32_t mt_checksum(const datamat* m);
