// Data cell: fields, identity, the tree and the two lookups.
#include "model/cells/data_cell.h"

#include <atomic>

#include <cstdarg>
#include <cstring>
#include <string>

#include "core/hooks.h"
#include "model/cells/cell_text.h"
#include "model/cells/label_lookup.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"

namespace cells {
namespace {
std::atomic<uint64_t> g_tree_generation{1};
}  // namespace
uint64_t tree_generation() { return g_tree_generation.load(std::memory_order_acquire); }
void tree_changed() { g_tree_generation.fetch_add(1, std::memory_order_acq_rel); }
}  // namespace cells

TS_CLASS(DataCell, rt::Object, TS_DATACELL_DESC, rt::Archivable::yes,
         TS_FIELDS(masterModel_, parameters_, parent_, dataSource_, dataRequestSel_, dataValidSel_, dataPtr_,
                   dataSel_, actuators_, attributes_, children_, customChildren_, label_, menuKey_, ident_,
                   pathName_, active_, dataNeeded_, updateMode_, dataValid_, dataStale_, timeStamp_, reservedD1_,
                   reservedD2_, reservedI1_, reservedI2_, customControls_, reservedObj_),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("masterModel:", masterModel),
         TS_OP("masterModel", masterModel), TS_OP("parent:", parent), TS_OP("parent", parent),
         TS_OP("dataSource:", dataSource), TS_OP("dataSource", dataSource),
         TS_OP("dataRequestSelector:", dataRequestSelector), TS_OP("dataValidSelector:", dataValidSelector),
         TS_OP("dataSelector:", dataSelector), TS_OP("dataPtr:", dataPtr), TS_OP("labelSTR:", labelSTR),
         TS_OP("labelSTR", labelSTR), TS_OP("identSTR:", identSTR), TS_OP("identSTR", identSTR),
         TS_OP("menuKey:", menuKey), TS_OP("menuKey", menuKey), TS_OP("actuators", actuators),
         TS_OP("parameters", parameters), TS_OP("attributes", attributes), TS_OP("children", children),
         TS_OP("customChildren", customChildren), TS_OP("customControls", customControls),
         TS_OP("addActuator:", addActuator), TS_OP("addParam:", addParam), TS_OP("addAttrib:", addAttrib),
         TS_OP("addChild:", addChild), TS_OP("addChild:after:", addChildAfter),
         TS_OP("addCustomChild:", addCustomChild), TS_OP("removeItem:", removeItem),
         TS_OP("removeFromParent", removeFromParent), TS_OP("root", root), TS_OP("pathName", pathName),
         TS_OP("lookupCell:", lookupCell), TS_LABEL_LOOKUP_OP(DataCell), TS_OP("addAllToCltn:", addAllToCltn),
         TS_OP("describeContext:", describeContext),
         TS_OP("menuWithSelector:receiver:", menuWithSelectorReceiver), TS_OP("configClass", configClass),
         TS_OP("masterModelNilInMethod:", masterModelNilInMethod), TS_OP("process", process),
         TS_OP("requestData", requestData), TS_OP("update", update), TS_OP("updateAll", updateAll),
         TS_OP("refreshAll", refreshAll), TS_OP("reset:", reset), TS_OP("reset", reset), TS_OP("clear", clear),
         TS_OP("clearAll", clearAll), TS_OP("customReset", customReset), TS_OP("resetAll:", resetAll),
         TS_OP("resetAll", resetAll), TS_OP("checkDataNeededAll", checkDataNeededAll),
         TS_OP("dataNeeded:", dataNeeded), TS_OP("dataNeeded", dataNeeded), TS_OP("dataValid", dataValid),
         TS_OP("dataStale:", dataStale), TS_OP("dataStale", dataStale), TS_OP("setDataStaleAll:", setDataStaleAll),
         TS_OP("updateMode:", updateMode), TS_OP("updateMode", updateMode), TS_OP("activate", activate),
         TS_OP("deactivate", deactivate), TS_OP("activateAll", activateAll), TS_OP("deactivateAll", deactivateAll),
         TS_OP("timeStamp", timeStamp), TS_OP("timeStampSTR", timeStampSTR), TS_OP("addDependent:", addDependent),
         TS_OP("addSettingsToCltn:level:", addSettingsToCltn),
         TS_OP("setDataNeededAllForRegressionTest", setDataNeededAllForRegressionTest),
         TS_OP("getCellDescrForRegressionTest:", getCellDescrForRegressionTest),
         TS_OP("updateCellForRegressionTest", updateCellForRegressionTest),
         TS_OP("addRegressionTestValuesToCltn:level:", addRegressionTestValuesToCltn),
         TS_OP("addTreeListToCltn:indent:", addTreeListToCltn), TS_OP("addCustomControl:", addCustomControl),
         TS_OP("freeCustomControls", freeCustomControls), TS_OP("freeCustomChildren", freeCustomChildren),
         TS_OP("share", share), TS_OP("shareAll", shareAll), TS_OP("revertParameters", revertParameters),
         TS_OP("revertParametersAll", revertParametersAll), TS_OP("disconnectFromTree", disconnectFromTree),
         TS_OP("freeChildren", freeChildren), TS_OP("freeActuators", freeActuators),
         TS_OP("freeParameters", freeParameters), TS_OP("freeAttributes", freeAttributes));

