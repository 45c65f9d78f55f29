/*
 * Keeps an integer bit set as the value of a parameter cell, beside a second key that revert goes
 * back to. Revert and the copy from another cell both store through the key setter, so validity
 * and the "changed" notice follow the key there too.
 */
#include "views/params/iso_sel_pc.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(IsoSelPC, ParamCell, TS_PARAMCELL_DESC "ii", rt::Archivable::yes, TS_FIELDS(selectionKey_, revertKey_),
         TS_FACTORY("new", newCell), TS_OP("selectionKey", selectionKey), TS_OP("selectionKey:", selectionKey),
         TS_OP("number", number), TS_OP("configClass", configClass));

IsoSelPC* IsoSelPC::newCell(const rt::Class* cls) {
  rt::Object* o = (cls && cls->isSubclassOf(staticClass()) ? cls : staticClass())->create();
  auto* c = static_cast<IsoSelPC*>(o);
  c->labelSTR("Select Results")->identSTR("P_ISO");
  return c;
}

IsoSelPC* IsoSelPC::selectionKey(int32_t key) {
  if (dataValid() && key == selectionKey_) return this;
  // Must come before setValid, which ends the state tested here. Keys 3 and then 5 leave
  // selectionKey_ at 5 and revertKey_ at 3.
  if (!dataValid()) revertKey_ = key;
  selectionKey_ = key;
  setValid(1);
  changed();
  return this;
}

const rt::Class* IsoSelPC::configClass() { return rt::class_named("IsoCntrlCfg"); }

ParamCell* IsoSelPC::revert() {
  if (dataValid() && !dataInvalidWhenFiledIn()) selectionKey(revertKey_);
  return this;
}

ParamCell* IsoSelPC::copyContentsFrom(ParamCell* other) {
  if (!other || !other->is<IsoSelPC>() || !other->dataValid()) return this;
  const int32_t key = static_cast<IsoSelPC*>(other)->selectionKey_;
  selectionKey(key);
  // On a cell that was already valid the setter keeps the old revert key, so the copied one is
  // stored here.
  revertKey_ = key;
  return this;
}

rt::Object* IsoSelPC::fileOutFor(rt::AsciiFiler* filer) {
  if (dataValid()) revertKey_ = selectionKey_;
  return ParamCell::fileOutFor(filer);
}
