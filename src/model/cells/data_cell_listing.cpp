// Data cell: settings lines, regression values, label listings, the data-tree walk, custom
// controls, shares and reverts, copying, archiving and release.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/hooks.h"
#include "core/fs/whole_file.h"
#include "core/system/timer.h"
#include "model/cells/cell_text.h"
#include "model/cells/data_cell.h"
#include "model/cells/data_set.h"
#include "model/cells/data_tree_dumper.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/archive/archive_checks.h"
#include "runtime/owners.h"

namespace {

// The cast is unchecked, so callers must already know what the list holds: children_ is read as
// DataCell here, while the parameter lists test isKindOf first. The index must be below the list's
// size.
template <class T>
T* member(rt::OrdCltn* list, uint32_t i) {
  return static_cast<T*>(list->at(static_cast<int>(i)));
}


// Null means no diagnostics file is open. beginDiagnostics sets it and endDiagnostics closes the
// file and clears it.
FILE* g_diagnostics = nullptr;

}  // namespace

// Lists the label, then the controls, then the results of child cells with menuKey 3. A cell with
// menuKey 0 adds nothing, and neither does anything below it. With level 0 the label is left out,
// the headings get the level 1 prefix and the entries level 2, so a root can be listed without
// naming itself.
DataCell* DataCell::addSettingsToCltn(rt::OrdCltn* list, int32_t level) {
  if (menuKey_ == 0) return this;
  if (level > 0) cells::add_line(list, cells::level_prefix(level) + cells::trimmed(labelSTR()));
  if (cells::count_of(parameters_) > 0) {
    cells::add_line(list, cells::level_prefix(level + 1) + "Controls");
    for (uint32_t i = 0; i < cells::count_of(parameters_); ++i) {
      rt::Object* p = parameters_->at(static_cast<int>(i));
      if (p->isKindOf(ParamCell::staticClass())) static_cast<ParamCell*>(p)->addSettingsToCltn(list, level + 2);
    }
  }
  // The results are gathered in a list made on the first match, so the "Results" heading appears
  // only when at least one child has menuKey 3.
  rt::OrdCltn* results = nullptr;
  for (uint32_t i = 0; i < cells::count_of(children_); ++i) {
    auto* c = member<DataCell>(children_, i);
    if (c->menuKey() != 3) continue;
    if (!results) results = rt::make<rt::OrdCltn>();
    c->addSettingsToCltn(results, level + 2);
  }
  if (results) {
    cells::add_line(list, cells::level_prefix(level + 1) + "Results");
    list->addContentsOf(results);
    // The lines now belong to the caller's list, so only the temporary list is released, not its
    // contents.
    results->free();
  }
  return this;
}

// Marks the whole subtree as needed, whether or not anything depends on it. With the flag set,
// updateAll recomputes a cell instead of merely resetting it. The next checkDataNeededAll works
// the flags out again from the dependents of active cells.
DataCell* DataCell::setDataNeededAllForRegressionTest() {
  dataNeeded(1);
  for (uint32_t i = 0; i < cells::count_of(children_); ++i) member<DataCell>(children_, i)->setDataNeededAllForRegressionTest();
  return this;
}

// Answers a new string that the caller must free. Levels below 1 count as 1. A cell that is not
// its own master model also shows unusual settings: label "Map" with menuKey 0 and updateMode 2
// gives the level prefix followed by "Map (menuKey=0) (updateMode=2)".
rt::CharString* DataCell::getCellDescrForRegressionTest(int32_t level) {
  if (level < 1) level = 1;
  std::string s = cells::level_prefix(level) + cells::trimmed(labelSTR());
  char buf[48];
  if (masterModel_ != this) {
    if (menuKey_ == 0) {
      snprintf(buf, sizeof buf, " (menuKey=%d)", menuKey_);
      s += buf;
    }
    if (updateMode_ != 0) {
      snprintf(buf, sizeof buf, " (updateMode=%d)", updateMode_);
      s += buf;
    }
  }
  return rt::make<rt::CharString>(s);
}

