// The unit table as the Units class answers it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/class.h"
#include "runtime/error_hook.h"
#include "results/unit_converters/height_cvtrs.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "results/unit_converters/un_cvtr.h"
#include "units/unit_table.h"
#include "results/unit_converters/units.h"

namespace units_test {

// Codes without a row, such as 0, 9999 and the gaps 26 and 86, must answer an empty text and not
// null: EXPECT_STREQ treats the two as different.
TEST(Units, NamesAbbreviationsAndLookupsFollowTheTable) {
  struct {
    int32_t code;
    const char* name;
    const char* abbrev;
  } const rows[] = {
      {0, "", ""},           {9999, "", ""},          {19, "Millimeters", "mm"},   {36, "Radians", "rad"},
      {15, "Meters", "m"},   {18, "Micrometers", "um"}, {102, "Quors", "q"},     {103, "Fringes", "fr"},
      {49, "Square Millimeters", "sq mm"}, {66, "Cubic Microinches", "cu uin"}, {85, "Quors4/Pixel", "q4/pix"},
      {115, "1/Meter", "1/m"}, {135, "Meters/Sec", "m/s"}, {155, "Meters/Sec2", "m/s2"},
      {180, "1/Square Mils", "1/sq mil"}, {195, "1/Milliradians", "1/mrad"}, {1102, "Kila Hertz", "KHz"},
      {1201, "Volt", "V"},   {303, "Angstrom Square Micrometers", "sq A um"}, {26, "", ""}, {86, "", ""},
  };
  for (const auto& r : rows) {
    EXPECT_STREQ(Units::nameSTR(r.code), r.name) << r.code;
    EXPECT_STREQ(Units::abbrevSTR(r.code), r.abbrev) << r.code;
  }
  // Codes 17 and 18 share their name and abbreviation, so a lookup can only ever give one of them.
  // Case is ignored as well as blanks.
  EXPECT_EQ(Units::lookupUnitName("micro meters"), 17);  // first of the pair, blanks ignored
  EXPECT_EQ(Units::lookupUnitName("MILLIMETERS"), 19);
  EXPECT_EQ(Units::lookupUnitAbbrev("MM"), 19);
  EXPECT_EQ(Units::lookupUnitAbbrev("SQMM"), 49);
  EXPECT_EQ(Units::lookupUnitAbbrev("xyz"), -1);
  EXPECT_EQ(Units::lookupUnitName(""), -1);
  // Reached by "1/sq mil" of code 180, for instance, which has 8 characters.
  EXPECT_EQ(Units::maxLenAbbrev(), 8);

  size_t n = 0;
  const unit_row* table = unit_table(&n);
  // The texts are compared and not the codes, because a shared abbreviation leads back to the
  // first row: 18 gives "um", which finds 17.
  for (size_t i = 0; i < n; ++i)  // every abbreviation finds a row with the same abbreviation
    EXPECT_STREQ(Units::abbrevSTR(Units::lookupUnitAbbrev(table[i].abbrev)), table[i].abbrev) << table[i].code;
}

TEST(Units, StandardUnitsAndTheSpecialCharactersSetting) {
  // Each pair is a unit and its standard unit. Waves (23), 101 and quors (102) all come down to
  // 17, while 19 and 0 stay as they are.
  const int32_t pairs[][2] = {{102, 17}, {23, 17}, {101, 17}, {85, 82}, {104, 135}, {105, 155},
                              {106, 115}, {107, 45}, {108, 175}, {19, 19}, {0, 0}};
  for (const auto& p : pairs) EXPECT_EQ(Units::standardUnits(p[0]), p[1]) << p[0];

  // The setting outlives the call and is shared by all users of Units, so it has to be back at 0
  // before the test ends, or later abbreviation checks would see the special texts.
  Units::specialChars(1);
  EXPECT_STREQ(Units::abbrevSTR(17), "\xB5m");
  EXPECT_STREQ(Units::abbrevSTR(49), "mm\xB2");
  EXPECT_STREQ(Units::abbrevSTR(19), "mm");  // no alternative
  EXPECT_EQ(Units::lookupUnitAbbrev("\xB5m"), 17);
  Units::specialChars(0);
  EXPECT_STREQ(Units::abbrevSTR(17), "um");
  EXPECT_EQ(Units::lookupUnitAbbrev("\xB5m/mm"), 82);  // alternatives are found whatever the setting
}

TEST(Units, UnitListLabelsArePaddedToTheLongest) {
  unit_list_entry e[3] = {{19, {}}, {1101, {}}, {303, {}}};
  Units::setupUnitsInfo(e, 3);
  EXPECT_STREQ(e[2].label, " Angstrom Square Micrometers (sq A um)");
  // " Millimeters (mm)" has 17 characters and the longest label 38, so 21 blanks are appended.
  EXPECT_EQ(std::string(e[0].label), std::string(" Millimeters (mm)").append(std::strlen(e[2].label) - 17, ' '));
  EXPECT_EQ(std::strlen(e[1].label), std::strlen(e[2].label));
}

namespace {
std::string g_error;
// Keeps the latest message only, cut to 199 characters by the buffer.
void keep_error(rt::Object*, const char* fmt, va_list args) {
  char buf[200];
  vsnprintf(buf, sizeof buf, fmt, args);
  g_error = buf;
}
}  // namespace

TEST(Units, ConfigurationAndManagerClassesGoByTheConverterClass) {
  const rt::Class* units = rt::class_named("Units");
  ASSERT_NE(units, nullptr);
  auto* ln = rt::make<LnUnCvtr>();
  auto* ltsf = rt::make<LtSfUnCvtr>();
  EXPECT_EQ(Units::unitsMgrClass(ln), rt::class_named("LnUnitsMgr"));
  EXPECT_EQ(Units::unitsMgrClass(ltsf), rt::class_named("LtSfUnitsMgr"));
  EXPECT_EQ(Units::unitsMgrClass(nullptr), nullptr);
  EXPECT_EQ(Units::numVwCfgClass(ltsf), nullptr);
  EXPECT_EQ(units->perform(rt::sel<"abbrevSTR:">, 19).str(), std::string("mm"));

  // The hook is global: the previous one is kept and put back once the two reporting calls are
  // done.
  rt::ErrorHook old = rt::set_error_hook(keep_error);
  auto* base = rt::make<UnCvtr>();
  EXPECT_EQ(Units::numVwCfgClass(base), nullptr);
  EXPECT_EQ(g_error, "cvtrClass = UnCvtr");
  // Both calls report the same text, so without clearing it the second check would pass on the
  // first call's message.
  g_error.clear();
  EXPECT_EQ(Units::unitsMgrClass(base), nullptr);
  EXPECT_EQ(g_error, "cvtrClass = UnCvtr");
  rt::set_error_hook(old);
  base->free();
  ln->free();
  ltsf->free();
}

}  // namespace units_test
