#include "toolkit/platform/gp_clipboard.h"

#include <algorithm>

#include "platform/win/clipboard.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window.h"

using namespace win;

int gp_copyToClipboard(int x, int y, int width, int height) {
  HWND main = gp_mainHwnd();
  RECT c;
  if (!main || !GetClientRect(main, &c)) return 0;
  width = std::min(width, int(c.right));
  height = std::min(height, int(c.bottom));
  if (width <= 0 || height <= 0) return 0;
  HDC wdc = gdi::GetDC(main);
  if (!wdc) return 0;
  gdi::HBITMAP bm = gdi::CreateCompatibleBitmap(wdc, width, height);
  HDC mdc = bm ? gdi::CreateCompatibleDC(wdc) : nullptr;
  if (mdc) {
    gdi::HGDIOBJ old = gdi::SelectObject(mdc, bm);
    gdi::BitBlt(mdc, 0, 0, width, height, wdc, x, y, gdi::SRCCOPY);
    gdi::SelectObject(mdc, old);
    gdi::DeleteDC(mdc);
  }
  gdi::ReleaseDC(main, wdc);
  if (!bm) return 0;
  if (!OpenClipboard(main)) {
    gdi::DeleteObject(bm);
    return 0;
  }
  if (!EmptyClipboard()) {
    CloseClipboard();
    gdi::DeleteObject(bm);
    return 0;
  }
  SetClipboardData(CF_BITMAP, bm);
  if (gdi::HPALETTE pal = gp_createPalette(gp_currentPalette(), definedCount)) SetClipboardData(CF_PALETTE, pal);
  CloseClipboard();
  return 1;
}
