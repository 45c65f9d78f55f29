// The small-kernel median over whole vectors of kernel centres: one function per instruction set,
// each compiled on its own with that set enabled, all computing the same values. Internal to the
// median filter.
#pragma once
#include <cstdint>

namespace mt_median {

// A row of centres r (whose kernel rows r - kh/2 .. r + kh/2 all lie in the window) and the
// columns c_begin .. c_end - 1 (whose kernel columns lie in the window), in whole vectors.
// keep: the median of the kernel's valid values where the centre has data (an even count takes
// the mean of the two middle values, truncated toward zero); otherwise the median of full
// kernels only. Other points get no data. Answers the first column it left undone.
struct RowJob {
  const int32_t* const* in;
  int32_t* out;
  int r, c_begin, c_end;
};
using RowFn = int (*)(const RowJob&, int kw, int kh, bool keep);

// Each answers -1 without touching anything for a kernel shape it does not take.
int median_rows_base(const RowJob& job, int kw, int kh, bool keep);
int median_rows_avx2(const RowJob& job, int kw, int kh, bool keep);
int median_rows_avx512(const RowJob& job, int kw, int kh, bool keep);

// Instruction-set levels: 0 the base vectors, 1 AVX2, 2 AVX-512 (F, BW, DQ, VL).
constexpr int kLevels = 3;
// The highest level this processor runs.
int best_level();
// The level the filter uses: the best unless lowered by set_level (tests compare the levels).
// Answers the level in force before; a level above the best is taken as the best.
int set_level(int level);
int level();
RowFn rows_at_level();

}  // namespace mt_median
