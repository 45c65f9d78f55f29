// Flatness groups: the minimum zone of a map with the tilt of its plane ("ISO Flatness and
// Tilt"), and the flatness of a slider's rails against the plane of the whole slider ("Flatness",
// "Flatness 2").
#pragma once
#include <cstdint>

#include "core/result_records.h"
#include "results/numeric/result_groups.h"

class TiltDC;

// "ISO Flatness and Tilt", "D_ISO_FLATNESS_AND_TILT": the least distance between two parallel
// planes enclosing every valid point of the source's map ("ISO Flatness", in the height unit) and
// the tilt of those planes (a tilt group reading "planeSurfInfoPtr", its plane turned to world
// orientation). Not valid without a lateral calibration; a failed search goes to the application
// as a library error. Made by
// "masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:".
class IsoFlatness2DC : public MnuDC {
  TS_OBJECT(IsoFlatness2DC)
 public:
  IsoFlatness2DC() = default;
  explicit IsoFlatness2DC(rt::ArchiveInit a) : MnuDC(a) {}
  static IsoFlatness2DC* make(const rt::Class* cls, rt::Object* model, int32_t lateralUnits, rt::Object* lateral,
                              int32_t heightUnits, rt::Object* height);
  DataCell* process() override;
  void* planeSurfInfoPtr() { return &plane_; }
  IsoFlatness2DC* worldCoordExtentSelector(rt::Sel s);
  // The source's answer to the extent operation, or the application's camera extent without one.
  uint32_t worldCoordExtent();

 private:
  int32_t heightUnits_ = 0;
  rt::Object* heightConverter_ = nullptr;
  rt::Sel extentSel_ = rt::sel<"worldCoordExtent">;
  double flatness_ = kNoValue;
  surfInfo plane_{};
};

// "Flatness" ("D_FLATNESS", with the centre rail) or "Flatness 2" ("D_FLATNESS_2", without):
// at the corners of each rail window the rail plane's height above the slider plane; "HighPt" the
// largest (never below 0), "LowPt" the smallest (never above 0) and the flatness their
// difference. Made by "masterModel:heightUnits:heightUnitsConverter:useCenterRail:".
class MHFlatnessDC : public MnuDC {
  TS_OBJECT(MHFlatnessDC)
 public:
  MHFlatnessDC() = default;
  explicit MHFlatnessDC(rt::ArchiveInit a) : MnuDC(a) {}
  static MHFlatnessDC* make(const rt::Class* cls, rt::Object* model, int32_t heightUnits, rt::Object* height,
                            int32_t useCenterRail);
  DataCell* process() override;

 private:
  void bind();
  int32_t useCenterRail_ = 0;
  double high_ = kNoValue, low_ = kNoValue, flatness_ = kNoValue;
};
