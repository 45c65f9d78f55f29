// One automatic-nulling iteration's processing and measurement on the benchmarks' 1024 x 1024 map
// (circular aperture, tilted paraboloid, noise, 5 % holes): the 49 x 49 median high pass, the FFT
// band pass of "FFT Auto", the 37-term Zernike fit with the sphere fit, and the three in a row.
// tools/scipy_auto_null_bench.py times scipy doing the same filters and fits on the same map.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "aperture_map.h"

#include "applications/interferometer/auto_null_mgr.h"
#include "core/records.h"
#include "instrument/acquisition/acq_parms.h"

namespace {

enum Stage : int { kMedian = 1, kBand = 2, kMeasure = 4 };

// The record of a run: processing as the stage asks, 37 Zernike terms, a lateral calibration.
acqParms record(int stage) {
  acqParms ap{};
  acqAutoNull& n = ap.auto_null_block;
  if (stage == kMedian) n.auto_null_filter = 2, n.auto_null_filter_type = 1, n.auto_null_window_size = 49;
  if (stage == kBand) n.auto_null_filter = 3, n.auto_null_filter_type = 3, n.auto_null_filter_cutoff = 1;
  n.auto_null_filter_trim = 0;
  n.auto_null_zern_terms = 37, n.auto_null_zern_sample = 1;
  ap.lateral_res = 1e-5;
  ap.phase_res_index = 0, ap.intf_scale_factor = 0.5, ap.wavelength_in[0] = 632.8e-9f;
  return ap;
}

void run(benchmark::State& state, int stages) {
  static AutoNullMgr* mgr = AutoNullMgr::newForModelStages(nullptr, nullptr, nullptr);
  const std::vector<int32_t> base = bench::make_aperture_map();
  std::vector<int32_t> buf = base;
  datamat m{bench::kSide * bench::kSide, {0, 0, bench::kSide, bench::kSide}, buf.data(), nullptr};
  // The FFT's plans are made once per size and kept: the first call makes them, untimed.
  static const bool planned = [&] {
    acqParms ap = record(kBand);
    std::string text;
    return mgr->processAutoNullData(&m, &ap, &text) == 0;
  }();
  if (!planned) state.SkipWithError("processing failed");
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(buf.data(), base.data(), buf.size() * sizeof(int32_t));
    state.ResumeTiming();
    std::string text;
    for (int stage : {kMedian, kBand}) {
      if (!(stages & stage)) continue;
      acqParms ap = record(stage);
      if (mgr->processAutoNullData(&m, &ap, &text) != 0) state.SkipWithError("processing failed");
    }
    if (stages & kMeasure) {
      const acqParms ap = record(kMeasure);
      double power = 0, focus = 0, mag = 0, angle = 0;
      if (mgr->getAutoNullPower(&power, &focus, &mag, &angle, &m, &ap) != 0) state.SkipWithError("measuring failed");
      benchmark::DoNotOptimize(power + focus + mag + angle);
    }
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(bench::kSide) * bench::kSide);
}

void BM_AutoNullMedianHighPass49(benchmark::State& state) { run(state, kMedian); }
void BM_AutoNullFftBandPass(benchmark::State& state) { run(state, kBand); }
void BM_AutoNullMeasure37(benchmark::State& state) { run(state, kMeasure); }
void BM_AutoNullIteration(benchmark::State& state) { run(state, kMedian | kBand | kMeasure); }

BENCHMARK(BM_AutoNullMedianHighPass49)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoNullFftBandPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoNullMeasure37)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoNullIteration)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
