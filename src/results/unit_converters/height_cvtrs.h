// Converters that go through the phase context of a map: heights (lengths, waves, phase counts,
// fringes), height ratios, slopes, and the velocities and accelerations of a spinning disk.
//
// A phase context answers by name "quorPhaseRes" (phase-resolution index 0, 1, 2), "intfScaleFactor",
// "obliquityFactor" (1 when it has none) and "wavelengthIn" (metres). A length cell (output
// wavelength, part thickness) answers "numberInUnits:" 15 (metres) or, failing that, "number".
#pragma once
#include "results/unit_converters/un_cvtr.h"

// What a conversion through the phase context needs; ok when all of it is known.
struct phase_scale {
  int32_t index = -1;
  double scale = 0, wavelengthIn = 0, wavelengthOut = 0;
  bool ok() const;
  // Metres per phase count; no value when not ok.
  double metresPerCount() const;
};

class HtUnCvtr : public UnCvtr {
  TS_OBJECT(HtUnCvtr)
 public:
  // "phaseContext:wavelengthOutCell:" (class): a converter that depends on both.
  static HtUnCvtr* phaseContextWavelengthOutCell(const rt::Class* cls, rt::Object* context, rt::Object* waveOut);
  bool isValidUnit(int32_t code) const override;
  double convertFromTo(double value, int32_t from, int32_t to) override;
  bool allConversionsOk() override { return scaleNow().ok(); }
  rt::Object* phaseContext() const { return context_; }
  rt::Object* wavelengthOutCell() const { return waveOut_; }

 protected:
  phase_scale scaleNow() const;
  double heightFromTo(double value, int32_t from, int32_t to) const;
  int inputCount() const override { return 2; }
  Input* input(int i) override { return i == 0 ? &context_ : &waveOut_; }
  Input context_;
  Input waveOut_;
};

// Heights divided by a length (the part thickness): ratio units 1001 plain, 1002 percent, 1003
// ppm, 1004 ppb, beside the height units.
class HtRatioUnCvtr : public HtUnCvtr {
  TS_OBJECT(HtRatioUnCvtr)
 public:
  // "phaseContext:wavelengthOutCell:ratioDivisorCell:" (class).
  static HtRatioUnCvtr* phaseContextWavelengthOutCellRatioDivisorCell(const rt::Class* cls, rt::Object* context,
                                                                     rt::Object* waveOut, rt::Object* divisor);
  bool isValidUnit(int32_t code) const override;
  double convertFromTo(double value, int32_t from, int32_t to) override;

 protected:
  int inputCount() const override { return 3; }
  Input* input(int i) override { return i == 2 ? &divisor_ : HtUnCvtr::input(i); }

 private:
  Input divisor_;
};

// Slopes: internal 85 (four times the phase counts per pixel), 81 uin/mil, 82 um/mm, 83 waves per
// centimetre and the angles 31-36 (the angle whose tangent is the slope). 84 and 86 convert to
// nothing.
class SlUnCvtr : public UnCvtr {
  TS_OBJECT(SlUnCvtr)
 public:
  // "client:phaseContext:lateralResCell:wavelengthOutCell:" (class); client is the map cell.
  static SlUnCvtr* clientPhaseContextLateralResCellWavelengthOutCell(const rt::Class* cls, rt::Object* client,
                                                                    rt::Object* context, rt::Object* res,
                                                                    rt::Object* waveOut);
  bool isValidUnit(int32_t code) const override;
  double convertFromTo(double value, int32_t from, int32_t to) override;
  double convFactorFromTo(int32_t from, int32_t to) override;
  rt::Object* client() const { return client_; }

 protected:
  int inputCount() const override { return 3; }
  Input* input(int i) override { return i == 0 ? &context_ : i == 1 ? &res_ : &waveOut_; }

 private:
  double toRise(double value, int32_t code) const;    // dimensionless rise per run
  double fromRise(double rise, int32_t code) const;
  Input client_;
  Input context_;
  Input res_;
  Input waveOut_;
};

// Velocities: internal 104 (phase counts per revolution-scaled time), 131-142 the lengths 11-22
// per second. The disk speed cell answers "number" (revolutions per minute); without a value the rate factor is 1.
class VelUnCvtr : public UnCvtr {
  TS_OBJECT(VelUnCvtr)
 public:
  // "phaseContext:diskVelocityCell:" (class).
  static VelUnCvtr* phaseContextDiskVelocityCell(const rt::Class* cls, rt::Object* context, rt::Object* disk);
  bool isValidUnit(int32_t code) const override;
  double convertFromTo(double value, int32_t from, int32_t to) override;

 protected:
  virtual int32_t internalCode() const { return 104; }
  virtual int32_t firstCode() const { return 131; }
  virtual double rateFactor(double rpm) const;
  int inputCount() const override { return 2; }
  Input* input(int i) override { return i == 0 ? &context_ : &disk_; }
  Input context_;
  Input disk_;
};

// Accelerations: internal 105, 151-162 the lengths per second squared, rate factor (2 pi RPM/60)^2.
class AccUnCvtr : public VelUnCvtr {
  TS_OBJECT(AccUnCvtr)
 protected:
  int32_t internalCode() const override { return 105; }
  int32_t firstCode() const override { return 151; }
  double rateFactor(double rpm) const override;
};
