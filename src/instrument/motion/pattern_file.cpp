/*
 * Carries a stage pattern between its setup in the program and a text file of one statement per
 * line, with a flat record in between. Saving copies the setup into the record, fills in defaults,
 * checks it, formats the whole text in memory and then replaces the file. Loading splits the text
 * into lines, takes an optional Version and a required Type first because later statements are
 * judged by the type, then checks, defaults and copies the record out. One length unit and one
 * angle unit hold for a whole file: while a unit is 0 the first unit word read settles it, and a
 * different one later is an error.
 */
#include "instrument/motion/pattern_file.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <strings.h>

#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "units/stage_units.h"
#include "units/unit_functions.h"

namespace {

// The record's second mark for "no value", beside what pat_rec_given tests. The defaults put it in
// absent origin and load fields, the writer skips fields that hold it, and sc_pattern_load leaves
// the matching coordinate at kScNotSet.
constexpr float kLargest = FLT_MAX;

// One code with two spellings: name is what the writer puts in the file, and the reader accepts
// either.
struct Word {
  int8_t code;
  const char* name;
  const char* alt;
};
// The statement values' vocabulary, in search order.
constexpr Word kWords[] = {
    {0, "None", "None"},           {1, "Rect", "Rectangle"},         {2, "Circ", "Circle"},
    {3, "FreeRect", "Free Rect"},  {4, "FreeCirc", "Free Circ"},     {0, "UpperLeft", "Upper Left"},
    {1, "LowerLeft", "Lower Left"}, {2, "UpperRight", "Upper Right"}, {3, "LowerRight", "Lower Right"},
    {0, "RowsRast", "Rows Rast"},  {1, "ColsRast", "Cols Rast"},     {2, "RowsSerp", "Rows Serp"},
    {3, "ColsSerp", "Cols Serp"},  {0, "Circular", "Circular"},      {1, "Radial", "Radial"},
    {0, "None", "None"},           {1, "Measure", "Measure"},        {2, "RunScript", "Run Script"},
    {3, "RunSubpat", "Run Subpat"}, {0, "None", "None"},             {1, "Before", "Before"},
    {2, "After", "After"},         {3, "Before&After", "Both"},      {0, "Prompt", "Prompt"},
    {1, "Retry", "Retry"},         {2, "Continue", "Continue"},
};
// The first entry of each group, and its length.
enum Group { kType = 0, kOrigin = 5, kRectOrder = 9, kCircOrder = 13, kOperation = 15, kPrompt = 19, kFail = 23 };

// Codes repeat from group to group, so only the count entries from g on are searched: code 1 is
// "Rect" from kType but "LowerLeft" from kOrigin. The count passed must be the group's length, or
// the search runs into the next group.
const char* name_in(Group g, int count, int code) {
  for (int i = 0; i < count; ++i)
    if (kWords[g + i].code == code) return kWords[g + i].name;
  return "unknown";
}

// The result is cut at 639 characters. f is used as a printf format, so it is built from fixed
// text and statement keys, while words from a file come in only as a. A format without %s is fine,
// the argument is then ignored.
std::string fmt(const char* f, const std::string& a) {
  char buf[640];
  std::snprintf(buf, sizeof buf, f, a.c_str());
  return buf;
}
std::string fmt_char(const char* f, char c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, c);
  return buf;
}
// The parameter is a long so that the int32_t values passed in are widened to what %ld expects.
std::string fmt_int(const char* f, long v) {
  char buf[640];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// Nine significant digits bring a float back exactly; the text does not depend on the locale.
std::string num(float v) {
  // to_chars writes no terminating null, so the string is built from the two pointers. The float
  // 0.1 comes out as "0.100000001", and 48 characters hold the longest case of sign, nine digits,
  // point and exponent.
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::general, 9);
  return std::string(buf, r.ptr);
}

bool is_set_value(float v) { return pat_rec_given(v) && v != kLargest; }

// ---- writer ----

void write_map(const StagePatternRec& r, std::string& out) {
  // The map is one flat string and is cut into lines here. Grid and circle patterns use mapWidth
  // cells a line, free patterns ten a line with a shorter last one: 23 cells in three rows give
  // lines of 10, 10 and 3. Without positive rows and width nothing is written.
  if (!r.hasMap || !pat_rec_given(r.mapRows) || !pat_rec_given(r.mapWidth) || r.mapRows <= 0 || r.mapWidth <= 0)
    return;
  if (r.type == SC_PAT_RECT || r.type == SC_PAT_CIRC) {
    out += "BeginMap\n";
    for (int32_t row = 0; row < r.mapRows; ++row) {
      // Widened before multiplying, so that a large row count times a large width does not
      // overflow 32 bits.
      const size_t at = size_t(row) * size_t(r.mapWidth);
      std::string line = at < r.map.size() ? r.map.substr(at, size_t(r.mapWidth)) : "";
      out += line + "\n";
    }
    out += "EndMap\n";
    return;
  }
  if (!pat_rec_given(r.numCoords) || r.numCoords <= 0) return;
  out += "BeginMap\n";
  for (int32_t row = 0; row < r.mapRows; ++row) {
    const size_t at = size_t(row) * 10;
    // The newline goes before each row but the first, and the one that ends the last row comes
    // with "\nEndMap".
    if (row > 0) out += "\n";
    if (at < r.map.size()) out += r.map.substr(at, 10);
  }
  out += "\nEndMap\n";
}

}  // namespace

StagePatternRec* sc_new_pattern_rec() { return new StagePatternRec; }

void sc_free_pattern_rec(StagePatternRec* rec) { delete rec; }

// Fills what a statement file may leave out and replaces out-of-range codes. The main row and
// column counts and their spacings are left alone, so sc_check_pattern_rec can still report them
// missing. Running it twice gives the same record, which the write path relies on.
int sc_pattern_rec_defaults(StagePatternRec* r) {
  if (!pat_rec_given(r->version)) r->version = 5;
  // INT32_MAX in a count and the largest float in a spacing or pause also mean "not set", and all
  // become 0 here.
  if (!pat_rec_given(r->secNumRows) || r->secNumRows == INT32_MAX) r->secNumRows = 0;
  if (!pat_rec_given(r->secNumCols) || r->secNumCols == INT32_MAX) r->secNumCols = 0;
  if (!pat_rec_given(r->secRowSpc) || r->secRowSpc == kLargest) r->secRowSpc = 0;
  if (!pat_rec_given(r->secColSpc) || r->secColSpc == kLargest) r->secColSpc = 0;
  // An angle beyond 1000 either way, which includes the largest float, counts as not set. Exactly
  // 1000 is kept. The reader itself puts no limit on Rotation, so this is where such a value is
  // dropped.
  if (!pat_rec_given(r->rotation) || r->rotation > 1000 || r->rotation < -1000) r->rotation = 0;
  if (r->operation < 0 || r->operation > 3) r->operation = 1;
  if (!pat_rec_code_given(r->prompt)) r->prompt = 0;
  if (!pat_rec_given(r->pauseBefore) || r->pauseBefore == kLargest) r->pauseBefore = 0;
  if (!pat_rec_given(r->pauseAfter) || r->pauseAfter == kLargest) r->pauseAfter = 0;
  if (r->failAction < 0 || r->failAction > 2) r->failAction = 1;
  for (float* v : {&r->originX, &r->originY, &r->originT, &r->loadX, &r->loadY, &r->loadT})
    if (!pat_rec_given(*v)) *v = kLargest;
  // The name is filled in whatever the operation is. The writer puts it in the file only for
  // operation 2.
  if (!r->hasScriptFileName) {
    r->hasScriptFileName = true;
    r->scriptFileName = "MyScript.scr";
  }
  // The meaning of order depends on the type, so its default does too: rows raster for a grid,
  // radial for circles. Free patterns have no order and get a coordinate count instead.
  if (r->type == SC_PAT_RECT) {
    if (!pat_rec_code_given(r->RectOriginLoc)) r->RectOriginLoc = SC_PAT_LOWER_LEFT;
    if (!pat_rec_code_given(r->order)) r->order = SC_PAT_ROWS_RAST;
  } else if (r->type == SC_PAT_CIRC) {
    if (!pat_rec_code_given(r->order)) r->order = SC_PAT_RADIAL;
  } else if (sc_is_free_type(r->type)) {
    if (!pat_rec_given(r->numCoords)) r->numCoords = 0;
  }
  return 0;
}

