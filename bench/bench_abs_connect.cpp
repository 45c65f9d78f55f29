// The ABS geometry application's phase connection of a 1024 x 1024 slider with its hogout (the
// cleave's connection, the hogout's own and the final one), beside one plain connection of the same
// map; the counter gives the connected points.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "abs_connect_input.h"
#include "app/app.h"
#include "app/engine/app2.h"
#include "cells/slider/slider_all_cell.h"
#include "core/phase_connect/region_list.h"
#include "core/record_owner.h"
#include "instrument/acquisition/acq_parms.h"
#include "runtime/class.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// Serves as both the lateral resolution and the unit of the cell's widths, so 256 * kPixel spans
// the 256 hogout columns 384 to 639.
constexpr double kPixel = 1e-5;

// Argument 1 times the application's own connection and argument 0 the plain one, both on the same
// application, map and parameters.
void BM_AbsConnect(benchmark::State& state) {
  const bool slider = state.range(0) != 0;
  auto* app = dynamic_cast<App2*>(rt::class_named("MagHdApp")->perform(rt::sel<"new">).as<App>());
  auto* all = static_cast<MHSliderAllDC*>(app->lookupCell("APP/D_MH_SLIDER_ALL_MAT"));
  static_cast<SelPC*>(all->sliderTypePC())->selectionKey(3);
  static_cast<SelPC*>(all->phaseHogoutPC())->selectionKey(1);
  static_cast<SelPC*>(all->taperModePC())->selectionKey(0);
  static_cast<NumPC*>(all->hogoutWidthPC())->number(256 * kPixel);
  static_cast<NumPC*>(all->poleTipCutEndOffsPC())->number(5 * kPixel);
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  ap->valid = 1;
  ap->lateral_res = kPixel;
  const windowInfo w{0, 0, kAbsSide, kAbsSide};
  DataOwner wrapped(w), phase(w), out(w);
  if (wrapped.alloc() || phase.alloc() || out.alloc()) {
    state.SkipWithError("no memory");
    return;
  }
  abs_wrapped(&wrapped.m);
  connectParms p{};
  // These limits admit regions from a single pixel up to the largest int32_t, so size is no reason
  // to drop one.
  p.min_area_pixels = 1;
  p.max_area_pixels = 2147483647;
  p.discon_action = 2;
  p.order_by_size = 1;
  int64_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The connection gets the phase through a writable pointer, so each run starts from a fresh
    // copy, made off the clock.
    std::copy(wrapped.m.matrix, wrapped.m.matrix + kAbsSide * kAbsSide, phase.m.matrix);
    regionList list{};
    state.ResumeTiming();
    // The qualified App2:: call bypasses virtual dispatch and so reaches the base connection on
    // the same object.
    const int32_t m = slider ? app->phaseConnect(nullptr, 0, &phase.m, &out.m, &p, &list, nullptr)
                             : app->App2::phaseConnect(nullptr, 0, &phase.m, &out.m, &p, &list, nullptr);
    state.PauseTiming();
    region_list_empty(&list);
    if (m) state.SkipWithError("the connection refused the slider");
    // Restarted in each run, so the counter describes the last run and not a sum. The input has
    // 512 * 1024 rail points and 256 * 832 hogout points, so keeping them all gives 737280.
    kept = 0;
    for (int i = 0; i < kAbsSide * kAbsSide; ++i) kept += dm_valid(out.m.matrix[i]);
    state.ResumeTiming();
  }
  state.counters["kept_points"] = double(kept);
  app->free();
}

BENCHMARK(BM_AbsConnect)->ArgName("slider")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
