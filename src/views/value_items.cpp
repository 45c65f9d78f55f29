/*
 * Builds the items that show one cell value as text, with an optional label beside or above it.
 * The shared class creates a value layer from the virtual valueSTR, places it with doLayout, and
 * refreshes its text when the configuration reports an aspect that redrawsOn accepts. Subclasses
 * supply the text, the further aspects, the menu and the reaction to a press. Input goes to the
 * configuration or the cell, not to the layer, and the display follows from the update that comes
 * back. Where a change can alter the text's length, refresh and doLayout run together inside
 * whileErased.
 */
#include "views/value_items.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"
#include "model/cells/cell_text.h"
#include "model/startup/abort_check.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/dep_object.h"
#include "runtime/owners.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/font.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_event.h"
#include "views/item_configs.h"

TS_CLASS(ValueItemVw, ItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("asText:", asTextNew),
         TS_OP("layoutMenuCltn", layoutMenuCltn), TS_OP("selectLayout:", selectLayout), TS_OP("doLayout", doLayout));
TS_CLASS(StrVw, ValueItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("stringFromUser", stringFromUser), TS_OP("strWidthFromUser", strWidthFromUser));
TS_CLASS(SelVw, ValueItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("rebuildChoices", rebuildChoices));
TS_CLASS(SelActVw, SelVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf));
TS_CLASS(BoolVw, ValueItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("formatMenuCltn", formatMenuCltn), TS_OP("selectFmtType:", selectFmtType));
TS_CLASS(PassFailVw, BoolVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(AnnotVw, ValueItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("annotFromUser", annotFromUser));

namespace {

// Takes over the string: its text is copied and the object freed, so the caller must not use it
// again. Null gives an empty text.
std::string text_of(rt::CharString* s) {
  std::string t = s ? s->str() : "";
  if (s) s->free();
  return t;
}

// A report gives a wide value in the code page, as the layers' centred text does.
std::string reported(rt::CharString* s) {
  // The owner frees the string on both return paths, after the result has been copied from it.
  const rt::Owned<rt::CharString> owned(s);
  const char* text = s ? s->str() : "";
  if (!u_text_is_wide(text)) return text;
  // The length leaves out the two-byte mark at the front, so the copy starts behind it.
  std::u16string units(u_text_length(text), 0);
  std::memcpy(units.data(), text + 2, 2 * units.size());
  char narrow[256];
  u_wide_to_ansi(units.c_str(), narrow, int(sizeof narrow));
  return narrow;
}

// The reply may be a plain C string or a CharString. A missing object, an unknown operation or any
// other reply gives an empty text.
std::string ask_string(rt::Object* o, rt::Sel op) {
  if (!o || !o->respondsTo(op)) return "";
  rt::Value v = o->perform(op);
  if (v.str()) return v.str();
  if (auto* t = v.as<rt::CharString>()) return t->str();
  return "";
}

}  // namespace

// ---- the shared part

ValueItemVw* ValueItemVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  // A class that is not a ValueItemVw is replaced by this one, which keeps the cast below valid.
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<ValueItemVw*>(ItemVw::createViewOf(cls, config, masterView));
  // The layer is made after the base has built the item, since valueSTR reads the configuration.
  // It must be stored before doLayout, which does nothing without it.
  v->valueLayer_ = v->defaultValueLayer();
  v->valueLayer_->attachTo(v);
  v->doLayout();
  return v;
}

StringLayer* ValueItemVw::defaultValueLayer() {
  StringLayer* l = StringLayer::strFont(StringLayer::staticClass(), valueSTR().c_str(), font_);
  l->borderWidth(0);
  if (config_ && config_->readOnly() && stdBlack) l->insideColor(stdBlack);
  return l;
}

std::vector<ItemVw::LayoutEntry> ValueItemVw::layouts() {
  return {{" Name Value  ", kNameValue}, {" Name / Value", kNameOverValue}, {" Value       ", kValue}};
}

int32_t ValueItemVw::arrangement() { return config_ ? config_->layout() : kValue; }