DataCell::DataCell() : label_(rt::make<rt::CharString>()), ident_(rt::make<rt::CharString>()) { flushEventsIfDue(); }

DataCell* DataCell::masterModelNew(const rt::Class* cls, rt::Object* model) {
  rt::Object* o = cls ? cls->create() : nullptr;
  if (!o || !o->isKindOf(staticClass())) {
    if (o) o->free();
    return nullptr;
  }
  auto* c = static_cast<DataCell*>(o);
  c->masterModel(model);
  c->dataValidSel_ = rt::sel<"dataValid">;
  c->dataRequestSel_ = rt::sel<"requestData">;
  return c;
}

DataCell* DataCell::masterModel(rt::Object* m) {
  masterModel_ = m;
  return this;
}
DataCell* DataCell::parent(DataCell* p) {
  parent_ = p;
  return this;
}
DataCell* DataCell::dataSource(rt::Object* s) {
  dataSource_ = s;
  return this;
}
rt::Object* DataCell::dataSource() const { return dataSource_ ? dataSource_ : parent_; }
DataCell* DataCell::dataRequestSelector(rt::Sel s) {
  dataRequestSel_ = s;
  return this;
}
DataCell* DataCell::dataValidSelector(rt::Sel s) {
  dataValidSel_ = s;
  return this;
}
DataCell* DataCell::dataSelector(rt::Sel s) {
  dataSel_ = s;
  return this;
}
DataCell* DataCell::dataPtr(void* p) {
  dataPtr_ = p;
  return this;
}
DataCell* DataCell::labelSTR(const char* text) {
  if (!label_) label_ = rt::make<rt::CharString>();
  label_->assignSTR(text);
  return this;
}
DataCell* DataCell::identSTR(const char* text) {
  cells::tree_changed();
  if (!ident_) ident_ = rt::make<rt::CharString>();
  ident_->assignSTR(text);
  return this;
}
DataCell* DataCell::menuKey(int32_t key) {
  menuKey_ = static_cast<int8_t>(key);
  return this;
}

namespace {
rt::OrdCltn* add_to(rt::OrdCltn*& list, rt::Object* cell) {
  if (!list) list = rt::make<rt::OrdCltn>();
  list->add(cell);
  return list;
}
}  // namespace

DataCell* DataCell::addActuator(ParamCell* cell) {
  if (!cell) return this;
  cells::tree_changed();
  add_to(actuators_, cell);
  cell->parent(this);
  return this;
}
DataCell* DataCell::addParam(ParamCell* cell) {
  if (!cell) return this;
  cells::tree_changed();
  add_to(parameters_, cell);
  cell->parent(this);
  return this;
}
DataCell* DataCell::addAttrib(ParamCell* cell) {
  if (!cell) return this;
  cells::tree_changed();
  add_to(attributes_, cell);
  cell->parent(this);
  return this;
}

bool DataCell::isCustomResultIdent(const char* ident) { return ident && strstr(ident, "D_CUSTOM_RESULT_"); }
bool DataCell::isCustomPlotIdent(const char* ident) { return ident && strncmp(ident, "D_CUSTOM_PLOT_", 14) == 0; }

