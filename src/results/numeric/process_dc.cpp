/*
 * Passes store, restore and clear requests on to the objects in the application's "resultsCltn"
 * that answer the selector, then announces the same selector to its own dependents. The stored
 * values stay with the results; the two settings are kept here in autoStore_ and windowSize_.
 * While a parameter cell exists, a setter writes to that cell and the field follows through
 * updateBecause; without one, the setter changes the field itself. listenToParams has to run after
 * the parameter cells are added, because it makes the subscriptions that updateBecause depends on
 * and terminate ends. The user variants add a line of text for the message area.
 */
#include "results/numeric/process_dc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/cells/data_set.h"
#include "model/cells/param_cell.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"

TS_CLASS(ProcessDC, DataCell, TS_DATACELL_DESC, rt::Archivable::yes,
         TS_FIELDS(), TS_FACTORY("masterModel:", masterModelNew),
         TS_OP("autoStore", autoStore), TS_OP("autoStore:", autoStore), TS_OP("windowSize", windowSize),
         TS_OP("windowSize:", windowSize), TS_OP("accumulate", accumulate), TS_OP("restoreLast", restoreLast),
         TS_OP("clearMemory", clearMemory), TS_OP("userAccumulate", userAccumulate),
         TS_OP("userRestoreLast", userRestoreLast), TS_OP("userClearMemory", userClearMemory),
         TS_OP("storedCount", storedCount),
         TS_OP("actuatorMenuCltnWithSelector:receiver:", actuatorMenuCltnWithSelectorReceiver),
         TS_OP("paramMenuCltnWithSelector:receiver:", paramMenuCltnWithSelectorReceiver),
         TS_OP("attribMenuCltnWithSelector:receiver:", attribMenuCltnWithSelectorReceiver),
         TS_OP("menuCltn:selector:receiver:", menuCltnSelectorReceiver));

// A null cls builds a ProcessDC, and a subclass is accepted too. The kind is checked because the
// static_cast at the end would be invalid for another class; such a cell is freed and null is
// answered.
ProcessDC* ProcessDC::masterModelNew(const rt::Class* cls, rt::Object* app) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), app);
  if (d && !d->isKindOf(staticClass())) {
    d->free();
    return nullptr;
  }
  if (d) d->labelSTR("Process")->identSTR("D_PROCESS");
  return static_cast<ProcessDC*>(d);
}

// The list is fetched anew at each call, so results that joined since the last one are reached
// too. With no application or no list, nothing happens.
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

// Looked up by identifier each time, so no pointer to a parameter cell is kept. If two cells share
// an identifier, the first one counts.
rt::Object* ProcessDC::param(const char* ident) const {
  rt::OrdCltn* list = parameters();
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    rt::Object* p = list->at(static_cast<int>(i));
    if (p && p->isKindOf(ParamCell::staticClass()) && std::strcmp(static_cast<ParamCell*>(p)->identSTR(), ident) == 0)
      return p;
  }
  return nullptr;
}

ProcessDC* ProcessDC::listenToParams() {
  for (const char* ident : {kAutoStoreIdent, kWindowSizeIdent})
    if (rt::Object* p = param(ident)) p->addDependent(this);
  // The current choice is copied at once, since a notification comes with a later change.
  if (rt::Object* store = param(kAutoStoreIdent))
    autoStore_ = static_cast<int32_t>(store->perform(rt::sel<"selectionKey">).integer());
  return this;
}

// A key outside 0 to 2 is ignored and the present choice stays.
ProcessDC* ProcessDC::autoStore(int32_t key) {
  if (key < 0 || key > 2) return this;
  if (rt::Object* store = param(kAutoStoreIdent))
    store->perform(rt::sel<"selectionKey:">, key);  // heard back in updateBecause
  else
    autoStore_ = key;
  return this;
}

// A negative count becomes 0, so -5 means no limit.
ProcessDC* ProcessDC::windowSize(int32_t n) {
  n = n > 0 ? n : 0;
  if (rt::Object* size = param(kWindowSizeIdent))
    size->perform(rt::sel<"number:">, static_cast<double>(n));
  else
    applyWindowSize(n);
  return this;
}

ProcessDC* ProcessDC::applyWindowSize(int32_t n) {
  windowSize_ = n;
  toResults(rt::sel<"nSaved:">, windowSize_);
  return this;
}

void ProcessDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataCell::updateBecause(sender, aspect);
  // Other aspects are ignored. The sender is compared by pointer with the cell found now under
  // each identifier.
  if (!sender || aspect != rt::Sel(rt::sel<"changed">)) return;
  if (sender == param(kAutoStoreIdent)) {
    autoStore_ = static_cast<int32_t>(sender->perform(rt::sel<"selectionKey">).integer());
  } else if (sender == param(kWindowSizeIdent)) {
    // The range is tested before the cast, as casting a double that does not fit an int32_t is
    // undefined. 12.7 gives 12, 0.4 and NaN give 0, and 3e9 gives 2147483647.
    const double v = sender->perform(rt::sel<"number">).dbl();
    // A count: a fraction is cut, a negative or missing value means no limit.
    const int32_t n = std::isfinite(v) && v >= 1 ? (v < 2147483647.0 ? static_cast<int32_t>(v) : 2147483647) : 0;
    // A change from 12.7 to 12.2 is still 12 and is not sent to the results again.
    if (n != windowSize_) applyWindowSize(n);
  }
}

// The subscriptions end before the base class shuts down, while the parameters can still be
// searched, so that the cells do not notify a cell that is gone.
void ProcessDC::terminate() {
  for (const char* ident : {kAutoStoreIdent, kWindowSizeIdent})
    if (rt::Object* p = param(ident)) p->removeDependent(this);
  DataCell::terminate();
}

ProcessDC* ProcessDC::accumulate() {
  rt::Object* app = masterModel();
  // Both values are read once, before the loop over the results, so one store carries the same id
  // and flag everywhere. Whatever the application does not answer stays 0.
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

// Takes the largest count, not the sum: results holding 3, 5 and 5 values give 5.
int32_t ProcessDC::storedCount() {
  int32_t most = 0;
  rt::Object* app = masterModel();
  if (!app || !app->respondsTo(rt::sel<"resultsCltn">)) return 0;
  auto* results = app->perform(rt::sel<"resultsCltn">).as<rt::OrdCltn>();
  for (uint32_t i = 0; results && i < results->size(); ++i) {
    rt::Object* r = results->at(static_cast<int>(i));
    if (r && r->respondsTo(rt::sel<"nSaved">))
      most = std::max(most, static_cast<int32_t>(r->perform(rt::sel<"nSaved">).integer()));
  }
  return most;
}

void ProcessDC::say(const char* done) {
  rt::Object* app = masterModel();
  if (!app || !app->respondsTo(rt::sel<"messageArea:">)) return;
  const int32_t n = storedCount();
  // The text lives on the stack and is valid just for the call below; snprintf cuts it at 159
  // characters.
  char text[160];
  std::snprintf(text, sizeof text, " %s: %d %s in the store. ", done, int(n), n == 1 ? "Measure" : "Measures");
  app->perform(rt::sel<"messageArea:">, static_cast<const char*>(text));
}

ProcessDC* ProcessDC::userAccumulate() {
  accumulate();
  say("Results stored");
  return this;
}

ProcessDC* ProcessDC::userRestoreLast() {
  // Nothing stored is nothing to take back: the line says so rather than that it was done.
  const bool any = storedCount() > 0;
  // The count had to be taken before this call: with one Measure stored it is 1 before and 0
  // after.
  restoreLast();
  say(any ? "Last store taken back" : "Nothing to take back");
  return this;
}

ProcessDC* ProcessDC::userClearMemory() {
  clearMemory();
  say("Stored results cleared");
  return this;
}

DataCell* ProcessDC::process() {
  setDataValid(1);
  setDataStale(0);
  return this;
}

const rt::Class* ProcessDC::configClass() { return rt::class_named("ProcessVwCfg"); }

// The cell is not a DataSet itself, so the menu methods borrow the static helpers of DataSet and
// hand them their own lists.
rt::OrdCltn* ProcessDC::actuatorMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  return DataSet::listMenuCltn(op, receiver, actuators());
}
rt::OrdCltn* ProcessDC::paramMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  return DataSet::listMenuCltn(op, receiver, parameters());
}
rt::OrdCltn* ProcessDC::attribMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  return DataSet::listMenuCltn(op, receiver, attributes());
}
rt::OrdCltn* ProcessDC::menuCltnSelectorReceiver(int32_t key, rt::Sel op, rt::Object* receiver) {
  return DataSet::childMenuCltn(this, key, op, receiver);
}
