// The pad map, rail map and TPC cells against the numpy least-squares answers of
// tools/slider_shape_reference.py (tests/data/slider/slider_shapes.txt), deskewed and not, and the
// composite recession against its numpy levelling; the ski-jump cell against the analysis it calls,
// and both on sliders made here with known rails, glass and core; the messages each cell gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analysis/slider_reference.h"
#include "analysis/texture/profiles/slider_profiles.h"
#include "cells/profile_support.h"
#include "cells/slider/composite_recession_cell.h"
#include "cells/slider/pad_map_cell.h"
#include "cells/slider/rail_map_cell.h"
#include "cells/slider/ski_jump_cell.h"
#include "cells/slider/tpc_cell.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "plot_cells/other_plot_cells.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "runtime/class_def.h"

namespace slider_shape_cells_test {

// The application as the slider cells ask it: its camera, height converter, slider cells, and the
// library errors it was told.
class ShapeApp : public TestApp {
  TS_OBJECT(ShapeApp)
 public:
  uint32_t cameraCoordExtent() const { return (64u << 16) | 72u; }
  rt::Object* heightUnitsConverter() const { return converter_; }
  rt::Object* angleUnitsConverter() const { return nullptr; }
  rt::Object* sliderMap() const { return sliderMap_; }
  rt::Object* sliderAll() const { return sliderAll_; }
  App* libraryError(int32_t e) {
    lastError_ = e;
    return tberrNum(e);
  }
  rt::Object* sliderMap_ = nullptr;
  rt::Object* sliderAll_ = nullptr;
  int32_t lastError_ = 0;
};

// The full slider analysis and the slider map as the cells below them read them.
class ShapeSource : public rt::Object {
  TS_OBJECT(ShapeSource)
 public:
  bool sharable() const override { return true; }
  void requestData() {}
  int32_t dataValid() const { return 1; }
  int32_t padValid() const { return 1; }
  void* padDataPtr() { return &map_; }
  void* datamatPtr() { return &map_; }
  int32_t regionMapValid() const { return regionsValid_; }
  int32_t regionMapErr() const { return regionsErr_; }
  void* regionMap() { return &regions_; }
  double sliderAngle() const { return angle_; }
  int32_t sliderType() const { return type_; }
  int32_t tpcCutThickness() const { return cut_; }
  double nomLength() const { return nomLength_; }
  int32_t nomWidth() const { return nomWidth_; }
  double avgLength() const { return avgLength_; }
  int32_t deskew() const { return deskew_; }
  void* windowInfoPtr() { return &window_; }
  double padAvgHt() const { return 11; }
  double padAvgHtLeft() const { return 12; }
  double padAvgHtRight() const { return 13; }
  double padAvgHtCenter() const { return 14; }
  void* L_datamatPtr() { return &map_; }
  void* L_windowInfoPtr() { return &window_; }
  datamat map_{};
  shortmat regions_{};
  windowInfo window_{};
  double angle_ = 0, nomLength_ = 0, avgLength_ = 0;
  int32_t type_ = 0, cut_ = 3, nomWidth_ = 0, deskew_ = 0, regionsValid_ = 1, regionsErr_ = 0;
};

TS_CLASS(ShapeApp, TestApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("cameraCoordExtent", cameraCoordExtent), TS_OP("heightUnitsConverter", heightUnitsConverter),
         TS_OP("angleUnitsConverter", angleUnitsConverter), TS_OP("MHSliderDC", sliderMap),
         TS_OP("MHSliderAllDC", sliderAll), TS_OP("tberrNum:", libraryError));
TS_CLASS(ShapeSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid), TS_OP("padValid", padValid), TS_OP("padDataPtr", padDataPtr),
         TS_OP("datamatPtr", datamatPtr), TS_OP("regionMapValid", regionMapValid), TS_OP("regionMapErr", regionMapErr),
         TS_OP("regionMap", regionMap), TS_OP("sliderAngle", sliderAngle), TS_OP("sliderType", sliderType),
         TS_OP("tpcCutThickness", tpcCutThickness), TS_OP("nomLength", nomLength), TS_OP("nomWidth", nomWidth),
         TS_OP("avgLength", avgLength), TS_OP("deskew", deskew), TS_OP("windowInfoPtr", windowInfoPtr),
         TS_OP("padAvgHt", padAvgHt), TS_OP("padAvgHtLeft", padAvgHtLeft), TS_OP("padAvgHtRight", padAvgHtRight),
         TS_OP("padAvgHtCenter", padAvgHtCenter), TS_OP("L_datamatPtr", L_datamatPtr),
         TS_OP("L_windowInfoPtr", L_windowInfoPtr));

