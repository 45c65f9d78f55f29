// Number items: the configuration made for a parameter or a result, what it passes on to its view,
// and the result's managers that it shares while engaged and keeps as copies while not; value
// texts against Python's % formatting, the judgement against limits, the layouts' placements, the
// layout menu and the report texts of the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "results/stub_cells.h"
#include "results/unit_converters/unit_families.h"
#include "support/heard_aspects.h"
#include "support/rt_errors.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/modal_script.h"
#include "platform/win/win_types.h"
#include "views/number/num_text.h"
#include "views/number/num_vw.h"
#include "views/number/num_vw_cfg.h"
#include "views/params/ndx_air_pc.h"
#include "views/params/num_pc.h"
#include "model/cells/config.h"
#include "results/unit_converters/height_cvtrs.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/number/u_num_vw.h"
#include "views/number/u_num_vw_cfg.h"
#include "views/panel_button_vw_cfg.h"
#include "views/unit_scene.h"
#include "runtime/archive/ascii_filer.h"

// A linear mapping of a result: scale 2, offset 1 (the result's unit), adjustable and active.
class StubMapping : public rt::Object {
  // Test double for the mapping that the adjustment menu reads. TheMenuOfAUnitAwareItem and
  // TheMenuOfAnAdjustableResultAndItsSubmenus hand a new one to a result's mappingMgr and keep no
  // pointer to it, so they do not free it themselves.
  TS_OBJECT(StubMapping)
 public:
  bool sharable() const override { return true; }
  int32_t isActive() const { return 1; }
  int32_t isAdjustable() const { return 1; }
  // The two numbers come back as menu text: a plain item prints "Scale: 2.00" and "Offset: 1.00"
  // with the usual padding. A unit-aware item showing millimetres also prints the scale as 2, but
  // its offset is dblOffsetInUnits(19), printed as 0.0010. A change here must be carried into both
  // menu tests.
  double dblScale() const { return 2; }
  double dblOffset() const { return 1; }
  // The offset of 1 um in a length item's millimetres; any other unit does not convert here.
  double dblOffsetInUnits(int32_t units) const { return units == 19 ? 0.001 : kNoValue; }
};
// Each method is registered under its selector text, and a selector that takes an argument ends in
// a colon, as in dblOffsetInUnits: against dblScale. The C++ method name beside it has no colon.
TS_CLASS(StubMapping, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("isActive", isActive),
         TS_OP("isAdjustable", isAdjustable), TS_OP("dblScale", dblScale), TS_OP("dblOffset", dblOffset),
         TS_OP("dblOffsetInUnits:", dblOffsetInUnits));

// A result that answers the counts, the statistics and the four managers a number item reads,
// and records what the item asks of it.
class CountsResult : public rt::Object {
  TS_OBJECT(CountsResult)
 public:
  // The two counts differ on purpose, so a configuration that reads the wrong one is caught: mode
  // 1 must answer 6 and modes 2 and 3 must answer 4. stale keeps the last flag it was given, while
  // limitChecks counts calls, so a second judgement for one change would show as 2.
  int32_t saved = 4, values = 6, stale = 0, limitChecks = 0;
  // Just the addresses of these two integers matter. statDescrs() is compared by pointer to learn
  // which block of statistics the view mode chose, and the contents are not read here.
  int memStats = 0, valStats = 0;
  // The slot order is fixed by the four accessors below: 0 limits, 1 Q-DAS data, 2 mapping, 3
  // normalization. The table of changes in ModesAspectsAndManagerChanges indexes this array by the
  // same numbers. The result does not free what it holds here; that test makes the managers and
  // frees them.
  rt::Object* managers[4] = {};
  int32_t nSaved() const { return saved; }
  int32_t nValues() const { return values; }
  void* multiMemStats() { return &memStats; }
  void* multiValStats() { return &valStats; }
  CountsResult* dataStale(int32_t v) {
    stale = v;
    return this;
  }
  CountsResult* checkLimits() {
    ++limitChecks;
    return this;
  }
  rt::Object* limitsMgr() { return managers[0]; }
  rt::Object* qDasRsltDataMgr() { return managers[1]; }
  rt::Object* mappingMgr() { return managers[2]; }
  rt::Object* normalizationMgr() { return managers[3]; }
};
TS_CLASS(CountsResult, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("nSaved", nSaved),
         TS_OP("nValues", nValues), TS_OP("multiMemStats", multiMemStats), TS_OP("multiValStats", multiValStats),
         TS_OP("dataStale:", dataStale), TS_OP("checkLimits", checkLimits), TS_OP("limitsMgr", limitsMgr),
         TS_OP("qDasRsltDataMgr", qDasRsltDataMgr), TS_OP("mappingMgr", mappingMgr),
         TS_OP("normalizationMgr", normalizationMgr));

// One class serves in all four manager slots and has no operations of its own. When a change of
// two such managers leads to different reactions, the difference must come from the accessor that
// supplied the manager, since the class tells nothing.
class SharedManagerStub : public rt::Object {
  TS_OBJECT(SharedManagerStub)
 public:
  bool sharable() const override { return true; }
};
TS_CLASS(SharedManagerStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace number_item_test {
namespace {

// Makes a configuration with no master configuration behind it, which is enough for items without
// units; the unit-aware tests pass the master of their UnitScene instead. The caller frees the
// result.
NumVwCfg* config_for(rt::Object* cell) {
  return static_cast<NumVwCfg*>(Config::createInterfaceFor(NumVwCfg::staticClass(), cell, nullptr));
}

// A parameter has none of the four managers, so each accessor must answer null instead of failing.
// The width of 12 and precision of 4 are taken from the cell's own defaults, set just before the
// configuration is made.
TEST(NumVwCfg, MadeForAParameter) {
  auto* cell = rt::make<NumPC>();
  cell->labelSTR("Gain:");
  cell->defaultWidth(12)->defaultPrec(4);
  NumVwCfg* cfg = config_for(cell);
  EXPECT_STREQ(cfg->labelSTR(), "Gain:");
  EXPECT_EQ(cfg->limitsMgr(), nullptr);
  EXPECT_EQ(cfg->qDasRsltDataMgr(), nullptr);
  EXPECT_EQ(cfg->mappingMgr(), nullptr);
  EXPECT_EQ(cfg->normalizationMgr(), nullptr);
  EXPECT_EQ(cfg->numWidth(), 12);
  EXPECT_EQ(cfg->numPrec(), 4);
  EXPECT_EQ(cfg->fmtType(), 'f');
  EXPECT_EQ(cfg->viewMode(), 0);
  EXPECT_EQ(cfg->nResultsShown(), 1);
  EXPECT_EQ(cfg->layout(), 1);
  EXPECT_STREQ(cfg->viewClass() ? cfg->viewClass()->name() : "", "NumVw");
  // A new cell already answers 0 as its number, so validity cannot be read from the number alone.
  // The cell's valid flag is still off here, and that makes numberValid 0.
  EXPECT_EQ(cfg->numberValid(), 0) << "nothing set yet";
  cfg->number(2.5);
  EXPECT_EQ(cell->number(), 2.5);
  EXPECT_EQ(cfg->numberValid(), 1);
  // The cell accepts kNoValue and counts as valid afterwards. numberValid therefore has to combine
  // two conditions, a valid cell and a number other than kNoValue; testing the flag alone would
  // answer 1 here.
  cell->number(kNoValue);
  EXPECT_EQ(cfg->numberValid(), 0) << "valid but no value";
  cfg->free();
  cell->free();
}

TEST(NumVwCfg, TellsItsViewWhatChanged) {
  auto* cell = rt::make<NumPC>();
  NumVwCfg* cfg = config_for(cell);
  auto* ear = rt::make<HeardAspects>();
  cfg->addDependent(ear);
  cfg->numWidth(10);  // unchanged: nothing
  cfg->numWidth(8);
  // 2 is already the precision a new cell gives, so this call is silent just like the width of 10
  // above. Of the seven calls in this block five are heard: the two silent ones are the unchanged
  // width and the unchanged precision.
  cfg->numPrec(2);
  cfg->fmtType('E');
  cfg->nResultsShown(1);  // told even when unchanged
  // From here the cell is changed, not the configuration. Its dependents still hear it, because
  // the configuration passes these aspects of its client on under the same names.
  cell->maxNumber(10);
  cell->number(3);
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"numWidth:", "fmtType:", "nResultsShown:", "maxNumber:", "changed"}));
  cfg->removeDependent(ear);
  ear->free();
  cfg->free();
  cell->free();
}

TEST(NumVwCfg, SavedLimitsGoBackIntoTheLiveManager) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  ASSERT_NE(result, nullptr);
  LimitsMgr* live = result->limitsMgr();
  ASSERT_NE(live, nullptr);
  NumVwCfg* cfg = config_for(result);
  EXPECT_EQ(cfg->limitsMgr(), live) << "shared while engaged";
  auto* ear = rt::make<HeardAspects>();
  cfg->addDependent(ear);
  live->hiLimit(5);
  ASSERT_FALSE(ear->heard.empty());
  EXPECT_EQ(ear->heard.back(), "limitsMgr") << "after the result re-judged its value";
  cfg->removeDependent(ear);
  ear->free();

  // Disengaging swaps the shared manager for a private copy holding the high limit of 5. The live
  // manager is then moved to 9 so that the two differ, and engaging must write 5 over the 9 and
  // answer the live manager again. Without the 9 the last check would pass even if nothing were
  // copied back.
  cfg->disengageClients();
  auto* kept = static_cast<LimitsMgr*>(cfg->limitsMgr());
  ASSERT_NE(kept, live) << "a private copy while disengaged";
  live->hiLimit(9);
  EXPECT_EQ(kept->hiLimit(), 5) << "the copy does not follow the live manager";

  ASSERT_EQ(cfg->engageClients(), 1);
  EXPECT_EQ(cfg->limitsMgr(), live);
  EXPECT_EQ(live->hiLimit(), 5) << "the saved setting is copied into the live manager";
  cfg->free();
  result->free();
  model->free();
}

