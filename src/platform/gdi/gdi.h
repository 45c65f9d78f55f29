// Our small GDI over a software framebuffer: drawing objects, device contexts and the drawing,
// block-transfer and device-independent-bitmap calls the toolkit's platform code is written
// against. Windows are not made here: a window is anything that implements gdi::Window (its
// client area inside one screen surface). Printer device contexts forward to a PrinterSink.
//
// Edge rules: filled rectangles exclude their right and bottom edges, lines exclude their end
// point, ellipses fill the pixel centres inside the ellipse inscribed in the box, polygons fill
// even-odd. Colours: a palette-relative reference resolves to its RGB, a palette index to the
// entry of the context's palette, and the result to the nearest pixel value of the surface.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "platform/gdi/rect_list.h"
#include "platform/gdi/surface.h"

namespace gdi {

enum class ObjType : uint8_t { Bitmap = 1, Brush, Pen, Palette, Region, Font };

struct GdiObject {
  ObjType type;
  bool stock = false;
  int32_t selected = 0;  // how many device contexts hold it
  explicit GdiObject(ObjType t) : type(t) {}
  virtual ~GdiObject() = default;
};

struct Bitmap : GdiObject {
  Surface s;
  Bitmap() : GdiObject(ObjType::Bitmap) {}
  ~Bitmap() override { surface_free(&s); }
};

enum : int { BS_SOLID = 0, BS_NULL = 1, BS_PATTERN = 3 };
struct Brush : GdiObject {
  int style = BS_SOLID;
  COLORREF color = 0;
  Surface pattern;  // a private copy of the pattern bitmap
  Brush() : GdiObject(ObjType::Brush) {}
  ~Brush() override { surface_free(&pattern); }
};

struct Pen : GdiObject {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  Pen() : GdiObject(ObjType::Pen) {}
};

struct Palette : GdiObject {
  int32_t count = 0;
  PALETTEENTRY* entries = nullptr;
  Palette() : GdiObject(ObjType::Palette) {}
  ~Palette() override;
};

struct Region : GdiObject {
  RectList rl;
  Region() : GdiObject(ObjType::Region) {}
  ~Region() override { rl_free(&rl); }
};

// A logical font and, once it is first used, its realisation by the font engine.
struct FontInstance;
struct Font : GdiObject {
  LOGFONTA lf{};
  FontInstance* instance = nullptr;
  Font() : GdiObject(ObjType::Font) {}
  ~Font() override;
};

using HGDIOBJ = GdiObject*;
using HBITMAP = Bitmap*;
using HBRUSH = Brush*;
using HPEN = Pen*;
using HPALETTE = Palette*;
using HRGN = Region*;
using HFONT = Font*;

// What a device context needs of a window: the screen surface its top-level window is held in
// and where its client area lies there. The window layer implements it.
class Window {
 public:
  virtual ~Window() = default;
  virtual Surface* windowSurface() = 0;
  // The client area in surface pixels.
  virtual RECT clientOnSurface() = 0;
  // The part of the surface drawing on the window may reach: its client area, less what the
  // window's region (when it has one) leaves out.
  virtual int visibleOnSurface(RectList* out) { return rl_set_rect(out, clientOnSurface()); }
  // Drawing through a context of the window may change this part of the surface.
  virtual void drawnOnSurface(const RECT&) {}
};
using HWND = Window*;

// One line of text as a printer draws it. The layout is done by the font engine at the
// printer's resolution, so that what is measured on the printer context is what is printed.
// Lengths and positions are in device pixels; v runs across the text, positive away from its top.
struct PrinterTextRun {
  LONG x, y;  // the reference point as given to the text call
  const char* utf8;  // the text as UTF-8
  int32_t utf8_len;
  int32_t n;  // glyphs, one for each character
  const uint32_t* glyphs;  // glyph indexes in the face
  const int32_t* utf8_bytes;  // the UTF-8 bytes each glyph stands for
  const LONG* pen;  // each glyph's position along the baseline from the origin
  double origin_x, origin_y;  // where the baseline begins
  int quarter_turns;  // counter-clockwise: 0 left to right, 1 upward, 2 upside down, 3 downward
  const char* font_file;  // the face the engine chose
  int32_t font_index;
  int32_t em_pixels;
  bool synthetic_bold, synthetic_italic;
  LONG width, ascent, descent;  // the text's cell
  bool underline, strikeout;
  LONG underline_top, underline_size, strikeout_top, strikeout_size;  // from the baseline, v
  uint32_t text_rgb;
  bool opaque;  // fill the cell with bk_rgb first
  uint32_t bk_rgb;
};

// The far side of a printer device context: a recorder in tests, a page renderer for output.
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  virtual int deviceCaps(int index) = 0;
  virtual int escape(int code, const void* in, int in_size) = 0;
  virtual int startDoc(const char* doc_name) = 0;  // > 0 on success
  virtual int endDoc() = 0;
  virtual int startPage() = 0;
  virtual int endPage() = 0;
  virtual void selectPalette(const Palette* pal) = 0;
  virtual bool textOut(const PrinterTextRun& run) = 0;
  // The font a new printer context holds: Courier New at 10 points of the device's resolution.
  virtual void defaultFont(LOGFONTA* out);
  // The DIB's rows scaled nearest-neighbour into the device rectangle.
  virtual int stretchDIB(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                         const BITMAPINFO* bmi, UINT usage, DWORD rop) = 0;
};

