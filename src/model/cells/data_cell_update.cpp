// Data cell: lazy update, reset, dependents and notification.
#include <ctime>
#include <cstring>

#include "core/hooks.h"
#include "core/system/timer.h"
#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"

// True means the caller must stop. Without a tb_check_abort hook nothing is checked and the work
// goes on. On an abort, the master model is given message 916 if it takes errorNum:.
bool DataCell::abortCheckFails() {
  if (!tb_check_abort || !tb_check_abort(masterModel_)) return false;
  if (masterModel_ && masterModel_->respondsTo(rt::sel<"errorNum:">))
    masterModel_->perform(rt::sel<"errorNum:">, 916);
  return true;
}

// Attributes may be parameter cells or data cells, each with its own resetAll; anything else in
// the list is passed over.
void DataCell::resetAttributes() {
  if (!attributes_) return;
  for (uint32_t i = 0; i < attributes_->size(); ++i) {
    rt::Object* a = attributes_->at(static_cast<int>(i));
    if (a->isKindOf(ParamCell::staticClass()))
      static_cast<ParamCell*>(a)->resetAll();
    else if (a->isKindOf(staticClass()))
      static_cast<DataCell*>(a)->resetAll();
  }
}

// Attributes reset, process, time stamp, and changed when the data is or was valid.
void DataCell::recompute() {
  // Read before process(), which may change dataValid_. Valid data that becomes invalid must still
  // be announced, or dependents would keep showing the old result.
  int32_t wasValid = dataValid_;
  resetAttributes();
  process();
  if (dataValid_) timeStamp_ = u_time_sec();
  if (dataValid_ || wasValid) changed();
}

// Computes on demand: process() runs only if the data is invalid or stale. It does not call
// changed(), unlike update() and recompute(). An inactive cell or an abort leaves everything as it
// was.
DataCell* DataCell::requestData() {
  if (!masterModel_) masterModelNilInMethod(rt::sel<"requestData">);
  if (!active_ || userAbortFlag == 1) return this;
  if (abortCheckFails()) return this;
  if (!dataValid_ || dataStale_) {
    resetAttributes();
    process();
    if (dataValid_) timeStamp_ = u_time_sec();
  }
  return this;
}

// With dependents the cell is processed at once, even if its data is valid. Without them it is
// only marked invalid, and the work waits for the next requestData. Unlike recompute, this does
// not reset the attributes.
DataCell* DataCell::update() {
  if (!masterModel_) masterModelNilInMethod(rt::sel<"update">);
  if (!active_ || userAbortFlag == 1) return this;
  if (abortCheckFails()) return this;
  rt::OrdCltn* deps = dependents();
  if (deps && deps->size() > 0) {
    int32_t wasValid = dataValid_;
    process();
    if (dataValid_) timeStamp_ = u_time_sec();
    if (dataValid_ || wasValid) changed();
  } else {
    dataValid_ = 0;
  }
  return this;
}

DataCell* DataCell::updateAll() {
  if (!masterModel_) masterModelNilInMethod(rt::sel<"updateAll">);
  if (!active_ || userAbortFlag) return this;
  if (abortCheckFails()) return this;
  // A cell nobody needs is only reset, which spares the computation. Children come afterwards in
  // both cases.
  if (dataNeeded_)
    recompute();
  else
    reset();
  if (children_) childrenUpdateAll();
  return this;
}

// Recomputes only where needed. Once a cell is stale or invalid, its children get a full
// updateAll, since their parent has just changed; below a current cell the search for stale ones
// goes on. A cell that is not needed ends the descent, which fits checkDataNeededAll, where a
// needed child makes its active parent needed.
DataCell* DataCell::refreshAll() {
  if (!masterModel_) masterModelNilInMethod(rt::sel<"refreshAll">);
  if (!active_ || userAbortFlag == 1) return this;
  if (abortCheckFails()) return this;
  if (!dataNeeded_) return this;
  if (dataStale_ || !dataValid_) {
    recompute();
    if (children_) childrenUpdateAll();
  } else if (children_) {
    childrenRefreshAll();
  }
  return this;
}

// Bit 2 in flags leaves the attributes alone. changed() is called only when valid data is lost, so
// resetting twice notifies once.
DataCell* DataCell::reset(int32_t flags) {
  if (!active_) return this;
  if (!(flags & 2)) resetAttributes();
  if (dataValid_) {
    dataValid_ = 0;
    changed();
  }
  return this;
}

DataCell* DataCell::clearAll() {
  clear();
  if (children_)
    for (uint32_t i = 0; i < children_->size(); ++i)
      static_cast<DataCell*>(children_->at(static_cast<int>(i)))->clearAll();
  return this;
}

