// The full slider analysis cell on the synthetic sliders of tools/slider_region_maps.py (two and
// three rails with known edges, cut and taper rows), tilted here by a known plane: the region map
// is the generator's, the levelled air-bearing surface has no plane left (an independent
// least-squares fit in the test), the focus error is half the scan length less the plane's height,
// and the refusals give their messages. The regions file is read back by tools/read_data_file.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/slider_reference.h"
#include "cells/profile_support.h"
#include "cells/slider/slider_all_cell.h"
#include "cells/stub_source.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "support/run_shell.h"
#include "test_data.h"
#include "units/no_value.h"
#include "files/data_file/data_file_header.h"
#include "runtime/ord_cltn.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// Heights of 1 nm a count, lateral pixels of 1 um, and micrometres (17, 18).
class SliderConverter : public rt::Object {
  TS_OBJECT(SliderConverter)
 public:
  bool sharable() const override { return true; }
  double convertFromTo(double v, int32_t from, int32_t to) const {
    auto metres = [](int32_t u, double x) {
      switch (u) {
        case 101: return x * 1e-6;
        case 102: return x * 1e-9;
        case 17:
        case 18: return x * 1e-6;
        default: return x;
      }
    };
    const double m = metres(from, v);
    switch (to) {
      case 101: return m / 1e-6;
      case 102: return m / 1e-9;
      case 17:
      case 18: return m / 1e-6;
      default: return m;
    }
  }
};

// The scan-length attribute: a value in micrometres, or none.
class ScanLength : public rt::Object {
  TS_OBJECT(ScanLength)
 public:
  bool sharable() const override { return true; }
  int32_t dataValid() const { return valid_; }
  double numberInUnits(int32_t) const { return microns_; }
  int32_t valid_ = 1;
  double microns_ = 20;
};

// A mask editor whose default mask the test sets (none by default).
class StubMaskEditor : public rt::Object {
  TS_OBJECT(StubMaskEditor)
 public:
  bool sharable() const override { return true; }
  void* defaultMask() { return mask_; }
  mask* mask_ = nullptr;
};

// A file manager that saves at once to the path the test gives, remembering the default name.
class StubFileManager : public rt::Object {
  TS_OBJECT(StubFileManager)
 public:
  bool sharable() const override { return true; }
  rt::Object* setup() { return this; }
  rt::Object* flag(int32_t) { return this; }
  rt::Object* save(int32_t type, rt::Object* client, rt::Sel op, rt::Object* dflt, int32_t dirs) {
    type_ = type;
    dirs_ = dirs;
    dflt_ = dflt ? static_cast<rt::CharString*>(dflt)->str() : "(none)";
    auto* path = rt::make<rt::CharString>(path_.c_str());
    rt::Object* failure = client->perform(op, path).obj();
    if (failure) failure->free();
    path->free();
    return this;
  }
  std::string path_, dflt_;
  int32_t type_ = 0, dirs_ = -1;
};

// The least magnetic-head application the cell asks: converters, mask editor, intensity, fringe
// removal and scan length.
class SliderApp : public TestApp {
  TS_OBJECT(SliderApp)
 public:
  rt::Object* height() const { return converter_; }
  rt::Object* editor() const { return editor_; }
  rt::Object* intens() const { return intensity_; }
  rt::Object* scan() const { return scan_; }
  int32_t fringes() const { return fringes_; }
  uint32_t extent() const { return (64u << 16) | 48u; }
  rt::Object* editor_ = nullptr;
  rt::Object* intensity_ = nullptr;
  rt::Object* scan_ = nullptr;
  int32_t fringes_ = 1;
};
#include "runtime/class_def.h"
TS_CLASS(SliderConverter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convertFromTo));
TS_CLASS(ScanLength, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("numberInUnits:", numberInUnits));
TS_CLASS(StubMaskEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("defaultMask", defaultMask));
TS_CLASS(StubFileManager, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setup", setup),
         TS_OP("confirmOverwrite:", flag), TS_OP("notify:", flag), TS_OP("verbose:", flag),
         TS_OP("save:for:using:dfltName:dirs:", save));
TS_CLASS(SliderApp, TestApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("heightUnitsConverter", height), TS_OP("maskEditor", editor), TS_OP("intensDataCell", intens),
         TS_OP("removeFringes", fringes), TS_OP("scanLengthAC", scan), TS_OP("cameraCoordExtent", extent));

