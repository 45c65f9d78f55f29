// The material-ratio groups over a map with holes and over its rows as profiles, against numpy
// (tools/material_ratio_reference.py): levels at ratios, ratios at heights above the offsets and
// the reference, their differences and the mean between the upper and lower levels. Also their
// parameter checks, labels, attributes and the notices their parameters send.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "cells/texture/areal_material_ratio.h"
#include "core/record_alloc.h"
#include "core/result_records.h"
#include "model/startup/abort_check.h"
#include "results/numeric/num1_dc.h"
#include "results/unit_converters/height_cvtrs.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/counting_alloc.h"
#include "test_data.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// A map cell as the groups see it: its map, optionally its peak/valley record, its profiles and
// their records; it counts the updateAll notices a client receives.
class RatioSource : public DataCell {
  // The groups reach this cell through the operations registered below, so a method that is not
  // listed there cannot be called by name.
  TS_OBJECT(RatioSource)
 public:
  bool sharable() const override { return true; }
  // The data is filled in by the fixture, so the cell is valid at all times and a request for data
  // has nothing to do but return the cell.
  int32_t alwaysValid() const { return 1; }
  RatioSource* computed() { return this; }
  void* map() { return &map_; }
  void* profiles() { return &slices_; }
  void* profileRecords() { return &pvArray_; }
  // Counts the notice, then returns the cell as the operation's result.
  RatioSource* refresh() { return ++refreshes_, this; }
  datamat map_{};
  // Pointers into the fixture's slices; the cell does not own the profiles.
  std::vector<slice*> slices_;
  // Holds the records that pvArray_ points into. Growing this vector after pvArray_ is set would
  // leave that pointer dangling.
  std::vector<peakvalInfo> pvs_;
  counted_array<peakvalInfo> pvArray_{};
  int refreshes_ = 0;
};

// The same map cell also answering its peak/valley record.
class RatioSourceWithPv : public RatioSource {
  TS_OBJECT(RatioSourceWithPv)
 public:
  // Answers peakvalInfoPtr, which the base class does not register. The two classes thus cover a
  // source that supplies the record and one that does not.
  void* pv() { return &pv_; }
  peakvalInfo pv_{};
};

}  // namespace

#define TS_SOURCE_DESC "#SS@@@@**$*@@@@@c@@iiciidddii@@"
TS_CLASS(RatioSource, DataCell, TS_SOURCE_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", map),
         TS_OP("dataValid", alwaysValid), TS_OP("requestData", computed),
         TS_OP("sliceCltn", profiles), TS_OP("peakvalCltn", profileRecords), TS_OP("updateAll", refresh));
TS_CLASS(RatioSourceWithPv, RatioSource, TS_SOURCE_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("peakvalInfoPtr", pv));

namespace {

using Values = std::vector<double>;  // HUGE_VAL = no value

// Reads n words from the line, "none" standing for no value: "none 12.5" gives HUGE_VAL and 12.5.
// A line with too few words makes std::stod throw on the empty string rather than yield a short
// list.
Values parse_values(std::istringstream& in, int n) {
  Values v;
  for (int i = 0; i < n; ++i) {
    std::string t;
    in >> t;
    v.push_back(t == "none" ? HUGE_VAL : std::stod(t));
  }
  return v;
}

struct Reference {
  int w = 0, h = 0;
  std::vector<int32_t> map;
  std::vector<Values> cases;                   // 14 settings each
  std::vector<Values> area;                    // 13 results each
  // A row without a valid value has no entry here, and the profile test takes a missing key to
  // mean that no value is expected.
  std::map<std::pair<int, int>, Values> rows;  // (case, row) -> 13 results
};

// The file is read on the first call and shared by the tests after that. If it cannot be opened
// the reference stays empty, which the map test catches by asserting that there are cases.
const Reference& reference() {
  static Reference r = [] {
    Reference out;
    std::ifstream in(std::string(TS_TEST_DATA) + "/cells/material_ratio.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string kind;
      s >> kind;
      if (kind == "map") {
        s >> out.w >> out.h;
        out.map.resize(size_t(out.w * out.h));
        for (int32_t& v : out.map) s >> v;
      } else if (kind == "case") {
        int k;
        // The number is read only to step past it: cases and area results are stored in file
        // order, so the file must list both in the same order. Rows are different and are stored
        // under the numbers read.
        s >> k;
        out.cases.push_back(parse_values(s, 14));
      } else if (kind == "area") {
        int k;
        s >> k;
        out.area.push_back(parse_values(s, 13));
      } else if (kind == "row") {
        int k, i;
        s >> k >> i;
        out.rows[{k, i}] = parse_values(s, 13);
      }
    }
    return out;
  }();
  return r;
}

struct MaterialRatio : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  // Declared before source, whose initialiser needs it: members are initialised in the order of
  // their declaration.
  App* app = rt::make<App>();
  RatioSource* source = static_cast<RatioSource*>(DataCell::masterModelNew(RatioSource::staticClass(), app));
  std::vector<slice> slices;