// What each view mode counts and reads, the client's aspects the item passes on (and those it
// keeps), and what each manager's change makes of the client.
TEST(NumVwCfg, ModesAspectsAndManagerChanges) {
  auto* result = rt::make<CountsResult>();
  // The slots are filled before the configuration is made, so that it finds a manager behind each
  // accessor when it engages with its client. The loop variable is a reference to the pointer,
  // because the array itself has to be written.
  for (auto*& m : result->managers) m = rt::make<SharedManagerStub>();
  NumVwCfg* cfg = config_for(result);
  RtErrors errors;
  // One row per view mode: the count nResultsInUse must give and the block statDescrs must return.
  // The single-value mode has neither, so it counts 0, returns null and reports "bad view mode".
  struct Mode {
    int32_t mode, inUse;
    void* stats;
  } const modes[] = {{0, 0, nullptr},
                     {1, 6, &result->valStats},
                     {2, 4, &result->memStats},
                     {3, 4, &result->memStats}};
  for (const Mode& m : modes) {
    cfg->viewMode(m.mode);
    EXPECT_EQ(cfg->viewMode(), m.mode);
    EXPECT_EQ(cfg->nResultsInUse(), m.inUse) << m.mode;
    // Cleared after nResultsInUse, so that what follows judges statDescrs alone. For modes 1 to 3
    // the expected message is empty, which means that no error at all may be reported.
    errors.clear();
    EXPECT_EQ(cfg->statDescrs(), m.stats) << m.mode;
    EXPECT_EQ(errors.count() ? errors.last() : "", m.mode == 0 ? "bad view mode" : "") << m.mode;
  }

  auto* ear = rt::make<HeardAspects>();
  cfg->addDependent(ear);
  cfg->fmtType('f');  // unchanged: nothing
  cfg->numPrec(3);
  for (const char* a : {"nSaved:", "accumulate::", "restoreLast", "clearMemory", "nValues:", "minNumber:",
                        "maxNumber:", "changed", "number:", "dataValid:"})
    result->changed(rt::Sel(rt::intern(a)));
  // Ten aspects are sent and eight come through; "number:" and "dataValid:" are the two that stop.
  // "numPrec:" at the front is the configuration's own news from the call before the loop.
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"numPrec:", "nSaved:", "accumulate::", "restoreLast", "clearMemory",
                                                  "nValues:", "minNumber:", "maxNumber:", "changed"}))
      << "the base passes on the client's changed; the other aspects stop here";

  // limits: re-judged and told; Q-DAS: stale and told; mapping and normalization: stale, untold.
  struct Change {
    // slot indexes CountsResult::managers, and stale and checks are the values the result must
    // hold after that manager alone has changed. An empty told means that the dependents hear
    // nothing.
    int slot;
    int32_t stale, checks;
    const char* told;
  } const changes[] = {{0, 0, 1, "limitsMgr"}, {1, 1, 0, "qDasRsltDataMgr"}, {2, 1, 0, ""}, {3, 1, 0, ""}};
  for (const Change& c : changes) {
    result->stale = result->limitChecks = 0;
    ear->heard.clear();
    result->managers[c.slot]->changed(rt::sel<"changed">);
    EXPECT_EQ(result->stale, c.stale) << c.slot;
    EXPECT_EQ(result->limitChecks, c.checks) << c.slot;
    // The first character decides between a list of one name and an empty list. Building the
    // vector from an empty string would give one empty entry, which is not equal to hearing
    // nothing.
    EXPECT_EQ(ear->heard, c.told[0] ? std::vector<std::string>{c.told} : std::vector<std::string>{}) << c.slot;
  }
  // A deactivated configuration hears none of its managers; activated again, it hears them all.
  for (bool active : {false, true}) {
    if (active) cfg->activate();
    else cfg->deactivate();
    result->stale = result->limitChecks = 0;
    ear->heard.clear();
    // All four managers change in slot order. Once activated again, the result has one limit
    // check, from slot 0. stale is 1 although three managers set it, because it is a flag and not
    // a count. The two aspects are told in slot order, limits before Q-DAS.
    for (auto* m : result->managers) m->changed(rt::sel<"changed">);
    EXPECT_EQ(result->limitChecks, active ? 1 : 0) << active;
    EXPECT_EQ(result->stale, active ? 1 : 0) << active;
    const std::vector<std::string> told =
        active ? std::vector<std::string>{"limitsMgr", "qDasRsltDataMgr"} : std::vector<std::string>{};
    EXPECT_EQ(ear->heard, told) << active;
  }
  cfg->removeDependent(ear);
  ear->free();
  cfg->free();
  for (auto* m : result->managers) m->free();
  result->free();
}

