/*
 * Holds the saved state of one window: its texts, place, size, flags and grid settings, and
 * decides which view class shows it. Each operation is also published by name in the class table,
 * so menus and other objects can reach it through a selector. Text setters, activation and newly
 * attached configurations send changed with a selector, while the plain setters for place, flags
 * and grid only store. A menu choice comes in through menuSelection, which either passes it to the
 * view or creates a configuration and attaches it in front. Label paths are resolved by choosing a
 * list of cells from the first label and letting the cells search for the rest.
 */
#include "views/std_vw_cfg.h"

#include <cstring>
#include <string>
#include <vector>

#include "model/cells/cell_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/id_array.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"

namespace {
// By name the failure index comes as a record pointer (or nil).
rt::Value lookup_by_name(rt::Object* self, rt::Sel, const rt::Value* args) {
  // Arguments arrive as the label list, the highest index and the failure record. The kind test
  // has to come before the cast: anything but an ordered collection, nil included, answers an
  // empty value.
  rt::Object* list = args[0].obj();
  if (!list || !list->isKindOf(rt::OrdCltn::staticClass())) return rt::Value();
  auto* fail = static_cast<int32_t*>(args[2].ptr());
  return rt::Value(static_cast<StdVwCfg*>(self)->lookupCellViaLabelCltn(static_cast<rt::OrdCltn*>(list),
                                                                          int32_t(args[1].integer()), fail));
}
}  // namespace

// The reserved fields are listed with the others; reservedI0_ among them carries the placed flag.
TS_CLASS(StdVwCfg, Config, TS_STD_VW_CFG_DESC, rt::Archivable::yes,
         TS_FIELDS(title_, iconLabel_, iconFontName_, iconBitmap_, lastOrigin_, lastExtent_, closePosition_, iconized_,
                   titleBarHidden_, gridAutoAlign_, gridDisplay_, gridMargin_, gridSpacing_, reservedO0_, reservedO1_,
                   reservedO2_, reservedO3_, reservedI0_, reservedI1_, reservedI2_, reservedI3_, reservedL0_,
                   reservedL1_, reservedL2_, reservedL3_, reservedD0_, reservedD1_, reservedD2_, reservedD3_),
         TS_OP("viewClass", viewClass), TS_OP("normalViewClass", normalViewClass), TS_OP("iconViewClass", iconViewClass),
         TS_OP("normalViewRequired", normalViewRequired), TS_OP("defaultTitleSTR", defaultTitleSTR),
         TS_OP("defaultIconLabelSTR", defaultIconLabelSTR), TS_OP("titleSTR", titleSTR), TS_OP("titleSTR:", titleSTR),
         TS_OP("iconLabelSTR", iconLabelSTR), TS_OP("iconLabelSTR:", iconLabelSTR),
         TS_OP("iconFontNameSTR", iconFontNameSTR), TS_OP("iconFontNameSTR:", iconFontNameSTR),
         TS_OP("iconBitmapSTR", iconBitmapSTR), TS_OP("iconBitmapSTR:", iconBitmapSTR),
         TS_OP("iconFileNameSTR", iconFileNameSTR), TS_OP("iconFileNameSTR:", iconFileNameSTR),
         TS_OP("lastOrigin", lastOrigin), TS_OP("lastOrigin:", lastOrigin), TS_OP("lastExtent", lastExtent),
         TS_OP("lastExtent:", lastExtent), TS_OP("closePosition", closePosition),
         TS_OP("closePosition:", closePosition), TS_OP("iconized", iconized), TS_OP("iconized:", iconized),
         TS_OP("titleBarHidden", titleBarHidden), TS_OP("titleBarHidden:", titleBarHidden),
         TS_OP("gridAutoAlign", gridAutoAlign), TS_OP("gridAutoAlign:", gridAutoAlign),
         TS_OP("gridDisplay", gridDisplay), TS_OP("gridDisplay:", gridDisplay), TS_OP("gridMargin", gridMargin),
         TS_OP("gridMargin:", gridMargin), TS_OP("gridSpacing", gridSpacing), TS_OP("gridSpacing:", gridSpacing),
         TS_OP("activate", activate), TS_OP("deactivate", deactivate), TS_OP("activateAll", activateAll),
         TS_OP("closeWindowButtonExists", closeWindowButtonExists), TS_OP("menuChanged", menuChanged),
         TS_OP("newConfig:", newConfig), TS_OP("menuSelection:", menuSelection), TS_OP("placed", placed),
         rt::OpDef{"lookupCellViaLabelCltn:maxIndex:failIndex:", 3, &lookup_by_name, nullptr});

