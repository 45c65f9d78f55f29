// The pole-tip recession map on a small synthetic head whose manual test mask leaves too few
// points, or points on one line, for the test area's plane: the run still ends with every later
// result, the map valid, and the fit's library error reported once the map is valid.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cells/poletip/ptr_test_ref_cell.h"
#include "cells/profile_support.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/row_access.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "units/no_value.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace ptr_sparse_test_area_test {

// The mask editor's two masks.
class SparseEditor : public rt::Object {
  TS_OBJECT(SparseEditor)
 public:
  void* test() { return test_; }
  void* reference() { return ref_; }
  mask* test_ = nullptr;
  mask* ref_ = nullptr;
};

// An application with the connected phase map and the editor; it notes whether the map it
// watches was valid when each library error reached it.
class SparseApp : public TestApp {
  TS_OBJECT(SparseApp)
 public:
  void* phase() { return phase_; }
  rt::Object* editor() const { return editor_; }
  int32_t valid() const { return 1; }
  App* request() { return this; }
  App* message(int32_t n) {
    messages_.push_back(n);
    return this;
  }
  App* libraryError(int32_t n) {
    errors_.push_back(n);
    validAtError_.push_back(watched_ ? watched_->dataValid() : -1);
    return this;
  }
  int32_t extent() const { return (48 << 16) | 48; }
  datamat* phase_ = nullptr;
  rt::Object* editor_ = nullptr;
  DataCell* watched_ = nullptr;
  std::vector<int32_t> messages_, errors_, validAtError_;
};

TS_CLASS(SparseEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("testMask", test),
         TS_OP("referenceMask", reference));
TS_CLASS(SparseApp, TestApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("cnmatPtr", phase), TS_OP("maskEditor", editor), TS_OP("dataValid", valid),
         TS_OP("requestData", request), TS_OP("errorNum:", message), TS_OP("tberrNum:", libraryError),
         TS_OP("cameraCoordExtent", extent));

namespace {

constexpr double kPixelMetres = 350e-9;  // lateral pixel; heights are counts of 1 nm
constexpr int kSize = 48;                // map and camera, square
// The head: a tilted plane z = 100 + 3x + 2y with an 8 x 8 pole 2000 counts deep at (20..27,
// 12..19); the test area's window (12, 4, 24, 24) holds it, the reference band (12..35, 32..43)
// lies below.
constexpr double kPlane[3] = {100, 3, 2};
constexpr windowInfo kTestWindow{12, 4, 24, 24};
constexpr windowInfo kRefWindow{12, 32, 24, 12};

int32_t head(int x, int y) {
  const bool pole = x >= 20 && x <= 27 && y >= 12 && y <= 19;
  return int32_t(kPlane[0] + kPlane[1] * x + kPlane[2] * y) - (pole ? 2000 : 0);
}

struct Pixel {
  int x, y;
};

// A cleared mask over the whole map with the given pixels set.
struct MaskRecord {
  mask k{};
  MaskRecord(uint8_t bits, const std::vector<windowInfo>& set) {
    dm_init_mask(&k);
    k.window = {0, 0, kSize, kSize};
    k.bits = bits;
    if (dm_alloc_mask(&k)) std::abort();
    mt_fill_mask(&k, 0);
    for (const windowInfo& w : set)
      if (mt_set_mask_window(&k, &w, bits)) std::abort();
  }
  ~MaskRecord() { dm_free_mask(&k); }
  MaskRecord(const MaskRecord&) = delete;
  MaskRecord& operator=(const MaskRecord&) = delete;
};

int32_t valid_points(const datamat* m) {
  int32_t n = 0;
  for (int i = 0; i < m->window.width * m->window.height; ++i) n += m->matrix[i] < kNoData;
  return n;
}

struct SparseHead : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  SparseApp* app = rt::make<SparseApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  SparseEditor* editor = rt::make<SparseEditor>();
  PoleTipRecMat1DC* cell = nullptr;
  SparseHead() {
    cvt->res_ = app->res_ = kPixelMetres;
    app->converter_ = cvt;
    app->editor_ = editor;
    userAbortFlag = 0;
    cell = PoleTipRecMat1DC::masterModelConverters(nullptr, app, cvt, cvt, cvt);
    cell->dataSelector(rt::sel<"cnmatPtr">);
    app->watched_ = cell;
  }
  ~SparseHead() override {
    cell->freeChildren();
    cell->free();
    editor->free();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  void metres(PoleTipRecMat1DC::Param p, double v) { static_cast<NumPC*>(cell->params[p])->number(v); }
  void key(PoleTipRecMat1DC::Param p, int32_t k) { static_cast<SelPC*>(cell->params[p])->selectionKey(k); }
};

}  // namespace

