// The figure results a window shows beside a measured map, asked for together on the shared
// 1024 x 1024 aperture map (5 % holes) under a test-surface map cell: all 37 Zernike
// coefficients with the rms, the Seidel group, the tilt, the power and the radius group. Each
// run is one new map (the cell's results marked out of date) and the whole request; the counter
// "fits" is how many Zernike fits one request made (the fit runs once per map, whatever number
// of results asks). bench/numpy_figure_results_bench.py runs this program beside one numpy lstsq
// 37-term fit of the same map and prints the ratio.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "aperture_map.h"

#include "app/app.h"
#include "cells/test_map/test_map_cell.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/sel_pc.h"

namespace {

class FigureSource : public rt::Object {
  TS_OBJECT(FigureSource)
 public:
  int32_t dataValid() const { return 1; }
  void* datamatPtr() { return &bench::aperture_datamat(); }
  void* windowInfoPtr() { return &bench::aperture_datamat().window; }
};

}  // namespace

TS_CLASS(FigureSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("datamatPtr", datamatPtr), TS_OP("windowInfoPtr", windowInfoPtr));

namespace {

void BM_FigureResultsRequest(benchmark::State& state) {
  if (!rt::freeze_classes()) std::abort();
  App* app = rt::make<App>();
  app->lateralRes(1e-6);
  auto* source = rt::make<FigureSource>();
  PhTstDC* c = PhTstDC::masterModelConverters(nullptr, app, app->units().lateralUnitsConverter(), app->units().heightUnitsConverter());
  c->dataSource(source)->dataSelector(rt::sel<"datamatPtr">);
  static_cast<SelPC*>(c->lookupCell("D_PH_TST_MAT/P_REM_SURF_TYPE"))->selectionKey(0);
  static_cast<SelPC*>(c->lookupCell("D_PH_TST_MAT/P_ZERN_TERMS"))->selectionKey(37);
  std::vector<NumDC*> results;
  bool missing = false;
  auto want = [&](const std::string& path) {
    auto* n = static_cast<NumDC*>(c->lookupCell(("D_PH_TST_MAT/" + path).c_str()));
    if (n) results.push_back(n);
    missing |= !n;
  };
  for (int j = 0; j < 37; ++j)
    want(std::string(j <= 15 ? "D_ZERNIKES/D_COEFS_0_15" : "D_ZERNIKES/D_COEFS_16_36") + "/D_COEF_" + std::to_string(j));
  want("D_ZERNIKES/D_RMS");
  for (const char* s : {"D_TILT_MAG", "D_TILT_ANG", "D_FOCUS_MAG", "D_ASTIG_MAG", "D_ASTIG_ANG", "D_COMA_MAG",
                        "D_COMA_ANG", "D_SPH_ABERR"})
    want(std::string("D_SEIDELS/") + s);
  for (const char* s : {"D_TILT/D_TILT_X", "D_TILT/D_TILT_Y", "D_TILT/D_TILT_MAG", "D_TILT/D_TILT_ANG", "D_POWER",
                        "D_RADCRV/D_RADCRV", "D_RADCRV/D_RADCRV_X", "D_RADCRV/D_RADCRV_Y"})
    want(s);
  if (missing) {
    state.SkipWithError("a result is missing");
    return;
  }
  int64_t fits = 0;
  for (auto _ : state) {
    c->setDataStaleAll(1);
    c->requestData();
    results[0]->requestData();
    // Any fit after the first result fills the record's point count again.
    if (c->zernikeInfoValid()) ++fits;
    c->zernikeInfoPtr()->npoints = -1;
    for (size_t i = 1; i < results.size(); ++i) results[i]->requestData();
    if (c->zernikeInfoPtr()->npoints != -1) ++fits;
    for (NumDC* n : results)
      if (!n->dataValid()) state.SkipWithError(n->identSTR());
    benchmark::DoNotOptimize(results.back()->number());
  }
  state.counters["fits"] = benchmark::Counter(double(fits), benchmark::Counter::kAvgIterations);
  state.counters["results"] = double(results.size());
  c->freeChildren();
  c->free();
  source->free();
  app->free();
}
BENCHMARK(BM_FigureResultsRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
