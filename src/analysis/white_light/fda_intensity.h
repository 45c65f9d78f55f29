// The intensity map of a white-light analysis: the extraction with the gaps of the intensity
// filled from the neighbours, and the rebuild, from the whole scan in memory, of the pixels that
// still have none once the heights are final.
#pragma once
#include <cstdint>

#include "analysis/white_light/fda_extract.h"

// Runs the extraction; with an intensity map in the record, pixels whose intensity did not come
// from their own signal take the value filled in from their neighbours, or, where none can be
// filled and fringes are to be removed, are flagged (1) in the record's workMat.
[[nodiscard]] int fda_extract_all(fdaParms* p, datamat* out, pixelFit* fits, int32_t* computed);

// Rebuilds the flagged pixels from the scan in memory around each one's surface frame (the
// height filled in from ever wider neighbourhoods), or, failing a height, from its whole scan.
void FixACMat(fdaParms* p, const datamat* heights);
