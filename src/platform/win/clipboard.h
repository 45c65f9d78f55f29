// The clipboard of the window layer: one per process, opened by one thread at a time, owning
// the objects put on it. A bitmap put on it is also handed to the presenter, so that other
// programs on the display can paste it.
#pragma once
#include "platform/win/win_types.h"

namespace win {

enum : UINT { CF_BITMAP = 2, CF_PALETTE = 9 };

BOOL OpenClipboard(HWND owner);  // fails while another thread has it open
BOOL CloseClipboard();
// Deletes what the clipboard holds; only while the calling thread has it open.
BOOL EmptyClipboard();
// Takes ownership of a bitmap (CF_BITMAP) or palette (CF_PALETTE); the object it replaces is
// deleted. Answers the handle, or null when the clipboard is not open by the caller or the
// format is not one of these.
void* SetClipboardData(UINT format, void* handle);
void* GetClipboardData(UINT format);  // still owned by the clipboard
BOOL IsClipboardFormatAvailable(UINT format);

}  // namespace win
