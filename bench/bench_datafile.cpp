// Saving and loading a 1024 x 1024 data set (one intensity frame and a phase map) through the
// binary data file, against writing and reading the same bytes raw with stdio; loading also at
// 512 and 2048 on a side (the argument), into records placed where the system copies slowest,
// beside the raw read turned to host order once, and from a file whose cached pages were read back
// from the disk (held as the small pieces read-ahead makes, where a freshly written file is held
// in the larger pieces of its writes).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/text/byte_order.h"
#include "files/data_file/data_file.h"

namespace {

constexpr int kSide = 1024;

struct Fixture {
  int side;
  acmat ac;
  datamat dm;
  dfAttr attr;
  std::string path;
  std::vector<char> image;  // the file's bytes, for the raw runs
  Fixture(int side_, bool read_back) : side(side_) {
    dm_init_ac(&ac);
    ac.window = {0, 0, int16_t(side), int16_t(side)};
    ac.n_frames = 1;
    (void)dm_alloc_ac(&ac);
    dm_init_data(&dm);
    dm.window = {0, 0, int16_t(side), int16_t(side)};
    (void)dm_alloc_data(&dm);
    for (int i = 0; i < side * side; ++i) {
      ac.matrix[i] = uint16_t(i * 7);
      dm.matrix[i] = i * 13 - 5000000;
    }
    std::memset(&attr, 0, sizeof attr);
    attr.wavelength_in = 6.328e-7f;
    char dir[] = "/tmp/bench_datafile_XXXXXX";
    path = std::string(mkdtemp(dir)) + "/set.dat";
    if (df_write_data_file(path.c_str(), nullptr, &attr, &ac, &dm) != 0) std::abort();
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    image.resize(size_t(std::ftell(f)));
    std::rewind(f);
    if (std::fread(image.data(), 1, image.size(), f) != image.size()) std::abort();
    std::fclose(f);
    if (read_back) {  // out of the cache and in again, as the first read of a file from disk leaves it
      const int fd = open(path.c_str(), O_RDONLY);
      std::vector<char> again(image.size());
      if (fd < 0 || fdatasync(fd) != 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0 ||
          read(fd, again.data(), again.size()) != ssize_t(again.size()))
        std::abort();
      close(fd);
    }
  }
  ~Fixture() {
    dm_free_ac(&ac);
    dm_free_data(&dm);
    std::remove(path.c_str());
    std::remove((path + ".raw").c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
  }
};

Fixture& fixture(int side = kSide) {
  static Fixture small(512, false), middle(kSide, false), large(2048, false);
  return side == 512 ? small : side == kSide ? middle : large;
}

Fixture& read_back_fixture(int side) {
  static Fixture small(512, true), middle(kSide, true), large(2048, true);
  return side == 512 ? small : side == kSide ? middle : large;
}

void BM_SaveDataSet(benchmark::State& state) {
  Fixture& fx = fixture();
  for (auto _ : state)
    if (df_write_data_file(fx.path.c_str(), nullptr, &fx.attr, &fx.ac, &fx.dm)) state.SkipWithError("save");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.image.size()));
}

// The same save into a plain open file: the conversion alone, without the temporary file and
// the rename that protect the previous version.
void BM_SaveDataSetInPlace(benchmark::State& state) {
  Fixture& fx = fixture();
  std::string raw = fx.path + ".raw";
  for (auto _ : state) {
    FILE* f = std::fopen(raw.c_str(), "wb");
    if (df_write_dataset(f, nullptr, &fx.attr, &fx.ac, &fx.dm)) state.SkipWithError("save");
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.image.size()));
}

void BM_SaveRaw(benchmark::State& state) {
  Fixture& fx = fixture();
  std::string raw = fx.path + ".raw";
  for (auto _ : state) {
    FILE* f = std::fopen(raw.c_str(), "wb");
    if (std::fwrite(fx.image.data(), 1, fx.image.size(), f) != fx.image.size()) state.SkipWithError("raw");
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.image.size()));
}

void load_data_set(benchmark::State& state, Fixture& fx) {
  for (auto _ : state) {
    acmat ac;
    datamat dm;
    dfAttr attr;
    if (df_read_data_file(fx.path.c_str(), nullptr, &attr, &ac, &dm)) state.SkipWithError("load");
    benchmark::DoNotOptimize(dm.matrix[fx.side * fx.side - 1]);
    dm_free_ac(&ac);
    dm_free_data(&dm);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.image.size()));
}

