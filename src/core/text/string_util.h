// In-place text editing, the tolerant comparison used for option names, settings values and
// labels, character-class and wildcard tests, and a few forwarders of the C library.
// Character classes are ASCII and independent of the locale. A null text counts as empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// printf into a string as long as the text is: no value overruns a fixed buffer.
std::string strprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void strtoupper(char* text);
void strtolower(char* text);

// Remove leading and trailing blanks, tabs and line feeds (carriage returns stay), moving the
// rest to the front; answer the number of characters removed.
int strtrim(char* text);
// The same for wide text; a leading wide-text marker stays in front and is not counted.
int strtrimW(char16_t* text);

// Remove every white-space character outside double quotes; each quote toggles and stays.
int strsqueeze(char* text);
// Collapse runs of backslashes to one, keeping up to two at the very start (a share prefix).
int strsqueeze_bslash(char* path);

// Compares a and b after turning colons of a (only) into blanks, squeezing both and upper-casing
// them; -1, 0 or 1 by unsigned bytes. No copies are made.
int strxcmp(const char* a, const char* b);

bool strisblank(const char* text);

// Whole-text match: "*" any run including none, "?" one character, anything else itself
// (lower-cased on both sides when nocase is set).
bool strwildmatch(const char* pattern, const char* text, bool nocase);

// True (position -1) when every character of text is in allowed; else false with the 1-based
// position of the first other character. An empty text passes only with an empty set (else
// position 0). pos may be null.
bool strallof(const char* text, const char* allowed, int32_t* pos);
// A name of 1 to 20 (276) characters, the first from first_set and the rest from other_set.
// False positions: 0 empty, the limit when too long, 1 for a bad first character, and for a bad
// later character its position counted from the second character.
bool strisname(const char* text, const char* first_set, const char* other_set, int32_t* pos);
bool strisname_long(const char* text, const char* first_set, const char* other_set, int32_t* pos);

// n copies of c (n clipped to 0..256) in a per-thread buffer that the next call overwrites.
const char* strrepeat(char c, int32_t n);

// strftime that answers 0 for a bad format, a null argument or a short buffer.
size_t u_strftime(char* buffer, size_t size, const char* format, const struct tm* time);

char* u_strchr(const char* text, int c);
char* u_strrchr(const char* text, int c);
char* u_strstr(const char* text, const char* pattern);
