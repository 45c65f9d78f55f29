// The material-ratio (bearing ratio) result groups: over a map (TpDC, "Stp") or over every profile
// of a profile cell (Tp1DC, "tp"), the ratio of the valid values at or above three user heights and
// an upper and a lower height, their difference, the heights at which the ratio reaches three user
// percentages and an upper and a lower one, the distance of those two and the mean of the values
// between them. Heights are measured from a reference level (zero, the peak, the valley or the
// mean); with the peak reference each user height may instead start from the level at its own
// offset ratio. Each group owns a parameter group "P_TP" and an attribute group "A_TP" that its
// creator hangs into its own lists; with a slope converter every label takes its slope form.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "results/numeric/result_groups.h"
#include "runtime/owners.h"
#include "views/params/mnu_pc.h"

class SelPC;
namespace rt {
class AsciiFiler;
}

// The parameter values of one computation; HUGE_VAL in a height: not set.
struct tpParms {
  int32_t valid;
  double tp1Height, tp2Height, tp3Height;
  double tp1OffsetPct, tp2OffsetPct, tp3OffsetPct;
  double upperTpHeight, lowerTpHeight;
  int32_t reference;  // 0 Peak, 1 Zero, 2 Valley, 3 Mean
  double tp1Pct, tp2Pct, tp3Pct, upperTpPct, lowerTpPct;
};

// The thirteen values of one set of values, in the results' order: five ratios and their
// difference, five heights, their distance and the mean between the upper and lower levels.
enum { kTpResults = 13 };

// The value set the computation runs over: its levels at percents (counted from the lowest),
// the percents strictly below heights and the mean within a band, each answering 0 or a library
// error, as the map and profile kernels do.
struct TpValues {
  virtual ~TpValues() = default;
  virtual int levels(const double* percents, int32_t* heights, int32_t count) const = 0;
  virtual int percentsBelow(const int32_t* heights, double* percents, int32_t count) const = 0;
  virtual int meanBetween(int32_t lower, int32_t upper, double* mean) const = 0;
};

// The thirteen values over one value set, with reference level r (from peakval and the record's
// reference key); 0 or the first library error (out untouched then).
int tp_compute(const tpParms& p, const peakvalInfo& pv, const TpValues& values, double out[kTpResults]);

class TpDC : public MnuDC {
  TS_OBJECT(TpDC)
 public:
  TpDC() = default;
  explicit TpDC(rt::ArchiveInit a) : MnuDC(a) {}
  // "masterModel:internalUnits:unitsConverter:menuLabelSTR:": the group of class cls (TpDC or
  // Tp1DC) with its results, parameters and attributes; label nil: "Stp" (Tp1DC: "Tp").
  static TpDC* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter,
                                const char* menuLabel);

  DataCell* process() override;
  tpParms* getTpParmsPtr() { return &parms_; }
  // Reads the fourteen parameter cells into p (valid 1) and answers verifyTpParms:.
  int32_t setTpParms(tpParms* p);
  // 1149 when the lower ratio exceeds the upper, 1148 when both heights are set and the upper is
  // below the lower, else 0.
  static int32_t verifyTpParms(const tpParms* p);
  TpDC* setAttributesFromTpParms();
  ParamCell* getActuatorCellTree() const { return nullptr; }
  MnuPC* getParamCellTree() const { return paramTree_; }
  MnuPC* getAttribCellTree() const { return attribTree_; }
  // The reference selection: key 1 "Zero", 0 "Peak", 2 "Valley", 3 "Mean".
  SelPC* TpReferencePC() const;
  TpDC* client(rt::Object* c) { return client_ = c, this; }
  rt::Object* client() const { return client_; }
  int32_t labelMode() const { return labelMode_; }
  DataCell* reset(int32_t flags) override;
  using DataCell::reset;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

  enum Cell {
    kTp1Height, kTp2Height, kTp3Height, kTp1Offset, kTp2Offset, kTp3Offset, kUpperHeight, kLowerHeight,
    kReference, kTp1Pct, kTp2Pct, kTp3Pct, kUpperPct, kLowerPct, kCells
  };

 protected:
  // Results of Num1DC reading the arrays (per profile), else NumDC reading the values.
  virtual bool perProfile() const { return false; }
  // The group's failure: a message (errorNum:) or a library error (tberrNum:); the abort flag set.
  void fail(int32_t err, bool library);
  void createParamCells();
  void createAttribCells();
  // The cell references found again in the two trees (after reading an archive), watched again.
  void bindCells();
  void bindResults();

  char menuLabel_[64] = "Stp";
  int32_t labelMode_ = 1;
  tpParms parms_{};
  // The cells are their trees' children; the trees are the creator's once it adds them to its
  // own, and the group's otherwise.
  rt::Watch<ParamCell> params_[kCells];
  rt::Watch<ParamCell> attribs_[kCells];
  double values_[kTpResults] = {};
  rt::Watch<MnuPC> paramTree_;
  rt::Watch<MnuPC> attribTree_;
  int32_t units_ = 0;
  rt::Object* converter_ = nullptr;
  rt::Object* client_ = nullptr;
};

// Per profile: the data source answers "sliceCltn" and "peakvalCltn" (one record per profile, in
// the same order); element i of each of the thirteen arrays is what TpDC gives for profile i, no
// value where that profile could not be measured.
class Tp1DC : public TpDC {
  TS_OBJECT(Tp1DC)
 public:
  Tp1DC() = default;
  explicit Tp1DC(rt::ArchiveInit a) : TpDC(a) {}
  Tp1DC(const Tp1DC&) = delete;

  DataCell* process() override;
  DataCell* clear() override;
  void terminate() override;
  dbl_ary* resultArray(int i) { return &arrays_[i]; }
#define TS_TP1_ARRAY(Name, i) \
  void* Name() { return &arrays_[i]; }
  TS_TP1_ARRAY(Tp1PctArray, 0)
  TS_TP1_ARRAY(Tp2PctArray, 1)
  TS_TP1_ARRAY(Tp3PctArray, 2)
  TS_TP1_ARRAY(UpperTpPctArray, 3)
  TS_TP1_ARRAY(LowerTpPctArray, 4)
  TS_TP1_ARRAY(DeltaTpPctArray, 5)
  TS_TP1_ARRAY(Tp1HeightArray, 6)
  TS_TP1_ARRAY(Tp2HeightArray, 7)
  TS_TP1_ARRAY(Tp3HeightArray, 8)
  TS_TP1_ARRAY(UpperTpHeightArray, 9)
  TS_TP1_ARRAY(LowerTpHeightArray, 10)
  TS_TP1_ARRAY(HtpArray, 11)
  TS_TP1_ARRAY(MeanHtpArray, 12)
#undef TS_TP1_ARRAY

 protected:
  bool perProfile() const override { return true; }

 private:
  void freeArrays();
  dbl_ary arrays_[kTpResults] = {};
};
