/*
 * Converts numbers to archive text and back with std::to_chars and std::from_chars, whose results
 * do not depend on the locale. The append functions add to the end of the caller's string, and the
 * parse functions accept a text when all of it was used. No state is kept between calls.
 */
#include "runtime/archive/archive_numbers.h"

#include <charconv>
#include <cmath>

namespace rt::archive {
namespace {
constexpr std::string_view kHuge = "1.7976931348623157e+308";
}

void append_int(std::string& out, int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_general(std::string& out, double v, int precision) {
  if (std::isnan(v)) {
    out += std::signbit(v) ? "-nan" : "nan";
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  out.append(buf, r.ptr);
}

void append_general_long(std::string& out, long double v, int precision) {
  if (std::isnan(v)) {
    out += std::signbit(v) ? "-nan" : "nan";
    return;
  }
  char buf[96];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  out.append(buf, r.ptr);
}

void append_double(std::string& out, double v) {
  if (std::isinf(v)) {
    if (v < 0) out += '-';
    out += kHuge;
    return;
  }
  // Seventeen significant digits tell any two finite doubles apart: 0.1 is written
  // 0.10000000000000001 and reads back to the same bits.
  append_general(out, v, 17);
}

bool parse_int(std::string_view text, int64_t& v) {
  if (text.empty()) return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first foreign character, so "12x" fails here with v already set to 12;
  // v counts only when the answer is true.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool parse_real(std::string_view text, double& v) {
  bool neg = !text.empty() && text[0] == '-';
  std::string_view body = neg ? text.substr(1) : text;
  if (body == kHuge || body == "1.#INF" || body == "inf" || body == "INF") {
    v = neg ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  if (body == "nan" || body == "NAN" || body == "1.#QNAN" || body == "1.#IND" || body == "nan(ind)") {
    v = neg ? -std::nan("") : std::nan("");
    return true;
  }
  // The sign is already off, and from_chars takes a minus itself, so without this test "--5" would
  // read as 5.
  if (body.empty() || body[0] == '-' || body[0] == '+') return false;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return false;
  if (neg) v = -v;
  return true;
}

}  // namespace rt::archive
