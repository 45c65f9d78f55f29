// Small text helpers shared by the text file formats: the "C" locale for numbers, line reading
// that accepts CR LF line ends, trimming, and fast writing of integer blocks.
#pragma once
#include <clocale>
#include <cstdint>
#include <cstdio>

#include <locale.h>
#include <sys/types.h>

// While it lives, the calling thread formats and parses numbers in the "C" locale, whatever
// locale the process runs in. Every text reader and writer opens one first.
class CNumericLocale {
 public:
  CNumericLocale();
  ~CNumericLocale();
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

 private:
  locale_t previous_ = nullptr;
};

// fgets that turns a CR LF line end into LF, so files written with either line end read alike.
// False at the end of the file (nothing read).
bool df_read_line(char* buffer, int size, FILE* f);

// Removes leading and trailing blanks, tabs and line feeds in place, moving the text to the start
// of its buffer; carriage returns are kept. Answers the number of characters removed.
int df_strtrim(char* text);

// Copies a text field of a record (capacity bytes, not necessarily terminated) as a terminated
// text of at most capacity - 1 characters.
void df_copy_field_text(char* out, const char* field, int capacity);

// Reads a decimal integer as scanf's "%d" does: white space skipped, an optional sign, then
// digits (saturating far beyond the 64-bit range). False, with the offending character put back,
// when no digit follows.
bool df_scan_integer(FILE* f, int64_t* value);
// Skips white space; answers the next character without taking it (EOF at the end).
int df_skip_space(FILE* f);

// A text field of a record as a terminated text, whatever the record holds, for printing.
struct DfFieldText {
  char text[128];
  DfFieldText(const char* field, int capacity) { df_copy_field_text(text, field, capacity); }
};
#define TS_FIELD_TEXT(field) DfFieldText(field, int(sizeof(field))).text

// Formats decimal integers into a buffer that goes out with one fwrite per few thousand values;
// the data blocks of the text formats hold up to millions of them.
class TextBlockWriter {
 public:
  explicit TextBlockWriter(FILE* f) : f_(f) {}
  // The number followed by one blank ("%d ").
  bool number(int64_t v);
  // The number right-aligned in width characters ("%*d").
  bool number_right(int64_t v, int width);
  bool newline();
  // Writes what is buffered; false when any write failed.
  bool flush();

 private:
  bool room(size_t n) { return at_ + n <= sizeof buf_ || flush(); }
  FILE* f_;
  size_t at_ = 0;
  char buf_[16384];
};

// A stream that passes what is written to it on to target with every LF written as CR LF, for
// the formats whose readers elsewhere expect the line ends of text-mode files. Write through
// file(); finish() flushes and answers false when any write to the target failed.
class CrLfStream {
 public:
  explicit CrLfStream(FILE* target);
  ~CrLfStream();
  CrLfStream(const CrLfStream&) = delete;
  CrLfStream& operator=(const CrLfStream&) = delete;
  // Null when the stream could not be made.
  FILE* file() const { return stream_; }
  bool finish();

 private:
  static ssize_t write(void* cookie, const char* data, size_t size);
  FILE* target_;
  FILE* stream_ = nullptr;
  bool failed_ = false;
};

// Writes count values, each followed by a blank, ten to a line, with a line feed after the last,
// shorter line. value(i) gives value i. False when a write fails.
template <typename ValueAt>
bool df_write_ten_per_line(FILE* f, int64_t count, ValueAt value) {
  TextBlockWriter w(f);
  for (int64_t i = 0; i < count; ++i) {
    if (!w.number(int64_t(value(i)))) return false;
    if (i % 10 == 9 && !w.newline()) return false;
  }
  if (count % 10 != 0 && !w.newline()) return false;
  return w.flush();
}
