/*
 * Takes one token at a time from a line, converts it and stores it only once it has passed its
 * checks. The three parsers run the same course: clear the message, set the output to its "no
 * value" state, take a token, then either store the result or describe the problem. A rejected
 * token is already used up, so the next call goes on to the following field.
 */
#include "core/text/token_parse.h"

#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Points into the caller's text between calls, so that text must stay alive until its last token
// has been read. Starting a second line abandons the first.
thread_local char* g_next = nullptr;

// strtok_r treats a run of delimiters as one, so an empty field goes unnoticed: "a,,b" cut at
// commas gives a, then b.
char* next_token(char* text, const char* delimiters) {
  return strtok_r(text, delimiters ? delimiters : " \t", &g_next);
}

bool has_name(const char* name) { return name && *name; }

// The range text of the expected-value line.
template <typename T>
void range_text(char* out, size_t size, bool has_min, bool has_max, T lo, T hi, const char* both,
                const char* upto, const char* from) {
  if (has_min && has_max) std::snprintf(out, size, both, lo, hi);
  else if (!has_min) std::snprintf(out, size, upto, hi);
  else std::snprintf(out, size, from, lo);
}

// problem brings its own line feed, which makes the message two lines: "Number out of range.",
// then "Expected 'gain' an integer value in the range [0,10]".
void compose(char* message, const char* problem, const char* name, const char* kind,
             const char* range) {
  char quoted[64] = "";
  if (has_name(name)) std::snprintf(quoted, sizeof quoted, " '%.40s'", name);
  std::snprintf(message, 160, "%sExpected%s%s%s\n", problem, quoted, kind, range);
}

}  // namespace

bool u_parse_int_token(char* text, const char* delimiters, const char* name, int minimum,
                       int maximum, char* message, int* value) {
  if (message) *message = 0;
  // Leaves before a token is taken, so the tokenizer position does not move.
  if (!value) return false;
  *value = INT_MAX;
  const char* problem = nullptr;
  char* token = next_token(text, delimiters);
  long v = 0;
  if (!token) {
    problem = "Missing number.\n";
  } else {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    v = std::strtol(token, &end, 10);
    // Base 10 throughout: "0x10" stops at the x and counts as extra characters.
    if (end == token) problem = "Not a number.\n";
    else if (*end) problem = "Extra characters after number.\n";
    else if (errno == ERANGE || v < INT_MIN || v > INT_MAX ||
             (minimum != INT_MIN && v < minimum) || (maximum != INT_MAX && v > maximum))
      problem = "Number out of range.\n";
  }
  if (!problem) {
    *value = int(v);
    // With no maximum, 2147483647 is itself a valid value, so success shows in the result and not
    // in *value.
    return true;
  }
  if (message) {
    char range[80];
    range_text(range, sizeof range, minimum != INT_MIN, maximum != INT_MAX, minimum, maximum,
               " in the range [%d,%d]", " less than or equal to %d", " greater than or equal to %d");
    compose(message, problem, name, " an integer value", range);
  }
  return false;
}

bool u_parse_real_token(char* text, const char* delimiters, const char* name, double minimum,
                        double maximum, char* message, double* value) {
  if (message) *message = 0;
  if (!value) return false;
  *value = DBL_MAX;
  const char* problem = nullptr;
  char* token = next_token(text, delimiters);
  double v = 0;
  bool has_min = minimum != -DBL_MAX, has_max = maximum != DBL_MAX;
  if (!token) {
    problem = "Missing number.\n";
  } else {
    char* end = nullptr;
    // strtod accepts "nan", which compares false with both limits; the v != v test below is what
    // rejects it.
    v = std::strtod(token, &end);
    if (end == token) problem = "Not a number.\n";
    else if (*end) problem = "Extra characters after number.\n";
    else if ((has_min && v < minimum) || (has_max && v > maximum) || v != v)
      problem = "Number out of range.\n";
  }
  if (!problem) {
    *value = v;
    return true;
  }
  if (message) {
    char range[80];
    range_text(range, sizeof range, has_min, has_max, minimum, maximum, " in the range [%g,%g]",
               " less than or equal to %g", " greater than or equal to %g");
    compose(message, problem, name, " a floating point value", range);
  }
  return false;
}

bool u_parse_string_token(char* text, const char* delimiters, const char* name, int max_length,
                          char* message, char* out) {
  if (message) *message = 0;
  if (!out || max_length < 2) return false;
  *out = 0;
  char problem[64];
  char* token = next_token(text, delimiters);
  // out needs max_length + 1 bytes for the copy. A longer token is refused whole, leaving out
  // empty, not cut short.
  if (token && std::strlen(token) <= size_t(max_length)) {
    std::strcpy(out, token);
    return true;
  }
  if (!token) std::snprintf(problem, sizeof problem, "Missing string.\n");
  else std::snprintf(problem, sizeof problem, "String longer than maximum of %d characters.\n", max_length);
  if (message) {
    char expected[160];
    if (has_name(name))
      std::snprintf(expected, sizeof expected, "Expected %.100s,", name);
    else
      std::snprintf(expected, sizeof expected, "Expected");
    std::sprintf(message, "%s%s a string of up to %d characters\n", problem, expected,
                 max_length);
  }
  return false;
}