namespace {

const SliderReference& shapes() {
  static const SliderReference r = read_slider_fixture("slider_shapes.txt");
  return r;
}
const std::vector<double>& ref(const std::string& map, const std::string& key) {
  for (const auto& r : shapes().refs)
    if (r.map == map && r.key == key) return r.values;
  ADD_FAILURE() << "no reference " << map << " " << key;
  static const std::vector<double> none(64, 0.0);
  return none;
}

void expect_close(double got, double want, const std::string& what) {
  EXPECT_NEAR(got, want, 1e-7 * std::max(1.0, std::fabs(want))) << what;
}

std::string logged;
int capture_printf(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  logged += buf;
  return n;
}

struct SliderCells : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  ShapeApp* app = rt::make<ShapeApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  ShapeSource* source = rt::make<ShapeSource>();
  std::vector<DataCell*> cells;
  SliderCells() {
    app->converter_ = cvt;
    app->sliderMap_ = source;
    app->sliderAll_ = source;
    userAbortFlag = 0;
  }
  ~SliderCells() override {
    for (DataCell* c : cells) {
      c->freeChildren();
      c->free();
    }
    dm_free_data(&source->map_);
    dm_free_short(&source->regions_);
    source->free();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  template <class T>
  T* keep(T* c) {
    cells.push_back(c);
    return c;
  }
  // The map (and its region codes when given) of the fixture.
  void load(const std::string& name, bool codes) {
    const ::SliderMap& m = shapes().maps.at(name);
    dm_free_data(&source->map_);
    source->map_.window = {0, 0, int16_t(m.w), int16_t(m.h)};
    ASSERT_EQ(dm_alloc_data(&source->map_), 0);
    std::copy(m.v.begin(), m.v.end(), source->map_.matrix);
    if (!codes) return;
    const ::SliderMap& c = shapes().maps.at(name + ".codes");
    dm_free_short(&source->regions_);
    source->regions_.window = source->map_.window;
    ASSERT_EQ(dm_alloc_short(&source->regions_), 0);
    for (size_t i = 0; i < c.v.size(); ++i) source->regions_.matrix[i] = int16_t(c.v[i]);
  }
  // Every result of the cell and its groups asked for, as a window showing them would.
  static void needAll(DataCell* c) {
    rt::OrdCltn* kids = c->children();
    for (uint32_t i = 0; kids && i < kids->size(); ++i) {
      auto* k = static_cast<DataCell*>(kids->at(int(i)));
      k->dataNeeded(1);
      needAll(k);
    }
  }
  template <class T>
  static T* child(DataCell* c, const char* cls) {
    for (uint32_t i = 0; i < c->children()->size(); ++i)
      if (c->children()->at(int(i))->isMemberOf(rt::class_named(cls))) return static_cast<T*>(c->children()->at(int(i)));
    return nullptr;
  }
  static void set(ParamCell* p, double v) { static_cast<NumPC*>(p)->number(v); }
  static void key(ParamCell* p, int32_t k) { static_cast<SelPC*>(p)->selectionKey(k); }
};

// ---- pad map

MHPadDC* pad_cell(SliderCells& t) {
  MHPadDC* c = t.keep(MHPadDC::masterModelConverters(nullptr, t.app, t.cvt, t.cvt, t.cvt));
  c->dataSource(t.source);
  c->dataSelector(rt::sel<"padDataPtr">)->dataValidSelector(rt::sel<"padValid">);
  SliderCells::needAll(c);
  return c;
}

TEST_F(SliderCells, PadMapAgainstNumpyFitsDeskewedAndNot) {
  for (const char* name : {"pad2", "pad3"}) {
    load(name, true);
    const auto& s = ref(name, "slider");
    source->type_ = int32_t(s[0]);
    source->window_ = {int16_t(s[1]), int16_t(s[2]), int16_t(s[3]), int16_t(s[4])};
    source->avgLength_ = s[5];
    source->angle_ = s[6];
    const bool three = source->type_ == 1;
    MHPadDC* cell = pad_cell(*this);
    for (int deskew : {0, 1}) {
      SCOPED_TRACE(std::string(name) + (deskew ? " deskewed" : " as measured"));
      source->deskew_ = deskew;
      cell->process();
      ASSERT_EQ(cell->dataValid(), 1);
      EXPECT_EQ(cell->C_dataValid(), three ? 1 : 0);
      const auto& want = ref(name, "deskew " + std::to_string(deskew));
      const MHPadDC::Value order[] = {
          MHPadDC::kPadTiltX, MHPadDC::kPadTiltY, MHPadDC::kLeftTiltX, MHPadDC::kLeftTiltY, MHPadDC::kRightTiltX,
          MHPadDC::kRightTiltY, MHPadDC::kCenterTiltX, MHPadDC::kCenterTiltY, MHPadDC::kTwist, MHPadDC::kCmbAngAvg,
          MHPadDC::kCamber, MHPadDC::kCamberA, MHPadDC::kCamberB, MHPadDC::kCamberC, MHPadDC::kCrown,
          MHPadDC::kCrown2, MHPadDC::kTwistHt, MHPadDC::kTwistHtCoef, MHPadDC::kTwistHtCoef2, MHPadDC::kCamberHt,
          MHPadDC::kCmbAngMedian};
      const char* names[] = {"pad tilt x", "pad tilt y", "left x", "left y", "right x", "right y", "centre x",
                             "centre y", "twist", "camber angle", "camber", "camber A", "camber B", "camber C",
                             "crown", "crown 2", "twist height", "twist coef", "twist coef2", "camber height",
                             "camber angle median"};
      for (size_t k = 0; k < std::size(order); ++k) {
        if (!three && (order[k] == MHPadDC::kCenterTiltX || order[k] == MHPadDC::kCenterTiltY)) {
          EXPECT_EQ(cell->value_[order[k]], kNoValue) << "two pads: no centre tilt";
          continue;
        }
        expect_close(cell->value_[order[k]], want[k], names[k]);
      }
      if (!three) {
        EXPECT_EQ(cell->value_[MHPadDC::kCrown2], cell->value_[MHPadDC::kCrown]);
      }
      // Bands of a 52-row union: 17 rows from the union's first row; its last row in no band.
      // Band A, rows 4-20: 17 rows of the left pad, 15 of the right, 11 of the centre pad.
      EXPECT_EQ(cell->bandFit(0).npoints, 17 * 12 + 15 * 12 + (three ? 11 * 10 : 0));
      EXPECT_EQ(cell->value_[MHPadDC::k4PtTw], kNoValue) << "never computed: no value";
      EXPECT_DOUBLE_EQ(cell->value_[MHPadDC::kPadAvgHtLeft], 12);
      EXPECT_EQ(app->errorNum(), 0);
    }
  }
}

// The pads turned upside down (every height negated) turn the camber angle over; the pads' edges
// rise as far above the slider's plane as before, so the camber height keeps its size and takes
// the angle's new sign.
TEST_F(SliderCells, PadMapCamberHeightTakesTheSignOfTheCamberAngle) {
  load("pad2", true);
  const auto& s = ref("pad2", "slider");
  source->type_ = int32_t(s[0]);
  source->window_ = {int16_t(s[1]), int16_t(s[2]), int16_t(s[3]), int16_t(s[4])};
  source->avgLength_ = s[5];
  source->angle_ = s[6];
  source->deskew_ = 0;
  const auto& want = ref("pad2", "deskew 0");
  const double angle = want[9], height = want[19];
  ASSERT_GT(std::fabs(angle), 1e-9);
  ASSERT_GT(std::fabs(height), 1e-9);
  datamat& m = source->map_;
  for (int i = 0; i < m.window.width * m.window.height; ++i)
    if (m.matrix[i] < kNoDataMin) m.matrix[i] = -m.matrix[i];
  MHPadDC* cell = pad_cell(*this);
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  expect_close(cell->value_[MHPadDC::kCmbAngAvg], -angle, "camber angle");
  expect_close(cell->value_[MHPadDC::kCamberHt], -height, "camber height");
}

TEST_F(SliderCells, PadMapResultsNotAskedForAreNotComputed) {
  load("pad2", true);
  source->window_ = {6, 4, 52, 52};
  MHPadDC* cell = keep(MHPadDC::masterModelConverters(nullptr, app, cvt, cvt, cvt));
  cell->dataSource(source);
  cell->dataSelector(rt::sel<"padDataPtr">)->dataValidSelector(rt::sel<"padValid">);
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  for (MHPadDC::Value v : {MHPadDC::kCamberA, MHPadDC::kTwistHt, MHPadDC::kTwistHtCoef, MHPadDC::kCamberHt,
                           MHPadDC::kCmbAngMedian})
    EXPECT_EQ(cell->value_[v], kNoValue) << v;
  EXPECT_NE(cell->value_[MHPadDC::kCrown], kNoValue);
  // A three-pad slider whose "Crown 2" nobody asks for publishes the crown in its place.
  load("pad3", true);
  const auto& s = ref("pad3", "slider");
  source->type_ = int32_t(s[0]);
  source->window_ = {int16_t(s[1]), int16_t(s[2]), int16_t(s[3]), int16_t(s[4])};
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  ASSERT_EQ(cell->C_dataValid(), 1);
  ASSERT_NE(cell->value_[MHPadDC::kCrown], kNoValue);
  EXPECT_EQ(cell->value_[MHPadDC::kCrown2], cell->value_[MHPadDC::kCrown]);
}

// The slider's length in pixels: the height of the slider map's window without a nominal length
// (a shorter window scales the crown by the square and the twist height (coef) by the ratio of the
// lengths; the width, 52, stays), else the nominal length over the pixel; the twist height takes
// the nominal length in place of the average length times the pixel. Crown 2 of a three-pad
// slider takes the outer pads' own rows.
TEST_F(SliderCells, PadMapLengthsFromTheWindowOrTheNominalLength) {
  load("pad2", true);
  source->avgLength_ = 50;
  source->angle_ = 0.01;
  MHPadDC* cell = pad_cell(*this);
  struct Length {
    windowInfo window;
    double nomLength;  // metres
  } const lengths[] = {{{6, 4, 52, 52}, 0}, {{6, 4, 52, 40}, 0}, {{6, 4, 52, 52}, 30e-6}};
  double crown[3], coef[3], twistHt[3];
  for (int k = 0; k < 3; ++k) {
    source->window_ = lengths[k].window;
    source->nomLength_ = lengths[k].nomLength;
    cell->process();
    ASSERT_EQ(cell->dataValid(), 1) << k;
    crown[k] = cell->value_[MHPadDC::kCrown];
    coef[k] = cell->value_[MHPadDC::kTwistHtCoef];
    twistHt[k] = cell->value_[MHPadDC::kTwistHt];
  }
  ASSERT_NE(crown[0], 0);
  ASSERT_NE(coef[0], 0);
  ASSERT_NE(twistHt[0], 0);
  expect_close(crown[1] / crown[0], (40.0 / 52) * (40.0 / 52), "crown, 40 rows");
  expect_close(coef[1] / coef[0], 40.0 / 52, "twist height (coef), 40 rows");
  expect_close(crown[2] / crown[0], (30.0 / 52) * (30.0 / 52), "crown, nominal 30 pixels");
  expect_close(coef[2] / coef[0], 30.0 / 52, "twist height (coef), nominal 30 pixels");
  expect_close(twistHt[2] / twistHt[0], 30e-6 / (50 * 1e-6), "twist height, nominal length");
  source->nomLength_ = 0;

  load("pad3", true);
  const auto& s = ref("pad3", "slider");
  source->type_ = int32_t(s[0]);
  source->window_ = {int16_t(s[1]), int16_t(s[2]), int16_t(s[3]), int16_t(s[4])};
  int first = -1, last = -1;
  const shortmat& regions = source->regions_;
  for (int y = 0; y < regions.window.height; ++y)
    for (int x = 0; x < regions.window.width; ++x) {
      const int16_t v = regions.matrix[y * regions.window.width + x];
      if ((v & 130) == 130 || (v & 144) == 144) {
        if (first < 0) first = y;
        last = y;
      }
    }
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  const double outerRows = last - first + 1, crown2 = cell->value_[MHPadDC::kCrown2];
  ASSERT_NE(crown2, 0);
  source->nomLength_ = 20e-6;
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  expect_close(cell->value_[MHPadDC::kCrown2] / crown2, (20.0 / outerRows) * (20.0 / outerRows),
               "crown 2: the outer pads' rows");
  source->nomLength_ = 0;
}

TEST_F(SliderCells, PadMapStopsSilentlyOrWithTheMissingPadsMessage) {
  struct Case {
    const char* what;
    int32_t type;
    int16_t removed;  // region code taken out of the map
    double res;
    int32_t message;
  } cases[] = {{"no left pad", 0, 130, 1e-6, 208},   {"no right pad", 0, 144, 1e-6, 212},
               {"no centre pad", 1, 136, 1e-6, 205}, {"slider type None", 14, 0, 1e-6, 0},
               {"no lateral resolution", 0, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    load("pad2", true);  // two pads: as a three-pad slider its centre pad is missing
    for (int i = 0; i < source->regions_.window.width * source->regions_.window.height; ++i)
      if (c.removed && source->regions_.matrix[i] == c.removed) source->regions_.matrix[i] = 0;
    source->type_ = c.type;
    app->res_ = c.res;
    app->errorNum(0);
    userAbortFlag = 0;
    MHPadDC* cell = pad_cell(*this);
    cell->process();
    EXPECT_EQ(cell->dataValid(), 0);
    EXPECT_EQ(app->errorNum(), c.message);
    EXPECT_EQ(userAbortFlag, c.message ? 1 : 0);
  }
  EXPECT_STREQ(messageText(208), " Cannot find left ABS. ");
  EXPECT_STREQ(messageText(212), " Cannot find right ABS. ");
  EXPECT_STREQ(messageText(205), " Cannot find center rail. ");
}

// Pads (and a rail) of ten rows on z = x^2, the last row on -x^2 instead: the three bands of a
// 10-row window are rows 0-2, 3-5 and 6-8, so every band fit has x2 = 1 and 3 rows of points.
void ten_rows(ShapeSource* s) {
  constexpr int W = 20, H = 10;
  dm_free_data(&s->map_);
  dm_free_short(&s->regions_);
  s->map_.window = s->regions_.window = {0, 0, W, H};
  ASSERT_EQ(dm_alloc_data(&s->map_), 0);
  ASSERT_EQ(dm_alloc_short(&s->regions_), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool left = x >= 2 && x < 6, right = x >= 12 && x < 16;
      s->regions_.matrix[y * W + x] = int16_t(left ? 130 : right ? 144 : 0);
      s->map_.matrix[y * W + x] = left || right ? (y == 9 ? -1 : 1) * (x - 9) * (x - 9) : kNoData;
    }
  s->window_ = {2, 0, 14, 10};
}

TEST_F(SliderCells, BandsOfATenRowWindowStartAtRowsZeroThreeAndSix) {
  ten_rows(source);
  MHPadDC* pad = pad_cell(*this);
  pad->process();
  ASSERT_EQ(pad->dataValid(), 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(pad->bandFit(k).npoints, 3 * 8) << k;
    EXPECT_NEAR(pad->bandFit(k).x2_coef, 1, 1e-9) << k;
    EXPECT_NEAR(pad->value_[MHPadDC::kCamberA + k], -14.0 * 14 / 4, 1e-6) << k;
  }
  MHRailDC* rail = keep(MHRailDC::masterModelConverters(nullptr, app, cvt, cvt, cvt));
  rail->dataSource(source);
  rail->dataSelector(rt::sel<"L_datamatPtr">);
  rail->windowInfoSelector(rt::sel<"L_windowInfoPtr">);
  source->window_ = {2, 0, 4, 10};
  rail->process();
  ASSERT_EQ(rail->dataValid(), 1);
  const surfInfo* bands[3] = {static_cast<const surfInfo*>(rail->cylSurfInfoAPtr()),
                              static_cast<const surfInfo*>(rail->cylSurfInfoBPtr()),
                              static_cast<const surfInfo*>(rail->cylSurfInfoCPtr())};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(bands[k]->npoints, 3 * 4) << k;
    EXPECT_NEAR(bands[k]->x2_coef, 1, 1e-9) << k;
  }
}

// ---- rail map

TEST_F(SliderCells, RailMapAgainstNumpyFits) {
  load("rail", false);
  const auto& w = ref("rail", "window");
  source->window_ = {int16_t(w[0]), int16_t(w[1]), int16_t(w[2]), int16_t(w[3])};
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    const auto& c = ref("rail", "case " + std::to_string(n));
    MHRailDC* cell = keep(MHRailDC::masterModelConverters(nullptr, app, cvt, cvt, cvt));
    cell->dataSource(source);
    cell->dataSelector(rt::sel<"L_datamatPtr">);
    cell->windowInfoSelector(rt::sel<"L_windowInfoPtr">);
    set(cell->param("P_TRIM_CNT"), c[0]);
    key(cell->param("P_TRIM_MODE"), int32_t(c[1]));
    key(cell->param("P_REM_SURF_TYPE"), int32_t(c[2]));
    set(cell->param("P_RADCRV_TE_OFFSET"), c[3] * 1e-6);
    set(cell->param("P_RADCRV_LE_OFFSET"), c[4] * 1e-6);
    set(cell->param("P_NOMINAL_LENGTH"), c[5] * 1e-6);
    static_cast<BoolPC*>(cell->param("P_DESKEW_DATA"))->state(int32_t(c[6]));
    source->angle_ = c[7];
    app->errorNum(0);
    cell->process();
    ASSERT_EQ(cell->dataValid(), 1);
    EXPECT_EQ(app->errorNum(), 0);
    const auto& win = *static_cast<const windowInfo*>(cell->windowInfoPtr());
    EXPECT_EQ(win.x, c[8]);
    EXPECT_EQ(win.y, c[9]);
    EXPECT_EQ(win.width, c[10]);
    EXPECT_EQ(win.height, c[11]);
    const auto& plane = *static_cast<const surfInfo*>(cell->plnSurfInfoPtr());
    const auto& sphere = *static_cast<const surfInfo*>(cell->sphSurfInfoPtr());
    const auto& cyl = *static_cast<const surfInfo*>(cell->cylSurfInfoPtr());
    expect_close(plane.x_coef, c[12], "plane x");
    expect_close(plane.y_coef, c[13], "plane y");
    expect_close(sphere.x2y2_coef, c[14], "sphere");
    expect_close(cyl.x2_coef, c[15], "cylinder x2");
    expect_close(cyl.y2_coef, c[16], "cylinder y2");
    expect_close(cyl.xy_coef, c[17], "cylinder xy");
    for (int k = 0; k < 3; ++k)
      expect_close(static_cast<const surfInfo*>(k == 0   ? cell->cylSurfInfoAPtr()
                                                : k == 1 ? cell->cylSurfInfoBPtr()
                                                         : cell->cylSurfInfoCPtr())
                       ->x2_coef,
                   c[18 + k], "band " + std::to_string(k));
    ASSERT_EQ(cell->resInfoValid(), int32_t(c[21])) << "restricted fit";
    if (c[21] != 0) {
      const auto& res = *static_cast<const allSurfInfo*>(cell->resSurfInfoPtr());
      expect_close(res.sph_x2y2_coef, c[22], "restricted sphere");
      expect_close(res.cyl_x2_coef, c[23], "restricted x2");
      expect_close(res.cyl_y2_coef, c[24], "restricted y2");
    }
    expect_close(cell->crown_, c[25], "crown");
    expect_close(cell->avgLength_, c[26], "length");
    expect_close(cell->avgWidth_, c[27], "width");
    // The map after the removal, point by point within the rounding of the fit.
    const datamat& m = *cell->datamatPtr();
    double sum = 0;
    int count = 0;
    for (int i = 0; i < m.window.width * m.window.height; ++i)
      if (m.matrix[i] != kNoData) sum += m.matrix[i], ++count;
    EXPECT_NEAR(sum / count, c[28], 1e-6) << "mean after the removal";
    EXPECT_EQ(static_cast<NumPC*>(cell->attrib("A_TRIM_CNT"))->number(), c[0]);
    EXPECT_EQ(static_cast<SelPC*>(cell->attrib("A_REM_SURF_TYPE"))->selectionKey(), int32_t(c[2]));
    EXPECT_DOUBLE_EQ(static_cast<NumPC*>(cell->attrib("A_NOMINAL_LENGTH"))->number(), c[5] * 1e-6);
  }
}

