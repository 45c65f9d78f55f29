/*
 * Keeps a yes/no value together with the state that revert goes back to, and holds button cells
 * that send an action to a client. Text entry, revert and copying all go through state(int32_t),
 * so normalising, validity and the change notice are handled in one place. Each cell class finds
 * its item configuration by class name at run time.
 */
#include "views/params/bool_pc.h"


#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/archive/short_records.h"
#include "core/hooks.h"
#include "model/cells/cell_text.h"

TS_CLASS(BoolPC, ParamCell, TS_PARAMCELL_DESC "iii", rt::Archivable::yes, TS_FIELDS(state_, revertState_, detached_),
         TS_OP("state", state), TS_OP("state:", state), TS_OP("revertState", revertState), TS_OP("detached", detached),
         TS_OP("configClass", configClass));
TS_CLASS(PassFailPC, BoolPC, TS_PARAMCELL_DESC "iii", rt::Archivable::yes, TS_FIELDS(), TS_OP("configClass", configClass));

namespace {
// Application files written before the revert state and the detached flag were saved hold the
// state alone.
[[maybe_unused]] const bool shortBoolRecords = rt::archive::accept_short_records("BoolPC", 2) &&
                              rt::archive::accept_short_records("PassFailPC", 2);
}  // namespace
TS_CLASS(ActPC, ParamCell, TS_PARAMCELL_DESC "@*", rt::Archivable::yes, TS_FIELDS(client_, action_),
         TS_OP("client:", client), TS_OP("actionSelector:", actionSelector), TS_OP("press", press),
         TS_OP("actuate", actuate), TS_OP("configClass", configClass));

TS_CLASS(ExecPC, ParamCell, TS_PARAMCELL_DESC, rt::Archivable::yes, TS_FIELDS(), TS_OP("configClass", configClass));
TS_CLASS(ScriptPC, ParamCell, TS_PARAMCELL_DESC, rt::Archivable::yes, TS_FIELDS(), TS_OP("configClass", configClass));

// Any non-zero argument counts as 1. On a new cell state(5) stores 1 in both state_ and
// revertState_; a following state(0) changes state_ alone, so revert() brings back 1.
BoolPC* BoolPC::state(int32_t s) {
  s = s ? 1 : 0;
  if (dataValid() && s == state_) return this;
  if (!dataValid()) revertState_ = s;
  state_ = s;
  setValid(1);
  changed();
  return this;
}

const rt::Class* BoolPC::configClass() { return rt::class_named("BoolVwCfg"); }
const rt::Class* PassFailPC::configClass() { return rt::class_named("PassFailVwCfg"); }

rt::CharString* BoolPC::valueDescr() { return rt::CharString::sprintf("%s", !dataValid() ? "?" : state_ ? "Yes" : "No"); }

// Null means the text was taken; a returned text says why it was not, and the state is then
// untouched.
rt::CharString* BoolPC::valueDescr(const char* text) {
  for (const char* on : {"On", "Yes", "True"})
    if (cells::labels_match(text, on)) return state(1), nullptr;
  for (const char* off : {"Off", "No", "False"})
    if (cells::labels_match(text, off)) return state(0), nullptr;
  return rt::CharString::sprintf(" Unrecognized value. ");
}

// Goes through state(), so nothing is announced when the cell already holds the revert state.
ParamCell* BoolPC::revert() {
  if (dataValid() && !dataInvalidWhenFiledIn()) state(revertState_);
  return this;
}

ParamCell* BoolPC::copyContentsFrom(ParamCell* other) {
  if (!other || !other->is<BoolPC>() || !other->dataValid()) return this;
  state(static_cast<BoolPC*>(other)->state_);
  // On a cell that was already valid state() leaves revertState_ alone, so it is set here to make
  // the copied value the new starting point.
  revertState_ = state_;
  return this;
}

ParamCell* BoolPC::disconnectFromTree() {
  ParamCell::disconnectFromTree();
  detached_ = 1;
  return this;
}

rt::Object* BoolPC::fileOutFor(rt::AsciiFiler* filer) {
  // Set before the base class writes the cell, so that the file holds the current state as the
  // revert state.
  if (dataValid()) revertState_ = state_;
  return ParamCell::fileOutFor(filer);
}

ActPC* ActPC::client(rt::Object* c) {
  client_ = c;
  return this;
}
ActPC* ActPC::actionSelector(rt::Sel s) {
  action_ = s;
  return this;
}
ActPC* ActPC::actuate() {
  if (!client_ || !action_) return this;
  if (!client_->respondsTo(action_)) {
    tb_printf("ActPC: %s does not answer %s; the button does nothing\n", client_->name(), action_.name());
    return this;
  }
  client_->perform(action_);
  return this;
}

rt::Object* ActPC::press() {
  actuate();
  return nullptr;
}

const rt::Class* ActPC::configClass() { return rt::class_named("ActVwCfg"); }

// The client read or copied with the cell is not a share of it.
void ActPC::disownLinks() {
  ParamCell::disownLinks();
  if (client_) client_->notOwner();
}

const rt::Class* ExecPC::configClass() { return rt::class_named("ExecVwCfg"); }
const rt::Class* ScriptPC::configClass() { return rt::class_named("ScriptVwCfg"); }
