// The classes of the light-level dialog's stand-ins, defined once for the programs that share them.
#include "llc_dialog_fixture.h"

#include "runtime/class_def.h"

TS_CLASS(LlcMaskEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("acquisitionMask", acquisitionMask));
TS_CLASS(LlcApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("assumeControlOfInstrHardware", assumeControlOfInstrHardware), TS_OP("maskEditor", maskEditor),
         TS_OP("targetRange", targetRange),
         TS_OP("maxSatPnts", maxSatPnts), TS_OP("lightLevelPct", lightLevelPct),
         TS_OP("setCtrlsToMatchLightLevel", setCtrlsToMatchLightLevel), TS_OP("errorNum:", errorNum),
         TS_OP("errorMessageSTR:", errorMessageSTR));