namespace {

const SliderReference& fixture() {
  static const SliderReference r = read_slider_fixture("slider_regions.txt");
  return r;
}

// Tilt added to the generator's heights: counts per column and per row, and an offset.
constexpr double kTiltX = 3.25, kTiltY = -1.75, kOffset = 400;

struct Plane {
  double a = 0, b = 0, c = 0;  // z = a + b x + c y
};

// Least squares over the points of the map (absolute coordinates) whose region code holds all bits of one of the ids,
// by the normal equations solved with Cramer's rule.
Plane fit_plane(const datamat& m, const shortmat& regions, std::initializer_list<int> ids) {
  double s[3][3] = {}, t[3] = {};
  const int w = m.window.width;
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < w; ++x) {
      const int rx = x + m.window.x - regions.window.x, ry = y + m.window.y - regions.window.y;
      if (rx < 0 || ry < 0 || rx >= regions.window.width || ry >= regions.window.height) continue;
      const int32_t v = m.matrix[y * w + x];
      const int code = regions.matrix[ry * regions.window.width + rx];
      bool in = false;
      for (int id : ids) in = in || (code & id) == id;
      if (!in || v == kNoData) continue;
      const double p[3] = {1, double(x + m.window.x), double(y + m.window.y)};
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) s[i][j] += p[i] * p[j];
        t[i] += p[i] * v;
      }
    }
  auto det = [](double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(s);
  double r[3];
  for (int k = 0; k < 3; ++k) {
    double q[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q[i][j] = j == k ? t[i] : s[i][j];
    r[k] = det(q) / d;
  }
  return {r[0], r[1], r[2]};
}

struct SliderAll : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  SliderApp* app = rt::make<SliderApp>();
  SliderConverter* cvt = rt::make<SliderConverter>();
  StubMaskEditor* editor = rt::make<StubMaskEditor>();
  ScanLength* scan = rt::make<ScanLength>();
  StubSource* source = rt::make<StubSource>();
  datamat heights{};
  MHSliderAllDC* cell = nullptr;
  SliderAll() {
    app->converter_ = cvt;
    app->res_ = 1e-6;
    app->editor_ = editor;
    app->scan_ = scan;
    userAbortFlag = 0;
    dm_init_data(&heights);
    cell = MHSliderAllDC::masterModelConverters(nullptr, app, cvt, cvt, cvt);
    cell->dataSource(source);
    cell->dataSelector(rt::sel<"datamatPtr">);
    source->map_ = &heights;
  }
  ~SliderAll() override {
    cell->freeChildren();
    cell->free();
    dm_free_data(&heights);
    source->free();
    scan->free();
    editor->free();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  // The generator's case, tilted, as the connected map.
  void load(const char* name) {
    set("P_POLE_TIP_CUT", 5e-6);
    const SliderMap& s = fixture().maps.at(name);
    heights.window = {0, 0, int16_t(s.w), int16_t(s.h)};
    ASSERT_EQ(dm_resize_data(&heights, &heights.window, 0), 0);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        const int32_t v = s.v[size_t(y * s.w + x)];
        heights.matrix[y * s.w + x] =
            v == kNoData ? kNoData : v + int32_t(std::lround(kOffset + kTiltX * x + kTiltY * y));
      }
  }
  void set(const char* ident, double v) { static_cast<NumPC*>(cell->param(ident))->number(v); }
  void choose(const char* ident, int32_t k) { static_cast<SelPC*>(cell->param(ident))->selectionKey(k); }
  void run() {
    cell->process();
  }
  const shortmat& regions() { return *static_cast<const shortmat*>(cell->regionMap()); }
  int32_t lastMessage() { return app->errorNum(); }
};

// The number and length controls' defaults, limits and decimals as the user meets them (no limit:
// the no-value marker), and the hidden ones out of the menus.
TEST_F(SliderAll, TheNumberControlsDefaultsAndLimits) {
  const double N = kNoValue;
  const struct {
    const char* ident;
    double v, lo, hi;
    int32_t width, prec;
  } numbers[] = {
      {"P_SIDE_RAIL_TRIM", 10, 0, 15, 3, 0},   {"P_AAB1_TRIM", 3, 0, 7, 3, 0},          {"P_TAPER_LOCATION", 0, 0, N, -1, -1},
      {"P_TAPER_PERCENT", 75, 0, 100, -1, -1}, {"P_SLIDER_WIDTH", 0, 0, N, -1, -1},     {"P_HOGOUT_WIDTH", 0, 0, N, -1, -1},
      {"P_RAIL_WIDTH", 0, 0, N, -1, -1},       {"P_HOGOUT_TRIM", 0, 0, 15, 3, 0},        {"P_NOMINAL_HOGOUT_DEPTH", 0, 0, N, -1, -1},
      {"P_NOMINAL_PAD_DEPTH", 0, 0, N, -1, -1}, {"P_PROX_LEN", 0, 0, N, -1, -1},        {"P_POLE_TIP_CUT", 5.08e-5, 0, 5.08e-4, -1, -1},
      {"P_LOPOFF_PERCENT", 10, 0, 99.9, -1, -1}, {"P_TED_START", 0, 0, N, -1, -1},      {"P_TED_END", 0, 0, N, -1, -1},
      {"P_CLIP_CUTOFF", 0, 0, N, -1, -1},      {"P_OMEGA2_CUTOFF", 0, -0.005, 0.005, -1, -1}, {"P_SPIKE_HT", 3, 0, N, 5, 2},
      {"P_STEP_SCALAR", 1, 0.5, 2, 5, 3},      {"P_STEP_OFFSET", 0, -1e-6, 1e-6, 6, 3},  {"P_PAD_CUTOFF", 0, N, N, -1, -1},
      {"P_UPPAD_CUTOFF", 0, N, N, -1, -1},     {"P_PAD_TRIM", 0, 0, 5, 3, 0},             {"P_ABS_PAD_TRIM", 0, 0, 5, 3, 0},
      {"P_MIN_ABS_AREA", 0, 0, 100, -1, -1},
  };
  for (const auto& n : numbers) {
    auto* pc = static_cast<NumPC*>(cell->param(n.ident));
    ASSERT_NE(pc, nullptr) << n.ident;
    EXPECT_DOUBLE_EQ(pc->number(), n.v) << n.ident;
    if (n.lo == N) {
      EXPECT_EQ(pc->minNumber(), -kNoValue) << n.ident;
    } else {
      EXPECT_DOUBLE_EQ(pc->minNumber(), n.lo) << n.ident;
    }
    if (n.hi == N) {
      EXPECT_TRUE(is_no_value(pc->maxNumber())) << n.ident;
    } else {
      EXPECT_DOUBLE_EQ(pc->maxNumber(), n.hi) << n.ident;
    }
    if (n.width >= 0) {
      EXPECT_EQ(pc->defaultWidth(), n.width) << n.ident;
    }
    if (n.prec >= 0) {
      EXPECT_EQ(pc->defaultPrec(), n.prec) << n.ident;
    }
  }
  for (const char* hidden : {"P_NOM_HOGOUT_DEPTH", "P_NOMINAL_HOGOUT_DEPTH", "P_NOMINAL_PAD_DEPTH", "P_STEP_SCALAR", "P_STEP_OFFSET"})
    EXPECT_EQ(cell->param(hidden)->menuKey(), 0) << hidden;
  EXPECT_NE(cell->param("P_SPIKE_HT")->menuKey(), 0);
}

