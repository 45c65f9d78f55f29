// The two memory device-context slots and the one cached window device context.
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"

using namespace gdi;

namespace {
// A null dc marks the slot as free. The old bitmap and palette are what the new context held at
// first; they go back in before the context is deleted, which frees the caller's bitmap for use in
// another context.
struct MemorySlot {
  HDC dc = nullptr;
  HGDIOBJ old_bitmap = nullptr;
  HPALETTE old_palette = nullptr;
};
MemorySlot g_slot[2];

// The count of uses tells begins from ends. At zero the context stays cached for the next begin on
// the same window, until gp_releaseWindowDC or a begin for another window lets it go.
struct WindowCache {
  HWND window = nullptr;
  HDC dc = nullptr;
  int uses = 0;
  HPALETTE old_palette = nullptr;
} g_win;

// A context whose slot was taken over while its user still held it: it is deleted when that
// user ends it, so neither a leak nor a dangling context results.
constexpr int kMaxAbandoned = 8;
struct Abandoned {
  HDC dc;
  HWND window;  // for window contexts
  bool release;  // give back to the window rather than delete
} g_abandoned[kMaxAbandoned];
int g_n_abandoned = 0;

void abandon(HDC dc, HWND window, bool release) {
  if (g_n_abandoned == kMaxAbandoned) {
    // Too many overlapping users: the oldest is closed now.
    Abandoned& a = g_abandoned[0];
    if (a.release) ReleaseDC(a.window, a.dc);
    else DeleteDC(a.dc);
    for (int i = 1; i < kMaxAbandoned; ++i) g_abandoned[i - 1] = g_abandoned[i];
    --g_n_abandoned;
  }
  g_abandoned[g_n_abandoned++] = Abandoned{dc, window, release};
}

bool close_abandoned(HDC dc) {
  for (int i = 0; i < g_n_abandoned; ++i) {
    if (g_abandoned[i].dc != dc) continue;
    if (g_abandoned[i].release) ReleaseDC(g_abandoned[i].window, dc);
    else DeleteDC(dc);
    g_abandoned[i] = g_abandoned[--g_n_abandoned];
    return true;
  }
  return false;
}

// The caller's palette comes first, then that of an open capture, then the platform's own.
HPALETTE memory_palette(HPALETTE given) {
  if (given) return given;
  if (gp_isCapturing() && gp_capturePalette()) return gp_capturePalette();
  return gp_platformPalette();
}

void restore_slot(MemorySlot& s) {
  if (s.old_bitmap) SelectObject(s.dc, s.old_bitmap);
  if (s.old_palette) SelectPalette(s.dc, s.old_palette, FALSE);
}

// Opens a slot's context with the palette and bitmap selected. A slot still in use is not refused:
// its context gets its first objects back and moves to the abandoned list, where the earlier
// user's end call finds it.
HDC begin_memory(int which, HBITMAP bm, HPALETTE pal) {
  MemorySlot& s = g_slot[which];
  if (s.dc) {
    gp_error(which == 0 ? "comp dc already in use" : "comp dc 1 already in use");
    restore_slot(s);
    abandon(s.dc, nullptr, false);
    s = MemorySlot{};
  }
  bool capture_palette = gp_isCapturing() && gp_capturePalette();
  // A changed palette is brought in before memory_palette picks one. The first slot skips this
  // while a capture with its own palette is open.
  if (paletteDirty && (which == 1 || !capture_palette)) gp_updatePalette(0);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  HPALETTE p = memory_palette(pal);
  if (which == 0) {
    if (p) {
      s.old_palette = SelectPalette(dc, p, FALSE);
      RealizePalette(dc);
    }
    if (bm) s.old_bitmap = SelectObject(dc, bm);
    if (!gp_isCapturing()) gp_updatePalette(1);
  } else {
    if (p) s.old_palette = SelectPalette(dc, p, FALSE);
    if (bm) s.old_bitmap = SelectObject(dc, bm);
    if (p) RealizePalette(dc);
    if (paletteDirty) gp_updatePalette(1);
  }
  s.dc = dc;
  return dc;
}

void end_memory(int which, HDC dc) {
  MemorySlot& s = g_slot[which];
  if (!dc) return;
  // The slot was taken over since this context was handed out, so the abandoned list closes it and
  // the slot's present user is left alone. A context found in neither place is ignored.
  if (dc != s.dc) {
    close_abandoned(dc);
    return;
  }
  restore_slot(s);
  DeleteDC(s.dc);
  s = MemorySlot{};
}

// Equal window and viewport extents keep one unit to one pixel, so just the origin moves. With a
// window origin of (100, 40), a point drawn at (110, 45) lands on client pixel (10, 5).
void set_window_mapping(HDC dc, HWND w) {
  GpWindowHost* h = gp_windowHost();
  SIZE c{0, 0};
  h->clientSize(w, &c);
  PT org = h->windowOrigin(w);
  SetMapMode(dc, MM_ANISOTROPIC);
  if (c.cx > 0 && c.cy > 0) {
    SetWindowExtEx(dc, c.cx, c.cy, nullptr);
    SetViewportExtEx(dc, c.cx, c.cy, nullptr);
  }
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, pt_x(org), pt_y(org), nullptr);
}

