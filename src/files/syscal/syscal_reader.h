// The reader of the system calibration file shared by its entry handlers: the lexical rules and
// the value readers with their range messages over a buffer with free look-ahead, and the entry
// handlers of each topic (one file per topic).
#pragma once
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/errors.h"
#include "files/syscal/syscal.h"
#include "files/syscal/syscal_lex.h"

namespace syscal_reading {

constexpr int kTokenMax = 81;
constexpr int kQuotedMax = 80;
constexpr int kEndClass = 0, kNumberClass = 1, kWordClass = 2, kOpenClass = 3, kColonClass = 4,
              kOtherClass = 5;
constexpr int kEof = -1;

struct Reader {
  const char* p = nullptr;
  size_t n = 0, pos = 0;
  sysInfo* si = nullptr;
  int err = 0;  // the state: the first error of the current entry
  int entry = 0;
  bool seenVersion = false, seenComm = false, seenInvert = false, seenTarget = false,
       seenPifoc = false, seenWmComm = false, seenWmOpd = false, seenWmGain = false,
       seenBadList = false, seenBadFile = false;
  int llcRanges = 0, wavelengths = 0, badCount = 0;

  int get() { return pos < n ? static_cast<unsigned char>(p[pos++]) : kEof; }
  int peek() const { return pos < n ? static_cast<unsigned char>(p[pos]) : kEof; }
  void skip_blanks() {
    while (pos < n && (p[pos] == ' ' || p[pos] == '\t')) ++pos;
  }
  void skip_space() {
    while (pos < n && std::isspace(static_cast<unsigned char>(p[pos]))) ++pos;
  }
  void set(int e) {
    if (!err) err = e;
  }
  void fail(int e, const char* message) {
    if (err) return;
    syscal_read_msg("%s", message);
    err = e;
  }