TEST_F(SliderCells, RailMapMaterialRatioCurveOnceAndSilentWithoutResolution) {
  load("rail", false);
  const auto& w = ref("rail", "window");
  source->window_ = {int16_t(w[0]), int16_t(w[1]), int16_t(w[2]), int16_t(w[3])};
  MHRailDC* cell = keep(MHRailDC::masterModelConverters(nullptr, app, cvt, cvt, cvt));
  cell->dataSource(source);
  cell->dataSelector(rt::sel<"L_datamatPtr">);
  cell->windowInfoSelector(rt::sel<"L_windowInfoPtr">);
  key(cell->param("P_REM_SURF_TYPE"), 0);
  cell->perform(rt::sel<"requestAfcInfo">);
  ASSERT_EQ(cell->afcInfoValid(), 1);
  auto& afc = *static_cast<afcInfo*>(cell->afcInfoPtr());
  // Each point: x % of the rail's heights lie at or above the peak less its depth (within one
  // bin of the 2000-point curve).
  std::vector<int32_t> v;
  for (size_t i = 0; i < shapes().maps.at("rail").v.size(); ++i)
    if (int32_t z = shapes().maps.at("rail").v[i]; z != kNoData) v.push_back(z);
  const int32_t peak = *std::max_element(v.begin(), v.end()), valley = *std::min_element(v.begin(), v.end());
  ASSERT_GT(afc.npoints, 20);
  const double bin = double(peak - valley) / (afc.npoints - 1);
  auto share = [&](double level) {
    return 100.0 * double(std::count_if(v.begin(), v.end(), [&](int32_t z) { return z >= level; })) / double(v.size());
  };
  for (int k = 0; k < afc.npoints; k += afc.npoints / 20) {
    const double depth = -afc.curve.items[k].y;
    EXPECT_GE(afc.curve.items[k].x, share(peak - depth + bin) - 1e-4) << k;
    EXPECT_LE(afc.curve.items[k].x, share(peak - depth - bin) + 1e-4) << k;
  }
  // The bearing-ratio plot draws that curve.
  auto* plot = child<D2PlotDC>(cell, "BearRatPlotDC");
  ASSERT_NE(plot, nullptr);
  plot->process();
  ASSERT_EQ(plot->dataValid(), 1);
  ASSERT_FALSE(plot->vectorCltn().empty());
  EXPECT_EQ(plot->vectorCltn()[0].count, afc.npoints);
  // A second request without a new run makes nothing again.
  afc.curve.items[0].x = -7;
  cell->perform(rt::sel<"requestAfcInfo">);
  EXPECT_EQ(afc.curve.items[0].x, -7);
  // A reset forgets the curve and the restricted fit with the map.
  ASSERT_EQ(cell->resInfoValid(), 1);
  cell->reset(0);
  EXPECT_EQ(cell->afcInfoValid(), 0);
  EXPECT_EQ(cell->resInfoValid(), 0);
  // No lateral resolution: the rail map ends without a value and without a word.
  app->res_ = 0;
  cell->process();
  EXPECT_EQ(cell->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 0);
}

