// The linear mapping and the normalisation of numeric results: activity, mapping with and
// without units, the "[scale,offset] unit" grammar as a table, and the guards.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "cells/managers/mapping_mgr.h"
#include "runtime/class.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "units/no_value.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/unit_text.h"
#include "results/unit_converters/units.h"
#include "support/heard_aspects.h"
#include "support/rt_errors.h"
#include "views/params/num_pc.h"

namespace {

// Drives the linear mapping and normalisation managers directly, then through the numeric results
// that own one. The tests build a manager, set its values by chained setters or by a text, and
// compare the numbers that come back. kNoValue runs through all of it: it marks a scale, offset or
// bound not set, and as an input it comes back unchanged. The fixture owns one length converter,
// lent to managers and results whose unit is nanometres, and frees it after the test body. Objects
// are freed by hand, so a test that builds one also ends its life.
struct Mapping : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  LnUnCvtr* length = rt::make<LnUnCvtr>();
  ~Mapping() override { length->free(); }
  static int32_t unit(const char* abbrev) { return Units::lookupUnitAbbrev(abbrev); }
  // The defaults, unit 0 and no converter, form a valid pair; a unit other than 0 has to come with
  // a converter. The downcast holds because the class passed in decides what is built.
  ScalarLinMapMgr* linear(int32_t u = 0, rt::Object* c = nullptr) {
    return static_cast<ScalarLinMapMgr*>(
        MappingMgr::internalUnitsUnitsConverterNew(ScalarLinMapMgr::staticClass(), u, c));
  }
};

// Takes over the string: it is copied and then freed, so callers must not use it again. Nil
// becomes "(nil)", which lets a table hold success as ordinary text.
std::string text(rt::CharString* s) {
  std::string t = s ? s->str() : "(nil)";
  if (s) s->free();
  return t;
}

}  // namespace

TEST_F(Mapping, LinearMappingIsActiveOnlyWhenItChangesValues) {
  ScalarLinMapMgr* m = linear();
  EXPECT_EQ(m->isActive(), 0);
  // Both values are set here, yet 1 and 0 change nothing, so being set is not enough to make the
  // mapping active.
  m->dblScale(1)->dblOffset(0);
  EXPECT_EQ(m->isActive(), 0);
  m->dblScale(2);
  EXPECT_EQ(m->isActive(), 1);
  EXPECT_EQ(m->dblMap(3), 6);
  EXPECT_EQ(m->dblMap(kNoValue), kNoValue);
  EXPECT_EQ(text(m->valueDescr()), "[2,0]");
  m->free();
}

TEST_F(Mapping, GrammarTable) {
  const int32_t nm = unit("nm"), um = unit("um");
  // The offset is expected in the manager's internal unit, so 5 um reads as 5000 with nanometres.
  // A * leaves its value unset. Rows with an error expect both values unset, even where the
  // numbers themselves could be read, as in "[1,1] furlongs": a refused text stores neither.
  struct Row {
    const char* what;
    bool units;
    const char* input;
    const char* answer;  // "(nil)" on success
    double scale, offset;
  } const rows[] = {
      {"no units, scale only", false, "[2,*]", "(nil)", 2, kNoValue},
      {"no units, blanks and no brackets", false, "  3 , -1.5 ", "(nil)", 3, -1.5},
      {"missing unit", true, "[2,*]", " Missing unit specification; internal unit is Nanometers. ", kNoValue,
       kNoValue},
      {"offset in micrometres", true, "[*, 5] um", "(nil)", kNoValue, 5000},
      {"unknown unit", true, "[1,1] furlongs", " Unknown unit specification 'furlongs'. ", kNoValue, kNoValue},
      {"unit without converter", false, "[1,1] nm", " Unexpected unit specification 'nm'. ", kNoValue, kNoValue},
      {"incompatible unit", true, "[1,1] pix",
       " Incompatible unit specification 'pix'; internal unit is Nanometers. ", kNoValue, kNoValue},
      {"no closing bracket", false, "[1.5,2", " Syntax error. ", kNoValue, kNoValue},
      {"scale alone", false, "1.5", " Syntax error. ", kNoValue, kNoValue},
      {"not a number", false, "[x,1]", " Syntax error. ", kNoValue, kNoValue},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh manager for each row keeps an earlier row's values from hiding what a refused text
    // leaves behind.
    ScalarLinMapMgr* m = r.units ? linear(nm, length) : linear();
    EXPECT_EQ(text(m->valueDescr(r.input)), r.answer);
    // The scale has no unit and is compared exactly; the offset may have passed through a unit
    // conversion and is allowed rounding.
    EXPECT_EQ(m->dblScale(), r.scale);
    EXPECT_DOUBLE_EQ(m->dblOffset(), r.offset);
    m->free();
  }
  // The offset read back in micrometres, and mapped into them.
  ScalarLinMapMgr* m = linear(nm, length);
  ASSERT_EQ(text(m->valueDescr("[*, 5] um")), "(nil)");
  EXPECT_DOUBLE_EQ(m->dblOffsetInUnits(um), 5);
  // The unset scale counts as 1: 1 um is 1000 nm, plus 5000 nm gives 6000 nm, which is 6 um.
  EXPECT_DOUBLE_EQ(m->dblMapInputUnits(1, um), 6);
  // The text is written in the internal unit, not in the micrometres it was entered in, and the
  // unset scale comes out as * again.
  EXPECT_EQ(text(m->valueDescr()), "[*,5000] nm");
  m->free();
}

