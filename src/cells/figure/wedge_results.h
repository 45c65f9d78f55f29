// The angles of a transmitted part from the tilt of its measured wavefront: the wedge of a window
// ("Wedge") and the angle error of a prism ("Angle Err").
#pragma once
#include <cstdint>

#include "core/records.h"
#include "results/numeric/result_groups.h"

// "Wedge", "D_WEDGE": the tilt of the source's plane fit ("plnSurfInfoPtr") against the pixel
// size in phase counts of the wavefront, over 2 (n - 1) for a part of index n > 1 (2 otherwise):
// "Wedge Mag", "Wedge Ang" (the tilt direction itself), "Wedge X", "Wedge Y", and "Beam Deviation"
// (n - 1) times the magnitude where the set-up has one. Not valid without a lateral calibration or
// with n < 1. A valid group draws the wedge direction as an arrow across the window its window
// operation answers on the video monitor. Made by "masterModel:heightUnits:heightUnitsConverter:".
class WedgeDC : public MnuDC {
  TS_OBJECT(WedgeDC)
 public:
  WedgeDC() = default;
  explicit WedgeDC(rt::ArchiveInit a) : MnuDC(a) {}
  static WedgeDC* make(const rt::Class* cls, rt::Object* model, int32_t heightUnits, rt::Object* heightConverter);
  DataCell* process() override;
  void terminate() override;
  WedgeDC* windowInfoSelector(rt::Sel s);
  WedgeDC* markersToVideoMonitor();
  NumDC* wedgeMagNumDC() const { return result(0); }
  NumDC* wedgeAngNumDC() const { return result(1); }
  NumDC* wedgeXNumDC() const { return result(2); }
  NumDC* wedgeYNumDC() const { return result(3); }
  NumDC* beamDeviationDC() const { return result(4); }
  // The arrow across a window for a direction: from the window centre's mirror point to the point
  // half the window's larger side along the direction (camera rows grow downward).
  static void arrow(const windowInfo& w, double angle, flt_pnt2* from, flt_pnt2* to);

 private:
  void bindResults();
  int32_t heightUnits_ = 0;
  rt::Object* heightConverter_ = nullptr;  // kept for the creator; the wedge needs no height unit
  rt::Object* angleConverter_ = nullptr;   // owned
  double wedgeX_ = kNoValue, wedgeY_ = kNoValue, wedgeMag_ = kNoValue, wedgeAng_ = kNoValue;
  double beamDeviation_ = kNoValue;
  rt::Sel windowSel_ = rt::sel<"windowInfoPtr">;
};

// "Angle Err", "D_ANG_ERR": the x tilt of the source's plane fit against the pixel size in phase
// counts of the wavefront, over the application's angle-error factor; no value without a lateral
// calibration or a factor. Made by "masterModel:internalUnits:unitsConverter:heightUnitsConverter:".
class PrismAngErrDC : public NumDC {
  TS_OBJECT(PrismAngErrDC)
 public:
  PrismAngErrDC() = default;
  explicit PrismAngErrDC(rt::ArchiveInit a) : NumDC(a) {}
  static PrismAngErrDC* make(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter,
                             rt::Object* heightConverter);
  int32_t calc() override;

 private:
  rt::Object* heightConverter_ = nullptr;  // kept for the creator
};

namespace figure {
// The application's lateral resolution as phase counts of its wavefront (phase resolution and
// input wavelength, scale 1); 0 without a lateral calibration.
double pixel_in_wavefront_counts(rt::Object* model);
}  // namespace figure
