/*
 * Draws and runs the colour and font choosers as modal panels and offers them to the toolkit as a
 * chooser user. A request enters through choose(), which loads the panel's state from it and calls
 * runModal(); keys and clicks then go to onKey and onClick, which change that state and ask for a
 * repaint. Painting also records the clickable boxes, so the picture and the click map come from
 * the same pass. The chosen value is written to the request after an accepted run, and left alone
 * on cancel. Constructors and painting work out the layout separately from the same line height,
 * so a change to one needs the matching change in the other.
 */
#include "toolkit/dialogs/chooser_panels.h"

#include <algorithm>
#include <cmath>

#include "core/key_codes.h"
#include "runtime/class_def.h"
#include "platform/gdi/gdi.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/layer_regions.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_window.h"

TS_CLASS(ChooserPanel, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(ColorChooserPanel, ChooserPanel, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(FontChooserPanel, ChooserPanel, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

namespace lr = layer_regions;

namespace {

constexpr int32_t kFontPixels = 12;  // small enough for the panels to fit a 400 x 300 window
constexpr int32_t kPanelMargin = 6;
constexpr int16_t kPanelBorder = 2;

// A standard colour may be null, in which case index 0 stands in for black and 1 for white.
int32_t panel_index_or(SolidColor* c, int32_t fallback) { return c ? c->colorIndex() : fallback; }
int32_t panel_black() { return panel_index_or(stdBlack, 0); }
int32_t panel_white() { return panel_index_or(stdWhite, 1); }

// The nearest colour the screen's colour map holds.
int32_t colorIndexOf(uint32_t bgr) {
  ColorMap* map = ColorMap::current();
  if (!map) return panel_black();
  // The packed value is 0x00BBGGRR, so red is the low byte; findColor gets each part scaled to
  // 0..1.
  return map->findColor(float(bgr & 0xFF) / 255.f, float((bgr >> 8) & 0xFF) / 255.f, float((bgr >> 16) & 0xFF) / 255.f);
}

// Hue in degrees, lightness in 0..1, full saturation.
uint32_t fromHueLightness(double hue, double light) {
  // The usual HSL conversion: c is the spread between the strongest and weakest channel, x the
  // middle channel, and each 60 degree sector decides which channel gets which. Hue 45 at
  // lightness 0.5 gives c = 1, h = 0.75, x = 0.75 and m = 0, so red 255, green 191, blue 0.
  const double c = (1 - std::fabs(2 * light - 1));
  const double h = hue / 60, x = c * (1 - std::fabs(std::fmod(h, 2) - 1));
  double r = 0, g = 0, b = 0;
  switch (int(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  // Adding m to all three channels brings them to the wanted lightness; the clamp absorbs
  // floating-point overshoot before the cast to unsigned.
  const double m = light - c / 2;
  auto byte = [m](double v) { return uint32_t(std::lround(std::clamp((v + m) * 255, 0.0, 255.0))); };
  return byte(r) | byte(g) << 8 | byte(b) << 16;
}

}  // namespace

// ---- ChooserPanel

ChooserPanel::ChooserPanel() {
  font_ = Font::ofPixels(kFontPixels);
  if (!font_) font_ = Font::defaultFont();
  looks3D(0);
  borderWidth(kPanelBorder);
  insideColorIndex(panel_white());
  borderColorIndex(panel_black());
}

// Two pixels above and two below the glyphs, matching the y + 2 at which rows draw their text.
// Without a font a line is 20 pixels.
int32_t ChooserPanel::lineHeight() const { return (font_ ? font_->height() : 16) + 4; }

int32_t ChooserPanel::textWidth(const std::string& s) const {
  return font_ ? font_->widthOf(s.c_str()) : int32_t(s.size()) * 8;
}

// Coordinates are inside the panel, as in text() and hot(), and drawing is cut to the panel's
// current clip list.
void ChooserPanel::fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t color) {
  fillColorIndexAtSizeRuleClipBy(int16_t(color), pt_make(x, y), pt_make(w, h), 3, clipList());
}

// A null font means the panel font and a null clip means the whole clip list, so a caller whose
// own clip came out null must skip the call to stay within its box.
void ChooserPanel::text(int32_t x, int32_t y, const std::string& s, int32_t fg, int32_t bg, Font* font,
                        RectList* clip) {
  textWriteLengthAtFontForegroundBackgroundRuleClipBy(s.c_str(), int16_t(s.size()), pt_make(x, y),
                                                      font ? font : font_, fg, bg, rule(), clip ? clip : clipList());
}

void ChooserPanel::hot(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) { boxes_.push_back({id, x, y, w, h}); }

// The frame is a black box with a white one laid over it, inset by a pixel. The 12 extra pixels of
// width leave 6 on each side of the label.
void ChooserPanel::button(int32_t id, int32_t x, int32_t y, const std::string& label) {
  const int32_t w = textWidth(label) + 12, h = lineHeight();
  fill(x, y, w, h, panel_black());
  fill(x + 1, y + 1, w - 2, h - 2, panel_white());
  text(x + 6, y + 2, label, panel_black(), panel_white());
  hot(id, x, y, w, h);
}

// Takes a window point and moves it into inside coordinates first. Right and bottom edges are
// excluded, so a box at x = 10 of width 24 covers 10 to 33 and adjoining boxes do not both match;
// where boxes overlap, the one recorded first wins.
int32_t ChooserPanel::boxAt(PT p) const {
  const int32_t x = pt_x(p) - left(), y = pt_y(p) - top();
  for (const Box& b : boxes_)
    if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return b.id;
  return kNone;
}

// The reverse of boxAt: the panel's position is added back, so the point can be used as a click
// position. It depends on the last paint, since that is what fills boxes_.
PT ChooserPanel::boxPoint(int32_t id) const {
  for (const Box& b : boxes_)
    if (b.id == id) return pt_make(left() + b.x + b.w / 2, top() + b.y + b.h / 2);
  return 0;
}

Layer* ChooserPanel::paintBackground() {
  BorderLayer::paintBackground();
  // Each paint appends its boxes again, so the old ones must go first; otherwise duplicates pile
  // up and boxes no longer drawn still take clicks.
  boxes_.clear();
  paintContents();
  return this;
}

void ChooserPanel::open() {
  if (Layer* root = baseLayer) {
    // Centring uses the outside extent, so the border counts, and the origin is set before the
    // panel joins the root's front layers.
    PT o = root->origin(), e = root->extent(), mine = outsideExtent();
    fdlg::Rect area{pt_x(o), pt_y(o), pt_x(o) + pt_x(e), pt_y(o) + pt_y(e)};
    int x = 0, y = 0;
    fdlg::centerOver(pt_x(mine), pt_y(mine), area, area, x, y);
    outsideOrigin(pt_make(x, y));
    root->addFrontLayer(this);
  }
  show();
  gp_sync(0);
}

void ChooserPanel::close() {
  // Erased while still attached to the layer behind, then taken out of its front layers. The panel
  // itself is not freed; that is left to whoever made it.
  erase();
  if (backLayer()) backLayer()->removeFrontLayer(this);
  gp_sync(0);
}

bool ChooserPanel::runModal() {
  open();
  bool accepted = false;
  for (bool done = false; !done;) {
    const uint32_t type = modalRead();
    const gpEvent& e = gp_currentEvent;
    bool redraw = false;
    if (type == kEvKeyboard) {
      // Through uint8_t, so that a character above 127 does not turn negative where char is
      // signed.
      const int32_t code = e.key_code, ch = uint8_t(e.character);
      // When acceptable() says no, Return falls through to onKey and an OK click to onClick as
      // ordinary input, and the panel stays open.
      if (code == kKeyReturn && acceptable()) {
        accepted = done = true;
      } else if (code == kKeyEscape) {
        done = true;
      } else {
        redraw = onKey(code, ch);
      }
    } else if (type == kEvLeftButtonUp) {
      // Clicks act on the release, so pressing on one box and letting go on another picks the
      // second. The boxes tested are those of the latest paint.
      const int32_t id = boxAt(e.position);
      if (id == kOk && acceptable())
        accepted = done = true;
      else if (id == kCancel)
        done = true;
      else if (id != kNone)
        redraw = onClick(id);
    }
    if (redraw && !done) {
      // Repainting goes through paintBackground, not paintContents, so that the box list is
      // rebuilt along with the picture.
      paintBackground();
      gp_sync(0);
    }
  }
  close();
  return accepted;
}

void ChooserPanel::terminate() {
  // Covers a panel freed while still in front of another layer, which would otherwise keep a
  // pointer to it.
  if (backLayer()) backLayer()->removeFrontLayer(this);
  BorderLayer::terminate();
}

// ---- ColorChooserPanel

namespace {
constexpr int32_t kSwatchW = 24, kSwatchH = 16, kGap = 4;
constexpr const char* kAddLabel = "Add to Custom Colors";
}

// Five rows of eight hues, 45 degrees apart, run from light to dark, followed by a row of greys.
// An index outside 0..47 gives black.
uint32_t ColorChooserPanel::basicColor(int i) {
  if (i < 0 || i >= kBasic) return 0;
  const int row = i / kColumns, col = i % kColumns;
  if (row == 5) {  // greys, white to black
    // Column 0 gives 255, column 1 gives 255 * 6 / 7 rounded to 219, and column 7 gives 0.
    const uint32_t v = uint32_t(std::lround(255.0 * (kColumns - 1 - col) / (kColumns - 1)));
    return v | v << 8 | v << 16;
  }
  static constexpr double kLight[] = {0.85, 0.70, 0.50, 0.35, 0.20};
  return fromHueLightness(col * 45.0, kLight[row]);
}

ColorChooserPanel::ColorChooserPanel() {
  const int32_t gridW = kColumns * (kSwatchW + kGap) - kGap;
  // Six basic rows and two custom rows. With a line height of 20 the height comes to 12 + 40 + 160
  // + 4 + 60 = 276: the swatches and their gaps end at 226 and the OK row starts at 250.
  const int32_t rows = kBasic / kColumns + kCustom / kColumns;
  const int32_t w = 3 * kPanelMargin + gridW + textWidth(kAddLabel) + 12 + kPanelMargin;
  extent(pt_make(w, 2 * kPanelMargin + 2 * lineHeight() + rows * (kSwatchH + kGap) + kGap + 3 * lineHeight()));
}

uint32_t ColorChooserPanel::color() const {
  return uint32_t(rgb_[0]) | uint32_t(rgb_[1]) << 8 | uint32_t(rgb_[2]) << 16;
}

void ColorChooserPanel::paintContents() {
  const int32_t lh = lineHeight();
  fill(0, 0, width(), lh, panel_black());
  text(kPanelMargin, 2, "Color", panel_white(), panel_black());
  int32_t y = lh + kPanelMargin;
  text(kPanelMargin, y, "Basic colors:", panel_black(), panel_white());
  y += lh;
  // Draws one block of swatches from y and moves y below it, so the calls must follow the order on
  // screen. The screen shows the nearest colour in the map, while picking a swatch takes the exact
  // value. Ids run on from firstId: 10 to 57 for the basic colours, 58 to 73 for the custom ones.
  auto swatches = [&](int count, int firstId, auto colorOf) {
    for (int i = 0; i < count; ++i) {
      const int32_t x = kPanelMargin + (i % kColumns) * (kSwatchW + kGap), sy = y + (i / kColumns) * (kSwatchH + kGap);
      fill(x, sy, kSwatchW, kSwatchH, panel_black());
      fill(x + 1, sy + 1, kSwatchW - 2, kSwatchH - 2, colorIndexOf(colorOf(i)));
      hot(firstId + i, x, sy, kSwatchW, kSwatchH);
    }
    y += (count / kColumns) * (kSwatchH + kGap);
  };
  swatches(kBasic, kFirstBasic, [](int i) { return basicColor(i); });
  text(kPanelMargin, y, "Custom colors:", panel_black(), panel_white());
  y += lh;
  swatches(kCustom, kFirstCustom,
           [this](int i) { return request_ && request_->custom ? (*request_->custom)[size_t(i)] : 0xFFFFFFu; });

  // The colour as chosen so far and its three values.
  const int32_t x = kPanelMargin + kColumns * (kSwatchW + kGap) + kPanelMargin;
  int32_t fy = lh + kPanelMargin;
  fill(x, fy, 120, 3 * lh, panel_black());
  fill(x + 1, fy + 1, 118, 3 * lh - 2, colorIndexOf(color()));
  fy += 3 * lh + kPanelMargin;
  static const char* const kNames[] = {"Red: ", "Green: ", "Blue: "};
  for (int f = 0; f < 3; ++f, fy += lh) {
    // The field being typed into is drawn in reversed colours with an underscore as its caret.
    const bool on = f == field_;
    const std::string s = std::string(kNames[f]) + std::to_string(rgb_[f]) + (on ? "_" : " ");
    fill(x, fy, 120, lh, panel_white());
    text(x, fy + 2, s, on ? panel_white() : panel_black(), on ? panel_black() : panel_white());
    hot(kRedField + f, x, fy, 120, lh);
  }
  button(kAddCustom, x, fy + kPanelMargin, kAddLabel);
  const int32_t by = height() - lh - kPanelMargin;
  button(kOk, kPanelMargin, by, "OK");
  button(kCancel, kPanelMargin + textWidth("OK") + 24, by, "Cancel");
}

bool ColorChooserPanel::onKey(int32_t code, int32_t ch) {
  // Tab goes round the three fields, and the value it lands on is replaced by the next digit.
  if (code == 9) {
    field_ = (field_ + 1) % 3;
    fresh_ = true;
    return true;
  }
  // Typed characters arrive with code 0; other keys are not for the fields and cause no repaint.
  if (code != 0) return false;
  int32_t& v = rgb_[field_];
  if (ch == 8) {
    v /= 10;
    // After a Backspace the next digit extends what is left: 128 becomes 12, and then a 7 gives
    // 127.
    fresh_ = false;
    return true;
  }
  if (ch < '0' || ch > '9') return false;
  // Typing 1, 2, 8 into a fresh field gives 1, 12, 128; a further 5 would make 1285, so the field
  // becomes 5. The value therefore stays within 0..255, as color() needs to pack it in one byte.
  const int32_t d = ch - '0';
  // Past 255 the digit starts the value again.
  v = fresh_ || v * 10 + d > 255 ? d : v * 10 + d;
  fresh_ = false;
  return true;
}

bool ColorChooserPanel::onClick(int32_t id) {
  if (id >= kRedField && id <= kBlueField) {
    field_ = id - kRedField;
    fresh_ = true;
    return true;
  }
  uint32_t c;
  if (id >= kFirstBasic && id < kFirstBasic + kBasic) {
    c = basicColor(id - kFirstBasic);
  } else if (id >= kFirstCustom && id < kFirstCustom + kCustom) {
    if (!request_ || !request_->custom) return false;
    c = (*request_->custom)[size_t(id - kFirstCustom)];
  } else if (id == kAddCustom) {
    if (!request_ || !request_->custom) return false;
    (*request_->custom)[size_t(nextCustom_)] = color();
    // The store goes straight into the caller's array, so it stands even if the panel is then
    // cancelled. After slot 15 the next one is slot 0 again.
    nextCustom_ = (nextCustom_ + 1) % kCustom;
    return true;
  } else {
    return false;
  }
  // A swatch replaces all three values at once but leaves the current field where it was.
  rgb_[0] = int32_t(c & 0xFF), rgb_[1] = int32_t((c >> 8) & 0xFF), rgb_[2] = int32_t((c >> 16) & 0xFF);
  fresh_ = true;
  return true;
}

bool ColorChooserPanel::choose(fdlg::ColorRequest& r) {
  // Borrowed for the length of the run, so that painting and clicks can reach the custom colours,
  // and cleared afterwards because the request belongs to the caller.
  request_ = &r;
  // The start colour counts only when the request carries CC_RGBINIT; otherwise the panel opens on
  // black.
  const uint32_t start = r.flags & fdlg::CC_RGBINIT ? r.start : 0;
  rgb_[0] = int32_t(start & 0xFF), rgb_[1] = int32_t((start >> 8) & 0xFF), rgb_[2] = int32_t((start >> 16) & 0xFF);
  field_ = 0;
  fresh_ = true;
  const bool ok = runModal();
  if (ok) r.chosen = color();
  request_ = nullptr;
  return ok;
}

// ---- FontChooserPanel

namespace {
constexpr const char* kSample = "AaBbYyZz 0123";
constexpr int32_t kPreviewH = 56, kListWidth = 220;
constexpr const char* kStyleNames[] = {"Bold", "Italic", "Underline", "Strike-out"};

int collectFace(const gdi::LOGFONTA* lf, const gdi::TEXTMETRICA*, gdi::DWORD, intptr_t out) {
  reinterpret_cast<std::vector<std::string>*>(out)->push_back(lf->lfFaceName);
  // A nonzero result keeps the enumeration going; zero would stop it after the first face.
  return 1;
}
}  // namespace

FontChooserPanel::FontChooserPanel() {
  // The face names the program itself uses, whatever is installed, then the installed ones.
  faces_ = {"Arial", "Arial Narrow", "Courier New", "Times New Roman"};
  std::vector<std::string> installed;
  gdi::EnumFontFamiliesA(nullptr, nullptr, collectFace, reinterpret_cast<intptr_t>(&installed));
  std::sort(installed.begin(), installed.end());
  // The installed names are sorted before this merge, so the fixed names keep their places at the
  // top. The search skips duplicates, both of the fixed names and among the installed ones.
  for (const std::string& f : installed)
    if (!f.empty() && std::find(faces_.begin(), faces_.end(), f) == faces_.end()) faces_.push_back(f);
  const int32_t lh = lineHeight();
  // The ten lines are the title, the current face and eight list rows. With a line height of 20
  // this gives 6 + 200 + 6 + 56 + 6 + 20 + 6 = 300.
  extent(pt_make(380, kPanelMargin + (2 + kRows) * lh + kPanelMargin + kPreviewH + kPanelMargin + lh + kPanelMargin));
}

std::string FontChooserPanel::description() const {
  // Starting from the request's own record carries over the fields this panel does not edit. A
  // size of 16 with sign -1 becomes height -16.
  fdlg::LogFont f = start_;
  f.faceName = faces_.empty() ? "" : faces_[face_];
  f.height = sign_ * size_;
  f.weight = styles_[0] ? 700 : 400;
  f.italic = styles_[1], f.underline = styles_[2], f.strikeOut = styles_[3];
  return fdlg::fontDescriptionOf(f);
}

ChooserPanel::Box FontChooserPanel::previewBox() const {
  const int32_t lh = lineHeight();
  return {kNone, kPanelMargin, kPanelMargin + (2 + kRows) * lh + kPanelMargin, width() - 2 * kPanelMargin, kPreviewH};
}

void FontChooserPanel::showFace(size_t i) {
  // An index past the end is held at the last face, which lets the Down key pass face_ + 1
  // unchecked. The list scrolls only as far as needed: moving to face 10 with rows 0 to 7 in view
  // makes firstRow_ 3, so face 10 sits on the bottom row.
  face_ = std::min(i, faces_.empty() ? 0 : faces_.size() - 1);
  if (face_ < firstRow_) firstRow_ = face_;
  if (face_ >= firstRow_ + kRows) firstRow_ = face_ - kRows + 1;
}

void FontChooserPanel::paintContents() {
  // Faces on the left, size and styles on the right, the preview and the buttons below.
  const int32_t lh = lineHeight(), w = kListWidth, right = kPanelMargin + kListWidth + 2 * kPanelMargin;
  fill(0, 0, width(), lh, panel_black());
  text(kPanelMargin, 2, "Font", panel_white(), panel_black());
  int32_t y = lh + kPanelMargin;
  text(kPanelMargin, y, "Face: " + (faces_.empty() ? std::string() : faces_[face_]), panel_black(), panel_white());
  y += lh;
  const int32_t listTop = y;
  for (int r = 0; r < kRows; ++r, y += lh) {
    const size_t i = firstRow_ + size_t(r);
    const bool on = i == face_ && i < faces_.size();
    fill(kPanelMargin, y, w, lh, on ? panel_black() : panel_white());
    if (i < faces_.size()) {
      text(kPanelMargin + 8, y + 2, faces_[i], on ? panel_white() : panel_black(), on ? panel_black() : panel_white());
      // The id names the row, not the face; onClick adds firstRow_ to find the face. Rows past the
      // end of the list get no box and so take no click.
      hot(kFirstFace + int32_t(r), kPanelMargin, y, w, lh);
    }
  }
  y = listTop;
  const int32_t rw = width() - right - kPanelMargin;
  fill(right, y, rw, lh, panel_white());
  text(right, y + 2, "Size: " + (size_ ? std::to_string(size_) : std::string()) + "_", panel_black(), panel_white());
  y += 2 * lh;
  for (int s = 0; s < 4; ++s, y += lh) {
    fill(right, y, rw, lh, panel_white());
    text(right, y + 2, std::string(styles_[s] ? "[x] " : "[ ] ") + kStyleNames[s], panel_black(), panel_white());
    hot(kBold + s, right, y, rw, lh);
  }
  // The sample in the font as chosen, cut to its box.
  const Box p = previewBox();
  fill(p.x, p.y, p.w, p.h, panel_black());
  fill(p.x + 1, p.y + 1, p.w - 2, p.h - 2, panel_white());
  // The sample font is made anew for each paint, so the previous one is freed here and the last
  // one in terminate().
  if (preview_) preview_->free();
  preview_ = Font::fontName(description().c_str());
  // The clip is in window coordinates, unlike p, so the panel's position is added; it leaves out
  // the one-pixel frame. A large size would otherwise draw over the buttons.
  RectList* clip = lr::clipTo(lr::copy(clipList()), pt_make(left() + p.x + 1, top() + p.y + 1),
                              pt_make(p.w - 2, p.h - 2));
  if (clip && preview_) text(p.x + 8, p.y + 4, kSample, panel_black(), panel_white(), preview_, clip);
  lr::release(clip);
  const int32_t by = height() - lh - kPanelMargin;
  button(kOk, kPanelMargin, by, "OK");
  button(kCancel, kPanelMargin + textWidth("OK") + 24, by, "Cancel");
}

bool FontChooserPanel::onKey(int32_t code, int32_t ch) {
  if (code == kKeyUp || code == kKeyDown) {
    if (faces_.empty()) return false;
    // Up on the first face stays there; face_ is unsigned, and 0 - 1 would wrap to a huge index
    // that showFace turns into the last face.
    showFace(code == kKeyUp ? (face_ ? face_ - 1 : 0) : face_ + 1);
    return true;
  }
  if (code != 0) return false;
  if (ch == 8) {
    // Removing the last digit leaves 0, drawn as an empty size, and acceptable() then holds back
    // OK and Return until a digit other than 0 is typed.
    size_ /= 10;
    return true;
  }
  // Digits extend the current size, and one that would take it past 999 is ignored: 123 stays 123
  // when a 4 is typed.
  if (ch < '0' || ch > '9' || size_ * 10 + (ch - '0') > 999) return false;
  size_ = size_ * 10 + (ch - '0');
  return true;
}

bool FontChooserPanel::onClick(int32_t id) {
  if (id >= kBold && id <= kStrikeOut) {
    // The four style ids are consecutive and in the same order as styles_ and kStyleNames, so the
    // offset from kBold serves as the index.
    styles_[id - kBold] = !styles_[id - kBold];
    return true;
  }
  if (id >= kFirstFace && id < kFirstFace + kRows) {
    showFace(firstRow_ + size_t(id - kFirstFace));
    return true;
  }
  return false;
}

bool FontChooserPanel::choose(fdlg::FontRequest& r) {
  start_ = r.start;
  auto at = std::find(faces_.begin(), faces_.end(), r.start.faceName);
  // A face that is not in the list is put at its top, so the request's own font can be shown and
  // returned. The index is taken only after the insertion, from the iterator it returned.
  if (at == faces_.end() && !r.start.faceName.empty()) at = faces_.insert(faces_.begin(), r.start.faceName);
  firstRow_ = 0;
  showFace(at == faces_.end() ? 0 : size_t(at - faces_.begin()));
  // Size and sign are kept apart so that the user types a plain number. Height -20 gives size 20
  // and sign -1, height 20 gives sign 1, and height 0 opens as 16 and is returned as -16.
  size_ = r.start.height ? std::min<int32_t>(std::abs(r.start.height), 999) : 16;
  sign_ = r.start.height > 0 ? 1 : -1;
  // Weight is reduced to bold or not: a start weight of 600 counts as bold and comes back as 700,
  // and 500 comes back as 400.
  styles_[0] = r.start.weight >= 600, styles_[1] = r.start.italic != 0;
  styles_[2] = r.start.underline != 0, styles_[3] = r.start.strikeOut != 0;
  const bool ok = runModal();
  if (ok) {
    r.chosen = start_;
    r.chosen.faceName = faces_[face_];
    r.chosen.height = sign_ * size_;
    r.chosen.weight = styles_[0] ? 700 : 400;
    r.chosen.italic = styles_[1], r.chosen.underline = styles_[2], r.chosen.strikeOut = styles_[3];
  }
  return ok;
}

void FontChooserPanel::terminate() {
  if (preview_) preview_->free();
  preview_ = nullptr;
  ChooserPanel::terminate();
}

// ---- the chooser user

namespace fdlg {
namespace {

// A panel needs a root layer to sit on and someone to answer it; in background mode its modal loop
// would have no user to end it.
bool canShow() { return baseLayer && !modalBackground(); }

// Makes a panel for each request and frees it once the run is over, the result having been copied
// into the request. When nothing can be shown it returns false with error 0, the same as a user's
// cancel, and a message is dropped.
class DrawnChoosers : public ChooserUser {
 public:
  bool chooseColor(ColorRequest& r, uint32_t& error) override {
    error = 0;
    if (!canShow()) return false;
    auto* panel = rt::make<ColorChooserPanel>();
    const bool ok = panel->choose(r);
    panel->free();
    return ok;
  }
  bool chooseFont(FontRequest& r, uint32_t& error) override {
    error = 0;
    if (!canShow()) return false;
    auto* panel = rt::make<FontChooserPanel>();
    const bool ok = panel->choose(r);
    panel->free();
    return ok;
  }
  void message(const std::string& text) override {
    if (canShow()) Dialog::confirmSTR(Dialog::staticClass(), text.c_str());
  }
};

// Installed when the toolkit is linked in: a chooser with no scripted user is drawn.
[[maybe_unused]] const bool kInstalled = [] {
  setDefaultChooserUser(&drawnChoosers());
  return true;
}();

}  // namespace

ChooserUser& drawnChoosers() {
  // Built on first use, so the installer above can call this during static initialisation in
  // whatever order that runs. It is not deleted, which keeps the pointer given to
  // setDefaultChooserUser valid until the program ends.
  static DrawnChoosers* d = new DrawnChoosers;
  return *d;
}

}  // namespace fdlg
