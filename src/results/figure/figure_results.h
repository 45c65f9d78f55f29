// The figure results a phase map cell carries (tilt, radius, power, astigmatism, sag, twist, the
// radius group, homogeneity): result cells with their names and units, made by the map cell's
// creation. They read the fits their source keeps (its plane, sphere, cylinder and combined fit
// records, in pixels about the window centre, with the window and the radius of the fitted data).
#pragma once
#include "core/result_records.h"
#include "results/numeric/named_result.h"
#include "results/numeric/result_groups.h"

// The form results read from their source's fits: "masterModel:" sets the label, ident, menu key 3
// and the fit the class reads; NumDC's "masterModel:internalUnits:unitsConverter:" adds the units.
#define TS_FORM_RESULT(Name) TS_COMPUTED_RESULT(Name)
// Sphere fit: x2y2 R^2, R the source's radius.
TS_FORM_RESULT(PwrDC)
// Cylinder fit: x2 W^2 / 4 and y2 H^2 / 4 over the source's window W x H.
TS_FORM_RESULT(PwrxDC)
TS_FORM_RESULT(PwryDC)
// Cylinder fit: -(x2 + y2) R^2 / 2, -x2 W^2 / 4, -y2 H^2 / 4.
TS_FORM_RESULT(SagDC)
TS_FORM_RESULT(SagxDC)
TS_FORM_RESULT(SagyDC)
// Cylinder fit: -xy H W / 2.
TS_FORM_RESULT(CylTwistDC)
// Sphere fit: r^2 / (2 (-x2y2)) with r the pixel size in the result's units; 0 for a flat fit,
// no value without lateral calibration.
TS_FORM_RESULT(RadDC)
// Cylinder fit, y = xy and x = x2 - y2: the axis atan2(y, x) / 2; no value when both are 0.
TS_FORM_RESULT(AstAngDC)
#undef TS_FORM_RESULT

// Cylinder fit: the astigmatic height difference sqrt(x^2 + y^2) R^2 at the radius R (the source's
// radius, or the double its radius operation points at when one is set); no value when x and y
// are both 0.
class AstMagDC : public NumDC {
  TS_OBJECT(AstMagDC)
 public:
  AstMagDC() = default;
  explicit AstMagDC(rt::ArchiveInit a) : NumDC(a) {}
  static AstMagDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  AstMagDC* radiusSelector(rt::Sel s);
  int32_t calc() override;

 private:
  rt::Sel radiusSel_;
};

// "Camber", "D_CAMBER": the cylinder fit's -x2 W^2 / 4 over the width W of the window its window
// operation answers ("windowInfoPtr" unless set); no value for a fit of no points.
class CamberDC : public NumDC {
  TS_OBJECT(CamberDC)
 public:
  CamberDC() = default;
  explicit CamberDC(rt::ArchiveInit a) : NumDC(a) {}
  static CamberDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  CamberDC* windowInfoSelector(rt::Sel s);
  int32_t calc() override;

 private:
  rt::Sel windowSel_ = rt::sel<"windowInfoPtr">;
};

// "RadCrv", "D_RADCRV": the radii of curvature of the combined fit, r^2 / (2 (-c)) for the
// sphere's x2y2 and the cylinder's x2 and y2 coefficients ("RadCrv", "RadCrv X", "RadCrv Y"), r
// the pixel size in the group's height units; 0 for a flat coefficient. Made by
// "masterModel:heightUnits:heightUnitsConverter:"; the three results read the group's doubles.
class RadCrvDC : public MnuDC {
  TS_OBJECT(RadCrvDC)
 public:
  RadCrvDC() = default;
  explicit RadCrvDC(rt::ArchiveInit a) : MnuDC(a) {}
  static RadCrvDC* masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
  DataCell* process() override;
  NumDC* radCrvNumDC() const { return result(0); }
  NumDC* radCrvXNumDC() const { return result(1); }
  NumDC* radCrvYNumDC() const { return result(2); }

 private:
  // The results' data addresses are the group's own fields; a group read from a file binds them again.
  void bindResults();
  int32_t heightUnits_ = 0;
  rt::Object* heightConverter_ = nullptr;
  double radCrv_ = kNoValue, radCrvX_ = kNoValue, radCrvY_ = kNoValue;
};

// "Homogeneity", "D_HOMOG": the peak-to-valley of the source's map in metres divided by the
// application's part thickness (a pure number); no value without a thickness. Made by
// "masterModel:heightUnits:heightUnitsConverter:" with the unit and converter of the heights.
class HomogDC : public NumDC {
  TS_OBJECT(HomogDC)
 public:
  HomogDC() = default;
  explicit HomogDC(rt::ArchiveInit a) : NumDC(a) {}
  static HomogDC* masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
  int32_t calc() override;

 private:
  int32_t heightUnits_ = 0;
  rt::Object* heightConverter_ = nullptr;
};

// "Tilt", "D_TILT": how far the plane fitted to the source's map ("plnSurfInfoPtr") leans, as
// angles in radians shown through an angle converter the group owns: "Tilt X" and "Tilt Y" along
// the axes, "TltMag" along the steepest slope and "TltAng" its direction (0 for a level plane).
// The slopes (height units a lateral unit) are compared with the length of one lateral unit in
// height units; without that length (no lateral calibration) the group is not valid. Made by
// "masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:".
class TiltDC : public MnuDC {
  TS_OBJECT(TiltDC)
 public:
  TiltDC() = default;
  explicit TiltDC(rt::ArchiveInit a) : MnuDC(a) {}
  static TiltDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  static TiltDC* masterModelLateralHeight(const rt::Class* cls, rt::Object* model, int32_t lateralUnits,
                                          rt::Object* lateralConverter, int32_t heightUnits,
                                          rt::Object* heightConverter);
  DataCell* process() override;
  void terminate() override;
  NumDC* tiltXNumDC() const { return result(0); }
  NumDC* tiltYNumDC() const { return result(1); }
  NumDC* tiltMagNumDC() const { return result(2); }
  NumDC* tiltAngNumDC() const { return result(3); }
  void* tiltXPtr() { return &tiltX_; }
  void* tiltYPtr() { return &tiltY_; }
  void* tiltMagPtr() { return &tiltMag_; }
  void* tiltAngPtr() { return &tiltAng_; }

 private:
  int32_t lateralUnits_ = 0;
  rt::Object* lateralConverter_ = nullptr;
  int32_t heightUnits_ = 0;
  rt::Object* heightConverter_ = nullptr;
  rt::Object* angleConverter_ = nullptr;  // owned
  double tiltX_ = kNoValue, tiltY_ = kNoValue, tiltMag_ = kNoValue, tiltAng_ = kNoValue;
};
