/*
 * Lays out a fixed block of text lines in a bordered window and paints it. Initialising picks each
 * line's text, font, colour and position, then sizes the window around them; drawing only replays
 * the stored lines. The version line points into one static buffer shared by all instances.
 */
#include "desktop/logo_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/class_def.h"
#include "model/startup/error_text.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_palette.h"

TS_CLASS(LogoWindow, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("initialize", initialize), TS_OP("displayLayer", displayLayer));

namespace {

char versionText[64];

// The colour scheme's heading, text and window colours; black on white before the colour map
// has made its shared colours.
int16_t heading_color() { return int16_t(stdYellow ? stdYellow->colorIndex() : gp_blackIndex()); }
int16_t text_color() { return int16_t(stdText ? stdText->colorIndex() : gp_blackIndex()); }
int16_t window_color() { return int16_t(stdBackground3D ? stdBackground3D->colorIndex() : gp_whiteIndex()); }

// The maker's contact block, lines 4 to 12.
const char* const kContact[] = {
    "Quor Corporation",
    "1 Fringe Lane",
    "Metrology Park",
    "Springfield",
    "",
    "Telephone: +1 555 0100",
    "Fax: +1 555 0101",
    "E-mail: support@quor.example",
    "Web: www.quor.example",
};

constexpr int16_t kMargin = 30;
constexpr int16_t kTop = 20;
constexpr double kLineSpacing = 1.2;

}  // namespace

const char* logoVersionText() { return versionText; }

LogoWindow* LogoWindow::initialize() {
  // Filled before the layout below measures it. With 3, 2, 1 and no branch it reads "Version 3.2.1
  // 64-bit"; a null branch becomes "" because %s needs a valid string.
  std::snprintf(versionText, sizeof versionText, "Version %d.%d.%d%s %s", programVersion.major, programVersion.minor,
                programVersion.bug, programVersion.branch ? programVersion.branch : "", "64-bit");
  BorderLayer::initialize();

  const char* texts[kLines] = {"Tessaray", versionText, messageText(kMsgCopyright), ""};
  // kContact must hold at least kLines - 4 entries, now 9, or this reads past its end.
  for (int i = 4; i < kLines; ++i) texts[i] = kContact[i - 4];

  Font* small = Font::ofPixels(12);
  Font* large = Font::ofPixels(24);
  int y = kTop, widest = 0;
  for (int i = 0; i < kLines; ++i) {
    const bool heading = i == 0 || i == 4;
    logoLine& l = lines_[i];
    l.text = texts[i];
    l.font = heading ? large : small;
    l.color = heading ? heading_color() : text_color();
    l.x = kMargin;
    l.y = static_cast<int16_t>(y);
    l.width = static_cast<int16_t>(l.font ? l.font->widthOf(l.text) : 0);
    widest = std::max<int>(widest, l.width);
    // The step follows the line's own font: a height of 24 gives 28.8, cut to 28, so a line at 20
    // is followed by one at 48. Without a font the step is 0.
    y += static_cast<int>((l.font ? l.font->height() : 0) * kLineSpacing);
  }
  count_ = kLines;

  // The 40 covers the last line's own height and the space below it.
  extent(pt_make(widest + 2 * kMargin, lines_[kLines - 1].y + 40));
  borderWidth(4);
  insideColorIndex(window_color());
  windowColor_ = window_color();
  return this;
}

Layer* LogoWindow::displayLayer() {
  BorderLayer::displayLayer();
  for (int i = 0; i < count_; ++i) {
    const logoLine& l = lines_[i];
    textWriteLengthAtFontForegroundBackgroundRuleClipBy(l.text, static_cast<int16_t>(std::strlen(l.text)),
                                                        pt_make(l.x, l.y), l.font, l.color, windowColor_, rule(),
                                                        clipList());
  }
  return this;
}
