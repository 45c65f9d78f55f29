#include "views/name_items.h"

#include <string>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/events/event_queue.h"
#include "views/params/fname_pc.h"

TS_CLASS(FNameVwCfg, StrVwCfg, TS_ITEM_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("viewClass", viewClass), TS_OP("allBlanksAllowed", allBlanksAllowed));
TS_CLASS(FName1VwCfg, StrVwCfg, TS_ITEM_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("viewClass", viewClass));
TS_CLASS(SerNumVwCfg, StrVwCfg, TS_ITEM_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("viewClass", viewClass));
TS_CLASS(FNameVw, StrVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(ModeItemVw, StrVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("modeMenuCltn", modeMenuCltn), TS_OP("selectMode:", selectMode));
TS_CLASS(FName1Vw, ModeItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(SerNumVw, ModeItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

namespace {

// A file-name field of the cell's capacity filled with its text, in a box below the item.
std::string name_entry(StrVw* item, StrPC* cell, int32_t editType, int32_t blanks, const char* caption) {
  FNameEdit* field = FNameEdit::createMaxValueSize(FNameEdit::staticClass(), cell->maxLen());
  field->editType(editType);
  if (blanks >= 0) field->allBlanksAllowed(blanks);
  field->assignSTR(cell->string());
  LabelValue* box = LabelValue::createInterfaceForLabelSTR(field, caption);
  box->borderWidth(2);
  item->placeBelow(box);
  EventQ::flush();
  box->edit();
  const std::string typed = field->wasEscaped() || !field->str() ? cell->string() : field->str();
  box->free();
  return typed;
}

}  // namespace

// ---- configurations

const rt::Class* FNameVwCfg::viewClass() { return FNameVw::staticClass(); }
const rt::Class* FName1VwCfg::viewClass() { return FName1Vw::staticClass(); }
const rt::Class* SerNumVwCfg::viewClass() { return SerNumVw::staticClass(); }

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
  const int32_t blanks = config_->isKindOf(FNameVwCfg::staticClass())
                             ? static_cast<FNameVwCfg*>(config_)->allBlanksAllowed()
                             : -1;
  const std::string typed = name_entry(this, cell, dir ? FNameEdit::kPath : FNameEdit::kAtName, blanks,
                                       dir ? " Enter directory name " : " Enter file name ");
  static_cast<StrVwCfg*>(config_)->string(typed.c_str());
  return this;
}

Menu1* ModeItemVw::menu() {
  auto* m = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), defaultItemTypeSTR()));
  m->append(entry("Move", rt::sel<"moveFromUser">));
  m->append(nameMenu());
  auto* modes = static_cast<AdHocMenu*>(Menu::str(AdHocMenu::staticClass(), "Mode"));
  modes->childObject(this);
  modes->childSelector(rt::sel<"modeMenuCltn">);
  m->append(modes);
  m->append(entry(widthEntryText(), rt::sel<"strWidthFromUser">));
  m->append(layoutMenu());
  m->append(fontMenu());
  m->append(entry("Border ...", rt::sel<"borderWidthFromUser">));
  m->append(entry("Delete ...", rt::sel<"askDelete">));
  return m;
}

rt::OrdCltn* ModeItemVw::modeMenuCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  modeMenu_.clear();
  const int32_t current = client_ && client_->respondsTo(rt::sel<"mode">) ? int32_t(client_->perform(rt::sel<"mode">).integer()) : -1;
  for (int32_t code = 0; code < kNameModeCount; ++code) {
    const std::string text = std::string(code == current ? "*" : " ") + name_mode_text(code);
    Menu1* e = entry(text.c_str(), rt::sel<"selectMode:">);
    modeMenu_.push_back(e);
    list->add(e);
  }
  return list;
}

ModeItemVw* ModeItemVw::selectMode(rt::Object* chosen) {
  Menu* node = Menu::ofChoice(chosen);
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
