/*
 * Fills fixed text fields and converts wavelength selections between typed text and number lists.
 */
#include "instrument/acquisition/acq_parms.h"
#include "instrument/acquisition/acq_selections.h"

#include <cctype>
#include <cstdlib>
#include <cstring>


// A null text clears the field and counts as success. With n = 4, "abcd" is stored as "abc" and
// answers false.
bool acq_copy_text(char* field, size_t n, const char* text) {
  if (!field || n == 0) return false;
  std::memset(field, 0, n);
  if (!text) return true;
  const size_t len = std::strlen(text);
  std::memcpy(field, text, len < n ? len : n - 1);
  return len < n;
}

// Outputs are filled even when the answer is false, so callers must check it.
bool parseWavelengthSelect(const char* text, bool limit, int8_t sel[4], int8_t* count, int8_t* autoDetect) {
  for (int i = 0; i < 4; ++i) sel[i] = 0;
  *count = 0;
  *autoDetect = 0;
  std::string words = text ? text : "";
  for (char& c : words) c = char(std::toupper(static_cast<unsigned char>(c)));
  bool valid = true;
  size_t at = 0;
  while (at < words.size()) {
    const size_t end = words.find_first_of(" ,", at);
    const std::string word = words.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? words.size() : end + 1;
    if (word.empty()) continue;
    if (word == "A") {
      *autoDetect = 1;
      continue;
    }
    const char first = word[0];
    const bool number = std::isdigit(static_cast<unsigned char>(first)) ||
                        ((first == '-' || first == '+') && word.size() > 1 &&
                         std::isdigit(static_cast<unsigned char>(word[1])));
    if (!number || *count >= 4) {
      valid = false;
      continue;
    }
    // Parsing stops at the first non-digit, so "2x" counts as 2.
    const long n = std::strtol(word.c_str(), nullptr, 10);
    if (n < 1 || n > (limit ? 2 : 4)) {
      valid = false;
      continue;
    }
    // A duplicate is still stored but makes the selection invalid.
    for (int i = 0; i < *count; ++i)
      if (sel[i] == n) valid = false;
    sel[(*count)++] = int8_t(n);
  }
  // No number at all passes, as in "A" alone; two pass only without the limit, and three or four
  // never do.
  return valid && (*count <= 1 || (*count == 2 && !limit));
}

// Numbers {1, 3} become "1,3"; a count of 0 gives an empty text.
std::string formatWavelengthSelect(const int8_t* sel, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ',';
    out += std::to_string(int(sel[i]));
  }
  return out;
}