// Sizes the layers to their texts, makes or frees the label as the arrangement asks, places both,
// and fits the item around them. It can run again after any change of text, font or layout.
ItemVw* ValueItemVw::doLayout() {
  if (!valueLayer_) return this;
  const int16_t margin = charGridMode_ ? 0 : 6;
  auto size = [margin](StringLayer* l) {
    const PT e = l->defaultExtent();
    l->extent(pt_make(pt_x(e) + margin, pt_y(e)));
  };
  size(valueLayer_);
  const int32_t code = arrangement();
  // This bit says that the arrangement has a label. The label layer exists only while the bit is
  // set, so switching layouts creates or frees it here.
  if (code & 0x10) {
    if (!labelLayer_ && (labelLayer_ = defaultLabelLayer())) labelLayer_->attachTo(this);
    if (labelLayer_) size(labelLayer_);
  } else if (labelLayer_) {
    labelLayer_->removeFromBackLayer();
    labelLayer_->free();
    labelLayer_ = nullptr;
  }
  if (labelLayer_ && code == kNameValue) {
    labelLayer_->origin(origin());
    // The extra 1 puts the value's border beside the label's instead of on top of it.
    valueLayer_->outsideOrigin(pt_make(labelLayer_->outsideRight() + 1, labelLayer_->outsideTop()));
  } else if (labelLayer_ && code == kNameOverValue) {
    labelLayer_->origin(origin());
    // Both boxes take the larger width so that their edges line up: a label of 40 and a value of
    // 60 both become 60 wide. Heights stay as measured.
    const int16_t wide = std::max(labelLayer_->width(), valueLayer_->width());
    labelLayer_->extent(pt_make(wide, labelLayer_->height()));
    valueLayer_->extent(pt_make(wide, valueLayer_->height()));
    valueLayer_->outsideOrigin(pt_make(labelLayer_->outsideLeft(), labelLayer_->outsideBottom() + 1));
  } else {
    valueLayer_->origin(origin());
  }
  // Right and bottom are the last positions covered, hence the 1: from left 10 to outside right 59
  // the width is 50. The qualified call goes straight to BorderLayer's extent, past any override.
  BorderLayer::extent(pt_make(valueLayer_->outsideRight() - left() + 1, valueLayer_->outsideBottom() - top() + 1));
  return this;
}

// Replaces the text without measuring it. That is enough while the length stays the same;
// otherwise doLayout must follow.
ValueItemVw* ValueItemVw::refresh() {
  if (valueLayer_) valueLayer_->assignSTR(valueSTR().c_str());
  return this;
}

// Formats 1 and 2 give quoted fields, each followed by a comma or a tab, the last one too: label
// Gain and value 5 in format 1 give "Gain","5", on one line. With the name above the value, a
// newline stands between the fields. Other formats join the layers' own texts without quotes.
std::string ValueItemVw::asText(int format) {
  const int32_t code = arrangement();
  const bool plain = format == 1 || format == 2;
  auto text = [plain](StringLayer* l) { return l ? text_of(plain ? l->asId() : l->asText()) : std::string(); };
  // In the quoted formats the value alone goes through the conversion from wide text.
  const std::string value = plain && valueLayer_ ? reported(valueLayer_->asId()) : text(valueLayer_);
  const std::string label = code & 0x10 ? text(labelLayer_) : std::string();
  const char sep = format == 1 ? ',' : '\t';
  auto quoted = [sep](const std::string& s) { return "\"" + s + "\"" + sep; };
  if (plain) {
    if (code == kNameValue) return quoted(label) + quoted(value);
    if (code == kNameOverValue) return quoted(label) + "\n" + quoted(value);
    return quoted(value);
  }
  if (code == kNameValue) return label + value;
  if (code == kNameOverValue) return label + "\n" + value;
  return value;
}

rt::CharString* ValueItemVw::asTextNew(int32_t format) { return rt::make<rt::CharString>(asText(format).c_str()); }

// Highlights the value while the pointer is over the item during a press, and answers whether the
// press ended inside. The highlight is taken off afterwards in either case.
bool ValueItemVw::pressedInside() {
  const bool inside = followPress([this](bool over) {
    if (!valueLayer_) return;
    if (over)
      valueLayer_->highlight();
    else
      valueLayer_->unHighlight();
  });
  if (valueLayer_) valueLayer_->unHighlight();
  return inside;
}

