// The application's data accessors: the cells and settings records an instrument's application
// supplies, logged where this one has none.
#include "app/app.h"

#include <cmath>

#include "core/hooks.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"

void App::missing(const char* accessor, const char* what) const {
  tb_printf("%s: %s has no %s yet\n", accessor, labelSTR(), what);
}

void* App::acqParmsPtr() {
  missing("acqParmsPtr", "acquisition settings record");
  return nullptr;
}

DataCell* App::intensDataCell() {
  if (!intensDC_) {
    // Asked after every Measure of an application that has none: nothing the user can act on,
    // so said for diagnosis alone.
    if (startupSettings.diagnosticsEnabled) missing("intensDataCell", "intensity cell");
    return nullptr;
  }
  intensDC_->perform(rt::sel<"requestData">);
  return intensDC_->dataValid() ? intensDC_ : nullptr;
}

App* App::intensDC(DataCell* cell) {
  intensDC_ = cell;
  return this;
}

DataCell* App::processDC() {
  if (!processDC_) missing("processDC", "process cell");
  return processDC_;
}

App* App::processDC(DataCell* cell) {
  processDC_ = cell;
  return this;
}

App* App::lateralRes(double metres) {
  lateralRes_ = std::isfinite(metres) && metres > 0 ? metres : 0;
  return this;
}

App* App::removeFringes(int32_t flag) {
  removeFringes_ = flag != 0;
  return this;
}

appFeatures* App::classFeaturesPtr(const rt::Class*) {
  static appFeatures none{};
  return &none;
}

appFeatures* App::appFeaturesPtr() {
  if (!features_) features_ = static_cast<appFeatures*>(isA()->perform(rt::sel<"appFeaturesPtr">).ptr());
  return features_;
}

App* App::loadingData(int32_t flag) {
  files_.loadingData = flag;
  return this;
}

App* App::avgLoadInProgress(int32_t flag) {
  files_.avgLoadInProgress = flag;
  return this;
}
