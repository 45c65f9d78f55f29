// The clipboard: one process-wide store of data by format, opened by one window (or task) at a
// time. Bitmaps and palettes placed on it belong to it from then on.
#pragma once
#include "platform/win/window.h"

namespace win {

enum : UINT { CF_BITMAP = 2, CF_PALETTE = 9 };

// Fails while the clipboard is open for another owner.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Drops (and deletes) everything on the clipboard; the caller must have it open.
BOOL EmptyClipboard();
// Places data of a format (a drawing object for CF_BITMAP and CF_PALETTE), replacing what was
// there; answers the data, or null when the clipboard is not open. The clipboard owns the object
// once it is placed.
gdi::HGDIOBJ SetClipboardData(UINT format, gdi::HGDIOBJ data);
// The data of a format, still owned by the clipboard; null when there is none.
gdi::HGDIOBJ GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// Closes and empties the clipboard: for tests that start from nothing.
void ResetClipboard();

}  // namespace win
