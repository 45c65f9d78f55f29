/*
 * Scans a script line by line for keywords and follows RUNSCRIPT lines into the scripts they name.
 * check calls itself for each nested script, and the first refusal, at whatever depth, sets *out
 * and ends every level with 0. A file that cannot be opened is refused in the same way.
 */
#include "platform/ras/ras_compat.h"

#include <cctype>
#include <cstdio>

#include "core/fs/open_beneath.h"
#include "core/fs/whole_file.h"
#include "core/instrument_types.h"

namespace {

constexpr int kMaxDepth = 8;
constexpr size_t kMaxLine = 511;

int check(const std::string& path, const std::string& roots, const std::vector<std::string>& keywords,
          int systemType, std::string* out, bool ours, int depth) {
  // The outermost script has depth 0, so nine levels are read; the limit also ends a script that
  // runs itself.
  if (depth > kMaxDepth) {
    *out = "RUNSCRIPT nested too deeply: " + path;
    return 0;
  }
  std::FILE* f = ours ? u_fopen_reading(path.c_str(), kSettingsFileLimit) : u_fopen_beneath_any(roots.c_str(), path.c_str(), "r");
  if (!f) {
    *out = "Unable to read script: " + path;
    return 0;
  }
  std::string raw;
  int result = 1;
  for (int c = 0; result && c != EOF;) {
    raw.clear();
    while ((c = std::fgetc(f)) != EOF && c != '\n')
      if (raw.size() < kMaxLine) raw += char(c);
    if (raw.empty() || raw[0] == '!' || static_cast<unsigned char>(raw[0]) == 255 || raw[0] == '\r') continue;
    std::string up = raw;
    for (char& ch : up) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    const size_t comment = up.find('!');
    for (const std::string& k : keywords) {
      // A disqualified hit does not end the search: with the keyword INPUT, "INPUTS = INPUT"
      // passes over position 0, as S follows, and is refused at 9.
      for (size_t at = up.find(k); at != std::string::npos; at = up.find(k, at + 1)) {
        const size_t after = at + k.size();
        if (after < up.size() && std::isalpha(static_cast<unsigned char>(up[after]))) continue;
        if (comment != std::string::npos && at > comment) continue;
        if (k == "RESET" && systemType == kSystemRwx) continue;
        *out = raw;
        result = 0;
        break;
      }
      if (!result) break;
    }
    size_t run = up.find("RUNSCRIPT");
    if (result && run != std::string::npos && (comment == std::string::npos || run < comment)) {
      size_t q = raw.find('"', run);
      if (q != std::string::npos) {
        size_t e = raw.find('"', q + 1);
        std::string nested = raw.substr(q + 1, e == std::string::npos ? std::string::npos : e - q - 1);
        // A relative name is taken below the first root only: with roots /a:/b, sub/x becomes
        // /a/sub/x.
        if (!nested.empty() && nested[0] != '/' && !roots.empty()) {
          const size_t colon = roots.find(':');
          nested = roots.substr(0, colon) + "/" + nested;
        }
        // Nested scripts pass false for ours, so they are opened below roots even when the outer
        // one was not.
        if (!check(nested, roots, keywords, systemType, out, false, depth + 1)) result = 0;
      }
    }
  }
  std::fclose(f);
  return result;
}

}  // namespace

int ras_check_script_compatible(const std::string& path, const std::string& roots,
                                const std::vector<std::string>& keywords, int systemType, std::string* line,
                                bool scriptIsOurs) {
  line->clear();
  return check(path, roots, keywords, systemType, line, scriptIsOurs, 0);
}
