// The pole-tip recession map on whole synthetic heads (tools/pole_tip_heads.py): the reference fit
// and the levelled map against numpy, the poles found and split at the generated rows for each
// search and number of poles, and the messages of its refusals.
#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/slider_reference.h"
#include "cells/poletip/ptr_test_ref_cell.h"
#include "cells/profile_support.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/window.h"
#include "core/row_access.h"
#include "core/map/map_statistics.h"
#include "units/no_value.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {
const SliderReference& heads() {
  static const SliderReference r = read_slider_fixture("pole_tip_heads.txt");
  return r;
}
const std::vector<double>& ref(const std::string& map, const std::string& key) {
  for (const SliderRef& r : heads().refs)
    if (r.map == map && r.key.compare(0, key.size(), key) == 0) return r.values;
  static const std::vector<double> none;
  return none;
}
}  // namespace

// The mask editor's two masks.
class StubEditor : public rt::Object {
  TS_OBJECT(StubEditor)
 public:
  void* test() { return test_; }
  void* reference() { return ref_; }
  mask* test_ = nullptr;
  mask* ref_ = nullptr;
};

// An application with the connected phase map, the editor, the intensity cell and offsets.
class HeadApp : public TestApp {
  TS_OBJECT(HeadApp)
 public:
  void* phase() { return phase_; }
  rt::Object* editor() const { return editor_; }
  DataCell* intensity() { return intens_; }
  int32_t fringesRemoved() const { return fringes_; }
  int32_t valid() const { return 1; }
  App* request() { return this; }
  App* message(int32_t n) {
    messages_.push_back(n);
    return this;
  }
  App* libraryError(int32_t n) {
    errors_.push_back(n);
    return this;
  }
  int32_t extent() const { return (96 << 16) | 80; }
  int32_t zero() const { return 0; }
  int32_t testOffset() const { return testOffset_; }
  int32_t poleOffset() const { return poleOffset_; }
  int32_t refOffset() const { return refOffset_; }
  int32_t testOffset_ = 0, poleOffset_ = 0, refOffset_ = 0;
  datamat* phase_ = nullptr;
  rt::Object* editor_ = nullptr;
  DataCell* intens_ = nullptr;
  int32_t fringes_ = 1;
  std::vector<int32_t> messages_, errors_;
};

// The intensity map cell: a map held valid.
class IntensCell : public MatDC {
  TS_OBJECT(IntensCell)
 public:
  void valid() { setDataValid(1); }
};

#include "runtime/class_def.h"
TS_CLASS(IntensCell, MatDC, TS_DATASET_DESC "@", rt::Archivable::no, TS_FIELDS());
TS_CLASS(StubEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("testMask", test),
         TS_OP("referenceMask", reference));
TS_CLASS(HeadApp, TestApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("cnmatPtr", phase), TS_OP("maskEditor", editor), TS_OP("intensDataCell", intensity),
         TS_OP("removeFringes", fringesRemoved), TS_OP("dataValid", valid), TS_OP("requestData", request),
         TS_OP("errorNum:", message), TS_OP("tberrNum:", libraryError), TS_OP("cameraCoordExtent", extent),
         TS_OP("testRegionOffset", testOffset), TS_OP("refRegionOffset", refOffset), TS_OP("poleRegionOffset", poleOffset));

namespace {

constexpr double kPixelCounts = 350;  // the generator's pixel in phase counts (1 nm each)

struct Map {
  datamat m{};
  explicit Map(const std::string& name) {
    const SliderMap& s = heads().maps.at(name);
    dm_init_data(&m);
    m.window = {0, 0, int16_t(s.w), int16_t(s.h)};
    if (dm_alloc_data(&m)) std::abort();
    std::copy(s.v.begin(), s.v.end(), m.matrix);
  }
  ~Map() { dm_free_data(&m); }
};

struct Mask {
  mask k{};
  explicit Mask(const std::string& name, uint8_t bits = 1) {
    const SliderMap& s = heads().maps.at(name);
    dm_init_mask(&k);
    k.window = {0, 0, int16_t(s.w), int16_t(s.h)};
    k.bits = bits;
    if (dm_alloc_mask(&k)) std::abort();
    mt_fill_mask(&k, 0);
    std::vector<uint8_t*> rows(size_t(s.h));
    mt_get_mask_rows(&k, nullptr, rows.data());
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) rows[size_t(y)][x] = s.v[size_t(y * s.w + x)] ? bits : 0;
  }
  ~Mask() { dm_free_mask(&k); }
};

bool inside(const mask* m, int x, int y) {
  const windowInfo& w = m->window;
  if (x < w.x || y < w.y || x >= w.x + w.width || y >= w.y + w.height) return false;
  const windowInfo one{int16_t(x), int16_t(y), 1, 1};
  uint8_t* row = nullptr;
  mt_get_mask_rows(m, &one, &row);
  return (*row & m->bits) != 0;
}

// The rows holding a set pixel of the mask, first and last; -1 when none.
std::pair<int, int> mask_rows(const mask* m) {
  int first = -1, last = -1;
  if (!m || !m->matrix) return {first, last};
  for (int y = m->window.y; y < m->window.y + m->window.height; ++y)
    for (int x = m->window.x; x < m->window.x + m->window.width; ++x)
      if (inside(m, x, y)) {
        if (first < 0) first = y;
        last = y;
      }
  return {first, last};
}

struct Head : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  HeadApp* app = rt::make<HeadApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  StubEditor* editor = rt::make<StubEditor>();
  PoleTipRecMat1DC* cell = nullptr;
  IntensCell* intens = nullptr;
  Head() {
    cvt->res_ = app->res_ = kPixelCounts * 1e-9;
    app->converter_ = cvt;
    app->editor_ = editor;
    userAbortFlag = 0;
    cell = PoleTipRecMat1DC::masterModelConverters(nullptr, app, cvt, cvt, cvt);
    cell->dataSelector(rt::sel<"cnmatPtr">);
  }
  ~Head() override {
    cell->freeChildren();
    cell->free();
    if (intens) intens->free();
    editor->free();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  // A new cell in place of the one a case has run, so that the next case starts from the defaults.
  void renewCell() {
    cell->freeChildren();
    cell->free();
    cell = PoleTipRecMat1DC::masterModelConverters(nullptr, app, cvt, cvt, cvt);
    cell->dataSelector(rt::sel<"cnmatPtr">);
  }
  void metres(PoleTipRecMat1DC::Param p, double pixels) {
    static_cast<NumPC*>(cell->params[p])->number(pixels * kPixelCounts * 1e-9);
  }
  void value(PoleTipRecMat1DC::Param p, double v) { static_cast<NumPC*>(cell->params[p])->number(v); }
  void key(PoleTipRecMat1DC::Param p, int32_t k) { static_cast<SelPC*>(cell->params[p])->selectionKey(k); }
  void intensity(const datamat* m) {
    intens = static_cast<IntensCell*>(MatDC::masterModelNew(IntensCell::staticClass(), app));
    ASSERT_EQ(intens->sizeTo(m->window.x, m->window.y, m->window.width, m->window.height), 0);
    std::copy(m->matrix, m->matrix + m->window.width * m->window.height, intens->datamatPtr()->matrix);
    intens->valid();
    app->intens_ = intens;
  }
  // A new cell set to find the two poles of the second generated head by a phase search.
  void findTwoPoles() {
    renewCell();
    key(PoleTipRecMat1DC::kSearch, 2);
    key(PoleTipRecMat1DC::kPoles, 2);
    metres(PoleTipRecMat1DC::kRegionX, 18);
    metres(PoleTipRecMat1DC::kRegionY, 18);
    metres(PoleTipRecMat1DC::kPhaseCutoff, -900.0 / kPixelCounts);
  }
  int run() {
    app->messages_.clear();
    app->errors_.clear();
    userAbortFlag = 0;
    cell->process();
    return app->messages_.empty() ? 0 : app->messages_.front();
  }
};

// The second generated head with the editor's test and reference masks.
struct SecondHead {
  Map phase{"head2.phase"};
  Mask test{"head2.test", 1}, refm{"head2.ref", 8};
  explicit SecondHead(Head& h) {
    h.app->phase_ = &phase.m;
    h.editor->test_ = &test.k;
    h.editor->ref_ = &refm.k;
  }
};

}  // namespace

