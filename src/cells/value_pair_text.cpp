#include "cells/value_pair_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "results/units/no_value.h"
#include "results/units/units.h"

namespace {

constexpr int32_t kPixels = 101, kInvPixel = 106, kSquarePixels = 107, kInvPixels = 108;
constexpr int32_t kFirstArea = 41, kLastArea = 52, kFirstInvArea = 171, kLastInvArea = 182;

bool parse_value(const char*& p, double* out) {
  if (*p == '*') {
    ++p;
    *out = kNoValue;
    return true;
  }
  char* end = nullptr;
  const double v = std::strtod(p, &end);
  if (end == p || !std::isfinite(v)) return false;
  *out = v;
  p = end;
  return true;
}

void skip_blanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

std::string printf_text(const char* fmt, const char* a, const char* b = "") {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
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
  if (*p == ',') ++p;
  skip_blanks(p);
  if (!*p) return syntax;
  if (!parse_value(p, &r.second)) {
    if (!secondOptional) return syntax;
    r.second = kNoValue;
  }
  skip_blanks(p);
  if (*p == ']')
    ++p;
  else if (bracket)
    return syntax;
  skip_blanks(p);
  std::string unitText = p;
  while (!unitText.empty() && (unitText.back() == ' ' || unitText.back() == '\t')) unitText.pop_back();
  if (unitText.empty()) {
    if (converter) return printf_text(" Missing unit specification; internal unit is %s. ", Units::nameSTR(internalUnit));
  } else {
    int32_t unit = Units::lookupUnitAbbrev(unitText.c_str());
    if (unit < 0) unit = Units::lookupUnitName(unitText.c_str());
    if (unit < 0) return printf_text(" Unknown unit specification '%s'. ", unitText.c_str());
    if (!converter) return printf_text(" Unexpected unit specification '%s'. ", unitText.c_str());
    const bool area = internalUnit == kSquarePixels || (internalUnit >= kFirstArea && internalUnit <= kLastArea);
    const bool invArea = internalUnit == kInvPixels || (internalUnit >= kFirstInvArea && internalUnit <= kLastInvArea);
    if (unit == kPixels && area) unit = kSquarePixels;
    if (unit == kInvPixel && invArea) unit = kInvPixels;
    if (!converter->perform(rt::sel<"canConvertFrom:to:">, unit, internalUnit).integer())
      return printf_text(" Incompatible unit specification '%s'; internal unit is %s. ", unitText.c_str(),
                         Units::nameSTR(internalUnit));
    r.unit = unit;
  }
  *out = r;
  return "";
}

std::string format_value_pair(double first, double second, int32_t internalUnit) {
  auto text = [](double v) {
    if (v == kNoValue) return std::string("*");
    char b[40];
    std::snprintf(b, sizeof b, "%g", v);
    return std::string(b);
  };
  std::string s = "[" + text(first) + "," + text(second) + "]";
  if (internalUnit != 0) s += std::string(" ") + Units::abbrevSTR(internalUnit);
  return s;
}
