/*
 * Turns the text of a failure logic file into a list of rules. The reader brings the file into a
 * string under a size bound; the parser cuts that string into lines, holds the first against the
 * fixed header and walks each rule line with a small cursor, field by field. The first fault ends
 * the parse with a message, and the rules reach the caller only after the last line has passed, so
 * a half-read list never gets out.
 */
#include "results/numeric/limits_logic.h"

#include "core/fs/whole_file.h"

namespace {

// A forward-only cursor over one line. The text is a view into the caller's string and must not
// outlive it; a failed quoted() leaves pos at the offending field.
struct Line {
  std::string_view text;
  size_t pos = 0;
  void skipBlanks() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  bool atEnd() {
    skipBlanks();
    return pos >= text.size();
  }
  // A quoted text of at most max characters; false with a reason.
  bool quoted(size_t max, std::string* out, const char** why) {
    skipBlanks();
    if (pos >= text.size() || text[pos] != '"') {
      *why = "a quoted text is expected";
      return false;
    }
    size_t end = text.find('"', pos + 1);
    if (end == std::string_view::npos) {
      *why = "the quoted text is not closed";
      return false;
    }
    size_t len = end - pos - 1;
    if (len == 0 || len > max) {
      *why = len == 0 ? "the quoted text is empty" : "the quoted text is too long";
      return false;
    }
    out->assign(text.substr(pos + 1, len));
    pos = end + 1;
    return true;
  }
  std::string_view word() {
    skipBlanks();
    size_t start = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
    return text.substr(start, pos - start);
  }
};

// 0 stands for an unknown word, which the parser rejects. The bits are 1 << state, so "any" is 4 +
// 8 + 16 = 28.
uint8_t state_bits(std::string_view w) {
  if (w == "above") return 1 << 2;
  if (w == "below") return 1 << 3;
  if (w == "both") return 1 << 4;
  if (w == "any") return (1 << 2) | (1 << 3) | (1 << 4);
  return 0;
}

bool fail(std::string* error, const char* file, size_t line, const std::string& what) {
  *error = std::string(file ? file : "limits file") + ", line " + std::to_string(line) + ": " + what;
  return false;
}

}  // namespace

bool limits_logic_parse(std::string_view text, const char* file, std::vector<limits_rule>* rules, std::string* error) {
  if (text.size() > kLimitsLogicMaxBytes) return fail(error, file, 1, "the file is larger than 64 KiB");
  std::vector<limits_rule> parsed;
  size_t number = 0, start = 0;
  // The test on number gives an empty text one pass, so it fails on the missing header instead of
  // yielding an empty list.
  while (start < text.size() || number == 0) {
    size_t nl = text.find('\n', start);
    std::string_view raw = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    start = nl == std::string_view::npos ? text.size() : nl + 1;
    ++number;
    // Stripped before the length test, so a CRLF ending does not count towards the limit.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw.size() > kLimitsLogicMaxLine) return fail(error, file, number, "the line is longer than 256 characters");
    for (char c : raw)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return fail(error, file, number, "a control character");
    if (number == 1) {
      if (raw != kLimitsLogicHeader)
        return fail(error, file, number, std::string("the first line is not \"").append(kLimitsLogicHeader).append("\""));
      continue;
    }
    Line l{raw};
    // atEnd() also moves l.pos past leading blanks, so it must run before raw[l.pos] is read.
    if (l.atEnd() || raw[l.pos] == '#') continue;
    limits_rule r{};
    char c = raw[l.pos];
    if (c == '"' || (l.pos + 1 < raw.size() && raw[l.pos + 1] != ' ' && raw[l.pos + 1] != '\t'))
      return fail(error, file, number, "a rule starts with one class character");
    r.classChar = c;
    ++l.pos;
    const char* why = "";
    if (!l.quoted(kLimitsLogicMaxName, &r.className, &why)) return fail(error, file, number, std::string("class name: ") + why);
    if (!l.quoted(kLimitsLogicMaxLabel, &r.resultLabel, &why))
      return fail(error, file, number, std::string("result label: ") + why);
    int words = 0;
    while (!l.atEnd()) {
      std::string_view w = l.word();
      uint8_t bits = state_bits(w);
      if (!bits) return fail(error, file, number, "unknown state \"" + std::string(w.substr(0, 20)) + "\"");
      if (++words > 4) return fail(error, file, number, "more than four states");
      // States add up: above and below give 4 | 8 = 12. A repeated word changes nothing here but
      // still counts towards the four.
      r.states |= bits;
    }
    if (!words) return fail(error, file, number, "no state given");
    if (parsed.size() == kLimitsLogicMaxRules) return fail(error, file, number, "more than 64 rules");
    parsed.push_back(std::move(r));
  }
  *rules = std::move(parsed);
  return true;
}

bool limits_logic_read(const char* path, std::string* text, std::string* error) {
  WholeFile read = u_read_whole_file(path, kLimitsLogicMaxBytes, text);
  if (read) return true;
  if (read.status == WholeFile::kTooLarge) return fail(error, path, 1, "the file is larger than 64 KiB");
  *error = std::string(path ? path : "(no file)") + ": " + read.why();
  return false;
}