namespace {

// Null, empty and the default name itself all count as the default font.
bool is_default_font(const char* text) { return !text || !*text || std::strcmp(text, StdVwCfg::kDefaultIconFont) == 0; }

// The cell's label when it answers one.
std::string client_label(rt::Object* cell, bool* answered) {
  *answered = cell && cell->respondsTo(rt::sel<"labelSTR">);
  // The flag keeps an empty label apart from no label at all: a client that answers "" gives an
  // empty title, and only a client without labelSTR gets the fallback name.
  return *answered ? cells::text_of(cell, "labelSTR") : std::string();
}

bool ident_is(rt::Object* cell, const char* ident) {
  return cell && cell->respondsTo(rt::sel<"identSTR">) && cells::text_of(cell, "identSTR") == ident;
}

}  // namespace

// The default title and icon label are read from the client here, so a client set later does not
// change them.
Config* StdVwCfg::initInterface() {
  Config::initInterface();
  title_.assign(defaultTitleSTR());
  iconLabel_.assign(defaultIconLabelSTR());
  iconFontName_.clear();
  iconBitmap_.assign("");
  return this;
}

// Only the value 1 selects the icon view; any other flag value gives the normal one.
const rt::Class* StdVwCfg::viewClass() { return iconized_ == 1 ? iconViewClass() : normalViewClass(); }
const rt::Class* StdVwCfg::normalViewClass() { return rt::class_named("StdVw"); }
const rt::Class* StdVwCfg::iconViewClass() { return rt::class_named("StdIconVw"); }

// The pointer refers to a buffer shared by all configurations on the thread and holds only until
// the next call there. The icon label has a buffer of its own, so asking for one default leaves
// the other intact.
const char* StdVwCfg::defaultTitleSTR() {
  static thread_local std::string label;
  bool answered = false;
  label = client_label(client(), &answered);
  return answered ? label.c_str() : "StdVw";
}

const char* StdVwCfg::defaultIconLabelSTR() {
  static thread_local std::string label;
  bool answered = false;
  label = client_label(client(), &answered);
  return answered ? label.c_str() : "StdIconVw";
}

// A record saved without a title keeps none: the writer stores nothing but still notifies.
StdVwCfg* StdVwCfg::titleSTR(const char* text) {
  // A null text is stored as empty, not as null, since a null title would ignore every later
  // write.
  if (!title_.isNull()) title_.assign(text ? text : "");
  changed(rt::sel<"titleSTR:">);
  return this;
}

// Follows the rule of the title: a null label stays null, yet the notification goes out.
StdVwCfg* StdVwCfg::iconLabelSTR(const char* text) {
  if (!iconLabel_.isNull()) iconLabel_.assign(text ? text : "");
  changed(rt::sel<"iconLabelSTR:">);
  return this;
}

// Reading also tidies: a stored empty or default name is cleared before the constant is returned.
const char* StdVwCfg::iconFontNameSTR() {
  if (is_default_font(iconFontName_.c_str())) {
    iconFontName_.clear();
    return kDefaultIconFont;
  }
  return iconFontName_.c_str();
}

// Notifies only when the stored name changes. Passing back the pointer the getter returned ends at
// the comparison, before the string would be assigned from its own buffer.
StdVwCfg* StdVwCfg::iconFontNameSTR(const char* text) {
  if (!text || std::strcmp(text, kDefaultIconFont) == 0) {
    if (iconFontName_.isNull()) return this;
    iconFontName_.clear();
  } else {
    if (!iconFontName_.isNull() && std::strcmp(iconFontName_.c_str(), text) == 0) return this;
    iconFontName_.assign(text);
  }
  changed(rt::sel<"iconFontNameSTR:">);
  return this;
}

