// The small-kernel median over whole vectors of kernel centres and the box mean's row steps: one
// function per instruction set, each compiled on its own with that set enabled, all computing the
// same values. Internal to the median and mean filters.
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

// The box mean's steps over a row. move_columns: column sums and counts of the valid values, the
// row `in` added and the row `out` taken away (either may be null). prefix: run_sum[c + 1] and
// run_cnt[c + 1] the totals of columns 0 .. c, run_sum[0] = run_cnt[0] = 0. means: the mean of
// each of `count` kernels from the totals at its left (s0, n0) and right (s1, n1) sides,
// truncated toward zero, where the centre has data (keep) or the whole kernel of `full` points
// has (otherwise); no data elsewhere.
struct MeanSteps {
  void (*move_columns)(const int32_t* in, const int32_t* out, int64_t* sum, int32_t* cnt, int W);
  void (*prefix)(const int64_t* col_sum, const int32_t* col_cnt, int64_t* run_sum, int32_t* run_cnt, int W);
  void (*means)(const int64_t* s0, const int32_t* n0, const int64_t* s1, const int32_t* n1, const int32_t* centre,
                int32_t* dst, int count, int full, bool keep);
};
extern const MeanSteps mean_steps_base, mean_steps_avx2, mean_steps_avx512;

// Instruction-set levels: 0 the base vectors, 1 AVX2, 2 AVX-512 (F, BW, DQ, VL).
constexpr int kLevels = 3;
// The highest level this processor runs.
int best_level();
// The level the filter uses: the best unless lowered by set_level (tests compare the levels).
// Answers the level in force before; a level above the best is taken as the best.
int set_level(int level);
int level();
RowFn rows_at_level();
const MeanSteps& mean_steps_at_level();

}  // namespace mt_median
