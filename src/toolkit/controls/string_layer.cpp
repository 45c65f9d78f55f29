#include "toolkit/controls/string_layer.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <string>

#include "core/text/read_decimal.h"
#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(StringLayer, BorderLayer, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::yes,
         TS_FIELDS(dispText_, justification_, savedBackground_, selectionList_, selectionMenuRoot_, dropDown_),
         TS_FACTORY("new", create), TS_FACTORY("str:", str), TS_FACTORY("charString:", charString),
         TS_FACTORY("str:font:", strFont), TS_FACTORY("str:font:color:", strFontColor), TS_OP("str", str),
         TS_OP("asStr", asStr), TS_OP("assignSTR:", assignSTR), TS_OP("assign:", assign), TS_OP("length", length),
         TS_OP("charAt:", charAt), TS_OP("charAt:put:", charAtPut), TS_OP("isEqualSTR:", isEqualSTR),
         TS_OP("asInt", asInt), TS_OP("asLong", asLong), TS_OP("asFloat", asFloat), TS_OP("asDouble", asDouble),
         TS_OP("asId", asId), TS_OP("asText", asText), TS_OP("font", font), TS_OP("font:", font),
         TS_OP("color", color), TS_OP("color:", color), TS_OP("colorIndex", colorIndex),
         TS_OP("justification:", justification), TS_OP("format", format), TS_OP("dispText", dispText),
         TS_OP("dispString:", dispString), TS_OP("dispText:", dispTextSet), TS_OP("selectionList:", selectionList),
         TS_OP("selectionMenu", selectionMenu), TS_OP("selectionMade", selectionMade),
         TS_OP("leftButtonAction", leftButtonAction), TS_OP("openAt:", openAt), TS_OP("closeUp", closeUp));
TS_CLASS(StringLayer2, StringLayer, TS_BORDER_LAYER_DESC "@c@@@@s", rt::Archivable::yes, TS_FIELDS(maxValueSize_),
         TS_FACTORY("new", create), TS_FACTORY("maxValueSize:", createMaxValueSize), TS_FACTORY("str:", str),
         TS_OP("maxValueSize", maxValueSize), TS_OP("maxValueSize:", maxValueSize));

namespace {

const char16_t* wide_body(const char* text) {
  return u_text_is_wide(text) ? reinterpret_cast<const char16_t*>(text) + 1 : nullptr;
}

// The layer's inside colour as a solid colour (a new one the caller frees).
SolidColor* inside_color_of(BorderLayer* l) {
  rt::Object* c = l->insideColor();
  if (c && c->is<SolidColor>()) return static_cast<SolidColor*>(c->copy());
  return SolidColor::withColorIndex(uint16_t(l->insideColorIndex()));
}

}  // namespace

// ---- factories

StringLayer* StringLayer::create(const rt::Class* cls) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* l = o && o->is<StringLayer>() ? static_cast<StringLayer*>(o) : nullptr;
  if (!l) return nullptr;
  l->initialize();
  l->extent(l->defaultExtent());
  return l;
}

StringLayer* StringLayer::str(const rt::Class* cls, const char* text) {
  StringLayer* l = create(cls);
  if (!l) return nullptr;
  l->initialText(text);
  l->extent(l->defaultExtent());
  return l;
}

StringLayer* StringLayer::charString(const rt::Class* cls, rt::CharString* s) {
  return str(cls, s ? s->str() : "");
}

StringLayer* StringLayer::strFont(const rt::Class* cls, const char* text, Font* f) {
  StringLayer* l = str(cls, text);
  if (l && f && f != l->font()) {
    l->font(f);
    l->extent(l->defaultExtent());
  }
  return l;
}

StringLayer* StringLayer::strFontColor(const rt::Class* cls, const char* text, Font* f, SolidColor* c) {
  StringLayer* l = strFont(cls, text, f);
  if (l) l->color(c);
  return l;
}

void StringLayer::formatInto(char (&buffer)[kFormatBuffer], const char* fmt, va_list ap) {
  if (fmt) std::vsnprintf(buffer, sizeof buffer, fmt, ap);
  else buffer[0] = 0;
}

StringLayer* StringLayer::sprintfNew(const rt::Class* cls, const char* fmt, ...) {
  char text[kFormatBuffer];
  va_list ap;
  va_start(ap, fmt);
  formatInto(text, fmt, ap);
  va_end(ap);
  return str(cls, text);
}

StringLayer* StringLayer::initialize() {
  BorderLayer::initialize();
  borderWidth(0);
  justification_ = 'C';
  DispText* t = DispText::create();
  if (stdText) t->color(stdText);
  dispString(t);
  return this;
}

DispText* StringLayer::text() const {
  if (!dispText_) const_cast<StringLayer*>(this)->error("nil != myDispString ");
  return dispText_;
}

// ---- text and values

const char* StringLayer::str() const { return text() ? text()->str() : ""; }

