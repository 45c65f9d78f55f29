// The graphics kernel's memory devices at plot size (1024 x 1024, 8-bit): 10 000 small filled
// polygons, 100 000 short line segments and a z-buffered 3-D mesh; and, as the outside peer a
// Linux program would use, cairo's image surface doing the same 2-D work (aliased, 8-bit alpha
// surface, one colour), measured in the same run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"

namespace {
constexpr int kSide = 1024;
constexpr int kPolygons = 10000, kSegments = 100000;

// Triangles and quadrilaterals of 4..20 pixels at random places, the same for both sides.
std::vector<std::vector<float>> small_polygons() {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> at(0, kSide - 24), size(4, 20), turn(0, 6.283f);
  std::vector<std::vector<float>> out;
  for (int k = 0; k < kPolygons; ++k) {
    const int n = 3 + k % 2;
    const float cx = at(rng) + 12, cy = at(rng) + 12, r = size(rng) / 2, t0 = turn(rng);
    std::vector<float> p;
    for (int j = 0; j < n; ++j) {
      const float t = t0 + 6.283f * float(j) / float(n);
      p.push_back(cx + r * std::cos(t));
      p.push_back(cy + r * std::sin(t));
    }
    out.push_back(p);
  }
  return out;
}

// Segments of up to 32 pixels in any direction, the end of one the start of the next.
std::vector<float> segment_chain() {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> step(-16, 16);
  std::vector<float> p{512, 512};
  for (int k = 0; k < kSegments; ++k) {
    float x = p[p.size() - 2] + step(rng), y = p[p.size() - 1] + step(rng);
    x = x < 0 ? -x : x >= kSide ? 2 * kSide - 2 - x : x;
    y = y < 0 ? -y : y >= kSide ? 2 * kSide - 2 - y : y;
    p.push_back(x);
    p.push_back(y);
  }
  return p;
}

int memory_device() {
  const int dev = gopen("/dev/null", 0, "SMDpixel", 4, 8);
  const int32_t size[2] = {kSide, kSide};
  gescape_out out{1, nullptr, 0};
  gescape(dev, SMD_DEFINE_XY, size, &out);
  vdc_extent(dev, 0, 0, 0, kSide, kSide, 1);
  return dev;
}

void BM_KernelPolygons(benchmark::State& state) {
  const auto polys = small_polygons();
  const int dev = memory_device();
  interior_style(dev, 1, 0);
  fill_color_index(dev, 7);
  for (auto _ : state) {
    for (const auto& p : polys) polygon2d(dev, p.data(), int(p.size() / 2), 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPolygons);
  gclose(dev);
}
BENCHMARK(BM_KernelPolygons)->Unit(benchmark::kMillisecond);

void BM_CairoPolygons(benchmark::State& state) {
  const auto polys = small_polygons();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (auto _ : state) {
    for (const auto& p : polys) {
      cairo_move_to(cr, p[0], p[1]);
      for (size_t j = 2; j < p.size(); j += 2) cairo_line_to(cr, p[j], p[j + 1]);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    cairo_surface_flush(s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPolygons);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoPolygons)->Unit(benchmark::kMillisecond);

void BM_KernelLines(benchmark::State& state) {
  const auto p = segment_chain();
  const int dev = memory_device();
  line_color_index(dev, 9);
  for (auto _ : state) {
    move2d(dev, p[0], p[1]);
    for (size_t k = 2; k < p.size(); k += 2) draw2d(dev, p[k], p[k + 1]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
  gclose(dev);
}
BENCHMARK(BM_KernelLines)->Unit(benchmark::kMillisecond);

// Each segment stroked on its own, as the kernel draws each one (a single path of 100 000
// joined segments would be one stroke with joins, a different piece of work).
void BM_CairoLines(benchmark::State& state) {
  const auto p = segment_chain();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  for (auto _ : state) {
    for (size_t k = 2; k < p.size(); k += 2) {
      cairo_move_to(cr, p[k - 2] + 0.5, p[k - 1] + 0.5);
      cairo_line_to(cr, p[k] + 0.5, p[k + 1] + 0.5);
      cairo_stroke(cr);
    }
    cairo_surface_flush(s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoLines)->Unit(benchmark::kMillisecond);

// A 3-D mesh plot: a 256 x 256 grid of a wavy surface, tilted, every cell a filled and edged
// quadrilateral with depth, into a 1024 x 1024 z-buffered device.
void BM_KernelZMesh(benchmark::State& state) {
  constexpr int kGrid = 256;
  const int dev = memory_device();
  vdc_extent(dev, -1.2f, -1.2f, -1, 1.2f, 1.2f, 1);
  float m[16] = {1, 0, 0, 0, 0, 0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1};  // tilt about x
  concat_matrix(dev, m, 0);
  interior_style(dev, 1, 1);
  fill_color_index(dev, 40);
  perimeter_color_index(dev, 200);
  clear_control(dev, 1);
  std::vector<float> z(size_t(kGrid + 1) * (kGrid + 1));
  auto X = [&](int i) { return -1 + 2.0f * float(i) / kGrid; };
  for (int j = 0; j <= kGrid; ++j)
    for (int i = 0; i <= kGrid; ++i)
      z[size_t(j) * (kGrid + 1) + size_t(i)] = 0.2f * std::sin(6 * X(i)) * std::cos(5 * X(j));
  for (auto _ : state) {
    clear_view_surface(dev);
    for (int j = kGrid - 1; j >= 0; --j)
      for (int i = 0; i < kGrid; ++i) {
        const float q[12] = {X(i),     X(j),     z[size_t(j) * (kGrid + 1) + size_t(i)],
                             X(i + 1), X(j),     z[size_t(j) * (kGrid + 1) + size_t(i + 1)],
                             X(i + 1), X(j + 1), z[size_t(j + 1) * (kGrid + 1) + size_t(i + 1)],
                             X(i),     X(j + 1), z[size_t(j + 1) * (kGrid + 1) + size_t(i)]};
        polygon3d(dev, q, 4, 0);
      }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
  gclose(dev);
}
BENCHMARK(BM_KernelZMesh)->Unit(benchmark::kMillisecond);

}  // namespace
