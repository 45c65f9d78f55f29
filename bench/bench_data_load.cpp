// Loading a 1024 x 1024 binary data file into an interferometer application (read, checked,
// distributed, conditions into the cells, the cell tree brought up to date), against a plain read
// of the same bytes: the ratio is what the application adds to the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app2.h"
#include "core/record_alloc.h"
#include "files/data_file.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"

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

}  // namespace
