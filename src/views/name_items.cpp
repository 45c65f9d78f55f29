/*
 * Shows name cells as text items and takes new values for them, typed into a field or picked by
 * clicking a window. A configuration names its view class; the view opens an entry box below
 * itself, waits for the edit and hands the result to its configuration's string setter. The
 * counting names and the window name share one menu builder, which leaves a single entry to the
 * subclass. Views reach their cell through client_ and check its class or selectors first, so an
 * item without a fitting cell takes no entry.
 */
#include "views/name_items.h"

#include <optional>
#include <string>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/events/event_queue.h"
#include "views/params/fname_pc.h"
#include "views/std_vw_cfg.h"

// The configurations are archivable and the views further down are not, so whatever must survive
// saving belongs in a configuration or a cell, not in a view's members.
TS_CLASS(FNameVwCfg, StrVwCfg, TS_ITEM_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("viewClass", viewClass), TS_OP("allBlanksAllowed", allBlanksAllowed));
TS_CLASS(FName1VwCfg, StrVwCfg, TS_ITEM_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("viewClass", viewClass));
TS_CLASS(SerNumVwCfg, StrVwCfg, TS_ITEM_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("viewClass", viewClass));
TS_CLASS(WinNameVwCfg, StrVwCfg, TS_ITEM_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("viewClass", viewClass));
TS_CLASS(FNameVw, StrVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(NameItemVw, StrVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
// Both operations are reached by selector: the Mode submenu asks for modeMenuCltn and its entries
// send selectMode:, so a method renamed in the class must keep these names here.
TS_CLASS(ModeItemVw, NameItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("modeMenuCltn", modeMenuCltn), TS_OP("selectMode:", selectMode));
TS_CLASS(WinNameVw, NameItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("selectWindow", selectWindow));
TS_CLASS(FName1Vw, ModeItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(SerNumVw, ModeItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

namespace {

// The field filled with the cell's text, in a labelled box below the item: what was typed, or
// null when the entry was escaped.
std::optional<std::string> edit_below(StrVw* item, StrPC* cell, StringEdit* field, const char* caption) {
  field->assignSTR(cell->string());
  LabelValue* box = LabelValue::createInterfaceForLabelSTR(field, caption);
  box->borderWidth(2);
  item->placeBelow(box);
  // Input still queued from before the box appeared is dropped, so an earlier click or key does
  // not land in the new field.
  EventQ::flush();
  box->edit();
  std::optional<std::string> typed;
  // The text is copied before the box is freed. An escaped edit gives nullopt, which callers can
  // tell from an empty entry.
  if (!field->wasEscaped() && field->str()) typed = field->str();
  box->free();
  return typed;
}

// A file-name field of the cell's capacity filled with its text, in a box below the item.
std::string name_entry(StrVw* item, StrPC* cell, int32_t editType, int32_t blanks, const char* caption) {
  FNameEdit* field = FNameEdit::createMaxValueSize(FNameEdit::staticClass(), cell->maxLen());
  field->editType(editType);
  // A negative value leaves the field's own rule for all-blank names untouched; 0 or more sets it.
  if (blanks >= 0) field->allBlanksAllowed(blanks);
  // After an escape the cell's present text stands in, so callers can assign the result without a
  // test of their own.
  return edit_below(item, cell, field, caption).value_or(cell->string());
}

}  // namespace

// ---- configurations

const rt::Class* FNameVwCfg::viewClass() { return FNameVw::staticClass(); }
const rt::Class* FName1VwCfg::viewClass() { return FName1Vw::staticClass(); }
const rt::Class* SerNumVwCfg::viewClass() { return SerNumVw::staticClass(); }
const rt::Class* WinNameVwCfg::viewClass() { return WinNameVw::staticClass(); }

// The decision is the cell's. Without a cell, or with one that lacks the operation, the answer is
// 0.
int32_t FNameVwCfg::allBlanksAllowed() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"allBlanksAllowed">) ? int32_t(c->perform(rt::sel<"allBlanksAllowed">).integer())
                                                         : 0;
}

// ---- views

StrVw* FNameVw::stringFromUser() {
  auto* cell = client_ && client_->isKindOf(StrPC::staticClass()) ? static_cast<StrPC*>(client_) : nullptr;
  if (!cell || !config_) return this;
  const bool dir = cell->isKindOf(DirNamePC::staticClass());
  // A configuration of another class has no such question to ask, and -1 tells name_entry to leave
  // the field alone.
  const int32_t blanks = config_->isKindOf(FNameVwCfg::staticClass())
                             ? static_cast<FNameVwCfg*>(config_)->allBlanksAllowed()
                             : -1;
  const std::string typed = name_entry(this, cell, dir ? FNameEdit::kPath : FNameEdit::kAtName, blanks,
                                       dir ? " Enter directory name " : " Enter file name ");
  // The new text goes through the configuration, not straight into the cell. After an escape this
  // assigns the old text again.
  static_cast<StrVwCfg*>(config_)->string(typed.c_str());
  return this;
}

Menu1* NameItemVw::menu() {
  auto* m = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), defaultItemTypeSTR()));
  m->append(entry("Move", rt::sel<"moveFromUser">));
  m->append(nameMenu());
  // The one entry that differs by kind: the Mode submenu or "Select Window", supplied by the
  // subclass.
  m->append(kindEntry());
  m->append(entry(widthEntryText(), rt::sel<"strWidthFromUser">));
  m->append(layoutMenu());
  m->append(fontMenu());
  m->append(entry("Border ...", rt::sel<"borderWidthFromUser">));
  m->append(entry("Delete ...", rt::sel<"askDelete">));
  return m;
}

