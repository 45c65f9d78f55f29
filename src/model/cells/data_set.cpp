/*
 * Provides the data set cell: its menus, its access to map and attribute records, saving, loading,
 * scripts and its regression listing. A save starts in saveData, goes through the model's file
 * manager, and comes back by selector to saveDataTo or saveDataToAsWith. These gather the valid
 * records and pass them on to write_data_set_file, which picks the writer for the format. Save
 * methods answer null for success or a new message string. Records come from the data source when
 * a selector is set, otherwise from the master model.
 */
#include "model/cells/data_set.h"

#include <cstring>
#include <string>

#include "core/hooks.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "files/data_file/ascii_file.h"
#include "files/data_file/cvg_file.h"
#include "files/data_file/data_file.h"
#include "files/data_file/sdf_file.h"
#include "files/data_file/xyz_file.h"
#include "files/data_file/zemax_grid_file.h"
#include "model/cells/cell_text.h"
#include "model/cells/param_cell.h"
#include "runtime/class_def.h"
#include "runtime/owners.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"

// The quoted names are what perform() and respondsTo() look up, and the file manager calls back
// through them, so they must agree with the selectors used below. "dfattrPtr" and "acmatPtr" are
// bound to dfattrRecord and acmatRecord, not to the C++ methods of the same name.
TS_CLASS(DataSet, DataCell, TS_DATASET_DESC, rt::Archivable::yes,
         TS_FIELDS(lastPath_, dfAttrSel_, acDataSel_, acDataValidSel_),
         TS_OP("menuCltn:selector:receiver:", menuCltnSelectorReceiver),
         TS_OP("menuCltnWithSelector:receiver:fromList:", menuCltnWithSelectorReceiverFromList),
         TS_OP("actuatorMenuCltnWithSelector:receiver:", actuatorMenuCltnWithSelectorReceiver),
         TS_OP("paramMenuCltnWithSelector:receiver:", paramMenuCltnWithSelectorReceiver),
         TS_OP("attribMenuCltnWithSelector:receiver:", attribMenuCltnWithSelectorReceiver),
         TS_OP("dfAttrSelector:", dfAttrSelector), TS_OP("acDataSelector:", acDataSelector),
         TS_OP("acDataValidSelector:", acDataValidSelector), TS_OP("dfattrPtr", dfattrRecord),
         TS_OP("acmatPtr", acmatRecord), TS_OP("acDataValid", acDataValid), TS_OP("anyDataToSave", anyDataToSave),
         TS_OP("saveData", saveData), TS_OP("saveDataTo:", saveDataTo), TS_OP("saveDataTo:as:with:", saveDataToAsWith),
         TS_OP("runScript:", runScript), TS_OP("loadData", loadData), TS_OP("loadDataFrom:", loadDataFrom),
         TS_OP("setLastDataFilePath:", setLastDataFilePath), TS_OP("setLastDataFilePathSTR:", setLastDataFilePathSTR),
         TS_OP("getLastDataFilePath", getLastDataFilePath));

// Key 1 is neither hidden (0), plot (2) nor result (3), so the walks that sort children by key do
// not take a data set for one of those.
DataSet::DataSet() { menuKey(1); }

// ---- menus

namespace {

// A data set below another is offered in its entry when it has a window to open.
bool offered(DataCell* d) { return d->namesConfigClass(); }

}  // namespace

// Extends the inherited entry with the entries of nested data sets that have a window, and these
// do the same in turn. If there is no inherited entry, the nested ones are not offered either.
rt::Object* DataSet::menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  rt::Object* entry = DataCell::menuWithSelectorReceiver(op, receiver);
  if (!entry || !children()) return entry;
  for (uint32_t i = 0; i < children()->size(); ++i) {
    rt::Object* c = children()->at(static_cast<int>(i));
    if (!c->isKindOf(staticClass()) || !offered(static_cast<DataSet*>(c))) continue;
    if (rt::Object* sub = static_cast<DataSet*>(c)->menuWithSelectorReceiver(op, receiver))
      entry->perform(rt::sel<"append:">, sub);
  }
  return entry;
}

rt::OrdCltn* DataSet::menuCltnSelectorReceiver(int32_t key, rt::Sel op, rt::Object* receiver) {
  return childMenuCltn(this, key, op, receiver);
}

