// The texture result groups of map and profile cells against numpy's figures for the same maps
// and profiles (tools/roughness_reference.py), with the failures a user meets: the areal height
// band, skewness and kurtosis, the directional five-point heights, the profile lengths, the ISO
// sampling-length figures and the per-profile material ratio's report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cells/texture/areal_material_ratio.h"
#include "cells/profiles/profile_texture_groups.h"
#include "cells/texture/material_ratio_results.h"
#include "cells/texture/texture_map_results.h"
#include "profile_support.h"
#include "analysis/texture/statistics/height_distribution.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "results/numeric/num1_dc.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/capture_printf.h"
#include "support/counting_alloc.h"
#include "support/roughness_reference.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/numeric/roughness_results.h"

namespace texture_groups_test {

namespace {

// A map or profile cell: it counts the requests it is sent.
class TextureCell : public rt::Object {
  TS_OBJECT(TextureCell)
 public:
  bool sharable() const override { return true; }
  TextureCell* requestData() { return ++requests, this; }
  int32_t dataValid() const { return valid; }
  void* datamatPtr() { return map; }
  void* sliceCltn() { return &profiles; }
  void* peakvalCltn() {
    pvRecords.resize(profiles.size());
    for (size_t i = 0; i < profiles.size(); ++i) (void)pv_peakval_1d(profiles[i], &pvRecords[i]);
    pvs = {int32_t(pvRecords.size()), int32_t(pvRecords.size()), pvRecords.data()};
    return &pvs;
  }
  datamat* map = nullptr;
  std::vector<slice*> profiles;
  std::vector<peakvalInfo> pvRecords;
  counted_array<peakvalInfo> pvs{};
  int32_t valid = 1;
  int requests = 0;
};

// The application: its pixel size and the messages it is handed (library errors as their numbers).
class TextureApp : public rt::Object {
  TS_OBJECT(TextureApp)
 public:
  bool sharable() const override { return true; }
  double lateralRes() const { return lateralRes_; }
  TextureApp* errorNum(int32_t n) { return messages.push_back(n), this; }
  TextureApp* tberrNum(int32_t n) { return libraryErrors.push_back(n), this; }
  double lateralRes_ = 1e-6;
  std::vector<int32_t> messages, libraryErrors;
};

// Heights: counts of `metres` metres.
class CountsConverter : public rt::Object {
  TS_OBJECT(CountsConverter)
 public:
  double convert(double v, int32_t from, int32_t to) const {
    return from == 102 && to == 15 ? v * metres : from == to ? v : HUGE_VAL;
  }
  double metres = 1e-9;
};

}  // namespace

TS_CLASS(TextureCell, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid), TS_OP("datamatPtr", datamatPtr), TS_OP("sliceCltn", sliceCltn),
         TS_OP("peakvalCltn", peakvalCltn));
TS_CLASS(TextureApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("lateralRes", lateralRes),
         TS_OP("errorNum:", errorNum), TS_OP("tberrNum:", tberrNum));
TS_CLASS(CountsConverter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));

namespace {

using Map = ReferenceMap;

struct TextureGroups : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TextureApp* app = rt::make<TextureApp>();
  TextureCell* cell = rt::make<TextureCell>();
  CountsConverter* counts = rt::make<CountsConverter>();
  RoughnessReference ref;
  // An earlier test of the program may have stopped its pass.
  TextureGroups() { userAbortFlag = 0; }
  ~TextureGroups() override {
    userAbortFlag = 0;
    cell->free();
    counts->free();
    app->free();
  }
  // A member of the group brought up to date as a data window asks for it.
  static NumDC* member(DataCell* g, int i) {
    auto* n = static_cast<NumDC*>(g->children()->at(i));
    n->dataStale(1);
    n->requestData();
    return n;
  }
  static void refresh(DataCell* g) {
    g->dataStale(1);
    g->requestData();
  }
  template <class T>
  static void release(T* g) {
    g->freeChildren();
    g->free();
  }
};

TEST_F(TextureGroups, HeightBandSkewnessAndKurtosisAgreeWithNumpy) {
  for (const auto& mc : ref.maps) {
    Map map(int16_t(mc.w), int16_t(mc.h), mc.z);
    cell->map = &map.m;
    NumDC* h = SwHtDC::masterModelNew(nullptr, app);
    h->dataSource(cell);
    h->process();
    EXPECT_TRUE(RoughnessReference::near(h->number(), mc.want[4])) << h->number() << " numpy " << mc.want[4];
    h->free();
    RskuDC* g = RskuDC::masterModelNew(nullptr, app);
    g->dataSource(cell);
    EXPECT_TRUE(RoughnessReference::near(member(g, 0)->number(), mc.want[5]));
    EXPECT_TRUE(RoughnessReference::near(member(g, 1)->number(), mc.want[6]));
    release(g);
  }
  // Moments about zero: a constant 5 has skewness and kurtosis 1; all zero has none, silently.
  Map five(3, 2, std::vector<int32_t>(6, 5)), zero(3, 2, std::vector<int32_t>(6, 0));
  RskuDC* g = RskuDC::masterModelNew(nullptr, app);
  g->dataSource(cell);
  cell->map = &five.m;
  EXPECT_DOUBLE_EQ(member(g, 0)->number(), 1);
  EXPECT_DOUBLE_EQ(member(g, 1)->number(), 1);
  cell->map = &zero.m;
  refresh(g);
  EXPECT_FALSE(g->dataValid());
  EXPECT_FALSE(member(g, 0)->dataValid());
  EXPECT_TRUE(app->messages.empty() && app->libraryErrors.empty());
  EXPECT_EQ(userAbortFlag, 0);
  // No valid point at all: as silent.
  Map holes(3, 2, std::vector<int32_t>(6, kNoData));
  cell->map = &holes.m;
  refresh(g);
  EXPECT_FALSE(g->dataValid());
  EXPECT_TRUE(app->messages.empty() && app->libraryErrors.empty());
  EXPECT_EQ(userAbortFlag, 0);
  // A window without columns is a fault the application hears of (" Internal error "), with the
  // sequence in progress stopped.
  Map narrow(3, 2, std::vector<int32_t>(6, 5));
  narrow.m.window.width = 0;
  cell->map = &narrow.m;
  refresh(g);
  EXPECT_FALSE(g->dataValid());
  EXPECT_EQ(app->libraryErrors, std::vector<int32_t>{ERR_IMPROPER_WINDOW});
  EXPECT_EQ(userAbortFlag, 1);
  release(g);
  cell->map = nullptr;
}

