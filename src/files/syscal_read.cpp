// Reading the system calibration file: the lexical rules, the value readers with their range
// messages, the entry loop with its message limit, and the completeness checks and derived
// defaults at the end. The whole file is read into memory first (bounded), so every reader works
// on a buffer with free look-ahead, the same for a file and for a "+" entry.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "files/syscal.h"
#include "files/syscal_lex.h"
#include "files/text_io.h"

namespace {

// An unquoted token holds at most 81 characters and a quoted one 80. A longer run is not an error;
// what is left over is handed out as the following token.
constexpr int kTokenMax = 81;
constexpr int kQuotedMax = 80;
// Answers of peek_class, judged from one character. Handlers use them to find out whether an
// optional value is present before calling a reader that would treat its absence as an error.
constexpr int kEndClass = 0, kNumberClass = 1, kWordClass = 2, kOpenClass = 3, kColonClass = 4,
              kOtherClass = 5;
// peek answers bytes as 0 to 255, so -1 cannot be confused with a 0xFF byte in the input.
constexpr int kEof = -1;

// A cursor over a borrowed buffer together with the state of the read. The error is sticky: once
// err is set, token, geti, getr and punct return at once without moving pos, so a handler can
// issue several reads in a row and test err once afterwards. The entry loop clears err for the
// next entry, while the flags and counts last for the whole file.
struct Reader {
  const char* p = nullptr;
  // pos stays within 0 to n. The length marks the end, not a terminating zero, so a zero byte
  // inside the input does not stop the reading.
  size_t n = 0, pos = 0;
  sysInfo* si = nullptr;
  int err = 0;  // the state: the first error of the current entry
  // Counts passes of the entry loop, blank and comment lines included, and is the number printed
  // in "Error in line".
  int entry = 0;
  // Raised by a handler once its item has been read without error; completeness consults these
  // flags after the last line of a file.
  bool seenVersion = false, seenComm = false, seenInvert = false, seenTarget = false,
       seenPifoc = false, seenWmComm = false, seenWmOpd = false, seenWmGain = false,
       seenBadList = false, seenBadFile = false;
  // llcRanges is the number of LLC range pairs given (0, 1 or 2), wavelengths counts values
  // written on Light entries and not defaults, and badCount is the next free slot in calBadPixels.
  int llcRanges = 0, wavelengths = 0, badCount = 0;

  int get() { return pos < n ? static_cast<unsigned char>(p[pos++]) : kEof; }
  int peek() const { return pos < n ? static_cast<unsigned char>(p[pos]) : kEof; }
  void skip_blanks() {
    while (pos < n && (p[pos] == ' ' || p[pos] == '\t')) ++pos;
  }
  // Unlike skip_blanks this crosses line ends. geti and getr call it, so a number that an entry
  // requires may stand on a following line, while an optional value, probed with peek_class first,
  // has to be on the same line.
  void skip_space() {
    while (pos < n && std::isspace(static_cast<unsigned char>(p[pos]))) ++pos;
  }
  // Records an error without a message, either because the caller has already printed one or
  // because the line number from read_stream is enough. The first error wins.
  void set(int e) {
    if (!err) err = e;
  }
  // Prints nothing while an error is pending, so one mistake gives one explanation and not a chain
  // of follow-ups.
  void fail(int e, const char* message) {
    if (err) return;
    syscal_read_msg("%s", message);
    err = e;
  }

  // The next token, or false with the state set to ERR_EOL or ERR_EOF. Line ends are never
  // taken: the entry loop skips through them.
  bool token(std::string& out) {
    out.clear();
    if (err) return false;
    skip_blanks();
    int c = peek();
    if (c == kEof) return set(ERR_EOF), false;
    // A "#" opens a comment only where a token would begin; inside a word, as in a#b, it belongs
    // to the word. pos stays on the "#" or the line end, so skip_line later moves on by exactly
    // this line.
    if (c == '\n' || c == '#') return set(ERR_EOL), false;
    ++pos;
    // The marks are tokens of their own only at the start of a token. In "[12,34]" geti stops at
    // the comma, so punct sees each mark singly, but an unquoted word such as a,b comes back
    // whole.
    if (c == ',' || c == ':' || c == '[' || c == ']') return out = char(c), true;
    if (c == '"') {
      for (;;) {
        int d = peek();
        if (d == kEof) return set(ERR_EOF), false;
        if (d == '\n') return set(ERR_EOL), false;
        // The closing quote is tested before the length, so a string of exactly 80 characters
        // still has its quote consumed. An empty pair of quotes is a valid, empty token.
        if (d == '"') return ++pos, true;
        if (int(out.size()) >= kQuotedMax) return true;  // the rest is the next token
        ++pos;
        out += char(d);
      }
    }
    int len = 0;
    // Steps back so that the first character goes through the same tests as the rest. A carriage
    // return is dropped but counts towards the limit, and a quote ends the token and is swallowed.
    for (--pos; len < kTokenMax; ++len) {
      int d = peek();
      if (d == kEof || d == ' ' || d == '\t' || d == '\n') break;
      ++pos;
      if (d == '"') break;
      if (d != '\r') out += char(d);
    }
    return true;
  }

  // Classifies what comes next on the line and consumes nothing but blanks. With an error pending
  // it answers kOtherClass and not kEndClass, so a failed read is not taken for a finished line.
  int peek_class() {
    if (err) return kOtherClass;
    skip_blanks();
    int c = peek();
    // A "#" counts as the end, which lets a comment follow the values of an entry. A lone carriage
    // return does too.
    if (c == kEof || c == '\n' || c == '\r' || c == '#') return kEndClass;
    // A leading '+' is not in the number class, although geti and getr accept one; a value that is
    // probed first must begin with a digit, '-' or '.'.
    if (std::isdigit(c) || c == '-' || c == '.') return kNumberClass;
    if (std::isalpha(c)) return kWordClass;
    if (c == '[') return kOpenClass;
    if (c == ':') return kColonClass;
    return kOtherClass;
  }

  // The next keyword, lower-cased; "" at the end of a line or the file (state cleared).
  // A token that is no keyword is a syntax error.
  std::string keyword(bool* at_eof = nullptr) {
    std::string t;
    if (at_eof) *at_eof = false;
    if (!token(t)) {
      // Nothing left on the line is normal at the start of an entry, so these two states are
      // cleared and told apart through at_eof. An error of another kind stays set.
      if (err == ERR_EOL || err == ERR_EOF) {
        if (at_eof) *at_eof = err == ERR_EOF;
        err = 0;
      }
      return "";
    }
    std::string lower = t;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (!syscal_is_keyword(lower.c_str())) {
      // The message quotes the token as typed, while the lookup and the handlers work with the
      // lower-case form.
      syscal_read_msg("Unrecognized token \"%s\"", t.c_str());
      err = ERR_SB_CALFILE_SYNTAX;
      return "";
    }
    return lower;
  }

  // Reads a decimal integer straight from the buffer and stops at the first non-digit, so "12,"
  // leaves the comma for punct. A failure answers 0, which is a legal value in many of the ranges,
  // so err is what tells the two apart.
  int geti(int lo, int hi) {
    if (err) return 0;
    skip_space();
    if (pos >= n) return set(ERR_EOF), 0;
    size_t start = pos;
    bool neg = false;
    if (p[pos] == '+' || p[pos] == '-') neg = p[pos++] == '-';
    long long v = 0;
    size_t digits = 0;
    while (pos < n && std::isdigit(static_cast<unsigned char>(p[pos]))) {
      // The value stops growing once it reaches 10000000000, which keeps it far from overflow
      // while the remaining digits are still consumed. A run of twenty nines ends as 99999999999,
      // beyond the limits of an int, and is refused below.
      if (v < 10000000000LL) v = v * 10 + (p[pos] - '0');
      ++pos, ++digits;
    }
    if (!digits) {
      // No digit was found: the position returns to before the sign, and the error is left without
      // a message of its own.
      pos = start;
      return set(ERR_SB_CALFILE_SYNTAX), 0;
    }
    if (neg) v = -v;
    if (v < lo || v > hi) {
      // Clamped for the message alone, because %d needs an int; 99999999999 is shown as
      // 2147483647.
      int shown = v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int(v);
      syscal_read_msg("%d out of range [%d,%d]", shown, lo, hi);
      return set(ERR_SB_CALFILE_VALUE_RANGE), 0;
    }
    return int(v);
  }

