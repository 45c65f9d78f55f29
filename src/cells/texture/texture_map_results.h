// The areal roughness results of a height map, each computed from the map its data operation
// answers ("datamatPtr"), over the map's own window, in the map's height units:
// "Rz" ("D_RZI", five separate peaks and valleys), "Rtm" ("D_RZD", the mean peak-to-valley of a
// 3 x 3 division), "R3z" ("D_R3ZI", third peak less third valley) and "H" ("D_SW_HT", the height
// between the 10 % and 95 % points of the sorted heights); and two groups that compute several
// figures at once and publish them through their children: "Rsk/Rku" (skewness and kurtosis about
// zero) and "Rz Calc" (the five-point heights over the rows, the columns and the lines through
// the window centre).
#pragma once
#include "results/numeric/named_result.h"
#include "results/numeric/result_groups.h"

TS_COMPUTED_RESULT(RzDDC)
TS_COMPUTED_RESULT(RzIDC)
TS_COMPUTED_RESULT(R3zIDC)
TS_COMPUTED_RESULT(SwHtDC)

// "Rsk/Rku", "D_RSK_RKU", made by "masterModel:": "Rsk" and "Rku", plain numbers read from the
// group ("skewNumPtr", "kurtosisNumPtr"). A map whose heights are all 0, or that has no valid
// point, leaves the group invalid without a message; any other error goes to the application.
class RskuDC : public MnuDC {
  TS_OBJECT(RskuDC)
 public:
  RskuDC() = default;
  explicit RskuDC(rt::ArchiveInit a) : MnuDC(a) {}
  static RskuDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  DataCell* process() override;
  void* skewNumPtr() { return &skew_; }
  void* kurtosisNumPtr() { return &kurtosis_; }
  NumDC* rskNumDC() const { return result(0); }
  NumDC* rkuNumDC() const { return result(1); }

 private:
  double skew_ = kNoValue, kurtosis_ = kNoValue;
};

// "Rz Calc", "D_RZ", made by "masterModel:heightUnits:heightUnitsConverter:": "SRzX" (the mean
// five-point height of the rows), "SRzY" (of the columns) and "SRz" (the upper half of those of
// the lines through the window centre). A figure without enough peaks and valleys has no value;
// any other library error goes to the application and leaves the group not valid.
class RzDC : public MnuDC {
  TS_OBJECT(RzDC)
 public:
  RzDC() = default;
  explicit RzDC(rt::ArchiveInit a) : MnuDC(a) {}
  static RzDC* masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
  DataCell* process() override;
  void* rzXPtr() { return &values_[0]; }
  void* rzYPtr() { return &values_[1]; }
  void* rzStarPtr() { return &values_[2]; }
  NumDC* rz_xDC() const { return result(0); }
  NumDC* rz_yDC() const { return result(1); }
  NumDC* rz_starDC() const { return result(2); }

 private:
  double values_[3] = {kNoValue, kNoValue, kNoValue};
};
