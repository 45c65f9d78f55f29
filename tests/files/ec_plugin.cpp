// A stand-in error-correction plug-in for the tests: it fills the output map with the number of
// frames it was given and answers the fraction times 100 as its result. What the application
// handed it last is kept in ts_ec_seen, for a test to look up with dlsym. Built without the entry
// point (TS_EC_NO_ENTRY) it shows a library that lacks it.
#include <cmath>
#include <cstdint>

#include "core/records.h"
#include "files/error_correction.h"

#ifndef TS_EC_NO_ENTRY
extern "C" {
struct TsEcSeen {
  int32_t illuminationLoaded, method, wholeSetting;
  windowInfo illuminationWindow;
  double firstIllumination, lastIllumination;
};
TsEcSeen ts_ec_seen;
}

extern "C" int32_t ErrorCorrectionTool(acmat* frames, datamat* out, dfAttr*, ecCorrectionBlock* block,
                                       double fraction, int32_t code) {
  ts_ec_seen = TsEcSeen{block->illuminationLoaded, block->method, block->wholeSetting, {}, 0, 0};
  if (const doublemat* p = block->illumination; p && p->matrix) {
    ts_ec_seen.illuminationWindow = p->window;
    ts_ec_seen.firstIllumination = p->matrix[0];
    ts_ec_seen.lastIllumination = p->matrix[int64_t(p->window.width) * p->window.height - 1];
  }
  int64_t n = int64_t(out->window.width) * out->window.height;
  for (int64_t i = 0; i < n; ++i) out->matrix[i] = frames->n_frames * 1000 + block->method * 10 + code;
  return int32_t(std::lround(fraction * 100));
}
#else
extern "C" int32_t SomethingElse() { return 0; }
#endif
