// One line of a settings file: backslashes give the nesting level, then a label, then "=" and a
// value; "#" starts a comment line.
#pragma once
#include <cstddef>

namespace rt {
class OrdCltn;
class CharString;
}  // namespace rt

constexpr int kSettingsLevels = 20;
constexpr size_t kSettingsTextMax = 60;  // characters of a label or a value

// labels holds one text per level (texts are added up to kSettingsLevels when it holds fewer;
// they belong to the collection's owner) and keeps the labels of levels this line does not set;
// value may be null, and then the scan ends at "=". Answers true when the line is well formed,
// with *level_count the number of label levels that lead to the value (0 for a comment);
// otherwise false and the reason in message (size bytes).
bool parseSettingsLine(const char* line, int* level_count, rt::OrdCltn* labels, rt::CharString* value, char* message,
                       size_t size);
