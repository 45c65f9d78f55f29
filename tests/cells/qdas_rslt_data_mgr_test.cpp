// The statistical export's standard value and resolution: the "[standard,resolution] unit"
// grammar as a table, notifications, and the manager every numeric result is given.
#include <gtest/gtest.h>

#include <string>

#include "cells/managers/qdas_rslt_data_mgr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "units/no_value.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "views/params/num_pc.h"

namespace qdas_rslt_data_mgr_test {

namespace {

// Counts every notification it receives, whoever sent it and whatever the selector. Tests attach
// one to a manager with addDependent and compare its count before and after a change.
class Counter : public rt::Object {
  TS_OBJECT(Counter)
 public:
  void updateBecause(rt::Object*, rt::Sel) override { ++count; }
  int count = 0;
};

// Takes over the string and frees it, so a caller must not use the pointer again. Null becomes
// "(nil)", which lets one comparison cover both an accepted input, answered with null, and an
// error message.
std::string text(rt::CharString* s) {
  std::string t = s ? s->str() : "(nil)";
  if (s) s->free();
  return t;
}

struct QDas : ::testing::Test {
  // GoogleTest runs this once before it constructs the first fixture, so the classes are frozen
  // before the member initialiser below makes an object.
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  // One converter serves all the managers a test makes. Each test frees its managers first, and
  // the destructor frees the converter last.
  LnUnCvtr* length = rt::make<LnUnCvtr>();
  ~QDas() override { length->free(); }
};

}  // namespace

TS_CLASS(Counter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// Each row gives a text, the expected answer and the state afterwards. With nanometres as the
// internal unit, "[2.5, 0.1] um" is stored as 2500 and 100. A "*" or an absent second value leaves
// its flag at 0.
TEST_F(QDas, GrammarTable) {
  const int32_t nm = Units::lookupUnitAbbrev("nm");
  struct Row {
    const char* what;
    // True gives the manager a unit and converter, and the input must then name a unit. False
    // gives it neither, and naming one is an error.
    bool units;
    const char* input;
    const char* answer;
    int32_t standardValid, resolutionValid;
    double standard, resolution;
  } const rows[] = {
      {"both in micrometres", true, "[2.5, 0.1] um", "(nil)", 1, 1, 2500, 100},
      {"both cleared", false, "[*,*]", "(nil)", 0, 0, 0, 0},
      {"a standard value alone", false, "2.5", " Syntax error. ", 0, 0, 0, 0},
      {"standard then unit", true, "3 um", "(nil)", 1, 0, 3000, 0},
      {"no closing bracket", false, "[1,2", " Syntax error. ", 0, 0, 0, 0},
      {"unknown unit", true, "[1,2] parsecs", " Unknown unit specification 'parsecs'. ", 0, 0, 0, 0},
      {"missing unit", true, "[1,2]", " Missing unit specification; internal unit is Nanometers. ", 0, 0, 0, 0},
      {"empty", false, "  ", " Syntax error. ", 0, 0, 0, 0},
      {"unit without converter", false, "[1,2] nm", " Unexpected unit specification 'nm'. ", 0, 0, 0, 0},
      {"incompatible unit", true, "[1,2] deg", " Incompatible unit specification 'deg'; internal unit is Nanometers. ",
       0, 0, 0, 0},
      {"closing bracket alone", false, "1, 2]", "(nil)", 1, 1, 1, 2},
      {"bracketed standard alone", false, "[2.5]", "(nil)", 1, 0, 2.5, 0},
  };
  // A new manager for each row keeps flags set by one input from showing up in the next.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QDasRsltDataMgr* m = r.units ? QDasRsltDataMgr::internalUnitsUnitsConverterNew(nullptr, nm, length)
                                 : rt::make<QDasRsltDataMgr>();
    EXPECT_EQ(text(m->valueDescr(r.input)), r.answer);
    EXPECT_EQ(m->standardValueValid(), r.standardValid);
    EXPECT_EQ(m->resolutionValid(), r.resolutionValid);
    // A number is compared only when its flag is expected to be set, so the zeros in the refused
    // rows are fillers and not expectations.
    if (r.standardValid) { EXPECT_DOUBLE_EQ(m->standardValue(), r.standard); }
    if (r.resolutionValid) { EXPECT_DOUBLE_EQ(m->resolution(), r.resolution); }
    m->free();
  }
  QDasRsltDataMgr* m = QDasRsltDataMgr::internalUnitsUnitsConverterNew(nullptr, nm, length);
  // Setting the number also sets its flag, so the text shows 2.5 while the untouched resolution is
  // written as "*".
  m->standardValue(2.5);
  EXPECT_EQ(text(m->valueDescr()), "[2.5,*] nm");
  m->free();
  auto* plain = rt::make<QDasRsltDataMgr>();
  plain->resolution(0.25);
  EXPECT_EQ(text(plain->valueDescr()), "[*,0.25]") << "no unit, no unit text";
  plain->free();
}

// A result without a unit gives its export manager no unit and its converter: the pair is written
// without a unit and reads back.
TEST_F(QDas, AManagerWithoutAUnitReadsItsOwnTextWithAConverter) {
  // Unit 0 together with a converter is the case under test: the input needs no unit, and the
  // numbers are stored unscaled.
  QDasRsltDataMgr* m = QDasRsltDataMgr::internalUnitsUnitsConverterNew(nullptr, 0, length);
  EXPECT_EQ(text(m->valueDescr("[2.5, 0.125]")), "(nil)");
  EXPECT_EQ(m->standardValueValid(), 1);
  // 2.5 and 0.125 are exact in binary, so plain equality holds here.
  EXPECT_EQ(m->standardValue(), 2.5);
  EXPECT_EQ(m->resolution(), 0.125);
  EXPECT_EQ(text(m->valueDescr()), "[2.5,0.125]");
  m->free();
}

// Changes notify, repeats do not; a value that does not convert, a failed text and a copy's
// converter leave the manager as it was.
TEST_F(QDas, ChangesNotifyAndRefusalsChangeNothing) {
  const int32_t nm = Units::lookupUnitAbbrev("nm"), um = Units::lookupUnitAbbrev("um");
  QDasRsltDataMgr* m = QDasRsltDataMgr::internalUnitsUnitsConverterNew(nullptr, nm, length);
  auto* watcher = rt::make<Counter>();
  m->addDependent(watcher);
  struct Step {
    const char* what;
    void (*act)(QDasRsltDataMgr*);
    // Running total of notifications since the watcher was attached, not the number this step
    // adds. The steps share one manager, so their order matters.
    int notes;
    int32_t standardValid, resolutionValid;
  } const steps[] = {
      {"the stored 0 while its flag is clear", [](QDasRsltDataMgr* q) { q->standardValue(0.0); }, 1, 1, 0},
      {"the same value again", [](QDasRsltDataMgr* q) { q->standardValue(0.0); }, 1, 1, 0},
      {"no value clears the flag", [](QDasRsltDataMgr* q) { q->standardValue(kNoValue); }, 2, 0, 0},
      {"a clear flag cleared again", [](QDasRsltDataMgr* q) { q->standardValueValid(0); }, 2, 0, 0},
      {"the flag set", [](QDasRsltDataMgr* q) { q->standardValueValid(1); }, 3, 1, 0},
      {"a resolution", [](QDasRsltDataMgr* q) { q->resolution(4.0); }, 4, 1, 1},
      {"the same resolution", [](QDasRsltDataMgr* q) { q->resolution(4.0); }, 4, 1, 1},
      {"the resolution flag set again", [](QDasRsltDataMgr* q) { q->resolutionValid(1); }, 4, 1, 1},
      {"the resolution flag cleared", [](QDasRsltDataMgr* q) { q->resolutionValid(0); }, 5, 1, 0},
      {"a unit the length cannot convert", [](QDasRsltDataMgr* q) { q->resolutionInUnits(7.0, 193); }, 5, 1, 0},
      {"a failed text", [](QDasRsltDataMgr* q) { text(q->valueDescr("[5,6] parsecs")); }, 5, 1, 0},
  };
  // The first step stores the 0 already there, yet counts one notification because the flag goes
  // from 0 to 1. Repeating it changes neither number nor flag, so the total stays 1.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.act(m);
    EXPECT_EQ(watcher->count, st.notes);
    EXPECT_EQ(m->standardValueValid(), st.standardValid);
    EXPECT_EQ(m->resolutionValid(), st.resolutionValid);
  }
  // Clearing the flag earlier left the number itself in place, so 4.0 can still be read although
  // the resolution is not valid.
  EXPECT_EQ(m->resolution(), 4.0) << "the refusals kept the resolution";