TEST_F(Mapping, PixelsMeanSquarePixelsForAnArea) {
  auto* res = rt::make<NumPC>();
  res->number(2e-6);
  // The converter is created by class name and selector, and it is given the cell holding the
  // resolution, so that cell is freed after it.
  auto* area = static_cast<UnCvtr*>(rt::class_named("AreaUnCvtr")->perform(rt::sel<"lateralResCell:">, res).obj());
  ASSERT_NE(area, nullptr);
  const int32_t mm2 = 41;
  ASSERT_TRUE(area->isValidUnit(mm2));
  ScalarLinMapMgr* m = linear(mm2, area);
  // The same word is refused as incompatible when the internal unit is nanometres; the area unit
  // is what makes it acceptable here.
  EXPECT_EQ(text(m->valueDescr("[1,0] pix")), "(nil)");
  m->free();
  area->free();
  res->free();
}

TEST_F(Mapping, PixelsAreSquarePixelsForEveryAreaUnitAndNoOther) {
  // The area units are codes 41 to 52.
  const struct {
    // The rows sit on both sides of each end of the range: 40 and 53 are the nearest codes outside
    // it and read as 101, while 41 and 52 read as 107.
    int32_t internal, read;
  } rows[] = {{40, 101}, {41, 107}, {52, 107}, {53, 101}};
  for (const auto& r : rows) {
    // Starting from -1, a call that reports success without storing a unit fails the second check.
    int32_t u = -1;
    EXPECT_EQ(read_unit_text("pix", r.internal, true, &u), "") << r.internal;
    EXPECT_EQ(u, r.read) << r.internal;
  }
}

TEST_F(Mapping, ScaleOneOrOffsetZeroAloneLeavesTheMappingInactive) {
  // An unset value counts as its neutral one, scale 1 or offset 0. The row with 0.999 shows that
  // no tolerance is applied around 1.
  const struct {
    double scale, offset;
    int active;
  } rows[] = {{1, kNoValue, 0}, {kNoValue, 0, 0}, {1, 0.5, 1}, {0.999, 0, 1}, {kNoValue, -1, 1}};
  for (const auto& r : rows) {
    ScalarLinMapMgr* m = linear();
    m->dblScale(r.scale)->dblOffset(r.offset);
    EXPECT_EQ(m->isActive(), r.active) << r.scale << " " << r.offset;
    m->free();
  }
}

TEST_F(Mapping, NormalisationAndItsEmptyInterval) {
  auto* n = static_cast<ScalarNormalMgr*>(rt::make<ScalarNormalMgr>());
  // Three of the four bounds are not enough; the manager turns active with the last one.
  n->dblSrcMin(0)->dblSrcMax(10)->dblDstMin(0);
  EXPECT_EQ(n->isActive(), 0);
  n->dblDstMax(100);
  ASSERT_EQ(n->isActive(), 1);
  EXPECT_DOUBLE_EQ(n->dblNormalize(2.5), 25);
  EXPECT_EQ(n->dblNormalize(kNoValue), kNoValue);
  // Equal source bounds give no value rather than a division by zero.
  n->dblSrcMax(0);
  EXPECT_EQ(n->dblNormalize(2.5), kNoValue);
  // Intervals off zero: dstMin + (x - srcMin) / (srcMax - srcMin) * (dstMax - dstMin).
  n->dblSrcMin(2)->dblSrcMax(12)->dblDstMin(-50)->dblDstMax(150);
  // Worked for 4.5: -50 + 2.5 / 10 * 200 = 0. The row for -3 lies below the source interval and is
  // extrapolated, not clamped: -50 - 5 / 10 * 200 = -150.
  const struct {
    double x, want;
  } rows[] = {{2, -50}, {12, 150}, {4.5, 0}, {9.5, 100}, {-3, -150}};
  for (const auto& r : rows) EXPECT_DOUBLE_EQ(n->dblNormalize(r.x), r.want) << r.x;
  n->free();
}

