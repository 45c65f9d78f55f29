// Result groups and ready-made results: their children, the figures they compute from a map or a
// peak/valley record (checked against formulas worked out by hand), the process cell, the boolean
// and text results, and their archives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/record_alloc.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "results/numeric/bool_dc.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/limits_status_mgr.h"
#include "results/numeric/map_results.h"
#include "results/numeric/process_dc.h"
#include "results/numeric/result_groups.h"
#include "results/numeric/str_dc.h"
#include "results/stub_cells.h"
#include "results/unit_converters/un_cvtr.h"

namespace result_groups_test {

namespace {

// Owns a height map for the length of a test. Values are listed row by row, w to a row, and the
// list must hold w * h of them, since the copy loop follows the list and not the window.
struct Map {
  datamat m;
  explicit Map(int16_t w, int16_t h, std::initializer_list<int32_t> v) {
    dm_init_data(&m);
    m.window = {0, 0, w, h};
    // The ASSERT macros return from the function and cannot be used in a constructor, so a failed
    // allocation aborts the program.
    if (dm_alloc_data(&m)) std::abort();
    int i = 0;
    for (int32_t x : v) m.matrix[i++] = x;
  }
  ~Map() { dm_free_data(&m); }
};

// Holds the stub model for one test. It is declared first in a test so that it is destroyed last,
// after the maps that its plain pointers refer to.
struct Model {
  StubModel* model = rt::make<StubModel>();
  ~Model() { model->free(); }
};

// Turns the answer of a by-name constructor into a T. A wrong type or no object is recorded as a
// failure but does not stop the test, so the caller still has to check the pointer before relying
// on it.
template <class T>
T* made(rt::Value v) {
  T* t = v.template as<T>();
  EXPECT_NE(t, nullptr);
  return t;
}

// Marks a hole in the map literals below.
constexpr int32_t X = kNoData;

}  // namespace

TEST(PvDC, NineResultsFromThePeakValleyRecordAndPointsInSpec) {
  Model m;
  auto* ln = rt::make<LnUnCvtr>();
  auto* pv = made<PvDC>(rt::class_named("PvDC")->perform(
      rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">, m.model, 101,
      ln, 102, ln));
  ASSERT_NE(pv, nullptr);
  EXPECT_STREQ(pv->labelSTR(), "Peak/Valley");
  EXPECT_STREQ(pv->identSTR(), "D_PV_ATTR");
  ASSERT_EQ(pv->children()->size(), 9u);
  const char* idents[] = {"D_PV", "D_PEAK", "D_VALLEY", "D_MEAN", "D_PCT_IN_PV_SPEC",
                          "D_PEAK_LOC_X", "D_PEAK_LOC_Y", "D_VALLEY_LOC_X", "D_VALLEY_LOC_Y"};
  // Heights carry the height unit 102 and locations the lateral unit 101. The percentage has no
  // unit, hence the 0 in the middle.
  const int32_t units[] = {102, 102, 102, 102, 0, 101, 101, 101, 101};
  for (int i = 0; i < 9; ++i) {
    auto* c = static_cast<NumDC*>(pv->children()->at(i));
    EXPECT_STREQ(c->identSTR(), idents[i]);
    EXPECT_EQ(c->internalUnits(), units[i]) << idents[i];
    EXPECT_EQ(c->menuKey(), 3);
  }
  EXPECT_STREQ(pv->ptsInPvSpecNumDC()->labelSTR(), "Pts in PV Spec (%)");

  Map map(2, 2, {0, 1, 2, 3});
  // The record agrees with the map above: peak 3 at (1, 1), valley 0 at (0, 0), mean 1.5 over 4
  // points. The group takes these figures from the record; the map is needed for counting the
  // points in the band.
  peakvalInfo info{3, 3, 0, 1.5, 1, 1, 0, 0, 4};
  // The model keeps bare pointers, so map and info must live until the last process() below.
  m.model->map_ = &map.m;
  m.model->pv_ = &info;
  pv->dataSource(m.model);
  pv->process();
  EXPECT_TRUE(pv->dataValid());
  EXPECT_EQ(pv->pvNumDC()->number(), 3);
  EXPECT_EQ(pv->meanNumDC()->number(), 1.5);
  EXPECT_EQ(pv->peakLocXNumDC()->number(), 1);
  EXPECT_EQ(pv->valleyLocYNumDC()->number(), 0);
  EXPECT_EQ(pv->ptsInPvSpecNumDC()->number(), kNoValue);  // no PV limits
  // The band mean +- L/2 includes its edges: L = 1 puts 1 and 2 on them, L = 3 puts 0 and 3.
  struct Band {
    double limit, percent;
  } bands[] = {{1, 50}, {0.98, 0}, {3, 100}, {2.98, 50}};
  // With mean 1.5, L = 0.98 gives the band 1.01 .. 1.99, which holds none of 0, 1, 2, 3, and L =
  // 2.98 gives 0.01 .. 2.99, which holds two of the four. These near misses show that the edges
  // are compared without a loose tolerance.
  for (const Band& b : bands) {
    pv->pvNumDC()->limitsMgr()->hiLimit(b.limit);
    pv->process();
    EXPECT_DOUBLE_EQ(pv->ptsInPvSpecNumDC()->number(), b.percent) << b.limit;
  }
  pv->pvNumDC()->limitsMgr()->hiLimit(2);                // band 0.5 .. 2.5: values 1 and 2
  pv->process();
  EXPECT_DOUBLE_EQ(pv->ptsInPvSpecNumDC()->number(), 50);
  // A width of 4 would give the band -0.5 .. 3.5 and 100 percent, so the 50 below proves that the
  // limit of 2 is still the one in use.
  pv->pvNumDC()->limitsMgr()->nominalValue(0)->hiAllowance(4);  // the smaller width still counts
  pv->process();
  EXPECT_DOUBLE_EQ(pv->ptsInPvSpecNumDC()->number(), 50);

  // Only the count changes; the record still holds 3 and 1.5. The count alone decides whether the
  // figures are shown, and the old number must give way to kNoValue.
  info.npoints = 0;  // nothing measured
  pv->process();
  EXPECT_FALSE(pv->dataValid());
  EXPECT_EQ(pv->pvNumDC()->number(), kNoValue);
  pv->free();
  ln->free();
}

// The per-profile group answers the same constructor selector and child accessors as PvDC, but its
// children hold one value for each peak/valley record. Zero units and null converters are
// accepted.
TEST(Pv1DC, OneValuePerProfile) {
  Model m;
  auto* pv = made<Pv1DC>(rt::class_named("Pv1DC")->perform(
      rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">, m.model, 0,
      nullptr, 0, nullptr));
  ASSERT_NE(pv, nullptr);
  // The second record has no points. It keeps its place as kNoValue, so there are 2 values of
  // which 1 is valid, and index i still means profile i.
  peakvalInfo rows[2] = {{4, 3, -1, 0.5, 2, 0, 7, 0, 10}, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
  counted_array<peakvalInfo> a{2, 2, rows};
  m.model->pvs_ = &a;
  pv->dataSource(m.model);
  pv->process();
  auto* pvs = static_cast<Num1DC*>(pv->pvNumDC());
  // The accessor is typed for a single number, so the real class is confirmed before the
  // per-profile methods are used on the cast pointer.
  ASSERT_TRUE(pvs->is<Num1DC>());
  EXPECT_EQ(pvs->nValues(), 2);
  EXPECT_EQ(pvs->nValid(), 1);
  EXPECT_EQ(pvs->valueAt(0), 4);
  EXPECT_EQ(pvs->valueAt(1), kNoValue);
  EXPECT_EQ(static_cast<Num1DC*>(pv->valleyLocXNumDC())->valueAt(0), 7);
  pv->free();
}

// Runs single-figure results over one map with holes. About the mean of 2 the deviations are -1,
// -4, 1 and 4, so Ra falls from 12 / 4 = 3 to 10 / 4 = 2.5. The holes count neither in the sums
// nor in the divisor, which is 4 and not 6.
TEST(MapResults, FiguresOfTheValidValues) {
  Model m;
  // Valid values 1, -2, 3, 6 (mean 2) in a 3 x 2 map with two holes.
  Map map(3, 2, {1, X, -2, 3, 6, X});
  m.model->map_ = &map.m;
  struct Case {
    const char* cls;
    bool piston;
    double want;
  } const cases[] = {
      {"RmsDC", false, std::sqrt((1 + 4 + 9 + 36) / 4.0)},
      {"RmsDC", true, std::sqrt((1 + 16 + 1 + 16) / 4.0)},
      {"RaDC", false, (1 + 2 + 3 + 6) / 4.0},
      {"RaDC", true, (1 + 4 + 1 + 4) / 4.0},
      {"AvgHtDC", false, 2},
      {"NpDC", false, 4},
      {"DiamDC", false, 3},
  };
  for (const Case& c : cases) {
    auto* r = made<NumDC>(rt::class_named(c.cls)->perform(rt::sel<"masterModel:">, m.model));
    ASSERT_NE(r, nullptr) << c.cls;
    // Sent only to the piston rows, so the other rows also check that the mean is left in by
    // default.
    if (c.piston) r->perform(rt::sel<"removePiston:">, 1);
    r->dataSource(m.model);
    r->process();
    EXPECT_TRUE(r->dataValid()) << c.cls;
    EXPECT_NEAR(r->number(), c.want, 1e-12) << c.cls << (c.piston ? " piston" : "");
    r->free();
  }
  auto* rms = made<NumDC>(rt::class_named("RmsDC")->perform(rt::sel<"masterModel:">, m.model));
  EXPECT_STREQ(rms->labelSTR(), "rms");
  EXPECT_STREQ(rms->identSTR(), "D_RMS");
  // A map made of holes alone has no figure: the result turns invalid and shows kNoValue instead
  // of 0.
  Map empty(2, 1, {X, X});
  m.model->map_ = &empty.m;
  rms->dataSource(m.model);
  rms->process();
  EXPECT_FALSE(rms->dataValid());
  EXPECT_EQ(rms->number(), kNoValue);
  rms->free();
}

TEST(SizeDC, ExtentAndMeanSpansOfTheValidValues) {
  Model m;
  // Rows hold spans of 2 and 3 points; columns of 1, 2 and 2 points.
  Map map(4, 2, {X, 5, 5, X, 5, 5, 5, X});
  m.model->map_ = &map.m;
  auto* s = made<SizeDC>(rt::class_named("SizeDC")->perform(rt::sel<"masterModel:internalUnits:unitsConverter:">,
                                                            m.model, 101, nullptr));
  ASSERT_NE(s, nullptr);
  s->dataSource(m.model);
  s->process();
  // The last column holds only holes, so the extent is 3 although the map is 4 wide.
  EXPECT_EQ(s->sizeXNumDC()->number(), 3);
  EXPECT_EQ(s->sizeYNumDC()->number(), 2);
  EXPECT_DOUBLE_EQ(s->meanSizeXNumDC()->number(), 2.5);
  // The column spans 1, 2 and 2 are averaged over the three columns that have points; the empty
  // fourth column is not in the divisor.
  EXPECT_DOUBLE_EQ(s->meanSizeYNumDC()->number(), 5.0 / 3);
  s->free();
}

// The process cell gets the results and the limits status through the model, so both must be in
// place there before anything is stored.
TEST(ProcessDC, StoresUndoesAndClearsEveryResultOfTheApplication) {
  Model m;
  auto* status = rt::make<LimitsStatusMgr>();
  auto* results = rt::make<rt::OrdCltn>();
  NumDC* a = NumDC::masterModelOptions(NumDC::staticClass(), m.model, 6);
  NumDC* b = NumDC::masterModelOptions(NumDC::staticClass(), m.model, 6);
  results->add(a)->add(b)->add(status);  // a member that stores nothing is passed over
  m.model->results_ = results;
  m.model->status_ = status;
  auto* p = made<ProcessDC>(rt::class_named("ProcessDC")->perform(rt::sel<"masterModel:">, m.model));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->identSTR(), "D_PROCESS");
  a->limitsMgr()->hiLimit(1);
  a->number(2);
  b->number(0.5);
  // The overall state must be brought up to date before accumulate(), because it is stored with
  // each value. Here a = 2 is over its limit of 1, while b has no limit of its own.
  status->checkLimits(results);
  p->accumulate();
  a->number(0.25);
  status->checkLimits(results);
  p->accumulate();
  EXPECT_EQ(a->nSaved(), 2);
  // Element 0 belongs to the first store. Bit 1 is the result's own failure and bit 2 the overall
  // one, so a has 1 + 2 = 3. The second store, with a = 0.25, does not alter it.
  EXPECT_EQ(static_cast<const uint8_t*>(a->flagsArray())[0], 3);  // own and overall failure
  EXPECT_EQ(static_cast<const uint8_t*>(b->flagsArray())[0], 2);  // the overall failure only
  // Undo reaches the whole list: b drops from 2 stored values to 1 though only the process cell
  // was told.
  p->restoreLast();
  EXPECT_EQ(b->nSaved(), 1);
  p->windowSize(1);
  p->autoStore(2);
  // The setting comes back as the number given and is not reduced to 0 or 1.
  EXPECT_EQ(p->autoStore(), 2);
  p->clearMemory();
  EXPECT_EQ(a->nSaved(), 0);
  p->free();
  a->free();
  b->free();
  results->free();
  status->free();
}

TEST(SimpleResults, BooleanAndTextResults) {
  Model m;
  auto* flag = made<BoolDC>(rt::class_named("BoolDC")->perform(rt::sel<"masterModel:">, m.model));
  auto* text = made<StrDC>(rt::class_named("StrDC")->perform(rt::sel<"masterModel:">, m.model));
  ASSERT_TRUE(flag && text);
  EXPECT_FALSE(flag->dataValid());
  flag->state(1);
  // Setting the same state twice must leave it at 1; the setter is not a toggle.
  flag->state(1);
  EXPECT_TRUE(flag->dataValid());
  EXPECT_EQ(flag->state(), 1);
  EXPECT_EQ(flag->readOnly(), 1);

  std::string longer(100, 'x');
  m.model->text_ = longer.c_str();
  // The selector names the operation that the text result calls on its source to fetch the string.
  text->dataSource(m.model)->dataSelector(rt::sel<"textValue">);
  text->process();
  // Text from the source is cut to 80 characters, whereas the same 100 characters entered through
  // valueDescr are refused further down.
  EXPECT_EQ(std::string(text->string()), std::string(80, 'x'));
  // A null answer means the entry was accepted. The surrounding quotes are dropped before the text
  // is stored.
  EXPECT_EQ(text->valueDescr("\"part 7\""), nullptr);
  EXPECT_STREQ(text->string(), "part 7");
  // A refused entry answers with a message that the caller has to free, and the earlier text stays
  // as it was.
  rt::CharString* msg = text->valueDescr(longer.c_str());
  ASSERT_NE(msg, nullptr);
  msg->free();
  EXPECT_STREQ(text->string(), "part 7");

  auto* root = rt::make<rt::OrdCltn>();
  root->add(flag)->add(text);
  rt::ReadResult rr = rt::archive_read_bytes(rt::archive_text(root), "results.app");
  ASSERT_EQ(rr.error, "");
  auto* list = static_cast<rt::OrdCltn*>(rr.root);
  EXPECT_EQ(static_cast<BoolDC*>(list->at(0))->state(), 1);
  EXPECT_STREQ(static_cast<StrDC*>(list->at(1))->string(), "part 7");
  // The objects read back are separate from flag and text, so they are freed here, before the list
  // that holds them.
  for (uint32_t i = 0; i < list->size(); ++i) list->at(i)->free();
  list->free();
  root->free();
  flag->free();
  text->free();
}

// The menu is asked for twice, before and after a child is added, because the group builds it from
// its members.
TEST(MnuDC, AGroupMenuListsItsMembers) {
  Model m;
  auto* g = made<ProcStatsDC>(rt::class_named("ProcStatsDC")->perform(rt::sel<"masterModel:">, m.model));
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->labelSTR(), "Process Stats");
  EXPECT_EQ(g->viewMode(), 2);
  g->process();
  EXPECT_TRUE(g->dataValid());
  rt::Object* plain = g->menuWithSelectorReceiver(rt::sel<"show:">, m.model);
  ASSERT_NE(plain, nullptr);
  plain->free();
  auto* rms = made<NumDC>(rt::class_named("RmsDC")->perform(rt::sel<"masterModel:">, m.model));
  // From here on the group looks after rms: the test frees only g at the end.
  g->addChild(rms);
  rt::Object* entry = g->menuWithSelectorReceiver(rt::sel<"show:">, m.model);
  ASSERT_NE(entry, nullptr);
  // The entry stands for the whole group, so its data object is g and not the child just added.
  EXPECT_EQ(entry->perform(rt::sel<"dataObject">).obj(), g);
  entry->free();
  g->free();
}

}  // namespace result_groups_test
