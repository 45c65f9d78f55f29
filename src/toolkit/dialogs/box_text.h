// A framed text for the message boxes, dialogs, confirmers and prompters: the text (lines split at
// '\n', a wide text shown as one line) in a font and colour on the inside colour, centred in the
// layer. The text is shown as it is, never formatted. It can also open itself over a saved copy
// of the screen and close again, putting the screen back.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/border_layer.h"

class Font;

class BoxText : public BorderLayer {
  TS_OBJECT(BoxText)
 public:
  BoxText() = default;
  explicit BoxText(rt::ArchiveInit a) : BorderLayer(a) {}

  // "str:font:color:": sized to the text, no border.
  static BoxText* strFontColor(const char* text, Font* font, int32_t color);
  static BoxText* strFont(const char* text, Font* font);

  const char* str() const { return text_.c_str(); }
  // The text as shown: narrow text as it is, marked wide text in the code page.
  static std::string shownText(const char* text);
  // Keeps the size; repaints when shown.
  BoxText* assignSTR(const char* text);
  Font* font() const { return font_; }
  BoxText* font(Font* f);
  int32_t textColorIndex() const { return textColor_; }
  BoxText* textColorIndex(int32_t index);
  // The text's width (its widest line) and height (line height times lines).
  PT textExtent() const;
  PT defaultExtent() const override { return textExtent(); }

  // Saves the screen under the layer placed at the point (kept inside the root), then shows it.
  BoxText* openAt(PT at);
  // Hides the layer and puts the saved screen back.
  BoxText* closeUp();
  // The pressed and released looks: sunken, text and inside colours exchanged; raised again.
  BoxText* pushIn();
  BoxText* popOut();
  int pressed() const { return pressed_; }

  Layer* displayLayer() override;
  Layer* paintBackground() override;

 protected:
  std::string text_;
  Font* font_ = nullptr;
  int32_t textColor_ = 0;
  int32_t pressed_ = 0;
};
