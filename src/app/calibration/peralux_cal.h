// The lateral calibrator of the zoom interferometer: the interferometer calibrator's panel and
// calibrations over the instrument's zoom settings instead of apertures. A calibration is kept
// in the system information and written to the system calibration file at once; the spherical
// record is kept by its calibrated camera coordinates and its pixel values are worked out again
// from the camera geometry whenever they are asked for.
#pragma once
#include <cstdint>
#include <string>

#include "app/calibration/orvane_cal.h"

struct sysInfo;

class PeraluxCalCntrlr : public OrvaneCalCntrlr {
  TS_OBJECT(PeraluxCalCntrlr)
 public:
  PeraluxCalCntrlr() = default;
  explicit PeraluxCalCntrlr(rt::ArchiveInit a) : OrvaneCalCntrlr(a) {}

  static PeraluxCalCntrlr* newFrom(const rt::Class* cls, InterfVw* view);
  OrvaneCalCntrlr* masterModel(rt::Object* app) override;

  float magnification() override { return magnification_; }
  float resolution() override;
  float nominalMag() override { return nominalZoom_; }
  std::string selectionSTR() override;
  uint32_t nSelections() const { return nSelections_; }
  uint32_t selectionIndex() const { return selectionIndex_; }
  PeraluxCalCntrlr* updateSelections();
  PeraluxCalCntrlr* newSelectionIndex(uint32_t i);
  InterfCalCntrlr* nextSelection() override;
  InterfCalCntrlr* previousSelection() override;
  PeraluxCalCntrlr* selectSysObjSTR(const char* label);
  rt::Object* magnificationSet(float m) override;
  rt::Object* resolutionSet(float r) override;
  int32_t doSDCCalibration() override;
  PeraluxCalCntrlr* updateSdcCalibration();
  PeraluxCalCntrlr* printSdcCalInfo();
  sdcInfo* sdcCalibration() override;
  float sdcResolution() override;
  // A zoom's label: " %.3fX Zoom " with a fractional part, else " %.0fX Zoom ".
  static std::string zoomLabel(double nominal);

 protected:
  std::string valuesLine(float r) override;
  // A zoom needs no aperture.
  const char* selectionRefusal() override { return nullptr; }

 private:
  sysInfo* info() const;

  uint32_t nSelections_ = 0;
  uint32_t selectionIndex_ = 0;
  float nominalZoom_ = 0;
  float magnification_ = 0;
};

class PeraluxCal : public OrvaneCal {
  TS_OBJECT(PeraluxCal)
 public:
  PeraluxCal() = default;
  explicit PeraluxCal(rt::ArchiveInit a) : OrvaneCal(a) {}

  static PeraluxCal* newFrom(const rt::Class* cls, rt::Object* app);
  InterfVwCntrlr* defaultCntrlr() override;
  PeraluxCalCntrlr* zoomPanel() const;
  OrvaneCal* instrumentIdPztDrive(int32_t id, int32_t pztDrive) override;
  OrvaneCal* reset() override { return this; }
  rt::Object* controls() const;
  int32_t objective() const { return objective_; }
  PeraluxCal* objective(int32_t n);
  PeraluxCal* selectSysObjSTR(const char* label);
  PeraluxCal* newObjective();

 private:
  int32_t objective_ = -1;
};
