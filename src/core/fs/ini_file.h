// An INI-style text file kept as an ordered list of entries (section lines and key lines, each
// with the comment lines before it), so that a file read and saved again keeps its comments and
// its commented-out lines.
#pragma once
#include <string>
#include <vector>

struct IniEntry {
  std::string commentLines;  // the comment lines before the line, each ending in a line feed
  char commentChar = ' ';    // '#' or ';' when the line itself is commented out
  std::string section;       // a section entry's name, or the section a key belongs to
  std::string key;           // empty for a section entry
  std::string value;
};

class CIniFile {
 public:
  CIniFile() = default;
  virtual ~CIniFile() = default;

  // False (entries unchanged) when the file cannot be opened, is no regular file or is larger
  // than such a file may be (kMaxFileBytes); why (when given) then completes "<path>: ", and
  // refused (when given) tells the last two from the first.
  bool load(const char* path, std::string* why = nullptr, bool* refused = nullptr);
  static constexpr size_t kMaxFileBytes = size_t(1) << 20;
  // Replaces the file through a temporary file; false when it cannot be written.
  bool save(const char* path) const;

  std::string getValue(const std::string& key, const std::string& section) const;
  std::vector<IniEntry> findEntry(const std::string& key, const std::string& section) const;
  void setValue(const std::string& key, const std::string& value, const std::string& section);
  bool sectionExists(const std::string& section) const;
  bool entryExists(const std::string& key, const std::string& section) const;
  bool setEntryComment(const std::string& comment, const std::string& key,
                       const std::string& section);
  void appendSection(const std::string& section);

  // Removes characters of set from the start (mode 0 or 1) and the end (mode 0 or 2).
  static std::string trim(const std::string& text, const char* set, int mode);

  const std::vector<IniEntry>& entries() const { return entries_; }

 private:
  const IniEntry* find(const std::string& key, const std::string& section) const;
  std::vector<IniEntry> entries_;
};

// The value of the first entry with that key in that section of the INI file at path (names
// compared exactly; commented-out entries count), or empty text when the file cannot be read or
// holds no such entry. It writes no message: its callers say what a missing value means.
std::string ini_get_value(const char* key, const char* section, const char* path);
