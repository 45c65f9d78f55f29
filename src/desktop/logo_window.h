// The small bordered window with the product name, the version, the copyright notice and the
// maker's contact block that the desktop shows at start-up. Its lines are laid out once, when it
// is initialised.
#pragma once
#include <cstdint>

#include "toolkit/layers/border_layer.h"

class Font;

struct logoLine {
  const char* text;  // not owned
  Font* font;
  int16_t x, y, width;
  int16_t color;
};

class LogoWindow : public BorderLayer {
  TS_OBJECT(LogoWindow)
 public:
  static constexpr int kMaxLines = 20;
  static constexpr int kLines = 13;
  LogoWindow() = default;
  explicit LogoWindow(rt::ArchiveInit a) : BorderLayer(a) {}

  LogoWindow* initialize() override;
  Layer* displayLayer() override;

  int32_t lineCount() const { return count_; }
  const logoLine& line(int i) const { return lines_[i]; }
  int16_t windowColor() const { return windowColor_; }

 private:
  logoLine lines_[kMaxLines] = {};
  int32_t count_ = 0;
  int16_t windowColor_ = 0;
};

// "Version major.minor.bug<branch> 64-bit", filled when a logo window is initialised.
const char* logoVersionText();
