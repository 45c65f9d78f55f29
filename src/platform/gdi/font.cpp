// Font objects, their metrics and the list of installed faces.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi.h"

namespace gdi {

// The font owns its realized instance; a font that was never used has none, and the free call
// accepts null.
Font::~Font() { font_instance_free(instance); }

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  Font* f = new (std::nothrow) Font;
  if (!f) return nullptr;
  f->lf = *lf;
  // A caller's name may fill the whole field without a terminator, so one is forced before the
  // name is read as a string.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return f;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision,
                  DWORD quality, DWORD pitch_and_family, const char* face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // The comparison turns any nonzero flag into 1; a bare cast to BYTE would make 256 count as off.
  lf.lfItalic = BYTE(italic != 0);
  lf.lfUnderline = BYTE(underline != 0);
  lf.lfStrikeOut = BYTE(strike_out != 0);
  lf.lfCharSet = BYTE(charset);
  lf.lfOutPrecision = BYTE(out_precision);
  lf.lfClipPrecision = BYTE(clip_precision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitch_and_family);
  // strncpy adds no terminator to a long name; the zeroed structure supplies it in the last byte.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

int GetObjectFont(HFONT font, LOGFONTA* out) {
  if (!font || !out) return 0;
  *out = font->lf;
  return int(sizeof(LOGFONTA));
}

FontInstance* font_instance(HFONT font) {
  if (!font) return nullptr;
  // Realized on first use and kept. A failure leaves null, so the next call tries again. The font
  // keeps ownership of the result.
  if (!font->instance) font->instance = font_realize(font->lf);
  return font->instance;
}

FontInstance* dc_font_instance(HDC hdc) {
  if (!hdc) return nullptr;
  HFONT f = hdc->st.font ? hdc->st.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  return font_instance(f);
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* out) {
  if (!out) return FALSE;
  *out = TEXTMETRICA{};
  FontInstance* fi = dc_font_instance(hdc);
  // The output has been zeroed by now, so a caller that ignores FALSE sees zeros.
  if (!fi) return FALSE;
  out->tmHeight = fi->ascent + fi->descent;
  out->tmAscent = fi->ascent;
  out->tmDescent = fi->descent;
  out->tmInternalLeading = fi->internal_leading;
  out->tmExternalLeading = fi->external_leading;
  out->tmAveCharWidth = fi->ave_width;
  out->tmMaxCharWidth = fi->max_width;
  out->tmWeight = fi->weight;
  out->tmDigitizedAspectX = 96;
  out->tmDigitizedAspectY = 96;
  out->tmFirstChar = 0x20;
  out->tmLastChar = 0xFF;
  out->tmDefaultChar = 0x1F;
  out->tmBreakChar = 0x20;
  out->tmItalic = BYTE(fi->italic);
  out->tmUnderlined = BYTE(fi->underline);
  out->tmStruckOut = BYTE(fi->strikeout);
  // The pitch bit is set for a variable pitch, as the flag's old name has it the wrong way round.
  out->tmPitchAndFamily = BYTE((fi->fixed_pitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
  out->tmCharSet = ANSI_CHARSET;
  return TRUE;
}

int GetTextFaceA(HDC hdc, int size, char* out) {
  FontInstance* fi = dc_font_instance(hdc);
  if (!fi || !out || size <= 0) return 0;
  int n = int(std::strlen(fi->face_name));
  // Leaves room for the terminator, which the result does not count: with size 5, Liberation Sans
  // becomes Libe and 4 is returned.
  if (n > size - 1) n = size - 1;
  std::memcpy(out, fi->face_name, size_t(n));
  out[n] = 0;
  return n;
}

int EnumFontFamiliesA(HDC, const char* family, FONTENUMPROCA proc, intptr_t lparam) {
  if (!proc) return 0;
  // This is the result when no face matches and the callback never runs.
  int r = 1;
  for (const std::string& name : font_face_names()) {
    LOGFONTA lf{};
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    // Enumerated names are cut to the face-name field, as the field is all a caller can see.
    if (family && std::strcmp(family, lf.lfFaceName) != 0) continue;
    // The callback gets null in place of text metrics, and a zero from it ends the listing and
    // becomes the result.
    r = proc(&lf, nullptr, TRUETYPE_FONTTYPE, lparam);
    if (r == 0) break;
  }
  return r;
}

}  // namespace gdi
