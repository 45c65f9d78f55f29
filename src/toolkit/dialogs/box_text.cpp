/*
 * Turns a text into narrow form once, when it is set, then measures and paints it line by line.
 * Both textExtent and displayLayer split the text through linesOf, so the measured size and the
 * drawn lines agree. The pressed look is only a flag, and the two paint methods exchange the
 * colours when they see it.
 */
#include "toolkit/dialogs/box_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"
#include "model/runtime/class_def.h"
#include "toolkit/font.h"
#include "toolkit/pt_arith.h"

TS_CLASS(BoxText, BorderLayer, TS_BORDER_LAYER_DESC "@ii", rt::Archivable::no, TS_FIELDS(font_, textColor_, pressed_),
         TS_OP("assignSTR:", assignSTR), TS_OP("pushIn", pushIn), TS_OP("popOut", popOut),
         TS_OP("closeUp", closeUp));

namespace {

bool isWide(const std::string& t) {
  return t.size() >= 2 && ((uint8_t(t[0]) == 0xFF && uint8_t(t[1]) == 0xFE) ||
                           (uint8_t(t[0]) == 0xFE && uint8_t(t[1]) == 0xFF));
}

// The lines of a text: a wide text is one line (its units may hold any byte).
std::vector<std::string> linesOf(const std::string& t) {
  // Always answers at least one line: an empty text gives one empty line, and "a\n" gives "a" and
  // an empty one.
  std::vector<std::string> lines;
  if (isWide(t)) return {t};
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

std::string BoxText::shownText(const char* text) {
  if (!text) return {};
  if (!u_text_is_wide(text)) return text;
  // A marked wide text is shown through the code page ("?" for what it lacks).
  char16_t mark;
  std::memcpy(&mark, text, sizeof mark);
  std::vector<char16_t> wide;
  // Stops one unit short of kWideFormatUnits to leave room for the closing zero; longer texts are
  // cut. Units are copied with memcpy because the bytes may not be aligned for char16_t.
  for (const char* p = text + 2; wide.size() + 1 < kWideFormatUnits; p += 2) {
    char16_t u;
    std::memcpy(&u, p, sizeof u);
    // The other byte order: 0x4100 becomes 0x0041.
    if (mark == kWideMarkAlt) u = char16_t(u >> 8 | u << 8);
    if (!u) break;
    wide.push_back(u);
  }
  wide.push_back(0);
  // Two bytes per unit, since a character can take two in a double-byte code page.
  char narrow[2 * kWideFormatUnits];
  if (u_wide_to_ansi(wide.data(), narrow, int(sizeof narrow)) == 0) return {};
  return narrow;
}

BoxText* BoxText::strFontColor(const char* text, Font* font, int32_t color) {
  BoxText* b = rt::make<BoxText>();
  b->initialize();
  b->borderWidth(0);
  b->text_ = shownText(text);
  b->font_ = font ? font : Font::defaultFont();
  b->textColor_ = color;
  // Must follow text and font, from which the extent is computed.
  b->extent(b->defaultExtent());
  return b;
}

BoxText* BoxText::strFont(const char* text, Font* font) { return strFontColor(text, font, 0); }

BoxText* BoxText::assignSTR(const char* text) {
  text_ = shownText(text);
  if (visible()) repaint();
  return this;
}

// Neither resizes nor repaints; the caller does that if the layer is already in use.
BoxText* BoxText::font(Font* f) {
  font_ = f;
  return this;
}

BoxText* BoxText::textColorIndex(int32_t index) {
  textColor_ = index;
  return this;
}

PT BoxText::textExtent() const {
  if (!font_) return 0;
  int w = 0, n = 0;
  for (const std::string& l : linesOf(text_)) {
    w = std::max(w, int(font_->widthOf(l.c_str())));
    ++n;
  }
  return pt_make(w, n * font_->height());
}

BoxText* BoxText::openAt(PT at) {
  PT o = at;
  // With a root spanning 0 to 639 and a box 100 wide, x is at most 540. The left and top limits
  // are applied last, so a box larger than the root keeps its top left corner visible.
  if (Layer* root = rootLayer(); root && root != this) {
    // Kept inside the root's area, so the whole box is on the screen.
    int x = std::min<int>(pt_x(at), root->right() - outsideWidth() + 1);
    int y = std::min<int>(pt_y(at), root->bottom() - outsideHeight() + 1);
    o = pt_make(std::max<int>(x, root->left()), std::max<int>(y, root->top()));
  }
  outsideOrigin(o);
  // Saved before showing, or the copy would contain the box itself.
  saveBackground();
  show();
  return this;
}

BoxText* BoxText::closeUp() {
  setVisible(0);
  restoreBackground();
  return this;
}

BoxText* BoxText::pushIn() {
  // Acts only on a change of state, so repeated calls cause no repainting.
  if (!pressed_) {
    pressed_ = 1;
    appearsNear(0);
    if (visible()) repaint();
  }
  return this;
}

BoxText* BoxText::popOut() {
  if (pressed_) {
    pressed_ = 0;
    appearsNear(1);
    if (visible()) repaint();
  }
  return this;
}

Layer* BoxText::paintBackground() {
  if (!pressed_) return BorderLayer::paintBackground();
  // Pressed: the inside takes the text colour.
  const int32_t inside = insideColorIndex();
  insideColorIndex(textColor_);
  BorderLayer::paintBackground();
  // Put back at once, because displayLayer uses the inside colour for the pressed text.
  insideColorIndex(inside);
  return this;
}

Layer* BoxText::displayLayer() {
  if (!font_ || text_.empty()) return this;
  const int32_t fg = pressed_ ? insideColorIndex() : textColor_;
  const int32_t bg = pressed_ ? textColor_ : insideColorIndex();
  const PT te = textExtent();
  const int h = font_->height();
  // A text larger than the layer gets a negative start and overhangs both sides about equally.
  int y = (height() - pt_y(te)) / 2;
  const int x = (width() - pt_x(te)) / 2;
  for (const std::string& l : linesOf(text_)) {
    // Empty lines draw nothing but still take their height.
    if (!l.empty())
      textWriteLengthAtFontForegroundBackgroundRuleClipBy(l.c_str(), int16_t(std::min<size_t>(l.size(), 32767)),
                                                          pt_make(x, y), font_, fg, bg, 3, clipList());
    y += h;
  }
  return this;
}
