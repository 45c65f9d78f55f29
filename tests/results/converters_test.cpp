// Converters per quantity against conversions computed from the unit definitions
// (tools/unit_reference.py), their no-value rules, their dependents and their archive.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "results/stub_cells.h"
#include "results/unit_converters/height_cvtrs.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "results/unit_converters/un_cvtr.h"
#include "units/unit_functions.h"
#include "results/unit_converters/units.h"
#include "test_data.h"

namespace converters_test {

namespace {

// Counts the notices an object hears.
class Listener : public rt::Object {
 public:
  int changes = 0;
  // Every aspect goes on to the base class after the count, so the base's own handling of a notice
  // still runs.
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    if (aspect == rt::sel<"changed">) ++changes;
    rt::Object::updateBecause(sender, aspect);
  }
};

// One converter of every quantity over the stand-in context of the reference script.
struct Converters {
  StubPhaseContext* context = StubPhaseContext::with(0, 0.5, 632.8e-9);
  // 550 nm here and 632.8 nm in the context differ, so a converter that read the wrong one would
  // give a different height. The stub values belong to the numbers in conversions.txt: change one
  // and the rows that depend on it no longer match.
  StubNumber* waveOut = StubNumber::with(550e-9);
  StubNumber* res = StubNumber::with(1.25e-6);
  StubNumber* thickness = StubNumber::with(2e-3);
  StubNumber* rpm = StubNumber::with(3000);
  // Keys are the quantity names in the first column of conversions.txt. The struct owns the
  // converters and frees them in its destructor.
  std::map<std::string, UnCvtr*> by;

  // Some factories take a class object and build an instance of that class: lateralResCell makes
  // four kinds of converter here, and phaseContextDiskVelocityCell makes both velocity and
  // acceleration.
  Converters() {
    auto cls = [](const char* n) { return rt::class_named(n); };
    by["length"] = rt::make<LnUnCvtr>();
    by["angle"] = rt::make<AnUnCvtr>();
    by["invangle"] = rt::make<InvAngUnCvtr>();
    by["spatialfreq"] = rt::make<SfUnCvtr>();
    by["volume"] = rt::make<VoUnCvtr>();
    by["frequency"] = rt::make<FreqUnCvtr>();
    by["voltage"] = rt::make<VoltageUnCvtr>();
    by["powerdensity"] = rt::make<PwrDensUnCvtr>();
    by["lateral"] = LateralBase::lateralResCell(cls("LtUnCvtr"), res);
    by["lateralsf"] = LateralBase::lateralResCell(cls("LtSfUnCvtr"), res);
    by["area"] = LateralBase::lateralResCell(cls("AreaUnCvtr"), res);
    by["invarea"] = LateralBase::lateralResCell(cls("InvAreaUnCvtr"), res);
    by["height"] = HtUnCvtr::phaseContextWavelengthOutCell(cls("HtUnCvtr"), context, waveOut);
    by["heightratio"] = HtRatioUnCvtr::phaseContextWavelengthOutCellRatioDivisorCell(cls("HtRatioUnCvtr"), context,
                                                                                    waveOut, thickness);
    by["slope"] =
        SlUnCvtr::clientPhaseContextLateralResCellWavelengthOutCell(cls("SlUnCvtr"), nullptr, context, res, waveOut);
    by["velocity"] = VelUnCvtr::phaseContextDiskVelocityCell(cls("VelUnCvtr"), context, rpm);
    by["acceleration"] = VelUnCvtr::phaseContextDiskVelocityCell(cls("AccUnCvtr"), context, rpm);
  }
  // Converters go first, while the cells they were built on still exist. The casts give the braced
  // list a single element type, without which the loop could not deduce one from two pointer
  // types.
  ~Converters() {
    for (auto& [name, c] : by) c->free();
    for (rt::Object* o : {static_cast<rt::Object*>(context), static_cast<rt::Object*>(waveOut),
                          static_cast<rt::Object*>(res), static_cast<rt::Object*>(thickness),
                          static_cast<rt::Object*>(rpm)})
      o->free();
  }
};

// One line of the table: value is in the unit with code internal, expected is the same quantity in
// the unit with code code.
struct Row {
  std::string quantity, system;
  int32_t internal, code;
  double value, expected;  // kNoValue for "none"
};

// A file that cannot be opened yields an empty vector, not an error, so the caller has to check
// the row count.
std::vector<Row> reference() {
  std::ifstream in(std::string(TS_TEST_DATA) + "/units/conversions.txt");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    Row r;
    std::string e;
    s >> r.quantity >> r.system >> r.internal >> r.code >> r.value >> e;
    // The last field is read as text because it may be the word none. std::stod throws on text
    // that is not a number, so the table can hold no blank or heading lines.
    r.expected = e == "none" ? kNoValue : std::stod(e);
    rows.push_back(r);
  }
  return rows;
}

}  // namespace