// Tests that required fields are present, not that their values are in range. Every nonzero answer
// comes with a message, which sc_pattern_save and sc_pattern_load hand on to the user.
int sc_check_pattern_rec(const StagePatternRec* r, std::string* msg) {
  msg->clear();
  if (r->type == SC_PAT_RECT || r->type == SC_PAT_CIRC) {
    // Only the first missing field is named, in the order rows, row spacing, columns, column
    // spacing. A grid without its row spacing gives "type 'Rect' RowSpcOrRad1 error".
    const char* missing = !pat_rec_given(r->numRowsOrCircles) ? "NumRowsOrCircles "
                          : !pat_rec_given(r->rowSpcOrRad1)   ? "RowSpcOrRad1 "
                          : !pat_rec_given(r->numColsOrRadials) ? "NumColsOrRadials "
                          : !pat_rec_given(r->colSpcOrRad2)   ? "ColSpcOrRad2 "
                                                              : nullptr;
    if (!missing) return 0;
    *msg = std::string(r->type == SC_PAT_RECT ? "type 'Rect' " : "type 'Circ' ") + missing + "error";
    return 1;
  }
  if (sc_is_free_type(r->type)) {
    // A free pattern's map has one cell per coordinate, so 12 coordinates need a map of exactly 12
    // characters. With no coordinates the map's length is not looked at.
    if (pat_rec_given(r->numCoords) && r->numCoords != 0 && r->hasMap && r->map.size() != size_t(r->numCoords)) {
      *msg = "'Free' type NumCoords or map length error";
      return 1;
    }
    return 0;
  }
  *msg = "error";
  return 1;
}

