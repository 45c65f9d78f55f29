// The colour and font choosers as the toolkit draws them: modal panels centred over the root
// layer that read their input through the modal waits (so a script can drive them headless).
// Return or the OK box accepts, Escape or the Cancel box cancels.
//
// Colour: a palette of 48 basic colours and the 16 custom colours; a click on a swatch picks
// it; the red, green and blue values are typed into their fields (Tab moves between them, the
// first digit typed replaces the value, Backspace takes one away); "Add to Custom Colors" stores
// the colour in the next custom slot, which the caller keeps for the run.
// Font: a page of face names (Up and Down move the choice, a click picks a row), the size typed
// in pixels, four style boxes (bold, italic, underline, strike-out) and a preview line drawn in
// the font as chosen so far.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/layers/border_layer.h"
#include "toolkit/choosers/font_chooser.h"

class Font;

class ChooserPanel : public BorderLayer {
  TS_OBJECT(ChooserPanel)
 public:
  // The boxes a click acts on: OK and Cancel, then each panel's own.
  enum : int32_t { kNone = -1, kOk = 0, kCancel = 1, kFirstOwn = 2 };
  ChooserPanel();
  // The window point at the middle of a box as last drawn (0 when there is none).
  PT boxPoint(int32_t id) const;
  // Shows the panel and runs it until it is accepted (true) or cancelled.
  bool runModal();

  Layer* paintBackground() override;
  void terminate() override;

 protected:
  struct Box {
    int32_t id, x, y, w, h;  // inside coordinates
  };
  virtual void paintContents() {}
  // A key press (code) or a typed character (code 0, ch); true to redraw.
  virtual bool onKey(int32_t, int32_t) { return false; }
  virtual bool onClick(int32_t) { return false; }
  // Whether OK may close the panel now.
  virtual bool acceptable() const { return true; }

  int32_t lineHeight() const;
  int32_t textWidth(const std::string& text) const;
  void fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t color);
  void text(int32_t x, int32_t y, const std::string& s, int32_t fg, int32_t bg, Font* font = nullptr,
            RectList* clip = nullptr);
  // A framed clickable box with a label, remembered for clicks.
  void button(int32_t id, int32_t x, int32_t y, const std::string& label);
  void hot(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
  int32_t boxAt(PT p) const;

  Font* font_ = nullptr;
  std::vector<Box> boxes_;

 private:
  void open();
  void close();
};

class ColorChooserPanel : public ChooserPanel {
  TS_OBJECT(ColorChooserPanel)
 public:
  static constexpr int kBasic = 48, kCustom = 16, kColumns = 8;
  enum : int32_t { kAddCustom = kFirstOwn, kRedField, kGreenField, kBlueField, kFirstBasic = 10,
                   kFirstCustom = kFirstBasic + kBasic };
  // The basic colours, 0x00BBGGRR.
  static uint32_t basicColor(int i);

  ColorChooserPanel();
  // Runs the chooser on a request; true with r.chosen set.
  bool choose(fdlg::ColorRequest& r);
  uint32_t color() const;

 protected:
  void paintContents() override;
  bool onKey(int32_t code, int32_t ch) override;
  bool onClick(int32_t id) override;

 private:
  int32_t rgb_[3] = {0, 0, 0};
  int field_ = 0;
  bool fresh_ = true;  // the next digit replaces the field's value
  int nextCustom_ = 0;
  fdlg::ColorRequest* request_ = nullptr;
};

class FontChooserPanel : public ChooserPanel {
  TS_OBJECT(FontChooserPanel)
 public:
  static constexpr int kRows = 8;  // face names on a page
  enum : int32_t { kBold = kFirstOwn, kItalic, kUnderline, kStrikeOut, kFirstFace = 10 };

  FontChooserPanel();
  bool choose(fdlg::FontRequest& r);
  // The faces offered: the program's own face names, then the installed ones, sorted.
  const std::vector<std::string>& faces() const { return faces_; }
  // The description of the font as chosen so far.
  std::string description() const;
  // Where the preview line is drawn (inside coordinates: x, y, width, height).
  Box previewBox() const;
  void terminate() override;

 protected:
  void paintContents() override;
  bool onKey(int32_t code, int32_t ch) override;
  bool onClick(int32_t id) override;
  bool acceptable() const override { return size_ > 0; }

 private:
  void showFace(size_t i);
  std::vector<std::string> faces_;
  size_t face_ = 0, firstRow_ = 0;
  int32_t size_ = 16;
  int32_t sign_ = -1;  // a negative record height is a character height
  bool styles_[4] = {false, false, false, false};
  fdlg::LogFont start_;
  Font* preview_ = nullptr;
};

namespace fdlg {
// The drawn choosers as a chooser user; they cancel at once in background mode or without a
// root layer to show on. Installed as the default user when the toolkit is linked in.
ChooserUser& drawnChoosers();
}  // namespace fdlg
