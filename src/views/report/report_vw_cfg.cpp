/*
 * Keeps a report window's own buttons, parameters and attributes as cells in three lists and
 * announces its commands for the window to carry out. init fills or repairs the lists, for a new
 * object as well as for one read from a file, so the other methods can find a cell by its slot
 * number. Cells turn into visible items through item_for, either from a menu choice or when the
 * default items are placed. When the client announces doReports, updateBecause reads the logging
 * and printing parameters and starts those commands itself. Items are bound to the cells in
 * engageClientsAll and must be unbound before terminate frees them.
 */
#include "views/report/report_vw_cfg.h"

#include <cstring>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/id_array.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "views/item_configs.h"
#include "views/own_cell_items.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/report/report_vw.h"

// The description has one "@" for each of the four fields listed after it, so the two have to
// change together.
TS_CLASS(ReportVwCfg, StdVwCfg, TS_STD_VW_CFG_DESC "@@@@", rt::Archivable::yes,
         TS_FIELDS(actuators_, parameters_, attributes_, reserved_), TS_OP("normalViewClass", normalViewClass),
         TS_OP("defaultTitleSTR", defaultTitleSTR), TS_OP("defaultIconLabelSTR", defaultIconLabelSTR),
         TS_OP("init", init), TS_OP("initActuators", initActuators), TS_OP("initParameters", initParameters),
         TS_OP("initAttributes", initAttributes), TS_OP("actuators", actuators), TS_OP("parameters", parameters),
         TS_OP("attributes", attributes), TS_OP("loggingEnabled", loggingEnabled),
         TS_OP("reportFormatType", reportFormatType), TS_OP("actuatorMenuCltn", actuatorMenuCltn),
         TS_OP("paramMenuCltn", paramMenuCltn), TS_OP("attrMenuCltn", attrMenuCltn),
         TS_OP("menuCltnWithSelector:receiver:fromList:", menuCltnWithSelectorReceiverFromList),
         TS_OP("newAnnotation", newAnnotation), TS_OP("saveReport", saveReport), TS_OP("logReport", logReport),
         TS_OP("printReport", printReport), TS_OP("printReportWithoutDialog", printReportWithoutDialog),
         TS_OP("editReport", editReport));

