// Fill, copy and conversion kernels on a 1024 x 1024 map, beside a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/map/matrix_convert.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"

namespace {

// Each benchmark prepares its records outside the timed loop, runs one kernel per iteration on
// buffers that stay allocated, and reports bytes per second. Owned ties a record's set-up and
// release to scope, and fill_map gives the copy and conversion kernels identical input.
// ClobberMemory after each call makes the compiler treat the written points as read, so the stores
// cannot be dropped.
constexpr int kSide = 1024;
constexpr int64_t kPoints = int64_t(kSide) * kSide;
const windowInfo kWin = {0, 0, kSide, kSide};

template <typename Rec, void (*Init)(Rec*), int (*Alloc)(Rec*), void (*Free)(Rec*)>
struct Owned {
  Rec r;
  explicit Owned(windowInfo w = kWin) {
    // Init comes first so that the window set next survives it; Alloc receives only the record, so
    // the window must be in place by then.
    Init(&r);
    r.window = w;
    // Any non-zero result ends the program, so the benchmarks use r without checking it.
    if (Alloc(&r)) std::abort();
  }
  ~Owned() { Free(&r); }
};
using Map = Owned<datamat, dm_init_data, dm_alloc_data, dm_free_data>;
using Floats = Owned<floatmat, dm_init_float, dm_alloc_float, dm_free_float>;
using Doubles = Owned<doublemat, dm_init_double, dm_alloc_double, dm_free_double>;

// A measured-looking map: values within the convertible range and about 5% of points without data,
// scattered so that a branch per point would mispredict.
void fill_map(datamat* m) {
  // The fixed seed gives the same map on every call. The flat index covers kPoints, so m must have
  // the full kWin window.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> value(-30000000, 30000000);
  for (int64_t i = 0; i < kPoints; ++i) m->matrix[i] = rng() % 20 == 0 ? kNoData : value(rng);
}

// Counts one side of the kernel only: at 4 bytes a point, one iteration is 1048576 * 4 = 4194304
// bytes.
void set_bytes(benchmark::State& state, int64_t bytes_per_point) {
  state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * bytes_per_point);
}

void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = size_t(kPoints) * size_t(state.range(0));
  std::vector<char> src(bytes, 1), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::ClobberMemory();
  }
  set_bytes(state, state.range(0));
}
BENCHMARK(BM_Memcpy)->Arg(4)->Arg(8);

void BM_Fill(benchmark::State& state) {
  Map m;
  for (auto _ : state) {
    mt_fill(&m.r, kNoData);
    benchmark::ClobberMemory();
  }
  set_bytes(state, 4);
}
BENCHMARK(BM_Fill);

void BM_FillDouble(benchmark::State& state) {
  Doubles d;
  for (auto _ : state) {
    mt_fill_double(&d.r, 0.5);
    benchmark::ClobberMemory();
  }
  set_bytes(state, 8);
}
BENCHMARK(BM_FillDouble);

void BM_Copy(benchmark::State& state) {
  Map a, b;
  fill_map(&a.r);
  for (auto _ : state) {
    mt_copy(&a.r, &b.r);
    benchmark::ClobberMemory();
  }
  set_bytes(state, 4);
}
BENCHMARK(BM_Copy);

void BM_CopyValid(benchmark::State& state) {
  Map a, b;
  fill_map(&a.r);
  // Gives b defined contents, whichever points the kernel writes.
  mt_fill(&b.r, 0);
  for (auto _ : state) {
    mt_copy_valid(&a.r, &b.r);
    benchmark::ClobberMemory();
  }
  set_bytes(state, 4);
}
BENCHMARK(BM_CopyValid);

// A window of 1000 x 1000 of the map into a record of its own: row by row.
void BM_Extract(benchmark::State& state) {
  Map a, part(windowInfo{12, 12, 1000, 1000});
  fill_map(&a.r);
  for (auto _ : state) {
    mt_extract(&a.r, &part.r);
    benchmark::ClobberMemory();
  }
  // Counts the 1000 x 1000 points extracted; set_bytes would count the whole map.
  state.SetBytesProcessed(int64_t(state.iterations()) * 1000 * 1000 * 4);
}
BENCHMARK(BM_Extract);

void BM_DataToFloat(benchmark::State& state) {
  Map a;
  Floats f;
  fill_map(&a.r);
  for (auto _ : state) {
    mt_copy_data_to_float(&a.r, &f.r);
    benchmark::ClobberMemory();
  }
  set_bytes(state, 4);
}
BENCHMARK(BM_DataToFloat);

void BM_FloatToData(benchmark::State& state) {
  Map a, b;
  Floats f;
  fill_map(&a.r);
  mt_copy_data_to_float(&a.r, &f.r);
  // Scales points 0, 3, 6 and so on: 100 becomes 37, but 101 becomes 37.37.
  for (int64_t i = 0; i < kPoints; i += 3) f.r.matrix[i] *= 0.37f;  // fractions to round
  for (auto _ : state) {
    mt_copy_float_to_data(&f.r, &b.r);
    benchmark::ClobberMemory();
  }
  set_bytes(state, 4);
}
BENCHMARK(BM_FloatToData);

void BM_DataToDouble(benchmark::State& state) {
  Map a;
  Doubles d;
  fill_map(&a.r);
  for (auto _ : state) {
    mt_copy_data_to_double(&a.r, &d.r);
    benchmark::ClobberMemory();
  }
  // The integer side is counted, not the 8-byte doubles, so the rate compares directly with
  // BM_DataToFloat.
  set_bytes(state, 4);
}
BENCHMARK(BM_DataToDouble);

void BM_DoubleToData(benchmark::State& state) {
  Map a, b;
  Doubles d;
  fill_map(&a.r);
  mt_copy_data_to_double(&a.r, &d.r);
  for (int64_t i = 0; i < kPoints; i += 3) d.r.matrix[i] *= 0.37;
  for (auto _ : state) {
    mt_copy_double_to_data(&d.r, &b.r);
    benchmark::ClobberMemory();
  }
  set_bytes(state, 4);
}
BENCHMARK(BM_DoubleToData);

}  // namespace
