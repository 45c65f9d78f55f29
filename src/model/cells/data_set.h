// A data cell that stands for one measurement data set: a data-file attribute record, an
// acquisition matrix and a data map, reached through selectors of its data source or through its
// master model; the menus that offer its cells; saving to and loading from data files. The
// application model is a data set, and so are map cells that hold a map of their own.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "files/data_file/data_file_header.h"
#include "model/cells/data_cell.h"

// The archive descriptor of a data set's fields: a data cell's and the set's own.
#define TS_DATASET_DESC TS_DATACELL_DESC "@***"

class DataSet : public DataCell {
  TS_OBJECT(DataSet)
 public:
  DataSet();
  explicit DataSet(rt::ArchiveInit a) : DataCell(a) {}
  DataSet(const DataSet&) = default;

  // ---- menus
  rt::Object* menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) override;
  rt::OrdCltn* menuCltnSelectorReceiver(int32_t key, rt::Sel op, rt::Object* receiver);
  rt::OrdCltn* menuCltnWithSelectorReceiverFromList(rt::Sel op, rt::Object* receiver, rt::OrdCltn* list);
  // The same two lists for any cell that keeps buttons, parameters, attributes and result
  // children without being a data set (the process cell).
  static rt::OrdCltn* childMenuCltn(DataCell* parent, int32_t key, rt::Sel op, rt::Object* receiver);
  static rt::OrdCltn* listMenuCltn(rt::Sel op, rt::Object* receiver, rt::OrdCltn* list);
  rt::OrdCltn* actuatorMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver);
  rt::OrdCltn* paramMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver);
  rt::OrdCltn* attribMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver);

  // ---- records
  DataSet* dfAttrSelector(rt::Sel s);
  DataSet* acDataSelector(rt::Sel s);
  DataSet* acDataValidSelector(rt::Sel s);
  virtual dfAttr* dfattrPtr();
  virtual acmat* acmatPtr();
  virtual int32_t acDataValid();
  // The by-name forms of dfattrPtr and acmatPtr answer plain record pointers.
  void* dfattrRecord() { return dfattrPtr(); }
  void* acmatRecord() { return acmatPtr(); }
  virtual int32_t anyDataToSave() { return dataValid(); }

  // ---- files
  DataSet* saveData();
  // The interactive save as a file of the given kind, written through `save` (a path operation).
  DataSet* saveDataOfType(int32_t type, rt::Sel save);
  rt::CharString* saveDataTo(const char* path);
  // A data set whose data make more than one map (a film's surfaces) saves them its own way:
  // every caller, the automatic save and a script's among them, reaches that.
  virtual rt::CharString* saveDataToAsWith(const char* path, int32_t code, int32_t option);
  // The file kinds a map is saved as: data file, ASCII, CVG, SDF, ZEMAX and XYZ (low 8 bits).
  static bool savableFileKind(int32_t code);
  rt::CharString* saveDataToRecords(const char* path, dfAttr* attr, acmat* ac, datamat* dm, int32_t fids);
  rt::CharString* saveDataToRecordsAsWith(const char* path, dfAttr* attr, acmat* ac, datamat* dm, int32_t fids,
                                          int32_t code, int32_t option, int32_t count);
  virtual DataSet* loadData();
  virtual rt::CharString* loadDataFrom(const char* path);
  DataSet* setLastDataFilePath(rt::CharString* text);
  // Keeps the path as the last data file (nil keeps the one there is); applications also show it.
  virtual DataSet* setLastDataFilePathSTR(const char* text);
  rt::CharString* getLastDataFilePath();

  // ---- scripts
  // "runScript:": marks every child's data stale, runs the script file for the master model and
  // answers the script's error text (the caller frees it), or nil when it ran.
  rt::CharString* runScript(const char* path);
  // The program's script runner, installed with the interpreter: 0 when the script ran, else
  // nonzero with the error text in error (size bytes). Without one no script runs.
  using ScriptRunner = int (*)(rt::Object* app, const char* path, char* error, int size);
  static ScriptRunner scriptRunner;

  DataSet* describeContext(rt::CharString* text) override;
  DataSet* addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level) override;
  void terminate() override;

 private:
  rt::CharString* lastPath_ = nullptr;
  rt::Sel dfAttrSel_;
  rt::Sel acDataSel_;
  rt::Sel acDataValidSel_;
};

// The save operation the file manager calls back: saveDataTo:as:with: through the Windows-style
// dialogs, saveDataTo: (the path alone) through the program's own.
rt::Sel data_file_save_selector();
// The file manager's save dialog for files of a type, calling the client back with save; dfltName
// may be nil. dirs 0 leaves the chooser without its directory list.
void save_through_file_manager(rt::Object* model, rt::Object* client, rt::CharString* dfltName, int32_t type,
                               rt::Sel save, int32_t dirs = 1);

// Writes one data file of type code (2 binary, 15 ASCII, 16 CVG, 17 SDF, 18 sag grid of width
// option, 20 XYZ) from the records given: nil, or a new text of what refused or failed. Every
// refusal comes before anything is changed; only then, with fids set, the model copies its mask
// editor's fiducials into the attribute record (*reachedWriter then says so). A sag grid is
// written from a copy shrunk to the map's data, and needs valid data.
rt::CharString* write_data_set_file(rt::Object* model, const char* path, dfAttr* attr, acmat* ac, datamat* dm,
                                    int32_t fids, int32_t code, int32_t option, int32_t count, bool valid,
                                    bool* reachedWriter);
