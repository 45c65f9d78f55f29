// A whole run of the spectrum map on 1024 x 1024 and 2048 x 2048 cross-hatch maps of four
// gratings: the windowed spectrum, the texture statistics, the four directions with their Radon
// projections and lines, and the six texture angle maps (the band-filtered inverse transforms)
// requested as their windows do. bench/scipy_spectrum_map_bench.py times scipy doing the same
// steps and runs this program, and prints the ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "cells/spectrum/spectrum_map_cell.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/sel_pc.h"

namespace {

class SpectrumBenchSource : public rt::Object {
  TS_OBJECT(SpectrumBenchSource)
 public:
  int32_t dataValid() const { return 1; }
  void* datamatPtr() { return map; }
  datamat* map = nullptr;
};

}  // namespace

TS_CLASS(SpectrumBenchSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("datamatPtr", datamatPtr));

namespace {

// Four gratings (degrees, period in pixels, amplitude in counts), as the peer script makes them.
void cross_hatch(datamat* m, int n) {
  struct Grating {
    double deg, period, amp;
  } const gs[] = {{20, 16, 2000}, {65, 24, 1500}, {110, 12, 1200}, {150, 32, 900}};
  dm_init_data(m);
  m->window = windowInfo{0, 0, int16_t(n), int16_t(n)};
  if (dm_alloc_data(m)) std::abort();
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double v = 0;
      for (const Grating& g : gs) {
        const double r = g.deg * M_PI / 180;
        v += g.amp * std::cos(2 * M_PI * (x * std::cos(r) + y * std::sin(r)) / g.period);
      }
      m->matrix[size_t(y) * n + x] = int32_t(std::floor(v + 0.5));
    }
}

void BM_SpectrumMap(benchmark::State& state) {
  if (!rt::freeze_classes()) std::abort();
  interactiveMode = 0;
  const int n = int(state.range(0));
  datamat map;
  cross_hatch(&map, n);
  App* app = rt::make<App>();
  app->lateralRes(1e-6);
  auto* source = rt::make<SpectrumBenchSource>();
  source->map = &map;
  SpectMatDC* c = SpectMatDC::make(nullptr, app);
  c->dataSource(source);
  c->dataSelector(rt::sel<"datamatPtr">);
  int directions = 0, maps = 0;
  for (auto _ : state) {
    userAbortFlag = 0;
    c->dataStale(1);
    c->requestData();
    directions = c->directionCount();
    maps = 0;
    for (int s = 1; s <= 6; ++s) {
      DataCell* t = c->textureWindowDC(s);
      t->dataStale(1);
      t->requestData();
      maps += t->dataValid() ? 1 : 0;
    }
    benchmark::ClobberMemory();
  }
  if (c->textureLayInfoValid() != 1) state.SkipWithError("no texture lay");
  state.counters["directions"] = directions;
  state.counters["maps"] = maps;
  c->freeChildren();
  c->free();
  source->free();
  app->free();
  dm_free_data(&map);
}
BENCHMARK(BM_SpectrumMap)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