// Changes the record as well as reading it, since the defaults are stored in it. After a refusal
// by the check or by the command test the text is still empty, and sc_write_pattern_file uses that
// to tell that nothing may be written.
int sc_format_pattern_file(StagePatternRec* r, int32_t linUnit, int32_t angUnit, std::string* text, std::string* msg) {
  msg->clear();
  text->clear();
  char linBuf[16], angBuf[16];
  u_unit_abbrevs(linUnit, angUnit, linBuf, angBuf);
  const std::string lin = linBuf, ang = angBuf;
  sc_pattern_rec_defaults(r);
  if (int e = sc_check_pattern_rec(r, msg)) return e;
  // The reader takes a line of at most 1999 characters, its newline included: a command that
  // does not fit on one such line (or holds a line end) would come back cut, its tail read as
  // statements of its own. Such a record is refused before anything is written.
  for (const bool start : {true, false}) {
    if (!(start ? r->hasStartCmd : r->hasEndCmd)) continue;
    const std::string& cmd = start ? r->startCmd : r->endCmd;
    const char* key = start ? "StartCmd" : "EndCmd";
    // Counts the key, the blank and opening quote, the command, the closing quote and the newline.
    // For StartCmd that is 12 more than the command itself, so under the limit of 1999 the longest
    // start command has 1987 characters; EndCmd is two letters shorter and leaves room for 1989.
    const size_t line = std::strlen(key) + 2 + cmd.size() + 1 + 1;
    if (line > kPatFileMaxLine || cmd.find_first_of("\r\n") != std::string::npos) {
      *msg = fmt(start ? "Start command too long or not on one line (%s characters)" : "End command too long or not on one line (%s characters)",
                 std::to_string(cmd.size()));
      return ERR_PARAM_OUT_OF_RANGE;
    }
  }
  std::string& o = *text;
  // The leading '#' makes this a comment to the reader, so Version is the first statement it sees.
  o = "# Quor Tessaray Stage Control Pattern File\n";
  if (r->version < 1 || r->version > 5) {
    *msg = fmt_int("File Version '%ld' incorrect", r->version);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  o += fmt_int("Version %ld\n", r->version);
  // The reader accepts the same range. FreeCirc (4) has a word in the table but is refused on both
  // sides.
  if (r->type < 1 || r->type > 3) {
    *msg = fmt_char("Type '%c' unrecognized", char(r->type));
    return ERR_PARAM_OUT_OF_RANGE;
  }
  o += std::string("Type ") + name_in(kType, 5, r->type) + "\n";
  // All values share the two unit words passed in, so reading the file back finds no unit
  // discrepancy.
  const auto with_unit = [&](const char* key, float v, const std::string& unit) {
    o += std::string(key) + " " + num(v) + " " + unit + "\n";
  };
  if (r->type == SC_PAT_RECT) {
    o += fmt_int("NumRows %ld\n", r->numRowsOrCircles);
    o += fmt_int("NumCols %ld\n", r->numColsOrRadials);
    with_unit("RowSpc", r->rowSpcOrRad1, lin);
    with_unit("ColSpc", r->colSpcOrRad2, lin);
    // Secondary values of 0 are left out, because sc_pattern_rec_defaults gives 0 for a missing
    // one. Rotation, Prompt and the pauses are left out at 0 for the same reason.
    if (r->secNumRows != 0) o += fmt_int("SecNumRows %ld\n", r->secNumRows);
    if (r->secNumCols != 0) o += fmt_int("SecNumCols %ld\n", r->secNumCols);
    if (r->secRowSpc > 0) with_unit("SecRowSpc", r->secRowSpc, lin);
    if (r->secColSpc > 0) with_unit("SecColSpc", r->secColSpc, lin);
    o += std::string("RectOriginLoc ") + name_in(kOrigin, 4, r->RectOriginLoc) + "\n";
    // The order code is named from the group of its type: 0 is "RowsRast" here and "Circular" in
    // the branch below.
    o += std::string("Order ") + name_in(kRectOrder, 4, r->order) + "\n";
  } else if (r->type == SC_PAT_CIRC) {
    o += fmt_int("NumCircles %ld\n", r->numRowsOrCircles);
    o += fmt_int("NumRadials %ld\n", r->numColsOrRadials);
    with_unit("Radius1", r->rowSpcOrRad1, lin);
    with_unit("Radius2", r->colSpcOrRad2, lin);
    o += std::string("Order ") + name_in(kCircOrder, 2, r->order) + "\n";
  }
  if (r->rotation != 0 && pat_rec_given(r->rotation)) with_unit("Rotation", r->rotation, ang);
  const std::pair<const char*, float> place[] = {{"OriginX", r->originX}, {"OriginY", r->originY}, {"OriginT", r->originT},
                                                 {"LoadX", r->loadX},     {"LoadY", r->loadY},     {"LoadT", r->loadT}};
  // Entries 2 and 5, OriginT and LoadT, are angles and take the angle unit; the other four are
  // lengths.
  for (int i = 0; i < 6; ++i)
    if (is_set_value(place[i].second)) with_unit(place[i].first, place[i].second, i % 3 == 2 ? ang : lin);
  // Operation has to come before ScriptFileName, as the reader refuses a script name until
  // operation 2 has been read.
  o += std::string("Operation ") + name_in(kOperation, 4, r->operation) + "\n";
  if (r->operation == 2) o += "ScriptFileName " + r->scriptFileName + "\n";
  if (r->prompt >= 1 && r->prompt <= 3) o += std::string("Prompt ") + name_in(kPrompt, 4, r->prompt) + "\n";
  // The word "seconds" is for people: the reader takes the number after the key and ignores what
  // follows it.
  if (r->pauseBefore != 0) o += "PauseBefore " + num(r->pauseBefore) + " seconds\n";
  if (r->pauseAfter != 0) o += "PauseAfter " + num(r->pauseAfter) + " seconds\n";
  o += std::string("FailAction ") + name_in(kFail, 3, r->failAction) + "\n";
  if (r->hasStartCmd) o += "StartCmd \"" + r->startCmd + "\"\n";
  if (r->hasEndCmd) o += "EndCmd \"" + r->endCmd + "\"\n";
  // The unit is given once, on the BeginCoords line, for all the coordinates. The loop stops at
  // the shorter of numCoords and the list. Two tabs set off a label; the reader skips a whole run
  // of separators, so they do not end up in the label.
  if (r->type == SC_PAT_FREE_RECT && pat_rec_given(r->numCoords) && r->numCoords > 0 && !r->coords.empty()) {
    o += "BeginCoords " + lin + "\n";
    for (size_t i = 0; i < size_t(r->numCoords) && i < r->coords.size(); ++i) {
      o += num(r->coords[i].first) + "," + num(r->coords[i].second);
      if (i < r->labels.size() && !r->labels[i].empty()) o += "\t\t" + r->labels[i];
      o += "\n";
    }
    o += "EndCoords\n";
  }
  write_map(*r, o);
  return 0;
}

int sc_write_pattern_file(const std::string& path, StagePatternRec* r, int32_t linUnit, int32_t angUnit,
                          std::string* msg) {
  std::string text;
  msg->clear();
  // sc_format_pattern_file repeats the defaults and the check; the second pass finds a completed
  // record and changes nothing.
  sc_pattern_rec_defaults(r);
  if (int e = sc_check_pattern_rec(r, msg)) return e;
  const int e = sc_format_pattern_file(r, linUnit, angUnit, &text, msg);
  // Refused before its header: the old file stays as it was.
  if (text.empty()) return e;
  // A refused version or type leaves the lines written before it. The file replaces the old one
  // whole or not at all.
  if (u_replace_file_bytes(path.c_str(), text.data(), text.size()) != 0) {
    *msg = fmt("File %s not created\n", path);
    return ERR_CANT_CREATE_FILE;
  }
  return e;
}

// Compares the whole value without regard to case, first against all written names and then
// against all alternatives. The search is not limited to one group, so a word that occurs in
// several must have one code in all of them, as "None" has 0 three times. Callers must test the
// range for their own field.
int8_t sc_lookup_pattern_word(const std::string& w) {
  for (const Word& e : kWords)
    if (strcasecmp(w.c_str(), e.name) == 0) return e.code;
  for (const Word& e : kWords)
    if (strcasecmp(w.c_str(), e.alt) == 0) return e.code;
  return kPatRecCodeNotGiven;
}

// ---- reader ----

namespace {

struct Line {
  std::string text;  // without its line end
  bool hadNewline;
  bool tooLong = false;  // longer than the reader takes (its newline counted): the file is refused
};

// The file's lines; CR LF ends a line as LF does. A line longer than the reader takes is marked
// and not read on: read in pieces, its tail would pass for statements of its own.
std::vector<Line> split_lines(const std::string& s) {
  // A last line without a newline is kept, and a newline at the very end adds no empty line after
  // it. For "ab\r\n" the end is at 3, the CR is taken off and the text is "ab".
  std::vector<Line> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t nl = s.find('\n', i);
    const size_t end = nl == std::string::npos ? s.size() : nl;
    size_t len = end - i;
    // The limit counts the line's text and its newline: the CR of a CR LF end is no text.
    if (len > 0 && s[end - 1] == '\r') --len;
    if (len + (nl != std::string::npos) > kPatFileMaxLine) {
      // The marked line is the last one in the list, so the caller need only look at back(), and
      // the list's size is that line's number.
      out.push_back({"", false, true});
      break;
    }
    std::string t = s.substr(i, len);
    out.push_back({t, nl != std::string::npos});
    i = nl == std::string::npos ? s.size() : nl + 1;
  }
  return out;
}

// Up to eight leading blanks or tabs go; a line then empty or a comment is not significant.
bool significant(const std::string& raw, std::string* out) {
  // The trimmed text is stored even when the answer is false. A ninth leading blank stays in it,
  // and then no key matches at its start.
  size_t k = 0;
  while (k < raw.size() && k < 8 && (raw[k] == ' ' || raw[k] == '\t')) ++k;
  *out = raw.substr(k);
  return !out->empty() && (*out)[0] != '#';
}

// A prefix test without regard to case: whatever follows the key's letters is not looked at, so
// "numrows" also matches "NumRowsOrCircles".
bool begins_with(const std::string& s, const char* p) { return strncasecmp(s.c_str(), p, std::strlen(p)) == 0; }

std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

// The rest of the line after its first word and the blanks after it.
std::string rest_of(const std::string& s) {
  // Blanks inside the value survive, which two-word names such as "Lower Left" and quoted commands
  // need. A line with only a key gives "".
  size_t k = s.find_first_of(" \t");
  if (k == std::string::npos) return "";
  while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
  return s.substr(k);
}

bool parse_int(const std::string& t, int32_t* v) {
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars does not take a leading plus sign, so it is stepped over here.
  if (b != e && *b == '+') ++b;
  if (b == e) return false;
  auto r = std::from_chars(b, e, *v);
  // The whole token must be used up: "12a" and "3.0" are refused, and so is a number too big for
  // 32 bits.
  return r.ec == std::errc() && r.ptr == e;
}

bool parse_float(const std::string& t, float* v) {
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+') ++b;
  if (b == e) return false;
  double d;
  auto r = std::from_chars(b, e, d, std::chars_format::general);
  // A token that rounds to the largest float (as "3.4028235e38", the not-set value, is written)
  // is that float; one beyond it does not fit.
  const double halfUlpAboveMax = double(FLT_MAX) + std::ldexp(1.0, 103);
  // from_chars reads "inf" and "nan" as numbers, hence the finite test. What lies between the
  // largest float and the bound is set to that float: num writes it as 3.40282347e+38, slightly
  // above its true value, and it must come back unchanged.
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(d) || std::fabs(d) >= halfUlpAboveMax) return false;
  *v = std::fabs(d) > FLT_MAX ? (d > 0 ? FLT_MAX : -FLT_MAX) : float(d);
  return true;
}

// Interprets one statement at a time into a record it does not own. Its methods answer 0 for done
// or nothing to do, or an error code with *msg set; count has a third answer. A value may already
// be stored when a later test refuses it, so after an error the record is not to be used.
struct PatternReader {
  StagePatternRec* r;
  // 0 while no unit is settled. A caller that passes in a nonzero unit binds the whole text to it,
  // since the reader does not reset these two.
  int32_t* lin;
  int32_t* ang;
  std::string* msg;
  bool inCoords = false;

