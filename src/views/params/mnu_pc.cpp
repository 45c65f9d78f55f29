/*
 * Builds the menu entry of a group from the entries of its children, and adds cells that the user
 * makes in a dialog. The two menu methods work as a pair: one makes the group's own entry and
 * hangs on it the list the other collects. Since children are asked with the same selector, a
 * group inside a group nests its submenu in the same way.
 */
#include "views/params/mnu_pc.h"

#include <cstdio>
#include <cstring>

#include "model/cells/cell_text.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/dialogs/custom_cell_dialogs.h"

TS_CLASS(MnuPC, ParamCell, TS_PARAMCELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("menuWithSelector:receiver:", menuWithSelectorReceiver),
         TS_OP("childMenuCltnWithSelector:receiver:", childMenuCltnWithSelectorReceiver),
         TS_OP("userNewCustomPC", userNewCustomPC));

rt::Object* MnuPC::menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  rt::OrdCltn* kids = children();
  const bool members = kids && kids->size() > 0;
  const std::string text = members ? std::string(labelSTR()) + " ..." : std::string(labelSTR());
  auto* entry = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), text.c_str()));
  // An empty group gets neither selector nor receiver on its entry; the data object and data
  // selector below are set in both cases.
  if (members) entry->selectorReceiver(op, receiver);
  if (rt::OrdCltn* sub = childMenuCltnWithSelectorReceiver(op, receiver)) {
    for (uint32_t i = 0; i < sub->size(); ++i) entry->append(static_cast<Menu*>(sub->at(int(i))));
    sub->free();
  }
  entry->dataObject(this);
  entry->dataSelector(op);
  return entry;
}

rt::OrdCltn* MnuPC::childMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  auto* list = rt::make<rt::OrdCltn>();
  rt::OrdCltn* kids = children();
  // A group may hold result cells beside its parameters (a limits group holds the result it
  // limits): each child is asked by name, whatever its kind.
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    rt::Object* c = kids->at(int(i));
    // A child that does not answer menuKey is left out just like one whose key is 0.
    if (!c->respondsTo(rt::sel<"menuKey">) || c->perform(rt::sel<"menuKey">).integer() == 0) continue;
    if (!c->respondsTo(rt::sel<"menuWithSelector:receiver:">)) continue;
    if (rt::Object* e = c->perform(rt::sel<"menuWithSelector:receiver:">, op, receiver).obj()) list->add(e);
  }
  return list;
}

std::string MnuPC::nextCustomControlIdent() { return cells::next_custom_ident(children(), "P_CUSTOM_CONTROL_"); }

rt::Object* MnuPC::userNewCustomPC() {
  const std::string ident = nextCustomControlIdent();
  CustomControlDialog* d = CustomControlDialog::masterModelNew(nullptr, root());
  rt::Object* cell = d->newParamCellWithIdentSTR(ident.c_str());
  // The dialog layer is deleted before the answer is examined, so a cancelled dialog takes this
  // step too.
  d->deleteLayer();
  if (!cell) return nullptr;
  auto* p = cell->isKindOf(ParamCell::staticClass()) ? static_cast<ParamCell*>(cell) : nullptr;
  if (p) addChild(p);
  // The parent link shows whether addChild took the cell. An object that is no ParamCell was never
  // offered to the group and is freed here as well.
  if (!p || p->parent() != this) {  // refused: no item is made for it
    cell->free();
    return nullptr;
  }
  return cell;
}
