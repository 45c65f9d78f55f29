/*
 * Expands "@" codes by asking the application model for the cell each code names and writing that
 * cell's value into the caller's buffer. expandItemCodes walks the text once, copying plain
 * characters; at an "@" the table row gives the selector that fetches the cell, whose text is
 * trimmed or whose number goes through formatItemNumber. The buffer is terminated again after each
 * addition, so an early return with a message leaves the part expanded so far readable.
 */
#include "model/item_codes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/system/message_box.h"
#include "core/text/printf_format.h"
#include "core/text/string_util.h"
#include "runtime/char_string.h"
#include "runtime/object.h"

// The last three rows are short spellings that use the selectors of "@LN", "@PN" and "@SN". Case
// matters: "@LN" and "@ln" ask for different cells.
const itemCode itemCodeTable[15] = {
    {"@LN", "Lot Num control", "lotNumPC", ITEM_CODE_TEXT, false},
    {"@ln", "Lot Num attribute", "lotNumAC", ITEM_CODE_TEXT, false},
    {"@PN", "Part Num control", "partNumPC", ITEM_CODE_TEXT, false},
    {"@pn", "Part Num attribute", "partNumAC", ITEM_CODE_TEXT, false},
    {"@SN", "Part Ser Num control", "partSerNumPC", ITEM_CODE_TEXT, false},
    {"@sn", "Part Ser Num attribute", "partSerNumAC", ITEM_CODE_TEXT, false},
    {"@PF", "Pattern File control", "patternFilePC", ITEM_CODE_TEXT, true},
    {"@pf", "Pattern File attribute", "patternFileAC", ITEM_CODE_TEXT, true},
    {"@WF", "Within Field Pattern File control", "withinFieldPatternFilePC", ITEM_CODE_TEXT, true},
    {"@wf", "Within Field Pattern File attribute", "withinFieldPatternFileAC", ITEM_CODE_TEXT, true},
    {"@pr", "Pattern Row attribute", "patternRowAC", ITEM_CODE_NUMBER, false},
    {"@pc", "Pattern Col attribute", "patternColAC", ITEM_CODE_NUMBER, false},
    {"@L", "Lot Num control", "lotNumPC", ITEM_CODE_TEXT, false},
    {"@P", "Part Num control", "partNumPC", ITEM_CODE_TEXT, false},
    {"@S", "Part Ser Num control", "partSerNumPC", ITEM_CODE_TEXT, false},
};

namespace {

constexpr const char* kFunc = "expandItemCodes";
constexpr const char* kTooLong = " Result of expansion of '@' codes is too long. ";

// Compares just the row's own length, so a code may run straight into other text: "@Lot" matches
// "@L" and leaves "ot" as plain text.
const itemCode* findCode(const char* at) {
  for (const auto& row : itemCodeTable)
    if (std::strncmp(at, row.code, std::strlen(row.code)) == 0) return &row;
  return nullptr;
}

long long truncateToInt(double v) {
  // NaN is settled before the cast because converting it to an integer is undefined. Larger
  // numbers stop at the 32-bit limits, as formatItemNumber narrows to int; others lose their
  // fraction, so -2.7 gives -2.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483648LL;
  return static_cast<long long>(v);
}

// The text of a cell's answer: a plain text or a text object.
const char* textOf(const rt::Value& v) {
  if (v.str()) return v.str();
  if (auto* s = v.as<rt::CharString>()) return s->str();
  return nullptr;
}

rt::CharString* item_codes_message(const char* fmt, const char* a, const char* b = nullptr) {
  return b ? rt::CharString::sprintf(fmt, a, b) : rt::CharString::sprintf(fmt, a);
}

}  // namespace