// Expected texts from Python's % formatting, the exponent then written with three digits.
TEST(NumText, FormatsAgainstPythonFormatting) {
  struct Case {
    double x;
    int width, prec;
    char fmt;
    const char* text;
  };
  // In fixed format 1e12 with 3 decimals needs 17 characters. The exponent form "1.000E+012" needs
  // 10, so it fits a width of 10 exactly and becomes asterisks at 9. Zero in 'f' keeps its digit
  // where "0.000" would put it, with blanks for the point and decimals. In 'E' zero is treated
  // like any number: "0.00E+000" has 9 characters and overflows 8. Format 'z' puts the padding
  // zeros after the sign.
  const Case cases[] = {
      {12.5, 10, 3, 'f', "    12.500"},
      {0, 10, 3, 'f', "     0    "},  // zero loses its decimals
      {1e12, 10, 3, 'f', "1.000E+012"},  // too long fixed: the exponent form
      {1e12, 9, 3, 'f', "*********"},
      {-3.14159, 8, 2, 'z', "-0003.14"},
      {-123.45, 10, 2, 'E', "-1.23E+002"},
      {-123.45, 9, 2, 'E', "*********"},  // 'E' is never reformatted
      {0.000123, 8, 3, 'f', "   0.000"},
      {1.0002712959, 9, 7, 'f', "1.0002713"},
      {99999.5, 6, 0, 'f', "100000"},
      {-0.5, 6, 2, 'z', "-00.50"},
      {0, 8, 2, 'E', "********"},
      {6.02e23, 12, 3, 'E', "  6.020E+023"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(num_value_text(c.x, true, c.width, c.prec, c.fmt), c.text) << c.x << " " << c.width << c.fmt;
  // An invalid value gives blanks of the full width, so the layer keeps its size and an old number
  // is overwritten. The 1 passed in must not appear.
  EXPECT_EQ(num_value_text(1, false, 6, 2, 'f'), "      ") << "no value: blanks";
  EXPECT_EQ(num_dash_text(10), "     -    ");
  // Columns: the widest fixed text; rows right-aligned in it, asterisks beyond the width.
  const double values[] = {-1.5, 123.25};
  // "123.25" has 6 characters and "-1.50" has 5, so the column is 6 wide and the shorter text
  // gains one blank in front. When the width allowed is 5, "123.25" no longer fits and the row is
  // filled with 5 asterisks, not 6.
  EXPECT_EQ(num_col_width(values, 2, 2, 'f'), 6);
  EXPECT_EQ(num_row_text(-1.5, true, 2, 2, 'f', 6, 6), " -1.50");
  EXPECT_EQ(num_row_text(123.25, true, 2, 2, 'f', 5, 6), "*****");
  // Here the negative number is the wider one: "-1.500E+000" takes 11 characters, while 123.25
  // takes 10 in the same form. The column width has to be measured over all the texts and cannot
  // be taken from the largest value.
  EXPECT_EQ(num_col_width(values, 2, 3, 'E'), 11);
  EXPECT_EQ(num_int_text(5, true, 2, 6, 3), "  5");
}

TEST(NumText, ValuesJudgedAgainstLimits) {
  // Builds a set of limits from five numbers, with kNoValue standing for "not set". Each valid
  // flag is derived from its own number, so a row of the table cannot hold a number and a flag
  // that contradict each other.
  auto lim = [](double hi, double lo, double nominal, double hiA, double loA) {
    limits_values l{};
    l.hiLimit = hi, l.loLimit = lo, l.nominal = nominal, l.hiAllowance = hiA, l.loAllowance = loA;
    l.hiLimitValid = hi != kNoValue, l.loLimitValid = lo != kNoValue, l.nominalValid = nominal != kNoValue;
    l.hiAllowanceValid = hiA != kNoValue, l.loAllowanceValid = loA != kNoValue;
    return l;
  };
  const double no = kNoValue;
  using C = NumColor;
  struct Case {
    const char* name;
    limits_values limits;
    double value;
    bool valid;
    const char* mark;
    // item is the colour of the whole item, hi and lo the colours of the two limit texts. A side
    // with no limit stays black even when the other side fails, as in "just above", where hi is
    // red and lo is black.
    C item, hi, lo;
  };
  // The limits themselves pass. With a nominal of 4 and a high allowance of 3 the upper bound is
  // 7, so 8 fails although the high limit is 10: the tighter bound decides. With crossed limits,
  // high 3 and low 5, the value 4 is above the one and below the other, so both sides turn red. An
  // invalid value is not judged, whatever the limits say.
  const Case cases[] = {
      {"on the high limit", lim(5, no, no, no, no), 5, true, "P", C::kGreen, C::kGreen, C::kBlack},
      {"just above", lim(5, no, no, no, no), 5.000001, true, "F", C::kRed, C::kRed, C::kBlack},
      {"allowance below the limit", lim(10, no, 4, 3, no), 8, true, "F", C::kRed, C::kRed, C::kBlack},
      {"crossed limits", lim(3, 5, no, no, no), 4, true, "F", C::kRed, C::kRed, C::kRed},
      {"below the low limit", lim(no, 2, no, no, no), 1, true, "F", C::kRed, C::kBlack, C::kRed},
      {"within both", lim(3, 1, no, no, no), 2, true, "P", C::kGreen, C::kGreen, C::kGreen},
      {"no limits", lim(no, no, no, no, no), 2, true, " ", C::kBlack, C::kBlack, C::kBlack},
      {"no value", lim(5, no, no, no, no), 2, false, " ", C::kBlack, C::kBlack, C::kBlack},
  };
  for (const Case& c : cases) {
    const num_judgement j = num_judge(c.value, c.valid, c.limits);
    EXPECT_STREQ(j.passFail, c.mark) << c.name;
    EXPECT_EQ(j.item, c.item) << c.name;
    EXPECT_EQ(j.hi, c.hi) << c.name;
    EXPECT_EQ(j.lo, c.lo) << c.name;
  }
}

using NumberItem = layertest::LayerFixture;

struct Item {
  NumVwCfg* cfg = nullptr;
  NumVw* view = nullptr;
  // Layout, border and origin are set before the view is made, so the view is built from its final
  // settings and not rearranged afterwards. A border of -1 means no border.
  Item(rt::Object* cell, int32_t layout, int32_t border = 2) {
    cfg = config_for(cell);
    cfg->layout(layout);
    cfg->borderWidth(border);
    cfg->origin(uint32_t(pt_make(20, 30)));
    view = static_cast<NumVw*>(NumVw::createViewOf(nullptr, cfg, nullptr));
  }
  // The view goes before the configuration it was made from. The cell is not freed here and may
  // already be gone: several tests free their result at the end while the item is still in scope,
  // so taking down view and configuration has to work without the client.
  ~Item() {
    view->free();
    cfg->free();
  }
};

TEST_F(NumberItem, LayoutsPlaceTheirLayers) {
  auto* cell = rt::make<NumPC>();
  cell->labelSTR("Gain:");
  cell->identSTR("P_GAIN");
  cell->minNumber(0)->maxNumber(10);
  cell->number(2.5);
  struct Case {
    int32_t layout;
    bool stacked;
    int layers;
  };
  // The layer count shows which parts each layout builds: 0x01 label and value side by side, 0x10
  // the value alone, 0x81 label, value, minimum and maximum, 0x11 the label above the value.
  for (const Case& c : {Case{0x01, false, 2}, Case{0x10, false, 1}, Case{0x81, false, 4}, Case{0x11, true, 2}}) {
    Item item(cell, c.layout);
    NumVw* v = item.view;
    ASSERT_NE(v->numLayer(), nullptr);
    EXPECT_EQ(int(v->frontLayerCount()), c.layers) << c.layout;
    EXPECT_EQ(v->numLayer()->str(), std::string("      2.50"));
    // In layout 0x10 no label is shown, so the value layer is the one that must sit at the item's
    // origin. The remaining placement checks compare with the label and are skipped for that
    // layout.
    StringLayer* first = c.layout == 0x10 ? v->numLayer() : v->labelLayer();
    EXPECT_EQ(first->outsideOrigin(), pt_make(20, 30)) << "the first layer at the item's origin, " << c.layout;
    if (c.layout == 0x10) continue;
    StringLayer* label = v->labelLayer();
    StringLayer* num = v->numLayer();
    if (c.stacked) {
      EXPECT_EQ(num->outsideLeft(), label->outsideLeft());
      EXPECT_EQ(num->outsideTop(), label->outsideBottom() + 1);
      EXPECT_EQ(num->outsideWidth(), label->outsideWidth()) << "both as wide as the wider";
      EXPECT_EQ(pt_y(v->extent()), label->outsideHeight() + num->outsideHeight()) << "two lines high";
    } else {
      EXPECT_EQ(num->outsideLeft(), label->outsideRight() + 1) << "beside";
      EXPECT_EQ(num->outsideTop(), label->outsideTop());
    }
    if (c.layout == 0x81) {
      // The punctuation is part of the bound's own text: "[ " or ", " comes before the
      // ten-character value and " ]" after the maximum. The minimum of 0 is printed without
      // decimals, and the three blanks after it stand where ".00" would be.
      EXPECT_EQ(v->minNumberLayer()->str(), std::string("[       0   "));
      EXPECT_EQ(v->maxNumberLayer()->str(), std::string(",      10.00 ]"));
      EXPECT_EQ(v->minNumberLayer()->outsideLeft(), num->outsideRight() + 1);
    }
  }
  // A borderless item's layers are not widened.
  Item framed(cell, 0x10);
  Item bare(cell, 0x10, -1);
  // The same value text is 6 pixels wider with the default border of 2 than with none. The tests
  // of the stacked unit layouts add the same 6 to a layer's natural extent.
  EXPECT_EQ(framed.view->numLayer()->outsideWidth(), bare.view->numLayer()->outsideWidth() + 6);
  cell->free();
}

TEST_F(NumberItem, TheLayoutMenuOffersWhatTheCellCanShow) {
  auto* param = rt::make<NumPC>();
  param->identSTR("P_GAIN");
  auto* model = rt::make<StubModel>();
  // The two results differ in their options alone. The one made with 2 | 4 is offered the pass
  // mark and the limits in its layout menu, while the one made with 2 is offered neither.
  NumDC* plain = NumDC::masterModelOptions(nullptr, model, 2);
  NumDC* judged = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  plain->identSTR("D_PV");
  judged->identSTR("D_RMS");
  auto texts = [](rt::Object* cell) {
    // The item is made and dropped inside the helper, once for each cell. The texts are copied out
    // before the list's entries are freed, and the entries are freed before the list, because
    // freeing the list is a separate step.
    Item item(cell, 1);
    rt::OrdCltn* list = item.view->layoutMenuCltn();
    std::vector<std::string> t;
    for (uint32_t i = 0; i < list->size(); ++i) t.push_back(static_cast<Menu*>(list->at(int(i)))->str());
    list->freeContents();
    list->free();
    return t;
  };
  // The first character of an entry is its indicator, "*" for the current layout and a blank
  // otherwise. The padding does not depend on the entries offered: the plain result below has no
  // entry for bounds, yet its texts are as long as the parameter's, 25 characters, while the
  // judged result's have 24.
  EXPECT_EQ(texts(param), (std::vector<std::string>{"*Name Value              ", " Name Value [ min, max ] ",
                                                    " Name / Value            ", " Value                   "}));
  EXPECT_EQ(texts(plain), (std::vector<std::string>{"*Name Value              ", " Name / Value            ",
                                                    " Value                   "}));
  EXPECT_EQ(texts(judged), (std::vector<std::string>{"*Name Value             ", " Name Value P/F         ",
                                                     " Name Value [ lo, hi ]  ", " Name / Value           ",
                                                     " Value                  "}));
  judged->free();
  plain->free();
  model->free();
  param->free();
}

TEST_F(NumberItem, AResultIsJudgedColouredAndReported) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  result->labelSTR("PV");
  result->identSTR("D_PV");
  result->defaultWidth(8);
  result->defaultPrec(3);
  result->limitsMgr()->loLimit(0);
  result->limitsMgr()->hiLimit(0.2);
  result->number(0.123);
  // Layout 0x09 shows the value with its two limits. Limits and value are set before the item is
  // made, so the first checks cover the initial state, and the changes further down show that the
  // item follows the result without being told to update.
  Item item(result, 0x09);
  NumVw* v = item.view;
  EXPECT_EQ(v->numLayer()->str(), std::string("   0.123"));
  EXPECT_EQ(v->loLimitLayer()->str(), std::string("[    0    ")) << "a zero limit loses its decimals";
  EXPECT_EQ(v->hiLimitLayer()->str(), std::string(",    0.200 ]"));
  EXPECT_EQ(v->insideColor(), static_cast<rt::Object*>(stdGreen)) << "a passing value";
  // Form 1 separates with commas and form 2 with tabs. The label is quoted, numbers are not and
  // lose their padding, and a separator also follows the last part. The zero limit appears as
  // plain 0, as on the screen.
  EXPECT_EQ(v->asText(1), "\"PV\",0.123,0,0.200,");
  result->number(0.3);
  EXPECT_EQ(v->insideColor(), static_cast<rt::Object*>(stdRed)) << "the item follows its result";
  EXPECT_EQ(v->passFailSTR(), "F");
  result->number(kNoValue);
  // A missing value is written as 9.9e+99 and not left empty, so each line keeps the same number
  // of columns. The limits are written as before.
  EXPECT_EQ(v->asText(2), "\"PV\"\t9.9e+99\t0\t0.200\t");
  // A nominal value with allowances alone: the low allowance is an offset below the nominal
  // (negative), so a value passes from nominal + low allowance to nominal + high allowance.
  result->limitsMgr()->hiLimitValid(0)->loLimitValid(0);
  // The two limits were switched off just before, since 0 to 0.2 would fail each of the values
  // below. What remains is the range from 1 - 0.25 = 0.75 to 1 + 0.5 = 1.5 with both ends
  // included. These numbers are exact in binary, so a value on the end can be tested without a
  // tolerance.
  result->limitsMgr()->nominalValue(1)->hiAllowance(0.5)->loAllowance(-0.25);
  const struct {
    double value;
    const char* mark;
  } judged[] = {{1.5, "P"}, {1.5000001, "F"}, {0.75, "P"}, {0.7499999, "F"}, {1.1, "P"}, {0.9, "P"}};
  for (const auto& j : judged) {
    result->number(j.value);
    EXPECT_EQ(v->passFailSTR(), j.mark) << j.value;
    EXPECT_EQ(v->insideColor(), static_cast<rt::Object*>(*j.mark == 'P' ? stdGreen : stdRed)) << j.value;
  }
  // Either allowance judges on its own.
  result->limitsMgr()->hiAllowanceValid(0);
  result->number(0.7);
  EXPECT_EQ(v->passFailSTR(), "F") << "below the low allowance alone";
  // Setting the high allowance also makes it valid again after hiAllowanceValid(0) above, which is
  // why 1.6 fails against 1.5 here. With the low allowance now off, 0.7 passes, although it failed
  // a moment ago.
  result->limitsMgr()->hiAllowance(0.5)->loAllowanceValid(0);
  result->number(1.6);
  EXPECT_EQ(v->passFailSTR(), "F") << "above the high allowance alone";
  result->number(0.7);
  EXPECT_EQ(v->passFailSTR(), "P") << "no low allowance";
  result->free();
  model->free();
}

TEST_F(NumberItem, TheIndexOfAirShowsSevenDecimals) {
  auto* t = rt::make<NumPC>();
  auto* p = rt::make<NumPC>();
  auto* h = rt::make<NumPC>();
  t->number(20);
  p->number(760);
  h->number(50);
  NdxAirPC* n = NdxAirPC::temperaturePCPressurePCHumidityPC(nullptr, t, p, h);
  {
    // The item lives in its own block so that view and configuration are gone before the index
    // cell is freed, and the index cell goes before the three inputs it follows.
    Item item(n, 0x10);
    EXPECT_EQ(item.view->numLayer()->str(), std::string("1.0002713"));
    t->number(25);  // recomputed at once, and the item follows
    EXPECT_EQ(item.view->numLayer()->str(), std::string("1.0002665"));
  }
  n->free();
  t->free();
  p->free();
  h->free();
}

// Copies the texts of a menu's entries in order and leaves the list to its owner. A null list
// gives no texts, so the children of an entry that has no submenu can be passed in directly.
std::vector<std::string> entry_texts(rt::OrdCltn* list) {
  std::vector<std::string> t;
  for (uint32_t i = 0; list && i < list->size(); ++i) t.push_back(static_cast<Menu*>(list->at(int(i)))->str());
  return t;
}

TEST_F(NumberItem, MenusOfAResult) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  result->identSTR("D_PV");
  Item item(result, 1);
  auto* menu = static_cast<Menu*>(item.view->menu());
  EXPECT_STREQ(menu->str(), "Result Box");
  const std::vector<std::string> top = entry_texts(menu->children());
  ASSERT_GE(top.size(), 4u);
  EXPECT_EQ(top[0], "Limits");
  EXPECT_EQ(top[1], "Move");
  menu->free();

  // Builds the limits menu once while no limit is set, then frees it. Each call makes a new list
  // that belongs to the caller, so the menu has to be built again below to show the high limit.
  item.view->limitsMenuCltn()->freeContents()->free();
  result->limitsMgr()->hiLimit(0.5);
  rt::OrdCltn* limits = item.view->limitsMenuCltn();
  const std::vector<std::string> l = entry_texts(limits);
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "High:       0.50 ...");
  EXPECT_EQ(l[1], "Low:       -     ...") << "no low limit: the dash text";
  EXPECT_EQ(l[5], "High Limit Type");
  EXPECT_EQ(l[6], "Low Limit Type ");
  limits->freeContents()->free();

  rt::OrdCltn* format = item.view->formatMenuCltn();
  const std::vector<std::string> f = entry_texts(format);
  EXPECT_EQ(f, (std::vector<std::string>{"Width: 10 ...", "Decimal Places:  2 ...", "Display As"}));
  auto* as = static_cast<Menu*>(format->at(2));
  EXPECT_EQ(entry_texts(as->children()), (std::vector<std::string>{"*  -123.45", "  -0123.45", "  -1.2E+02"}));
  // The operation takes the menu entry itself and reads the choice from it, so the entry must
  // still be alive. That is why the format list is freed after this call and not right after its
  // texts were read.
  item.view->selectFmtType(as->children()->at(2));
  EXPECT_EQ(item.cfg->fmtType(), 'E');
  format->freeContents()->free();
  result->free();
  model->free();
}

// The report text of every layout of a plain item in the separated formats: which parts each
// layout gives, which are quoted, and where a line is broken.
TEST_F(NumberItem, ReportTextsOfEveryLayout) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  result->labelSTR("PV");
  result->identSTR("D_PV");
  result->defaultWidth(8);
  result->defaultPrec(3);
  result->limitsMgr()->loLimit(0);
  result->limitsMgr()->hiLimit(0.2);
  result->number(0.123);
  auto* param = rt::make<NumPC>();
  param->labelSTR("Gap:");
  param->minNumber(-1)->maxNumber(100);
  param->number(12.5);
  // Each row gives one layout's text twice, with commas and with tabs. A stacked layout breaks the
  // line after the label and keeps the separator before the break. Limits and bounds follow the
  // value, the lower one first. Layout 0x03, which shows label and units on a unit-aware item,
  // gives the value alone on a plain one.
  const struct {
    rt::Object* cell;
    int32_t layout;
    const char* comma;
    const char* tab;
  } cases[] = {
      {result, 0x01, "\"PV\",0.123,", "\"PV\"\t0.123\t"},
      {result, 0x51, "\"PV\",0.123,", "\"PV\"\t0.123\t"},
      {result, 0x05, "\"PV\",0.123,\"P\",", "\"PV\"\t0.123\t\"P\"\t"},
      {result, 0x09, "\"PV\",0.123,0,0.200,", "\"PV\"\t0.123\t0\t0.200\t"},
      {result, 0x11, "\"PV\",\n0.123,", "\"PV\"\t\n0.123\t"},
      {result, 0x10, "0.123,", "0.123\t"},
      {result, 0x03, "0.123,", "0.123\t"},
      {param, 0x81, "\"Gap:\",12.50,-1.00,100.00,", "\"Gap:\"\t12.50\t-1.00\t100.00\t"},
      {param, 0x01, "\"Gap:\",12.50,", "\"Gap:\"\t12.50\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    Item item(c.cell, c.layout);
    EXPECT_EQ(item.view->asText(1), c.comma);
    EXPECT_EQ(item.view->asText(2), c.tab);
  }
  param->free();
  result->free();
  model->free();
}

// Each entry dialog of a plain item: its prompt names the range it takes.
class NumberEntry : public layertest::ModalScriptFixture {};

