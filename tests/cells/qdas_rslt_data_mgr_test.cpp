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

class Counter : public rt::Object {
  TS_OBJECT(Counter)
 public:
  void updateBecause(rt::Object*, rt::Sel) override { ++count; }
  int count = 0;
};

std::string text(rt::CharString* s) {
  std::string t = s ? s->str() : "(nil)";
  if (s) s->free();
  return t;
}

struct QDas : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  LnUnCvtr* length = rt::make<LnUnCvtr>();
  ~QDas() override { length->free(); }
};

}  // namespace

TS_CLASS(Counter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

TEST_F(QDas, GrammarTable) {
  const int32_t nm = Units::lookupUnitAbbrev("nm");
  struct Row {
    const char* what;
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
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QDasRsltDataMgr* m = r.units ? QDasRsltDataMgr::internalUnitsUnitsConverterNew(nullptr, nm, length)
                                 : rt::make<QDasRsltDataMgr>();
    EXPECT_EQ(text(m->valueDescr(r.input)), r.answer);
    EXPECT_EQ(m->standardValueValid(), r.standardValid);
    EXPECT_EQ(m->resolutionValid(), r.resolutionValid);
    if (r.standardValid) { EXPECT_DOUBLE_EQ(m->standardValue(), r.standard); }
    if (r.resolutionValid) { EXPECT_DOUBLE_EQ(m->resolution(), r.resolution); }
    m->free();
  }
  QDasRsltDataMgr* m = QDasRsltDataMgr::internalUnitsUnitsConverterNew(nullptr, nm, length);
  m->standardValue(2.5);
  EXPECT_EQ(text(m->valueDescr()), "[2.5,*] nm");
  m->free();
}

TEST_F(QDas, PixelsOfAnAreaAndNotifications) {
  auto* res = rt::make<NumPC>();
  res->number(1e-6);
  auto* area = static_cast<UnCvtr*>(rt::class_named("AreaUnCvtr")->perform(rt::sel<"lateralResCell:">, res).obj());
  const int32_t um2 = Units::lookupUnitAbbrev("um2") > 0 ? Units::lookupUnitAbbrev("um2") : 41;
  QDasRsltDataMgr* m = QDasRsltDataMgr::internalUnitsUnitsConverterNew(nullptr, um2, area);
  EXPECT_EQ(text(m->valueDescr("[1,*] pix")), "(nil)");
  EXPECT_EQ(m->standardValueValid(), 1);

  auto* watcher = rt::make<Counter>();
  m->addDependent(watcher);
  const double v = m->standardValue();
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
  EXPECT_EQ(static_cast<QDasRsltDataMgr*>(q)->internalUnits(), Units::standardUnits(102));
  r->free();
}

}  // namespace qdas_rslt_data_mgr_test
