// The library's last-resort messages to the user: a warning that asks OK or Cancel, the fatal
// error box that ends the program, the object run time's error reports, and a general box.
// Boxes are shown by a replaceable presenter: headless by default (the text goes to the log and
// the default button is answered), the toolkit's modal box once the desktop installs it, and a
// scripted one in tests.
#pragma once
#include <cstdarg>
#include <cstdint>

// Box styles and answers, with the values the program's callers and files use.
enum : uint16_t {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_ABORTRETRYIGNORE = 0x0002,
  MB_YESNOCANCEL = 0x0003,
  MB_YESNO = 0x0004,
  MB_RETRYCANCEL = 0x0005,
  MB_ICONERROR = 0x0010,
  MB_ICONQUESTION = 0x0020,
  MB_ICONWARNING = 0x0030,
  MB_ICONINFORMATION = 0x0040,
  MB_DEFBUTTON2 = 0x0100,
  MB_DEFBUTTON3 = 0x0200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

constexpr int kMessageBytes = 2048;  // a formatted message, narrow

// Shows a box and answers the button chosen. text is narrow (code page) or marked wide. The
// presenter owns releasing the pointer capture and finding the owner window.
using u_box_presenter_fn = int (*)(uint16_t style, const char* caption, const char* text);
extern u_box_presenter_fn u_box_presenter;

// The headless presenter: logs "caption: text" through tb_printf and answers the style's default
// button, the one the Return key would choose.
int u_headless_box(uint16_t style, const char* caption, const char* text);

// Run by the fatal paths after formatting, before the box: the start-up installs the release of
// the remote-access server (its work files and its thread). Null: nothing to release.
using u_fatal_cleanup_fn = void (*)();
extern u_fatal_cleanup_fn u_fatal_cleanup;

// How the fatal paths leave: the start-up installs its orderly exit; the default is exit(status).
// Should it return, the process exits with the status anyway.
using u_quit_program_fn = void (*)(int status);
extern u_quit_program_fn u_quit_program;

// "WARNING" box with OK and Cancel; 1 when OK was chosen, else 0.
int u_warning_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "FATAL ERROR" box with the error icon, after the fatal clean-up; ends the program with status 1.
[[noreturn]] void u_fatal_error_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The box with the caller's style and caption; answers the button chosen.
int u_message_box(uint16_t style, const char* caption, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The object run time's fatal report (installed as its error hook at start-up): logs the title
// and the message, then does what u_fatal_error_box does with its own title; does not return.
[[noreturn]] void u_runtime_fatal_error(void* context, const char* format, va_list ap);
[[noreturn]] void u_runtime_fatal_errorf(void* context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The object run time's non-fatal report: logs the title and the message; answers the context.
void* u_runtime_error(void* context, const char* format, va_list ap);
// The report the program installs in place of the fatal one: the same two log lines with the
// non-fatal title, then the box with that title and the error icon; answers the context, so that
// the failing call answers nil and the program goes on.
void* u_runtime_error_box(void* context, const char* format, va_list ap);
void* u_runtime_errorf(void* context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

extern const char* const kRuntimeFatalTitle;
extern const char* const kRuntimeErrorTitle;
