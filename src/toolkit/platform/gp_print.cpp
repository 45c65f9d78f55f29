#include "toolkit/platform/gp_print.h"

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"

using namespace gdi;

namespace {
struct PrintJob {
  bool start_failed = false;
  HWND owner = nullptr;
} g_job;

struct Page {
  int H, V, X, Y;
};

Page measure_page(HDC dc) {
  Page p{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, LOGPIXELSX),
         GetDeviceCaps(dc, LOGPIXELSY)};
  RECT bounds{p.X / 2, p.Y, p.X / 2 + (p.H - p.X), p.Y / 2 + (p.V - p.Y)};
  Escape(dc, SET_BOUNDS, int(sizeof bounds), &bounds, nullptr);
  return p;
}

void owner_title(HWND owner, char* out) {
  out[0] = 0;
  gp_windowHost()->windowText(owner, out, 40);
  out[39] = 0;
}

// The print dialog; answers the context, or none with *err the result for the caller.
HDC ask_printer(HWND owner, int use_dialog, int* err) {
  GpWindowHost* host = gp_windowHost();
  HDC dc = nullptr;
  int r = gp_printHost()->printDialog(owner, use_dialog == 0, &dc);
  host->setFocus(owner);
  *err = 0;
  if (r == GP_PRINT_DIALOG_ERROR) *err = kPrintFailed;
  else if (r == GP_PRINT_OK && !dc) *err = kPrintFailed;
  if (r != GP_PRINT_OK && dc) {
    DeleteDC(dc);
    dc = nullptr;
  }
  return dc;
}
}  // namespace

int gp_printCapture(int use_dialog) {
  HBITMAP copy = gp_copyCaptureBitmap();
  if (!copy) return 0;
  uint8_t* dib = gp_bitmapToDIB(nullptr, copy, BI_RGB, gp_displayDepth(), gp_capturePalette());
  DeleteObject(copy);
  if (!dib) return 0;
  GpDibRecord rec{};
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
  size_t head = h->biSize + size_t(gp_colorTableSize(h));
  rec.bits = dib + head;
  // Only the header and the colour table the DIB really has are copied.
  std::memcpy(&rec.info, dib, head < sizeof rec.info ? head : sizeof rec.info);
  int r = gp_printDIB(gp_windowHost()->mainWindow(), &rec, gp_capturePalette(), use_dialog);
  dm_free(dib);
  return r;
}

int gp_printDIB(HWND owner, const GpDibRecord* dib, HPALETTE pal, int use_dialog) {
  char title[40];
  owner_title(owner, title);
  int err;
  HDC dc = ask_printer(owner, use_dialog, &err);
  if (!dc) return err;
  Page p = measure_page(dc);
  gp_startPrintJob(dc, owner, title);
  HPALETTE old = pal ? SelectPalette(dc, pal, FALSE) : nullptr;
  if (pal) RealizePalette(dc);
  StartPage(dc);
  gp_stretchDIBToBox(dc, p.X / 2, p.Y, p.H - p.X, p.V - p.Y - p.Y / 2, dib);
  EndPage(dc);
  // The user hears of a page no printer took (the spooler found none).
  const int ended = gp_endPrintJob(dc);
  if (old) SelectPalette(dc, old, FALSE);
  gp_windowHost()->setFocus(owner);
  DeleteDC(dc);
  return ended;
}

void gp_stretchDIBToBox(HDC dc, int left, int top, int width, int height, const GpDibRecord* dib) {
  int w = dib->info.bmiHeader.biWidth;
  int h = dib->info.bmiHeader.biHeight < 0 ? -dib->info.bmiHeader.biHeight : dib->info.bmiHeader.biHeight;
  if (w <= 0 || h <= 0) return;
  float fw = float(height) / float(h) * float(w);
  int fitted_w = int(fw);
  int x = left, y = top, dw, dh;
  if (width < fitted_w) {
    float fh = float(width) / float(w) * float(h);
    int fitted_h = int(fh);
    dw = width;
    dh = fitted_h;
    y += (height - fitted_h) / 2;
  } else {
    dw = fitted_w;
    dh = height;
    x += (width - fitted_w) / 2;
  }
  StretchDIBits(dc, x, y, dw, dh, 0, 0, w, h, dib->bits, reinterpret_cast<const BITMAPINFO*>(&dib->info),
                DIB_RGB_COLORS, SRCCOPY);
}