TEST_F(SliderAll, RegionsAreTheGeneratorsAndTheSurfaceIsLevelled) {
  // Two and three rails: the trailing-edge cut 5 rows into the data, no taper.
  for (const char* name : {"two", "three"}) {
    SCOPED_TRACE(name);
    load(name);
    choose("P_SLIDER_TYPE", std::string(name) == "two" ? 0 : 1);
    choose("P_TAPER_MODE", 0);
    set("P_POLE_TIP_CUT", 5e-6);
    run();
    ASSERT_EQ(cell->dataValid(), 1);
    ASSERT_EQ(cell->regionMapValid(), 1);
    EXPECT_EQ(cell->regionMapErr(), 0);
    const SliderMap& want = fixture().maps.at(std::string(name) + ".codes");
    const shortmat& got = regions();
    int wrong = 0;
    for (int y = 0; y < got.window.height; ++y)
      for (int x = 0; x < got.window.width; ++x) {
        const int ax = x + got.window.x, ay = y + got.window.y;
        if (got.matrix[y * got.window.width + x] != int16_t(want.v[size_t(ay * want.w + ax)]) && wrong++ < 5)
          ADD_FAILURE() << "(" << ax << ", " << ay << "): " << got.matrix[y * got.window.width + x] << ", expected "
                        << want.v[size_t(ay * want.w + ax)];
      }
    EXPECT_EQ(wrong, 0);
    // The air-bearing surface of the output has no plane left (within the rounding of the
    // subtraction); the plane the cell removed is the one put on plus the generator's.
    const Plane rest = fit_plane(*cell->datamatPtr(), got, {130, 144});
    EXPECT_NEAR(rest.b, 0, 0.01);
    EXPECT_NEAR(rest.c, 0, 0.01);
    EXPECT_NEAR(rest.a + rest.b * 32 + rest.c * 24, 0, 0.6);
    const Plane put = fit_plane(heights, got, {130, 144});
    const auto* fit = static_cast<const surfInfo*>(cell->plnSurfInfoPtr());
    EXPECT_EQ(cell->plnSurfInfoValid(), 1);
    EXPECT_NEAR(fit->x_coef, put.b, 1e-6);
    EXPECT_NEAR(fit->y_coef, -put.c, 1e-6);  // turned to world orientation
    // Focus error: half the 20 um scan less the plane's height at the fit centre, in micrometres.
    const double cy = 47 - fit->center_y;
    const double at = put.a + put.b * fit->center_x + put.c * cy;
    EXPECT_NEAR(fit->offset, at, 1e-6);
    EXPECT_NEAR(cell->focusError(), 10 - at * 1e-3, 1e-9);
    EXPECT_NEAR(cell->refPiston_, at, 1e-6);
    EXPECT_EQ(static_cast<SelPC*>(cell->attrib("A_SLIDER_TYPE"))->selectionKey(), std::string(name) == "two" ? 0 : 1);
  }
}

// The region map of each further family of the generator through the cell's own settings: the
// rail finder with a fixed taper cut, the TPC slider, the generic two- and three-rail finder and
// the AAB 2, AAB 1 (Wide) and proximity sliders with their hogouts, each equal to the generator's
// codes.
// The rail finder of two-rail sliders has no step taper: a "Step" taper mode runs as "None" and
// the attribute says so.
TEST_F(SliderAll, AStepTaperOnTwoRailsRunsAsNone) {
  load("two");
  choose("P_SLIDER_TYPE", 0);
  choose("P_TAPER_MODE", 3);
  run();
  ASSERT_EQ(cell->regionMapValid(), 1);
  auto* mode = static_cast<SelPC*>(cell->attrib("A_TAPER_MODE"));
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->selectionKey(), 0);
}

TEST_F(SliderAll, RegionsOfTheFurtherFamiliesAreTheGenerators) {
  const struct {
    const char* name;
    int32_t type, taperMode, taperLoc, taperCut, tpcCut, hogout;
  } rows[] = {{"two_fixed", 0, 2, 30, 3, 3, 0}, {"tpc1", 2, 0, 0, 3, 3, 0}, {"generic2", 6, 2, 40, 3, 3, 0},
              {"generic3", 7, 2, 40, 3, 3, 0},  {"aab2", 4, 0, 0, 3, 3, 20}, {"aab1_wide", 12, 1, 0, 3, 3, 20}, {"proximity", 8, 0, 0, 3, 3, 20}};
  // Lengths are taken to the nearest pixel: 0.4 pixel less gives the same regions.
  for (const double less : {0.0, 0.4})
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (less > 0 ? ", lengths 0.4 pixel short" : ""));
    const auto length = [&](int pixels) { return pixels ? (pixels - less) * 1e-6 : 0.0; };
    load(row.name);
    choose("P_SLIDER_TYPE", row.type);
    choose("P_TAPER_MODE", row.taperMode);
    set("P_TAPER_LOCATION", length(row.taperLoc));
    choose("P_TAPER_CUT_THICKNESS", row.taperCut);
    choose("P_TPC_CUT_THICKNESS", row.tpcCut);
    set("P_HOGOUT_WIDTH", length(row.hogout));
    set("P_AAB1_TRIM", 0);
    set("P_PROX_LEN", std::string(row.name) == "proximity" ? length(20) : 0);
    choose("P_PROX_FILTER", 1);
    run();
    ASSERT_EQ(cell->regionMapValid(), 1) << lastMessage();
    const SliderMap& want = fixture().maps.at(std::string(row.name) + ".codes");
    // Where the generator marks a slope band, a side pad is only the points of that band: an ABS
    // code may be missing there (no more than a third of them), no other code may differ.
    bool band = false;
    for (const SliderRef& ref : fixture().refs) band = band || (ref.map == row.name && ref.key == "band");
    const shortmat& got = regions();
    int wrong = 0, pads = 0, missing = 0;
    for (int y = 0; y < got.window.height; ++y)
      for (int x = 0; x < got.window.width; ++x) {
        const int ax = x + got.window.x, ay = y + got.window.y;
        const int16_t g = got.matrix[y * got.window.width + x], w = int16_t(want.v[size_t(ay * want.w + ax)]);
        const bool pad = band && (w == 130 || w == 144);
        pads += pad;
        missing += pad && g == 0;
        if (g != w && !(pad && g == 0) && wrong++ < 5)
          ADD_FAILURE() << "(" << ax << ", " << ay << "): " << g << ", expected " << w;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(missing * 3, pads);
  }
}