// Every search and number of poles on the manual masks: the poles' rows and columns, P1-P3 at the
// generated rows, and the levelled map, reference fit, radius of curvature and points against numpy.
TEST_F(Head, ManualMasksFindAndSplitThePolesAsNumpy) {
  struct Search {
    const char* name;
    int32_t key;
  } const searches[] = {{"Intensity Data", 0}, {"Phase Data 1", 2}, {"Phase Data 2", 1}};
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "head" + std::to_string(n);
    Map phase(name + ".phase"), iy(name + ".intensity");
    Mask test(name + ".test", 1), refm(name + ".ref", 8);
    app->phase_ = &phase.m;
    editor->test_ = &test.k;
    editor->ref_ = &refm.k;
    if (intens) intens->free();
    intensity(&iy.m);
    const std::vector<double>& poles = ref(name, "poles");
    const std::vector<double>& cyl = ref(name, "cylinder");
    const int first = int(poles[0]), last = int(poles[size_t(5 * (n - 1) + 1)]);
    const int rows = last - first + 1;
    for (const Search& s : searches) {
      SCOPED_TRACE(name + " " + s.name);
      key(PoleTipRecMat1DC::kSearch, s.key);
      key(PoleTipRecMat1DC::kPoles, n);
      key(PoleTipRecMat1DC::kRemove, 15);
      metres(PoleTipRecMat1DC::kRegionX, 18);
      metres(PoleTipRecMat1DC::kRegionY, rows + 2);
      value(PoleTipRecMat1DC::kIntensCutoff, 100);
      metres(PoleTipRecMat1DC::kPhaseCutoff, -900.0 / kPixelCounts);
      // The separations put row 1 and row 2 at the generated pole boundaries: percentages of the
      // profile's rows with data (a phase search's curvature loses two rows at each end).
      const int lo = s.key == 0 ? 0 : 2, hi = s.key == 0 ? rows - 1 : rows - 3;
      const int r1 = int(poles[1]) - first, r2 = n == 3 ? int(poles[6]) - first : 0;
      int pct1 = 0, pct2 = 0;
      while (pct1 < 99 && lo + int((hi - lo + 1) * pct1 / 100.0) != r1) ++pct1;
      while (pct2 < 99 && r1 + 1 + int((hi - r1 - 1) * pct2 / 100.0 + 0.5) != r2) ++pct2;
      value(PoleTipRecMat1DC::kSep12, n >= 2 ? pct1 : 0);
      value(PoleTipRecMat1DC::kSep23, n == 3 ? pct2 : 0);
      ASSERT_EQ(run(), 0);
      ASSERT_TRUE(app->errors_.empty()) << app->errors_.front();
      ASSERT_EQ(cell->dataValid(), 1);
      EXPECT_EQ(static_cast<NumPC*>(cell->attribs[PoleTipRecMat1DC::aMaskMode])->number(), 0);
      EXPECT_EQ(static_cast<SelPC*>(cell->attribs[PoleTipRecMat1DC::aPoles])->selectionKey(), n);
      // The poles: the all-poles mask covers the generated rows within the pole columns.
      const mask* all = static_cast<const mask*>(cell->poleTipMaskAll());
      const auto [f, l] = mask_rows(all);
      EXPECT_EQ(f, first);
      EXPECT_EQ(l, last);
      for (int y = first; y <= last; ++y)
        for (int x = 0; x < 96; ++x)
          if (inside(all, x, y)) {
            EXPECT_TRUE(x >= poles[2] && x <= poles[3]) << x << "," << y;
          }
      const mask* pm[3] = {static_cast<const mask*>(cell->poleTipMask1()), static_cast<const mask*>(cell->poleTipMask2()),
                           static_cast<const mask*>(cell->poleTipMask3())};
      for (int p = 0; p < 3; ++p) {
        if (p >= n) {
          EXPECT_EQ(pm[p]->matrix, nullptr) << p;
          continue;
        }
        const auto [pf, pl] = mask_rows(pm[p]);
        EXPECT_EQ(pf, int(poles[size_t(5 * p)])) << p;
        EXPECT_EQ(pl, int(poles[size_t(5 * p + 1)])) << p;
      }
      // The levelled map is the input minus numpy's reference cylinder, in both areas.
      const datamat* tr = static_cast<const datamat*>(cell->TR_datamatPtr());
      int checked = 0;
      double worst = 0;
      for (int y = tr->window.y; y < tr->window.y + tr->window.height; ++y)
        for (int x = tr->window.x; x < tr->window.x + tr->window.width; ++x) {
          const int32_t v = tr->matrix[(y - tr->window.y) * tr->window.width + (x - tr->window.x)];
          const int32_t in = phase.m.matrix[y * 96 + x];
          if (v >= kNoData) continue;
          ASSERT_NE(in, kNoData);
          const double fit = cyl[0] + cyl[1] * x + cyl[2] * y + cyl[3] * x * y + cyl[4] * x * x + cyl[5] * y * y;
          worst = std::max(worst, std::fabs(v - (in - fit)));
          ++checked;
        }
      EXPECT_LT(worst, 1.5);
      EXPECT_GT(checked, 96 * 78 * 9 / 10);
      EXPECT_NEAR(cell->refRadCrv, ref(name, "radcrv")[0], 1e-6 * std::fabs(ref(name, "radcrv")[0]));
      EXPECT_NEAR(cell->refPointsPct, ref(name, "points")[0], 1e-9);
      EXPECT_NEAR(cell->testPointsPct, ref(name, "points")[1], 1e-9);
      // The reference plane's tilt, mirrored in y (rows counted from the bottom).
      const std::vector<double>& plane = ref(name, "plane");
      const surfInfo* rp = static_cast<const surfInfo*>(cell->R_plnSurfInfoPtr());
      EXPECT_NEAR(rp->x_coef, plane[1], 1e-6);
      EXPECT_NEAR(rp->y_coef, -plane[2], 1e-6);
    }
  }
}

// A mask of the head's window with the given rectangles inside.
struct Rects {
  mask k{};
  Rects(uint8_t bits, std::initializer_list<windowInfo> rects) {
    dm_init_mask(&k);
    k.window = {0, 0, 96, 80};
    k.bits = bits;
    if (dm_alloc_mask(&k)) std::abort();
    mt_fill_mask(&k, 0);
    for (const windowInfo& r : rects)
      if (mt_set_mask_window(&k, &r, bits)) std::abort();
  }
  ~Rects() { dm_free_mask(&k); }
};

// Each bad input reaches its message, and the cell stays invalid.
TEST_F(Head, BadInputsGiveTheirMessages) {
  Map phase("head2.phase"), iy("head2.intensity");
  Mask test("head2.test", 1), refm("head2.ref", 8);
  Rects empty(1, {}), full(1, {{0, 0, 96, 80}}), fullRef(8, {{0, 0, 96, 80}}), overTest(8, {{0, 0, 96, 30}}), noDataRows(1, {{0, 0, 96, 2}}), refNoData(8, {{0, 0, 96, 2}});
  app->phase_ = &phase.m;
  intensity(&iy.m);
  using C = PoleTipRecMat1DC;
  struct Case {
    const char* what;
    std::function<void(Head&)> set;
    int message;
  } const cases[] = {
      {"no mask editor", [](Head& h) { h.app->editor_ = nullptr; }, 806},
      {"no test mask", [](Head& h) { h.editor->test_ = nullptr; }, 1100},
      {"manual without reference mask", [](Head& h) { h.editor->ref_ = nullptr; }, 1098},
      {"region below 2 pixels", [](Head& h) { h.metres(C::kRegionX, 1); }, 899},
      {"region wider than the test area", [](Head& h) { h.metres(C::kRegionX, 60); }, 898},
      {"intensity search without intensity", [](Head& h) { h.app->intens_ = nullptr; }, 613},
      {"intensity with fringes", [](Head& h) { h.app->fringes_ = 0; }, 759},
      {"empty test mask", [&](Head& h) { h.editor->test_ = &empty.k; }, 367},
      {"full test mask", [&](Head& h) { h.editor->test_ = &full.k; }, 1099},
      {"test mask off the data", [&](Head& h) { h.editor->test_ = &noDataRows.k; }, 844},
      {"reference mask off the data", [&](Head& h) { h.editor->ref_ = &refNoData.k; }, 842},
      {"empty reference mask", [&](Head& h) { h.editor->ref_ = &empty.k; }, 366},
      {"full reference mask", [&](Head& h) { h.editor->ref_ = &fullRef.k; }, 997},
      {"masks intersect", [&](Head& h) { h.editor->ref_ = &overTest.k; }, 1097},
      {"a pole of one point",
       [](Head& h) {
         h.key(C::kSearch, 2);
         h.metres(C::kPhaseCutoff, -5000.0 / kPixelCounts);
       },
       924},
      {"automatic without reference distance", [](Head& h) { h.key(C::kMaskMode, 1); h.metres(C::kRefLength, 5); }, 366},
      {"automatic reference beyond the data",
       [](Head& h) {
         h.key(C::kMaskMode, 1);
         h.metres(C::kRefDistance, 40);
         h.metres(C::kRefLength, 40);
       },
       997},
      {"defined width within the region",
       [](Head& h) {
         h.key(C::kMaskMode, 2);
         h.metres(C::kRefDistance, 2);
         h.metres(C::kRefLength, 5);
         h.metres(C::kDefinedWidth, 18);
         h.metres(C::kTopHeight, 3);
       },
       897},
      {"defined without top or bottom height",
       [](Head& h) {
         h.key(C::kMaskMode, 2);
         h.metres(C::kRefDistance, 2);
         h.metres(C::kRefLength, 5);
         h.metres(C::kDefinedWidth, 30);
       },
       367},
      {"defined reference band below the data",
       [](Head& h) {
         h.key(C::kMaskMode, 2);
         h.key(C::kSearch, 2);
         h.metres(C::kPhaseCutoff, -900.0 / kPixelCounts);
         h.key(C::kPoles, 2);
         h.metres(C::kRefDistance, 35);
         h.metres(C::kRefLength, 5);
         h.metres(C::kDefinedWidth, 30);
         h.metres(C::kTopGap, 1);
         h.metres(C::kTopHeight, 3);
         h.metres(C::kBottomGap, 1);
         h.metres(C::kBottomHeight, 4);
       },
       366},
      {"defined wider than the data",
       [](Head& h) {
         h.key(C::kMaskMode, 2);
         h.metres(C::kRefDistance, 2);
         h.metres(C::kRefLength, 5);
         h.metres(C::kDefinedWidth, 120);
         h.metres(C::kTopHeight, 3);
       },
       1099},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renewCell();
    app->editor_ = editor;
    app->intens_ = intens;
    app->fringes_ = 1;
    editor->test_ = &test.k;
    editor->ref_ = &refm.k;
    metres(C::kRegionX, 18);
    metres(C::kRegionY, 18);
    c.set(*this);
    EXPECT_EQ(run(), c.message);
    EXPECT_EQ(cell->dataValid(), 0);
    EXPECT_EQ(userAbortFlag, 1);
  }
}

