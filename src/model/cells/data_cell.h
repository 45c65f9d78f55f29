// The base of every data and result cell of an application: its identity (ident, label, path of
// idents, menu key), the tree it forms with its four child lists (parameters "P", buttons "B",
// attributes "A", children "D") and its custom children, the lookups by path of idents and by path
// of labels, the lazy-update protocol (active, data-needed, valid and stale flags, update mode, time
// stamp), the text listings (settings lines, regression values, label tree) and the archive hooks.
// Subclasses compute their data in process.
#pragma once
#include <cstdint>

#include "runtime/char_string.h"
#include "runtime/object.h"
#include "runtime/ord_cltn.h"

class DataTreeDumper;
class ParamCell;

namespace cells {
// Counts the changes of shape of every cell tree: a parameter, attribute or child cell added,
// inserted, removed or freed, or a cell's identifier set. An index over a tree (an application's
// cells by identifier) holds while the count it was built at does.
uint64_t tree_generation();
void tree_changed();
}  // namespace cells

// The archive descriptor of a data cell's fields (TS_CLASS); a subclass's descriptor is it with
// the subclass's own fields appended: TS_DATACELL_DESC "i@d".
#define TS_DATACELL_DESC "#SS@@@@**$*@@@@@c@@iiciidddii@@"

class DataCell : public rt::Object {
  TS_OBJECT(DataCell)
 public:
  DataCell();
  explicit DataCell(rt::ArchiveInit) {}
  DataCell(const DataCell&) = default;

  // Class "masterModel:": a new cell reporting to the model, asking its source with requestData
  // and dataValid.
  static DataCell* masterModelNew(const rt::Class* cls, rt::Object* model);

  // ---- accessors
  DataCell* masterModel(rt::Object* m);
  rt::Object* masterModel() const { return masterModel_; }
  DataCell* parent(DataCell* p);
  DataCell* parent() const { return parent_; }
  DataCell* dataSource(rt::Object* s);
  rt::Object* dataSource() const;
  // Whether a data source was set (dataSource falls back to the parent).
  bool hasOwnDataSource() const { return dataSource_ != nullptr; }
  DataCell* dataRequestSelector(rt::Sel s);
  DataCell* dataValidSelector(rt::Sel s);
  DataCell* dataSelector(rt::Sel s);
  rt::Sel dataRequestSelector() const { return dataRequestSel_; }
  rt::Sel dataValidSelector() const { return dataValidSel_; }
  rt::Sel dataSelector() const { return dataSel_; }
  DataCell* dataPtr(void* p);
  void* dataPtr() const { return dataPtr_; }
  // Virtual for the cells that retitle what they own with their label (the multi-test map's editor).
  virtual DataCell* labelSTR(const char* text);
  const char* labelSTR() const { return label_ ? label_->str() : ""; }
  DataCell* identSTR(const char* text);
  const char* identSTR() const { return ident_ ? ident_->str() : ""; }
  DataCell* menuKey(int32_t key);
  int32_t menuKey() const { return menuKey_; }
  rt::OrdCltn* actuators() const { return actuators_; }
  rt::OrdCltn* parameters() const { return parameters_; }
  rt::OrdCltn* attributes() const { return attributes_; }
  rt::OrdCltn* children() const { return children_; }
  rt::OrdCltn* customChildren() const { return customChildren_; }
  rt::OrdCltn* customControls() const { return customControls_; }

