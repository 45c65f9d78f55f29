// The roughness results a phase map cell carries besides rms and Ra (skewness and kurtosis, the
// ten-point heights and the Swedish height), as far as the map cells need them yet: result cells
// with their names and units. Their figures come with the texture result cells.
#pragma once
#include "results/numeric/named_result.h"

TS_NAMED_RESULT(RskuDC)
TS_NAMED_RESULT(RzDDC)
TS_NAMED_RESULT(RzIDC)
TS_NAMED_RESULT(R3zIDC)
TS_NAMED_RESULT(SwHtDC)
