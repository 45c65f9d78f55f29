/*
 * Turns library and system error numbers into text and prints it through the tb_printf hook. The
 * variadic printers share vprint_flush and have the signature the hook takes, so tb_printf_stream
 * can tell which one is installed by comparing function pointers. The system error functions build
 * on u_sys_err_lookup, with a hexadecimal fallback for codes without a text.
 */
#include "core/errors.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/hooks.h"

namespace {
// Names are found by position, not by num: the empty string fills index 0, and the table must list
// its errors in number order from 1 without gaps for each name to match its number.
const char* const kErrNames[ERR_COUNT] = {
    "",
#define TS_ERR(num, name) #name,
#include "core/error_table.inc"
#undef TS_ERR
};

int vprint_flush(FILE* s, const char* fmt, va_list ap) {
  int n = std::vfprintf(s, fmt, ap);
  std::fflush(s);
  return n;
}
}  // namespace

int tb_printf_stderr(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vprint_flush(stderr, fmt, ap);
  va_end(ap);
  return n;
}

int tb_printf_stdout(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vprint_flush(stdout, fmt, ap);
  va_end(ap);
  return n;
}

int u_fprintf_flush(FILE* stream, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vprint_flush(stream, fmt, ap);
  va_end(ap);
  return n;
}

FILE* tb_printf_stream() {
  if (tb_printf == tb_printf_stdout) return stdout;
  if (tb_printf == tb_printf_stderr) return stderr;
  return nullptr;
}

// Known numbers yield constant strings; only an invalid number uses the thread's buffer, so only
// that text changes with a later call.
const char* tb_err_name(int err) {
  thread_local char buf[64];
  if (err == 0) return "NO_ERROR";
  if (err > 0 && err < ERR_COUNT) return kErrNames[err];
  std::snprintf(buf, sizeof buf, "invalid error number %d", err);
  return buf;
}

const char* tb_err_string(int err) { return tb_err_name(err); }

void tb_print_err(int err) {
  if (err) tb_printf("%s\n", tb_err_name(err));
}

void tb_fatal_err(int err) {
  if (!err) return;
  tb_printf("%s\n", tb_err_name(err));
  std::exit(1);
}

bool u_sys_err_lookup(unsigned code, char* out) {
  // strerror answers "Unknown error N" for a code it has no message for.
  char buf[256];
  // This is the GNU form of strerror_r, which returns the text and may leave buf unused, so msg
  // must be read rather than buf.
  const char* msg = strerror_r(int(code), buf, sizeof buf);
  if (code > 0x7FFFFFFF || !msg || std::strncmp(msg, "Unknown error", 13) == 0) return false;
  std::snprintf(out, 512, "%s", msg);
  // strcspn gives the full length when the character is absent, so the store then just rewrites
  // the terminator.
  out[std::strcspn(out, "\r")] = '\0';
  out[std::strcspn(out, "\n")] = '\0';
  return true;
}

void u_sys_err_text(unsigned code, char* out) {
  if (!u_sys_err_lookup(code, out)) std::snprintf(out, 512, "System error code 0x%8.8X", code);
}

void u_print_sys_err(unsigned code) {
  char text[512];
  u_sys_err_text(code, text);
  tb_printf("%s\n", text);
}
