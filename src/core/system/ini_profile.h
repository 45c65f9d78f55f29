// Reading and writing initialisation files: "[section]" lines, each followed by "key=value"
// lines. Section and key names compare without regard to case (ASCII), the first occurrence of a
// section or key wins, and a value is taken without its surrounding blanks and tabs and without
// one pair of enclosing double quotes. Lines beginning with ";" and lines without "=" are ignored.
// The file is untrusted input: only a regular file of at most kIniMaxFileBytes bytes is read
// (anything else reads as a missing file and is never rewritten), and every copy is bounded by the
// caller's buffer.
#pragma once
#include <cstddef>

constexpr size_t kIniMaxFileBytes = 1 << 20;

enum ini_lookup_result : int {
  INI_MISSING = 0,    // no file, no section or no key
  INI_FOUND = 1,      // the value was copied whole
  INI_TRUNCATED = 2,  // the value was cut to size - 1 characters
};

// Looks the key up; out (size > 0) is always terminated, and empty when the key is missing.
ini_lookup_result ini_lookup(const char* path, const char* section, const char* key, char* out,
                             size_t size);

// The value, or the default (null: empty) when the key is missing, cut to size - 1 characters;
// answers the number of characters copied.
size_t ini_get_string(const char* path, const char* section, const char* key, const char* dflt,
                      char* out, size_t size);

// Sets key = value in the section, adding the section (at the end) or the key (after the last
// line of the section) when missing; a null value deletes the key, a null key the whole section.
// The file is replaced through a temporary file in its directory, so a failed write leaves the
// old file as it was. False when the names or the value would not survive a read-back (line ends,
// "=" or a leading "[" in a key, "]" in a section name), or the file cannot be read or written.
bool ini_write_string(const char* path, const char* section, const char* key, const char* value);
