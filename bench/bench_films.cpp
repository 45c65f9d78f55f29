// The films per-pixel evaluation (the top-surface analysis of every pixel) over a 640 x 480 scan
// of 512 frames of a transparent film, 8 bits: the correlation merit at every third position and
// the least-squares merit at every position, with the characterisation of a solid surface read
// from its file. tools/films_numpy_bench.py times numpy's transcription of the same merits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/fda_films.h"
#include "analysis/white_light/top_surface.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/window.h"

namespace {

constexpr int kW = 640, kH = 480, kFrames = 512;
constexpr double kStep = 75e-9, kSigma = 1.5e-6, kLambda = 600e-9;

double packet(int f, double h, double amp) {
  const double d = f * kStep - h;
  return amp * std::exp(-(d / kSigma) * (d / kSigma)) * std::cos(4 * M_PI * d / kLambda);
}

int quiet(const char*, ...) { return 0; }

struct Scan {
  fbmat q;
  datamat out;
  std::string sysChar = "/tmp/bench_films_syschar.txt";
  Scan() {
    tb_printf = quiet;
    // The characterisation of a solid surface.
    TopSurfaceAnalysis a;
    a.cta.scanStep = kStep;
    std::vector<double> s(kFrames);
    for (int k = 0; k < 50; ++k) {
      for (int f = 0; f < kFrames; ++f) s[size_t(f)] = 128 + packet(f, (250 + 0.37 * k) * kStep, 100);
      a.AccumulateSystemSignal(s.data(), kFrames);
    }
    (void)a.FinishSystemChar();
    (void)WriteSystemChar(&a, sysChar.c_str());
    pxfbuf_init(&q);
    q.window = windowInfo{0, 0, kW, kH};
    q.elem_size = 1;
    q.elem_res = 8;
    q.qsize = kFrames;
    if (pxfbuf_alloc_queue(&q)) std::abort();
    // 256 different pixels, a film of 4 to 6 um over a tilted substrate, repeated.
    std::vector<uint8_t> pix(size_t(256) * kFrames);
    for (int k = 0; k < 256; ++k)
      for (int f = 0; f < kFrames; ++f) {
        const double top = (300 + 0.05 * k) * kStep, low = top - (70 + 0.15 * k) * kStep;
        pix[size_t(k) * kFrames + size_t(f)] = uint8_t(std::lrint(128 + packet(f, top, 60) + packet(f, low, 32)));
      }
    const int64_t plane = int64_t(q.stored.width) * q.stored.height;
    auto* v = static_cast<uint8_t*>(q.matrix);
    for (int32_t f = 0; f < kFrames; ++f)
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
          v[f * plane + int64_t(y) * q.stored.width + x] = pix[size_t((x * 7 + y * 13) & 255) * kFrames + size_t(f)];
    dm_init_data(&out);
    out.window = q.window;
    if (dm_alloc_data(&out)) std::abort();
  }
  ~Scan() {
    pxfbuf_free(&q);
    dm_free_data(&out);
    std::remove(sysChar.c_str());
  }
};

Scan& scan() {
  static Scan s;
  return s;
}

void BM_FilmsEvaluation(benchmark::State& state) {
  Scan& s = scan();
  fdaParms p{};
  p.fdaType = AC_FDA_RES_TOP_SLICE_NORM;
  p.surfaceType = FILM_TOP_SURFACE;
  p.pxfbuf = s.q;
  p.nframes = kFrames;
  p.fringesPerFrame = 0.25f;
  p.RamptoPhase = 1024;
  p.wavelengthMean = float(kLambda);
  p.scanWindow = s.q.window;
  p.cameraWidth = kW;
  p.cameraHeight = kH;
  std::snprintf(p.system_char_file, sizeof p.system_char_file, "%s", s.sysChar.c_str());
  p.meritMethod = int32_t(state.range(0));
  p.meritStep = 3;
  const int64_t n = wn_area(s.q.window);
  for (auto _ : state) {
    std::fill(s.out.matrix, s.out.matrix + n, 0);
    if (ac_fda(&p, &s.out)) state.SkipWithError("films analysis failed");
  }
  int64_t valid = 0;
  for (int64_t i = 0; i < n; ++i) valid += dm_valid(s.out.matrix[i]);
  if (valid < n * 9 / 10) state.SkipWithError("too few pixels with a film");
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
// 0: the correlation merit at every third position; 1: the least-squares merit.
BENCHMARK(BM_FilmsEvaluation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
