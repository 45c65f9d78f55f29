// Numeric result cells: limits and states, processing, the measurement memory and its statistics
// against numpy (tools/result_stats_reference.py), the per-profile result and the archive.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "model/startup/abort_check.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/num_dc.h"
#include "results/stub_cells.h"
#include "results/unit_converters/un_cvtr.h"
#include "test_data.h"

namespace num_dc_test {

// A result whose computation fails with a message number.
class FailingNumDC : public NumDC {
  TS_OBJECT(FailingNumDC)
 public:
  // A result other than zero is a message number: process() hands 77 to the model as its last
  // error and raises the abort flag.
  int32_t calc() override { return 77; }
};
// Gives the class a class object, which Model::result<FailingNumDC>() needs to build an instance
// through the class-side constructor. It adds no fields and is not archivable.
TS_CLASS(FailingNumDC, NumDC, TS_NUMDC_DESC, rt::Archivable::no, TS_FIELDS());

namespace {

class AspectLog : public rt::Object {
 public:
  std::vector<std::string> heard;
  // Notes each aspect in order of arrival, then lets the base class handle the notice as usual.
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    heard.push_back(aspect.name());
    rt::Object::updateBecause(sender, aspect);
  }
  int count(const char* a) const { return static_cast<int>(std::count(heard.begin(), heard.end(), a)); }
};

struct Model {
  StubModel* model = rt::make<StubModel>();
  ~Model() { model->free(); }
  // Options 6 give the cell a limits manager, options 1 do not. The caller frees the cell, and
  // must do so before this struct frees the model.
  template <class T = NumDC>
  T* result(int32_t options = 6) {
    // The class object decides what is built, but the static type returned is NumDC, hence the
    // cast back to T.
    NumDC* n = NumDC::masterModelOptions(T::staticClass(), model, options);
    n->identSTR("D_TEST");
    return static_cast<T*>(n);
  }
};

double none_or(const std::string& s) { return s == "none" ? kNoValue : std::stod(s); }

}  // namespace

TEST(NumDC, LimitsAndValuesGiveTheState) {
  struct Case {
    const char* what;
    // Allowances are signed offsets from the nominal value, and the tighter of limit and allowance
    // counts. Nominal 4 with allowance 3 gives 7, so 8 is above despite the limit of 10; with a
    // limit of 6, 6.5 is above although 7 would admit it. Nominal 4 with -1 gives 3, so 2.5 is
    // below.
    double hi, lo, nominal, hiAllow, loAllow, value;
    // -1 is no value, 0 no limits, 1 inside with both limits included, 2 above, 3 below. 4 means
    // above and below at once, which one value can reach only with crossed limits: 4 is over 3 and
    // under 5.
    int32_t state;
  } const cases[] = {
      {"no limits", kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, 5, 0},
      {"no value", 10, 0, kNoValue, kNoValue, kNoValue, kNoValue, -1},
      {"inside", 10, 0, kNoValue, kNoValue, kNoValue, 5, 1},
      {"on the high limit", 10, 0, kNoValue, kNoValue, kNoValue, 10, 1},
      {"on the low limit", 10, 0, kNoValue, kNoValue, kNoValue, 0, 1},
      {"above", 10, 0, kNoValue, kNoValue, kNoValue, 10.5, 2},
      {"below", 10, 0, kNoValue, kNoValue, kNoValue, -1, 3},
      {"high only", 10, kNoValue, kNoValue, kNoValue, kNoValue, -1e300, 1},
      {"allowance tighter than the limit", 10, kNoValue, 4, 3, kNoValue, 8, 2},
      {"limit tighter than the allowance", 6, kNoValue, 4, 3, kNoValue, 6.5, 2},
      {"nominal and low allowance", kNoValue, kNoValue, 4, kNoValue, -1, 2.5, 3},
      {"nominal alone is no limit", kNoValue, kNoValue, 4, kNoValue, kNoValue, 100, 0},
      {"crossed limits", 3, 5, kNoValue, kNoValue, kNoValue, 4, 4},
  };
  Model m;
  NumDC* r = m.result();
  LimitsMgr* l = r->limitsMgr();
  ASSERT_NE(l, nullptr);
  for (const Case& c : cases) {
    // One cell serves all cases, so all five settings are written each time; one left out would
    // carry over from the case before.
    l->hiLimit(c.hi)->loLimit(c.lo)->nominalValue(c.nominal)->hiAllowance(c.hiAllow)->loAllowance(c.loAllow);
    r->number(c.value);
    // Called explicitly, so the state read next does not depend on a setter having triggered the
    // check.
    r->checkLimits();
    EXPECT_EQ(r->limitsState(), c.state) << c.what;
  }
  NumDC* plain = m.result(1);  // no limits manager
  EXPECT_EQ(plain->limitsMgr(), nullptr);
  plain->number(3);
  EXPECT_EQ(plain->limitsState(), 0);
  r->free();
  plain->free();
}