// The refusals one step inside their limits, on the head of the manual masks: each run gets past
// the check named and ends where the Part's next rule puts it.
TEST_F(Head, SizeChecksOnTheirEdges) {
  const SecondHead head(*this);
  const Map& phase = head.phase;
  int top = -1, bottom = -1, left = 96, right = -1;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 96; ++x)
      if (phase.m.matrix[y * 96 + x] != kNoData) {
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  const int rows = bottom - top + 1, cols = right - left + 1;
  using C = PoleTipRecMat1DC;
  auto defined = [](Head& h) {
    h.key(C::kMaskMode, 2);
    h.metres(C::kRefDistance, 2);
    h.metres(C::kRefLength, 5);
    h.metres(C::kDefinedWidth, 30);
    h.metres(C::kTopGap, 1);
    h.metres(C::kTopHeight, 3);
    h.metres(C::kBottomGap, 1);
    h.metres(C::kBottomHeight, 4);
    h.metres(C::kRegionY, 12);
  };
  struct Case {
    const char* what;
    std::function<void(Head&)> set;
    int message;
  } const cases[] = {
      // The band fits the data's height, so the check passes; the band is then cut to the data.
      {"reference distance and length as tall as the data",
       [&](Head& h) {
         h.key(C::kMaskMode, 1);
         h.metres(C::kRefDistance, 2);
         h.metres(C::kRefLength, rows - 2);
       },
       0},
      {"a defined test area with a top band only", [&](Head& h) { defined(h); h.metres(C::kBottomHeight, 0); }, 0},
      {"a defined test area with a bottom band only", [&](Head& h) { defined(h); h.metres(C::kTopHeight, 0); }, 0},
      {"a defined width as wide as the data", [&](Head& h) { defined(h); h.metres(C::kDefinedWidth, cols); }, 0},
  };
  auto fresh = [&] { findTwoPoles(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    c.set(*this);
    EXPECT_EQ(run(), c.message);
    EXPECT_EQ(cell->dataValid(), c.message == 0 ? 1 : 0);
    userAbortFlag = 0;
  }
  // Trim passes are the whole part of the count: 0.9 trims nothing and is recorded as 0. A
  // defined test area computes no etch area.
  fresh();
  value(C::kTrim, 0.9);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(static_cast<NumPC*>(cell->attribs[C::aTrim])->number(), 0);
  fresh();
  metres(C::kEtchWidth, 4);
  ASSERT_EQ(run(), 0);
  const int withEtch = cell->etchDataValid();
  // A reset keeps the etch map but no longer offers it.
  cell->reset(0);
  EXPECT_EQ(cell->etchDataValid(), 0);
  fresh();
  metres(C::kEtchWidth, 4);
  defined(*this);
  metres(C::kRegionY, 18);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(cell->etchDataValid(), 0);
  EXPECT_EQ(withEtch, 1) << "the same head in the editor's areas has an etch area";
}

// The etch area is kept only with at least 10 points at or under its cutoff. With a cutoff far
// above the head every point of the etch window stays; cutoffs at the heights that leave exactly
// 9, 10 and 11 of them then sit on the limit (heights are whole counts, 1 nm each).
TEST_F(Head, EtchAreaNeedsTenPointsUnderItsCutoff) {
  const SecondHead head(*this);
  using C = PoleTipRecMat1DC;
  auto setUp = [&](double cutoffCounts) {
    findTwoPoles();
    metres(C::kEtchWidth, 4);
    value(C::kEtchCutoff, cutoffCounts * 1e-9);
  };
  auto heights = [&] {
    const datamat& e = *static_cast<const datamat*>(cell->etch_datamatPtr());
    std::vector<int32_t> v;
    for (int32_t i = 0; i < int32_t(e.window.width) * e.window.height; ++i)
      if (e.matrix[i] != kNoData) v.push_back(e.matrix[i]);
    std::sort(v.begin(), v.end());
    return v;
  };
  setUp(1e9);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(cell->etchDataValid(), 1);
  const std::vector<int32_t> all = heights();
  ASSERT_GT(all.size(), 11u);
  for (size_t k : {size_t(9), size_t(10), size_t(11)}) {
    SCOPED_TRACE(k);
    // The cutoff is the k-th lowest height, which must differ from the next one up.
    ASSERT_LT(all[k - 1], all[k]);
    setUp(all[k - 1]);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(cell->etchDataValid(), k >= 10 ? 1 : 0);
    if (k >= 10) {
      EXPECT_EQ(heights().size(), k);
    }
  }
}

// A head with a 12 x 12 recess (-100) in a one-pixel rim (-50), both below the cutoff (-20),
// split by a wall column at 0 that runs through the rim. The lowest 12 x 12 box is the recess
// alone, so only the region's one-pixel growth lets the fill reach the rim; and the two halves are
// separate areas, so one fill pass ("Phase Data 1") marks the half holding the lowest point and two
// passes ("Phase Data 2", the intensity search) both. A cylindrical background that falls off
// towards the test area's top and bottom hides the recess from a box search that did not take the
// cylinder off first. The cutoffs are rounded to the nearest count: -50.4 takes the rim in, and an
// intensity cutoff of 50.6 leaves it out. The intensity map is the head's pattern negated (the
// poles bright).
TEST_F(Head, PhaseSearchGrowsTheRegionAndFillsOneOrTwoAreas) {
  const windowInfo rim{33, 33, 14, 14}, recess{34, 34, 12, 12};
  constexpr int kWall = 40;
  auto in = [](const windowInfo& w, int x, int y) {
    return x >= w.x && x < w.x + w.width && y >= w.y && y < w.y + w.height;
  };
  auto pattern = [&](int x, int y) { return x == kWall ? 0 : in(recess, x, y) ? -100 : in(rim, x, y) ? -50 : 0; };
  datamat phase{}, bright{};
  dm_init_data(&phase);
  dm_init_data(&bright);
  phase.window = bright.window = {0, 0, 96, 80};
  ASSERT_EQ(dm_alloc_data(&phase), 0);
  ASSERT_EQ(dm_alloc_data(&bright), 0);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 96; ++x) bright.matrix[y * 96 + x] = -pattern(x, y);
  Rects test(1, {{20, 20, 40, 40}}), refm(8, {{20, 64, 40, 10}});
  app->phase_ = &phase;
  editor->test_ = &test.k;
  editor->ref_ = &refm.k;
  intensity(&bright);
  using C = PoleTipRecMat1DC;
  key(C::kPoles, 1);
  metres(C::kRegionX, 12);
  metres(C::kRegionY, 12);
  struct Case {
    const char* search;
    int32_t key;
    double cutoff;      // phase counts, or intensity
    int curvature;      // counts the background falls per squared row from the test area's middle
    bool left, right;   // the halves marked
    bool withRim;       // the rim marked beside the recess
  } const cases[] = {
      {"Phase Data 1", 2, -20, 0, true, false, true},
      {"Phase Data 2", 1, -20, 0, true, true, true},
      {"Phase Data 2 on a cylinder", 1, -20, 1, true, true, true},
      {"Phase Data 2, a cutoff rounded up to the rim", 1, -50.4, 0, true, true, true},
      {"Intensity Data", 0, 20, 0, true, true, true},
      {"Intensity Data, a cutoff rounded up past the rim", 0, 50.6, 0, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 96; ++x) phase.matrix[y * 96 + x] = pattern(x, y) - c.curvature * (y - 40) * (y - 40);
    key(C::kSearch, c.key);
    if (c.key == 0)
      value(C::kIntensCutoff, c.cutoff);
    else
      metres(C::kPhaseCutoff, c.cutoff / kPixelCounts);
    ASSERT_EQ(run(), 0);
    ASSERT_TRUE(app->errors_.empty()) << app->errors_.front();
    const mask* all = static_cast<const mask*>(cell->poleTipMaskAll());
    int wrong = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 96; ++x) {
        const bool half = x < kWall ? c.left : c.right;
        const bool want = in(c.withRim ? rim : recess, x, y) && x != kWall && half;
        if (inside(all, x, y) != want && ++wrong <= 5) ADD_FAILURE() << x << "," << y << " marked " << !want;
      }
    EXPECT_EQ(wrong, 0);
  }
  // The cutoff is a depth: a positive one is refused and the last stays, and 0 is taken.
  NumPC* cutoff = static_cast<NumPC*>(cell->params[C::kPhaseCutoff]);
  metres(C::kPhaseCutoff, -20.0 / kPixelCounts);
  metres(C::kPhaseCutoff, 1.0 / kPixelCounts);
  EXPECT_DOUBLE_EQ(cutoff->number(), -20.0 * 1e-9);
  metres(C::kPhaseCutoff, 0);
  EXPECT_EQ(cutoff->number(), 0.0);
  dm_free_data(&phase);
  dm_free_data(&bright);
}

// A pole found over four rows or fewer cannot be split: five rows can.
TEST_F(Head, APoleOfFourRowsIsNotFound) {
  using C = PoleTipRecMat1DC;
  for (int rows : {4, 5}) {
    SCOPED_TRACE(rows);
    datamat phase{};
    dm_init_data(&phase);
    phase.window = {0, 0, 96, 80};
    ASSERT_EQ(dm_alloc_data(&phase), 0);
    const windowInfo recess{34, 34, 12, int16_t(rows)};
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 96; ++x) {
        const bool in = x >= recess.x && x < recess.x + recess.width && y >= recess.y && y < recess.y + recess.height;
        phase.matrix[y * 96 + x] = in ? -100 : 0;
      }
    Rects test(1, {{20, 20, 40, 40}}), refm(8, {{20, 64, 40, 10}});
    app->phase_ = &phase;
    editor->test_ = &test.k;
    editor->ref_ = &refm.k;
    key(C::kPoles, 2);
    key(C::kSearch, 2);
    metres(C::kRegionX, 12);
    metres(C::kRegionY, 12);
    metres(C::kPhaseCutoff, -20.0 / kPixelCounts);
    app->errors_.clear();
    const int answer = run();
    if (rows == 4) {
      EXPECT_EQ(answer, 924);
    } else {
      EXPECT_NE(answer, 924);
      const mask* all = static_cast<const mask*>(cell->poleTipMaskAll());
      int marked = 0;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 96; ++x) marked += inside(all, x, y);
      EXPECT_EQ(marked, 12 * 5);
      // A reject factor of 0 still rejects: pole points raised above the surroundings' fit by
      // the offset difference go, while a negative factor keeps them. The difference is the pole
      // offset less the test offset: both at 200 raise nothing.
      struct Reject {
        double factor;
        int32_t poleOffset, testOffset;
        int valid;
      } const rejects[] = {{-1, 200, 0, 12 * 5}, {0, 200, 0, 0}, {0, 200, 200, 12 * 5}};
      for (const Reject& j : rejects) {
        const double factor = j.factor;
        SCOPED_TRACE(j.testOffset);
        static_cast<NumPC*>(cell->params[C::kReject])->number(factor);
        app->poleOffset_ = j.poleOffset;
        app->testOffset_ = j.testOffset;
        ASSERT_EQ(run(), 0) << factor;
        app->poleOffset_ = app->testOffset_ = 0;
        const datamat* tr = static_cast<const datamat*>(cell->TR_datamatPtr());
        int valid = 0;
        for (int y = recess.y; y < recess.y + recess.height; ++y)
          for (int x = recess.x; x < recess.x + recess.width; ++x) {
            const int dx = x - tr->window.x, dy = y - tr->window.y;
            if (dx >= 0 && dy >= 0 && dx < tr->window.width && dy < tr->window.height)
              valid += tr->matrix[dy * tr->window.width + dx] < kNoData;
          }
        EXPECT_EQ(valid, j.valid) << factor;
      }
      static_cast<NumPC*>(cell->params[C::kReject])->number(-1);
    }
    app->phase_ = nullptr;
    dm_free_data(&phase);
  }
}

