// The series of a procedure application and the steps its applications share: filing a
// measurement under its mode, the calculate command, the question before clearing.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "applications/interferometer/procedure_apps.h"
#include "cells/cell_makers.h"
#include "core/errors.h"
#include "core/map/matrix_copy.h"
#include "runtime/ord_cltn.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "toolkit/dialogs/dialog.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// The whole maps array is initialised whatever the value of modes, so the destructor can free the
// same range without consulting count or valid.
ProcedureSeries::ProcedureSeries(int modes) : count(modes) {
  for (datamat& m : maps) dm_init_data(&m);
}

ProcedureSeries::~ProcedureSeries() {
  for (datamat& m : maps) dm_free_data(&m);
}

// Accepts -1 for "no mode", which file() then refuses. The number is kept here as well as in the
// cell, because a series may have no modeCell.
void ProcedureSeries::select(int k) {
  mode = int8_t(k);
  if (modeCell) modeCell->selectionKey(k);
}

// Copies the map into the slot of the current mode and returns 0 or a message number. Filing a
// mode again overwrites its earlier map, since the slot is resized to the new window and copied
// into. A map without a matrix takes the same error path as a failed resize or copy.
int32_t ProcedureSeries::file(const datamat& map) {
  if (mode < 0) return proc_msg::kNoMode;
  if (modeCell) modeCell->selectionKey(mode);
  datamat& slot = maps[mode];
  int e = map.matrix ? dm_resize_data(&slot, &map.window, 1) : ERR_BAD_PARAM;
  if (!e) e = mt_copy(&map, &slot);
  if (e) return errorNumToMessage(e);
  // Set after both the resize and the copy have succeeded; a failure above returns before this
  // filing can mark the slot.
  valid[mode] = 1;
  showDone();
  return 0;
}

// Switches indicators on but not off; resetSeries does the clearing. A mode without a done cell is
// skipped, though it still counts in allFiled.
void ProcedureSeries::showDone() {
  for (int k = 0; k < count; ++k)
    if (valid[k] && done[k]) done[k]->selectionKey(1);
}

// Forgets the measurements by clearing the valid flags. The matrices stay allocated for the next
// filing and are released by the destructor.
void ProcedureSeries::resetSeries() {
  mode = -1;
  if (modeCell) modeCell->selectionKey(-1);
  for (int k = 0; k < count; ++k) {
    if (done[k]) done[k]->selectionKey(0);
    valid[k] = 0;
  }
}

// With count 3 and valid flags 1, 1, 0 the loop stops at the third mode and answers false. A
// series of no modes answers true.
bool ProcedureSeries::allFiled() const {
  for (int k = 0; k < count; ++k)
    if (!valid[k]) return false;
  return true;
}

namespace procedure {

NumPC* metres_cell(App* app, const char* ident, const char* label) {
  constexpr int32_t kMetres = 15;
  NumPC* n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kMetres, app->units().linearUnitsConverter());
  n->labelSTR(label)->identSTR(ident);
  return n;
}

// A replaceable pointer: confirm_clear asks through it, so assigning another function changes who
// answers the question without touching the callers.
int (*clear_decision)(const char* question) = [](const char* q) { return Dialog::decideSTR(nullptr, q); };

// The keys are a contract with ProcedureSeries: showDone selects 1 and resetSeries selects 0.
// Read-only keeps the operator from ticking a measurement that was not made.
SelPC* done_cell(const char* ident, const char* label) {
  SelPC* c = SelPC::withEntries(ident, label, {{0, ""}, {1, "Done"}});
  c->selectionKey(0);
  c->readOnly(1);
  return c;
}

// Hands the message back unchanged, so a caller can report and return in one statement. Zero
// passes through with no report and leaves userAbortFlag alone. For kNoMode the report also names
// the buttons to press; paths the application does not have drop out of that text.
int32_t refuse(App* app, int32_t message) {
  if (message) {
    app->errorNumSaying(message, message == proc_msg::kNoMode
                                     ? mode_buttons_text(app, {"B_MEAS_1", "B_MEAS_2", "B_MEAS_3", "B_MEAS_4", "B_MEAS_5"})
                                     : std::string());
    userAbortFlag = 1;
  }
  return message;
}

// Labels are read from the live cells, so the sentence matches what the screen shows. Three labels
// A, B and C give: Press "A", "B" or "C" first. A single label gives: Press "A" first. With no
// labelled button found the result is empty.
std::string mode_buttons_text(App* app, std::initializer_list<const char*> paths) {
  std::vector<std::string> labels;
  for (const char* path : paths)
    if (auto* b = dynamic_cast<ParamCell*>(app->lookupCell((std::string("APP/") + path).c_str())))
      if (b->labelSTR()[0]) labels.emplace_back(b->labelSTR());
  if (labels.empty()) return {};
  std::string text = "Press ";
  for (size_t i = 0; i < labels.size(); ++i)
    text += (i == 0 ? "" : i + 1 == labels.size() ? " or " : ", ") + ("\"" + labels[i] + "\"");
  return text + " first. ";
}

