// The script interpreter as the rest of the program sees it: one call runs a script session, and a
// small host interface lets the application supply what the interpreter needs of the desktop
// (abort checks, event discarding, the remote-access state, sleeping, processes, serial ports).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// A tagged value: the type code (see bi_type_name), the capacity or length of a text, the value
// itself, and the bounds when it refers to an array.
union bi_cell {
  double d;
  int32_t i;
  void* p;
  char* s;
};

struct bi_value {
  int32_t type;
  int32_t length;
  bi_cell value;
  int16_t dim1;
  int16_t dim2;
};

// Value type codes of the plain values a session hands back.
enum : int32_t { BI_NULL = 0, BI_REAL = 1, BI_INTEGER = 2, BI_STRING = 4 };

// One argument of a call of the application (the script interface): kind 'a' the application
// (p, null when none), 'i' an Integer (i), 'r' a Real (d), 'f' a single-precision number (d),
// 's' a text (s), 'n' none; outputs the operation writes: 'I' int32_t* (p), 'R' double* (p),
// 'F' float* (p), 'T' a text buffer (p) of i bytes, 'N' an int32_t* the operation reads and
// writes (p), 'P' an array of i elements (p) whose element type the operation knows.
struct bi_app_arg {
  char kind;
  int32_t i;
  double d;
  const char* s;
  void* p;
};

// What the interpreter asks of its host. Every entry may be null; the interpreter then uses its
// own default (noted beside each entry), so a session runs without any desktop at all.
struct bi_host {
  // Discard pending user events and clear the user-abort flag (default: the core's
  // tb_flush_events, then the interpreter's own abort flag is cleared).
  void (*flush_events)();
  // Set the user-abort flag. Called from the console interrupt, so it must be async-signal-safe
  // (default: sets the interpreter's own flag).
  void (*request_abort)();
  // User-abort check for the session's owner: 0 none, 1 abort flag set, 2 remote abort, other
  // positive counts of abort events (default: 1 when the interpreter's flag is set, else the
  // core's tb_check_abort).
  int (*check_abort)(void* owner);
  // Suspend the calling thread (default: nanosleep).
  void (*sleep_ms)(int32_t ms);
  // The remote-access server runs / is executing a client's command (default: neither).
  int (*remote_access_running)();
  int (*remote_command_executing)();
  // Copy of each error message (at most 511 characters) while the remote-access server runs.
  void (*set_script_error_text)(const char* text);
  // Keep the main window painted while a remote command runs (default: nothing).
  void (*keep_main_window_painted)();
  // Start a program from its argument vector (never a shell command line) and wait for its
  // exit code, or the errno of a failed start; show 0 asks for a minimised console (default:
  // u_spawn_wait).
  int (*spawn_wait)(const char* const* argv, int show);
  // Run a program for the user at the console and wait for it (interactive "!" lines and the
  // editor); a null argv[0] asks for an interactive shell (default: u_spawn_wait, $SHELL).
  int (*run_shell)(const char* const* argv);
  // Release a serial port handle, setting it to -1 on success; 0 or a library error number
  // (default: sio_close).
  int (*serial_close)(int32_t* port);
  // Calls one operation of the script interface by its name ("tqs_acquire", ...) with its
  // arguments in order and a message buffer of 512 bytes for the text of a failure; answers its
  // status, 0 for success (default: status 1, " No application interface. ").
  int (*app_call)(const char* operation, int argc, bi_app_arg* args, char* message);
};

// Install the host (null restores every default). The table is copied.
void bi_set_host(const bi_host* host);

// The stream that receives the run trace of later sessions, or null for none.
void bi_set_trace_stream(FILE* stream);

// The application the running session works for (null outside a session or from the desktop).
void* bi_current_application();

// Run one script session. owner becomes the current application; script_path (null or empty for
// none) is loaded and, for a capturing non-interactive session, run; initial_options (8 bytes or
// null) preset the option flags 0..7; output_text (512 bytes or null) receives the first captured
// lines or the reason the capture file could not be made; result (or null) receives the stop
// value, whose String text the caller then frees with dm_free. Answers 0 for success, 1 when the
// capture file could not be made, the script could not be loaded, or the captured run failed.
[[nodiscard]] int32_t bi_run_session(void* owner, const char* script_path, int interactive, int capture,
                       const uint8_t* initial_options, char* output_text, bi_value* result);

// Runs a script file without a console: its output goes to out, `input` reads from in (either
// may be null). Answers 0 when it loaded and ran without an error, else 1; the stop value as
// bi_run_session hands it back.
[[nodiscard]] int32_t bi_run_file(void* owner, const char* script_path, FILE* in, FILE* out, bi_value* result);

// A session for a remote client: as bi_run_session for a capturing, non-interactive run, but
// restricted: it runs no operating-system command (`execute`, "!" lines, the editor), reads no
// standard input, opens no serial port and opens only regular files with one link that lie below
// data_dirs (':' separated; null or empty: nowhere), reached through no symbolic link. The script
// itself is read under the same rule unless script_is_callers says that the caller wrote it (a
// script text it was sent). Sessions it starts are restricted alike.
[[nodiscard]] int32_t bi_run_restricted_session(void* owner, const char* script_path, int script_is_callers,
                                                const char* data_dirs, char* output_text, bi_value* result);

// The index-th built-in (from 0) that needs the GUI thread (it asks the local user or drives the
// instrument's motion), or null past the last.
const char* bi_gui_thread_keyword(int index);

// The index-th application built-in (from 0) and the operation of the script interface it calls,
// or null past the last.
const char* bi_app_keyword(int index, const char** operation);

// Whether the running session may open the file for reading (write 0) or writing (1): always
// outside restricted sessions and outside a session; in a restricted one, as its own files (a
// missing file where it could be made counts as allowed).
int bi_session_may_open(const char* path, int write);

// The data directories (':' separated) a restricted session's files must lie below, for confining
// the file it names to an operation that opens it later (u_beneath_scope); null outside
// restricted sessions and outside a session.
const char* bi_session_roots(void);

// The file a restricted session means by a relative name: the first of its data directories that
// holds it (for reading), or the first directory (for writing); as given outside restricted
// sessions, for an absolute name, and for a name no directory holds.
std::string bi_session_path(const char* path, int write);

// A named value of the stage pattern that scripts read and set: the kind of script variable it
// needs (9 Real, 11 1-D Real array, 4 String), the kind handed to the application (10 number,
// 4 text), its set and get operations (set none: it cannot be set), how the pattern holds it
// (2 integer, 99 single precision, 4 text, 11 array of reals) and its quantity (0 none,
// 1 length, 2 angle).
struct bi_pattern_attr {
  const char* name;
  int32_t var_type;
  int32_t val_kind;
  const char* set_selector;
  int32_t pat_kind;
  const char* get_selector;
  int32_t quantity;
};

// The row whose name equals the text, ignoring case and blanks (":" counts as a blank).
const bi_pattern_attr* bi_find_pattern_attr(const char* name);

// Name of a value type code ("Invalid" for a code outside the table) and its scalar type.
const char* bi_type_name(int32_t code);
int32_t bi_type_base(int32_t code);
