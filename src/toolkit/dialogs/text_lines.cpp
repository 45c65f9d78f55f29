/*
 * Measures and draws texts of several lines in one font. Measuring and drawing both split the text
 * through linesOf, so they agree on the number of lines. shownText is the step before: it turns a
 * marked wide text into narrow text that the other two can take.
 */
#include "toolkit/dialogs/text_lines.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"
#include "toolkit/layers/layer.h"
#include "toolkit/graphics/font.h"

namespace {

// The result has at least one line: null or empty text gives one empty line, and "a\n" gives "a"
// and an empty line, which counts in the height.
std::vector<std::string> linesOf(const char* text) {
  std::vector<std::string> lines;
  const std::string t = text ? text : "";
  size_t start = 0;
  for (;;) {
    size_t nl = t.find('\n', start);
    lines.push_back(t.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

std::string shownText(const char* text) {
  if (!text) return {};
  if (!u_text_is_wide(text)) return text;
  char16_t mark;
  std::memcpy(&mark, text, sizeof mark);
  std::vector<char16_t> wide;
  // Starts after the two-byte mark and stops at the zero unit, or one unit short of
  // kWideFormatUnits so that the terminator added below still fits. The units are copied with
  // memcpy because a char pointer need not be aligned for char16_t.
  for (const char* p = text + 2; wide.size() + 1 < kWideFormatUnits; p += 2) {
    char16_t u;
    std::memcpy(&u, p, sizeof u);
    // The other mark means swapped bytes: 0x4100 becomes 0x0041, the letter A.
    if (mark == kWideMarkAlt) u = char16_t(u >> 8 | u << 8);
    if (!u) break;
    wide.push_back(u);
  }
  wide.push_back(0);
  char narrow[2 * kWideFormatUnits];
  if (u_wide_to_ansi(wide.data(), narrow, int(sizeof narrow)) == 0) return {};
  return narrow;
}

PT textLinesExtent(Font* font, const char* text) {
  if (!font) return 0;
  int w = 0, n = 0;
  for (const std::string& l : linesOf(text)) {
    w = std::max(w, int(font->widthOf(l.c_str())));
    ++n;
  }
  return pt_make(w, n * font->height());
}

void drawTextLines(Layer* on, const char* text, Font* font, int32_t fg, int32_t bg, PT centre) {
  if (!on || !font || !text || !*text) return;
  const PT te = textLinesExtent(font, text);
  const int x = pt_x(centre) - pt_x(te) / 2, h = font->height();
  // Three lines of height 10 centred on y 50 take 30 and start at 35, 45 and 55. Each line starts
  // at the same x, so the block is centred and not the single line.
  int y = pt_y(centre) - pt_y(te) / 2;
  for (const std::string& l : linesOf(text)) {
    // An empty line draws nothing but still moves y down. The length parameter has 16 bits, hence
    // the limit of 32767.
    if (!l.empty())
      on->textWriteLengthAtFontForegroundBackgroundRuleClipBy(l.c_str(), int16_t(std::min<size_t>(l.size(), 32767)),
                                                              pt_make(x, y), font, fg, bg, 3, on->clipList());
    y += h;
  }
}