// A nonzero message is reported and nothing is computed, so the results already shown stay as they
// were.
void calculate(App* app, int32_t message) {
  if (message) {
    app->errorNum(message);
    return;
  }
  // Visits the application's direct children that are DataCells; other kinds of children are
  // skipped, which makes the static_cast valid. The list may be null, hence the test in the loop
  // condition.
  auto each_child = [app](auto&& f) {
    rt::OrdCltn* kids = app->children();
    for (uint32_t i = 0; kids && i < kids->size(); ++i)
      if (rt::Object* o = kids->at(int(i)); o && o->isKindOf(DataCell::staticClass())) f(static_cast<DataCell*>(o));
  };
  // Must come before analyze, so that the cells have stated what they need by the time the
  // analysis runs.
  each_child([](DataCell* c) { c->checkDataNeededAll(); });
  app->analyze();
  // The flag is read but not cleared here, so one left set before the call also leads to the reset
  // instead of the video output.
  if (userAbortFlag) {
    app->childrenResetAll(1);
  } else if (app->videoMonitorContext()) {
    app->resetVideoMonitor();
    app->resultsToVideoMonitor();
    app->markersToVideoMonitor();
  }
}

bool confirm_clear() { return clear_decision(" Clear all measurements ? ") != 0; }

// The application is the client, so it has to answer the selector named by action. The button is
// not yet placed: the caller adds it to the actuators or to a group.
ActPC* button(App* app, const char* label, const char* ident, const char* action) {
  auto* a = rt::make<ActPC>();
  a->labelSTR(label)->identSTR(ident);
  a->client(app)->actionSelector(rt::intern(action));
  return a;
}

MnuPC* group(const char* label, const char* ident) {
  auto* m = rt::make<MnuPC>();
  m->labelSTR(label)->identSTR(ident);
  return m;
}

void common_buttons(App* app, bool settingsButtons) {
  struct B {
    const char *label, *ident, *action;
  };
  static constexpr B kFirst[] = {{"MEASURE", "B_MEASURE", "userMeasure"},
                                 {"Analyze", "B_ANALYZE", "userAnalyze"},
                                 {"Mask Data", "B_MASKS", "openMaskEditor"},
                                 {"Calibrate", "B_CALIB", "openCalibrator"},
                                 {"Save Data", "B_SAVE_DATA", "saveData"},
                                 {"Load Data", "B_LOAD_DATA", "loadData"}};
  // Table order is the order in which the buttons are added.
  for (const B& b : kFirst) app->addActuator(button(app, b.label, b.ident, b.action));
  if (settingsButtons) {
    app->addActuator(button(app, "Save Settings", "B_SAVE_SETTINGS", "saveSettings"));
    app->addActuator(button(app, "Load Settings", "B_LOAD_SETTINGS", "loadSettings"));
  }
}

void feature_buttons(App* app) {
  const appFeatures& f = *app->appFeaturesPtr();
  if (f.autoSeqFeature) app->addActuator(button(app, "Auto Seq", "B_AUTO_SEQ", "userAutoSeq"));
  if (f.scriptFeature) {
    auto* script = rt::make<ScriptPC>();
    script->labelSTR("TessaScript")->identSTR("B_TESSASCRIPT");
    app->addActuator(script);
    app->addActuator(button(app, "Remote Access", "B_REMOTE_ACCESS", "userRemoteAccess"));
  }
}

// The zoom manager, if there is one that answers the selector, adds its actuators ahead of the
// Miscellaneous group. The group is returned so that the application can append its own buttons.
MnuPC* misc_buttons(App* app, bool stageButtons) {
  if (rt::Object* zoom = app->getRqiEncZoomMgr(); zoom && zoom->respondsTo(rt::sel<"addActuatorsToMasterModel">))
    zoom->perform(rt::sel<"addActuatorsToMasterModel">);
  MnuPC* misc = group("Miscellaneous", "B_MISC");
  app->addActuator(misc);
  if (stageButtons) {
    static constexpr const char* kStage[][3] = {{"Reset MC", "B_RESET_MC", "resetMotionCtrl"},
                                                {"Home Stage", "B_HOME_STAGE", "homeStage"},
                                                {"Home Z Axis", "B_HOME_Z_AXIS", "homeZAxis"},
                                                {"Home PR Axes", "B_HOME_PR_AXES", "homePRAxes"},
                                                {"Home All Axes", "B_HOME_ALL_AXES", "homeAllAxes"},
                                                {"Go To Stage Origin", "B_GOTO_STAGE_ORG", "gotoStageOrigin"}};
    for (const auto& b : kStage) misc->addChild(button(app, b[0], b[1], b[2]));
  }
  misc->addChild(button(app, "Set PZT Gain", "B_SET_PZT_GAIN", "setPztGain"));
  return misc;
}

