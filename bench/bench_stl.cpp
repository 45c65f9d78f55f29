// The ASCII STL surface of a 1024 x 1024 height map (about two million facets), written to a
// scratch file as the gauge's export writes it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "core/record_alloc.h"
#include "files/stl_writer.h"

namespace {

constexpr int kSide = 1024;

void BM_StlHeightMap(benchmark::State& state) {
  datamat m;
  dm_init_data(&m);
  const windowInfo w{0, 0, kSide, kSide};
  if (dm_resize_data(&m, &w, 0)) std::abort();
  std::mt19937 rng(3);
  // A measured-looking surface with a few points missing.
  for (int i = 0; i < kSide * kSide; ++i)
    m.matrix[i] = rng() % 50 == 0 ? kNoData : int32_t((i % kSide) * 37 - (i / kSide) * 11 + int32_t(rng() % 200));
  FILE* f = std::tmpfile();
  if (!f) std::abort();
  for (auto _ : state) {
    std::rewind(f);
    if (stl_write_height_map(f, &m, 0.02, 1e-6, 0)) std::abort();
    std::fflush(f);
  }
  std::fclose(f);
  dm_free_data(&m);
}
BENCHMARK(BM_StlHeightMap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
