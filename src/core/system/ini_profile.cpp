/*
 * Looks up and rewrites single entries of a sectioned text file, holding no state between calls:
 * the file is read again each time. Both directions share split_lines and classify, so a write
 * finds the same section and key a lookup would. A lookup stops at the first match or at the next
 * header after its section. A write first locates the section, then copies the lines into a new
 * text with an entry added, replaced or dropped, or a section dropped, and hands that to
 * replace_file; comments and other untouched lines are carried over.
 */
#include "core/system/ini_profile.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The whole file, when it is a regular file of at most kIniMaxFileBytes; false otherwise.
bool read_text(const char* path, std::string& text) {
  return bool(u_read_whole_file(path, kIniMaxFileBytes, &text));
}

// The views point into the caller's text, which must outlive them. A final line end adds no empty
// line, so two terminated lines give two views, and a carriage return stays on its line until trim
// removes it.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, nl));
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// A line's role: a section header with its name, a key line with key and value, or other.
struct Line {
  enum Kind { Other, Section, Key } kind = Other;
  std::string_view name;   // section name or key
  std::string_view value;  // key lines only
};

Line classify(std::string_view raw) {
  Line l;
  std::string_view s = trim(raw);
  if (s.empty() || s.front() == ';') return l;
  // Tested before "=", so "[a=b]" is a section named a=b, and a line starting with "[" but lacking
  // "]" is ignored even when it holds "=".
  if (s.front() == '[') {
    size_t close = s.find(']');
    if (close == std::string_view::npos) return l;
    l.kind = Line::Section;
    l.name = trim(s.substr(1, close - 1));
    return l;
  }
  size_t eq = s.find('=');
  if (eq == std::string_view::npos) return l;
  l.kind = Line::Key;
  l.name = trim(s.substr(0, eq));
  std::string_view v = trim(s.substr(eq + 1));
  // The length test keeps a lone quote from counting as both ends of a pair.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  l.value = v;
  return l;
}

bool has_any(std::string_view s, const char* chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

// Refuses names that classify would read back as something else: a key x=y would return as key x,
// and a key starting with ";" as a comment.
bool valid_names(const char* section, const char* key, const char* value) {
  if (!section || has_any(section, "\r\n]")) return false;
  if (key && (has_any(key, "\r\n=") || trim(key).empty() || trim(key).front() == '[' ||
              trim(key).front() == ';'))
    return false;
  if (value && has_any(value, "\r\n")) return false;
  return true;
}

// Replaces the file's contents through a temporary file beside it.
bool replace_file(const char* path, const std::string& text) {
  ReplacingFile out;
  if (out.open(path) != 0) return false;
  if (std::fwrite(text.data(), 1, text.size(), out.file()) != text.size()) return false;
  return out.commit() == 0;
}

}  // namespace

ini_lookup_result ini_lookup(const char* path, const char* section, const char* key, char* out,
                             size_t size) {
  if (!out || size == 0) return INI_MISSING;
  // Cleared before the other checks, so the failures below leave an empty text.
  out[0] = 0;
  std::string text;
  if (!path || !section || !key || !read_text(path, text)) return INI_MISSING;
  bool in_section = false;
  for (std::string_view raw : split_lines(text)) {
    Line l = classify(raw);
    if (l.kind == Line::Section) {
      if (in_section) return INI_MISSING;  // only the first section of that name counts
      in_section = same_name(l.name, section);
    } else if (l.kind == Line::Key && in_section && same_name(l.name, key)) {
      // Leaves room for the terminator: with size 4, the value hello is stored as hel and reported
      // as INI_TRUNCATED.
      size_t n = std::min(l.value.size(), size - 1);
      std::memcpy(out, l.value.data(), n);
      out[n] = 0;
      return n == l.value.size() ? INI_FOUND : INI_TRUNCATED;
    }
  }
  return INI_MISSING;
}

size_t ini_get_string(const char* path, const char* section, const char* key, const char* dflt,
                      char* out, size_t size) {
  if (!out || size == 0) return 0;
  if (ini_lookup(path, section, key, out, size) != INI_MISSING) return std::strlen(out);
  if (!dflt) dflt = "";
  size_t n = std::min(std::strlen(dflt), size - 1);
  std::memmove(out, dflt, n);
  out[n] = 0;
  return n;
}

bool ini_write_string(const char* path, const char* section, const char* key, const char* value) {
  if (!path || !valid_names(section, key, value)) return false;
  std::string text;
  WholeFile read = u_read_whole_file(path, kIniMaxFileBytes, &text);
  // A missing file is made; anything else that could not be read whole is never rewritten.
  if (!read && !(read.status == WholeFile::kCannotOpen && read.error == ENOENT)) return false;
  std::vector<std::string_view> lines = split_lines(text);

  // Locate the section: its header line and the line after its last non-blank line.
  size_t header = lines.size(), end = lines.size(), key_line = lines.size();
  // In header and key_line, lines.size() stands for not found.
  for (size_t i = 0; i < lines.size(); ++i) {
    Line l = classify(lines[i]);
    if (header == lines.size()) {
      if (l.kind == Line::Section && same_name(l.name, section)) {
        header = i;
        end = i + 1;
      }
      continue;
    }
    if (l.kind == Line::Section) break;
    // Blank lines at the section's end are left out, so a new key lands above the gap before the
    // next header.
    if (!trim(lines[i]).empty()) end = i + 1;
    if (l.kind == Line::Key && key_line == lines.size() && key && same_name(l.name, key))
      key_line = i;
  }

  std::string entry = key && value ? std::string(trim(key)) + "=" + value : std::string();
  std::string result;
  auto emit = [&](std::string_view s) {
    result.append(s);
    result.push_back('\n');
  };
  if (header == lines.size()) {
    if (!key || !value) return true;  // nothing to delete
    for (std::string_view l : lines) emit(l);
    if (!lines.empty() && !trim(lines.back()).empty()) emit("");
    std::string header_line(1, '[');
    header_line.append(trim(section));
    header_line.push_back(']');
    emit(header_line);
    emit(entry);
    return replace_file(path, result);
  }
  // For the lines [a], x=1, a blank one and [b], section a has header 0 and end 2, so a new key is
  // emitted just before the blank line at index 2.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!key) {  // delete the section: its header and everything up to the next header
      if (i >= header && i < end) continue;
    } else if (i == key_line) {
      if (value) emit(entry);
      continue;
    } else if (i == end && key_line == lines.size() && value) {
      emit(entry);
    }
    emit(lines[i]);
  }
  // When the section runs to the end of the file, the loop never reaches i == end, so the new
  // entry is added here.
  if (key && value && key_line == lines.size() && end == lines.size()) emit(entry);
  return replace_file(path, result);
}