// Null passes straight through, so the result of make_cell can be handed in unchecked. A null
// label keeps the one the cell already has, as profile relies on. The cell is registered twice: in
// its parent for display and in the application's datasets.
DataCell* attach(App* app, DataCell* c, DataCell* parent, const char* label) {
  if (!c) return c;
  if (label) c->labelSTR(label);
  parent->addChild(c);
  app->datasets()->add(c);
  return c;
}

DataCell* intensity_map(App* app) {
  DataCell* iy = attach(app, make_cell("IyMatDC", rt::sel<"masterModel:lateralUnitsConverter:">,
                                       {app, app->units().lateralUnitsConverter()}),
                        app, "Intensity Map");
  if (!iy) return nullptr;
  iy->dataSelector(rt::sel<"acmatPtr">)->dataValidSelector(rt::sel<"acDataValid">);
  app->intensDC(iy);
  return iy;
}

// Added as a child of the application but, unlike cells that go through attach, not to its
// datasets.
DataCell* pv_group(App* app) {
  DataCell* pv =
      make_cell("PvDC", rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">,
                {app, 101, app->units().lateralUnitsConverter(), 102, app->units().heightUnitsConverter()});
  if (pv) app->addChild(pv);
  return pv;
}

DataCell* profile(App* app, DataCell* parent, const char* label, const char* ident, rt::Sel data, rt::Sel valid) {
  DataCell* p =
      make_cell("PhSlcDC", rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
                {app, app->units().lateralUnitsConverter(), app->units().lateralSpatFreqUnitsConverter(), app->units().heightUnitsConverter()});
  if (!p) return p;
  p->labelSTR(label)->identSTR(ident);
  p->dataSource(app);
  p->dataSelector(data)->dataValidSelector(valid);
  // The cell receives the name of the method, pvDC, and not a cell. Classes without this selector
  // are left as they are.
  if (p->respondsTo(rt::sel<"matPvDCSelector:">)) p->perform(rt::sel<"matPvDCSelector:">, rt::Sel(rt::sel<"pvDC">));
  return attach(app, p, parent);
}

rt::OrdCltn* data_set_menu(rt::Sel op, rt::Object* receiver, std::initializer_list<DataCell*> cells) {
  auto* out = rt::make<rt::OrdCltn>();
  // The call is qualified with DataCell, so an override in a derived cell class is bypassed. Null
  // cells and cells that give no entry are left out; the list itself is returned even when empty.
  for (DataCell* c : cells)
    if (rt::Object* entry = c ? c->DataCell::menuWithSelectorReceiver(op, receiver) : nullptr) out->add(entry);
  return out;
}

rt::OrdCltn* grouped_data_set_menu(rt::Sel op, rt::Object* receiver, std::initializer_list<NamedMenu> menus) {
  auto* out = rt::make<rt::OrdCltn>();
  const rt::Class* menuClass = rt::class_named("Menu1");
  if (!menuClass) return out;
  auto entryOf = [&](const char* label, DataCell* cell) {
    rt::Object* entry = menuClass->perform(rt::sel<"str:">, label).obj();
    if (!entry) return entry;
    entry->perform(rt::sel<"selector:receiver:">, op, receiver);
    entry->perform(rt::sel<"dataObject:">, static_cast<rt::Object*>(cell));
    return entry;
  };
  for (const NamedMenu& m : menus) {
    // A group of one item without a label becomes a plain entry under the group's own name instead
    // of a submenu. If its cell is null, nothing is added.
    if (m.items.size() == 1 && !m.items.begin()->label) {
      if (DataCell* cell = m.items.begin()->cell)
        if (rt::Object* entry = entryOf(m.label, cell)) out->add(entry);
      continue;
    }
    rt::Object* menu = nullptr;
    for (const MenuItem& item : m.items) {
      if (!item.cell) continue;
      rt::Object* entry = entryOf(item.label, item.cell);
      if (!entry) continue;
      // The submenu is created at the first usable item, so a group whose cells are all null
      // leaves no empty submenu. Items A with a cell and B without one give a submenu holding A
      // alone.
      if (!menu) menu = menuClass->perform(rt::sel<"str:">, m.label).obj();
      if (menu) menu->perform(rt::sel<"append:">, entry);
    }
    if (menu) out->add(menu);
  }
  return out;
}

}  // namespace procedure
