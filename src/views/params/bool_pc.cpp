#include "views/params/bool_pc.h"

#include <strings.h>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "core/hooks.h"

TS_CLASS(BoolPC, ParamCell, "#SS@@@@@iiici", rt::Archivable::yes, TS_FIELDS(state_), TS_OP("state", state),
         TS_OP("state:", state));
TS_CLASS(PassFailPC, BoolPC, "#SS@@@@@iiici", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(ActPC, ParamCell, "#SS@@@@@iiic@*", rt::Archivable::yes, TS_FIELDS(client_, action_),
         TS_OP("client:", client), TS_OP("actionSelector:", actionSelector), TS_OP("press", press),
         TS_OP("actuate", actuate), TS_OP("configClass", configClass));

TS_CLASS(ExecPC, ParamCell, "#SS@@@@@iiic", rt::Archivable::yes, TS_FIELDS(), TS_OP("configClass", configClass));
TS_CLASS(ScriptPC, ParamCell, "#SS@@@@@iiic", rt::Archivable::yes, TS_FIELDS(), TS_OP("configClass", configClass));

BoolPC* BoolPC::state(int32_t s) {
  s = s ? 1 : 0;
  if (dataValid() && s == state_) return this;
  state_ = s;
  setValid(1);
  changed();
  return this;
}

rt::CharString* BoolPC::valueDescr() {
  return dataValid() ? rt::CharString::sprintf("%s", state_ ? "On" : "Off") : nullptr;
}

rt::CharString* BoolPC::valueDescr(const char* text) {
  const char* t = text ? text : "";
  for (const char* on : {"On", "Yes", "1", "True"})
    if (!strcasecmp(t, on)) return state(1), nullptr;
  for (const char* off : {"Off", "No", "0", "False"})
    if (!strcasecmp(t, off)) return state(0), nullptr;
  return rt::CharString::sprintf(" Invalid state \"%s\". ", t);
}

ParamCell* BoolPC::copyContentsFrom(ParamCell* other) {
  if (other && other->is<BoolPC>()) state(static_cast<BoolPC*>(other)->state_);
  return this;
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

// The client read with the cell is not a share of it.
rt::Object* ActPC::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = ParamCell::awakeFrom(filer);
  if (client_) client_->notOwner();
  return answer;
}

const rt::Class* ExecPC::configClass() { return rt::class_named("ExecVwCfg"); }
const rt::Class* ScriptPC::configClass() { return rt::class_named("ScriptVwCfg"); }
