// Threads, events, recursive mutexes and the waits over them, with the semantics the toolkit's
// platform code relies on: manual- and auto-reset events, mutexes owned by a thread (recursive,
// abandoned when the owner ends), thread handles signalled when the thread has ended, and one
// wait that also wakes for new messages in the calling thread's queue. Waits are in real time.
#pragma once
#include "platform/win/win_types.h"

namespace win {

// Thread ids are small numbers handed out in the order threads first ask; never 0.
DWORD GetCurrentThreadId();

HANDLE CreateEventA(bool manual_reset, bool initially_signalled, const char* name);
BOOL SetEvent(HANDLE h);
BOOL ResetEvent(HANDLE h);
HANDLE CreateMutexA(bool initially_owned, const char* name);
BOOL ReleaseMutex(HANDLE h);  // fails (ERROR_NOT_OWNER) when the caller does not own it
BOOL CloseHandle(HANDLE h);

using THREAD_START = DWORD (*)(void* arg);
// The thread starts suspended when asked to; ResumeThread lets it run.
HANDLE CreateThread(THREAD_START fn, void* arg, bool suspended, DWORD* out_id);
DWORD ResumeThread(HANDLE h);
BOOL GetExitCodeThread(HANDLE h, DWORD* out);
void ExitThreadCleanup();

DWORD WaitForSingleObject(HANDLE h, DWORD timeout_ms);
// Answers WAIT_OBJECT_0 + i of the first signalled object (any), WAIT_ABANDONED + i for an
// abandoned mutex, WAIT_TIMEOUT, or WAIT_FAILED.
DWORD WaitForMultipleObjects(DWORD n, const HANDLE* hs, bool wait_all, DWORD timeout_ms);
// As above, and WAIT_OBJECT_0 + n when input matching wake_mask arrived in the calling thread's
// queue since the thread last looked at its queue.
DWORD MsgWaitForMultipleObjects(DWORD n, const HANDLE* hs, bool wait_all, DWORD timeout_ms, DWORD wake_mask);

void Sleep(DWORD ms);
DWORD GetLastError();
void SetLastError(DWORD e);

// ---- internal to the window layer: the one lock all kernel objects and queues share.
namespace detail {
void kernel_lock();
void kernel_unlock();
void kernel_notify();  // under the lock
}  // namespace detail

}  // namespace win
