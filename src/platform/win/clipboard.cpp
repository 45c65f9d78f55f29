/*
 * Keeps one process-wide table of drawing objects by format behind a mutex. Opening records the
 * window and the calling thread; emptying, placing and closing then work only from that thread,
 * while reading needs no opening. The table deletes its objects when they are replaced or dropped.
 */
#include "platform/win/clipboard.h"

#include <map>
#include <mutex>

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

// Compares the thread but not the window; call it with mu held.
bool opened_by_caller(const Clipboard& c) { return c.open && c.thread == GetCurrentThreadId(); }
}  // namespace

BOOL OpenClipboard(HWND owner) {
  Clipboard& c = board();
  std::lock_guard<std::mutex> l(c.mu);
  // Opening again with the same window on the same thread succeeds but does not nest: one
  // CloseClipboard ends it.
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
  std::lock_guard<std::mutex> l(c.mu);
  if (!opened_by_caller(c) || !data) return nullptr;
  gdi::HGDIOBJ& slot = c.data[format];
  // Placing the object that is already in the slot must not delete it, since the same handle is
  // stored back.
  if (slot && slot != data) gdi::DeleteObject(slot);
  slot = data;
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