// Automatic and defined areas: the test area re-centred on the poles found, the reference band
// the set distance below the test area or the poles, and the poles and their split unchanged.
TEST_F(Head, AutomaticAndDefinedAreasFollowThePoles) {
  Map phase("head2.phase");
  Mask test("head2.test", 1), refm("head2.ref", 8);
  app->phase_ = &phase.m;
  editor->test_ = &test.k;
  editor->ref_ = &refm.k;
  const std::vector<double>& poles = ref("head2", "poles");
  using C = PoleTipRecMat1DC;
  struct Case {
    int mode, refFrom, distance;
    windowInfo testArea;  // expected test window; empty: the editor's 48 x 40 about the pole region
    int refTop;           // first row of the reference band; -1: 2 rows below the test area
    int topGap;
    int definedTop, definedRows;  // the defined window: the poles' rows and the gaps
  } const cases[] = {
      {1, 0, 2, {}, -1, 1, 0, 0},
      // Defined: 30 wide about the poles (rows 26 to 41), 3 + 1 rows above them and 1 + 4 below.
      {2, 0, 2, {33, 22, 30, 16 + 4 + 5}, 22 + 25 + 2, 1, 25, 1 + 16 + 1},
      // From the poles: 8 rows below the last pole row.
      {2, 1, 8, {33, 22, 30, 16 + 4 + 5}, 41 + 1 + 8, 1, 25, 1 + 16 + 1},
      // A top gap reaching above row 0: both areas start at row 0 and keep their bottom edges,
      // then lose the head's two rows without data.
      {2, 0, 2, {33, 2, 30, 26 + 16 + 1 + 4 - 2}, 47 + 2, 27, 2, 26 + 16 + 1 - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.refFrom);
    key(C::kMaskMode, c.mode);
    key(C::kRefFrom, c.refFrom);
    key(C::kSearch, 2);
    key(C::kPoles, 2);
    key(C::kRemove, 3);
    metres(C::kRegionX, 18);
    metres(C::kRegionY, 18);
    metres(C::kPhaseCutoff, -900.0 / kPixelCounts);
    metres(C::kRefDistance, c.distance);
    metres(C::kRefLength, 6);
    metres(C::kDefinedWidth, 30);
    metres(C::kTopGap, c.topGap);
    metres(C::kTopHeight, 3);
    metres(C::kBottomGap, 1);
    metres(C::kBottomHeight, 4);
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(cell->dataValid(), 1);
    const mask* all = static_cast<const mask*>(cell->poleTipMaskAll());
    const auto [f, l] = mask_rows(all);
    EXPECT_EQ(f, int(poles[0]));
    EXPECT_EQ(l, int(poles[6]));
    windowInfo t = c.testArea;
    if (t.width == 0) {
      const windowInfo* pr = static_cast<const windowInfo*>(cell->poleRegionWindow());
      const int cx = (2 * pr->x + pr->width - 1) / 2, cy = (2 * pr->y + pr->height - 1) / 2;
      t = windowInfo{int16_t(cx - 24), int16_t(cy - 20), 48, 40};
      // The region, 18 columns grown by one on each side, is centred on the poles' columns.
      EXPECT_EQ(pr->width, 18 + 2);
      EXPECT_EQ(pr->x, (int(poles[2]) + int(poles[3])) / 2 - (18 + 2) / 2);
      // The poles lie inside it.
      EXPECT_LE(t.x, poles[2]);
      EXPECT_GE(t.x + t.width - 1, poles[3]);
      EXPECT_LE(t.y, poles[0]);
      EXPECT_GE(t.y + t.height - 1, poles[6]);
    }
    const int refTop = c.refTop >= 0 ? c.refTop : t.y + t.height + c.distance;
    const mask* tm = static_cast<const mask*>(cell->testMask());
    const mask* rm = static_cast<const mask*>(cell->referenceMask());
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 96; ++x) {
        const bool inTest = x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height;
        const bool inRef = x >= t.x && x < t.x + t.width && y >= refTop && y < refTop + 6;
        ASSERT_EQ(inside(tm, x, y), inTest) << x << "," << y;
        ASSERT_EQ(inside(rm, x, y), inRef) << x << "," << y;
      }
    const datamat* tr = static_cast<const datamat*>(cell->TR_datamatPtr());
    EXPECT_GE(tr->window.y + tr->window.height, refTop + 6);
    if (c.mode == 2) {
      // The pole region's columns within the test area, over the poles' rows and the two gaps.
      const windowInfo pr = *static_cast<const windowInfo*>(cell->poleRegionWindow());
      const windowInfo dw = *static_cast<const windowInfo*>(cell->maskModeDefinedWindow());
      const int x0 = std::max<int>(pr.x, t.x), x1 = std::min<int>(pr.x + pr.width, t.x + t.width);
      EXPECT_EQ(dw.x, x0);
      EXPECT_EQ(dw.width, x1 - x0);
      EXPECT_EQ(dw.y, c.definedTop);
      EXPECT_EQ(dw.height, c.definedRows);
    }
  }
}

// ---- the base-layer map

#include "cells/poletip/base_layer_cell.h"
#include "cells/stub_source.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"

// The pole-tip recession map as the base-layer map reads it.
class StubPtrMap : public StubSource {
  TS_OBJECT(StubPtrMap)
 public:
  void* test() { return test_; }
  void* reference() { return ref_; }
  void* pole() { return &pole_; }
  void* etch() { return &etch_; }
  void* defined() { return &defined_; }
  double etchWidth() const { return 0; }
  int32_t mode() const { return 0; }
  int32_t etchValid() const { return 0; }
  int32_t extent() const { return (96 << 16) | 80; }
  mask* test_ = nullptr;
  mask* ref_ = nullptr;
  windowInfo pole_{38, 24, 20, 12}, etch_{}, defined_{};
};
TS_CLASS(StubPtrMap, StubSource, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("testMask", test),
         TS_OP("referenceMask", reference), TS_OP("poleRegionWindow", pole), TS_OP("etchRegionWindow", etch),
         TS_OP("maskModeDefinedWindow", defined), TS_OP("nominalEtchWidth", etchWidth), TS_OP("maskMode", mode),
         TS_OP("etchDataValid", etchValid), TS_OP("worldCoordExtent", extent), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid));