// The aspects for which new text is enough. Subclasses add their own to this list, and
// updateBecause consults it through the virtual call.
bool ValueItemVw::redrawsOn(rt::Sel aspect) {
  return aspect == rt::Sel(rt::sel<"changed">) || aspect == rt::Sel(rt::sel<"activate">) ||
         aspect == rt::Sel(rt::sel<"deactivate">);
}

void ValueItemVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ItemVw::updateBecause(sender, aspect);
  if (sender && sender == config_ && redrawsOn(aspect)) refresh();
}

// The entries particular to a kind of item go between the name and layout entries. On a character
// grid the font and border entries are left out.
Menu1* ValueItemVw::standardMenu(const std::vector<Menu*>& kindEntries) {
  auto* m = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), defaultItemTypeSTR()));
  m->append(entry("Move", rt::sel<"moveFromUser">));
  m->append(nameMenu());
  for (Menu* e : kindEntries) m->append(e);
  m->append(layoutMenu());
  if (!charGridMode_) {
    m->append(fontMenu());
    m->append(entry("Border ...", rt::sel<"borderWidthFromUser">));
  }
  m->append(entry("Delete ...", rt::sel<"askDelete">));
  return m;
}

void ValueItemVw::terminate() {
  valueLayer_ = nullptr;  // a front layer, freed with them
  ItemVw::terminate();
}

// ---- text item

namespace {
// A wide value is padded in wide characters, its mark one of the n; the result holds the mark,
// the n - 1 characters and a zero unit, so its c_str() is the whole wide text.
std::string wide_padded(const char* value, size_t n) {
  // The mark counts as one of the n units. With n = 5, a text of two characters makes 3 units and
  // gets 2 blanks; the closing zero brings the result to 6 units, or 12 bytes.
  const size_t units = 1 + u_text_length(value);  // with the mark
  std::u16string w(units, 0);
  std::memcpy(w.data(), value, 2 * units);
  // A text that does not fit becomes asterisks, not a cut value: with n = 3 the mark is followed
  // by two of them. For n = 0 the mark alone remains.
  if (units > n) {
    w.resize(1);
    w.append(n > 0 ? n - 1 : 0, u'*');
  } else {
    w.append(n - units, u' ');
  }
  w.push_back(0);
  return std::string(reinterpret_cast<const char*>(w.data()), 2 * w.size());
}
}  // namespace

// The result always fills the width, so a new value needs no new layout. With width 4, "ab"
// becomes "ab" and two blanks, "abcde" becomes "****", and an inactive or invalid cell gives four
// blanks. The width itself is held to 0 to 89.
std::string StrVw::valueSTR() {
  auto* cfg = config_ && config_->isKindOf(StrVwCfg::staticClass()) ? static_cast<StrVwCfg*>(config_) : nullptr;
  const size_t n = size_t(std::clamp(cfg ? cfg->strWidth() : 0, 0, 89));
  if (!cfg || !cfg->active() || !cfg->strValid()) return std::string(n, ' ');
  const char* value = cfg->string();
  if (u_text_is_wide(value)) return wide_padded(value, n);
  std::string v = value;
  if (v.size() > n) return std::string(n, '*');
  return v + std::string(n - v.size(), ' ');
}

bool StrVw::redrawsOn(rt::Sel aspect) {
  return ValueItemVw::redrawsOn(aspect) || aspect == rt::Sel(rt::sel<"string:">);
}

void StrVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ValueItemVw::updateBecause(sender, aspect);
  // Unlike a new value, a new width changes the length of the text, so the item has to be measured
  // again.
  if (sender && sender == config_ && aspect == rt::Sel(rt::sel<"strWidth:">)) whileErased([this] {
      refresh();
      doLayout();
    });
}

Menu1* StrVw::menu() { return standardMenu({entry("Width ...", rt::sel<"strWidthFromUser">)}); }

StrVw* StrVw::stringFromUser() {
  auto* cfg = static_cast<StrVwCfg*>(config_);
  if (!cfg) return this;
  const std::string typed = textFromUser(" Enter text ", cfg->strWidth(), cfg->strValid() ? cfg->string() : "");
  cfg->string(typed.c_str());
  return this;
}

