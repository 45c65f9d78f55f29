// The runout maps of a disk: map 1 cuts the measured surface to its valid data, trims, filters and
// removes a surface from it and reports its total indicated runout; the masked map (below map 1)
// restricts that to the mask editor's default mask.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/records.h"
#include "core/result_records.h"

class NumPC;
class SelPC;
class BoolPC;
class ParamCell;

class DiskFlatMat1DC : public MatDC {
  TS_OBJECT(DiskFlatMat1DC)
 public:
  DiskFlatMat1DC() = default;
  explicit DiskFlatMat1DC(rt::ArchiveInit a) : MatDC(a) {}
  static DiskFlatMat1DC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                               rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  void* windowInfoPtr() { return &window_; }
  // The plane fitted to the processed map (y upward); null when the last fit failed, so that the
  // tilt shows no value rather than an old or half-made plane.
  void* plnSurfInfoPtr() { return planeValid_ ? &plane_ : nullptr; }

 private:
  windowInfo window_{};
  surfInfo plane_{};
  int32_t planeValid_ = 0;
};
