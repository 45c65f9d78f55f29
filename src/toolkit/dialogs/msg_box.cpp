/*
 * Builds framed boxes of a title strip over a body, fills them with text and lets the mouse drag
 * them. The message kinds run through ofKind, which has create make the default parts, join the
 * root layer and lay the box out, then colours the title, adds the text and lays it out again.
 * Layout is one pass, format(), which measures from the contents outwards and then fits the parts
 * to the result. textLayer_ points at a layer inside the body, so code here that frees the body's
 * layers also resets it, while messageText_ keeps the message independently of any layer.
 */
#include "toolkit/dialogs/msg_box.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/hooks.h"
#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"
#include "runtime/class_def.h"
#include "model/startup/startup_services.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/display/cursor.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/dialogs/text_lines.h"
#include "toolkit/display/display.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/geometry/pt_arith.h"
#include "toolkit/events/timer.h"

// Of the data members only messageText_ is left out of TS_FIELDS. "title:" and "titleSTR:" are two
// names for the same factory.
TS_CLASS(MsgBox, BorderLayer, TS_BORDER_LAYER_DESC "@@@s", rt::Archivable::no,
         TS_FIELDS(titleLayer_, applicationLayer_, textLayer_, partBorderWidth_), TS_FACTORY("new", create),
         TS_FACTORY("title:", newTitleSTR), TS_FACTORY("titleSTR:", newTitleSTR),
         TS_FACTORY("messageSTR:", newMessageSTR), TS_FACTORY("warningMessageSTR:", newWarningMessageSTR),
         TS_FACTORY("errorMessageSTR:", newErrorMessageSTR), TS_FACTORY("helpMessageSTR:", newHelpMessageSTR),
         TS_OP("title", title), TS_OP("titleSTR:", titleSTR), TS_OP("messageSTR:", messageSTR),
         TS_OP("titleLayer", titleLayer), TS_OP("applicationLayer", applicationLayer), TS_OP("textLayer", textLayer),
         TS_OP("add:at:", add), TS_OP("insideColor:", insideColor), TS_OP("showFor:", showFor), TS_OP("format", format),
         TS_OP("setApplicationLayer", setApplicationLayer), TS_OP("setSelf", setSelf),
         TS_OP("resetTitleLayer", resetTitleLayer), TS_OP("resetApplicationLayer", resetApplicationLayer));

namespace {

constexpr size_t kMsgBoxTextBytes = 4096;
// Both halves are 20, so the text starts 20 pixels in from the left and from the top;
// setApplicationLayer repeats that margin on the other two sides.
constexpr PT kTextAt = (20u << 16) | 20u;

Layer* frontAt(Layer* l, uint32_t i) { return l->frontLayerAtIndex(i); }

}  // namespace

void setTextColors(StringLayer* l, SolidColor* text, SolidColor* inside) {
  if (!l) return;
  if (text) l->color(text);
  if (inside) l->insideColor(inside);
}

void vformatText(char* out, size_t size, const char* format, va_list ap) {
  if (!out || size == 0) return;
  // Terminated first, so the return for a missing format leaves an empty text rather than stale
  // bytes.
  out[0] = '\0';
  if (!format) return;
  if (u_text_is_wide(format)) {
    // A wide format is shown as its text: it is not formatted.
    std::string shown = shownText(format);
    std::snprintf(out, size, "%s", shown.c_str());
    return;
  }
  int count = 0, wide = 0;
  va_list look;
  // The scan for wide arguments uses up the list it reads, so it gets a copy; ap must still be at
  // its first argument for the one formatting call that follows.
  va_copy(look, ap);
  u_fmt_has_wide_arg(look, format, &count, &wide);
  va_end(look);
  if (!wide) {
    std::vsnprintf(out, size, format, ap);
    return;
  }
  // A wide text argument: the whole text is formatted wide, then shown through the code page.
  char16_t text[kWideFormatUnits];
  u_wide_sprintf(ap, count, format, text, kWideFormatUnits);
  std::string shown = shownText(reinterpret_cast<const char*>(text));
  std::snprintf(out, size, "%s", shown.c_str());
}