namespace {

// For each glass location the levelled test data, the percentages and the strip means as numpy
// gives them over the generator's strips; the edge glass on narrow masks, the centre strips on the
// head's own.
TEST_F(Head, GlassLocationsMeasureTheStripsAsNumpy) {
  Map phase("head1.phase");
  Mask test("head1.test", 1), refm("head1.ref", 8);
  Rects narrowTest(1, {{36, 20, 24, 40}}), narrowRef(8, {{36, 62, 24, 10}});
  app->phase_ = &phase.m;
  auto* parent = rt::make<StubPtrMap>();
  auto* glass = BaseLyrRecMatDC::masterModelConverters(nullptr, app, cvt, cvt);
  glass->dataSelector(rt::sel<"cnmatPtr">);
  glass->dataSource(parent);
  struct Case {
    const char* key;
    int32_t location;
    bool narrow;
  } const cases[] = {{"both", 1, true},       {"left", 2, true},       {"right", 3, true},
                     {"center", 4, false},    {"centerall", 5, false}, {"centersplit", 6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    parent->test_ = c.narrow ? &narrowTest.k : &test.k;
    parent->ref_ = c.narrow ? &narrowRef.k : &refm.k;
    static_cast<SelPC*>(glass->params[BaseLyrRecMatDC::kGlass])->selectionKey(c.location);
    static_cast<SelPC*>(glass->params[BaseLyrRecMatDC::kRemove])->selectionKey(3);
    app->messages_.clear();
    app->errors_.clear();
    userAbortFlag = 0;
    glass->process();
    ASSERT_TRUE(app->errors_.empty()) << app->errors_.front();
    ASSERT_TRUE(app->messages_.empty()) << app->messages_.front();
    ASSERT_EQ(glass->dataValid(), 1);
    std::vector<double> v;
    for (const SliderRef& r : heads().refs)
      if (r.map == "head1" && r.key == std::string("blr ") + c.key) v = r.values;
    ASSERT_EQ(v.size(), 10u);
    const surfInfo* rp = static_cast<const surfInfo*>(glass->R_plnSurfInfoPtr());
    EXPECT_NEAR(rp->x_coef, v[1], 1e-6);
    EXPECT_NEAR(rp->y_coef, -v[2], 1e-6);
    double mean = 0;
    ASSERT_EQ(mt_mean(static_cast<const datamat*>(glass->T_datamatPtr()), nullptr, &mean), 0);
    EXPECT_NEAR(mean, v[3], 0.6);
    EXPECT_NEAR(glass->testPointsPct, v[4], 1e-9);
    EXPECT_NEAR(glass->refPointsPct, v[5], 1e-9);
    for (int k = 0; k < 4; ++k) {
      if (v[size_t(6 + k)] > 1e90)
        EXPECT_EQ(glass->centre[k], kNoValue) << k;
      else
        EXPECT_NEAR(glass->centre[k], v[size_t(6 + k)], 0.6) << k;
    }
    // The whole map's and the test map's own records: their point counts and the bounding
    // windows of their valid points, "windowInfoPtr" being the test map's.
    const auto counted = [](const void* p, windowInfo* box) {
      const datamat& m = *static_cast<const datamat*>(p);
      int n = 0, x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
      for (int y = 0; y < m.window.height; ++y)
        for (int x = 0; x < m.window.width; ++x)
          if (dm_valid(m.matrix[y * m.window.width + x])) {
            ++n;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
          }
      *box = {int16_t(m.window.x + x0), int16_t(m.window.y + y0), int16_t(x1 - x0 + 1), int16_t(y1 - y0 + 1)};
      return n;
    };
    windowInfo allBox{}, testBox{};
    const int allPoints = counted(glass->TR_datamatPtr(), &allBox), testPoints = counted(glass->T_datamatPtr(), &testBox);
    ASSERT_LT(testPoints, allPoints);
    EXPECT_EQ(static_cast<const peakvalInfo*>(glass->TR_peakvalInfoPtr())->npoints, allPoints);
    EXPECT_EQ(static_cast<const peakvalInfo*>(glass->T_peakvalInfoPtr())->npoints, testPoints);
    const auto same = [](const void* w, const windowInfo& b) {
      const windowInfo& a = *static_cast<const windowInfo*>(w);
      return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    EXPECT_TRUE(same(glass->TR_windowInfoPtr(), allBox));
    EXPECT_TRUE(same(glass->windowInfoPtr(), testBox));
  }
  // Any positive sigma filter clips the test strips (half a sigma leaves fewer points); 0 skips it.
  parent->test_ = &narrowTest.k;
  parent->ref_ = &narrowRef.k;
  static_cast<SelPC*>(glass->params[BaseLyrRecMatDC::kGlass])->selectionKey(1);
  glass->process();
  ASSERT_EQ(glass->dataValid(), 1);
  const double unclipped = glass->testPointsPct;
  static_cast<NumPC*>(glass->params[BaseLyrRecMatDC::kSigma])->number(0.5);
  glass->process();
  ASSERT_EQ(glass->dataValid(), 1);
  EXPECT_LT(glass->testPointsPct, unclipped);
  static_cast<NumPC*>(glass->params[BaseLyrRecMatDC::kSigma])->number(0);
  // The left copy of a test window as wide as half the data overlaps it: the acquisition mask is
  // too small for the glass.
  parent->test_ = &test.k;
  parent->ref_ = &refm.k;
  static_cast<SelPC*>(glass->params[BaseLyrRecMatDC::kGlass])->selectionKey(2);
  app->errors_.clear();
  glass->process();
  EXPECT_EQ(glass->dataValid(), 0);
  ASSERT_EQ(app->errors_.size(), 1u);
  EXPECT_EQ(app->errors_[0], ERR_PTR_ACQ_MASK_TOO_SMALL);
  // "None" measures nothing and says nothing.
  static_cast<SelPC*>(glass->params[BaseLyrRecMatDC::kGlass])->selectionKey(0);
  app->errors_.clear();
  app->messages_.clear();
  glass->process();
  EXPECT_EQ(glass->dataValid(), 0);
  EXPECT_TRUE(app->errors_.empty() && app->messages_.empty());
  glass->freeChildren();
  glass->free();
  parent->free();
}

}  // namespace

// A run is asked for by a "changed" of any of its parameters or of the application's mask
// editor, and by the application's test or reference offset (heard as the application's
// dependent); other news leaves the map as it is.
TEST_F(Head, BaseLayerAsksForARunOnItsParametersEditorAndOffsets) {
  auto* glass = BaseLyrRecMatDC::masterModelConverters(nullptr, app, cvt, cvt);
  rt::Object* stranger = rt::make<StubEditor>();
  struct Case {
    const char* what;
    rt::Object* sender;
    rt::Sel aspect;
    int32_t stale;
  };
  std::vector<Case> cases = {{"mask editor", editor, rt::sel<"changed">, 1},
                             {"mask editor, other news", editor, rt::sel<"free">, 0},
                             {"test offset", app, rt::sel<"testRegionOffset">, 1},
                             {"reference offset", app, rt::sel<"refRegionOffset">, 1},
                             {"application changed", app, rt::sel<"poleRegionOffset">, 0},
                             {"another object", stranger, rt::sel<"changed">, 0}};
  for (ParamCell* param : glass->params)
    if (param) cases.push_back({param->labelSTR(), param, rt::sel<"changed">, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    glass->dataStale(0);
    if (c.sender == app)
      app->changed(c.aspect);
    else
      glass->updateBecause(c.sender, c.aspect);
    EXPECT_EQ(glass->dataStale(), c.stale);
  }
  // A parameter the user sets tells the map itself, as its dependent.
  glass->dataStale(0);
  static_cast<NumPC*>(glass->params[BaseLyrRecMatDC::kSpikeHt])->number(4);
  EXPECT_EQ(glass->dataStale(), 1);
  stranger->free();
  // Freed, the map no longer listens to the application.
  ASSERT_TRUE(app->dependents() && app->dependents()->contains(glass));
  glass->freeChildren();
  glass->free();
  EXPECT_FALSE(app->dependents() && app->dependents()->contains(glass));
}

// Each result reads the record its label names: the whole map's or the test map's statistics,
// the test or the reference fit, and the plots the whole map with its peak/valley.
TEST_F(Head, BaseLayerResultsReadTheirOwnRecords) {
  auto* glass = BaseLyrRecMatDC::masterModelConverters(nullptr, app, cvt, cvt);
  EXPECT_EQ(glass->configClass(), rt::class_named("DataVwCfg"));
  const std::vector<std::pair<std::string, rt::Sel>> byLabel = {
      {"Peak/Valley (All)", rt::sel<"TR_peakvalInfoPtr">}, {"Size (All)", rt::sel<"TR_datamatPtr">},
      {"Peak/Valley (Test)", rt::sel<"T_peakvalInfoPtr">}, {"Size (Test)", rt::sel<"T_datamatPtr">},
      {"AvgHt (Test)", rt::sel<"T_datamatPtr">},           {"rms (Test)", rt::sel<"T_datamatPtr">},
      {"Points (Test)", rt::sel<"T_datamatPtr">},          {"Tilt (Test)", rt::sel<"plnSurfInfoPtr">},
      {"Tilt (Ref)", rt::sel<"R_plnSurfInfoPtr">},         {"Ref Tilt Angle", rt::sel<"R_plnSurfInfoPtr">}};
  size_t labelled = 0, plots = 0, histograms = 0;
  for (uint32_t i = 0; i < glass->children()->size(); ++i) {
    auto* child = static_cast<DataCell*>(glass->children()->at(int(i)));
    const std::string label = child->labelSTR();
    SCOPED_TRACE(label);
    for (const auto& [l, sel] : byLabel)
      if (l == label) {
        EXPECT_TRUE(child->dataSelector() == sel);
        ++labelled;
      }
    if (child->isKindOf(HistPlotDC::staticClass())) {
      ++histograms;
      EXPECT_TRUE(child->dataSelector() == rt::sel<"TR_datamatPtr">);
      EXPECT_TRUE(static_cast<HistPlotDC*>(child)->peakvalInfoSelector() == rt::sel<"TR_peakvalInfoPtr">);
    } else if (child->isKindOf(MatPlotDC::staticClass())) {
      ++plots;
      EXPECT_TRUE(child->dataSelector() == rt::sel<"TR_datamatPtr">);
      EXPECT_TRUE(static_cast<MatPlotDC*>(child)->peakvalDCSelector() == rt::sel<"TR_peakvalDC">);
    }
  }
  EXPECT_EQ(labelled, byLabel.size());
  EXPECT_EQ(plots, 5u);
  EXPECT_EQ(histograms, 1u);
  glass->freeChildren();
  glass->free();
}

namespace {

// One byte map decides membership by the order of marking: a reference pixel inside a left strip
// (marked before the reference) is reference only and keeps its height under a test offset; one
// inside the top strip of "Center All" (marked after the reference) is in both and takes it.
TEST_F(Head, MarkingOrderDecidesWhichPixelsTakeTheTestOffset) {
  Map phase("head1.phase");
  const windowInfo inTop{26, 21, 2, 2}, inLeft{26, 30, 2, 2};
  Mask test("head1.test", 1), refm("head1.ref", 8);
  for (const windowInfo& w : {inTop, inLeft}) {
    ASSERT_EQ(mt_set_mask_window(&test.k, &w, 0), 0);
    ASSERT_EQ(mt_set_mask_window(&refm.k, &w, 8), 0);
  }
  app->phase_ = &phase.m;
  auto* parent = rt::make<StubPtrMap>();
  parent->test_ = &test.k;
  parent->ref_ = &refm.k;
  auto* glass = BaseLyrRecMatDC::masterModelConverters(nullptr, app, cvt, cvt);
  glass->dataSelector(rt::sel<"cnmatPtr">);
  glass->dataSource(parent);
  auto at = [&](int x, int y) {
    const datamat* m = static_cast<const datamat*>(glass->TR_datamatPtr());
    return m->matrix[(y - m->window.y) * m->window.width + (x - m->window.x)];
  };
  struct Case {
    int32_t location;
    windowInfo block;
    int32_t shift;  // what the test offset adds at the block
  } const cases[] = {{4, inLeft, 0}, {5, inTop, 5000}, {5, inLeft, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    static_cast<SelPC*>(glass->params[BaseLyrRecMatDC::kGlass])->selectionKey(c.location);
    int32_t before[2] = {}, after[2] = {};
    for (int32_t offset : {0, 5000}) {
      app->testOffset_ = offset;
      app->errors_.clear();
      app->messages_.clear();
      glass->process();
      ASSERT_EQ(glass->dataValid(), 1);
      int32_t* out = offset ? after : before;
      out[0] = at(c.block.x, c.block.y);
      out[1] = at(30, 28);  // a glass pixel of the left strip, test only
    }
    EXPECT_EQ(after[0] - before[0], c.shift);
    EXPECT_EQ(after[1] - before[1], 5000);
  }
  app->testOffset_ = 0;
  glass->freeChildren();
  glass->free();
  parent->free();
}

}  // namespace

// ---- the MR map

#include "cells/poletip/mr_ptr_cell.h"
#include "views/params/bool_pc.h"

namespace {

// A copy of a fixture map moved by (dx, dy); what moves in from outside has no data.
struct Shifted {
  datamat m{};
  Shifted(const datamat& src, int dx, int dy, int32_t fill = kNoData) {
    dm_init_data(&m);
    m.window = src.window;
    if (dm_alloc_data(&m)) std::abort();
    const int w = src.window.width, h = src.window.height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sx = x - dx, sy = y - dy;
        m.matrix[y * w + x] = sx >= 0 && sy >= 0 && sx < w && sy < h ? src.matrix[sy * w + sx] : fill;
      }
  }
  ~Shifted() { dm_free_data(&m); }
};

struct MRHead : Head {
  using C = MRPoleTipRecMat1DC;
  C* mr = nullptr;
  MRHead() { fresh(); }
  ~MRHead() override { drop(); }
  void drop() {
    if (!mr) return;
    mr->freeChildren();
    mr->free();
    mr = nullptr;
  }
  void fresh() {
    drop();
    mr = C::masterModelConverters(nullptr, app, cvt, cvt, cvt);
    mr->dataSelector(rt::sel<"cnmatPtr">);
  }
  void px(C::Param p, double pixels) { static_cast<NumPC*>(mr->params[p])->number(pixels * kPixelCounts * 1e-9); }
  void pick(C::Param p, int32_t k) { static_cast<SelPC*>(mr->params[p])->selectionKey(k); }
  // The head's geometry: tips at (47, 42), test window (28, 26, 40, 33), reference (28, 61, 40, 8).
  void geometry() {
    px(C::kWidth, 40);
    px(C::kRegionX, 20);
    px(C::kRegionY, 24);
    px(C::kTopGap, 1);
    px(C::kTopHeight, 3);
    px(C::kBottomGap, 1);
    px(C::kBottomHeight, 4);
    px(C::kRefDistance, 2);
    px(C::kRefLength, 8);
    px(C::kP1Width, 8);
  }
  int go() {
    app->messages_.clear();
    app->errors_.clear();
    userAbortFlag = 0;
    mr->process();
    return app->messages_.empty() ? 0 : app->messages_.front();
  }
  static windowInfo window(void* w) { return *static_cast<const windowInfo*>(w); }
};

bool same(const windowInfo& a, const std::vector<double>& v, size_t at) {
  return a.x == v[at] && a.y == v[at + 1] && a.width == v[at + 2] && a.height == v[at + 3];
}

std::vector<int32_t> values(const void* p) {
  const auto* m = static_cast<const datamat*>(p);
  if (!m->matrix) return {};
  return std::vector<int32_t>(m->matrix, m->matrix + m->window.width * m->window.height);
}

}  // namespace

// The tips found in the intensity map: the windows where the head's geometry puts them, the pole
// masks at the generated rows, and the levelled map, radius and points against numpy.
TEST_F(MRHead, IntensitySearchPlacesTheWindowsAndLevelsAsNumpy) {
  Map phase("mr.phase"), iy("mr.intensity");
  app->phase_ = &phase.m;
  intensity(&iy.m);
  geometry();
  pick(C::kRemove, 15);
  ASSERT_EQ(go(), 0);
  ASSERT_TRUE(app->errors_.empty()) << app->errors_.front();
  ASSERT_EQ(mr->dataValid(), 1);
  const std::vector<double>& wins = ref("mr", "windows");
  EXPECT_TRUE(same(window(mr->testWindow()), wins, 0));
  EXPECT_TRUE(same(window(mr->referenceWindow()), wins, 4));
  EXPECT_TRUE(same(window(mr->poleRegionWindow()), wins, 8));
  const std::vector<double>& poles = ref("mr", "poles");
  const mask* pm[3] = {static_cast<const mask*>(mr->poleTipMask1()), static_cast<const mask*>(mr->poleTipMask2()),
                       static_cast<const mask*>(mr->poleTipMask3())};
  for (int p = 0; p < 3; ++p) {
    const auto [f, l] = mask_rows(pm[p]);
    EXPECT_EQ(f, int(poles[size_t(2 * p)])) << p;
    EXPECT_EQ(l, int(poles[size_t(2 * p + 1)])) << p;
  }
  const std::vector<double>& cyl = ref("mr", "cylinder");
  const datamat* tr = static_cast<const datamat*>(mr->TR_datamatPtr());
  const windowInfo t = window(mr->testWindow()), rw = window(mr->referenceWindow());
  int checked = 0;
  for (int y = tr->window.y; y < tr->window.y + tr->window.height; ++y)
    for (int x = tr->window.x; x < tr->window.x + tr->window.width; ++x) {
      const int32_t v = tr->matrix[(y - tr->window.y) * tr->window.width + (x - tr->window.x)];
      const int32_t in = phase.m.matrix[y * 96 + x];
      const bool area = (x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height) ||
                        (x >= rw.x && x < rw.x + rw.width && y >= rw.y && y < rw.y + rw.height);
      ASSERT_EQ(v != kNoData, area && in != kNoData) << x << "," << y;
      if (v == kNoData) continue;
      const double fit = cyl[0] + cyl[1] * x + cyl[2] * y + cyl[3] * x * y + cyl[4] * x * x + cyl[5] * y * y;
      ASSERT_NEAR(v, in - fit, 1.5) << x << "," << y;
      ++checked;
    }
  EXPECT_GT(checked, (40 * 41) * 9 / 10);
  EXPECT_NEAR(mr->refRadCrv, ref("mr", "radcrv")[0], 1e-6 * std::fabs(ref("mr", "radcrv")[0]));
  EXPECT_NEAR(mr->refPointsPct, ref("mr", "points")[0], 1e-9);
  EXPECT_NEAR(mr->testPointsPct, ref("mr", "points")[1], 1e-9);
  EXPECT_EQ(static_cast<SelPC*>(mr->attribs[C::aSearch])->selectionKey(), 0);
  EXPECT_EQ(static_cast<SelPC*>(mr->attribs[C::aRemove])->selectionKey(), 15);
}

// The windows follow the tips when the head moves between two runs; a change of the geometry
// rebuilds them, other parameters keep it.
TEST_F(MRHead, WindowsFollowTheTipsAndGeometryChangesRebuildThem) {
  Map phase("mr.phase"), iy("mr.intensity");
  Shifted movedPhase(phase.m, 6, 3), movedIy(iy.m, 6, 3, 90);
  app->phase_ = &phase.m;
  intensity(&iy.m);
  geometry();
  ASSERT_EQ(go(), 0);
  const windowInfo t0 = window(mr->testWindow()), r0 = window(mr->referenceWindow());
  EXPECT_EQ(mr->ptrMRMaskValid(), 1);
  app->phase_ = &movedPhase.m;
  intens->free();
  intensity(&movedIy.m);
  ASSERT_EQ(go(), 0);
  const windowInfo t1 = window(mr->testWindow()), r1 = window(mr->referenceWindow());
  EXPECT_EQ(t1.x - t0.x, 6);
  EXPECT_EQ(t1.y - t0.y, 3);
  EXPECT_EQ(r1.x - r0.x, 6);
  EXPECT_EQ(r1.y - r0.y, 3);
  EXPECT_EQ(t1.width, t0.width);
  EXPECT_EQ(r1.height, r0.height);
  px(C::kP1Width, 9);
  EXPECT_EQ(mr->ptrMRMaskValid(), 1);
  EXPECT_EQ(mr->dataStale(), 1);
  px(C::kRefDistance, 5);
  EXPECT_EQ(mr->ptrMRMaskValid(), 0);
  ASSERT_EQ(go(), 0);
  const windowInfo r2 = window(mr->referenceWindow());
  EXPECT_EQ(r2.y, t1.y + t1.height + 5);
  EXPECT_EQ(r2.x, t1.x);
  // A reset has the next run build the windows afresh.
  mr->reset(0);
  EXPECT_EQ(mr->ptrMRMaskValid(), 0);
}

// Each of the sixteen parameters asks for a new run; only the nine lengths of the windows'
// geometry make the next run rebuild the windows.
TEST_F(MRHead, EveryParameterAsksForARunTheNineGeometryLengthsRebuildTheWindows) {
  const std::set<C::Param> nine = {C::kRefDistance, C::kRefLength,    C::kTopGap, C::kTopHeight, C::kBottomGap,
                                   C::kBottomHeight, C::kWidth,       C::kRegionX, C::kRegionY};
  for (int k = 0; k < C::kParamCount; ++k) {
    const auto param = C::Param(k);
    SCOPED_TRACE(mr->params[param]->labelSTR());
    geometry();
    ASSERT_EQ(mr->makeMRPoleTipMasks(), 0);
    ASSERT_EQ(mr->ptrMRMaskValid(), 1);
    mr->dataStale(0);
    ParamCell* cell = mr->params[param];
    if (param == C::kRemove) {
      pick(param, 3);
    } else if (param == C::kSearch) {
      pick(param, 2);
    } else if (param == C::kSpikes) {
      static_cast<BoolPC*>(cell)->state(1);
    } else {
      auto* n = static_cast<NumPC*>(cell);
      const bool plain = param == C::kSep12 || param == C::kSep23 || param == C::kSpikeHt;
      const double v = plain ? 5 : 5e-9;  // a length in metres
      n->number(n->number() == v ? 2 * v : v);
    }
    EXPECT_EQ(mr->dataStale(), 1);
    EXPECT_EQ(mr->ptrMRMaskValid(), nine.count(param) ? 0 : 1);
  }
}

// The lengths take 0 to 1 m ("Nominal P1 Width:" has no upper limit), the separations 0 to 99 %,
// the spike height at least 1.
TEST_F(MRHead, ParameterLimitsAtTheirEdges) {
  const struct {
    C::Param p;
    double lo, hi;  // hi < 0: no upper limit
  } cases[] = {{C::kRefDistance, 0, 1}, {C::kRefLength, 0, 1}, {C::kTopGap, 0, 1},   {C::kTopHeight, 0, 1},
               {C::kBottomGap, 0, 1},   {C::kBottomHeight, 0, 1}, {C::kWidth, 0, 1}, {C::kRegionX, 0, 1},
               {C::kRegionY, 0, 1},     {C::kP1Width, 0, -1},  {C::kSep12, 0, 99},   {C::kSep23, 0, 99},
               {C::kSpikeHt, 1, -1}};
  for (const auto& c : cases) {
    auto* n = static_cast<NumPC*>(mr->params[c.p]);
    SCOPED_TRACE(n->labelSTR());
    const double step = c.hi == 1 || c.p == C::kP1Width ? 1e-6 : 0.5;
    n->number(c.lo);
    EXPECT_EQ(n->number(), c.lo);
    n->number(c.lo - step);
    EXPECT_EQ(n->number(), c.lo) << "below the lowest";
    if (c.hi >= 0) {
      n->number(c.hi);
      EXPECT_EQ(n->number(), c.hi);
      n->number(c.hi + step);
      EXPECT_EQ(n->number(), c.hi) << "above the highest";
    } else {
      n->number(1e6);
      EXPECT_EQ(n->number(), 1e6) << "no upper limit";
    }
  }
}

// The reference offset raises the reference window before the fits (with no surface removed the
// levelled map holds it, the test window not); "Sphere" removes the sphere, not the cylinder or
// the plane; the bottom gap extends the defined window below the tips (here 2 rows, the top gap 1).
TEST_F(MRHead, ReferenceOffsetSphereRemovalAndTheDefinedWindowsGaps) {
  Map phase("mr.phase"), iy("mr.intensity");
  app->phase_ = &phase.m;
  intensity(&iy.m);
  geometry();
  pick(C::kRemove, 0);
  app->refOffset_ = 1000;
  ASSERT_EQ(go(), 0);
  app->refOffset_ = 0;
  const datamat* tr = static_cast<const datamat*>(mr->TR_datamatPtr());
  const windowInfo t = window(mr->testWindow()), rw = window(mr->referenceWindow());
  int raised = 0, kept = 0;
  for (int y = tr->window.y; y < tr->window.y + tr->window.height; ++y)
    for (int x = tr->window.x; x < tr->window.x + tr->window.width; ++x) {
      const int32_t v = tr->matrix[(y - tr->window.y) * tr->window.width + (x - tr->window.x)];
      const int32_t in = phase.m.matrix[y * 96 + x];
      if (v == kNoData) continue;
      const bool ref = x >= rw.x && x < rw.x + rw.width && y >= rw.y && y < rw.y + rw.height;
      const bool test = x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height;
      if (ref) raised += v == in + 1000;
      if (test) kept += v == in;
      if (ref) {
        ASSERT_EQ(v, in + 1000) << x << "," << y;
      } else if (test) {
        ASSERT_EQ(v, in) << x << "," << y;
      }
    }
  EXPECT_GT(raised, 0);
  EXPECT_GT(kept, 0);
  std::vector<int32_t> levelled[3];
  const int32_t keys[3] = {3, 7, 15};
  for (int k = 0; k < 3; ++k) {
    pick(C::kRemove, keys[k]);
    ASSERT_EQ(go(), 0) << keys[k];
    levelled[k] = values(mr->TR_datamatPtr());
  }
  EXPECT_NE(levelled[1], levelled[0]) << "the sphere is not the plane";
  EXPECT_NE(levelled[1], levelled[2]) << "the sphere is not the cylinder";
  // The tips' block (rows 30-53, as with equal gaps of 1) from one row above to two below.
  px(C::kBottomGap, 2);
  ASSERT_EQ(go(), 0);
  EXPECT_TRUE(same(window(mr->maskModeDefinedWindow()), {28, 29, 40, 27}, 0));
}

// Both phase searches give the same results, and the attribute records which one ran: on a height
// map raised where the intensity is bright the tips are found where the intensity finds them.
TEST_F(MRHead, BothPhaseSearchesAgree) {
  Map iy("mr.intensity");
  Shifted phase(iy.m, 0, 0);
  for (int i = 0; i < 96 * 80; ++i) phase.m.matrix[i] *= 10;
  app->phase_ = &phase.m;
  geometry();
  pick(C::kRemove, 3);
  struct Out {
    int message;
    std::vector<int32_t> all, test, p1;
    double ref, pts;
    windowInfo t;
  } out[2] = {};
  const int32_t keys[2] = {2, 1};
  for (int k = 0; k < 2; ++k) {
    fresh();
    geometry();
    pick(C::kRemove, 3);
    pick(C::kSearch, keys[k]);
    out[k].message = go();
    out[k].all = values(mr->TR_datamatPtr());
    out[k].test = values(mr->T_datamatPtr());
    out[k].p1 = values(mr->p1_datamatPtr());
    out[k].ref = mr->refPointsPct;
    out[k].pts = mr->testPointsPct;
    out[k].t = window(mr->testWindow());
    if (out[k].message == 0) {
      ASSERT_EQ(mr->dataValid(), 1);
      EXPECT_EQ(static_cast<SelPC*>(mr->attribs[C::aSearch])->selectionKey(), keys[k]);
    }
  }
  EXPECT_EQ(out[0].message, out[1].message);
  EXPECT_EQ(out[0].message, 0);
  EXPECT_TRUE(same(out[0].t, ref("mr", "windows"), 0));
  EXPECT_EQ(out[0].all, out[1].all);
  EXPECT_EQ(out[0].test, out[1].test);
  EXPECT_EQ(out[0].p1, out[1].p1);
  EXPECT_EQ(out[0].ref, out[1].ref);
  EXPECT_EQ(out[0].pts, out[1].pts);
  EXPECT_TRUE(same_window(out[0].t, out[1].t));
}

// Each refusal reaches its message and leaves the cell invalid with the abort flag set.
TEST_F(MRHead, BadInputsGiveTheirMessages) {
  Map phase("mr.phase"), iy("mr.intensity");
  Shifted flat(iy.m, 0, 0), blank(iy.m, 0, 0);
  std::fill(flat.m.matrix, flat.m.matrix + 96 * 80, 100);
  std::fill(blank.m.matrix, blank.m.matrix + 96 * 80, kNoData);
  app->phase_ = &phase.m;
  intensity(&iy.m);
  IntensCell* head = intens;
  struct Case {
    const char* what;
    std::function<void(MRHead&)> set;
    int message;
  } const cases[] = {
      {"a new cell", [](MRHead& h) { h.fresh(); }, 366},
      {"no test width", [](MRHead& h) { h.px(C::kWidth, 0); }, 367},
      {"no recession heights",
       [](MRHead& h) {
         h.px(C::kTopHeight, 0);
         h.px(C::kBottomHeight, 0);
       },
       367},
      {"region one row high", [](MRHead& h) { h.px(C::kRegionY, 1); }, 899},
      {"region one column wide", [](MRHead& h) { h.px(C::kRegionX, 1); }, 899},
      {"region as wide as the test area", [](MRHead& h) { h.px(C::kRegionX, 40); }, 898},
      {"no intensity data", [](MRHead& h) { h.app->intens_ = nullptr; }, 613},
      {"fringes kept", [](MRHead& h) { h.app->fringes_ = 0; }, 759},
      {"reference beyond the map", [](MRHead& h) { h.px(C::kRefLength, 79); }, 997},
      {"test wider than the map", [](MRHead& h) { h.px(C::kWidth, 100); }, 1099},
      {"test and reference taller than the map", [](MRHead& h) { h.px(C::kRefLength, 50); }, 925},
      {"moved reference off the map", [](MRHead& h) { h.px(C::kRefLength, 30); }, 925},
      {"no tips in the intensity", [&](MRHead& h) { h.intensity(&flat.m); }, 926},
      {"no intensity points", [&](MRHead& h) { h.intensity(&blank.m); }, 774},
  };
  std::vector<IntensCell*> made;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    geometry();
    app->intens_ = intens = head;
    app->fringes_ = 1;
    c.set(*this);
    if (intens != head) made.push_back(intens);
    EXPECT_EQ(go(), c.message);
    EXPECT_EQ(mr->dataValid(), 0);
    EXPECT_EQ(userAbortFlag, 1);
  }
  for (IntensCell* i : made) i->free();
  intens = head;
}

// Each size check one pixel inside its limit does not give its message (the run may stop later
// for another reason); on the 96 x 80 map the geometry's test window is 33 rows high.
TEST_F(MRHead, SizeChecksOnePixelInsideTheirLimits) {
  Map phase("mr.phase"), iy("mr.intensity");
  app->phase_ = &phase.m;
  intensity(&iy.m);
  struct Case {
    const char* what;
    std::function<void(MRHead&)> set;
    int notMessage;
  } const cases[] = {
      {"region two rows high", [](MRHead& h) { h.px(C::kRegionY, 2); }, 899},
      {"region two columns wide", [](MRHead& h) { h.px(C::kRegionX, 2); }, 899},
      {"region one column narrower than the test area", [](MRHead& h) { h.px(C::kRegionX, 39); }, 898},
      {"only a top recession band", [](MRHead& h) { h.px(C::kBottomHeight, 0); }, 367},
      {"only a bottom recession band", [](MRHead& h) { h.px(C::kTopHeight, 0); }, 367},
      {"reference and distance as tall as the map", [](MRHead& h) { h.px(C::kRefLength, 78); }, 997},
      {"test as wide as the map", [](MRHead& h) { h.px(C::kWidth, 96); }, 1099},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    geometry();
    c.set(*this);
    EXPECT_NE(go(), c.notMessage);
  }
  // And one pixel beyond, each gives it.
  const Case beyond[] = {
      {"reference and distance a row taller than the map", [](MRHead& h) { h.px(C::kRefLength, 79); }, 997},
      {"test a column wider than the map", [](MRHead& h) { h.px(C::kWidth, 97); }, 1099},
  };
  for (const Case& c : beyond) {
    SCOPED_TRACE(c.what);
    fresh();
    geometry();
    c.set(*this);
    EXPECT_EQ(go(), c.notMessage);
  }
  // The search itself: test, distance and reference as tall as the map fit; a row more does not
  // (a run would also fail in the move that follows).
  for (const auto& [length, message] : {std::pair{45, 0}, std::pair{46, 925}}) {
    SCOPED_TRACE(length);
    fresh();
    geometry();
    px(C::kRefLength, length);
    ASSERT_EQ(mr->makeMRPoleTipMasks(), 0);
    int16_t pos[2] = {};
    int32_t level = 0, found = 0;
    EXPECT_EQ(mr->findMRPoleTip(&iy.m, pos, &level, &found), message);
    EXPECT_EQ(found, message ? 0 : 1);
  }
}

// With intensity search the percentages divide by the intensity map's points: where it has none
// in the reference window the reference percentage has no value and the run still succeeds.
// Spike removal at the default factor keeps nearly every point.
TEST_F(MRHead, PercentagesWithoutIntensityPointsAndDefaultSpikes) {
  Map phase("mr.phase"), iy("mr.intensity");
  Shifted holed(iy.m, 0, 0);
  for (int y = 61; y < 69; ++y)
    for (int x = 28; x < 68; ++x) holed.m.matrix[y * 96 + x] = kNoData;
  app->phase_ = &phase.m;
  intensity(&holed.m);
  geometry();
  ASSERT_EQ(go(), 0);
  ASSERT_EQ(mr->dataValid(), 1);
  EXPECT_EQ(mr->refPointsPct, kNoValue);
  EXPECT_NEAR(mr->testPointsPct, ref("mr", "points")[1], 1e-9);
  int32_t before = 0, after = 0;
  ASSERT_EQ(mt_count_valid(static_cast<const datamat*>(mr->TR_datamatPtr()), nullptr, &before), 0);
  EXPECT_EQ(static_cast<NumPC*>(mr->params[C::kSpikeHt])->number(), 3);
  static_cast<BoolPC*>(mr->params[C::kSpikes])->state(1);
  ASSERT_EQ(go(), 0);
  ASSERT_EQ(mt_count_valid(static_cast<const datamat*>(mr->TR_datamatPtr()), nullptr, &after), 0);
  EXPECT_GT(after, before * 95 / 100);
  EXPECT_LE(after, before);
  EXPECT_EQ(static_cast<BoolPC*>(mr->attribs[C::aSpikes])->state(), 1);
  EXPECT_EQ(static_cast<NumPC*>(mr->attribs[C::aSpikeHt])->number(), 3);
}

// The results: both tilts carry "D_TILT", no test size, and the reference fit's coefficients only
// with diagnostics.
TEST_F(MRHead, ResultTree) {
  std::vector<std::string> labels, tiltIdents;
  rt::OrdCltn* kids = mr->children();
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    auto* d = static_cast<DataCell*>(kids->at(int(i)));
    labels.push_back(d->labelSTR());
    if (labels.back().rfind("Tilt (", 0) == 0) tiltIdents.push_back(d->identSTR());
  }
  EXPECT_EQ(tiltIdents, (std::vector<std::string>{"D_TILT", "D_TILT"}));
  for (const char* absent : {"Size (Test)", "Ref Piston", "Ref Tilt X Coef", "Ref Tilt Y Coef"})
    EXPECT_EQ(std::find(labels.begin(), labels.end(), absent), labels.end()) << absent;
  for (const char* present : {"Peak/Valley (All)", "Size (All)", "Points (Ref)(%)", "Ref RadCrv", "P3 Filled Plot"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), present), labels.end()) << present;
}

