// The probability and bearing-ratio groups publish their source's records: each value where the
// record keeps it, the two derived ones (Rmq in percent, the volumes in cubic metres) by their
// formulas, and no value wherever the record has none.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "analysis/kernels/material_probability.h"
#include "analysis/texture/statistics/material_ratio.h"
#include "app/app.h"
#include "model/startup/abort_check.h"
#include "cells/texture/material_ratio_results.h"
#include "results/numeric/num_dc.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"

namespace {

// A cell holding both records, counting the requests and invalidations it receives.
class RecordSource : public rt::Object {
  TS_OBJECT(RecordSource)
 public:
  bool sharable() const override { return true; }
  RecordSource* requestProbInfo() { return ++probRequests, this; }
  int32_t probInfoValid() const { return valid; }
  void* probInfoPtr() { return &prob; }
  RecordSource* probInfoInvalidate() { return ++invalidations, this; }
  RecordSource* requestAfcInfo() { return ++afcRequests, this; }
  int32_t afcInfoValid() const { return valid; }
  void* afcInfoPtr() { return &afc; }
  probInfo prob{};
  afcInfo afc{};
  int32_t valid = 1;
  int probRequests = 0, afcRequests = 0, invalidations = 0;
};

// Heights in metres: the converter passes values through.
class PlainMetres : public rt::Object {
  TS_OBJECT(PlainMetres)
 public:
  double convert(double v, int32_t, int32_t) { return v; }
};

}  // namespace

TS_CLASS(RecordSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestProbInfo", requestProbInfo),
         TS_OP("probInfoValid", probInfoValid), TS_OP("probInfoPtr", probInfoPtr),
         TS_OP("probInfoInvalidate", probInfoInvalidate), TS_OP("requestAfcInfo", requestAfcInfo),
         TS_OP("afcInfoValid", afcInfoValid), TS_OP("afcInfoPtr", afcInfoPtr));
TS_CLASS(PlainMetres, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));

namespace {

struct RecordGroups : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  App* app = rt::make<App>();
  RecordSource* source = rt::make<RecordSource>();
  PlainMetres* metres = rt::make<PlainMetres>();
  // An application built earlier in the process keeps its construction's abort flag up until a
  // user operation lowers it; the groups here process on request, as after one.
  RecordGroups() { userAbortFlag = 0; }
  ~RecordGroups() override {
    source->free();
    metres->free();
    app->free();
  }
  // Every member of the group as a window asks for it, in the children's order.
  static std::vector<double> members(DataCell* g) {
    g->dataStale(1);
    g->requestData();
    std::vector<double> out;
    for (uint32_t i = 0; i < g->children()->size(); ++i) {
      auto* n = static_cast<NumDC*>(g->children()->at(int(i)));
      n->dataStale(1);
      n->requestData();
      out.push_back(n->dataValid() ? n->number() : kNoValue);
    }
    return out;
  }
};

TEST_F(RecordGroups, ProbabilityRecordInPercentAndPlainValues) {
  auto* g = MatProbDC::masterModelUnits(nullptr, app, 15, metres);
  g->dataSource(source);
  EXPECT_STREQ(g->identSTR(), "D_MAT_PROBABILITY");
  EXPECT_STREQ(g->labelSTR(), "Mat Prob");
  source->prob = {{}, 12, 34, 0.25, 1.5, 0.5, -0.5, -1.5, 300, 100, -100, -300, 0, 0, 0, 0};
  const std::vector<double> want = {12, 34, 25, 1.5, 0.5, -0.5, -1.5, 300, 100, -100, -300};
  EXPECT_EQ(members(g), want);
  // A record whose fits failed: a valid group whose every member has no value.
  source->prob = {{}, HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL,
                  HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL, 0, 0, 0, 0};
  for (double v : members(g)) EXPECT_TRUE(is_no_value(v));
  EXPECT_EQ(g->dataValid(), 1);
  // Stale, the group has the source compute its record anew; only the flag is cleared otherwise.
  const int before = source->invalidations;
  g->dataStale(0);
  EXPECT_EQ(source->invalidations, before);
  g->dataStale(1);
  EXPECT_EQ(source->invalidations, before + 1);
  // A source without a valid record leaves the group invalid.
  source->valid = 0;
  for (double v : members(g)) EXPECT_TRUE(is_no_value(v));
  EXPECT_EQ(g->dataValid(), 0);
  g->freeChildren();
  g->free();
}

