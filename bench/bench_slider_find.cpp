// The slider finder on a 2048 x 480 bar of five sliders turned by up to 2 degrees: a 320 x 360
// model (cross bar, three rails with pads, cavity) searched with "Slider" rotation over +-5
// degrees, sampling 16 down to 2, slider by slider from left to right.
// bench/opencv_slider_find_bench.py times OpenCV's matchTemplate over the same levels, angles and
// windows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "cells/slider/slider_find.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_rotate.h"
#include "analysis/region_lists.h"
#include "core/map/map_clone.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// The model size is also the row stride of heights and ids, and kBarW that of the bar. A model at
// any centre in kSliders has to stay inside the bar: the last spans columns 1660 to 1979 of 2048.
constexpr int kModelW = 320, kModelH = 360, kBarW = 2048, kBarH = 480;
constexpr double kRes = 2e-6;
// Centre x, centre y, angle (degrees): the same as the peer script's.
constexpr double kSliders[5][3] = {{220, 240, 0.5}, {620, 238, -1.0}, {1020, 242, 1.5}, {1420, 240, -2.0},
                                   {1820, 241, 0.8}};

// Heights and ids of the model, the same formulas as the peer script's.
int32_t model_id(int x, int y) {
  // The tests run from the outside in: the top 25 rows are the cross bar whatever x is, and the
  // bottom 20 rows belong to no region, which -1 marks.
  if (y < 25) return 260;
  if (y >= 340) return -1;
  for (int k = 0; k < 3; ++k) {
    // The rails start at columns 20, 135 and 250 and are 50 wide, so the last ends at 299, inside
    // the 320 columns.
    const int x0 = 20 + 115 * k;
    if (x >= x0 && x < x0 + 50) {
      // The pad test comes before the rail's own return because a pad lies within its rail. The
      // first two rails have one, with ids 8194 and 8200; for the first it covers columns 30 to 69
      // less the last ten, that is 30 to 59.
      if (k < 2 && y >= 100 && y < 160 && x >= x0 + 10 && x < x0 + 40) return 8194 + 6 * k;
      return 130 + 7 * k;
    }
  }
  return 2048;
}
int32_t model_height(int x, int y) {
  const int32_t id = model_id(x, y);
  // Rows without a region (id -1) fall through to the rail height of 1000, so the height map has
  // no holes even where the id map has no data.
  const int32_t base = id == 260 ? 400 : id == 2048 ? -2000 : id >= 8192 ? 1300 : 1000;
  // The remainder runs from 0 to 10, so the texture is -5 to 5 counts around the base; point (0,
  // 0) on the cross bar gets 400 - 5 = 395.
  return base + ((x * 7 + y * 13) % 11) - 5;
}

// The maps are filled in dependency order: the bar is assembled from turned copies of heights, and
// the region list is made from the finished ids. A failure aborts, as there would be nothing
// meaningful to time.
struct Inputs {
  datamat bar{}, heights{}, ids{};
  regionList list{};
  Inputs() {
    for (datamat* m : {&bar, &heights, &ids}) dm_init_data(m);
    heights.window = ids.window = {0, 0, kModelW, kModelH};
    bar.window = {0, 0, kBarW, kBarH};
    if (dm_alloc_data(&heights) || dm_alloc_data(&ids) || dm_alloc_data(&bar)) std::abort();
    for (int y = 0; y < kModelH; ++y)
      for (int x = 0; x < kModelW; ++x) {
        heights.matrix[y * kModelW + x] = model_height(x, y);
        const int32_t id = model_id(x, y);
        ids.matrix[y * kModelW + x] = id < 0 ? kNoData : id;
      }
    // The background lies between -3004 and -2996, below the cavity's lowest height of -2005, so
    // the sliders stand out from it everywhere.
    for (int y = 0; y < kBarH; ++y)
      for (int x = 0; x < kBarW; ++x) bar.matrix[y * kBarW + x] = -3000 + ((x * 5 + y * 3) % 9) - 4;
    for (const auto& s : kSliders) {
      datamat turned;
      dm_init_data(&turned);
      // Every slider starts from a fresh clone, which keeps the shared model unturned and stops
      // rotations from adding up.
      if (dm_clone(&heights, &turned)) std::abort();
      // The window origin is the centre less half the model: the first slider, centred at (220,
      // 240), starts at (60, 60).
      turned.window.x = int16_t(std::lround(s[0] - kModelW / 2));
      turned.window.y = int16_t(std::lround(s[1] - kModelH / 2));
      // The flags keep the window and turn about its centre, so the slider's centre stays where
      // kSliders puts it.
      if (mt_rotate_by_angle(&turned, nullptr, nullptr, nullptr, s[2], MT_ROT_SAME_WINDOW | MT_ROT_WINDOW_CENTRE) ||
          mt_insert_valid(&turned, &bar))
        std::abort();
      dm_free_data(&turned);
    }
    if (region_map_to_list(&ids, &list, 1)) std::abort();
  }
};
// The maps are built at the first call and live until the program ends, so the pointers handed out
// by the stubs stay valid through all iterations.
Inputs& inputs() {
  static Inputs in;
  return in;
}