// The values of the output map where the region code holds all bits of the id, with positions.
struct Point {
  int x, y;
  int32_t v;
};
std::vector<Point> region_points(const datamat& m, const shortmat& regions, std::initializer_list<int> ids) {
  std::vector<Point> out;
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x) {
      const int32_t v = m.matrix[y * m.window.width + x];
      const int code = regions.matrix[y * regions.window.width + x];
      bool in = false;
      for (int id : ids) in = in || (code & id) == id;
      if (in && v != kNoData) out.push_back({x, y, v});
    }
  return out;
}

TEST_F(SliderAll, TaperAndHogoutOfACavitySlider) {
  // "Two Rails (Bisect)" with a cavity 24 px wide and a fixed taper 40 rows in, data acquired in
  // mode 2: every hogout result is computed.
  load("bisect2_cavity");
  choose("P_SLIDER_TYPE", 9);
  choose("P_TAPER_MODE", 2);
  set("P_TAPER_LOCATION", 40e-6);
  set("P_HOGOUT_WIDTH", 24e-6);
  app->dfattrPtr()->acq_type = 2;
  // While no view needs the taper results they are not computed, though the taper is valid.
  run();
  ASSERT_EQ(cell->taperValid(), 1);
  EXPECT_EQ(cell->taper_[0], kNoValue);
  EXPECT_EQ(cell->taper_[3], kNoValue);
  for (const char* g : {"D_MH_SLIDER_ALL_MAT/D_TAPER", "D_MH_SLIDER_ALL_MAT/D_HOGOUT"}) {
    auto* group = static_cast<DataCell*>(cell->lookupCell(g));
    ASSERT_NE(group, nullptr);
    for (uint32_t i = 0; i < group->children()->size(); ++i)
      static_cast<DataCell*>(group->children()->at(int(i)))->dataNeeded(1);
  }
  run();
  ASSERT_EQ(cell->regionMapValid(), 1);
  ASSERT_EQ(cell->taperValid(), 1);
  ASSERT_EQ(cell->hogoutValid(), 1);
  const datamat& m = *cell->datamatPtr();
  const shortmat& ids = regions();
  // Hogout: its points, the plane's tilt and the means of the three thirds of its rows.
  const auto cavity = region_points(m, ids, {2048});
  ASSERT_FALSE(cavity.empty());
  EXPECT_EQ(cell->hogout_[0], double(cavity.size()));
  int y0 = 1 << 20, y1 = -1;
  double sum = 0;
  for (const Point& p : cavity) {
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
    sum += p.v;
  }
  EXPECT_NEAR(cell->hogout_[1], sum / double(cavity.size()), 1e-9);
  const int third = (y1 - y0 + 1) / 3;
  double means[3];
  for (int k = 0; k < 3; ++k) {
    double s = 0;
    int n = 0;
    for (const Point& p : cavity)
      if (p.y >= y0 + k * third && p.y < y0 + (k + 1) * third) s += p.v, ++n;
    means[k] = s / n;
  }
  EXPECT_NEAR(cell->hogout_[2], means[0], 1e-9);
  EXPECT_NEAR(cell->hogout_[3], means[1], 1e-9);
  EXPECT_NEAR(cell->hogout_[4], means[2], 1e-9);
  EXPECT_NEAR(cell->hogout_[5], means[0] - means[2], 1e-9);
  EXPECT_NEAR(cell->hogout_[6], means[0] - means[1], 1e-9);
  EXPECT_NEAR(cell->hogout_[7], means[1] - means[2], 1e-9);
  const Plane hp = fit_plane(m, ids, {2048});
  EXPECT_NEAR(cell->hogout_[8], std::atan2(hp.b, 1000.0), 1e-9);
  EXPECT_NEAR(cell->hogout_[9], std::atan2(-hp.c, 1000.0), 1e-9);
  // Taper: the mean column span of the two tapers, its slope angle, and the mean of its lower 75 %.
  const auto taper = region_points(m, ids, {258, 272});
  ASSERT_FALSE(taper.empty());
  std::vector<int> first(m.window.width, 1 << 20), last(m.window.width, -1);
  std::vector<int32_t> values;
  for (const Point& p : taper) {
    first[size_t(p.x)] = std::min(first[size_t(p.x)], p.y);
    last[size_t(p.x)] = std::max(last[size_t(p.x)], p.y);
    values.push_back(p.v);
  }
  double spans = 0;
  int columns = 0;
  for (int x = 0; x < m.window.width; ++x)
    if (last[size_t(x)] >= 0) spans += last[size_t(x)] - first[size_t(x)] + 1, ++columns;
  EXPECT_NEAR(cell->taper_[0], spans / columns, 1e-9);
  EXPECT_NEAR(cell->taper_[1], spans / columns + 1.5, 1e-9);
  const Plane tp = fit_plane(m, ids, {258, 272});
  EXPECT_NEAR(cell->taper_[2], std::fabs(std::atan2(tp.c, 1000.0)), 1e-9);
  std::sort(values.begin(), values.end());
  const int32_t cut = values[size_t(std::max(0, int(0.75 * double(values.size())) - 1))];
  double kept = 0;
  int n = 0;
  for (int32_t v : values)
    if (v <= cut) kept += v, ++n;
  EXPECT_NEAR(cell->taper_[3], kept / n, 1e-9);
  // All of the taper at 100 %; none of it, and so no value, at 0 %.
  double all = 0;
  for (int32_t v : values) all += v;
  set("P_TAPER_PERCENT", 100);
  run();
  EXPECT_NEAR(cell->taper_[3], all / double(values.size()), 1e-9);
  set("P_TAPER_PERCENT", 0);
  run();
  EXPECT_EQ(cell->taper_[3], kNoValue);
  set("P_TAPER_PERCENT", 75);
  // Data of another acquisition mode: the thirds are not computed; the tilt is.
  app->dfattrPtr()->acq_type = 0;
  run();
  EXPECT_EQ(cell->hogout_[2], kNoValue);
  EXPECT_EQ(cell->hogout_[1], kNoValue);
  EXPECT_NEAR(cell->hogout_[8], std::atan2(hp.b, 1000.0), 1e-9);
}

