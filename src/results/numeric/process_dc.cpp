#include "results/numeric/process_dc.h"

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"

TS_CLASS(ProcessDC, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@ii", rt::Archivable::yes,
         TS_FIELDS(autoStore_, windowSize_), TS_FACTORY("masterModel:", masterModelNew),
         TS_OP("autoStore", autoStore), TS_OP("autoStore:", autoStore), TS_OP("windowSize", windowSize),
         TS_OP("windowSize:", windowSize), TS_OP("accumulate", accumulate), TS_OP("restoreLast", restoreLast),
         TS_OP("clearMemory", clearMemory));

ProcessDC* ProcessDC::masterModelNew(const rt::Class* cls, rt::Object* app) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), app);
  if (d && !d->isKindOf(staticClass())) {
    d->free();
    return nullptr;
  }
  if (d) d->labelSTR("Process")->identSTR("D_PROCESS");
  return static_cast<ProcessDC*>(d);
}

template <class... A>
void ProcessDC::toResults(rt::Sel op, const A&... args) {
  rt::Object* app = masterModel();
  if (!app || !app->respondsTo(rt::sel<"resultsCltn">)) return;
  rt::Value v = app->perform(rt::sel<"resultsCltn">);
  auto* results = v.template as<rt::OrdCltn>();
  for (uint32_t i = 0; results && i < results->size(); ++i) {
    rt::Object* r = results->at(static_cast<int>(i));
    if (r && r->respondsTo(op)) r->perform(op, args...);
  }
}

ProcessDC* ProcessDC::autoStore(int32_t key) {
  if (key >= 0 && key <= 2) autoStore_ = key;
  return this;
}

ProcessDC* ProcessDC::windowSize(int32_t n) {
  windowSize_ = n > 0 ? n : 0;
  toResults(rt::sel<"nSaved:">, windowSize_);
  return this;
}

ProcessDC* ProcessDC::accumulate() {
  rt::Object* app = masterModel();
  int32_t id = 0, outOfLimits = 0;
  if (app && app->respondsTo(rt::sel<"measurementId">))
    id = static_cast<int32_t>(app->perform(rt::sel<"measurementId">).integer());
  if (app && app->respondsTo(rt::sel<"limitsStatusMgr">)) {
    rt::Object* status = app->perform(rt::sel<"limitsStatusMgr">).obj();
    if (status && status->respondsTo(rt::sel<"outOfLimits">))
      outOfLimits = static_cast<int32_t>(status->perform(rt::sel<"outOfLimits">).integer());
  }
  toResults(rt::sel<"accumulate::">, id, outOfLimits);
  changed(rt::sel<"accumulate">);
  return this;
}

ProcessDC* ProcessDC::restoreLast() {
  toResults(rt::sel<"restoreLast">);
  changed(rt::sel<"restoreLast">);
  return this;
}

ProcessDC* ProcessDC::clearMemory() {
  toResults(rt::sel<"clearMemory">);
  changed(rt::sel<"clearMemory">);
  return this;
}

DataCell* ProcessDC::process() {
  setDataValid(1);
  setDataStale(0);
  return this;
}

const rt::Class* ProcessDC::configClass() { return rt::class_named("ProcessVwCfg"); }