TEST(NumDC, ProcessingReadsTypedValuesAndReportsFailures) {
  Model m;
  NumDC* r = m.result();
  r->dataSource(m.model)->dataValidSelector(rt::sel<"sourceValid">)->dataRequestSelector(rt::sel<"requestIt">);
  int32_t i = 42;
  // The cell keeps the address and reads through it at each process(), so changing i is enough to
  // feed it a new value, and i must outlive its use.
  r->dataPtr(&i);
  r->dataType('i');
  r->process();
  EXPECT_TRUE(r->dataValid());
  EXPECT_EQ(r->number(), 42);
  EXPECT_EQ(m.model->requests_, 1);

  i = INT32_MAX;  // the type's no value: invalid, no message
  r->process();
  EXPECT_FALSE(r->dataValid());
  EXPECT_EQ(r->number(), kNoValue);
  EXPECT_EQ(m.model->lastError_, 0);

  int16_t s = 0x7FFF;
  // Pointer and type code change together before the next process(): reading s as type i would
  // take four bytes from a two-byte variable. 0x7FFF is the largest int16_t and stands for no
  // value, as INT32_MAX does for int32_t.
  r->dataPtr(&s)->perform(rt::sel<"dataType:">, int32_t{'s'});
  r->process();
  EXPECT_EQ(r->number(), kNoValue);
  s = -3;
  r->process();
  EXPECT_EQ(r->number(), -3);

  m.model->valid_ = 0;  // the data is not valid: no calc
  s = 9;
  r->process();
  EXPECT_FALSE(r->dataValid());
  // The old number stays in place when the source is not valid, so dataValid() has to be asked
  // before number() is trusted.
  EXPECT_EQ(r->number(), -3);
  r->free();

  auto* f = m.result<FailingNumDC>();
  // The abort flag is global: it is cleared first so that the check proves process() set it, and
  // cleared again afterwards so that later tests do not see it.
  userAbortFlag = 0;
  f->process();
  EXPECT_EQ(m.model->lastError_, 77);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_FALSE(f->dataValid());
  userAbortFlag = 0;
  f->free();
}

