// Shared between the queue, window and wait code of the window layer; every function here is
// called with the kernel lock held.
#pragma once
#include "platform/win/win_types.h"

namespace win::detail {

// Whether new input woke the thread's queue since it last looked; clears the mark.
bool queue_take_wake(DWORD thread, DWORD wake_mask);
// Marks the thread's queue as woken (new paint, timer or message).
void queue_wake(DWORD thread);
// Forgets a thread's queue when the thread ends.
void queue_drop(DWORD thread);
// Adds a message at the end (or, when front is set, at the front) of a thread's queue.
void queue_post(DWORD thread, const MSG& m, bool front);

// A paint or timer message owed to a window of the thread that passes the filter (null: any
// window). A timer taken with remove set is rescheduled.
bool window_paint_due(DWORD thread, HWND filter, MSG* out);
bool window_timer_due(DWORD thread, HWND filter, bool remove, MSG* out);

}  // namespace win::detail