enum class DcKind : uint8_t { Memory, Window, Screen, Printer };
using ABORTPROC = BOOL (*)(struct DC* hdc, int code);

struct DcState {
  HBITMAP bitmap;
  HPEN pen;
  HBRUSH brush;
  HFONT font;
  HPALETTE palette;
  int rop2;
  COLORREF text_color, bk_color;
  int bk_mode;
  UINT text_align;
  POINT brush_org;
  POINT cur_pos;
  int map_mode;
  POINT window_org, window_ext, viewport_org, viewport_ext;
  bool has_clip;
};

struct DC {
  DcKind kind = DcKind::Memory;
  HWND window = nullptr;
  PrinterSink* printer = nullptr;
  ABORTPROC abort_proc = nullptr;
  DcState st{};
  RectList clip;  // device coordinates, valid when st.has_clip
  struct Saved {
    DcState st;
    RectList clip;
  };
  Saved* saved = nullptr;
  int32_t n_saved = 0;
  HFONT own_font = nullptr;  // a printer's default font, deleted with the context
};
using HDC = DC*;

// Screen description: what GetDeviceCaps answers for screen and window contexts. Pixels on the
// screen are always held as 32-bit surfaces; bits_per_pixel is what is reported.
struct ScreenFormat {
  int32_t width = 1280;
  int32_t height = 1024;
  int32_t bits_per_pixel = 32;
};
void SetScreenFormat(const ScreenFormat& f);
ScreenFormat GetScreenFormat();

// Objects.
HGDIOBJ GetStockObject(int which);
BOOL DeleteObject(HGDIOBJ obj);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
int GetObjectBitmap(HBITMAP bm, BITMAP* out);
HBRUSH CreateSolidBrush(COLORREF c);
HBRUSH CreatePatternBrush(HBITMAP bm);
HPEN CreatePen(int style, int width, COLORREF c);
HPALETTE CreatePalette(const LOGPALETTE* lp);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT n, PALETTEENTRY* out);
BOOL AnimatePalette(HPALETTE pal, UINT start, UINT n, const PALETTEENTRY* in);
// Grows or shrinks a palette (new entries black); the object, and every context holding it, stays.
BOOL ResizePalette(HPALETTE pal, UINT n);
// Sets entries (colour and flags) from start; answers how many were set.
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT n, const PALETTEENTRY* in);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int GetRgnBox(HRGN rgn, RECT* out);
BOOL PtInRegion(HRGN rgn, int x, int y);

// Fonts (font.cpp). A face name the installed faces do not hold is realised by the nearest match,
// as a font mapper would; EnumFontFamiliesA tells which names are really there. The Windows face
// names the program asks for are served by their metric-compatible Liberation faces.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision,
                  DWORD quality, DWORD pitch_and_family, const char* face);
