/*
 * Builds cursors that own copies of their two bit planes and keeps an atomic display counter.
 * CreateCursor sets the id mark, which DestroyCursor and GetCursorImage test before they cast a
 * handle to MadeCursor.
 */
#include "platform/win/cursor.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/win/sync.h"

namespace win {

namespace {
struct MadeCursor : Cursor {
  int32_t hot_x = 0, hot_y = 0, width = 0, height = 0;
  std::vector<uint8_t> and_plane, xor_plane;
};
constexpr int32_t kMadeMark = 0;

std::atomic<int> g_show_count{0};
}  // namespace

HCURSOR CreateCursor(const void*, int hot_x, int hot_y, int width, int height, const void* and_plane,
                     const void* xor_plane) {
  if (width <= 0 || height <= 0 || !and_plane || !xor_plane) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* c = new MadeCursor;
  c->id = kMadeMark;
  c->hot_x = hot_x;
  c->hot_y = hot_y;
  c->width = width;
  c->height = height;
  // A width of 17 gives (17 + 15) / 16 * 2 = 4 bytes a row, so at height 32 each plane passed in
  // must hold 128 bytes.
  size_t bytes = size_t((width + 15) / 16) * 2 * size_t(height);
  c->and_plane.assign(static_cast<const uint8_t*>(and_plane), static_cast<const uint8_t*>(and_plane) + bytes);
  c->xor_plane.assign(static_cast<const uint8_t*>(xor_plane), static_cast<const uint8_t*>(xor_plane) + bytes);
  return c;
}

BOOL DestroyCursor(HCURSOR c) {
  if (!c || c->id != kMadeMark) return 0;
  // A destroyed cursor is no longer shown.
  if (GetCursor() == c) SetCursor(nullptr);
  // Deleted as a MadeCursor so that its plane vectors are freed with it.
  delete static_cast<MadeCursor*>(c);
  return 1;
}

bool GetCursorImage(HCURSOR c, CursorImage* out) {
  if (!c || c->id != kMadeMark || !out) return false;
  auto* m = static_cast<MadeCursor*>(c);
  *out = CursorImage{m->hot_x, m->hot_y, m->width, m->height, m->and_plane.data(), m->xor_plane.data()};
  return true;
}

// Answers the value after the change: from 0, a hide gives -1 and the next show 0.
int ShowCursor(BOOL show) { return show ? ++g_show_count : --g_show_count; }
int CursorDisplayCount() { return g_show_count.load(); }

}  // namespace win
