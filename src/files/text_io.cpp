/*
 * Normalises text on its way in and formats it on its way out. The stream readers put back the
 * character that stopped them, so calls can follow one another on one file. For output,
 * TextBlockWriter gathers integers until its buffer fills or flush() is called, while CrLfStream
 * expands line feeds into a target it does not close. A write failure may surface only in the last
 * flush() or finish(), so that result matters too.
 */
#include "files/text_io.h"

#include <charconv>
#include <cstring>

namespace {

locale_t c_locale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  return c;
}

}  // namespace

CNumericLocale::CNumericLocale() {
  // Affects the calling thread alone. Without a "C" locale previous_ stays null and the destructor
  // restores nothing.
  if (locale_t c = c_locale()) previous_ = uselocale(c);
}

CNumericLocale::~CNumericLocale() {
  if (previous_) uselocale(previous_);
}

bool df_read_line(char* buffer, int size, FILE* f) {
  if (!std::fgets(buffer, size, f)) return false;
  size_t n = std::strlen(buffer);
  if (n >= 2 && buffer[n - 1] == '\n' && buffer[n - 2] == '\r') {
    buffer[n - 2] = '\n';
    buffer[n - 1] = 0;
  }
  return true;
}

int df_strtrim(char* text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  size_t n = std::strlen(text);
  size_t start = 0;
  while (start < n && blank(text[start])) ++start;
  size_t end = n;
  while (end > start && blank(text[end - 1])) --end;
  // The ranges may overlap, hence memmove. "  ab \n" has start 2 and end 4, leaving "ab" and
  // answering 4; an all-blank text becomes empty.
  std::memmove(text, text + start, end - start);
  text[end - start] = 0;
  return int(n - (end - start));
}

void df_copy_field_text(char* out, const char* field, int capacity) {
  int n = 0;
  while (n < capacity - 1 && field[n]) ++n;
  std::memcpy(out, field, size_t(n));
  out[n] = 0;
}

int df_skip_space(FILE* f) {
  int c;
  do c = getc_unlocked(f);
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
  if (c != EOF) std::ungetc(c, f);
  return c;
}

bool df_scan_integer(FILE* f, int64_t* value) {
  df_skip_space(f);
  int c = getc_unlocked(f);
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = getc_unlocked(f);
  }
  if (c < '0' || c > '9') {
    if (c != EOF) std::ungetc(c, f);
    return false;
  }
  int64_t v = 0;
  // Once v reaches 2^40 further digits are consumed but dropped, so v stays below about 1.1e13 and
  // cannot overflow.
  for (; c >= '0' && c <= '9'; c = getc_unlocked(f))
    if (v < (int64_t(1) << 40)) v = v * 10 + (c - '0');
  if (c != EOF) std::ungetc(c, f);
  *value = negative ? -v : v;
  return true;
}

CrLfStream::CrLfStream(FILE* target) : target_(target) {
  cookie_io_functions_t io{};
  io.write = &CrLfStream::write;
  stream_ = fopencookie(this, "w", io);
}

CrLfStream::~CrLfStream() { finish(); }

bool CrLfStream::finish() {
  if (stream_) {
    // Closing pushes the last buffered text through write(), which may still set failed_. Clearing
    // stream_ makes a second call, as from the destructor, harmless.
    if (std::fclose(stream_) != 0) failed_ = true;
    stream_ = nullptr;
  }
  return !failed_;
}

ssize_t CrLfStream::write(void* cookie, const char* data, size_t size) {
  auto* self = static_cast<CrLfStream*>(cookie);
  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != '\n') continue;
    if (std::fwrite(data + start, 1, i - start, self->target_) != i - start ||
        std::fwrite("\r\n", 1, 2, self->target_) != 2) {
      self->failed_ = true;
      return -1;
    }
    start = i + 1;
  }
  if (std::fwrite(data + start, 1, size - start, self->target_) != size - start) {
    self->failed_ = true;
    return -1;
  }
  return ssize_t(size);
}

bool TextBlockWriter::number(int64_t v) {
  // The longest int64_t takes 20 characters, so 24 also covers the blank.
  if (!room(24)) return false;
  at_ = size_t(std::to_chars(buf_ + at_, buf_ + sizeof buf_, v).ptr - buf_);
  buf_[at_++] = ' ';
  return true;
}

bool TextBlockWriter::number_right(int64_t v, int width) {
  char digits[24];
  size_t n = size_t(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
  size_t pad = width > int(n) ? size_t(width) - n : 0;
  if (!room(pad + n)) return false;
  std::memset(buf_ + at_, ' ', pad);
  std::memcpy(buf_ + at_ + pad, digits, n);
  at_ += pad + n;
  return true;
}

bool TextBlockWriter::newline() {
  if (!room(1)) return false;
  buf_[at_++] = '\n';
  return true;
}

bool TextBlockWriter::flush() {
  bool ok = std::fwrite(buf_, 1, at_, f_) == at_;
  at_ = 0;
  return ok;
}
