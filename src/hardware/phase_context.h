// The phase context of an application: the interferometer scale factor, the input wavelength, the
// phase resolution and the obliquity factor that turn phase counts into heights, cached from the
// cells it was made with. It listens to those cells and tells its dependents "changed" when one of
// them changes, while its notification is on (on at creation).
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "runtime/owners.h"

class PhaseContext : public rt::Object {
  TS_OBJECT(PhaseContext)
 public:
  PhaseContext() = default;
  PhaseContext(const PhaseContext&) = delete;
  // "intfScaleFactorCell:wavelengthInCell:userPhaseResCell:obliquityFactorCell:"; a missing
  // obliquity cell means a factor of 1.
  static PhaseContext* newWithCells(const rt::Class* cls, rt::Object* scale, rt::Object* waveIn, rt::Object* phaseRes,
                                    rt::Object* obliquity);
  // Follows these cells from now on (the parameter cells of acquisition, or the attribute cells of
  // a loaded file), and reads them at once; with notification on, tells the dependents when a
  // value differs from before.
  PhaseContext* bindCells(rt::Object* scale, rt::Object* waveIn, rt::Object* phaseRes, rt::Object* obliquity);
  double intfScaleFactor() const { return scale_; }
  double wavelengthIn() const { return waveIn_; }
  // The phase-resolution code: 0 and 1 for keys 0 and 1, 2 for any other key (4096, 32768 and
  // 131072 counts per fringe).
  int32_t quorPhaseRes() const { return phaseRes_ == 0 ? 0 : phaseRes_ == 1 ? 1 : 2; }
  int32_t userPhaseRes() const { return phaseRes_; }
  double obliquityFactor() const { return obliquity_; }
  PhaseContext* setNotify(int32_t on);
  int32_t notify() const { return notify_; }

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  void refresh(int which);
  rt::Watch<rt::Object> cells_[4];  // the application's parameter cells
  double scale_ = 0, waveIn_ = 0, obliquity_ = 1;
  int32_t phaseRes_ = 0;
  int32_t notify_ = 1;
};