// ---- TPC

TEST_F(SliderCells, TpcAgainstNumpyRegionStatistics) {
  load("tpc", true);
  const auto& s = ref("tpc", "stats");
  struct Case {
    int32_t type, cut;
    double scalar, offset;
  } cases[] = {{2, 3, 1, 0}, {5, 5, 2, 0}, {2, 3, 1, 1e-6}, {5, 3, 2, -1e-6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " scalar " + std::to_string(c.scalar) + " offset " + std::to_string(c.offset));
    source->type_ = c.type;
    source->cut_ = c.cut;
    TpcDC* cell = keep(TpcDC::masterModelConverters(nullptr, app, cvt, cvt, cvt));
    cell->dataSource(source);
    cell->dataSelector(rt::sel<"datamatPtr">);
    cell->scalarPC()->number(c.scalar);
    cell->offsetPC()->number(c.offset);
    cell->process();
    ASSERT_EQ(cell->dataValid(), 1);
    const double o = c.offset / 1e-9;  // the offset in 1 nm counts
    expect_close(cell->meanAll_, s[0] * c.scalar + o, "all");
    for (int k = 0; k < 4; ++k) {
      const double* q = &s[1 + 7 * k];
      const std::string n = "TPC " + std::to_string(k + 1);
      expect_close(cell->mean_[k], q[0] * c.scalar + o, n + " mean");
      expect_close(cell->width_[k], q[1] + c.cut, n + " width");
      expect_close(cell->bandA_[k], q[2] * c.scalar + o, n + " A");
      expect_close(cell->bandB_[k], q[3] * c.scalar + o, n + " B");
      expect_close(cell->bandC_[k], q[4] * c.scalar + o, n + " C");
      expect_close(cell->cMinusA_[k], (q[4] - q[2]) * c.scalar, n + " C - A");
      expect_close(cell->tilt_[k].x_tilt, q[5], n + " tilt x");
      expect_close(cell->tilt_[k].y_tilt, q[6], n + " tilt y");
      expect_close(cell->tilt_[k].tilt_ang, std::atan2(q[6], q[5]), n + " tilt direction");
    }
    EXPECT_DOUBLE_EQ(cell->scalarAttribute()->number(), c.scalar);
    EXPECT_DOUBLE_EQ(cell->offsetAttribute()->number(), c.offset);
  }
}

