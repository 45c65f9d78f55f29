// The runout profiles of a disk: lines or circles cut from a runout map, with their TIR, length or
// circumference, roughness, and the sag and radius of a parabola fitted to each profile on request.
#pragma once
#include <cstdint>
#include <vector>

#include "cells/profiles/profile_cell.h"
#include "core/result_records.h"

class DiskFlatSlcDC : public SlcDC {
  TS_OBJECT(DiskFlatSlcDC)
 public:
  DiskFlatSlcDC() = default;
  explicit DiskFlatSlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  DiskFlatSlcDC(const DiskFlatSlcDC&) = delete;
  // The spatial-frequency converter is taken and not used.
  static DiskFlatSlcDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                              rt::Object* lateralSpatFreq, rt::Object* height);
  DataCell* process() override;
  DataCell* reset(int32_t flags) override;
  void terminate() override;
  const rt::Class* configClass() override;
  DiskFlatSlcDC* calcCurvInfo();
  DiskFlatSlcDC* requestCurvInfo() { return curvValid_ ? this : calcCurvInfo(); }
  int32_t curvInfoValid() const { return curvValid_; }
  const std::vector<curvInfo*>& curvInfoCltn() const { return curv_; }
  void* curvRecords() { return &curv_; }

 private:
  std::vector<curvInfo*> curv_;
  int32_t curvValid_ = 0;
};