TEST_F(TextureGroups, ArealFiguresShownInMetresAgreeWithNumpy) {
  // Made as the map cells make them: phase counts (102) with the height converter, 1 nm a count.
  struct Case {
    const char* cls;
    int piston;
    int figure;  // Ra RaMean Rq Rmax H in the fixture line
  } const cases[] = {{"RaDC", 0, 0}, {"RaDC", 1, 1}, {"RqDC", -1, 2}, {"RtDC", -1, 3}, {"SwHtDC", -1, 4}};
  for (const auto& mc : ref.maps) {
    Map map(int16_t(mc.w), int16_t(mc.h), mc.z);
    cell->map = &map.m;
    for (const Case& c : cases) {
      auto* r = rt::class_named(c.cls)
                    ->perform(rt::sel<"masterModel:internalUnits:unitsConverter:">, app, 102, counts)
                    .as<NumDC>();
      ASSERT_NE(r, nullptr) << c.cls;
      if (c.piston >= 0) r->perform(rt::sel<"removePiston:">, c.piston);
      r->dataSource(cell);
      r->process();
      const double metres = r->numberInUnits(15), want = mc.want[size_t(c.figure)] * 1e-9;
      EXPECT_NEAR(metres, want, 1e-9 * std::fabs(want)) << c.cls << " piston " << c.piston;
      r->free();
    }
  }
  cell->map = nullptr;
}

// Which failures the height results of separate peaks leave as no value without a word, and which
// the application is told of with the abort flag raised.
TEST_F(TextureGroups, AreaHeightFailuresAsTheUserMeetsThem) {
  const int32_t X = kNoData;
  Map holes(3, 3, std::vector<int32_t>(9, X)), narrow(3, 2, std::vector<int32_t>(6, 100));
  narrow.m.window.width = 0;
  // Nine by nine with the middle of the nine sub-windows empty.
  std::vector<int32_t> v(81);
  for (int i = 0; i < 81; ++i) v[size_t(i)] = (i / 9) / 3 == 1 && (i % 9) / 3 == 1 ? X : (i * 37) % 101;
  Map middle(9, 9, v);
  // One peak area of 85000 points (100, its top 1000), far beyond what a fixed fill stack of
  // 75000 entries holds, beside single points kept apart by holes: peaks 800, 700, 600, 500 and
  // valleys -1000 .. -5000. The mean, 99.86, truncates to 99. Rz = (3600 + 15000) / 5 = 3720 and
  // R3z = 700 - (-3000) = 3700, not " Region too complicated. ".
  std::vector<int32_t> big(400 * 250, X);
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 340; ++x) big[size_t(y * 400 + x)] = 100;
  big[size_t(125 * 400 + 170)] = 1000;
  const int32_t singles[] = {800, 700, 600, 500, -1000, -2000, -3000, -4000, -5000};
  for (int k = 0; k < 9; ++k) big[size_t((20 + 20 * k) * 400 + 370)] = singles[k];
  Map wide(400, 250, big);
  struct Case {
    datamat* map;
    const char* cls;
    bool starved;     // no memory for the routine's work
    int32_t message;  // 0: none
    bool valid;
    double value;  // checked when valid
  } const cases[] = {
      {&holes.m, "RzIDC", false, 0, false, 0},      {&holes.m, "RzDDC", false, 0, false, 0},
      {&holes.m, "R3zIDC", false, 0, false, 0},     {&holes.m, "SwHtDC", false, 841, false, 0},
      {&narrow.m, "RzIDC", false, 614, false, 0},   {&narrow.m, "RzDDC", false, 614, false, 0},
      {&narrow.m, "R3zIDC", false, 614, false, 0},  {&narrow.m, "SwHtDC", false, 614, false, 0},
      {&middle.m, "RzDDC", false, 0, false, 0},     {&middle.m, "SwHtDC", false, 0, true, kNoValue},
      {&middle.m, "RzIDC", true, 809, false, 0},    {&middle.m, "R3zIDC", true, 809, false, 0},
      {&middle.m, "SwHtDC", true, 809, false, 0},   {&wide.m, "RzIDC", false, 0, true, 3720},
      {&wide.m, "R3zIDC", false, 0, true, 3700},
  };
  for (const Case& c : cases) {
    cell->map = c.map;
    app->messages.clear();
    userAbortFlag = 0;
    auto* r = rt::class_named(c.cls)
                  ->perform(rt::sel<"masterModel:internalUnits:unitsConverter:">, app, 102, counts)
                  .as<NumDC>();
    ASSERT_NE(r, nullptr) << c.cls;
    r->dataSource(cell);
    {
      CountingAllocator alloc;
      if (c.starved) alloc.fail_after(0);
      r->process();
    }
    SCOPED_TRACE(std::string(c.cls) + " case " + std::to_string(&c - cases));
    EXPECT_EQ(bool(r->dataValid()), c.valid);
    if (!c.valid) {
      EXPECT_TRUE(is_no_value(r->number()) || c.message != 0) << r->number();
    } else if (!is_no_value(c.value)) {
      EXPECT_DOUBLE_EQ(r->number(), c.value);
    }
    EXPECT_EQ(app->messages, c.message ? std::vector<int32_t>{c.message} : std::vector<int32_t>{});
    EXPECT_EQ(userAbortFlag, c.message ? 1 : 0);
    r->free();
  }
  userAbortFlag = 0;
  cell->map = nullptr;
}