// Recomputes the cell without looking at active_, dataNeeded_ or the validity of its present data.
// Null means no error; otherwise the caller owns the message. After the call the caller must test
// userAbortFlag, because only a value of 1 means that the whole walk has to stop.
rt::CharString* DataCell::updateCellForRegressionTest() {
  if (abortCheckFails()) return rt::make<rt::CharString>(" Processing aborted. ");
  if (masterModel_ && masterModel_->respondsTo(rt::sel<"errorMessageSTR:">))
    masterModel_->perform(rt::sel<"errorMessageSTR:">, static_cast<const char*>(nullptr));
  resetAttributes();
  process();
  rt::CharString* message = nullptr;
  if (userAbortFlag == 1) {
    if (masterModel_ && masterModel_->respondsTo(rt::sel<"getErrorMessageAsSingleLine">))
      message = masterModel_->perform(rt::sel<"getErrorMessageAsSingleLine">).as<rt::CharString>();
    // A model that offers no message still yields an empty string, so the failure is not mistaken
    // for success, which is null.
    if (!message) message = rt::make<rt::CharString>();
    // A user abort leaves userAbortFlag at 1 so that the calling walks stop. Any other error
    // clears the flag, and the walk goes on with the next cell after noting the message beside
    // this one.
    if (strstr(message->str(), "Processing aborted")) return message;
    userAbortFlag = 0;
  }
  if (dataValid_) timeStamp_ = u_time_sec();
  // Dependents are told even when the data stayed invalid, unlike recompute, which keeps quiet if
  // the data was invalid both before and after.
  changed();
  return message;
}

// Adds the cell's description, with any error in brackets, followed by the values of its children
// with menuKey 3, one level deeper. The cell is recomputed before its children, and an abort
// during that step returns before any line is added.
DataCell* DataCell::addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level) {
  if (!masterModel_) masterModelNilInMethod(rt::sel<"addRegressionTestValuesToCltn:level:">);
  rt::Owned<rt::CharString> head(getCellDescrForRegressionTest(level));
  rt::Owned<rt::CharString> err(updateCellForRegressionTest());
  if (userAbortFlag == 1) return this;
  cells::add_line(list, err ? std::string(head->str()) + " (ERROR: " + err->str() + ")" : std::string(head->str()));
  // The children write to a separate list, so an abort halfway through drops their lines together.
  // The line for this cell has already been added and stays.
  rt::OrdCltn* results = rt::make<rt::OrdCltn>();
  bool aborted = false;
  for (uint32_t i = 0; i < cells::count_of(children_) && !aborted; ++i) {
    auto* c = member<DataCell>(children_, i);
    if (c->menuKey() != 3) continue;
    c->addRegressionTestValuesToCltn(results, level + 1);
    if (userAbortFlag == 1) aborted = true;
  }
  if (aborted)
    results->freeContents();
  else
    list->addContentsOf(results);
  results->free();
  return this;
}

// Writes an indented outline in a fixed order: label, buttons, controls, attributes, results,
// plots, then nested data sets. With indent 0 the label starts at column 0, headings at 2, and
// controls, results and plots at 4. Nested data sets have no heading and start at 2.
DataCell* DataCell::addTreeListToCltn(rt::OrdCltn* list, int32_t indent) {
  // The indent is held between 0 and 256, because a negative count cast to size_t would ask for an
  // enormous string.
  auto blanks = [](int32_t n) { return std::string(static_cast<size_t>(n < 0 ? 0 : n > 256 ? 256 : n), ' '); };
  cells::add_line(list, blanks(indent) + labelSTR());
  int32_t m = indent + 2;
  auto params = [&](rt::OrdCltn* l, const char* heading) {
    if (cells::count_of(l) == 0) return;
    cells::add_line(list, blanks(m) + heading);
    for (uint32_t i = 0; i < cells::count_of(l); ++i) {
      rt::Object* o = l->at(static_cast<int>(i));
      if (o->isKindOf(ParamCell::staticClass())) {
        auto* p = static_cast<ParamCell*>(o);
        // Cells with menuKey 0 are hidden, but the heading is already written by then, so a list
        // made up only of hidden cells still shows its heading.
        if (p->menuKey() != 0) p->addTreeListToCltn(list, m + 2);
      }
    }
  };
  params(actuators_, "Buttons");
  params(parameters_, "Controls");
  // One pass over the children sorts them into three lists, each made only when needed, so the
  // groups come out in a fixed order whatever the order of the children.
  rt::OrdCltn* sets = nullptr;
  rt::OrdCltn* results = nullptr;
  rt::OrdCltn* plots = nullptr;
  for (uint32_t i = 0; i < cells::count_of(children_); ++i) {
    auto* c = member<DataCell>(children_, i);
    if (c->menuKey() == 0) continue;
    // The class is tested before the key, so a data set lands in its own group even if its menuKey
    // is 2 or 3.
    if (c->isKindOf(DataSet::staticClass())) {
      if (!sets) sets = rt::make<rt::OrdCltn>();
      c->addTreeListToCltn(sets, m);
    } else if (c->menuKey() == 3) {
      if (!results) results = rt::make<rt::OrdCltn>();
      c->addTreeListToCltn(results, m + 2);
    } else if (c->menuKey() == 2) {
      if (!plots) plots = rt::make<rt::OrdCltn>();
      c->addTreeListToCltn(plots, m + 2);
    }
  }
  params(attributes_, "Attributes");
  // Moves a group's lines to the output and frees the emptied holder. A group that was never made
  // prints neither heading nor lines.
  auto flush = [&](rt::OrdCltn* l, const char* heading) {
    if (!l) return;
    if (heading) cells::add_line(list, blanks(m) + heading);
    list->addContentsOf(l);
    l->free();
  };
  flush(results, "Results");
  flush(plots, "Plots");
  flush(sets, nullptr);
  return this;
}