HFONT CreateFontIndirectA(const LOGFONTA* lf);
int GetObjectFont(HFONT font, LOGFONTA* out);
// One call for each installed face (family is null), or for the one face named, until proc
// answers 0; answers the last answer of proc (1 when it was never called). The faces are not
// opened to list them: tm is null.
using FONTENUMPROCA = int (*)(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD font_type, intptr_t lparam);
int EnumFontFamiliesA(HDC hdc, const char* family, FONTENUMPROCA proc, intptr_t lparam);
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* out);
int GetTextFaceA(HDC hdc, int size, char* out);

// Device contexts.
HDC CreateCompatibleDC(HDC like);
HDC GetDC(HWND wnd);  // null: the screen
int ReleaseDC(HWND wnd, HDC hdc);
HDC CreatePrinterDC(PrinterSink* sink);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC hdc, ObjType type);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int level);
int GetDeviceCaps(HDC hdc, int index);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF c);
COLORREF SetBkColor(HDC hdc, COLORREF c);
int SetBkMode(HDC hdc, int mode);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old);
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL background);
UINT RealizePalette(HDC hdc);

// Mapping: device = (logical - window origin) * viewport extent / window extent + viewport origin.
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* old);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* old);
BOOL GetWindowOrgEx(HDC hdc, POINT* out);
BOOL GetWindowExtEx(HDC hdc, SIZE* out);
BOOL GetViewportOrgEx(HDC hdc, POINT* out);
BOOL GetViewportExtEx(HDC hdc, SIZE* out);

// Clipping (rectangles in logical coordinates, regions in device coordinates).
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int SelectClipRgn(HDC hdc, HRGN rgn);  // null removes the clip
int GetClipBox(HDC hdc, RECT* out);
// Fills the region (device coordinates) with the brush, within the context's clip.
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH br);

// Drawing.
int FillRect(HDC hdc, const RECT* r, HBRUSH br);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Polygon(HDC hdc, const POINT* pts, int n);

// Text (text_out.cpp). 8-bit text is code page 1252; wide text is UTF-16 in the machine's byte
// order. Text is drawn monochrome with the text colour under the binary raster rule (each pixel
// once: ink in the text colour, the rest of the cell in the background colour when the
// background mode is opaque), turned by the font's escapement in quarter turns. The extent is
// the sum of the whole-pixel advances by the cell height, whatever the escapement. On a printer
// the text goes to the sink as a run; ExtTextOut's rectangle is not used there.
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
BOOL TextOutA(HDC hdc, int x, int y, const char* text, int len);
BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int len);
// dx, when given, holds each character's advance in place of the font's.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT len, const int* dx);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT len,
                 const int* dx);
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int len, SIZE* out);
BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int len, SIZE* out);

// Block transfers.
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);

// Device-independent bitmaps (1, 4, 8, 16 (5-5-5), 24 and 32 bits per pixel, uncompressed).
int GetDIBits(HDC hdc, HBITMAP bm, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bm, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi,
              UINT usage);
int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* hdr, DWORD init, const void* bits,
                       const BITMAPINFO* bmi, UINT usage);
constexpr DWORD CBM_INIT = 4;

// Printing.
struct DOCINFOA {
  int cbSize;
  const char* lpszDocName;
  const char* lpszOutput;
};
int Escape(HDC hdc, int code, int in_size, const void* in, void* out);
int SetAbortProc(HDC hdc, ABORTPROC proc);
int StartDocA(HDC hdc, const DOCINFOA* di);
int EndDoc(HDC hdc);
int StartPage(HDC hdc);
int EndPage(HDC hdc);

// Internal helpers shared by the drawing files.
HBITMAP stock_mono_bitmap();
// Where device pixel (0, 0) of the context lies on its surface.
POINT dc_surface_origin(HDC hdc);
Surface* dc_surface(HDC hdc);
bool dc_logical_to_device(HDC hdc, LONG* x, LONG* y);
// A logical point of the context as a pixel of its surface.
POINT dc_logical_to_surface(HDC hdc, LONG x, LONG y);
[[nodiscard]] int dc_clip_list(HDC hdc, RectList* out);  // in surface pixels
uint32_t dc_color_value(HDC hdc, const Surface* s, COLORREF c);
uint32_t dc_color_rgb(HDC hdc, COLORREF c);
// The realisation of a font, made on first use (null when no face can be opened), and of the
// font a context holds.
FontInstance* font_instance(HFONT font);
FontInstance* dc_font_instance(HDC hdc);

}  // namespace gdi
