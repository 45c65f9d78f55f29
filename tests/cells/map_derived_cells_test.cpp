// The slope map and profile, the step-height profile, the image-contrast map and the camera-frame
// cell's refusal of a hardware object that is not an interferometer: their cell trees, values
// against formulas, sample steps, area profiles and library errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cells/maps/frame_map_cells.h"
#include "cells/profile_support.h"
#include "cells/phase/slope_map_cell.h"
#include "cells/profiles/step_height_profile_cell.h"
#include "cells/stub_source.h"
#include "core/errors.h"
#include "model/cells/cell_tree_dump.h"
#include "runtime/class.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "views/params/num_pc.h"
#include "runtime/class_def.h"

namespace map_derived_cells_test {

// A steps map as the step-height profile asks for it: heights and the test and reference areas.
class StepsSource : public StubSource {
  TS_OBJECT(StepsSource)
 public:
  void* test() { return test_; }
  void* ref() { return ref_; }
  datamat* test_ = nullptr;
  datamat* ref_ = nullptr;
};
// An application's acquired intensities.
class FramesSource : public StubSource {
  TS_OBJECT(FramesSource)
 public:
  void* frames() { return ac_; }
  acmat* ac_ = nullptr;
};
TS_CLASS(StepsSource, StubSource, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("tstMatPtr", test),
         TS_OP("refMatPtr", ref));
TS_CLASS(FramesSource, StubSource, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("acmatPtr", frames));

namespace {

struct DerivedCells : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TestApp* app = rt::make<TestApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  std::vector<DataCell*> cells;
  DerivedCells() {
    app->converter_ = cvt;
    userAbortFlag = 0;
  }
  ~DerivedCells() override {
    for (DataCell* c : cells) {
      c->freeChildren();
      c->free();
    }
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  template <class T>
  T* keep(T* c, rt::Object* source) {
    c->dataSource(source);
    cells.push_back(c);
    return c;
  }
};

bool valid(int32_t z) { return z < kNoDataMin; }

}  // namespace

TEST_F(DerivedCells, CellTreesAsListed) {
  auto* bare = rt::make<App>();
  struct {
    const char* file;
    DataCell* cell;
  } const trees[] = {
      {"tree_SlpMatDC.tsv", SlpMatDC::masterModelConverters(nullptr, bare, nullptr, nullptr, 1)},
      {"tree_SlpSlcDC.tsv", SlpSlcDC::masterModelConverters(nullptr, bare, nullptr, nullptr)},
      {"tree_StepHtSlcDC.tsv", StepHtSlcDC::masterModelConverters(nullptr, bare, nullptr, nullptr)},
      {"tree_ImageContrMatDC.tsv", ImageContrMatDC::masterModelNew(nullptr, bare)},
  };
  for (const auto& t : trees) {
    EXPECT_EQ(cell_tree_dump(t.cell), golden_file(t.file)) << t.file;
    t.cell->freeChildren();
    t.cell->free();
  }
  bare->free();
}

TEST_F(DerivedCells, SlopeMaps) {
  auto* source = rt::make<StubSource>();
  auto slope = [&](int type) { return keep(SlpMatDC::masterModelConverters(nullptr, app, cvt, cvt, type), source); };
  // A 3 x 3 map: the magnitude map's only valid point is the centre; the x slope's middle column.
  TestMap small(3, 3, [](int x, int y) { return 10 * x + 3 * y; });
  source->map_ = &small.m;
  SlpMatDC* mag = slope(0);
  SlpMatDC* sx = slope(1);
  mag->process();
  sx->process();
  ASSERT_EQ(mag->dataValid(), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(valid(mag->dataAt(x, y)), x == 1 && y == 1) << x << "," << y;
      EXPECT_EQ(valid(sx->dataAt(x, y)), x == 1) << x << "," << y;
    }
  // 2 x sqrt(20^2 + 6^2) + 0.5, truncated; 2 x (right - left).
  EXPECT_EQ(mag->dataAt(1, 1), int(2 * std::sqrt(20.0 * 20 + 6 * 6) + 0.5));
  EXPECT_EQ(sx->dataAt(1, 0), 2 * 20);
  // A plane tilted by one count per pixel along x: 4 inside both maps.
  TestMap tilt(20, 12, [](int x, int) { return x; });
  source->map_ = &tilt.m;
  mag->process();
  sx->process();
  EXPECT_EQ(mag->dataAt(5, 5), 4);
  EXPECT_EQ(sx->dataAt(5, 5), 4);
  // Sample step 2 on 101 x 51: 50 x 25, slopes per pixel of the full map.
  TestMap big(101, 51, [](int x, int) { return 3 * x; });
  source->map_ = &big.m;
  sx->sampleParam()->number(2);
  EXPECT_EQ(sx->dataStale(), 1);
  sx->process();
  ASSERT_EQ(sx->dataValid(), 1);
  EXPECT_EQ(sx->width(), 50);
  EXPECT_EQ(sx->height(), 25);
  EXPECT_EQ(sx->dataAt(10, 10), 12);
  EXPECT_EQ(sx->sampleAttrib()->number(), 2);
  // The step is truncated: 2.9 thins by 2, 1.9 (below 2) not at all.
  const struct {
    double step;
    int width, attrib;
  } steps[] = {{2.9, 50, 2}, {1.9, 101, 1}, {3, 33, 3}};
  for (const auto& st : steps) {
    sx->sampleParam()->number(st.step);
    sx->process();
    ASSERT_EQ(sx->dataValid(), 1) << st.step;
    EXPECT_EQ(sx->width(), st.width) << st.step;
    EXPECT_EQ(sx->sampleAttrib()->number(), st.attrib) << st.step;
  }
  EXPECT_EQ(sx->sampleParam()->minNumber(), 1);
  EXPECT_EQ(sx->sampleParam()->defaultPrec(), 0);
  // A step that leaves fewer than 2 rows: the library error goes to the application.
  sx->sampleParam()->number(30);
  sx->process();
  EXPECT_EQ(sx->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_PARAM_OUT_OF_RANGE));
  EXPECT_EQ(userAbortFlag, 1);
  source->free();
}

