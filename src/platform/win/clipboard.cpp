#include "platform/win/clipboard.h"

#include <map>
#include <mutex>

#include "platform/present/presenter.h"
#include "platform/win/sync.h"

namespace win {

namespace {
struct Clipboard {
  std::mutex mu;
  bool open = false;
  HWND owner = nullptr;
  DWORD thread = 0;
  std::map<UINT, gdi::HGDIOBJ> data;
};
Clipboard& board() {
  static Clipboard* c = new Clipboard;
  return *c;
}

void drop_all(Clipboard& c) {
  for (auto& [format, obj] : c.data) gdi::DeleteObject(obj);
  c.data.clear();
}

// The bitmap as 32-bit pixels for the presenter, so that other programs on the display can paste it.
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

bool opened_by_caller(const Clipboard& c) { return c.open && c.thread == GetCurrentThreadId(); }
}  // namespace

BOOL OpenClipboard(HWND owner) {
  Clipboard& c = board();
  std::lock_guard<std::mutex> l(c.mu);
  if (c.open && (c.owner != owner || c.thread != GetCurrentThreadId())) return 0;
  c.open = true;
  c.owner = owner;
  c.thread = GetCurrentThreadId();
  return 1;
}

BOOL CloseClipboard() {
  Clipboard& c = board();
  std::lock_guard<std::mutex> l(c.mu);
  if (!opened_by_caller(c)) return 0;
  c.open = false;
  c.owner = nullptr;
  c.thread = 0;
  return 1;
}

BOOL EmptyClipboard() {
  Clipboard& c = board();
  std::lock_guard<std::mutex> l(c.mu);
  if (!opened_by_caller(c)) return 0;
  drop_all(c);
  return 1;
}

gdi::HGDIOBJ SetClipboardData(UINT format, gdi::HGDIOBJ data) {
  Clipboard& c = board();
  {
    std::lock_guard<std::mutex> l(c.mu);
    if (!opened_by_caller(c) || !data) return nullptr;
    gdi::HGDIOBJ& slot = c.data[format];
    if (slot && slot != data) gdi::DeleteObject(slot);
    slot = data;
  }
  // The caller still has the clipboard open, so the bitmap stays alive while it is read.
  if (format == CF_BITMAP) offer_to_display(static_cast<gdi::HBITMAP>(data));
  return data;
}

gdi::HGDIOBJ GetClipboardData(UINT format) {
  Clipboard& c = board();
  std::lock_guard<std::mutex> l(c.mu);
  auto it = c.data.find(format);
  return it == c.data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) { return GetClipboardData(format) ? 1 : 0; }

void ResetClipboard() {
  Clipboard& c = board();
  std::lock_guard<std::mutex> l(c.mu);
  drop_all(c);
  c.open = false;
  c.owner = nullptr;
  c.thread = 0;
}

}  // namespace win