StrVw* StrVw::strWidthFromUser() {
  auto* cfg = static_cast<StrVwCfg*>(config_);
  if (!cfg) return this;
  // The upper limit is the smaller of the cell's maxLen and 80: a maxLen of 20 allows 0 to 20, a
  // maxLen of 200 allows 0 to 80.
  NumField* field = NumField::descrSTRNumberMinMax("text width", cfg->strWidth(), 0, std::min(cfg->maxLen(), 80));
  placeBelow(field);
  EventQ::flush();
  field->edit();
  // Escape keeps the old width. The field is read before it is freed.
  if (!field->wasEscaped()) cfg->strWidth(int32_t(field->asDouble()));
  field->free();
  return this;
}

int StrVw::leftButtonDown() {
  if (!config_ || config_->readOnly()) return 1;
  if (pressedInside()) stringFromUser();
  return 1;
}

// ---- selection items

std::string SelVw::valueSTR() {
  // Without a valid selection the text is empty and not padded; SelActVw relies on getting nothing
  // but blanks, or nothing at all, to show its label instead.
  if (!config_ || !config_->active() || !client_ || !ask_int(client_, rt::sel<"dataValid">)) return "";
  return paddedToMaxLen(ask_string(client_, rt::sel<"selectionSTR">));
}

// Fills a text up to the cell's maxLen: "Off" with a maxLen of 6 gets three blanks. Longer texts
// are not cut, and a negative maxLen counts as 0.
std::string SelVw::paddedToMaxLen(std::string text) {
  const size_t width = size_t(std::max(0, ask_int(client_, rt::sel<"maxLen">)));
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

bool SelVw::redrawsOn(rt::Sel aspect) {
  return ValueItemVw::redrawsOn(aspect) || aspect == rt::Sel(rt::sel<"nextSelection">);
}

Menu1* SelVw::menu() { return standardMenu({}); }

void SelVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ValueItemVw::updateBecause(sender, aspect);
  if (!sender || sender != config_) return;
  if (redrawsOn(aspect)) setColors();
  if (aspect == rt::Sel(rt::sel<"clear">)) {
    // The layer lets go of its list before the texts are freed, because the list still points to
    // them.
    if (valueLayer_) valueLayer_->selectionList(nullptr);
    choices_.held.clear();
  } else if (aspect == rt::Sel(rt::sel<"activate">) || aspect == rt::Sel(rt::sel<"selectionList">)) {
    rebuildChoices();
  }
}

// A read-only item is black inside; an editable one takes the plain or the 3D background. Each
// colour is tested first, and a null one leaves the layer as it is.
SelVw* SelVw::setColors() {
  if (!valueLayer_ || !config_) return this;
  if (config_->readOnly()) {
    if (stdBlack) valueLayer_->insideColor(stdBlack);
    if (labelLayer_) {
      if (stdText) labelLayer_->color(stdText);
      if (stdBlack) labelLayer_->insideColor(stdBlack);
    }
    return this;
  }
  SolidColor* inside = looks3D() == 1 ? stdBackground3D : stdBackground;
  if (inside) {
    valueLayer_->insideColor(inside);
    if (labelLayer_) labelLayer_->insideColor(inside);
  }
  if (labelLayer_ && stdText) labelLayer_->color(stdText);
  return this;
}

StringLayer* SelVw::defaultValueLayer() {
  StringLayer* l = ValueItemVw::defaultValueLayer();
  // Stored here already, ahead of createViewOf, because rebuildChoices returns at once when there
  // is no value layer.
  valueLayer_ = l;
  rebuildChoices();
  return l;
}

// Gives the value layer a fresh list of labels, or none when the cell has no drop-down menu. The
// list belongs to the layer, while the label texts belong to choices_.
SelVw* SelVw::rebuildChoices() {
  if (!valueLayer_) return this;
  std::vector<rt::Owned<rt::CharString>> made;
  rt::OrdCltn* list = nullptr;
  if (client_ && ask_int(client_, rt::sel<"dropDownMenu">) && config_ && config_->is<SelVwCfg>()) {
    list = static_cast<SelVwCfg*>(config_)->selectionList();
    // Each label padded as the value is, so that the current one is found among them.
    for (uint32_t i = 0; i < list->size(); ++i) {
      auto* label = static_cast<rt::CharString*>(list->at(int(i)));
      label->assignText(paddedToMaxLen(label->str() ? label->str() : ""));
      made.emplace_back(label);
    }
  }
  valueLayer_->selectionList(list);  // frees the list it held, not the old texts
  // The old texts are freed by this assignment, so it must come after the layer has dropped the
  // list that refers to them.
  choices_.held = std::move(made);
  return this;
}