TEST(Converters, EveryQuantityAndUnitSystemAgreesWithTheDefinitions) {
  Converters cv;
  std::vector<Row> rows = reference();
  // Without a minimum, a missing or truncated table would leave the loop few or no rows and the
  // test would pass.
  ASSERT_GT(rows.size(), 150u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.quantity + " " + r.system + " " + std::to_string(r.code));
    // Checked before indexing, since operator[] on the map would insert a null pointer for an
    // unknown quantity.
    ASSERT_TRUE(cv.by.count(r.quantity));
    UnCvtr* c = cv.by[r.quantity];
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->canConvertFromTo(r.internal, r.code));
    double got = c->convertFromTo(r.value, r.internal, r.code);
    if (is_no_value(r.expected)) {
      EXPECT_TRUE(is_no_value(got)) << got;
      continue;
    }
    // The tolerance is relative: an expected 1000 may be off by 1e-9, while an expected 0 must be
    // met exactly.
    EXPECT_NEAR(got, r.expected, 1e-12 * std::fabs(r.expected));
    EXPECT_NEAR(c->convertFromTo(got, r.code, r.internal), r.value, 1e-12 * std::fabs(r.value));

    // Text -> value -> text at the unit's display precision (four places in internal units).
    int32_t places = std::max(0, c->convertPrecFromTo(4, r.internal, r.code));
    char shown[64], again[64];
    unit_value_text(got, places, shown, sizeof shown);
    double typed = 0;
    ASSERT_TRUE(unit_value_parse(shown, &typed)) << shown;
    double internal = c->convertFromTo(typed, r.code, r.internal);
    unit_value_text(c->convertFromTo(internal, r.internal, r.code), places, again, sizeof again);
    // Texts are compared, not numbers, because display rounding has already dropped digits:
    // 1.23456 shown as 1.23 is typed as 1.23 and must show as 1.23 again after passing through the
    // internal unit.
    EXPECT_STREQ(again, shown);
  }
}

TEST(Converters, RulesOfValidityPrecisionAndTheClassSideForm) {
  Converters cv;
  UnCvtr* ln = cv.by["length"];
  EXPECT_EQ(ln->convertFromTo(5, 11, 11), 5);
  EXPECT_TRUE(is_no_value(ln->convertFromTo(1, 11, 31)));
  EXPECT_FALSE(ln->canConvertFromTo(11, 31));
  EXPECT_EQ(ln->convertPrecFromTo(2, 19, 17), -1);  // 0.005 mm = 5 um: to tens
  // Two places in um mean steps of 0.01 um, which is 0.00001 mm and so takes five places.
  EXPECT_EQ(ln->convertPrecFromTo(2, 17, 19), 5);
  EXPECT_DOUBLE_EQ(ln->convFactorFromTo(19, 15), 1e-3);
  EXPECT_TRUE(is_no_value(cv.by["slope"]->convFactorFromTo(85, 33)));  // through a tangent
  EXPECT_DOUBLE_EQ(rt::class_named("LnUnCvtr")->perform(rt::sel<"convert:from:to:">, 1.0, 19, 15).dbl(), 1e-3);
  EXPECT_DOUBLE_EQ(rt::class_named("AnUnCvtr")->perform(rt::sel<"convert:from:to:">, 1.0, 33, 32).dbl(), 3600);
  EXPECT_DOUBLE_EQ(ln->perform(rt::sel<"convert:from:to:">, 1.0, 19, 15).dbl(), 1e-3);

  auto* base = rt::make<UnCvtr>();
  // The plain base class knows no units, so even a code converted to itself has no value, where
  // the length converter above returns the number unchanged.
  EXPECT_TRUE(is_no_value(base->convertFromTo(1, 15, 15)));
  base->free();

  // Without a lateral resolution the pixel conversions have no value, the lengths still convert.
  cv.res->number(kNoValue);
  UnCvtr* lt = cv.by["lateral"];
  EXPECT_FALSE(lt->allConversionsOk());
  EXPECT_TRUE(is_no_value(lt->convertFromTo(1, 101, 15)));
  EXPECT_DOUBLE_EQ(lt->convertFromTo(1, 19, 15), 1e-3);
  cv.res->number(1e-6);
  EXPECT_TRUE(lt->allConversionsOk());
  // At 1e-6 m per pixel, 7 pixels are 7 um. The converter follows the new number in the cell
  // without being rebuilt.
  EXPECT_DOUBLE_EQ(lt->convertFromTo(7, 101, 17), 7);
}

