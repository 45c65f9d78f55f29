/*
 * Writes and reads the two text grids of a pattern, and maps an integer from one range to another.
 * Both writers end in one formatter and all four readers in one parser, so what differs between
 * the kinds of file is passed in: a cell translation for writing, a small kind record for reading.
 * The parser cuts each line into items and tells from them alone whether it is a dimension pair, a
 * column header or a data row. The caller's size is replaced only when the whole text has been
 * accepted, and nothing is kept between calls.
 */
#include "instrument/motion/pattern_map_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "instrument/motion/pattern_layout.h"

namespace {

// The status letters, and what a run records besides: "#" where the pattern's operation is None
// and "O", the out-of-limits letter of an application without limits classes. Both are written
// and read as themselves, so that a saved status map comes back as the run left it.
constexpr char kRunStatusLetters[] = "?AFHIPX#O";

// The test of c itself comes first because strchr also finds the closing zero of the list, so a
// zero byte would otherwise pass as a status.
bool is_run_status(char c) { return c && std::strchr(kRunStatusLetters, c); }

const char* plural(long n) { return n >= 2 ? "s" : ""; }

// Blanks, commas, tabs and line ends part the items of a line; a zero byte is a character.
bool is_sep(char c) { return c && std::strchr(" ,\t\n", c); }

// Cuts its result at 1023 characters. The faulty line quoted in a message is therefore joined on
// by string addition and does not pass through here.
template <class... A>
std::string fmt(const char* f, A... a) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

// The caller's cells must hold cols x rows characters, and the function cell picks the letter
// written for each. Both checks come before any output, so a refused call leaves an existing file
// alone. The header line starts with "#", which the reader skips as a comment.
int write_grid(const std::string& path, const char* header, int32_t cols, int32_t rows, const char* cells,
               char (*cell)(char)) {
  if (cols < 1 || cols > kScMapMaxDim || rows < 1 || rows > kScMapMaxDim) return ERR_PARAM_OUT_OF_RANGE;
  if (!cells) return ERR_INVALID_PARAM;
  std::string o = std::string(header) + "\n  ";
  // Two blanks plus "%2d " put the digit of column 1 at offset 3, right above the first cell,
  // which follows a three-character row label. From 100 on the numbers are wider and the columns
  // drift, which the reader does not mind, as it splits at blanks.
  for (int32_t c = 1; c <= cols; ++c) o += fmt("%2d ", int(c));
  o += "\n";
  for (int32_t r = 0; r < rows; ++r) {
    o += fmt("%2d ", int(r + 1));
    for (int32_t c = 0; c < cols; ++c) o += fmt("%-3c", cell(cells[size_t(r) * size_t(cols) + size_t(c)]));
    o += "\n";
  }
  return u_replace_file_bytes(path.c_str(), o.data(), o.size());
}

struct Item {
  bool number;
  long value;  // the number, or the upper-cased letter
};

struct MapFileKind {
  // Chooses the letters accepted, whether a lone "#" can be a cell, and the wording of some
  // messages.
  bool status;
  size_t lineLimit;  // characters a line may hold, its newline included
};

// Splits a line into items; false on a character that is neither a number nor a cell letter.
bool tokenize(const MapFileKind& k, const std::string& line, std::vector<Item>* items) {
  items->clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_sep(line[i])) ++i;
    if (i >= line.size()) break;
    size_t end = i;
    while (end < line.size() && !is_sep(line[end])) ++end;
    // This test is made only where an item begins. In a status file "1 P # F" gives four items,
    // while "1 P # done" gives two and a comment. A "#" stuck to the end of an item, as in "P#",
    // reaches the letter test below and is refused.
    if (line[i] == '#') {
      // A lone "#" among a row's cells is the status of a position whose operation is None when
      // only cells follow it up to the line's end or its next "#"; a "#" that opens the line, or
      // that other text follows, begins a comment.
      if (!k.status || end != i + 1 || items->empty()) break;
      bool cells = true;
      for (size_t j = end; j < line.size() && cells;) {
        while (j < line.size() && is_sep(line[j])) ++j;
        // The scan stops at the next "#" because the outer loop judges that one by itself: in "1 P
        // # F # end" the first is a cell and the second opens a comment.
        if (j >= line.size() || line[j] == '#') break;
        size_t e = j;
        while (e < line.size() && !is_sep(line[e])) ++e;
        cells = e == j + 1 && is_run_status(char(std::toupper(static_cast<unsigned char>(line[j]))));
        j = e;
      }
      if (!cells) break;
      items->push_back({false, '#'});
      i = end;
      continue;
    }
    // Items need no blanks between them: "12IXI" gives the number 12 and three cells. A sign
    // without a digit after it falls through to the letter test and fails there.
    while (i < end) {
      size_t j = i;
      if (line[j] == '+' || line[j] == '-') ++j;
      if (j < end && std::isdigit(static_cast<unsigned char>(line[j]))) {
        long v = 0;
        while (j < end && std::isdigit(static_cast<unsigned char>(line[j]))) {
          // Digits stop counting once v reaches 100000000, so v stays at or below 999999999 and
          // fits a 32-bit long. The remaining digits are still passed over: 12345678901 becomes
          // 123456789, which is far above any allowed size and is refused as such.
          if (v < 100000000) v = v * 10 + (line[j] - '0');
          ++j;
        }
        items->push_back({true, line[i] == '-' ? -v : v});
        i = j;
        continue;
      }
      const char c = char(std::toupper(static_cast<unsigned char>(line[i])));
      const bool ok = k.status ? c != '#' && is_run_status(c) : (c == 'I' || c == 'X');
      if (!ok) return false;
      items->push_back({false, c});
      ++i;
    }
    i = end;
  }
  return true;
}