  MaterialRatio() {
    // A test before this one may have left a measurement aborted: nothing would be computed.
    userAbortFlag = 0;
    const Reference& r = reference();
    windowInfo w{0, 0, int16_t(r.w), int16_t(r.h)};
    EXPECT_EQ(dm_resize_data(&source->map_, &w, 0), 0);
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) source->map_.matrix[y * r.w + x] = r.map[size_t(y * r.w + x)];
    // Each row a profile, with the peak, valley and mean of its valid values.
    slices.resize(size_t(r.h));
    for (int y = 0; y < r.h; ++y) {
      slice& s = slices[size_t(y)];
      s = {};
      EXPECT_EQ(dm_resize_slice(&s, r.w, 0), 0);
      peakvalInfo pv{};
      // The extremes start at the wrong ends, so the first valid value replaces both. A row of
      // holes keeps them, with a mean of 0 and no points.
      pv.peak = INT32_MIN;
      pv.valley = INT32_MAX;
      double sum = 0;
      int n = 0;
      for (int x = 0; x < r.w; ++x) {
        const int32_t v = r.map[size_t(y * r.w + x)];
        // Holes are stored in the profile like other points, so the group has to skip them itself;
        // only the record leaves them out.
        s.items[x] = {x, y, v};
        if (v >= kNoDataMin) continue;
        pv.peak = std::max(pv.peak, v), pv.valley = std::min(pv.valley, v), sum += v, ++n;
      }
      // The resize makes room for the points; the number in use is set by hand.
      s.count = r.w;
      // Guards against dividing by zero in a row that is all holes.
      pv.mean = n ? sum / n : 0;
      pv.npoints = n;
      source->slices_.push_back(&s);
      source->pvs_.push_back(pv);
    }
    // Set only after the last push_back, because a growing vector moves its records and would
    // leave this pointer behind.
    source->pvArray_ = {int32_t(r.h), int32_t(r.h), source->pvs_.data()};
  }
  ~MaterialRatio() override {
    // The map's data and the slices' points were allocated by the fixture through the dm_ calls,
    // so they are released here, while the source that holds the map still exists.
    dm_free_data(&source->map_);
    for (slice& s : slices) dm_free_slice(&s);
    source->free();
    app->free();
  }

  // Results are found by their position among the group's children, the same order as the thirteen
  // reference results.
  static NumDC* result_of(TpDC* g, int i) { return static_cast<NumDC*>(g->children()->at(i)); }
  static ParamCell* param(TpDC* g, int i) {
    return static_cast<ParamCell*>(g->getParamCellTree()->children()->at(i));
  }
  static ParamCell* attrib(TpDC* g, int i) {
    return static_cast<ParamCell*>(g->getAttribCellTree()->children()->at(i));
  }
  // The settings of a reference case into the parameter cells, in their order.
  static void set(TpDC* g, const Values& c) {
    // A case lists the reference first, but its cell sits among the others.
    static_cast<SelPC*>(param(g, TpDC::kReference))->selectionKey(int32_t(c[0]));
    for (int i = 0; i < TpDC::kCells; ++i)
      if (i != TpDC::kReference) {
        // Cells before the reference are therefore shifted by one and those after it are not: cell
        // 0 takes c[1], while cell 13 takes c[13].
        static_cast<NumPC*>(param(g, i))->number(c[size_t(i < TpDC::kReference ? i + 1 : i)]);
      }
  }
  // The thirteen results as a results window reads them.
  static Values members(TpDC* g) {
    g->requestData();
    Values out;
    for (int i = 0; i < kTpResults; ++i) {
      NumDC* n = result_of(g, i);
      // Marked stale so that it reads the group again; a result that still counted as current
      // could answer with the previous case's number.
      n->dataStale(1);
      n->requestData();
      // A result that is not valid becomes HUGE_VAL, the same mark that "none" gets in the
      // reference.
      out.push_back(n->dataValid() ? n->number() : HUGE_VAL);
    }
    return out;
  }
  // The tolerance is relative with a floor: 1e-9 for wanted values up to 1 in size, 2e-5 for
  // 20000. The size assertion leaves only this helper, so the calling test goes on after it fails.
  static void expect_values(const Values& got, const Values& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
      if (is_no_value(want[i]))
        EXPECT_TRUE(is_no_value(got[i])) << what << " result " << i << " = " << got[i];
      else
        EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << what << " result " << i;
    }
  }
};

