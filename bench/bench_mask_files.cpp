// Reading a masks file of 1,000, 10,000 and 100,000 figures (each a polygon of four vertices in
// the master and draw lists, every tenth also selected and copied into the test mask on the same
// shape), through the strict reader with all its checks; and the share bookkeeping of filling and
// emptying the lists of a group.
#include <benchmark/benchmark.h>

#include <string>

#include "masks/mask_files.h"
#include "masks/mask_groups.h"

namespace {

MasksGroup* groupOf(int figures) {
  auto* g = rt::make<MasksGroup>();
  for (int i = 0; i < figures; ++i) {
    PolyGon* shape = PolyGon::rectangle(2 + float(i % 7), 3);
    PointF at(float(i % 640), float(i / 640));
    shape->translateTo(&at);
    Figure* f = rt::make<Figure>()->geometric(shape)->isFilled(i % 2);
    g->theDrawList()->add(f);
    g->theMasterList()->add(f->shared());
    if (i % 10 == 0) {
      g->theSelectionList()->add(f->shared());
      shape->shared();
      g->theTstMaskList()->add(rt::make<Figure>()->geometric(shape)->isFilled(1));
    }
  }
  return g;
}

void BM_ReadMasksFile(benchmark::State& state) {
  MasksGroup* g = groupOf(static_cast<int>(state.range(0)));
  const std::string text = mask_file_text(g);
  g->free();
  for (auto _ : state) {
    MaskFileRead read = read_mask_file_bytes(text, MaskFileKind::masks);
    if (!read.root) state.SkipWithError(read.error.c_str());
    state.PauseTiming();
    if (read.root) read.root->free();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadMasksFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_GroupShares(benchmark::State& state) {
  for (auto _ : state) {
    MasksGroup* g = groupOf(10000);
    g->freeDefaultFigures(1);
    g->free();
  }
}
BENCHMARK(BM_GroupShares)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