  // The source differs in unit and has no converter, so the checks after the copy can tell which
  // parts were taken over.
  QDasRsltDataMgr* other = QDasRsltDataMgr::internalUnitsUnitsConverterNew(nullptr, um, nullptr);
  other->standardValue(3.0);
  other->resolution(kNoValue);
  m->copyContentsFrom(other);
  // The copy changes both the unit and the standard value but notifies once, taking the total from
  // 5 to 6.
  EXPECT_EQ(watcher->count, 6);
  EXPECT_EQ(m->internalUnits(), um);
  EXPECT_EQ(m->standardValue(), 3.0);
  EXPECT_EQ(m->standardValueValid(), 1);
  EXPECT_EQ(m->resolutionValid(), 0);
  // The internal unit is now um, so 3.0 becomes 3000 nm. The source had no converter to supply
  // this.
  EXPECT_DOUBLE_EQ(m->convertFromInternalToUnits(3.0, nm), 3000.0) << "the converter is the manager's own";
  // The watcher is detached before it is freed, so the manager is not left with a dependent that
  // no longer exists.
  m->removeDependent(watcher);
  watcher->free();
  other->free();
  m->free();
}

// "pix" and "1/pix" name square pixels for every area and inverse-area unit, first and last.
TEST_F(QDas, PixelsOfTheAreaBands) {
  auto* res = rt::make<NumPC>();
  res->number(1e-6);
  // Finds the converter class by name and builds it from the resolution cell. The test owns the
  // result and frees it before the cell.
  auto lateral = [res](const char* cls) {
    return static_cast<UnCvtr*>(rt::class_named(cls)->perform(rt::sel<"lateralResCell:">, res).obj());
  };
  UnCvtr* area = lateral("AreaUnCvtr");
  UnCvtr* inverse = lateral("InvAreaUnCvtr");
  struct Case {
    int32_t unit;
    UnCvtr* cvtr;
    const char* input;
  } const cases[] = {{107, area, "[1,*] pix"},      {41, area, "[1,*] pix"},      {52, area, "[1,*] pix"},
                     {108, inverse, "[1,*] 1/pix"}, {171, inverse, "[1,*] 1/pix"}, {182, inverse, "[1,*] 1/pix"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    QDasRsltDataMgr* m = QDasRsltDataMgr::internalUnitsUnitsConverterNew(nullptr, c.unit, c.cvtr);
    EXPECT_EQ(text(m->valueDescr(c.input)), "(nil)");
    EXPECT_EQ(m->standardValueValid(), 1);
    // For units 107 and 108 the entered 1 must be stored as 1. The other units are checked only
    // for being accepted.
    if (c.unit == 107 || c.unit == 108) { EXPECT_EQ(m->standardValue(), 1.0); }
    m->free();
  }
  area->free();
  inverse->free();
  res->free();
}

TEST_F(QDas, PixelsOfAnAreaAndNotifications) {
  auto* res = rt::make<NumPC>();
  res->number(1e-6);
  auto* area = static_cast<UnCvtr*>(rt::class_named("AreaUnCvtr")->perform(rt::sel<"lateralResCell:">, res).obj());
  // Uses unit 41 when the abbreviation lookup gives no positive number.
  const int32_t um2 = Units::lookupUnitAbbrev("um2") > 0 ? Units::lookupUnitAbbrev("um2") : 41;
  QDasRsltDataMgr* m = QDasRsltDataMgr::internalUnitsUnitsConverterNew(nullptr, um2, area);
  EXPECT_EQ(text(m->valueDescr("[1,*] pix")), "(nil)");
  EXPECT_EQ(m->standardValueValid(), 1);

  // Attached only after the text has been read, so the count starts at 0 with the standard value
  // already valid.
  auto* watcher = rt::make<Counter>();
  m->addDependent(watcher);
  const double v = m->standardValue();
  // Writing back the stored number with its flag already set must stay silent; the different
  // number after it notifies once.
  m->standardValue(v);
  EXPECT_EQ(watcher->count, 0);
  m->standardValue(v + 1);
  EXPECT_EQ(watcher->count, 1);
  m->removeDependent(watcher);
  watcher->free();
  m->free();
  area->free();
  res->free();
}

// A result in phase counts keeps its export values in micrometres.
TEST_F(QDas, EveryResultHasOneInItsExportUnit) {
  NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), nullptr, 102, length);
  ASSERT_NE(r, nullptr);
  auto* q = r->qDasRsltDataMgr();
  ASSERT_NE(q, nullptr);
  // The expected unit is looked up from the result's own unit, 102, so the test does not fix its
  // number. Only the result is freed afterwards.
  EXPECT_EQ(static_cast<QDasRsltDataMgr*>(q)->internalUnits(), Units::standardUnits(102));
  r->free();
}

}  // namespace qdas_rslt_data_mgr_test
