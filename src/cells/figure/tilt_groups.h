// The tilt groups beside the map's own plane-fit tilt ("Tilt", results/figure): the tilt of test
// area 1 with the height the tilted plane rises across that area ("Tilt2DC"), a group that shows
// a tilt record another cell computed ("TltDC"), and the tilt direction folded into a half circle
// ("TltAngDC"). Angles are radians shown through an angle converter.
#pragma once
#include <cstdint>

#include "core/fit/surface_fit.h"
#include "core/records.h"
#include "results/numeric/result_groups.h"

// "Tilt", "D_TILT" of a test/reference map: the plane fit of test area 1 ("T1_plnSurfInfoPtr")
// against the pixel size in phase counts, and "TltZMag", the rise across the valid points of the
// test area's map ("T1_datamatPtr") turned so that the tilt runs along x (no value when turning
// fails). Not valid without a lateral calibration. Made by
// "masterModel:heightUnits:heightUnitsConverter:" (the unit of "TltZMag").
class Tilt2DC : public MnuDC {
  TS_OBJECT(Tilt2DC)
 public:
  Tilt2DC() = default;
  explicit Tilt2DC(rt::ArchiveInit a) : MnuDC(a) {}
  static Tilt2DC* make(const rt::Class* cls, rt::Object* model, int32_t heightUnits, rt::Object* heightConverter);
  DataCell* process() override;
  void terminate() override;
  NumDC* tiltXNumDC() const { return result(0); }
  NumDC* tiltYNumDC() const { return result(1); }
  NumDC* tiltMagNumDC() const { return result(2); }
  NumDC* tiltAngNumDC() const { return result(3); }
  NumDC* tiltZMagNumDC() const { return result(4); }

 private:
  void bindResults();
  int32_t heightUnits_ = 0;
  rt::Object* heightConverter_ = nullptr;
  rt::Object* angleConverter_ = nullptr;  // owned
  double tiltX_ = kNoValue, tiltY_ = kNoValue, tiltMag_ = kNoValue, tiltAng_ = kNoValue;
  double tiltZMag_ = kNoValue;
};

// "Tilt" showing the tiltInfo record its data operation answers on its data source (the cell the
// creator names, else the parent). Made by "masterModel:angleUnitsConverter:"; the creator sets
// the data operation (and the valid one).
class TltDC : public MnuDC {
  TS_OBJECT(TltDC)
 public:
  TltDC() = default;
  explicit TltDC(rt::ArchiveInit a) : MnuDC(a) {}
  static TltDC* make(const rt::Class* cls, rt::Object* model, rt::Object* angleConverter);
  DataCell* process() override;
  NumDC* tiltXNumDC() const { return result(0); }
  NumDC* tiltYNumDC() const { return result(1); }
  NumDC* tiltMagNumDC() const { return result(2); }
  NumDC* tiltAngNumDC() const { return result(3); }
  void* tiltInfoPtr() { return &tilt_; }

 private:
  void bindResults();
  tiltInfo tilt_{kNoValue, kNoValue, kNoValue, kNoValue};
};

// "Tilt Angle", "D_TLT_ANG": the direction of the steepest slope of the source's plane fit folded
// into [-pi/2, pi/2] (exactly +-pi/2 kept); no value without a lateral calibration. Made by
// "masterModel:heightUnits:heightUnitsConverter:angleUnitsConverter:".
class TltAngDC : public NumDC {
  TS_OBJECT(TltAngDC)
 public:
  TltAngDC() = default;
  explicit TltAngDC(rt::ArchiveInit a) : NumDC(a) {}
  static TltAngDC* make(const rt::Class* cls, rt::Object* model, int32_t heightUnits, rt::Object* heightConverter,
                        rt::Object* angleConverter);
  int32_t calc() override;
  // The direction folded into the half circle.
  static double folded(double angle);

 private:
  int32_t heightUnits_ = 0;
  rt::Object* heightConverter_ = nullptr;
};

namespace figure {
// The pixel size of the application's lateral resolution in phase counts through the height
// converter; 0 without a lateral calibration.
double pixel_in_counts(rt::Object* model, rt::Object* heightConverter);
}  // namespace figure
