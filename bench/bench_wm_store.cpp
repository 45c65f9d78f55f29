// Saving and loading a wavelength-tuning acquisition's store of 640 x 480 x 1000 8-bit buckets
// through the acquisition data file, against one fwrite / fread of the same bytes. The load hands
// the frames read to the store whole: no frame is copied on the way in. The file is replaced only
// once it is on the disk, so the save is set beside a synced write as well.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "core/frame_queue.h"
#include "runtime/char_string.h"

namespace {

constexpr int16_t kW = 640, kH = 480, kBuckets = 1000;

struct StoreFixture {
  PreExtWmDataMgr* store = rt::make<PreExtWmDataMgr>();
  std::string dir, path, raw;
  std::vector<uint8_t> bytes;
  StoreFixture() {
    char d[] = "/tmp/bench_wm_store_XXXXXX";
    dir = mkdtemp(d);
    path = dir + "/scan.wmd";
    raw = dir + "/raw.bin";
    fbmat fb;
    dm_init_fbmat(&fb);
    fb.separate_blocks = 1;
    fb.elem_size = 1;
    fb.elem_res = 8;
    const windowInfo w{0, 0, kW, kH};
    if (dm_resize_fbmat(&fb, &w, kBuckets, 0)) std::abort();
    const size_t plane = size_t(kW) * kH;
    bytes.resize(plane * kBuckets);
    for (int b = 0; b < kBuckets; ++b) {
      auto* p = static_cast<uint8_t*>(fb.blocks ? fb.blocks[b] : static_cast<uint8_t*>(fb.matrix) + plane * b);
      for (size_t i = 0; i < plane; ++i) p[i] = uint8_t(i * 7 + b);
      std::memcpy(bytes.data() + plane * b, p, plane);
    }
    store->setFbMatAsRef(&fb);
  }
  ~StoreFixture() {
    store->free();
    std::remove(path.c_str());
    std::remove(raw.c_str());
    rmdir(dir.c_str());
  }
};

StoreFixture& fixture() {
  static StoreFixture f;
  return f;
}

void BM_StoreSave(benchmark::State& state) {
  StoreFixture& f = fixture();
  for (auto _ : state) {
    rt::CharString* m = f.store->saveAcqDataTo(f.path.c_str());
    if (m) state.SkipWithError(m->str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_RawWrite(benchmark::State& state) {
  StoreFixture& f = fixture();
  for (auto _ : state) {
    FILE* out = std::fopen(f.raw.c_str(), "wb");
    if (std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size()) state.SkipWithError("write");
    std::fclose(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// The store's file replaces any earlier one only once it is on the disk: the same bytes synced.
void BM_RawWriteSynced(benchmark::State& state) {
  StoreFixture& f = fixture();
  for (auto _ : state) {
    FILE* out = std::fopen(f.raw.c_str(), "wb");
    if (std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size()) state.SkipWithError("write");
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_StoreLoad(benchmark::State& state) {
  StoreFixture& f = fixture();
  if (rt::CharString* m = f.store->saveAcqDataTo(f.path.c_str())) state.SkipWithError(m->str());
  PreExtWmDataMgr* back = rt::make<PreExtWmDataMgr>();
  for (auto _ : state) {
    rt::CharString* m = back->loadAcqDataFrom(f.path.c_str());
    if (m) state.SkipWithError(m->str());
  }
  back->free();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_RawRead(benchmark::State& state) {
  StoreFixture& f = fixture();
  {
    FILE* out = std::fopen(f.raw.c_str(), "wb");
    if (std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size()) state.SkipWithError("write");
    std::fclose(out);
  }
  std::vector<uint8_t> in(f.bytes.size());
  for (auto _ : state) {
    FILE* src = std::fopen(f.raw.c_str(), "rb");
    if (std::fread(in.data(), 1, in.size(), src) != in.size()) state.SkipWithError("read");
    std::fclose(src);
    benchmark::DoNotOptimize(in.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

}  // namespace

BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_RawWriteSynced)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(4);
