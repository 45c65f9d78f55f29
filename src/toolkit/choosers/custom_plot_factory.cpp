/*
 * Checks custom plot configuration files and takes plot numbers out of client paths. A file is
 * read whole under a size limit, scanned line by line for the type key, and the value compared
 * with the one accepted type. These checks report through a returned string that is empty on
 * success. The path check instead returns 0 on failure and explains itself through two strings of
 * the caller.
 */
#include "toolkit/choosers/custom_plot_factory.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include <string_view>
#include <strings.h>

#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/text/string_util.h"

namespace fdlg {
namespace {

const char* const kSection = "CustomPlotConfiguration";
const char* const kTypeKey = "Type";

std::string readError(const std::string& path, const std::string& detail) {
  return " Error reading custom plot configuration file \"" + path + "\": \n " + detail + " ";
}

}  // namespace

bool isCustomPlotIdent(const char* text) {
  return text && std::strncmp(text, kCustomPlotPrefix, std::strlen(kCustomPlotPrefix)) == 0;
}

std::string customPlotIdent(int n) {
  return kCustomPlotPrefix + std::to_string(n);
}

std::string customPlotLabel(int n, const std::string& configFile) {
  return "Custom Plot " + std::to_string(n) + " [" + configFile + "]";
}

namespace {

// A plot configuration file is a short text of sections and keys; anything longer, or a line
// that is neither, is refused with the reason rather than guessed at.
constexpr size_t kMaxConfigBytes = 64 * 1024;
constexpr size_t kMaxConfigLines = 1024;
constexpr size_t kMaxLineChars = 1024;

// Carriage returns are stripped too, so lines ending in CR LF read the same as those ending in LF.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// Section and key names match in any letter case, so "type" is found as well as "Type".
bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The "Type" value of the plot section, or the reason the file cannot be used: *found tells
// whether the key is there at all. Only the first section of the name counts.
std::string readPlotType(const std::string& text, std::string* type, bool* found) {
  *found = false;
  // Tested before the scan, since an embedded zero byte would cut the text short wherever it is
  // used as a C string.
  if (text.find('\0') != std::string::npos) return "The file is not a text file.";
  size_t line = 0, at = 0;
  bool inSection = false, sectionSeen = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline is still read; at then passes the end of the text and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    const std::string_view raw(text.data() + at, end - at);
    at = end + 1;
    // Blank and comment lines count towards the limit as well, because it is tested before they
    // are skipped.
    if (++line > kMaxConfigLines)
      return "The file has more than " + std::to_string(kMaxConfigLines) + " lines.";
    if (raw.size() > kMaxLineChars)
      return "Line " + std::to_string(line) + " is longer than " + std::to_string(kMaxLineChars) + " characters.";
    const std::string l = trimmed(raw);
    if (l.empty() || l[0] == ';' || l[0] == '#') continue;
    if (l[0] == '[') {
      // This also refuses a lone "[", so the text is at least two characters long when the
      // brackets are cut off below.
      if (l.back() != ']') return "Line " + std::to_string(line) + " opens a section without closing it.";
      // Any header ends the plot section, and sectionSeen then keeps a second section of that name
      // from being entered.
      if (inSection) inSection = false, sectionSeen = true;
      else if (!sectionSeen) inSection = same_name(trimmed(std::string_view(l).substr(1, l.size() - 2)), kSection);
      continue;
    }
    const size_t eq = l.find('=');
    // The split is at the first "=", so a value may contain more of them. An empty key such as
    // "=XY" is refused.
    if (eq == std::string::npos || trimmed(std::string_view(l).substr(0, eq)).empty())
      return "Line " + std::to_string(line) + " is neither a section, a key nor a comment.";
    // The first nonempty value wins, as an empty one leaves *found false. The scan goes on after a
    // match, so a malformed line further down still refuses the file.
    if (inSection && !*found && same_name(trimmed(std::string_view(l).substr(0, eq)), kTypeKey)) {
      *type = trimmed(std::string_view(l).substr(eq + 1));
      // Removes one pair of enclosing quotes; the length test keeps a single quote character from
      // counting as both.
      if (type->size() >= 2 && type->front() == '"' && type->back() == '"') *type = type->substr(1, type->size() - 2);
      *found = !type->empty();
    }
  }
  return std::string();
}

}  // namespace

std::string checkCustomPlotConfig(const std::string& path) {
  std::string text;
  const WholeFile read = path.empty() ? WholeFile{} : u_read_whole_file(path.c_str(), kMaxConfigBytes, &text);
  // Tested before the general failure so that an oversized file gets its own reason.
  if (read.status == WholeFile::kTooLarge)
    return readError(path, "The file is larger than " + std::to_string(kMaxConfigBytes) + " bytes.");
  if (!read) return readError(path, "Cannot access file.");
  std::string type;
  bool found = false;
  const std::string malformed = readPlotType(text, &type, &found);
  if (!malformed.empty()) return readError(path, malformed);
  // A missing key is also logged, unlike a malformed file, which is only reported to the caller.
  if (!found) {
    tb_printf("Error reading value from INI file: fileName=%s, sectionName=%s, keyName=%s\n", path.c_str(), kSection,
              kTypeKey);
    return readError(path, std::string("Cannot read key \"").append(kTypeKey).append("\" in section \"").append(kSection).append("\""));
  }
  if (strxcmp(type.c_str(), "XY") != 0) return std::string(" Invalid custom plot type \"") + type + "\" ";
  return std::string();
}

// On success returns the number after the last underscore. Diagnostics are appended to what the
// caller already has, while lastError is replaced on every call and is empty on success.
int customPlotNumberOfClientPath(const char* clientPath, const std::string& factoryName,
                                 const std::string& configName, std::string& diagnostics,
                                 std::string& lastError) {
  lastError.clear();
  // Returns 0 so that each check can report and leave in one statement.
  auto fail = [&](std::initializer_list<std::string> lines) {
    diagnostics += "In " + factoryName + " |createCustomPlotDataCellUsingConfigObject:|\n";
    for (const std::string& l : lines) diagnostics += l;
    lastError = "Invalid config object";
    return 0;
  };
  // Must come before the copy below, because a std::string cannot be built from a null pointer.
  if (!clientPath) return fail({"\tInstance of " + configName + " returned clientPathName = nil\n"});
  std::string path = clientPath;
  const std::string invalid = "\tInstance of " + configName + " returned invalid clientPathName\n";
  const std::string shown = "\tclientPathName = " + path + "\n";
  size_t slash = path.rfind('/');
  // A path ending in a slash has no ident and is refused like one without a slash.
  if (slash == std::string::npos || slash + 1 == path.size())
    return fail({invalid, "\tMissing trailing ident string after '/'\n", shown});
  if (!isCustomPlotIdent(path.c_str() + slash + 1))
    return fail({invalid, std::string("\tExpected ident string beginning with \"").append(kCustomPlotPrefix).append("\"\n"),
                 shown});
  size_t u = path.rfind('_');
  long n = u == std::string::npos ? 0 : std::strtol(path.c_str() + u + 1, nullptr, 10);
  // The upper bound keeps the cast to int in range. It also catches overflow, where strtol answers
  // the largest long, and text without digits gives 0 and fails the lower bound.
  if (n <= 0 || n > 1000000000) return fail({invalid, "\tExepected a number > 0 after last '_'\n", shown});
  return int(n);
}

}  // namespace fdlg