TEST_F(TextureGroups, MaterialRatioWorkedCase) {
  // Heights 0 .. 99: at the ratios 10, 50 and 90 % the levels 90, 50 and 10; between the upper
  // (90 %) and lower (10 %) levels 80 apart, with the values between them 50 on average; 75 % of
  // the material at or above 25.
  std::vector<int32_t> v(100);
  for (int i = 0; i < 100; ++i) v[size_t(i)] = i;
  Map map(10, 10, v);
  cell->map = &map.m;
  TpDC* g = TpDC::masterModelUnits(nullptr, app, 102, nullptr, nullptr);
  g->dataSource(cell);
  auto param = [&](int i) { return static_cast<ParamCell*>(g->getParamCellTree()->children()->at(i)); };
  static_cast<NumPC*>(param(TpDC::kTp1Height))->number(25);
  refresh(g);
  ASSERT_TRUE(g->dataValid());
  // Results: 0 tp1 %, 6 .. 8 the three heights, 11 the band height, 12 the mean in the band.
  struct Want {
    int result;
    double value;
  } const zero[] = {{0, 75}, {6, 90}, {7, 50}, {8, 10}, {11, 80}, {12, 50}};
  for (const Want& w : zero) EXPECT_DOUBLE_EQ(member(g, w.result)->number(), w.value) << w.result;
  // One sort serves the levels and the ratios: the group allocates what one sorted copy takes.
  size_t one = 0, group = 0;
  {
    CountingAllocator alloc;
    tpSorted sorted;
    ASSERT_EQ(mt_tp_sorted(&map.m, nullptr, 1, &sorted), 0);
    tp_sorted_free(&sorted);
    one = alloc.allocations();
  }
  {
    CountingAllocator alloc;
    g->dataStale(1);
    g->process();
    group = alloc.allocations();
  }
  EXPECT_GT(one, 0u);
  EXPECT_EQ(group, one);
  // From the peak: the first height is taken above the level at 5 %, 95, so 75 with -20: 25 %.
  static_cast<SelPC*>(param(TpDC::kReference))->selectionKey(0);
  static_cast<NumPC*>(param(TpDC::kTp1Offset))->number(5);
  static_cast<NumPC*>(param(TpDC::kTp1Height))->number(-20);
  refresh(g);
  EXPECT_DOUBLE_EQ(member(g, 0)->number(), 25);
  release(g);
  cell->map = nullptr;
}

TEST_F(TextureGroups, DirectionalHeightsBringTheSourceUpToDateAndShowFailures) {
  const auto& mc = ref.maps[0];
  Map map(int16_t(mc.w), int16_t(mc.h), mc.z);
  cell->map = &map.m;
  RzDC* g = RzDC::masterModelHeight(nullptr, app, 102, nullptr);
  g->dataSource(cell);
  refresh(g);
  EXPECT_GE(cell->requests, 1);
  EXPECT_TRUE(g->dataValid());
  EXPECT_FALSE(is_no_value(member(g, 0)->number()));
  // Without memory for its work the group reports the error and shows no figure, not a 0.
  {
    CountingAllocator alloc;
    alloc.fail_after(0);
    refresh(g);
  }
  EXPECT_FALSE(g->dataValid());
  ASSERT_EQ(app->libraryErrors.size(), 1u);
  EXPECT_EQ(app->libraryErrors[0], ERR_NO_MEM);
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  for (void* v : {g->rzXPtr(), g->rzYPtr(), g->rzStarPtr()}) EXPECT_TRUE(is_no_value(*static_cast<double*>(v)));
  // A flat map has no separate peaks anywhere: no line through the centre gives a height (331),
  // and the group is valid with three empty figures, silently.
  Map flat(int16_t(12), int16_t(9), std::vector<int32_t>(108, 40));
  cell->map = &flat.m;
  refresh(g);
  EXPECT_TRUE(g->dataValid());
  for (void* v : {g->rzXPtr(), g->rzYPtr(), g->rzStarPtr()}) EXPECT_TRUE(is_no_value(*static_cast<double*>(v)));
  EXPECT_EQ(app->libraryErrors.size(), 1u);
  EXPECT_EQ(userAbortFlag, 0);
  cell->map = &map.m;
  // A source that is not valid leaves the group not valid, silently.
  cell->valid = 0;
  refresh(g);
  EXPECT_FALSE(g->dataValid());
  EXPECT_EQ(app->libraryErrors.size(), 1u);
  release(g);
  cell->map = nullptr;
}

