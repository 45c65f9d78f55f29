// Running one command line of the user's (a pattern's start and end commands, a report's command
// after logging, a command button) through the shell and waiting for it to end. A line that is
// empty after trimming opens the user's terminal ($TERMINAL, else x-terminal-emulator) and waits
// until it is closed.
#pragma once

constexpr int kScCommandLineMax = 511;
constexpr int kScCommandMessageBytes = 512;

// Answers 0 or the failure value: the command's exit status, the system error of a start that
// failed, or ERR_PARAM_OUT_OF_RANGE for a trimmed line longer than kScCommandLineMax (refused,
// never cut short and run as another command). On failure the message buffer, when given,
// holds "System command failed"; it is cleared on entry. The output name and flags are reserved:
// callers pass null and 0.
int sc_run_system_command(const char* line, const char* output, int flags, char* message);
// The same, calling between() (when given) about every 20 ms while the command runs, so that a
// window can keep its picture painted.
int sc_run_system_command_between(const char* line, char* message, void (*between)());