// Adds records for parameters first, then results and plots, and then either this cell's own
// record or those of nested data sets. A data set passes its own label down as the data set name;
// any other cell needs the name from its caller and reports an error without it.
DataCell* DataCell::addDataTreeDescrToCltn(rt::OrdCltn* list, rt::CharString* dataSetName, rt::CharString* category,
                                           DataTreeDumper* dumper) {
  bool isSet = isKindOf(DataSet::staticClass());
  rt::CharString* ownName = nullptr;
  if (isSet) {
    ownName = rt::make<rt::CharString>(labelSTR());
    dataSetName = ownName;
    category = nullptr;
  } else if (!dataSetName) {
    error("dataSetNameIn = nil");
  }
  for (rt::OrdCltn* l : {actuators_, parameters_, attributes_}) {
    for (uint32_t i = 0; i < cells::count_of(l); ++i) {
      rt::Object* o = l->at(static_cast<int>(i));
      if (o->isKindOf(ParamCell::staticClass()))
        static_cast<ParamCell*>(o)->addDataTreeDescrToCltn(list, dataSetName, nullptr, dumper);
    }
  }
  // Records of nested data sets are held back, so that they follow the records this data set adds
  // for its own results and plots.
  rt::OrdCltn* setRecords = rt::make<rt::OrdCltn>();
  rt::CharString* plots = rt::make<rt::CharString>("Plots");
  for (uint32_t i = 0; i < cells::count_of(children_); ++i) {
    auto* c = member<DataCell>(children_, i);
    if (c->isKindOf(DataSet::staticClass()))
      c->addDataTreeDescrToCltn(setRecords, nullptr, nullptr, dumper);
    else if (c->menuKey() == 3)
      c->addDataTreeDescrToCltn(list, dataSetName, nullptr, dumper);
    else if (c->menuKey() == 2)
      c->addDataTreeDescrToCltn(list, dataSetName, plots, dumper);
  }
  bool leaf = cells::count_of(actuators_) == 0 && cells::count_of(parameters_) == 0 && cells::count_of(attributes_) == 0 && cells::count_of(children_) == 0;
  // A cell with no lists, or one that is a result or a plot, gets a record of its own. Records
  // gathered from data sets below such a cell are dropped. A null dumper leaves out the record but
  // not the walk.
  if (leaf || menuKey_ == 3 || menuKey_ == 2) {
    if (dumper) {
      auto* component = rt::make<rt::CharString>();
      auto* operation = rt::make<rt::CharString>();
      dumper->getCellTypeInfo(this, component, operation);
      list->add(dumper->formatCellDescr(dataSetName, category, component, operation, label_));
      component->free();
      operation->free();
    }
    setRecords->freeContents();
  } else {
    list->addContentsOf(setRecords);
  }
  setRecords->free();
  plots->free();
  if (ownName) ownName->free();
  return this;
}

// A null cell is ignored. The list is made by the first control added, so a null customControls_
// means there are none.
DataCell* DataCell::addCustomControl(ParamCell* cell) {
  if (!cell) return this;
  if (!customControls_) customControls_ = rt::make<rt::OrdCltn>();
  customControls_->add(cell);
  return this;
}

