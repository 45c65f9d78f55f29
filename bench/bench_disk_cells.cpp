// The disk flatness cells on the 1024 x 1024 benchmark map without holes: the runout map with a 49 x 49 median
// low pass and plane removal, the masked runout map under a full default mask (its four fits in one
// pass and the plane removed), then the radial slope and the ten axial maps (slope, velocity and
// acceleration with their magnitudes, and the smoothed acceleration) taken from it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "aperture_map.h"

#include "app/app.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "cells/disk/axial_motion_cells.h"
#include "cells/disk/disk_flat_maps.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/sel_pc.h"

namespace {

using bench::kSide;

struct Inputs {
  // Every point has data: a disk measurement is a whole annulus, and the smoothed acceleration
  // trims around every hole.
  std::vector<int32_t> values = bench::make_aperture_map(1, true);
  datamat map{};
  Inputs() {
    map.window = {0, 0, kSide, kSide};
    map.size = kSide * kSide;
    map.matrix = values.data();
  }
};
Inputs& inputs() {
  static Inputs in;
  return in;
}

class DiskSource : public rt::Object {
  TS_OBJECT(DiskSource)
 public:
  void requestData() {}
  int32_t dataValid() const { return 1; }
  void* datamatPtr() { return &inputs().map; }
};

// A mask editor whose default mask covers the camera.
class DiskBenchEditor : public rt::Object {
  TS_OBJECT(DiskBenchEditor)
 public:
  DiskBenchEditor() {
    dm_init_mask(&mask_);
    mask_.window = {0, 0, kSide, kSide};
    if (dm_alloc_mask(&mask_)) std::abort();
    mask_.bits = 1;
    mt_fill_mask(&mask_, 1);
  }
  ~DiskBenchEditor() override { dm_free_mask(&mask_); }
  void* defaultMask() { return &mask_; }

 private:
  mask mask_{};
};

// An application with the disk's converters (none needed to compute).
class DiskBenchApp : public App {
  TS_OBJECT(DiskBenchApp)
 public:
  rt::Object* accelerationUnitsConverter() override { return nullptr; }
  rt::Object* velocityUnitsConverter() override { return nullptr; }
};

void BM_DiskTree(benchmark::State& state) {
  if (!rt::freeze_classes()) std::abort();
  App* app = rt::make<DiskBenchApp>();
  app->worldCoordExtent((uint32_t(kSide) << 16) | kSide);
  auto* source = rt::make<DiskSource>();
  DiskFlatMat1DC* runout = DiskFlatMat1DC::masterModelConverters(nullptr, app, nullptr, nullptr);
  runout->dataSource(source)->dataSelector(rt::sel<"datamatPtr">);
  static_cast<SelPC*>(runout->lookupCell("D_DK_FL_MAT_1/P_FILTER"))->selectionKey(1);
  static_cast<SelPC*>(runout->lookupCell("D_DK_FL_MAT_1/P_FILTER_TYPE"))->selectionKey(1);
  static_cast<SelPC*>(runout->lookupCell("D_DK_FL_MAT_1/P_FILTER_SIZE"))->selectionKey(49);
  static_cast<SelPC*>(runout->lookupCell("D_DK_FL_MAT_1/P_REM_SURF_TYPE"))->selectionKey(3);
  auto* editor = rt::make<DiskBenchEditor>();
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  DiskFlatMat2DC* masked = DiskFlatMat2DC::masterModelConverters(nullptr, app, nullptr, nullptr, nullptr);
  runout->addChild(masked);
  std::vector<MatDC*> derived = {RdlSlpMatDC::masterModelConverters(nullptr, app, nullptr, nullptr),
                                 AxlSlpMatDC::masterModelConverters(nullptr, app, nullptr, nullptr),
                                 AxlVelMatDC::masterModelConverters(nullptr, app, nullptr, nullptr),
                                 AxlVelMagMatDC::masterModelConverters(nullptr, app, nullptr, nullptr),
                                 AxlAccMatDC::masterModelOptions(nullptr, app, 0),
                                 AxlAccMagMatDC::masterModelOptions(nullptr, app, 0),
                                 AxlAccMatDC::masterModelOptions(nullptr, app, 1)};
  for (MatDC* c : derived) masked->addChild(c);
  for (auto _ : state) {
    runout->process();
    masked->process();
    for (MatDC* c : derived) c->process();
    if (!runout->dataValid() || !masked->dataValid() || !derived.back()->dataValid())
      state.SkipWithError("disk tree failed");
    benchmark::DoNotOptimize(derived.back()->peakvalInfoPtr()->pv);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
  runout->freeChildren();
  runout->free();
  source->free();
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  editor->free();
  app->free();
}
BENCHMARK(BM_DiskTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TS_CLASS(DiskSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid), TS_OP("datamatPtr", datamatPtr));
TS_CLASS(DiskBenchEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("defaultMask", defaultMask));
TS_CLASS(DiskBenchApp, App, TS_DATASET_DESC, rt::Archivable::no, TS_FIELDS());