TEST_F(SliderCells, TpcOtherTypesAreSilentAndAMissingRegionIsReported) {
  load("tpc", true);
  TpcDC* cell = keep(TpcDC::masterModelConverters(nullptr, app, cvt, cvt, cvt));
  cell->dataSource(source);
  cell->dataSelector(rt::sel<"datamatPtr">);
  for (int32_t type : {0, 1, 3, 4, 6, 14}) {
    source->type_ = type;
    cell->process();
    EXPECT_EQ(cell->dataValid(), 0);
    EXPECT_EQ(app->errorNum(), 0);
    EXPECT_EQ(userAbortFlag, 0);
  }
  source->type_ = 2;
  for (int i = 0; i < source->regions_.window.width * source->regions_.window.height; ++i)
    if (source->regions_.matrix[i] == 160) source->regions_.matrix[i] = 0;
  cell->process();
  EXPECT_EQ(cell->dataValid(), 0);
  EXPECT_EQ(app->lastError_, ERR_ALL_BAD_DATA);
  EXPECT_EQ(userAbortFlag, 1);
  // The changed scalar asks for a new run.
  cell->scalarPC()->number(1.5);
  cell->updateBecause(cell->scalarPC(), rt::sel<"changed">);
  EXPECT_EQ(cell->dataStale(), 1);
}

// "TPC Scalar:" takes 0.5 to 2 (default 1), "TPC Offset:" -1 um to 1 um (default 0).
TEST_F(SliderCells, TpcScalarAndOffsetRanges) {
  TpcDC* cell = keep(TpcDC::masterModelConverters(nullptr, app, cvt, cvt, cvt));
  EXPECT_EQ(cell->scalarPC()->number(), 1);
  EXPECT_EQ(cell->offsetPC()->number(), 0);
  const struct {
    NumPC* pc;
    double set, want;
  } cases[] = {{cell->scalarPC(), 0.5, 0.5},    {cell->scalarPC(), 0.49, 0.5},   {cell->scalarPC(), 2, 2},
               {cell->scalarPC(), 2.01, 2},     {cell->offsetPC(), -1e-6, -1e-6}, {cell->offsetPC(), -1.01e-6, -1e-6},
               {cell->offsetPC(), 1e-6, 1e-6},  {cell->offsetPC(), 1.01e-6, 1e-6}};
  for (const auto& c : cases) {
    c.pc->number(c.set);
    EXPECT_DOUBLE_EQ(c.pc->number(), c.want) << c.set;
  }
}

// ---- ski jump

// Two rails (130 left, 144 right) joined across their first three rows, heights a cylinder along
// the rails rising near the far end.
void ski_slider(ShapeSource* s) {
  constexpr int W = 40, H = 60;
  dm_free_data(&s->map_);
  dm_free_short(&s->regions_);
  s->map_.window = s->regions_.window = {0, 0, W, H};
  ASSERT_EQ(dm_alloc_data(&s->map_), 0);
  ASSERT_EQ(dm_alloc_short(&s->regions_), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool left = x >= 4 && x < 16, right = x >= 24 && x < 36, bar = y < 3 && x >= 4 && x < 36;
      const bool on = left || right || bar;
      s->regions_.matrix[y * W + x] = int16_t(!on ? 0 : x < W / 2 ? 130 : 144);
      s->map_.matrix[y * W + x] = on ? int32_t(-0.3 * (x - 20) * (x - 20) + (y > 40 ? 4 * (y - 40) : 0) + (x * 7 + y * 3) % 5) : kNoData;
    }
}

SkiJmpDC* ski_cell(SliderCells& t) {
  SkiJmpDC* c = t.keep(SkiJmpDC::masterModelConverters(nullptr, t.app, t.cvt, t.cvt, t.cvt));
  c->dataSource(t.source);
  c->dataSelector(rt::sel<"datamatPtr">);
  return c;
}

TEST_F(SliderCells, SkiJumpIsTheAnalysisOfTheRailsWithThePixelParameters) {
  ski_slider(source);
  source->angle_ = 0.02;
  for (int32_t rail : {0, 1}) {
    SCOPED_TRACE(rail ? "right rail" : "left rail");
    SkiJmpDC* cell = ski_cell(*this);
    key(cell->param("P_SKI_JMP_RAIL"), rail);
    set(cell->param("P_END_OFFSET"), 5.5e-6);  // 6 pixels
    set(cell->param("P_A1"), 20.49e-6);        // 20
    set(cell->param("P_A2"), 9.5e-6);          // 10
    set(cell->param("P_B"), 15e-6);
    key(cell->param("P_REFERENCE_REMOVE"), 1);
    cell->process();
    ASSERT_EQ(cell->dataValid(), 1);
    // The analysis itself on the two rails with the rounded pixels.
    TestMap rails(40, 60, [&](int x, int y) {
      const int16_t c = source->regions_.matrix[y * 40 + x];
      return c == 130 || c == 144 ? source->map_.matrix[y * 40 + x] : kNoData;
    });
    const skiJumpParms p{rail, 0.2f, 6, 20, 10, 15, 1, 0.02};
    slice a{}, b{};
    skiJumpResult want{};
    ASSERT_EQ(mt_ski_jump(&rails.m, &p, &a, &b, &want), 0);
    EXPECT_EQ(cell->result_.end_offset_error, want.end_offset_error);
    EXPECT_EQ(cell->result_.end_offset_error, 3);
    EXPECT_EQ(cell->result_.ski_jump1, want.ski_jump1);
    EXPECT_EQ(cell->result_.ski_jump2, want.ski_jump2);
    const auto& profiles = *static_cast<const std::vector<slice*>*>(cell->sliceCltn());
    ASSERT_EQ(profiles.size(), 2u);
    ASSERT_EQ(profiles[0]->count, a.count);
    for (int i = 0; i < a.count; ++i) EXPECT_EQ(profiles[0]->items[i].z, a.items[i].z) << i;
    dm_free_slice(&a);
    dm_free_slice(&b);
    EXPECT_DOUBLE_EQ(static_cast<NumPC*>(cell->attrib("A_A1"))->number(), 20.49e-6);
    EXPECT_EQ(static_cast<SelPC*>(cell->attrib("A_REFERENCE_REMOVE"))->selectionKey(), 1);
    // The plot draws both profiles.
    auto* plot = child<D2PlotDC>(cell, "SkiJmpPlotDC");
    ASSERT_NE(plot, nullptr);
    plot->process();
    EXPECT_EQ(plot->dataValid(), 1);
    ASSERT_EQ(plot->vectorCltn().size(), 2u);
    EXPECT_EQ(plot->vectorCltn()[0].count, profiles[0]->count);
  }
}