// A missing bitmap text is turned into an empty one first, so the field is no longer null after a
// read.
const char* StdVwCfg::iconBitmapSTR() {
  if (iconBitmap_.isNull()) iconBitmap_.assign("");
  return iconBitmap_.c_str();
}

// Unlike the title, this writes into a null field too, and it notifies even when the text is the
// same.
StdVwCfg* StdVwCfg::iconBitmapSTR(const char* text) {
  iconBitmap_.assign(text ? text : "");
  changed(rt::sel<"iconBitmapSTR:">);
  return this;
}

// This setter and those down to gridSpacing send no notification; a caller that wants the view to
// follow has to tell it separately.
StdVwCfg* StdVwCfg::lastOrigin(uint32_t p) {
  lastOrigin_ = p;
  return this;
}
StdVwCfg* StdVwCfg::lastExtent(uint32_t p) {
  lastExtent_ = p;
  return this;
}
StdVwCfg* StdVwCfg::closePosition(uint32_t p) {
  closePosition_ = p;
  return this;
}
// Stored as given, while viewClass and activateAll compare with 1, so pass 1 and not just any
// nonzero value.
StdVwCfg* StdVwCfg::iconized(int32_t flag) {
  iconized_ = flag;
  return this;
}
StdVwCfg* StdVwCfg::titleBarHidden(int32_t flag) {
  titleBarHidden_ = flag;
  return this;
}
StdVwCfg* StdVwCfg::gridAutoAlign(int32_t flag) {
  gridAutoAlign_ = flag;
  return this;
}
StdVwCfg* StdVwCfg::gridDisplay(int32_t flag) {
  gridDisplay_ = flag;
  return this;
}
StdVwCfg* StdVwCfg::gridMargin(uint32_t p) {
  gridMargin_ = p;
  return this;
}
StdVwCfg* StdVwCfg::gridSpacing(uint32_t p) {
  gridSpacing_ = p;
  return this;
}

// The base class goes first, so whoever hears the notification finds its part of the activation
// done.
Config* StdVwCfg::activate() {
  Config::activate();
  changed(rt::sel<"activate">);
  return this;
}

Config* StdVwCfg::deactivate() {
  Config::deactivate();
  changed(rt::sel<"deactivate">);
  return this;
}

// An iconized window stops here and the base class's activateAll is not run for it.
Config* StdVwCfg::activateAll() {
  if (iconized_ == 1) return this;
  return Config::activateAll();
}

// Looks at the direct front configurations only, not at deeper ones, and wants the exact class: a
// descendant of ActVwCfg does not count.
int32_t StdVwCfg::closeWindowButtonExists() {
  rt::OrdCltn* fronts = frontConfigs();
  const rt::Class* button = rt::class_named("ActVwCfg");
  if (!fronts || !button) return 0;
  for (uint32_t i = 0; i < fronts->size(); ++i) {
    auto* c = static_cast<Config*>(fronts->at(static_cast<int>(i)));
    if (c && c->isMemberOf(button) && ident_is(c->client(), "B_CLOSE_WIN")) return 1;
  }
  return 0;
}

// A view that keeps its window menu relies on this to learn that the menu is out of date.
StdVwCfg* StdVwCfg::menuChanged() {
  changed(rt::sel<"menuChanged">);
  return this;
}

// The flag lives in reservedI0_, so that field is not free for another use. Any nonzero value is
// stored as 1.
StdVwCfg* StdVwCfg::placed(int32_t flag) {
  reservedI0_ = flag ? 1 : 0;
  return this;
}

// Origin 0 alone cannot tell a window put in the corner from one never placed. With origin 0 the
// answer is false until placed(1) has been called, then true; an origin other than 0 and kUnset is
// enough by itself.
bool StdVwCfg::hasBeenPlaced() const { return placed() || (origin() != kUnset && origin() != 0); }

// Attached before the notification, so a listener already finds the new configuration in the tree.
StdVwCfg* StdVwCfg::newConfig(Config* front) {
  if (!front) return this;
  front->attachTo(this);
  changed(rt::sel<"newConfig:">);
  return this;
}

