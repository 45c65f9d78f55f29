// The clip manager: its cells and menus, the levels of every mode and reference worked out by hand
// on a map of the heights 2, 4, ... 200 counts (1 nm each), the messages of its checks, clipping
// about a fitted surface, and a failing clip that leaves the map alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cells/managers/clip_mgr.h"
#include "cells/stub_source.h"
#include "core/record_alloc.h"
#include "model/cells/data_set.h"
#include "runtime/class.h"
#include "results/numeric/num_dc.h"
#include "units/no_value.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace clip_mgr_test {

namespace {

using namespace clip_mgr;

struct Map {
  datamat m;
  Map(int16_t w, int16_t h, const std::vector<int32_t>& v) {
    dm_init_data(&m);
    m.window = {0, 0, w, h};
    if (dm_alloc_data(&m)) std::abort();
    for (size_t i = 0; i < v.size(); ++i) m.matrix[i] = v[i];
  }
  ~Map() { dm_free_data(&m); }
  int valid() const {
    int n = 0;
    for (int i = 0; i < m.window.width * m.window.height; ++i) n += m.matrix[i] < kNoDataMin;
    return n;
  }
  std::vector<int32_t> values() const { return {m.matrix, m.matrix + m.window.width * m.window.height}; }
};

constexpr int32_t kAnyMessage = -2;

std::vector<int32_t> ramp() {
  std::vector<int32_t> v(100);
  for (int i = 0; i < 100; ++i) v[size_t(i)] = 2 * i + 2;
  return v;
}

struct Clip : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  StubModel* model = rt::make<StubModel>();
  StubHeightConverter* converter = rt::make<StubHeightConverter>();
  DataSet* client = rt::make<DataSet>();
  // Made by name, as the test-surface map makes it.
  ClipMgr* clip = ClipMgr::staticClass()
                      ->perform(rt::sel<"masterModel:heightUnCvtr:client:options:">, static_cast<rt::Object*>(model),
                                static_cast<rt::Object*>(converter), static_cast<rt::Object*>(client), int64_t{0})
                      .as<ClipMgr>();
  Clip() { clip->addParamsShared()->addAttribsShared()->addResultsShared(); }
  ~Clip() override {
    clip->free();
    client->freeChildren();
    client->free();
    converter->free();
    model->free();
  }
  NumPC* num(int i) { return static_cast<NumPC*>(clip->param(i)); }
  SelPC* sel(int i) { return static_cast<SelPC*>(clip->param(i)); }
  // Parameters: 0 high, 1 high pct, 2 high mode, 3 high ref, 4 low, 5 low pct, 6 low mode, 7 low
  // ref, 8 location, 9 surface fit.
  void high(int mode, double pct, int ref, double fixed = kNoValue) {
    sel(2)->selectionKey(mode);
    num(1)->number(pct);
    sel(3)->selectionKey(ref);
    num(0)->number(fixed);
  }
  void low(int mode, double pct, int ref, double fixed = kNoValue) {
    sel(6)->selectionKey(mode);
    num(5)->number(pct);
    sel(7)->selectionKey(ref);
    num(4)->number(fixed);
  }
};

}  // namespace

TEST_F(Clip, CellsAndMenus) {
  ASSERT_NE(client->parameters(), nullptr);
  auto* menu = static_cast<ParamCell*>(client->parameters()->at(0));
  EXPECT_STREQ(menu->identSTR(), "P_CLIP");
  EXPECT_EQ(menu->children()->size(), 10u);
  EXPECT_STREQ(static_cast<ParamCell*>(menu->children()->at(9))->labelSTR(), "Clip Surface Fit:");
  EXPECT_EQ(sel(3)->selectionKey(), kRefZero);
  EXPECT_EQ(sel(3)->keyAt(0), 1);
  EXPECT_EQ(sel(8)->selectionKey(), 1);
  EXPECT_STREQ(clip->attrib(5)->identSTR(), "A_LOW_ZCLIP_PERC");
  auto* group = static_cast<DataCell*>(client->children()->at(0));
  EXPECT_STREQ(group->identSTR(), "D_CLIP");
  EXPECT_EQ(group->children()->size(), 3u);
  EXPECT_EQ(clip->clipEnabled(), 0);
}