// Manual masks whose test mask sets only a few pixels of its window: the poles are searched in the
// whole window, but the test map keeps only those pixels, and a plane through one point, two
// points or one line has no unique solution. The run goes on: the reference plane is mirrored to
// the camera's rows and the attributes are written; the map ends valid and the fit's error goes to
// the application after that, with the abort flag raised and no message.
TEST_F(SparseHead, AFailingTestPlaneLeavesTheMapValidAndReportsTheFitsError) {
  struct Case {
    const char* name;
    std::vector<Pixel> pixels;  // set in the test mask
    bool cornerWithoutData;     // the map has no data at the window's last pixel
    int32_t points;             // valid points of the test map
  };
  std::vector<Pixel> diagonal;
  for (int i = 0; i < kTestWindow.width; ++i) diagonal.push_back({kTestWindow.x + i, kTestWindow.y + i});
  const Pixel first{kTestWindow.x, kTestWindow.y};
  const Pixel last{kTestWindow.x + kTestWindow.width - 1, kTestWindow.y + kTestWindow.height - 1};
  const Case cases[] = {
      {"one point", {first, last}, true, 1},
      {"two points", {first, last}, false, 2},
      {"a diagonal line through the pole", diagonal, false, kTestWindow.width},
  };
  const double region = 10 * kPixelMetres, cutoff = -1000e-9;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMap phase(kSize, kSize, [&](int x, int y) {
      return c.cornerWithoutData && x == last.x && y == last.y ? kNoData : head(x, y);
    });
    std::vector<windowInfo> pixels;
    for (const Pixel& p : c.pixels) pixels.push_back({int16_t(p.x), int16_t(p.y), 1, 1});
    MaskRecord test(1, pixels), refm(8, {kRefWindow});
    app->phase_ = &phase.m;
    editor->test_ = &test.k;
    editor->ref_ = &refm.k;

    key(PoleTipRecMat1DC::kMaskMode, 0);
    key(PoleTipRecMat1DC::kSearch, 2);
    key(PoleTipRecMat1DC::kPoles, 1);
    key(PoleTipRecMat1DC::kRemove, 3);
    metres(PoleTipRecMat1DC::kRegionX, region);
    metres(PoleTipRecMat1DC::kRegionY, region);
    metres(PoleTipRecMat1DC::kPhaseCutoff, cutoff);
    app->messages_.clear();
    app->errors_.clear();
    app->validAtError_.clear();
    userAbortFlag = 0;
    cell->process();

    // The head is as meant: the pole found, the test map holding only the mask's points with data.
    const mask* all = static_cast<const mask*>(cell->poleTipMaskAll());
    int32_t polePixels = 0;
    for (int y = 12; y <= 19; ++y)
      for (int x = 20; x <= 27; ++x) {
        const windowInfo one{int16_t(x), int16_t(y), 1, 1};
        uint8_t* row = nullptr;
        mt_get_mask_rows(all, &one, &row);
        polePixels += (*row & all->bits) != 0;
      }
    EXPECT_EQ(polePixels, 64);
    EXPECT_EQ(valid_points(static_cast<const datamat*>(cell->T_datamatPtr())), c.points);

    EXPECT_TRUE(app->messages_.empty());
    ASSERT_EQ(app->errors_.size(), 1u);
    EXPECT_EQ(app->errors_[0], ERR_NO_UNIQUE_SOLUTION) << tb_err_name(app->errors_[0]);
    EXPECT_EQ(app->validAtError_[0], 1);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(cell->dataValid(), 1);

    // The reference plane mirrored about the camera's last row: at row y' = 47 - y it gives the
    // head's height at row y.
    const surfInfo* rp = static_cast<const surfInfo*>(cell->R_plnSurfInfoPtr());
    const int flipRow = kSize - 1;
    EXPECT_NEAR(rp->x_coef, kPlane[1], 1e-9);
    EXPECT_NEAR(rp->y_coef, -kPlane[2], 1e-9);
    EXPECT_NEAR(rp->offset, kPlane[0] + kPlane[1] * rp->center_x + kPlane[2] * (flipRow - rp->center_y), 1e-6);
    // The attributes of the run.
    EXPECT_EQ(static_cast<SelPC*>(cell->attribs[PoleTipRecMat1DC::aRemove])->selectionKey(), 3);
    EXPECT_EQ(static_cast<SelPC*>(cell->attribs[PoleTipRecMat1DC::aSearch])->selectionKey(), 2);
    EXPECT_DOUBLE_EQ(static_cast<NumPC*>(cell->attribs[PoleTipRecMat1DC::aRegionX])->number(), region);
    EXPECT_DOUBLE_EQ(static_cast<NumPC*>(cell->attribs[PoleTipRecMat1DC::aRegionY])->number(), region);
    EXPECT_DOUBLE_EQ(static_cast<NumPC*>(cell->attribs[PoleTipRecMat1DC::aPhaseCutoff])->number(), cutoff);
  }
}

}  // namespace ptr_sparse_test_area_test
