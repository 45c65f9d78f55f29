// Phase connection of a 1024 x 1024 wrapped sphere (40 fringes, noise sigma 0.3 rad, 5 % holes in
// a circular aperture) and of the same at 512 x 512 and 2048 x 2048, on one and on four of the shared workers,
// and the region labelling of the same apertures.
// bench/skimage_unwrap_bench.py times skimage.restoration.unwrap_phase on the identical 1024 input.
//
// Counters: wrong_points is the number of connected points whose value differs from the true
// surface by other than the main region's whole number of fringes; kept_points the connected
// points (the noise filter may remove some).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "unwrap_input.h"

#include "core/errors.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "core/system/parallel_bands.h"

namespace {

// The input of a side (512, with half the fringes, 1024, the peer's, or 2048), made once.
const bench::UnwrapInput& input(int side) {
  if (side == 512) {
    static const bench::UnwrapInput in512 = bench::make_unwrap_input(512, 20.0);
    return in512;
  }
  static const bench::UnwrapInput in1024 = bench::make_unwrap_input(1024);
  if (side == 1024) return in1024;
  static const bench::UnwrapInput in2048 = bench::make_unwrap_input(2048);
  return in2048;
}

connectParms connect_parms(int32_t discon_action) {
  connectParms p{};
  p.type = 0;
  p.phase_res = 1;
  p.min_area_pixels = 10;
  p.max_area_pixels = 2147483647;
  p.discon_action = discon_action;
  p.discon_filter = 10;
  p.order_by_size = 1;
  return p;
}

struct Maps {
  std::vector<int32_t> data, out;
  datamat d{}, o{};
  shortmat ids;
  const bench::UnwrapInput& in;
  explicit Maps(int side) : data(input(side).wrapped), out(data.size()), in(input(side)) {
    d.window = o.window = {0, 0, int16_t(side), int16_t(side)};
    d.size = o.size = side * side;
    d.matrix = data.data();
    o.matrix = out.data();
    dm_init_short(&ids);
    ids.window = d.window;
    (void)dm_alloc_short(&ids);
  }
  ~Maps() { dm_free_short(&ids); }
};

// state.range(1) (BM_FindRegions: range(0)) is the number of shared workers taking part, the
// last range the side.
void BM_PhaseConnect(benchmark::State& state) {
  u_set_parallel_threads(int32_t(state.range(1)));
  Maps m(int(state.range(2)));
  regionList list{0, nullptr};
  int result = 0;
  float last_filter = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(m.data.data(), m.in.wrapped.data(), m.data.size() * sizeof(int32_t));
    connectParms p = connect_parms(int32_t(state.range(0)));
    state.ResumeTiming();
    result = cn_fconn(&m.d, &m.o, &p, &list, &m.ids);
    benchmark::DoNotOptimize(m.out.data());
    last_filter = p.discon_filter;
  }
  // A discontinuity left after every retry still gives a complete map.
  if (result != 0 && result != ERR_EXITED_WITH_DISCONTINUITY) state.SkipWithError("connection failed");
  state.counters["result"] = result;
  // Fringe order of every region against the truth; the main region's is the reference.
  int64_t wrong = 0, kept = 0;
  std::map<int, int64_t> order;
  const int64_t F = bench::kCountsPerFringe;
  const int main_id = list.count > 0 ? list.items[0].region : -1;
  int64_t k0 = 0;
  bool have_k0 = false;
  for (size_t i = 0; i < m.out.size(); ++i)
    if (m.ids.matrix[i] == main_id) {
      k0 = (m.out[i] - m.in.truth[i]) / F;
      have_k0 = true;
      break;
    }
  for (size_t i = 0; i < m.out.size(); ++i) {
    if (!dm_valid(m.out[i])) continue;
    ++kept;
    const int64_t d = m.out[i] - m.in.truth[i];
    if (!have_k0 || d != k0 * F) ++wrong;
  }
  state.counters["regions"] = list.count;
  state.counters["kept_points"] = double(kept);
  state.counters["wrong_points"] = double(wrong);
  state.counters["last_filter"] = last_filter;
  region_list_empty(&list);
  state.SetItemsProcessed(state.iterations() * int64_t(m.d.size));
}

void BM_FindRegions(benchmark::State& state) {
  u_set_parallel_threads(int32_t(state.range(0)));
  Maps m(int(state.range(1)));
  regionList list{0, nullptr};
  for (auto _ : state) {
    if (cn_find_regions(&m.d, 1, 1, &list, &m.ids) != 0) state.SkipWithError("region search failed");
    benchmark::DoNotOptimize(m.ids.matrix);
  }
  state.counters["regions"] = list.count;
  region_list_empty(&list);
  state.SetItemsProcessed(state.iterations() * int64_t(m.d.size));
}

}  // namespace

// Discontinuities retried with a rising noise filter (1) or ignored (2).
BENCHMARK(BM_PhaseConnect)
    ->ArgsProduct({{1, 2}, {1, 4}, {512, 1024, 2048}})
    ->ArgNames({"discon", "threads", "side"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FindRegions)
    ->ArgsProduct({{1, 4}, {1024, 2048}})
    ->ArgNames({"threads", "side"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
