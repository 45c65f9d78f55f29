/*
 * Parses INI text into an ordered vector of entries and writes that vector back line by line. load
 * replaces the vector, lookups and edits scan it from the front so the first match counts, and
 * changes stay in memory until save is called. Comment lines wait in a pending buffer until a
 * section or key line takes them over. ini_get_value does one load and one lookup on a temporary
 * object.
 */
#include "core/fs/ini_file.h"

#include <cstdio>

#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"

namespace {
// Holds the carriage return too, so the CR LF endings that save writes do not collect in values or
// comments on the next load.
constexpr const char* kIniBlanks = " \t\n\r";
constexpr size_t kIniMaxLine = 1 << 16;  // a longer line is read in pieces
}  // namespace

// Finds both ends first and cuts once: with a blank as the set and mode 0, "  a b " keeps
// positions 2 to 4 and gives "a b".
std::string CIniFile::trim(const std::string& text, const char* set, int mode) {
  size_t b = 0, e = text.size();
  if (mode == 0 || mode == 1) {
    b = text.find_first_not_of(set);
    if (b == std::string::npos) return "";
  }
  if (mode == 0 || mode == 2) {
    size_t last = text.find_last_not_of(set);
    if (last == std::string::npos) return "";
    e = last + 1;
  }
  return b < e ? text.substr(b, e - b) : "";
}

bool CIniFile::load(const char* path, std::string* why, bool* refused) {
  // Read whole and bounded first: a FIFO or a device named in place of a file is refused at once
  // instead of being waited on or read without end.
  std::string bytes;
  WholeFile read;
  FILE* f = path ? u_open_whole_file(path, kMaxFileBytes, &bytes, &read) : nullptr;
  if (!f) {
    // Both outputs are written only on failure, so a caller that passes refused gives it a
    // starting value.
    if (why) *why = path ? read.why() : std::string("no file named");
    if (refused) *refused = path && (read.status == WholeFile::kNotRegular || read.status == WholeFile::kTooLarge);
    return false;
  }
  entries_.clear();
  std::string pending, section, raw;
  char buf[4096];
  bool more = true;
  while (more) {
    raw.clear();
    while ((more = std::fgets(buf, sizeof buf, f) != nullptr)) {
      raw += buf;
      if (!raw.empty() && raw.back() == '\n') break;
      // fgets yields at most 4095 characters a call, so an overlong line is cut after 17 calls, at
      // 69615 characters, and the rest is parsed as a new line.
      if (raw.size() >= kIniMaxLine) break;
    }
    if (!more && raw.empty()) break;
    std::string line = trim(raw, kIniBlanks, 0);
    if (line.empty()) continue;
    IniEntry e;
    if (line[0] == '#' || line[0] == ';') {
      // "# note" is plain comment text and waits for the next entry, while "# gain=3" becomes an
      // entry of its own with key gain, value 3 and comment character '#'.
      if (line.find_first_of("[=") == std::string::npos) {
        pending += line + "\n";
        continue;
      }
      e.commentChar = line[0];
      line = trim(line.substr(1), kIniBlanks, 0);
    }
    size_t bracket = line.find('[');
    if (bracket != std::string::npos) {
      // The first character goes (the "["), and everything from the first "]" on; a line
      // without "]" names its section by the rest of the line.
      std::string name = line.substr(1);
      size_t close = name.find(']');
      if (close != std::string::npos) name.resize(close);
      e.commentLines = pending;
      pending.clear();
      e.section = name;
      section = name;
    } else if (line.find('=') != std::string::npos) {
      // The first equals sign splits the line, so "a = b=c" gives key a and value "b=c".
      size_t eq = line.find('=');
      e.commentLines = pending;
      pending.clear();
      e.section = section;
      e.key = trim(line.substr(0, eq), kIniBlanks, 0);
      e.value = trim(line.substr(eq + 1), kIniBlanks, 0);
    }
    if (pending.empty()) entries_.push_back(e);
  }
  std::fclose(f);
  return true;
}

bool CIniFile::save(const char* path) const {
  ReplacingFile file;
  if (!path || file.open(path)) return false;
  FILE* f = file.file();
  // Every line ends with CR LF, as the files written on the instrument's own systems do.
  for (const IniEntry& e : entries_) {
    for (char c : e.commentLines) c == '\n' ? (void)std::fputs("\r\n", f) : (void)std::fputc(c, f);
    // A blank marks a live line. The blanks after the mark were trimmed by load, so "# gain=3" is
    // written as "#gain=3".
    if (e.commentChar != ' ') std::fputc(e.commentChar, f);
    if (e.key.empty())
      std::fprintf(f, "[%s]\r\n", e.section.c_str());
    else
      std::fprintf(f, "%s=%s\r\n", e.key.c_str(), e.value.c_str());
  }
  return !std::ferror(f) && file.commit(true) == 0;
}

// The pointer leads into entries_ and holds only until the vector changes, so the public lookups
// hand out copies. An empty key finds the section line itself.
const IniEntry* CIniFile::find(const std::string& key, const std::string& section) const {
  for (const IniEntry& e : entries_)
    if (e.section == section && e.key == key) return &e;
  return nullptr;
}

// A missing entry and an empty value both give empty text; entryExists tells them apart.
std::string CIniFile::getValue(const std::string& key, const std::string& section) const {
  const IniEntry* e = find(key, section);
  return e ? e->value : "";
}

std::vector<IniEntry> CIniFile::findEntry(const std::string& key,
                                          const std::string& section) const {
  const IniEntry* e = find(key, section);
  return e ? std::vector<IniEntry>{*e} : std::vector<IniEntry>{};
}

bool CIniFile::sectionExists(const std::string& section) const {
  for (const IniEntry& e : entries_)
    if (e.section == section) return true;
  return false;
}

bool CIniFile::entryExists(const std::string& key, const std::string& section) const {
  return find(key, section) != nullptr;
}

void CIniFile::appendSection(const std::string& section) {
  IniEntry e;
  e.section = section;
  entries_.push_back(e);
}

void CIniFile::setValue(const std::string& key, const std::string& value,
                        const std::string& section) {
  IniEntry e;
  e.section = section;
  e.key = key;
  e.value = value;
  if (!sectionExists(section)) {
    appendSection(section);
    entries_.push_back(e);
    return;
  }
  for (IniEntry& x : entries_)
    if (x.section == section && x.key == key) {
      x.value = value;
      return;
    }
  // A new key goes right after the section's first entry, so adding a and then b below [S] leaves
  // the order [S], b, a.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].section == section) {
      entries_.insert(entries_.begin() + long(i) + 1, e);
      return;
    }
}

bool CIniFile::setEntryComment(const std::string& comment, const std::string& key,
                               const std::string& section) {
  for (IniEntry& x : entries_)
    if (x.section == section && x.key == key) {
      x.commentLines = comment;
      // Text such as "# gain" needs this line feed, or save would run it together with the entry's
      // own line.
      if (comment.size() >= 2 && comment.back() != '\n') x.commentLines += "\n";
      return true;
    }
  return false;
}

std::string ini_get_value(const char* key, const char* section, const char* path) {
  CIniFile ini;
  if (!key || !section || !ini.load(path)) return "";
  return ini.getValue(key, section);
}
