// The numeric parameter cell: typed values with units and every message they can answer, the range
// rule that lets a bound be typed back as it prints, the value text, the notifications of value
// and bounds, reset and revert, and the archive that keeps the converter's class name only.
// The index of air against Edlen's published formula (tools/index_of_air.py).
#include "views/params/num_pc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "results/unit_converters/lateral_cvtrs.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/dep_object.h"
#include "support/heard_aspects.h"
#include "views/params/ndx_air_pc.h"

namespace num_pc_test {
namespace {

constexpr int32_t kMicrometres = 17, kSquareMicrometres = 48;

struct Cells {
  UnCvtr* length = rt::make<LnUnCvtr>();
  NumPC* resolution = rt::make<NumPC>();  // metres per pixel
  UnCvtr* area = nullptr;
  Cells() {
    resolution->number(2e-6);
    area = LateralBase::lateralResCell(AreaUnCvtr::staticClass(), resolution);
  }
  ~Cells() {
    area->free();
    resolution->free();
    length->free();
  }
};

TEST(NumPC, TypedTextsAgainstCellsWithAndWithoutConverter) {
  Cells k;
  struct Case {
    const char* text;
    int kind;  // 0 micrometres on a length converter, 1 no converter, 2 square micrometres on an area
    const char* answer;  // nullptr: taken
    double value;
  };
  const Case cases[] = {
      {"  12.5 um", 0, nullptr, 12.5},
      {"12.5um", 0, nullptr, 12.5},
      {"12.5 UM", 0, nullptr, 12.5},
      {"12.5 Micrometers", 0, nullptr, 12.5},
      {"0.5 mm", 0, nullptr, 500},
      {"-3e2 nm", 0, nullptr, -0.3},
      {"12.5", 0, " Missing unit specification; internal unit is Micrometers. ", 0},
      {"12.5 furlongs", 0, " Unknown unit specification 'furlongs'. ", 0},
      {"12.5 deg", 0, " Incompatible unit specification 'deg'; internal unit is Micrometers. ", 0},
      {"12.5", 1, nullptr, 12.5},
      {"12.5 um", 1, " Unexpected unit specification 'um'. ", 0},
      {"12.5 furlongs", 1, " Unknown unit specification 'furlongs'. ", 0},
      // Pixels of length and of area share "pix": an area cell reads them as square pixels.
      {"3 pix", 2, nullptr, 12},
      {"?", 0, nullptr, kNoValue},
      {"unknown", 1, nullptr, kNoValue},
      {"Unknown value, really", 0, nullptr, kNoValue},
      {"", 0, " Syntax error. ", 0},
      {"    ", 1, " Syntax error. ", 0},
      {"abc", 1, " Syntax error. ", 0},
      // Only decimal numbers: these would slip past every bound check.
      {"nan", 1, " Syntax error. ", 0},
      {"inf", 1, " Syntax error. ", 0},
      {"-infinity", 1, " Syntax error. ", 0},
      {"0x10", 1, " Unknown unit specification 'x10'. ", 0},
      {"1e999", 1, " Syntax error. ", 0},
  };
  for (const Case& c : cases) {
    NumPC* cell = c.kind == 0   ? NumPC::internalUnitsUnitsConverterNew(nullptr, kMicrometres, k.length)
                  : c.kind == 2 ? NumPC::internalUnitsUnitsConverterNew(nullptr, kSquareMicrometres, k.area)
                                : rt::make<NumPC>();
    cell->hugeAllowed(0);  // no value is taken whatever the flag says
    const std::string answer = take_string(cell->valueDescr(c.text));
    if (c.answer) {
      EXPECT_EQ(answer, c.answer) << c.text;
      EXPECT_FALSE(cell->dataValid()) << c.text << ": a refused text leaves the cell alone";
    } else {
      EXPECT_EQ(answer, "<nil>") << c.text;
      EXPECT_TRUE(cell->dataValid()) << c.text;
      if (c.value == kNoValue)
        EXPECT_EQ(cell->number(), kNoValue) << c.text;
      else
        EXPECT_NEAR(cell->number(), c.value, 1e-9 * std::fabs(c.value)) << c.text;
    }
    cell->free();
  }
}

TEST(NumPC, ABoundTypedAsItPrintsIsTheBound) {
  struct Case {
    double lo, hi;
    const char* text;
    const char* answer;
    double value;
  };
  const Case cases[] = {
      {0.1000001, 10, "0.1", nullptr, 0.1000001},
      {0.1000001, 10, "0.09", " Value is out of range. It is less than the minimum value 0.1 ", 0},
      {0, 9.9999999, "10", nullptr, 9.9999999},
      {0, 9.99, "10", " Value is out of range. It is greater than the maximum value 9.99 ", 0},
      {0, 10, "10", nullptr, 10},
  };
  for (const Case& c : cases) {
    auto* cell = rt::make<NumPC>();
    cell->minNumber(c.lo);
    cell->maxNumber(c.hi);
    const std::string answer = take_string(cell->valueDescr(c.text));
    EXPECT_EQ(answer, c.answer ? c.answer : "<nil>") << c.text;
    if (!c.answer) {
      EXPECT_EQ(cell->number(), c.value) << c.text;
    }
    cell->free();
  }
}

// A new cell's defaults; the range takes its ends and refuses the next double past either; the
// pixels of a typed area are square pixels for the first and the last area unit alike.
TEST(NumPC, DefaultsRangeEndsAndTheAreaUnitsOfPixels) {
  auto* cell = rt::make<NumPC>();
  EXPECT_EQ(cell->internalUnits(), 0);
  EXPECT_EQ(cell->unitsConverter(), nullptr);
  EXPECT_EQ(cell->number(), 0.0);
  EXPECT_EQ(cell->maxNumber(), kNoValue);
  EXPECT_EQ(cell->minNumber(), -kNoValue);
  EXPECT_EQ(cell->defaultWidth(), 10);
  EXPECT_EQ(cell->defaultPrec(), 2);
  EXPECT_EQ(cell->hugeAllowed(), 0);
  EXPECT_EQ(cell->isEnabled(), 1);
  EXPECT_FALSE(cell->dataValid());
  cell->minNumber(-2);
  cell->maxNumber(3);
  const struct Case {
    double value;
    bool taken;
  } cases[] = {{3, true}, {std::nextafter(3.0, 4.0), false}, {-2, true}, {std::nextafter(-2.0, -3.0), false}};
  for (const Case& c : cases) {
    cell->number(0.5);
    cell->number(c.value);
    EXPECT_EQ(cell->number(), c.taken ? c.value : 0.5) << c.value;
  }
  cell->free();

  Cells k;
  for (auto [unit, want] : {std::pair{41, 3 * 4e-12 / 1e-20}, std::pair{52, 3 * 4e-12 / 1e-18}}) {
    NumPC* area = NumPC::internalUnitsUnitsConverterNew(nullptr, unit, k.area);
    EXPECT_EQ(take_string(area->valueDescr("3 pix")), "<nil>") << unit;
    EXPECT_NEAR(area->number(), want, 1e-9 * want) << unit;
    area->free();
  }
}

TEST(NumPC, ValueTextReadsBack) {
  Cells k;
  NumPC* cell = NumPC::internalUnitsUnitsConverterNew(nullptr, kMicrometres, k.length);
  EXPECT_EQ(take_string(cell->valueDescr()), "?") << "not valid yet";
  cell->number(0.6328);
  EXPECT_EQ(take_string(cell->valueDescr()), "0.6328 um");
  EXPECT_EQ(take_string(cell->valueDescr("0.6328 um")), "<nil>");
  cell->number(kNoValue);
  EXPECT_EQ(take_string(cell->valueDescr()), "?");
  cell->free();
  auto* plain = rt::make<NumPC>();
  plain->number(2.5);
  EXPECT_EQ(take_string(plain->valueDescr()), "2.5 ");
  plain->free();
}

TEST(NumPC, NotificationsOfValueBoundsAndEnabling) {
  auto* cell = rt::make<NumPC>();
  auto* ear = rt::make<HeardAspects>();
  cell->addDependent(ear);
  cell->maxNumber(5);
  cell->maxNumber(5);
  cell->minNumber(-5);
  cell->number(6);  // out of range: ignored silently
  EXPECT_FALSE(cell->dataValid());
  cell->number(kNoValue);  // no value passes any range
  EXPECT_TRUE(cell->dataValid());
  cell->minNumber(-5);
  cell->number(1);
  cell->number(1);
  cell->disable();
  cell->disable();
  EXPECT_EQ(cell->isEnabled(), 0);
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"maxNumber:", "minNumber:", "changed", "changed", "changed", "changed"}));
  ear->heard.clear();
  cell->enable();
  cell->enable();
  EXPECT_EQ(cell->isEnabled(), 1);
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"changed", "changed"}));
  cell->removeDependent(ear);
  cell->free();

  // A change of the converter is news to the dependents only while the cell holds a value.
  Cells k;
  NumPC* held = NumPC::internalUnitsUnitsConverterNew(nullptr, kMicrometres, k.length);
  held->addDependent(ear);
  ear->heard.clear();
  k.length->changed();
  EXPECT_TRUE(ear->heard.empty());
  held->number(2);
  ear->heard.clear();
  k.length->changed();
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"changed"}));
  held->removeDependent(ear);
  held->free();
  ear->free();
}