  // Reads a real number; lo_in and hi_in say whether each limit itself belongs to the range. The
  // candidate characters are copied first because strtod needs a terminated string, and pos
  // advances by what strtod used: "1e" yields 1 and leaves the e.
  double getr(double lo, double hi, bool lo_in, bool hi_in) {
    if (err) return 0;
    skip_space();
    if (pos >= n) return set(ERR_EOF), 0.0;
    char buf[72];
    size_t k = 0;
    // strchr also finds the terminating zero of its string, so without the extra test of the
    // character a zero byte in the input would be taken as part of the number.
    while (pos + k < n && k < sizeof buf - 1 && std::strchr("0123456789+-.eE", p[pos + k]) &&
           p[pos + k])
      buf[k] = p[pos + k], ++k;
    buf[k] = 0;
    char* end = nullptr;
    double v = std::strtod(buf, &end);
    if (end == buf) return set(ERR_SB_CALFILE_SYNTAX), 0.0;
    pos += size_t(end - buf);
    // Written as negated comparisons so that a value which compares false with everything fails as
    // well.
    bool low_bad = lo_in ? !(v >= lo) : !(v > lo);
    bool high_bad = hi_in ? !(v <= hi) : !(v < hi);
    if (low_bad || high_bad) {
      // The brackets in the text follow the flags: a round one marks a limit that is itself
      // refused, as in "(0,2]".
      const char* f = lo_in ? (hi_in ? "%g out of range [%g,%g]" : "%g out of range [%g,%g)")
                            : (hi_in ? "%g out of range (%g,%g]" : "%g out of range (%g,%g)");
      syscal_read_msg(f, v, lo, hi);
      return set(ERR_SB_CALFILE_VALUE_RANGE), 0.0;
    }
    return v;
  }
  double getrc(double lo, double hi) { return getr(lo, hi, true, true); }

  // A text value into an owned field; the field keeps its text when none is read.
  bool text(char** field) {
    std::string t;
    if (!token(t)) return false;
    // The copy is made before the old text is released, so a failed allocation leaves the field as
    // it was. The field owns the new copy.
    char* copy = si_strdup(t.c_str());
    if (!copy) return set(ERR_NO_MEM), false;
    si_free_text(field);
    *field = copy;
    return true;
  }

  // The literal punctuation mark ch, else "Syntax error.".
  bool punct(char ch) {
    if (err) return false;
    std::string t;
    if (!token(t) || t.size() != 1 || t[0] != ch) {
      if (err == ERR_EOL || err == ERR_EOF || !err) {
        // A line that ends too early is reported as a syntax error like a wrong character. fail
        // does nothing while err is set, so the end-of-line state has to be cleared first.
        err = 0;
        fail(ERR_SB_CALFILE_SYNTAX, "Syntax error.");
      }
      return false;
    }
    return true;
  }