// Collects entries of the children with the given key. Data sets are left out because
// menuWithSelectorReceiver already nests them. Answers null, not an empty list, when nothing
// matches or there is no parent.
rt::OrdCltn* DataSet::childMenuCltn(DataCell* parent, int32_t key, rt::Sel op, rt::Object* receiver) {
  rt::OrdCltn* out = nullptr;
  rt::OrdCltn* children = parent ? parent->children() : nullptr;
  for (uint32_t i = 0; children && i < children->size(); ++i) {
    auto* c = static_cast<DataCell*>(children->at(static_cast<int>(i)));
    if (c->isKindOf(staticClass()) || c->menuKey() != key) continue;
    if (rt::Object* e = c->menuWithSelectorReceiver(op, receiver)) {
      if (!out) out = rt::make<rt::OrdCltn>();
      out->add(e);
    }
  }
  return out;
}

rt::OrdCltn* DataSet::menuCltnWithSelectorReceiverFromList(rt::Sel op, rt::Object* receiver, rt::OrdCltn* list) {
  return listMenuCltn(op, receiver, list);
}

// Works by selector, so the list may hold objects of different classes. A member that reports
// menuKey 0 is hidden; one that has no menuKey at all is still offered. Null stands for no
// entries.
rt::OrdCltn* DataSet::listMenuCltn(rt::Sel op, rt::Object* receiver, rt::OrdCltn* list) {
  rt::OrdCltn* out = nullptr;
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    rt::Object* m = list->at(static_cast<int>(i));
    if (m->respondsTo(rt::sel<"menuKey">) && m->perform(rt::sel<"menuKey">).integer() == 0) continue;
    if (!m->respondsTo(rt::sel<"menuWithSelector:receiver:">)) continue;
    if (rt::Object* e = m->perform(rt::sel<"menuWithSelector:receiver:">, op, receiver).obj()) {
      if (!out) out = rt::make<rt::OrdCltn>();
      out->add(e);
    }
  }
  return out;
}

rt::OrdCltn* DataSet::actuatorMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  return menuCltnWithSelectorReceiverFromList(op, receiver, actuators());
}
rt::OrdCltn* DataSet::paramMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  return menuCltnWithSelectorReceiverFromList(op, receiver, parameters());
}
rt::OrdCltn* DataSet::attribMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  return menuCltnWithSelectorReceiverFromList(op, receiver, attributes());
}

// ---- records

DataSet* DataSet::dfAttrSelector(rt::Sel s) {
  dfAttrSel_ = s;
  return this;
}
DataSet* DataSet::acDataSelector(rt::Sel s) {
  acDataSel_ = s;
  return this;
}
DataSet* DataSet::acDataValidSelector(rt::Sel s) {
  acDataValidSel_ = s;
  return this;
}

namespace {
// An empty Value is the answer for a null object, an unset selector or a method the object lacks,
// so callers need no checks of their own.
rt::Value ask(rt::Object* o, rt::Sel op) {
  if (!o || !op || !o->respondsTo(op)) return rt::Value();
  return o->perform(op);
}
}  // namespace

// A selector set with dfAttrSelector decides alone: if the data source gives nothing, the master
// model is not tried. The test against this prevents a data set that is its own master from asking
// itself without end. acmatPtr and acDataValid follow the same pattern.
dfAttr* DataSet::dfattrPtr() {
  if (dfAttrSel_) return static_cast<dfAttr*>(ask(dataSource(), dfAttrSel_).ptr());
  if (masterModel() && masterModel() != this) return static_cast<dfAttr*>(ask(masterModel(), rt::sel<"dfattrPtr">).ptr());
  return nullptr;
}

acmat* DataSet::acmatPtr() {
  if (acDataSel_) return static_cast<acmat*>(ask(dataSource(), acDataSel_).ptr());
  if (masterModel() && masterModel() != this) return static_cast<acmat*>(ask(masterModel(), rt::sel<"acmatPtr">).ptr());
  return nullptr;
}

int32_t DataSet::acDataValid() {
  if (acDataValidSel_) return static_cast<int32_t>(ask(dataSource(), acDataValidSel_).integer());
  if (masterModel() && masterModel() != this)
    return static_cast<int32_t>(ask(masterModel(), rt::sel<"acDataValid">).integer());
  return 0;
}

// ---- files

DataSet* DataSet::saveData() { return saveDataOfType(2, data_file_save_selector()); }

// Checks for data before the file manager is involved, so the user is not asked for a file name
// when there is nothing to write.
DataSet* DataSet::saveDataOfType(int32_t type, rt::Sel save) {
  rt::Object* mm = masterModel();
  if (!anyDataToSave()) {
    if (mm) mm->perform(rt::sel<"errorNum:">, 794);
    return this;
  }
  save_through_file_manager(mm, this, getLastDataFilePath(), type, save);
  return this;
}

