// "Slider Map (All)": the whole air-bearing slider of a magnetic-head application in one map. The
// connected height map is cropped to its data and masked, divided into labelled regions by the
// finder of its slider type, levelled on the air-bearing surface, and measured: trailing edge,
// taper, hogout, reference piston and the focus error a pattern run over a bar refocuses by. The
// region map, slider angle and pad maps are what the rail, pad and shape cells under it read.
//
// Result fields hold kNoValue (the largest double) until a run stores them; every run starts by
// setting them all to no value, so a result never shows a value of an earlier map.
#pragma once
#include <cstdint>
#include <vector>

#include "cells/map_cell.h"
#include "model/cells/param_cell.h"
#include "core/result_records.h"
#include "units/no_value.h"


class NumDC;
namespace rt {
class CharString;
}

class MHSliderAllDC : public MatDC {
  TS_OBJECT(MHSliderAllDC)
 public:
  MHSliderAllDC() = default;
  explicit MHSliderAllDC(rt::ArchiveInit a) : MatDC(a) {}
  MHSliderAllDC(const MHSliderAllDC&) = default;
  // "masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:".
  static MHSliderAllDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                              rt::Object* linear, rt::Object* height);

  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  DataCell* clear() override;
  DataCell* reset(int32_t flags) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  // Regions file: the region map as the phase matrix of a data file (no data where the id is
  // negative). userSaveRegions asks the file manager for the path; saveRegionsTo: answers nil or
  // the message text.
  MHSliderAllDC* userSaveRegions();
  rt::CharString* saveRegionsTo(rt::Object* path);

  // ---- accessors
  ParamCell* param(const char* ident) const;
  ParamCell* attrib(const char* ident) const;
  // The numeric result of that ident, whatever group holds it.
  NumDC* result(const char* ident) const;
  void keepResult(NumDC* r) { results_.push_back(r); }
  rt::Object* sliderTypePC() const { return param("P_SLIDER_TYPE"); }
  rt::Object* sliderAlignTypePC() const { return param("P_ALIGNMENT_TYPE"); }
  rt::Object* sliderWidthPC() const { return param("P_SLIDER_WIDTH"); }
  rt::Object* hogoutWidthPC() const { return param("P_HOGOUT_WIDTH"); }
  rt::Object* railWidthPC() const { return param("P_RAIL_WIDTH"); }
  rt::Object* proximityHdLenPC() const { return param("P_PROX_LEN"); }
  rt::Object* connectFromTopPC() const { return param("P_CONNECT_TAPER_LAST"); }
  rt::Object* nomHogoutDepthPC() const { return param("P_NOMINAL_HOGOUT_DEPTH"); }
  rt::Object* nomPadDepthPC() const { return param("P_NOMINAL_PAD_DEPTH"); }
  rt::Object* trailEdgeLocPC() const { return param("P_TRAIL_EDGE_LOC"); }
  rt::Object* taperModePC() const { return param("P_TAPER_MODE"); }
  rt::Object* poleTipCutEndOffsPC() const { return param("P_POLE_TIP_CUT"); }
  rt::Object* taperLocationPC() const { return param("P_TAPER_LOCATION"); }
  rt::Object* fourPtTwistModePC() const { return param("P_FOUR_PT_TWIST_MODE"); }
  rt::Object* phaseHogoutPC() const { return param("P_NOM_HOGOUT_DEPTH_NEW"); }
  rt::Object* focusErrorDC() const;
  rt::Object* refTiltDC() const { return tiltGroup_; }
  int32_t sliderType() const { return sliderType_; }
  int32_t tpcCutThickness() const { return tpcCut_; }
  int32_t proximityLength() const { return proxLen_; }
  void* regionMap() { return &regions_; }
  int32_t regionMapValid() const { return regionMapValid_; }
  int32_t regionMapErr() const { return regionMapErr_; }
  void* padDataPtr() { return &pad_; }
  void* padWindowInfoPtr() { return &pad_.window; }
  void* absPadDataPtr() { return &absPad_; }
  int32_t padValid() const { return padValid_; }
  void* plnSurfInfoPtr() { return &plane_; }
  int32_t plnSurfInfoValid() const { return planeValid_; }
  int32_t lopValid() const { return lopValid_; }
  int32_t taperValid() const { return taperValid_; }
  int32_t hogoutValid() const { return hogoutValid_; }
  double sliderAngle() const { return angle_; }
  double lopoffCenterX() const { return lop_[6]; }
  double lopoffCenterY() const { return lop_[7]; }
  double focusError() const { return focusError_; }

  // Trailing edge: angle, left, right (rad); height, left, right (counts); lopoff centre x, y (m).
  double lop_[8] = {};
  // Trailing-edge distance: angle, left, right; height, left, right.
  double ted_[6] = {};
  double spare_ = 0;
  // Taper: length, length raw (px); angle; average height, centre average height; centre tilt x, y.
  double taper_[7] = {};
  // Hogout: points; average; A, B, C; A-C, A-B, B-C; tilt x, tilt y; Ra.
  double hogout_[11] = {};
  double centerBar_ = 0;
  double refPiston_ = 0;
  double focusError_ = 0;

 private:
  struct Run;
  int analyse(Run& r);
  int levelAndFind(Run& r);
  int despike(Run& r);
  int removePads(Run& r);
  void measure(Run& r);
  void recordAttributes(const Run& r);
  void clearResults();
  bool needed(const char* ident) const;
  bool watches(const rt::Object* sender) const;

  rt::Object* height_ = nullptr;
  rt::Object* angleCvtr_ = nullptr;
  std::vector<ParamCell*> params_;
  std::vector<ParamCell*> attribs_;
  std::vector<NumDC*> results_;
  rt::Object* tiltGroup_ = nullptr;
  int32_t sliderType_ = 0, alignType_ = 0;
  surfInfo plane_{};
  double angle_ = 0;
  int32_t planeValid_ = 0;
  shortmat regions_{};
  int32_t regionMapValid_ = 0, regionMapErr_ = 0;
  int32_t lopValid_ = 0, taperValid_ = 0, hogoutValid_ = 0;
  int32_t tpcCut_ = 3, proxLen_ = 0;
  datamat pad_{}, absPad_{};
  int32_t padValid_ = 0;
  rt::CharString* lastRegionsName_ = nullptr;
};