  // The message carries no line number yet; read_pattern_text adds it, because only it knows where
  // the statement stood.
  int fail(int e, const std::string& m) {
    *msg = m;
    return e;
  }

  // A unit word of the established kind; "" when none is given. Answers 0 or 242 with the message.
  int unit(bool linear, const std::string& word, const std::string& notFound, const std::string& discrepancy,
           bool unknownFirst = false) {
    if (word.empty()) return 0;
    const int32_t code = linear ? u_length_unit_code(word.c_str()) : u_angle_unit_code(word.c_str());
    int32_t* est = linear ? lin : ang;
    // An unknown word has code 0, which also differs from a settled unit. Without this early test
    // it would be reported as a discrepancy once a unit is settled; unknownFirst has it reported
    // as unrecognized instead.
    if (unknownFirst && code == 0) return fail(ERR_INVALID_PARAM, fmt(notFound.c_str(), word));
    if (*est != 0 && code != *est) return fail(ERR_INVALID_PARAM, fmt(discrepancy.c_str(), word));
    if (code == 0) return fail(ERR_INVALID_PARAM, fmt(notFound.c_str(), word));
    *est = code;
    return 0;
  }

  // Puts inches on the scale of the spacing limit, so 10000 is reached at about 393.7 inches.
  // Other units are compared as they stand. It looks at the settled unit, so the statement's own
  // unit word has to be handled first.
  float range_value(float v) const { return *lin == kMcUnitInches ? float(double(v) * 25.4) : v; }

  // Answers 0 when the statement has no value and is ignored, an error code when the value is bad,
  // and -1 when it was stored. Callers return at once on 0 or more and go on to their range tests
  // on -1. With positive set, zero is refused too.
  int count(const std::vector<std::string>& w, const char* key, int32_t* field, bool positive) {
    if (w.size() < 2) return 0;
    const std::string k = key;
    int32_t v;
    if (!parse_int(w[1], &v)) return fail(ERR_INVALID_PARAM, fmt((k + " data must be an integer, not '%s'").c_str(), w[1]));
    if (positive && v < 1) return fail(ERR_PARAM_OUT_OF_RANGE, k + " data must be greater than zero");
    if (!positive && v < 0) return fail(ERR_PARAM_OUT_OF_RANGE, k + " data cannot be less than zero");
    *field = v;
    return -1;  // stored; the caller's checks follow
  }

  int spacing(const std::vector<std::string>& w, const char* key, float* field, bool secondary, const char* rectName,
              const char* circName) {
    if (w.size() < 2) return 0;
    const std::string k = key;
    // The unit comes before the number because range_value below depends on it.
    if (w.size() >= 3)
      if (int e = unit(true, w[2], k + " linear unit not found", k + " linear unit discrepency")) return e;
    float v;
    if (!parse_float(w[1], &v)) return fail(ERR_INVALID_PARAM, fmt((k + " data must be a float, not '%s'").c_str(), w[1]));
    if (v < 0) return fail(ERR_PARAM_OUT_OF_RANGE, k + " data cannot be less than zero");
    *field = v;
    // The largest float means "not set" and is not scaled, as 25.4 times it does not fit a float.
    // A secondary spacing may hold it and becomes 0 with the defaults; a main spacing that holds
    // it fails the 10000 limit below.
    const float rv = v == kLargest ? v : range_value(v);
    if (secondary) {
      if (r->type != SC_PAT_RECT) return fail(ERR_INVALID_PARAM, "Secondary Information is only valid for type RECT");
      if (v != kLargest && rv >= 10000) return fail(ERR_PARAM_OUT_OF_RANGE, std::string(rectName) + " out of valid range");
      return 0;
    }
    const char* name = r->type == SC_PAT_RECT ? rectName : circName;
    if (r->type != SC_PAT_RECT && r->type != SC_PAT_CIRC) return fail(ERR_INVALID_PARAM, k + " field must be null");
    if (rv < 0) return fail(ERR_PARAM_OUT_OF_RANGE, std::string(name) + " must be non-negative");
    if (rv >= 10000) return fail(ERR_PARAM_OUT_OF_RANGE, std::string(name) + " must be less than 10000");
    return 0;
  }

  // A name-valued statement: the code, or an error.
  int name(const std::string& line, const char* key, int8_t* field, int lo, int hi, const char* invalid) {
    // The rest of the line is looked up, not one word, so that "Rows Rast" is found as well as
    // "RowsRast". A key without a value is ignored and leaves the default to apply.
    const std::string v = rest_of(line);
    if (v.empty()) return 0;
    const int8_t c = sc_lookup_pattern_word(v);
    if (c == kPatRecCodeNotGiven) return fail(ERR_INVALID_PARAM, fmt((std::string(key) + " '%s' unrecognized").c_str(), v));
    *field = c;
    // The lookup covers all groups, so this test is what ties the code to the field. "Order
    // RowsSerp" gives 2, which is within 0 to 3 for a grid but refused for circles, where hi is 1.
    if (c < lo || c > hi) return fail(ERR_PARAM_OUT_OF_RANGE, invalid);
    return 0;
  }

  // A position value with a unit word after it; yIsT tells the other coordinate's field.
  int place(const std::vector<std::string>& w, const char* key, float* field, bool linear, const float* other,
            const char* systemError, const char* notFound, bool unknownFirst) {
    // Y and T exclude each other, so whichever comes second is refused, even with no value after
    // it. This needs the other field still unset, so the defaults must not run on the record
    // before the text is read.
    if (other && pat_rec_given(*other)) return fail(ERR_INVALID_PARAM, systemError);
    if (w.size() < 2) return 0;
    const std::string k = key;
    float v;
    if (!parse_float(w[1], &v)) return fail(ERR_INVALID_PARAM, fmt((k + " must be a float, not '%s'").c_str(), w[1]));
    *field = v;
    if (w.size() < 3) return 0;
    return unit(linear, w[2], notFound, k + (linear ? " linear unit discrepency" : " angular unit discrepency"), unknownFirst);
  }

