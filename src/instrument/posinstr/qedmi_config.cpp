// The QEDMI configuration file and the board's text dumps.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/fs/whole_file.h"
#include "core/text/string_util.h"
#include "core/text/token_parse.h"
#include "instrument/posinstr/qedmi.h"

namespace {

// Carriage return and line feed count as blanks here, so files with either line ending parse alike
// and a line of blanks alone yields no token.
constexpr const char* kDelimiters = " \t\r\n";
constexpr int kVersions[2] = {2, 3};

// A dump's text: pieces are appended while each fits whole; after the first that does not, none.
struct Dump {
  // Must already hold a terminated string, because each piece goes in at its strlen; room counts
  // the whole buffer, terminator included.
  char* text;
  size_t room;
  bool full = false;
  // The implicit object pointer is argument 1 of a member function, so the format string is
  // argument 2 and the values start at 3.
  void operator()(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (full) return;
    const size_t used = std::strlen(text);
    char piece[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(piece, sizeof piece, fmt, ap);
    va_end(ap);
    // The extra 1 is the terminator. With room 16 and 10 characters used, a piece of 5 still fits
    // (10 + 5 + 1 = 16), while one of 6 sets full and leaves the text ending at its last whole
    // piece.
    if (n < 0 || used + size_t(n) + 1 > room) {
      full = true;
      return;
    }
    std::memcpy(text + used, piece, size_t(n) + 1);
  }
};

// One field of a Channel line after another, the first failure's message kept.
struct ChannelLine {
  char* message;
  bool ok = true;
  // A null text makes the parser go on from the previous token, so the order of the calls is the
  // order of the fields on the line. After a failure the parser is no longer called and each
  // further field reads as 0.
  int32_t integer(const char* name, int lo, int hi) {
    int v = 0;
    if (ok && !u_parse_int_token(nullptr, kDelimiters, name, lo, hi, message, &v)) ok = false;
    return v;
  }
};

// One line of the file: "" when it is good, else the detail of what is wrong (in detail).
bool parse_line(char* line, qedmiInfo* r, bool* have_version, char* detail) {
  // As large as the longest line the reader passes on, so a single token filling the line still
  // fits.
  char keyword[kQedmiLineMax + 1];
  if (!u_parse_string_token(line, kDelimiters, nullptr, kQedmiLineMax, nullptr, keyword)) return true;  // empty
  if (keyword[0] == '#') return true;
  // Blank lines and comments have returned by now, so they may stand above the Version statement;
  // other keywords may not.
  if (!*have_version) {
    if (strxcmp(keyword, "Version") != 0) {
      std::snprintf(detail, 200, "The first non-comment line must be a Version statement.\r\n");
      return false;
    }
  }
  if (strxcmp(keyword, "Version") == 0) {
    int version = 0;
    // The range is wider than the two accepted versions, so that a file of version 1, say, gets
    // the message below naming the versions wanted instead of a plain range error.
    if (!u_parse_int_token(nullptr, kDelimiters, "version number", 0, 99, detail, &version)) return false;
    if (version != kVersions[0] && version != kVersions[1]) {
      std::snprintf(detail, 200, "This program requires a version %d or %d configuration file.\r\n", kVersions[0],
                    kVersions[1]);
      return false;
    }
    *have_version = true;
    return true;
  }
  if (strxcmp(keyword, "Channel") == 0) {
    ChannelLine f{detail};
    // The line is gathered in a local copy and stored only once each field has parsed, so a bad
    // Channel line leaves its slot as it was.
    qedmiChanCfg c{};
    c.chanId = f.integer("channel ID", 1, kQedmiChannels);
    c.disabled = f.integer("disabled", 0, 1);
    c.outputType = f.integer("output type", 0, 1);
    c.polarity = f.integer("polarity", 0, 1);
    c.resolution = f.integer("resolution", 0, 3);
    c.filterCutFreq = f.integer("filter cutoff frequency", 0, 7);
    c.nomDataRate = f.integer("nominal data rate", 0, 3);
    if (f.ok && !u_parse_real_token(nullptr, kDelimiters, "scale factor", -99, 99, detail, &c.scaleFactor)) f.ok = false;
    if (f.ok && !u_parse_string_token(nullptr, kDelimiters, "label", kQedmiLabelMax, detail, c.label)) f.ok = false;
    if (!f.ok) return false;
    // Channel numbers start at 1 and slots at 0: channel 1 is chan[0]. The range check on chanId
    // above keeps the index inside the array.
    qedmiChanCfg& slot = r->chan[c.chanId - 1];
    c.average = slot.average;  // an AvgChannels line may have come first
    slot = c;
    // The primary channel is the first enabled one in file order, not the lowest number: enabled
    // lines for channel 2 and then channel 1 give 2.
    if (!c.disabled && r->primChanId == 0) r->primChanId = c.chanId;
    return true;
  }
  if (strxcmp(keyword, "DiagOpts") == 0) {
    int n = 0;
    // The list has no count: reading stops at the first token the parser refuses, which at the end
    // of the line is the normal way out. The null message keeps that from being reported.
    while (u_parse_int_token(nullptr, kDelimiters, nullptr, 0, 256, nullptr, &n)) {
      // diagOpts has a bit for options 1 to 32 only: a larger option would set no bit or another.
      if (n > kQedmiDiagOptMax) {
        // The number is turned back into text and parsed again under the real limit, only so that
        // the parser writes its own range message into detail.
        char number[16];
        std::snprintf(number, sizeof number, "%d", n);
        int unused = 0;
        (void)u_parse_int_token(number, kDelimiters, "diagnostic option", 0, kQedmiDiagOptMax, detail, &unused);
        return false;
      }
      // Option 3 sets bit 2 (0x4). Option 0 sets nothing, so "DiagOpts 0" is a valid way to ask
      // for none, and several DiagOpts lines add up.
      if (n > 0) r->diagOpts |= 1u << (n - 1);
    }
    return true;
  }
  if (strxcmp(keyword, "AvgChannels") == 0) {
    r->avgChannels = 1;
    int n = 0;
    while (u_parse_int_token(nullptr, kDelimiters, nullptr, 0, 256, nullptr, &n)) {
      // The parser lets 0 to 256 through so that a number outside the channels is named in this
      // message instead of quietly ending the list.
      if (n < 1 || n > kQedmiChannels) {
        std::snprintf(detail, 200, "Invalid channel number %d.\r\n", n);
        return false;
      }
      // Touches only the average flag; the rest of the slot comes from the Channel line, which may
      // stand before or after this one.
      r->chan[n - 1].average = 1;
    }
    return true;
  }
  std::snprintf(detail, 200, "Unrecognized token \"%.40s\"\r\n", keyword);
  return false;
}

}  // namespace

// Returns 0 or an error number, and stops at the first bad line. The record's options, averaging
// flag, primary channel and channel table are cleared before the file is opened, so a failed call
// leaves them zero or filled from the lines before the error. A message buffer, when given, must
// have kQedmiMessageRoom bytes; null is allowed.
int qedmi_read_config_file(const char* path, qedmiInfo* record, char* message) {
  if (message) *message = 0;
  if (!path || !*path || !record) return ERR_INVALID_PARAM;
  record->diagOpts = 0, record->avgChannels = 0, record->primChanId = 0;
  std::memset(record->chan, 0, sizeof record->chan);
  char scratch[kQedmiMessageRoom];
  // With a buffer of its own to fall back on, the code below can write messages without testing
  // for null each time.
  if (!message) message = scratch;
  std::FILE* f = u_fopen_reading(path, kSettingsFileLimit);
  if (!f) {
    std::snprintf(message, kQedmiMessageRoom, "Cannot open QEDMI configuration file \"%s\"\r\n", path);
    return ERR_CANT_OPEN_FILE;
  }
  // Room for one character past the limit, so that a longer line shows.
  char line[kQedmiLineMax + 2];
  int number = 0, e = 0;
  bool have_version = false;
  while (!e && std::fgets(line, sizeof line, f)) {
    ++number;
    const size_t length = std::strlen(line);
    char detail[256] = "";
    // The length includes the line feed that fgets keeps. This test must come before parse_line,
    // whose keyword buffer relies on the limit.
    if (length > size_t(kQedmiLineMax)) {
      std::snprintf(message, kQedmiMessageRoom, "Error reading QEDMI configuration file \"%s\"\r\nLine longer than %d characters\r\nError in line %d\r\n",
                    path, kQedmiLineMax, number);
      e = ERR_QEDMI_CONFIG;
      break;
    }
    // The parser works on the line itself, so a copy is taken first for the error message to quote
    // the line as it was read.
    char text[kQedmiLineMax + 2];
    std::memcpy(text, line, length + 1);
    if (!parse_line(line, record, &have_version, detail)) {
      std::snprintf(message, kQedmiMessageRoom, "Error reading QEDMI configuration file \"%s\"\r\n%sError in line %d:\r\n  %s",
                    path, detail, number, text);
      e = ERR_QEDMI_CONFIG;
    }
  }
  std::fclose(f);
  return e;
}

// Text must be terminated on entry, and the dump is added after what it holds. When room runs out
// the dump ends early, without an error.
void qedmi_format_config(const qedmiInfo* r, char* text, size_t room) {
  // The width of the longest names, such as "Filt Cut Freq", so that the equals signs line up.
  constexpr int w = 13;
  Dump append{text, room};
  append("QEDMI configuration:\r\n");
  append("  %-*s =", w, "Diag Opts");
  bool any = false;
  // Turns the bits back into option numbers: diagOpts 0x5 prints " 1 3". The flag any tells
  // whether the line still needs its " 0".
  for (int option = 1; option <= 9; ++option)
    if (r->diagOpts & (1u << (option - 1))) append(" %d", option), any = true;
  append("%s", any ? "\r\n" : " 0\r\n");
  append("  %-*s = %d\r\n", w, "Prim Chan ID", int(r->primChanId));
  for (int i = 0; i < kQedmiChannels; ++i) {
    const qedmiChanCfg& c = r->chan[i];
    append("Channel %d:\r\n", i + 1);
    append("  %-*s = %d\r\n", w, "Chan ID", int(c.chanId));
    append("  %-*s = %d\r\n", w, "Disabled", int(c.disabled));
    append("  %-*s = %d\r\n", w, "Output Type", int(c.outputType));
    append("  %-*s = %d\r\n", w, "Polarity", int(c.polarity));
    append("  %-*s = %d\r\n", w, "Resolution", int(c.resolution));
    append("  %-*s = %d\r\n", w, "Filt Cut Freq", int(c.filterCutFreq));
    append("  %-*s = %d\r\n", w, "Nom Data Rate", int(c.nomDataRate));
    append("  %-*s = %g\r\n", w, "Scale Factor", c.scaleFactor);
    append("  %-*s = \"%s\"\r\n", w, "Label", c.label);
  }
}

void qedmi_format_general_status(const uint8_t flags[QEDMI_GENERAL_FLAGS], char* text, size_t room) {
  Dump append{text, room};
  // Names are matched to flags by index, so their order must follow that of the flags; an entry
  // left out would be a null pointer passed to %s.
  static const char* const kNames[QEDMI_GENERAL_FLAGS] = {"Int Pending", "DLL0 Locked", "DLL1 Locked", "PLL Locked",
                                                          "Ref Present", "PLL Error",   "Meas Error"};
  for (int i = 0; i < QEDMI_GENERAL_FLAGS; ++i) append("  %-*s = %d\r\n", 15, kNames[i], int(flags[i]));
}

void qedmi_format_channel_status(const qedmiChanStatus* s, const int16_t* signal, char* text, size_t room) {
  Dump append{text, room};
  const struct {
    const char* name;
    int value;
  } rows[] = {{"Chan ID", int(s->chanId)},          {"Disabled", s->disabled},
              {"PLL Error", s->pllError},           {"Velocity Error", s->velocityError},
              {"Filter Overflow", s->filterOverflow}, {"Glitch Detected", s->glitchDetected},
              {"Meas Sig Lost", s->measSigLost},    {"Ref Sig Lost", s->refSigLost},
              {"Phase Overflow", s->phaseOverflow}};
  for (const auto& row : rows) append("  %-*s = %d\r\n", 15, row.name, row.value);
  // A null signal leaves this row out; the other rows do not depend on it.
  if (signal) append("  %-*s = %d\r\n", 15, "Sig Strength", int(*signal));
}

void qedmi_print_config(FILE* out, const qedmiInfo* record) {
  // The empty initialiser is needed: the formatter looks for the end of the existing text before
  // it adds anything.
  char text[kQedmiDumpRoom] = "";
  qedmi_format_config(record, text, sizeof text);
  std::fputs(text, out);
}
void qedmi_print_general_status(FILE* out, const uint8_t flags[QEDMI_GENERAL_FLAGS]) {
  char text[kQedmiDumpRoom] = "";
  qedmi_format_general_status(flags, text, sizeof text);
  std::fputs(text, out);
}
void qedmi_print_channel_status(FILE* out, const qedmiChanStatus* status, const int16_t* signal) {
  char text[kQedmiDumpRoom] = "";
  qedmi_format_channel_status(status, signal, text, sizeof text);
  std::fputs(text, out);
}
