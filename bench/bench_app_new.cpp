// Building and releasing a whole application of the largest classes, as "New Application" and a
// script's loadapp do; the counter gives the cells of the tree.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "app/app.h"
#include "model/cells/cell_tree_dump.h"
#include "runtime/class.h"

namespace {

void BM_NewApp(benchmark::State& state, const char* className) {
  const rt::Class* cls = rt::class_named(className);
  App* probe = cls->perform(rt::sel<"new">).as<App>();
  std::istringstream lines(cell_tree_dump(probe));
  int64_t cells = -1;  // the heading
  for (std::string l; std::getline(lines, l);) ++cells;
  probe->free();
  for (auto _ : state) {
    App* app = cls->perform(rt::sel<"new">).as<App>();
    benchmark::DoNotOptimize(app);
    app->free();
  }
  state.counters["cells"] = double(cells);
}

BENCHMARK_CAPTURE(BM_NewApp, VexorApp, "VexorApp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewApp, OrvaneApp, "OrvaneApp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewApp, App, "App")->Unit(benchmark::kMicrosecond);

}  // namespace
