// The profiles of a spectrum map: the Radon projection of one texture direction with its rms, as
// the spectrum computed it, and the ordinary profile of the spectrum itself.
#pragma once
#include <cstdint>
#include <vector>

#include "cells/profiles/profile_cell.h"
#include "units/no_value.h"

class SpectMatDC;

class RadonSlcDC : public SlcDC {
  TS_OBJECT(RadonSlcDC)
 public:
  RadonSlcDC() = default;
  explicit RadonSlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  // "client:select:": slot 1 .. 6 (5 the direction near 0 degrees, 6 the one near 90).
  static RadonSlcDC* clientSelect(const rt::Class* cls, rt::Object* client, int32_t slot);
  DataCell* process() override;
  DataCell* reset(int32_t flags) override;
  int32_t sliceInfoValid();
  void* radonSliceCltn();
  const rt::Class* configClass() override;
  int32_t slot() const { return slot_; }
  double rms() const { return rms_; }

 private:
  rt::Object* client_ = nullptr;
  rt::Object* height_ = nullptr;
  rt::Object* lateral_ = nullptr;
  int32_t slot_ = 1;
  double rms_ = kNoValue;
};

class SpectSlcDC : public SlcDC {
  TS_OBJECT(SpectSlcDC)
 public:
  SpectSlcDC() = default;
  explicit SpectSlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  static SpectSlcDC* make(const rt::Class* cls, rt::Object* model);
  const rt::Class* configClass() override;
};

// The number a direction slot prints in its cells' labels: 1 .. 4, then 0 and 90.
int32_t spectrum_slot_number(int32_t slot);
