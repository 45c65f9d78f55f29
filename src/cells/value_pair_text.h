// The text form "[first,second] unit" that settings files and scripts use for pairs of values of
// a result (a mapping's scale and offset, a standard value and a resolution): blanks allowed
// between the parts, "*" for no value, the brackets optional but paired, the unit looked up as an
// abbreviation and then as a name and checked against the holder's converter.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/object.h"

struct ValuePairText {
  double first = 0, second = 0;  // infinity: "*" (no value)
  int32_t unit = 0;              // 0: none given
};

// Parses text; answers "" on success, else the message (" Syntax error. ", the unit messages).
// With secondOptional, a second value that cannot be read is no value and the text goes on.
// internalUnit and converter are the holder's; the shared "pix" and "1/pix" abbreviations are read
// as square pixels and 1/pixels for area and inverse-area holders.
std::string parse_value_pair(const char* text, bool secondOptional, int32_t internalUnit, rt::Object* converter,
                             ValuePairText* out);
// "[a,b]" or "[a,b] unit", "%g" for a value and "*" for none.
std::string format_value_pair(double first, double second, int32_t internalUnit);
