// The objective records of the microscope calibrators. An Objective holds one objective's name,
// numerical aperture (as text), obliquity factor, nominal and calibrated magnification and one set
// of turret reference coordinates (X, Y, Z, P, R, T); an Objective2 holds the calibration and the
// coordinates per image-zoom magnification in 15 zoom slots. A coordinate of FLT_MAX is an axis
// not set; a slot whose zoom is FLT_MAX is free. Records are equal (isEqual:, hash) by name,
// aperture, nominal magnification and obliquity only, so that a catalogue set holds each objective
// once whatever its calibration.
#pragma once
#include <cfloat>
#include <cstdint>

#include "runtime/object.h"

namespace rt {
class CharString;
}

namespace app {

constexpr float kCoordNotSet = FLT_MAX;
constexpr int kRefCoordCount = 6;
constexpr int kZoomSlots = 15;

class Objective : public rt::Object {
  TS_OBJECT(Objective)
 public:
  Objective();
  explicit Objective(rt::ArchiveInit) {}

  int32_t dispPos() const { return dispPos_; }
  Objective* dispPos(int32_t p);
  const char* labelSTR() const;
  Objective* labelSTR(const char* text);
  const char* naSTR() const;
  Objective* naSTR(const char* text);
  float obliquity() const { return obliquity_; }
  Objective* obliquity(float f);
  float nomMag() const { return nomMag_; }
  Objective* nomMag(float m);
  float calMag() const { return calMag_; }
  Objective* calMag(float m);
  float* refCoords() { return refCoords_; }
  void* refCoordsPtr() { return refCoords_; }  // the by-name reading of the row views
  Objective* refCoords(const float* six);
  Objective* resetRefCoords();
  bool zoomRequired() const { return false; }
  // Takes over the whole contents of a record of exactly this class; a record of another class is
  // refused with "anObj is not member of class Objective" and answers nil.
  Objective* copyContentsFrom(rt::Object* other);
  uint32_t hash() const;
  bool isEqual(rt::Object* other) override;

  bool sharable() const override { return true; }
  void terminate() override;
  const char* checkArchived() override;
  void sysAwake() override;

 private:
  int32_t dispPos_ = 0;
  rt::CharString* label_ = nullptr;
  rt::CharString* na_ = nullptr;
  float obliquity_ = 1.0f;
  float nomMag_ = 0;
  float calMag_ = 0;
  float refCoords_[kRefCoordCount] = {};
};

class Objective2 : public rt::Object {
  TS_OBJECT(Objective2)
 public:
  Objective2();
  explicit Objective2(rt::ArchiveInit) {}

  int32_t dispPos() const { return dispPos_; }
  Objective2* dispPos(int32_t p);
  int32_t curZoomIndex() const { return curZoomIndex_; }
  const char* labelSTR() const;
  Objective2* labelSTR(const char* text);
  const char* naSTR() const;
  Objective2* naSTR(const char* text);
  float obliquity() const { return obliquity_; }
  Objective2* obliquity(float f);
  float nomMag() const { return nomMag_; }
  Objective2* nomMag(float m);
  // Slot 0's calibration and coordinates.
  float calMag() const { return calMag_[0]; }
  Objective2* calMag(float m);
  float* refCoords() { return refCoords_; }
  Objective2* refCoords(const float* six);
  bool zoomRequired() const { return true; }

  bool userCal() const { return calMag_[curZoomIndex_] != 0; }
  bool userCalAtZoom(float z) const;
  float calMag2(float z) const;
  Objective2* calMag2(float z, float m);
  // The coordinates of the slot owned by z; else the first free slot's; else slot 0's.
  float* refCoords2(float z);
  Objective2* refCoords2(float z, const float* six);
  Objective2* setImgZoomMagResetCalResetTrc(float z, bool resetCal, bool resetTrc);
  float getImgZoomMag(int i) const;
  float getCurImgZoomMag() const { return imgZoomMag_[curZoomIndex_]; }
  Objective2* setCurImgZoomMag(float z);
  Objective2* resetImgZoomMag();
  Objective2* clrRefCoords2(int i);
  Objective2* resetAllRefCoords();
  Objective2* clrCalMag2(int i);
  Objective2* resetCalMag();
  Objective2* resetAll();

  // As Objective's, with "anObj is not member of class Objective2".
  Objective2* copyContentsFrom(rt::Object* other);
  uint32_t hash() const;
  bool isEqual(rt::Object* other) override;

  bool sharable() const override { return true; }
  void terminate() override;
  const char* checkArchived() override;
  void sysAwake() override;

 private:
  int slotOf(float z) const;  // first slot owned by z, or -1
  int freeSlot() const { return slotOf(kCoordNotSet); }
  float* slotCoords(int i) { return refCoords_ + i * kRefCoordCount; }

  int32_t dispPos_ = 0;
  int32_t curZoomIndex_ = 0;
  rt::CharString* label_ = nullptr;
  rt::CharString* na_ = nullptr;
  float obliquity_ = 1.0f;
  float nomMag_ = 0;
  float calMag_[kZoomSlots] = {};
  float imgZoomMag_[kZoomSlots] = {};
  // Slot i's coordinates are refCoords_[6i .. 6i+5].
  float refCoords_[kZoomSlots * kRefCoordCount] = {};
};

// The record hash: the label's text hash plus the integer part of
// 100^(2 - na) * nomMag * obliquity + 0.5 (na read as a decimal number, in single precision).
uint32_t objective_hash(const char* label, const char* na, float nomMag, float obliquity);

}  // namespace app
