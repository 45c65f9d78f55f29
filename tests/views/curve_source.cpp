/*
 * Makes the curve source's three data operations callable by name at run time.
 */
#include "views/curve_source.h"

#include "runtime/class_def.h"

TS_CLASS(CurveSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid), TS_OP("curves", curves));