// ---- the MR base-layer map

#include "cells/poletip/base_layer_cell.h"

// The MR pole-tip map's windows as the MR base-layer map reads them.
class StubMRParent : public StubSource {
  TS_OBJECT(StubMRParent)
 public:
  void* test() { return &test_; }
  void* reference() { return &ref_; }
  void* defined() { return &defined_; }
  windowInfo test_{28, 26, 40, 33}, ref_{28, 61, 40, 8}, defined_{28, 29, 40, 26};
};
TS_CLASS(StubMRParent, StubSource, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("testWindow", test),
         TS_OP("referenceWindow", reference), TS_OP("maskModeDefinedWindow", defined),
         TS_OP("requestData", requestData), TS_OP("dataValid", dataValid));

// Below the MR pole-tip map of the head: the strips above and below its defined band against
// numpy, and no left or right recession.
TEST_F(MRHead, BaseLayerMeasuresTheStripsOfTheParentsWindows) {
  Map phase("mr.phase"), iy("mr.intensity");
  app->phase_ = &phase.m;
  intensity(&iy.m);
  geometry();
  auto* glass = MRBaseLyrRecMatDC::masterModelConverters(nullptr, app, cvt, cvt);
  glass->dataSelector(rt::sel<"cnmatPtr">);
  glass->dataSource(mr);
  static_cast<SelPC*>(glass->params[BaseLyrRecMatDC::kRemove])->selectionKey(3);
  EXPECT_EQ(static_cast<NumPC*>(glass->params[BaseLyrRecMatDC::kSpikeHt])->number(), 3);
  EXPECT_EQ(glass->params[BaseLyrRecMatDC::kGlass], nullptr);
  app->errors_.clear();
  glass->process();
  ASSERT_TRUE(app->errors_.empty()) << app->errors_.front();
  ASSERT_EQ(glass->dataValid(), 1);
  EXPECT_TRUE(same(window(mr->maskModeDefinedWindow()), {28, 29, 40, 26}, 0));
  const std::vector<double>& v = ref("mr", "blr");
  const surfInfo* rp = static_cast<const surfInfo*>(glass->R_plnSurfInfoPtr());
  EXPECT_NEAR(rp->x_coef, v[1], 1e-6);
  EXPECT_NEAR(rp->y_coef, -v[2], 1e-6);
  double mean = 0;
  ASSERT_EQ(mt_mean(static_cast<const datamat*>(glass->T_datamatPtr()), nullptr, &mean), 0);
  EXPECT_NEAR(mean, v[3], 0.6);
  EXPECT_NEAR(glass->testPointsPct, v[4], 1e-9);
  EXPECT_NEAR(glass->refPointsPct, v[5], 1e-9);
  EXPECT_NEAR(glass->centre[0], v[6], 0.6);
  EXPECT_NEAR(glass->centre[1], v[7], 0.6);
  EXPECT_EQ(glass->centre[2], kNoValue);
  EXPECT_EQ(glass->centre[3], kNoValue);
  glass->freeChildren();
  glass->free();
}