TEST_F(NumberEntry, EachDialogAsksWithinItsRange) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  result->labelSTR("PV");
  result->identSTR("D_PV");
  result->number(0.5);
  auto* param = rt::make<NumPC>();
  param->labelSTR("Gap:");
  param->minNumber(-2)->maxNumber(7);
  param->number(1);
  // The operations are called by name so that one loop covers all of them. The bounds in a prompt
  // carry their sign. The high allowance may not be below 0 nor the low one above 0, as both are
  // offsets from the nominal value. The limits and the nominal value name no range.
  const struct {
    rt::Object* cell;
    const char* op;
    const char* prompt;
  } cases[] = {
      {param, "numberFromUser", " Enter number (-2 to +7) "},
      {result, "hiLimitFromUser", " Enter high limit  "},
      {result, "loLimitFromUser", " Enter low limit  "},
      {result, "nominalValueFromUser", " Enter nominal value  "},
      {result, "hiAllowanceFromUser", " Enter high allowace (min: +0) "},
      {result, "loAllowanceFromUser", " Enter low allowance (max: +0) "},
      {result, "numWidthFromUser", " Enter width (+1 to +40) "},
      {result, "numPrecFromUser", " Enter precision (+0 to +25) "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    Item item(c.cell, 0x01);
    std::string prompt;
    // Queued before the dialog is opened, because the call below does not return until the entry
    // is closed. The step reads the prompt while the field is in front and then escapes. If no
    // number field is in front, prompt stays empty and the comparison fails.
    then([this, &prompt] {
      if (auto* f = layertest::shown_front<NumField>()) prompt = f->promptLayer()->str();
      screen.press(win::VK_ESCAPE);
    });
    item.view->perform(rt::intern(c.op));
    EXPECT_EQ(prompt, c.prompt);
  }
  param->free();
  result->free();
  model->free();
}

// What an entry dialog does with the number typed, or with none.
TEST_F(NumberEntry, TypedValuesReachTheirSettings) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  result->identSTR("D_PV");
  result->number(0.5);
  result->limitsMgr()->hiLimit(0.2);
  Item item(result, 0x09);
  auto typed = [this](const std::string& text) {
    // Digits have the same code as a character and as a Windows virtual key, so they pass through
    // unchanged. The point and the minus sign do not, and are sent as the keys VK_OEM_PERIOD and
    // VK_OEM_MINUS.
    for (char c : text) key(c == '.' ? 0xBE : c == '-' ? 0xBD : c);
    key(win::VK_RETURN);
  };
  typed("40");
  item.view->numWidthFromUser();
  EXPECT_EQ(item.cfg->numWidth(), 40);
  // More backspaces than the field has characters, so that it is surely empty before Return. For
  // the width an empty answer changes nothing, whereas further down the same keys clear a limit.
  auto emptied = [this] {
    for (int i = 0; i < 30; ++i) key(win::VK_BACK);
    key(win::VK_RETURN);
  };
  emptied();
  item.view->numWidthFromUser();
  EXPECT_EQ(item.cfg->numWidth(), 40) << "no number: the width stays";
  // 0 and, below, 25 are the two ends of the range named in the precision prompt, and both must be
  // taken. The width of 40 above is likewise the upper end of its range.
  typed("0");
  item.view->numPrecFromUser();
  EXPECT_EQ(item.cfg->numPrec(), 0);
  typed("25");
  item.view->numPrecFromUser();
  EXPECT_EQ(item.cfg->numPrec(), 25);
  typed("0.3");
  item.view->hiLimitFromUser();
  EXPECT_EQ(result->limitsMgr()->hiLimitValid(), 1);
  EXPECT_DOUBLE_EQ(result->limitsMgr()->hiLimit(), 0.3);
  // A field left empty answers no number: the limit is cleared.
  for (int i = 0; i < 30; ++i) key(win::VK_BACK);
  key(win::VK_RETURN);
  item.view->hiLimitFromUser();
  EXPECT_EQ(result->limitsMgr()->hiLimitValid(), 0);
  result->free();
  model->free();
}

// ---- unit-aware items

TEST(UNumVwCfg, FollowsTheMasterUnitSystemUntilFixed) {
  UnitScene s;
  NumDC* r = s.result(17);
  UItem item(r, s.master);
  auto* cfg = static_cast<LnNumVwCfg*>(item.cfg);
  ASSERT_STREQ(cfg->name(), "LnNumVwCfg");
  EXPECT_STREQ(item.view->name(), "LnNumVw");
  EXPECT_EQ(cfg->layout(), 3);
  EXPECT_EQ(cfg->useMasterUnitSystem(), 1);
  // System 1 is English and 2 is metric. The item starts in the master's system and shows that
  // system's default unit: 22, nanometres, in metric and 16, microinches, in English. The result
  // itself stays in 17, micrometres.
  EXPECT_EQ(cfg->unitSystem(), 2);
  EXPECT_EQ(cfg->englishUnits(), 16) << "the application's defaults";
  EXPECT_EQ(cfg->metricUnits(), 22);
  EXPECT_EQ(item.view->displayUnits(), 22);

  auto* ear = rt::make<HeardAspects>();
  cfg->addDependent(ear);
  s.app->linear_->selectionKey(1);
  s.app->linear_->selectionKey(1);
  EXPECT_EQ(ear->heard, std::vector<std::string>{"selectUnits"}) << "told once";
  EXPECT_EQ(item.view->displayUnits(), 16);
  cfg->useMasterUnitSystem(0);
  s.app->linear_->selectionKey(2);
  EXPECT_EQ(cfg->unitSystem(), 1) << "fixed to its own system";
  cfg->useMasterUnitSystem(1);
  EXPECT_EQ(cfg->unitSystem(), 2) << "the master's system at once";
  cfg->metricUnits(22);  // the unit already shown: nothing
  // The second message came from following the master again, which changed the system from 1 to 2.
  // Ending the following, the master's change while fixed, and choosing the unit already shown
  // were all silent.
  EXPECT_EQ(ear->heard.size(), 2u);
  cfg->removeDependent(ear);
  ear->free();

  // Disengaged and engaged again (as around saving and reading a file) it finds the master and
  // keeps its own system.
  cfg->useMasterUnitSystem(0);
  // The item is fixed to English while the master stands at metric. After engaging, a system of 1
  // can therefore only be the item's own; had it been read from the master it would be 2.
  cfg->unitSystem(1);
  cfg->disengageClients();
  EXPECT_EQ(cfg->masterUnitSystemPC(), nullptr);
  cfg->client(r);  // the client found by its path
  ASSERT_EQ(cfg->engageClients(), 1);
  EXPECT_EQ(cfg->masterUnitSystemPC(), s.app->linear_) << "found again when engaged";
  EXPECT_EQ(cfg->unitSystem(), 1) << "not read from the master";
  // A copy listens to the same master.
  auto* copy = static_cast<UNumVwCfg*>(cfg->copy());
  // Turning the following on gives the copy the master's system at once, 2 instead of the 1 it was
  // copied with. The change of the master after that shows that the copy listens for itself and
  // does not depend on the configuration it came from.
  copy->useMasterUnitSystem(1);
  EXPECT_EQ(copy->unitSystem(), 2);
  s.app->linear_->selectionKey(1);
  EXPECT_EQ(copy->unitSystem(), 1) << "the copy follows the master";
  copy->free();

  cfg->disengageClients();
  EXPECT_EQ(cfg->masterUnitSystemPC(), nullptr);
  // The master can also be looked up by this call alone, without engaging the clients. The archive
  // test at the end of the document binds its configurations in the same way.
  cfg->accessMasterUnitSystemPC();
  EXPECT_EQ(cfg->masterUnitSystemPC(), s.app->linear_) << "found again";
  r->free();
}

TEST(NumVwCfg, ACustomControlReadFromAFileFindsItsConverter) {
  UnitScene s;
  NumPC* cell = NumPC::internalUnitsUnitsConverterNew(nullptr, 19, s.length);
  cell->identSTR("P_CUSTOM_CONTROL_1");
  // Drops the pointer to the converter and leaves its class name. The configuration is then made
  // with the scene's master, and engaging it must give the cell the scene's own length converter,
  // the same object and not a new one of that class.
  cell->disconnectFromTree();  // as a file holds it: the converter's class name
  ASSERT_STREQ(cell->converterClassName(), "LnUnCvtr");
  auto* cfg = static_cast<NumVwCfg*>(Config::createInterfaceFor(NumVwCfg::staticClass(), cell, s.master));
  ASSERT_EQ(cfg->engageClients(), 1);
  EXPECT_EQ(cell->unitsConverter(), s.length);
  cfg->free();
  cell->free();
}

TEST_F(NumberItem, UnitAwareValuesLimitsAndBoundsAreInTheDisplayUnit) {
  // The unit text is always 8 characters with the abbreviation centred, and 8 blanks when there is
  // no unit. Report texts carry these blanks inside the quotes.
  EXPECT_EQ(UNumVw::unitsSTR(17), "   um   ");
  EXPECT_EQ(UNumVw::unitsSTR(33), "   deg  ");
  EXPECT_EQ(UNumVw::unitsSTR(0), "        ");
  UnitScene s;
  NumDC* r = s.result(17);
  r->defaultPrec(4);
  r->number(1234.5);
  r->limitsMgr()->hiLimit(2000);
  UItem item(r, s.master, 0x0b);
  static_cast<LnNumVwCfg*>(item.cfg)->metricUnits(19);
  UNumVw* v = item.view;
  EXPECT_EQ(v->numLayer()->str(), std::string("    1.2345")) << "1234.5 um in mm";
  EXPECT_EQ(v->hiLimitLayer()->str(), std::string(",     2.0000 ]"));
  rt::OrdCltn* limits = v->limitsMenuCltn();
  EXPECT_EQ(entry_texts(limits)[0], "High:     2.0000    mm    ...");
  limits->freeContents()->free();
  // The metric unit chosen above belongs to the metric system, so English still shows its own
  // default, microinches. The text "48602.3622" fills the width of 10 exactly; one more digit
  // would not fit in fixed format.
  s.app->linear_->selectionKey(1);  // English: the stored microinches
  EXPECT_EQ(v->numLayer()->str(), std::string("48602.3622")) << "1234.5 / 0.0254";

  // A parameter's bounds, kept in millimetres, shown in micrometres.
  NumPC* p = NumPC::internalUnitsUnitsConverterNew(nullptr, 19, s.length);
  p->labelSTR("Gap:");
  p->minNumber(0)->maxNumber(10);
  p->number(2.5);
  UItem param(p, s.master, 0x83);
  // The conversion goes the other way here: kept in millimetres, shown in micrometres. The maximum
  // of 10 becomes 10000.00 and the value 2.5 becomes 2500.00, while the cell's own numbers stay as
  // they are.
  static_cast<LnNumVwCfg*>(param.cfg)->metricUnits(17);
  EXPECT_EQ(param.view->maxNumberLayer()->str(), std::string(",   10000.00 ]"));
  EXPECT_EQ(param.view->numLayer()->str(), std::string("   2500.00"));
  p->free();
  r->free();
}

// The entry dialogs of a unit-aware item, typed into: every number is taken in the unit the item
// shows and reaches the cell and its managers in theirs.
class UnitEntry : public layertest::ModalScriptFixture {
 protected:
  // Queues the keys of one complete entry, ending with Return. It has to be called before the
  // operation that opens the dialog, since that operation returns after the keys have been used.
  void type(const std::string& text) {
    for (char c : text) key(c == '.' ? 0xBE : c == '-' ? 0xBD : c);
    key(win::VK_RETURN);
  }
};