// Without a drop-down menu, a completed press moves the cell to its next selection. With one, the
// layer runs the choice and its resulting text is sent to the cell.
int SelVw::leftButtonDown() {
  if (!config_ || config_->readOnly() || !client_) return 1;
  if (!pressStartedInside()) return 1;
  if (!ask_int(client_, rt::sel<"dropDownMenu">)) {
    if (pressedInside()) client_->perform(rt::sel<"nextSelection">);
    return 1;
  }
  if (!valueLayer_) return 1;
  {
    // The hold lasts for the layer's action only; the block ends it before the cell hears of the
    // choice.
    rt::ReleaseHold hold;
    valueLayer_->leftButtonAction();
  }
  // The cell takes the label picked; an unchanged text changes nothing.
  const std::string picked = valueLayer_->str() ? valueLayer_->str() : "";
  // The label goes out as a copy, because an update set off by this call can refresh the layer and
  // replace its text.
  client_->perform(rt::sel<"selectionSTR:">, picked.c_str());
  return 1;
}

void SelVw::terminate() {
  // The value layer, a front layer, has gone with its list before the item ends.
  choices_.held.clear();
  ValueItemVw::terminate();
}

std::string SelActVw::valueSTR() {
  std::string v = SelVw::valueSTR();
  // An empty text and one of blanks alone both count as no selection, and the item then shows its
  // label like a button.
  if (v.find_first_not_of(' ') == std::string::npos) return config_ ? config_->labelSTR() : "";
  return v;
}

SelActVw* SelActVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<SelActVw*>(ValueItemVw::createViewOf(cls, config, masterView));
  v->appearsNear(1);
  return v;
}

int SelActVw::leftButtonDown() {
  if (!config_ || config_->readOnly() || !client_) return 1;
  if (!pressStartedInside()) return 1;
  // A press that trackPress does not confirm ends here, before the cell is asked to act.
  if (!trackPress()) return 1;
  appearsNear(1);
  drawShadow();
  userAbortFlag = 0;  // a command of its own, as a button's press starts
  client_->perform(rt::sel<"actuate">);
  return 1;
}

// Built apart from standardMenu: this item has no name or layout entries, and offers "Identify
// ..." instead.
Menu1* SelActVw::menu() {
  auto* m = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), defaultItemTypeSTR()));
  m->append(entry("Move", rt::sel<"moveFromUser">));
  m->append(entry("Identify ...", rt::sel<"showIdentity">));
  if (!charGridMode_) {
    m->append(fontMenu());
    m->append(entry("Border ...", rt::sel<"borderWidthFromUser">));
  }
  m->append(entry("Delete ...", rt::sel<"askDelete">));
  return m;
}

// ---- boolean and pass/fail items

std::vector<BoolVw::Format> BoolVw::formats() {
  // All the state texts are five characters long, so switching state or format only needs a
  // refresh. A new pair must keep to that width.
  return {{" On/Off    ", " On  ", " Off "}, {" Yes/No    ", " Yes ", " No  "}, {" True/False", "True ", "False"}};
}

std::vector<BoolVw::Format> PassFailVw::formats() {
  // These texts share a width as well, six characters, for the same reason.
  return {{" Pass/Fail    ", " Pass ", " Fail "}, {" Accept/Reject", "Accept", "Reject"}};
}

std::string BoolVw::valueSTR() {
  const std::vector<Format> table = formats();
  auto* cfg = config_ && config_->isKindOf(BoolVwCfg::staticClass()) ? static_cast<BoolVwCfg*>(config_) : nullptr;
  // No state is shown as blanks of the first format's width, which keeps the item's size.
  if (!cfg || !cfg->active() || !cfg->stateValid()) return std::string(std::string(table[0].on).size(), ' ');
  // The type is held to the rows of the table in use: type 2 is "True/False" for a boolean, but
  // with the two pass/fail rows it becomes 1, "Accept/Reject".
  const Format& f = table[size_t(std::clamp<int32_t>(cfg->fmtType(), 0, int32_t(table.size()) - 1))];
  return cfg->state() ? f.on : f.off;
}

