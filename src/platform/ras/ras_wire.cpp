#include "platform/ras/ras_wire.h"

#include <cstdio>

namespace {

std::string message(const char* prefix, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, number >= 0 && number < 10 && prefix[0] == '6' ? "%02d" : "%d", number);
  std::string out = std::string(prefix) + digits;
  out.resize(kRasMessageBytes, '\0');
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string ras_client_message(int number) { return message("64", number); }
std::string ras_server_message(int number) { return message("70", number); }
std::string ras_status_message(int number) { return message("84", number); }

int ras_parse_message(const char* four, const char* prefix) {
  if (four[0] != prefix[0] || four[1] != prefix[1]) return 0;
  const char a = four[2], b = four[3];
  if (a == '-' && isDigit(b)) return -(b - '0');
  if (isDigit(a) && isDigit(b)) return (a - '0') * 10 + (b - '0');
  if (isDigit(a) && b == '\0') return a - '0';
  return 0;
}

size_t ras_block_schedule::next(bool* sync) {
  const size_t n = size_t(left_ < kRasBlockBytes ? left_ : kRasBlockBytes);
  const uint64_t remaining = left_ > kRasBlockBytes ? left_ - n : left_;
  *sync = counted_ == kRasSyncBlocks || remaining == n;
  if (*sync) counted_ = 0;
  ++counted_;
  left_ -= n;
  return n;
}

std::string ras_field(const std::string& text, size_t length) {
  std::string out = text.substr(0, length);
  out.resize(length, '\0');
  return out;
}

std::string ras_field_text(const char* field, size_t length) {
  size_t n = 0;
  while (n < length && field[n]) ++n;
  return std::string(field, n);
}

bool ras_parse_decimal(const std::string& text, long long lo, long long hi, long long* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i == text.size() || text.size() - i > 18) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) return false;
    v = v * 10 + (text[i] - '0');
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  *value = v;
  return true;
}

std::string ras_crc_field(uint32_t crc) {
  return ras_field(std::to_string(static_cast<int32_t>(crc)), kRasCrcBytes);
}

bool ras_parse_crc(const std::string& text, uint32_t* crc) {
  long long v = 0;
  if (!ras_parse_decimal(text, INT32_MIN, INT32_MAX, &v)) return false;
  *crc = static_cast<uint32_t>(static_cast<int32_t>(v));
  return true;
}

std::string ras_escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}
