#include "toolkit/dialogs/confirmer.h"

#include <algorithm>
#include <cstring>

#include "model/runtime/class_def.h"
#include "toolkit/base_layer.h"
#include "toolkit/cursor.h"
#include "toolkit/event_q.h"
#include "toolkit/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(Confirmer, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("str:", str), TS_FACTORY("askSTR:", askSTR), TS_OP("assignSTR:", assignSTR),
         TS_OP("format", format), TS_OP("ask", ask), TS_OP("askAt:", askAt), TS_OP("forceAnswerAt:", forceAnswerAt));

namespace {
constexpr int16_t kFieldBorder = 4;
constexpr int32_t kFontSlot = 4;

int32_t index_or(SolidColor* c, int32_t fallback) { return c ? c->colorIndex() : fallback; }
int32_t black() { return index_or(stdBlack, 0); }
int32_t white() { return index_or(stdWhite, 1); }
int32_t yellow() { return index_or(stdYellow, 11); }
}  // namespace

bool Confirmer::Box::contains(PT p) const {
  return pt_x(p) >= pt_x(origin) && pt_x(p) < pt_x(origin) + pt_x(extent) && pt_y(p) >= pt_y(origin) &&
         pt_y(p) < pt_y(origin) + pt_y(extent);
}

Confirmer::Confirmer() {
  font_ = Font::standard(kFontSlot);
  if (!font_) font_ = Font::defaultFont();
  looks3D(0);
  borderWidth(4);
  insideColorIndex(yellow());
  borderColorIndex(black());
}

Confirmer* Confirmer::str(const char* text) {
  Confirmer* c = rt::make<Confirmer>();
  c->assignSTR(text);
  return c;
}

int Confirmer::askSTR(const char* text) {
  Confirmer* c = str(text);
  int answer = c->ask();
  c->free();
  return answer;
}

Confirmer* Confirmer::assignSTR(const char* text) {
  lines_.clear();
  const char* s = text ? text : "";
  for (;;) {
    const char* nl = std::strchr(s, '\n');
    lines_.emplace_back(s, nl ? size_t(nl - s) : std::strlen(s));
    if (!nl) break;
    s = nl + 1;
  }
  extent(defaultExtent());
  format();
  return this;
}

PT Confirmer::textExtent() const {
  int32_t w = 0;
  for (const std::string& l : lines_) w = std::max(w, font_ ? font_->widthOf(l.c_str()) : 0);
  return pt_make(w, (font_ ? font_->height() : 0) * int32_t(lines_.size()));
}

PT Confirmer::fieldOutsideExtent(const char* label) const {
  int32_t w = font_ ? font_->widthOf(label) : 0, h = font_ ? font_->height() : 0;
  return pt_make(w + 10 + 2 * kFieldBorder, h + 10 + 2 * kFieldBorder);
}

PT Confirmer::defaultExtent() const {
  PT t = textExtent(), y = fieldOutsideExtent(defaultYesStr()), n = fieldOutsideExtent(defaultNoStr());
  int32_t fields = pt_x(y) + pt_x(n) + 10;
  return pt_make(std::max<int32_t>(pt_x(t), fields) + 20, pt_y(t) + std::max(pt_y(y), pt_y(n)) + 30);
}

Confirmer* Confirmer::format() {
  int32_t w = width(), h = height();
  textAt_ = pt_make(w / 2, h / 4);
  yesAt_ = pt_make(w / 4, h * 3 / 4);
  noAt_ = pt_make(w * 3 / 4, h * 3 / 4);
  return this;
}

Confirmer::Box Confirmer::fieldBox(PT centre, const char* label) const {
  PT e = fieldOutsideExtent(label);
  return Box{pt_make(left() + pt_x(centre) - pt_x(e) / 2, top() + pt_y(centre) - pt_y(e) / 2), e};
}

void Confirmer::drawField(PT centre, const char* label) {
  Box b = fieldBox(centre, label);
  PT at = pt_make(pt_x(b.origin) - left(), pt_y(b.origin) - top());
  Quad* clip = clipList();
  fillColorIndexAtSizeRuleClipBy(static_cast<int16_t>(yellow()), at, b.extent, 3, clip);
  fillColorIndexAtSizeRuleClipBy(static_cast<int16_t>(black()), pt_addScalar(at, kFieldBorder),
                                 pt_subScalar(b.extent, 2 * kFieldBorder), 3, clip);
  textWriteLengthAtFontForegroundBackgroundRuleClipBy(label, int16_t(std::strlen(label)),
                                                      pt_addScalar(at, kFieldBorder + 5), font_, white(), black(),
                                                      rule(), clip);
}

Layer* Confirmer::paintBackground() {
  BorderLayer::paintBackground();
  PT t = textExtent();
  int32_t lineHeight = font_ ? font_->height() : 0;
  int32_t x = pt_x(textAt_) - pt_x(t) / 2, y = pt_y(textAt_) - pt_y(t) / 2;
  for (const std::string& l : lines_) {
    textWriteLengthAtFontForegroundBackgroundRuleClipBy(l.c_str(), int16_t(l.size()), pt_make(x, y), font_, black(),
                                                        yellow(), rule(), clipList());
    y += lineHeight;
  }
  drawField(yesAt_, defaultYesStr());
  drawField(noAt_, defaultNoStr());
  return this;
}

void Confirmer::open(PT at) {
  Layer* root = baseLayer;
  if (root) {
    // Inside the root's area where it fits.
    PT e = outsideExtent(), r0 = root->origin(), r1 = pt_add(root->origin(), root->extent());
    int32_t x = std::max<int32_t>(pt_x(r0), std::min<int32_t>(pt_x(at), pt_x(r1) - pt_x(e)));
    int32_t y = std::max<int32_t>(pt_y(r0), std::min<int32_t>(pt_y(at), pt_y(r1) - pt_y(e)));
    outsideOrigin(pt_make(x, y));
    root->addFrontLayer(this);
  } else {
    outsideOrigin(at);
  }
  show();
  gp_sync(0);
}

void Confirmer::close() {
  erase();
  if (backLayer()) backLayer()->removeFrontLayer(this);
  gp_sync(0);
}

int Confirmer::readClick() {
  // The root's work between events (remote requests, exit requests) goes on while the question
  // waits; a click is judged where its button came up.
  for (;;) {
    uint32_t type = EventQ::readEvent();
    if (auto* root = BaseLayer::current()) root->betweenEvents();
    if (type == kEvLeftButtonUp || type == kEvRightButtonUp || type == kEvMiddleButtonUp) break;
  }
  PT p = gp_currentEvent.position;
  if (yesBox().contains(p)) return 1;
  if (noBox().contains(p)) return 0;
  return -1;
}

int Confirmer::ask() {
  PT p = EventQ::origin();
  PT e = outsideExtent();
  return forceAnswerAt(pt_make(pt_x(p) - pt_x(e) / 2, pt_y(p) - pt_y(e) / 2));
}

int Confirmer::forceAnswerAt(PT p) {
  Cursor::push(Cursor::plusCursor());
  open(p);
  int answer;
  while ((answer = readClick()) < 0) {
  }
  Cursor::pop();
  close();
  return answer;
}

int Confirmer::askAt(PT p) {
  Cursor::push(Cursor::plusCursor());
  open(p);
  int answer = readClick() == 1 ? 1 : 0;
  close();
  Cursor::pop();
  return answer;
}

void Confirmer::terminate() {
  if (backLayer()) backLayer()->removeFrontLayer(this);
  BorderLayer::terminate();
}
