// The numeric result cell: one value in internal units (no value: kNoValue) with its unit and
// converter, its limits manager and limits state (-1 not processed, 0 no limits, 1 pass, 2 above,
// 3 below, 4 both), and the measurement memory: the values stored by "accumulate::" in the
// standard unit, one flag byte each (bit 0 out of limits when stored, bit 1 the overall
// out-of-limits flag) and the twelve statistics over them.
//
// Storing is constant time: the statistics are kept as running sums and rebuilt from the memory
// only when a value leaves it (undo, clear, a full window).
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "files/movies/dyn_movie.h"
#include "model/cells/data_cell.h"
#include "results/numeric/result_stats.h"
#include "results/numeric/sweep_data.h"
#include "runtime/owners.h"
#include "units/no_value.h"

class LimitsMgr;

// The archive descriptor of a numeric result's fields (TS_CLASS); a subclass appends its own.
#define TS_NUMDC_DESC TS_DATACELL_DESC "di@iciiiii@@@@ii"

// Whether a source's answer to its valid operation says no: nil or the integer 0.
bool answers_false(const rt::Value& v);

class NumDC : public DataCell {
  TS_OBJECT(NumDC)
 public:
  NumDC() { stat_descrs_init(memStats_); }
  explicit NumDC(rt::ArchiveInit a) : DataCell(a) { stat_descrs_init(memStats_); }
  NumDC(const NumDC&) = default;

  // ---- factories
  // "masterModel::": a result with the managers the option bits ask for (2 limits, 4 user limits).
  static NumDC* masterModelOptions(const rt::Class* cls, rt::Object* model, int32_t options);
  // "masterModel:": options 255, or 2047 when element 31 of the application's features is set.
  static NumDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  // "masterModel:internalUnits:unitsConverter:".
  static NumDC* masterModelInternalUnitsUnitsConverter(const rt::Class* cls, rt::Object* model, int32_t units,
                                                      rt::Object* converter);
  // Class "internalUnits:unitsConverter:": a result without a master model, holding what number: sets.
  static NumDC* internalUnitsUnitsConverterNew(const rt::Class* cls, int32_t units, rt::Object* converter);

  // ---- units
  NumDC* internalUnitsUnitsConverter(int32_t units, rt::Object* converter);
  int32_t internalUnits() const { return internalUnits_; }
  rt::Object* unitsConverter() const { return unitsConverter_; }
  int32_t standardUnits() const { return standardUnits_; }
  NumDC* numberInUnits(double value, int32_t units);
  double numberInUnits(int32_t units);
  double convertToInternalFromUnits(double value, int32_t units);
  double convertFromInternalToUnits(double value, int32_t units);

