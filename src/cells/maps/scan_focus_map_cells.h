// The application's scan-focus maps shown in data windows: the height map with its plane fit, and
// the intensity map. Their data source (the application) answers scanFocusHeightMatValid /
// scanFocusHeightMatPtr and scanFocusIntenMatValid / scanFocusIntenMatPtr.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/fit/surface_fit.h"

class ScanFocusIyMatDC : public MatDC {
  TS_OBJECT(ScanFocusIyMatDC)
 public:
  ScanFocusIyMatDC() = default;
  explicit ScanFocusIyMatDC(rt::ArchiveInit a) : MatDC(a) {}
  ScanFocusIyMatDC(const ScanFocusIyMatDC&) = default;
  static ScanFocusIyMatDC* masterModelLateral(const rt::Class* cls, rt::Object* model, int32_t lateralUnits,
                                              rt::Object* lateralConverter);
  DataCell* process() override;
  const rt::Class* configClass() override;
  // The own map's width in the high and height in the low 16 bits.
  uint32_t worldCoordExtent() const;

 protected:
  // Copies the source map of the two operations into the own map: 0, -1 when the source is not
  // ready, or a library error.
  int copySource(rt::Sel valid, rt::Sel map);
  void report(int err);
};

class ScanFocusPhMatDC : public ScanFocusIyMatDC {
  TS_OBJECT(ScanFocusPhMatDC)
 public:
  ScanFocusPhMatDC() = default;
  explicit ScanFocusPhMatDC(rt::ArchiveInit a) : ScanFocusIyMatDC(a) {}
  static ScanFocusPhMatDC* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t lateralUnits,
                                            rt::Object* lateralConverter, int32_t heightUnits,
                                            rt::Object* heightConverter);
  DataCell* process() override;
  surfInfo* plnSurfInfoPtr() { return &plane_; }
  void* plnSurfInfoRecord() { return &plane_; }

 private:
  surfInfo plane_{};
};
