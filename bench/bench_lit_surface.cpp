// The lit surface renderer drawing a map (a sphere cap on a tilt) into a 1024 x 768
// picture under seven lights with normal arrows on a 10 x 10 grid, the camera fitted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/records.h"
#include "plots/vq/lit_surface.h"
#include "plots/vq/vq_library.h"

namespace {

void BM_LitSurface(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<int32_t> v(size_t(w) * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const double x = (c - w / 2.0) / w, y = (r - h / 2.0) / h;
      v[size_t(r) * w + c] = int32_t(10000 * (1 - x * x - y * y) + 2000 * x);
    }
  datamat m{w * h, windowInfo{0, 0, int16_t(w), int16_t(h)}, v.data(), nullptr};
  VqLibrary& lib = vq_renderer();
  VqPlot* p = nullptr;
  lib.vqCreatePlot(nullptr, &p);
  lib.vqSetOutputBounds(p, 0, float(w), 0, float(h), 12000, -2000);
  lib.vqSetData(p, &m, -2000, 12000);
  std::vector<uint8_t> pal(2000 * 4);
  for (int i = 0; i < 2000; ++i) pal[size_t(4 * i)] = uint8_t(i % 256), pal[size_t(4 * i + 2)] = uint8_t(255 - i % 256);
  lib.vqSetPalette(p, pal.data(), 2000);
  lib.vqSetCameraPosition(p, -40, -120, 145);
  lib.vqSetCameraFocalPoint(p, 70, 90, 22.5f);
  lib.vqSetRoll(p, 45);
  lib.vqResetCamera(p);
  lib.vqSetAmbient(p, 0.2f), lib.vqSetDiffuse(p, 0.7f), lib.vqSetSpecular(p, 0.3f), lib.vqSetSpecularPower(p, 20);
  const float e[7] = {90, 60, 45, 30, 60, 45, 30}, a[7] = {270, 315, 0, 45, 90, 135, 180};
  const float in[7] = {1, .5f, .5f, .5f, .5f, .5f, .5f}, one[7] = {1, 1, 1, 1, 1, 1, 1};
  const int32_t on[7] = {1, 1, 1, 1, 1, 1, 1};
  lib.vqSetQuorDirectionAngle(p, e, a);
  lib.vqSetLightIntensity(p, in);
  lib.vqSetCamLightColor(p, one, one, one);
  lib.vqEnableLightFollow(p, 1, on);
  lib.vqSwitchCamLight(p, on);
  lib.vqEnableGlyph(p, 10, 10);
  std::vector<uint32_t> px(1024 * 768);
  for (auto _ : state) {
    auto texts = litsurface::draw(*p, px.data(), 1024, 768, 1024);
    benchmark::DoNotOptimize(px.data());
    benchmark::DoNotOptimize(texts);
  }
  lib.vqReleasePlot(p);
}
// Whole maps, and the same maps as the 3-D model window samples them (steps 4 and 12).
BENCHMARK(BM_LitSurface)
    ->Args({640, 480})
    ->Args({1024, 1024})
    ->Args({160, 120})
    ->Args({86, 86})
    ->Unit(benchmark::kMillisecond);

}  // namespace
