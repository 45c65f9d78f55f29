/*
 * Formats a printf-style message once, as narrow or marked wide text, and passes it to the log, to
 * a box, or to both. The variadic entry points build a Message on their own stack, and show()
 * hands it to whichever presenter is installed. The fatal paths meet in fatal_end, which does not
 * return; the non-fatal reports give the caller's context back. The three hooks are plain globals
 * shared by all of these and read at the moment of use.
 */
#include "core/system/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/hooks.h"
#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"

namespace {

// A formatted message: narrow, or marked wide when a text argument was marked wide.
struct Message {
  // Unit 0 holds the wide mark and the text starts at unit 1, hence the wide + 1 in log_text.
  char16_t wide[kWideFormatUnits];
  char narrow[kMessageBytes];
  bool is_wide = false;
  const char* text() const { return is_wide ? reinterpret_cast<const char*>(wide) : narrow; }
  // The message as code-page text for the log.
  const char* log_text() {
    // For a wide message narrow is free and serves as the conversion buffer; text() still answers
    // the wide form afterwards.
    if (!is_wide) return narrow;
    if (u_wide_to_ansi(wide + 1, narrow, kMessageBytes) == 0) narrow[0] = 0;
    return narrow;
  }
};

// Picks the form by the arguments, not by the format alone. On the narrow path a null format or a
// formatting failure leaves an empty message, and text beyond 2047 bytes is cut.
void format(Message& m, const char* fmt, va_list ap) {
  int count = 0, flag = 0;
  u_fmt_has_wide_arg(ap, fmt, &count, &flag);
  m.is_wide = flag != 0;
  if (m.is_wide) {
    u_wide_sprintf(ap, count, fmt, m.wide, kWideFormatUnits);
  } else if (!fmt || std::vsnprintf(m.narrow, sizeof m.narrow, fmt, ap) < 0) {
    m.narrow[0] = 0;
  }
}

int show(uint16_t style, const char* caption, const Message& m) {
  // A null hook falls back to the headless presenter, so clearing it is allowed.
  u_box_presenter_fn present = u_box_presenter ? u_box_presenter : u_headless_box;
  return present(style, caption, m.text());
}

// The clean-up comes before the box because a modal box may stay open for as long as the user
// leaves it. The final exit covers a quit hook that is null or that returns.
[[noreturn]] void fatal_end(const char* caption, Message& m) {
  if (u_fatal_cleanup) u_fatal_cleanup();
  show(MB_OK | MB_ICONERROR, caption, m);
  if (u_quit_program) u_quit_program(1);
  std::exit(1);
}

void log_report(const char* title, Message& m) {
  tb_printf("%s\n", title);
  tb_printf("%s\n", m.log_text());
}

void default_quit(int status) { std::exit(status); }

}  // namespace

const char* const kRuntimeFatalTitle = "OBJECT RUN-TIME FATAL ERROR";
const char* const kRuntimeErrorTitle = "OBJECT RUN-TIME ERROR";

// All three start from constants, so they are already valid while other files' static objects are
// being constructed.
u_box_presenter_fn u_box_presenter = u_headless_box;
u_fatal_cleanup_fn u_fatal_cleanup = nullptr;
u_quit_program_fn u_quit_program = default_quit;

int u_headless_box(uint16_t style, const char* caption, const char* text) {
  // Declared outside the block below because text may point into it until the log line is written.
  char narrow[kMessageBytes];
  if (u_text_is_wide(text)) {
    char16_t wide[kWideFormatUnits];
    size_t n = 0;
    // Starts after the two-byte mark and copies unit by unit with memcpy, since a char pointer
    // need not be aligned for char16_t. The bound keeps the last unit free for the terminator.
    for (const char* p = text + 2; n + 1 < kWideFormatUnits; p += 2, ++n) {
      std::memcpy(&wide[n], p, sizeof(char16_t));
      if (!wide[n]) break;
    }
    wide[n < kWideFormatUnits ? n : kWideFormatUnits - 1] = 0;
    if (u_wide_to_ansi(wide, narrow, sizeof narrow) == 0) narrow[0] = 0;
    text = narrow;
  }
  tb_printf("%s: %s\n", caption ? caption : "", text ? text : "");
  // Rows are the box kinds 0 to 5, columns the default button's position; where a box has fewer
  // than three buttons its last one is repeated.
  static const int kButtons[6][3] = {{IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL},
                                     {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                     {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL}};
  // The icon bits play no part. MB_YESNO | MB_DEFBUTTON2 is 0x0104, so kind 4 and def 1 give IDNO.
  // Out-of-range values fall back to 0.
  int kind = style & 0x000F;
  int def = (style & 0x0F00) >> 8;
  if (kind > 5) kind = 0;
  if (def > 2) def = 0;
  return kButtons[kind][def];
}

int u_warning_box(const char* fmt, ...) {
  Message m;
  va_list ap;
  va_start(ap, fmt);
  format(m, fmt, ap);
  va_end(ap);
  // Under the headless presenter the default button is OK, so an unattended run gets 1 and goes
  // on.
  return show(MB_OKCANCEL | MB_ICONWARNING, "WARNING", m) == IDOK ? 1 : 0;
}

void u_fatal_error_box(const char* fmt, ...) {
  Message m;
  va_list ap;
  va_start(ap, fmt);
  format(m, fmt, ap);
  va_end(ap);
  fatal_end("FATAL ERROR", m);
}

int u_message_box(uint16_t style, const char* caption, const char* fmt, ...) {
  Message m;
  va_list ap;
  va_start(ap, fmt);
  format(m, fmt, ap);
  va_end(ap);
  return show(style, caption, m);
}

void u_runtime_fatal_error(void*, const char* fmt, va_list ap) {
  Message m;
  format(m, fmt, ap);
  // Logged before the clean-up and the box, so the message is on record even if one of those does
  // not come back. The headless presenter logs it once more.
  log_report(kRuntimeFatalTitle, m);
  fatal_end(kRuntimeFatalTitle, m);
}

void u_runtime_fatal_errorf(void* context, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // No va_end follows, because this call does not return.
  u_runtime_fatal_error(context, fmt, ap);
}

void* u_runtime_error(void* context, const char* fmt, va_list ap) {
  Message m;
  format(m, fmt, ap);
  log_report(kRuntimeErrorTitle, m);
  return context;
}

void* u_runtime_error_box(void* context, const char* fmt, va_list ap) {
  Message m;
  format(m, fmt, ap);
  log_report(kRuntimeErrorTitle, m);
  show(MB_OK | MB_ICONERROR, kRuntimeErrorTitle, m);
  return context;
}

void* u_runtime_errorf(void* context, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  void* r = u_runtime_error(context, fmt, ap);
  va_end(ap);
  return r;
}