// A band reaching the test window's top leaves a top strip of one row; a window outside the map
// fails in the copy with the library's error.
// The base-layer map's number controls at their limits, and its glass locations in their order.
TEST_F(MRHead, BaseLayerControlsAtTheirLimits) {
  auto* glass = BaseLyrRecMatDC::masterModelConverters(nullptr, app, cvt, cvt);
  using B = BaseLyrRecMatDC;
  const struct {
    B::Param p;
    double v, lo, hi;  // hi < 0: no upper limit
  } cases[] = {{B::kTrim, 0, 0, -1}, {B::kSpikeHt, 3, 0, -1}, {B::kSigma, 0, 0, 5}};
  for (const auto& c : cases) {
    auto* n = static_cast<NumPC*>(glass->params[c.p]);
    SCOPED_TRACE(n->labelSTR());
    EXPECT_EQ(n->number(), c.v) << "the default";
    n->number(c.lo);
    EXPECT_EQ(n->number(), c.lo);
    n->number(c.lo - 0.5);
    EXPECT_EQ(n->number(), c.lo) << "below the lowest";
    if (c.hi >= 0) {
      n->number(c.hi);
      EXPECT_EQ(n->number(), c.hi);
      n->number(c.hi + 0.5);
      EXPECT_EQ(n->number(), c.hi) << "above the highest";
    } else {
      n->number(1e6);
      EXPECT_EQ(n->number(), 1e6) << "no upper limit";
    }
  }
  EXPECT_EQ(static_cast<NumPC*>(glass->params[B::kSigma])->defaultPrec(), 1);
  auto* where = static_cast<SelPC*>(glass->params[B::kGlass]);
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < where->size(); ++i) keys.push_back(where->keyAt(i));
  EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 0}));
  EXPECT_EQ(where->selectionKey(), 1);
  glass->freeChildren();
  glass->free();
}

