// "Left ABS Map", "Right ABS Map", "Center ABS Map": one rail of a slider, cut out of the slider
// map above it under the rail's window, optionally trimmed, fitted (plane, sphere, cylinder, and a
// cylinder in each third of its length), a chosen surface removed, and measured: crown, cambers,
// tilt, radius of curvature (also over a length without the rail's ends), length, width and the
// material-ratio curve.
//
// The fits and bands come from the trimmed map before the removal; the map the plots and
// roughness results read is after it. After a run the fits are in world y orientation, turned by
// the slider angle when deskewing; the restricted fit is never turned.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/texture/statistics/material_ratio.h"
#include "cells/map_cell.h"
#include "core/fit/surface_fit.h"
#include "model/cells/param_cell.h"
#include "units/no_value.h"

class MHRailDC : public MatDC {
  TS_OBJECT(MHRailDC)
 public:
  MHRailDC() = default;
  explicit MHRailDC(rt::ArchiveInit a) : MatDC(a) {}
  MHRailDC(const MHRailDC&) = delete;
  // "masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:".
  static MHRailDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                         rt::Object* linear, rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  DataCell* clear() override;
  DataCell* reset(int32_t flags) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  MHRailDC* windowInfoSelector(rt::Sel s) { return windowSel_ = s, this; }
  ParamCell* param(const char* ident) const;
  ParamCell* attrib(const char* ident) const;

  void* windowInfoPtr() { return &window_; }
  void* allSurfInfoPtr() { return &all_; }
  void* resSurfInfoPtr() { return &restricted_; }
  void* plnSurfInfoPtr() { return &fits_[0]; }
  void* sphSurfInfoPtr() { return &fits_[1]; }
  void* cylSurfInfoPtr() { return &fits_[2]; }
  void* cylSurfInfoAPtr() { return &bands_[0]; }
  void* cylSurfInfoBPtr() { return &bands_[1]; }
  void* cylSurfInfoCPtr() { return &bands_[2]; }
  int32_t resInfoValid() const { return resValid_; }
  int32_t afcInfoValid() const { return afcValid_; }
  void* afcInfoPtr() { return &afc_; }
  void* avgLengthPtr() { return &avgLength_; }
  void* avgWidthPtr() { return &avgWidth_; }
  MHRailDC* calcAfcInfo();
  MHRailDC* requestAfcInfo() { return afcValid_ ? this : calcAfcInfo(); }

  double avgLength_ = kNoValue, avgWidth_ = kNoValue, nomLengthUsed_ = 0, crown_ = kNoValue;

 private:
  int run();

  rt::Sel windowSel_ = rt::sel<"windowInfoPtr">;
  std::vector<ParamCell*> params_, attribs_;
  windowInfo window_{};
  allSurfInfo all_{}, restricted_{};
  int32_t resValid_ = 0, afcValid_ = 0;
  surfInfo fits_[3] = {};
  surfInfo bands_[3] = {};
  afcInfo afc_{};
};
