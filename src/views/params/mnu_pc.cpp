#include "views/params/mnu_pc.h"

#include "runtime/class_def.h"

TS_CLASS(MnuPC, ParamCell, "#SS@@@@@iiic", rt::Archivable::yes, TS_FIELDS());
