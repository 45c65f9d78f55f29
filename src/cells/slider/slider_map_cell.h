// "Slider Map (ABS)": the air-bearing surface of the rails of a slider, from the map and region map
// of the full slider analysis cell above it. The rails are cleaned (sigma clip, trims, spikes),
// fitted and split into per-rail maps, and the slider's shape is measured: crown, camber, twist,
// their heights and angles, lengths and widths, the high point of the ABS and the rail area
// difference.
//
// Heights are in phase counts (102), lengths and offsets in pixels (101), angles in radians; a
// result holds kNoValue until the run that computes it, and every run starts by clearing them all.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/texture/statistics/material_ratio.h"
#include "cells/map_cell.h"
#include "core/result_records.h"
#include "model/cells/param_cell.h"
#include "units/no_value.h"

class NumDC;

class MHSliderDC : public MatDC {
  TS_OBJECT(MHSliderDC)
 public:
  MHSliderDC() = default;
  explicit MHSliderDC(rt::ArchiveInit a) : MatDC(a) {}
  MHSliderDC(const MHSliderDC&) = default;
  // "masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:".
  static MHSliderDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                           rt::Object* linear, rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  DataCell* clear() override;
  DataCell* reset(int32_t flags) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  ParamCell* param(const char* ident) const;
  ParamCell* attrib(const char* ident) const;
  NumDC* result(const char* ident) const;
  void keepResult(NumDC* r) { results_.push_back(r); }

  void* windowInfoPtr() { return &window_; }
  void* allSurfInfoPtr() { return &all_; }
  void* plnSurfInfoPtr() { return &fits_[0]; }
  void* sphSurfInfoPtr() { return &fits_[1]; }
  void* cylSurfInfoPtr() { return &fits_[2]; }
  void* cylSurfInfoAPtr() { return &fits_[3]; }
  void* cylSurfInfoBPtr() { return &fits_[4]; }
  void* cylSurfInfoCPtr() { return &fits_[5]; }
  void* L_datamatPtr() { return &left_; }
  void* L_windowInfoPtr() { return &leftWindow_; }
  void* L_plnSurfInfoPtr() { return &leftFit_; }
  void* R_datamatPtr() { return &right_; }
  void* R_windowInfoPtr() { return &rightWindow_; }
  void* R_plnSurfInfoPtr() { return &rightFit_; }
  void* C_datamatPtr() { return &center_; }
  void* CR_datamatPtr() { return &centerRegion_; }
  void* C2_datamatPtr() { return &center2_; }
  void* R2_datamatPtr() { return &outer_; }
  void* C_windowInfoPtr() { return &cWindow_; }
  void* CR_windowInfoPtr() { return &crWindow_; }
  void* C2_windowInfoPtr() { return &c2Window_; }
  void* C_plnSurfInfoPtr() { return &centerFit_; }
  int32_t C_dataValid() const { return cValid_; }
  int32_t CR_dataValid() const { return crValid_; }
  int32_t C2_dataValid() const { return c2Valid_; }
  // The material-ratio curve of the cell map between its peak and valley, for the bearing-ratio
  // plot: made on request, kept until the map changes.
  MHSliderDC* calcAfcInfo();
  MHSliderDC* requestAfcInfo() { return afcValid_ ? this : calcAfcInfo(); }
  int32_t afcInfoValid() const { return afcValid_; }
  void* afcInfoPtr() { return &afc_; }
  rt::Object* nomLengthPC() const { return param("P_NOMINAL_LENGTH"); }
  rt::Object* nomWidthPC() const { return param("P_NOMINAL_WIDTH"); }
  double nomLength() const { return nomLength_; }
  int32_t nomWidth() const { return nomWidth_; }
  double avgLength() const { return length_; }
  int32_t sliderType() const { return sliderType_; }
  double sliderAngle() const { return sliderAngle_; }
  int32_t deskew() const { return deskew_; }
  // The pads' average heights above the rails: all pads, left, right, centre.
  double padAvgHt() const { return pads_[0]; }
  double padAvgHtLeft() const { return pads_[1]; }
  double padAvgHtRight() const { return pads_[2]; }
  double padAvgHtCenter() const { return pads_[3]; }

  // "4PtTw", "TwistHt", "TwistHt (sphere)", "TwistHt (coef)", "TwistHt (coef2)", "Twist",
  // "Twist (sphere)", "Crown", "Crown 2", "Camber", "Camber A", "Camber B", "Camber C",
  // "CamberHt", "CmbAng (Avg)", "CmbAng (Median)".
  enum Shape { k4PtTw, kTwistHt, kTwistHtSph, kTwistHtCoef, kTwistHtCoef2, kTwist, kTwistSph, kCrown, kCrown2,
               kCamber, kCamberA, kCamberB, kCamberC, kCamberHt, kCmbAngAvg, kCmbAngMedian, kShapeCount };
  double shape_[kShapeCount] = {};
  double length_ = kNoValue, width_ = kNoValue, hiPtX_ = kNoValue, hiPtY_ = kNoValue, peakValue_ = kNoValue,
         railAreaDiff_ = kNoValue, centerRailAvgHtLocal_ = kNoValue, lapContourAngle_ = kNoValue,
         sliderAngle_ = kNoValue;
  double pads_[4] = {kNoValue, kNoValue, kNoValue, kNoValue};

 private:
  struct Run;
  int run(Run& r);
  int railMaps(Run& r);
  int shapeResults(Run& r);
  int highPoint(Run& r);
  int centerRailLocalAverage(datamat& outer, const windowInfo& W);
  void sphereTwist(Run& r, bool dsk);
  int pads(Run& r);
  void clearResults();
  bool needed(const char* ident) const;

  rt::Object* height_ = nullptr;
  rt::Object* angleCvtr_ = nullptr;
  std::vector<ParamCell*> params_, attribs_;
  std::vector<NumDC*> results_;
  windowInfo window_{};
  allSurfInfo all_{};
  surfInfo fits_[6] = {};
  datamat left_{}, right_{}, center_{}, centerRegion_{}, center2_{}, outer_{};
  windowInfo leftWindow_{}, rightWindow_{}, cWindow_{}, crWindow_{}, c2Window_{};
  surfInfo leftFit_{}, rightFit_{}, centerFit_{};
  int32_t cValid_ = 0, crValid_ = 0, c2Valid_ = 0, afcValid_ = 0;
  afcInfo afc_{};
  double nomLength_ = 0;
  int32_t nomWidth_ = 0, sliderType_ = 0;
  int32_t deskew_ = 0;
};