// SRzX, SRzY and SRz against numpy's transcription of the five-point rule over the rows, the
// columns and the lines through the centre; on a map whose rows each hold one height the rows
// have no figure while the others are computed and the group is valid.
TEST_F(TextureGroups, DirectionalHeightsAgreeWithNumpy) {
  std::vector<const RoughnessReference::MapCase*> cases;
  for (const auto& mc : ref.maps) cases.push_back(&mc);
  for (const auto& mc : ref.directionalMaps) cases.push_back(&mc);
  ASSERT_EQ(cases.size(), 4u);
  for (const auto* mc : cases) {
    ASSERT_EQ(mc->directional.size(), 3u);
    Map map(int16_t(mc->w), int16_t(mc->h), mc->z);
    cell->map = &map.m;
    RzDC* g = RzDC::masterModelHeight(nullptr, app, 102, counts);
    g->dataSource(cell);
    for (int k = 0; k < 3; ++k) {
      NumDC* n = member(g, k);
      const double want = mc->directional[size_t(k)];
      if (is_no_value(want)) {
        EXPECT_FALSE(n->dataValid()) << n->labelSTR();
        EXPECT_TRUE(is_no_value(n->number())) << n->labelSTR();
      } else {
        EXPECT_TRUE(RoughnessReference::near(n->number(), want)) << n->labelSTR() << ": " << n->number()
                                                                 << " numpy " << want;
      }
    }
    EXPECT_TRUE(g->dataValid());
    EXPECT_TRUE(app->messages.empty() && app->libraryErrors.empty());
    release(g);
  }
  cell->map = nullptr;
}

struct Lengths : TextureGroups {
  BoolPC* interpolated = rt::make<BoolPC>();
  ProfLenDC* g = nullptr;
  Lengths() {
    interpolated->state(1);
    g = ProfLenDC::masterModelUnits(nullptr, app, 102, counts, 15, nullptr, interpolated);
    g->dataSource(cell);
  }
  ~Lengths() override {
    release(g);
    interpolated->free();
  }
  std::vector<double> row(int profile) {
    refresh(g);
    std::vector<double> out;
    for (int k = 0; k < 3; ++k) out.push_back(static_cast<Num1DC*>(member(g, k))->valueAt(profile));
    return out;
  }
};

TEST_F(Lengths, AgreeWithNumpyOnRandomProfiles) {
  for (const auto& lc : ref.lengths) {
    ReferenceProfile p(lc.z, lc.x0, lc.y0, lc.x1, lc.y1);
    cell->profiles = {&p.s};
    app->lateralRes_ = lc.a;
    counts->metres = lc.e;
    const std::vector<double> got = row(0);
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(RoughnessReference::near(got[size_t(k)], lc.want[size_t(k)]))
          << "figure " << k << ": " << got[size_t(k)] << " numpy " << lc.want[size_t(k)];
  }
  cell->profiles.clear();
}

TEST_F(Lengths, WorkedCases) {
  const int32_t X = kNoData;
  std::vector<int32_t> saw(101), holes(101);
  for (int i = 0; i < 101; ++i) {
    saw[size_t(i)] = (i % 2) * 1000;  // one pixel (1e-6 m) of height between neighbours
    holes[size_t(i)] = i % 2 ? X : 3;
  }
  std::vector<int32_t> gap(101, 7);
  gap[50] = X;
  ReferenceProfile flat(std::vector<int32_t>(101, 42), 0, 0, 100, 0), sawtooth(saw, 0, 0, 100, 0),
      everySecond(holes, 0, 0, 100, 0), oneHole(gap, 0, 0, 100, 0);
  cell->profiles = {&flat.s, &sawtooth.s, &everySecond.s, &oneHole.s};
  // L, Lo, Lr for each profile, 1 um per pixel and 1 nm per count.
  struct Case {
    double l, lo, lr;
  } const cases[] = {{1e-4, 1e-4, 1}, {1e-4, 1e-4 * std::sqrt(2.0), std::sqrt(2.0)}, {0, 0, kNoValue},
                     {0.98e-4, 0.98e-4, 1}};
  for (int i = 0; i < 4; ++i) {
    const std::vector<double> got = row(i);
    EXPECT_NEAR(got[0], cases[i].l, 1e-15) << i;
    EXPECT_NEAR(got[1], cases[i].lo, 1e-15) << i;
    if (is_no_value(cases[i].lr)) {
      EXPECT_TRUE(is_no_value(got[2])) << i;
    } else {
      EXPECT_NEAR(got[2], cases[i].lr, 1e-12) << i;
    }
  }
  EXPECT_TRUE(g->dataValid());
  // Without a pixel size or a height scale there are no lengths, and nothing to tell the user.
  for (auto [res, metres] : {std::pair{-1e-6, 1e-9}, {HUGE_VAL, 1e-9}, {1e-6, HUGE_VAL}}) {
    app->lateralRes_ = res;
    counts->metres = metres;
    refresh(g);
    EXPECT_FALSE(g->dataValid()) << res << " " << metres;
    EXPECT_FALSE(member(g, 2)->dataValid()) << res << " " << metres;
  }
  EXPECT_TRUE(app->messages.empty());
  app->lateralRes_ = 1e-6;
  counts->metres = 1e-9;
  // Profiles not sampled evenly have no lengths.
  interpolated->state(0);
  refresh(g);
  EXPECT_FALSE(g->dataValid());
  EXPECT_FALSE(member(g, 0)->dataValid());
  interpolated->state(1);
  // Without room for the arrays: " Out of memory. ", and the program goes on.
  {
    g->clear();
    CountingAllocator alloc;
    alloc.fail_after(0);
    refresh(g);
  }
  EXPECT_FALSE(g->dataValid());
  ASSERT_EQ(app->messages.size(), 1u);
  EXPECT_EQ(app->messages[0], 809);
  userAbortFlag = 0;
  cell->profiles.clear();
}