TEST(NumPC, ResetAndRevert) {
  auto* cell = rt::make<NumPC>();
  auto* ear = rt::make<HeardAspects>();
  cell->number(3);
  EXPECT_EQ(cell->revertNumber(), 3) << "the first value is the one to revert to";
  cell->number(4);
  cell->revert();
  EXPECT_EQ(cell->number(), 3);
  cell->addDependent(ear);
  cell->reset();
  EXPECT_EQ(take_string(cell->valueDescr()), "?");
  EXPECT_EQ(cell->number(), 3) << "the stored number stays";
  cell->number(3);  // the same value after a reset is news
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"changed", "changed"}));
  cell->number(7);
  cell->revert();
  EXPECT_EQ(cell->number(), 3);
  cell->removeDependent(ear);
  ear->free();
  cell->free();
}

TEST(NumPC, CopiesTakeTheValueButNotTheConverter) {
  Cells k;
  NumPC* cell = NumPC::internalUnitsUnitsConverterNew(nullptr, kMicrometres, k.length);
  cell->number(8);
  auto* copy = static_cast<NumPC*>(cell->copy());
  EXPECT_EQ(copy->unitsConverter(), nullptr);
  EXPECT_EQ(copy->number(), 8);
  auto* other = rt::make<NumPC>();
  other->maxNumber(5);
  other->copyContentsFrom(cell);
  EXPECT_FALSE(other->dataValid()) << "8 is beyond the maximum";
  EXPECT_EQ(other->revertNumber(), 8);
  other->free();
  copy->free();
  cell->free();
}

