// Saving and loading an application file of realistic size. No large application is bundled, so
// the benchmark builds one of 3,100 cells: 100 data cells of 30 numeric controls each. A save
// writes the layout with copies of all 3,000 controls (through a temporary file, flushed to the
// disk, renamed into place); a load reads it, builds a new application and copies the values in.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/application_file.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"

namespace {

constexpr int kDataCells = 100;
constexpr int kControlsPerCell = 30;

class BenchApp : public App {
  TS_OBJECT(BenchApp)
 public:
  BenchApp() {
    labelSTR("Bench App");
    char ident[32], label[32];
    for (int d = 0; d < kDataCells; ++d) {
      DataCell* cell = DataCell::masterModelNew(DataCell::staticClass(), this);
      std::snprintf(ident, sizeof ident, "D_CELL_%d", d);
      std::snprintf(label, sizeof label, "Cell %d", d);
      cell->identSTR(ident)->labelSTR(label);
      for (int p = 0; p < kControlsPerCell; ++p) {
        auto* n = rt::make<NumPC>();
        std::snprintf(ident, sizeof ident, "P_VALUE_%d", p);
        std::snprintf(label, sizeof label, "Value %d:", p);
        n->identSTR(ident);
        n->labelSTR(label);
        n->number(d + p * 0.5);
        cell->addParam(n);
      }
      addChild(cell);
    }
  }
};

// A file in a private directory, removed with it when the benchmark ends.
struct TempFile {
  TempFile() {
    char dir[] = "/tmp/bench_app_XXXXXX";
    if (mkdtemp(dir)) {
      dir_ = dir;
      path = dir_ + "/bench.app";
    }
  }
  ~TempFile() {
    std::remove(path.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  std::string path = "bench.app";

 private:
  std::string dir_;
};

void BM_SaveApp(benchmark::State& state) {
  TempFile file;
  const std::string& path = file.path;
  auto* app = rt::make<BenchApp>();
  auto* cfg = rt::make<AppVwCfg>();
  for (auto _ : state) {
    rt::CharString* m = saveAppTo(app, cfg, path.c_str());
    if (m) {
      state.SkipWithError(m->str());
      m->free();
      break;
    }
  }
  cfg->free();
  app->free();
}
BENCHMARK(BM_SaveApp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadApp(benchmark::State& state) {
  TempFile file;
  const std::string& path = file.path;
  {
    auto* app = rt::make<BenchApp>();
    auto* cfg = rt::make<AppVwCfg>();
    if (rt::CharString* m = saveAppTo(app, cfg, path.c_str())) m->free();
    cfg->free();
    app->free();
  }
  for (auto _ : state) {
    App* app = nullptr;
    AppVwCfg* cfg = nullptr;
    if (rt::CharString* m = loadAppFrom(path.c_str(), &app, &cfg)) {
      state.SkipWithError(m->str());
      m->free();
      break;
    }
    cfg->free();
    app->free();
  }
}
BENCHMARK(BM_LoadApp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TS_CLASS(BenchApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());
