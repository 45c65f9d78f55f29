// Platform text: fonts made from the toolkit's font texts such as "Courier New(-16)", the shared
// font records that hold them, and text written and measured on windows and bitmaps.
//
// Font text: face "(" ["-"] digits [letters] ")". The face must be installed, written exactly;
// the size is the platform font height (negative: character height in pixels, positive: cell
// height); letters B bold, I italic, O strike-out, U underline (either case), V turned 90
// degrees counter-clockwise, v turned clockwise; other characters are ignored.
//
// Text is 8-bit, or wide when its first 16-bit unit is a byte-order mark (0xFEFF or 0xFFFE),
// the wide text proper following that unit in the machine's byte order. Lengths count
// characters: bytes, or 16-bit units after the mark.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "toolkit/platform/gp_types.h"

// One per distinct font text, shared through its use count; the name is a private copy stored
// right after the record.
struct GpFontRecord {
  char* name;
  gdi::HFONT font;
  int32_t count;  // uses of the record; a small count would wrap and free a live font
  // The font's height on the screen once measured (0 until then): every line of text asks it.
  mutable int32_t height;
};

enum : int { GP_FONT_ITALIC = 1, GP_FONT_UNDERLINE = 2, GP_FONT_STRIKEOUT = 4, GP_FONT_BOLD = 8 };
constexpr int kGpRotateUp = 900;  // escapement of text turned counter-clockwise
constexpr uint16_t kGpTransparent = 0xFFFF;  // background index of text without a background

gdi::HFONT gp_fontFromText(const char* text);
gdi::HFONT gp_createFont(const char* face, int style, int height, int rotation);

// Whether a text buffer starts with a byte-order mark (wide text follows it).
bool gp_isWideText(const char* text);

// The 16-bit units after the mark of a wide text buffer: the buffer itself, or an aligned copy
// of its first n units (n < 0: up to the zero unit) when the buffer is not aligned for them.
class GpWideText {
 public:
  GpWideText(const char* text, int n);
  ~GpWideText();
  GpWideText(const GpWideText&) = delete;
  GpWideText& operator=(const GpWideText&) = delete;
  const char16_t* units() const { return units_; }

 private:
  const char16_t* units_ = nullptr;
  char16_t* copy_ = nullptr;
};

// Lines of text at a point (the top-left corner of the first line), on a window through its
// device context or on a bitmap through a memory device context; nothing when font is null.
void gp_windowText(gdi::HWND w, const char* text, gdi::HFONT font, gdi::COLORREF fg, gdi::COLORREF bg,
                   int transparent, GpPoint point, const GpRect* clip, int pen_rop, int len);
void gp_windowTextW(gdi::HWND w, const char16_t* text, gdi::HFONT font, gdi::COLORREF fg, gdi::COLORREF bg,
                    int transparent, GpPoint point, const GpRect* clip, int pen_rop, int len);
void gp_bitmapText(gdi::HBITMAP bm, const char* text, gdi::HFONT font, gdi::COLORREF fg, gdi::COLORREF bg,
                   int transparent, GpPoint point, const GpRect* clip, int pen_rop, int len);
void gp_bitmapTextW(gdi::HBITMAP bm, const char16_t* text, gdi::HFONT font, gdi::COLORREF fg, gdi::COLORREF bg,
                    int transparent, GpPoint point, const GpRect* clip, int pen_rop, int len);

// Width and height of the first count characters (-1: the whole text); a count equal to the
// whole length measures 2 pixels wider. 0 when font is null.
PT gp_textExtent(const char* text, gdi::HFONT font, int count);
PT gp_textExtentW(const char16_t* text, gdi::HFONT font, int count);

int gp_fontHeight(const GpFontRecord* rec);
int gp_textwidth(const GpFontRecord* rec, const char* text, int count);
void gp_releaseFont(GpFontRecord* rec);

// The font record cache: the record of a font text, shared, or null when no font can be made.
GpFontRecord* _mpi_loadfont(const char* name);
void _mpi_freefont(GpFontRecord* rec);