TEST_F(MaterialRatio, MapResultsMatchNumpyForEveryReferenceAndOffset) {
  // A null class gives the group over the map; the profile tests pass Tp1DC instead.
  TpDC* g = TpDC::masterModelUnits(nullptr, app, 0, nullptr, nullptr);
  g->dataSource(source);
  const Reference& r = reference();
  // The loop looks up both lists with the same k, so they must be equally long.
  ASSERT_EQ(r.cases.size(), r.area.size());
  ASSERT_FALSE(r.cases.empty());
  // One group serves all cases, so each new set of parameters must also replace the results of the
  // case before.
  for (size_t k = 0; k < r.cases.size(); ++k) {
    set(g, r.cases[k]);
    g->requestData();
    EXPECT_EQ(g->dataValid(), 1) << "case " << k;
    expect_values(members(g), r.area[k], "case " + std::to_string(k));
  }
  // The attributes show the last run's settings.
  const Values& last = r.cases.back();
  // The case's positions are those used by set: the third height, a cell before the reference, is
  // at 3, and the lower ratio, after it, at 13.
  EXPECT_EQ(static_cast<SelPC*>(attrib(g, TpDC::kReference))->selectionKey(), int32_t(last[0]));
  EXPECT_DOUBLE_EQ(static_cast<NumPC*>(attrib(g, TpDC::kTp3Height))->number(), last[3]);
  EXPECT_DOUBLE_EQ(static_cast<NumPC*>(attrib(g, TpDC::kLowerPct))->number(), last[13]);
  g->freeChildren();
  g->free();
}

TEST_F(MaterialRatio, GivenPeakValleyRecordIsUsedAsItIs) {
  auto* withPv = static_cast<RatioSourceWithPv*>(DataCell::masterModelNew(RatioSourceWithPv::staticClass(), app));
  // Copies the structure only, so both sources now point to the same matrix.
  withPv->map_ = source->map_;
  // Made-up figures, not taken from the map, so the results show whether the group used this
  // record or worked out its own.
  withPv->pv_.peak = 100000, withPv->pv_.valley = -7, withPv->pv_.mean = 0.5;
  TpDC* g = TpDC::masterModelUnits(nullptr, app, 0, nullptr, nullptr);
  g->dataSource(withPv);
  Values c = reference().cases[0];
  c[0] = 0;  // peak: the heights are the levels less the given peak
  set(g, c);
  const Values got = members(g);
  const Values& plain = reference().area[0];  // zero reference: the levels themselves
  // A level of 250 becomes 250 - 100000 = -99750. The mean, result 12, moves by the whole peak
  // too, since both of its levels do.
  EXPECT_DOUBLE_EQ(got[6], plain[6] - 100000);
  EXPECT_DOUBLE_EQ(got[12], plain[12] - 100000);
  // Drops the borrowed matrix, which still belongs to source and is released by the fixture's
  // destructor.
  withPv->map_ = {};
  g->freeChildren();
  g->free();
  // The source outlives the group that reads from it.
  withPv->free();
}

