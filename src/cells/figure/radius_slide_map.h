// The radius slide map: the surface map of a sphere slid between its cat's-eye and confocal
// positions, shown with its best-fit sphere removed. The sphere power left in the data at either
// position is turned into the focus error it means for the test beam, and in the full set-up the
// slide distance corrected by the two focus errors is the radius of curvature.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/fit/surface_fit.h"
#include "units/no_value.h"

class RadSlMatDC : public MatDC {
  TS_OBJECT(RadSlMatDC)
 public:
  // The application's set-up types.
  enum : int32_t { kCatseyeOnly = 0, kConfocalOnly = 1, kRadius = 2 };

  RadSlMatDC() = default;
  explicit RadSlMatDC(rt::ArchiveInit a) : MatDC(a) {}

  // "masterModel:heightUnitsConverter:": ident "D_RAD_SL_MAT", the application as data source,
  // the save button, the peak/valley and rms groups, the results, the statistics and the plots.
  static RadSlMatDC* make(const rt::Class* cls, rt::Object* model, rt::Object* heightUnitsConverter);

  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent();

  // The axial defocus that a wavefront sag p (metres) means for a beam of f-number n.
  static double focusError(double p, double n);

  void* windowInfoPtr() { return &window_; }
  void* confocalCylSurfInfoPtr() { return &cylinder_; }
  void* confocalLateralRadiusPtr() { return &confocalLateralRadius_; }
  int32_t catseyeInfoValid() const { return catseyeInfoValid_; }
  int32_t confocalInfoValid() const { return confocalInfoValid_; }
  int32_t radiusInfoValid() const { return radiusInfoValid_; }
  double confocalPower() const { return confocalPower_; }
  double confocalError() const { return confocalError_; }
  double confocalPoints() const { return confocalPoints_; }
  double catseyePower() const { return catseyePower_; }
  double catseyeError() const { return catseyeError_; }
  double catseyePoints() const { return catseyePoints_; }
  double dmiPosition() const { return dmiPosition_; }
  double slideDistance() const { return slideDistance_; }
  double radiusOfCurv() const { return radiusOfCurv_; }

 private:
  void createChildren();
  DataCell* failLibrary(int err);

  rt::Object* heightUnitsConverter_ = nullptr;
  windowInfo window_{};
  surfInfo cylinder_{};
  double confocalLateralRadius_ = kNoValue;
  double confocalPower_ = kNoValue, confocalError_ = kNoValue, confocalPoints_ = kNoValue;
  double catseyePower_ = kNoValue, catseyeError_ = kNoValue, catseyePoints_ = kNoValue;
  double dmiPosition_ = kNoValue, slideDistance_ = kNoValue, radiusOfCurv_ = kNoValue;
  int32_t catseyeInfoValid_ = 0, confocalInfoValid_ = 0, radiusInfoValid_ = 0;
};