namespace {

// The custom cell a "Create New" entry of a custom group asks for; nil when the user cancelled or
// the group cannot make one. *asked tells whether the entry was such a request.
rt::Object* new_custom_cell(rt::Object* cell, bool* asked) {
  *asked = false;
  // Returns up to the identifier test leave *asked false, and the caller then treats the entry as
  // an ordinary one.
  if (!cell->respondsTo(rt::sel<"parent">) || !cell->respondsTo(rt::sel<"identSTR">)) return nullptr;
  rt::Object* parent = cell->perform(rt::sel<"parent">).obj();
  if (!parent || !parent->respondsTo(rt::sel<"identSTR">)) return nullptr;
  // Only the first eight characters of the parent's identifier count: "D_CUSTOM_A" is cut to
  // "D_CUSTOM" and matches. The cell's own identifier must match in full.
  const std::string pid = cells::text_of(parent, "identSTR").substr(0, 8);
  const std::string id = cells::text_of(cell, "identSTR");
  if ((pid != "D_CUSTOM" && pid != "P_CUSTOM") || (id != "D_CREATE_NEW" && id != "P_CREATE_NEW")) return nullptr;
  *asked = true;
  // From here on a nil result means that no cell was made, and the caller must not fall back to
  // the entry's cell.
  if (const rt::Class* mnuDC = rt::class_named("MnuDC"); mnuDC && parent->isKindOf(mnuDC)) {
    const int64_t key = parent->respondsTo(rt::sel<"menuKey">) ? parent->perform(rt::sel<"menuKey">).integer() : 0;
    // Key 3 asks for a custom result and key 2 for a custom plot; any other key leaves the
    // selector empty and the answer nil.
    rt::Sel op = key == 3 ? rt::Sel(rt::sel<"userNewCustomResultDC">)
                 : key == 2 ? rt::Sel(rt::sel<"userNewCustomPlotDC">)
                            : rt::Sel();
    return op && parent->respondsTo(op) ? parent->perform(op).obj() : nullptr;
  }
  if (const rt::Class* mnuPC = rt::class_named("MnuPC"); mnuPC && parent->isKindOf(mnuPC))
    return parent->respondsTo(rt::sel<"userNewCustomPC">) ? parent->perform(rt::sel<"userNewCustomPC">).obj() : nullptr;
  return nullptr;
}

// The order of the tests matters: the statistics classes are ruled out before the group classes,
// or one that is also a kind of MnuDC would be taken for a menu.
bool is_whole_menu(rt::Object* data, rt::Object* self) {
  if (data == self) return true;
  // The statistics containers are groups whose choice opens their window, not a menu.
  for (const char* window : {"ProcStatsDC", "SlcStatsDC"})
    if (const rt::Class* c = rt::class_named(window); c && data->isKindOf(c)) return false;
  for (const char* group : {"MnuPC", "MnuDC"})
    if (const rt::Class* c = rt::class_named(group); c && data->isKindOf(c)) return true;
  return false;
}

}  // namespace

// Finds the cell behind the entry, then takes one of three ways: a whole menu goes to the view, a
// "Create New" entry is replaced by the cell it makes, and any other cell is opened as it is.
StdVwCfg* StdVwCfg::menuSelection(rt::Object* entry) {
  if (!entry) return this;
  // The entry may wrap a menu node or be the node itself.
  rt::Object* node = entry->respondsTo(rt::sel<"menu">) ? entry->perform(rt::sel<"menu">).obj() : entry;
  rt::Object* data = node && node->respondsTo(rt::sel<"dataObject">) ? node->perform(rt::sel<"dataObject">).obj() : nullptr;
  if (!data) return this;
  if (is_whole_menu(data, this)) {
    // The view gets the original entry, not the node taken from it; without a view the choice has
    // no effect.
    if (rt::Object* v = view(); v && v->respondsTo(rt::sel<"menuSelection:">)) v->perform(rt::sel<"menuSelection:">, entry);
    return this;
  }
  bool asked = false;
  // A cell that was made replaces the entry's own, and menuChanged lets a kept menu be rebuilt.
  // Asked without a result ends the choice, so no window opens for the "Create New" entry itself.
  if (rt::Object* custom = new_custom_cell(data, &asked)) {
    data = custom;
    menuChanged();
  } else if (asked) {
    return this;
  }
  const rt::Class* cls = data->respondsTo(rt::sel<"configClass">) ? data->perform(rt::sel<"configClass">).cls() : nullptr;
  if (!cls) {
    rt::report(this, "configClass == Nil");
    return this;
  }
  // The new configuration is created with this one's master but attached to this one; a nil result
  // attaches nothing.
  if (Config* front = Config::createInterfaceFor(cls, data, masterConfig())) newConfig(front);
  return this;
}