HDC gp_printerDC(HWND owner, int use_dialog) {
  int err;
  HDC dc = ask_printer(owner, use_dialog, &err);
  gp_windowHost()->pumpMessages(1000);
  return dc;
}

int gp_startPrintJob(HDC dc, HWND owner, const char* doc_name) {
  g_job.start_failed = false;
  g_job.owner = owner;
  gp_windowHost()->enableWindow(owner, false);
  DOCINFOA di{int(sizeof(DOCINFOA)), doc_name, nullptr};
  if (SetAbortProc(dc, gp_printAbortProc) <= 0 || StartDocA(dc, &di) <= 0) g_job.start_failed = true;
  return 1;
}

int gp_endPrintJob(HDC dc) {
  const bool done = !g_job.start_failed && EndDoc(dc) > 0;
  gp_windowHost()->enableWindow(g_job.owner, true);
  return done ? 0 : kPrintFailed;
}

BOOL gp_printAbortProc(HDC, int) {
  gp_windowHost()->dispatchPending();
  return TRUE;
}

int gp_printText(const char* path, int use_dialog) {
  HWND main = gp_windowHost()->mainWindow();
  int err;
  HDC dc = ask_printer(main, use_dialog, &err);
  gp_windowHost()->pumpMessages(1000);
  if (!dc) return err;
  FILE* f = path ? u_fopen_reading(path, kDataFileLimit) : nullptr;
  if (!f) {
    DeleteDC(dc);
    return kPrintCannotOpen;
  }
  char* text = static_cast<char*>(dm_alloc(kPrintTextLimit));
  if (!text) {
    std::fclose(f);
    DeleteDC(dc);
    return kPrintFailed;
  }
  size_t len = 0;
  text[0] = 0;
  char chunk[256];
  while (std::fgets(chunk, 255, f)) {
    size_t n = std::strlen(chunk);
    if (len + n + 1 > size_t(kPrintTextLimit)) {
      gp_error("gp_printText: %s is longer than %d characters; the rest is not printed\n", path, kPrintTextLimit - 1);
      break;
    }
    std::memcpy(text + len, chunk, n + 1);
    len += n;
  }
  std::fclose(f);
  // A report the spooler refused is not printed: the user hears of it as of any print failure.
  const int printed = gp_printTextPages(main, dc, text);
  dm_free(text);
  DeleteDC(dc);
  return printed ? 0 : kPrintFailed;
}

int gp_printTextPages(HWND owner, HDC dc, const char* text) {
  Page p = measure_page(dc);
  char title[40];
  owner_title(owner, title);
  gp_startPrintJob(dc, owner, title);
  const char* s = text;
  int last_line = p.Y / 2 + (p.V - p.Y);
  for (int page = 1;; ++page) {
    StartPage(dc);
    char footer[32];
    int n = std::snprintf(footer, sizeof footer, "Page: %d", page);
    TextOutA(dc, p.X / 2, p.V - gp_textHeightOnDC(dc, footer, n), footer, n);
    int y = p.Y;
    bool first = true;
    // At least one line goes on every page, so that a page too short for any line cannot hold
    // printing in an endless run of empty pages.
    while (*s && (y <= last_line || first)) {
      const char* end = std::strchr(s, '\n');
      size_t len = end ? size_t(end - s) : std::strlen(s);
      size_t draw = len;
      if (draw > 0 && s[draw - 1] == '\r') --draw;
      TextOutA(dc, p.X / 2, y, s, int(draw));
      y += gp_textHeightOnDC(dc, s, int(draw));
      s += end ? len + 1 : len;
      first = false;
    }
    EndPage(dc);
    if (!*s) break;
  }
  const int ended = gp_endPrintJob(dc);
  gp_windowHost()->setFocus(owner);
  return ended == 0;
}

// The listing's printing answers its error, so that a print that failed is told to the user as
// the data print operations tell any error (a cancelled dialog is no error).
int gp_printFile(const char* path, int delete_after, int, int use_dialog) {
  const int err = gp_printText(path, use_dialog);
  if (delete_after && path) std::remove(path);
  return err;
}