// Frees the list without freeContents, unlike free_param_list, so the controls themselves are not
// released here. freeCustomChildren works the same way.
DataCell* DataCell::freeCustomControls() {
  if (customControls_) customControls_->free();
  customControls_ = nullptr;
  return this;
}

DataCell* DataCell::freeCustomChildren() {
  if (customChildren_) customChildren_->free();
  customChildren_ = nullptr;
  return this;
}

DataCell* DataCell::share() {
  shared();
  return this;
}

DataCell* DataCell::shareAll() {
  share();
  for (uint32_t i = 0; i < cells::count_of(children_); ++i) member<DataCell>(children_, i)->shareAll();
  return this;
}

// Reverts only the ParamCell entries of this cell; actuators and attributes are left alone.
// revertParametersAll repeats this down through the children.
DataCell* DataCell::revertParameters() {
  for (uint32_t i = 0; i < cells::count_of(parameters_); ++i) {
    rt::Object* o = parameters_->at(static_cast<int>(i));
    if (o->isKindOf(ParamCell::staticClass())) static_cast<ParamCell*>(o)->revertAll();
  }
  return this;
}

DataCell* DataCell::revertParametersAll() {
  revertParameters();
  for (uint32_t i = 0; i < cells::count_of(children_); ++i) member<DataCell>(children_, i)->revertParametersAll();
  return this;
}

// The copy starts outside the tree: no parent, no lists, no data source and no valid data. The
// shallow copy shares every pointer with the original, so the lists must be cleared, or releasing
// the copy would free lists the original still uses. Label, identifier and path name get strings
// of their own for the same reason. The master model is still shared.
rt::Object* DataCell::copy() {
  auto* c = static_cast<DataCell*>(shallowCopy());
  if (!c) return nullptr;
  c->parent_ = nullptr;
  c->parameters_ = c->actuators_ = c->attributes_ = c->children_ = nullptr;
  c->customChildren_ = c->customControls_ = nullptr;
  c->dataSource_ = nullptr;
  c->dataPtr_ = nullptr;
  c->dataRequestSel_ = c->dataValidSel_ = c->dataSel_ = rt::Sel();
  c->dataValid_ = 0;
  c->dataStale_ = 0;
  c->label_ = label_ ? rt::make<rt::CharString>(label_->str()) : nullptr;
  c->ident_ = ident_ ? rt::make<rt::CharString>(ident_->str()) : nullptr;
  c->pathName_ = pathName_ ? rt::make<rt::CharString>(pathName_->str()) : nullptr;
  return c;
}

// Writes the cell with its links to the tree and to its data temporarily cleared, then puts them
// all back. The cell is therefore incomplete while Object::fileOutFor runs.
rt::Object* DataCell::fileOutFor(rt::AsciiFiler* filer) {
  // Called for its effect, as the answer is ignored, and done while parent_ is still set.
  pathName();
  // The tree is not archived: the reader re-attaches the cell by its path name.
  rt::Object* refs[] = {masterModel_, parameters_, parent_, dataSource_, actuators_, attributes_,
                        children_, customChildren_, customControls_};
  rt::Sel sels[] = {dataRequestSel_, dataValidSel_, dataSel_};
  void* ptr = dataPtr_;
  int32_t valid = dataValid_;
  double stamp = timeStamp_;
  masterModel_ = nullptr;
  parameters_ = nullptr;
  parent_ = nullptr;
  dataSource_ = nullptr;
  dataRequestSel_ = dataValidSel_ = dataSel_ = rt::Sel();
  dataPtr_ = nullptr;
  actuators_ = attributes_ = children_ = customChildren_ = customControls_ = nullptr;
  dataValid_ = 0;
  timeStamp_ = 0;
  rt::Object* answer = Object::fileOutFor(filer);
  masterModel_ = refs[0];
  parameters_ = static_cast<rt::OrdCltn*>(refs[1]);
  parent_ = static_cast<DataCell*>(refs[2]);
  dataSource_ = refs[3];
  actuators_ = static_cast<rt::OrdCltn*>(refs[4]);
  attributes_ = static_cast<rt::OrdCltn*>(refs[5]);
  children_ = static_cast<rt::OrdCltn*>(refs[6]);
  customChildren_ = static_cast<rt::OrdCltn*>(refs[7]);
  customControls_ = static_cast<rt::OrdCltn*>(refs[8]);
  dataRequestSel_ = sels[0];
  dataValidSel_ = sels[1];
  dataSel_ = sels[2];
  dataPtr_ = ptr;
  dataValid_ = valid;
  timeStamp_ = stamp;
  return answer;
}