rt::Sel data_file_save_selector() {
  // Through the file dialog the filter the user picks chooses the format (and its sag grid width).
  return startupSettings.useWindowsDialogs ? rt::Sel(rt::sel<"saveDataTo:as:with:">) : rt::Sel(rt::sel<"saveDataTo:">);
}

// Does nothing when the model has no file manager. The options are set first, after setup, because
// the last call starts the save. That call carries the client and the selector with which the file
// is to be written. dfltName is null when no earlier path is known.
void save_through_file_manager(rt::Object* model, rt::Object* client, rt::CharString* dfltName, int32_t type,
                               rt::Sel save, int32_t dirs) {
  rt::Object* fm = model && model->respondsTo(rt::sel<"fileManager">) ? model->perform(rt::sel<"fileManager">).obj()
                                                                       : nullptr;
  if (!fm) return;
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"confirmOverwrite:">, 1);
  fm->perform(rt::sel<"notify:">, 1);
  fm->perform(rt::sel<"verbose:">, 1);
  fm->perform(rt::sel<"save:for:using:dfltName:dirs:">, type, client, save, dfltName, dirs);
}

rt::CharString* DataSet::saveDataTo(const char* path) { return saveDataToAsWith(path, 2, 0); }

namespace {
// Each call makes a new string, which passes to the caller.
rt::CharString* message(int32_t n) { return rt::make<rt::CharString>(messageText(n)); }
// The user reads the message of a library error alone; the error's own name goes to the log.
rt::CharString* libraryErrorMessage(int err) { return message(errorNumToMessage(err)); }
}  // namespace

// These codes must match the cases in write_data_set_file; a new format has to be added in both
// places.
bool DataSet::savableFileKind(int32_t code) {
  switch (code & 0xFF) {
    case 2: case 15: case 16: case 17: case 18: case 20: return true;
    default: return false;
  }
}

// Checks run from the general to the particular, and the first that fails gives the message.
// Nothing is written until all have passed.
rt::CharString* DataSet::saveDataToAsWith(const char* path, int32_t code, int32_t option) {
  if (!respondsTo(rt::sel<"datamatPtr">)) return message(476);
  if (!anyDataToSave()) return message(794);
  if (!path || !*path) return message(614);
  if (!savableFileKind(code)) return message(1146);
  // A record whose data is not valid is passed as null, so outdated values do not reach the file.
  // If both are null, write_data_set_file refuses the save.
  acmat* ac = acDataValid() ? acmatPtr() : nullptr;
  datamat* dm = dataValid() ? static_cast<datamat*>(perform(rt::sel<"datamatPtr">).ptr()) : nullptr;
  return saveDataToRecordsAsWith(path, dfattrPtr(), ac, dm, 1, code, option, 1);
}

rt::CharString* DataSet::saveDataToRecords(const char* path, dfAttr* attr, acmat* ac, datamat* dm, int32_t fids) {
  return saveDataToRecordsAsWith(path, attr, ac, dm, fids, 2, 0, 1);
}

// Remembers the path once the writer stage was reached. Format 18 is stricter: its path is kept
// only if the write succeeded, while the other formats keep it even after a writer error.
rt::CharString* DataSet::saveDataToRecordsAsWith(const char* path, dfAttr* attr, acmat* ac, datamat* dm,
                                                 int32_t fids, int32_t code, int32_t option, int32_t count) {
  bool reachedWriter = false;
  rt::CharString* answer =
      write_data_set_file(masterModel(), path, attr, ac, dm, fids, code, option, count, dataValid() != 0, &reachedWriter);
  if (reachedWriter && (code != 18 || !answer)) setLastDataFilePathSTR(path);
  return answer;
}