TEST(NumPC, AnArchiveKeepsTheConverterClassNameAndTheCellIsBoundAgain) {
  Cells k;
  NumPC* cell = NumPC::internalUnitsUnitsConverterNew(nullptr, kMicrometres, k.length);
  cell->identSTR("P_SPACING");
  cell->number(3);
  cell->number(12.5);
  rt::AsciiFiler filer;
  const std::string text = filer.archiveText(cell);
  // After a save, revert returns to the saved value.
  cell->number(20);
  cell->revert();
  EXPECT_EQ(cell->number(), 12.5);
  EXPECT_NE(text.find("LnUnCvtr"), std::string::npos) << text;
  EXPECT_EQ(text.find("#LnUnCvtr"), std::string::npos) << "no converter record: " << text;
  EXPECT_EQ(cell->unitsConverter(), k.length) << "the live converter is back after the write";

  rt::AsciiFiler reader;
  auto* read = static_cast<NumPC*>(reader.readBytes(text));
  ASSERT_NE(read, nullptr) << reader.loadError();
  EXPECT_EQ(read->unitsConverter(), nullptr);
  EXPECT_STREQ(read->converterClassName(), "LnUnCvtr");
  EXPECT_EQ(read->number(), 12.5);
  rt::Object* live[] = {k.area, k.length};
  EXPECT_EQ(read->bindConverterFrom(live, 2), "");
  EXPECT_EQ(read->unitsConverter(), k.length);
  EXPECT_EQ(take_string(read->valueDescr("1 mm")), "<nil>");
  EXPECT_EQ(read->number(), 1000);
  read->free();

  // A class name the unit table does not know is a load error of that cell, not the end.
  std::string forged = text;
  forged.replace(forged.find("LnUnCvtr"), 8, "NumVwCfg");
  rt::AsciiFiler reader2;
  auto* bad = static_cast<NumPC*>(reader2.readBytes(forged));
  ASSERT_NE(bad, nullptr) << reader2.loadError();
  EXPECT_EQ(bad->bindConverterFrom(live, 2), "cvtrClass = NumVwCfg");
  EXPECT_EQ(bad->unitsConverter(), nullptr);
  bad->free();
  cell->free();
}

TEST(NumPC, TheConfigurationClassFollowsTheConverter) {
  Cells k;
  auto* plain = rt::make<NumPC>();
  EXPECT_STREQ(plain->configClass()->name(), "NumVwCfg");
  plain->free();
}

