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
std::string name_entry(StrVw* item, StrPC* cell, int32_t editType, int32_t blanks, const char* caption,
                       void (*place)(StrVw*, Layer*)) {
  FNameEdit* field = FNameEdit::createMaxValueSize(FNameEdit::staticClass(), cell->maxLen());
  field->editType(editType);
  if (blanks >= 0) field->allBlanksAllowed(blanks);
  field->assignSTR(cell->string());
  LabelValue* box = LabelValue::createInterfaceForLabelSTR(field, caption);
  box->borderWidth(2);
  place(item, box);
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