TEST_F(Clip, LevelsOfEachModeAndReference) {
  struct Row {
    const char* what;
    int highMode;
    double highPct;
    int highRef;
    double highFixed;
    int lowMode;
    double lowPct;
    int lowRef;
    double lowFixed;
    int32_t answer;
    int kept;  // valid points left of 100
    double lowHeight, highHeight, dataHeight;
  } const rows[] = {
      {"nothing set", 0, kNoValue, 1, kNoValue, 0, kNoValue, 1, kNoValue, 0, 100, kNoValue, kNoValue, kNoValue},
      {"low 50 % of the peak from zero", 0, kNoValue, 1, kNoValue, 1, 50, 1, kNoValue, 0, 51, 100, kNoValue, 150},
      {"fixed high 150 nm", 0, kNoValue, 1, 150e-9, 0, kNoValue, 1, kNoValue, 0, 75, kNoValue, 150, 76},
      {"fixed levels that cut nothing", 0, kNoValue, 1, 300e-9, 0, kNoValue, 1, -1e-9, 0, 100, kNoValue, kNoValue,
       kNoValue},
      {"high 10 % of the PV below the peak", 3, -10, 0, kNoValue, 0, kNoValue, 1, kNoValue, 0, 90, kNoValue, 180, 91},
      {"low at the mean", 0, kNoValue, 1, kNoValue, 4, 0, 3, kNoValue, 0, 50, 101, kNoValue, 151},
      {"highest 10 % of the points", 5, 10, 0, kNoValue, 0, kNoValue, 1, kNoValue, 0, 90, kNoValue, 180, 91},
      {"lowest 10 % kept", 5, 10, 2, kNoValue, 0, kNoValue, 1, kNoValue, 0, 10, kNoValue, 20, 11},
      {"points with the mean as reference", 5, 10, 3, kNoValue, 0, kNoValue, 1, kNoValue, 579, 100, kNoValue, kNoValue, kNoValue},
      {"low points with the mean as reference", 0, kNoValue, 1, kNoValue, 5, 10, 3, kNoValue, 714, 100, kNoValue, kNoValue, kNoValue},
      {"all the points", 5, 100, 0, kNoValue, 0, kNoValue, 1, kNoValue, 580, 100, kNoValue, kNoValue, kNoValue},
      {"no points", 0, kNoValue, 1, kNoValue, 5, 0, 0, kNoValue, 715, 100, kNoValue, kNoValue, kNoValue},
      {"high below low", 0, kNoValue, 1, 50e-9, 0, kNoValue, 1, 60e-9, 578, 100, kNoValue, kNoValue, kNoValue},
      // Everything clipped: no mean is left (a library error's message), and the map stays as it was.
      {"nothing left", 0, kNoValue, 1, kNoValue, 0, kNoValue, 1, 1e-6, kAnyMessage, 100, kNoValue, kNoValue, kNoValue},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Map m(10, 10, ramp());
    high(r.highMode, r.highPct, r.highRef, r.highFixed);
    low(r.lowMode, r.lowPct, r.lowRef, r.lowFixed);
    const int32_t answer = clip->clipDataMat(&m.m, nullptr, 2, kNoValue);
    if (r.answer == kAnyMessage)
      EXPECT_GT(answer, 0);
    else
      EXPECT_EQ(answer, r.answer);
    EXPECT_EQ(m.valid(), r.kept);
    if (answer) {
      EXPECT_EQ(m.values(), ramp());
      continue;
    }
    EXPECT_EQ(clip->lowClipHeight(), r.lowHeight);
    EXPECT_EQ(clip->highClipHeight(), r.highHeight);
    EXPECT_EQ(clip->clipDataHeight(), r.dataHeight);
  }
}

TEST_F(Clip, StagesAttributesAndStaleness) {
  Map m(10, 10, ramp());
  high(0, kNoValue, 1, 150e-9);
  sel(8)->selectionKey(0);
  EXPECT_EQ(client->dataStale(), 1);
  EXPECT_EQ(clip->clipDataMat(&m.m, nullptr, 1, kNoValue), 0);
  EXPECT_EQ(m.valid(), 100);  // not this stage
  EXPECT_EQ(clip->clipDataMat(&m.m, nullptr, 0, kNoValue), 0);
  EXPECT_EQ(m.valid(), 75);
  clip->setClipAttrCells();
  EXPECT_DOUBLE_EQ(static_cast<NumPC*>(clip->attrib(0))->number(), 150e-9);
  EXPECT_EQ(static_cast<SelPC*>(clip->attrib(8))->selectionKey(), 0);
  EXPECT_EQ(static_cast<SelPC*>(clip->attrib(9))->selectionKey(), 0);
  auto* result = static_cast<NumDC*>(client->children()->at(0)->perform(rt::sel<"children">).as<rt::OrdCltn>()->at(2));
  EXPECT_STREQ(result->identSTR(), "D_HI_CLIP_HGT");
}

