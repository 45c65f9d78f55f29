#include "toolkit/controls/text_layer.h"

#include <algorithm>
#include <cstring>

#include "core/text/wide_mark.h"
#include "runtime/class_def.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(TextLayer, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("assignSTR:", assignSTR), TS_OP("atColRow:putSTR:", atColRowPutSTR), TS_OP("setTextTo:", setTextTo),
         TS_OP("setExtent", setExtent), TS_OP("clearText", clearText));

namespace {

// The lines of a text: a newline ends a line; one that ends the text starts no further line.
template <class C>
std::vector<std::basic_string<C>> lines_of(const C* t) {
  std::vector<std::basic_string<C>> lines(1);
  for (; *t; ++t) {
    if (*t == C('\n')) {
      if (t[1]) lines.emplace_back();
      else break;
    } else {
      lines.back().push_back(*t);
    }
  }
  return lines;
}

const char16_t* text_wide_body(const char* text) { return reinterpret_cast<const char16_t*>(text) + 1; }

}  // namespace

TextLayer* TextLayer::create() {
  auto* t = rt::make<TextLayer>();
  t->initialize();
  t->extent(t->defaultExtent());
  return t;
}

TextLayer* TextLayer::initialize() {
  BorderLayer::initialize();
  font_ = Font::defaultFont();
  if (font_) font_->shared();
  color_ = copy_of_color(stdText);
  backgroundColor_ = copy_of_color(stdBackground3D);
  rows_ = 1;
  cols_ = 20;
  return this;
}

TextLayer* TextLayer::str(const char* text) {
  TextLayer* t = create();
  t->setRowsColsFrom(text);
  t->setExtent();
  t->setTextTo(text);
  return t;
}

TextLayer* TextLayer::strFont(const char* text, Font* f) { return str(text)->font(f); }

TextLayer* TextLayer::strFontColor(const char* text, Font* f, SolidColor* c) { return strFont(text, f)->color(c); }

TextLayer* TextLayer::rowsCols(int32_t r, int32_t c) {
  TextLayer* t = create();
  t->rows_ = r < 2 ? 1 : r;
  t->cols_ = c < 2 ? 1 : c;
  t->setExtent();
  t->allocText();
  return t;
}

TextLayer* TextLayer::rowsColsFont(int32_t r, int32_t c, Font* f) {
  TextLayer* t = create();
  t->rows_ = r < 2 ? 1 : r;
  t->cols_ = c < 2 ? 1 : c;
  t->font(f);
  t->allocText();
  return t;
}

// ---- the cells

TextLayer* TextLayer::allocText() {
  wide_ = false;
  wideCells_.clear();
  narrow_.assign(size_t(rows_) * size_t(cols_), ' ');
  return this;
}

TextLayer* TextLayer::clearText() {
  std::fill(narrow_.begin(), narrow_.end(), ' ');
  return this;
}

std::string TextLayer::rowText(int32_t r) const {
  if (wide_ || r < 0 || r >= rows_ || narrow_.empty()) return std::string();
  return std::string(narrow_.data() + size_t(r) * size_t(cols_), size_t(cols_));
}

std::u16string TextLayer::wideRowText(int32_t r) const {
  if (!wide_ || r < 0 || r >= rows_) return std::u16string();
  const size_t at = size_t(r) * size_t(cols_ + 1) + 1;
  return std::u16string(wideCells_.data() + at, size_t(cols_));
}

TextLayer* TextLayer::setRowsColsFrom(const char* text) {
  if (!text) text = "";
  size_t longest = 0, count = 0;
  if (u_text_is_wide(text)) {
    for (const auto& l : lines_of(text_wide_body(text))) longest = std::max(longest, l.size()), ++count;
  } else {
    for (const auto& l : lines_of(text)) longest = std::max(longest, l.size()), ++count;
  }
  rows_ = int32_t(count);
  cols_ = int32_t(longest);
  return this;
}

TextLayer* TextLayer::setTextTo(const char* text) {
  if (!text) text = "";
  if (!u_text_is_wide(text)) {
    allocText();
    const auto lines = lines_of(text);
    for (size_t i = 0; i < lines.size() && i < size_t(rows_); ++i)
      if (const size_t n = std::min(lines[i].size(), size_t(cols_)))
        std::memcpy(narrow_.data() + i * size_t(cols_), lines[i].data(), n);
    return this;
  }
  const char16_t mark = reinterpret_cast<const char16_t*>(text)[0];
  narrow_.clear();
  wide_ = true;
  wideCells_.assign(size_t(rows_) * size_t(cols_ + 1) + 1, u' ');
  const auto lines = lines_of(text_wide_body(text));
  for (size_t i = 0; i < size_t(rows_); ++i) {
    char16_t* row = wideCells_.data() + i * size_t(cols_ + 1);
    row[0] = i == 0 ? mark : char16_t(0xFFFE);
    if (i < lines.size()) std::copy_n(lines[i].begin(), std::min(lines[i].size(), size_t(cols_)), row + 1);
  }
  wideCells_.back() = 0;
  return this;
}