namespace {

// The own cells' items name their cell by this prefix and its label.
constexpr const char* kOwnCellPath = "REPORT/";

// The lists are archived, so a slot number is also a cell's place in saved files: renumbering
// would give the cells of existing files another meaning. The table of default items uses the same
// numbers.
constexpr uint32_t kLoggingSlot = 0, kLogFileSlot = 1, kPostLogSlot = 2, kFormatSlot = 3, kPrintingSlot = 4,
                   kLogDirSlot = 5;

// A button's position is its slot in actuators_, and each action has to be a selector registered
// for this class.
constexpr ReportVwCfg::Button kButtons[] = {
    {"Save Report", "saveReport"}, {"Log Report", "logReport"}, {"Print Report", "printReport"}, {"Edit Report", "editReport"}};

// Answers the cell it was given, so that the initial text can be set in the same expression.
StrPC* text_cell(StrPC* cell, const char* label, int32_t maxLen, int32_t width) {
  cell->labelSTR(label);
  cell->maxLen(maxLen);
  cell->defaultWidth(width);
  return cell;
}

rt::Object* report_make_parameter(uint32_t slot) {
  switch (slot) {
    case kLoggingSlot: {
      // The keys are compared with kLoggingOff, kLoggingOn and kLoggingOnLoad, so they must keep
      // these values.
      SelPC* s = SelPC::withEntries("", "Logging:", {{0, "Off"}, {1, "On"}, {2, "On Load"}});
      s->selectionKey(0);
      s->dropDownMenu(1);
      return s;
    }
    // The 40 characters limit what is typed; item codes in it may expand to more, up to
    // kLogNameLimit in ReportVw.
    case kLogFileSlot: return text_cell(rt::make<FNamePC>(), "Log File:", 40, 20)->string("MyReport.rep");
    case kPostLogSlot: return text_cell(rt::make<StrPC>(), "Post-log Command:", 60, 60)->string("");
    case kFormatSlot: {
      // The key goes unchanged to the report's layout as its format number, so entries and format
      // constants must agree.
      SelPC* s = SelPC::withEntries("", "File Format:",
                                    {{0, "As Displayed"}, {1, "Comma Separated"}, {2, "Tab Separated"}, {3, "On Single Line"}});
      s->selectionKey(0);
      return s;
    }
    case kPrintingSlot: {
      auto* b = rt::make<BoolPC>();
      b->labelSTR("Printing:");
      b->state(0);
      return b;
    }
    default: return text_cell(rt::make<DirNamePC>(), "Log Dir:", 80, 40)->string(".");
  }
}

// The upgrade of a parameter read from a file: "Log File:" takes its length limit, and the
// selections are made again with every entry (so an older file's "File Format:" gains "Tab
// Separated").
rt::Object* upgrade_parameter(uint32_t slot, rt::Object* cell) {
  if (slot == kLogFileSlot && cell->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(cell)->maxLen(40);
  // The cell passed in may be freed by this exchange, so only the answered one may be used
  // afterwards.
  if (slot == kFormatSlot || slot == kLoggingSlot) return ReportVwCfg::restoredSelection(cell, report_make_parameter(slot));
  return cell;
}

// Slot 0 holds the file name and slot 1 the directory, the numbers the attribute accessors use.
rt::Object* make_attribute(uint32_t slot) {
  StrPC* s = text_cell(rt::make<StrPC>(), slot == 0 ? "Log File:" : "Log Dir:", 80, 40);
  s->readOnly(1);
  return s;
}

// A loaded application shows no last-logged file.
rt::Object* reset_attribute(uint32_t, rt::Object* cell) {
  if (cell->isKindOf(ParamCell::staticClass())) static_cast<ParamCell*>(cell)->reset();
  return cell;
}

// A missing cell or one of another kind reads as an empty text and not as null, so writeLog can
// measure the command without a test.
const char* text_of_cell(rt::Object* cell) {
  return cell && cell->isKindOf(StrPC::staticClass()) ? static_cast<StrPC*>(cell)->string() : "";
}

// The fallback 0 is the key of "Off" for logging and of "As Displayed" for the format.
int32_t key_of_cell(rt::Object* cell) {
  return cell && cell->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(cell)->selectionKey() : 0;
}

// Where the default items start, relative to the window's content area.
constexpr ReportVwCfg::DefaultItem kDefaultItems[] = {{0, 0, 6, 26},   {0, 1, 6, 50},   {0, 2, 6, 74},
                                                      {1, 0, 166, 26}, {1, 4, 166, 50}, {0, 3, 166, 74},
                                                      {1, 1, 346, 26}, {1, 3, 346, 50}};

}  // namespace

Config* ReportVwCfg::initInterface() {
  StdVwCfg::initInterface();
  init();
  return this;
}

// Can run on lists that are already filled: present cells are kept or upgraded and only empty
// slots get new ones.
ReportVwCfg* ReportVwCfg::init() {
  initActuators();
  initParameters();
  initAttributes();
  return this;
}

// Brings a list to n slots, makes a cell for each empty one and passes each present one through
// keep, if given. A list read with nothing in slot 5 of the parameters thus gains a "Log Dir:"
// cell, while the user's other settings stay.
rt::IdArray* ReportVwCfg::repaired(rt::IdArray* list, uint32_t n, rt::Object* (*make)(uint32_t),
                                   rt::Object* (*keep)(uint32_t, rt::Object*)) {
  list = own_cells::trimmed(list, n);
  for (uint32_t i = 0; i < n; ++i) {
    rt::Object* cell = list->at(i);
    list->atPut(i, cell ? (keep ? keep(i, cell) : cell) : make(i));
  }
  return list;
}

// Takes over both cells and answers one. The fresh cell brings the full set of entries and takes
// the contents of the old one; if either is no selection, the old cell is answered unchanged.
rt::Object* ReportVwCfg::restoredSelection(rt::Object* cell, rt::Object* fresh) {
  const bool restore = cell->isKindOf(SelPC::staticClass()) && fresh && fresh->isKindOf(SelPC::staticClass());
  if (restore) static_cast<SelPC*>(fresh)->copyContentsFrom(static_cast<SelPC*>(cell));
  // The one not answered is freed.
  rt::Owned<rt::Object> dropped(restore ? cell : fresh);
  return restore ? fresh : cell;
}

StrPC* ReportVwCfg::textCell(StrPC* cell, const char* label, int32_t maxLen, int32_t width) {
  return text_cell(cell, label, maxLen, width);
}

// Subclasses or callers with a table of their own must keep the saving and logging buttons in
// slots 0 and 1, because the repair of actions goes by position.
void ReportVwCfg::repairButtons(const Button* table, uint32_t n) {
  actuators_ = own_cells::trimmed(actuators_, n);
  for (uint32_t i = 0; i < n; ++i) {
    rt::Object* cell = actuators_->at(i);
    if (!cell) {
      actuators_->atPut(i, new_button("", table[i].label, this, rt::intern(table[i].action)));
      continue;
    }
    if (!cell->isKindOf(ActPC::staticClass())) continue;
    // A button that was read in must send its action to this object, so its client is set again
    // each time.
    static_cast<ActPC*>(cell)->client(this);
    // The saving and logging buttons take their action again; the others keep what they hold.
    if (i < 2) static_cast<ActPC*>(cell)->actionSelector(rt::intern(table[i].action));
  }
}

ReportVwCfg* ReportVwCfg::initActuators() {
  repairButtons(kButtons, kActuators);
  return this;
}

ReportVwCfg* ReportVwCfg::initParameters() {
  parameters_ = repaired(parameters_, kParameters, report_make_parameter, upgrade_parameter);
  return this;
}

ReportVwCfg* ReportVwCfg::initAttributes() {
  attributes_ = repaired(attributes_, kAttributes, make_attribute, reset_attribute);
  return this;
}

rt::Object* ReportVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  // The base class goes first, so that init works on the lists as they were read.
  rt::Object* answer = StdVwCfg::awakeFrom(filer);
  init();
  return answer;
}

