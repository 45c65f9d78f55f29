// The slope map of its parent's height map (magnitude, along x or along y), optionally over a
// map thinned by a sample step, and the profile cell of a slope map. Slopes are in quarters of a
// phase count per pixel.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "cells/profiles/profile_cell.h"

class NumPC;
class TpDC;

class SlpMatDC : public MatDC {
  TS_OBJECT(SlpMatDC)
 public:
  SlpMatDC() = default;
  explicit SlpMatDC(rt::ArchiveInit a) : MatDC(a) {}
  SlpMatDC(const SlpMatDC&) = default;
  // Slope type 0 magnitude ("D_SLP_MAT"), 1 along x ("D_SLPX_MAT"), 2 along y ("D_SLPY_MAT").
  static SlpMatDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                         rt::Object* slope, int32_t slopeType);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  NumPC* sampleParam() const { return sample_; }
  NumPC* sampleAttrib() const { return sampleA_; }

 private:
  int (*slope_)(const datamat*, datamat*) = nullptr;
  NumPC* sample_ = nullptr;
  NumPC* sampleA_ = nullptr;
  TpDC* tp_ = nullptr;
};

class SlpSlcDC : public SlcDC {
  TS_OBJECT(SlpSlcDC)
 public:
  SlpSlcDC() = default;
  explicit SlpSlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  static SlpSlcDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                         rt::Object* slope);
  const rt::Class* configClass() override;
};
