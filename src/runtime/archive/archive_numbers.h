// Numbers as the object archive writes and reads them, independent of the C locale: integers in
// decimal, floats as "%.8g", doubles as "%.17g", long doubles as "%.32Lg". Infinity is written as
// the largest double's text and not-a-number as "nan" (with its sign), so both read back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace rt::archive {

void append_int(std::string& out, int64_t v);
// printf "%.*g" in the C locale.
void append_general(std::string& out, double v, int precision);
void append_general_long(std::string& out, long double v, int precision);
// The text of a 'd' field: infinities as (-)1.7976931348623157e+308, not-a-number as (-)nan.
void append_double(std::string& out, double v);

// A whole decimal integer (an optional minus and digits); false on anything else or overflow.
bool parse_int(std::string_view text, int64_t& v);
// A decimal floating-point number, or one of the infinity and not-a-number texts the system has
// written ("1.7976931348623157e+308", "1.#INF", "inf", "nan", "1.#QNAN", "1.#IND", each with an
// optional minus); false on anything else.
bool parse_real(std::string_view text, double& v);

}  // namespace rt::archive