TEST_F(UnitEntry, TypedNumbersAreTakenInTheDisplayUnit) {
  UnitScene s;
  NumDC* r = s.result(17);  // kept in micrometres
  r->number(1234.5);
  {
    UItem item(r, s.master, 0x0b);
    static_cast<LnNumVwCfg*>(item.cfg)->metricUnits(19);  // shown in millimetres
    type("2");
    item.view->hiLimitFromUser();
    EXPECT_DOUBLE_EQ(r->limitsMgr()->hiLimit(), 2000.0);
    // The nominal value and the allowances (offsets from it), which the manager once dropped.
    type("1");
    item.view->nominalValueFromUser();
    EXPECT_DOUBLE_EQ(r->limitsMgr()->nominalValue(), 1000.0);
    // An allowance is a distance from the nominal value, so it is converted by the factor alone:
    // 0.25 mm becomes 250 um and -0.5 mm becomes -500 um, with the sign kept.
    type("0.25");
    item.view->hiAllowanceFromUser();
    EXPECT_DOUBLE_EQ(r->limitsMgr()->hiAllowance(), 250.0);
    type("-0.5");
    item.view->loAllowanceFromUser();
    EXPECT_DOUBLE_EQ(r->limitsMgr()->loAllowance(), -500.0);
    key(win::VK_ESCAPE);
    item.view->hiLimitFromUser();
    EXPECT_DOUBLE_EQ(r->limitsMgr()->hiLimit(), 2000.0) << "escaped: nothing changes";
  }
  // A parameter kept in millimetres, shown in micrometres.
  NumPC* p = NumPC::internalUnitsUnitsConverterNew(nullptr, 19, s.length);
  p->labelSTR("Gap:");
  p->minNumber(0)->maxNumber(10);
  p->number(1);
  {
    UItem param(p, s.master, 0x03);
    static_cast<LnNumVwCfg*>(param.cfg)->metricUnits(17);
    type("2500");
    param.view->numberFromUser();
    EXPECT_DOUBLE_EQ(p->number(), 2.5);
    EXPECT_EQ(param.view->numLayer()->str(), std::string("   2500.00"));
    // The bound in the display unit: 10000 um is taken, 10001 refused (its box answered, then
    // the entry escaped); an empty entry is no value, which this parameter does not take.
    type("10000");
    param.view->numberFromUser();
    EXPECT_DOUBLE_EQ(p->number(), 10);
    for (char c : std::string("10001")) key(c);
    // Three keys for a refused entry: Return offers 10001, the second Return answers the message
    // box, and Escape leaves the field that is still open. With fewer keys the dialog would keep
    // waiting. type() is not used here because it ends after one Return.
    key(win::VK_RETURN), key(win::VK_RETURN), key(win::VK_ESCAPE);
    param.view->numberFromUser();
    EXPECT_DOUBLE_EQ(p->number(), 10);
    ASSERT_EQ(p->hugeAllowed(), 0);
    key(win::VK_BACK), key(win::VK_RETURN);
    param.view->numberFromUser();
    EXPECT_DOUBLE_EQ(p->number(), 10) << "no value is not taken";
  }
  p->free();
  r->free();
}

TEST_F(NumberItem, UnitAwareLayoutsPlaceTheUnits) {
  UnitScene s;
  NumDC* r = s.result(19);
  r->number(12.5);
  struct Case {
    int32_t layout;
    const char* label;
  };
  // Layout 0x13 comes twice, with a short and with a long label. With the short one the label is
  // widened to the line below it; with the long one the value and the units are widened to the
  // label. The border is the default, which the 6 pixels in the sums below belong to.
  for (const Case& c : {Case{0x07, "H:"}, Case{0x0b, "H:"}, Case{0x13, "H:"}, Case{0x13, "A much longer label:"},
                        Case{0x23, "H:"}, Case{0x12, "H:"}, Case{0x83, "H:"}}) {
    r->labelSTR(c.label);
    UItem item(r, s.master, c.layout);
    UNumVw* v = item.view;
    StringLayer* label = v->labelLayer();
    StringLayer* num = v->numLayer();
    StringLayer* units = v->unitsLayer();
    ASSERT_NE(units, nullptr);
    // The result is kept in millimetres, yet the item shows nanometres, the default of the metric
    // system. The width of the units layer does not depend on this, as each unit text has 8
    // characters.
    ASSERT_EQ(std::string(units->str()), "   nm   ") << c.layout;
    switch (c.layout) {
      case 0x07:
        EXPECT_EQ(std::string(v->passFailLayer()->str()), "  ") << "no mark, no blank before it";
        EXPECT_EQ(v->passFailLayer()->outsideLeft(), units->outsideRight()) << "touching the units";
        break;
      case 0x0b:
        // The units stand one pixel after the value, but what follows the units touches them
        // without a gap. The same holds for the pass mark in 0x07 and the minimum in 0x83, because
        // the centred unit text already ends in blanks.
        EXPECT_EQ(units->outsideLeft(), num->outsideRight() + 1);
        EXPECT_EQ(v->loLimitLayer()->outsideLeft(), units->outsideRight());
        EXPECT_EQ(v->hiLimitLayer()->outsideLeft(), v->loLimitLayer()->outsideRight() + 1);
        break;
      case 0x13:
        EXPECT_EQ(num->outsideLeft(), label->outsideLeft());
        EXPECT_EQ(num->outsideTop(), label->outsideBottom() + 1);
        EXPECT_EQ(units->outsideLeft(), num->outsideRight() + 1);
        EXPECT_EQ(num->outsideWidth() + units->outsideWidth() + 1, label->outsideWidth())
            << "value, units and one pixel as wide as the label, " << c.label;
        {
          // A wider label: the value takes the smaller half of the difference, the units the rest.
          const int l = pt_x(label->defaultExtent()) + 6, vw = pt_x(num->defaultExtent()) + 6;
          // d is what the label has over value, units and the pixel between them. When it is zero
          // or negative, the label is the one that grows, and the sum checked above covers that
          // case.
          const int uw = pt_x(units->defaultExtent()) + 6, d = l - (vw + uw + 1);
          if (d > 0) {
            // Integer division gives the value the smaller half: with d = 7 the value gains 3
            // pixels and the units 4. With an even d both gain the same and an exchange of the two
            // halves would go unseen, so the test also insists that d is odd.
            EXPECT_EQ(num->outsideWidth(), vw + d / 2) << d;
            EXPECT_EQ(units->outsideWidth(), uw + (d - d / 2)) << d;
            EXPECT_NE(d % 2, 0) << "an odd difference tells the halves apart";
          }
        }
        break;
      case 0x23:
        EXPECT_EQ(label->outsideWidth(), num->outsideWidth());
        EXPECT_EQ(units->outsideWidth(), num->outsideWidth());
        EXPECT_EQ(units->outsideTop(), num->outsideBottom() + 1);
        EXPECT_EQ(pt_y(v->extent()), 3 * num->outsideHeight()) << "three lines";
        break;
      case 0x12:
        EXPECT_EQ(num->outsideOrigin(), pt_make(20, 30));
        EXPECT_EQ(units->outsideTop(), num->outsideBottom() + 1);
        EXPECT_EQ(units->outsideWidth(), num->outsideWidth());
        break;
      case 0x83:
        EXPECT_EQ(v->minNumberLayer()->outsideLeft(), units->outsideRight());
        break;
    }
  }
  r->free();
}

TEST_F(NumberItem, UnitAwareLayoutMenusAndReportTexts) {
  UnitScene s;
  NumPC* p = NumPC::internalUnitsUnitsConverterNew(nullptr, 19, s.length);
  p->identSTR("P_GAP");
  NumDC* judged = s.result(19);
  NumDC* plain = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), s.model, 19, s.length);
  plain->internalUnitsUnitsConverter(19, s.length);
  // Builds the layout menu of a unit-aware item on the given cell and returns its texts; the name
  // is older in sense than its use, since the size is taken by the callers.
  auto count = [&](rt::Object* cell) {
    UItem item(cell, s.master);
    rt::OrdCltn* list = item.view->layoutMenuCltn();
    const std::vector<std::string> t = entry_texts(list);
    list->freeContents()->free();
    return t;
  };
  const std::vector<std::string> params = count(p);
  ASSERT_EQ(params.size(), 10u);
  EXPECT_EQ(params[0], "*Name Value Units             ");
  EXPECT_EQ(params[2], " Name / Value Units           ");
  EXPECT_EQ(count(judged).size(), 12u) << "no minimum and maximum for a result";
  EXPECT_EQ(plain->userLimits(), 1);
  plain->free();

  judged->number(12.5);
  UItem item(judged, s.master);
  static_cast<LnNumVwCfg*>(item.cfg)->metricUnits(19);
  EXPECT_EQ(item.view->asText(1), "\"Height:\",12.50,\"   mm   \",");
  judged->number(kNoValue);
  EXPECT_EQ(item.view->asText(2), "\"Height:\"\t9.9e+99\t\"   mm   \"\t");
  // Every layout without marks or limits, in both separated formats: L the label, V the value,
  // U the units text with its centring blanks.
  judged->number(12.5);
  const struct {
    int32_t layout;
    const char* comma;
  } texts[] = {
      {0x01, "\"L\",V,"},       {0x02, "V,\"U\","},          {0x10, "V,"},
      {0x11, "\"L\",\nV,"},     {0x12, "V,\n\"U\","},        {0x13, "\"L\",\nV,\"U\","},
      {0x23, "\"L\",\nV,\n\"U\","}, {0x63, "\"L\",V,\"U\","},
  };
  // Expands a short pattern into the expected text: L, V and U become label, value and units, and
  // a comma becomes the separator under test. Quotes and line breaks pass through. So "L",\nV,
  // with a tab gives the quoted label, a tab, a new line, 12.50 and a tab. One pattern thus serves
  // both separated forms.
  auto fill = [](std::string f, char sep) {
    std::string out;
    for (char c : f) {
      if (c == 'L') out += "Height:";
      else if (c == 'V') out += "12.50";
      else if (c == 'U') out += "   mm   ";
      else if (c == ',') out += sep;
      else out += c;
    }
    return out;
  };
  for (const auto& t : texts) {
    UItem other(judged, s.master, t.layout);
    static_cast<LnNumVwCfg*>(other.cfg)->metricUnits(19);
    EXPECT_EQ(other.view->asText(1), fill(t.comma, ',')) << std::hex << t.layout;
    EXPECT_EQ(other.view->asText(2), fill(t.comma, '\t')) << std::hex << t.layout;
  }

  // With limits of 10 and 20 mm: the pass mark after the units, the limits after them.
  judged->limitsMgr()->loLimit(10)->hiLimit(20);
  judged->number(12.5);
  for (const auto& [layout, comma] : {std::pair{0x07, "\"Height:\",12.50,\"   mm   \",\"P\","},
                                      std::pair{0x0b, "\"Height:\",12.50,\"   mm   \",10.00,20.00,"}}) {
    UItem marked(judged, s.master, layout);
    static_cast<LnNumVwCfg*>(marked.cfg)->metricUnits(19);
    EXPECT_EQ(marked.view->asText(1), comma) << std::hex << layout;
  }

  p->labelSTR("Gap:");
  p->minNumber(0)->maxNumber(100);
  p->number(12.5);
  UItem param(p, s.master, 0x83);
  static_cast<LnNumVwCfg*>(param.cfg)->metricUnits(19);
  // Form 0 is the text as it is shown, with padding, brackets and no quotes. Form 1 below gives
  // the same parts stripped and separated, but the units keep their centring blanks inside the
  // quotes.
  EXPECT_EQ(param.view->asText(0), "Gap:     12.50   mm   [       0   ,     100.00 ]");
  EXPECT_EQ(param.view->asText(1), "\"Gap:\",12.50,\"   mm   \",0,100.00,");
  p->free();
  judged->free();
}