bool BoolVw::redrawsOn(rt::Sel aspect) {
  return ValueItemVw::redrawsOn(aspect) || aspect == rt::Sel(rt::sel<"fmtType:">) ||
         aspect == rt::Sel(rt::sel<"state:">);
}

rt::OrdCltn* BoolVw::formatMenuCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  formatEntries_.clear();
  const int32_t current = config_ ? static_cast<BoolVwCfg*>(config_)->fmtType() : 0;
  const std::vector<Format> table = formats();
  for (size_t i = 0; i < table.size(); ++i) {
    std::string text = table[i].entry;
    // The first character of each entry is a blank kept for the mark.
    text[0] = int32_t(i) == current ? '*' : ' ';
    Menu1* e = entry(text.c_str(), rt::sel<"selectFmtType:">);
    // Entries are kept in table order, since selectFmtType passes the position of the chosen one
    // as the format type.
    formatEntries_.push_back(e);
    list->add(e);
  }
  return list;
}

BoolVw* BoolVw::selectFmtType(rt::Object* chosen) {
  Menu* node = Menu::ofChoice(chosen);
  for (size_t i = 0; node && config_ && i < formatEntries_.size(); ++i)
    if (formatEntries_[i] == node) static_cast<BoolVwCfg*>(config_)->fmtType(int32_t(i));
  return this;
}

Menu1* BoolVw::menu() {
  auto* shown = static_cast<AdHocMenu*>(Menu::str(AdHocMenu::staticClass(), "Display As"));
  shown->childObject(this);
  shown->childSelector(rt::sel<"formatMenuCltn">);
  return standardMenu({shown});
}

int BoolVw::leftButtonDown() {
  if (!config_ || config_->readOnly()) return 1;
  if (!pressedInside()) return 1;
  auto* cfg = static_cast<BoolVwCfg*>(config_);
  // A press inverts the state through the configuration; the text follows when "state:" comes back
  // as an update.
  cfg->state(cfg->state() ? 0 : 1);
  return 1;
}

// ---- annotation

std::string AnnotVw::valueSTR() {
  return config_ && config_->isKindOf(AnnotVwCfg::staticClass()) ? static_cast<AnnotVwCfg*>(config_)->annotSTR() : "";
}

StringLayer* AnnotVw::defaultValueLayer() {
  StringLayer* l = ValueItemVw::defaultValueLayer();
  // The base blackens the value of read-only items only; an annotation is black in either case.
  if (stdBlack) l->insideColor(stdBlack);
  return l;
}

StringLayer* AnnotVw::defaultLabelLayer() {
  StringLayer* l = ItemVw::defaultLabelLayer();
  if (l && stdBlack) l->insideColor(stdBlack);
  return l;
}

void AnnotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // Calls ItemVw directly, so the shared aspects do not refresh an annotation; only "annotSTR:"
  // does, with a new layout, as its text has no fixed width.
  ItemVw::updateBecause(sender, aspect);
  if (sender && sender == config_ && aspect == rt::Sel(rt::sel<"annotSTR:">)) whileErased([this] {
      refresh();
      doLayout();
    });
}

Menu1* AnnotVw::menu() { return standardMenu({}); }

AnnotVw* AnnotVw::annotFromUser() {
  auto* cfg = static_cast<AnnotVwCfg*>(config_);
  if (!cfg) return this;
  const std::string typed = textFromUser(" Enter annotation ", 60, cfg->annotSTR());
  // An empty entry is stored as one blank, which leaves the item a character to show and to click
  // on.
  cfg->annotSTR(typed.empty() ? " " : typed.c_str());
  return this;
}

int AnnotVw::leftButtonDown() {
  // readOnly() is not consulted here, unlike in the other items: any annotation with a
  // configuration can be edited by a press.
  if (config_ && pressedInside()) annotFromUser();
  return 1;
}
