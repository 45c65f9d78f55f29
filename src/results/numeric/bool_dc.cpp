/*
 * Registers the boolean cell with the runtime and stores its state, announcing a change only when
 * the state differs or the cell was not valid.
 */
#include "results/numeric/bool_dc.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(BoolDC, DataCell, TS_DATACELL_DESC "i", rt::Archivable::yes, TS_FIELDS(state_),
         TS_OP("readOnly", readOnly), TS_OP("state", state), TS_OP("state:", state));

BoolDC* BoolDC::state(int32_t s) {
  if (dataValid() && s == state_) return this;
  state_ = s;
  setDataValid(1);
  setDataStale(0);
  changed();
  return this;
}

const rt::Class* BoolDC::configClass() { return rt::class_named("BoolVwCfg"); }