// The context of a running paint belongs to that paint, so callers test for it before ReleaseDC.
bool is_paint_dc(HWND w, HDC dc) {
  GpWindowHost* h = gp_windowHost();
  return h->paintWindow() == w && h->paintDC() == dc;
}
}  // namespace

HDC gp_beginMemoryDC(HBITMAP bm, HPALETTE pal) { return begin_memory(0, bm, pal); }
void gp_endMemoryDC(HDC dc) { end_memory(0, dc); }
HDC gp_beginSecondMemoryDC(HBITMAP bm, HPALETTE pal) { return begin_memory(1, bm, pal); }
void gp_endSecondMemoryDC(HDC dc) { end_memory(1, dc); }

HDC gp_beginWindowDC(HWND w) {
  if (gp_isCapturing()) return gp_captureDC();
  if (g_win.dc) {
    if (g_win.window == w) {
      // The cached context is shared as long as the palette realized in it is current.
      if (!paletteDirty) {
        ++g_win.uses;
        return g_win.dc;
      }
      g_win.uses = 0;
      gp_releaseWindowDC(w, g_win.dc);
    } else {
      gp_error("win dc already in use");
      if (g_win.old_palette) SelectPalette(g_win.dc, g_win.old_palette, FALSE);
      // A context another window's user still holds is parked until that user ends it; an idle one
      // is given back at once, and a paint's own is left to the paint.
      if (g_win.uses > 0 && !is_paint_dc(g_win.window, g_win.dc)) abandon(g_win.dc, g_win.window, true);
      else if (!is_paint_dc(g_win.window, g_win.dc)) ReleaseDC(g_win.window, g_win.dc);
      g_win = WindowCache{};
    }
  }
  if (!w) return nullptr;
  GpWindowHost* h = gp_windowHost();
  HDC dc = h->paintWindow() == w && h->paintDC() ? h->paintDC() : GetDC(w);
  if (!dc) return nullptr;
  g_win.uses = 1;
  if (paletteDirty) gp_updatePalette(0);
  g_win.old_palette = gp_realizePalette(w, dc, nullptr);
  set_window_mapping(dc, w);
  g_win.window = w;
  if (!gp_isCapturing()) gp_updatePalette(1);
  g_win.dc = dc;
  return dc;
}

// Counts down and keeps the context. During a capture nothing is counted, matching
// gp_beginWindowDC, which then hands out the capture's context without touching the cache. A null
// dc stands for the window's cached one.
void gp_endWindowDC(HWND w, HDC dc) {
  if (gp_isCapturing()) return;
  if (!dc && w == g_win.window) dc = g_win.dc;
  if (!dc) return;
  if (dc == g_win.dc) {
    if (g_win.uses > 0) --g_win.uses;
    return;
  }
  close_abandoned(dc);
}

void gp_dropPaintDC(HWND w, HDC dc) {
  if (!dc || g_win.dc != dc || g_win.window != w) return;
  if (g_win.old_palette) SelectPalette(dc, g_win.old_palette, FALSE);
  g_win = WindowCache{};
}

void gp_releaseWindowDC(HWND w, HDC dc) {
  if (gp_isCapturing()) return;
  if (!dc && w == g_win.window) dc = g_win.dc;
  // A context with open uses stays cached, so a release call in the middle of someone's drawing
  // does nothing.
  if (!dc || dc != g_win.dc || g_win.uses != 0) return;
  if (g_win.old_palette) SelectPalette(dc, g_win.old_palette, FALSE);
  if (!is_paint_dc(w, dc)) ReleaseDC(w, dc);
  g_win = WindowCache{};
}