TEST_F(SliderCells, SkiJumpMessagesAndQuietEnds) {
  ski_slider(source);
  struct Case {
    const char* what;
    double a1, a2, endOffset;
    int32_t message;
  } cases[] = {{"factory defaults: A1 not beyond A2", -1, -1, -1, 1019},
               {"A1 equal to A2 in pixels", 10.4e-6, 9.6e-6, 5e-6, 1019},
               {"start line past the last row", 20e-6, 10e-6, 70e-6, 310},
               {"band past the last row", 80e-6, 10e-6, 5e-6, 1019}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app->errorNum(0);
    userAbortFlag = 0;
    SkiJmpDC* cell = ski_cell(*this);
    if (c.a1 >= 0) {
      set(cell->param("P_A1"), c.a1);
      set(cell->param("P_A2"), c.a2);
      set(cell->param("P_END_OFFSET"), c.endOffset);
      set(cell->param("P_B"), 10e-6);
    }
    cell->process();
    EXPECT_EQ(cell->dataValid(), 0);
    EXPECT_EQ(app->errorNum(), c.message);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(static_cast<NumPC*>(cell->attrib("A_A1"))->number(), 0) << "attributes of no run";
  }
  EXPECT_STREQ(messageText(1019), " Invalid ski jump control value. ");
  EXPECT_STREQ(messageText(310), " Invalid end offset. ");
  // Rails never seen apart: no end row.
  for (int i = 0; i < 40 * 60; ++i)
    if (source->regions_.matrix[i] == 144) source->regions_.matrix[i] = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 16; x < 24; ++x) source->regions_.matrix[y * 40 + x] = 130, source->map_.matrix[y * 40 + x] = 0;
  app->errorNum(0);
  SkiJmpDC* cell = ski_cell(*this);
  set(cell->param("P_A1"), 20e-6);
  set(cell->param("P_A2"), 10e-6);
  cell->process();
  EXPECT_EQ(app->errorNum(), 310);
  // Another slider type: a line in the log, nothing for the user.
  ski_slider(source);
  source->type_ = 1;
  app->errorNum(0);
  userAbortFlag = 0;
  logged.clear();
  const auto keepPrintf = tb_printf;
  tb_printf = capture_printf;
  cell->process();
  tb_printf = keepPrintf;
  EXPECT_EQ(logged, "Slider type not Two Rail\n");
  EXPECT_EQ(cell->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 0);
}

TEST_F(SliderCells, SkiJumpWithoutAValidProfilePointHasNoValue) {
  ski_slider(source);
  SkiJmpDC* cell = ski_cell(*this);
  set(cell->param("P_END_OFFSET"), 5e-6);
  set(cell->param("P_A1"), 20e-6);
  set(cell->param("P_A2"), 10e-6);
  set(cell->param("P_B"), 4e-6);
  set(cell->param("P_EDGE_DIM"), 0);
  // Edge 0 %: each rail still narrowed by one pixel, so the profiles run down columns 5 and 14 from
  // row 8 (rails apart from row 3, 5 rows on); nothing valid in their first four points.
  for (int y = 8; y < 12; ++y)
    for (int x : {5, 14}) source->map_.matrix[y * 40 + x] = kNoData;
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->result_.ski_jump1, INT32_MAX);
  EXPECT_EQ(cell->result_.ski_jump2, INT32_MAX);
  const auto& profiles = *static_cast<const std::vector<slice*>*>(cell->sliceCltn());
  EXPECT_EQ(profiles[0]->items[0].x, 1) << "column 5 of the rails' window from column 4";
  EXPECT_EQ(profiles[1]->items[0].x, 10);
}

void* no_memory(size_t, size_t) { return nullptr; }

TEST_F(SliderCells, SkiJumpWithoutMemoryForItsProfilesReportsIt) {
  ski_slider(source);
  SkiJmpDC* cell = ski_cell(*this);
  set(cell->param("P_A1"), 20e-6);
  set(cell->param("P_A2"), 10e-6);
  set(cell->param("P_END_OFFSET"), 5e-6);
  set(cell->param("P_B"), 10e-6);
  const auto keepCalloc = dm_calloc;
  dm_calloc = no_memory;
  cell->process();
  dm_calloc = keepCalloc;
  EXPECT_EQ(cell->dataValid(), 0);
  EXPECT_EQ(app->lastError_, ERR_NO_MEM);
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  cell->process();
  EXPECT_EQ(cell->dataValid(), 1) << "a later run with memory succeeds";
}

// The region cells below the full slider analysis give its region-map error to the application
// as a library error (and stop the pass); a zero error ends the run without a word.
TEST_F(SliderCells, AnInvalidRegionMapEndsEachRegionCellWithItsError) {
  struct Case {
    const char* what;
    std::function<DataCell*(SliderCells&)> make;
    int32_t error;
  } const cases[] = {
      {"pad map", [](SliderCells& t) { t.load("pad2", true); t.source->type_ = 0; return static_cast<DataCell*>(pad_cell(t)); },
       ERR_RW_CANT_FIND_RAILS},
      {"pad map, no error", [](SliderCells& t) { t.load("pad2", true); t.source->type_ = 0; return static_cast<DataCell*>(pad_cell(t)); },
       0},
      {"TPC",
       [](SliderCells& t) {
         t.load("tpc", true);
         t.source->type_ = 2;
         TpcDC* c = t.keep(TpcDC::masterModelConverters(nullptr, t.app, t.cvt, t.cvt, t.cvt));
         c->dataSource(t.source);
         c->dataSelector(rt::sel<"datamatPtr">);
         return static_cast<DataCell*>(c);
       },
       ERR_RW_CANT_FIND_TPC},
      {"ski jump",
       [](SliderCells& t) {
         ski_slider(t.source);
         t.source->type_ = 0;
         return static_cast<DataCell*>(ski_cell(t));
       },
       ERR_RW_CANT_FIND_RAILS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataCell* cell = c.make(*this);
    source->regionsValid_ = 0;
    source->regionsErr_ = c.error;
    app->lastError_ = 0;
    app->errorNum(0);
    userAbortFlag = 0;
    cell->process();
    EXPECT_EQ(cell->dataValid(), 0);
    EXPECT_EQ(app->lastError_, c.error);
    EXPECT_EQ(userAbortFlag, c.error ? 1 : 0);
    source->regionsValid_ = 1;
    source->regionsErr_ = 0;
  }
}

// ---- composite recession

// Two flat rails across 500 columns of 1 um (10-240 and 259-489), joined in rows 0 and 1; on each
// rail a glass dip and a core bump at known points of the profile.
void composite_slider(ShapeSource* s, bool core) {
  constexpr int W = 500, H = 12;
  dm_free_data(&s->map_);
  s->map_.window = {0, 0, W, H};
  ASSERT_EQ(dm_alloc_data(&s->map_), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool on = (x >= 10 && x <= 240) || (x >= 259 && x <= 489) || (y < 2 && x >= 10 && x <= 489);
      int32_t z = 0;
      if (x == 100 || x == 400) z = -50;
      if (core && (x == 187 || x == 312)) z = 30;
      s->map_.matrix[y * W + x] = on ? z : kNoData;
    }
}

CMHRecDC* composite_cell(SliderCells& t) {
  CMHRecDC* c = t.keep(CMHRecDC::masterModelConverters(nullptr, t.app, t.cvt, t.cvt, t.cvt));
  c->dataSource(t.source);
  c->dataSelector(rt::sel<"datamatPtr">);
  SliderCells::set(c->param("P_END_OFFSET"), 3e-6);
  return c;
}

TEST_F(SliderCells, CompositeRecessionOfEachRailAtTheDefaultCoreWindow) {
  composite_slider(source, true);
  struct Case {
    int32_t rail;
    int32_t coreLocation, glassLocation, coreIndex, glassIndex;
  } cases[] = {{0, 177, 90, 187, 100}, {1, -177, 141, 312, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rail ? "right rail" : "left rail");
    CMHRecDC* cell = composite_cell(*this);
    key(cell->param("P_CORE_RAIL"), c.rail);
    cell->process();
    ASSERT_EQ(cell->dataValid(), 1);
    EXPECT_EQ(app->errorNum(), 0);
    EXPECT_EQ(cell->coreRecValid(), 1);
    EXPECT_EQ(cell->result_.end_offset_error, -2) << "the rails are apart from row 2";
    EXPECT_EQ(cell->result_.core_recession, 30);
    EXPECT_EQ(cell->result_.core_location, c.coreLocation);
    EXPECT_EQ(cell->result_.glass_recession, -50);
    EXPECT_EQ(cell->result_.glass_location, c.glassLocation);
    // The plot marks the core and the glass points.
    const auto& marks = *static_cast<const coreRecessionRefs*>(cell->resultsPtr());
    EXPECT_EQ(marks.upperIndex, c.coreIndex);
    EXPECT_EQ(marks.lowerIndex, c.glassIndex);
    auto* plot = child<D2PlotDC>(cell, "CMHSlcPlotDC");
    ASSERT_NE(plot, nullptr);
    plot->process();
    ASSERT_EQ(plot->dataValid(), 1);
    const flt_pnt2_ary& overlay = *plot->overlayVector();
    int marked = 0;
    for (int i = 0; i < overlay.count; ++i) marked += overlay.items[i].y != D2PlotDC::kNoValue;
    EXPECT_EQ(marked, 4) << "two points for each of the two marks";
    EXPECT_DOUBLE_EQ(static_cast<NumPC*>(cell->attrib("A_CORE_NOM_LOC"))->number(), 1.77e-4);
  }
  // The default window: 177 +- 44 points from the left rail's outer edge (column 10).
  for (auto [at, found] : {std::pair{133, true}, {221, true}, {132, false}, {222, false}}) {
    composite_slider(source, false);
    for (int y = 0; y < 12; ++y) source->map_.matrix[y * 500 + 10 + at] = 30;
    CMHRecDC* cell = composite_cell(*this);
    cell->process();
    ASSERT_EQ(cell->dataValid(), 1);
    EXPECT_EQ(cell->coreRecValid(), found ? 1 : 0) << at;
    if (found) {
      EXPECT_EQ(cell->result_.core_location, at);
    }
  }
  // Without a core peak the glass results stay and the core has none, with no message.
  composite_slider(source, false);
  CMHRecDC* cell = composite_cell(*this);
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->coreRecValid(), 0);
  EXPECT_EQ(cell->result_.glass_recession, -50);
  EXPECT_EQ(app->errorNum(), 0);
}

