// The lexer: one token per call from the line in the state's line buffer, with the interactive
// commands recognised as the first word of a line; and the number and string scanners that the
// input statements share.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/grammar.hpp"
#include "script/interp.h"

namespace bi {
namespace {

// LexNumber gives up as soon as it has stored more characters than this, counting sign, point and
// exponent. It equals kMaxGroups * 9, the number of digits ReadNumber can hold, so a text that
// passes here fits there.
constexpr int kMaxNumberText = 198;
constexpr int kMaxScanned = 255;
constexpr int kMaxGroups = 22;

// Operator rows of the symbolic operators, in the layout of the keyword rows.
const bi_keyword kPlus = {"+", TOK_ADDOP, {}, OP_PLUS};
const bi_keyword kMinus = {"-", TOK_ADDOP, {}, OP_MINUS};
const bi_keyword kTimes = {"*", TOK_MULOP, {}, OP_TIMES};
const bi_keyword kDivide = {"/", TOK_MULOP, {}, OP_DIVIDE};
const bi_keyword kConcat = {"&", TOK_MULOP, {}, OP_CONCAT};
const bi_keyword kPower = {"^", TOK_POWOP, {}, OP_POWER};
const bi_keyword kGe = {">=", TOK_RELOP, {}, OP_GE};
const bi_keyword kGt = {">", TOK_RELOP, {}, OP_GT};
const bi_keyword kLe = {"<=", TOK_RELOP, {}, OP_LE};
const bi_keyword kLt = {"<", TOK_RELOP, {}, OP_LT};
const bi_keyword kNe = {"<>", TOK_RELOP, {}, OP_NE};

int TraceLevel() { return Option('L'); }

// A newline is not a blank: lex stops at it and Dispatch hands it on as a token of its own.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r'; }

// Digits and dots continue a word but cannot begin one, because Dispatch enters LexWord only on a
// letter or an underscore. So a.b1 is one word, while .5 is a number.
bool IsWordChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

int32_t Column(const char* p) { return static_cast<int32_t>(p - BIC->line); }

// The command named by a first word, 0 for an ambiguous abbreviation, -1 for none.
int FindCommand(const char* word) {
  if (TraceLevel() >= 2) fprintf(stderr, "\tSearching Commands.\n");
  size_t len = strlen(word);
  // The binary search needs rows 1 to kCommandRows - 1 sorted by name in strncmp order. Row 0 is
  // never looked at.
  int lo = 1, hi = kCommandRows - 1;  // the first row not smaller in the word's length
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (strncmp(bi_commands[mid].name, word, len) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const bi_keyword& row = bi_commands[lo];
  if (strncmp(row.name, word, len) != 0) return -1;
  // Names that share a prefix are neighbours in a sorted table, so the next row alone shows
  // whether an abbreviation fits more than one command. On the last row, after is row itself and
  // there is no rival.
  const bi_keyword& after = bi_commands[lo + 1 < kCommandRows ? lo + 1 : lo];
  if (&after == &row || strncmp(after.name, word, len) != 0) return row.token;
  // A word that spells a command in full wins over longer names that begin with it. The full name
  // sorts before those, so it is the row the search lands on.
  if (strcmp(row.name, word) == 0) return row.token;
  return 0;
}

// Reads a word and tries it as a command, then as a keyword, then as an identifier. The type
// suffix decides the token only when both lookups fail.
int LexWord(bi_yystype* value) {
  bi_state* s = BIC;
  char* start = s->cursor;
  char* w = s->word;
  // Two bytes stay free for a suffix character and the terminating NUL. Characters beyond the
  // limit are consumed but not stored, so an overlong word is cut, not split into two tokens.
  char* const wend = s->word + sizeof s->word - 2;
  while (IsWordChar(*s->cursor)) {
    if (w < wend) *w++ = *s->cursor;
    s->cursor++;
  }
  int token = TOK_ID;
  if (*s->cursor == '$') {
    *w++ = '$';
    s->cursor++;
    token = TOK_STRID;
  } else if (*s->cursor == '%') {
    *w++ = '%';
    s->cursor++;
    token = TOK_INTID;
  } else if (*s->cursor == ':') {
    // The colon is consumed but not stored, so the lookups below see the bare word.
    s->cursor++;
    token = TOK_LABEL;
  }
  *w = '\0';
  if (TraceLevel() >= 2) fprintf(stderr, "\tlength %d\n", static_cast<int>(w - s->word));

  // A word wholly in capitals is lowered so that it finds its keyword; the name as written is
  // kept for identifiers.
  char lowered[sizeof s->word];
  bool upper = false, lower = false;
  for (const char* p = s->word; *p; ++p) {
    upper |= isupper(static_cast<unsigned char>(*p)) != 0;
    lower |= islower(static_cast<unsigned char>(*p)) != 0;
  }
  size_t n = static_cast<size_t>(w - s->word);
  // The loop runs to n inclusive in order to copy the NUL as well. PRINT becomes print, while
  // Print, being mixed, stays as it is and is looked up that way.
  for (size_t i = 0; i <= n; ++i) {
    char c = s->word[i];
    lowered[i] = upper && !lower ? static_cast<char>(tolower(static_cast<unsigned char>(c))) : c;
  }

  // Commands are tried only on the first word of a line, and not when the line reads as an
  // assignment, so a variable may bear the name or abbreviation of a command.
  if (s->first_token && !IsAssignment(s->line)) {
    int command = FindCommand(lowered);
    if (command == 0) {
      ErrorAt(Column(s->cursor), "'%s' is an ambiguous command name.", lowered);
      return 0;
    }
    if (command > 0) {
      if (TraceLevel() >= 1) fprintf(stderr, "lex returns %s: %d\n", lowered, command);
      return command;
    }
  }

  if (TraceLevel() >= 1) fprintf(stderr, "Searching keywords\n");
  if (const bi_keyword* row = FindKeyword(lowered)) {
    // Rows without an operator leave value untouched.
    if (row->id != OP_NULL) value->row = row;
    if (row->token == TOK_KW_REM) {
      // The remark runs to the end of the line: no token is read from it.
      value->pos = Column(start);
      s->remark_seen = 1;
    }
    if (TraceLevel() >= 1) fprintf(stderr, "lex returns %s: %d\n", lowered, row->token);
    return row->token;
  }

  value->text = InternString(s->word);
  if (TraceLevel() >= 1) fprintf(stderr, "lex returns %s: ID\n", s->word);
  return token;
}

// Dispatch has already seen a hex digit after the 0x, so at least one digit is read. 0x1F gives 1
// * 16 + 15 = 31. Beyond eight significant digits only the low 32 bits remain.
int LexHex(bi_yystype* value) {
  bi_state* s = BIC;
  uint32_t v = 0;
  s->cursor += 2;
  while (isxdigit(static_cast<unsigned char>(*s->cursor))) {
    char c = *s->cursor++;
    uint32_t d = isdigit(static_cast<unsigned char>(c)) ? static_cast<uint32_t>(c - '0')
                                                         : static_cast<uint32_t>(tolower(c) - 'a' + 10);
    v = v * 16u + d;
  }
  value->hex = v;
  return TOK_HEXNUMBER;
}

// Only the address of row is kept in the token, so the row must outlive it. The callers pass the
// constants at the top.
int Operator(bi_yystype* value, const bi_keyword& row, int length) {
  value->row = &row;
  BIC->cursor += length;
  return row.token;
}

// Picks the scanner from the first character and expects lex to have skipped the blanks. A sign is
// always an operator here, so -5 gives two tokens. At the NUL it returns 0 without moving, so
// further calls return 0 again.
int Dispatch(bi_yystype* value) {
  bi_state* s = BIC;
  char c = *s->cursor;
  unsigned char uc = static_cast<unsigned char>(c);
  if (isalpha(uc) || c == '_') return LexWord(value);
  if ((c >= '1' && c <= '9') || c == '.') return LexNumber(&value->num);
  if (c == '0') {
    // A digit must follow the x, otherwise 0x is read as the number 0 and then a word starting
    // with x.
    if ((s->cursor[1] == 'x' || s->cursor[1] == 'X') &&
        isxdigit(static_cast<unsigned char>(s->cursor[2]))) {
      return LexHex(value);
    }
    return LexNumber(&value->num);
  }
  switch (c) {
    case '"':
    case '\'':
      return LexString(c, 0, &value->text);
    case '!':
      value->pos = Column(s->cursor);
      s->cursor++;
      s->remark_seen = 1;  // the rest of the line is the remark
      return TOK_REMARK;
    case '+': return Operator(value, kPlus, 1);
    case '-': return Operator(value, kMinus, 1);
    case '*': return Operator(value, kTimes, 1);
    case '/': return Operator(value, kDivide, 1);
    case '&': return Operator(value, kConcat, 1);
    case '^': return Operator(value, kPower, 1);
    case '<':
      if (s->cursor[1] == '=') return Operator(value, kLe, 2);
      if (s->cursor[1] == '>') return Operator(value, kNe, 2);
      return Operator(value, kLt, 1);
    case '>':
      if (s->cursor[1] == '=') return Operator(value, kGe, 2);
      return Operator(value, kGt, 1);
    case '?':
      s->cursor++;
      return TOK_KW_PRINT;
    case '#':
    case ':':
    case '\\':
    case '`':
    case '{':
    case '}':
    case '~':
      // The cursor moves past the character before the error is reported, so scanning always makes
      // progress.
      s->cursor++;
      ErrorAt(Column(s->cursor), "Invalid character '%c'.", c);
      return uc;
    case '\0':
      return 0;
    default:
      break;
  }
  if ((uc >= 1 && uc <= 31 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || uc >= 127) {
    s->cursor++;
    ErrorAt(Column(s->cursor), "Invalid character o%o.", static_cast<unsigned>(uc));
    return uc;
  }
  // What is left, such as parentheses, commas and the newline, is its own token value.
  s->cursor++;
  return uc;
}

}  // namespace

// Must run after a new line is put in the buffer and before the first lex call on it. Otherwise
// the cursor, the first-word test and a remark flag from the previous line would carry over.
void LexStartLine() {
  bi_state* s = BIC;
  s->cursor = s->line;
  s->first_token = 1;
  s->intern_strings = 1;
  s->remark_seen = 0;
}

int lex(bi_yystype* value) {
  bi_state* s = BIC;
  // The flag stays set until LexStartLine, so once a remark has been returned, each further call
  // on this line ends the input.
  if (s->remark_seen) {
    SkipLine();
    return 0;
  }
  // TOK_TABLINE announces a line without a number and consumes nothing. Clearing first_token makes
  // it come only once, and it also keeps the first word that follows from being looked up as a
  // command.
  if (s->first_token && s->cursor == s->line && (IsTabLine(s->line) || (s->auto_number && IsAutoNumberLine(s->line)))) {
    s->first_token = 0;
    return TOK_TABLINE;
  }
  while (IsBlank(*s->cursor)) s->cursor++;
  int token = Dispatch(value);
  // Cleared only after Dispatch, because LexWord reads the flag. A leading line number clears it
  // too, so the word after it is not tried as a command.
  s->first_token = 0;
  return token;
}

// Copies the longest text that forms a number into number_text and lets ReadNumber convert it. The
// leading sign is for callers other than Dispatch, which never comes here on a sign. The result is
// TOK_NUMBER even after an error, with the value set to 0 if the text was too long.
int LexNumber(double* value) {
  bi_state* s = BIC;
  char* t = s->number_text;
  int n = 0;
  auto put = [&](char c) { t[n++] = c; };
  auto too_long = [&]() {
    if (n <= kMaxNumberText) return false;
    ErrorMsg("Number too large.");
    *value = 0;
    return true;
  };
  char* p = s->cursor;
  if (*p == '-' || *p == '+') put(*p++);
  while (isdigit(static_cast<unsigned char>(*p))) {
    put(*p++);
    if (too_long()) {
      s->cursor = p;
      return TOK_NUMBER;
    }
  }
  if (*p == '.') {
    put(*p++);
    while (isdigit(static_cast<unsigned char>(*p))) {
      put(*p++);
      if (too_long()) {
        s->cursor = p;
        return TOK_NUMBER;
      }
    }
  }
  // An e belongs to the number only if a digit follows it, directly or after a sign. In 3e+x the
  // number is 3 and the cursor stays on the e.
  if ((*p == 'e' || *p == 'E') &&
      (isdigit(static_cast<unsigned char>(p[1])) ||
       ((p[1] == '+' || p[1] == '-') && isdigit(static_cast<unsigned char>(p[2]))))) {
    put(*p++);
    if (*p == '+' || *p == '-') put(*p++);
    while (isdigit(static_cast<unsigned char>(*p))) {
      put(*p++);
      if (too_long()) {
        s->cursor = p;
        return TOK_NUMBER;
      }
    }
  }
  t[n] = '\0';
  s->cursor = p;
  *value = ReadNumber(t);
  if (TraceLevel()) fprintf(stderr, "number: %20.18e\n", *value);
  return TOK_NUMBER;
}

double ReadNumber(const char* text) {
  // Tracing is off when there is no current state, so the conversion can be used without one.
  bool trace = BIC && TraceLevel();
  const char* p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  while (*p == '0') p++;
  // The digits are collected as nine-digit groups would hold them (at most 22 groups); the
  // value is then converted correctly rounded, so that every number that is written with
  // enough digits reads back as the same double.
  char digits[kMaxGroups * 9 + 1];
  int ndigits = 0;
  // Counts the digits before the point, which makes the value 0.digits times ten to the power e.
  // For 12.5 the digits are 125 and e is 2, so the text built below is 125e-1.
  int32_t e = 0;
  bool point = false;
  for (;; ++p) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    if (!isdigit(static_cast<unsigned char>(*p))) break;
    if (!point) e++;
    if (ndigits == kMaxGroups * 9) {
      ErrorMsg("Exponent too large: %d", e - 1);
      return 0;
    }
    digits[ndigits++] = *p;
  }
  digits[ndigits] = '\0';
  if (*p == 'e' || *p == 'E') {
    ++p;
    bool minus = false;
    if (*p == '-' || *p == '+') minus = *p++ == '-';
    int32_t x = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
      // Further exponent digits are skipped once x has reached 100000. That keeps x from
      // overflowing and is still far outside the accepted range.
      if (x < 100000) x = x * 10 + (*p - '0');
      ++p;
    }
    e += minus ? -x : x;
  }
  // Because e is one more than the exponent in the form d.ddd, the messages print e - 1. For 1e38
  // e is 39 and the number is refused; 9e37 has e 38 and passes.
  if (e >= 39) {
    ErrorMsg("Exponent too large: %d", e - 1);
    return 0;
  }
  if (e < -38) {
    ErrorMsg("Exponent too small: %d", e - 1);
    return 0;
  }
  double f = 0;
  // A plain 0 leaves no digits, since leading zeros were skipped, and f stays 0.
  if (ndigits > 0) {
    char normal[sizeof digits + 16];
    snprintf(normal, sizeof normal, "%se%d", digits, e - ndigits);
    f = strtod(normal, nullptr);
    if (trace) fprintf(stderr, "next f: %g\n", f);
  }
  // The value before its sign is applied (integers of up to nine digits are already exact).
  if (trace) fprintf(stderr, "prev f: %g\n", f);
  if (negative) f = -f;
  if (trace) fprintf(stderr, "returning f: %g\n", f);
  return f;
}

// Raises 10 to the power n by repeated squaring, one step per bit of n. For n = 5, binary 101, it
// multiplies 10 by 10000. A negative n gives the reciprocal of the positive power.
double Tenpower(int32_t n) {
  if (n < 0) return 1.0 / Tenpower(-n);
  bool trace = BIC && TraceLevel();
  if (trace) fprintf(stderr, "Tenpower(%d) == ", n);
  double result = 1.0, square = 10.0;
  for (uint32_t bits = static_cast<uint32_t>(n); bits; bits >>= 1) {
    if (bits & 1u) result *= square;
    square *= square;
  }
  if (trace) fprintf(stderr, "%g\n", result);
  return result;
}

// Reads a string into the state's scanned buffer, either up to the closing quote or, when quote is
// 0, up to a comma, a quote mark or the line end. With intern_strings off, value points into that
// buffer and the next call overwrites it.
int LexString(int quote, int escapes, char** value) {
  bi_state* s = BIC;
  char* buf = s->scanned;
  int n = 0;
  // A reference to the cursor itself, so each step forward is kept even when the loop breaks off.
  char*& p = s->cursor;
  if (quote) p++;
  while (*p && *p != '\n') {
    char c = *p;
    if (n >= kMaxScanned) {
      ErrorMsg("String too long.");
      break;
    }
    if (quote == 0 && (c == ',' || c == '"' || c == '\'')) break;
    if (quote && c == quote) {
      // A doubled quote stands for one quote inside the string. With escapes it is stored once, so
      // 'it''s' becomes it's; without them both characters are kept as written.
      if (p[1] != quote) break;
      if (escapes) {
        buf[n++] = c;
      } else {
        if (n + 2 > kMaxScanned) {
          ErrorMsg("String too long.");
          break;
        }
        buf[n++] = c;
        buf[n++] = c;
      }
      p += 2;
      continue;
    }
    if (c == '\\' && escapes) {
      char e = p[1];
      // Up to three digits are read in base eight, so \101 gives 65, the letter A. The result is
      // cut to a byte, and a zero is dropped because it would end the string early.
      if (isdigit(static_cast<unsigned char>(e))) {
        int v = 0, digits = 0;
        p++;
        while (digits < 3 && isdigit(static_cast<unsigned char>(*p))) {
          v = v * 8 + (*p++ - '0');
          digits++;
        }
        v &= 0xFF;
        if (v == 0) {
          ErrorMsg("\\0 ignored.");
        } else {
          buf[n++] = static_cast<char>(v);
        }
        continue;
      }
      // A backslash at the end of the text is dropped, and the loop then stops at the NUL or
      // newline.
      if (e == '\0' || e == '\n') {
        p++;
        continue;
      }
      switch (e) {
        case 'n': buf[n++] = '\n'; break;
        case 't': buf[n++] = '\t'; break;
        case 'r': buf[n++] = '\r'; break;
        case 'b': buf[n++] = '\b'; break;
        case 'f': buf[n++] = '\f'; break;
        case 'v': buf[n++] = '\v'; break;
        default: buf[n++] = e; break;
      }
      p += 2;
      continue;
    }
    // Without escapes the pair is stored unchanged, but it has to be taken together, or the quote
    // in \" would end the string.
    if (c == '\\' && (p[1] == '\\' || p[1] == '"' || p[1] == '\'')) {
      if (n + 2 > kMaxScanned) {
        ErrorMsg("String too long.");
        break;
      }
      buf[n++] = c;
      buf[n++] = p[1];
      p += 2;
      continue;
    }
    buf[n++] = c;
    p++;
  }
  buf[n] = '\0';
  if (quote) {
    if (*p != quote) {
      ErrorMsg("String not terminated.");
    } else {
      p++;
    }
  }
  *value = s->intern_strings ? InternString(buf) : buf;
  return TOK_STRING;
}

// Cuts the line in the buffer at its newline, so the next read at the cursor finds the end of
// input.
void SkipLine() {
  bi_state* s = BIC;
  while (*s->cursor && *s->cursor != '\n') s->cursor++;
  *s->cursor = '\0';
}

const char* SkipLineNumber(const char* text) {
  while (*text == ' ' || *text == '\t') text++;
  while (isdigit(static_cast<unsigned char>(*text))) text++;
  while (*text == ' ' || *text == '\t') text++;
  return text;
}

int32_t LexColumn() { return Column(BIC->cursor); }

// A tab followed by a number is an ordinary numbered line, and a line of blanks alone is not a tab
// line.
bool IsTabLine(const char* line) {
  if (line[0] != '\t') return false;
  const char* p = line + 1;
  while (*p == ' ' || *p == '\t') p++;
  return *p != '\0' && *p != '\n' && !isdigit(static_cast<unsigned char>(*p));
}

bool IsAutoNumberLine(const char* line) {
  const char* p = line;
  while (IsBlank(*p)) p++;
  if (*p == '\0' || *p == '\n' || isdigit(static_cast<unsigned char>(*p))) return false;
  // The first word as the lexer looks it up: lowered when it is written wholly in capitals.
  char word[64];
  size_t n = 0;
  bool upper = false, lower = false;
  for (; IsWordChar(p[n]) && n + 1 < sizeof word; ++n) {
    word[n] = p[n];
    upper |= isupper(static_cast<unsigned char>(p[n])) != 0;
    lower |= islower(static_cast<unsigned char>(p[n])) != 0;
  }
  word[n] = '\0';
  for (size_t i = 0; upper && !lower && i < n; ++i) word[i] = static_cast<char>(tolower(static_cast<unsigned char>(word[i])));
  // The test for n == 0 comes before FindCommand because an empty word would match any row. An
  // ambiguous abbreviation returns 0 and so counts as a command, which leaves it to LexWord to
  // report.
  return n == 0 || IsAssignment(line) || FindCommand(word) < 0;
}

int32_t LineIndent() {
  const char* p = BIC->line;
  if (!IsTabLine(p)) {
    while (*p == ' ' || *p == '\t') p++;
    while (isdigit(static_cast<unsigned char>(*p))) p++;
  }
  int32_t column = 0;
  for (;; ++p) {
    if (*p == '\t') {
      // Moves to the next multiple of 8: column 3 goes to 8, and column 8 goes to 16.
      column = (column / 8 + 1) * 8;
    } else if (*p == ' ') {
      column++;
    } else if (*p == '\n' || *p == '\f' || *p == '\r') {
      column = 0;
      if (*p == '\n') break;
    } else {
      break;
    }
  }
  // A single space after the line number counts as much as a single tab.
  return column == 1 ? 8 : column;
}

// Judges the raw text without reading tokens: a name of letters, an optional subscript in
// parentheses, then an equals sign. A line that starts with a number fails at once.
bool IsAssignment(const char* line) {
  const char* p = line;
  while (*p == ' ' || *p == '\t') p++;
  if (!isalpha(static_cast<unsigned char>(*p))) return false;
  while (isalpha(static_cast<unsigned char>(*p))) p++;
  while (*p == ' ' || *p == '\t') p++;
  if (*p == '(' || *p == ')') {
    int depth = 0;
    // Nested brackets are counted and quoted strings stepped over, so in a(b(1), ")") = 2 the
    // subscript ends at the right parenthesis.
    do {
      char c = *p;
      if (c == '(' || c == '[') {
        depth++;
      } else if (c == ')' || c == ']') {
        depth--;
      } else if (c == '"' || c == '\'') {
        p++;
        while (*p && *p != c) p++;
        // Leaves before the p++ below could step past the NUL of an unterminated string.
        if (!*p) break;
      }
      p++;
    } while (*p && depth != 0);
    while (*p == ' ' || *p == '\t') p++;
  }
  return *p == '=';
}

}  // namespace bi