// Either pointer may be null and then prints as nothing: a null title with the text "x" gives ":
// x".
void MsgBox::logText(const char* title, const char* text) {
  // The text is an argument, never the format: a '%' in a message from a file stays a '%'.
  tb_printf("%s: %s\n", title ? title : "", text ? text : "");
}

// ---- factories

MsgBox* MsgBox::create(const rt::Class* cls) {
  // A subclass passes its own class, so the object made is of that class and the caller may cast
  // the result down, as field_message_box does with Dialog. The virtual defaults below then come
  // from the subclass too.
  auto* box = static_cast<MsgBox*>(cls ? cls->create() : rt::make<MsgBox>());
  // The box's own frame is the bordered layer's (one pixel of the foreground colour); the parts
  // inside carry the part border width.
  box->initialize();
  box->titleLayer(box->defaultTitleLayer());
  box->applicationLayer(box->defaultApplicationLayer());
  box->BorderLayer::extent(box->defaultExtent());
  // Without a root layer the box is still built and laid out, but it belongs to no parent.
  if (baseLayer) baseLayer->addFrontLayer(box);
  box->format();
  box->centreOnDesktop();
  // Comes last so that a subclass finds the parts, the layout and the position already in place.
  // ofKind adds its text only after this, so madeNew sees an empty body.
  box->madeNew();
  return box;
}

MsgBox* MsgBox::newTitleSTR(const rt::Class* cls, const char* title) { return create(cls)->titleSTR(title); }

MsgBox* MsgBox::ofKind(const rt::Class* cls, const char* title, SolidColor* titleInside, SolidColor* titleText,
                       TextLayer* text, const char* shown) {
  MsgBox* box = create(cls);
  // A null title keeps the default one; newMessageSTR relies on this.
  if (title) box->titleSTR(title);
  setTextColors(box->titleLayer_, titleText, titleInside);
  box->textLayer_ = text;
  // Copied into the box's own string, so the factories may pass a pointer into a local one.
  box->messageText_ = shown;
  if (stdBlack) text->backgroundColor(stdBlack);
  text->borderWidth(box->partBorderWidth_);
  text->appearsNear(0);
  box->add(text, kTextAt);
  // create laid the box out with an empty body. Now that the text is in, the size changes, and the
  // box must be centred again for its new size.
  box->format();
  return box->centreOnDesktop();
}

namespace {
// The message's lines, white in font slot 0 (text never interpreted, a wide one in the code page).
TextLayer* plainText(const std::string& shown) {
  TextLayer* t = TextLayer::strFont(shown.c_str(), Font::standard(0));
  if (stdWhite) t->color(stdWhite);
  return t;
}
}  // namespace

// Gives the text the same colours, border and flat look as ofKind does, so a message replaced
// through messageSTR looks like the first one.
TextLayer* MsgBox::messageTextLayer(const char* text) {
  TextLayer* t = plainText(shownText(text));
  if (stdBlack) t->backgroundColor(stdBlack);
  t->borderWidth(partBorderWidth_);
  t->appearsNear(0);
  return t;
}

MsgBox* MsgBox::newMessageSTR(const rt::Class* cls, const char* text) {
  const std::string shown = shownText(text);
  return ofKind(cls, nullptr, stdGreen, stdBlack, plainText(shown), shown.c_str());
}

MsgBox* MsgBox::newWarningMessageSTR(const rt::Class* cls, const char* text) {
  const std::string shown = shownText(text);
  return ofKind(cls, "Warning Message", stdYellow, stdBlack, plainText(shown), shown.c_str());
}

MsgBox* MsgBox::newErrorMessageSTR(const rt::Class* cls, const char* text) {
  const std::string shown = shownText(text);
  return ofKind(cls, "Error Message", stdRed, stdWhite, plainText(shown), shown.c_str());
}

