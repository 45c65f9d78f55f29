// The roughness/waviness profile cell: a child of the roughness/waviness map cell that cuts one
// profile per definition from the conditioned input map or, for a single definition while the map
// cell holds a waviness or high-frequency map, the same line or circle through every band
// (input, roughness, then waviness and/or high frequency) so that the bands can be compared along
// one path. Parabola fits and autocovariances are computed when a result asks for them.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/texture/spectra/profile_spectrum.h"
#include "cells/profiles/profile_cell.h"
#include "core/result_records.h"

class AdvTextSlcDC : public SlcDC {
  TS_OBJECT(AdvTextSlcDC)
 public:
  AdvTextSlcDC() = default;
  explicit AdvTextSlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  AdvTextSlcDC(const AdvTextSlcDC&) = delete;

  static AdvTextSlcDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  AdvTextSlcDC* createResults();
  AdvTextSlcDC* createPlots();
  SlcDC* sliceDefsModeUpdate(rt::OrdCltn* defs, int32_t mode, int32_t update) override;
  DataCell* process() override;
  DataCell* reset(int32_t flags) override;
  void terminate() override;
  const rt::Class* configClass() override;

  AdvTextSlcDC* calcCurvInfo();
  AdvTextSlcDC* calcAutocovInfo();
  AdvTextSlcDC* requestCurvInfo() { return curvValid_ ? this : calcCurvInfo(); }
  AdvTextSlcDC* requestAutocovInfo() { return autocovValid_ ? this : calcAutocovInfo(); }
  int32_t curvInfoValid() const { return curvValid_; }
  int32_t autocovInfoValid() const { return autocovValid_; }
  const std::vector<curvInfo*>& curvInfoCltn() const { return curv_; }
  const std::vector<autocovInfo*>& autocovCltn() const { return autocov_; }
  void* curvRecords() { return &curv_; }
  void* autocovRecords() { return &autocov_; }
  int32_t bandProfiles() const { return bands_; }

 private:
  // The map profile i is cut from: its band when the profiles are bands, else the input map.
  const datamat* mapOf(rt::Object* source, int32_t i, bool waviness) const;
  // Sizes the profile list and its records for n profiles; false after reporting a lack of room.
  bool sizeProfiles(int32_t n);
  void outOfMemory();

  rt::Object* height_ = nullptr;
  rt::Object* lateral_ = nullptr;
  rt::Object* lateralSpatFreq_ = nullptr;
  std::vector<curvInfo*> curv_;
  int32_t curvValid_ = 0;
  std::vector<autocovInfo*> autocov_;
  int32_t autocovValid_ = 0;
  int32_t bands_ = 0;
};