// Every family's systems in menu order with their units in submenu order, its master parameter
// and the fixed defaults of velocity and acceleration, as the family tables list them.
TEST(UnitFamilies, SystemsUnitsMastersAndFixedDefaults) {
  using Units = std::vector<int32_t>;
  // The order of the rows matters as well as their content, since systems and units are compared
  // by position. By the menu texts tested further down, key 1 is English, 2 metric, 3 optical, 4
  // degrees, 5 radians and 6 camera pixels.
  const struct {
    const char* family;
    const char* master;  // null: none
    std::vector<std::pair<int32_t, Units>> systems;
  } families[] = {
      {"Voltage", nullptr, {{9, {1201, 1202}}}},
      {"Vo", "masterVolumeUnitSystemPC", {{1, {71, 66, 70, 64, 63}}, {2, {61, 72, 67, 69, 62, 65}}}},
      {"Vel", "masterLinearUnitSystemPC", {{1, {141, 136, 140, 134, 133}}, {2, {131, 142, 137, 139, 132, 135}}}},
      {"Sl", "masterSlopeUnitSystemPC",
       {{5, {34, 35, 36}}, {4, {32, 31, 33}}, {1, {81}}, {2, {82}}, {3, {83, 84}}}},
      {"Sf", "masterLinearUnitSystemPC", {{1, {121, 116, 120, 114, 113}}, {2, {111, 122, 117, 119, 112, 115}}}},
      {"Ln", "masterLinearUnitSystemPC", {{1, {21, 16, 20, 14, 13}}, {2, {11, 22, 17, 19, 12, 15}}}},
      {"Lt", "masterLateralUnitSystemPC", {{1, {21, 16, 20, 14, 13}}, {2, {11, 22, 17, 19, 12, 15}}, {6, {101}}}},
      {"InvArea", "masterLateralUnitSystemPC",
       {{1, {181, 176, 180, 174, 173}}, {2, {171, 182, 178, 179, 172, 175}}, {6, {108}}}},
      {"InvAng", "masterAngleUnitSystemPC", {{5, {194, 195, 196}}, {4, {192, 191, 193}}}},
      {"Ht", "masterHeightUnitSystemPC",
       {{1, {21, 16, 20, 14, 13}}, {2, {11, 22, 17, 19, 12, 15}}, {3, {23, 103, 102}}}},
      {"HtRatio", "masterHeightUnitSystemPC",
       {{1, {21, 16, 20, 14, 13}}, {2, {11, 22, 17, 19, 12, 15}}, {3, {23, 103, 102}}, {7, {1001, 1002, 1003, 1004}}}},
      {"Freq", nullptr, {{8, {1101, 1102, 1103, 1104, 1105}}}},
      {"Area", "masterLateralUnitSystemPC",
       {{1, {51, 46, 50, 44, 43}}, {2, {41, 52, 48, 49, 42, 45}}, {6, {107}}}},
      {"An", "masterAngleUnitSystemPC", {{5, {34, 35, 36}}, {4, {32, 31, 33}}}},
      {"Acc", "masterLinearUnitSystemPC", {{1, {161, 156, 160, 154, 153}}, {2, {151, 162, 157, 159, 152, 155}}}},
  };
  for (const auto& f : families) {
    SCOPED_TRACE(f.family);
    const unit_family* fam = unit_family_named(f.family);
    ASSERT_NE(fam, nullptr);
    EXPECT_STREQ(fam->masterOp ? fam->masterOp : "(none)", f.master ? f.master : "(none)");
    ASSERT_EQ(fam->systems.size(), f.systems.size());
    for (size_t i = 0; i < f.systems.size(); ++i) {
      EXPECT_EQ(fam->systems[i].key, f.systems[i].first) << i;
      // For system 6 just the key and its place are compared; the unit listed for it in the table
      // above is not checked here. What a lateral or area cell shows in that system is checked in
      // EachFamilyOffersItsSystemsInItsOrder.
      if (f.systems[i].first != 6) {
        EXPECT_EQ(fam->systems[i].units, f.systems[i].second) << "system " << f.systems[i].first;
      }
    }
  }
  const struct {
    const char* family;
    int32_t key, fixed;
  } fixed[] = {{"Vel", 1, 134}, {"Vel", 2, 139}, {"Acc", 1, 154}, {"Acc", 2, 159}};
  for (const auto& d : fixed) {
    const unit_system_row* row = unit_system_of(*unit_family_named(d.family), d.key);
    ASSERT_NE(row, nullptr) << d.family;
    // A null defaultOp says that there is no operation to ask for the default unit, so the number
    // in the row is used instead: 139 for velocity in the metric system, for example.
    EXPECT_EQ(row->defaultOp, nullptr) << d.family;
    EXPECT_EQ(row->fixedDefault, d.fixed) << d.family << " " << d.key;
  }
}

TEST_F(NumberItem, TheUnitsSubmenuSwitchesSystemAndUnit) {
  UnitScene s;
  NumDC* r = s.result(17);
  r->number(1234.5);
  UItem item(r, s.master);
  UNumVw* v = item.view;
  rt::OrdCltn* menu = v->unitsMenuCltn();
  ASSERT_EQ(entry_texts(menu), (std::vector<std::string>{" English", "*Metric ", "*Master "}));
  auto* metric = static_cast<Menu*>(menu->at(1));
  const std::vector<std::string> units = entry_texts(metric->children());
  ASSERT_EQ(units.size(), 6u);
  EXPECT_EQ(units[1], "*Nanometers (nm) ") << "the default, padded to the longest";
  EXPECT_EQ(units[5], " Meters (m)      ");
  // The entry is the argument, and the choice is read from it: position 3 of the metric units is
  // 19, millimetres. The list is freed after this and built again, because the "*" marks are part
  // of the texts and show the state at the time of building.
  v->perform(rt::sel<"selectMetricUnits:">, metric->children()->at(3));  // mm
  EXPECT_EQ(v->displayUnits(), 19);
  EXPECT_EQ(v->numLayer()->str(), std::string("      1.23"));
  menu->freeContents()->free();
  menu = v->unitsMenuCltn();
  EXPECT_EQ(entry_texts(menu).back(), "*Master ") << "a unit does not end following";
  EXPECT_EQ(entry_texts(static_cast<Menu*>(menu->at(1))->children())[3], "*Millimeters (mm)");
  menu->freeContents()->free();

  s.app->linear_->selectionKey(1);
  EXPECT_EQ(v->displayUnits(), 16);
  v->perform(rt::sel<"selectMetric">);  // a system entry ends following
  EXPECT_EQ(v->displayUnits(), 19) << "the unit last chosen in that system";
  // The master goes to metric and back to English, and the item must ignore both, since choosing a
  // system ended the following. It ends on English so that selectMaster below has a visible
  // effect, from millimetres to the microinches of the master's system.
  s.app->linear_->selectionKey(2);
  s.app->linear_->selectionKey(1);
  EXPECT_EQ(v->displayUnits(), 19);
  v->perform(rt::sel<"selectMaster">);
  EXPECT_EQ(v->displayUnits(), 16);
  r->free();

  // A plot's units manager marks its system and, in that system only, its unit.
  auto* mgr = UnitsMgr::masterConfig(rt::class_named("LnUnitsMgr"), s.app);
  ASSERT_NE(mgr, nullptr);
  ASSERT_EQ(mgr->currentUnits(19), 19);
  rt::OrdCltn* systems = static_cast<rt::OrdCltn*>(mgr->unitsMenuCltn());
  ASSERT_EQ(systems->size(), 2u);
  EXPECT_EQ(entry_texts(systems)[1].substr(0, 1), "*");
  // Position 1 is the metric system. A "*" is expected on one entry in the whole menu, the
  // millimetres of that system; all English units and the other metric ones must be unmarked.
  for (uint32_t k = 0; k < 2; ++k)
    for (const std::string& t : entry_texts(static_cast<Menu*>(systems->at(int(k)))->children()))
      EXPECT_EQ(t[0] == '*', k == 1 && t.rfind("*Millimeters (mm)", 0) == 0) << t;
  systems->freeContents()->free();
  mgr->free();
}

// The menu of a unit-aware item: the Units submenu first, the unit beside every value it offers to
// change, none beside the scale, and the low limit type before the high one.
TEST_F(NumberItem, TheMenuOfAUnitAwareItem) {
  UnitScene s;
  NumDC* r = s.result(17);
  r->defaultPrec(4);
  // The mapping is given to the result before the item is made, and it is what puts "Adjustment"
  // into the menu. The scale has no unit, but its text is padded with the blanks of an empty unit
  // so that the dots line up with those of the offset.
  r->mappingMgr(rt::make<StubMapping>());
  r->limitsMgr()->hiLimit(2000);
  UItem item(r, s.master);
  static_cast<LnNumVwCfg*>(item.cfg)->metricUnits(19);
  auto* menu = static_cast<Menu*>(item.view->menu());
  const std::vector<std::string> top = entry_texts(menu->children());
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.front(), "Units");
  EXPECT_EQ(top.back(), "Delete ...");
  EXPECT_NE(std::find(top.begin(), top.end(), "Adjustment"), top.end());
  menu->free();
  rt::OrdCltn* map = item.view->mapMenuCltn();
  EXPECT_EQ(entry_texts(map),
            (std::vector<std::string>{"Scale:     2.0000          ...", "Offset:     0.0010    mm    ..."}));
  map->freeContents()->free();
  rt::OrdCltn* limits = item.view->limitsMenuCltn();
  const std::vector<std::string> l = entry_texts(limits);
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "High:     2.0000    mm    ...");
  EXPECT_EQ(l[5], "Low Limit Type ");
  EXPECT_EQ(l[6], "High Limit Type");
  limits->freeContents()->free();
  r->free();
}

// Each family's Units submenu: its systems in its order, the current one and Master marked; the
// pixel systems only where a cell can be shown in pixels.
TEST_F(NumberItem, EachFamilyOffersItsSystemsInItsOrder) {
  UnitScene s;
  // The key is set directly, before any item exists, so there is nobody to be told. Items made
  // afterwards read it when they are created.
  s.app->lateral_->key_ = 6;  // the lateral master shows camera pixels
  UnCvtr* voltage = rt::make<VoltageUnCvtr>();
  UnCvtr* ratio = rt::make<HtRatioUnCvtr>();
  UnCvtr* area = rt::make<AreaUnCvtr>();
  UnCvtr* lateral = rt::make<LtUnCvtr>();
  // This area cell is a parameter and the one below is a result. Both show unit 107, pixels,
  // because the lateral master says so, but the parameter's menu has no "Camera" entry and so no
  // system in it is marked as current.
  NumPC* writableArea = NumPC::internalUnitsUnitsConverterNew(nullptr, 48, area);
  struct Case {
    const char* what;
    rt::Object* cell;
    std::vector<std::string> menu;
    int32_t shown;  // the display unit; 0: not compared
  };
  const Case cases[] = {
      {"voltage: its one system, no master", s.result(1201, voltage), {"*Voltage "}, 0},
      {"height ratio", s.result(1001, ratio), {" English", "*Metric ", " Optical", " Ratio", "*Master "}, 22},
      {"area result", s.result(48, area), {" English", " Metric ", "*Camera", "*Master "}, 107},
      {"writable area: no pixels offered, still shown in them", writableArea, {" English", " Metric ", "*Master "}, 107},
      {"lateral length", s.result(17, lateral), {" English", " Metric ", "*Camera ", "*Master "}, 101},
  };
  for (const Case& c : cases) {
    {
      UItem item(c.cell, s.master);
      rt::OrdCltn* menu = item.view->unitsMenuCltn();
      EXPECT_EQ(entry_texts(menu), c.menu) << c.what;
      if (c.shown) {
        EXPECT_EQ(item.view->displayUnits(), c.shown) << c.what;
      }
      if (std::string(c.what) == "height ratio") {
        const std::vector<std::string> units = entry_texts(static_cast<Menu*>(menu->at(3))->children());
        ASSERT_EQ(units.size(), 4u);
        // rfind with position 0 is a test for the beginning of the text. The abbreviation is
        // empty, yet its brackets stay; the loop after it checks that all entries are padded to
        // one length.
        EXPECT_EQ(units[0].rfind(" No Units () ", 0), 0u) << "an empty abbreviation: " << units[0];
        for (const std::string& u : units) EXPECT_EQ(u.size(), units[0].size()) << u;
      }
      menu->freeContents()->free();
    }
    c.cell->free();
  }
  for (UnCvtr* c : {voltage, ratio, area, lateral}) c->free();

  // The other families' entries, each text after its indicator character.
  const struct {
    const char* converter;
    int32_t units;
    std::vector<std::string> menu;
  } families[] = {
      {"FreqUnCvtr", 1101, {"Frequency "}},
      {"SlUnCvtr", 82, {"Radian ", "Degree ", "English", "Metric ", "Optical", "Master "}},
      {"AnUnCvtr", 36, {"Radian", "Degree", "Master"}},
      {"InvAngUnCvtr", 196, {"Radian", "Degree", "Master"}},
      {"InvAreaUnCvtr", 178, {"English", "Metric ", "Camera", "Master "}},
      {"HtUnCvtr", 18, {"English", "Metric ", "Optical", "Master "}},
      {"LnUnCvtr", 18, {"English", "Metric ", "Master "}},
      {"VoUnCvtr", 67, {"English", "Metric ", "Master "}},
      {"VelUnCvtr", 138, {"English", "Metric ", "Master "}},
      {"SfUnCvtr", 118, {"English", "Metric ", "Master "}},
  };
  for (const auto& f : families) {
    SCOPED_TRACE(f.converter);
    const rt::Class* cls = rt::class_named(f.converter);
    ASSERT_NE(cls, nullptr);
    auto* conv = static_cast<UnCvtr*>(cls->create());
    rt::Object* cell = s.result(f.units, conv);
    {
      UItem item(cell, s.master);
      rt::OrdCltn* menu = item.view->unitsMenuCltn();
      std::vector<std::string> texts = entry_texts(menu);
      // The indicator is cut off, because which system is marked depends on the masters of the
      // scene. This table is about names, order and padding.
      for (std::string& t : texts) t = t.substr(1);
      EXPECT_EQ(texts, f.menu);
      menu->freeContents()->free();
    }
    // The item is gone by now. The cell goes before its converter, since freeing a result does not
    // free the converter it was given.
    cell->free();
    conv->free();
  }
}

