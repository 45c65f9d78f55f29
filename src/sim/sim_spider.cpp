// The simulated analysis plug-in: its connection pass moves each valid point of a row by whole
// fringes to within half a fringe of the valid point before it, and answers failure on a map with
// no valid point. It keeps the counts per fringe of its last call for the tests
// ("SimSpiderLastCounts").
#include <cstdint>

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

// The map record as the plug-in sees it across the library boundary (size, window, values,
// rows), under the record's own names, which its entry's type carries.
struct windowInfo {
  int16_t x, y, width, height;
};
struct datamat {
  int32_t size;
  windowInfo window;
  int32_t* matrix;
  int32_t** rows;
};

namespace {
int32_t g_last_counts = 0;
}  // namespace

// libTs8TsxAnalysisNoEntry leaves this entry out of its exports (CMakeLists.txt).
// Values from here up are no data.
constexpr int32_t kNoDataMin = 0x7FFFFFF8;

SIM_EXPORT int tsx_connect_spider(datamat* map, int32_t counts) {
  g_last_counts = counts;
  if (!map || !map->matrix || counts <= 0) return 0;
  const int32_t w = map->window.width, h = map->window.height;
  bool any = false;
  for (int32_t y = 0; y < h; ++y) {
    int32_t* row = map->matrix + int64_t(y) * w;
    int64_t prev = 0;
    bool have = false;
    for (int32_t x = 0; x < w; ++x) {
      if (row[x] >= kNoDataMin) continue;
      any = true;
      int64_t v = row[x];
      if (have) {
        const int64_t d = v - prev;
        const int64_t k = (d >= 0 ? d + counts / 2 : d - counts / 2 + 1) / counts;
        v -= k * counts;
        if (v >= kNoDataMin || v < -int64_t(kNoDataMin)) return 0;
        row[x] = int32_t(v);
      }
      prev = v;
      have = true;
    }
  }
  return any ? 1 : 0;
}

SIM_EXPORT int32_t SimSpiderLastCounts() { return g_last_counts; }
