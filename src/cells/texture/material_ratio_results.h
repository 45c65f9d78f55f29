// The two result groups that publish what a map or profile cell computed in a record of its own:
// the parameters of its height-distribution (normal probability) curve and of its material-ratio
// (bearing ratio) curve. They fetch no map: they ask the source to compute its record, test it
// and read it, copy its values (the two derived ones converted) into their own fields, and each
// child result reads one field. A value the record could not give shows as no value.
#pragma once
#include <cstdint>

#include "results/numeric/result_groups.h"

// "Mat Prob", "D_MAT_PROBABILITY", made by "masterModel:internalUnits:unitsConverter:" with the
// height unit and converter: Rpq and Rvq in heights, "Rmq (%)", and the limits of the plateau and
// valley regions in standard-normal units and as plain heights. The source answers
// "requestProbInfo", "probInfoValid", "probInfoPtr" and "probInfoInvalidate".
class MatProbDC : public MnuDC {
  TS_OBJECT(MatProbDC)
 public:
  MatProbDC() = default;
  explicit MatProbDC(rt::ArchiveInit a) : MnuDC(a) {}
  static MatProbDC* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
  DataCell* process() override;
  // Stale, the group has the source compute its probability record again on the next request.
  DataCell* dataStale(int32_t flag) override;
  using DataCell::dataStale;

 private:
  void bindResults();
  double values_[11] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue,
                        kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
};

// "Bearing Ratio", "D_BEAR_RATIO", made by "masterModel:heightUnits:heightUnitsConverter:
// areaUnitsConverter:": Rk with its midpoint, Rpk and Rvk with their thresholds, Mr1 and Mr2, the
// areas A1 and A2 (in no menu) and the volumes V1 and V2 in cubic metres (the record's sums of
// heights times the pixel area). Without a lateral calibration the group is not valid. The
// source answers "requestAfcInfo", "afcInfoValid" and "afcInfoPtr".
class BearRatioDC : public MnuDC {
  TS_OBJECT(BearRatioDC)
 public:
  BearRatioDC() = default;
  explicit BearRatioDC(rt::ArchiveInit a) : MnuDC(a) {}
  static BearRatioDC* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* height,
                                       rt::Object* area);
  DataCell* process() override;
  void terminate() override;

 private:
  void bindResults();
  int32_t heightUnits_ = 0;
  rt::Object* heightConverter_ = nullptr;
  rt::Object* areaConverter_ = nullptr;
  rt::Object* volumeConverter_ = nullptr;
  double values_[12] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue,
                        kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
};