// Several families show the same systems ("English", "Metric", "Master"), so a converter handed
// the wrong family's configuration would pass the menu checks above: each pair is named here.
TEST(UnitFamilies, EachConverterClassNamesItsItemConfiguration) {
  const struct {
    const char* converter;
    const char* config;  // null: the converter's results get no number-item configuration
  } pairs[] = {
      {"AccUnCvtr", "AccNumVwCfg"},         {"AnUnCvtr", "AnNumVwCfg"},
      {"AreaUnCvtr", "AreaNumVwCfg"},       {"FreqUnCvtr", "FreqNumVwCfg"},
      {"HtRatioUnCvtr", "HtRatioNumVwCfg"}, {"HtUnCvtr", "HtNumVwCfg"},
      {"InvAngUnCvtr", "InvAngNumVwCfg"},   {"InvAreaUnCvtr", "InvAreaNumVwCfg"},
      {"LnUnCvtr", "LnNumVwCfg"},           {"LtUnCvtr", "LtNumVwCfg"},
      {"SfUnCvtr", "SfNumVwCfg"},           {"SlUnCvtr", "SlNumVwCfg"},
      {"VelUnCvtr", "VelNumVwCfg"},         {"VoltageUnCvtr", "VoltageNumVwCfg"},
      {"VoUnCvtr", "VoNumVwCfg"},           {"LtSfUnCvtr", nullptr},
      {"PwrDensUnCvtr", nullptr},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.converter);
    const rt::Class* cls = rt::class_named(p.converter);
    ASSERT_NE(cls, nullptr);
    rt::Object* conv = cls->create();
    // There are two different answers for "no unit item": a converter class without a
    // configuration gives null, while having no converter at all gives the plain NumVwCfg, as
    // checked after the loop. A caller has to allow for the null.
    const rt::Class* got = Units::numVwCfgClass(conv);
    if (p.config) {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got->name(), p.config);
    } else {
      EXPECT_EQ(got, nullptr);
    }
    conv->free();
  }
  ASSERT_NE(Units::numVwCfgClass(nullptr), nullptr);
  EXPECT_STREQ(Units::numVwCfgClass(nullptr)->name(), "NumVwCfg");

  // A result asks the same question of its own converter when its item is made.
  UnitScene s;
  NumDC* volume = s.result(67, rt::class_named("VoUnCvtr")->create());
  // The converter was created inside the call above and no other pointer to it was kept, so it has
  // to be fetched before the result is freed.
  rt::Object* conv = volume->unitsConverter();
  EXPECT_STREQ(volume->configClass()->name(), "VoNumVwCfg");
  volume->free();
  conv->free();
}

TEST_F(NumberItem, HeightsFollowTheHeightMasterAndMemoryIsConverted) {
  UnitScene s;
  StubPhaseContext* context = StubPhaseContext::with(0, 0.5, 632.8e-9);
  StubNumber* waveOut = StubNumber::with(632.8e-9);
  // The converter takes the wavelength from these two cells, 632.8 nm, which it needs to turn
  // waves into lengths at the end of the test. It is freed before them and after the results that
  // use it.
  HtUnCvtr* height = HtUnCvtr::phaseContextWavelengthOutCell(HtUnCvtr::staticClass(), context, waveOut);
  NumDC* rms = s.result(17, height);
  rms->number(0.5);
  {
    UItem item(rms, s.master);
    EXPECT_STREQ(item.view->name(), "HtNumVw");
    EXPECT_EQ(item.view->numLayer()->str(), std::string("    500.00")) << "0.5 um in nm";
    s.app->height_->selectionKey(1);
    EXPECT_EQ(item.view->numLayer()->str(), std::string("     19.69")) << "0.5 / 0.0254 uin";
    s.app->height_->selectionKey(3);
    EXPECT_EQ(item.view->displayUnits(), 23);
    rt::OrdCltn* menu = item.view->unitsMenuCltn();
    EXPECT_EQ(entry_texts(menu), (std::vector<std::string>{" English", " Metric ", "*Optical", "*Master "}));
    menu->freeContents()->free();
    // Back to metric, so that the columns below show nanometres. Were the master left on optical,
    // the memory values would be expected in waves.
    s.app->height_->selectionKey(2);
  }
  // The memory keeps its standard unit; the column shows the display unit.
  for (double x : {1.0, 2.5, kNoValue}) {
    rms->number(x);
    rms->accumulate(1, 0);
  }
  {
    UItem column(rms, s.master, 0, NumVwCfg::kMemory);
    ASSERT_EQ(column.view->nResults(), 3);
    EXPECT_DOUBLE_EQ(column.view->values()[0], 1000.0);
    EXPECT_DOUBLE_EQ(column.view->values()[1], 2500.0);
    EXPECT_TRUE(is_no_value(column.view->values()[2])) << "no value stays no value";
    // Statistics with units follow the factor; the count and the coefficient of variation do not.
    int8_t codes[kStatCount];
    std::fill(codes, codes + kStatCount, int8_t(-1));
    codes[kStatMean] = 0;
    codes[kStatCv] = 1;
    codes[kStatNValid] = 2;
    column.view->setStatSelections(codes);
    column.view->updateNumbers();
    const std::vector<double>& st = column.view->stats();  // one entry a row, in the rows' order
    ASSERT_EQ(st.size(), 3u);
    EXPECT_DOUBLE_EQ(st[0], 1750.0) << "the mean, (1 + 2.5) / 2 um in nm";
    // The sample deviation divides by n - 1, which is 1 for the two valid values. Both deviation
    // and mean carry the same unit factor, so it cancels in the ratio; multiplying the percentage
    // by 1000 would be the mistake this guards against.
    const double sd = std::sqrt((1.0 - 1.75) * (1.0 - 1.75) + (2.5 - 1.75) * (2.5 - 1.75));  // n - 1 = 1
    EXPECT_NEAR(st[1], 100.0 * sd / 1.75, 1e-9) << "a percentage has no unit";
    EXPECT_DOUBLE_EQ(st[2], 2.0) << "a count has none either";
  }
  // A result kept in waves stores its memory in micrometres, the heights' standard unit: one wave
  // of 632.8 nm shows as 632.8 nm.
  NumDC* waves = s.result(23, height);
  waves->number(1.0);
  waves->accumulate(1, 0);
  {
    UItem column(waves, s.master, 0, NumVwCfg::kMemory);
    ASSERT_EQ(column.view->nResults(), 1);
    EXPECT_NEAR(column.view->values()[0], 632.8, 1e-9);
  }
  waves->free();
  rms->free();
  height->free();
  waveOut->free();
  context->free();
}

// The identity box of a custom result or control names the quantity of its converter (the class
// itself, not a kind of it) and the unit it keeps.
TEST_F(NumberItem, TheIdentityOfACustomCellNamesItsUnits) {
  UnitScene s;
  UnCvtr* height = rt::make<HtUnCvtr>();
  UnCvtr* angle = rt::make<AnUnCvtr>();
  UnCvtr* lateral = rt::make<LtUnCvtr>();
  UnCvtr* frequency = rt::make<SfUnCvtr>();
  struct Case {
    const char* ident;
    UnCvtr* converter;
    int32_t units;
    const char* text;
  };
  // The last two rows are the negative ones: SfUnCvtr has no quantity name, and "D_PV" is not a
  // custom result although its converter is one that has a name. In both cases the text ends after
  // the label.
  for (const Case& c : {Case{"D_CUSTOM_RESULT_1", height, 17, " Result Box \n Height: (height, um) "},
                        Case{"D_CUSTOM_RESULT_2", s.length, 19, " Result Box \n Height: (linear, mm) "},
                        Case{"D_CUSTOM_RESULT_3", angle, 33, " Result Box \n Height: (angle, deg) "},
                        Case{"D_CUSTOM_RESULT_4", lateral, 17, " Result Box \n Height: (lateral, um) "},
                        Case{"D_CUSTOM_RESULT_5", frequency, 111, " Result Box \n Height: "},
                        Case{"D_PV", height, 17, " Result Box \n Height: "}}) {
    NumDC* r = s.result(c.units, c.converter);
    r->identSTR(c.ident);
    {
      Item item(r, 1);
      EXPECT_EQ(item.view->identityText(), c.text) << c.ident;
    }
    r->free();
  }
  auto* control = rt::make<NumPC>();
  control->identSTR("P_CUSTOM_CONTROL_1");
  // The blanks and the tab around the label must be gone in the identity text. A custom control
  // without a converter says "(no units)", where a result with an unnamed converter says nothing.
  control->labelSTR("  Gap:\t");
  {
    Item item(control, 1);
    EXPECT_EQ(item.view->identityText(), " Control Box \n Gap: (no units) ");
  }
  control->free();
  for (UnCvtr* c : {height, angle, lateral, frequency}) c->free();
}

TEST_F(NumberItem, TheMenuOfAnAdjustableResultAndItsSubmenus) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  result->identSTR("D_PV");
  result->mappingMgr(rt::make<StubMapping>());
  // Type 2 is the natural boundary, which the submenu below must mark, and choosing the
  // specification limit sets type 1. The item is made after this call.
  result->limitsMgr()->loLimitType(2);
  Item item(result, 1);
  auto* menu = static_cast<Menu*>(item.view->menu());
  const std::vector<std::string> top = entry_texts(menu->children());
  EXPECT_EQ(top, (std::vector<std::string>{"Limits", "Adjustment", "Move", "Name", "Value Format", "Layout", "Font",
                                           "Border ...", "Delete .."}));
  menu->free();
  rt::OrdCltn* map = item.view->mapMenuCltn();
  EXPECT_EQ(entry_texts(map), (std::vector<std::string>{"Scale:       2.00 ...", "Offset:       1.00 ..."}));
  map->freeContents()->free();
  rt::OrdCltn* low = item.view->loLimitTypeMenuCltn();
  EXPECT_EQ(entry_texts(low), (std::vector<std::string>{" Specification Limit", "*Natural Boundary   "}));
  item.view->perform(rt::sel<"loLimitTypeSpecFromUser">);
  EXPECT_EQ(result->limitsMgr()->loLimitType(), 1);
  low->freeContents()->free();

  NumVwCfg* memory = config_for(result);
  // A second configuration on the same result, now for its memory column. Its menu keeps four of
  // the nine entries: moving, layout, font, border and deletion are not offered for a column.
  memory->viewMode(NumVwCfg::kMemory);
  auto* column = static_cast<NumVw*>(NumVw::createViewOf(nullptr, memory, nullptr));
  menu = static_cast<Menu*>(column->menu());
  EXPECT_EQ(entry_texts(menu->children()), (std::vector<std::string>{"Limits", "Adjustment", "Name", "Value Format"}));
  menu->free();
  column->free();
  memory->free();
  result->free();
  model->free();
}

