// The pass/fail logic file (".lim"): failure classes that name a failing result by its label and
// the limits states that put a measurement in the class. Its first line is
// "# Quor Tessaray Failure Status Logic"; then blank lines, comment lines starting with "#", and
// one rule per line:
//
//   <class character> "<class name>" "<result label>" <state> [<state> ...]
//
// with the states "above", "below", "both" or "any". The first rule, in file order, that matches a
// failing result gives the measurement's class. A file is read whole and bounded; a malformed one
// is rejected with its name and line, and nothing of it is used.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct limits_rule {
  char classChar;
  std::string className;
  std::string resultLabel;
  uint8_t states;  // bit 1 << state for the states 2 (above), 3 (below), 4 (both)
};

constexpr const char* kLimitsLogicHeader = "# Quor Tessaray Failure Status Logic";
constexpr size_t kLimitsLogicMaxBytes = 64 * 1024;
constexpr size_t kLimitsLogicMaxLine = 256;
constexpr size_t kLimitsLogicMaxRules = 64;
constexpr size_t kLimitsLogicMaxName = 31;
constexpr size_t kLimitsLogicMaxLabel = 63;

// Parses the text of a logic file named `file` (for messages). True with the rules, or false with
// "<file>, line <n>: <what is wrong>" in *error and rules untouched.
bool limits_logic_parse(std::string_view text, const char* file, std::vector<limits_rule>* rules, std::string* error);
// Reads a file (at most kLimitsLogicMaxBytes) into *text; false with a message naming the file.
bool limits_logic_read(const char* path, std::string* text, std::string* error);