// Needs a path, a count from 0 to 10 and at least one of ac and dm. More than one data set is
// possible only with format 2. Null means success; reachedWriter may be null and tells whether the
// checks and preparations were passed.
rt::CharString* write_data_set_file(rt::Object* model, const char* path, dfAttr* attr, acmat* ac, datamat* dm,
                                    int32_t fids, int32_t code, int32_t option, int32_t count, bool valid,
                                    bool* reachedWriter) {
  if (reachedWriter) *reachedWriter = false;
  if (!path || !*path || count < 0 || count > 10) return message(614);
  if (!ac && !dm) return message(794);
  if (count > 1 && code != 2) return message(249);

  // A sag grid is checked, and written from a copy shrunk to its data, before anything else is
  // touched: a refused grid leaves the map and the attribute record as they were.
  DataOwner crop;
  int32_t rows = 0, cols = 0;
  if (code == 18) {
    const int32_t w = option;
    if (w == -1) return message(662);
    if (!valid || !dm) return message(794);
    // The requested width must be odd, and the row count is made odd below as well.
    if (w % 2 == 0) return message(662);
    int err = dm_clone(dm, &crop.m);
    if (!err) err = mt_shrink_to_data(&crop.m);
    if (err) return libraryErrorMessage(err);
    const int32_t mw = crop.m.window.width, mh = crop.m.window.height;
    // Rows follow the proportions of the shrunk map. With w = 101 and a 200 by 100 window, 101 *
    // 100 / 200 gives 50, which is raised to 51; the two added below make 53 rows by 103 columns.
    rows = mw > 0 ? w * mh / mw : 0;
    if (rows % 2 == 0) rows += 1;
    // The grid including its two extra columns may not be wider than the data: w = 101 needs a
    // window of at least 103.
    if (w + 2 > mw) return message(662);
    rows += 2;
    cols = w + 2;
  }

  swinfo sw{};
  sw.type = 1;
  // This is the time the program was compiled, not the time of saving. The text is 20 characters
  // long, so the limit of 29 does not cut it.
  strncpy(sw.date, __DATE__ " " __TIME__, 29);
  sw.date[29] = 0;
  // The version is read only if it has not been loaded yet.
  if (!programVersion.branch) readProgramVersion();
  sw.vers.maj = programVersion.major;
  sw.vers.min = programVersion.minor;
  sw.vers.bug = programVersion.bug;

  if (attr && fids) {
    // The model fills in a local copy, which is then assigned back. The caller's record therefore
    // changes before the file is written, and stays changed if the write fails.
    dfAttr work = *attr;
    if (model && model->respondsTo(rt::sel<"copyEditorFidsToAttr:">))
      model->perform(rt::sel<"copyEditorFidsToAttr:">, rt::Value::record(&work, 0));
    *attr = work;
  }

  // Set before the writer runs, so a failed write also counts as reached; only the earlier
  // refusals leave it false.
  if (reachedWriter) *reachedWriter = true;
  int err = 0;
  switch (code) {
    // Writes the shrunk copy rather than dm, with the size worked out above. The other formats get
    // the original records.
    case 18: err = df_write_zemax_grid_file(path, attr, &crop.m, rows, cols); break;
    // The only writer that receives count, which is why a higher count was refused for other
    // formats.
    case 2: err = df_w_mult_bin_dataset(path, count, nullptr, 1, &sw, attr, ac, dm); break;
    case 15: err = df_write_ascii_file(path, &sw, attr, ac, dm); break;
    case 16: err = df_write_cvg_file(path, attr, dm, &sw); break;
    case 17: err = df_write_sdf_file(path, &sw, attr, ac, dm); break;
    case 20: err = df_write_xyz_file(path, &sw, attr, ac, dm); break;
    default: return message(1146);
  }
  if (err) return libraryErrorMessage(err);
  return nullptr;
}

// Here the file manager is told to call loadDataFrom: on this object with the chosen file. Without
// a file manager nothing happens.
DataSet* DataSet::loadData() {
  rt::Object* fm = ask(masterModel(), rt::sel<"fileManager">).obj();
  if (!fm) return this;
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"notify:">, 1);
  fm->perform(rt::sel<"verbose:">, 1);
  fm->perform(rt::sel<"load:for:using:dfltName:dirs:">, 2, this, rt::Sel(rt::sel<"loadDataFrom:">),
              static_cast<rt::Object*>(nullptr), 1);
  return this;
}

// A subclass must supply the reading; this version only reports that it is missing and answers
// null.
rt::CharString* DataSet::loadDataFrom(const char*) {
  subclassResponsibility(rt::sel<"loadDataFrom:">);
  return nullptr;
}

DataSet* DataSet::setLastDataFilePath(rt::CharString* text) { return text ? setLastDataFilePathSTR(text->str()) : this; }

// Null leaves the remembered path as it is. An empty text is stored, but getLastDataFilePath then
// answers null, as if no path were known.
DataSet* DataSet::setLastDataFilePathSTR(const char* text) {
  if (!text) return this;
  if (!lastPath_) lastPath_ = rt::make<rt::CharString>();
  lastPath_->assignSTR(text);
  return this;
}

// The answer is the data set's own string, not a copy, so the caller must not free it.
rt::CharString* DataSet::getLastDataFilePath() { return lastPath_ && lastPath_->length() ? lastPath_ : nullptr; }

DataSet::ScriptRunner DataSet::scriptRunner = nullptr;

