#include "platform/win/cursor.h"

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "platform/win/sync.h"

namespace win {

namespace {
struct MadeCursor : Cursor {
  int32_t hot_x = 0, hot_y = 0, width = 0, height = 0, stride = 0;
  std::vector<uint8_t> and_plane, xor_plane;
};

// Cursors made here; any other cursor record is only ever compared, never read as a made one.
std::mutex g_mu;
std::set<const Cursor*>& made() {
  static auto* s = new std::set<const Cursor*>;
  return *s;
}
const MadeCursor* as_made(HCURSOR c) {  // g_mu held
  return c && c->id == 0 && made().count(c) ? static_cast<const MadeCursor*>(c) : nullptr;
}

std::atomic<int> g_show_count{0};
}  // namespace

HCURSOR CreateCursor(const void*, int hot_x, int hot_y, int width, int height, const void* and_plane,
                     const void* xor_plane) {
  if (width <= 0 || height <= 0 || width > 256 || height > 256 || !and_plane || !xor_plane) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* c = new MadeCursor;
  c->id = 0;
  c->hot_x = hot_x;
  c->hot_y = hot_y;
  c->width = width;
  c->height = height;
  c->stride = (width + 15) / 16 * 2;
  size_t n = size_t(c->stride) * size_t(height);
  c->and_plane.assign(static_cast<const uint8_t*>(and_plane), static_cast<const uint8_t*>(and_plane) + n);
  c->xor_plane.assign(static_cast<const uint8_t*>(xor_plane), static_cast<const uint8_t*>(xor_plane) + n);
  std::lock_guard<std::mutex> l(g_mu);
  made().insert(c);
  return c;
}

BOOL DestroyCursor(HCURSOR c) {
  {
    std::lock_guard<std::mutex> l(g_mu);
    if (!as_made(c)) return 0;
    made().erase(c);
  }
  if (GetCursor() == c) SetCursor(nullptr);
  delete static_cast<MadeCursor*>(c);
  return 1;
}

bool GetCursorImage(HCURSOR c, CursorImage* out) {
  if (!out) return false;
  std::lock_guard<std::mutex> l(g_mu);
  const MadeCursor* m = as_made(c);
  if (!m) return false;
  *out = CursorImage{m->hot_x, m->hot_y, m->width, m->height, m->and_plane.data(), m->xor_plane.data()};
  return true;
}

int ShowCursor(BOOL show) { return show ? ++g_show_count : --g_show_count; }
int CursorDisplayCount() { return g_show_count.load(); }

namespace detail {
bool cursor_shape(HCURSOR c, present::CursorShape* out) {
  if (!c) return false;
  *out = present::CursorShape{};
  if (c->id != 0) {
    out->standard = c->id;
    return true;
  }
  std::lock_guard<std::mutex> l(g_mu);
  const MadeCursor* m = as_made(c);
  if (!m) return false;
  out->width = m->width;
  out->height = m->height;
  out->hot_x = m->hot_x;
  out->hot_y = m->hot_y;
  out->stride = m->stride;
  out->and_plane = m->and_plane.data();
  out->xor_plane = m->xor_plane.data();
  return true;
}
}  // namespace detail

}  // namespace win