TEST_F(DerivedCells, StepHeightProfiles) {
  app->res_ = cvt->res_ = 1e-6;
  auto* source = rt::make<StepsSource>();
  // Reference area x < 40 at height 100, test area x >= 60 at height 100 + 250 (nm counts).
  TestMap height(120, 30, [](int x, int) { return x < 40 ? 100 : x >= 60 ? 350 : 200; });
  TestMap test(120, 30, [](int x, int) { return x >= 60 ? 350 : kNoData; });
  TestMap ref(120, 30, [](int x, int y) { return x < 40 && y < 20 ? 100 : kNoData; });
  source->map_ = &height.m;
  source->test_ = &test.m;
  source->ref_ = &ref.m;
  StepHtSlcDC* c = keep(StepHtSlcDC::masterModelConverters(nullptr, app, cvt, cvt), source);
  auto define = [&](std::initializer_list<rt::Object*> defs, int mode) {
    rt::OrdCltn* list = definitions(defs);
    c->sliceDefsModeUpdate(list, mode, 0);
    free_definitions(list);
    c->process();
  };
  define({segment(0, 5, 119, 5), segment(0, 25, 119, 25), segment(0, 10, 119, 10)}, 1);
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_NEAR(c->resultArray(0)->items[0], 250, 1e-6);
  EXPECT_NEAR(c->resultArray(3)->items[0], 0, 1e-9);
  // The reference lies left of the test area: the step projects onto the left transition only.
  EXPECT_NEAR(c->resultArray(1)->items[0], 250, 1e-6);
  EXPECT_TRUE(std::isinf(c->resultArray(2)->items[0]));
  EXPECT_NEAR(c->resultArray(4)->items[0], 0, 1e-9);
  EXPECT_TRUE(std::isinf(c->resultArray(5)->items[0]));
  // The second line crosses no reference point: no values, the others keep theirs.
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isinf(c->resultArray(k)->items[1])) << k;
  EXPECT_NEAR(c->resultArray(0)->items[2], 250, 1e-6);
  // A circular mode takes nothing: the definitions and results stay, processing gives nothing.
  define({segment(0, 5, 119, 5)}, 4);
  EXPECT_EQ(c->sliceCount(), 3);
  EXPECT_EQ(c->dataValid(), 0);
  // From three lines to one.
  define({segment(0, 5, 119, 5)}, 1);
  EXPECT_EQ(c->sliceCount(), 1);
  EXPECT_EQ(c->testCltn().size(), 1u);
  EXPECT_EQ(c->resultArray(5)->count, 1);
  // Every mode whose profiles are straight lines is taken, and only those: Linear, Radial Ctr,
  // Radial, AvgRad Ctr, Crosshair, AvgRad and Cross Ctr.
  for (int mode = -1; mode <= 13; ++mode) {
    const bool line = mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 8 || mode == 9 || mode == 11;
    define({segment(0, 4, 119, 4)}, 4);  // a circular mode in between: nothing taken
    define({segment(0, 5, 119, 5)}, mode);
    EXPECT_EQ(c->dataValid(), line ? 1 : 0) << mode;
  }
  // An uncalibrated application, or no lines: nothing.
  define({segment(0, 5, 119, 5)}, 1);
  ASSERT_EQ(c->dataValid(), 1);
  app->res_ = 0;
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  app->res_ = 1e-6;
  define({}, 1);
  EXPECT_EQ(c->dataValid(), 0);
  source->free();
}