DataCell* DataCell::addChild(DataCell* cell) {
  if (!cell) return this;
  cells::tree_changed();
  if (cell == this) {
    error(rt::sel<"addChild:">, "recursion: newCell == self");
    return this;
  }
  if (cell == parent_) {
    error(rt::sel<"addChild:">, "recursion: newCell == parent");
    return this;
  }
  if (!children_) children_ = rt::make<rt::OrdCltn>();
  if (children_->contains(cell)) return this;
  if (!*cell->identSTR()) error(rt::sel<"addChild:">, "ident not assigned");
  if (isCustomResultIdent(cell->identSTR()) || isCustomPlotIdent(cell->identSTR())) {
    int32_t number = 0;
    if (!cells::custom_number(cell->identSTR(), &number))
      error(rt::sel<"addChild:">, "invalid custom result or plot number");
    uint32_t at = 0;
    for (; at < children_->size(); ++at) {
      auto* c = static_cast<DataCell*>(children_->at(static_cast<int>(at)));
      if (!*c->identSTR()) error(rt::sel<"addChild:">, "ident not assigned");
      if (!strstr(c->identSTR(), "D_CUSTOM_")) break;
      int32_t other = 0;
      if (!cells::custom_number(c->identSTR(), &other))
        error(rt::sel<"addChild:">, "invalid custom result or plot number");
      if (other >= number) break;
    }
    children_->atInsert(static_cast<int>(at), cell);
    cell->masterModel_ = masterModel_;
    if (!dataSource_) {
      error(rt::sel<"addChild:">, "%s dataSource is nil\n", name());
    } else if (dataSource_->respondsTo(rt::sel<"addCustomChild:">)) {
      dataSource_->perform(rt::sel<"addCustomChild:">, cell);
    }
  } else {
    children_->add(cell);
  }
  cell->parent_ = this;
  return this;
}

DataCell* DataCell::addChildAfter(DataCell* cell, DataCell* other) {
  if (!cell) return this;
  cells::tree_changed();
  if (cell == this || cell == parent_) {
    error("DataCell recursion");
    return this;
  }
  if (!children_) children_ = rt::make<rt::OrdCltn>();
  if (children_->contains(cell)) return this;
  if (other && children_->contains(other))
    children_->insertAfter(cell, other);
  else
    children_->add(cell);
  cell->parent_ = this;
  return this;
}

DataCell* DataCell::addCustomChild(DataCell* cell) {
  if (cell) add_to(customChildren_, cell);
  return this;
}

rt::Object* DataCell::removeItem(rt::Object* cell) {
  if (!cell) return nullptr;
  for (rt::OrdCltn* list : {children_, parameters_, attributes_, actuators_}) {
    if (list && list->remove(cell)) {
      cells::tree_changed();
      if (cell->isKindOf(staticClass()))
        static_cast<DataCell*>(cell)->parent_ = nullptr;
      else if (cell->isKindOf(ParamCell::staticClass()))
        static_cast<ParamCell*>(cell)->parent(nullptr);
      return cell;
    }
  }
  return nullptr;
}

DataCell* DataCell::removeFromParent() {
  if (parent_) parent_->removeItem(this);
  return this;
}

DataCell* DataCell::root() { return parent_ ? parent_->root() : this; }

rt::CharString* DataCell::pathName() {
  if (pathName_) return pathName_;
  if (!parent_) {
    pathName_ = rt::make<rt::CharString>(identSTR());
  } else {
    std::string p = parent_->pathName()->str();
    p += "/";
    p += identSTR();
    pathName_ = rt::make<rt::CharString>(p);
  }
  return pathName_;
}

