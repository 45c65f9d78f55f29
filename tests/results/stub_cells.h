// Stand-ins for the cells and contexts the converters and results read by name: a number cell, a
// phase context, an application with default units and master unit-system cells.
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "core/result_records.h"

#include "runtime/object.h"

// "number" answers its value; setting it tells the dependents "changed".
class StubNumber : public rt::Object {
  TS_OBJECT(StubNumber)
 public:
  bool sharable() const override { return true; }
  static StubNumber* with(double v);
  double number() const { return value_; }
  StubNumber* number(double v);
  double value_ = 0;
};

// Phase resolution index, scale and input wavelength in metres.
class StubPhaseContext : public rt::Object {
  TS_OBJECT(StubPhaseContext)
 public:
  bool sharable() const override { return true; }
  static StubPhaseContext* with(int32_t index, double scale, double wavelengthIn);
  int32_t quorPhaseRes() const { return index_; }
  double intfScaleFactor() const { return scale_; }
  double obliquityFactor() const { return 1.0; }
  double wavelengthIn() const { return wavelengthIn_; }
  int32_t index_ = 0;
  double scale_ = 1;
  double wavelengthIn_ = 0;
};

// A selection cell: "selectionKey"; setting it tells the dependents "changed".
class StubSelection : public rt::Object {
  TS_OBJECT(StubSelection)
 public:
  bool sharable() const override { return true; }
  int32_t selectionKey() const { return key_; }
  StubSelection* selectionKey(int32_t k);
  int32_t key_ = 2;
};

// An application answering a few default-unit operations and the linear master unit-system cell.
class StubApp : public rt::Object {
  TS_OBJECT(StubApp)
 public:
  int32_t defaultEnglishLinearUnits() const { return 16; }
  int32_t defaultMetricLinearUnits() const { return 22; }
  int32_t defaultEnglishHeightUnits() const { return 14; }
  rt::Object* masterLinearUnitSystemPC() const { return linear_; }
  void terminate() override;
  StubSelection* linear_ = nullptr;
};

// A master model and data source: it remembers the message numbers it is handed, answers
// "sourceValid" as told, counts "requestIt" and answers "valuesArray" with its values.
class StubModel : public rt::Object {
  TS_OBJECT(StubModel)
 public:
  bool sharable() const override { return true; }
  void errorNum(int32_t n) { lastError_ = n; }
  int32_t sourceValid() const { return valid_; }
  void requestIt() { ++requests_; }
  void* valuesArray();
  void* datamatPtr() { return map_; }
  void* peakvalInfoPtr() { return pv_; }
  void* peakvalCltn() { return pvs_; }
  rt::Object* resultsCltn() const { return results_; }
  int32_t measurementId() const { return 7; }
  rt::Object* limitsStatusMgr() const { return status_; }
  const char* textValue() const { return text_; }
  datamat* map_ = nullptr;
  peakvalInfo* pv_ = nullptr;
  void* pvs_ = nullptr;
  rt::Object* results_ = nullptr;
  rt::Object* status_ = nullptr;
  const char* text_ = nullptr;
  int32_t lastError_ = 0;
  int32_t valid_ = 1;
  int32_t requests_ = 0;
  std::vector<double> values_;
  dbl_ary view_{};
};
