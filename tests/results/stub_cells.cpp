/*
 * Registers the stub cells with the runtime, so that converters and results can call them by
 * operation name as they would real cells. Test code fills the fields directly or through the
 * with() factories, and the code under test reads them back through the registered names. The
 * setters of the number and selection cells store first and then call changed(), so a dependent
 * that reads the cell when told finds the new value.
 */
#include "results/stub_cells.h"

#include "runtime/class_def.h"

TS_CLASS(StubNumber, rt::Object, "#SSd", rt::Archivable::yes, TS_FIELDS(value_), TS_OP("number", number),
         TS_OP("number:", number));
TS_CLASS(StubPhaseContext, rt::Object, "#SSidd", rt::Archivable::yes, TS_FIELDS(index_, scale_, wavelengthIn_),
         TS_OP("quorPhaseRes", quorPhaseRes), TS_OP("intfScaleFactor", intfScaleFactor),
         TS_OP("obliquityFactor", obliquityFactor), TS_OP("wavelengthIn", wavelengthIn));
TS_CLASS(StubSelection, rt::Object, "#SSi", rt::Archivable::yes, TS_FIELDS(key_),
         TS_OP("selectionKey", selectionKey), TS_OP("selectionKey:", selectionKey));
TS_CLASS(StubApp, rt::Object, "#SS@", rt::Archivable::yes, TS_FIELDS(linear_),
         TS_OP("defaultEnglishLinearUnits", defaultEnglishLinearUnits),
         TS_OP("defaultMetricLinearUnits", defaultMetricLinearUnits),
         TS_OP("defaultEnglishHeightUnits", defaultEnglishHeightUnits),
         TS_OP("masterLinearUnitSystemPC", masterLinearUnitSystemPC));

// Writes the field directly, without a change notice: a cell just made has no dependents yet.
StubNumber* StubNumber::with(double v) {
  auto* n = rt::make<StubNumber>();
  n->value_ = v;
  return n;
}
StubNumber* StubNumber::number(double v) {
  value_ = v;
  changed();
  return this;
}

StubPhaseContext* StubPhaseContext::with(int32_t index, double scale, double wavelengthIn) {
  auto* p = rt::make<StubPhaseContext>();
  p->index_ = index;
  p->scale_ = scale;
  p->wavelengthIn_ = wavelengthIn;
  return p;
}

StubSelection* StubSelection::selectionKey(int32_t k) {
  key_ = k;
  changed();
  return this;
}

// The application owns its unit-system cell. It is freed and cleared before the base class
// finishes the teardown.
void StubApp::terminate() {
  if (linear_) linear_->free();
  linear_ = nullptr;
  rt::Object::terminate();
}

// Only the three counters and flags listed as fields are archived; the map, record and text
// pointers are not.
TS_CLASS(StubModel, rt::Object, "#SSiii", rt::Archivable::yes, TS_FIELDS(lastError_, valid_, requests_),
         TS_OP("errorNum:", errorNum), TS_OP("sourceValid", sourceValid), TS_OP("requestIt", requestIt),
         TS_OP("valuesArray", valuesArray), TS_OP("datamatPtr", datamatPtr), TS_OP("peakvalInfoPtr", peakvalInfoPtr),
         TS_OP("peakvalCltn", peakvalCltn), TS_OP("resultsCltn", resultsCltn), TS_OP("measurementId", measurementId),
         TS_OP("limitsStatusMgr", limitsStatusMgr), TS_OP("textValue", textValue));

// The view is rebuilt on each call and points into values_, so ask again after changing the
// values. With no values both counts are 0 and the pointer is null.
void* StubModel::valuesArray() {
  view_ = {static_cast<int32_t>(values_.size()), static_cast<int32_t>(values_.size()),
           values_.empty() ? nullptr : values_.data()};
  return &view_;
}
