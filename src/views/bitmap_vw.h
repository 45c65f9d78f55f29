// The bitmap window: one picture from a BMP file among an application's windows, added from the
// "New Bitmap" entry of a window with cell menus. Its size follows the picture (it cannot be
// resized); its menu chooses another file and another border width, both saved with the window.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/str.h"
#include "views/std_vw.h"
#include "views/std_vw_cfg.h"

class BitMapLayer;

class BitMapVwCfg : public StdVwCfg {
  TS_OBJECT(BitMapVwCfg)
 public:
  BitMapVwCfg() = default;
  BitMapVwCfg(const BitMapVwCfg&) = default;
  // Class "createInterfaceFor:masterConfig:bitMapFile:": title "Bitmap", border width 2.
  static BitMapVwCfg* createInterfaceForBitMapFile(const rt::Class* cls, rt::Object* cell, Config* master,
                                                   const char* fileName);
  const rt::Class* normalViewClass() override;
  const char* defaultTitleSTR() override { return "Bitmap"; }
  const char* defaultIconLabelSTR() override { return "Bitmap"; }
  const char* bitmapSTR() const { return bitmap_.isNull() ? nullptr : bitmap_.text(); }
  BitMapVwCfg* bitmapSTR(const char* text);
  int32_t borderWidth() const { return borderWidth_; }
  // A different width is stored and told; an equal one changes nothing.
  BitMapVwCfg* borderWidth(int32_t width);

 private:
  rt::Str bitmap_;
  int32_t borderWidth_ = 2;
};

class BitMapVw : public StdVw {
  TS_OBJECT(BitMapVw)
 public:
  BitMapVw() = default;
  explicit BitMapVw(rt::ArchiveInit a) : StdVw(a) {}
  static BitMapVw* createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView);
  BitMapLayer* bitmapLayer() const { return bitmapLayer_; }
  const char* defaultWindowTypeSTR() override { return "Bitmap Window"; }
  Layer* defaultStretchBox() override { return nullptr; }
  Layer* defaultPrintBox() override { return printGadget(); }
  int32_t canResize() override { return 0; }
  // The picture below the title bar, or the picture alone while the title is hidden.
  PT defaultExtent() const override;
  // The title bar is laid out whatever its state: hidden, the picture covers it.
  StdVw* format() override;
  // Hides or shows the title bar, the window shrinking to the picture or growing back; the title
  // layer stays on the window.
  StdVw* toggleTitleBar() override;
  Menu1* defaultMenu() override;
  // A new picture from the configuration's file, the window sized to it.
  BitMapVw* updateBitmapLayer();
  BitMapVw* resetBitmapLayer();
  BitMapVw* bitmapFromUser();
  // The picture of the configuration's file; without a file name, the one the user names (none
  // when the answer is empty), its name then stored in the configuration.
  BitMapLayer* defaultBitmapLayer();
  BitMapVw* assignBitmapSTR(const char* text);
  // Asks for a bitmap file name near the window, starting from current (else dflt); "" when the
  // user gave none.
  static std::string fileNameFromUser(Layer* window, const char* current, const char* dflt);
  BitMapVw* borderWidthFromUser();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  BitMapVwCfg* bitmapConfig() const;
  // The box for a file name of at most maxSize characters of the given edit type, at the
  // window's centre; "" when the user gave none.
  static std::string nameBox(Layer* window, const char* current, int maxSize, int32_t editType);
  BitMapLayer* bitmapLayer_ = nullptr;
};
