#include "platform/win/clipboard.h"

#include <mutex>

#include "platform/present/presenter.h"
#include "platform/win/sync.h"

namespace win {

namespace {
struct Clipboard {
  std::mutex mu;
  DWORD opened_by = 0;
  gdi::HBITMAP bitmap = nullptr;
  gdi::HPALETTE palette = nullptr;
};
Clipboard& board() {
  static Clipboard* c = new Clipboard;
  return *c;
}

// The bitmap as 32-bit pixels for the presenter.
void offer_to_display(gdi::HBITMAP bm) {
  gdi::BITMAP info{};
  if (!gdi::GetObjectBitmap(bm, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return;
  gdi::Surface s;
  if (gdi::surface_init(&s, info.bmWidth, info.bmHeight, 32) != 0) return;
  gdi::BITMAPINFO256 bi{};
  bi.bmiHeader.biSize = sizeof(gdi::BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = info.bmWidth;
  bi.bmiHeader.biHeight = -info.bmHeight;  // top-down, as the surface's rows are
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = gdi::BI_RGB;
  HDC dc = gdi::CreateCompatibleDC(nullptr);
  int rows = dc ? gdi::GetDIBits(dc, bm, 0, UINT(info.bmHeight), s.bits, gdi::as_info(&bi), gdi::DIB_RGB_COLORS) : 0;
  if (dc) gdi::DeleteDC(dc);
  if (rows == info.bmHeight) present::presenter()->setClipboardBitmap(s);
  gdi::surface_free(&s);
}
}  // namespace

BOOL OpenClipboard(HWND) {
  Clipboard& c = board();
  std::lock_guard<std::mutex> l(c.mu);
  DWORD me = GetCurrentThreadId();
  if (c.opened_by && c.opened_by != me) return 0;
  c.opened_by = me;
  return 1;
}

BOOL CloseClipboard() {
  Clipboard& c = board();
  std::lock_guard<std::mutex> l(c.mu);
  if (c.opened_by != GetCurrentThreadId()) return 0;
  c.opened_by = 0;
  return 1;
}

BOOL EmptyClipboard() {
  Clipboard& c = board();
  std::lock_guard<std::mutex> l(c.mu);
  if (c.opened_by != GetCurrentThreadId()) return 0;
  if (c.bitmap) gdi::DeleteObject(c.bitmap);
  if (c.palette) gdi::DeleteObject(c.palette);
  c.bitmap = nullptr;
  c.palette = nullptr;
  return 1;
}

void* SetClipboardData(UINT format, void* handle) {
  Clipboard& c = board();
  gdi::HBITMAP offered = nullptr;
  {
    std::lock_guard<std::mutex> l(c.mu);
    if (c.opened_by != GetCurrentThreadId() || !handle) return nullptr;
    if (format == CF_BITMAP) {
      if (c.bitmap && c.bitmap != handle) gdi::DeleteObject(c.bitmap);
      c.bitmap = offered = static_cast<gdi::HBITMAP>(handle);
    } else if (format == CF_PALETTE) {
      if (c.palette && c.palette != handle) gdi::DeleteObject(c.palette);
      c.palette = static_cast<gdi::HPALETTE>(handle);
    } else {
      return nullptr;
    }
  }
  // The caller still has the clipboard open, so the bitmap stays alive while it is read.
  if (offered) offer_to_display(offered);
  return handle;
}

void* GetClipboardData(UINT format) {
  Clipboard& c = board();
  std::lock_guard<std::mutex> l(c.mu);
  if (format == CF_BITMAP) return c.bitmap;
  if (format == CF_PALETTE) return c.palette;
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) { return GetClipboardData(format) != nullptr; }

}  // namespace win