TEST_F(Lengths, TheShortestProfilesAndAZeroPixelSize) {
  // 1 um per pixel, 1 nm per count: two points 10 pixels apart and 1000 counts (1 um) apart make
  // one step of 10 um, developed sqrt(10^2 + 1^2) um; one point makes none.
  ReferenceProfile two({0, 1000}, 0, 0, 10, 0), one({5}, 3, 0, 3, 0);
  cell->profiles = {&two.s, &one.s};
  app->lateralRes_ = 1e-6;
  counts->metres = 1e-9;
  std::vector<double> got = row(0);
  EXPECT_NEAR(got[0], 1e-5, 1e-18);
  EXPECT_NEAR(got[1], std::hypot(1e-5, 1e-6), 1e-18);
  EXPECT_NEAR(got[2], std::hypot(10.0, 1.0) / 10, 1e-12);
  got = row(1);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 0);
  EXPECT_TRUE(is_no_value(got[2]));
  // A pixel size of 0 is not refused: the group is valid with lengths of 0 and no ratios.
  app->lateralRes_ = 0;
  got = row(0);
  EXPECT_TRUE(g->dataValid());
  EXPECT_EQ(got[0], 0);
  EXPECT_NEAR(got[1], 1e-6, 1e-18) << "the height step alone";
  EXPECT_TRUE(is_no_value(got[2]));
  app->lateralRes_ = 1e-6;
  cell->profiles.clear();
}

TEST_F(Lengths, NamesAndUnits) {
  EXPECT_STREQ(g->labelSTR(), "Profile Length");
  EXPECT_STREQ(g->identSTR(), "D_PROF_LEN");
  struct Case {
    const char* label;
    const char* ident;
    int32_t units, width, prec;
  } const cases[] = {{"L (Prof Len Size)", "D_PROF_LEN_SIZE", 15, 10, 2},
                     {"Lo (Prof Len Actual)", "D_PROF_LEN_ACTUAL", 15, 10, 2},
                     {"Lr (Prof Len Ratio)", "D_PROF_LEN_RATIO", 0, 7, 5}};
  for (int i = 0; i < 3; ++i) {
    auto* n = static_cast<NumDC*>(g->children()->at(i));
    EXPECT_STREQ(n->labelSTR(), cases[i].label);
    EXPECT_STREQ(n->identSTR(), cases[i].ident);
    EXPECT_EQ(n->internalUnits(), cases[i].units) << i;
    EXPECT_EQ(n->defaultWidth(), cases[i].width) << i;
    EXPECT_EQ(n->defaultPrec(), cases[i].prec) << i;
    EXPECT_EQ(n->menuKey(), 3);
  }
}