TEST(NumDC, ANewValueNotifiesOnceAndUnitsConvertBothWays) {
  Model m;
  NumDC* r = m.result();
  auto* ln = rt::make<LnUnCvtr>();
  // Code 15 is the unit in which number() is kept. The cell does not own the converter, which is
  // freed separately after it.
  r->internalUnitsUnitsConverter(15, ln);
  EXPECT_EQ(r->standardUnits(), 15);
  auto* log = new AspectLog();
  // The qualified call picks the base class version, whatever NumDC declares under the same name.
  r->rt::Object::addDependent(log);
  r->number(0.002);
  r->number(0.002);
  EXPECT_EQ(log->count("changed"), 1);
  EXPECT_TRUE(r->dataValid());
  EXPECT_DOUBLE_EQ(r->numberInUnits(19), 2);
  // With two arguments this is the setter, value first and unit second; with one it is the getter.
  r->numberInUnits(3.0, 19);
  EXPECT_DOUBLE_EQ(r->number(), 0.003);
  r->numberInUnits(kNoValue, 19);
  EXPECT_EQ(r->number(), kNoValue);
  EXPECT_FALSE(r->dataValid());
  EXPECT_EQ(r->numberInUnits(19), kNoValue);
  r->limitsMgr()->hiLimitInUnits(2.5, 19);  // limits in other units, judged at once
  EXPECT_DOUBLE_EQ(r->limitsMgr()->hiLimit(), 0.0025);
  EXPECT_DOUBLE_EQ(r->limitsMgr()->hiLimitInUnits(17), 2500);
  EXPECT_EQ(r->limitsMgr()->hiAllowanceInUnits(19), kNoValue);
  // As an offset it is only scaled, -0.0005 m to -0.5 mm, and has a value even while no nominal is
  // set.
  r->limitsMgr()->loAllowance(-0.0005);  // an offset: half a millimetre below whatever nominal
  EXPECT_DOUBLE_EQ(r->limitsMgr()->loAllowanceInUnits(19), -0.5);
  r->number(0.003);
  EXPECT_EQ(r->limitsState(), 2);
  // The low allowance is still set, but without a nominal value it forms no limit, so the state
  // falls to 0.
  r->limitsMgr()->hiLimit(kNoValue);
  EXPECT_EQ(r->limitsState(), 0);
  ln->changed();  // a converter change reaches the result's dependents
  // The total fits one notice for each of eight steps: the numbers 0.002, 0.003, no value and
  // 0.003 again, the three limit settings, and the converter's change. The repeated 0.002 adds
  // none.
  EXPECT_EQ(log->count("changed"), 8);
  r->removeDependent(log);
  log->free();
  r->free();
  ln->free();
}

TEST(NumDC, MemoryStatisticsAgreeWithNumpy) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/results/stats.txt");
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    std::istringstream head(line);
    std::string word, name, hi, lo;
    int n = 0;
    // A case line holds the name, high limit, low limit, count and then that many values. Two
    // lines of expected statistics follow it, one for all values and one for those that pass.
    head >> word >> name >> hi >> lo >> n;
    ASSERT_EQ(word, "case");
    SCOPED_TRACE(name);
    Model m;
    NumDC* r = m.result();
    r->limitsMgr()->hiLimit(none_or(hi))->loLimit(none_or(lo));
    for (int i = 0; i < n; ++i) {
      std::string v;
      head >> v;
      // A value may be none. It is stored and counted in nSaved() all the same.
      r->number(none_or(v));
      r->accumulate(i, 0);
    }
    EXPECT_EQ(r->nSaved(), n);
    auto* stats = static_cast<const statDescr*>(r->multiMemStats());
    for (const char* which : {"all", "pass"}) {
      // Reading these two lines inside the loop leaves the stream at the next case line, where the
      // outer loop goes on.
      ASSERT_TRUE(std::getline(in, line));
      std::istringstream s(line);
      s >> word;
      ASSERT_EQ(word, which);
      // The expected numbers stand in the order of the kStat indices, so reordering the indices
      // means regenerating the file.
      for (int k = 0; k < kStatCount; ++k) {
        std::string e;
        s >> e;
        // One table holds both sets: value covers all stored results, value2 those within limits.
        double got = word == "all" ? stats[k].value : stats[k].value2;
        double want = none_or(e);
        if (is_no_value(want))
          EXPECT_TRUE(is_no_value(got)) << stats[k].name << " " << which << ": " << got;
        else
          EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))) << stats[k].name << " " << which;
        EXPECT_FALSE(std::isnan(got));
      }
    }
    r->free();
    ++cases;
  }
  // Guards against a missing or shortened file, which would run fewer cases without failing. It
  // changes whenever a case is added.
  EXPECT_EQ(cases, 7);
}

