// The script runners: one run of the interpreter on a script file for an application (or the
// desktop, nil), bracketed by what scripts rely on (no questions, errors recorded, the busy
// cursor, the instrument held, quiet position reports) and its outcome turned into messages for
// the user, for a remote client or for the calling cell.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rt {
class Object;
}

constexpr size_t kScriptTextSize = 512;

// Set for the length of a run: operations skip busy cursors, event flushes and some
// confirmations meanwhile.
extern int32_t scriptRunning;
// Set while a script's loaddata loads a file: the loader of multi-data-set files then reads the
// file by its type, whichever runner (or none) started the script.
extern int32_t scriptLoadingData;

// The core run: 1 when the script was read and ran to its end. The status is the numeric stop
// value (0 without one); a text stop value is copied into text (of text_size bytes). captured
// (512 bytes) receives the first printed lines, or the interpreter's report of a failure.
int tqs_run_script(rt::Object* app, const char* path, int interactive, char* captured, double* status, char* text,
                   size_t text_size);
// Mode 1: a run the user or an application started, its outcome in boxes (a failure or an abort
// leaves the abort flag set). Mode 2: a remote client's run, its outcome in timed boxes as the
// client's message mode says; the abort flag is left clear. output (512 bytes) receives the
// formatted printed text, also after a failure.
void tqs_run_script_with_output(rt::Object* app, const char* path, int mode, char* output);
// A debug session: the interpreter runs interactively on the background thread while the main
// thread keeps the windows alive.
void tqs_run_script_in_background(rt::Object* app, const char* path);
// A run a cell started: no box, the outcome as a message (512 bytes); 1 when it stays empty.
int tqs_run_cell_script(rt::Object* app, const char* path, char* message);
// The captured text as a box shows it: every line starting with a blank, at most 511 characters.
void tqs_format_error_text(const char* captured, char* output);
