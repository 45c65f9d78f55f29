// A block of text in a fixed number of rows and columns, drawn row below row in one font and one
// pair of colours. Message boxes size one to the lines of their message; a block can also be made
// empty and filled by word-wrapping a text into it or by writing strings at given cells. Texts are
// narrow (one byte a character) or wide (UTF-16 after a byte-order mark); a wide block keeps a mark
// in front of every row. Rows and columns are not bounded by a fixed work area.
#pragma once
#include <string>
#include <vector>

#include "toolkit/layers/border_layer.h"

class Font;
class SolidColor;

class TextLayer : public BorderLayer {
  TS_OBJECT(TextLayer)
 public:
  TextLayer() = default;
  static TextLayer* create();
  static TextLayer* str(const char* text);
  static TextLayer* strFont(const char* text, Font* font);
  static TextLayer* strFontColor(const char* text, Font* font, SolidColor* color);
  static TextLayer* rowsCols(int32_t rows, int32_t cols);
  static TextLayer* rowsColsFont(int32_t rows, int32_t cols, Font* font);

  TextLayer* initialize() override;
  int32_t rows() const { return rows_; }
  int32_t cols() const { return cols_; }
  bool wide() const { return wide_; }
  bool hasText() const { return !narrow_.empty() || !wideCells_.empty(); }
  // Row r as stored: cols characters, blanks included (narrow blocks).
  std::string rowText(int32_t r) const;
  // Row r of a wide block, without its mark.
  std::u16string wideRowText(int32_t r) const;

  TextLayer* assignSTR(const char* text);
  TextLayer* atColRowPutSTR(PT colRow, const char* text);
  TextLayer* setTextTo(const char* text);
  TextLayer* setRowsColsFrom(const char* text);
  TextLayer* setExtent();
  PT defaultExtent() const override;
  using BorderLayer::insideColor;
  TextLayer* color(SolidColor* c);
  TextLayer* backgroundColor(SolidColor* c);
  TextLayer* font(Font* f);
  Font* font() const { return font_; }
  SolidColor* color() const { return color_; }
  TextLayer* allocText();
  TextLayer* clearText();
  Layer* displayLayer() override;
  void terminate() override;

 private:
  int32_t margin() const;

  std::vector<char> narrow_;        // rows x cols
  std::vector<char16_t> wideCells_; // rows x (cols + 1): a mark, then the row
  bool wide_ = false;
  Font* font_ = nullptr;
  SolidColor* color_ = nullptr;
  SolidColor* backgroundColor_ = nullptr;
  int32_t rows_ = 1;
  int32_t cols_ = 20;
};