// The trailing-edge distance of each rail: a band of the first rows of the rail's data lowered by a
// known step, against the least-squares plane of the rows after it (fitted here independently),
// and the plane's slope angle; the slider's distance is the smaller side's, its angle the larger.
TEST_F(SliderAll, TrailingEdgeDistanceOfEachRail) {
  load("two");
  choose("P_SLIDER_TYPE", 0);
  choose("P_TAPER_MODE", 0);
  run();
  ASSERT_EQ(cell->regionMapValid(), 1);
  // The band: the first 4 rows of each rail's data; the left one lowered by 37 counts, the right by
  // 52 (the region finder works from the rails' edges and sees the same slider).
  const datamat& m0 = *cell->datamatPtr();
  const shortmat& ids0 = regions();
  const int band = 4;
  const struct {
    std::initializer_list<int> codes;
    int32_t step;
  } sides[] = {{{130, 66}, 37}, {{144, 80}, 52}};
  std::vector<int> top;
  for (const auto& side : sides) {
    int y0 = 1 << 20;
    std::vector<Point> pts;
    for (int id : side.codes)
      for (const Point& p : region_points(m0, ids0, {id})) pts.push_back(p), y0 = std::min(y0, p.y);
    top.push_back(y0);
    // The output map's points in the input's coordinates (its window lies inside the input's).
    for (const Point& p : pts)
      if (p.y < y0 + band) heights.matrix[(p.y + m0.window.y) * heights.window.width + p.x + m0.window.x] -= side.step;
  }
  set("P_TED_START", 0);
  set("P_TED_END", band * 1e-6);
  choose("P_TED_FIT", 1);
  choose("P_TED_LOC", 1);
  auto* group = static_cast<DataCell*>(cell->lookupCell("D_MH_SLIDER_ALL_MAT/D_LOP"));
  ASSERT_NE(group, nullptr);
  for (uint32_t i = 0; i < group->children()->size(); ++i) static_cast<DataCell*>(group->children()->at(int(i)))->dataNeeded(1);
  run();
  ASSERT_EQ(cell->regionMapValid(), 1);
  const datamat& m = *cell->datamatPtr();
  const shortmat& ids = regions();
  double distance[2], angle[2];
  for (int k = 0; k < 2; ++k) {
    // Plane over the reference rows, then the band's mean height above it.
    std::vector<Point> pts;
    for (int id : sides[k].codes)
      for (const Point& p : region_points(m, ids, {id})) pts.push_back(p);
    double s[3][3] = {}, t[3] = {};
    for (const Point& p : pts)
      if (p.y >= top[size_t(k)] + band) {
        const double q[3] = {1, double(p.x), double(p.y)};
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 3; ++j) s[i][j] += q[i] * q[j];
          t[i] += q[i] * p.v;
        }
      }
    // Cramer's rule on the normal equations.
    auto det = [](double a[3][3]) {
      return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
             a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    double c[3];
    for (int j = 0; j < 3; ++j) {
      double q[3][3];
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) q[a][b] = b == j ? t[a] : s[a][b];
      c[j] = det(q) / det(s);
    }
    double sum = 0;
    int n = 0;
    for (const Point& p : pts)
      if (p.y < top[size_t(k)] + band) sum += p.v - (c[0] + c[1] * p.x + c[2] * p.y), ++n;
    ASSERT_GT(n, 0);
    distance[k] = sum / n;
    angle[k] = std::atan2(c[2], 1000.0);
    EXPECT_NEAR(distance[k], -sides[k].step, 1.0) << "the step put on";
  }
  // The reference is cleaned before its fit (its border trimmed, spikes of the generator's
  // roughness taken out), which moves the plane by a fraction of a count.
  EXPECT_NEAR(cell->ted_[4], distance[0], 0.5);
  EXPECT_NEAR(cell->ted_[5], distance[1], 0.5);
  // The map is levelled on its air-bearing surface first: the reference planes are flat but for
  // that clean-up.
  EXPECT_NEAR(cell->ted_[1], angle[0], 3e-5);
  EXPECT_NEAR(cell->ted_[2], angle[1], 3e-5);
  EXPECT_EQ(cell->ted_[3], std::min(cell->ted_[4], cell->ted_[5]));
  EXPECT_EQ(cell->ted_[0], std::max(cell->ted_[1], cell->ted_[2]));
}