// On a tilted, rough slider the profile is levelled on its reference line before the glass and
// the core are read: the numpy levelling of the same profile row.
// The cell's settings as a new application has them, with their limits.
TEST_F(SliderCells, CompositeRecessionSettingsAndTheirLimits) {
  CMHRecDC* cell = keep(CMHRecDC::masterModelConverters(nullptr, app, cvt, cvt, cvt));
  EXPECT_EQ(static_cast<SelPC*>(cell->param("P_CORE_RAIL"))->selectionKey(), 0);
  struct Row {
    const char* ident;
    double value, min, max;
  } rows[] = {{"P_EDGE_DIM", 20, 0, 50},
              {"P_END_OFFSET", 1.27e-4, 0, kNoValue},
              {"P_CORE_NOM_LOC", 1.77e-4, 0, kNoValue},
              {"P_CORE_LOC_TOL", 4.42e-5, 0, kNoValue}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ident);
    auto* n = static_cast<NumPC*>(cell->param(r.ident));
    ASSERT_NE(n, nullptr);
    EXPECT_DOUBLE_EQ(n->number(), r.value);
    EXPECT_EQ(n->minNumber(), r.min);
    EXPECT_EQ(n->maxNumber(), r.max);
  }
}

TEST_F(SliderCells, CompositeRecessionAgainstNumpyLevelling) {
  load("composite", false);
  for (int32_t rail : {0, 1})
    for (int offset : {3, 7}) {
      SCOPED_TRACE("rail " + std::to_string(rail) + " offset " + std::to_string(offset));
      const auto& want = ref("composite", "rail " + std::to_string(rail) + " offset " + std::to_string(offset));
      CMHRecDC* cell = composite_cell(*this);
      key(cell->param("P_CORE_RAIL"), rail);
      set(cell->param("P_END_OFFSET"), offset * 1e-6);
      cell->process();
      ASSERT_EQ(cell->dataValid(), 1);
      EXPECT_EQ(app->errorNum(), 0);
      EXPECT_EQ(cell->result_.end_offset_error, want[0]);
      EXPECT_EQ(cell->result_.core_recession, want[1]);
      EXPECT_EQ(cell->result_.core_location, want[2]);
      EXPECT_EQ(cell->result_.glass_recession, want[3]);
      EXPECT_EQ(cell->result_.glass_location, want[4]);
    }
}

