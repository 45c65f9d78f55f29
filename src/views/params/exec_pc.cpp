#include "views/params/exec_pc.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(ExecPC, ParamCell, "#SS@@@@@iiic", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(ScriptPC, ParamCell, "#SS@@@@@iiic", rt::Archivable::yes, TS_FIELDS());

// By name: the item classes live above the parameter cells.
const rt::Class* ExecPC::configClass() { return rt::class_named("ExecVwCfg"); }
const rt::Class* ScriptPC::configClass() { return rt::class_named("ScriptVwCfg"); }
