// The vision export of a 2048 x 2048 height map with 5 % clipped at both ends into an 8-bit
// picture (levels from the histogram, then the scaling), on 1 to 4 threads.
// tools/numpy_vision_export_bench.py does the same work with numpy for comparison.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/vision/vision_export.h"
#include "aperture_map.h"
#include "core/system/parallel_bands.h"

namespace {

constexpr int kExportSide = 2048;

void BM_VisionExport(benchmark::State& state) {
  std::vector<int32_t> z = bench::make_aperture_map(1, false, kExportSide);
  datamat m{};
  m.window = {0, 0, kExportSide, kExportSide};
  m.matrix = z.data();
  greyImage* image = grey_image_new(kExportSide, kExportSide);
  u_set_parallel_threads(int32_t(state.range(0)));
  for (auto _ : state) {
    grey_image_fill(image, 0);
    if (scale_data_to_image(&m, image, 5, 5, 1)) state.SkipWithError("export failed");
    benchmark::DoNotOptimize(image->pixels);
  }
  u_set_parallel_threads(0);
  grey_image_free(image);
}
BENCHMARK(BM_VisionExport)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
