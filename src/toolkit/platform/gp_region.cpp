#include "toolkit/platform/gp_region.h"

#include <algorithm>
#include <cstring>

#include "platform/win/cursor.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/mp_pixmap.h"

using namespace gdi;

namespace {
constexpr int kLayerValueIndex = 20;
constexpr int kFrameColorIndex = 14;
constexpr int kMaxCursorSide = 32;
constexpr int kPreparedPlaneBytes = 128;

HBITMAP no_surface(int) { return nullptr; }
GpSurfaceCopy g_surface_copy = no_surface;

bool window_exists(HWND w) { return w && win::IsWindow(w); }

bool regions_equal(HRGN a, HRGN b) {
  HRGN diff = CreateRectRgn(0, 0, 0, 0);
  if (!diff) return false;
  bool same = CombineRgn(diff, a, b, RGN_XOR) == NULLREGION;
  DeleteObject(diff);
  return same;
}
}  // namespace

HRGN gp_createRectRegion(int left, int top, int right, int bottom) { return CreateRectRgn(left, top, right, bottom); }

int gp_unionRegion(HRGN a, HRGN b) { return CombineRgn(a, a, b, RGN_OR); }

int gp_resetWindowRegion(HWND w) {
  RECT c;
  if (!window_exists(w) || !win::GetClientRect(w, &c)) return 0;
  HRGN whole = CreateRectRgn(0, 0, c.right, c.bottom);
  if (!whole) return 0;
  int set = win::SetWindowRgn(w, whole, FALSE);
  if (!set) DeleteObject(whole);
  return set;
}

int gp_setWindowRegion(HWND w, HRGN rgn) {
  if (!w || !rgn) return 0;
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  if (!current) return 0;
  bool unchanged = win::GetWindowRgn(w, current) != ERROR && regions_equal(current, rgn);
  DeleteObject(current);
  if (unchanged) return 0;
  gp_resetWindowRegion(w);
  win::SetWindowPos(w, win::HWND_TOP, 0, 0, 0, 0,
                    win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOREDRAW | win::SWP_NOSENDCHANGING);
  int set = win::SetWindowRgn(w, rgn, FALSE);
  // The move that brought the pointer here is stale once the window has a new shape.
  win::MSG m;
  win::PeekMessageA(&m, nullptr, win::WM_MOUSEMOVE, win::WM_MOUSEMOVE, win::PM_REMOVE);
  return set ? 1 : 0;
}

void gp_fillWindowBackground(HWND w, int red, int green, int blue) {
  if (!window_exists(w)) return;
  HDC dc = GetDC(w);
  if (!dc) return;
  // Our windows draw straight into their screen buffer: no pixel format is double-buffered, so
  // the region is filled once.
  HBRUSH br = CreateSolidBrush(RGB(uint8_t(red), uint8_t(green), uint8_t(blue)));
  HRGN area = CreateRectRgn(0, 0, 0, 0);
  if (br && area) {
    int kind = win::GetWindowRgn(w, area);
    if (kind == ERROR || kind == NULLREGION) {
      RECT c{0, 0, 0, 0};
      win::GetClientRect(w, &c);
      HRGN client = CreateRectRgn(0, 0, c.right, c.bottom);
      DeleteObject(area);
      area = client;
    }
    if (area) FillRgn(dc, area, br);
  }
  if (br) DeleteObject(br);
  if (area) DeleteObject(area);
  ReleaseDC(w, dc);
}

HBITMAP gp_copyWindowRect(HWND w, int x, int y, int width, int height) {
  HDC wdc = GetDC(w);
  if (!wdc) return nullptr;
  HBITMAP bm = CreateCompatibleBitmap(wdc, width, height);
  HDC mdc = bm ? CreateCompatibleDC(wdc) : nullptr;
  if (mdc) {
    HGDIOBJ old = SelectObject(mdc, bm);
    BitBlt(mdc, 0, 0, width, height, wdc, x, y, SRCCOPY);
    SelectObject(mdc, old);
    DeleteDC(mdc);
  }
  ReleaseDC(w, wdc);
  return bm;
}

