/*
 * Puts the measurement records into their empty state, frees the matrices and maps of the ten
 * slots and counts the acquisition matrices flagged valid.
 */
#include "app/app_measurement.h"

#include "core/record_alloc.h"

AppMeasurement::AppMeasurement() {
  for (int i = 0; i < kSlots; ++i) {
    dm_init_data(&cn[i]);
    dm_init_ac(&ac[i]);
  }
  for (datamat& m : maps) dm_init_data(&m);
  attrPtrs[0] = &attr;
  // Entry i leads to slotAttr[i - 1], so slot 9 uses slotAttr[8].
  for (int i = 1; i < kSlots; ++i) attrPtrs[i] = &slotAttr[i - 1];
}

void AppMeasurement::releaseSlots() {
  for (int i = 0; i < kSlots; ++i) {
    dm_free_data(&cn[i]);
    dm_free_ac(&ac[i]);
  }
}

void AppMeasurement::getAcMatValidArray(void* array) const {
  auto* out = static_cast<int32_t*>(array);
  for (int i = 0; out && i < kSlots; ++i) out[i] = acValid[i];
}

int32_t AppMeasurement::getNumValidAcMats() const {
  int32_t n = 0;
  for (int i = 0; i < kSlots; ++i) n += acValid[i] != 0;
  return n;
}