// ecols and erows hold the size expected so far, 0 meaning not known. They start from the caller's
// size, are filled in by the first line that tells more, and every later line has to agree with
// them.
int read_grid(const MapFileKind& k, const std::string& text, int32_t* cols, int32_t* rows, std::string* cells, std::string* msg) {
  msg->clear();
  cells->clear();
  long ecols = *cols > 0 ? *cols : 0, erows = *rows > 0 ? *rows : 0;
  std::string data;
  long dataRows = 0;
  size_t at = 0;
  int lineNo = 0;
  std::vector<Item> items;
  // Messages of a line carry the line after them.
  const auto with_line = [&](const std::string& m, const std::string& line) {
    *msg = line.size() > 80 ? m + ". \n" : m + ": \n " + line + " \n";
    return ERR_CANT_READ_FILE;
  };
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    const bool hasNl = nl != std::string::npos;
    std::string line = text.substr(at, hasNl ? nl - at : std::string::npos);
    at = hasNl ? nl + 1 : text.size();
    ++lineNo;
    // The length is measured before a carriage return is dropped, so that character counts towards
    // the limit too.
    if (line.size() + (hasNl ? 1 : 0) > k.lineLimit) {
      *msg = fmt(" Line %d is too long. \n", lineNo);
      return ERR_CANT_READ_FILE;
    }
    // A carriage return is no separator, so without this each data line with a CR LF ending would
    // be a syntax error.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!tokenize(k, line, &items))
      return with_line(fmt(k.status ? "\t Syntax error in line %d" : " Syntax error in line %d", lineNo), line);
    if (items.empty()) continue;
    size_t nums = 0;
    for (const Item& it : items) nums += it.number;
    const size_t n = items.size();
    if (items[0].number && nums >= 2) {
      if (nums != n) return with_line(fmt(" Invalid data in line %d", lineNo), line);
      if (n == 2) {
        const long b = items[0].value, c = items[1].value;
        // "1 2" can be the header of a two-column grid or the size of a grid of one column and two
        // rows. It is passed over without setting either, and the width then comes from the data
        // rows. Any other pair is a size: "3 2" means three columns and two rows.
        if (b == 1 && c == 2) continue;
        if (b < 1 || c < 1) return with_line(fmt(" Negative or zero dimension in line %d", lineNo), line);
        if (b > kScMapMaxDim || c > kScMapMaxDim)
          return with_line(fmt(" Dimension greater than maximum (%d,%d) in line %d", kScMapMaxDim, kScMapMaxDim, lineNo), line);
        if (ecols && erows && (ecols != b || erows != c))
          return with_line(fmt(" Expected %ld column%s and %ld row%s. \n Inconsistent dimensions in line %d", ecols,
                               plural(ecols), erows, plural(erows), lineNo),
                           line);
        if (!ecols && erows && erows != c)
          return with_line(fmt(" Expected %ld row%s. \n Inconsistent dimension in line %d", erows, plural(erows), lineNo), line);
        if (ecols && !erows && ecols != b)
          return with_line(fmt(" Expected %ld column%s. \n Inconsistent dimension in line %d", ecols, plural(ecols), lineNo), line);
        ecols = b;
        erows = c;
        continue;
      }
      // Three or more numbers are a column header and must run 1, 2, 3 and so on; their count is
      // the width.
      for (size_t i = 0; i < n; ++i)
        if (items[i].value != long(i + 1)) return with_line(fmt(" Column numbers out of order in line %d", lineNo), line);
      if (ecols && ecols != long(n))
        return with_line(k.status ? fmt(" Expected %ld column%s. \n Column numbers inconsistent in line %d", ecols, plural(ecols), lineNo)
                                  : fmt(" Position File does not match current pattern. \n Expected %ld column%s. Column numbers "
                                        "inconsistent in line %d",
                                        ecols, plural(ecols), lineNo),
                         line);
      if (long(n) > kScMapMaxDim)
        return with_line(fmt(" Dimension greater than maximum (%d,%d) in line %d", kScMapMaxDim, kScMapMaxDim, lineNo), line);
      ecols = long(n);
      continue;
    }
    // A number alone can only be the header of a one-column grid, since a row label needs at least
    // one cell after it.
    if (n == 1 && items[0].number) {
      if (items[0].value != 1) return with_line(fmt(" Invalid column number in line %d", lineNo), line);
      if (ecols && ecols != 1)
        return with_line(fmt(" Expected %ld columns. \n Found only column number 1 in line %d", ecols, lineNo), line);
      ecols = 1;
      continue;
    }
    size_t first = 0;
    // The row label may be left out, but when present it must be the next row's number: after two
    // data rows only 3 is accepted.
    if (items[0].number) {
      if (items[0].value != dataRows + 1)
        return with_line(fmt(" Expected data for row %ld. \n Invalid row number in line %d", dataRows + 1, lineNo), line);
      first = 1;
    } else if (nums > 0) {
      return with_line(fmt(" Invalid data in line %d", lineNo), line);
    }
    // At least one cell is left here, because a line holding just a number was dealt with above.
    const long c = long(n - first);
    if (ecols && ecols != c)
      return with_line(fmt(" Expected data for %ld column%s. \n Found data for %s%ld column%s in line %d", ecols, plural(ecols),
                           c < ecols ? "only " : "", c, plural(c), lineNo),
                       line);
    // Rows wider than any grid are refused, even when no width was expected.
    if (c > kScMapMaxDim)
      return with_line(fmt(" Dimension greater than maximum (%d,%d) in line %d", kScMapMaxDim, kScMapMaxDim, lineNo), line);
    ecols = c;
    if (erows && dataRows + 1 > erows)
      return with_line(fmt(" Too much data in file. \n Expected data for %ld row%s. \n Found extra row at line %d", erows,
                           plural(erows), lineNo),
                       line);
    // This catches a file whose row count was not announced; an announced count is tested just
    // before.
    if (dataRows + 1 > kScMapMaxDim) {
      *msg = fmt(" More than maximum number of data rows (%d) in file. \n", kScMapMaxDim);
      return ERR_CANT_READ_FILE;
    }
    ++dataRows;
    // Since every row had to match ecols, data holds exactly ecols x dataRows characters at the
    // end.
    for (size_t i = first; i < n; ++i) data += char(items[i].value);
  }
  if (dataRows == 0) {
    *msg = " No data in file. \n";
    return ERR_CANT_READ_FILE;
  }
  // Too many rows are caught at the extra line, but missing ones show only after the whole text
  // has been read.
  if (erows && erows > dataRows) {
    *msg = fmt(" Expected data for %ld row%s. \n Found data for only %ld row%s. \n", erows, plural(erows), dataRows, plural(dataRows));
    return ERR_CANT_READ_FILE;
  }
  *cols = int32_t(ecols);
  *rows = int32_t(dataRows);
  *cells = data;
  return 0;
}