const rt::Class* ReportVwCfg::normalViewClass() { return ReportVw::staticClass(); }

// Answers null for a missing list or a slot beyond its end, so the accessors also work before init
// and after terminate.
rt::Object* ReportVwCfg::parameterAt(uint32_t slot) const {
  return parameters_ && slot < parameters_->capacity() ? parameters_->at(slot) : nullptr;
}

rt::Object* ReportVwCfg::attributeAt(uint32_t slot) const {
  return attributes_ && slot < attributes_->capacity() ? attributes_->at(slot) : nullptr;
}

int32_t ReportVwCfg::loggingEnabled() const { return key_of_cell(parameterAt(kLoggingSlot)); }
const char* ReportVwCfg::logFilenameParamSTR() const { return text_of_cell(parameterAt(kLogFileSlot)); }
const char* ReportVwCfg::postLogCmdSTR() const { return text_of_cell(parameterAt(kPostLogSlot)); }
const char* ReportVwCfg::logDirnameParamSTR() const { return text_of_cell(parameterAt(kLogDirSlot)); }
int32_t ReportVwCfg::reportFormatType() const { return key_of_cell(parameterAt(kFormatSlot)); }

int32_t ReportVwCfg::printingEnabled() const {
  rt::Object* cell = parameterAt(kPrintingSlot);
  return cell && cell->isKindOf(BoolPC::staticClass()) ? static_cast<BoolPC*>(cell)->state() : 0;
}

