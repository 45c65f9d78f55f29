// How a number item writes its numbers: a value in a field of a given width with a number of
// decimals, in fixed form ('f'), fixed with leading zeros ('z') or exponent form ('E', always with
// a sign and at least three exponent digits, 1.000E+012); a fixed text too long for the field
// falls back to the exponent form and then to asterisks; zero loses its decimals. The column width
// of a list of values, the dash text of a missing limit, and the judgement of a value against the
// limits (pass/fail mark and colours) are here too, so every item and report agrees.
#pragma once
#include <cstdint>
#include <string>

#include "results/numeric/result_stats.h"

// The value text of a single value: width blanks when not valid.
std::string num_value_text(double x, bool valid, int width, int prec, char fmt);
// The text of a value row: alignment 0 left in the width, 1 right in the width, 2 right in the
// column width; a text longer than the width gives asterisks.
std::string num_row_text(double x, bool valid, int align, int prec, char fmt, int width, int colWidth);
// The text of a count row, the same rules as integers.
std::string num_int_text(int64_t v, bool valid, int align, int width, int colWidth);
// Width blanks with '-' in the middle (position width / 2).
std::string num_dash_text(int width);
// The width a value needs in fixed form with prec decimals (0 for no value); the exponent form's
// width is prec + 7, one more with a negative value.
int num_fixed_width(double x, int prec);
int num_col_width(const double* values, int count, int prec, char fmt);

// The colours a judged value gives its layers (by the colour scheme's names).
enum class NumColor : uint8_t { kBlack, kRed, kGreen, kText };
struct num_judgement {
  const char* passFail;  // "P", "F" or " "
  NumColor item, hi, lo; // item: number, units and mark; hi and lo: the limit layers
};
// The judgement of a value (valid or not) against limits.
num_judgement num_judge(double value, bool valid, const limits_values& limits);
