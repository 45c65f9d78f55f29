// The base of the lateral calibrators: a camera view of the application's instrument whose panel
// keeps the calibration and answers the calibration contract (nominal and calibrated
// magnification, resolution in millimetres per pixel, obliquity, field of view, the selection's
// name). A press on the picture calibrates; the dependents hear "resolution" when a calibration
// was stored. The base panel answers the contract's neutral values; each family's panel keeps its
// own calibrations.
#pragma once
#include <cstdint>
#include <string>

#include "app/interf_vw.h"
#include "app/interf_vw_cntrlr.h"

class InterfCalCntrlr : public InterfVwCntrlr {
  TS_OBJECT(InterfCalCntrlr)
 public:
  InterfCalCntrlr() = default;
  explicit InterfCalCntrlr(rt::ArchiveInit a) : InterfVwCntrlr(a) {}

  virtual float nominalMag() { return 0.0f; }
  virtual float magnification() { return 0.0f; }
  virtual float resolution() { return 0.0f; }
  virtual float obliquity() { return 1.0f; }
  virtual float fieldOfView() { return 0.0f; }
  // The selection's name as the panel button shows it; empty when the panel has none.
  virtual std::string selectionSTR() { return ""; }
  InterfCalCntrlr* newData() override { return this; }
  InterfCalCntrlr* newContext() { return this; }
  // A resolution (millimetres per pixel) for display, "0.500 um/pixel" or "undefined"; the
  // decimals become the panel's read-out decimals.
  std::string resToDisplaySTR(float r);

  // Each family's panel has its own; the base reports the missing operation.
  virtual InterfCalCntrlr* nextSelection();
  virtual InterfCalCntrlr* previousSelection();
  // Nil, or a new string with the message for the user.
  virtual rt::Object* magnificationSet(float m);
  virtual rt::Object* resolutionSet(float r);
  virtual int32_t doCalibration();
  virtual int32_t getCalibration();

 protected:
  InterfCalCntrlr* decimals(int16_t d);
};

class InterfCal : public InterfVw {
  TS_OBJECT(InterfCal)
 public:
  InterfCal() = default;
  explicit InterfCal(rt::ArchiveInit a) : InterfVw(a) {}

  static InterfCal* newFrom(const rt::Class* cls, rt::Object* app);
  InterfVwCntrlr* defaultCntrlr() override;
  InterfCalCntrlr* calPanel() const;
  bool hasStretchBox() const override { return false; }

  float nominalMag();
  float magnification();
  float resolution();
  float obliquity();
  std::string selectionSTR();
  std::string resolutionSTR();
  InterfCal* nextSelection();
  InterfCal* previousSelection();

  int32_t instrumentId() const { return instrumentId_; }
  InterfCal* instrumentId(int32_t id);
  virtual int32_t pztDrive() { return 0; }
  int32_t canCalibrate() const { return canCalibrate_; }
  InterfCal* canCalibrate(int32_t on);

  InterfCal* newContext() override;
  // Instrument data only: nothing without an instrument or while the application does not hold it.
  int32_t getPhaseData() override;
  int32_t getIntensityData() override;
  // The picture's press and the menu's "Enter Cal": the panel calibrates; "resolution" follows a
  // stored calibration.
  InterfCal* calibrate();
  InterfCal* calFromUser();
  InterfCal* userPushedCal(rt::Object* button);

 private:
  // Clears what is shown and forbids calibrating: answers 0.
  int32_t noData();
  // The client's cell of that name drawn, the data type noted when something was.
  int32_t fetch(rt::Sel cell, int32_t type);
  int32_t instrumentId_ = -1;
  int32_t canCalibrate_ = 0;
};