// Plain child cells are marked stale before the script runs. The answer is null when the runner
// returns 0, otherwise a new string with its error text.
rt::CharString* DataSet::runScript(const char* path) {
  // What the script changes is re-read by the next refresh; a data set below keeps its own data.
  if (rt::OrdCltn* list = children())
    for (uint32_t i = 0; i < list->size(); ++i)
      if (rt::Object* c = list->at(static_cast<int>(i));
          c->isKindOf(DataCell::staticClass()) && !c->isKindOf(staticClass()))
        static_cast<DataCell*>(c)->setDataStaleAll(1);
  if (!scriptRunner) {
    tb_printf("runScript: no script runner for \"%s\"\n", path ? path : "");
    return nullptr;
  }
  char error[512] = "";
  if (scriptRunner(masterModel(), path, error, static_cast<int>(sizeof error)) == 0) return nullptr;
  // A runner that fails without writing to the buffer still gives a message, since null would read
  // as success.
  return rt::make<rt::CharString>(error[0] ? error : " Error running script. ");
}

DataSet* DataSet::describeContext(rt::CharString* text) {
  if (!text) return this;
  text->concatSTR("\n ");
  text->concatSTR(cells::text_of(masterModel(), "labelSTR").c_str());
  text->concatSTR(" ");
  return this;
}

// Lists this data set, its attributes and its results, then the data sets below it. A data set
// that is its own master model is not recomputed here and gets no "#" line before its heading. An
// abort during its own update returns before anything is added.
DataSet* DataSet::addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level) {
  if (!masterModel()) masterModelNilInMethod(rt::sel<"addRegressionTestValuesToCltn:level:">);
  {
    rt::Owned<rt::CharString> head(getCellDescrForRegressionTest(level));
    rt::Owned<rt::CharString> err;
    if (masterModel() != this) {
      err.reset(updateCellForRegressionTest());
      if (userAbortFlag == 1) return this;
      cells::add_line(list, "#");
    }
    cells::add_line(list, err ? std::string(head->str()) + " (ERROR: " + err->str() + ")" : std::string(head->str()));
  }

  // Results are computed first but listed after the attributes, so both are gathered separately.
  // This way the attribute lines show the settings as they stand after the results were computed.
  rt::OrdCltn* results = rt::make<rt::OrdCltn>();
  rt::OrdCltn* attribs = rt::make<rt::OrdCltn>();
  bool aborted = false;
  for (uint32_t i = 0; children() && i < children()->size() && !aborted; ++i) {
    auto* c = static_cast<DataCell*>(children()->at(static_cast<int>(i)));
    if (c->menuKey() != 3) continue;
    c->addRegressionTestValuesToCltn(results, level + 2);
    if (userAbortFlag == 1) aborted = true;
  }
  if (!aborted) {
    for (uint32_t i = 0; attributes() && i < attributes()->size(); ++i) {
      rt::Object* a = attributes()->at(static_cast<int>(i));
      if (a->isKindOf(ParamCell::staticClass())) static_cast<ParamCell*>(a)->addSettingsToCltn(attribs, level + 2);
    }
    // One backslash per level and then a space: level 2 gives two backslashes and a space, level 0
    // or less just the space.
    std::string prefix = std::string(static_cast<size_t>(level > 0 ? level : 0), '\\') + " ";
    if (attribs->size()) {
      cells::add_line(list, prefix + "Attributes");
      list->addContentsOf(attribs);
      // The lines now belong to the caller's list. Emptying this one keeps free_lines below from
      // releasing them a second time.
      attribs->emptyYourself();
    }
    if (results->size()) {
      cells::add_line(list, prefix + "Results");
      list->addContentsOf(results);
      results->emptyYourself();
    }
  }
  // After an abort the lists still hold their lines, which are released here without being listed.
  cells::free_lines(results);
  cells::free_lines(attribs);
  for (uint32_t i = 0; !aborted && children() && i < children()->size(); ++i) {
    auto* c = static_cast<DataCell*>(children()->at(static_cast<int>(i)));
    if (!c->isKindOf(staticClass())) continue;
    // Nested data sets start again at level 1 however deep they lie, and write directly to the
    // caller's list after this data set's own lines.
    c->addRegressionTestValuesToCltn(list, 1);
    if (userAbortFlag == 1) break;
  }
  return this;
}

// The path string is this class's own and is freed before the inherited terminate takes the rest
// of the object down.
void DataSet::terminate() {
  if (lastPath_) lastPath_->free();
  lastPath_ = nullptr;
  DataCell::terminate();
}