StringLayer* StringLayer::assignSTR(const char* t) {
  if (text()) text()->assignSTR(t);
  return this;
}

StringLayer* StringLayer::assign(rt::CharString* s) { return assignSTR(s ? s->str() : ""); }

StringLayer* StringLayer::sprintf(const char* fmt, ...) {
  char buffer[kFormatBuffer];
  va_list ap;
  va_start(ap, fmt);
  formatInto(buffer, fmt, ap);
  va_end(ap);
  return assignSTR(buffer);
}

uint32_t StringLayer::length() const { return dispText_ ? dispText_->length() : 0; }

int32_t StringLayer::charAt(uint32_t index) const {
  return dispText_ && index < dispText_->length() ? dispText_->charAt(index) : 0;
}

int32_t StringLayer::charAtPut(uint32_t index, int32_t c) {
  DispText* t = text();
  if (!t || index >= t->length()) return 0;
  const int32_t old = t->charAt(index);
  t->charAtPut(index, c);
  return old;
}

int StringLayer::isEqualSTR(const char* s) const { return s && text() && text()->compareSTR(s) == 0 ? 1 : 0; }

StringLayer* StringLayer::printOn(FILE* file) {
  if (file && text()) std::fputs(text()->str(), file);
  return this;
}

int32_t StringLayer::asLong() const { return u_text_as_long(str()); }
int32_t StringLayer::asInt() const { return u_text_as_int(str()); }
double StringLayer::asDouble() const { return u_text_as_double(str()); }

float StringLayer::asFloat() const { return float(asDouble()); }

char* StringLayer::asSTRMaxSize(char* buffer, int32_t n) const {
  if (!buffer || n <= 0) return buffer;
  std::snprintf(buffer, size_t(n), "%s", str());
  return buffer;
}

rt::CharString* StringLayer::asId() const { return rt::CharString::str(rt::CharString::staticClass(), str()); }

rt::CharString* StringLayer::asText() const {
  std::string t = str();
  if (const char16_t* w = wide_body(str())) {
    char ansi[256];
    u_wide_to_ansi(w, ansi, int(sizeof ansi));
    t = ansi;
  }
  Font* f = font();
  const int m = f ? f->widthOfM() : 0;
  const int cells = m > 0 ? width() / m : 0;
  const int padding = cells - int(t.size());
  if (padding > 0) t = std::string(size_t(padding / 2), ' ') + t + std::string(size_t(padding - padding / 2), ' ');
  return rt::CharString::str(rt::CharString::staticClass(), t.c_str());
}

// ---- looks and geometry

Font* StringLayer::font() const { return text() ? text()->font() : nullptr; }

StringLayer* StringLayer::font(Font* f) {
  if (!text()) return this;
  text()->font(f);
  extent(defaultExtent());
  return this;
}

SolidColor* StringLayer::color() const { return text() ? text()->color() : nullptr; }
int32_t StringLayer::colorIndex() const { return text() ? text()->colorIndex() : 0; }

StringLayer* StringLayer::color(SolidColor* c) {
  if (dispText_) dispText_->color(c);
  return this;
}

StringLayer* StringLayer::insideColor(SolidColor* c) {
  if (!c) return this;
  BorderLayer::insideColor(c);
  if (dispText_) dispText_->backgroundColor(c);
  return this;
}

StringLayer* StringLayer::justification(char j) {
  if (j == justification_) return this;
  justification_ = j;
  format();
  if (visible()) repaint();
  changed(rt::sel<"justification:">);
  return this;
}

PT StringLayer::defaultExtent() const { return text() ? text()->defaultExtent() : PT(0); }

Quad* StringLayer::extent(PT e) {
  if (e == extent()) return this;
  BorderLayer::extent(e);
  format();
  return this;
}

StringLayer* StringLayer::format() {
  DispText* t = text();
  if (!t) return this;
  const PT box = t->extent();
  switch (justification_) {
    case 'C':
    case 'c':
      t->origin(pt_make(width() / 2 - pt_x(box) / 2, height() / 2 - pt_y(box) / 2));
      break;
    case 'L':
    case 'l':
      t->origin(PT(0));
      break;
    default:
      // Stretched from where the last placement put it to the inside bottom-right.
      t->extent(pt_make(width() - pt_x(t->origin()), height() - pt_y(t->origin())));
      break;
  }
  return this;
}

StringLayer* StringLayer::highlight() {
  BorderLayer::highlight();
  if (text()) text()->highlight();
  return this;
}

StringLayer* StringLayer::unHighlight() {
  if (text()) text()->unHighlight();
  BorderLayer::unHighlight();
  return this;
}

DispText* StringLayer::dispText() const { return text(); }

StringLayer* StringLayer::dispString(DispText* t) {
  if (dispText_ == t) return this;
  if (dispText_) {
    dispText_->removeDependent(this);
    dispText_->free();
  }
  dispText_ = t;
  if (t) {
    t->addDependent(this);
    t->backgroundColor(rt::Owned<SolidColor>(inside_color_of(this)).get());
  }
  return this;
}