// With bit 1 in flags, a cell is reset only if its data source is newer or no longer valid. With
// an own stamp of 100, a source stamped 120 causes a reset, while a valid source stamped 90 does
// not. Without a source the cell keeps its data, but its children are still visited.
DataCell* DataCell::resetAll(int32_t flags) {
  if (!active_) return this;
  if (flags & 1) {
    rt::Object* src = dataSource();
    if (src) {
      double srcStamp = src->respondsTo(rt::sel<"timeStamp">) ? src->perform(rt::sel<"timeStamp">).dbl() : 0.0;
      rt::Sel validSel = dataValidSel_ ? dataValidSel_ : rt::Sel(rt::sel<"dataValid">);
      // A source serving several cells is asked about this one (a query taking one argument).
      const bool aboutCell = std::strchr(validSel.name(), ':') != nullptr;
      // A source that does not respond to the query counts as invalid, so the cell is reset.
      bool srcValid = src->respondsTo(validSel) &&
                      (aboutCell ? src->perform(validSel, static_cast<rt::Object*>(this)) : src->perform(validSel))
                              .integer() != 0;
      if (srcStamp > timeStamp_ || !srcValid) reset(flags);
    }
  } else {
    reset(flags);
  }
  if (children_) childrenResetAll(flags);
  return this;
}

// A cell is needed if it has dependents or if some child is needed. The loop does not stop at the
// first needed child, because each call also stores that child's own flag. An inactive cell
// answers 0 and leaves the flags of its whole branch untouched.
int32_t DataCell::checkDataNeededAll() {
  if (!active_) return 0;
  rt::OrdCltn* deps = dependents();
  int32_t needed = deps && deps->size() > 0 ? 1 : 0;
  if (children_)
    for (uint32_t i = 0; i < children_->size(); ++i)
      if (static_cast<DataCell*>(children_->at(static_cast<int>(i)))->checkDataNeededAll()) needed = 1;
  dataNeeded_ = needed;
  return needed;
}

DataCell* DataCell::dataNeeded(int32_t flag) {
  dataNeeded_ = flag;
  return this;
}

DataCell* DataCell::dataStale(int32_t flag) {
  dataStale_ = flag;
  return this;
}

DataCell* DataCell::setDataStaleAll(int32_t flag) {
  dataStale(flag);
  if (children_) childrenSetDataStaleAll(flag);
  return this;
}

// Mode 1 keeps the cell out of the passes made by its parent's childrenXxx methods, and mode 2
// stops addDependent from requesting data at once.
DataCell* DataCell::updateMode(int32_t mode) {
  updateMode_ = static_cast<int8_t>(mode);
  return this;
}

DataCell* DataCell::activate() {
  active_ = 1;
  return this;
}
DataCell* DataCell::deactivate() {
  active_ = 0;
  return this;
}

// Visits every child, including those with updateMode_ 1, which the passes below skip.
DataCell* DataCell::activateAll() {
  activate();
  if (children_)
    for (uint32_t i = 0; i < children_->size(); ++i)
      static_cast<DataCell*>(children_->at(static_cast<int>(i)))->activateAll();
  return this;
}

DataCell* DataCell::deactivateAll() {
  deactivate();
  if (children_)
    for (uint32_t i = 0; i < children_->size(); ++i)
      static_cast<DataCell*>(children_->at(static_cast<int>(i)))->deactivateAll();
  return this;
}

// Runs expr on each child whose updateMode_ is not 1. The break leaves the do block when there are
// no children, and the do/while form lets the macro end in a semicolon like a statement.
#define TS_EACH_PASS_CHILD(expr)                                            \
  do {                                                                       \
    if (!children_) break;                                                   \
    for (uint32_t i_ = 0; i_ < children_->size(); ++i_) {                    \
      auto* c_ = static_cast<DataCell*>(children_->at(static_cast<int>(i_))); \
      if (c_->updateMode_ != 1) c_->expr;                                    \
    }                                                                        \
  } while (0)

DataCell* DataCell::childrenUpdateAll() {
  TS_EACH_PASS_CHILD(updateAll());
  return this;
}
DataCell* DataCell::childrenRefreshAll() {
  TS_EACH_PASS_CHILD(refreshAll());
  return this;
}
DataCell* DataCell::childrenResetAll(int32_t flags) {
  TS_EACH_PASS_CHILD(resetAll(flags));
  return this;
}
DataCell* DataCell::childrenSetDataStaleAll(int32_t flag) {
  TS_EACH_PASS_CHILD(setDataStaleAll(flag));
  return this;
}

// The buffer is shared by all cells on the same thread, so the text lasts only until the next call
// there. Fractions of a second are cut off, and 24 characters plus the terminator fit in the 32
// bytes.
const char* DataCell::timeStampSTR() const {
  static thread_local char buf[32];
  time_t t = static_cast<time_t>(timeStamp_);
  struct tm local {};
  localtime_r(&t, &local);
  // The classic calendar layout without its line feed: "Wed Jun 30 21:49:08 1993".
  if (!strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &local)) buf[0] = 0;
  return buf;
}

// The dependent is registered before data is requested, so it is already in place when process()
// runs. Inactive cells, mode 2 and any abort flag other than 0 skip the request.
DataCell* DataCell::addDependent(rt::Object* dependent) {
  Object::addDependent(dependent);
  dataNeeded_ = 1;
  if (active_ && updateMode_ != 2 && userAbortFlag == 0) requestData();
  return this;
}