  // ---- tree and lookup
  DataCell* addActuator(ParamCell* cell);
  DataCell* addParam(ParamCell* cell);
  DataCell* addAttrib(ParamCell* cell);
  DataCell* addChild(DataCell* cell);
  DataCell* addChildAfter(DataCell* cell, DataCell* other);
  DataCell* addCustomChild(DataCell* cell);
  rt::Object* removeItem(rt::Object* cell);
  DataCell* removeFromParent();
  DataCell* root();
  rt::CharString* pathName();
  rt::Object* lookupCell(const char* path);
  virtual rt::Object* lookupCellViaLabelCltn(rt::OrdCltn* labels, int32_t cur, int32_t max, int32_t* fail);
  DataCell* addAllToCltn(rt::OrdCltn* list);
  virtual DataCell* describeContext(rt::CharString* text);
  virtual rt::Object* menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver);
  virtual const rt::Class* configClass();
  // Whether the cell's class names a window configuration of its own (the base names none).
  bool namesConfigClass() const;
  DataCell* masterModelNilInMethod(rt::Sel op);

  // Whether an ident names a custom result or a custom plot.
  static bool isCustomResultIdent(const char* ident);
  static bool isCustomPlotIdent(const char* ident);

  // ---- lazy update
  virtual DataCell* process() { return this; }
  // Virtual for the data sets that compute only in their own passes (the multi-test map).
  virtual DataCell* requestData();
  DataCell* update();
  DataCell* updateAll();
  virtual DataCell* refreshAll();
  virtual DataCell* reset(int32_t flags);
  DataCell* reset() { return reset(0); }
  virtual DataCell* clear() { return reset(0); }
  DataCell* clearAll();
  virtual DataCell* customReset() { return reset(); }
  DataCell* resetAll(int32_t flags);
  DataCell* resetAll() { return resetAll(0); }
  int32_t checkDataNeededAll();
  DataCell* dataNeeded(int32_t flag);
  int32_t dataNeeded() const { return dataNeeded_; }
  int32_t dataValid() const { return dataValid_; }
  virtual DataCell* dataStale(int32_t flag);
  int32_t dataStale() const { return dataStale_; }
  DataCell* setDataStaleAll(int32_t flag);
  DataCell* updateMode(int32_t mode);
  int32_t updateMode() const { return updateMode_; }
  DataCell* activate();
  DataCell* deactivate();
  DataCell* activateAll();
  DataCell* deactivateAll();
  int32_t active() const { return active_; }
  DataCell* childrenUpdateAll();
  DataCell* childrenRefreshAll();
  DataCell* childrenResetAll(int32_t flags);
  DataCell* childrenSetDataStaleAll(int32_t flag);
  double timeStamp() const { return timeStamp_; }
  const char* timeStampSTR() const;
  // Registers a dependent, marks the data as needed and, unless told otherwise, computes it.
  DataCell* addDependent(rt::Object* dependent) override;

  // ---- listings
  virtual DataCell* addSettingsToCltn(rt::OrdCltn* list, int32_t level);
  DataCell* setDataNeededAllForRegressionTest();
  rt::CharString* getCellDescrForRegressionTest(int32_t level);
  rt::CharString* updateCellForRegressionTest();
  virtual DataCell* addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level);
  DataCell* addTreeListToCltn(rt::OrdCltn* list, int32_t indent);
  virtual DataCell* addDataTreeDescrToCltn(rt::OrdCltn* list, rt::CharString* dataSetName, rt::CharString* category,
                                           DataTreeDumper* dumper);
  DataCell* addCustomControl(ParamCell* cell);
  DataCell* freeCustomControls();
  DataCell* freeCustomChildren();
  DataCell* share();
  DataCell* shareAll();
  DataCell* revertParameters();
  DataCell* revertParametersAll();

  // ---- copies, archive and lifetime
  bool sharable() const override { return true; }
  rt::Object* copy() override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  const char* checkArchived() override;
  DataCell* disconnectFromTree();
  DataCell* freeChildren();
  DataCell* freeActuators();
  DataCell* freeParameters();
  DataCell* freeAttributes();
  void terminate() override;

  static bool beginDiagnostics(const char* path);
  static void endDiagnostics();

 protected:
  // For process: the outcome of a computation.
  void setDataValid(int32_t v) { dataValid_ = v; }
  void setDataStale(int32_t v) { dataStale_ = v; }
  void setTimeStamp(double t) { timeStamp_ = t; }
  // A failing abort check: the master model hears of it (message 916) and the answer is true.
  bool abortCheckFails();
  void resetAttributes();
  void recompute();

 private:
  rt::Object* masterModel_ = nullptr;
  rt::OrdCltn* parameters_ = nullptr;
  DataCell* parent_ = nullptr;
  rt::Object* dataSource_ = nullptr;
  rt::Sel dataRequestSel_;
  rt::Sel dataValidSel_;
  void* dataPtr_ = nullptr;
  rt::Sel dataSel_;
  rt::OrdCltn* actuators_ = nullptr;
  rt::OrdCltn* attributes_ = nullptr;
  rt::OrdCltn* children_ = nullptr;
  rt::OrdCltn* customChildren_ = nullptr;
  rt::CharString* label_ = nullptr;
  int8_t menuKey_ = 0;
  rt::CharString* ident_ = nullptr;
  rt::CharString* pathName_ = nullptr;
  int32_t active_ = 1;
  int32_t dataNeeded_ = 0;
  int8_t updateMode_ = 0;
  int32_t dataValid_ = 0;
  int32_t dataStale_ = 0;
  double timeStamp_ = 0;
  double reservedD1_ = 0;
  double reservedD2_ = 0;
  int32_t reservedI1_ = 0;
  int32_t reservedI2_ = 0;
  rt::OrdCltn* customControls_ = nullptr;
  rt::Object* reservedObj_ = nullptr;
};
