// "TPC": the four TPC regions of the air-bearing surface of a "TPC 1" or "TPC 2" slider, from
// the slider map and region map of the full slider analysis above it: each region's mean height,
// average width (row span) plus the cut thickness, the means of the first, middle and last third
// of its rows, their difference C - A and the tilt of a plane through the last third; and the mean
// of the four regions together. Heights are scaled and offset as the user sets before they are
// published; tilts and widths are not.
#pragma once
#include <cstdint>

#include "core/fit/surface_fit.h"
#include "model/cells/data_set.h"

class NumPC;

class TpcDC : public DataSet {
  TS_OBJECT(TpcDC)
 public:
  TpcDC() = default;
  explicit TpcDC(rt::ArchiveInit a) : DataSet(a) {}
  TpcDC(const TpcDC&) = default;
  // "masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:".
  static TpcDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                      rt::Object* linear, rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  void* tiltInfoPtr1() { return &tilt_[0]; }
  void* tiltInfoPtr2() { return &tilt_[1]; }
  void* tiltInfoPtr3() { return &tilt_[2]; }
  void* tiltInfoPtr4() { return &tilt_[3]; }
  NumPC* scalarPC() const { return scalar_; }
  NumPC* offsetPC() const { return offset_; }
  NumPC* scalarAttribute() const { return scalarAttr_; }
  NumPC* offsetAttribute() const { return offsetAttr_; }

  double meanAll_ = 0;
  double mean_[4] = {}, width_[4] = {}, bandA_[4] = {}, bandB_[4] = {}, bandC_[4] = {}, cMinusA_[4] = {};
  tiltInfo tilt_[4] = {};

 private:
  int run(rt::Object* source);
  rt::Object* lateral_ = nullptr;
  NumPC* scalar_ = nullptr;
  NumPC* scalarAttr_ = nullptr;
  NumPC* offset_ = nullptr;
  NumPC* offsetAttr_ = nullptr;
};