  // Picks the statement by the start of its line, so keys are tried in a fixed order and an
  // unmatched line is an error. The type must already be in the record, since most tests and
  // limits depend on it.
  int statement(const std::string& line) {
    const std::vector<std::string> w = words_of(line);
    const bool rect = r->type == SC_PAT_RECT, circ = r->type == SC_PAT_CIRC;
    // The general key, the grid key and the circle key fill the same field. The type, not the key
    // used, decides the limit: 999 rows or 10 circles.
    if (begins_with(line, "numrowsorcircles") || begins_with(line, "numrows") || begins_with(line, "numcircles")) {
      int e = count(w, "NumRowsOrCircles", &r->numRowsOrCircles, true);
      if (e >= 0) return e;
      if (rect && r->numRowsOrCircles > 999) return fail(ERR_PARAM_OUT_OF_RANGE, "Number of rows out of bounds");
      if (circ && r->numRowsOrCircles > 10) return fail(ERR_PARAM_OUT_OF_RANGE, "Number of circles out of bounds");
      if (!rect && !circ) return fail(ERR_INVALID_PARAM, "don't use NumRowsOrCircles for this type!");
      return 0;
    }
    if (begins_with(line, "rowspcorrad1") || begins_with(line, "rowspc") || begins_with(line, "radius1"))
      return spacing(w, "RowSpcOrRad1", &r->rowSpcOrRad1, false, "Row spacing", "Radius1");
    if (begins_with(line, "numcolsorradials") || begins_with(line, "numcols") || begins_with(line, "numradials")) {
      // Unlike the rows, columns and radials may be 0, so the last argument is false.
      int e = count(w, "NumColsOrRadials", &r->numColsOrRadials, false);
      if (e >= 0) return e;
      if (rect && r->numColsOrRadials > 999) return fail(ERR_PARAM_OUT_OF_RANGE, "Number of columns out of bounds");
      if (circ && r->numColsOrRadials > 24) return fail(ERR_PARAM_OUT_OF_RANGE, "Number of radials out of bounds");
      if (!rect && !circ) return fail(ERR_INVALID_PARAM, "don't use NumColsOrRadials for this type!");
      return 0;
    }
    if (begins_with(line, "colspcorrad2") || begins_with(line, "colspc") || begins_with(line, "radius2"))
      return spacing(w, "ColSpcOrRad2", &r->colSpcOrRad2, false, "Column spacing", "Radius2");
    for (const bool rows : {true, false}) {
      if (begins_with(line, rows ? "secnumrows" : "secnumcols")) {
        int e = count(w, rows ? "SecNumRows" : "SecNumCols", rows ? &r->secNumRows : &r->secNumCols, false);
        if (e >= 0) return e;
        if (!rect) return fail(ERR_INVALID_PARAM, "Secondary Information is only valid for type RECT");
        if ((rows ? r->secNumRows : r->secNumCols) > 999)
          return fail(ERR_PARAM_OUT_OF_RANGE, rows ? "Number of secondary rows out of valid range"
                                                   : "Number of secondary columns out of valid range");
        return 0;
      }
      if (begins_with(line, rows ? "secrowspc" : "seccolspc"))
        return spacing(w, rows ? "SecRowSpc" : "SecColSpc", rows ? &r->secRowSpc : &r->secColSpc, true,
                       rows ? "Secondary row spacing" : "Secondary column spacing", "");
    }
    if (begins_with(line, "rectoriginloc")) {
      if (!rect) return fail(ERR_INVALID_PARAM, "RectOriginLoc only valid for Type RECT");
      // A one-character value is refused like any other unknown name: ignoring it would leave the
      // grid silently at the default corner.
      return name(line, "RectOriginLoc", &r->RectOriginLoc, SC_PAT_RECT_ORIGIN_LOC_MIN, SC_PAT_RECT_ORIGIN_LOC_MAX,
                  "RectOriginLoc is invalid");
    }
    if (begins_with(line, "rotation")) {
      if (w.size() < 2) return 0;
      float v;
      const std::string u = w.size() >= 3 ? w[2] : "";
      if (!parse_float(w[1], &v)) {
        std::string ignored;
        // With a bad number the unit word is still taken in, but its own complaint goes to a
        // scratch string so that the number is what gets reported. msg must be put back before
        // fail, which writes through it.
        std::string* keep = msg;
        msg = &ignored;
        (void)unit(false, u, "", "");
        msg = keep;
        return fail(ERR_INVALID_PARAM, fmt("Rotation data must be a float, not '%s'", w[1]));
      }
      r->rotation = v;
      return unit(false, u, "Rotation angular unit not found", "Rotation angular unit discrepency");
    }
    if (begins_with(line, "order")) {
      if (!rect && !circ) return fail(ERR_INVALID_PARAM, "Order only valid for Type RECT or Type CIRC");
      return name(line, "Order", &r->order, 0, rect ? 3 : 1, rect ? "Order invalid for RECT" : "Order invalid for CIRC");
    }
    // Only the opening line is handled here, its type and its unit. The coordinate lines after it
    // are read by read_pattern_text once this has succeeded.
    if (begins_with(line, "begincoords")) {
      if (!sc_is_free_type(r->type))
        return fail(ERR_INVALID_PARAM, fmt("'BeginCoords' cannot be used for type %s", name_in(kType, 5, r->type)));
      if (w.size() < 2) return 0;
      const bool linear = r->type == SC_PAT_FREE_RECT;
      return unit(linear, w[1], linear ? "BeginCoords linear units '%s' unrecognized" : "BeginCoords angular units '%s' unrecognized",
                  linear ? "BeginCoords linear unit discrepency" : "BeginCoords angular unit discrepency");
    }
    // A section's own end line is used up by the loop that reads the section, so one that arrives
    // here has no opening. The same goes for EndMap below.
    if (begins_with(line, "endcoords"))
      return fail(ERR_INVALID_PARAM, "'EndCoords' read prior to a 'BeginCoords' statement");
    if (begins_with(line, "operation")) return name(line, "Operation", &r->operation, 0, 2, "Operation invalid");
    if (begins_with(line, "scriptfilename")) {
      if (r->operation != 2) return fail(ERR_INVALID_PARAM, "ScriptFileName only valid for Operation RunScript");
      if (w.size() < 2) return 0;
      const std::string& n = w[1];
      if (n.size() > 20) return fail(ERR_INVALID_PARAM, fmt("Script filename '%s' cannot be longer than 20 chars", n));
      for (size_t i = 0; i < n.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(n[i]);
        // The first character must be a letter or digit; the listed signs may follow. strchr also
        // finds the terminating null of its list, so the last test keeps a null character from
        // passing. The cast above is needed because isalnum is undefined for negative values.
        const bool ok = std::isalnum(c) || (i > 0 && std::strchr("!#%+-_.", c) && c);
        if (!ok) {
          char buf[640];
          std::snprintf(buf, sizeof buf, "Script filename '%s' contains an invalid character at position %d", n.c_str(),
                        int(i + 1));
          return fail(ERR_INVALID_PARAM, buf);
        }
      }
      r->hasScriptFileName = true;
      r->scriptFileName = n;
      return 0;
    }
    if (begins_with(line, "prompt")) return name(line, "Prompt", &r->prompt, 0, 3, "Incorrect Prompt");
    for (const bool before : {true, false}) {
      if (!begins_with(line, before ? "pausebefore" : "pauseafter")) continue;
      if (w.size() < 2) return 0;
      float v;
      if (!parse_float(w[1], &v))
        return fail(ERR_INVALID_PARAM, fmt(before ? "PauseBefore data must be a float, not '%s'" : "PauseAfter data must be a float, not '%s'", w[1]));
      (before ? r->pauseBefore : r->pauseAfter) = v;
      if (v < 0 || v >= 1e14f)
        return fail(ERR_PARAM_OUT_OF_RANGE, before ? "Pause Before out of valid range" : "Pause After out of valid range");
      return 0;
    }
    if (begins_with(line, "failaction")) return name(line, "FailAction", &r->failAction, 0, 2, "FailAction invalid");
    for (const bool start : {true, false}) {
      if (!begins_with(line, start ? "startcmd" : "endcmd")) continue;
      const std::string v = rest_of(line);
      // The writer puts the whole command between double quotes without escaping anything, so a
      // value that opens and closes with the same quote is the text between them, quotes inside
      // included; any other value is cut at its quotes.
      const size_t last = v.find_last_not_of(" \t");
      // A value of "say "hi"" gives the command say "hi", with the inner quotes kept. Blanks after
      // the closing quote are passed over.
      if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && last != std::string::npos && last > 0 && v[last] == v[0]) {
        // With last at 1 there is nothing between the quotes, and the command stays unset.
        if (last > 1) {
          (start ? r->hasStartCmd : r->hasEndCmd) = true;
          (start ? r->startCmd : r->endCmd) = v.substr(1, last - 1);
        }
        return 0;
      }
      // Takes the first piece between quotes that is not empty: run 'a' b gives "run " with its
      // blank, and 'abc without a closing quote gives abc.
      size_t b = 0;
      while (b < v.size()) {
        const size_t e = v.find_first_of("'\"", b);
        const std::string piece = v.substr(b, e == std::string::npos ? std::string::npos : e - b);
        if (!piece.empty()) {
          (start ? r->hasStartCmd : r->hasEndCmd) = true;
          (start ? r->startCmd : r->endCmd) = piece;
          break;
        }
        if (e == std::string::npos) break;
        b = e + 1;
      }
      return 0;
    }
    // X belongs to both coordinate systems, so no other field excludes it.
    if (begins_with(line, "originx")) return place(w, "OriginX", &r->originX, true, nullptr, "", "OriginX units '%s' unrecognized", true);
    if (begins_with(line, "originy"))
      return place(w, "OriginY", &r->originY, true, &r->originT, "Origin coordinate system error", "OriginY units '%s' unrecognized", false);
    if (begins_with(line, "origint"))
      return place(w, "OriginT", &r->originT, false, &r->originY, "Origin coordinate system error", "OriginT units '%s' unrecognized", false);
    if (begins_with(line, "loadx")) return place(w, "LoadX", &r->loadX, true, nullptr, "", "LoadX linear unit not found", false);
    if (begins_with(line, "loady"))
      return place(w, "LoadY", &r->loadY, true, &r->loadT, "Load coordinate system error", "LoadY units '%s' unrecognized", false);
    if (begins_with(line, "loadt"))
      return place(w, "LoadT", &r->loadT, false, &r->loadY, "Load coordinate system error", "LoadT units '%s' unrecognized", false);
    if (begins_with(line, "endmap")) return fail(ERR_INVALID_PARAM, "'EndMap' read prior to a 'BeginMap' statement");
    // The word list can be empty: a line of nine or more blanks keeps at least one after trimming
    // and so counts as significant.
    return fail(ERR_INVALID_PARAM, fmt("Statement '%s' not found", w.empty() ? std::string() : w[0]));
  }
};