TEST_F(MaterialRatio, ProfileResultsMatchNumpyRowByRow) {
  TpDC* g = TpDC::masterModelUnits(Tp1DC::staticClass(), app, 0, nullptr, nullptr);
  ASSERT_TRUE(g->isKindOf(Tp1DC::staticClass()));
  g->dataSource(source);
  EXPECT_STREQ(g->labelSTR(), "Tp");
  const Reference& r = reference();
  for (size_t k = 0; k < r.cases.size(); ++k) {
    set(g, r.cases[k]);
    g->requestData();
    ASSERT_EQ(g->dataValid(), 1);
    for (int i = 0; i < kTpResults; ++i) {
      auto* n = static_cast<Num1DC*>(result_of(g, i));
      ASSERT_TRUE(n->isKindOf(Num1DC::staticClass()));
      n->dataStale(1);
      n->requestData();
      // One value for each profile, including those made up of holes, so a row's number is also
      // its index.
      ASSERT_EQ(n->nValues(), r.h);
      for (int row = 0; row < r.h; ++row) {
        auto want = r.rows.find({int(k), row});
        const std::string what = "case " + std::to_string(k) + " row " + std::to_string(row);
        if (want == r.rows.end())  // a profile without a valid value
          EXPECT_TRUE(is_no_value(n->valueAt(row))) << what;
        else
          expect_values({n->valueAt(row)}, {want->second[size_t(i)]}, what + " result " + std::to_string(i));
      }
    }
  }
  // Without room for the arrays the application hears of it and the program goes on.
  {
    // Drops the arrays of the last case, so that the next run has to allocate them again and meets
    // the failure.
    g->clear();
    app->errorNum(0);
    CountingAllocator alloc;
    // Lets no allocation through, so the first one fails. The allocator lives in its own block,
    // which ends before the checks and the later runs that need memory.
    alloc.fail_after(0);
    g->dataStale(1);
    g->requestData();
  }
  EXPECT_EQ(app->errorNum(), 809);
  EXPECT_EQ(g->dataValid(), 0);
  // Lowered again, because a raised flag would stop the recomputation further down.
  userAbortFlag = 0;
  // clear frees the arrays.
  g->clear();
  EXPECT_EQ(static_cast<Tp1DC*>(g)->resultArray(0)->count, 0);
  EXPECT_EQ(static_cast<Tp1DC*>(g)->resultArray(0)->items, nullptr);
  // After a computed run, a source without profiles leaves every array empty and the group valid.
  g->dataStale(1);
  g->requestData();
  ASSERT_EQ(static_cast<Tp1DC*>(g)->resultArray(0)->count, r.h);
  // Keeps the count and the pointer, not the records themselves, which stay in pvs_.
  const counted_array<peakvalInfo> keep = source->pvArray_;
  // Only the count of records drops to zero; slices_ still lists the rows. The empty arrays
  // checked below show that this count alone is enough to leave nothing to compute.
  source->pvArray_.count = 0;
  g->dataStale(1);
  g->requestData();
  EXPECT_EQ(g->dataValid(), 1);
  for (int i = 0; i < kTpResults; ++i) EXPECT_EQ(static_cast<Tp1DC*>(g)->resultArray(i)->count, 0) << i;
  source->pvArray_ = keep;
  g->freeChildren();
  g->free();
}

