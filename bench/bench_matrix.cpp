// Element-wise map arithmetic on a 1024 x 1024 map against a plain memcpy of one map's bytes,
// the physical limit of a pass over the data.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "core/map/matrix_arith.h"
#include "core/map/matrix_average.h"
#include "core/map/matrix_float_arith.h"
#include "core/system/parallel_bands.h"

namespace {

constexpr int kSide = 1024;
constexpr int kPoints = kSide * kSide;
constexpr int32_t kLo26 = -67108864, kHi26 = 67108863;

template <typename Rec, typename T>
struct Map {
  std::vector<T> buf;
  Rec rec{};
  explicit Map(std::vector<T> v) : buf(std::move(v)) {
    rec.window = {0, 0, kSide, kSide};
    rec.size = kPoints;
    rec.matrix = buf.data();
  }
};

// Phase-like values within +-2^25 with about 5% of the points invalid.
std::vector<int32_t> phase_values(unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> v(-(1 << 25), 1 << 25);
  std::vector<int32_t> out(kPoints);
  for (auto& x : out) x = gen() % 20 == 0 ? kNoData : v(gen);
  return out;
}

template <typename T>
std::vector<T> real_values(unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<T> v(-1000, 1000);
  std::vector<T> out(kPoints);
  for (auto& x : out) x = gen() % 20 == 0 ? T(kNoFloat) : v(gen);
  return out;
}

void BM_memcpy(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  std::vector<char> src(bytes, 1), dst(bytes, 0);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_memcpy)->Arg(kPoints * 4)->Arg(kPoints * 8)->Unit(benchmark::kMicrosecond);

void BM_mt_add(benchmark::State& state) {
  Map<datamat, int32_t> a(phase_values(1)), b(phase_values(2)), out{std::vector<int32_t>(kPoints)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(mt_add(&a.rec, &b.rec, &out.rec));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * 4);
}
BENCHMARK(BM_mt_add)->Unit(benchmark::kMicrosecond);

void BM_mt_add_to(benchmark::State& state) {
  Map<datamat, int32_t> a(phase_values(1)), b(phase_values(2));
  for (auto _ : state) {
    benchmark::DoNotOptimize(mt_add_to(&a.rec, &b.rec));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * 4);
}
BENCHMARK(BM_mt_add_to)->Unit(benchmark::kMicrosecond);

void BM_mt_subtract(benchmark::State& state) {
  Map<datamat, int32_t> a(phase_values(1)), b(phase_values(2)), out{std::vector<int32_t>(kPoints)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(mt_subtract(&a.rec, &b.rec, &out.rec, kLo26, kHi26));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * 4);
}
BENCHMARK(BM_mt_subtract)->Unit(benchmark::kMicrosecond);

void BM_mt_subtract_in_place(benchmark::State& state) {
  Map<datamat, int32_t> a(phase_values(1)), b(phase_values(2));
  for (auto _ : state) {
    benchmark::DoNotOptimize(mt_subtract_in_place(&a.rec, &b.rec, kLo26, kHi26));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * 4);
}
BENCHMARK(BM_mt_subtract_in_place)->Unit(benchmark::kMicrosecond);

void BM_mt_multiply(benchmark::State& state) {
  Map<datamat, int32_t> m(phase_values(3));
  for (auto _ : state) {
    // A factor of -1 keeps the values in range however many passes run.
    benchmark::DoNotOptimize(mt_multiply(&m.rec, -1.0, kLo26, kHi26));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * 4);
}
BENCHMARK(BM_mt_multiply)->Unit(benchmark::kMicrosecond);

// The application's subtract and multiply data operations on a map of state.range(0) squared
// on state.range(1) of the shared workers (wall time): what threads buy on a large map.
std::vector<int32_t> sided_values(unsigned seed, int side) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> v(-(1 << 24), 1 << 24);
  std::vector<int32_t> out(size_t(side) * size_t(side));
  for (auto& x : out) x = gen() % 20 == 0 ? kNoData : v(gen);
  return out;
}