// In a unit of its own the value goes into the internal unit, is normalised there, and the
// result comes back into that unit.
TEST_F(Mapping, NormalisationInAnotherUnitConvertsThereAndBack) {
  const int32_t nm = unit("nm"), um = unit("um");
  auto* n = static_cast<ScalarNormalMgr*>(
      MappingMgr::internalUnitsUnitsConverterNew(ScalarNormalMgr::staticClass(), nm, length));
  // The source bounds are given in micrometres and stored in nanometres, while the destination
  // bounds are given in nanometres directly.
  n->dblSrcMinInUnits(0, um)->dblSrcMaxInUnits(10, um)->dblDstMin(0)->dblDstMax(100);
  EXPECT_DOUBLE_EQ(n->dblSrcMax(), 10000);
  ASSERT_EQ(n->isActive(), 1);
  // 2.5 um is 2500 nm, a quarter of the source: 25 nm, which is 0.025 um.
  EXPECT_NEAR(n->dblNormalizeInputUnits(2.5, um), 0.025, 1e-12);
  EXPECT_DOUBLE_EQ(n->dblNormalizeInputUnits(2500, nm), 25);
  EXPECT_EQ(n->dblNormalizeInputUnits(kNoValue, um), kNoValue);
  n->free();
}

// A copy takes the unit, the flags and the values, not the converter, and tells its dependents.
TEST_F(Mapping, CopiesTakeValuesAndFlagsButNotTheConverter) {
  const int32_t nm = unit("nm");
  ScalarLinMapMgr* from = linear(nm, length);
  from->dblScale(3)->dblOffset(-4);
  ScalarLinMapMgr* to = linear();
  auto* ear = rt::make<HeardAspects>();
  to->addDependent(ear);
  to->copyContentsFrom(from);
  // One notification covers the whole copy, not one for each value taken over.
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"changed"}));
  EXPECT_EQ(to->internalUnits(), nm);
  EXPECT_EQ(to->isActive(), 1);
  EXPECT_EQ(to->dblScale(), 3);
  EXPECT_EQ(to->dblOffset(), -4);
  // 3 * 2 - 4 = 2. Mapping within the internal unit needs no converter, so the copy can do it
  // without one.
  EXPECT_DOUBLE_EQ(to->dblMap(2), 2);
  to->removeDependent(ear);

  auto* src = static_cast<ScalarNormalMgr*>(rt::make<ScalarNormalMgr>());
  src->dblSrcMin(1)->dblSrcMax(3)->dblDstMin(10)->dblDstMax(30);
  // Cleared after the bounds are set, because a manager that is not adjustable refuses its
  // setters.
  src->isAdjustable(0);
  auto* dst = static_cast<ScalarNormalMgr*>(rt::make<ScalarNormalMgr>());
  dst->addDependent(ear);
  // Drops what was heard from the first copy, so the next check sees the second one alone.
  ear->heard.clear();
  dst->copyContentsFrom(src);
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"changed"}));
  EXPECT_EQ(dst->isAdjustable(), 0);
  EXPECT_EQ(dst->isActive(), 1);
  // 10 + (2 - 1) / (3 - 1) * (30 - 10) = 20.
  EXPECT_DOUBLE_EQ(dst->dblNormalize(2), 20);
  EXPECT_EQ(dst->dblSrcMin(), 1);
  EXPECT_EQ(dst->dblDstMax(), 30);
  dst->removeDependent(ear);
  for (rt::Object* o : std::initializer_list<rt::Object*>{from, to, src, dst, ear}) o->free();
}