TEST(NumDC, StoringUndoClearAndTheWindowKeepFlagsAndStatisticsInStep) {
  Model m;
  NumDC* r = m.result();
  r->limitsMgr()->hiLimit(10);
  auto* log = new AspectLog();
  r->rt::Object::addDependent(log);
  for (double v : {4.0, 12.0, 6.0}) {
    r->number(v);
    // The second argument is the overall flag, stored beside the cell's own verdict. For 12 both
    // are set, which gives the flag byte 3 checked below.
    r->accumulate(1, v > 10 ? 1 : 0);
  }
  ASSERT_EQ(r->nSaved(), 3);
  auto* flags = static_cast<const uint8_t*>(r->flagsArray());
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 3);  // out of limits, and the overall flag
  EXPECT_EQ(flags[2], 0);
  auto* mem = static_cast<const dbl_ary*>(r->memArray());
  EXPECT_EQ(mem->count, 3);
  EXPECT_EQ(mem->items[1], 12.0);
  // This pointer is fetched once and read again after restoreLast(), nSaved(1) and clearMemory(),
  // so it relies on the table being updated in place.
  auto* stats = static_cast<const statDescr*>(r->multiMemStats());
  // All three give (4 + 12 + 6) / 3; without the failed 12 the mean is (4 + 6) / 2 = 5.
  EXPECT_DOUBLE_EQ(stats[kStatMean].value, 22.0 / 3);
  EXPECT_DOUBLE_EQ(stats[kStatMean].value2, 5.0);
  EXPECT_EQ(stats[kStatFailed].value, 1);
  EXPECT_EQ(stats[kStatULimit].value, 10);
  EXPECT_EQ(log->count("accumulate::"), 3);

  r->restoreLast();
  EXPECT_EQ(r->nSaved(), 2);
  // The 6 is taken back, leaving (4 + 12) / 2.
  EXPECT_DOUBLE_EQ(stats[kStatMean].value, 8.0);
  r->nSaved(1);  // a window of one keeps the newest
  EXPECT_EQ(static_cast<const dbl_ary*>(r->memArray())->items[0], 12.0);
  EXPECT_EQ(stats[kStatNValid].value, 1);
  // A single value has no spread to estimate, so the result is no value rather than 0 or NaN.
  EXPECT_TRUE(is_no_value(stats[kStatStdDev].value));
  r->clearMemory();
  EXPECT_EQ(r->nSaved(), 0);
  EXPECT_TRUE(is_no_value(stats[kStatMax].value));
  r->restoreLast();  // nothing to take back
  // The call on the empty memory sent no notice, so the count stays at the one from the first
  // restoreLast().
  EXPECT_EQ(log->count("restoreLast"), 1);
  EXPECT_EQ(log->count("clearMemory"), 1);
  EXPECT_EQ(log->count("nSaved:"), 1);
  r->removeDependent(log);
  log->free();
  r->free();

  auto* table = static_cast<const statDescr*>(rt::class_named("NumDC")->perform(rt::sel<"masterStatDescrs">).ptr());
  ASSERT_NE(table, nullptr);
  EXPECT_STREQ(table[kStatCv].name, "Cv %");
  EXPECT_EQ(table[kStatFailed].bit, 0x2000);
  EXPECT_EQ(table[kStatTotal].bit, 0x4000);
  EXPECT_EQ(NumDC::statLabelStrLen(), 6);
}