TEST_F(TextureGroups, IsoFiguresAgreeWithNumpy) {
  std::vector<ReferenceProfile> profiles;
  for (const auto& p : ref.profiles) profiles.emplace_back(p.z);
  for (auto& p : profiles) cell->profiles.push_back(&p.s);
  Pv1IsoDC* g = Pv1IsoDC::masterModelUnits(nullptr, app, 101, nullptr, 102, counts);
  g->dataSource(cell);
  EXPECT_EQ(g->calcPtISO(&cell->profiles, int32_t(cell->profiles.size())), 0);
  refresh(g);
  ASSERT_TRUE(g->dataValid());
  // Fixture figure of each result: Rpm Rvm Rz (Rz again for Rtm) Rmax R3z, and Pt.
  const int figure[] = {0, 1, 2, 2, 3, 5, 4};
  for (int k = 0; k < 7; ++k) {
    auto* n = static_cast<Num1DC*>(member(g, k));
    ASSERT_EQ(n->nValues(), int32_t(profiles.size())) << k;
    for (size_t i = 0; i < profiles.size(); ++i)
      EXPECT_TRUE(RoughnessReference::near(n->valueAt(int32_t(i)), ref.profiles[i].iso[size_t(figure[k])]))
          << n->labelSTR() << " profile " << i << ": " << n->valueAt(int32_t(i)) << " numpy "
          << ref.profiles[i].iso[size_t(figure[k])];
  }
  // A constant added moves the peaks and valleys, not the heights between them.
  // (The last profile has separate peaks enough in every sampling length for R3z.)
  std::vector<int32_t> raised = ref.profiles.back().z;
  for (int32_t& v : raised)
    if (v < kNoData) v += 1000;
  ReferenceProfile up(raised);
  cell->profiles = {&profiles.back().s, &up.s};
  refresh(g);
  for (int k : {2, 3, 4, 5}) {
    auto* n = static_cast<Num1DC*>(member(g, k));
    EXPECT_DOUBLE_EQ(n->valueAt(0), n->valueAt(1)) << n->labelSTR();
  }
  EXPECT_DOUBLE_EQ(static_cast<Num1DC*>(member(g, 0))->valueAt(1),
                   static_cast<Num1DC*>(member(g, 0))->valueAt(0) + 1000);
  // Pt is the largest peak-to-valley of a sampling length, not of the whole profile: a ramp
  // 0 .. 14 cut into five lengths of three points has Pt 2 where the profile's own is 14.
  std::vector<int32_t> ramp(15);
  for (int i = 0; i < 15; ++i) ramp[size_t(i)] = i;
  ReferenceProfile rising(ramp);
  const std::vector<slice*> unfiltered = {&rising.s};
  EXPECT_EQ(g->calcPtISOOf(const_cast<std::vector<slice*>*>(&unfiltered)), 0);
  EXPECT_DOUBLE_EQ(static_cast<Num1DC*>(member(g, 6))->valueAt(0), 2);
  // Without room for the arrays the application hears " Out of memory. " and the program goes
  // on, the group not valid.
  g->clear();
  {
    CountingAllocator alloc;
    alloc.fail_after(0);
    refresh(g);
    EXPECT_EQ(g->calcPtISO(&unfiltered, 1), ERR_NO_MEM);
  }
  EXPECT_FALSE(g->dataValid());
  EXPECT_EQ(app->messages, (std::vector<int32_t>{809, 809}));
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  // No profiles: empty arrays, a valid group.
  cell->profiles.clear();
  refresh(g);
  EXPECT_TRUE(g->dataValid());
  EXPECT_EQ(static_cast<Num1DC*>(member(g, 0))->nValues(), 0);
  // Names as saved files know them.
  EXPECT_STREQ(g->labelSTR(), "ISO Results");
  EXPECT_STREQ(g->identSTR(), "D_ISORESULTS_ATTR");
  const char* idents[] = {"D_RPM_ISO", "D_RVM_ISO", "D_RZ_ISO", "D_RTM_ISO", "D_RMAX_ISO", "D_R3Z_ISO", "D_PT_ISO"};
  const char* labels[] = {"Rpm ISO", "Rvm ISO", "Rz ISO", "Rtm ISO", "Rmax ISO", "R3z ISO", "Pt ISO"};
  for (int k = 0; k < 7; ++k) {
    auto* n = static_cast<NumDC*>(g->children()->at(k));
    EXPECT_STREQ(n->identSTR(), idents[k]);
    EXPECT_STREQ(n->labelSTR(), labels[k]);
    EXPECT_EQ(n->internalUnits(), 102);
    EXPECT_EQ(n->mappingMgr() == nullptr, k == 0) << k;
  }
  EXPECT_EQ(g->rpmSlcISODC(), g->children()->at(0));
  EXPECT_EQ(g->ptSlcISODC(), g->children()->at(6));
  release(g);
}

// The sampling lengths through the group: ten points are too few; eleven are cut 3, 2, 2, 2, 2
// and thirteen 3, 3, 3, 2, 2; a length without a valid point is left out of every mean.
TEST_F(TextureGroups, IsoSamplingLengthsAtTheirEdges) {
  const int32_t X = kNoData;
  struct Case {
    const char* what;
    std::vector<int32_t> z;
    // Rpm Rvm Rz Rtm Rmax R3z
    std::vector<double> want;
  } const cases[] = {
      {"ten points", std::vector<int32_t>(10, 3), std::vector<double>(6, kNoValue)},
      {"eleven missing points", std::vector<int32_t>(11, X), std::vector<double>(6, kNoValue)},
      // {0 5 0} {0 7 0} {0 9 -1} {3 0} {0 -2}
      {"thirteen points", {0, 5, 0, 0, 7, 0, 0, 9, -1, 3, 0, 0, -2}, {24 / 5.0, 3 / 5.0, 27 / 5.0, 27 / 5.0, 10, kNoValue}},
      // {X 4 X} {6 X} {X -2} {8 X} {X X}: one value a length, the last length none
      {"one value a length", {X, 4, X, 6, X, X, -2, 8, X, X, X}, {4, 4, 0, 0, 0, kNoValue}},
  };
  Pv1IsoDC* g = Pv1IsoDC::masterModelUnits(nullptr, app, 101, nullptr, 102, counts);
  g->dataSource(cell);
  std::vector<ReferenceProfile> profiles;
  for (const Case& c : cases) profiles.emplace_back(c.z);
  for (auto& p : profiles) cell->profiles.push_back(&p.s);
  refresh(g);
  ASSERT_TRUE(g->dataValid());
  for (size_t i = 0; i < std::size(cases); ++i)
    for (int k = 0; k < 6; ++k) {
      auto* n = static_cast<Num1DC*>(member(g, k));
      EXPECT_EQ(n->valueAt(int32_t(i)), cases[i].want[size_t(k)]) << cases[i].what << ", " << n->labelSTR();
    }
  cell->profiles.clear();
  release(g);
}

