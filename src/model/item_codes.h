// "@" item codes: short codes in user texts (file-name templates, report headers) that stand for
// values of the application's lot, part, serial-number and pattern cells.
#pragma once
#include <cstddef>

namespace rt {
class Object;
class CharString;
}  // namespace rt

enum itemCodeKind { ITEM_CODE_TEXT, ITEM_CODE_NUMBER };

struct itemCode {
  const char* code;         // with its "@"
  const char* description;  // names the cell in messages
  const char* selector;     // answers the cell when performed on the application model
  itemCodeKind kind;
  bool strip_extension;  // a file-name cell gives its name without the last "." part
};

// Searched in order: each two-letter code comes before the one-letter code that is its prefix.
extern const itemCode itemCodeTable[15];
constexpr size_t kItemFormatMax = 19;  // characters of a number format between "!" marks

// Expands every code of text into out (size bytes, so at most size - 1 characters and the
// terminator). Answers null on success, else a new text with a message for the user; out then
// holds what was expanded so far. A missing argument, or a model that cannot answer a cell, is a
// programming error and ends the program.
rt::CharString* expandItemCodes(rt::Object* model, const char* text, char* out, size_t size);

// Formats one integer with a user's format for a number code: literal characters, "%%", and
// exactly one conversion made of flags, width, precision and one of d i u x X o. Any other format
// is not a format: it is copied as it stands. Answers false when the result does not fit size.
bool formatItemNumber(const char* format, long long value, char* out, size_t size);