  // The second word of a two-word entry, one of the given, else the messages of a missing or
  // unexpected word.
  std::string subword(std::initializer_list<const char*> allowed) {
    bool eof = false;
    // keyword has already refused words outside the vocabulary. What gets past it is a known word,
    // possibly in the wrong place, which is why a mismatch below has a message of its own.
    std::string w = keyword(&eof);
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
  // A word of a value table: its number, or -1 after the messages of a missing or other word.
  int table_word(const SysCalWord* table) {
    bool eof = false;
    std::string w = keyword(&eof);
    if (err) return -1;
    if (w.empty()) {
      fail(ERR_SB_CALFILE_SYNTAX, eof ? "Unexpected end-of-file." : "Unexpected end-of-line.");
      return -1;
    }
    // Zero is a valid table value; a negative answer means that the word is not in this table.
    int v = syscal_word_value(table, w.c_str());
    if (v < 0) fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token.");
    return v;
  }
};

using Handler = int (*)(Reader&, const std::string& word);

// ---- instrument, camera and light ----

int h_system(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  si->system_type = syscal_word_value(kSysCalSystemWords, w.c_str());
  // The three numbers are read without tests in between, relying on the sticky error. The code
  // packs two of them: 4 and 12 give 412, and the largest, 99 and 52, gives 9952, which fits in 16
  // bits.
  int a = r.geti(0, 99);
  int b = r.geti(1, 52);
  si->systemCode = int16_t(a * 100 + b);
  si->sysSerial = r.geti(100, 999999);
  if (r.err) return r.err;
  int c = r.peek_class();
  if (c == kEndClass) return 0;
  if (c != kWordClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected non-numeric string."), r.err;
  std::string t;
  r.token(t);
  // The trailing letter is read with token and not keyword, so it is case-sensitive: "R" is
  // accepted and "r" is refused.
  if (t != "R") return r.fail(ERR_SB_CALFILE_SYNTAX, "Unrecognized string."), r.err;
  si->rFlag = 1;
  return 0;
}

// Stores the board type that Camera, Light and RingSpot entries branch on while they are being
// read, so the Version entry has to come before them in the file.
int h_version(Reader& r, const std::string&) {
  int fg = r.table_word(kSysCalGrabberWords);
  if (r.err) return r.err;
  r.si->frameGrabberType = fg;
  // The low eight bits are kept: 260 is accepted and stored as 4.
  r.si->boardVersion = uint8_t(r.geti(0, 99999) & 0xFF);
  if (r.err) return r.err;
  int bt = r.table_word(kSysCalBoardWords);
  if (r.err) return r.err;
  r.si->board_type = bt;
  // Reached when all three parts were good; a partly read Version leaves the flag down.
  r.seenVersion = true;
  return 0;
}

int h_instr_name(Reader& r, const std::string&) { return r.text(&r.si->instrName), r.err; }
int h_unit(Reader& r, const std::string&) {
  r.si->unitNumber = int8_t(r.geti(0, 7));
  return r.err;
}
int h_instr_comm(Reader& r, const std::string&) {
  if (r.text(&r.si->instrComm)) r.seenComm = true;
  return r.err;
}

// Takes six blank-separated hexadecimal tokens. Colons cannot join them, since "00:1A" is one
// token and strtol stops at the colon, which is refused as a syntax error.
int h_mac(Reader& r, const std::string&) {
  if (can_create_info(r.si)) return ERR_NO_MEM;
  for (int i = 0; i < 6; ++i) {
    std::string t;
    if (!r.token(t)) return r.err;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 16);
    // The whole token must convert. An empty token is tested separately because strtol stops at
    // its end without having read a digit.
    if (t.empty() || *end) return r.fail(ERR_SB_CALFILE_SYNTAX, "Syntax error."), r.err;
    r.si->can->mac[i] = uint8_t(v & 0xFF);
  }
  // A complete address counts as communication info, just as an InstrComm entry does.
  r.seenComm = true;
  return 0;
}

// Loads the custom camera bytes with preset values for the board type, then lets one optional
// number, 0 or 1, replace a single preset: the field control on boards 3 and 6, the interlace flag
// on boards 1, 7, 8 and 9.
int camera_custom(Reader& r) {
  sysInfo* si = r.si;
  uint8_t* cc = si->cameraCustom;
  switch (si->board_type) {
    case 3: case 6: {
      si->cameraType = 12;
      cc[kCamInterlaceFlag] = 1, cc[1] = 5, cc[kCamFieldCtrl] = 0;
      int c = r.peek_class();
      if (c == kNumberClass) cc[kCamFieldCtrl] = uint8_t(r.geti(0, 1));
      else if (c != kEndClass) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
      if (r.err) return r.err;
      tb_printf("Setting fieldCtrl to %d\n", cc[kCamFieldCtrl]);
      return 0;
    }
    case 1: case 7: {
      si->cameraType = 12;
      cc[kCamInterlaceFlag] = 0;
      const uint8_t bytes[7] = {0, 1, 0, 1, 1, 0, 1};
      // Fills slots 2 to 8, the slots that the Camera Config entry for these boards sets one by
      // one.
      for (int i = 0; i < 7; ++i) cc[2 + i] = bytes[i];
      cc[kCamFieldCtrl] = 1;
      int c = r.peek_class();
      if (c == kNumberClass) cc[kCamInterlaceFlag] = uint8_t(r.geti(0, 1));
      else if (c != kEndClass) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
      if (r.err) return r.err;
      tb_printf("Setting interlaceFlag to %d\n", cc[kCamInterlaceFlag]);
      return 0;
    }
    case 8: case 9: {
      si->cameraType = 12;
      // The interlace flag has no preset here: without a number it keeps the value already in the
      // record.
      cc[kCamFieldCtrl] = 0;
      int c = r.peek_class();
      if (c == kNumberClass) cc[kCamInterlaceFlag] = uint8_t(r.geti(0, 1));
      else if (c != kEndClass) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
      return r.err;
    }
    default:
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token."), r.err;
  }
}

// Reads a list such as "[12,34] [56,78]", which stores the pairs (12,34) and (56,78). A failed
// mark or number leaves err set, and the following punct then answers false, so a pair is stored
// only when it is complete.
int camera_bad(Reader& r) {
  sysInfo* si = r.si;
  while (!r.err) {
    // the end of the file ends the list as the end of a line does
    if (r.peek_class() == kEndClass) break;
    if (!r.punct('[')) break;
    int x = r.geti(0, 700);
    if (!r.punct(',')) break;
    int y = r.geti(0, 484);
    if (!r.punct(']')) break;
    // Tested before the store to stay inside the array. badCount carries over between entries, so
    // several lines add to one list; for a "+" entry it starts behind the pixels already in the
    // record.
    if (r.badCount >= kSysBadPixels)
      return r.fail(ERR_SB_CALFILE_VALUE_RANGE, "Too many camera bad pixels."), r.err;
    si->calBadPixels[r.badCount][0] = int16_t(x);
    si->calBadPixels[r.badCount][1] = int16_t(y);
    ++r.badCount;
    r.seenBadList = true;
  }
  return r.err;
}

int h_camera(Reader& r, const std::string&) {
  sysInfo* si = r.si;
  std::string w = r.subword({"type", "file", "config", "configuration", "dark", "align", "bad",
                             "bpixels", "bpix", "options", "pll", "period", "splitx", "splity",
                             "trans"});
  if (r.err) return r.err;
  if (w == "type") {
    std::string cw = r.keyword();
    if (r.err) return r.err;
    if (cw == "custom") return camera_custom(r);
    int t = syscal_word_value(kSysCalCameraWords, cw.c_str());
    if (t < 0) return r.fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token."), r.err;
    si->cameraType = t;
    return 0;
  }
  if (w == "file") {
    // All names go first, so a shorter line leaves no name from an earlier one.
    for (char*& f : si->cameraFiles) si_free_text(&f);
    if (!r.text(&si->cameraFiles[0])) return r.err;
    for (int i = 1;; ++i) {
      int c = r.peek_class();
      if (c == kEndClass) return 0;
      if (c != kWordClass)
        return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected non-numeric string."), r.err;
      if (i >= kSysCameraFiles)
        return r.fail(ERR_SB_CALFILE_SYNTAX, "Too many camera file names."), r.err;
      std::string t;
      if (!r.token(t)) return r.err;
      // "NULL" as the second name leaves slot 1 empty but keeps the numbering: "a.cfg NULL b.cfg"
      // fills slots 0 and 2.
      if (i == 1 && t == "NULL") continue;
      si->cameraFiles[i] = si_strdup(t.c_str());
      if (!si->cameraFiles[i]) return r.set(ERR_NO_MEM), r.err;
    }
  }
  if (w == "config" || w == "configuration") {
    uint8_t* cc = si->cameraCustom;
    // The number and meaning of the values depend on the board type: two for boards 3 and 6, eight
    // for boards 1 and 7, and a syntax error for the others.
    if (si->board_type == 3 || si->board_type == 6) {
      cc[kCamInterlaceFlag] = uint8_t(r.geti(0, 1));
      cc[1] = uint8_t(r.geti(0, 15));
      return r.err;
    }
    if (si->board_type == 1 || si->board_type == 7) {
      const int hi[8] = {1, 1, 3, 1, 1, 1, 1, 1};
      const int slot[8] = {2, 3, 4, 5, 6, 8, 7, kCamFieldCtrl};  // bytes 3-7, 9, 8, fieldCtrl
      // The slot table crosses the sixth and seventh values: the sixth goes to slot 8 and the
      // seventh to slot 7. The loop ends at the first bad value, with the earlier ones already
      // stored.
      for (int i = 0; i < 8 && !r.err; ++i) cc[slot[i]] = uint8_t(r.geti(0, hi[i]));
      return r.err;
    }
    return r.fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token."), r.err;
  }
  if (w == "dark") return si->cameraDark = int16_t(r.geti(0, 32767)), r.err;
  if (w == "align") {
    int a = r.table_word(kSysCalAlignWords);
    // table_word answers -1 on failure, which would turn into 255 in this field, so the result is
    // stored only after the test.
    if (!r.err) si->cameraAlign = uint8_t(a);
    return r.err;
  }
  if (w == "bad" || w == "bpixels") return camera_bad(r);
  if (w == "bpix") {
    si->badPixelFileFlag = uint8_t(r.geti(0, 1));
    if (r.err) return r.err;
    int c = r.peek_class();
    if (c == kEndClass) return 0;
    if (c != kWordClass)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected non-numeric string."), r.err;
    // The flag follows the name and not the number, so a line with just the 0 or 1 does not clash
    // with a bad pixel list in completeness.
    if (r.text(&si->badPixelFileName)) r.seenBadFile = true;
    return r.err;
  }
  if (w == "options") return si->cameraOptions = r.geti(0, 268435455), r.err;
  if (w == "pll") return si->cameraPll = r.geti(0, 1), r.err;
  // Accepted and ignored; the entry loop skips the rest of the line.
  if (w == "period") return 0;
  if (w == "splitx" || w == "splity") {
    si->splitDir = w == "splitx" ? 1 : 2;
    si->splitFirst = r.geti(1, 2047);
    si->splitSecond = r.geti(0, 10);
    return r.err;
  }
  // trans
  if (si->magCount == 0) {
    // Answers 0 after the message, so the entry itself does not fail and no line number is
    // printed. For a file, syscal_read_record still refuses the result because a message was
    // counted.
    syscal_read_msg("A NomMag or SysMag specification must appear\nbefore a Camera Trans "
                    "specification.");
    return 0;
  }
  int i = r.geti(0, 14);
  int dx = r.geti(-2047, 2047);
  int dy = r.geti(-2047, 2047);
  // Stored after all three reads have succeeded, since a failed index would come back as 0 and
  // overwrite row 0.
  if (!r.err) si->cameraTrans[i][0] = int16_t(dx), si->cameraTrans[i][1] = int16_t(dy);
  return r.err;
}

int h_light(Reader& r, const std::string&) {
  sysInfo* si = r.si;
  int type = r.table_word(kSysCalLightWords);
  if (r.err) return r.err;
  si->lightType = type;
  sysWavelength* wl = si->wavelengths;
  // Puts one default into the first slot and zeroes the wavelengths behind it; the second member
  // of the slots is left alone.
  auto only = [&](double first) {
    wl[0].wavelength = first;
    for (int i = 1; i < kSysWavelengths; ++i) wl[i].wavelength = 0;
  };
  // Defaults are laid down before the values are read, and a value then replaces its slot. System
  // 21 goes before the board type, and board 8 keeps what the record holds. Both fields come from
  // earlier entries, so the system and Version lines must precede Light.
  if (si->system_type == 21) only(0.655e-6);
  else if (si->board_type == 5) only(12.75e-6);
  else if (si->board_type == 7) only(9e-6);
  else if (si->board_type != 8)
    for (sysWavelength& e : si->wavelengths) e = {0.6328e-6, 0};
  for (int i = 0; i < kSysWavelengths; ++i) {
    int c = r.peek_class();
    if (c == kEndClass) {
      // Light type 1 may stand without a wavelength; for the other types an empty list is an
      // error.
      if (i == 0 && type != 1)
        r.fail(ERR_SB_CALFILE_SYNTAX, "At least one wavelength value required.");
      return r.err;
    }
    double w = 0, b = 0;
    if (c == kNumberClass) {
      w = r.getrc(0.1, 15);
    } else if (c == kOpenClass) {
      r.punct('[');
      w = r.getrc(0.1, 15);
      if (!r.punct(',')) return r.err;
      b = r.getrc(0, 1);
      if (!r.punct(']')) return r.err;
    } else {
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Syntax error."), r.err;
    }
    if (r.err) return r.err;
    // The numbers are scaled by 1e-6 for storage: "0.6328" becomes 6.328e-7 with 0 beside it, and
    // "[0.6328,0.001]" becomes 6.328e-7 and 1e-9.
    wl[i] = {w * 1e-6, b * 1e-6};
    ++r.wavelengths;
  }
  return 0;
}

// Reads two numbers after the first pair when the line goes on: 0 absent, 1 read, -1 error.
int optional_pair(Reader& r, int lo, int hi, int* a, int* b) {
  int c = r.peek_class();
  if (c == kEndClass) return 0;
  // Once the line goes on, both numbers are required; the failure of either gives -1.
  if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), -1;
  *a = r.geti(lo, hi);
  *b = r.geti(lo, hi);
  return r.err ? -1 : 1;
}

// The second word chooses the item. Some items take one value for both sets, as freq does, others
// a value or pair for the first set and an optional one for the second.
int h_llc(Reader& r, const std::string&) {
  sysInfo* si = r.si;
  std::string w = r.subword({"range", "target", "options", "config", "configuration", "freq",
                             "alignmodepct", "avgcurlimit", "fwdvoltage", "instr"});
  if (r.err) return r.err;
  sysLlcSet* l = si->llc;
  if (w == "range") {
    l[0].rangeLow = uint16_t(r.geti(0, 65535));
    l[0].rangeHigh = uint16_t(r.geti(0, 65535));
    if (r.err) return r.err;
    // Records how many pairs were given, so that range_defaults fills in just the missing set. A
    // later range line starts the count again at 1.
    r.llcRanges = 1;
    int a = 0, b = 0;
    if (optional_pair(r, 0, 4096, &a, &b) == 1) {
      l[1].rangeLow = uint16_t(a), l[1].rangeHigh = uint16_t(b);
      r.llcRanges = 2;
    }
    return r.err;
  }
  if (w == "target") {
    l[0].target = int16_t(r.geti(64, 255));
    if (!r.err) r.seenTarget = true;
    return r.err;
  }
  if (w == "options") return si->llcOptions = r.geti(0, 268435455), r.err;
  if (w == "config" || w == "configuration") {
    // The lowest bit is forced on: 6 is stored as 7 and 7 stays 7.
    l[0].config = uint8_t(r.geti(0, 255) | 1);
    if (r.err) return r.err;
    int c = r.peek_class();
    if (c == kEndClass) return 0;
    if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
    l[1].config = uint8_t(r.geti(0, 255) | 1);
    return r.err;
  }
  if (w == "freq") {
    l[0].freq = l[1].freq = r.geti(0, 1000000);
    return r.err;
  }
  if (w == "alignmodepct") {
    l[0].alignModePct = l[1].alignModePct = float(r.getrc(0, 100));
    return r.err;
  }
  if (w == "avgcurlimit" || w == "fwdvoltage") {
    bool cur = w == "avgcurlimit";
    int hi = cur ? 1000 : 10000;
    // The pair is stored after both reads have succeeded; the optional second pair reuses a and b
    // for the second set.
    int a = r.geti(0, hi), b = r.geti(0, hi);
    if (r.err) return r.err;
    (cur ? l[0].curLimitA : l[0].fwdVoltageA) = uint16_t(a);
    (cur ? l[0].curLimitB : l[0].fwdVoltageB) = uint16_t(b);
    if (optional_pair(r, 0, hi, &a, &b) == 1) {
      (cur ? l[1].curLimitA : l[1].fwdVoltageA) = uint16_t(a);
      (cur ? l[1].curLimitB : l[1].fwdVoltageB) = uint16_t(b);
    }
    return r.err;
  }
  // instr
  std::string iw = r.keyword();
  if (r.err) return r.err;
  int t = syscal_word_value(kSysCalLlcInstrWords, iw.c_str());
  if (t < 0) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
  si->llcInstrType = t;
  // Instrument types 0 to 2 need a port text behind the word; the higher ones end there.
  if (t <= 2) r.text(&si->llcInstrPort);
  return r.err;
}

int h_adc(Reader& r, const std::string&) {
  // The word itself is not needed, as there is one choice; a wrong or missing word shows through
  // err.
  r.subword({"clock"});
  if (!r.err) r.si->adcClock = int16_t(r.geti(0, 511));
  return r.err;
}

int h_ramp(Reader& r, const std::string&) {
  r.subword({"config", "configuration"});
  if (!r.err) r.text(&r.si->rampConfigFile);
  return r.err;
}

// Serves NomMag and SysMag. The chosen list is cleared first, so a shorter list leaves no old
// values behind the new ones.
int h_mags(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  double* list = w == "nommag" ? si->nomMags : si->sysMags;
  for (int i = 0; i < kSysMags; ++i) list[i] = 0;
  if (r.peek_class() != kNumberClass)
    return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  int count = 0;
  for (;;) {
    int c = r.peek_class();
    if (c == kEndClass) break;
    if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
    if (count == kSysMags)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Too many NomMag or SysMag values."), r.err;
    list[count++] = r.getrc(0, 100);
    if (r.err) return r.err;
  }
  // Both lists must have the same length, and 0 means that neither has been read. Three NomMag
  // values followed by two SysMag values fail here, and so does a repeated NomMag line with
  // another count.
  if (si->magCount != 0 && si->magCount != count)
    return r.fail(ERR_SB_CALFILE_INCONSISTENT,
                  "The number of NomMag values and\nthe number of SysMag values are mismatched."),
           r.err;
  // A nonzero count is also what Camera Trans and several FTP entries wait for, so a magnification
  // list must come before them.
  si->magCount = count;
  return 0;
}

int h_scancal(Reader& r, const std::string&) {
  r.si->scanCal[0] = r.getrc(0.85, 1.15);
  if (r.err) return r.err;
  int c = r.peek_class();
  if (c == kEndClass) return 0;
  if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  r.si->scanCal[1] = r.getrc(0.85, 1.15);
  return r.err;
}

int h_invert(Reader& r, const std::string&) {
  r.si->invertData = uint8_t(r.geti(0, 255));
  if (!r.err) r.seenInvert = true;
  return r.err;
}

int h_flag(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  if (w == "nointensavg") si->noIntensAvg = 1;
  else if (w == "touchscreen") si->touchScreen = 1;
  else if (w == "ignorepzt") si->usePzt = 0;
  else if (w == "ignorelaps") si->useLaps = 0;
  else if (w == "ignorewand") si->useWand = 0;
  else if (w == "ignorezoom") si->useZoom = 0;
  else if (w == "ignoredualbrushmotor") si->useDualBrushMotor = 0;
  else if (w == "ignorefocusndw") si->useFocusNdw = 0;
  else if (w == "ringspot") {
    // The word takes effect on board 3, or on board 8 with system 23, 30 or 33, and is passed over
    // silently elsewhere. It relies on the system and Version entries having been read.
    int b = si->board_type, s = si->system_type;
    if (b == 3 || (b == 8 && (s == 23 || s == 30 || s == 33))) si->ringSpot = 1;
  }
  return 0;
}

int h_sdccal(Reader& r, const std::string&) {
  int i = r.geti(0, 14);
  if (r.err) return r.err;
  sysSdcCal& e = r.si->sdcCal[i];
  // Up to eight values follow the index, and the line may stop after any of them, leaving the rest
  // unchanged. The first four go to f[2] to f[5], the next two to f[0] and f[1], then come b and
  // a.
  const int slot[6] = {2, 3, 4, 5, 0, 1};  // F3-F6, then F1, F2
  for (int k = 0; k < 8; ++k) {
    int c = r.peek_class();
    if (c == kEndClass) return 0;
    if (c != kNumberClass) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
    if (k < 6) {
      // The limits keep the value within what a float can hold, so the narrowing cannot overflow.
      e.f[slot[k]] = float(r.getrc(-3.4028235e38, 3.4028235e38));
    } else {
      double v = r.getrc(0, 3.4028235e38);
      (k == 6 ? e.b : e.a) = v;
    }
    if (r.err) return r.err;
  }
  return 0;
}

// Shared by PifocType, PztId and Pifoc. The type entry just sets the type and does not count as
// PIFOC info for completeness; the other two do once the id is read.
int h_pifoc(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  if (si_pifoc_create(si)) return r.set(ERR_NO_MEM), ERR_NO_MEM;
  sysPifoc* pf = si->pifoc;
  if (w == "pifoctype") return pf->type = r.geti(0, 2), r.err;
  pf->id = r.geti(0, w == "pztid" ? 99999 : 999999);
  if (r.err) return r.err;
  // The defaults go in after a good id and before the optional numbers, so a new entry discards
  // the scale and beta of an earlier one.
  pf->scale = 0.928655;
  pf->beta = 0.0144;
  r.seenPifoc = true;
  if (w == "pztid") return 0;
  int c = r.peek_class();
  if (c == kEndClass) return 0;
  if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  pf->scale = r.getrc(0.5, 2);
  pf->beta = r.getrc(0, 0.1);
  if (r.err) return r.err;
  // getrc has already limited beta to 0 to 0.1; this cuts out the gap above zero. 0 and 0.005
  // pass, 0.003 is refused. The message is printed here, so set is used and not fail.
  if (pf->beta != 0 && pf->beta < 0.005) {
    syscal_read_msg("Beta = %g is non-zero and is not in range [%g,%g]", pf->beta, 0.005, 0.1);
    r.set(ERR_SB_CALFILE_VALUE_RANGE);
  }
  return r.err;
}

int h_pifoc_polarity(Reader& r, const std::string&) {
  return r.si->pifocPolarity = r.geti(-1, 1), r.err;
}
int h_pztpwr(Reader& r, const std::string&) { return r.si->pztPower = r.geti(-1, 1000), r.err; }

// ---- stage, gauge, wave monitor and peripherals ----

int h_motion(Reader& r, const std::string&) {
  if (r.text(&r.si->motionConfig)) r.text(&r.si->motionDevice);
  return r.err;
}

int h_posinstr(Reader& r, const std::string&) {
  sysInfo* si = r.si;
  int t = r.table_word(kSysCalPosInstrWords);
  if (r.err) return r.err;
  si->posInstrType = t;
  if (!r.text(&si->posInstrNames[0])) return r.err;
  // With one name on the line the second is released, so none remains from an earlier entry.
  if (r.peek_class() == kEndClass) return si_free_text(&si->posInstrNames[1]), 0;
  r.text(&si->posInstrNames[1]);
  return r.err;
}

int h_tempsensor(Reader& r, const std::string&) {
  std::string w = r.keyword();
  if (r.err) return r.err;
  if (w != "euro2216e") return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
  r.si->tempSensorType = 1;
  r.text(&r.si->tempSensorPort);
  return r.err;
}

int h_pendant(Reader& r, const std::string&) { return r.text(&r.si->pendantMenuFile), r.err; }

// Turns the last letter of a word such as axiscomp_x into its position in kSysAxisLetters. The
// letter must occur there, otherwise strchr answers null; a new axis word in kEntries has to
// respect that.
int axis_of(const std::string& w) {
  return int(std::strchr(kSysAxisLetters, std::toupper(w.back())) - kSysAxisLetters);
}

int h_axiscomp(Reader& r, const std::string& w) {
  return r.text(&r.si->axisCompFiles[axis_of(w)]), r.err;
}

// Reads six integers and four reals for one axis. A leading "fast" or "slow" limits them to that
// half; without the word both halves get the same values. Each value is stored as soon as it is
// read, so an error midway keeps the earlier ones.
int h_pidvals(Reader& r, const std::string& w) {
  int axis = axis_of(w);
  if (si_pid_create(r.si, axis)) return r.set(ERR_NO_MEM), r.err;
  sysPid* pid = r.si->pid[axis];
  bool fast = true, slow = true;
  if (r.peek_class() == kWordClass) {
    std::string t;
    r.token(t);
    for (char& ch : t) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (t == "fast") slow = false;
    else if (t == "slow") fast = false;
    else return r.fail(ERR_SB_CALFILE_SYNTAX, "Unrecognized string."), r.err;
  }
  // Takes a pointer to member, so one call writes the same field in whichever halves were chosen.
  auto both = [&](auto member, auto value) {
    if (fast) pid->fast.*member = value;
    if (slow) pid->slow.*member = value;
  };
  const int kBig = 8388607;
  // p1 and p2 may be negative, from -8388608 to 8388607; p3, p4 and p6 start at 0.
  int v = r.geti(-kBig - 1, kBig);
  if (r.err) return r.err;
  both(&sysPidHalf::p1, v);
  v = r.geti(-kBig - 1, kBig);
  if (r.err) return r.err;
  both(&sysPidHalf::p2, v);
  v = r.geti(0, kBig);
  if (r.err) return r.err;
  both(&sysPidHalf::p3, v);
  v = r.geti(0, kBig);
  if (r.err) return r.err;
  both(&sysPidHalf::p4, v);
  v = r.geti(0, 1);
  if (r.err) return r.err;
  both(&sysPidHalf::p5, int8_t(v));
  v = r.geti(0, kBig);
  if (r.err) return r.err;
  both(&sysPidHalf::p6, v);
  for (int k = 0; k < 4; ++k) {
    float f = float(r.getrc(-2, 2));
    if (r.err) return r.err;
    if (fast) pid->fast.r[k] = f;
    if (slow) pid->slow.r[k] = f;
  }
  return 0;
}

int h_turret(Reader& r, const std::string&) {
  r.si->turret = r.geti(0, 255);
  if (r.err) return r.err;
  int c = r.peek_class();
  if (c == kEndClass) return 0;
  if (c != kNumberClass) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
  r.si->turret2 = r.geti(0, 255);
  return r.err;
}

int h_zoom(Reader& r, const std::string&) { return r.si->zoom = r.geti(0, 255), r.err; }

// One value for each word, with its own range. The disc fraction uses getr with an open lower
// limit, so 0 is refused while 2 is accepted.
int h_stage_real(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  if (w == "diffdiskrate") si->diffDiskRate = float(r.getrc(10, 80));
  else if (w == "diffdiskfraction") si->diffDiskFraction = float(r.getr(0, 2, false, true));
  else if (w == "xaxisbacklash") si->xAxisBacklash = float(r.getrc(0, 1000));
  else if (w == "yaxisbacklash") si->yAxisBacklash = float(r.getrc(0, 1000));
  else if (w == "zaxiscal") si->zAxisCal = float(r.getrc(0.85, 1.15));
  else if (w == "zaxisbacklash") si->zAxisBacklash = float(r.getrc(0, 100));
  else if (w == "zencoder") si->zEncoder = uint8_t(r.geti(0, 1));
  else if (w == "zcanclosedloop") si->zCanClosedLoop = uint8_t(r.geti(0, 1));
  else if (w == "radcrvfoccal") si->radCrvFocCal = float(r.getrc(-100, 100));
  else if (w == "radcrvpwrcal") si->radCrvPwrCal = float(r.getrc(-100, 100));
  else if (w == "ftpsiinvertdata") si->ftpsiInvertData = uint8_t(r.geti(0, 255));
  return r.err;
}

// A period of up to four parts ("d:h:m:s", or "h:m:s" for the sleep timeout); each total that
// passes the limit is stored at once. Answers the number of parts read.
int period(Reader& r, const int* unit, int parts, double limit, int32_t* store32,
           uint16_t* store16) {
  double total = 0;
  for (int k = 0; k < parts; ++k) {
    // The first part counts in the largest unit: with days first, "1:12:30" gives 86400 + 43200 +
    // 1800 = 131400 seconds, and a single "0.5" gives 43200. A part may have a fraction and lies
    // between 0 and 100.
    total += r.getrc(0, 100) * unit[k];
    if (r.err) return k;
    // The test comes before the store, so the field keeps the last total that fitted. A sleep time
    // of "5:48" first stores 18000, then fails because 20880 is above 20864.
    if (total > limit) return r.fail(ERR_SB_CALFILE_VALUE_RANGE, "Value out-of-range."), k;
    if (store32) *store32 = int32_t(total);
    if (store16) *store16 = uint16_t(total);
    if (k + 1 == parts) return parts;
    int c = r.peek_class();
    if (c == kEndClass) return k + 1;
    if (c != kColonClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Syntax error."), k + 1;
    r.punct(':');
  }
  return parts;
}

// Like the Camera Trans case, this answers 0: the message alone makes a file invalid, and reading
// goes on.
int mag_order(const char* what) {
  syscal_read_msg("A NomMag or SysMag specification must appear\nbefore %s specification.", what);
  return 0;
}

int h_ftp(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  if (ftp_create_info(si)) return r.set(ERR_NO_MEM), ERR_NO_MEM;
  ftpInfo* f = si->ftp;
  static const int kDhms[4] = {86400, 3600, 60, 1};
  if (w == "ftpmaterials") {
    std::string t;
    // The copy is cut to the size of the array and terminated by snprintf.
    if (r.token(t)) std::snprintf(f->materialsFile, sizeof f->materialsFile, "%s", t.c_str());
    return r.err;
  }
  if (w == "ftplog") {
    std::string t;
    if (!r.token(t)) return r.err;
    std::snprintf(f->logFile, sizeof f->logFile, "%s", t.c_str());
    // Both limits are optional and taken in order, so the second cannot be given without the
    // first.
    for (int32_t* lim : {&f->logLimit1, &f->logLimit2}) {
      int c = r.peek_class();
      if (c == kEndClass) return 0;
      if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
      *lim = int32_t(r.getrc(0, 2147483647.0));
      if (r.err) return r.err;
    }
    return 0;
  }
  if (w == "ftpsys") {
    const double lo[4] = {0, 0, -1, 0}, hi[4] = {1, 1, 1, 10};
    for (int k = 0; k < 4 && !r.err; ++k) f->sys[k] = r.getrc(lo[k], hi[k]);
    return r.err;
  }
  if (w == "ftpdmiscale") return f->dmiScale = r.getrc(1.5, 2.5), r.err;
  if (w == "ftpimagerot") return f->imageRot = r.getrc(0, 1), r.err;
  if (w == "ftpzeroptpos") {
    f->zeroPtPos[0] = r.getrc(-10, 10);
    if (r.err) return r.err;
    int c = r.peek_class();
    if (c == kEndClass) return 0;
    if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
    f->zeroPtPos[1] = r.getrc(-10, 10);
    return r.err;
  }
  if (w == "ftpdisper" || w == "ftpavgk0" || w == "ftpavg_k0") {
    if (si->magCount == 0) return mag_order("an FTPDisper or FTPAvg_K0");
    bool disper = w == "ftpdisper";
    int i = r.geti(0, 14);
    if (r.err) return r.err;
    // The two entries share one layout: a row number, then at least 2 and at most kFtpRowValues
    // numbers. They go straight into the row, so a line refused for having too few has already
    // changed its first value.
    double* row = disper ? f->disper[i] : f->avgK0[i];
    double lo = disper ? -6.283185307179586 : 0, hi = disper ? 6.283185307179586 : 100;
    if (r.peek_class() != kNumberClass)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
    int count = 0;
    while (r.peek_class() == kNumberClass) {
      if (count == kFtpRowValues)
        return r.fail(ERR_SB_CALFILE_SYNTAX, "Too many FTPDisper or FTPAvg_K0 values."), r.err;
      row[count++] = r.getrc(lo, hi);
      if (r.err) return r.err;
    }
    if (count < 2)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Not enough FTPDisper or FTPAvg_K0 values."), r.err;
    return 0;
  }
  if (w == "ftpdmicenter" || w == "ftptiltcenter") {
    // The coordinates are stored after the index and both numbers are known to be good, so a
    // failed index cannot disturb row 0.
    bool dmi = w == "ftpdmicenter";
    if (si->magCount == 0) return mag_order(dmi ? "an FTPDmiCenter" : "an FTPTiltCenter");
    int i = r.geti(0, 14);
    double x = r.getrc(-100, 100), y = r.getrc(-100, 100);
    if (r.err) return r.err;
    float* c = dmi ? f->dmiCenter[i] : f->tiltCenter[i];
    c[0] = float(x), c[1] = float(y);
    return 0;
  }
  if (w == "ftpzerogageper" || w == "ftpsysinitper") {
    period(r, kDhms, 4, 8640000, &f->zeroGagePeriod, nullptr);
    return r.err;
  }
  // ftptemperature
  int parts = period(r, kDhms, 4, 8640000, &f->tempPeriod, nullptr);
  // The threshold is read only behind a full four-part period: "0:0:5:0 0.5" sets 300 seconds and
  // 0.5. A shorter period leaves the threshold unchanged.
  if (!r.err && parts == 4) f->tempThreshold = r.getrc(0, 5);
  return r.err;
}

int h_wm(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  const double kMax = 2147483647.0;
  if (w == "wmcomm") {
    if (r.text(&si->wmComm)) r.seenWmComm = true;
    return r.err;
  }
  if (w == "wmsysgain") {
    si->wmSysGain = float(r.getrc(0, kMax));
    if (!r.err) r.seenWmGain = true;
    return r.err;
  }
  if (w == "wmmonopd") {
    si->wmMonOpd = r.getrc(0, kMax);
    if (!r.err) r.seenWmOpd = true;
    return r.err;
  }
  if (w == "wmtunerange" || w == "wmtunerate") {
    double* pair = w == "wmtunerange" ? si->wmTuneRange : si->wmTuneRate;
    // Both values of the pair are multiplied by 1e9 before they are stored, and both are required.
    pair[0] = r.getrc(0, kMax) * 1e9;
    if (r.err) return r.err;
    if (r.peek_class() != kNumberClass)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
    pair[1] = r.getrc(0, kMax) * 1e9;
    return r.err;
  }
  // wmmaxbuckets: the memory limit is given in megabytes; more than fits in 32 bits is refused.
  si->wmMaxBuckets = r.geti(0, 2147483647);
  if (r.err) return r.err;
  if (r.peek_class() != kNumberClass)
    return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  // 2047 is the largest count that fits: 2047 * 1048576 = 2146435072, while 2048 would give
  // 2147483648, one more than an int can hold.
  int mb = r.geti(0, 2047);
  if (!r.err) si->wmMaxMemory = mb * 1048576;
  return r.err;
}

int h_abswavemeter(Reader& r, const std::string&) {
  r.si->absWaveMeterMode = r.geti(0, 1);
  if (!r.err) r.text(&r.si->absWaveMeterPort);
  return r.err;
}

// A decimal token converted whole; a token that is no number is refused.
bool decimal_token(Reader& r, int* out) {
  std::string t;
  if (!r.token(t)) return false;
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, 10);
  if (t.empty() || *end || v < INT32_MIN || v > INT32_MAX)
    return r.fail(ERR_SB_CALFILE_SYNTAX, "Syntax error."), false;
  *out = int(v);
  return true;
}

// Needs board, primary and secondary numbers. The secondary is either 0 or 96 to 126, a range with
// a gap that geti cannot express, hence the separate token and message.
int h_dynwavegen(Reader& r, const std::string&) {
  sysInfo* si = r.si;
  if (gpib_create_dev(si)) return r.set(ERR_NO_MEM), ERR_NO_MEM;
  int board = 0, secondary = 0;
  if (decimal_token(r, &board)) {
    si->gpibDev->board = board;
    si->gpibDev->primary = r.geti(0, 30);
    if (!r.err && decimal_token(r, &secondary)) {
      if (secondary != 0 && (secondary < 96 || secondary > 126)) {
        syscal_read_msg("%d out of range [%d,%d] and 0", secondary, 96, 126);
        r.set(ERR_SB_CALFILE_VALUE_RANGE);
      } else {
        si->gpibDev->secondary = secondary;
      }
    }
  }
  // A device that was only partly read is dropped, so the record does not keep a mixture of good
  // and missing numbers.
  if (r.err) gpib_free_dev(si);
  return r.err;
}

int h_enczoom(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  if (rqi_enc_zoom_create(si)) return r.set(ERR_NO_MEM), ERR_NO_MEM;
  sysEncZoom* z = si->encZoom;
  if (w == "rqienczoomconfig") return z->config = r.geti(0, 255), r.err;
  if (w == "rqienczoombacklash") return z->backlash = r.geti(-1000, 1000), r.err;
  if (w == "rqienczoomproglim" || w == "rqienczoomwandlim") {
    bool prog = w == "rqienczoomproglim";
    int a = r.geti(0, 60000), b = r.geti(0, 60000);
    if (r.err) return r.err;
    (prog ? z->progLimLow : z->wandLimLow) = a;
    (prog ? z->progLimHigh : z->wandLimHigh) = b;
    return 0;
  }
  if (w == "rqienczoomcalfile") return r.text(&z->calFile), r.err;
  // rqienczoomstdmags
  z->stdMagCount = 0;
  if (r.peek_class() != kNumberClass)
    return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  int count = 0;
  while (r.peek_class() == kNumberClass) {
    if (count == kSysMags)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Too many RqiEncZoomStdMag values."), r.err;
    z->stdMags[count++] = r.getrc(0, 100);
    if (r.err) return r.err;
  }
  z->stdMagCount = count;
  return 0;
}

int h_radius_scale(Reader& r, const std::string& w) {
  bool enc = w == "encodedradiusscale";
  sysRadiusScale& s = enc ? r.si->encodedRadiusScale : r.si->intfRadiusScale;
  // Marked present before the numbers are checked, so the mark stays even if one of them fails.
  s.present = 1;
  s.enabled = uint8_t(r.geti(0, 1));
  s.factor1 = r.getrc(0, 1);
  s.factor2 = r.getrc(0, 1);
  s.count = r.geti(0, 20);
  s.factor3 = 0;
  if (r.err) return r.err;
  // The last factor is optional for the encoded scale, which then keeps the 0 set above, and
  // required for the other one.
  if (enc) {
    int c = r.peek_class();
    if (c == kEndClass) return 0;
    if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  }
  s.factor3 = r.getrc(0, 1);
  return r.err;
}

int h_sleep(Reader& r, const std::string&) {
  static const int kHms[3] = {3600, 60, 1};
  period(r, kHms, 3, 20864, nullptr, &r.si->sleepTimeout);
  return r.err;
}

// The remote-control text: kept for the process, nothing in the record uses it.
char* g_remote = nullptr;
int h_remote(Reader& r, const std::string&) { return r.text(&g_remote), r.err; }

// Ties an entry word to its handler. The handler receives the word again, because several words
// share one and branch on it.
struct Entry {
  const char* word;
  Handler handler;
};

// Words must be in lower case, the form keyword returns, and must also be known to
// syscal_is_keyword, or they are refused before this table is searched.
const Entry kEntries[] = {
    {"abswavemeter", h_abswavemeter}, {"adc", h_adc},
    {"axiscomp_a", h_axiscomp},       {"axiscomp_b", h_axiscomp},
    {"axiscomp_p", h_axiscomp},       {"axiscomp_r", h_axiscomp},
    {"axiscomp_t", h_axiscomp},       {"axiscomp_x", h_axiscomp},
    {"axiscomp_y", h_axiscomp},       {"axiscomp_z", h_axiscomp},
    {"camera", h_camera},             {"diffdiskfraction", h_stage_real},
    {"diffdiskrate", h_stage_real},   {"dynwavegen", h_dynwavegen},
    {"encodedradiusscale", h_radius_scale}, {"ftpavg_k0", h_ftp},
    {"ftpavgk0", h_ftp},              {"ftpdisper", h_ftp},
    {"ftpdmicenter", h_ftp},          {"ftpdmiscale", h_ftp},
    {"ftpimagerot", h_ftp},           {"ftplog", h_ftp},
    {"ftpmaterials", h_ftp},          {"ftpsiinvertdata", h_stage_real},
    {"ftpsys", h_ftp},                {"ftpsysinitper", h_ftp},
    {"ftptemperature", h_ftp},        {"ftptiltcenter", h_ftp},
    {"ftpzerogageper", h_ftp},        {"ftpzeroptpos", h_ftp},
    {"ignoredualbrushmotor", h_flag}, {"ignorefocusndw", h_flag},
    {"ignorelaps", h_flag},           {"ignorepzt", h_flag},
    {"ignorewand", h_flag},           {"ignorezoom", h_flag},
    {"instrcomm", h_instr_comm},      {"instrname", h_instr_name},
    {"intfradiusscale", h_radius_scale}, {"invertdata", h_invert},
    {"light", h_light},               {"llc", h_llc},
    {"macaddress", h_mac},            {"motionctrl", h_motion},
    {"nointensavg", h_flag},          {"nommag", h_mags},
    {"pendentmenu", h_pendant},       {"pidvals_a", h_pidvals},
    {"pidvals_b", h_pidvals},         {"pidvals_p", h_pidvals},
    {"pidvals_r", h_pidvals},         {"pidvals_t", h_pidvals},
    {"pidvals_x", h_pidvals},         {"pidvals_y", h_pidvals},
    {"pidvals_z", h_pidvals},         {"pifoc", h_pifoc},
    {"pifocpolarity", h_pifoc_polarity}, {"pifoctype", h_pifoc},
    {"posinstr", h_posinstr},         {"pztid", h_pifoc},
    {"pztpwr", h_pztpwr},             {"radcrvfoccal", h_stage_real},
    {"radcrvpwrcal", h_stage_real},   {"ramp", h_ramp},
    {"remote", h_remote},             {"ringspot", h_flag},
    {"rqienczoombacklash", h_enczoom}, {"rqienczoomcalfile", h_enczoom},
    {"rqienczoomconfig", h_enczoom},  {"rqienczoomproglim", h_enczoom},
    {"rqienczoomstdmags", h_enczoom}, {"rqienczoomwandlim", h_enczoom},
    {"scancal", h_scancal},           {"sdccal", h_sdccal},
    {"sleeptimeout", h_sleep},        {"sysmag", h_mags},
    {"tempsensor", h_tempsensor},     {"touchscreen", h_flag},
    {"turret", h_turret},             {"unit", h_unit},
    {"version", h_version},           {"wmcomm", h_wm},
    {"wmmaxbuckets", h_wm},           {"wmmonopd", h_wm},
    {"wmsysgain", h_wm},              {"wmtunerange", h_wm},
    {"wmtunerate", h_wm},             {"xaxisbacklash", h_stage_real},
    {"yaxisbacklash", h_stage_real},  {"zaxisbacklash", h_stage_real},
    {"zaxiscal", h_stage_real},       {"zcanclosedloop", h_stage_real},
    {"zencoder", h_stage_real},       {"zoom", h_zoom},
};

Handler entry_handler(const std::string& w) {
  for (const Entry& e : kEntries)
    if (w == e.word) return e.handler;
  // System names are not in the table; a word with a positive system value goes to h_system. A
  // null answer means a known keyword that cannot start an entry.
  if (syscal_word_value(kSysCalSystemWords, w.c_str()) > 0) return h_system;
  return nullptr;
}

bool in(int v, std::initializer_list<int> set) {
  for (int s : set)
    if (v == s) return true;
  return false;
}

// Runs on a file that was read without a message and stops at the first gap. What is required
// depends on the system and board types, so the checks for those two come first.
int completeness(Reader& r) {
  sysInfo* si = r.si;
  int st = si->system_type, bt = si->board_type;
  auto missing = [](const char* m) { return syscal_read_msg("%s", m), ERR_SB_CALFILE_INCOMPLETE; };
  if (st == 0) return missing("Missing system type info.");
  if (!r.seenVersion) return missing("Missing frame grabber and instrument board Version info.");
  if (bt != 0 && bt != 5 && bt != 9 && !r.seenComm) return missing("Missing InstrComm info.");
  if (in(st, {14, 16, 17}) && !r.seenInvert) return missing("Missing InvertData info.");
  if (bt == 8 && !r.seenComm) return missing("Missing MAC Address for CAN bus.");
  // A note in the log and nothing more: the file is still accepted. The system gain check below
  // behaves the same way.
  if (st == 16 && !si->motionConfig) tb_printf("Missing MotionCtrl info.\n");
  if (st == 19 || st == 30) {
    if (!r.seenWmComm)
      return tb_printf("Calibration file missing wave monitor comm info\n"),
             ERR_SB_CALFILE_INCOMPLETE;
    if (!r.seenWmOpd)
      return tb_printf("Calibration file missing wave monitor OPD info\n"),
             ERR_SB_CALFILE_INCOMPLETE;
  }
  if (in(st, {27, 32, 33}) && !r.seenWmGain) tb_printf("Calibration file missing system gain.\n");
  // The two sources of bad pixels exclude each other. This is a contradiction and not a gap, so it
  // has its own error code.
  if (r.seenBadList && r.seenBadFile)
    return syscal_read_msg("Bad Camera pixels specified twice using: camera bad or bpixels and "
                           "camera bpix"),
           ERR_SB_CALFILE_INVALID;
  if (!r.seenTarget && (bt == 3 || in(st, {23, 25, 26, 30, 33})))
    return missing("Missing LLCTarget info.");
  if (si->frameGrabberType != 0 && si->cameraType == 0) return missing("Missing Camera Type info.");
  // Defaults put in by h_light do not count here; for boards 1 and 5 at least one value must be
  // written in the file.
  if ((bt == 1 || bt == 5) && r.wavelengths == 0) return missing("Missing Light info.");
  if (in(st, {5, 7, 11, 13, 16, 20, 22, 28, 31, 34}) && !r.seenPifoc)
    return missing("Missing PIFOC info.");
  return 0;
}

// Fills in LLC ranges that the file did not give. On board 1 with a single pair, the first set
// keeps the file's numbers and the second becomes 0 to 100.
void range_defaults(Reader& r) {
  sysInfo* si = r.si;
  sysLlcSet* l = si->llc;
  auto set = [](sysLlcSet& s, int lo, int hi) { s.rangeLow = uint16_t(lo), s.rangeHigh = uint16_t(hi); };
  int n = r.llcRanges;
  switch (si->board_type) {
    case 3: case 6:
      if (n == 0) set(l[0], 10, 159);
      break;
    case 5: case 9:
      // For system 21, and for board 9, the first range is set whatever the file says; just the
      // last of these three cases respects a given range.
      if (si->system_type == 21) set(l[0], 2, si->cameraType == 18 ? 800 : 532);
      else if (si->board_type == 9) set(l[0], 10, 159);
      else if (n == 0) set(l[0], 0, 4095);
      break;
    case 7:
      if (n == 0) set(l[0], 0, 3685);
      break;
    case 1:
      if (n == 0) set(l[0], 0, 4095);
      if (n < 2) set(l[1], 0, 100);
      break;
    case 8:
      if (n == 0) set(l[0], 0, 65535);
      if (n < 2) set(l[1], 0, 65535);
      break;
    default:
      break;
  }
}

// Turns off motor settings that the board cannot have. It runs after the message count has been
// checked, so its messages inform the user without the file being refused.
void motor_plausibility(sysInfo* si) {
  if (si->board_type != 8 && si->zoom == 2) {
    syscal_read_msg("This instrument cannot have a motorized zoom.");
    si->zoom = 0;
  }
  if (si->board_type == 8 && (si->system_type == 22 || si->system_type == 31) &&
      !si_has_dual_brush_motor(si)) {
    if (si->turret != 0) {
      syscal_read_msg("This instrument cannot have a motorized turret, no dual brush motor board.");
      si->turret = 0;
      si->turret2 = 1;
    }
    if (si->zoom != 0) {
      syscal_read_msg("This instrument cannot have a motorized zoom, no dual brush motor board.");
      si->zoom = 0;
    }
  }
}

// The file's bytes, CR LF line ends read as LF as a text-mode read gives them.
int load_file(const char* path, std::string& out) {
  WholeFile read = u_read_whole_file(path, kSysCalMaxFileBytes, &out);
  switch (read.status) {
    case WholeFile::kRead:
      break;
    case WholeFile::kCannotOpen:
      return syscal_read_msg("Cannot open file for reading."), ERR_CANT_READ_FILE;
    case WholeFile::kTooLarge:
      return syscal_read_msg("File too large."), ERR_CANT_READ_FILE;
    case WholeFile::kNotRegular:
      if (std::strcmp(read.kind, "a device") == 0) tb_printf("sb_readCal attempt from terminal device\n");
      [[fallthrough]];
    case WholeFile::kFailed:
      return syscal_read_msg("Cannot read the file: %s.", read.why().c_str()), ERR_CANT_READ_FILE;
  }
  // A carriage return without a line feed behind it stays in the text; peek_class takes it as the
  // end of the line, and token drops it from an unquoted word.
  std::string norm;
  norm.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i)
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) norm += out[i];
  out.swap(norm);
  return 0;
}