TEST(Converters, NoValueInEitherSpellingStaysNoValueInEveryConverter) {
  Converters cv;
  const std::pair<const char*, std::pair<int32_t, int32_t>> cases[] = {
      {"length", {15, 22}},      {"angle", {36, 33}},      {"invangle", {196, 193}},  {"spatialfreq", {115, 119}},
      {"volume", {65, 72}},      {"frequency", {1101, 1102}}, {"voltage", {1201, 1202}}, {"lateral", {101, 19}},
      {"lateralsf", {106, 119}}, {"area", {107, 49}},       {"invarea", {108, 179}},  {"height", {102, 22}},
      {"heightratio", {102, 1003}}, {"slope", {85, 33}},    {"velocity", {104, 139}}, {"acceleration", {105, 159}},
  };
  for (const auto& [name, codes] : cases)
    for (double none : {HUGE_VAL, DBL_MAX}) {
      // DBL_MAX is finite, so a converter that merely scaled it would return an ordinary-looking
      // number: times 1e-3 it is about 1.8e305. It has to be recognised before the arithmetic.
      double got = cv.by[name]->convertFromTo(none, codes.first, codes.second);
      EXPECT_TRUE(is_no_value(got)) << name << " " << got;
      EXPECT_TRUE(is_no_value(cv.by[name]->convertFromTo(none, codes.second, codes.first))) << name;
    }
}

TEST(Converters, AHeightConverterReadBackStillTellsItsDependentsOfAWavelengthChange) {
  auto* context = StubPhaseContext::with(1, 0.5, 632.8e-9);
  auto* waveOut = StubNumber::with(632.8e-9);
  HtUnCvtr* ht = HtUnCvtr::phaseContextWavelengthOutCell(rt::class_named("HtUnCvtr"), context, waveOut);
  auto* root = rt::make<rt::OrdCltn>();
  // The order fixes the indices 0, 1 and 2 used after reading back. The converter stands ahead of
  // the two objects it refers to.
  root->add(ht)->add(waveOut)->add(context);
  std::string text = rt::archive_text(root);

  rt::ReadResult r = rt::archive_read_bytes(text, "units.app");
  ASSERT_EQ(r.error, "");
  auto* list = r.root ? r.root->template is<rt::OrdCltn>() ? static_cast<rt::OrdCltn*>(r.root) : nullptr : nullptr;
  ASSERT_NE(list, nullptr);
  auto* ht2 = static_cast<HtUnCvtr*>(list->at(0));
  auto* wave2 = static_cast<StubNumber*>(list->at(1));
  ASSERT_TRUE(ht2->isMemberOf(HtUnCvtr::staticClass()));
  // Pointer equality: the converter must refer to the very object in the list, not to a second
  // copy of it, or the wavelength change below would not reach it.
  EXPECT_EQ(ht2->wavelengthOutCell(), wave2);
  EXPECT_EQ(ht2->phaseContext(), list->at(2));
  EXPECT_DOUBLE_EQ(ht2->convertFromTo(1, 23, 102), 65536);  // 32768 counts per fringe, scale 0.5

  auto* dependent = new Listener();
  ht2->addDependent(dependent);
  // Nothing here connects the converter to the cell again, so the notice arrives only if reading
  // the archive restored that link. One change must give one notice, not two.
  wave2->number(2 * 632.8e-9);
  EXPECT_EQ(dependent->changes, 1);
  // Twice the wavelength makes one unit of code 23 twice as high, hence 2 x 65536 counts.
  EXPECT_DOUBLE_EQ(ht2->convertFromTo(1, 23, 102), 131072);

  ht2->removeDependent(dependent);
  dependent->free();
  // The inputs are the list's alone, as in the original.
  for (uint32_t i = 0; i < list->size(); ++i) {
    rt::Object* o = list->at(i);
    EXPECT_EQ(o->shareCount(), 1u) << o->name();
    o->free();
  }
  list->free();

  // The converter forgets a freed input instead of reading it.
  waveOut->free();
  EXPECT_EQ(ht->wavelengthOutCell(), nullptr);
  EXPECT_TRUE(is_no_value(ht->convertFromTo(1, 23, 102)));
  ht->free();
  context->free();
  // The elements are already gone, so this order relies on a list's free leaving its elements
  // alone.
  root->free();
}

}  // namespace converters_test
