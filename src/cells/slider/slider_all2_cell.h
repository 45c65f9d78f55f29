// "Slider Map (All)" of the slider-finding application: one found slider of the bar at a time,
// analysed region by region (left, centre and right air-bearing surface, pads, etches, cavity)
// after levelling on its air-bearing plane; the finder above it hands the slider out, the slider
// index picks it, and the displayed map and each of its separate areas can be saved.
//
// Result fields hold kNoValue (the largest double) until a run stores them; every run starts by
// setting them all to no value, so a result never shows a value of an earlier slider.
#pragma once
#include <cstdint>
#include <vector>

#include "cells/map_cell.h"
#include "core/result_records.h"

class NumDC;
class ParamCell;
namespace rt {
class CharString;
}

class MHSliderAll2DC : public MatDC {
  TS_OBJECT(MHSliderAll2DC)
 public:
  MHSliderAll2DC();
  explicit MHSliderAll2DC(rt::ArchiveInit a);
  static MHSliderAll2DC* make(const rt::Class* cls, rt::Object* model);
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  DataCell* clear() override;
  void terminate() override;

  MHSliderAll2DC* sliderIndex(int32_t n);
  MHSliderAll2DC* userNextSlider();
  MHSliderAll2DC* userPrevSlider();
  // nil, or the message of the failure (the last file's, or a library error's).
  rt::CharString* saveEachData();

  void* plnSurfInfoPtr() { return &pln_; }
  void* leftPlnSurfInfoPtr() { return &fits_[0]; }
  void* rightPlnSurfInfoPtr() { return &fits_[3]; }
  rt::Object* focusErrorDC() const;
  ParamCell* param(const char* ident) const;
  ParamCell* attrib(const char* ident) const;
  NumDC* result(const char* ident) const;
  // The value field of a result (kNoValue without one).
  double value(const char* ident) const;
  // The region maps in their declared order: whole ABS; left ABS, pad, etch; right ABS, pad,
  // etch; centre ABS, pad, etch; cavity.
  enum Region { kAbs, kLeftAbs, kLeftPad, kLeftEtch, kRightAbs, kRightPad, kRightEtch, kCentreAbs, kCentrePad,
                kCentreEtch, kCavity, kRegions };
  const datamat* regionMat(Region r) const { return &maps_[r]; }

  // Value fields, one per result, by the results' table order.
  std::vector<double> values_;

 private:
  int32_t analyse(int32_t* message);
  void freeMaps();
  int32_t slotOf(const char* ident) const;
  bool needed(const char* ident) const;
  void set(const char* ident, double v);
  MHSliderAll2DC* step(int direction);

  rt::Object* lateral_ = nullptr;
  rt::Object* linear_ = nullptr;
  rt::Object* height_ = nullptr;
  rt::Object* angle_ = nullptr;
  std::vector<ParamCell*> params_;
  ParamCell* indexAttr_ = nullptr;
  std::vector<NumDC*> results_;
  surfInfo pln_{};
  surfInfo fits_[6] = {};  // left plane, sphere, cylinder; right plane, sphere, cylinder
  datamat maps_[kRegions] = {};
};
