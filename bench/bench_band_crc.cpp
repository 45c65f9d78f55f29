// The band mean of the benchmarks' 1024 x 1024 height map (the middle half of its height range)
// and the checksum of a 64 MiB file, read in the library's 512-byte blocks, and of the same bytes
// in memory, each beside zlib's CRC-32 of the same bytes. tools/numpy_band_crc_bench.py times
// numpy's band mean on the same map.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "aperture_map.h"

#include "analysis/texture/statistics/height_distribution.h"
#include "core/map/matrix_arith.h"
#include "core/records.h"
#include "core/system/timer.h"

namespace {

using bench::kSide;

struct MapFixture {
  std::vector<int32_t> buf = bench::make_aperture_map(37);
  datamat m{};
  int32_t lo = 0, hi = 0;
  MapFixture() {
    m.window = {0, 0, kSide, kSide};
    m.size = kSide * kSide;
    m.matrix = buf.data();
    int32_t min = 0, max = 0;
    (void)mt_min_max(&m, &min, &max);
    lo = min + (max - min) / 4;
    hi = max - (max - min) / 4;
  }
};

MapFixture& map() {
  static MapFixture f;
  return f;
}

void BM_BandMean(benchmark::State& state) {
  double mean = 0;
  for (auto _ : state) benchmark::DoNotOptimize(mt_band_mean(&map().m, nullptr, map().lo, map().hi, &mean));
}
BENCHMARK(BM_BandMean)->Unit(benchmark::kMillisecond);

// The same pseudo-random bytes as the Python script: a 32-bit xorshift stream, low byte first.
constexpr size_t kFileBytes = size_t(64) << 20;

struct FileFixture {
  std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(kFileBytes);
    uint32_t s = 2463534242u;
    for (size_t i = 0; i < b.size(); i += 4) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      for (int k = 0; k < 4; ++k) b[i + size_t(k)] = uint8_t(s >> (8 * k));
    }
    return b;
  }();
  std::string path = "/tmp/bench_file_crc_" + std::to_string(getpid()) + ".bin";
  FileFixture() {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
  }
  ~FileFixture() { std::remove(path.c_str()); }
};

FileFixture& file() {
  static FileFixture f;
  return f;
}

void BM_FileCrc(benchmark::State& state) {
  uint32_t crc = 0;
  for (auto _ : state)
    if (!u_file_crc32(file().path.c_str(), &crc)) state.SkipWithError("read");
  state.counters["crc"] = double(crc);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_FileCrc)->Unit(benchmark::kMillisecond);

void BM_BufferCrc(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(u_crc32_buffer(int32_t(kFileBytes), file().bytes.data()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_BufferCrc)->Unit(benchmark::kMillisecond);

void BM_ZlibBufferCrc(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, file().bytes.data(), uInt(kFileBytes)));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_ZlibBufferCrc)->Unit(benchmark::kMillisecond);

// The file peer: the whole file read at once into a buffer held across runs (a fresh 64 MiB
// buffer's first touch would cost more than the checksum), then zlib's CRC-32 over it.
void BM_ZlibFileCrc(benchmark::State& state) {
  std::vector<uint8_t> held(kFileBytes);
  uLong crc = 0;
  for (auto _ : state) {
    FILE* f = std::fopen(file().path.c_str(), "rb");
    if (!f || std::fread(held.data(), 1, held.size(), f) != held.size()) state.SkipWithError("read");
    if (f) std::fclose(f);
    crc = crc32(0, held.data(), uInt(held.size()));
  }
  state.counters["crc"] = double(crc);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_ZlibFileCrc)->Unit(benchmark::kMillisecond);

}  // namespace