TEST_F(MRHead, BaseLayerEdgeCases) {
  Map phase("mr.phase");
  app->phase_ = &phase.m;
  auto* parent = rt::make<StubMRParent>();
  auto* glass = MRBaseLyrRecMatDC::masterModelConverters(nullptr, app, cvt, cvt);
  glass->dataSelector(rt::sel<"cnmatPtr">);
  glass->dataSource(parent);
  static_cast<SelPC*>(glass->params[BaseLyrRecMatDC::kRemove])->selectionKey(3);
  // The band's top above the test window's top, or on it: a top strip of the window's first row.
  for (const windowInfo defined : {windowInfo{28, 20, 40, 35}, windowInfo{28, 26, 40, 29}}) {
    SCOPED_TRACE(defined.y);
    parent->defined_ = defined;
    app->errors_.clear();
    glass->process();
    ASSERT_TRUE(app->errors_.empty()) << app->errors_.front();
    ASSERT_EQ(glass->dataValid(), 1);
    EXPECT_NEAR(glass->centre[0], ref("mr", "blrtop1")[0], 0.6);
    EXPECT_NEAR(glass->centre[1], ref("mr", "blr")[7], 0.6);
  }
  parent->defined_ = {28, 29, 40, 26};
  parent->ref_ = {28, 75, 40, 8};
  userAbortFlag = 0;
  glass->process();
  EXPECT_EQ(glass->dataValid(), 0);
  EXPECT_EQ(app->errors_.size(), 1u);
  EXPECT_TRUE(app->messages_.empty());
  EXPECT_EQ(userAbortFlag, 1);
  glass->freeChildren();
  glass->free();
  parent->free();
}

// The standard map's MR intensity search: on the MR head the pole region is centred where the
// head's geometry puts the tips, and the poles found lie in the tips' columns.
TEST_F(Head, MRIntensitySearchCentresThePoleRegionOnTheTips) {
  Map phase("mr.phase"), iy("mr.intensity");
  Rects test(1, {{28, 26, 40, 33}}), refm(8, {{28, 61, 40, 8}});
  app->phase_ = &phase.m;
  editor->test_ = &test.k;
  editor->ref_ = &refm.k;
  intensity(&iy.m);
  using C = PoleTipRecMat1DC;
  key(C::kPoleType, 2);
  key(C::kSearch, 0);
  key(C::kPoles, 1);
  metres(C::kRegionX, 20);
  metres(C::kRegionY, 24);
  metres(C::kP1Width, 8);
  value(C::kIntensCutoff, 100);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(cell->dataValid(), 1);
  const windowInfo pr = *static_cast<const windowInfo*>(cell->poleRegionWindow());
  const std::vector<double>& wins = ref("mr", "windows");
  EXPECT_EQ(pr.x, wins[8]);
  EXPECT_EQ(pr.y, wins[9]);
  EXPECT_EQ(pr.width, wins[10]);
  EXPECT_EQ(pr.height, wins[11]);
  EXPECT_EQ(static_cast<SelPC*>(cell->attribs[C::aPoleType])->selectionKey(), 2);
  // The region is placed about the tips unchecked: a test area starting a row below the region's
  // top makes the fill refuse the region's size, and an intensity map that stops above the test
  // area's bottom the test area.
  Rects lower(1, {{28, int16_t(wins[9] + 1), 40, 33}}), lowerRef(8, {{28, int16_t(wins[9] + 36), 40, 8}});
  editor->test_ = &lower.k;
  editor->ref_ = &lowerRef.k;
  EXPECT_EQ(run(), 898);
  editor->test_ = &test.k;
  editor->ref_ = &refm.k;
  datamat cut{};
  dm_init_data(&cut);
  cut.window = {0, 0, 96, 56};
  ASSERT_EQ(dm_alloc_data(&cut), 0);
  std::copy(iy.m.matrix, iy.m.matrix + 96 * 56, cut.matrix);
  intens->free();
  intensity(&cut);
  dm_free_data(&cut);
  EXPECT_EQ(run(), 1099);
  EXPECT_EQ(cell->dataValid(), 0);
}

// The editor's masks cover the camera, the connected map only its first 60 rows: a pole region
// at rows 65-72 puts the test strips of the edge and centre glass below the map, and the run ends
// with the disjoint-window error rather than measuring an area the map does not hold.
TEST_F(Head, BaseLayerAreaOffTheConnectedMapEndsTheRunWithItsError) {
  Map phase("head1.phase");
  phase.m.window.height = 60;
  Rects test(1, {{36, 20, 24, 30}}), refm(8, {{36, 52, 24, 6}});
  app->phase_ = &phase.m;
  auto* parent = rt::make<StubPtrMap>();
  auto* glass = BaseLyrRecMatDC::masterModelConverters(nullptr, app, cvt, cvt);
  glass->dataSelector(rt::sel<"cnmatPtr">);
  glass->dataSource(parent);
  parent->test_ = &test.k;
  parent->ref_ = &refm.k;
  const struct {
    int32_t glass;
    windowInfo pole;
    int error;
  } cases[] = {{1, {38, 30, 20, 8}, 0},
               {1, {38, 65, 20, 8}, ERR_WINDOWS_DISJOINT},
               {4, {38, 30, 20, 8}, 0},
               {4, {38, 65, 20, 8}, ERR_WINDOWS_DISJOINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.glass) + " at row " + std::to_string(c.pole.y));
    parent->pole_ = c.pole;
    static_cast<SelPC*>(glass->params[BaseLyrRecMatDC::kGlass])->selectionKey(c.glass);
    app->messages_.clear();
    app->errors_.clear();
    userAbortFlag = 0;
    glass->process();
    EXPECT_TRUE(app->messages_.empty());
    EXPECT_EQ(glass->dataValid(), c.error == 0 ? 1 : 0);
    EXPECT_EQ(userAbortFlag, c.error == 0 ? 0 : 1);
    if (c.error == 0) {
      EXPECT_TRUE(app->errors_.empty());
    } else {
      EXPECT_EQ(app->errors_, std::vector<int32_t>{c.error});
    }
  }
  userAbortFlag = 0;
  phase.m.window.height = 80;
  glass->freeChildren();
  glass->free();
  parent->free();
}
