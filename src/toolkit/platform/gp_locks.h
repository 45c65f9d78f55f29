// The counted GUI locks that let one background thread share the toolkit with the main thread,
// the background thread with the main thread's message pump, and the window mutexes.
#pragma once
#include <cstdint>

#include "platform/win/win_types.h"

void NT_ConfigureLaykitLocking(win::DWORD main_thread, win::DWORD background_thread);
int NT_ClaimMultipleLaykitLocks(int32_t timeout_ms, int32_t count);
int NT_ClaimLaykitLock(int32_t timeout_ms);
int NT_ReleaseMultipleLaykitLocks(int32_t count, int32_t* released);
int NT_ReleaseLaykitLock();
int32_t NT_GetNumLaykitLocks();

using GpThreadFn = win::DWORD (*)(void* arg);
// Runs fn on the background thread while the calling (main) thread pumps messages; answers the
// thread's exit code, or -1.
int32_t gp_runInBackground(GpThreadFn fn, void* arg);
// Whether a background thread is running (the window mutexes are then waited on).
bool gp_backgroundRunning();

int waitMutex(win::HANDLE mutex, int32_t timeout_ms, const char* name);
int releaseMutex(win::HANDLE mutex, const char* name);

// The three window mutexes, created by the layer's start-up and closed by its shut-down.
void gp_createWindowMutexes();
void gp_closeWindowMutexes();
// Taken by the main window procedure and the palette: granted at once while no background
// thread exists, else waited for without limit.
int gp_takeWndMutex();
void gp_giveWndMutex();
int gp_takePaletteMutex();
void gp_givePaletteMutex();