// Answers the reason why the archived cell cannot be accepted, or null if both checks pass. The
// parent chain is followed through the lambda, which ends it at anything that is not a DataCell,
// and then the members of children_ are checked against the DataCell class.
const char* DataCell::checkArchived() {
  if (const char* why = rt::archived_chain_error(this, [](rt::Object* o) -> rt::Object* {
        return o->isKindOf(staticClass()) ? static_cast<DataCell*>(o)->parent_ : nullptr;
      }))
    return why;
  return rt::archived_members_error(children_, staticClass());
}

// Takes the cell out of the tree and releases everything below it, but keeps the cell with its
// label and path name. The path name is asked for before removeFromParent, while the cell still
// has its place.
DataCell* DataCell::disconnectFromTree() {
  pathName();
  removeFromParent();
  freeChildren();
  freeActuators();
  freeParameters();
  freeAttributes();
  freeCustomChildren();
  freeCustomControls();
  masterModel_ = nullptr;
  dataSource_ = nullptr;
  dataRequestSel_ = dataValidSel_ = dataSel_ = rt::Sel();
  dataPtr_ = nullptr;
  dataValid_ = 0;
  timeStamp_ = 0;
  return this;
}

// Releases the subtree from the bottom up: each child frees its own children before it is freed
// itself.
DataCell* DataCell::freeChildren() {
  cells::tree_changed();
  rt::OrdCltn* list = children_;
  // Detached before the loop, so that code run while a child is being released cannot reach the
  // partly freed list through this cell.
  children_ = nullptr;
  if (!list) return this;
  for (uint32_t i = 0; i < list->size(); ++i) {
    auto* c = member<DataCell>(list, i);
    c->freeChildren();
    c->free();
  }
  list->free();
  return this;
}

namespace {
// Takes the owner's field by reference so it can be cleared here, before the contents go. Each
// ParamCell first loses its children and its parent link, so it no longer points at this cell when
// it is released. A null list is skipped and does not count as a tree change.
void free_param_list(rt::OrdCltn*& list) {
  if (!list) return;
  cells::tree_changed();
  for (uint32_t i = 0; i < list->size(); ++i) {
    rt::Object* o = list->at(static_cast<int>(i));
    if (o->isKindOf(ParamCell::staticClass())) {
      auto* p = static_cast<ParamCell*>(o);
      p->freeChildren();
      p->parent(nullptr);
    }
  }
  rt::OrdCltn* l = list;
  list = nullptr;
  l->freeContents();
  l->free();
}
}  // namespace

DataCell* DataCell::freeActuators() {
  free_param_list(actuators_);
  return this;
}
DataCell* DataCell::freeParameters() {
  free_param_list(parameters_);
  return this;
}
DataCell* DataCell::freeAttributes() {
  free_param_list(attributes_);
  return this;
}

// Leaves the tree first, then lets go of children, parameters and text, and calls
// Object::terminate last, because the steps before it still use the fields.
void DataCell::terminate() {
  cells::tree_changed();
  flushEventsIfDue();
  removeFromParent();
  if (children_) {
    // The children are released by freeChildren of their owner; here they only lose their parent.
    for (uint32_t i = 0; i < children_->size(); ++i) {
      auto* c = member<DataCell>(children_, i);
      // A child may have been moved to another parent, so the link is cleared only if it still
      // points here.
      if (c->parent_ == this) c->parent_ = nullptr;
    }
    children_->free();
    children_ = nullptr;
  }
  freeActuators();
  freeParameters();
  freeAttributes();
  freeCustomChildren();
  freeCustomControls();
  for (rt::CharString** t : {&label_, &ident_, &pathName_}) {
    if (*t) (*t)->free();
    *t = nullptr;
  }
  Object::terminate();
}

// If the file is already open, path is ignored and writing starts again at the top of that same
// file. Otherwise the result tells whether the file could be opened; a null path gives false.
bool DataCell::beginDiagnostics(const char* path) {
  if (g_diagnostics) {
    rewind(g_diagnostics);
    return true;
  }
  g_diagnostics = path ? u_fopen_writing(path, "w") : nullptr;
  return g_diagnostics != nullptr;
}

void DataCell::endDiagnostics() {
  if (g_diagnostics) fclose(g_diagnostics);
  g_diagnostics = nullptr;
}
