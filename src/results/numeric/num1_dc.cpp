/*
 * Keeps a row of numbers as one result, the first of them doubling as the cell's own value.
 * process runs calc, which copies the source's array into values_, then map and normalize, which
 * adjust the entries in place, and last the statistics and the limit check. nValid_, view_ and
 * stats_ all describe values_, so code that replaces the values has to bring them up to date too.
 */
#include "results/numeric/num1_dc.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/numeric/limits_mgr.h"

TS_CLASS(Num1DC, NumDC, TS_NUM1DC_DESC, rt::Archivable::yes,
         TS_FIELDS(nValid_, doMean_), TS_FACTORY("masterModel:", masterModelNew),
         TS_OP("numberArray", numberArray), TS_OP("nValues", nValues), TS_OP("nValues:", nValues),
         TS_OP("calcMultiValStats", calcMultiValStats), TS_OP("multiValStats", multiValStats),
         TS_OP("doMean", doMean), TS_OP("doMean:", doMean));

Num1DC* Num1DC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  NumDC* n = NumDC::masterModelNew(cls ? cls : staticClass(), model);
  if (n && !n->isKindOf(staticClass())) {
    n->free();
    return nullptr;
  }
  auto* c = static_cast<Num1DC*>(n);
  if (c) c->dataSelector(rt::sel<"numberArray">);
  return c;
}

// view_ points into the storage of values_, so it is refilled at each call; a pointer taken from
// it earlier may dangle after a resize.
void* Num1DC::numberArray() {
  view_.capacity = static_cast<int32_t>(values_.capacity());
  view_.count = static_cast<int32_t>(values_.size());
  view_.items = values_.empty() ? nullptr : values_.data();
  return &view_;
}

Num1DC* Num1DC::nValues(int32_t n) {
  if (n < 0) n = 0;
  // With an unchanged count the old values, nValid_ and statistics stay and nobody is told.
  if (n == nValues()) return this;
  values_.assign(static_cast<size_t>(n), kNoValue);
  nValid_ = 0;
  stat_descrs_init(stats_);
  // The view is refreshed before dependents are told, so they find the new storage.
  numberArray();
  changed(rt::sel<"nValues:">);
  return this;
}

void Num1DC::takeValues(std::vector<double>&& values) {
  // Compared before the swap, which hands the old values to the caller's vector. Taking {2, NaN,
  // 5} turns NaN into no value, sets nValid_ to 2 and the cell's number to 2.
  const bool resized = values.size() != values_.size();
  values_.swap(values);
  nValid_ = 0;
  for (double& v : values_) {
    if (std::isnan(v)) v = kNoValue;
    if (!is_no_value(v)) ++nValid_;
  }
  stat_descrs_init(stats_);
  numberArray();
  storeValue(values_.empty() ? kNoValue : values_[0]);
  if (resized) changed(rt::sel<"nValues:">);
}

Num1DC* Num1DC::doMean(int32_t on) {
  doMean_ = on;
  return this;
}

int32_t Num1DC::calc() {
  storeValue(kNoValue);
  // The data address takes precedence; the data operation is asked only when there is none.
  const dbl_ary* a = static_cast<const dbl_ary*>(dataPtr());
  if (!a) {
    rt::Object* source = dataSource();
    if (source && dataSelector() && source->respondsTo(dataSelector()))
      a = static_cast<const dbl_ary*>(source->perform(dataSelector()).ptr());
  }
  int32_t n = a && a->items && a->count > 0 ? a->count : 0;
  nValues(n);
  // nValues returns early when the count is the same, so the old tally must be cleared here.
  nValid_ = 0;
  for (int32_t i = 0; i < n; ++i) {
    double v = a->items[i];
    values_[static_cast<size_t>(i)] = is_no_value(v) || std::isnan(v) ? kNoValue : v;
    if (!is_no_value(values_[static_cast<size_t>(i)])) ++nValid_;
  }
  storeValue(n > 0 ? values_[0] : kNoValue);
  return 0;
}

int32_t Num1DC::adjustEach(rt::Object* mgr, rt::Sel op) {
  for (double& v : values_) v = adjustedBy(mgr, op, v);
  // An adjustment may turn a value into no value, so the valid ones are counted afresh.
  nValid_ = static_cast<int32_t>(std::count_if(values_.begin(), values_.end(), [](double v) { return !is_no_value(v); }));
  storeValue(values_.empty() ? kNoValue : values_[0]);
  return 0;
}

int32_t Num1DC::map() { return adjustEach(mappingMgr(), rt::sel<"dblMap:inputUnits:">); }
int32_t Num1DC::normalize() { return adjustEach(normalizationMgr(), rt::sel<"dblNormalize:inputUnits:">); }

Num1DC* Num1DC::calcMultiValStats() {
  double hi, lo;
  bool has = currentLimits(&hi, &lo);
  running_stats all, pass;
  int64_t failed = 0;
  for (double v : values_) {
    if (is_no_value(v)) continue;
    all.add(v);
    int32_t s = limits_state(v, has, hi, lo);
    // Failing values count in the overall statistics but are left out of those of the passing
    // ones.
    if (s >= 2)
      ++failed;
    else
      pass.add(v);
  }
  stat_descrs_fill(stats_, all, pass, failed, hi, lo);
  return this;
}

DataCell* Num1DC::process() {
  // A calc override has to set the tally through takeValues or the base calc; at 0 the adjustments
  // and statistics are skipped and the data is not marked valid.
  nValid_ = 0;
  if (!beginProcess()) {
    nValues(0);
    storeValue(kNoValue);
    setLimitsState(-1);
    return this;
  }
  int32_t err = calc();
  if (err == 0 && nValid_ > 0) err = map();
  if (err == 0 && nValid_ > 0) err = normalize();
  // An error returns before the limit check and before the data is marked valid.
  if (err) {
    reportError(err);
    return this;
  }
  if (nValid_ > 0) calcMultiValStats();
  checkLimits();
  // Valid when any value is: a missing first profile must not hide the others.
  if (nValid_ > 0) {
    setDataValid(1);
    setDataStale(0);
  }
  return this;
}

rt::Object* Num1DC::copy() {
  auto* c = static_cast<Num1DC*>(NumDC::copy());
  if (!c) return nullptr;
  c->values_.clear();
  // A copied view would still point at the original's values; the copy starts empty and fills at
  // its own process.
  c->view_ = {};
  c->nValid_ = 0;
  stat_descrs_init(c->stats_);
  return c;
}