StringLayer* StringLayer::dispTextSet(DispText* t) {
  dispString(t);
  extent(defaultExtent());
  changed(rt::sel<"dispText:">);
  return this;
}

// ---- drawing

Layer* StringLayer::displayLayer() {
  if (dispText_) DispMedium::display(dispText_);
  return this;
}

StringLayer* StringLayer::displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                            PT) {
  if (dispText_ && on) dispText_->displayAtSizeRuleClipByOn(at, size, rule, clip, on);
  return this;
}

// ---- choices

StringLayer* StringLayer::selectionList(rt::OrdCltn* list) {
  if (dropDown_) dropDown_->free();
  dropDown_ = nullptr;
  if (selectionMenuRoot_) selectionMenuRoot_->free();
  selectionMenuRoot_ = nullptr;
  if (selectionList_ && selectionList_ != list) selectionList_->emptyYourself()->free();
  selectionList_ = list;
  return this;
}

Menu* StringLayer::selectionMenu() {
  if (!selectionList_ || selectionList_->isEmpty()) return nullptr;
  Menu* first = nullptr;
  for (uint32_t i = 0; i < selectionList_->size(); ++i) {
    rt::Object* e = selectionList_->at(int(i));
    rt::Value v = e ? e->perform(rt::sel<"str">) : rt::Value();
    const char* s = v.str() ? v.str() : "";
    Menu* m = Menu::strSelectorReceiver(Menu::staticClass(), s, rt::sel<"selectionMade">, this);
    if (isEqualSTR(s)) m->highlighted(1);
    if (first) first->append(m);
    else first = m;
  }
  return first;
}

StringLayer* StringLayer::selectionMade() {
  MenuItem* item = dropDown_ ? dropDown_->returnSelectedItem() : nullptr;
  if (!item || !item->menu()) return this;
  const char* chosen = item->menu()->str();
  if (!isEqualSTR(chosen)) assignSTR(chosen);
  return this;
}

int StringLayer::leftButtonAction() {
  if (!selectionList_) return BorderLayer::leftButtonDown();
  if (selectionList_->size() < 2) return 0;
  selectionMenuRoot_ = selectionMenu();
  dropDown_ = static_cast<DropDownMenu*>(
      PersisMenu::createInterfaceForButton(DropDownMenu::staticClass(), selectionMenuRoot_, 1));
  dropDown_->hangOff(this);
  dropDown_->openAtObject(dropDown_->outsideOrigin(), this);
  dropDown_->free();
  dropDown_ = nullptr;
  selectionMenuRoot_->free();
  selectionMenuRoot_ = nullptr;
  return 1;
}

// ---- pop-up

StringLayer* StringLayer::openAt(PT p) {
  layer_pop_up_at(this, p);
  return this;
}

StringLayer* StringLayer::closeUp() {
  layer_close_up(this);
  return this;
}

// ---- notices and life cycle

void StringLayer::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  if (!sender || sender != dispText_) return;
  if (aspect == rt::sel<"backgroundColor:"> || aspect == rt::sel<"color:">) {
    if (visible()) repaint();
    changed(aspect);
  } else if (aspect == rt::sel<"assignSTR:"> || aspect == rt::sel<"font:"> || aspect == rt::sel<"assign:">) {
    format();
    if (visible()) repaint();
    changed(aspect);
  }
}

rt::Object* StringLayer::awakeFrom(rt::AsciiFiler* filer) {
  BorderLayer::awakeFrom(filer);
  if (dispText_) dispText_->addDependent(this);
  return this;
}

void StringLayer::terminate() {
  if (dispText_) {
    dispText_->removeDependent(this);
    dispText_->free();
  }
  dispText_ = nullptr;
  selectionList(nullptr);
  BorderLayer::terminate();
}

// ---- StringLayer2

StringLayer2* StringLayer2::create(const rt::Class* cls) {
  auto* l = static_cast<StringLayer2*>(StringLayer::create(cls ? cls : staticClass()));
  if (l) l->maxValueSize_ = 80;
  return l;
}

StringLayer2* StringLayer2::createMaxValueSize(const rt::Class* cls, int32_t n) {
  StringLayer2* l = create(cls);
  return l ? l->maxValueSize(n) : nullptr;
}

StringLayer2* StringLayer2::str(const rt::Class* cls, const char* text) {
  StringLayer2* l = createMaxValueSize(cls, int32_t(std::strlen(text ? text : "")));
  if (l) l->assignSTR(text);
  return l;
}

StringLayer2* StringLayer2::maxValueSize(int32_t n) {
  maxValueSize_ = int16_t(n);
  extent(defaultExtent());
  return this;
}

PT StringLayer2::defaultExtent() const {
  Font* f = textOrNil() ? font() : nullptr;
  if (!f) return 0;
  return pt_make(f->widthOfM() * maxValueSize_, f->height());
}
