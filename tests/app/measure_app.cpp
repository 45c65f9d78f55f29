// The measuring application's class, registered once for every source of a test program.
#include "measure_app.h"

TS_CLASS(MeasureApp, App2, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());
