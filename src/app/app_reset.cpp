// Resetting the application: its data, attributes, context attributes and environment.
#include "app/app.h"

#include <algorithm>

#include "app/app_cell_search.h"
#include "app/app_host.h"
#include "analysis/texture/frames/spatial_carrier.h"
#include "hardware/interf_hw.h"
#include "instrument/scan/scan_acquire.h"
#include "hardware/phase_context.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "units/no_value.h"

using app_cells::collect_params;

void App::bindDataPhaseContext(bool toAttributes) {
  rt::Object* pc = units_.phaseContext(1);
  if (!pc || !pc->isKindOf(PhaseContext::staticClass())) return;
  auto* context = static_cast<PhaseContext*>(pc);
  if (toAttributes) {
    context->bindCells(valueCellWithIdent("A_INTF"), valueCellWithIdent("A_WAVE_IN"), valueCellWithIdent("A_PHASE_RES"),
                       valueCellWithIdent("A_OBL_FACTOR"));
  } else if (ParamCell* scale = valueCellWithIdent("P_INTF_SF")) {
    context->bindCells(scale, valueCellWithIdent("P_WAVE_IN"), valueCellWithIdent("P_PHASE_RES"), nullptr);
  }
}

DataCell* App::reset(int32_t flags) {
  // New data are converted with the instrument's settings again, wherever a load or an
  // acquisition had bound the data's context to the attribute cells.
  bindDataPhaseContext(false);
  if (!(flags & kResetKeepAttributes)) {
    resetAttributes();
    resetContextAttributes();
  }
  const bool wasValid = dataValid() != 0;
  for (int i = 0; i < kSlots; ++i) {
    setCnMatValidIndex(0, i);
    measurement().setAcMatValidIndex(0, i);
  }
  std::fill(std::begin(meas_.mapValid), std::end(meas_.mapValid), 0);
  fringeContrastRef_ = fringeContrastTest_ = kNoValue;
  videoMonitorMarkers_->emptyYourself();
  resetAutoMasking(0);
  if (flags == 0 && respondsTo(rt::sel<"snapClearAll">)) perform(rt::sel<"snapClearAll">);
  if (videoMonitorContext() && !(flags & kResetKeepVideoMonitor)) resetVideoMonitor();
  if (dynamicMgr_ && instrumentLink_.interferometer() &&
      dynamicMgr_->respondsTo(rt::sel<"reset:">))
    dynamicMgr_->perform(rt::sel<"reset:">, flags);
  if (wasValid) changed();
  return this;
}

App* App::resetAttributes() {
  auto* all = rt::make<rt::OrdCltn>();
  collect_params(attributes(), all);
  for (uint32_t i = 0; i < all->size(); ++i) {
    auto* a = static_cast<ParamCell*>(all->at(static_cast<int>(i)));
    if (!contextAttributes_->contains(a) && !staticAttributes_->contains(a)) a->reset();
  }
  all->free();
  return this;
}

App* App::resetContextAttributes() {
  for (uint32_t i = 0; i < contextAttributes_->size(); ++i) contextAttributes_->at(static_cast<int>(i))->perform(rt::sel<"reset">);
  return this;
}

App* App::addStaticAttributesToCltn(rt::Object* cell) {
  if (cell && !staticAttributes_->contains(cell)) staticAttributes_->add(cell);
  return this;
}

rt::Object* App::execReset() {
  reset(0);
  (void)af_reset_params();
  setImageZoomSelections();
  illumValid_ = 0;
  forwardToInstrumentClients(rt::sel<"setMaterialSelections">);
  forwardToInstrumentClients(rt::sel<"setFtpControlsToMatchCalFile">);
  changed(rt::sel<"newData">);
  return nullptr;
}

rt::Object* App::awake() {
  (void)af_reset_params();
  return DataSet::awake();
}

App* App::userReset() {
  userAbortFlag = 0;
  app_host().showFor(" Resetting application. ", 0);
  app_host().pushBusy();
  rt::Object* m = execReset();
  app_host().popBusy();
  if (auto* text = m && m->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(m) : nullptr) {
    errorMessage(text);
    text->free();
  }
  return this;
}

App* App::execResetData() {
  rt::Sel notify = rt::sel<"setPhaseContextNotify:">;
  if (respondsTo(notify)) perform(notify, 0);
  if (instrumentLink_.hardware()) assumeControlOfInstrHardware();
  resetAll(0);
  changed(rt::sel<"newData">);
  if (respondsTo(notify)) perform(notify, 1);
  return this;
}

App* App::userResetData() {
  userAbortFlag = 0;
  app_host().showFor(" Resetting data. ", 0);
  app_host().pushBusy();
  execResetData();
  app_host().popBusy();
  return this;
}

App* App::userResetSwliMemory() {
  ac_vk_free_globals();
  return this;
}

App* App::userSaveSwli() {
  subclassResponsibility(rt::sel<"userSaveSwli">);
  return this;
}

App* App::userLoadSwli() {
  subclassResponsibility(rt::sel<"userLoadSwli">);
  return this;
}

App* App::resetEnvParams() {
  ParamCell* env = cellWithIdent("P_ENVIRONMENTAL");
  rt::OrdCltn* cells = env ? env->children() : nullptr;
  for (uint32_t i = 0; cells && i < cells->size(); ++i) cells->at(static_cast<int>(i))->perform(rt::sel<"resetAll">);
  return this;
}