// About a fitted plane only the point that stands out goes; the others keep their heights, and
// the reported heights carry the map's mean.
TEST_F(Clip, AboutAFittedSurface) {
  std::vector<int32_t> v(100);
  for (int i = 0; i < 100; ++i) v[size_t(i)] = 1000 + 40 * (i % 10) + 30 * (i / 10);
  v[55] += 500;
  Map m(10, 10, v);
  sel(9)->selectionKey(3);
  high(0, kNoValue, 1, 200e-9);
  ASSERT_EQ(clip->clipDataMat(&m.m, nullptr, 2, kNoValue), 0);
  EXPECT_EQ(m.valid(), 99);
  EXPECT_EQ(m.m.matrix[55], kNoData);
  EXPECT_EQ(m.m.matrix[12], v[12]);
  double mean = 0;
  for (int32_t x : v) mean += x;
  mean /= 100;
  EXPECT_DOUBLE_EQ(clip->highClipHeight(), 200 + mean);
}

// The operations its clients and scripts reach by name; the records pass as addresses. Filling a
// record checks nothing (the clip's own checks answer when it is applied), and the manager's own
// shares of its cells are given up on request.
TEST_F(Clip, TheOperationsAreAnsweredByName) {
  for (const char* name :
       {"clipLocationPC", "getParamsCellCltn", "getAttribsCellCltn", "getResultsCellCltn", "getActuatorsCellCltn",
        "getParamsCellCltnShared", "getAttribsCellCltnShared", "getResultsCellCltnShared",
        "getActuatorsCellCltnShared", "addParams", "addAttribs", "addResults", "addActuators", "shareParams",
        "shareAttribs", "shareResults", "shareActuators", "addParamsShared", "addAttribsShared", "addResultsShared",
        "addActuatorsShared", "clipDataMat:window:cliProcState:avgHgt:", "clipDataMat:window:avgHgt:",
        "setClipParmsUsingDataMat:window:avgHgt:clipParms:", "applyClipToDataMat:clipParms:",
        "verifyClipSettings:", "getClipParmsPtr", "setClipAttrCells", "clipEnabled", "reset", "clear",
        "freeParams", "freeAttribs", "freeResults", "freeActuators", "createActuators", "createParams",
        "createAttributes", "createResults"}) {
    EXPECT_TRUE(clip->respondsTo(rt::intern(name))) << name;
  }
  EXPECT_TRUE(clip->perform(rt::sel<"getActuatorsCellCltn">).isNil());
  EXPECT_TRUE(clip->perform(rt::sel<"getActuatorsCellCltnShared">).isNil());

  high(kPctPoints, 10, kRefMean);
  clipSettings record{};
  EXPECT_EQ(clip->perform(rt::sel<"setClipParmsUsingDataMat:window:avgHgt:clipParms:">, nullptr, nullptr, 7.0,
                          rt::Value::record(&record, 0))
                .integer(),
            0);
  EXPECT_EQ(record.valid, 1);
  EXPECT_EQ(record.highMode, kPctPoints);
  EXPECT_EQ(record.highRef, kRefMean);
  EXPECT_EQ(record.avgHgt, 7.0);
  EXPECT_EQ(clip->perform(rt::sel<"verifyClipSettings:">, rt::Value::record(&record, 0)).integer(), 0);
  Map m(10, 10, ramp());
  EXPECT_EQ(clip->perform(rt::sel<"applyClipToDataMat:clipParms:">, rt::Value::record(&m.m, 0),
                          rt::Value::record(&record, 0))
                .integer(),
            kMsgHighRef);
  high(clip_mgr::kFixed, kNoValue, kRefZero, 150e-9);
  EXPECT_EQ(clip->perform(rt::sel<"clipDataMat:window:avgHgt:">, rt::Value::record(&m.m, 0), nullptr, kNoValue)
                .integer(),
            0);
  EXPECT_EQ(m.valid(), 75);
  EXPECT_EQ(clip->perform(rt::sel<"getClipParmsPtr">).ptr(), static_cast<void*>(clip->getClipParmsPtr()));
  EXPECT_EQ(clip->getClipParmsPtr()->highApplied, 1);

  // The client and the manager each hold a share of a cell; the manager gives its own up once.
  ParamCell* cell = clip->param(0);
  ParamCell* attribute = clip->attrib(0);
  const auto shares = cell->shareCount();
  const auto attributeShares = attribute->shareCount();
  ASSERT_GT(shares, 1u);
  clip->perform(rt::sel<"freeParams">);
  clip->perform(rt::sel<"freeAttribs">);
  EXPECT_EQ(cell->shareCount(), shares - 1);
  EXPECT_EQ(attribute->shareCount(), attributeShares - 1);
  clip->shareParams()->shareAttribs();
}

}  // namespace clip_mgr_test