// On maps and profiles whose mean is 0 the figures taken about zero are those about the mean line:
// ISO 25178-2 and ISO 4287 in numpy, and Gwyddion's statistics of the same data. Gwyddion's
// data-line skewness and kurtosis are the ISO ones times sqrt((n + 1) / n) and (n + 1) / n.
TEST_F(TextureGroups, MeanLineFiguresAgreeWithIsoInNumpyAndWithGwyddion) {
  auto agrees = [](double got, const std::vector<double>& numpy, const std::vector<double>& gwy, size_t k,
                   double gwyScale = 1) {
    return RoughnessReference::near(got, numpy.at(k)) && RoughnessReference::near(got * gwyScale, gwy.at(k));
  };
  ASSERT_EQ(ref.meanLineMaps.size(), 2u);
  for (const auto& mc : ref.meanLineMaps) {
    ASSERT_EQ(mc.gwy.size(), 5u);
    Map map(int16_t(mc.w), int16_t(mc.h), mc.z);
    cell->map = &map.m;
    // Sa, Sq, Sz from Ra (either way), Rq, Rmax.
    for (auto [cls, piston, k] : {std::tuple{"RaDC", 0, 0}, {"RaDC", 1, 0}, {"RqDC", -1, 1}, {"RtDC", -1, 2}}) {
      auto* r = rt::class_named(cls)->perform(rt::sel<"masterModel:">, app).as<NumDC>();
      if (piston >= 0) r->perform(rt::sel<"removePiston:">, piston);
      r->dataSource(cell);
      r->process();
      EXPECT_TRUE(agrees(r->number(), mc.want, mc.gwy, size_t(k))) << cls << " " << piston << ": " << r->number();
      r->free();
    }
    RskuDC* g = RskuDC::masterModelNew(nullptr, app);
    g->dataSource(cell);
    EXPECT_TRUE(agrees(member(g, 0)->number(), mc.want, mc.gwy, 3)) << member(g, 0)->number();
    EXPECT_TRUE(agrees(member(g, 1)->number(), mc.want, mc.gwy, 4)) << member(g, 1)->number();
    release(g);
  }
  cell->map = nullptr;

  ASSERT_EQ(ref.meanLineProfiles.size(), 2u);
  for (const auto& pc : ref.meanLineProfiles) {
    ASSERT_EQ(pc.gwy.size(), 8u);
    ReferenceProfile p(pc.z);
    cell->profiles = {&p.s};
    const double n = double(pc.z.size()), skewScale = std::sqrt((n + 1) / n), kurtScale = (n + 1) / n;
    // Ra Rq Rsk Rku, and Rtm over five sampling lengths as Gwyddion's Rz of (5, 1).
    for (auto [cls, k, scale] : {std::tuple{"Ra1DC", 0, 1.0}, {"Rq1DC", 1, 1.0}, {"Rsk1DC", 2, skewScale},
                                 {"Rku1DC", 3, kurtScale}, {"RzD1DC", 6, 1.0}}) {
      auto* r = rt::class_named(cls)->perform(rt::sel<"masterModel:">, app).as<Num1DC>();
      r->dataSource(cell);
      r->process();
      ASSERT_EQ(r->nValues(), 1) << cls;
      EXPECT_TRUE(agrees(r->valueAt(0), pc.want, pc.gwy, size_t(k), scale)) << cls << ": " << r->valueAt(0);
      r->free();
    }
    // The ISO group's Rpm, Rvm, Rz, Rtm and Rmax.
    Pv1IsoDC* g = Pv1IsoDC::masterModelUnits(nullptr, app, 101, nullptr, 102, counts);
    g->dataSource(cell);
    refresh(g);
    ASSERT_TRUE(g->dataValid());
    for (auto [m, k] : {std::pair{0, 4}, {1, 5}, {2, 6}, {3, 6}, {4, 7}}) {
      auto* r = static_cast<Num1DC*>(member(g, m));
      EXPECT_TRUE(agrees(r->valueAt(0), pc.want, pc.gwy, size_t(k))) << r->labelSTR() << ": " << r->valueAt(0);
    }
    release(g);
  }
  // Clean sinusoids: Rz from five and R3z from three separate peaks and valleys, as Gwyddion's Rz
  // of one sampling length with five and three peaks.
  ASSERT_EQ(ref.sinusoids.size(), 2u);
  for (const auto& pc : ref.sinusoids) {
    ReferenceProfile p(pc.z);
    cell->profiles = {&p.s};
    for (auto [cls, k] : {std::pair{"RzI1DC", 0}, {"R3zI1DC", 1}}) {
      auto* r = rt::class_named(cls)->perform(rt::sel<"masterModel:">, app).as<Num1DC>();
      r->dataSource(cell);
      r->process();
      EXPECT_TRUE(agrees(r->valueAt(0), pc.want, pc.gwy, size_t(k))) << cls << ": " << r->valueAt(0);
      r->free();
    }
  }
  cell->profiles.clear();
}