// Stands in for the finder's data source. The bar is ready from the start, so requestData has
// nothing to do and dataValid answers 1 at once.
class BarSource : public rt::Object {
  TS_OBJECT(BarSource)
 public:
  void requestData() {}
  int32_t dataValid() const { return 1; }
  void* datamatPtr() { return &inputs().bar; }
};

// The region model as the finder asks it.
class ModelStub : public rt::Object {
  TS_OBJECT(ModelStub)
 public:
  void requestData() {}
  int32_t dataValid() const { return 1; }
  // Zero says that the model carries heights but no intensities, in line with the null
  // rawIntensMatDC of the application stub.
  int32_t intensMatValid() const { return 0; }
  void* heightMatPtr() { return &inputs().heights; }
  void* regionMatPtr() { return &inputs().ids; }
  void* regionListPtr() { return &inputs().list; }
  double lateralRes() const { return kRes; }
};

class PixelConverter : public rt::Object {
  TS_OBJECT(PixelConverter)
 public:
  double convertFromTo(double v, int32_t from, int32_t to) const {
    // Values pass through a common base unit: code 101 is scaled by kRes, code 19 by 1000, and any
    // other code is taken as the base. For example 0.8 from 19 to 101 is 0.0008 / 2e-6 = 400.
    const double m = from == 101 ? v * kRes : from == 19 ? v / 1000 : v;
    return to == 101 ? m / kRes : to == 19 ? m * 1000 : m;
  }
};

class FinderBenchApp : public App {
  TS_OBJECT(FinderBenchApp)
 public:
  double lateralRes() const { return kRes; }
  rt::Object* regionModelDC() const { return model_; }
  rt::Object* rawIntensMatDC() const { return nullptr; }
  rt::Object* sliderAll() const { return nullptr; }
  rt::Object* converter() const { return converter_; }
  // The application does not free these two; BM_SliderFindBar creates them, sets them before the
  // finder is made, and frees them itself.
  rt::Object* model_ = nullptr;
  rt::Object* converter_ = nullptr;
};

void BM_SliderFindBar(benchmark::State& state) {
  // Class registration is closed before the first object is made.
  if (!rt::freeze_classes()) std::abort();
  auto* app = rt::make<FinderBenchApp>();
  app->model_ = rt::make<ModelStub>();
  app->converter_ = rt::make<PixelConverter>();
  auto* source = rt::make<BarSource>();
  MHSliderFindDC* finder = MHSliderFindDC::make(nullptr, app);
  finder->dataSource(source);
  static_cast<SelPC*>(finder->param("P_ROTATION"))->selectionKey(2);
  static_cast<NumPC*>(finder->param("P_SEARCH_ANGLE"))->number(5);
  static_cast<NumPC*>(finder->param("P_MAX_N_SLIDERS"))->number(5);
  // The centres in kSliders are 400 pixels apart, and 400 * 2e-6 * 1000 gives 0.8, the value that
  // PixelConverter turns back from code 19 into 400 pixels.
  static_cast<NumPC*>(finder->param("P_SLIDER_SPACING"))->number(400 * kRes * 1000);
  for (auto _ : state) {
    finder->process();
    // A pass that finds another number of sliders is reported as an error, so a fast but wrong
    // search does not count as a timing.
    if (finder->foundSlidersCount() != 5) state.SkipWithError("sliders missed");
  }
  // The list is held by reference in the finder, so the counters are filled before the finder is
  // freed. They show the last pass.
  const foundSliderList& found = finder->sliders();
  for (int k = 0; k < found.count; ++k) {
    state.counters["x" + std::to_string(k)] = found.items[k].x;
    state.counters["a" + std::to_string(k)] = found.items[k].angle;
  }
  // The finder and its children go first, while the source, the model and the converter they were
  // given still exist.
  finder->freeChildren();
  finder->free();
  source->free();
  app->model_->free();
  app->converter_->free();
  app->free();
}
BENCHMARK(BM_SliderFindBar)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The quoted names are the ones the operations are registered under, and they can differ from the
// C++ methods, as "convert:from:to:" does from convertFromTo. A renamed method needs its second
// argument changed, not the string.
TS_CLASS(BarSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid), TS_OP("datamatPtr", datamatPtr));
TS_CLASS(ModelStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid), TS_OP("intensMatValid", intensMatValid), TS_OP("heightMatPtr", heightMatPtr),
         TS_OP("regionMatPtr", regionMatPtr), TS_OP("regionListPtr", regionListPtr), TS_OP("lateralRes", lateralRes));
TS_CLASS(PixelConverter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convertFromTo));
// One converter serves both the lateral and the linear units, and "MHSliderAllDC" is bound to
// sliderAll, which returns null.
TS_CLASS(FinderBenchApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("lateralRes", lateralRes), TS_OP("regionModelDC", regionModelDC),
         TS_OP("rawIntensMatDC", rawIntensMatDC), TS_OP("MHSliderAllDC", sliderAll),
         TS_OP("lateralUnitsConverter", converter),
         TS_OP("linearUnitsConverter", converter));