namespace {
// An attribute without valid data reads as empty, which sends editReport back to the parameters.
const char* valid_text(rt::Object* cell) {
  return cell && cell->isKindOf(StrPC::staticClass()) && static_cast<StrPC*>(cell)->dataValid()
             ? static_cast<StrPC*>(cell)->string()
             : "";
}
}  // namespace

const char* ReportVwCfg::logFilenameAttrSTR() const { return valid_text(attributeAt(0)); }
const char* ReportVwCfg::logDirnameAttrSTR() const { return valid_text(attributeAt(1)); }

ReportVwCfg* ReportVwCfg::logFilenameAttrSTR(const char* text) {
  if (rt::Object* c = attributeAt(0); c && c->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(c)->string(text);
  return this;
}

ReportVwCfg* ReportVwCfg::logDirnameAttrSTR(const char* text) {
  if (rt::Object* c = attributeAt(1); c && c->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(c)->string(text);
  return this;
}

rt::OrdCltn* ReportVwCfg::menuCltnWithSelectorReceiverFromList(rt::Sel op, rt::Object* receiver, rt::IdArray* list) {
  return own_cells::menu_entries(op, receiver, list);
}

rt::OrdCltn* ReportVwCfg::actuatorMenuCltn() {
  // A chosen entry comes back to this object as menuSelection:, where its cell is found again.
  return menuCltnWithSelectorReceiverFromList(rt::sel<"menuSelection:">, this, actuators_);
}
rt::OrdCltn* ReportVwCfg::paramMenuCltn() {
  return menuCltnWithSelectorReceiverFromList(rt::sel<"menuSelection:">, this, parameters_);
}
rt::OrdCltn* ReportVwCfg::attrMenuCltn() {
  return menuCltnWithSelectorReceiverFromList(rt::sel<"menuSelection:">, this, attributes_);
}

// Lists are searched in order and the first cell with the label wins, so the order of the lists
// decides between equal labels.
rt::Object* ReportVwCfg::ownCellLabelled(const char* label) const {
  for (int l = 0; l < kOwnLists; ++l) {
    rt::IdArray* list = ownList(l);
    for (uint32_t i = 0; list && i < list->capacity(); ++i)
      if (rt::Object* cell = list->at(i); cell && std::strcmp(own_cells::label_of(cell), label) == 0) return cell;
  }
  return nullptr;
}

StdVwCfg* ReportVwCfg::menuSelection(rt::Object* entry) {
  rt::Object* cell = own_cells::cell_of_entry(entry);
  // The cell must be the very one its label leads to; any other entry is left to the base class.
  if (!cell || ownCellLabelled(own_cells::label_of(cell)) != cell) return StdVwCfg::menuSelection(entry);
  if (Config* made = own_cells::item_for(cell, masterConfig(), kOwnCellPath)) newConfig(made);
  return this;
}

ReportVwCfg* ReportVwCfg::newAnnotation() {
  AnnotVwCfg* a = AnnotVwCfg::masterConfig(nullptr, masterConfig());
  if (!a) return this;
  // Shown without a border.
  a->borderWidth(-1);
  newConfig(a);
  return this;
}

// Only announces the command. The writing is done by a ReportVw that shows this configuration and
// compares the same selector; without such a view nothing is written. The commands below work
// alike.
ReportVwCfg* ReportVwCfg::saveReport() {
  changed(rt::sel<"saveReport">);
  return this;
}
ReportVwCfg* ReportVwCfg::logReport() {
  changed(rt::sel<"logReport">);
  return this;
}
ReportVwCfg* ReportVwCfg::printReport() {
  changed(rt::sel<"printReport">);
  return this;
}
// Has a selector of its own because an announcement carries no argument; the view turns it into
// printReport(0).
ReportVwCfg* ReportVwCfg::printReportWithoutDialog() {
  changed(rt::sel<"printReportWithoutDialog">);
  return this;
}
ReportVwCfg* ReportVwCfg::editReport() {
  changed(rt::sel<"editReport">);
  return this;
}

// Each table row gives list, slot and place: {1, 4, 166, 50} puts the cell in slot 4 of list 1 at
// x 166, y 50. A row whose list or cell is missing is skipped.
void ReportVwCfg::placeDefaultItems(const DefaultItem* items, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    rt::IdArray* list = ownList(items[i].list);
    rt::Object* cell = list && items[i].slot < list->capacity() ? list->at(items[i].slot) : nullptr;
    if (Config* item = cell ? own_cells::item_for(cell, masterConfig(), kOwnCellPath) : nullptr) {
      // The place is known here, so the item is added with addFrontConfig and not through
      // newConfig, the way taken by items the user adds.
      item->origin(pt_make(items[i].x, items[i].y));
      addFrontConfig(item);
    }
  }
}

Config* ReportVwCfg::backConfig(Config* back) {
  // Only a configuration never attached and still empty is new: one read from a file or moved
  // between windows has its items already, and would otherwise gain a second set.
  const bool fresh = back && !backConfig() && (!frontConfigs() || frontConfigs()->size() == 0);
  // fresh has to be settled before this call, after which backConfig() would no longer be null.
  // The items follow it, since making them needs masterConfig().
  StdVwCfg::backConfig(back);
  if (fresh) placeDefaultItems(kDefaultItems, sizeof kDefaultItems / sizeof kDefaultItems[0]);
  return this;
}

void ReportVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdVwCfg::updateBecause(sender, aspect);
  // Other announcements of the client, and doReports from another sender, start no report.
  if (!sender || sender != client() || aspect != rt::Sel(rt::sel<"doReports">)) return;
  const bool loading = sender->respondsTo(rt::sel<"loadingData">) && sender->perform(rt::sel<"loadingData">).integer() == 1;
  const int32_t logging = loggingEnabled();
  // Each setting fits one occasion: while data is loading, "On Load" (2) logs and "On" (1) does
  // not; otherwise it is the reverse. Printing makes no such difference and follows the log.
  if (logging == (loading ? kLoggingOnLoad : kLoggingOn)) logReport();
  if (printingEnabled()) printReportWithoutDialog();
}