// A file that cannot be opened leaves msg empty. One that opens but cannot be read gives the same
// error code, with the reason in msg.
int read_file(const MapFileKind& k, const std::string& path, int32_t* cols, int32_t* rows, std::string* cells, std::string* msg) {
  msg->clear();
  cells->clear();
  if (*cols > kScMapMaxDim || *rows > kScMapMaxDim) return ERR_PARAM_OUT_OF_RANGE;
  // A FIFO would wait for a writer and a device give bytes without end: only a regular file of a
  // size a map can have is read.
  std::string text;
  const WholeFile read = u_read_whole_file(path.c_str(), kSettingsFileLimit, &text);
  if (read.status == WholeFile::kCannotOpen) return ERR_CANT_OPEN_FILE;
  if (!read) {
    *msg = " Cannot read " + path + ": " + read.why() + ". \n";
    return ERR_CANT_OPEN_FILE;
  }
  return read_grid(k, text, cols, rows, cells, msg);
}

constexpr MapFileKind kPositions{false, 3000};
constexpr MapFileKind kStatuses{true, 1000};

}  // namespace

// Anything but a capital "I" is written as "X", so a cell is included only when it says so
// exactly.
int sc_write_position_map_file(const std::string& path, int32_t cols, int32_t rows, const char* cells) {
  return write_grid(path, "# Quor Pattern Position File", cols, rows, cells, [](char c) { return c == 'I' ? 'I' : 'X'; });
}

