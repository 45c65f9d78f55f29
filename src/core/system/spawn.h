// Running other programs. A program is always started from an argument vector (the program, then
// its arguments), never through a shell, so file names with blanks, quotes or shell characters
// reach the program unchanged and never become commands. The show mode of the callers (0
// minimised, 2 hidden, other normal) concerns console windows, which do not exist here. A program
// not waited for is reaped by a detached thread of its own, which shares nothing with the caller.
#pragma once
#include <cstddef>

constexpr int kCommandWords = 64;
constexpr size_t kCommandLineBytes = 1024;

// A command line split into words.
struct u_command_words {
  int count;
  char* argv[kCommandWords + 1];  // null after the last word
  char text[kCommandLineBytes];
};

// Splits a command line at blanks and tabs; double quotes group a word with its blanks and are
// removed. False (words->count 0) for an empty line, an unclosed quote, more than kCommandWords
// words or a line longer than the buffer.
bool u_split_command_line(const char* line, u_command_words* words);

// Starts argv[0] (looked up on PATH when it has no "/") with the caller's open files and waits for
// it; answers its exit status (128 + the signal number when a signal ended it), or the errno of a
// start that failed.
int u_spawn_wait(const char* const* argv, int show_mode);

// Starts argv[0] with only the standard input, output and error open; with wait set waits and
// answers the exit status as u_spawn_wait does, else answers 0 at once and the child is reaped in
// the background when it ends. A failed start answers its errno.
[[nodiscard]] int u_spawn(const char* const* argv, int show_mode, int wait);
// As u_spawn without waiting, but watches the program for up to watch_ms: a program that ends in
// that time answers its exit status (a launcher that found nothing to launch), one still running
// answers 0 and is reaped in the background when it ends.
[[nodiscard]] int u_spawn_watched(const char* const* argv, int watch_ms);

// Runs a command line as the user's shell command: "/bin/sh -c line", the line whole as the one
// argument (no length limit but the system's), with only the standard input, output and error
// open. Waits for it, calling between() (when given) about every 20 ms meanwhile, and answers the
// exit status as u_spawn_wait does, or the errno of a start that failed.
int u_run_shell_command(const char* line, void (*between)());