bool formatItemNumber(const char* format, long long value, char* out, size_t size) {
  char conv = 0;
  int n;
  if (!u_check_single_conversion(format, "", "diuxXo", &conv)) {
    n = std::snprintf(out, size, "%s", format);
  } else if (conv == 'd' || conv == 'i') {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    n = std::snprintf(out, size, format, static_cast<int>(value));
  } else {
    // Going through int first keeps the bit pattern of a negative number: -1 with "%x" prints
    // ffffffff.
    n = std::snprintf(out, size, format, static_cast<unsigned>(static_cast<int>(value)));
#pragma GCC diagnostic pop
  }
  // snprintf answers the length the whole text needs, so n equal to size already means a lost
  // character.
  return n >= 0 && static_cast<size_t>(n) < size;
}

rt::CharString* expandItemCodes(rt::Object* model, const char* text, char* out, size_t size) {
  if (out && size) out[0] = '\0';
  if (!model || !text || !out || size < std::strlen(text)) u_fatal_error_box("%s: invalid parameter", kFunc);

  size_t n = 0;
  const char* p = text;
  while (*p) {
    if (n + 1 >= size) return rt::CharString::sprintf("%s", kTooLong);
    if (*p != '@') {
      out[n++] = *p++;
      out[n] = '\0';
      continue;
    }
    const itemCode* row = findCode(p);
    if (!row) {
      // The fourth byte stays zero as the terminator, which strncpy does not add when it copies
      // three characters.
      char shown[4] = {0};
      std::strncpy(shown, p, 3);
      return item_codes_message(" Unknown code \"%s\". ", shown);
    }
    p += std::strlen(row->code);

    rt::Sel sel = rt::find_sel(row->selector);
    if (!sel) u_fatal_error_box("%s: invalid selector name %s", kFunc, row->selector);
    if (!model->respondsTo(sel)) u_fatal_error_box("%s: masterModel does not respond to selector %s", kFunc, row->selector);
    rt::Object* cell = model->perform(sel).obj();
    if (!cell) u_fatal_error_box("%s: %s returned nil", kFunc, row->selector);

    if (!cell->perform(rt::sel<"dataValid">).integer())
      return item_codes_message(" The %s referenced by code \"%s\" \n does not contain valid data. ", row->description, row->code);

    std::string value;
    if (row->kind == ITEM_CODE_NUMBER) {
      if (*p == '!') {
        const char* end = std::strchr(p + 1, '!');
        // Without a closing "!" the rest of the text is taken as the format.
        size_t len = end ? static_cast<size_t>(end - (p + 1)) : std::strlen(p + 1);
        if (len > kItemFormatMax)
          return item_codes_message(" The format specification following code \"%s\" is too long. ", row->code);
        std::string format(p + 1, len);
        // Steps over both marks and the format: for "@pr!%03d!" len is 4 and p moves 6, and row 7
        // becomes "007".
        p += 1 + len + (end ? 1 : 0);
        char buf[256];
        long long number = truncateToInt(cell->perform(rt::sel<"number">).dbl());
        if (!formatItemNumber(format.c_str(), number, buf, sizeof buf)) return rt::CharString::sprintf("%s", kTooLong);
        value = buf;
      }
    } else {
      const char* s = textOf(cell->perform(rt::sel<"string">));
      std::string t = s ? s : "";
      strtrim(t.data());
      // strtrim changes the characters in place, so the string's own length must be brought back
      // to the terminator.
      t.resize(std::strlen(t.c_str()));
      if (row->strip_extension) {
        // Cuts at the last dot alone: "a.b.pat" gives "a.b", while ".pat" becomes empty and ends
        // in the message below.
        size_t dot = t.rfind('.');
        if (dot != std::string::npos) t.resize(dot);
      }
      value = t;
    }
    if (value.empty()) return item_codes_message(" The %s referenced by code \"%s\" is empty. ", row->description, row->code);
    if (n + value.size() >= size) return rt::CharString::sprintf("%s", kTooLong);
    std::memcpy(out + n, value.data(), value.size());
    n += value.size();
    out[n] = '\0';
  }
  return nullptr;
}
