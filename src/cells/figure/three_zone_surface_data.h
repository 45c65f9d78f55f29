// "Surface Data" of the three-zone radius scale: the residual of the last measured map after its
// sphere fit, its peak/valley and rms, the sag of the last measurement and the three zone radii,
// with a filled and an oblique plot. Every number comes from the application: the data set
// computes nothing itself.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "model/cells/data_set.h"

class NumPC;

class RadSl3ZDC : public DataSet {
  TS_OBJECT(RadSl3ZDC)
 public:
  RadSl3ZDC() = default;
  explicit RadSl3ZDC(rt::ArchiveInit a) : DataSet(a) {}
  RadSl3ZDC(const RadSl3ZDC&) = default;
  static RadSl3ZDC* masterModelNewSurface(const rt::Class* cls, rt::Object* model);
  const rt::Class* configClass() override;
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  uint32_t worldCoordExtent();
  void* datamatPtr() const { return surfaceMat_; }
  DataCell* peakvalDC() const { return pvDC_; }
  NumPC* trimCell() const { return trimPC_; }

 private:
  DataCell* pvDC_ = nullptr;
  NumPC* trimPC_ = nullptr;
  NumPC* trimmedDisp_ = nullptr;
  datamat* surfaceMat_ = nullptr;  // the application's map, not owned
};
