// The event waits of modal windows (dialogs, confirmers, prompters). They read the event queue
// themselves, so the main loop does not run while they wait; each event they read is first shown
// to the root's between-events service, so remote-control and exit requests are still served.
// Paints are handled inside the read (the window procedure draws the layers), so the program
// stays painted. Headless, the events come from whatever the test injected beforehand.
#pragma once
#include <cstdint>

// What is done after each event a modal wait reads; null: the root's between-events work.
using ModalServeFn = void (*)();
extern ModalServeFn modalServeBetweenEvents;

// Asked for input when a modal wait finds no event ready: a scripted source (tests, demos) puts
// its next input into the queue. Null: the wait blocks until the user acts.
using ModalInputFn = void (*)();
extern ModalInputFn modalInputSource;

// Whether windows are to answer without asking (the program runs in the background).
bool modalBackground();
// When no event is ready, asks the scripted source (if any) for its next input.
void modalFeed();
// Whether a wait could never end: no event is ready, no scripted source is installed and there is
// no display from which the user's input could come.
bool modalNobodyToAnswer();

// Reads one event (after showing what was drawn) and serves it; answers its type. When nobody can
// answer it reads nothing and answers a time-out with no key or button held, and the waits below
// return instead of waiting forever.
uint32_t modalRead();
void modalWaitKeyOrButton();
void modalWaitNoKeyOrButton();
void modalWaitButton();
void modalWaitNoButton();
// Whether the current event is a key press, or has any mouse button down.
bool modalKeyEvent();
bool modalAnyButtonDown();
// What a key answers a two-button question: 1 (Yes, the default) for Return or line feed, 0 (No)
// for Escape or key 44, -1 for any other key.
int modalKeyAnswer(int32_t key_code);