MsgBox* MsgBox::newHelpMessageSTR(const rt::Class* cls, const char* text) {
  // A help text is a block of 12 rows of 30 columns into which the text is word-wrapped.
  const std::string shown = shownText(text);
  TextLayer* t = TextLayer::rowsColsFont(12, 30, Font::standard(0));
  t->assignSTR(shown.c_str());
  if (stdWhite) t->color(stdWhite);
  return ofKind(cls, "Help Text", stdBlue, stdYellow, t, shown.c_str());
}

// A variadic function cannot hand its "..." on to another, so each Sprintf factory formats into a
// local buffer and passes the finished text to the plain factory of its kind.
#define TS_MSG_SPRINTF(Name, Kind)                                     \
  MsgBox* MsgBox::Name(const rt::Class* cls, const char* format, ...) { \
    char text[kMsgBoxTextBytes];                                           \
    va_list ap;                                                        \
    va_start(ap, format);                                              \
    vformatText(text, sizeof text, format, ap);       \
    va_end(ap);                                                        \
    return Kind(cls, text);                                            \
  }
TS_MSG_SPRINTF(newMessageSprintf, newMessageSTR)
TS_MSG_SPRINTF(newWarningMessageSprintf, newWarningMessageSTR)
TS_MSG_SPRINTF(newErrorMessageSprintf, newErrorMessageSTR)
#undef TS_MSG_SPRINTF

MsgBox* MsgBox::centreOnDesktop() {
  outsideCenter(desktopCenter());
  return this;
}

// ---- parts

MsgBox* MsgBox::partBorderWidth(int16_t w) {
  // Only the number is stored. Parts already made keep their border; the new width counts for
  // parts made later and for the gap that format() leaves under the title.
  partBorderWidth_ = w;
  return this;
}

MsgBox* MsgBox::titleLayer(StringLayer* l) {
  if (titleLayer_) {
    // The old title is taken out of the front layers before it is freed, so the box never lists a
    // freed layer. The new one is owned by the box from here on, and needs a format() to be
    // placed.
    removeFrontLayer(titleLayer_);
    titleLayer_->free();
  }
  titleLayer_ = l;
  if (l) addFrontLayer(l);
  return this;
}

MsgBox* MsgBox::applicationLayer(Layer* l) {
  if (applicationLayer_) {
    removeFrontLayer(applicationLayer_);
    // The body's own contents go first, the message text among them, which is why textLayer_ is
    // cleared below. messageText_ keeps its value.
    applicationLayer_->freeFrontLayers();
    applicationLayer_->free();
    textLayer_ = nullptr;
  }
  applicationLayer_ = l;
  if (l) addFrontLayer(l);
  return this;
}

MsgBox* MsgBox::add(Layer* l, PT at) {
  // Without a body the layer is not taken over and stays with the caller.
  if (applicationLayer_ && l) applicationLayer_->addFrontLayer(l, at);
  return this;
}

const char* MsgBox::title() const { return titleLayer_ ? titleLayer_->str() : ""; }

MsgBox* MsgBox::titleSTR(const char* text) {
  if (titleLayer_) titleLayer_->assignSTR(shownText(text).c_str());
  return this;
}

MsgBox* MsgBox::messageSTR(const char* text) {
  if (!applicationLayer_) return this;
  // Erased while the old layout still tells which area the box covers. Nothing here lays out or
  // paints the box again: the caller does that with format() and a show or repaint.
  if (visible()) erase();
  applicationLayer_->freeFrontLayers();
  messageText_ = shownText(text);
  textLayer_ = messageTextLayer(text);
  add(textLayer_, kTextAt);
  return this;
}