// strchr would find a null character at the end of its list, so that is ruled out first.
bool coord_sep(char c) { return c && std::strchr(", \t", c); }

// Tells whether s starts with either spelling. It is used for opening lines as well as closing
// ones.
bool section_end(const std::string& s, const char* a, const char* b) { return begins_with(s, a) || begins_with(s, b); }

}  // namespace

namespace {

// The reader of a pattern's text, of the file at path when there is one (named in a refusal of
// the whole file).
int read_pattern_text(const std::string& text, const std::string& path, StagePatternRec* r, int32_t* lin, int32_t* ang,
                      std::string* msg) {
  msg->clear();
  // The text is split as a whole before any statement is read, so an overlong line is refused
  // while the record is still untouched.
  const std::vector<Line> lines = split_lines(text);
  if (!lines.empty() && lines.back().tooLong) {
    *msg = "Line " + std::to_string(lines.size()) + ": Line longer than " + std::to_string(kPatFileMaxLine - 1) +
           " characters" + (path.empty() ? "" : " in pattern file " + path) + "\n";
    return ERR_INVALID_PARAM;
  }
  size_t next = 0;  // index of the next line to read; its number is next + 1
  int lineNo = 0;
  std::string s;
  // Moves to the next line that is neither empty nor a comment and leaves its trimmed text in s,
  // overwriting the previous one. lineNo counts the skipped lines too, so it matches what an
  // editor shows.
  const auto next_significant = [&]() {
    while (next < lines.size()) {
      lineNo = int(++next);
      if (significant(lines[next - 1].text, &s)) return true;
    }
    return false;
  };
  PatternReader rd{r, lin, ang, msg};
  // The call to rd.fail is an argument here, so its message is in place by the time the line
  // number is put in front.
  const auto failed = [&](int e, int at) {
    *msg = "Line " + std::to_string(at) + ": " + *msg + "\n";
    return e;
  };
  if (!next_significant()) return failed(rd.fail(ERR_CANT_READ_FILE, "Type statement not found at top of file, aborting\n"), lineNo);
  if (begins_with(s, "version")) {
    const std::vector<std::string> w = words_of(s);
    if (w.size() >= 2) {
      int32_t v;
      if (!parse_int(w[1], &v)) return failed(rd.fail(ERR_INVALID_PARAM, fmt("Version data must be an integer, not '%s'", w[1])), lineNo);
      if (v < 1 || v > 5) return failed(rd.fail(ERR_INVALID_PARAM, fmt_int("File Version '%ld' incorrect", v)), lineNo);
      r->version = v;
    }
    // When nothing follows Version, s must not keep old text; emptied, it fails the Type test
    // below with that test's message.
    if (!next_significant()) s.clear();
  }
  if (!begins_with(s, "type")) return failed(rd.fail(ERR_CANT_READ_FILE, "Type statement not found at top of file, aborting\n"), lineNo);
  {
    const std::string v = rest_of(s);
    if (v.empty()) return failed(rd.fail(ERR_INVALID_PARAM, "Type error"), lineNo);
    const int8_t c = sc_lookup_pattern_word(v);
    if (c == kPatRecCodeNotGiven) return failed(rd.fail(ERR_INVALID_PARAM, fmt("Type '%s' unrecognized", v)), lineNo);
    // Stored before any other statement is read, because PatternReader::statement chooses its
    // fields and limits by it.
    r->type = c;
    if (c < 1 || c > 3) return failed(rd.fail(ERR_PARAM_OUT_OF_RANGE, "Invalid pattern type"), lineNo);
  }
  while (next_significant()) {
    // Kept because lineNo moves on while a section is read, and errors about the section are
    // counted from its opening line.
    const int opening = lineNo;
    const bool map = section_end(s, "beginmap", "begin map");
    const bool coords = !map && section_end(s, "begincoords", "begin coords");
    // BeginMap is not known to statement, so it must be kept from it. BeginCoords goes through it
    // for its type and unit before its lines are read.
    if (!map) {
      if (int e = rd.statement(s)) return failed(e, opening);
      if (!coords) continue;
    }
    // The section's end, as a line with no leading blank.
    size_t end = next;
    const char* e1 = map ? "endmap" : "endcoords";
    const char* e2 = map ? "end map" : "end coords";
    while (end < lines.size() && !section_end(lines[end].text, e1, e2)) ++end;
    // The closing line is looked for before any row is read, so a section left open is reported at
    // its opening and not as a bad row further on.
    if (end >= lines.size())
      return failed(rd.fail(ERR_INVALID_PARAM, map ? "'EndMap' statement not found\n" : "There is no 'EndCoords' statement\n"),
                    opening);
    int read = 0;
    if (map) {
      // A second map in the same text replaces the first.
      r->hasMap = true;
      r->map.clear();
      r->mapRows = 0;
      bool first = true;
      while (next_significant() && !section_end(s, "endmap", "end map")) {
        ++read;
        if (first) {
          // The first row sets the width of a grid or circle map, and each later row must match
          // it. A free map has ten cells a row: a shorter row is allowed and anything past the
          // tenth character is dropped.
          r->mapWidth = sc_is_free_type(r->type) ? 10 : int32_t(s.size());
          first = false;
        }
        ++r->mapRows;
        if (!sc_is_free_type(r->type) && s.size() != size_t(r->mapWidth))
          return failed(rd.fail(ERR_INVALID_PARAM, "all map strings not the same length"), opening + read);
        const std::string cells = s.substr(0, size_t(r->mapWidth));
        for (char c : cells) {
          if (c < '0' || c > '9') return failed(rd.fail(ERR_COEF_OUT_OF_RANGE, fmt_char("Map character '%c' out of range", c)), opening + read);
        }
        // The rows are joined without breaks, so in a free map whose rows but the last are full,
        // character k belongs to coordinate k.
        r->map += cells;
      }
    } else {
      rd.inCoords = true;
      r->numCoords = 0;
      r->coords.clear();
      r->labels.clear();
      while (next_significant() && !section_end(s, "endcoords", "end coords")) {
        ++read;
        if (uint32_t(r->numCoords) >= kPatFileMaxCoords)
          return failed(rd.fail(ERR_PARAM_OUT_OF_RANGE, fmt_int("More than %ld coordinates", long(kPatFileMaxCoords))), opening + read);
        ++r->numCoords;
        // Coordinates and labels grow together, also for a line without a label, so one index
        // serves both lists.
        r->coords.emplace_back(0.0f, 0.0f);
        r->labels.emplace_back();
        size_t k = 0;
        while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
        if (k >= s.size()) return failed(rd.fail(ERR_CORRUPT_DATA_FILE, "error reading coordinates\n"), opening + read);
        // Takes the characters up to a separator and then skips the whole run of separators, so
        // "1,,2" reads as 1 and 2. In "1.5,2<tab><tab>A1 x" the two calls give 1.5 and 2 and leave
        // k at the A, so the label is "A1 x". A line that starts with a comma gives an empty value
        // and is refused.
        const auto value = [&](std::string* out) {
          const size_t b = k;
          while (k < s.size() && !coord_sep(s[k])) ++k;
          *out = s.substr(b, k - b);
          if (k < s.size()) ++k;
          while (k < s.size() && coord_sep(s[k])) ++k;
          return !out->empty();
        };
        std::string xs, ys;
        if (!value(&xs) || !value(&ys)) return failed(rd.fail(ERR_CORRUPT_DATA_FILE, "error reading coordinates\n"), opening + read);
        float x, y;
        if (!parse_float(xs, &x)) return failed(rd.fail(ERR_INVALID_PARAM, fmt("CoordArray x-coord must be a float, not '%s'", xs)), opening + read);
        if (!parse_float(ys, &y)) return failed(rd.fail(ERR_INVALID_PARAM, fmt("CoordArray y-coord must be a float, not '%s'", ys)), opening + read);
        r->coords.back() = {x, y};
        std::string label = s.substr(k);
        if (label.size() > kPatFileMaxLabel)
          return failed(rd.fail(ERR_PARAM_OUT_OF_RANGE, fmt_int("Coordinate label longer than %ld characters", long(kPatFileMaxLabel))),
                        opening + read);
        r->labels.back() = label;
      }
      rd.inCoords = false;
    }
  }
  // Reached only on success: a text that names no unit is in millimetres and degrees. After an
  // error either unit may still be 0.
  if (*lin == 0) *lin = kMcUnitMillimetres;
  if (*ang == 0) *ang = kMcUnitDegrees;
  return 0;
}

}  // namespace