// Expected values from tools/index_of_air.py: Edlen's published formula at the He-Ne line.
TEST(NdxAirPC, FollowsItsInputsAndAgreesWithThePublishedFormula) {
  auto* t = rt::make<NumPC>();
  auto* p = rt::make<NumPC>();
  auto* h = rt::make<NumPC>();
  t->number(20);
  p->number(760);
  h->number(50);
  NdxAirPC* n = NdxAirPC::temperaturePCPressurePCHumidityPC(nullptr, t, p, h);
  EXPECT_TRUE(n->dataValid());
  EXPECT_NEAR(n->number(), 1.000271296, 0.5e-9);
  EXPECT_STREQ(n->identSTR(), "P_INDEX_AIR");
  EXPECT_STREQ(n->labelSTR(), "Index of Air (nom 1.0002713):");
  EXPECT_EQ(n->readOnly(), 1);
  EXPECT_EQ(n->defaultPrec(), 7);
  EXPECT_STREQ(n->configClass()->name(), "NumVwCfg");
  struct Case {
    double t, p, h, edlen;
  };
  const Case cases[] = {
      {20, 760, 50, 1.000271298405}, {25, 760, 50, 1.000266552302}, {0, 760, 0, 1.000291749379},
      {30, 700, 80, 1.000240616965}, {15, 740, 10, 1.000269168167},
  };
  auto* ear = rt::make<HeardAspects>();
  n->addDependent(ear);
  for (const Case& c : cases) {
    t->number(c.t);
    p->number(c.p);
    h->number(c.h);
    EXPECT_NEAR(n->number(), c.edlen, 1e-8) << c.t << " " << c.p << " " << c.h;
  }
  EXPECT_FALSE(ear->heard.empty()) << "each change of an input recomputes at once";
  // An input without a value gives no index until all three have one again.
  h->number(kNoValue);
  EXPECT_EQ(n->number(), kNoValue);
  h->number(50);
  EXPECT_NE(n->number(), kNoValue);
  auto* copy = static_cast<NdxAirPC*>(n->copy());
  t->number(21);
  EXPECT_NE(copy->number(), n->number()) << "a copy follows nothing";
  copy->free();
  n->removeDependent(ear);
  ear->free();
  n->free();
  t->free();
  p->free();
  h->free();
}

// The instrument's fixed-wavelength form with its constants exactly as written (the expected
// values are that form evaluated by python3 in double precision): every constant shows at 1e-13.
// The item shows 9 characters with 7 decimals; the cell has no limits; an input that is freed is
// forgotten and the last index stays.
TEST(NdxAirPC, UsesItsConstantsAsWrittenAndForgetsAFreedInput) {
  auto* t = rt::make<NumPC>();
  auto* p = rt::make<NumPC>();
  auto* h = rt::make<NumPC>();
  NdxAirPC* n = NdxAirPC::temperaturePCPressurePCHumidityPC(nullptr, t, p, h);
  const struct {
    double t, p, h, index;
  } cases[] = {
      {20, 760, 50, 1.000271295918177},   {0, 760, 0, 1.0002917466789372},   {0, 760, 100, 1.0002915179535203},
      {40, 600, 100, 1.0001977413532852}, {-10, 800, 100, 1.0003188486951065}, {40, 600, 0, 1.0002008153600375},
      {25, 1000, 30, 1.0003512412266242}, {1, 1, 1, 1.0000003797026731},
  };
  for (const auto& c : cases) {
    t->number(c.t);
    p->number(c.p);
    h->number(c.h);
    EXPECT_NEAR(n->number(), c.index, 1e-13) << c.t << " " << c.p << " " << c.h;
  }
  EXPECT_EQ(n->defaultWidth(), 9);
  EXPECT_EQ(n->perform(rt::sel<"limitsMgr">).obj(), nullptr);
  EXPECT_EQ(n->perform(rt::sel<"userLimits">).integer(), 0);
  EXPECT_EQ(n->perform(rt::sel<"isAdjusted">).integer(), 0);
  const double kept = n->number();
  h->free();
  EXPECT_EQ(n->humidityPC(), nullptr);
  t->number(30);
  EXPECT_EQ(n->number(), kept);
  n->free();
  t->free();
  p->free();
}

// An outside sanity check over the working range: the modified Edlen equation
// (tools/modified_edlen.py, at 632.8 nm) agrees to a few parts in 10^7; a vacuum is exactly 1.
TEST(NdxAirPC, StaysNearTheModifiedEdlenEquationAndIsOneInAVacuum) {
  auto* t = rt::make<NumPC>();
  auto* p = rt::make<NumPC>();
  auto* h = rt::make<NumPC>();
  NdxAirPC* n = NdxAirPC::temperaturePCPressurePCHumidityPC(nullptr, t, p, h);
  const struct {
    double t, p, h, modified;
  } cases[] = {{15, 760, 50, 1.0002762222}, {20, 760, 50, 1.0002713776}, {25, 760, 50, 1.0002666559},
               {30, 760, 50, 1.0002620403}, {15, 740, 10, 1.0002691891}, {30, 780, 80, 1.0002684970}};
  for (const auto& c : cases) {
    t->number(c.t);
    p->number(c.p);
    h->number(c.h);
    EXPECT_NEAR(n->number(), c.modified, 3e-7) << c.t << " " << c.p << " " << c.h;
  }
  t->number(20);
  p->number(0);
  h->number(0);
  EXPECT_EQ(n->number(), 1.0);
  n->free();
  t->free();
  p->free();
  h->free();
}

}  // namespace
}  // namespace num_pc_test