MsgBox* MsgBox::messageSprintf(const char* format, ...) {
  char text[kMsgBoxTextBytes];
  va_list ap;
  va_start(ap, format);
  vformatText(text, sizeof text, format, ap);
  va_end(ap);
  // A box made without text has no cells to fill: it gets a text layer of its own.
  if (!textLayer_ || textLayer_->rows() * textLayer_->cols() == 0) return messageSTR(text);
  messageText_ = text;
  textLayer_->assignSTR(text);
  if (visible()) textLayer_->repaint();
  return this;
}

MsgBox* MsgBox::insideColor(DispObject* c) {
  BorderLayer::insideColor(c);
  // A body that is not a BorderLayer keeps its own colour, and only the box changes.
  if (auto* body = static_cast<BorderLayer*>(applicationLayer_); body && body->isKindOf(BorderLayer::staticClass()))
    body->insideColor(c);
  return this;
}

MsgBox* MsgBox::insideColorIndex(int32_t index) {
  BorderLayer::insideColorIndex(index);
  if (auto* body = static_cast<BorderLayer*>(applicationLayer_); body && body->isKindOf(BorderLayer::staticClass()))
    body->insideColorIndex(index);
  return this;
}

MsgBox* MsgBox::showFor(float seconds) {
  // The pixels under the box must be saved before the box is painted over them, and are put back
  // only once it is marked hidden. The call does not return until the time has passed.
  saveBackground();
  setVisible(1);
  repaint();
  Timer* t = Timer::create(nullptr);
  t->sleepUntil(seconds);
  setVisible(0);
  restoreBackground();
  t->free();
  return this;
}

// ---- layout

MsgBox* MsgBox::format() {
  // resetTitleLayer stretched the title to the box's width in the last pass. Back at its default
  // size, it no longer holds the box wide when the new text is narrower. The steps after this
  // depend on their order: the body is measured, the box is sized from title and body, then both
  // are fitted into the box.
  if (titleLayer_) titleLayer_->extent(titleLayer_->defaultExtent());
  setApplicationLayer();
  setSelf();
  resetTitleLayer();
  resetApplicationLayer();
  return this;
}

MsgBox* MsgBox::setApplicationLayer() {
  Layer* body = applicationLayer_;
  // An empty body keeps the size it has.
  if (!body || body->frontLayerCount() == 0) return this;
  int16_t minX = 0x7FFF, minY = 0x7FFF, maxX = 0, maxY = 0;
  for (uint32_t i = 0; i < body->frontLayerCount(); ++i) {
    Layer* f = frontAt(body, i);
    PT o = body->asRelative(f->outsideOrigin()), c = body->asRelative(f->outsideCorner());
    minX = std::min(minX, pt_x(o));
    minY = std::min(minY, pt_y(o));
    maxX = std::max(maxX, pt_x(c));
    maxY = std::max(maxY, pt_y(c));
  }
  // Adding the smallest offset to the largest makes the far margin equal the near one: a layer
  // spanning 20 to 120 across gives a width of 140, so 20 pixels stay free on the right as well.
  // Offsets are relative to the body, so its place on the screen does not matter.
  body->extent(pt_make(maxX + minX, maxY + minY));
  return this;
}

MsgBox* MsgBox::setSelf() {
  const int gap = partBorderWidth_ >= 2 ? 2 : 1;
  const int tw = titleLayer_ ? titleLayer_->outsideWidth() : 0, th = titleLayer_ ? titleLayer_->outsideHeight() : 0;
  const int bw = applicationLayer_ ? applicationLayer_->outsideWidth() : 0;
  const int bh = applicationLayer_ ? applicationLayer_->outsideHeight() : 0;
  // The wider part sets the width, and the heights add up with the gap: a title of 100 by 20 over
  // a body of 140 by 60, with a part border of 2, gives 140 by 82. The gap must be computed as in
  // resetApplicationLayer, or the body would not fit the room left for it.
  extent(pt_make(std::max(tw, bw), th + bh + gap));
  return this;
}

MsgBox* MsgBox::resetTitleLayer() {
  if (!titleLayer_) return this;
  // Needs the width setSelf has just given the box; the title's height stays as it was.
  titleLayer_->outsideExtent(pt_make(width(), titleLayer_->outsideHeight()));
  titleLayer_->outsideOrigin(origin());
  return this;
}

