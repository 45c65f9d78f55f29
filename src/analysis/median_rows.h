// The small-kernel median over whole vectors of kernel centres and the box mean's row steps: one
// function per instruction set, each compiled on its own with that set enabled, all computing the
// same values. Internal to the median and mean filters.
#pragma once
#include <cstdint>

namespace median_lanes {

// A row of centres r (whose kernel rows r - kh/2 .. r + kh/2 all lie in the window) and the
// columns c_begin .. c_end - 1 (whose kernel columns lie in the window), in whole vectors.
// keep: the median of the kernel's valid values where the centre has data (an even count takes
// the mean of the two middle values, truncated toward zero); otherwise the median of full
// kernels only. Other points get no data. Answers the first column it left undone.
// edges (the 3 x 3 kernel where the centre's data decide): the kernel columns outside c_begin ..
// c_end - 1 count as no data, so that a row's first and last centres can be among them.
// ahead (3 x 3 with keep, or null): the row the next row of centres reads first, whose lines are
// asked for while this row is computed, for maps that come from memory rather than the caches.
// copy_below (3 x 3 with keep and edges, or null): where the row below, r + 1, is copied as its
// values are read, columns c_begin .. c_end - 1, whole once the job has done every centre: the
// row's kept copy then costs no pass of its own.
struct RowJob {
  const int32_t* const* in;
  int32_t* out;
  int r, c_begin, c_end;
  bool edges;
  const int32_t* ahead;
  int32_t* copy_below;
};
using RowFn = int (*)(const RowJob&, int kw, int kh, bool keep);

// Each answers -1 without touching anything for a kernel shape it does not take.
int median_rows_base(const RowJob& job, int kw, int kh, bool keep);
int median_rows_avx2(const RowJob& job, int kw, int kh, bool keep);
int median_rows_avx512(const RowJob& job, int kw, int kh, bool keep);

// The box mean's totals: each valid value counted as the value plus 2^48, in 64-bit modular
// arithmetic, so that one running total carries both the sum and the count of the valid values.
// A kernel's total (at most 2401 values below 2^31 in size, so a sum below 2^43) splits again
// exactly.
constexpr uint64_t kCountUnit = uint64_t(1) << 48;
inline int64_t count_of(uint64_t total) { return int64_t((total + kCountUnit / 2) >> 48); }
inline int64_t sum_of(uint64_t total) { return int64_t(total - (uint64_t(count_of(total)) << 48)); }

// The box mean's steps over a row. move_columns: the column totals, the row `in` added and the
// row `out` taken away (either may be null). prefix: run[c + 1] the total of columns 0 .. c,
// run[0] = 0. means: the mean of each of `count` kernels from the totals at its left (t0) and
// right (t1) sides, truncated toward zero, where the centre has data (keep) or the whole kernel
// of `full` points has (otherwise); no data elsewhere.
struct MeanSteps {
  void (*move_columns)(const int32_t* in, const int32_t* out, uint64_t* col, int W);
  void (*prefix)(const uint64_t* col, uint64_t* run, int W);
  void (*means)(const uint64_t* t0, const uint64_t* t1, const int32_t* centre, int32_t* dst, int count, int full,
                bool keep);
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

}  // namespace median_lanes