TEST_F(DerivedCells, ImageContrastOfAFrame) {
  auto* source = rt::make<FramesSource>();
  acmat ac;
  dm_init_ac(&ac);
  ac.window = {0, 0, 12, 9};
  ac.n_frames = 2;
  ASSERT_EQ(dm_alloc_ac(&ac), 0);
  for (int i = 0; i < 12 * 9 * 2; ++i) ac.matrix[i] = i < 12 * 9 ? 500 : 9;
  source->ac_ = &ac;
  ImageContrMatDC* c = keep(ImageContrMatDC::masterModelNew(nullptr, app), source);
  // A uniform first frame: 0 everywhere but the last row and column.
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(c->dataAt(x, y), x == 11 || y == 8 ? kNoData : 0);
  // Cutoff 1: nothing left, reported as no valid data.
  c->cutoffParam()->number(1);
  EXPECT_EQ(c->dataStale(), 1);
  ASSERT_EQ(userAbortFlag, 0);
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_ALL_BAD_DATA));
  EXPECT_EQ(userAbortFlag, 1) << "a library error stops what runs";
  dm_free_ac(&ac);
  source->free();
}

// The cutoff keeps values at it and drops those below, its fraction ignored; intensities up to
// 0xFFFE take part, 0xFFFF leaves its neighbourhoods invalid.
TEST_F(DerivedCells, ImageContrastCutoffAndSaturationEdges) {
  auto* source = rt::make<FramesSource>();
  acmat ac;
  dm_init_ac(&ac);
  ac.window = {0, 0, 3, 2};
  ac.n_frames = 1;
  ASSERT_EQ(dm_alloc_ac(&ac), 0);
  // (0, 0): 1000 x (|100 - 300| + |100 - 100|) / 600 = 333; (1, 0): 1000 x (|100 - e| + |b - 300|)
  // / (400 + b + e), with the upper right b and lower right e of each case.
  source->ac_ = &ac;
  ImageContrMatDC* c = keep(ImageContrMatDC::masterModelNew(nullptr, app), source);
  struct {
    double cutoff;
    uint16_t b, e;
    int32_t first, second;
  } const cases[] = {
      {0, 200, 100, 333, 142},
      {142, 200, 100, 333, 142},
      {142.9, 200, 100, 333, 142},
      {143, 200, 100, 333, kNoData},
      {333, 200, 100, 333, kNoData},
      {334, 200, 100, kNoData, kNoData},
      {0, 0xFFFE, 0xFFFE, 333, int32_t(1000LL * ((0xFFFE - 100) + (0xFFFE - 300)) / (2 * 0xFFFE + 400))},
      {0, 0xFFFF, 100, 333, kNoData},
      {0, 200, 0xFFFF, 333, kNoData},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.cutoff << " " << k.b << " " << k.e);
    const uint16_t frame[6] = {100, 100, k.b, 100, 300, k.e};
    std::copy(frame, frame + 6, ac.matrix);
    c->cutoffParam()->number(k.cutoff);
    app->errorNum(0);
    c->process();
    if (k.first == kNoData && k.second == kNoData) {
      EXPECT_EQ(c->dataValid(), 0);
      EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_ALL_BAD_DATA));
      continue;
    }
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->dataAt(0, 0), k.first);
    EXPECT_EQ(c->dataAt(1, 0), k.second);
    EXPECT_EQ(c->dataAt(2, 0), kNoData);
    EXPECT_EQ(c->dataAt(0, 1), kNoData);
  }
  // 0xFFFF at each place in turn: the neighbourhoods holding it are invalid.
  for (int p = 0; p < 6; ++p) {
    SCOPED_TRACE(p);
    uint16_t frame[6] = {100, 100, 200, 100, 300, 100};
    frame[p] = 0xFFFF;
    std::copy(frame, frame + 6, ac.matrix);
    c->cutoffParam()->number(0);
    c->process();
    const bool first = p % 3 != 2, second = p % 3 != 0;  // the columns each neighbourhood reads
    if (first && second) {
      EXPECT_EQ(c->dataValid(), 0);
      continue;
    }
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->dataAt(0, 0), first ? kNoData : 333);
    EXPECT_EQ(c->dataAt(1, 0), second ? kNoData : 142);
  }
  dm_free_ac(&ac);
  source->free();
}

TEST_F(DerivedCells, CameraFrameWithTheWrongHardware) {
  auto* notHardware = rt::make<TestConverter>();
  app->hardware_ = notHardware;
  auto* c = static_cast<FrMatDC*>(FrMatDC::masterModelNew(FrMatDC::staticClass(), app));
  cells.push_back(c);
  EXPECT_EQ(c->datamatPtr(), nullptr);
  EXPECT_EQ(app->errorNum(), 610);
  // Without hardware there is no frame and no message.
  app->hardware_ = nullptr;
  app->errorNum(0);
  EXPECT_EQ(c->datamatPtr(), nullptr);
  EXPECT_EQ(app->errorNum(), 0);
  notHardware->free();
}

}  // namespace map_derived_cells_test
