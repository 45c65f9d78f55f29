// A numeric result with one value per profile, curve or item: the values come as a dbl_ary from
// the data source (the operation named by dataSelector:, "numberArray" at creation) or the data
// address. The cell's own number is the first value; its statistics are those of the valid values,
// with the pass and fail counts against the result's limits.
#pragma once
#include <vector>

#include "results/numeric/num_dc.h"

// The archive descriptor of its fields (TS_CLASS): a numeric result's with its two counts.
#define TS_NUM1DC_DESC TS_NUMDC_DESC "ii"

class Num1DC : public NumDC {
  TS_OBJECT(Num1DC)
 public:
  Num1DC() { stat_descrs_init(stats_); }
  explicit Num1DC(rt::ArchiveInit a) : NumDC(a) { stat_descrs_init(stats_); }
  Num1DC(const Num1DC&) = default;

  // "masterModel:": the NumDC result, reading "numberArray", with the mean-removal flag set.
  static Num1DC* masterModelNew(const rt::Class* cls, rt::Object* model);

  void* numberArray();
  int32_t nValues() const { return static_cast<int32_t>(values_.size()); }
  // "nValues:": n values of no value (contents not kept); the statistics cleared; tells "nValues:".
  Num1DC* nValues(int32_t n);
  int32_t nValid() const { return nValid_; }
  double valueAt(int32_t i) const { return i >= 0 && i < nValues() ? values_[static_cast<size_t>(i)] : kNoValue; }
  DataCell* process() override;
  int32_t calc() override;
  // Entry by entry; the cell's number stays the first value.
  int32_t map() override;
  int32_t normalize() override;
  Num1DC* calcMultiValStats();
  void* multiValStats() { return stats_; }
  int32_t doMean() const { return doMean_; }
  Num1DC* doMean(int32_t on);
  rt::Object* copy() override;

 protected:
  // The values a subclass's calc computed, one per profile or item (no value where there is
  // none), taken without copying: nValid counts those with a value, the cell's number is the first.
  void takeValues(std::vector<double>&& values);
  int32_t adjustEach(rt::Object* mgr, rt::Sel op);

 private:
  int32_t nValid_ = 0;
  int32_t doMean_ = 1;
  std::vector<double> values_;
  dbl_ary view_{};
  statDescr stats_[kStatCount]{};
};