// The profile's rules on crafted profile rows: the flat rails of composite_slider with row 5 (the
// profile row at an end offset of 3 um) rewritten: flat rails without the glass dips unless a case
// gives its own runs. Rail edges from the profile: L1 10, R1 240, L2
// 259, R2 489, so with 20 % the narrowed rails are 33..217 and 282..465 (the right one ends one
// point inside R2) and the peak zones 217..240 (left) and 259..282 (right).
TEST_F(SliderCells, CompositeRecessionRulesOfTheProfile) {
  constexpr int32_t kNone = INT32_MIN;
  struct Case {
    const char* what;
    int32_t rail;
    double nominal, tolerance;
    std::vector<std::pair<int, int>> valid;  // the row's valid runs; none: 10..240 and 259..489
    std::vector<std::pair<int, int32_t>> z;
    int32_t message, coreLocation, glassLocation;
  };
  const Case cases[] = {
      {"the first of two equal glass minima", 0, 1.77e-4, 4.42e-5, {}, {{60, -50}, {120, -50}}, 0, kNone, 50},
      {"the first of two equally sharp cores", 0, 1.77e-4, 4.42e-5, {}, {{160, 30}, {200, 30}}, 0, 150, 23},
      // 160 rises 10 from the left and 30 to the right (40), 200 rises 30 and 5 (35).
      {"the sharpest core by both neighbours", 0, 1.77e-4, 4.42e-5, {}, {{159, 20}, {160, 30}, {201, 25}, {200, 30}},
       0, 150, 23},
      {"a right-rail glass just past the narrowed end", 1, 1.77e-4, 4.42e-5, {}, {{466, -50}, {300, -10}}, 0, kNone,
       41},
      {"six reference points", 0, 1.77e-4, 4.42e-5, {{10, 240}, {259, 259}, {300, 305}, {489, 489}}, {}, 0, kNone, 23},
      {"five reference points", 0, 1.77e-4, 4.42e-5, {{10, 240}, {259, 259}, {300, 304}, {489, 489}}, {}, 307, kNone,
       kNone},
      // Peak 249 (the only point of 225..249); references 252..258 (centroid 255) or 252..257 (254.5).
      {"reference centroid 6 points from the peak", 0, 1.77e-4, 4.42e-5, {{10, 200}, {249, 249}, {251, 260}}, {}, 0,
       kNone, 24},
      {"reference centroid 5.5 points from the peak", 0, 1.77e-4, 4.42e-5, {{10, 200}, {249, 249}, {251, 259}}, {},
       307, kNone, kNone},
      // The right rail from the middle point (250) on: its glass location counts from there.
      {"a right rail from the middle point", 1, 1.77e-4, 4.42e-5, {{10, 240}, {250, 489}}, {{300, -50}}, 0, kNone, 50},
      // Lengths to pixels rounded half away from zero: 2.5 um is 3 pixels, so the cores at 2 and 3
      // points from the edge are both in the window 1..5 (the sharper, at 3, is taken).
      {"a nominal location of 2.5 pixels", 0, 2.5e-6, 2e-6, {{0, 240}, {259, 489}}, {{5, 30}, {6, 10}}, 0, 5, kNone},
      // A rail from the first column: the window 1..3 is searched, its first point included.
      {"a core next to the profile's first point", 0, 2e-6, 1e-6, {{0, 240}, {259, 489}}, {{1, 30}}, 0, 1, kNone},
      {"a core next to the profile's last point", 1, 2e-6, 1e-6, {{10, 240}, {259, 499}}, {{498, 30}}, 0, -1, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    composite_slider(source, false);
    int32_t* row = source->map_.matrix + 5 * 500;
    std::fill(row, row + 500, kNoData);
    for (auto [from, to] : c.valid.empty() ? std::vector<std::pair<int, int>>{{10, 240}, {259, 489}} : c.valid)
      std::fill(row + from, row + to + 1, 0);
    for (auto [x, z] : c.z) row[x] = z;
    app->errorNum(0);
    userAbortFlag = 0;
    CMHRecDC* cell = composite_cell(*this);
    key(cell->param("P_CORE_RAIL"), c.rail);
    set(cell->param("P_CORE_NOM_LOC"), c.nominal);
    set(cell->param("P_CORE_LOC_TOL"), c.tolerance);
    cell->process();
    ASSERT_EQ(cell->dataValid(), 1);
    EXPECT_EQ(app->errorNum(), c.message);
    if (c.message) continue;
    EXPECT_EQ(cell->coreRecValid(), c.coreLocation != kNone ? 1 : 0);
    if (c.coreLocation != kNone) {
      EXPECT_EQ(cell->result_.core_location, c.coreLocation);
      EXPECT_EQ(cell->result_.core_recession, 30);
    }
    if (c.glassLocation != kNone) {
      EXPECT_EQ(cell->result_.glass_location, c.glassLocation);
    }
  }
  // The end row is 2: an end offset of -2 pixels puts the line on row 0, -3 before the map.
  for (auto [offset, message] : {std::pair{-2e-6, 0}, {-3e-6, 310}}) {
    SCOPED_TRACE(offset);
    composite_slider(source, true);
    app->errorNum(0);
    CMHRecDC* cell = composite_cell(*this);
    static_cast<NumPC*>(cell->param("P_END_OFFSET"))->minNumber(-1);
    set(cell->param("P_END_OFFSET"), offset);
    cell->process();
    EXPECT_EQ(app->errorNum(), message);
  }
}

TEST_F(SliderCells, CompositeRecessionMessagesLeaveTheCellValidWithItsAttributes) {
  enum Break { kNone, kOneRail, kShortLeft, kHollowLeft };
  struct Case {
    const char* what;
    double endOffset, nominal, tolerance;
    Break broken;
    int32_t message;
    bool glass;
  } cases[] = {{"line row before the map", -5e-6, 1.77e-4, 4.42e-5, kNone, 310, false},
               {"no left rail in the profile", 6e-6, 1.77e-4, 4.42e-5, kShortLeft, 307, false},
               {"nothing on the narrowed left rail", 3e-6, 1.77e-4, 4.42e-5, kHollowLeft, 307, false},
               {"negative core location", 3e-6, -1e-6, 0, kNone, 308, true},
               {"tolerance equal to the location", 3e-6, 1e-4, 1e-4, kNone, 309, true},
               {"rails never apart", 3e-6, 1.77e-4, 4.42e-5, kOneRail, 307, false},
               {"core location and tolerance of 0", 3e-6, 0, 0, kNone, 309, true},
               {"negative tolerance", 3e-6, 1.77e-4, -1e-6, kNone, 309, true}};
  auto make = [&](Break b) {
    composite_slider(source, true);
    int32_t* z = source->map_.matrix;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 500; ++x) {
        if (b == kOneRail && x >= 241 && x < 259) z[y * 500 + x] = 0;
        if (b == kShortLeft && y >= 6 && x >= 10 && x <= 240) z[y * 500 + x] = kNoData;
        // In the profile row the left rail keeps only the margins that 20 % narrows off (to 33-217).
        if (b == kHollowLeft && y == 5 && x >= 33 && x <= 217) z[y * 500 + x] = kNoData;
      }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app->errorNum(0);
    userAbortFlag = 0;
    CMHRecDC* cell = composite_cell(*this);
    // A run that succeeds first: the failing run shows none of its values.
    make(kNone);
    cell->process();
    ASSERT_EQ(cell->result_.glass_recession, -50);
    make(c.broken);
    // Below the lengths' limit of 0 only a settings file could reach; the analysis refuses them.
    static_cast<NumPC*>(cell->param("P_END_OFFSET"))->minNumber(-1);
    static_cast<NumPC*>(cell->param("P_CORE_NOM_LOC"))->minNumber(-1);
    static_cast<NumPC*>(cell->param("P_CORE_LOC_TOL"))->minNumber(-1);
    set(cell->param("P_END_OFFSET"), c.endOffset);
    set(cell->param("P_CORE_NOM_LOC"), c.nominal);
    set(cell->param("P_CORE_LOC_TOL"), c.tolerance);
    cell->process();
    EXPECT_EQ(cell->dataValid(), 1);
    EXPECT_EQ(app->errorNum(), c.message);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_DOUBLE_EQ(static_cast<NumPC*>(cell->attrib("A_END_OFFSET"))->number(), c.endOffset);
    EXPECT_DOUBLE_EQ(static_cast<NumPC*>(cell->attrib("A_CORE_LOC_TOL"))->number(), c.tolerance);
    EXPECT_EQ(cell->coreRecValid(), 0);
    if (c.glass) {
      EXPECT_EQ(cell->result_.glass_recession, -50);
    } else {
      EXPECT_EQ(cell->result_.glass_recession, INT32_MAX) << "no value, not the last run's";
      EXPECT_EQ(cell->result_.glass_location, INT32_MAX);
    }
  }
  EXPECT_STREQ(messageText(310), " Invalid end offset. ");
  EXPECT_STREQ(messageText(307), " Cannot locate composite recessions. ");
  EXPECT_STREQ(messageText(308), " Invalid core location. ");
  EXPECT_STREQ(messageText(309), " Invalid core location tolerance. ");
  // Other slider types and no lateral resolution: nothing, silently.
  for (auto [type, res] : {std::pair{1, 1e-6}, {0, 0.0}}) {
    composite_slider(source, true);
    source->type_ = type;
    app->res_ = res;
    app->errorNum(0);
    userAbortFlag = 0;
    CMHRecDC* cell = composite_cell(*this);
    cell->process();
    EXPECT_EQ(cell->dataValid(), 0);
    EXPECT_EQ(app->errorNum(), 0);
    EXPECT_EQ(userAbortFlag, 0);
  }
}

}  // namespace

}  // namespace slider_shape_cells_test
