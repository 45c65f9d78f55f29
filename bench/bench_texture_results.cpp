// Every texture result of the test-surface map's result window, asked for together beside the
// 1024 x 1024 aperture map (5 % holes; and the same surface at 2048 on a side, for the threads):
// Ra, Rtm, Rz, R3z, H, Rsk/Rku, the directional five-point heights, the bearing-ratio group with
// its material ratios and the probability group. The map
// cell processes once outside the timing; each run makes the results and the cell's material
// records out of date and requests every result as a window does. bench/numpy_texture_results_bench.py
// runs this program and numpy/scipy computing the same figures, and prints the ratio.
#include <benchmark/benchmark.h>

#include <vector>
#include "model/startup/abort_check.h"

#include "aperture_map.h"

#include "app/app.h"
#include "cells/test_map/test_map_cell.h"
#include "model/cells/data_cell.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"

namespace {


class TextureBenchSource : public rt::Object {
  TS_OBJECT(TextureBenchSource)
 public:
  int32_t dataValid() const { return 1; }
  void* datamatPtr() { return map_; }
  void* windowInfoPtr() { return &map_->window; }
  datamat* map_ = &bench::aperture_datamat();
};

}  // namespace

TS_CLASS(TextureBenchSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("datamatPtr", datamatPtr), TS_OP("windowInfoPtr", windowInfoPtr));

namespace {

// The result cells below a group (the group itself when it has no children), in tree order.
void leaves(DataCell* c, std::vector<DataCell*>* out) {
  rt::OrdCltn* kids = c->children();
  if (!kids || kids->size() == 0) return out->push_back(c);
  for (uint32_t i = 0; i < kids->size(); ++i)
    if (auto* k = static_cast<rt::Object*>(kids->at(int(i))); k && k->is<DataCell>())
      leaves(static_cast<DataCell*>(k), out);
}

// The aperture map at 2048 on a side, the same surface scaled as bench/aperture_map.h does.
datamat& aperture_2048() {
  static std::vector<int32_t> values = bench::make_aperture_map(1, false, 2048);
  static datamat map{2048 * 2048, {0, 0, 2048, 2048}, values.data(), nullptr};
  return map;
}

// state.range(0): the map's side, 1024 (the shared aperture map) or 2048.
void BM_TextureResults(benchmark::State& state) {
  if (!rt::freeze_classes()) std::abort();
  App* app = rt::make<App>();
  app->lateralRes(1e-6);
  auto* source = rt::make<TextureBenchSource>();
  if (state.range(0) == 2048) source->map_ = &aperture_2048();
  const int64_t side = state.range(0);
  PhTstDC* c = PhTstDC::masterModelConverters(nullptr, app, nullptr, nullptr);
  c->dataSource(source)->dataSelector(rt::sel<"datamatPtr">);
  c->process();
  if (!c->dataValid()) state.SkipWithError("the map cell is not valid");
  std::vector<DataCell*> groups, results;
  for (const char* path : {"D_PH_TST_MAT/D_RA", "D_PH_TST_MAT/D_RZD", "D_PH_TST_MAT/D_RZI", "D_PH_TST_MAT/D_R3ZI",
                           "D_PH_TST_MAT/D_SW_HT", "D_PH_TST_MAT/D_RSK_RKU", "D_PH_TST_MAT/D_RZ",
                           "D_PH_TST_MAT/D_BEAR_RATIO", "D_PH_TST_MAT/D_MAT_PROBABILITY"}) {
    auto* g = static_cast<DataCell*>(c->lookupCell(path));
    if (!g) {
      state.SkipWithError(path);
      break;
    }
    groups.push_back(g);
    leaves(g, &results);
  }
  int valid = 0;
  for (auto _ : state) {
    // A new request sequence (the probability fit of this map fails and stops the one before).
    userAbortFlag = 0;
    // A new map: the cell's material records and every result are out of date.
    c->perform(rt::sel<"calcAfcInfo">);
    c->perform(rt::sel<"probInfoInvalidate">);
    for (DataCell* g : groups) g->dataStale(1);
    valid = 0;
    for (DataCell* r : results) {
      r->dataStale(1);
      r->requestData();
      valid += r->dataValid() ? 1 : 0;
    }
    benchmark::ClobberMemory();
  }
  state.counters["results"] = double(results.size());
  state.counters["valid"] = valid;
  state.SetItemsProcessed(state.iterations() * side * side);
  c->freeChildren();
  c->free();
  source->free();
  app->free();
}
BENCHMARK(BM_TextureResults)->Arg(bench::kSide)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