Menu* ModeItemVw::kindEntry() {
  auto* modes = static_cast<AdHocMenu*>(Menu::str(AdHocMenu::staticClass(), "Mode"));
  modes->childObject(this);
  modes->childSelector(rt::sel<"modeMenuCltn">);
  return modes;
}

rt::OrdCltn* ModeItemVw::modeMenuCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  modeMenu_.clear();
  // A cell without a mode gives -1, which equals no code, so no entry gets the star.
  const int32_t current = client_ && client_->respondsTo(rt::sel<"mode">) ? int32_t(client_->perform(rt::sel<"mode">).integer()) : -1;
  for (int32_t code = 0; code < kNameModeCount; ++code) {
    const std::string text = std::string(code == current ? "*" : " ") + name_mode_text(code);
    Menu1* e = entry(text.c_str(), rt::sel<"selectMode:">);
    // The position in modeMenu_ is the mode code, which selectMode relies on: the third entry
    // pushed stands for mode 2. The list is cleared and refilled together with the menu to keep
    // the two in step.
    modeMenu_.push_back(e);
    list->add(e);
  }
  return list;
}

ModeItemVw* ModeItemVw::selectMode(rt::Object* chosen) {
  Menu* node = Menu::ofChoice(chosen);
  // Stored entries are compared by address and not dereferenced. A choice that is not among them
  // leaves the mode as it is.
  for (size_t i = 0; node && client_ && i < modeMenu_.size(); ++i)
    if (modeMenu_[i] == node) client_->perform(rt::sel<"mode:">, int32_t(i));
  return this;
}

StrVw* FName1Vw::stringFromUser() {
  auto* cell = client_ && client_->isKindOf(StrPC::staticClass()) ? static_cast<StrPC*>(client_) : nullptr;
  if (!cell || !config_) return this;
  const std::string typed = name_entry(this, cell, FNameEdit::kAtName, -1, " Enter file name ");
  static_cast<StrVwCfg*>(config_)->string(typed.c_str());
  return this;
}

// ---- the window name

Menu* WinNameVw::kindEntry() { return entry("Select Window", rt::sel<"selectWindow">); }

StrVw* WinNameVw::stringFromUser() {
  auto* cell = client_ && client_->isKindOf(WinNamePC::staticClass()) ? static_cast<WinNamePC*>(client_) : nullptr;
  if (!cell || !config_) return this;
  StringEdit* field = StringEdit::createMaxValueSize(StringEdit::staticClass(), cell->maxLen());
  // Uses edit_below directly because name_entry would hide an escape behind the old text, and that
  // text would then be validated and could raise an error message the user did not ask for.
  const std::optional<std::string> typed = edit_below(this, cell, field, " Enter window name ");
  if (!typed) return this;
  // A null answer means the title is accepted; otherwise it is the message to show, which is freed
  // here.
  if (rt::CharString* why = cell->validateTitle(typed->c_str())) {
    Dialog::confirmErrorSTR(Dialog::staticClass(), why->str());
    why->free();
    return this;
  }
  static_cast<StrVwCfg*>(config_)->string(typed->c_str());
  return this;
}

WinNameVw* WinNameVw::selectWindow() {
  auto* cell = client_ && client_->isKindOf(WinNamePC::staticClass()) ? static_cast<WinNamePC*>(client_) : nullptr;
  Config* master = config_ ? config_->masterConfig() : nullptr;
  if (!cell || !master) return this;
  auto* windows = rt::make<rt::OrdCltn>();
  // The windows are gathered once, before the picking starts. The click handler holds this list by
  // reference, so it is freed only after pick_clicks returns.
  master->addToCltnConfigsOfKind(windows, StdVwCfg::staticClass());
  // The toolkit has no pick cursor: the select cursor stands in.
  pick_clicks([&](PT p) {
    rt::Object* named = nullptr;
    Layer* front = masterView_ ? masterView_->frontLayerAt(p) : nullptr;
    // Walks from the frontmost layer under the click towards the back, so a click on an item
    // inside a window still finds the window's configuration. The walk ends at the master view or
    // at the first match.
    for (Layer* l = front; l && l != masterView_ && !named; l = l->backLayer()) {
      rt::Object* c = l->respondsTo(rt::sel<"config">) ? l->perform(rt::sel<"config">).obj() : nullptr;
      if (c && windows->contains(c)) named = c;
    }
    cell->windowCfg(named);
  });
  windows->free();
  return this;
}
