// The test calibrator's class, registered once for every source of a test program.
#include "measure_cal.h"

TS_CLASS(MeasureCal, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("resolution", resolution),
         TS_OP("obliquity", obliquity), TS_OP("nominalMag", nominalMag), TS_OP("magnification", magnification), TS_OP("selectionSTR", selectionSTR),
         TS_OP("sdcCalibration", sdcCalibration));
