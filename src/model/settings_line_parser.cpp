/*
 * Scans one settings line in a single pass through three states: leading backslashes, labels, then
 * the value. Each label is stored at the level reached so far, and levels the line skips keep the
 * text of earlier calls, which is how a nested line inherits its parents. Trimming and the checks
 * for empty names and values come after the scan, so a refused line may already have changed
 * labels.
 */
#include "model/settings_line_parser.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/text/string_util.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"

namespace {

// The collection holds a text for every level from here on.
bool prepareLabels(rt::OrdCltn* labels) {
  if (!labels) return false;
  while (labels->size() < kSettingsLevels) labels->add(rt::make<rt::CharString>(""));
  // Checks the type of each level's object, because labelAt casts without looking.
  for (int i = 0; i < kSettingsLevels; ++i) {
    rt::Object* o = labels->at(i);
    if (!o || !o->is<rt::CharString>()) return false;
  }
  return true;
}

rt::CharString* labelAt(rt::OrdCltn* labels, int level) { return static_cast<rt::CharString*>(labels->at(level)); }

std::string trimmed(const std::string& s) {
  std::string t = s;
  strtrim(t.data());
  t.resize(std::strlen(t.c_str()));
  return t;
}

bool fail(char* message, size_t size, const char* text) {
  if (message && size) std::snprintf(message, size, "%s", text);
  return false;
}

}  // namespace

bool parseSettingsLine(const char* line, int* level_count, rt::OrdCltn* labels, rt::CharString* value, char* message,
                       size_t size) {
  constexpr const char* kTooDeep = " Too many nest level markers. ";
  *level_count = 0;
  if (message && size) message[0] = '\0';
  if (value) value->assignSTR("");
  if (!line || line[0] == '#') return true;
  if (!prepareLabels(labels)) return fail(message, size, " Missing name. ");

  enum { LEADING, LABEL, VALUE } state = LEADING;
  int count = 0;
  std::string label, val;
  bool valueStarted = false;
  auto storeLabel = [&] { labelAt(labels, count)->assignText(label); };

  for (const char* p = line; *p && *p != '\n'; ++p) {
    const char c = *p;
    if (state == LEADING) {
      if (c == ' ' || c == '\t') continue;
      if (c == '\\') {
        if (++count > kSettingsLevels) return fail(message, size, kTooDeep);
        continue;
      }
      // Twenty backslashes pass the check above, but a label after them would need index 20, past
      // the last level.
      if (count >= kSettingsLevels) return fail(message, size, kTooDeep);
      state = LABEL;
      label.clear();
      // Empties the level's old text at once; the character that ended the leading part then falls
      // through and is handled as label text.
      storeLabel();
    }
    if (state == LABEL) {
      if (c == '\\') {
        storeLabel();
        // A backslash inside a label opens the next level: "a\b=1" stores "a" at 0 and "b" at 1,
        // and "=" makes the count 2.
        if (++count >= kSettingsLevels) return fail(message, size, kTooDeep);
        label.clear();
        storeLabel();
      } else if (c == '=') {
        storeLabel();
        ++count;
        if (!value) {
          *level_count = count;
          label.clear();
          break;
        }
        state = VALUE;
        valueStarted = true;
      } else {
        label += c;
        if (label.size() > kSettingsTextMax) return fail(message, size, " Name is too long. ");
      }
      continue;
    }
    // Further "=" signs and backslashes are plain value text here.
    val += c;
    if (val.size() > kSettingsTextMax) return fail(message, size, " Value is too long. ");
  }
  if (state == LABEL) storeLabel();
  *level_count = count;

  // Covers inherited levels too, so a line nested under a level that has no name yet is refused.
  for (int i = 0; i < count && i < kSettingsLevels; ++i) {
    rt::CharString* l = labelAt(labels, i);
    std::string t = trimmed(l->str());
    l->assignText(t);
    if (t.empty()) return fail(message, size, " Missing name. ");
  }
  if (valueStarted) {
    std::string t = trimmed(val);
    value->assignText(t);
    if (t.empty()) return fail(message, size, " Missing value. ");
  }
  return true;
}