TEST_F(Mapping, GuardsAreProgrammingErrors) {
  // Collects the reported errors. Since last() gives the latest, each check has to follow its own
  // call before another error is raised.
  RtErrors errors;
  ScalarLinMapMgr* m = linear();
  (void)m->dblMap(1);
  EXPECT_NE(errors.last().find("mapping not active"), std::string::npos);
  m->isAdjustable(0);
  m->dblScale(3);
  EXPECT_NE(errors.last().find("mapping not adjustable"), std::string::npos);
  // The refused setter leaves the scale unset besides reporting the error.
  EXPECT_EQ(m->dblScale(), kNoValue);
  // Unit and converter are accepted only as a pair; the two calls break the rule from either side.
  m->internalUnitsUnitsConverter(0, length);
  EXPECT_NE(errors.last().find("aUnit == NO_UNITS && aUnitsConverter != nil"), std::string::npos);
  m->internalUnitsUnitsConverter(unit("nm"), nullptr);
  EXPECT_NE(errors.last().find("aUnit != NO_UNITS && aUnitsConverter == nil"), std::string::npos);
  m->free();
  auto* n = static_cast<ScalarNormalMgr*>(rt::make<ScalarNormalMgr>());
  (void)n->dblNormalize(1);
  EXPECT_NE(errors.last().find("normalization not active"), std::string::npos);
  n->isAdjustable(0);
  n->dblSrcMin(3);
  EXPECT_NE(errors.last().find("normalization not adjustable"), std::string::npos);
  EXPECT_EQ(n->dblSrcMin(), kNoValue);
  n->free();
}

// What a result shows after processing: the value its calculation read, through the mapping the
// user set on the result's own manager (options bit 8), with an offset given in any unit.
TEST_F(Mapping, AResultShowsItsValueThroughItsAdjustment) {
  const int32_t nm = unit("nm"), um = unit("um");
  // An offsetUnit of 0 means that no offset is set. In the second row 5 um becomes 5000 nm, so
  // 1000 * 1 + 5000 = 6000; in the third, 3 * 2 + 4 = 10.
  const struct Row {
    const char* what;
    int32_t internal;  // the result's unit (0: none)
    double read, scale, offset;
    int32_t offsetUnit;
    double shown;  // value x scale + offset, the offset converted into the result's unit
  } rows[] = {
      {"scale only", 0, 3, 2, kNoValue, 0, 6},
      {"offset in micrometres on a nanometre result", nm, 1000, 1, 5, um, 6000},
      {"both, the offset in the result's unit", nm, 3, 2, 4, nm, 10},
  };
  auto* model = rt::make<rt::Object>();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    NumDC* n = NumDC::masterModelOptions(NumDC::staticClass(), model, 8);
    // The unit and its converter are in place before the offset is entered, which has to be
    // converted into that unit.
    if (r.internal) n->internalUnitsUnitsConverter(r.internal, length);
    double v = r.read;
    // The result reads through this address when it processes, so v has to stay alive until then.
    n->dataPtr(&v);
    auto* m = dynamic_cast<ScalarLinMapMgr*>(n->mappingMgr());
    ASSERT_NE(m, nullptr);
    m->dblScale(r.scale);
    if (r.offsetUnit) m->dblOffsetInUnits(r.offset, r.offsetUnit);
    n->process();
    EXPECT_TRUE(n->dataValid());
    EXPECT_DOUBLE_EQ(n->number(), r.shown);
    EXPECT_EQ(n->isAdjusted(), 1);
    n->free();
  }
  // A result with a value per profile maps each present value; the cell's number is the first.
  {
    auto* multi = static_cast<Num1DC*>(Num1DC::masterModelNew(Num1DC::staticClass(), model));
    std::vector<double> values{kNoValue, 3, 4};
    // Points into the vector's own storage, so the vector must not be resized while the result is
    // in use.
    dbl_ary read{3, 3, values.data()};
    multi->dataPtr(&read);
    auto* m = dynamic_cast<ScalarLinMapMgr*>(multi->mappingMgr());
    ASSERT_NE(m, nullptr);
    m->dblScale(2)->dblOffset(1);
    multi->process();
    EXPECT_EQ(multi->valueAt(0), kNoValue);
    EXPECT_DOUBLE_EQ(multi->valueAt(1), 7);
    EXPECT_DOUBLE_EQ(multi->valueAt(2), 9);
    EXPECT_EQ(multi->nValid(), 2);
    // Two values are valid, but the first is absent, and the number does not move on to the next
    // present one.
    EXPECT_EQ(multi->number(), kNoValue);
    // Written in place: the next process() picks it up without a new dataPtr call, and 5 * 2 + 1 =
    // 11.
    values[0] = 5;
    multi->process();
    EXPECT_DOUBLE_EQ(multi->number(), 11);
    multi->free();
  }
  // Without an active mapping the value is shown as read.
  NumDC* n = NumDC::masterModelOptions(NumDC::staticClass(), model, 8);
  double v = 3;
  n->dataPtr(&v)->process();
  EXPECT_EQ(n->number(), 3);
  // The option alone does not make a result adjusted; its manager has neither scale nor offset
  // set.
  EXPECT_EQ(n->isAdjusted(), 0);
  n->free();
  model->free();
}