bool ReportVwCfg::reportsOnItsOwn() const { return loggingEnabled() != kLoggingOff || printingEnabled(); }

int32_t ReportVwCfg::engageClientsAll() {
  // Items find their cells by label, and are bound before the base class engages them.
  own_cells::bind_items(this, kOwnCellPath, [this](const char* label) { return ownCellLabelled(label); });
  const int32_t engaged = StdVwCfg::engageClientsAll();
  // Reports are written by the view, so a window kept as an icon is activated as if it were open
  // and then marked as an icon again. Without this, its automatic logging and printing would have
  // nobody to carry them out.
  if (engaged && iconized() && reportsOnItsOwn()) {
    iconized(0);
    StdVwCfg::activateAll();
    iconized(1);
  }
  return engaged;
}

// A window that logs or prints by itself stays active, as its view must still be there at the next
// doReports.
Config* ReportVwCfg::deactivateAll() {
  if (!reportsOnItsOwn()) StdVwCfg::deactivateAll();
  return this;
}

void ReportVwCfg::terminate() {
  // Has to come before the loop, while the cells the items are bound to still exist.
  own_cells::unbind_items(this, [this](rt::Object* c) { return ownCellLabelled(own_cells::label_of(c)) == c; });
  for (rt::IdArray** list : {&actuators_, &parameters_, &attributes_}) {
    if (!*list) continue;
    // atPut answers the cell it replaces, so each slot is already empty when its cell is freed.
    // The list pointer is then cleared, and the accessors answer null during the base class's
    // terminate.
    for (uint32_t i = 0; i < (*list)->capacity(); ++i)
      if (rt::Object* cell = (*list)->atPut(i, nullptr)) cell->free();
    (*list)->free();
    *list = nullptr;
  }
  StdVwCfg::terminate();
}
