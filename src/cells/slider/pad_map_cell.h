// "Pad Map": the air-bearing pads of a slider (the left, right and, on sliders with one, centre
// ABS regions of the pad data the full slider analysis prepares). It measures the slider's crown,
// camber (whole and in three bands along the pads), camber angles and height, twist and twist
// heights, the tilts of the pad area and of each pad and the pads' average heights, and it serves
// its pad fits and windows to the two flatness groups below it.
//
// Fits are made in matrix orientation and flipped into world y orientation in place; copies are
// turned by the slider angle when the slider map deskews. Camber never reads a turned fit. A
// result holds kNoValue until the run that computes it; "4PtTw" is offered but never computed.
#pragma once
#include <cstdint>
#include <vector>

#include "cells/map_cell.h"
#include "core/fit/surface_fit.h"
#include "units/no_value.h"

class NumDC;

class MHPadDC : public MatDC {
  TS_OBJECT(MHPadDC)
 public:
  MHPadDC();
  explicit MHPadDC(rt::ArchiveInit a);
  MHPadDC(const MHPadDC&) = delete;
  // "masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:".
  static MHPadDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                        rt::Object* linear, rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  DataCell* clear() override;
  DataCell* reset(int32_t flags) override;
  void terminate() override;

  NumDC* result(const char* ident) const;
  void* allSurfInfoPtr() { return &all_; }
  void* plnSurfInfoPtr() { return &fits_[0]; }
  void* sphSurfInfoPtr() { return &fits_[1]; }
  void* cylSurfInfoPtr() { return &fits_[2]; }
  void* L_plnSurfInfoPtr() { return &padFit_[0]; }
  void* R_plnSurfInfoPtr() { return &padFit_[1]; }
  void* C_plnSurfInfoPtr() { return &padFit_[2]; }
  void* L_windowInfoPtr() { return &padWindow_[0]; }
  void* R_windowInfoPtr() { return &padWindow_[1]; }
  void* C_windowInfoPtr() { return &padWindow_[2]; }
  int32_t C_dataValid() const { return cValid_; }
  const datamat& padMatrix(int k) const { return pad_[k]; }
  const surfInfo& bandFit(int k) const { return bandFits_[k]; }

  enum Value { kPadTiltX, kPadTiltY, kLeftTiltX, kLeftTiltY, kRightTiltX, kRightTiltY, kCenterTiltX, kCenterTiltY,
               k4PtTw, kTwistHt, kTwistHtCoef, kTwistHtCoef2, kTwist, kCrown, kCrown2, kCamber, kCamberA, kCamberB,
               kCamberC, kCamberHt, kCmbAngAvg, kCmbAngMedian, kPadAvgHt, kPadAvgHtLeft, kPadAvgHtRight,
               kPadAvgHtCenter, kValueCount };
  double value_[kValueCount];

 private:
  struct Run;
  int run(Run& r);
  int pads(Run& r);
  int shape(Run& r);
  bool needed(const char* ident) const;
  void releasePads();

  rt::Object* height_ = nullptr;
  rt::Object* angleCvtr_ = nullptr;
  std::vector<NumDC*> results_;
  windowInfo window_{};
  allSurfInfo all_{};
  surfInfo fits_[3] = {};
  surfInfo bandFits_[3] = {};
  // Left, right, centre.
  datamat pad_[3] = {};
  windowInfo padWindow_[3] = {};
  surfInfo padFit_[3] = {};
  int32_t cValid_ = 0;
};
