// The mask editor of the multi-surface measurement: besides masks and fiducials it keeps the test
// and the reference calibration marker, cross fiducials numbered 65000 ("T") and 65001 ("R") in a
// group of their own, which the applications read and set in camera pixels and which are saved
// as a calibration-marker file (an archive of the group).
#pragma once
#include <cstdint>
#include <string>

#include "app/masks/mask_editor.h"

class KVLMaskEditor : public MaskEditor {
  TS_OBJECT(KVLMaskEditor)
 public:
  static constexpr int32_t kTestMarker = 65000;
  static constexpr int32_t kRefMarker = 65001;
  // The answer of a coordinate read without such a marker.
  static constexpr int32_t kNoMarker = 650;

  KVLMaskEditor() = default;
  explicit KVLMaskEditor(rt::ArchiveInit a) : MaskEditor(a) {}
  static KVLMaskEditor* newFrom(const rt::Class* cls, rt::Object* client);

  FidsGroup* calMarkers() const { return calMarkers_; }
  // Sizes and positions in calibrated millimetres; the marker is the caller's.
  Fiducial* makeCrossCalMarkerOf(float size, realPoint at);
  // The marker becomes the only one selected, numbered n; nil does nothing.
  KVLMaskEditor* addCalMarker(Fiducial* m, int32_t n);
  KVLMaskEditor* deleteCalMarker(Fiducial* m);
  int32_t tstCalMarkerDefined() const { return markerNumbered(kTestMarker) ? 1 : 0; }
  int32_t refCalMarkerDefined() const { return markerNumbered(kRefMarker) ? 1 : 0; }
  KVLMaskEditor* delTstCalMarkers() { return deleteNumbered(kTestMarker); }
  KVLMaskEditor* delRefCalMarkers() { return deleteNumbered(kRefMarker); }
  // The first marker's camera pixel, each coordinate truncated toward zero: 0, or kNoMarker with
  // out unchanged.
  int32_t tstCalMarkerCoords(int16_t* out) { return coords(kTestMarker, out); }
  int32_t refCalMarkerCoords(int16_t* out) { return coords(kRefMarker, out); }
  // Markers from camera pixels; each array given is freed here (points and record).
  KVLMaskEditor* newTstCalMarkerCoords(flt_pnt2_ary* a);
  KVLMaskEditor* newRefCalMarkerCoords(flt_pnt2_ary* a);
  KVLMaskEditor* newCalMarkerCoords(flt_pnt2_ary* test, flt_pnt2_ary* reference);
  // Nil, or a new string with the message.
  rt::Object* saveCalMarkersTo(rt::Object* path);
  rt::Object* loadCalMarkersFrom(rt::Object* path);
  MaskEditor* saveCalMarkers();
  MaskEditor* loadCalMarkers();
  const std::string& calMarkerFileName() const { return calMarkerFileName_; }

  // In calibration-marker mode (2) these work on the markers; otherwise as the mask editor's.
  MaskEditor* setTitleForBasicMode() override;
  // A marker of the kind chosen on the panel, unless one of that kind exists: then nil.
  Figure* addCrossOf(float size, realPoint at) override;
  MaskEditor* deleteSelectedFigures() override;
  MaskEditor* drawFiguresSolidOn(int device) override;
  MaskEditor* drawFiguresOutlinedOn(int device) override;
  MaskEditor* setLists() override;
  MaskEditor* reset() override;
  InterfVwCntrlr* defaultCntrlr() override;
  void terminate() override;

 private:
  Fiducial* markerNumbered(int32_t n) const;
  KVLMaskEditor* deleteNumbered(int32_t n);
  int32_t coords(int32_t n, int16_t* out);
  void addFrom(flt_pnt2_ary* a, int32_t n);
  // After markers were set from coordinates: none selected, the panel and views brought up to date.
  KVLMaskEditor* settledAfterSetting();

  FidsGroup* calMarkers_ = nullptr;
  std::string calMarkerFileName_;
};