TEST_F(TextureGroups, ProfileMaterialRatioReportsTheFirstFailingProfileOnce) {
  const int32_t X = kNoData;
  ReferenceProfile good({1, 5, 3, 8, 2, 9}), empty({X, X, X}), other({4, 4, 6, 1});
  cell->profiles = {&good.s, &empty.s, &other.s};
  TpDC* g = TpDC::masterModelUnits(Tp1DC::staticClass(), app, 102, nullptr, nullptr);
  g->dataSource(cell);
  // A profile without a valid value has no values, silently.
  refresh(g);
  EXPECT_TRUE(g->dataValid());
  EXPECT_TRUE(app->libraryErrors.empty());
  EXPECT_EQ(userAbortFlag, 0);
  auto* height = static_cast<Num1DC*>(member(g, 6));  // "tp1 Height"
  EXPECT_FALSE(is_no_value(height->valueAt(0)));
  EXPECT_TRUE(is_no_value(height->valueAt(1)));
  EXPECT_FALSE(is_no_value(height->valueAt(2)));
  // No room for any profile's sorted copy: one report, of the first failure, whose index the
  // log names, and no values.
  std::string log;
  {
    CapturePrintf printed;
    CountingAllocator alloc;
    alloc.fail_after(0);
    refresh(g);
    log = printed.text();
  }
  EXPECT_NE(log.find("profile 0 of 3"), std::string::npos) << log;
  EXPECT_EQ(log.find("profile 2"), std::string::npos) << log;
  EXPECT_TRUE(g->dataValid());
  ASSERT_EQ(app->libraryErrors.size(), 1u);
  EXPECT_EQ(app->libraryErrors[0], ERR_NO_MEM);
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  height = static_cast<Num1DC*>(member(g, 6));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(is_no_value(height->valueAt(i))) << i;
  release(g);
  cell->profiles.clear();
}

}  // namespace

namespace {

// One line of a result or group as the golden listing has it: path, class, label, menu key and,
// for a numeric result, its internal unit, width, decimals and internal precision.
void list_results(std::string& out, DataCell* c, const std::string& prefix) {
  const std::string path = prefix + c->identSTR();
  out += path + '\t' + c->name() + '\t' + c->labelSTR() + '\t' + std::to_string(c->menuKey());
  if (c->isKindOf(NumDC::staticClass())) {
    auto* n = static_cast<NumDC*>(c);
    for (int32_t v : {n->internalUnits(), n->defaultWidth(), n->defaultPrec(), n->internalPrec()})
      out += '\t' + std::to_string(v);
  } else {
    out += "\t-\t-\t-\t-";
  }
  out += '\n';
  if (rt::OrdCltn* kids = c->children())
    for (uint32_t i = 0; i < kids->size(); ++i) list_results(out, static_cast<DataCell*>(kids->at(int(i))), path + '/');
}

}  // namespace

// Every texture result and group as its creators make it (heights in phase counts with the height
// converter, lateral figures in pixels), against the names, menu keys, units and precisions that
// saved files and result windows rely on.
TEST_F(TextureGroups, EveryResultAsSavedFilesAndWindowsKnowIt) {
  auto* interpolated = rt::make<BoolPC>();
  std::vector<DataCell*> cells;
  auto made = [&](const char* cls, int32_t units) {
    const rt::Class* k = rt::class_named(cls);
    rt::Value v = units < 0 ? k->perform(rt::sel<"masterModel:">, app)
                            : k->perform(rt::sel<"masterModel:internalUnits:unitsConverter:">, app, units, counts);
    cells.push_back(v.as<DataCell>());
  };
  for (const char* cls : {"RaDC", "RqDC", "RtDC", "WaDC", "WqDC", "WtDC", "RzIDC", "RzDDC", "R3zIDC", "SwHtDC",
                          "Ra1DC", "Rq1DC", "Rt1DC", "Wa1DC", "Wq1DC", "Wt1DC", "RzI1DC", "RzD1DC", "R3zI1DC",
                          "SwHt1DC"})
    made(cls, 102);
  made("Rsk1DC", -1);
  made("Rku1DC", -1);
  for (const char* cls : {"S1DC", "Sm1DC", "AutocovLenDC"}) made(cls, 101);
  cells.push_back(RzDC::masterModelHeight(nullptr, app, 102, counts));
  cells.push_back(RskuDC::masterModelNew(nullptr, app));
  cells.push_back(MatProbDC::masterModelUnits(nullptr, app, 102, counts));
  cells.push_back(BearRatioDC::masterModelUnits(nullptr, app, 102, counts, nullptr));
  cells.push_back(TpDC::masterModelUnits(nullptr, app, 102, counts, nullptr));
  cells.push_back(TpDC::masterModelUnits(Tp1DC::staticClass(), app, 102, counts, nullptr));
  cells.push_back(Pv1IsoDC::masterModelUnits(nullptr, app, 101, nullptr, 102, counts));
  cells.push_back(ProfLenDC::masterModelUnits(nullptr, app, 102, counts, 15, nullptr, interpolated));
  std::string listing = "path\tclass\tlabel\tkey\tunits\twidth\tprec\tinternal\n";
  for (DataCell* c : cells) {
    ASSERT_NE(c, nullptr);
    list_results(listing, c, "");
  }
  EXPECT_EQ(listing, golden_file("texture_results.tsv"));
  for (DataCell* c : cells) release(c);
  interpolated->free();
}

}  // namespace texture_groups_test
