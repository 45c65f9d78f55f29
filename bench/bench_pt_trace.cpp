// The OPD spectra of a point-trace cell's 16 traces of 1000 frames over uneven wave-monitor
// phases (2500 frequencies each), drawn on the main thread when the plot is shown.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "cells/diagnostics/pt_trace_spectra.h"
#include "core/record_alloc.h"

namespace {

void BM_PtTraceOpdSpectra(benchmark::State& state) {
  constexpr int kTraces = 16, kFrames = 1000;
  std::vector<double> phase(kFrames);
  // The phase advances by 0.8 a frame with a small sine on top, so a step lies between about 0.73
  // and 0.87: the frames are unevenly spaced, yet the phase never turns back.
  for (int k = 0; k < kFrames; ++k) phase[size_t(k)] = 0.8 * k + 0.2 * std::sin(0.37 * k);
  std::vector<std::vector<flt_pnt2>> points(kTraces);
  std::vector<flt_pnt2_ary> traces(kTraces), curves(kTraces);
  for (int t = 0; t < kTraces; ++t) {
    for (int k = 0; k < kFrames; ++k)
      points[size_t(t)].push_back({float(k), float(2000 + 900 * std::cos((0.5 + 0.05 * t) * phase[size_t(k)]))});
    // The trace only points into points[t], so points must outlive the timed loop, and only the
    // curves are freed at the end.
    traces[size_t(t)] = {kFrames, kFrames, points[size_t(t)].data()};
    dm_init_flt_pnt2_ary(&curves[size_t(t)]);
  }
  const double range = 20e-6, scale = 632.8e-9;
  int answers[kTraces];
  for (auto _ : state) {
    // The curves are initialised once and passed again in each iteration. The range argument works
    // out as 20e-6 * 2 / 632.8e-9 * 1.5, about 94.8.
    const size_t answered = pt_trace_opd_curves(traces.data(), kTraces, kFrames, phase.data(), kFrames,
                                                range * (2 / scale) * 1.5, scale / 2, 5, false, curves.data(), answers);
    for (size_t t = 0; t < answered; ++t)
      if (answers[t] != 0) state.SkipWithError("no spectrum");
  }
  for (flt_pnt2_ary& c : curves) dm_free_flt_pnt2_ary(&c);
}
BENCHMARK(BM_PtTraceOpdSpectra)->Unit(benchmark::kMillisecond);

}  // namespace
