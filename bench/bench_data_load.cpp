// Loading a 1024 x 1024 binary data file into an interferometer application (read, checked,
// distributed, conditions into the cells, the cell tree brought up to date), against a plain read
// of the same bytes: the ratio is what the application adds to the disk. "Until drawn" loads it
// into the bundled demonstration application with its window open on a headless screen and draws
// its filled plot; "draw alone" is that plot's draw of the loaded map.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "app/views/app_vw.h"
#include "app/application_file.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "headless_screen.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"
#include "test_data.h"
#include "views/plots/fc_plot_vw.h"

namespace {

char gPath[] = "/tmp/ts_load_XXXXXX";

const char* bigFile() {
  static const char* path = [] {
    const int fd = mkstemp(gPath);
    if (fd >= 0) ::close(fd);
    datamat dm{};
    dm.window = {0, 0, 1024, 1024};
    if (dm_alloc_data(&dm) != 0) std::abort();
    for (int y = 0; y < 1024; ++y)
      for (int x = 0; x < 1024; ++x) dm.matrix[y * 1024 + x] = (x - 512) * (x - 512) / 64 + (y - 512) * (y - 512) / 64;
    dfAttr attr{};
    attr.camera_width = attr.camera_height = 1024;
    attr.intf_scale_factor = 0.5f;
    attr.wavelength_in = 632.8e-9f;
    attr.obliquity_factor = 1;
    attr.lateral_res = 1e-5f;
    attr.phase_res = 1;
    if (df_write_data_file(gPath, nullptr, &attr, nullptr, &dm) != 0) std::abort();
    dm_free_data(&dm);
    std::atexit([] { std::remove(gPath); });
    return gPath;
  }();
  return path;
}

void BM_RawRead(benchmark::State& state) {
  const char* path = bigFile();
  std::vector<char> buf(1 << 20);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open(path, O_RDONLY);
    bytes = 0;
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) bytes += n;
    ::close(fd);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

void BM_LoadIntoApp(benchmark::State& state) {
  const char* path = bigFile();
  App* app = rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>();
  userAbortFlag = 0;
  for (auto _ : state) {
    rt::CharString* why = app->loadDataFrom(path);
    if (why) {
      state.SkipWithError(why->str());
      why->free();
      break;
    }
  }
  app->free();
}
BENCHMARK(BM_LoadIntoApp)->Unit(benchmark::kMillisecond);

// The demonstration application with its window open on a headless screen.
struct Demo {
  bench::HeadlessScreen screen;
  App* app = nullptr;
  AppVwCfg* cfg = nullptr;
  FcPlotVw* plot = nullptr;
  Demo() {
    screen.colors->putColorMap();
    if (rt::CharString* why = loadAppFrom((std::string(TS_BUNDLED_CFG) + "/Demo.app").c_str(), &app, &cfg)) {
      std::fprintf(stderr, "%s\n", why->str());
      std::abort();
    }
    userAbortFlag = 0;
    AppVw* w = AppVw::forApp(app, cfg);
    w->attachTo(screen.root);
    w->show();
    cfg->activateAll();
    plot = find(w);
    if (!plot) std::abort();
  }
  static FcPlotVw* find(Layer* l) {
    if (l->isKindOf(FcPlotVw::staticClass())) return static_cast<FcPlotVw*>(l);
    for (uint32_t i = 0; i < l->frontLayerCount(); ++i)
      if (FcPlotVw* p = find(l->frontLayerAtIndex(i))) return p;
    return nullptr;
  }
};

Demo& demo() {
  static Demo* d = new Demo;
  return *d;
}

void BM_LoadUntilPlotDrawn(benchmark::State& state) {
  Demo& d = demo();
  const char* path = bigFile();
  for (auto _ : state) {
    rt::CharString* why = d.app->loadDataFrom(path);
    if (why) {
      state.SkipWithError(why->str());
      why->free();
      break;
    }
    d.plot->draw();
  }
  state.counters["plotted"] = d.plot->dataPlotted();
}
BENCHMARK(BM_LoadUntilPlotDrawn)->Unit(benchmark::kMillisecond);

void BM_PlotDrawAlone(benchmark::State& state) {
  Demo& d = demo();
  rt::CharString* why = d.app->loadDataFrom(bigFile());
  if (why) {
    state.SkipWithError(why->str());
    why->free();
    return;
  }
  for (auto _ : state) d.plot->draw();
}
BENCHMARK(BM_PlotDrawAlone)->Unit(benchmark::kMillisecond);

}  // namespace
