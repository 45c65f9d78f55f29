#include "coef_table_cases.h"

// The selector's three parts take the value, the unit it is in and the unit wanted, in that order.
TS_CLASS(CoefConverterStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("convert:from:to:", convertFromTo));
// The strings must stay as callers spell them: the tests hand dataValid and zernikeInfoPtr to a
// ZernDC as selectors.
TS_CLASS(CoefCellStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("zernikeInfoPtr", zernikeInfoPtr), TS_OP("seidelInfoPtr", seidelInfoPtr), TS_OP("mtfInfo", mtfInfo),
         TS_OP("heightUnits", heightUnits), TS_OP("heightUnitsConverter", heightUnitsConverter),
         TS_OP("defaultPrec", defaultPrec), TS_OP("dataSource", dataSource),
         TS_OP("cutoffFreqSpatial", cutoffFreqSpatial), TS_OP("cutoffFreqAngular", cutoffFreqAngular));