// The empty path keeps a file name out of the message about an overlong line.
int sc_read_pattern_text(const std::string& text, StagePatternRec* r, int32_t* lin, int32_t* ang, std::string* msg) {
  return read_pattern_text(text, "", r, lin, ang, msg);
}

int sc_read_pattern_file(const std::string& path, StagePatternRec* r, int32_t* lin, int32_t* ang, std::string* msg) {
  msg->clear();
  std::string text;
  const WholeFile read = u_read_whole_file(path.c_str(), kPatFileMaxBytes, &text);
  // A missing file answers the cannot-read code; other failures to open or read fall through to
  // the cannot-open code further down.
  if (read.status == WholeFile::kCannotOpen && read.error == ENOENT) {
    *msg = fmt("Line 0: File does not exist: %s\n", path);
    return ERR_CANT_READ_FILE;
  }
  if (read.status == WholeFile::kNotRegular || read.status == WholeFile::kTooLarge) {
    // A FIFO would wait for a writer and a device give bytes without end; a pattern larger than
    // its positions can fill is no pattern. Neither is read.
    *msg = "Line 0: Cannot read pattern file " + path + ": " + read.why() + "\n";
    return ERR_CANT_READ_FILE;
  }
  if (!read) {
    *msg = fmt("Line 0: Error opening file %s\n", path);
    return ERR_CANT_OPEN_FILE;
  }
  return read_pattern_text(text, path, r, lin, ang, msg);
}

// ---- the pattern side ----

namespace {

float to_unit(float v, int32_t from, int32_t to, bool linear) {
  // A coordinate that is not set must stay exactly as it is, since a scaled marker would pass for
  // a value. Equal or unknown units also leave the number unchanged.
  if (!sc_is_set(v) || from == 0 || to == 0 || from == to) return v;
  const double c = linear ? convert_length_units(v, from, to) : convert_angle_units(v, from, to);
  return float(c);
}

}  // namespace

// Answers "" for success or the text to show. p is not const because an empty free pattern has its
// size set on the way.
std::string sc_pattern_save(ScPatternSetup& p, const std::string& path) {
  ScPatternDesc& d = p.desc;
  StagePatternRec* r = sc_new_pattern_rec();
  if (!r) return " Out of memory. ";
  r->version = 5;
  r->type = d.type;
  r->numRowsOrCircles = int32_t(d.numRowsOrCircles);
  r->numColsOrRadials = int32_t(d.numColsOrRadials);
  r->rowSpcOrRad1 = d.rowSpcOrRad1;
  r->colSpcOrRad2 = d.colSpcOrRad2;
  r->secNumRows = int32_t(d.secNumRows);
  r->secNumCols = int32_t(d.secNumCols);
  r->secRowSpc = d.secRowSpc;
  r->secColSpc = d.secColSpc;
  r->RectOriginLoc = d.rectOriginLoc;
  r->rotation = d.rotation;
  r->order = d.order;
  r->operation = d.operation;
  r->prompt = d.prompt;
  r->pauseBefore = d.pauseBefore;
  r->pauseAfter = d.pauseAfter;
  r->failAction = d.failureAction;
  if (!p.scriptFile.empty()) r->hasScriptFileName = true, r->scriptFileName = p.scriptFile;
  if (!p.startCmd.empty()) r->hasStartCmd = true, r->startCmd = p.startCmd;
  if (!p.endCmd.empty()) r->hasEndCmd = true, r->endCmd = p.endCmd;
  if (sc_is_free_type(d.type)) {
    r->numCoords = int32_t(d.positions.size());
    for (const ScFreePos& fp : d.positions) {
      // The file has one column for the second coordinate. A position has either Y or T set, as
      // sc_pattern_load leaves the other at kScNotSet, and the one that is set is written.
      const float second = sc_is_set(fp.coords[SC_Y]) ? fp.coords[SC_Y] : fp.coords[SC_T];
      r->coords.emplace_back(fp.coords[SC_X], second);
      r->labels.push_back(fp.title);
    }
  }
  // The origin and the load position carry units of their own, while the file has one of each
  // kind, so they are converted to the pattern's units here.
  const auto put = [&](const ScFreePos& pos, float* x, float* y, float* t) {
    *x = to_unit(pos.coords[SC_X], pos.linUnit, d.linUnit, true);
    *y = to_unit(pos.coords[SC_Y], pos.linUnit, d.linUnit, true);
    *t = to_unit(pos.coords[SC_T], pos.angUnit, d.angUnit, false);
  };
  put(p.origin, &r->originX, &r->originY, &r->originT);
  put(p.load, &r->loadX, &r->loadY, &r->loadT);
  r->mapWidth = sc_is_free_type(d.type) ? int32_t(kScPatFreeCols) : int32_t(d.numColsOrRadials);
  if (sc_is_free_type(d.type) && d.positions.empty()) {
    sc_pat_set_size(d, 1, kScPatFreeCols);
    r->mapRows = 1;
  }
  // Joins the rows into one string and ends at the first cell that is not a digit, in whichever
  // row it stands. A free pattern of 12 positions must give 12 digits, ten from the first row and
  // two from the second, or sc_check_pattern_rec refuses the record.
  if (!d.map.empty()) {
    r->mapRows = int32_t(d.numRowsOrCircles);
    r->hasMap = true;
    bool stop = false;
    for (const std::string& row : d.map) {
      for (char c : row) {
        if (c < '0' || c > '9') {
          stop = true;
          break;
        }
        r->map += c;
      }
      // The break above leaves only the inner loop, so the flag carries the stop out to the rows.
      if (stop) break;
    }
  }
  std::string msg;
  const int e = sc_write_pattern_file(path, r, d.linUnit, d.angUnit, &msg);
  // Released before either return, as neither the message nor the code depends on the record.
  sc_free_pattern_rec(r);
  if (e == 0) return "";
  return msg.empty() ? std::string(tb_err_string(e)) : msg;
}

