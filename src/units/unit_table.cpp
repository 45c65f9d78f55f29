/*
 * Builds the constant unit rows and finds one by its code. The twelve length units are listed once
 * in a macro, which is expanded for the lengths and again for each quantity derived from them. On
 * first use a single index copies the rows, adds the alternative abbreviations of derived ones and
 * notes each code's position; both public functions hand out pointers into that shared index.
 */
#include "units/unit_table.h"

#include <array>

namespace {

// Length names and abbreviations, the pattern every derived quantity (areas, volumes, spatial
// frequencies, velocities, ...) builds on: index i is length code 11 + i.
#define TS_LENGTH_ROWS(X)                                           \
  X(0, "Angstroms", "A", "Angstrom", nullptr)                      \
  X(1, "Centimeters", "cm", "Centimeter", nullptr)                 \
  X(2, "Feet", "ft", "Foot", nullptr)                              \
  X(3, "Inches", "in", "Inch", nullptr)                            \
  X(4, "Meters", "m", "Meter", nullptr)                            \
  X(5, "Microinches", "uin", "Microinch", "\xB5in")                \
  X(6, "Micrometers", "um", "Micrometer", "\xB5m")                 \
  X(7, "Micrometers", "um", "Micrometer", "\xB5m")                 \
  X(8, "Millimeters", "mm", "Millimeter", nullptr)                 \
  X(9, "Mils", "mil", "Mil", nullptr)                              \
  X(10, "Nanoinches", "nin", "Nanoinch", nullptr)                  \
  X(11, "Nanometers", "nm", "Nanometer", nullptr)

// Each expansion adds i to the first code of its block, and adjacent literals join into the texts:
// i = 2 gives 13 "Feet", 43 "Square Feet" and 113 "1/Foot". Only the block from 111 uses the
// singular, and only the length block uses alt. Codes 17 and 18 share one name, so a search in
// table order meets 17 first.
constexpr unit_row kRows[] = {
#define TS_ROW(i, name, ab, single, alt) {11 + i, name, ab, alt},
    TS_LENGTH_ROWS(TS_ROW)
#undef TS_ROW
    {23, "Waves", "wave", nullptr},
    {31, "Minutes", "min", nullptr},
    {32, "Seconds", "sec", nullptr},
    {33, "Degrees", "deg", nullptr},
    {34, "Microradians", "urad", "\xB5rad"},
    {35, "Milliradians", "mrad", nullptr},
    {36, "Radians", "rad", nullptr},
#define TS_ROW(i, name, ab, single, alt) {41 + i, "Square " name, "sq " ab, nullptr},
    TS_LENGTH_ROWS(TS_ROW)
#undef TS_ROW
#define TS_ROW(i, name, ab, single, alt) {61 + i, "Cubic " name, "cu " ab, nullptr},
    TS_LENGTH_ROWS(TS_ROW)
#undef TS_ROW
    {81, "Microinches/Mil", "uin/mil", "\xB5in/mil"},
    {82, "Microns/Millimeter", "um/mm", "\xB5m/mm"},
    {83, "Waves/Centimeter", "wv/cm", nullptr},
    {84, "Waves/Radius", "wv/R", nullptr},
    {85, "Quors4/Pixel", "q4/pix", nullptr},
    {101, "Pixels", "pix", nullptr},
    {102, "Quors", "q", nullptr},
    {103, "Fringes", "fr", nullptr},
    {106, "1/Pixel", "1/pix", nullptr},
    {107, "Pixels", "pix", nullptr},
    {108, "1/Pixels", "1/pix", nullptr},
#define TS_ROW(i, name, ab, single, alt) {111 + i, "1/" single, "1/" ab, nullptr},
    TS_LENGTH_ROWS(TS_ROW)
#undef TS_ROW
#define TS_ROW(i, name, ab, single, alt) {131 + i, name "/Sec", ab "/s", nullptr},
    TS_LENGTH_ROWS(TS_ROW)
#undef TS_ROW
#define TS_ROW(i, name, ab, single, alt) {151 + i, name "/Sec2", ab "/s2", nullptr},
    TS_LENGTH_ROWS(TS_ROW)
#undef TS_ROW
#define TS_ROW(i, name, ab, single, alt) {171 + i, "1/Square " name, "1/sq " ab, nullptr},
    TS_LENGTH_ROWS(TS_ROW)
#undef TS_ROW
    {191, "1/Minutes", "1/min", nullptr},
    {192, "1/Seconds", "1/sec", nullptr},
    {193, "1/Degrees", "1/deg", nullptr},
    {194, "1/Microradians", "1/urad", "1/\xB5rad"},
    {195, "1/Milliradians", "1/mrad", nullptr},
    {196, "1/Radians", "1/rad", nullptr},
    {303, "Angstrom Square Micrometers", "sq A um", nullptr},
    {1001, "No Units", "", nullptr},
    {1002, "Percent", "%", nullptr},
    {1003, "Parts per Million", "ppm", nullptr},
    {1004, "Parts per Billion", "ppb", nullptr},
    {1101, "Hertz", "Hz", nullptr},
    {1102, "Kila Hertz", "KHz", nullptr},
    {1103, "Mega Hertz", "MHz", nullptr},
    {1104, "Giga Hertz", "GHz", nullptr},
    {1105, "Tera Hertz", "THz", nullptr},
    {1201, "Volt", "V", nullptr},
    {1202, "Millivolt", "mV", nullptr},
};

// The alternative abbreviations of the derived rows: the micro sign and superscripts.
struct Alt {
  int32_t code;
  const char* alt;
};
// A hexadecimal escape takes in every hex digit that follows it, so a text that goes on with a
// digit or a letter from a to f must be split into two literals there.
constexpr Alt kAlts[] = {
    {41, "A\xB2"},       {42, "cm\xB2"},      {43, "ft\xB2"},      {44, "in\xB2"},      {45, "m\xB2"},
    {46, "\xB5in\xB2"},  {47, "\xB5m\xB2"},   {48, "\xB5m\xB2"},   {49, "mm\xB2"},      {50, "mil\xB2"},
    {51, "nin\xB2"},     {52, "nm\xB2"},      {61, "A\xB3"},       {62, "cm\xB3"},      {63, "ft\xB3"},
    {64, "in\xB3"},      {65, "m\xB3"},       {66, "\xB5in\xB3"},  {67, "\xB5m\xB3"},   {68, "\xB5m\xB3"},
    {69, "mm\xB3"},      {70, "mil\xB3"},     {71, "nin\xB3"},     {72, "nm\xB3"},      {116, "1/\xB5in"},
    {117, "1/\xB5m"},    {118, "1/\xB5m"},    {136, "\xB5in/s"},   {137, "\xB5m/s"},    {138, "\xB5m/s"},
    {156, "\xB5in/s2"},  {157, "\xB5m/s2"},   {158, "\xB5m/s2"},   {176, "1/\xB5in\xB2"}, {177, "1/\xB5m\xB2"},
    {178, "1/\xB5m\xB2"},
};

constexpr size_t kCount = sizeof(kRows) / sizeof(kRows[0]);

// Rows by code for the lookups that run per value; built once.
struct Index {
  // Copies, because kRows is constexpr and its null alternatives could not be filled in.
  std::array<unit_row, kCount> rows{};
  // Positions in rows by code. The size must stay above the highest code, 1202 here, as the
  // constructor writes without a range test.
  std::array<int16_t, 1300> byCode{};
  Index() {
    // Position 0 is a real row (code 11), so -1 marks a code without one.
    byCode.fill(-1);
    for (size_t i = 0; i < kCount; ++i) {
      rows[i] = kRows[i];
      for (const Alt& a : kAlts)
        if (a.code == rows[i].code) rows[i].altAbbrev = a.alt;
      // If two rows had the same code, the later one would be found.
      byCode[static_cast<size_t>(rows[i].code)] = static_cast<int16_t>(i);
    }
  }
};

const Index& index() {
  // Built once even if threads race to the first call, and kept until the program ends, so
  // pointers into it stay valid.
  static const Index ix;
  return ix;
}

}  // namespace

const unit_row* unit_table(size_t* count) {
  *count = kCount;
  return index().rows.data();
}

const unit_row* unit_row_of(int32_t code) {
  const Index& ix = index();
  // Keeps the array access in range; a code within it that has no row, such as 24, is caught by
  // the -1 test below.
  if (code <= 0 || code >= static_cast<int32_t>(ix.byCode.size())) return nullptr;
  int16_t i = ix.byCode[static_cast<size_t>(code)];
  return i < 0 ? nullptr : &ix.rows[static_cast<size_t>(i)];
}