// The trailing edge of each rail: its lopoff band lowered by a known step; per side, the mean of
// the band's lowest tenth after the least-squares plane of the side's air-bearing surface (fitted
// here independently) is taken away, and that plane's slope angle; the slider's lopoff is the side
// whose lowest tenth lies lower, its angle the larger. The lopoff centre needs a deleted pole.
TEST_F(SliderAll, TrailingEdgeLopoffOfEachRail) {
  load("two");
  choose("P_SLIDER_TYPE", 0);
  choose("P_TAPER_MODE", 0);
  run();
  ASSERT_EQ(cell->regionMapValid(), 1);
  const struct {
    int abs, lop;
    int32_t step;
  } sides[] = {{130, 66, 37}, {144, 80, 52}};
  {
    const datamat& m0 = *cell->datamatPtr();
    for (const auto& side : sides)
      for (const Point& p : region_points(m0, regions(), {side.lop}))
        heights.matrix[(p.y + m0.window.y) * heights.window.width + p.x + m0.window.x] -= side.step;
  }
  choose("P_TRAIL_EDGE_LOC", 1);
  choose("P_TRAILING_EDGE_FIT", 1);
  set("P_LOPOFF_PERCENT", 10);
  run();
  ASSERT_EQ(cell->regionMapValid(), 1);
  const datamat& m = *cell->datamatPtr();
  const shortmat& ids = regions();
  double lopoff[2], level[2], angle[2];
  for (int k = 0; k < 2; ++k) {
    const Plane f = fit_plane(m, ids, {sides[k].abs});
    std::vector<double> band;
    for (const Point& p : region_points(m, ids, {sides[k].lop}))
      band.push_back(p.v - (f.a + f.b * (p.x + m.window.x) + f.c * (p.y + m.window.y)));
    ASSERT_GT(band.size(), 20u);
    std::sort(band.begin(), band.end());
    // The tenth-percentile height, then the mean of what lies at or below it.
    level[k] = band[size_t(std::floor(0.1 * double(band.size() - 1)))];
    double sum = 0;
    int n = 0;
    for (double v : band)
      if (v <= level[k]) sum += v, ++n;
    lopoff[k] = sum / n;
    angle[k] = std::fabs(std::atan2(f.c, 1000.0));
    EXPECT_LT(lopoff[k], -sides[k].step) << "the step put on, less the roughness";
    EXPECT_GT(lopoff[k], -sides[k].step - 21);
  }
  EXPECT_NEAR(cell->lop_[4], lopoff[0], 1.5);
  EXPECT_NEAR(cell->lop_[5], lopoff[1], 1.5);
  EXPECT_NEAR(cell->lop_[1], angle[0], 1e-6);
  EXPECT_NEAR(cell->lop_[2], angle[1], 1e-6);
  EXPECT_EQ(cell->lop_[3], level[0] < level[1] ? cell->lop_[4] : cell->lop_[5]);
  EXPECT_EQ(cell->lop_[0], std::max(cell->lop_[1], cell->lop_[2]));
  EXPECT_TRUE(is_no_value(cell->lopoffCenterX()));
  EXPECT_TRUE(is_no_value(cell->lopoffCenterY()));
}

// The trailing edge at the centre rail of a three-rail slider: the lopoff centre is the centroid of
// the centre rail's lopoff band from the middle of the 64 x 48 camera, in metres (1 um pixels).
TEST_F(SliderAll, TrailingEdgeLopoffCentreOfTheCentreRail) {
  load("three");
  choose("P_SLIDER_TYPE", 1);
  choose("P_TAPER_MODE", 0);
  choose("P_TRAIL_EDGE_LOC", 0);
  choose("P_TRAILING_EDGE_FIT", 1);
  run();
  ASSERT_EQ(cell->regionMapValid(), 1);
  const datamat& m = *cell->datamatPtr();
  const auto band = region_points(m, regions(), {72});
  ASSERT_GT(band.size(), 20u);
  double cx = 0, cy = 0;
  for (const Point& p : band) cx += p.x + m.window.x, cy += p.y + m.window.y;
  cx /= double(band.size());
  cy /= double(band.size());
  // The band loses its points beyond twice its rms before the centroid: a fraction of a pixel.
  EXPECT_NEAR(cell->lopoffCenterX(), (cx - 32) * 1e-6, 0.5e-6);
  EXPECT_NEAR(cell->lopoffCenterY(), (cy - 24) * 1e-6, 0.5e-6);
  EXPECT_FALSE(is_no_value(cell->lop_[3]));
  EXPECT_TRUE(is_no_value(cell->lop_[1])) << "no sides at the centre";
}

TEST_F(SliderAll, NoneTypeLeavesNoRegionsNoPlaneAndNoFocusError) {
  load("two");
  choose("P_TAPER_MODE", 0);
  run();  // a first slider leaves a plane behind
  ASSERT_EQ(cell->plnSurfInfoValid(), 1);
  choose("P_SLIDER_TYPE", 14);
  run();
  EXPECT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->regionMapValid(), 0);
  EXPECT_EQ(cell->plnSurfInfoValid(), 0);
  EXPECT_EQ(cell->focusError(), kNoValue);
  EXPECT_EQ(cell->refPiston_, kNoValue);
  // The map is the cropped, unlevelled slider.
  EXPECT_EQ(cell->datamatPtr()->matrix[0 + 0], heights.matrix[cell->orgY() * 64 + cell->orgX()]);
}

TEST_F(SliderAll, RefusalsAndSoftFinderErrors) {
  load("two");
  choose("P_TAPER_MODE", 0);
  struct Case {
    const char* what;
    int pole;
    bool intensity, fringes, editor;
    int32_t message;
  };
  StubSource intensityCell;
  const Case cases[] = {{"no intensity cell", 1, false, true, true, 613},
                        {"fringes not removed", 1, true, false, true, 759},
                        {"no mask editor", 0, true, true, false, 806}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->errorNum(0);
    userAbortFlag = 0;
    choose("P_MR_POLE", c.pole);
    app->intensity_ = c.intensity ? &intensityCell : nullptr;
    app->fringes_ = c.fringes;
    app->editor_ = c.editor ? editor : nullptr;
    run();
    EXPECT_EQ(lastMessage(), c.message);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(cell->dataValid(), 0);
  }
  // Three rails asked of a two-rail slider: the finder's soft error is kept, nothing reported, and
  // the map with its peak and valley is still made.
  app->intensity_ = nullptr;
  app->editor_ = editor;
  choose("P_MR_POLE", 0);
  choose("P_SLIDER_TYPE", 1);
  app->errorNum(0);
  userAbortFlag = 0;
  run();
  EXPECT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->regionMapValid(), 0);
  EXPECT_NE(cell->regionMapErr(), 0);
  EXPECT_EQ(lastMessage(), 0);
  EXPECT_EQ(userAbortFlag, 0);
}

