// The modulation transfer function of a measured wavefront: the 64 x 64 MTF map with its cutoff
// frequencies and its values at a reference frequency in four directions, profiles drawn across
// it, and the MTF table of eleven frequencies by four directions.
#pragma once
#include <cstdint>

#include "analysis/wavelength_tuning/mtf_map.h"
#include "cells/map_cell.h"
#include "cells/profiles/profile_cell.h"
#include "units/no_value.h"

class NumPC;

class MtfMatDC : public MatDC {
  TS_OBJECT(MtfMatDC)
 public:
  MtfMatDC() = default;
  explicit MtfMatDC(rt::ArchiveInit a) : MatDC(a) {}
  MtfMatDC(const MtfMatDC&) = default;

  // "masterModel:": ident "D_MTF_MAT", its reference frequency, results, table and plots.
  static MtfMatDC* make(const rt::Class* cls, rt::Object* model);
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent();
  MtfMatDC* windowInfoSelector(rt::Sel s);

  void* mtfInfoPtr() { return &mtf_; }
  const mtfInfo& mtf() const { return mtf_; }
  double cutoffFreqSpatial() const { return cutoffSpatial_; }
  double cutoffFreqAngular() const { return cutoffAngular_; }
  double refMtf(int direction) const { return ref_[direction]; }
  double refMtfMean() const { return ref_[4]; }

 private:
  NumPC* freqCell(const char* ident) const;

  rt::Sel windowSel_ = rt::sel<"windowInfoPtr">;
  mtfInfo mtf_{};
  double cutoffSpatial_ = kNoValue, cutoffAngular_ = kNoValue;
  double ref_[5] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};  // 0, 45, 90, -45 degrees, mean
};

// The "MTF Profile": profiles across the MTF map, their peak/valley and the MTF profile plot.
class MtfSlcDC : public SlcDC {
  TS_OBJECT(MtfSlcDC)
 public:
  MtfSlcDC() = default;
  explicit MtfSlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  // "masterModel:spatialFreqUnitsConverter:": the converter is accepted and not kept.
  static MtfSlcDC* make(const rt::Class* cls, rt::Object* model, rt::Object* converter);
  const rt::Class* configClass() override;
};

// The "MTF Table": valid with its map; lists the MTF at tenths of the cutoff in four directions.
class MtfTableDC : public DataCell {
  TS_OBJECT(MtfTableDC)
 public:
  MtfTableDC() = default;
  explicit MtfTableDC(rt::ArchiveInit a) : DataCell(a) {}
  static MtfTableDC* make(const rt::Class* cls, rt::Object* model);
  DataCell* process() override;
  const rt::Class* configClass() override;
  DataCell* addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level) override;
};