datamat sided_rec(std::vector<int32_t>& buf, int side) {
  datamat m{};
  m.window = {0, 0, int16_t(side), int16_t(side)};
  m.size = side * side;
  m.matrix = buf.data();
  return m;
}

void BM_SubtractInPlaceThreads(benchmark::State& state) {
  const int side = int(state.range(0));
  std::vector<int32_t> a = sided_values(1, side), b = sided_values(2, side);
  datamat ma = sided_rec(a, side), mb = sided_rec(b, side);
  u_set_parallel_threads(int32_t(state.range(1)));
  for (auto _ : state) {
    // After some passes the differences leave the limits; every point is still stored, so
    // each pass does the same work.
    benchmark::DoNotOptimize(mt_subtract_in_place(&ma, &mb, kLo26, kHi26));
    benchmark::ClobberMemory();
  }
  u_set_parallel_threads(0);
}
BENCHMARK(BM_SubtractInPlaceThreads)->ArgsProduct({{512, 1024, 2048}, {1, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The first call of the process on the shared workers: the in-place subtract of 1024 x 1024 maps
// on state.range(0) threads, the workers started beforehand (state.range(1) = 1, as the library's
// start-up does, just before the call) or by the call itself. Meaningful only as the one benchmark
// of a fresh process: bench/first_call_bench.py runs it so.
void BM_FirstSubtractInPlace(benchmark::State& state) {
  std::vector<int32_t> a = sided_values(1, kSide), b = sided_values(2, kSide);
  datamat ma = sided_rec(a, kSide), mb = sided_rec(b, kSide);
  u_set_parallel_threads(int32_t(state.range(0)));
  if (state.range(1)) u_start_parallel_workers();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(mt_subtract_in_place(&ma, &mb, kLo26, kHi26));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  u_set_parallel_threads(0);
}
BENCHMARK(BM_FirstSubtractInPlace)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"threads", "started"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_MultiplyThreads(benchmark::State& state) {
  const int side = int(state.range(0));
  std::vector<int32_t> a = sided_values(3, side);
  datamat m = sided_rec(a, side);
  u_set_parallel_threads(int32_t(state.range(1)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(mt_multiply(&m, -1.0, kLo26, kHi26));
    benchmark::ClobberMemory();
  }
  u_set_parallel_threads(0);
}
BENCHMARK(BM_MultiplyThreads)->ArgsProduct({{2048}, {1, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_mt_float_add(benchmark::State& state) {
  Map<floatmat, float> a(real_values<float>(4)), b(real_values<float>(5));
  for (auto _ : state) {
    benchmark::DoNotOptimize(mt_float_add(&a.rec, &b.rec));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * 4);
}
BENCHMARK(BM_mt_float_add)->Unit(benchmark::kMicrosecond);

void BM_mt_double_subtract(benchmark::State& state) {
  Map<doublemat, double> a(real_values<double>(6)), b(real_values<double>(7)),
      out{std::vector<double>(kPoints)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(mt_double_subtract(&a.rec, &b.rec, &out.rec));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * 8);
}
BENCHMARK(BM_mt_double_subtract)->Unit(benchmark::kMicrosecond);

void BM_mt_accumulate_double(benchmark::State& state) {
  Map<doublemat, double> src(real_values<double>(8)), sum{std::vector<double>(kPoints)};
  Map<shortmat, int16_t> count{std::vector<int16_t>(kPoints)};
  // The sums grow by at most 1000 a pass and the counts wrap harmlessly: no pass overflows.
  for (auto _ : state) {
    benchmark::DoNotOptimize(mt_accumulate_double(&src.rec, &sum.rec, &count.rec));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * 8);
}
BENCHMARK(BM_mt_accumulate_double)->Unit(benchmark::kMicrosecond);

}  // namespace
