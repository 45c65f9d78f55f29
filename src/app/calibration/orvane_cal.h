// The interferometer family's lateral calibrator: a plano calibration per instrument aperture
// (small and large), made from a line of known length drawn on the instrument's image or from a
// typed resolution and scaled by the encoded zoom when the application has one, and the spherical
// distortion calibration made on the phase map of a calibration sphere. The calibrations live in
// memory only; the application re-sets them with its instrument context.
#pragma once
#include <cstdint>

#include "app/calibration/interf_cal.h"
#include "app/calibration/orvane_cal_values.h"

class Button;
class StringLayer;
class OrvaneCal;


class OrvaneCalCntrlr : public InterfCalCntrlr {
  TS_OBJECT(OrvaneCalCntrlr)
 public:
  OrvaneCalCntrlr() = default;
  explicit OrvaneCalCntrlr(rt::ArchiveInit a) : InterfCalCntrlr(a) {}

  static OrvaneCalCntrlr* newFrom(const rt::Class* cls, InterfVw* view);
  virtual OrvaneCalCntrlr* masterModel(rt::Object* app);
  rt::Object* masterModel() const { return masterModel_; }
  OrvaneCal* cal() const;

  // The values kept for the calibrator's aperture; 0 without one.
  float getResolution();
  float getMagnification();
  float getRqiEncZoomMagCal();
  // The encoded zoom's magnification now, 0 without a zoom manager.
  float getRqiEncZoomMagCur();
  float resolution() override;
  float magnification() override { return getMagnification(); }
  OrvaneCalCntrlr* setResolutionAndMagnification(float res, float mag);
  rt::Object* magnificationSet(float m) override;
  rt::Object* resolutionSet(float r) override;
  virtual sdcInfo* sdcCalibration() { return &sdc_; }
  virtual float sdcResolution() { return sdc_resolution(sdc_); }
  int32_t resType() const { return resType_; }
  OrvaneCalCntrlr* setPlanoRes();
  OrvaneCalCntrlr* setSphericalRes();
  std::string selectionSTR() override;
  OrvaneCalCntrlr* selectSysApSTR(const char* label);
  OrvaneCalCntrlr* changeAperture();
  // The panel button's click: the other aperture, or, with no instrument aperture to step, the
  // reason in the application's message area.
  InterfCalCntrlr* nextSelection() override;
  InterfCalCntrlr* previousSelection() override { return changeAperture(); }
  int32_t currentSelection() { return 0; }
  OrvaneCalCntrlr* reset();
  int32_t doCalibration() override;
  int32_t getCalibration() override;
  virtual int32_t doSDCCalibration();
  OrvaneCalCntrlr* rqiEncZoomMagChanged(double mag);
  int32_t userRequest() override;
  InterfVwCntrlr* userPushed(rt::Object* button) override;
  OrvaneCalCntrlr* updateResBox();
  // The values line as it is shown.
  std::string valuesText() const;
  OrvaneCalCntrlr* saveCalInfoTo(const char*) { return this; }
  OrvaneCalCntrlr* readCalInfoFrom(const char*) { return this; }
  Button* fringesButton() const { return fringesButton_; }
  Button* dataButton() const { return dataButton_; }
  Button* planoButton() const { return planoButton_; }
  Button* sphericalButton() const { return sphericalButton_; }
  double lastLength() const { return lastLength_; }

  void terminate() override;

 protected:
  // The values line of a resolution, by the panel's set-up.
  virtual std::string valuesLine(float r);
  sdcInfo* sdcCalibrationRecord() { return &sdc_; }
  // No calibration without an aperture selected.
  const char* selectionRefusal() override;

 private:
  OrvaneCalCntrlr* layOut();
  int32_t slot() const;

  rt::Object* masterModel_ = nullptr;
  float calResolution_[2] = {};
  float calMagnification_[2] = {};
  float calZoomMag_[2] = {};
  float zoomMagOverride_ = 0;
  Button* fringesButton_ = nullptr;
  Button* dataButton_ = nullptr;
  Button* curDataButton_ = nullptr;
  Button* planoButton_ = nullptr;
  Button* sphericalButton_ = nullptr;
  Button* curResTypeButton_ = nullptr;
  StringLayer* titleLayer_ = nullptr;
  StringLayer* valueLayer_ = nullptr;
  double lastLength_ = 0;
  double lastSdcLength_ = 0;
  double lastSdcRadius_ = 0;
  sdcInfo sdc_{};
  int32_t resType_ = 0;
};

class OrvaneCal : public InterfCal {
  TS_OBJECT(OrvaneCal)
 public:
  OrvaneCal() = default;
  explicit OrvaneCal(rt::ArchiveInit a) : InterfCal(a) {}

  static OrvaneCal* newFrom(const rt::Class* cls, rt::Object* app);
  InterfVwCntrlr* defaultCntrlr() override;
  OrvaneCalCntrlr* panel() const;

  virtual OrvaneCal* instrumentIdPztDrive(int32_t id, int32_t pztDrive);
  int32_t pztDrive() override { return aperture_ == 1 ? 1 : 0; }
  int32_t aperture() const { return aperture_; }
  OrvaneCal* aperture(int32_t a);
  virtual OrvaneCal* reset();
  // The press on the picture: a plano or a spherical calibration by the panel's set-up.
  OrvaneCal* calibrateBySetUp();
  sdcInfo* sdcCalibration();
  void* sdcCalibrationPtr() { return sdcCalibration(); }
  OrvaneCal* readCalInfoFrom(const char* name);
  OrvaneCal* selectSysApSTR(const char* label);

 private:
  int32_t aperture_ = -1;
};
