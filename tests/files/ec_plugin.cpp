// A stand-in error-correction plug-in for the tests: it fills the output map with the number of
// frames it was given and answers the fraction times 100 as its result. Built without the entry
// point (TS_EC_NO_ENTRY) it shows a library that lacks it.
#include <cmath>
#include <cstdint>

#include "core/records.h"
#include "files/error_correction.h"

#ifndef TS_EC_NO_ENTRY
extern "C" int32_t ErrorCorrectionTool(acmat* frames, datamat* out, dfAttr*, ecCorrectionBlock* block,
                                       double fraction, int32_t code) {
  int64_t n = int64_t(out->window.width) * out->window.height;
  for (int64_t i = 0; i < n; ++i) out->matrix[i] = frames->n_frames * 1000 + block->method * 10 + code;
  return int32_t(std::lround(fraction * 100));
}
#else
extern "C" int32_t SomethingElse() { return 0; }
#endif