std::string sc_pattern_load(const std::string& path, ScPatternSetup* out) {
  *out = ScPatternSetup();
  ScPatternDesc& d = out->desc;
  StagePatternRec* r = sc_new_pattern_rec();
  if (!r) return " Out of memory. ";
  std::string msg;
  int32_t lin = 0, ang = 0;
  int e = sc_read_pattern_file(path, r, &lin, &ang, &msg);
  d.linUnit = lin;
  d.angUnit = ang;
  // Each step runs only if the one before succeeded, so e and msg belong to the first failure.
  if (!e) e = sc_check_pattern_rec(r, &msg);
  if (!e) e = sc_pattern_rec_defaults(r);
  if (e) {
    sc_free_pattern_rec(r);
    // These codes also come from a text without a Type statement, so its line-numbered message is
    // replaced by this one. Errors in later statements keep theirs.
    if (e == ERR_CANT_OPEN_FILE || e == ERR_CANT_READ_FILE) return "File " + path + " is " + " Not a pattern file. ";
    if (e == ERR_NO_MEM) return " Out of memory. ";
    return msg;
  }
  d.type = r->type;
  // Needs the type in place. The record's values are copied after it, so they replace the defaults
  // it sets.
  sc_pat_set_defaults(d, lin, ang, true);
  if (d.type == SC_PAT_RECT || d.type == SC_PAT_CIRC) {
    // Sets up the grid before the map is copied, since the copy below only fills cells that exist.
    sc_pat_set_size(d, uint32_t(r->numRowsOrCircles), uint32_t(r->numColsOrRadials));
    d.rowSpcOrRad1 = r->rowSpcOrRad1;
    d.colSpcOrRad2 = r->colSpcOrRad2;
    d.order = r->order;
    // A secondary value of 0 stands for "not in the file" and leaves what sc_pat_set_defaults
    // chose.
    if (r->secNumRows != 0) d.secNumRows = uint32_t(r->secNumRows);
    if (r->secNumCols != 0) d.secNumCols = uint32_t(r->secNumCols);
    if (r->secRowSpc != 0) d.secRowSpc = r->secRowSpc;
    if (r->secColSpc != 0) d.secColSpc = r->secColSpc;
    if (d.type == SC_PAT_RECT) d.rectOriginLoc = r->RectOriginLoc;
  }
  // True after the defaults, so a pattern without a script name is loaded with "MyScript.scr".
  if (r->hasScriptFileName) out->scriptFile = r->scriptFileName;
  if (r->hasStartCmd) out->startCmd = r->startCmd;
  if (r->hasEndCmd) out->endCmd = r->endCmd;
  d.rotation = r->rotation;
  d.operation = r->operation;
  d.prompt = r->prompt;
  d.pauseBefore = r->pauseBefore;
  d.pauseAfter = r->pauseAfter;
  d.failureAction = r->failAction;
  // Must be settled before the positions are read, as it decides whether their second number goes
  // to Y or to T.
  d.patCoordSys = d.type == SC_PAT_RECT || d.type == SC_PAT_FREE_RECT ? SC_CARTESIAN : SC_POLAR;
  if (sc_is_free_type(d.type)) {
    for (size_t i = 0; i < r->coords.size() && i < size_t(r->numCoords); ++i) {
      ScFreePos fp;
      for (float& v : fp.coords) v = kScNotSet;
      fp.linUnit = lin;
      fp.angUnit = ang;
      fp.coords[SC_X] = r->coords[i].first;
      fp.coords[d.patCoordSys == SC_CARTESIAN ? SC_Y : SC_T] = r->coords[i].second;
      if (i < r->labels.size()) fp.title = r->labels[i];
      d.positions.push_back(fp);
    }
  }
  // Turns the record's largest-float mark back into kScNotSet. T is taken only when Y is absent,
  // so a position does not end up with both.
  const auto take = [&](ScFreePos& pos, float x, float y, float t) {
    for (float& v : pos.coords) v = kScNotSet;
    pos.linUnit = lin;
    pos.angUnit = ang;
    if (x != kLargest) pos.coords[SC_X] = x;
    if (y != kLargest) pos.coords[SC_Y] = y;
    else if (t != kLargest) pos.coords[SC_T] = t;
  };
  take(out->origin, r->originX, r->originY, r->originT);
  take(out->load, r->loadX, r->loadY, r->loadT);
  if (r->hasMap) {
    if (sc_is_free_type(d.type)) {
      for (size_t k = 0; k < d.positions.size() && k < r->map.size(); ++k) {
        const char c = r->map[k];
        d.positions[k].mapVal = c >= '0' && c <= '9' ? c : '0';
      }
    } else {
      // The flat string is dealt out cell by cell over the rows of d.map. Surplus characters are
      // ignored, and cells beyond the end of the string keep their value.
      size_t k = 0;
      for (std::string& row : d.map)
        for (char& cell : row)
          if (k < r->map.size()) {
            const char c = r->map[k++];
            cell = c >= '0' && c <= '9' ? c : '0';
          }
    }
  }
  if (sc_is_free_type(d.type)) {
    d.numRowsOrCircles = 0;
    const uint32_t n = uint32_t(d.positions.size());
    // Rounds up to whole rows: with ten columns, 23 positions give (23 + 9) / 10 = 3 rows. A
    // pattern without positions still gets one row, as it does when saved.
    sc_pat_set_size(d, n ? (n + kScPatFreeCols - 1) / kScPatFreeCols : 1, kScPatFreeCols);
    // Comes last, once the positions have their mapVal and the grid has its size.
    sc_pat_reset_map_values(d);
  }
  sc_free_pattern_rec(r);
  return "";
}
