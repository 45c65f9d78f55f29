/*
 * Asks questions on a pair of streams, writes the accepted answers through the caller's pointers,
 * and copies text files to the log. Each question passes the current value to ask, which prints,
 * flushes and reads one line; the value is overwritten only once the answer is accepted, so a
 * refusal leaves it as it was. The two stream pointers are shared by the questions and looked up
 * at each use, so a change takes effect with the next question.
 */
#include "core/system/console_prompt.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/fs/whole_file.h"
#include "core/hooks.h"

namespace {

FILE* g_in = nullptr;
FILE* g_out = nullptr;

FILE* in() { return g_in ? g_in : stdin; }
FILE* out() { return g_out ? g_out : stdout; }

// Prints the prompt with one argument; reads a line (line end kept); false at the end of input.
template <typename Arg>
bool ask(const char* prompt, Arg arg, char (&line)[512]) {
  if (prompt) {
    std::fprintf(out(), prompt, arg);
    std::fflush(out());
  }
  return std::fgets(line, sizeof line, in()) != nullptr;
}

bool empty_line(const char* line) { return line[0] == '\n' || line[0] == 0; }

bool parse_long(const char* line, long* v) {
  char* end;
  // strtol sets errno on overflow but never clears it, so a stale ERANGE from an earlier call
  // would reject a good number.
  errno = 0;
  *v = std::strtol(line, &end, 10);
  // An end still at the start means no digits were found; text after the number is ignored, so
  // "12abc" gives 12.
  return end != line && errno != ERANGE;
}

}  // namespace

void u_prompt_streams(FILE* input, FILE* output) {
  g_in = input;
  g_out = output;
}

bool u_prompt_double(const char* prompt, double* value) {
  char line[512];
  if (!ask(prompt, *value, line) || empty_line(line)) return false;
  char* end;
  double v = std::strtod(line, &end);
  if (end == line) return false;
  *value = v;
  return true;
}

bool u_prompt_float(const char* prompt, float* value) {
  double v = *value;
  char line[512];
  if (!ask(prompt, v, line) || empty_line(line)) return false;
  char* end;
  v = std::strtod(line, &end);
  if (end == line) return false;
  *value = float(v);
  return true;
}

bool u_prompt_int(const char* prompt, int32_t* value) {
  char line[512];
  long v;
  if (!ask(prompt, *value, line) || empty_line(line) || !parse_long(line, &v)) return false;
  // Where long has 64 bits, 3000000000 parses without ERANGE, so the 32-bit range needs its own
  // test.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = int32_t(v);
  return true;
}

bool u_prompt_short(const char* prompt, int16_t* value) {
  char line[512];
  long v;
  if (!ask(prompt, int(*value), line) || empty_line(line) || !parse_long(line, &v)) return false;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = int16_t(v);  // parsed as an int and stored in 16 bits
  return true;
}

bool u_prompt_yes_no(const char* prompt, uint8_t* flag) {
  char line[512];
  if (!ask(prompt, *flag ? "y" : "n", line)) return false;
  // An empty line needs no test of its own: its line end falls to the default case and the flag
  // stays.
  switch (line[0] >= 'A' && line[0] <= 'Z' ? line[0] - 'A' + 'a' : line[0]) {
    case '0': case 'n': *flag = 0; return true;
    case '1': case 'y': *flag = 1; return true;
    default: return false;
  }
}

bool u_prompt_text(const char* prompt, char* text, size_t size) {
  char line[512];
  if (!text || size == 0 || !ask(prompt, text, line) || empty_line(line)) return false;
  line[std::strcspn(line, "\r\n")] = 0;
  std::snprintf(text, size, "%s", line);
  return true;
}

void u_print_file(const char* path, const char* prefix) {
  FILE* f = path ? u_fopen_reading(path, kSettingsFileLimit) : nullptr;
  if (!f) {
    tb_printf("Cannot read file %s\n", path ? path : "");
    return;
  }
  if (!prefix) prefix = "";
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    // Must be noted before the next statement cuts the line end off. A last line without one is
    // told from an overlong line by feof.
    bool whole = std::strchr(line, '\n') != nullptr;
    line[std::strcspn(line, "\r\n")] = 0;
    tb_printf("%s%s\n", prefix, line);
    if (!whole && !std::feof(f)) break;  // a line too long for the listing ends it
  }
  std::fclose(f);
}
