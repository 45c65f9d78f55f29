// Colour-mapping a 1024 x 1024 map of colour indexes to screen pixels: the toolkit's path (toolkit
// image rows of 8-bit indexes loaded into a memory pixmap of the screen's format through the colour
// map's palette) against a plain table-lookup loop over the same bytes, the limit of the task.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/mp_pixmap.h"

namespace {
constexpr int kSide = 1024;

// The rows of a tilted, rippled surface scaled onto the 24 neons and 24 pastels (indexes 16..63
// of the 256-colour layout, which every screen depth holds).
std::vector<uint8_t> index_rows() {
  std::vector<uint8_t> rows(size_t(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) rows[size_t(y) * kSide + x] = uint8_t(16 + (x + 3 * y + (x * y >> 7)) % 48);
  return rows;
}

struct Palette {
  ColorMap* map;
  Palette() {
    gdi::SetScreenFormat(gdi::ScreenFormat{1280, 1024, 32});
    gp_initPaletteState();
    map = ColorMap::createFor(nullptr);
  }
  ~Palette() {
    map->free();
    gp_freePaletteState();
  }
};

void BM_ColorMapToScreenPixels(benchmark::State& state) {
  Palette p;
  std::vector<uint8_t> rows = index_rows();
  mp_pixmap* pm = mp_create(pt_make(kSide, kSide));
  for (auto _ : state) {
    mp_setImage(pm, 8, nullptr, rows.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  mp_destroy(pm);
}
BENCHMARK(BM_ColorMapToScreenPixels)->Unit(benchmark::kMillisecond);

void BM_PlainTableLookup(benchmark::State& state) {
  Palette p;
  std::vector<uint8_t> rows = index_rows();
  uint32_t lut[256];
  for (int i = 0; i < 256; ++i) {
    uint8_t r = 0, g = 0, b = 0;
    gp_getRGB(i, &r, &g, &b);
    lut[i] = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  }
  std::vector<uint32_t> out(rows.size());
  for (auto _ : state) {
    const uint8_t* in = rows.data();
    uint32_t* o = out.data();
    for (size_t i = 0; i < rows.size(); ++i) o[i] = lut[in[i]];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_PlainTableLookup)->Unit(benchmark::kMillisecond);

}  // namespace