rt::Object* DataCell::lookupCell(const char* path) {
  if (!path) return nullptr;
  if (*path == '/') ++path;
  const char* slash = cells::path_part_is(path, identSTR());
  if (!slash) return nullptr;
  if (!*slash) return this;
  const char* rest = slash + 1;
  rt::OrdCltn* list = nullptr;
  switch (*rest) {
    case 'A': list = attributes_; break;
    case 'B': list = actuators_; break;
    case 'D': list = children_; break;
    case 'P': list = parameters_; break;
    default:
      // Paths come from files: a damaged one is reported on the diagnostic printer and answers
      // nil, so that the caller decides (an error report would end the program).
      tb_printf("%s\n", rest);
      tb_printf("Class : |%s|\nMethod: |lookupCell:|\nunknown key\n", name());
      return nullptr;
  }
  if (!list) return nullptr;
  for (uint32_t i = 0; i < list->size(); ++i) {
    rt::Object* m = list->at(static_cast<int>(i));
    rt::Object* found = nullptr;
    if (m->isKindOf(staticClass()))
      found = static_cast<DataCell*>(m)->lookupCell(rest);
    else if (m->isKindOf(ParamCell::staticClass()))
      found = static_cast<ParamCell*>(m)->lookupCell(rest);
    if (found) return found;
  }
  return nullptr;
}

rt::Object* DataCell::lookupCellViaLabelCltn(rt::OrdCltn* labels, int32_t cur, int32_t max, int32_t* fail) {
  if (!labels) return nullptr;
  auto label_at = [&](int32_t i) -> const char* {
    if (i < 0 || i >= static_cast<int32_t>(labels->size())) return nullptr;
    rt::Object* o = labels->at(i);
    return o->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(o)->str() : nullptr;
  };
  const char* name = label_at(cur);
  if (!name) return nullptr;
  if (cells::labels_match(name, labelSTR())) {
    if (cur == max) return this;
    if (cur > max) return nullptr;
    ++cur;
    name = label_at(cur);
    if (!name) return nullptr;
  }
  rt::OrdCltn* list = nullptr;
  // Group words are compared as labels are.
  if (cells::labels_match(name, "Buttons"))
    list = actuators_;
  else if (cells::labels_match(name, "Controls"))
    list = parameters_;
  else if (cells::labels_match(name, "Attributes"))
    list = attributes_;
  else if (cells::labels_match(name, "Results"))
    list = children_;
  rt::Object* found = nullptr;
  if (list && cur < max) {
    ++cur;
    for (uint32_t i = 0; i < list->size() && !found; ++i) {
      rt::Object* m = list->at(static_cast<int>(i));
      if (m->isKindOf(staticClass()))
        found = static_cast<DataCell*>(m)->lookupCellViaLabelCltn(labels, cur, max, fail);
      else if (m->isKindOf(ParamCell::staticClass()))
        found = static_cast<ParamCell*>(m)->lookupCellViaLabelCltn(labels, cur, max, fail);
    }
  }
  if (!found && fail && cur > *fail) *fail = cur;
  return found;
}

DataCell* DataCell::addAllToCltn(rt::OrdCltn* list) {
  list->add(this);
  if (children_)
    for (uint32_t i = 0; i < children_->size(); ++i)
      static_cast<DataCell*>(children_->at(static_cast<int>(i)))->addAllToCltn(list);
  return this;
}

DataCell* DataCell::describeContext(rt::CharString* text) {
  if (!parent_ || !text) return this;
  text->concatSTR("\n ");
  text->concatSTR(parent_->labelSTR());
  text->concatSTR(" ");
  parent_->describeContext(text);
  return this;
}

rt::Object* DataCell::menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  const rt::Class* menu = rt::class_named("Menu1");
  if (!menu) return nullptr;
  rt::Object* entry = menu->perform(rt::sel<"str:">, labelSTR()).obj();
  if (!entry) return nullptr;
  entry->perform(rt::sel<"selector:receiver:">, op, receiver);
  entry->perform(rt::sel<"dataObject:">, this);
  return entry;
}

const rt::Class* DataCell::configClass() {
  subclassResponsibility(rt::sel<"configClass">);
  return nullptr;
}

namespace {
void quiet(rt::Object*, const char*, va_list) {}
}  // namespace

// Asked without the report the base's answer makes: a cell without a window is simply not
// offered where windows are made.
bool DataCell::namesConfigClass() const {
  const rt::ErrorHook was = rt::set_error_hook(quiet);
  const rt::Class* cls = const_cast<DataCell*>(this)->configClass();
  rt::set_error_hook(was);
  return cls != nullptr;
}

DataCell* DataCell::masterModelNilInMethod(rt::Sel op) {
  if (masterModel_) return this;
  error(op, "DataCell has masterModel = nil, pathName = %s", pathName()->str());
  return this;
}