TEST_F(MaterialRatio, CrossedSettingsAreRefusedWithTheirMessages) {
  for (bool profile : {false, true}) {
    TpDC* g = TpDC::masterModelUnits(profile ? Tp1DC::staticClass() : nullptr, app, 0, nullptr, nullptr);
    g->dataSource(source);
    auto number = [&](int cell, double v) { static_cast<NumPC*>(param(g, cell))->number(v); };
    // Clears the error and the flag first, so that both are known to come from this run. A refusal
    // must leave a message, a raised abort flag and a group without valid data.
    auto expect_refused = [&](int32_t message) {
      app->errorNum(0);
      userAbortFlag = 0;
      g->requestData();
      EXPECT_EQ(app->errorNum(), message) << profile;
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_EQ(g->dataValid(), 0);
    };
    number(TpDC::kLowerPct, 95);  // above the upper ratio, 90
    expect_refused(1149);
    // Back to an accepted ratio, so that the heights are the only crossed pair: lower 10 against
    // upper -5.
    number(TpDC::kLowerPct, 10);
    number(TpDC::kLowerHeight, 10);
    number(TpDC::kUpperHeight, -5);
    expect_refused(1148);
    // Equal heights are accepted.
    number(TpDC::kUpperHeight, 10);
    // The refusal before left its message and a raised flag; with the flag still up the accepted
    // run would not compute.
    app->errorNum(0);
    userAbortFlag = 0;
    g->requestData();
    EXPECT_EQ(app->errorNum(), 0) << profile;
    EXPECT_EQ(g->dataValid(), 1) << profile;
    // Equal ratios are accepted: no distance, the mean is that level.
    static_cast<NumPC*>(param(g, TpDC::kUpperHeight))->number(kNoValue);
    // With both ratios at 50 the two levels are one level L: the distance is L - L = 0 and the
    // mean (L + L) / 2 = L, which is why exact comparison works here.
    number(TpDC::kUpperPct, 50);
    number(TpDC::kLowerPct, 50);
    app->errorNum(0);
    userAbortFlag = 0;
    g->requestData();
    EXPECT_EQ(app->errorNum(), 0);
    EXPECT_EQ(g->dataValid(), 1);
    // Read for the map only: a profile group holds an array of values per result, not a single
    // number.
    if (!profile) {
      const Values got = members(g);
      EXPECT_EQ(got[11], 0);
      EXPECT_EQ(got[12], got[9]);
      EXPECT_EQ(got[9], got[10]);
    }
    userAbortFlag = 0;
    g->freeChildren();
    g->free();
  }
}

TEST_F(MaterialRatio, ParametersMakeItStaleAndTheReferenceTellsTheClient) {
  TpDC* g = TpDC::masterModelUnits(nullptr, app, 0, nullptr, nullptr);
  g->dataSource(source);
  // The source is both the data source and the client here, so its refreshes_ counts the notices
  // the group sends.
  g->perform(rt::sel<"client:">, source);
  g->requestData();
  ASSERT_EQ(g->dataValid(), 1);
  ASSERT_EQ(g->dataStale(), 0);
  // The ratio starts at 50, so 40 is a real change. It makes the group stale but sends the client
  // nothing.
  static_cast<NumPC*>(param(g, TpDC::kTp2Pct))->number(40);
  EXPECT_EQ(g->dataStale(), 1);
  EXPECT_EQ(source->refreshes_, 0);
  // Brings the group up to date, so that the staleness checked next can only come from the new
  // reference.
  g->requestData();
  EXPECT_EQ(g->dataStale(), 0);
  // From Zero, key 1, to Mean, key 3. Unlike the ratio, this also sends the client one updateAll.
  static_cast<SelPC*>(param(g, TpDC::kReference))->selectionKey(3);
  EXPECT_EQ(g->dataStale(), 1);
  EXPECT_EQ(source->refreshes_, 1);
  // An attribute is no parameter: it changes nothing.
  g->requestData();
  static_cast<NumPC*>(attrib(g, TpDC::kTp2Pct))->number(1);
  EXPECT_EQ(g->dataStale(), 0);
  g->freeChildren();
  g->free();
}