// The first label names a group of cells and the rest is searched inside it. For "Buttons", "OK"
// the cells come from actuators, and each is asked to look from index 1, that is for "OK".
rt::Object* StdVwCfg::lookupCellViaLabelCltn(rt::OrdCltn* labels, int32_t maxIndex, int32_t* failIndex) {
  if (!labels || labels->size() == 0) return nullptr;
  rt::Object* first = labels->at(0);
  const std::string head = first && first->respondsTo(rt::sel<"str">) ? cells::text_of(first, "str") : std::string();
  static const struct {
    const char* label;
    rt::Sel list;
  } lists[] = {{"Buttons", rt::sel<"actuators">},
               {"Controls", rt::sel<"parameters">},
               {"Attributes", rt::sel<"attributes">},
               {"Results", rt::sel<"children">},
               {"Parts Controls", rt::sel<"partsControls">},
               {"Results Controls", rt::sel<"resultsControls">},
               {"Data Attr Controls", rt::sel<"dataAttrControls">}};
  rt::Object* list = nullptr;
  bool chosen = false;
  // A matching label counts only if this configuration answers its selector; otherwise the search
  // goes on and may end at the client.
  for (const auto& l : lists)
    if (cells::labels_match(head.c_str(), l.label) && respondsTo(l.list)) {
      list = perform(l.list).obj();
      chosen = true;
      break;
    }
  const rt::Sel lookup = rt::sel<"lookupCellViaLabelCltn:curIndex:maxIndex:failIndex:">;
  const rt::Value fail = rt::Value::record(failIndex, 0);
  // No group took the first label, so the client gets the whole path, starting at index 0. A group
  // that was chosen but is nil or empty does not come this way: it answers nil below.
  if (!chosen) {
    rt::Object* c = client();
    return c && c->respondsTo(lookup) ? c->perform(lookup, labels, 0, maxIndex, fail).obj() : nullptr;
  }
  // The windows with cells of their own keep them in slots; the others' lists are collections.
  std::vector<rt::Object*> cells;
  // The cells are copied out before any is asked, so the loop below does not walk the live list.
  // The array is read over its full capacity, and its empty slots are skipped later.
  if (list && list->isKindOf(rt::OrdCltn::staticClass()))
    for (uint32_t i = 0; i < static_cast<rt::OrdCltn*>(list)->size(); ++i)
      cells.push_back(static_cast<rt::OrdCltn*>(list)->at(static_cast<int>(i)));
  else if (list && list->isKindOf(rt::IdArray::staticClass()))
    for (uint32_t i = 0; i < static_cast<rt::IdArray*>(list)->capacity(); ++i)
      cells.push_back(static_cast<rt::IdArray*>(list)->at(i));
  // The first cell that finds something wins; all of them are given the same failure record.
  for (rt::Object* cell : cells) {
    if (!cell || !cell->respondsTo(lookup)) continue;
    if (rt::Object* found = cell->perform(lookup, labels, 1, maxIndex, fail).obj()) return found;
  }
  return nullptr;
}

// Own fields are released first and the base class ends last.
void StdVwCfg::terminate() {
  title_.clear();
  iconLabel_.clear();
  iconFontName_.clear();
  iconBitmap_.clear();
  // Whatever a file put in the reserved places is ours and goes with us.
  for (rt::Object** r : {&reservedO0_, &reservedO1_, &reservedO2_, &reservedO3_}) {
    // An object stored in a reserved place must not be freed by another owner as well.
    if (*r) (*r)->free();
    *r = nullptr;
  }
  Config::terminate();
}