TextLayer* TextLayer::assignSTR(const char* text) {
  if (narrow_.empty()) {
    error("ERR_NO_MEM");
    return this;
  }
  clearText();
  const char* t = text ? text : "";
  const size_t n = std::strlen(t);
  int32_t row = 0;
  size_t start = 0, scan = 0;
  auto put = [&](size_t from, size_t count) {
    if (const size_t k = std::min(count, size_t(cols_))) std::memcpy(narrow_.data() + size_t(row) * size_t(cols_), t + from, k);
    ++row;
  };
  while (scan < n && row < rows_) {
    if (t[scan] == '\n') {
      put(start, scan - start);
      start = ++scan;
    } else if (scan - start == size_t(cols_)) {
      // The row is full: break at the last blank after the line start, else inside the word.
      size_t b = scan;
      while (b > start + 1 && t[b - 1] != ' ') --b;
      if (b > start + 1) {
        put(start, b - 1 - start);
        start = scan = b;
      } else {
        put(start, size_t(cols_));
        start = scan;
      }
    } else {
      ++scan;
    }
  }
  if (row < rows_ && start < n) put(start, n - start);
  return this;
}

TextLayer* TextLayer::atColRowPutSTR(PT colRow, const char* text) {
  const int32_t c = pt_x(colRow), r = pt_y(colRow);
  if (c < 0 || c >= cols_ || r < 0 || r >= rows_ || narrow_.empty() || !text) return this;
  const size_t n = std::min(std::strlen(text), size_t(cols_ - c));
  std::memcpy(narrow_.data() + size_t(r) * size_t(cols_) + size_t(c), text, n);
  if (visible()) repaint();
  return this;
}

// ---- looks and size

int32_t TextLayer::margin() const { return font_ ? int32_t(0.1 * font_->height()) : 0; }

PT TextLayer::defaultExtent() const {
  if (!font_) return PT(0);
  const int32_t h = font_->height(), d = margin();
  const int32_t height = d + (h + d) * rows_;
  int64_t width = int64_t(cols_) * font_->widthOfM() + 2 * d;
  if (hasText()) {
    width = 0;
    for (int32_t r = 0; r < rows_; ++r) {
      int32_t w;
      if (wide_) {
        std::vector<char16_t> row(wideCells_.begin() + r * (cols_ + 1), wideCells_.begin() + (r + 1) * (cols_ + 1));
        row.push_back(0);
        w = font_->widthOf(reinterpret_cast<const char*>(row.data()));
      } else {
        // Rows are not terminated in the block: the measure gets a terminated copy.
        w = font_->widthOf(rowText(r).c_str());
      }
      width = std::max<int64_t>(width, w);
    }
  }
  return pt_make(int16_t(std::min<int64_t>(width, 0x7FFF)), int16_t(std::min(height, 0x7FFF)));
}

TextLayer* TextLayer::setExtent() {
  extent(defaultExtent());
  return this;
}

TextLayer* TextLayer::color(SolidColor* c) {
  if (!c || (color_ && color_->sameColor(c))) return this;
  if (color_) color_->free();
  color_ = copy_of_color(c);
  changed(rt::sel<"color:">);
  return this;
}

TextLayer* TextLayer::backgroundColor(SolidColor* c) {
  if (!c || (backgroundColor_ && backgroundColor_->sameColor(c))) return this;
  if (backgroundColor_) backgroundColor_->free();
  backgroundColor_ = copy_of_color(c);
  insideColor(c);
  changed(rt::sel<"backgroundColor:">);
  return this;
}

TextLayer* TextLayer::font(Font* f) {
  if (!f) return this;
  f->shared();
  if (font_) font_->free();
  font_ = f;
  changed(rt::sel<"font:">);
  return setExtent();
}

Layer* TextLayer::displayLayer() {
  if (!font_ || !hasText()) return this;
  const int32_t h = font_->height(), d = margin();
  const int32_t fg = color_ ? color_->colorIndex() : 0;
  const int32_t bg = backgroundColor_ ? backgroundColor_->colorIndex() : insideColorIndex();
  for (int32_t r = 0; r < rows_; ++r) {
    const PT at = pt_make(int16_t(d), int16_t(d + r * (h + d)));
    if (wide_) {
      const char16_t* row = wideCells_.data() + size_t(r) * size_t(cols_ + 1);
      textWriteLengthAtFontForegroundBackgroundRuleClipBy(reinterpret_cast<const char*>(row),
                                                          int16_t(std::min(2 * cols_, 0x7FFF)), at, font_, fg, bg,
                                                          rule(), clipList());
    } else {
      const std::string row = rowText(r);
      textWriteLengthAtFontForegroundBackgroundRuleClipBy(row.c_str(), int16_t(std::min(cols_, 0x7FFF)), at, font_,
                                                          fg, bg, rule(), clipList());
    }
  }
  return this;
}

void TextLayer::terminate() {
  if (color_) color_->free();
  if (backgroundColor_) backgroundColor_->free();
  if (font_) font_->free();
  color_ = backgroundColor_ = nullptr;
  font_ = nullptr;
  narrow_.clear();
  wideCells_.clear();
  BorderLayer::terminate();
}
