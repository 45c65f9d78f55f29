// A default mask of a 1024 x 1024 camera: the background, 20 figures (ellipses and turned
// rectangles, some excluding) and a free-hand polygon of 10,000 corners painted into one plane of
// the masks image, as every mask request does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "masks/mask_groups.h"
#include "masks/mask_raster.h"
#include "masks/shape_kinds.h"

namespace {
constexpr int kSide = 1024;
constexpr float kPixel = 0.01f;

// Pixel centres map symmetrically about zero: 511.5 gives 0, pixel 0 gives -5.115 and pixel 1023
// gives 5.115.
float mm(double px) { return float((px - (kSide / 2.0 - 0.5)) * kPixel); }

void BM_DefaultMask(benchmark::State& state) {
  auto* list = rt::make<rt::OrdCltn>();
  for (int i = 0; i < 20; ++i) {
    // 7 and 20 share no factor, so the 20 figures take 20 different rows, from 120 to 823, in
    // scattered order.
    const double cx = 100 + 41 * i, cy = 120 + 37 * ((i * 7) % 20);
    Geometric* g = i % 2 ? static_cast<Geometric*>(ClosedCurve::ellipse(float(180 * kPixel), float(90 * kPixel)))
                         : static_cast<Geometric*>(PolyGon::rectangle(float(200 * kPixel), float(60 * kPixel)));
    PointF at(mm(cx), mm(cy));
    g->translateTo(&at);
    if (i % 2 == 0) g->rotateBy(0.3f * float(i));
    // Figures 4, 9, 14 and 19 are left unfilled: two rectangles and two ellipses.
    list->add(Figure::withGeometric(Figure::staticClass(), g)->isFilled(i % 5 != 4));
  }
  auto* pts = rt::make<rt::OrdCltn>();
  for (int i = 0; i < 10000; ++i) {
    // The radius stays between 332 and 468 pixels, so the outline never leaves the frame around
    // 511.5.
    const double t = 2 * M_PI * i / 10000, r = 400 + 60 * std::sin(9 * t) + 8 * std::sin(301 * t);
    pts->add(rt::make<PointF>(mm(511.5 + r * std::cos(t)), mm(511.5 + r * std::sin(t))));
  }
  list->add(Figure::withGeometric(Figure::staticClass(), Geometric::createFrom(PolyGon::staticClass(), pts))->isFilled(1));
  pts->free();
  auto* background = Figure::withGeometric(Figure::staticClass(), PolyGon::rectangle(kSide * kPixel, kSide * kPixel));
  background->isFilled(1);
  std::vector<uint8_t> bytes(size_t(kSide) * kSide);
  MaskImage image{bytes.data(), kSide, kSide, kSide};
  MaskRaster raster;
  const float half = kSide * kPixel / 2;
  // The limits are the outer pixel edges, +-5.12, half a pixel beyond the outermost centres from
  // mm(), which keeps 0.01 per pixel.
  raster.camera(kSide, kSide, -half, half, -half, half);
  for (auto _ : state) {
    raster.paintMask(image, list, background, 1);
    benchmark::DoNotOptimize(bytes.data());
  }
  // The figures are reached through the list, so they go first; the background was never added to
  // it and is freed separately.
  list->freeContents();
  list->free();
  background->free();
}
BENCHMARK(BM_DefaultMask)->Unit(benchmark::kMillisecond);

}  // namespace