void skip_line(Reader& r) {
  while (r.pos < r.n && r.p[r.pos] != '\n') ++r.pos;
  // Steps over the line end itself, so the next keyword starts on the following line.
  if (r.pos < r.n) ++r.pos;
}

}  // namespace

// The entry loop: an unrecognised word stops the reading at once, end of file inside an entry
// ends it with ERR_EOF, any other failing entry is followed by its line number and the next
// line is read, until the message limit.
static int read_stream(Reader& r) {
  int result = 0;
  for (;;) {
    r.err = 0;
    // Blank and comment lines come back as an empty word without an error and are counted as well,
    // which keeps the number in step with the lines.
    ++r.entry;
    bool eof = false;
    std::string w = r.keyword(&eof);
    if (r.err == ERR_SB_CALFILE_SYNTAX) return ERR_SB_CALFILE_SYNTAX;
    if (!w.empty()) {
      Handler h = entry_handler(w);
      if (!h) {
        r.fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token.");
      } else {
        int e = h(r, w);
        // A handler may return a code without setting err, as h_mac does when its allocation
        // fails.
        if (e && !r.err) r.err = e;
        // Lack of memory ends the reading, except in a PidVals entry, where it is reported with
        // the line number like another bad line.
        if (r.err == ERR_NO_MEM && w.rfind("pidvals_", 0) != 0) return ERR_NO_MEM;
      }
    }
    // Holds the outcome of the latest line, so a good line after a bad one brings it back to 0.
    // The caller therefore also looks at the number of messages.
    result = r.err;
    if (result == ERR_EOF) return result;
    if (result) syscal_read_msg("Error in line %d.", r.entry);
    // Giving up must not look like success: if the last line happened to be good, the answer is
    // ERR_SB_CALFILE_INVALID.
    if (syscal_msg_count() >= kSysCalMessageLimit) return result ? result : ERR_SB_CALFILE_INVALID;
    if (eof) break;
    skip_line(r);
    // A file that ends with a line feed stops here, without one more empty entry being counted.
    if (r.pos >= r.n) break;
  }
  return result;
}

