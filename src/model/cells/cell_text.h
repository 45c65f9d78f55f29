// Small text helpers shared by the cells: listing prefixes, trimmed labels, the label comparison
// hook and by-name access to texts of other cells.
#pragma once
#include <cstdint>
#include <string>

namespace rt {
class Object;
class OrdCltn;
class CharString;
}  // namespace rt

namespace cells {

// The prefix of a listing line at level L: nothing for L <= 1, else L - 1 backslashes and a blank.
std::string level_prefix(int32_t level);
// The text without leading and trailing blanks, tabs and line feeds.
std::string trimmed(const char* text);
// The number of objects in the list; 0 without one.
uint32_t count_of(const rt::OrdCltn* list);
// Appends a new text object holding the text to the list.
void add_line(rt::OrdCltn* list, const std::string& text);
// Frees every text of a list and the list.
void free_lines(rt::OrdCltn* list);

// The decimal number after the last '_' of an ident; false when no digit follows it.
bool custom_number(const char* ident, int32_t* number);
// The ident of a new custom cell of a group: the prefix and one above the largest number of the
// cells whose idents begin with it (1 for the first); the largest number stays at INT32_MAX.
std::string next_custom_ident(rt::OrdCltn* cells, const char* prefix);

// Label comparison of settings files, scripts and the desktop's label paths: 1 when the two texts
// are equal ignoring letter case, blanks, colons and slashes, else 0 (null reads as "").
int labels_match(const char* a, const char* b);

// The characters of the text object an operation of another object answers ("" when none).
std::string text_of(rt::Object* o, const char* op);

}  // namespace cells
