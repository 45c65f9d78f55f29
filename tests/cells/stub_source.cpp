/*
 * Registers the stubs with the runtime, tying each selector string to the C++ method that answers
 * it.
 */
#include "cells/stub_source.h"

#include "runtime/class_def.h"

// requestData and requestCsaX raise one shared counter; csaXVector, curveCltn and avgXPsdInfo
// answer the same pointer, so a test cannot give them different data.
TS_CLASS(StubSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid), TS_OP("datamatPtr", datamatPtr), TS_OP("maskPtr", maskPtr),
         TS_OP("requestCsaX", requestCsaX), TS_OP("csaXValid", csaXValid), TS_OP("csaXVector", csaXVector),
         TS_OP("curveCltn", curveCltn), TS_OP("avgXPsdInfo", avgXPsdInfo),
         TS_OP("peakvalCltn", peakvalCltn), TS_OP("traceInfoPeakvalCltn", traceInfoPeakvalCltn));
TS_CLASS(StubModel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("lateralRes", lateralRes));
// One colon per argument: value, from-unit, to-unit.
TS_CLASS(StubHeightConverter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("convert:from:to:", convertFromTo));
