// Filling, line drawing and blitting a 1280 x 1024 32-bit screen through the framebuffer GDI.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/gdi/gdi.h"

using namespace gdi;

namespace {
// Measures the drawing calls of the GDI layer on memory bitmaps: fills, lines, blits between and
// within screens, a one-bit to 32-bit blit, and text. Each benchmark selects its objects into a
// Screen's device context before the loop, and puts the old ones back before deleting its own.
// Items processed are pixels, or characters for text, so the rates compare across raster
// operations.
constexpr int kW = 1280, kH = 1024;

// The members initialise in declaration order, as old needs both dc and bm. The destructor
// deselects the bitmap first, because GDI does not delete a bitmap that is still selected.
struct Screen {
  HBITMAP bm = CreateBitmap(kW, kH, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  ~Screen() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
};

void BM_FillScreen(benchmark::State& state) {
  Screen s;
  HBRUSH br = CreateSolidBrush(RGB(10, 200, 30));
  HGDIOBJ ob = SelectObject(s.dc, br);
  HGDIOBJ op = SelectObject(s.dc, GetStockObject(NULL_PEN));
  // R2_XORPEN has to read each destination pixel, while R2_COPYPEN only writes it.
  SetROP2(s.dc, int(state.range(0)));
  for (auto _ : state) {
    Rectangle(s.dc, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
  SelectObject(s.dc, ob);
  SelectObject(s.dc, op);
  DeleteObject(br);
}
BENCHMARK(BM_FillScreen)->Arg(R2_COPYPEN)->Arg(R2_XORPEN);

// A fan of 256 lines from the centre to the screen's edge.
void BM_LinesFan(benchmark::State& state) {
  Screen s;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ op = SelectObject(s.dc, pen);
  SetROP2(s.dc, int(state.range(0)));
  int64_t pixels = 0;
  for (auto _ : state) {
    for (int i = 0; i < 256; ++i) {
      // The first 128 ends run along the top edge in steps of 10 (x = 0 to 1270), the rest down
      // the right edge in steps of 8: i = 200 ends at (1279, 576).
      int x = i < 128 ? i * 10 : kW - 1, y = i < 128 ? 0 : (i - 128) * 8;
      MoveToEx(s.dc, kW / 2, kH / 2, nullptr);
      LineTo(s.dc, x, y);
      // A line has as many pixels as its longer axis has steps, LineTo leaving out the end point:
      // i = 0 goes 640 across and 512 up, so it counts 640. The sum runs over all iterations and
      // is not multiplied by them later.
      pixels += (std::abs(x - kW / 2) > std::abs(y - kH / 2) ? std::abs(x - kW / 2) : std::abs(y - kH / 2));
    }
  }
  state.SetItemsProcessed(pixels);
  SelectObject(s.dc, op);
  DeleteObject(pen);
}
BENCHMARK(BM_LinesFan)->Arg(R2_COPYPEN)->Arg(R2_XORPEN);

void BM_BlitScreen(benchmark::State& state) {
  Screen a, b;
  DWORD rop = DWORD(state.range(0));
  for (auto _ : state) {
    BitBlt(b.dc, 0, 0, kW, kH, a.dc, 0, 0, rop);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_BlitScreen)->Arg(SRCCOPY)->Arg(SRCINVERT)->Arg(0x00990066)->Arg(MERGECOPY);

void BM_ScrollScreen(benchmark::State& state) {
  Screen a;
  for (auto _ : state) {
    // Source and destination overlap, shifted down by 16 rows, so the copy must go from the bottom
    // row up or the top 16 rows would repeat down the screen.
    BitBlt(a.dc, 0, 16, kW, kH - 16, a.dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * (kH - 16));
}
BENCHMARK(BM_ScrollScreen);

void BM_MonoToColourBlit(benchmark::State& state) {
  Screen dst;
  HBITMAP mono = CreateBitmap(kW, kH, 1, 1, nullptr);
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, mono);
  for (auto _ : state) {
    // In a one-bit to colour blit, 0 bits take the destination's text colour and 1 bits its
    // background colour.
    BitBlt(dst.dc, 0, 0, kW, kH, mdc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
  SelectObject(mdc, old);
  DeleteDC(mdc);
  DeleteObject(mono);
}
BENCHMARK(BM_MonoToColourBlit);

// A screenful of 80-column text in the program's default font, opaque or transparent.
void BM_TextScreen(benchmark::State& state) {
  Screen s;
  HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                           "Courier New");
  HGDIOBJ of = SelectObject(s.dc, font);
  SetBkMode(s.dc, int(state.range(0)));
  char line[81];
  // As 7 and 95 share no factor, the 80 characters are all different and stay within printable
  // ASCII: i = 14 gives 98 % 95 = 3, a '#'.
  for (int i = 0; i < 80; ++i) line[i] = char(' ' + (i * 7) % 95);
  line[80] = 0;
  TEXTMETRICA tm;
  GetTextMetricsA(s.dc, &tm);
  int rows = kH / tm.tmHeight;
  for (auto _ : state) {
    for (int r = 0; r < rows; ++r) TextOutA(s.dc, 0, r * tm.tmHeight, line, 80);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * rows * 80);
  SelectObject(s.dc, of);
  DeleteObject(font);
}
BENCHMARK(BM_TextScreen)->Arg(OPAQUE)->Arg(TRANSPARENT);

}  // namespace