TEST_F(SliderAll, TpcClipCutoffs) {
  // "TPC 1": a cutoff of 0 skips the clip, 5 is out of range, 95 clips each sub-region to the plane
  // of its points between the 5 % and 95 % heights.
  struct Case {
    double cutoff;
    int32_t message;
  };
  for (const Case& c : {Case{0, 0}, Case{5, errorNumToMessage(333)}, Case{95, 0}}) {
    SCOPED_TRACE(c.cutoff);
    load("tpc1");
    choose("P_SLIDER_TYPE", 2);
    choose("P_TAPER_MODE", 0);
    set("P_CLIP_CUTOFF", c.cutoff);
    app->errorNum(0);
    userAbortFlag = 0;
    run();
    EXPECT_EQ(lastMessage(), c.message);
    EXPECT_EQ(cell->dataValid(), c.message == 0 ? 1 : 0);
    if (c.cutoff == 95) {
      // Within one sub-region the clipped surface is a plane: its own least squares leaves no
      // residual beyond the rounding.
      const shortmat& ids = regions();
      const Plane p = fit_plane(*cell->datamatPtr(), ids, {132});
      double worst = 0;
      for (const Point& q : region_points(*cell->datamatPtr(), ids, {132}))
        worst = std::max(worst, std::fabs(q.v - (p.a + p.b * (q.x + cell->orgX()) + p.c * (q.y + cell->orgY()))));
      EXPECT_LT(worst, 1.0);
    }
  }
}

TEST_F(SliderAll, PadsAboveTheCutoffAreTakenOutOfTheSurface) {
  // A pad 400 counts high, 6 x 6 points inside the left air-bearing surface of the two-rail slider.
  load("two");
  const SliderMap& codes = fixture().maps.at("two.codes");
  int px = -1, py = -1;
  for (int y = 0; y + 6 <= codes.h && px < 0; ++y)
    for (int x = 0; x + 6 <= codes.w && px < 0; ++x) {
      bool inside = true;
      for (int j = -1; j < 7 && inside; ++j)
        for (int i = -1; i < 7 && inside; ++i) {
          const int cx = x + i, cy = y + j;
          inside = cx >= 0 && cy >= 0 && cx < codes.w && cy < codes.h && codes.v[size_t(cy * codes.w + cx)] == 130;
        }
      if (inside) px = x, py = y;
    }
  ASSERT_GE(px, 0);
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 6; ++i) heights.matrix[(py + j) * 64 + px + i] += 400;
  choose("P_TAPER_MODE", 0);
  static_cast<BoolPC*>(cell->param("P_PADS"))->state(1);
  set("P_PAD_CUTOFF", 150e-9);
  set("P_UPPAD_CUTOFF", 150e-9);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  ASSERT_EQ(cell->padValid(), 1);
  // The pad map holds the pad's points and nothing else; the location map marks them.
  const auto* pad = static_cast<const datamat*>(cell->padDataPtr());
  const auto* where = static_cast<const datamat*>(cell->absPadDataPtr());
  int onPad = 0, offPad = 0, marked = 0;
  for (int y = 0; y < pad->window.height; ++y)
    for (int x = 0; x < pad->window.width; ++x) {
      const int ax = x + pad->window.x, ay = y + pad->window.y;
      const bool in = ax >= px && ax < px + 6 && ay >= py && ay < py + 6;
      const bool valid = pad->matrix[y * pad->window.width + x] != kNoData;
      (in ? onPad : offPad) += valid;
      if (in) marked += where->matrix[(ay - where->window.y) * where->window.width + ax - where->window.x] == 1;
    }
  EXPECT_EQ(onPad, 36);
  EXPECT_EQ(offPad, 0);
  EXPECT_EQ(marked, 36);
  // Levelled again without the pads ("After Pad Remove"), the map the cell keeps is still the one
  // levelled with them.
  const datamat& before = *cell->datamatPtr();
  const std::vector<int32_t> first(before.matrix, before.matrix + before.window.width * before.window.height);
  choose("P_ABS_REFERENCE", 1);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  const datamat& after = *cell->datamatPtr();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), after.matrix));
}

// "Side Rail Trim Mode:" takes the given number of points off one side of every run of valid points
// in each row: the left end of each run for "Left", the right end for "Right", nothing for "None"
// (whatever the count).
TEST_F(SliderAll, SideRailTrimTakesOneSideOfEachRun) {
  const auto valid_mask = [](const datamat& m) {
    std::vector<std::string> rows(size_t(m.window.height));
    for (int y = 0; y < m.window.height; ++y)
      for (int x = 0; x < m.window.width; ++x) rows[size_t(y)] += m.matrix[y * m.window.width + x] == kNoData ? 'N' : 'V';
    return rows;
  };
  // Each run of V shortened by n at its left or right end (all of it when it is n long or less).
  const auto trimmed = [](std::string row, bool left, int n) {
    for (size_t i = 0; i < row.size();) {
      if (row[i] != 'V') {
        ++i;
        continue;
      }
      size_t e = i;
      while (e < row.size() && row[e] == 'V') ++e;
      const size_t k = std::min(e - i, size_t(n));
      std::fill_n(row.begin() + std::ptrdiff_t(left ? i : e - k), k, 'N');
      i = e;
    }
    return row;
  };
  load("two");
  choose("P_SLIDER_TYPE", 0);
  choose("P_TAPER_MODE", 0);
  choose("P_SIDE_RAIL_TRIM_Mode", 0);
  set("P_SIDE_RAIL_TRIM", 3);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  const std::vector<std::string> none = valid_mask(*cell->datamatPtr());
  const windowInfo whole = cell->datamatPtr()->window;
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode == 1 ? "Left" : "Right");
    choose("P_SIDE_RAIL_TRIM_Mode", mode);
    run();
    ASSERT_EQ(cell->dataValid(), 1);
    const windowInfo& w = cell->datamatPtr()->window;
    ASSERT_TRUE(w.x == whole.x && w.y == whole.y && w.width == whole.width && w.height == whole.height);
    const std::vector<std::string> got = valid_mask(*cell->datamatPtr());
    for (size_t y = 0; y < none.size(); ++y) EXPECT_EQ(got[y], trimmed(none[y], mode == 1, 3)) << "row " << y;
    EXPECT_EQ(static_cast<SelPC*>(cell->attrib("A_SIDE_RAIL_TRIM_Mode"))->selectionKey(), mode);
  }
}