// With restrict, a character outside the run's letters becomes "?", which keeps the file readable
// by the status reader. Without it the cells go out unchanged.
int sc_write_status_map_file(const std::string& path, int32_t cols, int32_t rows, const char* cells, bool restrict) {
  if (restrict)
    return write_grid(path, "# Quor Pattern Position Status File", cols, rows, cells,
                      [](char c) { return is_run_status(c) ? c : '?'; });
  return write_grid(path, "# Quor Pattern Position Status File", cols, rows, cells, [](char c) { return c; });
}

// The first row sets the width: shorter rows are filled with blanks, which count as not included,
// and longer ones are cut. An empty map has width 0, so it is refused as out of range and no file
// is written.
int sc_pat_write_position_map(const std::vector<std::string>& map, const std::string& path) {
  const size_t cols = map.empty() ? 0 : map[0].size();
  std::string cells;
  for (const std::string& row : map)
    for (size_t c = 0; c < cols; ++c) {
      const char v = c < row.size() ? row[c] : ' ';
      // The lowest bit of the digit is the included bit: "1" and "3" give "I", "0" and "2" give
      // "X".
      cells += v >= '0' && v <= '9' && ((v - '0') & 1) ? 'I' : 'X';
    }
  return sc_write_position_map_file(path, int32_t(cols), int32_t(map.size()), cells.c_str());
}

// A size above the maximum is refused before msg and cells are touched, while 0 or a negative size
// passes as no expectation.
int sc_read_position_map_text(const std::string& text, int32_t* cols, int32_t* rows, std::string* cells, std::string* msg) {
  if (*cols > kScMapMaxDim || *rows > kScMapMaxDim) return ERR_PARAM_OUT_OF_RANGE;
  return read_grid(kPositions, text, cols, rows, cells, msg);
}
int sc_read_status_map_text(const std::string& text, int32_t* cols, int32_t* rows, std::string* cells, std::string* msg) {
  if (*cols > kScMapMaxDim || *rows > kScMapMaxDim) return ERR_PARAM_OUT_OF_RANGE;
  return read_grid(kStatuses, text, cols, rows, cells, msg);
}
int sc_read_position_map_file(const std::string& path, int32_t* cols, int32_t* rows, std::string* cells, std::string* msg) {
  return read_file(kPositions, path, cols, rows, cells, msg);
}
int sc_read_status_map_file(const std::string& path, int32_t* cols, int32_t* rows, std::string* cells, std::string* msg) {
  return read_file(kStatuses, path, cols, rows, cells, msg);
}

// On ERR_BAD_PARAM *out is left alone. A value outside the input range is an error and is not
// clamped.
int discrete_map(int32_t value, int32_t inLow, int32_t inHigh, int32_t outLow, int32_t outHigh, int mode, int32_t* out) {
  if (inLow > inHigh || outLow > outHigh || value < inLow || value > inHigh || !out || mode < 0 || mode > 2)
    return ERR_BAD_PARAM;
  const int32_t dIn = inHigh - inLow, dOut = outHigh - outLow;
  if (dOut == 0) {
    *out = outLow;
    return 0;
  }
  // This also keeps the division by dIn below from dividing by zero. In mode 1 an output of 0 to 9
  // gives 4.
  if (dIn == 0) {
    // One input value: the low end, or the middle of the output cell by cell.
    *out = mode == 1 ? outLow + dOut / 2 : outLow;
    return 0;
  }
  const float v = float(value - inLow);
  // The conversion cuts the fraction off towards zero: 1 from 0..4 to 0..6 is 1.5 and gives 1.
  if (mode == 0) {
    *out = int32_t(v * (float(dOut) / float(dIn)) + float(outLow));
  } else if (mode == 1) {
    // The + 1 turns ranges into cell counts. Pixel 57 of 0..99 onto rows 0..9 is 57 x 0.1 = 5.7,
    // row 5. Back again, row 5 is 5 x 10 = 50, and half a cell more gives 55, the middle of pixels
    // 50 to 59.
    const float r = float(dOut + 1) / float(dIn + 1);
    float x = v * r + float(outLow);
    if (dOut > dIn) x += r / 2;
    *out = int32_t(x);
  } else {
    // Halves round away from zero, which needs the sign test because the conversion cuts towards
    // zero: 1.5 gives 2 and -1.5 gives -2.
    const float x = v * (float(dOut) / float(dIn)) + float(outLow);
    *out = int32_t(x < 0 ? x - 0.5f : x + 0.5f);
  }
  return 0;
}