TEST_F(MaterialRatio, CellsAndLabelsInBothVocabularies) {
  auto* slope = rt::make<SlUnCvtr>();
  // One row for each pairing of map or profile with height or slope. The converter changes the
  // wording of results and parameters, but not the group's own label: that is the label passed in,
  // or the class's own when it is null, as "Tp" in the last row shows.
  struct Case {
    const rt::Class* cls;
    rt::Object* converter;
    const char* label;
    const char* group;
    const char* firstResult;
    const char* distance;
    const char* firstParam;
    const char* reference;
  } cases[] = {
      {nullptr, nullptr, nullptr, "Stp", "Stp1 (%)", "SHtp", "Stp1 Height:", "Stp Reference:"},
      {nullptr, slope, "Slope Stp", "Slope Stp", "Slope Stp1 (%)", "Slope SHtp", "Stp1 Slope:", "Slope Stp Reference:"},
      {Tp1DC::staticClass(), nullptr, nullptr, "Tp", "tp1 (%)", "Htp", "tp1 Height:", "tp Reference:"},
      {Tp1DC::staticClass(), slope, nullptr, "Tp", "Slope tp1 (%)", "Slope Htp", "tp1 Slope:", "Slope tp Reference:"},
  };
  for (const Case& c : cases) {
    TpDC* g = TpDC::masterModelUnits(c.cls, app, 85, c.converter, c.label);
    EXPECT_STREQ(g->identSTR(), "D_TP");
    EXPECT_STREQ(g->labelSTR(), c.group);
    EXPECT_STREQ(result_of(g, 0)->labelSTR(), c.firstResult);
    EXPECT_STREQ(result_of(g, 11)->labelSTR(), c.distance);
    EXPECT_STREQ(result_of(g, 12)->identSTR(), "D_MEAN_HTP");
    EXPECT_STREQ(g->getParamCellTree()->identSTR(), "P_TP");
    EXPECT_STREQ(g->getAttribCellTree()->identSTR(), "A_TP");
    EXPECT_STREQ(g->getParamCellTree()->labelSTR(), c.group);
    EXPECT_STREQ(param(g, 0)->labelSTR(), c.firstParam);
    EXPECT_STREQ(param(g, TpDC::kReference)->labelSTR(), c.reference);
    EXPECT_STREQ(param(g, TpDC::kReference)->identSTR(), "P_TP_REFERENCE");
    EXPECT_STREQ(attrib(g, TpDC::kReference)->identSTR(), "A_TP_REFERENCE");
    EXPECT_EQ(g->TpReferencePC(), param(g, TpDC::kReference));
    EXPECT_EQ(g->TpReferencePC()->selectionKey(), 1);
    // The reference's entries as the menu lists them: each label with the key its level is read by.
    const std::pair<int32_t, const char*> entries[] = {{1, "Zero"}, {0, "Peak"}, {2, "Valley"}, {3, "Mean"}};
    // Asserted so that the loop does not ask for entries that are not there.
    ASSERT_EQ(g->TpReferencePC()->size(), 4);
    for (int e = 0; e < 4; ++e) {
      EXPECT_EQ(g->TpReferencePC()->keyAt(e), entries[e].first) << e;
      EXPECT_STREQ(g->TpReferencePC()->labelAt(e), entries[e].second) << e;
    }
    // Thirteen numbers and the reference selection, mirrored in the attributes.
    EXPECT_EQ(g->getParamCellTree()->children()->size(), 14u);
    EXPECT_EQ(g->getAttribCellTree()->children()->size(), 14u);
    for (int i = 0; i < TpDC::kCells; ++i) EXPECT_EQ(attrib(g, i)->readOnly(), 1) << i;
    // Heights start with no value, ratios at 10, 50, 90, 90, 10, offsets at 0.
    EXPECT_TRUE(is_no_value(static_cast<NumPC*>(param(g, TpDC::kTp1Height))->number()));
    EXPECT_EQ(static_cast<NumPC*>(param(g, TpDC::kTp1Offset))->number(), 0);
    EXPECT_EQ(static_cast<NumPC*>(param(g, TpDC::kUpperPct))->number(), 90);
    // The same offset starts at 0 as a parameter but without a value as an attribute, since
    // attributes show the settings of a run and none has taken place yet.
    EXPECT_TRUE(is_no_value(static_cast<NumPC*>(attrib(g, TpDC::kTp1Offset))->number()));
    // Limits: ratios 1e-5 .. 100, offsets 0 .. 100; each ratio's starting value.
    const struct {
      int cell;
      double start, low, high;
    } limits[] = {{TpDC::kTp1Pct, 10, 1e-5, 100},   {TpDC::kTp2Pct, 50, 1e-5, 100},  {TpDC::kTp3Pct, 90, 1e-5, 100},
                  {TpDC::kUpperPct, 90, 1e-5, 100}, {TpDC::kLowerPct, 10, 1e-5, 100}, {TpDC::kTp1Offset, 0, 0, 100},
                  {TpDC::kTp2Offset, 0, 0, 100},    {TpDC::kTp3Offset, 0, 0, 100}};
    for (const auto& l : limits) {
      auto* n = static_cast<NumPC*>(param(g, l.cell));
      EXPECT_EQ(n->number(), l.start) << l.cell;
      EXPECT_EQ(n->minNumber(), l.low) << l.cell;
      EXPECT_EQ(n->maxNumber(), l.high) << l.cell;
    }
    g->freeChildren();
    g->free();
  }
  // Two of the cases share this converter, so it is freed only after the last group is gone.
  slope->free();
}

}  // namespace
