// A group of parameter cells shown as one menu ("Filter", "Clip", "Custom" ...): a parameter cell
// without a value whose children are added with addChild:. In the cell menus it is a submenu of
// its children; a group whose ident begins with "P_CUSTOM" also makes custom controls of the
// user's, "P_CUSTOM_CONTROL_%d", numbered after the highest present.
#pragma once
#include <string>

#include "model/cells/param_cell.h"

class MnuPC : public ParamCell {
  TS_OBJECT(MnuPC)
 public:
  MnuPC() = default;
  explicit MnuPC(rt::ArchiveInit a) : ParamCell(a) {}
  // "label ..." carrying the selector and receiver, with the children's entries (menu key 0 left
  // out) as its submenu; the bare label without children. Its data object is the group.
  rt::Object* menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) override;
  // A new collection of the children's entries.
  rt::OrdCltn* childMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver);
  // The ident a new custom control takes: one above the highest number of the group's custom
  // controls (numbers of 0 or less, or none, are not counted).
  std::string nextCustomControlIdent();
  // Asks the custom-control dialog for a new cell under that ident and adds it: the cell, or nil
  // when the user cancelled.
  rt::Object* userNewCustomPC();
};
