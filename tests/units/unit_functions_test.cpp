// The unit functions of the library layer: factors, validity, the inverse pairs, the no-value
// double, and the texts a display shows.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

#include "units/unit_functions.h"

namespace unit_functions_test {

namespace {

constexpr double kRes = 1e-6;  // metres per pixel
// In metres. A row that passes another wavelength as the fifth argument of the height functions
// shows that only waves are counted in it: 32768 counts at index 1 are 0.5 * kLambda, which is
// 0.25 of 2 * kLambda.
constexpr double kLambda = 632.8e-9;

// A row holds a finished result: the conversions run while the table is built, before the loop
// checks the first of them.
struct Case {
  const char* what;
  double got;
  double want;  // kNoValue: no value expected
};

}  // namespace

TEST(UnitFunctions, ConversionsAnswerTheDefinedValuesOrNoValue) {
  // The first argument of the height functions picks the counts per fringe: 4096, 32768 or 131072
  // for 0, 1 and 2. With 0.5 as the scale, one wave at index 0 is two fringes, 8192 counts. The
  // dmi rows divide by the index of air: 512 / 256 / 2 is one wavelength.
  const Case cases[] = {
      {"mm to m", convert_length_units(1, 19, 15), 0.001},
      {"equal codes", convert_length_units(5, 19, 19), 5},
      {"inches to mils", convert_length_units(2, 14, 20), 2000},
      {"microinches to nanometres", convert_length_units(1, 16, 22), 25.4},
      {"waves are not a length", convert_length_units(1, 23, 15), kNoValue},
      {"no value stays no value", convert_length_units(kNoValue, 19, 15), kNoValue},
      {"pi radians to degrees", convert_angle_units(std::numbers::pi, 36, 33), 180},
      {"seconds to minutes", convert_angle_units(120, 32, 31), 2},
      {"a length is not an angle", convert_angle_units(1, 15, 33), kNoValue},
      {"kHz to Hz", convert_frequency_units(1, 1102, 1101), 1000},
      {"THz to GHz", convert_frequency_units(1, 1105, 1104), 1000},
      {"Hz to volts", convert_frequency_units(1, 1101, 1201), kNoValue},
      {"pixels to metres", pixels_to_length(7, kRes, 15), 7e-6},
      {"pixels to pixels", pixels_to_length(7, kRes, 101), 7},
      {"pixels to waves", pixels_to_length(7, kRes, 23), kNoValue},
      {"pixels without a resolution", pixels_to_length(7, kNoValue, 19), kNoValue},
      {"millimetres to pixels", length_to_pixels(1, kRes, 19), 1000},
      {"waves to pixels", length_to_pixels(1, kRes, 23), kNoValue},
      {"slot 26 to pixels", length_to_pixels(1, kRes, 26), kNoValue},
      {"counts to metres", phase_counts_to_height(0, 4096, 0.5, kLambda, kLambda, 15), 0.5 * kLambda},
      {"counts to waves", phase_counts_to_height(1, 32768, 0.5, kLambda, 2 * kLambda, 23), 0.25},
      {"counts to counts", phase_counts_to_height(2, 3, 0.5, kLambda, kLambda, 102), 3},
      {"counts to fringes", phase_counts_to_height(2, 131072, 0.5, kLambda, kLambda, 103), 1},
      {"a fourth resolution", phase_counts_to_height(3, 1, 0.5, kLambda, kLambda, 15), kNoValue},
      {"a fourth resolution, below zero", phase_counts_to_height(3, -1, 0.5, kLambda, kLambda, 103), kNoValue},
      {"a fourth resolution, at zero", phase_counts_to_height(3, 0, 0.5, kLambda, kLambda, 23), kNoValue},
      {"waves at a fourth resolution", height_to_phase_counts(3, -1, 0.5, kLambda, kLambda, 23), kNoValue},
      {"fringes at a fourth resolution", height_to_phase_counts(-1, 2, 0.5, kLambda, kLambda, 103), kNoValue},
      {"waves to counts", height_to_phase_counts(0, 1, 0.5, kLambda, kLambda, 23), 8192},
      {"dmi 254 in metres", dmi_counts_to_length_254(254, 1, 24, 15), 632.991528e-9},
      {"dmi 256 in nanometres", dmi_counts_to_length_256(512, 2, 25, 22), 632.991501},
      {"dmi slot 26", dmi_counts_to_length_254(1, 1, 26, 15), kNoValue},
      {"dmi unit 26", dmi_counts_to_length_254(1, 1, 24, 26), kNoValue},
      {"dmi slot 23", dmi_counts_to_length_254(1, 1, 23, 15), kNoValue},
      {"dmi in angstroms, the first length unit", dmi_counts_to_length_254(254, 1, 25, 11), 6329.91501},
      {"dmi unit 10", dmi_counts_to_length_256(1, 1, 24, 10), kNoValue},
      {"dmi without an index of air", dmi_counts_to_length_256(1, 0, 24, 15), kNoValue},
  };
  for (const Case& c : cases) {
    // Either spelling of no value passes here, which a comparison with kNoValue alone would not
    // allow.
    if (c.want == kNoValue)
      EXPECT_TRUE(is_no_value(c.got)) << c.what << ": " << c.got;
    else
      EXPECT_NEAR(c.got, c.want, 1e-12 * std::fabs(c.want)) << c.what;
  }
  // The two ends of the length codes, then their neighbours outside; 23, waves, needs a wavelength
  // and so has no fixed length.
  EXPECT_TRUE(is_length_unit(11) && is_length_unit(22));
  EXPECT_FALSE(is_length_unit(23) || is_length_unit(10));
}

TEST(UnitFunctions, HeightAndPhaseCountsAreInversesForEveryHeightUnit) {
  for (int32_t index : {0, 1, 2})
    for (int32_t code : {11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 102, 103}) {
      // The two wavelengths differ on purpose: were they equal, a mix-up of them in just one of
      // the two functions would still come back as 1.0.
      double counts = height_to_phase_counts(index, 1.0, 0.5, kLambda, 550e-9, code);
      double back = phase_counts_to_height(index, counts, 0.5, kLambda, 550e-9, code);
      EXPECT_NEAR(back, 1.0, 1e-12) << index << " " << code;
    }
}

TEST(UnitFunctions, BothSpellingsOfNoValueReadAsNoValueAndNeverReachADisplay) {
  char buf[64];
  // Negative infinity has to show as "?" too, although the largest negative double below still
  // counts as a value.
  for (double v : {HUGE_VAL, DBL_MAX, kNoValue, -HUGE_VAL}) {
    unit_value_text(v, 3, buf, sizeof buf);
    EXPECT_STREQ(buf, "?") << v;
  }
  EXPECT_TRUE(is_no_value(DBL_MAX) && is_no_value(HUGE_VAL));
  EXPECT_FALSE(is_no_value(1e300) || is_no_value(-DBL_MAX));
  EXPECT_TRUE(is_no_value(convert_length_units(DBL_MAX, 15, 22)));  // not a huge number
  // The mark must be caught before the arithmetic: DBL_MAX * 1e-6 is about 1.8e302, a finite
  // number that would pass for a length.
  EXPECT_TRUE(is_no_value(pixels_to_length(DBL_MAX, kRes, 15)));
  EXPECT_TRUE(is_no_value(phase_counts_to_height(0, DBL_MAX, 0.5, kLambda, kLambda, 15)));

  double v = 0;
  // Blanks around the word and its case don't matter, and a number too large for a double reads as
  // no value instead of failing.
  for (const char* t : {"?", " UNKNOWN ", "unknown", "1e999"}) {
    // Stops at a failed parse, since v could still hold the result of the text before.
    ASSERT_TRUE(unit_value_parse(t, &v)) << t;
    EXPECT_EQ(v, kNoValue) << t;
  }
  // strtod alone would take several of these: nan, inf and hexadecimal whole, and the leading
  // number of "1.5 mm" and "1e". The parser must refuse them all.
  for (const char* t : {"", "abc", "1.5 mm", "nan", "inf", "-Infinity", "0x10", "0x1p3", "1e", "."})
    EXPECT_FALSE(unit_value_parse(t, &v)) << t;
  ASSERT_TRUE(unit_value_parse(" -12.25 ", &v));
  EXPECT_EQ(v, -12.25);
  // Negative decimals round left of the point: 1234.5 is 12.345 hundreds, rounded to 12 and
  // written out as 1200.
  unit_value_text(1234.5, -2, buf, sizeof buf);  // to hundreds
  EXPECT_STREQ(buf, "1200");
}

TEST(UnitFunctions, TheLibraryStartUpFillsTheFactorTable) {
  init_unit_factors();
  init_unit_factors();  // again, harmless
  // A factor is the number of units in one metre, so millimetres have 1000.
  EXPECT_DOUBLE_EQ(unit_factor(19), 1000.0);
  // Zero, a code far too large and a negative one all have to answer no value.
  EXPECT_TRUE(is_no_value(unit_factor(0)) && is_no_value(unit_factor(9999)) && is_no_value(unit_factor(-5)));
}

}  // namespace unit_functions_test