void load_raw(benchmark::State& state, Fixture& fx) {
  for (auto _ : state) {
    FILE* f = std::fopen(fx.path.c_str(), "rb");
    char* buffer = static_cast<char*>(std::malloc(fx.image.size()));
    if (std::fread(buffer, 1, fx.image.size(), f) != fx.image.size()) state.SkipWithError("raw");
    benchmark::DoNotOptimize(buffer[fx.image.size() - 1]);
    std::free(buffer);
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.image.size()));
}

void BM_LoadDataSet(benchmark::State& state) { load_data_set(state, fixture(int(state.range(0)))); }

// The first load of the process alone (run it by itself: --benchmark_filter=BM_LoadDataSetFirst/1024),
// the file made by the fixture beforehand; then the same load again, steady.
void BM_LoadDataSetFirst(benchmark::State& state) {
  Fixture& fx = fixture(int(state.range(0)));
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      acmat ac;
      datamat dm;
      dfAttr attr;
      const auto t0 = std::chrono::steady_clock::now();
      if (df_read_data_file(fx.path.c_str(), nullptr, &attr, &ac, &dm)) state.SkipWithError("load");
      benchmark::DoNotOptimize(dm.matrix[fx.side * fx.side - 1]);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      state.counters[pass ? "again_ms" : "first_ms"] = ms;
      if (!pass) state.SetIterationTime(ms / 1e3);
      dm_free_ac(&ac);
      dm_free_data(&dm);
    }
  }
}
void BM_LoadRaw(benchmark::State& state) { load_raw(state, fixture(int(state.range(0)))); }
void BM_LoadDataSetReadBack(benchmark::State& state) { load_data_set(state, read_back_fixture(int(state.range(0)))); }
void BM_LoadRawReadBack(benchmark::State& state) { load_raw(state, read_back_fixture(int(state.range(0)))); }

// The same load with each record starting 16 bytes past its block's place within a page, where
// the system's copy out of cached pages is at its slowest (a 4096-byte header and a record from a
// fresh allocator mapping meet so). The records come from two kept, already touched areas.
struct PlacedRecords {
  static inline char* area[2];
  static inline int next = 0;
  static void* alloc(size_t) { return area[next++ % 2]; }
  static void release(void*) {}
};

void BM_LoadDataSetPlaced(benchmark::State& state) {
  Fixture& fx = fixture(int(state.range(0)));
  const size_t values = size_t(fx.side) * size_t(fx.side);
  const size_t header = fx.image.size() - 6 * values;
  const size_t at[2] = {header, header + 2 * values};
  std::vector<char> areas[2];
  for (int i = 0; i < 2; ++i) {
    areas[i].assign(4 * values + 8192, 1);
    char* page = areas[i].data() + (4096 - uintptr_t(areas[i].data()) % 4096);
    PlacedRecords::area[i] = page + (at[i] + 16) % 4096;
  }
  const dm_alloc_fn saved_alloc = dm_alloc;
  const dm_free_fn saved_free = dm_free;
  dm_alloc = PlacedRecords::alloc;
  dm_free = PlacedRecords::release;
  for (auto _ : state) {
    acmat ac;
    datamat dm;
    dfAttr attr;
    PlacedRecords::next = 0;
    if (df_read_data_file(fx.path.c_str(), nullptr, &attr, &ac, &dm)) state.SkipWithError("load");
    benchmark::DoNotOptimize(dm.matrix[values - 1]);
  }
  dm_alloc = saved_alloc;
  dm_free = saved_free;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.image.size()));
}

// The least any loader of this big-endian file pays: the raw read in pieces that stay in the
// cache, each turned to host order in place once (as 32-bit values: the same bytes moved).
void BM_LoadRawTurned(benchmark::State& state) {
  Fixture& fx = fixture(int(state.range(0)));
  constexpr size_t kPiece = size_t(512) << 10;
  for (auto _ : state) {
    FILE* f = std::fopen(fx.path.c_str(), "rb");
    char* buffer = static_cast<char*>(std::malloc(fx.image.size()));
    for (size_t done = 0; done < fx.image.size();) {
      const size_t n = std::min(kPiece, fx.image.size() - done);
      if (std::fread(buffer + done, 1, n, f) != n) state.SkipWithError("raw");
      u_be32_copy_from(buffer + done, buffer + done, n / 4);
      done += n;
    }
    benchmark::DoNotOptimize(buffer[fx.image.size() - 1]);
    std::free(buffer);
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.image.size()));
}

}  // namespace

BENCHMARK(BM_SaveDataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDataSetInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataSetFirst)->Arg(512)->Arg(1024)->Arg(2048)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataSet)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataSetPlaced)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRaw)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRawTurned)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataSetReadBack)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRawReadBack)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