HBITMAP gp_copyWindowImage(HWND w, int print_colors) {
  RECT c;
  if (!window_exists(w) || !win::GetClientRect(w, &c)) return nullptr;
  HBITMAP bm = gp_copyWindowRect(w, 0, 0, c.right, c.bottom);
  if (!bm) return nullptr;
  if (print_colors) {
    gp_swapColors(nullptr, bm, 0, gp_screenBitsPerPixel() == 16 ? 255 : 1);
    uint8_t dr = 0, dg = 0, db = 0, pr = 0, pg = 0, pb = 0;
    gp_getDisplayRGB(kFrameColorIndex, &dr, &dg, &db);
    gp_getRGB(kFrameColorIndex, &pr, &pg, &pb);
    const uint8_t find[3] = {db, dg, dr}, repl[3] = {pb, pg, pr};
    gp_replaceColor(nullptr, bm, find, repl);
  }
  return bm;
}

int gp_blitToDC(HDC dst, HDC src, int x, int y) {
  SIZE e{0, 0};
  if (!dst || !src || !GetWindowExtEx(dst, &e)) return 0;
  return BitBlt(dst, x, y, e.cx, e.cy, src, 0, 0, SRCCOPY);
}

int gp_showWindowQuietly(HWND w, int flag) {
  if (!w) return 0;
  win::UINT how = flag ? win::SWP_SHOWWINDOW : win::SWP_HIDEWINDOW;
  win::SetWindowPos(w, nullptr, 0, 0, 0, 0,
                    how | win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOREDRAW |
                        win::SWP_NOSENDCHANGING | win::SWP_NOACTIVATE);
  return 0;
}

HDC gp_getDC(HWND w) { return w ? GetDC(w) : nullptr; }
int gp_releaseDC(HWND w, HDC dc) { return dc ? ReleaseDC(w, dc) : 0; }

intptr_t gp_windowLayerValue(const windowId* rec) {
  if (!rec || !window_exists(rec->handle)) return 0;
  return win::GetWindowLongPtrA(rec->handle, kLayerValueIndex);
}

void gp_setSurfaceCopyHook(GpSurfaceCopy copy) { g_surface_copy = copy ? copy : no_surface; }

mp_pixmap* gp_pixmapOfDevice(int device) {
  HBITMAP bm = g_surface_copy(device);
  return bm ? mp_createFromBitmap(bm) : nullptr;
}

win::HCURSOR gp_cursorFromBits(const void* instance, int hot_x, int hot_y, int height, int width,
                               const uint8_t* and_plane, const uint8_t* xor_plane) {
  if (!and_plane || !xor_plane) return nullptr;
  int cw = std::min(win::GetSystemMetrics(win::SM_CXCURSOR), kMaxCursorSide);
  int ch = std::min(win::GetSystemMetrics(win::SM_CYCURSOR), kMaxCursorSide);
  if (width == cw && height == ch) return win::CreateCursor(instance, hot_x, hot_y, cw, ch, and_plane, xor_plane);
  uint8_t and_bits[kPreparedPlaneBytes], xor_bits[kPreparedPlaneBytes];
  std::memset(and_bits, 0xFF, sizeof and_bits);
  std::memset(xor_bits, 0, sizeof xor_bits);
  int row_in = width / 8, row_out = (cw + 7) / 8;
  // What lies beyond the system's cursor size is cut off rather than written past the planes.
  int bytes = std::max(0, std::min(row_in, row_out)), rows = std::max(0, std::min(height, ch));
  for (int y = 0; y < rows; ++y) {
    std::memcpy(and_bits + y * row_out, and_plane + y * row_in, size_t(bytes));
    std::memcpy(xor_bits + y * row_out, xor_plane + y * row_in, size_t(bytes));
  }
  return win::CreateCursor(instance, hot_x, hot_y, cw, ch, and_bits, xor_bits);
}

int gp_destroySystemCursor(win::HCURSOR c) {
  win::DestroyCursor(c);
  return 0;
}