  // A text value into an owned field; the field keeps its text when none is read.
  bool text(char** field);
  // The literal punctuation mark ch, else "Syntax error.".
  bool punct(char ch);
  // The second word of a two-word entry, one of the given, else the messages of a missing or
  // unexpected word.
  std::string subword(std::initializer_list<const char*> allowed);
  // A word of a value table: its number, or -1 after the messages of a missing or other word.
  int table_word(const SysCalWord* table);
};

// The lexical rules and value readers over a reader's buffer and state. Each does nothing and
// answers none (false, "", 0) when the state already holds an error.

// The next token, or false with the state set to ERR_EOL or ERR_EOF. Line ends are never
// taken: the entry loop skips through them.
inline bool syscal_scan_token(Reader& r, std::string& out) {
  out.clear();
  if (r.err) return false;
  r.skip_blanks();
  int c = r.peek();
  if (c == kEof) return r.set(ERR_EOF), false;
  if (c == '\n' || c == '#') return r.set(ERR_EOL), false;
  ++r.pos;
  if (c == ',' || c == ':' || c == '[' || c == ']') return out = char(c), true;
  if (c == '"') {
    for (;;) {
      int d = r.peek();
      if (d == kEof) return r.set(ERR_EOF), false;
      if (d == '\n') return r.set(ERR_EOL), false;
      if (d == '"') return ++r.pos, true;
      if (int(out.size()) >= kQuotedMax) return true;  // the rest is the next token
      ++r.pos;
      out += char(d);
    }
  }
  int len = 0;
  for (--r.pos; len < kTokenMax; ++len) {
    int d = r.peek();
    if (d == kEof || d == ' ' || d == '\t' || d == '\n') break;
    ++r.pos;
    if (d == '"') break;
    if (d != '\r') out += char(d);
  }
  return true;
}

// The class of the next character after blanks, without taking it.
inline int syscal_peek_class(Reader& r) {
  if (r.err) return kOtherClass;
  r.skip_blanks();
  int c = r.peek();
  if (c == kEof || c == '\n' || c == '\r' || c == '#') return kEndClass;
  if (std::isdigit(c) || c == '-' || c == '.') return kNumberClass;
  if (std::isalpha(c)) return kWordClass;
  if (c == '[') return kOpenClass;
  if (c == ':') return kColonClass;
  return kOtherClass;
}

// The next keyword, lower-cased; "" at the end of a line or the file (state cleared).
// A token that is no keyword is a syntax error.
inline std::string syscal_next_keyword(Reader& r, bool* at_eof = nullptr) {
  std::string t;
  if (at_eof) *at_eof = false;
  if (!syscal_scan_token(r, t)) {
    if (r.err == ERR_EOL || r.err == ERR_EOF) {
      if (at_eof) *at_eof = r.err == ERR_EOF;
      r.err = 0;
    }
    return "";
  }
  std::string lower = t;
  for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  if (!syscal_is_keyword(lower.c_str())) {
    syscal_read_msg("Unrecognized token \"%s\"", t.c_str());
    r.err = ERR_SB_CALFILE_SYNTAX;
    return "";
  }
  return lower;
}

// An integer within [lo, hi]; white space, line ends included, is skipped before it.
inline int syscal_read_int(Reader& r, int lo, int hi) {
  if (r.err) return 0;
  r.skip_space();
  if (r.pos >= r.n) return r.set(ERR_EOF), 0;
  size_t start = r.pos;
  bool neg = false;
  if (r.p[r.pos] == '+' || r.p[r.pos] == '-') neg = r.p[r.pos++] == '-';
  long long v = 0;
  size_t digits = 0;
  while (r.pos < r.n && std::isdigit(static_cast<unsigned char>(r.p[r.pos]))) {
    if (v < 10000000000LL) v = v * 10 + (r.p[r.pos] - '0');
    ++r.pos, ++digits;
  }
  if (!digits) {
    r.pos = start;
    return r.set(ERR_SB_CALFILE_SYNTAX), 0;
  }
  if (neg) v = -v;
  if (v < lo || v > hi) {
    int shown = v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int(v);
    syscal_read_msg("%d out of range [%d,%d]", shown, lo, hi);
    return r.set(ERR_SB_CALFILE_VALUE_RANGE), 0;
  }
  return int(v);
}

// A real between lo and hi, each end inclusive or not as told.
inline double syscal_read_real(Reader& r, double lo, double hi, bool lo_in, bool hi_in) {
  if (r.err) return 0;
  r.skip_space();
  if (r.pos >= r.n) return r.set(ERR_EOF), 0.0;
  char buf[72];
  size_t k = 0;
  while (r.pos + k < r.n && k < sizeof buf - 1 && std::strchr("0123456789+-.eE", r.p[r.pos + k]) &&
         r.p[r.pos + k])
    buf[k] = r.p[r.pos + k], ++k;
  buf[k] = 0;
  char* end = nullptr;
  double v = std::strtod(buf, &end);
  if (end == buf) return r.set(ERR_SB_CALFILE_SYNTAX), 0.0;
  r.pos += size_t(end - buf);
  bool low_bad = lo_in ? !(v >= lo) : !(v > lo);
  bool high_bad = hi_in ? !(v <= hi) : !(v < hi);
  if (low_bad || high_bad) {
    const char* f = lo_in ? (hi_in ? "%g out of range [%g,%g]" : "%g out of range [%g,%g)")
                          : (hi_in ? "%g out of range (%g,%g]" : "%g out of range (%g,%g)");
    syscal_read_msg(f, v, lo, hi);
    return r.set(ERR_SB_CALFILE_VALUE_RANGE), 0.0;
  }
  return v;
}

inline double syscal_read_real_closed(Reader& r, double lo, double hi) {
  return syscal_read_real(r, lo, hi, true, true);
}

inline bool Reader::text(char** field) {
  std::string t;
  if (!syscal_scan_token(*this, t)) return false;
  char* copy = si_strdup(t.c_str());
  if (!copy) return set(ERR_NO_MEM), false;
  si_free_text(field);
  *field = copy;
  return true;
}

inline bool Reader::punct(char ch) {
  if (err) return false;
  std::string t;
  if (!syscal_scan_token(*this, t) || t.size() != 1 || t[0] != ch) {
    if (err == ERR_EOL || err == ERR_EOF || !err) {
      err = 0;
      fail(ERR_SB_CALFILE_SYNTAX, "Syntax error.");
    }
    return false;
  }
  return true;
}

inline std::string Reader::subword(std::initializer_list<const char*> allowed) {
  bool eof = false;
  std::string w = syscal_next_keyword(*this, &eof);
  if (err) return "";
  if (w.empty()) {
    fail(ERR_SB_CALFILE_SYNTAX, eof ? "Unexpected end-of-file." : "Unexpected end-of-line.");
    return "";
  }
  for (const char* a : allowed)
    if (w == a) return w;
  fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token.");
  return "";
}

inline int Reader::table_word(const SysCalWord* table) {
  bool eof = false;
  std::string w = syscal_next_keyword(*this, &eof);
  if (err) return -1;
  if (w.empty()) {
    fail(ERR_SB_CALFILE_SYNTAX, eof ? "Unexpected end-of-file." : "Unexpected end-of-line.");
    return -1;
  }
  int v = syscal_word_value(table, w.c_str());
  if (v < 0) fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token.");
  return v;
}

// Finds the calibration file (none or empty: the default name, the computer name, "." and the
// system digit) where configuration files are, makes its full path the heading of later
// messages and reads it whole into text, line ends as a text-mode read gives them. 0 or the
// error, with its message.
int syscal_open_file(const char* name, int digit, std::string* full_path, std::string* text);

using Handler = int (*)(Reader&, const std::string& word);

// ---- instrument, camera and light (syscal_instrument.cpp) ----
int h_adc(Reader& r, const std::string& word);
int h_camera(Reader& r, const std::string& word);
int h_flag(Reader& r, const std::string& word);
int h_instr_comm(Reader& r, const std::string& word);
int h_instr_name(Reader& r, const std::string& word);
int h_invert(Reader& r, const std::string& word);
int h_light(Reader& r, const std::string& word);
int h_llc(Reader& r, const std::string& word);
int h_mac(Reader& r, const std::string& word);
int h_mags(Reader& r, const std::string& word);
int h_pifoc(Reader& r, const std::string& word);
int h_pifoc_polarity(Reader& r, const std::string& word);
int h_pztpwr(Reader& r, const std::string& word);
int h_ramp(Reader& r, const std::string& word);
int h_scancal(Reader& r, const std::string& word);
int h_sdccal(Reader& r, const std::string& word);
int h_system(Reader& r, const std::string& word);
int h_unit(Reader& r, const std::string& word);
int h_version(Reader& r, const std::string& word);

// ---- stage, gauge, wave monitor and peripherals (syscal_stage.cpp) ----
int h_abswavemeter(Reader& r, const std::string& word);
int h_axiscomp(Reader& r, const std::string& word);
int h_dynwavegen(Reader& r, const std::string& word);
int h_enczoom(Reader& r, const std::string& word);
int h_ftp(Reader& r, const std::string& word);
int h_motion(Reader& r, const std::string& word);
int h_pendant(Reader& r, const std::string& word);
int h_pidvals(Reader& r, const std::string& word);
int h_posinstr(Reader& r, const std::string& word);
int h_radius_scale(Reader& r, const std::string& word);
int h_remote(Reader& r, const std::string& word);
int h_sleep(Reader& r, const std::string& word);
int h_stage_real(Reader& r, const std::string& word);
int h_tempsensor(Reader& r, const std::string& word);
int h_turret(Reader& r, const std::string& word);
int h_wm(Reader& r, const std::string& word);
int h_zoom(Reader& r, const std::string& word);

}  // namespace syscal_reading
