/*
 * Copies a part of the main window into a bitmap and puts it on the clipboard, with a palette of
 * the current colours beside it. The copy is made before the clipboard is opened, so when it fails
 * the old contents stay.
 */
#include "toolkit/platform/gp_clipboard.h"

#include <algorithm>

#include "platform/win/clipboard.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/platform/gp_window.h"

using namespace gdi;

int gp_copyToClipboard(int x, int y, int width, int height) {
  HWND w = gp_mainHwnd();
  RECT c;
  if (!w || !win::GetClientRect(w, &c)) return 0;
  width = std::min<int>(width, c.right);
  height = std::min<int>(height, c.bottom);
  if (width <= 0 || height <= 0) return 0;
  HBITMAP bm = gp_copyWindowRect(w, x, y, width, height);
  if (!bm) return 0;
  if (!win::OpenClipboard(w)) {
    DeleteObject(bm);
    return 0;
  }
  if (!win::EmptyClipboard()) {
    win::CloseClipboard();
    DeleteObject(bm);
    return 0;
  }
  int placed = win::SetClipboardData(win::CF_BITMAP, bm) != nullptr;
  // A handle the clipboard accepts belongs to the system from then on; a refused one is still ours
  // to delete.
  if (!placed) DeleteObject(bm);
  if (HPALETTE pal = gp_createPalette(gp_currentPalette(), definedCount)) {
    if (!win::SetClipboardData(win::CF_PALETTE, pal)) DeleteObject(pal);
  }
  win::CloseClipboard();
  return placed;
}
