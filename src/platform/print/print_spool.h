// Hands a finished document to the system's print spooler.
#pragma once

// Runs `program [-d queue] [-t title] file` (program found on PATH unless it names a path) with
// its argument vector as given, no shell between, standard input and output on /dev/null, and
// waits for it. An empty or null queue means the default printer, an empty or null title none.
// Answers 0, or ERR_CANT_WRITE_FILE when the program cannot be started or reports a failure.
[[nodiscard]] int print_spool(const char* program, const char* queue, const char* title, const char* file);