// Three kinds of name: "+DEFAULTS" resets the record, "+" and an entry changes one item of the
// existing record without a reset, and the rest is a file that replaces the contents. A null or
// empty name selects the file by calFileNum.
int syscal_read_record(sysInfo* si, const char* name) {
  // strtod and %g follow the numeric locale in force; this object lives until the function returns
  // and so spans all the readers.
  CNumericLocale c_locale;
  syscal_msg_begin("Error(s) reading system calibration ", "info:\n");
  if (name && std::strcmp(name, "+DEFAULTS") == 0) {
    syscal_reset(si);
    return 0;
  }
  Reader r;
  r.si = si;
  if (name && name[0] == '+') {
    char head[1008];
    std::snprintf(head, sizeof head, "info\n\"%s\":\n", name);
    syscal_msg_set_head2(head);
    r.p = name + 1;
    r.n = std::strlen(name + 1);
    r.seenVersion = r.seenComm = r.seenInvert = r.seenTarget = r.seenPifoc = r.seenWmComm =
        r.seenWmOpd = r.seenWmGain = r.seenBadList = r.seenBadFile = true;
    r.llcRanges = 1;
    while (r.badCount < kSysBadPixels && si->calBadPixels[r.badCount][0] >= 0) ++r.badCount;
    r.entry = 1;
    bool eof = false;
    std::string w = r.keyword(&eof);
    if (r.err) return r.err;
    if (w.empty()) return 0;
    Handler h = entry_handler(w);
    if (!h) return r.fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token."), r.err;
    int e = h(r, w);
    // A single entry ends here: neither the completeness checks nor the derived defaults are
    // applied to the record.
    return e ? e : r.err;
  }

  // The file: found where configuration files are, then read whole.
  char head[1008];
  const char* given = (name && *name) ? name : tb_get_host_suffix_name(si->calFileNum);
  std::snprintf(head, sizeof head, "file \"%s\":\n", given);
  syscal_msg_set_head2(head);
  const char* found = nullptr;
  if (int e = tb_find_config_file(given, &found)) {
    syscal_read_msg("Cannot access file.");
    return e;
  }
  char full[261];
  std::snprintf(full, sizeof full, "%s", found);
  std::snprintf(head, sizeof head, "file \"%s\":\n", full);
  syscal_msg_set_head2(head);
  tb_printf("Reading system calibration file: \"%s\"\n", full);
  std::string text;
  // Loaded before the record is touched, so a file that cannot be read leaves the old contents in
  // place.
  if (int e = load_file(full, text)) return e;
  char* path = si_strdup(full);
  if (!path) return ERR_NO_MEM;
  si_free_text(&si->calFilePath);
  si->calFilePath = path;
  syscal_reset(si);

  // The reader borrows this buffer, so text must stay alive and unchanged until reading is over.
  r.p = text.data();
  r.n = text.size();
  int result = read_stream(r);
  if (result) return result;
  // Catches what the result code misses: an earlier bad line followed by good ones, and entries
  // that printed a message but answered 0.
  if (syscal_msg_count() > 0) return ERR_SB_CALFILE_INVALID;
  // The order matters: the checks need the complete file, and the defaults come after them so that
  // they cannot hide something missing.
  if ((result = completeness(r))) return result;
  range_defaults(r);
  motor_plausibility(si);
  return 0;
}

// Checks the index before the address of the record is formed; the rest is left to
// syscal_read_record.
int syscal_read_file(int index, const char* name) {
  if (index < 0 || index >= kSysInfoCount) return ERR_PARAM_OUT_OF_RANGE;
  return syscal_read_record(&sysInfoTable[index], name);
}
