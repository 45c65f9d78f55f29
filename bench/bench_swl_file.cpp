// The white-light scan file at 640 x 480 pixels and 256 frames of 8 bits (with the peak-frame
// and contrast maps), written and read back, beside a raw write and read of the same number of
// bytes: the format's cost over the bytes themselves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <string>
#include <vector>

#include "analysis/white_light/swl_file.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/record_alloc.h"

namespace {

constexpr windowInfo kWindow{0, 0, 640, 480};
constexpr int32_t kFrames = 256;
constexpr int64_t kPixels = 640 * 480;
constexpr int64_t kBytes = kSwlHeaderBytes + kFrames * kPixels + 4 * kPixels + 2 * kPixels;

std::string scratch(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_swl_" + std::to_string(getpid()) + name;
}

struct Scan {
  fbmat q;
  datamat pfn;
  shortmat contrast;
  Scan() {
    pxfbuf_init(&q);
    dm_init_data(&pfn);
    dm_init_short(&contrast);
    q.window = kWindow;
    q.qsize = kFrames;
    q.elem_size = 1;
    q.elem_res = 8;
    pfn.window = contrast.window = kWindow;
    if (pxfbuf_alloc_queue(&q) || dm_alloc_data(&pfn) || dm_alloc_short(&contrast)) std::abort();
    auto* v = static_cast<uint8_t*>(q.matrix);
    for (int64_t i = 0; i < kFrames * kPixels; ++i) v[i] = uint8_t(i * 2654435761u >> 24);
    for (int64_t i = 0; i < kPixels; ++i) pfn.matrix[i] = int32_t(i % 200), contrast.matrix[i] = int16_t(i);
  }
  ~Scan() {
    pxfbuf_free(&q);
    dm_free_data(&pfn);
    dm_free_short(&contrast);
  }
};

void BM_SwlWrite(benchmark::State& state) {
  Scan s;
  const std::string path = scratch(".swl");
  for (auto _ : state)
    if (ac_swli_write_data_file(path.c_str(), nullptr, nullptr, &s.q, &s.pfn, &s.contrast, nullptr, nullptr))
      state.SkipWithError("write failed");
  std::remove(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_SwlWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawWrite(benchmark::State& state) {
  std::vector<uint8_t> bytes(size_t(kBytes), 7);
  const std::string path = scratch(".raw");
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("write failed");
    if (f) std::fclose(f);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writes taken in turns within one run, so that the disk's write-back, which other work on
// the machine drives, weighs on all alike: the scan file, the raw write over the old file (which
// the open truncates), and the bare form of what the scan file's writer does to keep the old
// file until the new one is whole (a new file, written, closed and renamed over the old). The
// counters give each one's median wall and CPU time and the scan file's ratios to the raw write
// and to the bare replacement: the first is the target, the second what the writer adds itself.
// A replaced large file is freed on a thread of its own after the save returns: each write is
// followed by an untimed pause, so that this work is over before the next write is timed, and
// the process's CPU time over the write and the pause (all threads, the freeing included) gives
// the third ratio, process_cpu_ratio.
void BM_SwlWriteOverRaw(benchmark::State& state) {
  Scan s;
  std::vector<uint8_t> bytes(size_t(kBytes), 7);
  const std::string swl = scratch(".swl"), raw = scratch(".raw"), bare = scratch(".bare"), temp = scratch(".tmp");
  auto write_raw = [&](const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (f ? std::fclose(f) == 0 : false) && ok;
  };
  const std::function<bool()> writers[] = {
      [&] { return !ac_swli_write_data_file(swl.c_str(), nullptr, nullptr, &s.q, &s.pfn, &s.contrast, nullptr, nullptr); },
      [&] { return write_raw(raw); },
      [&] { return write_raw(temp) && std::rename(temp.c_str(), bare.c_str()) == 0; }};
  constexpr int kWriters = 3;
  std::vector<double> wall[kWriters], cpu[kWriters], process[kWriters];
  auto cpu_clock = [](clockid_t id) {
    timespec t;
    clock_gettime(id, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
  };
  auto thread_cpu = [&] { return cpu_clock(CLOCK_THREAD_CPUTIME_ID); };
  for (auto _ : state) {
    double all = 0;
    for (int k = 0; k < kWriters; ++k) {
      const double c0 = thread_cpu(), p0 = cpu_clock(CLOCK_PROCESS_CPUTIME_ID);
      const auto start = std::chrono::steady_clock::now();
      if (!writers[k]()) state.SkipWithError("write failed");
      wall[k].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      cpu[k].push_back(thread_cpu() - c0);
      usleep(150000);
      process[k].push_back(cpu_clock(CLOCK_PROCESS_CPUTIME_ID) - p0);
      all += wall[k].back();
    }
    state.SetIterationTime(all);
  }
  for (const std::string* p : {&swl, &raw, &bare, &temp}) std::remove(p->c_str());
  auto median_ms = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2] * 1e3;
  };
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  const char* names[] = {"swl", "raw", "replace"};
  double ms[kWriters], cs[kWriters];
  for (int k = 0; k < kWriters; ++k) {
    ms[k] = median_ms(wall[k]);
    cs[k] = median_ms(cpu[k]);
    state.counters[std::string(names[k]) + "_ms"] = ms[k];
    state.counters[std::string(names[k]) + "_cpu_ms"] = cs[k];
  }
  state.counters["ratio"] = ratio(ms[0], ms[1]);
  state.counters["cpu_ratio"] = ratio(cs[0], cs[1]);
  state.counters["over_replace"] = ratio(ms[0], ms[2]);
  state.counters["cpu_over_replace"] = ratio(cs[0], cs[2]);
  state.counters["process_cpu_ratio"] = ratio(median_ms(process[0]), median_ms(process[1]));
}
BENCHMARK(BM_SwlWriteOverRaw)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

void BM_SwlRead(benchmark::State& state) {
  const std::string path = scratch(".swl");
  {
    Scan s;
    if (ac_swli_write_data_file(path.c_str(), nullptr, nullptr, &s.q, &s.pfn, &s.contrast, nullptr, nullptr))
      state.SkipWithError("write failed");
  }
  for (auto _ : state) {
    fbmat q;
    datamat pfn;
    shortmat contrast;
    pxfbuf_init(&q);
    dm_init_data(&pfn);
    dm_init_short(&contrast);
    if (ac_swli_read_data_file(path.c_str(), nullptr, nullptr, nullptr, &q, &pfn, &contrast, nullptr, nullptr))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(q.matrix);
    pxfbuf_free(&q);
    dm_free_data(&pfn);
    dm_free_short(&contrast);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_SwlRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes into freshly taken buffers, as any reader must.
void BM_RawRead(benchmark::State& state) {
  const std::string path = scratch(".raw");
  {
    std::vector<uint8_t> bytes(size_t(kBytes), 7);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("write failed");
    if (f) std::fclose(f);
  }
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    auto* buf = static_cast<uint8_t*>(std::malloc(size_t(kBytes)));
    if (!f || std::fread(buf, 1, size_t(kBytes), f) != size_t(kBytes)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buf);
    std::free(buf);
    if (f) std::fclose(f);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
