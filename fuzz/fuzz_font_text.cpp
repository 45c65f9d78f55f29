// Font texts and the texts drawn with them come from application and archive files: any font
// text must give a font or none, and any text must measure and draw inside its bitmap, never
// crash, overrun or leak. Input: the font text up to the first newline, then the text, drawn as
// 8-bit text and as UTF-16.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "toolkit/platform/gp_text.h"

using namespace gdi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  const char* nl = static_cast<const char*>(std::memchr(p, '\n', size));
  std::string font_text(p, nl ? size_t(nl - p) : size);
  std::string text = nl ? std::string(nl + 1, size - size_t(nl + 1 - p)) : std::string();
  // Long texts in huge fonts only take time: glyphs are rendered once each.
  if (font_text.size() > 300 || text.size() > 64) return 0;
  HFONT font = gp_fontFromText(font_text.c_str());
  if (!font) return 0;
  HBITMAP bm = CreateBitmap(64, 32, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old_bm = SelectObject(dc, bm);
  HGDIOBJ old_font = SelectObject(dc, font);
  SIZE s;
  GetTextExtentPoint32A(dc, text.data(), int(text.size()), &s);
  TextOutA(dc, 3, 2, text.data(), int(text.size()));
  std::u16string wide(text.size() / 2, u'\0');
  std::memcpy(wide.data(), text.data(), wide.size() * 2);
  GetTextExtentPoint32W(dc, wide.data(), int(wide.size()), &s);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  RECT r{5, 5, 40, 20};
  ExtTextOutW(dc, 60, 30, ETO_CLIPPED | ETO_OPAQUE, &r, wide.data(), unsigned(wide.size()), nullptr);
  SelectObject(dc, old_font);
  SelectObject(dc, old_bm);
  DeleteDC(dc);
  DeleteObject(bm);
  DeleteObject(font);
  return 0;
}
