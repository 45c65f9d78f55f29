// Traps for signals. An interrupt or termination request (SIGINT, SIGTERM and any other trapped
// signal that does not report a fault) is only noted: the trap writes its line, records the signal
// and wakes the main loop through a pipe, and the main loop then leaves through the program's
// orderly exit with status 256 + the signal number. A fault (SIGSEGV, SIGABRT, SIGILL, SIGFPE,
// SIGBUS) cannot be survived: the trap writes its line and ends the process at once by the
// signal's default action. The trap uses only async-signal-safe calls.
#pragma once

// Installs the trap for each signal of the zero-terminated list (null: SIGABRT, SIGINT, SIGILL,
// SIGFPE, SIGSEGV, SIGTERM), but only where the signal still has its default handling: a handler
// found in place is kept. Answers 0, or -1 when the wake-up pipe cannot be made.
int u_install_signal_handlers(const int* signals);

// Where trap lines go ("\n=== interrupt trap %d (%s)\n\n"): standard error until the start-up
// names the log's file descriptor.
void u_set_signal_trap_fd(int fd);

// The read end of the wake-up pipe, which becomes readable when an exit request arrives; -1 before
// the traps are installed. The main loop waits on it beside its other sources.
int u_exit_request_fd();
// The signal number of the pending exit request, or 0.
int u_exit_requested();
// Forgets the request and empties the pipe.
void u_clear_exit_request();

// The last resort for a request the main loop cannot serve because the thread that installed the
// traps is stuck in a call that does not return (an open or a read that waits on a device): once
// a request has stayed grace_ms without that thread looking at it (u_exit_requested) and without
// u_exit_request_taken, action(signal) runs on a thread of the traps' own. Set once.
void u_set_unserved_exit_action(void (*action)(int signal_number), int grace_ms);
// The request is being served (the orderly exit has begun): the last resort stays away.
void u_exit_request_taken();

// The name the trap line gives a signal, "<unknown>" for a signal outside the default list.
const char* u_signal_name(int signal_number);