  // ---- value and processing
  double number() const { return value_; }
  NumDC* number(double value);
  DataCell* process() override;
  // The regression line carries the value in the internal units, which no display choice changes.
  DataCell* addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level) override;
  // The number item of the result's units: the converter's item configuration (NumVwCfg without one).
  const rt::Class* configClass() override;
  // Reads the value through the data address or the data operation; 0 or a message number.
  virtual int32_t calc();
  // The value through the active mapping manager ("dblMap:inputUnits:"), then through the active
  // normalisation manager ("dblNormalize:inputUnits:"), in the internal units; 0 or a message number.
  virtual int32_t map();
  virtual int32_t normalize();
  virtual NumDC* checkLimits();
  int32_t limitsState() const { return limitsState_; }
  DataCell* reset(int32_t flags) override;
  int32_t readOnly() const { return 1; }
  int32_t isEnabled() const { return 1; }
  int32_t isAdjusted() const { return adjusted_; }
  int32_t mappingIsAdjustable() const { return mappingMgr_ ? 1 : 0; }
  int32_t userLimits() const { return (optionMask_ & 4) ? 1 : 0; }
  int32_t optionMask() const { return optionMask_; }
  int32_t defaultWidth() const { return defaultWidth_; }
  int32_t defaultPrec() const { return defaultPrec_; }
  int32_t internalPrec() const { return internalPrec_; }
  NumDC* defaultWidth(int32_t w);
  NumDC* defaultPrec(int32_t p);
  NumDC* internalPrec(int32_t p);
  NumDC* dataType(int32_t type);
  int32_t dataType() const { return dataType_; }

  // ---- managers
  LimitsMgr* limitsMgr() const { return limitsMgr_; }
  rt::Object* mappingMgr() const { return mappingMgr_; }
  NumDC* mappingMgr(rt::Object* m);
  rt::Object* normalizationMgr() const { return normalizationMgr_; }
  rt::Object* qDasRsltDataMgr() const { return qDasRsltDataMgr_; }

  // ---- measurement memory
  NumDC* accumulate(int32_t measurementId, int32_t outOfLimits);
  NumDC* restoreLast();
  NumDC* clearMemory();
  int32_t nSaved() const { return static_cast<int32_t>(memory_.size()); }
  // "nSaved:": at most n stored values, the oldest dropped first (0: no limit).
  NumDC* nSaved(int32_t window);
  void* memArray();
  void* flagsArray() { return flags_.empty() ? nullptr : flags_.data(); }
  void* multiMemStats() { return memStats_; }
  static void* masterStatDescrs();
  static int32_t statLabelStrLen() { return 6; }
  DataCell* createControlChartDC();
  DataCell* createHistogramDC();

  // ---- dynamic data: the values the result takes during a sweep, analysed per frequency
  // Binds the result to a sweep (nil: none); the arrays are made at once when collection is on.
  NumDC* updateSweepInfo(void* sweep);
  // Collection on (arrays made when missing) or off.
  NumDC* dynamicEnabled(int32_t on);
  // The result's own value, or the value given, as sample index; any index but the next is ignored.
  NumDC* appendDynamicData(int64_t index);
  NumDC* appendDynamicDataIndex(double value, int64_t index);
  NumDC* clearDynamicData();
  int32_t isDynamicEnabled() const { return dynEnabled_; }
  // The record the dynamic plots read: the sweep, the analysed count and the four arrays.
  void* sweepData() { return &sweepData_; }
  DataCell* createAmplitudePlot();
  DataCell* createPhasePlot();
  DataCell* createNyquistPlot();

  // The cell for its own label; one label more names a manager: "Limits", "Q-DAS" or "Adjustment".
  rt::Object* lookupCellViaLabelCltn(rt::OrdCltn* labels, int32_t cur, int32_t max, int32_t* fail) override;
  // The data cell's lines, then one line for each manager the label path above reaches:
  // "<prefix><label> \ Limits = <text>", then "Q-DAS" and "Adjustment", each with its text form.
  DataCell* addSettingsToCltn(rt::OrdCltn* list, int32_t level) override;

  rt::Object* copy() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 protected:
  // The steps of process around calc: false when it must stop (no master model, data not valid).
  bool beginProcess();
  // A nonzero message number goes to the master model, and the abort flag is set.
  void reportError(int32_t err);
  double readTyped(const void* p) const;
  void storeValue(double v) { value_ = v; }
  // v through the manager's operation when the manager is active (v unchanged otherwise).
  double adjustedBy(rt::Object* mgr, rt::Sel op, double v);
  void setLimitsState(int32_t s) { limitsState_ = s; }
  // The effective limits of the result now; false without limits.
  bool currentLimits(double* hi, double* lo) const;

 private:
  void watchConverter(rt::Object* c);
  void rebuildMemoryStats();
  void memoryChanged(rt::Sel aspect);
  void allocateDynamicData();
  // Points the dynamic plots at the arrays of the record (which move when they are made again).
  void pointDynamicPlots();
  DataCell* createDynamicPlot(int kind);

  double value_ = kNoValue;
  int32_t internalUnits_ = 0;
  rt::Watch<rt::Object> unitsConverter_;  // the application's or the owning group's
  int32_t standardUnits_ = 0;
  int8_t dataType_ = 'd';
  int32_t defaultWidth_ = 10;
  int32_t defaultPrec_ = 2;
  int32_t internalPrec_ = 0;
  int32_t limitsState_ = -1;
  int32_t optionMask_ = 0;
  LimitsMgr* limitsMgr_ = nullptr;
  rt::Object* mappingMgr_ = nullptr;
  rt::Object* normalizationMgr_ = nullptr;
  rt::Object* qDasRsltDataMgr_ = nullptr;
  int32_t adjusted_ = 0;
  int32_t memWindow_ = 0;

  // Run-time state, not archived: the memory and the charts that show it.
  std::vector<double> memory_;
  std::vector<uint8_t> flags_;
  dbl_ary memView_{};
  running_stats memAll_, memPass_;
  int64_t memFailed_ = 0;
  statDescr memStats_[kStatCount]{};
  DataCell* chart_ = nullptr;
  DataCell* histogram_ = nullptr;
  dynFilterInput dynInput_{};
  dynSweepData sweepData_{};
  int32_t dynEnabled_ = 0;
  DataCell* dynPlots_[3] = {};  // amplitude, phase, Nyquist
};
