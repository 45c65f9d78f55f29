// Platform fonts from font texts, and text measurement.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/hooks.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_text.h"

using namespace gdi;

namespace {
// Sizes beyond any font are cut here; the font engine limits what it renders anyway.
constexpr int64_t kMaxSize = 99999;

// Carries the wanted face into the enumeration and the answer out, since the callback gets a
// single lparam.
struct FaceSearch {
  const char* face;
  bool found;
};

// Returning 1 asks for the next family and 0 ends the enumeration, so the search stops at the
// first match. The comparison is case-sensitive: "arial" does not find "Arial".
int match_face(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, intptr_t lparam) {
  FaceSearch* s = reinterpret_cast<FaceSearch*>(lparam);
  if (std::strcmp(lf->lfFaceName, s->face) != 0) return 1;
  s->found = true;
  return 0;
}

bool face_installed(const char* face) {
  FaceSearch s{face, false};
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesA(dc, nullptr, match_face, reinterpret_cast<intptr_t>(&s));
  ReleaseDC(nullptr, dc);
  return s.found;
}

int length(const char* t) { return t ? int(std::strlen(t)) : 0; }
int length(const char16_t* t) {
  int n = 0;
  if (t)
    while (t[n]) ++n;
  return n;
}
BOOL measure(HDC dc, const char* t, int n, SIZE* s) { return GetTextExtentPoint32A(dc, t, n, s); }
BOOL measure(HDC dc, const char16_t* t, int n, SIZE* s) { return GetTextExtentPoint32W(dc, t, n, s); }

// Shared by the narrow and wide entry points; the measure overloads pick the matching GDI call. A
// missing font or device context gives 0 for both width and height.
template <class Ch>
PT extent(const Ch* text, HFONT font, int count) {
  if (!font) return 0;
  int len = length(text);
  // A count past the end of the text measures the whole text: nothing beyond its end is read.
  int n = count < 0 || count > len ? len : count;
  HDC dc = GetDC(nullptr);
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, font);
  SIZE s{0, 0};
  measure(dc, text, n, &s);
  // The font belongs to the caller, so it must be out of the shared screen context before that is
  // released.
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int width = count == 0 ? 0 : int(s.cx);
  // Compares count, not the clamped n: for "Abc" a count of 3 gets the 2 extra pixels, while -1
  // and 5 measure the same three characters without them.
  if (count == len) width += 2;
  return pt_make(width, int(s.cy));
}
}  // namespace

// GDI reads a positive height as the cell height and a negative one as the character height.
// Rotation is in tenths of a degree, given alike for the line and its glyphs. The caller owns the
// returned font.
HFONT gp_createFont(const char* face, int style, int height, int rotation) {
  return CreateFontA(height, 0, rotation, rotation, (style & GP_FONT_BOLD) ? FW_BOLD : FW_NORMAL,
                     (style & GP_FONT_ITALIC) != 0, (style & GP_FONT_UNDERLINE) != 0, (style & GP_FONT_STRIKEOUT) != 0,
                     ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, face);
}

// Parses a face name with an optional size and style letters: "Arial(-12BI)" gives face "Arial",
// size -12, bold and italic. Without a parenthesis the size stays 0, which lets GDI choose its
// default height; a parenthesis without a nonzero number gives null.
HFONT gp_fontFromText(const char* text) {
  if (!text) return nullptr;
  const char* paren = std::strchr(text, '(');
  std::string face(text, paren ? size_t(paren - text) : std::strlen(text));
  int size = 0, style = 0, rotation = 0;
  if (paren) {
    const char* p = paren + 1;
    bool negative = *p == '-';
    if (negative) ++p;
    int64_t value = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
      digits = true;
      value = value * 10 + (*p - '0');
      // Cutting inside the loop keeps the value at 99999 or less before the next multiplication,
      // so no run of digits can overflow it.
      if (value > kMaxSize) value = kMaxSize;
    }
    if (!digits || value == 0) return nullptr;
    size = int(negative ? -value : value);
    // Unknown letters are skipped and the closing parenthesis may be missing.
    for (; *p && *p != ')'; ++p) {
      switch (*p) {
        case 'B':
        case 'b':
          style |= GP_FONT_BOLD;
          break;
        case 'I':
        case 'i':
          style |= GP_FONT_ITALIC;
          break;
        case 'O':
        case 'o':
          style |= GP_FONT_STRIKEOUT;
          break;
        case 'U':
        case 'u':
          style |= GP_FONT_UNDERLINE;
          break;
        // Here, unlike the style letters, case matters: V and v turn in opposite directions, and
        // the last one given wins.
        case 'V':
          rotation = kGpRotateUp;
          break;
        case 'v':
          rotation = -kGpRotateUp;
          break;
        default:
          break;
      }
    }
  }
  // CreateFontA would quietly substitute another face for a missing one; this test makes the
  // caller see null instead.
  if (!face_installed(face.c_str())) return nullptr;
  return gp_createFont(face.c_str(), style, size, rotation);
}

bool gp_isWideText(const char* text) {
  if (!text) return false;
  uint8_t b0 = uint8_t(text[0]);
  if (b0 != 0xFF && b0 != 0xFE) return false;  // a zero first byte ends the text here
  uint16_t unit;
  // The first byte is not zero here, so the second can be read even if it is the terminator.
  // memcpy avoids a misaligned read.
  std::memcpy(&unit, text, 2);
  return unit == 0xFEFF || unit == 0xFFFE;
}

// Skips the two-byte mark. Aligned text is used in place, so it must outlive this object, and n is
// ignored; misaligned text is copied.
GpWideText::GpWideText(const char* text, int n) {
  const char* body = text + 2;
  if (reinterpret_cast<uintptr_t>(body) % alignof(char16_t) == 0) {
    units_ = reinterpret_cast<const char16_t*>(body);
    return;
  }
  if (n < 0) {
    n = 0;
    for (uint16_t u = 1;; ++n) {
      std::memcpy(&u, body + 2 * n, 2);
      if (u == 0) break;
    }
  }
  copy_ = static_cast<char16_t*>(dm_alloc(2 * (size_t(n) + 1)));
  if (!copy_) return;
  std::memcpy(copy_, body, 2 * size_t(n));
  copy_[n] = 0;
  units_ = copy_;
}

GpWideText::~GpWideText() {
  if (copy_) dm_free(copy_);
}

PT gp_textExtent(const char* text, HFONT font, int count) { return extent(text, font, count); }
PT gp_textExtentW(const char16_t* text, HFONT font, int count) { return extent(text, font, count); }

// A height of 0 or less means not measured yet, so a failed measurement is tried again on the next
// call.
int gp_fontHeight(const GpFontRecord* rec) {
  if (!rec) return 0;
  // A record keeps its font for life, and the screen measures it alike every time.
  if (rec->height <= 0) rec->height = pt_y(gp_textExtent("A", rec->font, 1));
  return rec->height;
}

// The count is in bytes for narrow text and in 16-bit units after the mark for wide text.
int gp_textwidth(const GpFontRecord* rec, const char* text, int count) {
  if (!rec || !text) return 0;
  if (!gp_isWideText(text)) return pt_x(gp_textExtent(text, rec->font, count));
  GpWideText w(text, -1);
  return w.units() ? pt_x(gp_textExtentW(w.units(), rec->font, count)) : 0;
}

void gp_releaseFont(GpFontRecord* rec) {
  if (!rec) return;
  // The last reference passes the record on with its count still 1; otherwise a count of 3 just
  // becomes 2.
  if (rec->count == 1) {
    _mpi_freefont(rec);
    return;
  }
  --rec->count;
}