TEST_F(SliderAll, ResultsOfAnEarlierSliderAreNotShown) {
  // A cavity slider's hogout, then a slider without one: no hogout value is left behind.
  load("bisect2_cavity");
  choose("P_SLIDER_TYPE", 9);
  choose("P_TAPER_MODE", 2);
  set("P_TAPER_LOCATION", 40e-6);
  set("P_HOGOUT_WIDTH", 24e-6);
  run();
  ASSERT_NE(cell->hogout_[0], kNoValue);
  set("P_HOGOUT_WIDTH", 0);
  run();
  EXPECT_EQ(cell->hogoutValid(), 0);
  EXPECT_EQ(cell->hogout_[0], kNoValue);
  EXPECT_EQ(cell->hogout_[8], kNoValue);
}

TEST_F(SliderAll, DefaultMaskThatCannotBeUsedIsReportedAfterTheRun) {
  // An empty mask and one apart from the data: the run completes unmasked, then says so.
  load("two");
  choose("P_TAPER_MODE", 0);
  struct Case {
    const char* what;
    windowInfo window;
    bool set;
    int32_t message;
  };
  const Case cases[] = {{"empty", {0, 0, 64, 48}, false, 364}, {"apart", {200, 200, 10, 10}, true, 838}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MaskOwner mk(c.window);
    ASSERT_EQ(mk.alloc(), 0);
    mk.m.bits = 1;
    std::memset(mk.m.matrix, c.set ? 1 : 0, size_t(mk.m.size));
    mk.m.matrix[0] = 0;  // not every pixel: a full mask only crops
    editor->mask_ = &mk.m;
    app->errorNum(0);
    userAbortFlag = 0;
    run();
    editor->mask_ = nullptr;
    EXPECT_EQ(lastMessage(), c.message);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(cell->dataValid(), 1);
    EXPECT_EQ(cell->regionMapValid(), 1);
  }
}

TEST_F(SliderAll, RegionsFileHoldsTheIdsAndNoDataWhereNegative) {
  auto* path = rt::make<rt::CharString>((::testing::TempDir() + "slider_regions.rgn").c_str());
  std::remove(path->str());
  rt::CharString* refused = cell->saveRegionsTo(path);
  ASSERT_NE(refused, nullptr);
  EXPECT_STREQ(refused->str(), " There is no region data to save. ");
  refused->free();
  FILE* none = std::fopen(path->str(), "rb");
  EXPECT_EQ(none, nullptr);
  if (none) std::fclose(none);

  load("two");
  choose("P_TAPER_MODE", 0);
  set("P_POLE_TIP_CUT", 5e-6);
  run();
  ASSERT_EQ(cell->regionMapValid(), 1);
  ASSERT_EQ(cell->saveRegionsTo(path), nullptr);
  std::istringstream in(
      run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_file.py " + path->str()));
  const shortmat& ids = regions();
  int w = 0, h = 0, cw = 0, ch = 0, res = 0;
  ASSERT_TRUE(in >> w >> h >> cw >> ch >> res);
  ASSERT_EQ(w, ids.window.width);
  ASSERT_EQ(h, ids.window.height);
  int negatives = 0, wrong = 0;
  for (int i = 0; i < w * h; ++i) {
    std::string v;
    ASSERT_TRUE(in >> v);
    const int16_t id = ids.matrix[i];
    negatives += id < 0;
    if ((id < 0 && v != "nan") || (id >= 0 && v != std::to_string(id))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(negatives, 0);  // the cut line is outlined
  path->free();
}

TEST_F(SliderAll, SaveRegionsAsksForAFileOfTheRegionsType) {
  auto* fm = rt::make<StubFileManager>();
  app->fileManager(fm);
  fm->path_ = ::testing::TempDir() + "first.rgn";
  userAbortFlag = 0;
  cell->userSaveRegions();  // nothing analysed yet: told, and nothing else is stopped
  EXPECT_EQ(lastMessage(), 822);
  EXPECT_EQ(fm->type_, 0);
  EXPECT_EQ(userAbortFlag, 0);
  load("two");
  choose("P_TAPER_MODE", 0);
  run();
  cell->userSaveRegions();
  EXPECT_EQ(fm->type_, 14);
  EXPECT_EQ(fm->dflt_, "(none)");
  EXPECT_EQ(fm->dirs_, 0);  // no directory list
  FILE* f = std::fopen(fm->path_.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (f) std::fclose(f);
  // The second save offers the first file's name, without its directory.
  cell->userSaveRegions();
  EXPECT_EQ(fm->dflt_, "first.rgn");
  app->fileManager(nullptr);
  fm->free();
}

TEST_F(SliderAll, WatchedParametersMakeTheCellStale) {
  load("two");
  choose("P_TAPER_MODE", 0);
  run();
  ASSERT_EQ(cell->dataStale(), 0);
  // Those that serve only the application do not.
  static_cast<NumPC*>(cell->param("P_NOMINAL_PAD_DEPTH"))->number(1e-6);
  static_cast<BoolPC*>(cell->param("P_CONNECT_TAPER_LAST"))->state(1);
  EXPECT_EQ(cell->dataStale(), 0);
  static_cast<NumPC*>(cell->param("P_NOMINAL_HOGOUT_DEPTH"))->number(1e-6);
  EXPECT_EQ(cell->dataStale(), 1);
  run();
  static_cast<SelPC*>(cell->param("P_SLIDER_TYPE"))->selectionKey(6);
  EXPECT_EQ(cell->dataStale(), 1);
  run();
  cell->updateBecause(editor, rt::sel<"changed">);
  EXPECT_EQ(cell->dataStale(), 1);
  // Every attribute has its own ident, the side-rail pair and the omega cutoff among them.
  EXPECT_STREQ(static_cast<ParamCell*>(cell->attrib("A_SIDE_RAIL_TRIM_Mode"))->labelSTR(), "Side Rail Trim Mode:");
  EXPECT_STREQ(static_cast<ParamCell*>(cell->attrib("A_SIDE_RAIL_TRIM"))->labelSTR(), "Side Rail Trim:");
  EXPECT_STREQ(static_cast<ParamCell*>(cell->attrib("A_OMEGA2_CUTOFF"))->labelSTR(), "Omega Cutoff:");
}

}  // namespace
