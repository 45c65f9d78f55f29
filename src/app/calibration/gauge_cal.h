// The lateral calibrator of the flatness/thickness/parallelism gauge: one calibrated magnification
// per position of its magnification changer, each shown by the field of view it gives. The gauge
// takes the panel's step as its magnification index when it hears "newObjective". Without an
// instrument it offers two steps and stores nothing.
#pragma once
#include <string>

#include "app/calibration/mag_step_cal.h"

class FTPCalCntrlr : public MagStepCalCntrlr {
  TS_OBJECT(FTPCalCntrlr)
 public:
  FTPCalCntrlr() = default;
  explicit FTPCalCntrlr(rt::ArchiveInit a) : MagStepCalCntrlr(a) {}

  // " %2.0f mm FOV " of the field of view the nominal magnification gives (0 logged when it has
  // none).
  std::string stepLabel(double nominal) override;

 protected:
  uint32_t stepsWithoutInstrument() override { return 2; }
  int readStep(int32_t* step) override;
  const char* stepReader() const override { return "ftp_read_motor"; }
  int driveStep(uint32_t from, uint32_t to) override;
  const char* stepDriver() const override { return "ftp_change_mag"; }
  void stepSelected() override;
};

class FTPCal : public MagStepCal {
  TS_OBJECT(FTPCal)
 public:
  FTPCal() = default;
  explicit FTPCal(rt::ArchiveInit a) : MagStepCal(a) {}

  static FTPCal* newFrom(const rt::Class* cls, rt::Object* app);
  InterfVwCntrlr* defaultCntrlr() override;
  FTPCal* newObjective();
  FTPCal* selectSysObjSTR(const char* label);
};