TEST(Num1DC, ValuesComeAsAnArrayAndTheCellIsValidWhenAnyIs) {
  Model m;
  auto* r = static_cast<Num1DC*>(Num1DC::masterModelNew(Num1DC::staticClass(), m.model));
  r->identSTR("D_RMS");
  r->limitsMgr()->hiLimit(2.5);
  r->dataSource(m.model)->dataSelector(rt::sel<"valuesArray">);
  // Empty selectors mean the source is neither asked whether its data is valid nor told to prepare
  // it.
  r->dataValidSelector(rt::Sel())->dataRequestSelector(rt::Sel());
  EXPECT_EQ(r->doMean(), 1);
  auto* log = new AspectLog();
  r->rt::Object::addDependent(log);
  m.model->values_ = {kNoValue, 2, 3};
  r->process();
  EXPECT_EQ(r->nValues(), 3);
  EXPECT_EQ(r->nValid(), 2);
  // The cell holds an array here, so its single number stays without a value although dataValid()
  // is true.
  EXPECT_EQ(r->number(), kNoValue);
  EXPECT_TRUE(r->dataValid());
  auto* stats = static_cast<const statDescr*>(r->multiValStats());
  // No value is left out: (2 + 3) / 2 = 2.5. Against the high limit of 2.5, 2 passes and 3 fails.
  EXPECT_DOUBLE_EQ(stats[kStatMean].value, 2.5);
  EXPECT_EQ(stats[kStatPassed].value, 1);
  EXPECT_EQ(stats[kStatFailed].value, 1);
  EXPECT_EQ(log->count("nValues:"), 1);
  r->nValues(3);  // the same count: no notice
  EXPECT_EQ(log->count("nValues:"), 1);
  m.model->values_.clear();
  r->process();
  EXPECT_EQ(r->nValues(), 0);
  EXPECT_FALSE(r->dataValid());
  r->removeDependent(log);
  log->free();
  r->free();
}

TEST(NumDC, ResultsAndTheirLimitsReadBackFromTheArchive) {
  Model m;
  auto* ln = rt::make<LnUnCvtr>();
  NumDC* r = m.result();
  r->internalUnitsUnitsConverter(15, ln)->defaultPrec(4);
  r->labelSTR("PV");
  r->limitsMgr()->hiLimit(0.5)->nominalValue(0.25)->loAllowance(-0.1);
  r->limitsMgr()->hiLimitType(2);
  // 0.75 is above the limit of 0.5, so state 2 is expected after reading back.
  r->number(0.75);
  auto* r1 = static_cast<Num1DC*>(Num1DC::masterModelNew(Num1DC::staticClass(), m.model));
  r1->identSTR("D_NP");
  // The default is 1, so a 0 after reading shows that the setting was really stored.
  r1->doMean(0);
  auto* root = rt::make<rt::OrdCltn>();
  // The converter and the model are archived with the cells that refer to them, and the order
  // gives the indices used below.
  root->add(r)->add(r1)->add(ln)->add(m.model);
  rt::ReadResult rr = rt::archive_read_bytes(rt::archive_text(root), "results.app");
  ASSERT_EQ(rr.error, "");
  auto* list = static_cast<rt::OrdCltn*>(rr.root);
  auto* r2 = list->at(0)->is<NumDC>() ? static_cast<NumDC*>(list->at(0)) : nullptr;
  auto* r12 = list->at(1)->is<Num1DC>() ? static_cast<Num1DC*>(list->at(1)) : nullptr;
  ASSERT_TRUE(r2 && r12);
  EXPECT_EQ(r2->number(), 0.75);
  EXPECT_EQ(r2->internalUnits(), 15);
  EXPECT_EQ(r2->unitsConverter(), list->at(2));
  EXPECT_EQ(r2->defaultPrec(), 4);
  EXPECT_STREQ(r2->labelSTR(), "PV");
  ASSERT_NE(r2->limitsMgr(), nullptr);
  EXPECT_EQ(r2->limitsMgr()->hiLimit(), 0.5);
  EXPECT_EQ(r2->limitsMgr()->loAllowance(), -0.1);
  EXPECT_FALSE(r2->limitsMgr()->loLimitValid());
  EXPECT_EQ(r2->limitsMgr()->hiLimitType(), 2);
  EXPECT_EQ(r2->limitsState(), 2);
  // 0.75 now lies between 0.25 - 0.1 = 0.15 and 1.0. No check is called here, so the state changes
  // only if the link to the limits manager was restored.
  r2->limitsMgr()->hiLimit(1.0);  // still the limits manager's dependent
  EXPECT_EQ(r2->limitsState(), 1);
  EXPECT_EQ(r12->doMean(), 0);
  // What the results name is the list's alone, as in the original.
  for (uint32_t i = 0; i < list->size(); ++i) {
    rt::Object* o = list->at(i);
    EXPECT_EQ(o->shareCount(), 1u) << o->name();
    o->free();
  }
  list->free();
  root->free();
  r->free();
  r1->free();
  ln->free();
}

