// The mask adjustment's peak-region search on a 1024 x 1024 height map (two raised discs, one with
// a hole, on a tilted plane with noise): plane removal, clip, largest region, holes filled and the
// centroid. The counter scipy_ratio is the time of tests/app/peak_region_reference.py's numpy and
// scipy pipeline on the same map, in the same run, over ours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "cells/testref/mask_adjust_mgr.h"
#include "core/record_alloc.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {
// Paints a synthetic height map into a model object, times the manager's search on it, then times
// the Python reference once on the same points written to a file. The manager is given only the
// model, whose registered methods offer the camera record, the map and the lateral resolution.
constexpr int kSide = 1024;
constexpr double kClip = 200;
}  // namespace

class BenchModel : public rt::Object {
  TS_OBJECT(BenchModel)
 public:
  struct {
    float ph, pw;
    int32_t w, h;
  } cam{1e-5f, 1e-5f, kSide, kSide};
  datamat map{};
  // Both pointers lead into this object rather than to copies, so they hold only while the model
  // lives.
  void* cameraParamsPtr() { return &cam; }
  void* datamatPtr() { return &map; }
  double lateralRes() const { return 1e-6; }
};
TS_CLASS(BenchModel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("datamatPtr", datamatPtr), TS_OP("lateralRes", lateralRes));

namespace {

void paint(datamat& m) {
  dm_init_data(&m);
  m.window = {0, 0, kSide, kSide};
  if (dm_alloc_data(&m)) std::abort();
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) {
      double z = 0;
      // The discs are 541 points apart with radii 180 and 90, so they never touch, and the first
      // is the larger region. The hole lies wholly inside it. The tilt alone climbs about 307
      // across a row, more than kClip, so clipping needs the plane removed first.
      if (std::hypot(c - 400.0, r - 500.0) <= 180) z = 400;
      if (std::hypot(c - 850.0, r - 200.0) <= 90) z = 400;
      const bool hole = std::hypot(c - 420.0, r - 480.0) <= 30;
      m.matrix[r * kSide + c] = hole ? kNoData : int32_t(std::lround(z + u(rng) + 0.3 * c - 0.2 * r + 5000));
    }
}

double scipy_seconds(const datamat& m) {
  const std::string path = "/tmp/bench_peak_region_map.bin";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // Python opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(m.matrix), std::streamsize(sizeof(int32_t)) * kSide * kSide);
  // The sizes and the 200 repeat kSide and kClip as text; change them together.
  const std::string cmd = "/usr/bin/python3 " TS_SOURCE_DIR "/tests/app/peak_region_reference.py time " + path +
                          " 0 0 1024 1024 200 4 5";
  double t = 0;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    // Without a readable number the time stays 0, and so does the ratio.
    if (std::fscanf(p, "%lf", &t) != 1) t = 0;
    pclose(p);
  }
  std::remove(path.c_str());
  return t;
}

void BM_PeakRegion(benchmark::State& state) {
  static const bool frozen = rt::freeze_classes();
  (void)frozen;
  auto* model = rt::make<BenchModel>();
  paint(model->map);
  MaskAdjustMgr* mgr = MaskAdjustMgr::masterModelClient(nullptr, model, nullptr, nullptr, nullptr, nullptr, 0);
  static_cast<SelPC*>(mgr->param(mask_adjust::kMethod))->selectionKey(mask_adjust::kPeakRegion);
  static_cast<NumPC*>(mgr->param(mask_adjust::kPeakLoClip))->number(kClip);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    rt::Object* m = mgr->findTargetByPeakRegion();
    if (m) {
      // A non-null result is an error text owned here; it is reported before being freed.
      state.SkipWithError(static_cast<rt::CharString*>(m)->str());
      m->free();
      break;
    }
    benchmark::DoNotOptimize(mgr->foundTargetCoordX());
  }
  const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      double(std::max<int64_t>(1, state.iterations()));
  const double scipy = scipy_seconds(model->map);
  state.counters["scipy_s"] = scipy;
  // Above 1 the search is faster: 0.05 s against 0.01 s gives 5.
  state.counters["scipy_ratio"] = scipy / ours;
  // The manager goes before the model it was built on, and the map's points before the object
  // holding their record.
  mgr->free();
  dm_free_data(&model->map);
  model->free();
}
BENCHMARK(BM_PeakRegion)->Unit(benchmark::kMillisecond);

}  // namespace