MsgBox* MsgBox::resetApplicationLayer() {
  Layer* body = applicationLayer_;
  if (!body) return this;
  const int gap = partBorderWidth_ >= 2 ? 2 : 1;
  const int top = titleLayer_ ? titleLayer_->adjacentBottom() + gap : this->top();
  body->outsideOrigin(pt_make(left(), top));
  // The body takes all the room down to the box's corner, so it also widens when the title is the
  // wider part.
  body->outsideCorner(corner());
  // A single layer is centred in a body that may have grown. Several layers keep the places their
  // caller gave them.
  if (body->frontLayerCount() == 1) frontAt(body, 0)->outsideCenter(body->center());
  return this;
}

Quad* MsgBox::extent(PT e) {
  // An unchanged size is not passed on to BorderLayer.
  if (e != extent()) BorderLayer::extent(e);
  return this;
}

StringLayer* MsgBox::defaultTitleLayer() {
  // The string layer's own colours: each kind of box, and each dialog that wants one, colours it.
  StringLayer* t = StringLayer::strFont(nullptr, defaultTitleSTR(), Font::standard(2));
  t->borderWidth(partBorderWidth_);
  return t;
}

Layer* MsgBox::defaultApplicationLayer() {
  BorderLayer* b = rt::make<BorderLayer>();
  b->initialize();
  b->borderWidth(partBorderWidth_);
  return b;
}

// ---- events

int MsgBox::leftButtonDown() {
  // A press anywhere on the box raises it, but only one on the title strip, its border included,
  // starts a drag. The middle button drags without raising.
  toFront();
  if (titleLayer_ && titleLayer_->outsideContainsPt(gp_currentEvent.position)) moveFromUser();
  return 1;
}

int MsgBox::middleButtonDown() {
  if (outsideContainsPt(gp_currentEvent.position)) moveFromUser();
  return 1;
}

int MsgBox::cursorMove() {
  if (Cursor* arrow = Cursor::builtin(Cursor::kArrow)) arrow->beCursor();
  return 1;
}

Layer* MsgBox::paintBackground() {
  BorderLayer::paintBackground();
  if (!titleLayer_ || !looks3D()) return this;
  const int w = width();
  // The first row below the title, relative to the box. The dark line and the light one under it
  // fill the two-pixel gap that layout leaves for part borders of 2 or more, and read as a groove.
  const int y = pt_y(asRelative(pt_make(0, titleLayer_->adjacentBottom())));
  drawLineFromToColorIndex(pt_make(0, y), pt_make(w - 1, y), stdIndexOr(stdShadow3D, 8));
  drawLineFromToColorIndex(pt_make(0, y + 1), pt_make(w - 1, y + 1), stdIndexOr(stdHilite3D, 15));
  return this;
}

void MsgBox::terminate() {
  // Refuses to end a box that still has its parts: it reports the error and skips the base class's
  // cleanup.
  if (frontLayers()) {
    error("must use |-delete| to free this object");
    return;
  }
  BorderLayer::terminate();
}

void field_message_box(StringEdit* field, const char* message) {
  auto* box = static_cast<Dialog*>(MsgBox::newErrorMessageSTR(Dialog::staticClass(), message));
  if (!box) return;
  box->format();
  // Without a field the box stays at the desktop's centre, where ofKind put it.
  if (field) box->hangOff(field);
  box->show();
  // Drops input queued before the box was shown, so that a key typed for the field does not answer
  // the message.
  EventQ::flush();
  box->forceResponse();
  box->deleteLayer();
}

// On false, *title is left untouched. On true it can still be null, for a box whose title was
// removed.
bool message_box_title(Layer* l, Layer** title) {
  if (!l || !l->is<MsgBox>()) return false;
  *title = static_cast<MsgBox*>(l)->titleLayer();
  return true;
}