TEST(LimitsMgr, TheTextFormSetsAllFiveOrNothing) {
  auto* l = rt::make<LimitsMgr>();
  // Null means accepted. The order is high limit, low limit, nominal, high allowance, low
  // allowance, and a question mark stands for no value.
  EXPECT_EQ(l->valueDescr("10, ?, 4, 3, -0.5"), nullptr);
  rt::CharString* t = l->valueDescr();
  EXPECT_STREQ(t->str(), "10, ?, 4, 3, -0.5");
  t->free();
  // Refused are too few fields, too many, a word that is no number, a low allowance above zero,
  // and empty text.
  for (const char* bad : {"10, ?, 4, 3", "10, ?, 4, 3, -0.5, 1", "10, x, 4, 3, -0.5", "1, 2, 3, 4, 0.5", ""}) {
    rt::CharString* msg = l->valueDescr(bad);
    ASSERT_NE(msg, nullptr) << bad;
    EXPECT_STREQ(msg->str(), " Invalid limits description. ");
    msg->free();
  }
  EXPECT_EQ(l->hiLimit(), 10);  // unchanged
  EXPECT_FALSE(l->loLimitValid());
  EXPECT_EQ(l->loAllowance(), -0.5);
  l->free();
}

TEST(NumDC, ALabelPathReachesTheResultOrOneOfItsManagers) {
  Model m;
  NumDC* r = m.result();
  r->labelSTR("PV");
  auto* labels = rt::make<rt::OrdCltn>();
  // Refills the one list for each lookup. A word is removed before it is freed, so the list never
  // holds a dangling pointer.
  auto path = [&](std::initializer_list<const char*> words) {
    while (!labels->isEmpty()) {
      rt::Object* o = labels->firstElement();
      labels->remove(o);
      o->free();
    }
    for (const char* w : words) labels->add(rt::make<rt::CharString>(w));
  };
  int32_t fail = -1;
  path({"PV"});
  EXPECT_EQ(r->lookupCellViaLabelCltn(labels, 0, 0, &fail), r);
  path({"PV", "Limits"});
  EXPECT_EQ(r->lookupCellViaLabelCltn(labels, 0, 1, &fail), r->limitsMgr());
  path({"PV", "Adjustment"});  // no mapping manager: none, and the failure index rises
  EXPECT_EQ(r->lookupCellViaLabelCltn(labels, 0, 1, &fail), nullptr);
  // The index names the word that found no match: PV at 0 was found, Adjustment at 1 was not.
  EXPECT_EQ(fail, 1);
  NumDC* plain = m.result(1);
  plain->labelSTR("PV");
  // Reset, because the lookup before left it at 1 and the next check would pass without a new
  // report.
  fail = -1;
  path({"PV", "Limits"});
  EXPECT_EQ(plain->lookupCellViaLabelCltn(labels, 0, 1, &fail), nullptr);
  EXPECT_EQ(fail, 1);
  // An empty path frees the last words, which freeing the list alone would leave behind.
  path({});
  labels->free();
  r->free();
  plain->free();
}

}  // namespace num_dc_test
