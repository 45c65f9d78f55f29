// The lateral calibrator of the interferometer with a motorised two-position zoom: one calibrated
// magnification per zoom step, the zoom followed when the instrument is set and driven when the
// user steps it.
#pragma once
#include <string>

#include "app/calibration/mag_step_cal.h"

class TarnCalCntrlr : public MagStepCalCntrlr {
  TS_OBJECT(TarnCalCntrlr)
 public:
  TarnCalCntrlr() = default;
  explicit TarnCalCntrlr(rt::ArchiveInit a) : MagStepCalCntrlr(a) {}

  // " %.3fX Zoom " with a fractional part, else " %.0fX Zoom ".
  std::string stepLabel(double nominal) override;

 protected:
  int readStep(int32_t* step) override;
  const char* stepReader() const override { return "tarn_read_zoom"; }
  int driveStep(uint32_t from, uint32_t to) override;
  const char* stepDriver() const override { return "tarn_change_zoom"; }
};

class TarnCal : public MagStepCal {
  TS_OBJECT(TarnCal)
 public:
  TarnCal() = default;
  explicit TarnCal(rt::ArchiveInit a) : MagStepCal(a) {}

  static TarnCal* newFrom(const rt::Class* cls, rt::Object* app);
  InterfVwCntrlr* defaultCntrlr() override;
};
