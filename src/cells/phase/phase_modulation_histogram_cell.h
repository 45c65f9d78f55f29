// The two-dimensional histogram of the connected phase map (rows) against the modulation map
// (columns) of the application, at most 400 x 400 cells, shown in a data window.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"

class PhModMatDC : public MatDC {
  TS_OBJECT(PhModMatDC)
 public:
  PhModMatDC() = default;
  explicit PhModMatDC(rt::ArchiveInit a) : MatDC(a) {}
  PhModMatDC(const PhModMatDC&) = default;
  static constexpr int32_t kMaxSide = 400;
  static PhModMatDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
};