// Statistic rows over the memory, against statistics worked out here.
TEST_F(NumberItem, StatisticRowsOfTheMemory) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  result->identSTR("D_PV");
  // The limit is set before the values are stored, because each one is judged as it goes into the
  // memory. 9 is above 5, so it is kept but marked as out of limits, and the second view mode
  // leaves it out.
  result->limitsMgr()->hiLimit(5);
  for (double x : {1.0, 9.0, 4.0}) {
    result->number(x);
    result->accumulate(1, 0);
  }
  int8_t codes[kStatCount];
  std::fill(codes, codes + kStatCount, int8_t(-1));
  codes[kStatMean] = 0;
  codes[kStatNValid] = 1;
  codes[kStatCv] = 2;
  for (int mode : {NumVwCfg::kMemory, NumVwCfg::kMemoryInLimits}) {
    auto* cfg = config_for(result);
    cfg->viewMode(mode);
    // Four rows for three values, so that the last row shows what happens beyond the end of the
    // memory: it stays blank, while the statistics still count three values.
    cfg->nResultsShown(4);
    auto* v = static_cast<NumVw*>(NumVw::createViewOf(nullptr, cfg, nullptr));
    v->setStatSelections(codes);
    ASSERT_EQ(v->statLayers().size(), 3u);
    ASSERT_EQ(v->numberLayers().size(), 4u);
    // Over all values the mean is 14 / 3 = 4.67. In limits just 1 and 4 count, giving 2.50. The
    // row of the 9 is blanked there and not removed, so the rows after it keep their places.
    if (mode == NumVwCfg::kMemory) {
      EXPECT_EQ(std::string(v->numberLayers()[1]->str()), "9.00");
      EXPECT_EQ(v->statAsStrAt(0), "4.67") << "(1 + 9 + 4) / 3";
      EXPECT_EQ(v->statAsStrAt(1), "   3") << "a count, right-aligned in the column";
    } else {
      EXPECT_EQ(std::string(v->numberLayers()[1]->str()), std::string(10, ' ')) << "stored out of limits";
      EXPECT_EQ(v->statAsStrAt(0), "2.50") << "the passing values: (1 + 4) / 2";
    }
    EXPECT_EQ(std::string(v->numberLayers()[3]->str()), std::string(10, ' ')) << "beyond the values";
    EXPECT_GE(v->maxColWidth(), 4);
    EXPECT_EQ(v->statLayers()[0]->outsideTop(), v->numberLayers()[3]->outsideBottom() + 1 + 5)
        << "five pixels between the value rows and the statistic rows";
    v->free();
    cfg->free();
  }
  result->free();
  model->free();
}

// A column whose configuration holds a mode no column knows (a damaged file's) reports it and shows
// no values, where it would otherwise show the memory it was never asked for.
TEST_F(NumberItem, AColumnOfAnUnknownModeReportsItAndShowsNothing) {
  auto* model = rt::make<StubModel>();
  NumDC* result = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  result->identSTR("D_PV");
  for (double x : {1.0, 9.0}) {
    result->number(x);
    result->accumulate(1, 0);
  }
  // The two numbers just outside the valid modes 0 to 3. The configuration takes them without
  // complaint, and it is the column that has to notice.
  for (int mode : {4, -1}) {
    SCOPED_TRACE(mode);
    auto* cfg = config_for(result);
    cfg->viewMode(mode);
    cfg->nResultsShown(2);
    RtErrors errors;
    auto* v = static_cast<NumVw*>(NumVw::createViewOf(nullptr, cfg, nullptr));
    // Making the view may already report the bad mode. The list is cleared so that the one error
    // counted below belongs to updateNumbers alone.
    errors.clear();
    v->updateNumbers();
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_NE(errors.last().find("bad viewMode"), std::string::npos) << errors.last();
    EXPECT_EQ(v->nResults(), 0);
    v->updateResults();
    ASSERT_EQ(v->numberLayers().size(), 2u);
    EXPECT_EQ(std::string(v->numberLayers()[0]->str()), std::string(10, ' '));
    v->free();
    cfg->free();
  }
  result->free();
  model->free();
}

// The column operations belong to the multiple modes: asked of a single-value item each reports
// its programming error by name and answers nothing.
TEST_F(NumberItem, ColumnOperationsOfASingleValueItemReportTheirMisuse) {
  auto* cell = rt::make<NumPC>();
  cell->labelSTR("Gain:");
  {
    Item item(cell, 16);
    RtErrors errors;
    struct Case {
      const char* message;
      // Each check is kept as a function and run inside the loop, so the error list can be cleared
      // right before it. The functions refer to the item by reference and are used while it is
      // still in scope.
      std::function<void()> ask;
    };
    const Case cases[] = {
        {"numberAsStrAt: not available for single results", [&] { EXPECT_EQ(item.view->numberAsStrAt(0), ""); }},
        {"statAsStrAt: not available for single results", [&] { EXPECT_EQ(item.view->statAsStrAt(0), ""); }},
        {"maxColWidth not available for VIEW_MODE_SINGLE", [&] { EXPECT_EQ(item.view->maxColWidth(), 0); }},
        {"updateNumbers not valid for single results", [&] { item.view->updateNumbers(); }},
    };
    for (const Case& c : cases) {
      errors.clear();
      c.ask();
      ASSERT_EQ(errors.count(), 1u) << c.message;
      EXPECT_NE(errors.last().find(c.message), std::string::npos) << errors.last();
    }
  }
  cell->free();
}

// The unit items and the panel button follow a unit-system cell that the application owns, and
// files leave it out (nil). An older file held a copy of it, named by the configurations alone:
// read, the copy has the one share it was made with and no more however many configurations name
// it; the first of them to bind to the application's own cell frees it, the others forget it, and
// the application's cell gains no share.
TEST(UnitCellFollowers, ACopyOfTheCellInAnOlderFileIsFreedByTheFirstToLetItGo) {
  struct Case {
    const char* what;
    // 1 would be the last field of the line. The value depends on the order in which a
    // configuration's fields are archived, so a field added after the binding changes it; the
    // check for "@0 " below then fails instead of altering the wrong field.
    int fromEnd;  // the binding's place on its record's line, counted from the last field
  };
  UnitScene s;
  NumDC* r = s.result(17);
  for (const Case& c : {Case{"LnNumVwCfg", 5}, Case{"PanelButtonVwCfg", 8}}) {
    SCOPED_TRACE(c.what);
    const bool button = std::string(c.what) == "PanelButtonVwCfg";
    auto make = [&] {
      return button ? PanelButtonVwCfg::createInterfaceForApp(nullptr, s.app, s.master)
                    : Config::createInterfaceFor(Units::numVwCfgClass(s.length), r, s.master);
    };
    // The two kinds of configuration name the same binding differently, so it is read by selector.
    // The lambda answers the bound cell or null and is used on freshly made and on read
    // configurations.
    auto binding = [&](rt::Object* o) {
      return o->perform(button ? rt::Sel(rt::sel<"linearUnitSystemPC">) : rt::Sel(rt::sel<"masterUnitSystemPC">))
          .obj();
    };
    auto bindToApplication = [&](Config* cfg) {
      if (button) {
        static_cast<PanelButtonVwCfg*>(cfg)->linearUnitSystemPC(s.app->linear_);
      } else {
        cfg->masterConfig(s.master);
        static_cast<UNumVwCfg*>(cfg)->accessMasterUnitSystemPC();
      }
    };
    // Two configurations as this program writes them: bound, yet their records name no cell.
    auto* list = rt::make<rt::OrdCltn>();
    for (int k = 0; k < 2; ++k) {
      Config* cfg = make();
      ASSERT_STREQ(cfg->name(), c.what);
      ASSERT_EQ(binding(cfg), s.app->linear_);
      // Master and application are taken off so that writing the list does not pull the whole
      // application into the text. The binding itself stays set, and the text must still show it
      // as nil.
      cfg->masterConfig(nullptr);  // the small file holds the configurations alone
      if (cfg->client() == s.app) cfg->client(nullptr);
      list->add(cfg);
    }
    EXPECT_EQ(s.app->linear_->shareCount(), 1u) << "bound, not shared";
    const std::string text = rt::archive_text(list);
    list->freeContents()->free();
    // The older file: one more record, the copy, which both bindings name.
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(text.substr(at, nl - at));
    // The copy is appended as the last record, so its number is the count of lines before it,
    // counted from 0. "@" with that number is the reference the bindings get, in place of "@0",
    // which is nil.
    const std::string copyRecord = "@" + std::to_string(lines.size());
    int named = 0;
    for (std::string& line : lines) {
      if (line.find(std::string(" #") + c.what + " ") == std::string::npos) continue;
      size_t at = line.size();
      while (at && line[at - 1] == ' ') --at;
      // Starts behind the last field, trailing blanks skipped, and moves back to the blank before
      // one field on each turn. After fromEnd turns the wanted field begins at at + 1. The
      // reference may be longer than the two characters it replaces, which is no problem as the
      // fields are separated by blanks.
      for (int k = 0; k < c.fromEnd; ++k) at = line.rfind(' ', at - 1);
      ASSERT_EQ(line.compare(at + 1, 3, "@0 "), 0) << "written nil: " << line;
      line.replace(at + 1, 2, copyRecord);
      ++named;
    }
    ASSERT_EQ(named, 2) << text;
    std::string older;
    for (const std::string& l : lines) older += l + "\n";
    older += "0 #StubSelection i1 \n";

    rt::ReadResult read = rt::archive_read_bytes(older, "older.app");
    ASSERT_EQ(read.error, "");
    auto* back = static_cast<rt::OrdCltn*>(read.root);
    auto* first = static_cast<Config*>(back->at(0));
    auto* second = static_cast<Config*>(back->at(1));
    // A watch becomes null when its object is freed, so the test can ask whether the copy is gone.
    // A plain pointer would still hold the old address and could not tell.
    rt::Watch<rt::Object> copy(binding(first));
    ASSERT_NE(copy.get(), nullptr);
    ASSERT_NE(copy.get(), s.app->linear_);
    EXPECT_EQ(binding(second), copy.get());
    EXPECT_EQ(copy->shareCount(), 1u) << "the share it was made with only";
    // The first configuration lets go of the copy, which has one share, so the copy is freed. The
    // second had named the same copy and must now answer null, not a dead pointer. Binding the
    // second one then finds nothing left to free, and the application's cell still has its one
    // share.
    bindToApplication(first);
    EXPECT_EQ(binding(first), s.app->linear_);
    EXPECT_EQ(copy.get(), nullptr) << "the copy is freed";
    EXPECT_EQ(binding(second), nullptr) << "and forgotten by the other";
    bindToApplication(second);
    EXPECT_EQ(binding(second), s.app->linear_);
    EXPECT_EQ(s.app->linear_->shareCount(), 1u);
    s.app->linear_->selectionKey(1);
    const int32_t system = button ? static_cast<PanelButtonVwCfg*>(second)->unitSystem()
                                  : static_cast<UNumVwCfg*>(second)->unitSystem();
    EXPECT_EQ(system, 1) << "follows the application's";
    // Set back to metric because both cases share one scene; the next one should start from the
    // same state as the first.
    s.app->linear_->selectionKey(2);
    back->freeContents()->free();
  }
  r->free();
}

}  // namespace
}  // namespace number_item_test