TEST_F(RecordGroups, BearingRatioRecordWithVolumesOverThePixelArea) {
  auto* g = BearRatioDC::masterModelUnits(nullptr, app, 15, metres, nullptr);
  g->dataSource(source);
  source->afc.rk = 1, source->afc.rk_midpoint = 2, source->afc.rpk = 3, source->afc.rpk_threshold = 4;
  source->afc.rvk = 5, source->afc.rvk_threshold = 6, source->afc.mr1 = 7, source->afc.mr2 = 8;
  source->afc.a1 = 9, source->afc.a2 = 10, source->afc.peak_volume = 1e6, source->afc.valley_volume = HUGE_VAL;
  // No lateral calibration: not valid, and the source is not asked.
  for (double v : members(g)) EXPECT_TRUE(is_no_value(v));
  EXPECT_EQ(source->afcRequests, 0);
  // Pixels of 2 micrometres: V1 = (2e-6)^2 x 1e6 m.
  app->lateralRes(2e-6);
  const std::vector<double> got = members(g);
  ASSERT_EQ(got.size(), 12u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(got[size_t(i)], i + 1);
  EXPECT_DOUBLE_EQ(got[10], 4e-6);
  EXPECT_TRUE(is_no_value(got[11]));
  // A1 and A2 are in no menu.
  std::string keys;
  for (uint32_t i = 0; i < g->children()->size(); ++i)
    keys += std::to_string(static_cast<DataCell*>(g->children()->at(int(i)))->menuKey());
  EXPECT_EQ(keys, "333333330033");
  // The volume converter the group made goes with it: once its results and the group are gone,
  // only the share held here is left.
  rt::Object* volumes = static_cast<NumDC*>(g->children()->at(10))->unitsConverter();
  ASSERT_NE(volumes, nullptr);
  EXPECT_EQ(volumes, static_cast<NumDC*>(g->children()->at(11))->unitsConverter());
  volumes->shared();
  g->freeChildren();
  g->free();
  EXPECT_EQ(volumes->shareCount(), 1u);
  volumes->free();
}

// Each member's units, converter, menu key and digits as the groups' tables give them: the two
// slopes (Rpq, Rvq) and the bearing-ratio heights in the factory's height unit with its converter,
// the percentages and limits plain, the areas in unit 107 with the area converter and in no menu,
// the volumes in cubic metres (65) with the group's own converter at 25 internal decimals.
TEST_F(RecordGroups, MembersCarryTheirUnitsAndDigits) {
  rt::Object* areas = rt::make<PlainMetres>();
  auto* prob = MatProbDC::masterModelUnits(nullptr, app, 15, metres);
  auto* bear = BearRatioDC::masterModelUnits(nullptr, app, 16, metres, areas);
  EXPECT_EQ(prob->menuKey(), 3);
  EXPECT_EQ(bear->menuKey(), 3);
  EXPECT_STREQ(bear->identSTR(), "D_BEAR_RATIO");
  EXPECT_STREQ(bear->labelSTR(), "Bearing Ratio");
  struct Member {
    const char* ident;
    int32_t units;
    rt::Object* converter;  // nullptr: none; &volume: the group's own
    int32_t menuKey, width, prec;
  };
  rt::Object* const own = reinterpret_cast<rt::Object*>(1);
  const Member probMembers[] = {
      {"D_MATPROB_RPQ", 15, metres, 3, 10, 2},     {"D_MATPROB_RVQ", 15, metres, 3, 10, 2},
      {"D_MATPROB_RMQ", 0, nullptr, 3, 6, 2},      {"D_MATPROB_STD_UPL", 0, nullptr, 3, 10, 2},
      {"D_MATPROB_STD_LPL", 0, nullptr, 3, 10, 2}, {"D_MATPROB_STD_UVL", 0, nullptr, 3, 10, 2},
      {"D_MATPROB_STD_LVL", 0, nullptr, 3, 10, 2}, {"D_MATPROB_HGT_UPL", 0, nullptr, 3, 10, 2},
      {"D_MATPROB_HGT_LPL", 0, nullptr, 3, 10, 2}, {"D_MATPROB_HGT_UVL", 0, nullptr, 3, 10, 2},
      {"D_MATPROB_HGT_LVL", 0, nullptr, 3, 10, 2}};
  const Member bearMembers[] = {
      {"D_RK", 16, metres, 3, 10, 2},  {"D_RK_MIDPOINT", 16, metres, 3, 10, 2}, {"D_RPK", 16, metres, 3, 10, 2},
      {"D_RPK_THRESHOLD", 16, metres, 3, 10, 2}, {"D_RVK", 16, metres, 3, 10, 2},
      {"D_RVK_THRESHOLD", 16, metres, 3, 10, 2}, {"D_MR1", 0, nullptr, 3, 10, 2}, {"D_MR2", 0, nullptr, 3, 10, 2},
      {"D_A1", 107, areas, 0, 10, 2}, {"D_A2", 107, areas, 0, 10, 2}, {"D_V1", 65, own, 3, 10, 2},
      {"D_V2", 65, own, 3, 10, 2}};
  auto check = [&](DataCell* g, const Member* members, size_t count) {
    ASSERT_EQ(g->children()->size(), count);
    for (size_t i = 0; i < count; ++i) {
      const Member& m = members[i];
      SCOPED_TRACE(m.ident);
      auto* n = static_cast<NumDC*>(g->children()->at(int(i)));
      EXPECT_STREQ(n->identSTR(), m.ident);
      EXPECT_EQ(n->internalUnits(), m.units);
      if (m.converter == own) {
        EXPECT_NE(n->unitsConverter(), nullptr);
        EXPECT_NE(n->unitsConverter(), metres);
        EXPECT_NE(n->unitsConverter(), areas);
        EXPECT_EQ(n->internalPrec(), 25);
      } else {
        EXPECT_EQ(n->unitsConverter(), m.converter);
      }
      EXPECT_EQ(n->menuKey(), m.menuKey);
      EXPECT_EQ(n->defaultWidth(), m.width);
      EXPECT_EQ(n->defaultPrec(), m.prec);
      EXPECT_EQ(n->dataSource(), g);
    }
  };
  check(prob, probMembers, std::size(probMembers));
  check(bear, bearMembers, std::size(bearMembers));
  for (DataCell* g : {static_cast<DataCell*>(prob), static_cast<DataCell*>(bear)}) {
    g->freeChildren();
    g->free();
  }
  areas->free();
}

}  // namespace
