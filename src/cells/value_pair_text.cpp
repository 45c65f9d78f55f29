/*
 * Reads and writes a pair of values as text. The parser moves one pointer through the text, fills
 * a local record and copies it to the caller only when syntax and unit have both passed, so a
 * failure leaves the caller's record untouched.
 */
#include "cells/value_pair_text.h"

#include <cmath>
#include <cstdio>

#include "core/text/read_decimal.h"
#include "units/no_value.h"
#include "results/unit_converters/unit_text.h"
#include "results/unit_converters/units.h"

namespace {

bool parse_value(const char*& p, double* out) {
  if (*p == '*') {
    ++p;
    *out = kNoValue;
    return true;
  }
  // Leading blanks are skipped before we get here, so what is read starts at p.
  double v = 0;
  const size_t n = u_read_decimal_double(p, &v);
  // Nothing read, or a number that is not finite, is refused; only "*" may stand for no value.
  if (n == 0 || !std::isfinite(v)) return false;
  *out = v;
  p += n;
  return true;
}

void skip_blanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

}  // namespace

std::string parse_value_pair(const char* text, bool secondOptional, int32_t internalUnit, rt::Object* converter,
                             ValuePairText* out) {
  const std::string copy = text ? text : "";
  const char* p = copy.c_str();
  const std::string syntax = " Syntax error. ";
  ValuePairText r;
  skip_blanks(p);
  const bool bracket = *p == '[';
  if (bracket) ++p;
  skip_blanks(p);
  if (!*p || !parse_value(p, &r.first)) return syntax;
  skip_blanks(p);
  // The comma may be missing: "[1 2]" reads as 1 and 2.
  if (*p == ',') ++p;
  skip_blanks(p);
  if (!*p) return syntax;
  if (!parse_value(p, &r.second)) {
    if (!secondOptional) return syntax;
    // The pointer has not moved, so "[5,]" goes on at the bracket and "5 um" at the unit. A bare
    // "5" has already failed above.
    r.second = kNoValue;
  }
  skip_blanks(p);
  if (*p == ']')
    ++p;
  else if (bracket)
    return syntax;
  const std::string unitText = unit_text_after(p);
  const std::string why = read_unit_text(unitText, internalUnit, converter != nullptr, &r.unit);
  if (!why.empty()) return why;
  if (r.unit && !converter->perform(rt::sel<"canConvertFrom:to:">, r.unit, internalUnit).integer())
    return incompatible_unit_message(unitText, internalUnit);
  *out = r;
  return "";
}

std::string format_value_pair(double first, double second, int32_t internalUnit) {
  auto text = [](double v) {
    if (v == kNoValue) return std::string("*");
    char b[40];
    // Six significant digits are kept: 1234567 is written as 1.23457e+06.
    std::snprintf(b, sizeof b, "%g", v);
    return std::string(b);
  };
  std::string s = "[" + text(first) + "," + text(second) + "]";
  if (internalUnit != 0) s += std::string(" ") + Units::abbrevSTR(internalUnit);
  return s;
}
