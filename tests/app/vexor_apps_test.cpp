// The microscope applications as their classes make them: their labels, and the step-height
// application's calibration buttons and parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/app.h"
#include "core/record_alloc.h"
#include "app/engine/app2.h"
#include "app/build/app_builder.h"
#include "cells/poletip/mr_ptr_cell.h"
#include "hardware/recording_host.h"
#include "results/numeric/limits_status_mgr.h"
#include "results/unit_converters/height_cvtrs.h"
#include "support/capture_printf.h"
#include "support/temp_working_dir.h"
#include "model/cells/cell_tree_dump.h"
#include "test_data.h"
#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/sel_pc.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "model/cells/config.h"
#include "platform/win/window.h"
#include "results/unit_converters/units.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/platform/gp_window.h"
#include "views/number/num_vw.h"
#include "views/number/u_num_vw.h"
#include "views/number/u_num_vw_cfg.h"

// Records the aspects the application announces.
class PoleListener : public rt::Object {
  TS_OBJECT(PoleListener)
 public:
  // Stores the aspect's name and ignores the sender. Nothing is filtered or merged here, so an
  // aspect announced twice stands twice in the list, which lets a test count announcements.
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
  // In order of arrival, repeats kept. It is not emptied between steps, so counts taken from it
  // are running totals.
  std::vector<std::string> heard;
};
TS_CLASS(PoleListener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

// Resets the startup options before the class is looked up, so the application is made with the
// defaults whatever an earlier test had set. For the same reason a test that wants diagnostics on
// cannot use this helper: it has to reset, set the flag and send "new" itself. The caller owns the
// application and ends it with free().
App* made(const char* cls) {
  resetStartupOptions();
  const rt::Class* k = rt::class_named(cls);
  // A name that no class is registered under gives null, which the callers turn into a failed
  // assertion naming the class.
  return k ? k->perform(rt::sel<"new">).as<App>() : nullptr;
}

TEST(VexorApps, TheApplicationsNameThemselves) {
  const struct {
    const char* cls;
    const char* label;
  } rows[] = {{"VexorApp", "Microscope Application"},
              {"StepHtApp", "Step Height Application"},
              {"WallAngApp", "Wall Angle Application"},
              {"PoleTipRecApp", "Pole Tip Recession Application"}};
  // Each application is freed before the next is made, so the four are not open together. All of
  // them answer the same ident "APP", which is the root of the cell paths looked up in the tests
  // below.
  for (const auto& r : rows) {
    App* app = made(r.cls);
    ASSERT_NE(app, nullptr) << r.cls;
    EXPECT_EQ(std::string(app->labelSTR()), r.label);
    EXPECT_EQ(std::string(app->identSTR()), "APP");
    app->free();
  }
  // The microscope family's unit of each quantity and system, as its table gives them: lateral
  // lengths in mils and millimetres, heights in nanometres, optical slopes in waves a centimetre.
  const std::pair<const char*, int32_t> units[] = {
      {"defaultLateralUnitSystem", 2},     {"defaultEnglishLateralUnits", 20}, {"defaultMetricLateralUnits", 19},
      {"defaultLinearUnitSystem", 2},      {"defaultEnglishLinearUnits", 16},  {"defaultMetricLinearUnits", 22},
      {"defaultHeightUnitSystem", 2},      {"defaultEnglishHeightUnits", 16},  {"defaultMetricHeightUnits", 22},
      {"defaultOpticalHeightUnits", 23},   {"defaultAngleUnitSystem", 4},      {"defaultDegreeAngleUnits", 33},
      {"defaultRadianAngleUnits", 35},     {"defaultSlopeUnitSystem", 2},      {"defaultDegreeSlopeUnits", 33},
      {"defaultRadianSlopeUnits", 35},     {"defaultEnglishSlopeUnits", 81},   {"defaultMetricSlopeUnits", 82},
      {"defaultOpticalSlopeUnits", 83},    {"defaultVolumeUnitSystem", 2},     {"defaultEnglishVolumeUnits", 66},
      {"defaultMetricVolumeUnits", 72},    {"defaultEnglishAreaUnits", 50},    {"defaultMetricAreaUnits", 49},
      {"defaultEnglishInvAreaUnits", 180}, {"defaultMetricInvAreaUnits", 179}, {"defaultDegreeInvAngleUnits", 192},
      {"defaultRadianInvAngleUnits", 195}, {"defaultFrequencyUnits", 1102},    {"defaultVoltageUnits", 1201},
  };
  // The unit answers are asked of the base microscope application alone; the other three in the
  // table above are checked for label and ident.
  App* app = made("VexorApp");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->systemType(), 2);
  // The operation is sent by name, and its answer is read as an integer and compared with the code
  // beside it: "defaultMetricHeightUnits" has to answer 22 and "defaultMetricLateralUnits" 19. The
  // name is streamed on failure because the codes alone would not tell which operation was wrong.
  for (const auto& [op, code] : units) EXPECT_EQ(app->perform(rt::intern(op)).integer(), code) << op;
  app->free();
}

TEST(VexorApps, StepHeightCalibrationCells) {
  App* app = made("StepHtApp");
  ASSERT_NE(app, nullptr);
  for (const auto& [path, label, action] :
       {std::tuple<const char*, const char*, const char*>{"APP/B_AUTO_STEP_CAL", "Auto Step Cal", "userAutoStepCal"},
        {"APP/B_RESET_CAL", "Reset Cal", "userResetCal"}}) {
    // The cast also gives null when the path names a cell that is not a button, so the next
    // assertion covers both a missing cell and one of the wrong kind.
    auto* b = dynamic_cast<ActPC*>(app->lookupCell(path));
    ASSERT_NE(b, nullptr) << path;
    EXPECT_EQ(std::string(b->labelSTR()), label);
    // Asks whether the application answers the operation without sending it. The calibration
    // itself is sent once, at the end of the test, where its refusal is what is checked.
    EXPECT_TRUE(app->respondsTo(rt::intern(action))) << action;
  }
  auto* avgs = dynamic_cast<NumPC*>(app->lookupCell("APP/P_AUTO_STEP_CAL/P_AUTO_STEP_CAL_AVGS"));
  auto* nominal = dynamic_cast<NumPC*>(app->lookupCell("APP/P_AUTO_STEP_CAL/P_NOMINAL_STEP_HEIGHT"));
  ASSERT_NE(avgs, nullptr);
  ASSERT_NE(nominal, nullptr);
  // value, bounds, width and precision of each
  const struct {
    NumPC* cell;
    // The step height starts on its own lower bound, 1e-9 for both, while the number of averages
    // starts at 0 within 0 to 100. kNoValue in the upper-bound column is compared like any other
    // value: it is what maxNumber() answers for the height.
    double value, lo, hi;
    int32_t width, prec;
  } rows[] = {{avgs, 0, 0, 100, 4, 0}, {nominal, 1e-9, 1e-9, kNoValue, 12, 5}};
  for (const auto& r : rows) {
    // Compared with exact equality, as are the bounds, so a default that came back slightly
    // changed by a unit conversion would fail here.
    EXPECT_EQ(r.cell->number(), r.value) << r.cell->identSTR();
    EXPECT_EQ(r.cell->minNumber(), r.lo) << r.cell->identSTR();
    EXPECT_EQ(r.cell->maxNumber(), r.hi) << r.cell->identSTR();
    EXPECT_EQ(r.cell->defaultWidth(), r.width);
    EXPECT_EQ(r.cell->defaultPrec(), r.prec);
  }
  // Without an instrument the calibration is refused with the numbered message.
  app->perform(rt::sel<"userAutoStepCal">);
  EXPECT_EQ(app->errorNum(), 781);
  app->free();
  resetStartupOptions();
}

// The nominal height's item, in the family's nanometres, shows the steps a user calibrates on:
// "%12.5f" of the height in nm, never the asterisks of a field too narrow for it.
TEST(VexorApps, TheNominalStepHeightItemShowsMicrometreSteps) {
  App* app = made("StepHtApp");
  ASSERT_NE(app, nullptr);
  auto* nominal = dynamic_cast<NumPC*>(app->lookupCell("APP/P_AUTO_STEP_CAL/P_NOMINAL_STEP_HEIGHT"));
  ASSERT_NE(nominal, nullptr);
  // Making the view can bring the window toolkit up. Its state is noted before anything is made,
  // so that the end of the test shuts it down when this test started it and leaves it alone when
  // it was already running.
  const bool toolkitWasUp = gp_isInitialized() != 0;
  Config* master = rt::make<Config>();
  // The master configuration gets the application as its client before the item's configuration is
  // created from it.
  master->client(app);
  // The class of the configuration follows from the cell's units converter, and the configuration
  // in turn names the class of the view. Both static casts rely on this chain ending in the
  // unit-showing number classes, so a change of the converter's answer has to be matched here.
  auto* cfg = static_cast<UNumVwCfg*>(
      Config::createInterfaceFor(Units::numVwCfgClass(nominal->unitsConverter()), nominal, master));
  auto* view = static_cast<UNumVw*>(NumVw::createViewOf(cfg->viewClass(), cfg, nullptr));
  std::string units = UNumVw::unitsSTR(view->displayUnits());
  // Blanks are trimmed at both ends before the comparison, so padding in the unit text does not
  // matter. A text of blanks alone is emptied by this erase. The search in the next line then
  // finds nothing, and npos + 1 wraps to 0, which is a valid position in an empty string.
  units.erase(0, units.find_first_not_of(' '));
  units.erase(units.find_last_not_of(' ') + 1);
  EXPECT_EQ(units, "nm");
  // The expected texts are twelve characters wide, five of them decimals. 1.8e-6 m is 1800 nm,
  // "1800.00000" in ten characters, so two blanks lead it. 100e-6 m is 100000 nm, "100000.00000",
  // which fills the twelve exactly and is the widest case tried.
  const struct {
    double metres;
    const char* shown;
  } rows[] = {{1e-9, "     1.00000"}, {1e-6, "  1000.00000"}, {1.8e-6, "  1800.00000"}, {100e-6, "100000.00000"}};
  for (const auto& r : rows) {
    // The number goes to the cell and not to the view; the view's layer is then read with no
    // redraw asked for. The check therefore also covers the view following its cell.
    nominal->number(r.metres);
    EXPECT_EQ(view->numLayer()->str(), std::string(r.shown)) << r.metres;
  }
  // Taken down in the reverse order of making: the view, its configuration, the master and then
  // the application. The view and the configurations refer to what was made before them, so
  // freeing the application first would leave them pointing at a cell that is gone.
  view->free();
  cfg->free();
  // The client is cleared before the master is freed, which cuts its tie to the application while
  // both still exist.
  master->client(nullptr);
  master->free();
  app->free();
  // Both conditions count: the toolkit was down at the start and is up now. The window layer is
  // reset after the toolkit's shutdown, so later tests in this process find neither left over.
  if (!toolkitWasUp && gp_isInitialized()) {
    gp_shutdown();
    win::ResetWindowLayer();
  }
  resetStartupOptions();
}

// The labels and idents of a button group's entries, in order.
std::vector<std::string> entries(rt::OrdCltn* list) {
  std::vector<std::string> out;
  // A null list ends the loop at once and gives an empty vector. A group that is missing from the
  // tree thus shows up as a readable mismatch in the comparison instead of a crash.
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    auto* c = static_cast<ParamCell*>(list->at(int(i)));
    // Label and ident are joined with a bar, so one string comparison covers both: the reset
    // button reads "Reset|B_RESET".
    out.push_back(std::string(c->labelSTR()) + "|" + c->identSTR());
  }
  return out;
}

TEST(VexorApps, WallAngleButtonsCellsAndMenu) {
  App* app = made("WallAngApp");
  ASSERT_NE(app, nullptr);
  // The short button set: seven buttons, "Pattern" with five entries, then "Miscellaneous".
  const std::vector<std::string> top{"MEASURE|B_MEASURE", "Analyze|B_ANALYZE", "Mask Data|B_MASKS",
                                     "Calibrate|B_CALIB", "Save Data|B_SAVE_DATA", "Load Data|B_LOAD_DATA",
                                     "Reset|B_RESET", "Pattern|B_PATTERN", "Miscellaneous|B_MISC"};
  // Gives null for a path that names no cell or a cell of another kind, as well as for a cell
  // without children. entries() takes that null as an empty list.
  auto children = [&](const char* path) {
    auto* g = dynamic_cast<ParamCell*>(app->lookupCell(path));
    return g ? g->children() : nullptr;
  };
  // The whole list is compared, so an added, missing or moved button fails as surely as a wrong
  // label.
  EXPECT_EQ(entries(app->actuators()), top);
  EXPECT_EQ(entries(children("APP/B_PATTERN")),
            (std::vector<std::string>{"Edit Pattern|B_EDIT_PATTERN", "Edit Pattern Pos|B_EDIT_PATTERN_POS",
                                      "View Pattern Pos|B_VIEW_PATTERN_POS", "Run Pattern|B_RUN_PATTERN",
                                      "Cont Pattern|B_CONT_PATTERN"}));
  EXPECT_EQ(entries(children("APP/B_MISC")),
            (std::vector<std::string>{"Set Light|B_SET_LIGHT", "Auto Seq|B_AUTO_SEQ", "System Command|B_UNIX_CMD"}));
  for (const char* action : {"userMeasure", "userAnalyze", "openMaskEditor", "openCalibrator", "saveData", "loadData",
                             "userReset", "openSCPatternEditor", "userRunSCPattern", "openLLCDialog", "userAutoSeq"})
    EXPECT_TRUE(app->respondsTo(rt::intern(action))) << action;
  auto* run = dynamic_cast<ActPC*>(app->lookupCell("APP/B_PATTERN/B_RUN_PATTERN"));
  ASSERT_NE(run, nullptr);
  // Checks the wiring of the button itself: the selector it sends has to be the operation whose
  // presence was tested in the loop above.
  EXPECT_EQ(run->actionSelector(), rt::intern("userRunSCPattern"));

  // The data-set menu: all nine cells, flat, each map before its profile.
  auto menu = [&] {
    // Each call builds a new collection of menus that the caller has to free. The two arguments
    // are the operation an entry sends when chosen and the object that receives it.
    auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                      .as<rt::OrdCltn>();
    std::vector<std::string> labels;
    std::vector<DataCell*> cells;
    for (uint32_t i = 0; menus && i < menus->size(); ++i) {
      auto* entry = static_cast<Menu1*>(menus->at(int(i)));
      // The cell pointers are kept beyond the menus. They belong to the application's tree, so
      // they stay usable after the menus are freed and until the application is.
      cells.push_back(static_cast<DataCell*>(entry->dataObject()));
      // The label is copied into a string of its own, since the entry that holds it is freed
      // before the lambda returns.
      labels.push_back(entry->str());
    }
    // The comma keeps both calls under the one condition. The contents go first, while the
    // collection can still reach them, and then the collection itself.
    if (menus) menus->freeContents(), menus->free();
    return std::make_pair(labels, cells);
  };
  auto [labels, cells] = menu();
  EXPECT_EQ(labels, (std::vector<std::string>{"Intensity Map", "All Data", "All Profile", "ABS Data", "ABS Profile",
                                              "Left TPC", "Left TPC Profile", "Right TPC", "Right TPC Profile"}));
  // Has to stop the test on a wrong count: the loop below indexes the fixed table by the same
  // position, and one cell too many would read past its end.
  ASSERT_EQ(cells.size(), 9u);
  // idents, parents (by menu position; -1 the application) and slice abilities
  const struct {
    const char* ident;
    int parent;
    int32_t slices;
  } rows[] = {{"D_IY_MAT", -1, 1},       {"D_WALL_MAT", -1, 62}, {"D_PH_SLC", 1, 1},
              {"D_PH_MAT", 1, 62},        {"D_PH_SLC", 3, 1},     {"D_LEFT_TPC_MAT", 1, 62},
              {"D_PH_SLC", 5, 1},         {"D_RIGHT_TPC_MAT", 1, 62}, {"D_PH_SLC", 7, 1}};
  // Parents are given as menu positions. "Left TPC" at 5 has parent 1, "All Data", and its profile
  // at 6 has parent 5. The position is what tells the cells apart, because four of them share the
  // ident "D_PH_SLC".
  for (size_t k = 0; k < cells.size(); ++k) {
    SCOPED_TRACE(labels[k]);
    ASSERT_NE(cells[k], nullptr);
    EXPECT_STREQ(cells[k]->identSTR(), rows[k].ident);
    EXPECT_EQ(cells[k]->parent(), rows[k].parent < 0 ? static_cast<DataCell*>(app) : cells[size_t(rows[k].parent)]);
    EXPECT_EQ(app->perform(rt::sel<"sliceAbilityOf:">, cells[k]).integer(), rows[k].slices);
  }
  EXPECT_EQ(cells[0], app->intensDataCellIfAny());
  EXPECT_TRUE(cells[1]->isKindOf(rt::class_named("WallAngMatDC")));
  // A mask edit through the open editor leaves "All Data" and its three band maps to be worked
  // out again.
  app->createMaskEditor();
  // The editor is looked up after createMaskEditor() has run, since that call is what puts it
  // among the application's windows.
  rt::Object* editor = app->windows().maskEditor;
  ASSERT_NE(editor, nullptr);
  // The marks are cleared first, so a 1 found afterwards can only come from the mask edit. The odd
  // positions are the maps; the profiles at the even positions and the intensity map at 0 are not
  // looked at.
  for (size_t k : {1, 3, 5, 7}) cells[k]->dataStale(0);
  // Sends the editor's own operation and touches no cell directly, so the news has to travel from
  // the editor to the maps.
  editor->perform(rt::sel<"defineTstMask">);
  for (size_t k : {1, 3, 5, 7}) {
    EXPECT_EQ(cells[k]->dataStale(), 1) << labels[k];
  }
  app->freeMaskEditor();
  // A relabelled cell shows its new label in the next menu.
  cells[5]->labelSTR("Inner TPC");
  // Calls the lambda a second time, because the labels read earlier are copies and would not show
  // the change.
  EXPECT_EQ(menu().first[5], "Inner TPC");
  app->free();
  resetStartupOptions();
}

// The trimmed pole-tip application: its own button set, without "Auto Center"; its ten cells in
// a flat menu with their idents, parents and slice abilities; the rail map heard by the application.
TEST(VexorApps, TrimmedPoleTipButtonsCellsAndMenu) {
  App* app = made("TrimPtrApp");
  ASSERT_NE(app, nullptr);
  EXPECT_STREQ(app->labelSTR(), "Trimmed PTR Application");
  auto children = [&](const char* path) {
    // The same lookup as in the wall-angle test: null for anything that is not a parameter cell,
    // which entries() shows as an empty list.
    auto* g = dynamic_cast<ParamCell*>(app->lookupCell(path));
    return g ? g->children() : nullptr;
  };
  EXPECT_EQ(entries(app->actuators()),
            (std::vector<std::string>{"MEASURE|B_MEASURE", "Analyze|B_ANALYZE", "Mask Data|B_MASKS",
                                      "Calibrate|B_CALIB", "Save Data|B_SAVE_DATA", "Load Data|B_LOAD_DATA",
                                      "Reset|B_RESET", "Save Settings|B_SAVE_SETTINGS", "Load Settings|B_LOAD_SETTINGS",
                                      "Pattern|B_PATTERN", "Miscellaneous|B_MISC"}));
  EXPECT_EQ(children("APP/B_PATTERN")->size(), 5u);
  EXPECT_EQ(entries(children("APP/B_MISC")),
            (std::vector<std::string>{"Set Light|B_SET_LIGHT", "Auto Seq|B_AUTO_SEQ", "TessaScript|B_TESSASCRIPT",
                                      "Remote Access|B_REMOTE_ACCESS", "System Command|B_UNIX_CMD"}));
  // The absence is tested by path: lookupCell gives null for a button that is not in the tree.
  EXPECT_EQ(app->lookupCell("APP/B_AUTO_CENTER"), nullptr);
  auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                    .as<rt::OrdCltn>();
  std::vector<std::string> labels;
  std::vector<DataCell*> cells;
  for (uint32_t i = 0; menus && i < menus->size(); ++i) {
    auto* entry = static_cast<Menu1*>(menus->at(int(i)));
    // Labels and cells are collected in step, so the same position in both vectors means the same
    // entry after the menus are freed.
    cells.push_back(static_cast<DataCell*>(entry->dataObject()));
    labels.push_back(entry->str());
  }
  if (menus) menus->freeContents(), menus->free();
  EXPECT_EQ(labels, (std::vector<std::string>{"Intensity", "Intensity Profile", "Rail Data", "Rail Profile",
                                              "Poles (All) Data", "Poles (All) Profile", "Unetched Pole Data",
                                              "Unetched Pole Profile", "Unetched Pole Intensity",
                                              "Unetched Pole Intensity Profile"}));
  // The count is settled before the loop, which reads the ten-row table at each cell's position.
  ASSERT_EQ(cells.size(), 10u);
  const struct {
    const char* cls;
    // Idents repeat here too: "D_IY_SLC" names the profile of the whole intensity at 1 and that of
    // the unetched pole at 9, and the two differ by their parents, 0 and 8.
    const char* ident;
    int parent;
    int32_t slices;
  } rows[] = {{"IyMatDC", "D_IY_MAT", -1, 1},          {"IySlcDC", "D_IY_SLC", 0, 1},
              {"TrimPtrMatDC", "D_TRIM_PTR_MAT", -1, 62}, {"PhSlcDC", "D_TRIM_PTR_SLC", 2, 1},
              {"TrimPolesAllMatDC", "D_POLES_ALL_MAT", 2, 62}, {"PhSlcDC", "D_POLES_ALL_SLC", 4, 1},
              {"TrimPoleMatDC", "D_POLES_TBY_MAT", 2, 62}, {"PhSlcDC", "D_POLES_TBY_SLC", 6, 1},
              {"PhMatDC", "D_POLES_TBY_I_MAT", 2, 62},     {"IySlcDC", "D_IY_SLC", 8, 1}};
  for (size_t k = 0; k < cells.size(); ++k) {
    SCOPED_TRACE(labels[k]);
    ASSERT_NE(cells[k], nullptr);
    // Asks for the class itself rather than a kind of it. A cell built from a related class with
    // the same ident and place would fail.
    EXPECT_TRUE(cells[k]->isMemberOf(rt::class_named(rows[k].cls)));
    EXPECT_STREQ(cells[k]->identSTR(), rows[k].ident);
    EXPECT_EQ(cells[k]->parent(), rows[k].parent < 0 ? static_cast<DataCell*>(app) : cells[size_t(rows[k].parent)]);
    EXPECT_EQ(app->perform(rt::sel<"sliceAbilityOf:">, cells[k]).integer(), rows[k].slices);
  }
  // The three pole maps differ in the operation they fetch their matrix with. A map wired to a
  // neighbour's selector would pass the class, ident and parent checks above and show the wrong
  // data, so the selectors are compared as well.
  EXPECT_EQ(cells[4]->dataSelector(), rt::sel<"polesAllMatPtr">);
  EXPECT_EQ(cells[6]->dataSelector(), rt::sel<"polesTbyMatPtr">);
  EXPECT_EQ(cells[8]->dataSelector(), rt::sel<"polesTbyIntensMatPtr">);
  EXPECT_EQ(cells[0], app->intensDataCellIfAny());
  EXPECT_EQ(app->analysisMode(), 0);
  // A pole-offset change reaches the rail map as the application's dependent.
  cells[2]->dataStale(0);
  if (auto* offset = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_POLE_REGION_OFFSET"))) {
    // The new value goes through the parameter cell, and the rail map is not told directly. Its
    // mark was cleared just before, so the 1 expected next has to come from this change.
    offset->number(1e-8);
    EXPECT_EQ(cells[2]->dataStale(), 1);
  }
  app->free();
  resetStartupOptions();
}

// The step-height application's own five cells, and its data-set menu of named menus: each item
// sends the given operation to the given receiver with its cell; the ramp-slope map only in
// diagnostics mode.
TEST(VexorApps, StepHeightTreeAndDataSetMenu) {
  for (bool diag : {false, true}) {
    SCOPED_TRACE(diag ? "diagnostics" : "plain");
    resetStartupOptions();
    // The flag is set after the reset, which would clear it again, and before the application is
    // made. That order is why made() is not used here.
    startupSettings.diagnosticsEnabled = diag ? 1 : 0;
    const rt::Class* k = rt::class_named("StepHtApp");
    ASSERT_NE(k, nullptr);
    App* app = k->perform(rt::sel<"new">).as<App>();
    ASSERT_NE(app, nullptr);
    // The tree: class, label and the parent's position in this list (-1 the application).
    const struct {
      const char* cls;
      const char* label;
      // A parent has to stand above its children in the table: the loop reads cells[parent] while
      // it is still filling cells, so row 3 can refer to row 2 but not the other way round.
      int parent;
    } tree[] = {{"IyMatDC", "Intensity Map", -1},
                {"IySlcDC", "Intensity Profile", 0},
                {"StepHtMatDC", "Steps Map", -1},
                {"StepHtSlcDC", nullptr, 2},
                {"RampSlopeMatDC", "Ramp Slope Map", -1}};
    std::vector<DataCell*> cells;
    for (const auto& row : tree) {
      DataCell* found = nullptr;
      // Takes the first data set of exactly the wanted class and then stops. This search finds
      // cells wherever they stand in the list, so the test does not fix the order of the
      // application's data sets.
      for (uint32_t i = 0; i < app->datasets()->size() && !found; ++i)
        if (rt::Object* d = app->datasets()->at(int(i)); d->isMemberOf(rt::class_named(row.cls)))
          found = static_cast<DataCell*>(d);
      ASSERT_NE(found, nullptr) << row.cls;
      // A null label in the table means that the label is not checked, not that the cell should
      // have none.
      if (row.label) {
        EXPECT_STREQ(found->labelSTR(), row.label);
      }
      EXPECT_EQ(found->parent(), row.parent < 0 ? static_cast<DataCell*>(app) : cells[size_t(row.parent)]) << row.cls;
      // Appended in table order, which makes an index into cells the same as a row number. The
      // parents above and the menu positions below depend on it.
      cells.push_back(found);
    }
    EXPECT_EQ(cells[0], app->intensDataCellIfAny());
    EXPECT_EQ(app->lookupCell("APP/D_REF_TST_MAT"), cells[2]) << "the steps map stands where scripts look for it";
    // The ramp-slope cell is in the tree in both runs. What diagnostics mode changes is its menu
    // key, zero or not, and with it the extra menu line expected below.
    EXPECT_EQ(cells[4]->menuKey() != 0, diag);
    // Nothing of the inherited tree: no test/reference map, no test maps.
    for (const char* absent : {"PhRefTstDC", "PhTstDC", "SynthFrMatDC"}) {
      for (uint32_t i = 0; i < app->datasets()->size(); ++i) {
        EXPECT_FALSE(app->datasets()->at(int(i))->isMemberOf(rt::class_named(absent))) << absent;
      }
    }

    auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                      .as<rt::OrdCltn>();
    ASSERT_NE(menus, nullptr);
    // One line a menu: its label, then each item's label and the position of its cell. The menu
    // "Steps" with the items "Map" and "Profile" on cells 2 and 3 reads "Steps Map=2 Profile=3".
    std::vector<std::string> got;
    for (uint32_t i = 0; i < menus->size(); ++i) {
      auto* menu = static_cast<Menu*>(menus->at(int(i)));
      std::string line = menu->str();
      rt::OrdCltn* items = menu->children();
      for (uint32_t j = 0; items && j < items->size(); ++j) {
        auto* item = static_cast<Menu1*>(items->at(int(j)));
        // A cell that is not in the list gives the end iterator, so its position prints as 5, the
        // size of the list. The final comparison then shows the stranger instead of the test
        // reading out of range.
        const auto at = std::find(cells.begin(), cells.end(), item->dataObject());
        line += std::string(" ") + item->str() + "=" + std::to_string(at - cells.begin());
        EXPECT_EQ(item->selector(), rt::intern("menuSelection:"));
        EXPECT_EQ(item->receiver(), static_cast<rt::Object*>(app));
      }
      got.push_back(line);
    }
    // Frees the menus and then the collection that held them. The lines are strings of their own
    // by now, and the cells belong to the application.
    menus->freeContents();
    menus->free();
    std::vector<std::string> want{"Intensity Map=0 Profile=1", "Steps Map=2 Profile=3"};
    if (diag) want.push_back("Ramp Slope Map=4");
    EXPECT_EQ(got, want);
    app->free();
  }
  resetStartupOptions();
}

// The advanced texture application: its own seven cells, its menus of two groups and two entries,
// and processing refused without a lateral calibration.
TEST(VexorApps, AdvancedTextureTreeMenuAndLateralCheck) {
  App* app = made("AdvTextApp");
  ASSERT_NE(app, nullptr);
  EXPECT_STREQ(app->labelSTR(), "Advanced Texture Application");
  const struct {
    const char* cls;
    const char* ident;
    int parent;  // position in this list, -1 the application
  } tree[] = {{"IyMatDC", "D_IY_MAT", -1},      {"SynthFrMatDC", "D_SYNTH_FR_MAT", -1},
              {"IySlcDC", "D_IY_SLC", 0},        {"AdvTextMatDC", "D_ADV_TEXT_MAT", -1},
              {"AdvTextSlcDC", "D_PH_SLC", 3},   {"PeaksValleysDC", "D_PEAKS_VALLEYS", 3},
              {"SummitsDC", "D_SUMMITS", 3}};
  std::vector<DataCell*> cells;
  std::vector<std::string> classes;
  // The list of data sets also holds the application itself and a processing cell. Both are left
  // out, and what remains keeps its order, so unlike the step-height test this one fixes the order
  // of the cells too.
  for (uint32_t i = 0; i < app->datasets()->size(); ++i)
    if (rt::Object* d = app->datasets()->at(int(i)); d != app && d->isKindOf(DataCell::staticClass()) &&
                                                     !d->isMemberOf(rt::class_named("ProcessDC"))) {
      cells.push_back(static_cast<DataCell*>(d));
      classes.push_back(d->isA()->name());
    }
  // Prints the class names on a wrong count, which shows which cell was added or lost. The
  // assertion also guards the table of seven rows indexed below.
  ASSERT_EQ(cells.size(), 7u) << ::testing::PrintToString(classes);
  for (size_t k = 0; k < 7; ++k) {
    SCOPED_TRACE(tree[k].cls);
    EXPECT_EQ(classes[k], tree[k].cls);
    EXPECT_STREQ(cells[k]->identSTR(), tree[k].ident);
    EXPECT_EQ(cells[k]->parent(), tree[k].parent < 0 ? static_cast<DataCell*>(app) : cells[size_t(tree[k].parent)]);
  }
  EXPECT_STREQ(cells[0]->labelSTR(), "Intensity Map");
  EXPECT_STREQ(cells[2]->labelSTR(), "Intensity Profile");
  EXPECT_STREQ(cells[5]->labelSTR(), "Peaks/Valleys Map");
  EXPECT_STREQ(cells[6]->labelSTR(), "Summits Map");
  EXPECT_EQ(cells[0], app->intensDataCellIfAny());
  auto* slope = dynamic_cast<SlUnCvtr*>(app->units().slopeUnitsConverter());
  ASSERT_NE(slope, nullptr);
  // The converter has to refer to the cell at position 3, the map that the slope values belong to,
  // and not to the application or another data set.
  EXPECT_EQ(slope->client(), static_cast<rt::Object*>(cells[3])) << "the slopes are the roughness map's";

  auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                    .as<rt::OrdCltn>();
  ASSERT_NE(menus, nullptr);
  std::vector<std::string> got;
  // A cell that is not among the seven prints as 7, the size of the list, which no expected line
  // contains.
  auto position = [&](rt::Object* o) { return std::to_string(std::find(cells.begin(), cells.end(), o) - cells.begin()); };
  for (uint32_t i = 0; i < menus->size(); ++i) {
    auto* menu = static_cast<Menu1*>(menus->at(int(i)));
    std::string line = menu->str();
    // An entry that stands alone carries its cell itself and reads "Summits=6". A group has no
    // cell of its own, so its label is followed straight by its items. Both kinds of line thus
    // come out of the same loop.
    if (menu->dataObject()) line += "=" + position(menu->dataObject());
    rt::OrdCltn* items = menu->children();
    for (uint32_t j = 0; items && j < items->size(); ++j) {
      auto* item = static_cast<Menu1*>(items->at(int(j)));
      line += std::string(" ") + item->str() + "=" + position(item->dataObject());
    }
    got.push_back(line);
  }
  menus->freeContents();
  menus->free();
  EXPECT_EQ(got, (std::vector<std::string>{"Intensity Map=0 Profile=2 Synthetic Fringes=1",
                                           "Roughness/Waviness Map=3 Profile=4", "Peaks/Valleys=5", "Summits=6"}));

  // Any lateral resolution passes; exactly 0 stops the processing with its message.
  for (double res : {0.0, 1e-300, 1e-9}) {
    // Both are cleared on every pass. The first value, 0, leaves the abort flag at 1 and the error
    // at 679, and without the clearing the two values after it would be judged by these leftovers.
    userAbortFlag = 0;
    app->errorNum(0);
    app->lateralRes(res);
    app->process();
    // The value 1e-300 is there to show that the check compares with 0 itself: it is far below any
    // real resolution and still has to pass, so a threshold for "too small" would fail this line.
    EXPECT_EQ(userAbortFlag, res == 0 ? 1 : 0) << res;
    EXPECT_EQ(app->errorNum(), res == 0 ? 679 : 0) << res;
  }
  // The flag is global to the process, so it is put back before other tests run.
  userAbortFlag = 0;
  app->free();
  resetStartupOptions();
}

// The slider applications offer data manipulation only when the diagnostics option was on as the
// class was first used; each run below is a fresh process, its records not yet filled.
int32_t manipulate_when(const char* cls, bool diag) {
  // Runs inside a child process, and its result becomes that process's exit code. The application
  // is not freed, since the child ends right after the answer is read.
  resetStartupOptions();
  startupSettings.diagnosticsEnabled = diag ? 1 : 0;
  const rt::Class* k = rt::class_named(cls);
  App* app = k ? k->perform(rt::sel<"new">).as<App>() : nullptr;
  // A class that cannot be made, or an application without a feature record, gives -1. As an exit
  // status this is 255 on POSIX systems, so it matches neither the 0 nor the 1 that the test
  // expects and cannot pass for "off".
  return app && app->appFeaturesPtr() ? app->appFeaturesPtr()->manipulateFeature : -1;
}

TEST(VexorAppsDeathTest, SliderApplicationsManipulateDataOnlyInDiagnostics) {
  // In this style the child starts the test program anew instead of going on as a fork of the
  // running one. The feature record, filled once a process, would otherwise come along already
  // filled by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* cls : {"MagHdApp", "MagHdApp2"}) {
    SCOPED_TRACE(cls);
    // _Exit ends the child without running destructors or exit handlers, so the code it passes on
    // is the feature's value and nothing done at exit can alter it.
    EXPECT_EXIT(std::_Exit(manipulate_when(cls, false)), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::_Exit(manipulate_when(cls, true)), ::testing::ExitedWithCode(1), "");
  }
}

// The customer limits file of the working directory: loaded whole by a magnetic-head application
// alone, its full path logged; a malformed one is refused with a message and changes nothing.
TEST(VexorApps, TheCustomerLimitsFileIsLoadedOnlyWhole) {
  TempWorkingDir here;
  std::vector<std::string> seen;
  // Collects the text of the error boxes in seen, so a refusal can be read by the test.
  RecordingHost host{&seen};
  const std::string header = "# Quor Tessaray Failure Status Logic\n";
  // Counts the rules of the application's limits manager. The value -1 stands for no manager of
  // this class and so cannot be taken for a manager with 0 rules, which two of the rows expect.
  auto rules = [](App* app) {
    auto* m = dynamic_cast<LimitsStatusMgr*>(app->limitsStatusMgr());
    return m ? int(m->ruleCount()) : -1;
  };
  const struct {
    const char* name;
    const char* cls;
    std::string text;
    int rules;
    int32_t flag;
    const char* logged;  // the log line's start, null for none
    const char* shown;   // part of the error box, null for none
  } rows[] = {
      {"loaded", "MagHdApp", header + "C \"Crown\" \"rms\" any\n", 1, 1, "Customer limits loaded from ", nullptr},
      {"not the class", "MagHdApp2", header + "C \"Crown\" \"rms\" any\n", 0, 0, nullptr, nullptr},
      {"malformed", "MagHdApp", "# Some Other File\n", 0, 0, "Customer limits file ", "corvale.lim, line 1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // written and closed before the application looks for it. Opening it again for the next row
    // replaces the old text.
    std::ofstream("corvale.lim", std::ios::binary) << row.text;
    // This flag is global and would otherwise keep the 1 of the first row, making the second row
    // fail although its class loads nothing.
    customerLimitsLoaded = 0;
    seen.clear();
    // In place before the application is made, because the file is read and the outcome logged
    // during the making; a capture started afterwards would miss the line.
    CapturePrintf cap;
    App* app = made(row.cls);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(rules(app), row.rules);
    EXPECT_EQ(customerLimitsLoaded, row.flag);
    if (row.logged) {
      // The start of the message, the directory and the file name are searched for as one string,
      // which proves that the path is logged in full and directly after the message. The malformed
      // file's line is held to the same form.
      EXPECT_NE(cap.text().find(std::string(row.logged) + here.path() + "/corvale.lim"), std::string::npos)
          << cap.text();
    }
    if (row.shown) {
      // Exactly one box for one bad file. The assertion also has to come before seen[0] is read.
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_NE(seen[0].find(" The limits logic file is not loaded: "), std::string::npos) << seen[0];
      EXPECT_NE(seen[0].find(row.shown), std::string::npos) << seen[0];
    } else {
      EXPECT_TRUE(seen.empty());
    }
    app->free();
  }
  customerLimitsLoaded = 0;
  resetStartupOptions();
}

// Any change of the correction's choice or of a pole-region value is announced as
// poleRegionOffset, also while the correction is "None"; other cells are not.
TEST(VexorApps, PoleRegionChangesAnnounceThePoleOffset) {
  App* app = made("PoleTipRecApp");
  ASSERT_NE(app, nullptr);
  auto* l = rt::make<PoleListener>();
  // From here the listener is told of the application's changes. Adding it after the making keeps
  // announcements from the building of the tree out of the counts.
  app->addDependent(l);
  // Counts from the beginning of the list on every call, so the expected values are totals: 1, 2
  // and 3 after three changes, and still 3 after a change that must not be announced as this
  // aspect.
  auto pole = [&] { return std::count(l->heard.begin(), l->heard.end(), "poleRegionOffset"); };
  auto* k = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_POLE_REGION_K"));
  auto* offset = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_POLE_REGION_OFFSET"));
  auto* choice = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_PHASE_CORRECTION"));
  ASSERT_TRUE(k && offset && choice);
  // Key 0 has to hold before the first changes are made. It is the state without a correction, and
  // the two counts that follow are meant to show that announcements come even then.
  ASSERT_EQ(choice->selectionKey(), 0);
  k->number(0.5);
  EXPECT_EQ(pole(), 1);
  offset->number(1e-8);
  EXPECT_EQ(pole(), 2);
  choice->selectionKey(1);
  EXPECT_EQ(pole(), 3);
  // The change of the choice also concerns the test region, so its aspect has to have been heard
  // by now. The search does not ask when or how often.
  EXPECT_NE(std::find(l->heard.begin(), l->heard.end(), "testRegionOffset"), l->heard.end());
  if (auto* base = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_TEST_REGION_K"))) {
    base->number(0.25);
    // The test region's value is the counterexample: it changes, but the count of the pole aspect
    // stays where the choice left it.
    EXPECT_EQ(pole(), 3);
  }
  // The listener is taken off the application before it is freed. Otherwise the application would
  // keep a dependent that no longer exists and could still announce something to it while it is
  // freed itself.
  app->removeDependent(l);
  l->free();
  app->free();
  resetStartupOptions();
}

// The data-set menu of an application, one line a menu: its label, then each item's label and
// the position of its cell in cells; every item sends menuSelection: to the application.
std::vector<std::string> menu_lines(App* app, const std::vector<DataCell*>& cells) {
  auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                    .as<rt::OrdCltn>();
  std::vector<std::string> got;
  // No collection gives no lines, which then fails the caller's comparison.
  if (!menus) return got;
  for (uint32_t i = 0; i < menus->size(); ++i) {
    auto* menu = static_cast<Menu*>(menus->at(int(i)));
    std::string line = menu->str();
    rt::OrdCltn* items = menu->children();
    for (uint32_t j = 0; items && j < items->size(); ++j) {
      auto* item = static_cast<Menu1*>(items->at(int(j)));
      // The position is that of the caller's own list, so the numbers in the lines are rows of the
      // caller's table. A cell missing from it prints as the size of the list: 16 for the pole-tip
      // test and 12 for the MR one.
      const auto at = std::find(cells.begin(), cells.end(), item->dataObject());
      line += std::string(" ") + item->str() + "=" + std::to_string(at - cells.begin());
      EXPECT_EQ(item->selector(), rt::intern("menuSelection:"));
      EXPECT_EQ(item->receiver(), static_cast<rt::Object*>(app));
    }
    got.push_back(line);
  }
  // The lines are complete strings by this point, so nothing returned refers to the freed menus.
  menus->freeContents();
  menus->free();
  return got;
}

// The pole-tip recession application's own sixteen cells in their order, parents, idents and
// data sources; its eight menus; the recession map's answers; the three cells that hear the mask
// editor; a pole-offset change marks the map for a new run.
TEST(VexorApps, PoleTipRecessionTreeMenuAndAnswers) {
  App* app = made("PoleTipRecApp");
  ASSERT_NE(app, nullptr);
  EXPECT_STREQ(app->labelSTR(), "Pole Tip Recession Application");
  const struct {
    const char* cls;
    const char* label;
    const char* ident;
    int parent;  // row, -1 the application
    // Null where the data source is not checked for that row. The others are compared as interned
    // selectors.
    const char* data;
  } tree[] = {{"IyMatDC", "Intensity Map (All)", "D_IY_MAT", -1, "acmatPtr"},
              {"IySlcDC", "Intensity Profile (All)", "D_IY_SLC", 0, nullptr},
              {"IyTstMatDC", "Intensity Map (T)", "D_IY_TST_MAT", 0, nullptr},
              {"IySlcDC", "Intensity Profile (T)", "D_IY_SLC", 2, nullptr},
              {"PoleTipRecMat1DC", "PTR Map (T+R)", "D_POLE_TIP_REC_MAT_1", -1, "cnmatPtr"},
              {"PhSlcDC", "PTR Profile (T+R)", "D_PH_SLC", 4, "TR_datamatPtr"},
              {"PoleTipRecMat2DC", "PTR Map", "D_POLE_TIP_REC_MAT_2", 4, "T_datamatPtr"},
              {"PhSlcDC", "PTR Profile", "D_PH_SLC", 6, nullptr},
              {"PoleTipRecMat3DC", "Pole Tips Map", "D_POLE_TIP_REC_MAT_3", 6, nullptr},
              {"PhSlcDC", "Pole Tips Profile", "D_PH_SLC", 8, nullptr},
              {"PoleTipEtchMatDC", "Etch Area Map", "D_ETCH_AREA_REC_MAT", 4, "etch_datamatPtr"},
              {"PhSlcDC", "Etch Area Profile", "D_PH_SLC", 10, nullptr},
              {"BaseLyrRecMatDC", "BLR Map (T+R)", "D_BASE_LAYER_REC_MAT", 4, "cnmatPtr"},
              {"PhSlcDC", "BLR Profile (T+R)", "D_PH_SLC", 12, "TR_datamatPtr"},
              {"ScanFocusIyMatDC", "Scan Focus Intensity Map", "D_SCAN_FOCUS_INTENS", -1, nullptr},
              {"ScanFocusPhMatDC", "Scan Focus Height Map", "D_SCAN_FOCUS_DIAG", -1, nullptr}};
  // Filled from the data sets in their own order, without the application and the processing cell,
  // so table row and position are the same thing throughout the test.
  std::vector<DataCell*> cells;
  rt::OrdCltn* sets = app->datasets();
  for (uint32_t i = 0; i < sets->size(); ++i)
    if (rt::Object* d = sets->at(int(i)); d != app && d->isKindOf(DataCell::staticClass()) &&
                                          !d->isMemberOf(rt::class_named("ProcessDC")))
      cells.push_back(static_cast<DataCell*>(d));
  // Stops the test on a wrong count, because the loop below reads cells[i] for each of the sixteen
  // rows.
  ASSERT_EQ(cells.size(), std::size(tree));
  for (size_t i = 0; i < std::size(tree); ++i) {
    const auto& row = tree[i];
    SCOPED_TRACE(row.label);
    DataCell* c = cells[i];
    // An assertion rather than an expectation: with one cell out of place every later row would be
    // compared with the wrong neighbour. The message names the class that was found there.
    ASSERT_TRUE(c->isMemberOf(rt::class_named(row.cls))) << c->isA()->name();
    EXPECT_STREQ(c->labelSTR(), row.label);
    EXPECT_STREQ(c->identSTR(), row.ident);
    EXPECT_EQ(c->parent(), row.parent < 0 ? static_cast<DataCell*>(app) : cells[size_t(row.parent)]);
    if (row.data) {
      EXPECT_EQ(c->dataSelector(), rt::intern(row.data));
    }
  }
  // The scan-focus maps place their points through the scan-focus lateral converter.
  for (const char* path : {"APP/D_SCAN_FOCUS_DIAG/D_PV_ATTR/D_PEAK_LOC_X", "APP/D_SCAN_FOCUS_INTENS/D_PV_ATTR/D_PEAK_LOC_X"}) {
    auto* at = dynamic_cast<NumDC*>(app->lookupCell(path));
    ASSERT_NE(at, nullptr) << path;
    EXPECT_EQ(at->internalUnits(), 101) << path;
    EXPECT_EQ(at->unitsConverter(), app->units().scanFocusLateralUnitsConverter()) << path;
  }
  EXPECT_EQ(cells[0], app->intensDataCellIfAny());
  EXPECT_EQ(app->analysisMode(), 3);
  // The application answers for its recession map through a message, and the answer has to be the
  // very cell in the tree, not an equal one.
  EXPECT_EQ(app->perform(rt::sel<"poleTipRecMat1DC">).obj(), cells[4]);
  DataCell* tilt = app->refTiltDC();
  ASSERT_NE(tilt, nullptr);
  EXPECT_STREQ(tilt->labelSTR(), "Tilt (Ref)");
  EXPECT_EQ(tilt->parent(), cells[4]);
  // Every ident path from the application names one cell.
  EXPECT_EQ(app->lookupCell("APP/D_POLE_TIP_REC_MAT_1/D_POLE_TIP_REC_MAT_2/D_POLE_TIP_REC_MAT_3/D_PH_SLC"), cells[9]);
  // Five rows share the ident "D_PH_SLC", so the full path decides: down from cell 4 to the etch
  // map at 10 and to its profile at 11.
  EXPECT_EQ(app->lookupCell("APP/D_POLE_TIP_REC_MAT_1/D_ETCH_AREA_REC_MAT/D_PH_SLC"), cells[11]);
  // The same ident one level higher, directly below "D_IY_MAT", is cell 1. The step through
  // "D_IY_TST_MAT" is what leads to 3.
  EXPECT_EQ(app->lookupCell("APP/D_IY_MAT/D_IY_TST_MAT/D_IY_SLC"), cells[3]);

  // The menus have an order of their own, not that of the tree: the test map, cell 6, comes before
  // the combined map, cell 4, from which it descends.
  EXPECT_EQ(menu_lines(app, cells),
            (std::vector<std::string>{"Intensity All Map=0 Profile=1", "Intensity Test Map=2 Profile=3",
                                      "PTR Test Map=6 Profile=7", "Etch Area Map=10 Profile=11",
                                      "Pole Tips Map=8 Profile=9", "PTR Test+Reference Map=4 Profile=5",
                                      "BLR Test+Reference Map=12 Profile=13",
                                      "Scan Focus Diagnostics Intensity Map=14 Height Map=15"}));

  app->createMaskEditor();
  rt::Object* editor = app->windows().maskEditor;
  ASSERT_NE(editor, nullptr);
  for (size_t i = 0; i < cells.size(); ++i) {
    // The list of dependents may be null, so it is tested before it is searched; a null list
    // counts as not hearing.
    const bool hears = editor->dependents() && editor->dependents()->contains(cells[i]);
    // Every cell is checked and not just the three, so one that listens without need fails too.
    // The three are the test intensity map at 2, the combined recession map at 4 and the
    // base-layer map at 12.
    EXPECT_EQ(hears, i == 2 || i == 4 || i == 12) << tree[i].label;
  }
  app->freeMaskEditor();

  // Cleared after the mask editor is gone, so a mark left by the editor cannot be mistaken for the
  // effect of the offset change below.
  cells[4]->dataStale(0);
  auto* offset = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_POLE_REGION_OFFSET"));
  ASSERT_NE(offset, nullptr);
  offset->number(1e-8);
  EXPECT_EQ(cells[4]->dataStale(), 1);
  app->free();
  resetStartupOptions();
}

}  // namespace

namespace {

// The ABS geometry application: its own tree (the slider analysis over the connected map, the
// slider map of the rails below it), its data-set menu, and the answers the slider cells ask for.
TEST(VexorApps, AbsGeometryTreeMenuAndAnswers) {
  for (bool diag : {false, true}) {
    SCOPED_TRACE(diag ? "diagnostics" : "plain");
    resetStartupOptions();
    // Set between the reset and the making of the application: earlier the reset would wipe it,
    // later the application would have been made without it.
    startupSettings.diagnosticsEnabled = diag ? 1 : 0;
    const rt::Class* k = rt::class_named("MagHdApp");
    ASSERT_NE(k, nullptr);
    App* app = k->perform(rt::sel<"new">).as<App>();
    ASSERT_NE(app, nullptr);
    EXPECT_STREQ(app->labelSTR(), "ABS Geometry Application");
    // class, label (nullptr: the class's own), ident, parent's row (-1 the application), data selector
    const struct {
      const char* cls;
      const char* label;
      const char* ident;
      int parent;
      // Null again means not checked. The three rail maps share one class and differ by the
      // selector in this column: "L_datamatPtr", "R_datamatPtr" and "C2_datamatPtr".
      const char* data;
    } tree[] = {{"IyMatDC", "Intensity Map", "D_IY_MAT", -1, "acmatPtr"},
                {"IySlcDC", "Intensity Profile", "D_IY_SLC", 0, nullptr},
                {"SynthFrMatDC", nullptr, "D_SYNTH_FR_MAT", -1, "datamatPtr"},
                {"MHSliderAllDC", "Slider Map (All)", "D_MH_SLIDER_ALL_MAT", -1, "cnmatPtr"},
                {"PhSlcDC", "Slider Profile (All)", "D_PH_SLC", 3, nullptr},
                {"MHSliderDC", "Slider Map (ABS)", "D_MH_SLIDER_MAT", 3, "datamatPtr"},
                {"PhSlcDC", "Slider Profile (ABS)", "D_PH_SLC", 5, nullptr},
                {"MHRailDC", "Left ABS Map", "D_TL_RAIL_MAT", 5, "L_datamatPtr"},
                {"PhSlcDC", "Left ABS Profile", "D_PH_SLC", 7, nullptr},
                {"MHRailDC", "Right ABS Map", "D_BR_RAIL_MAT", 5, "R_datamatPtr"},
                {"PhSlcDC", "Right ABS Profile", "D_PH_SLC", 9, nullptr},
                {"MHRailDC", "Center ABS Map", "D_C_RAIL_MAT", 5, "C2_datamatPtr"},
                {"PhSlcDC", "Center ABS Profile", "D_PH_SLC", 11, nullptr},
                {"MHPadDC", "Pad Map", "D_PAD_MAT", 3, "padDataPtr"},
                {"PhSlcDC", "Pad Profile", "D_PH_SLC", 13, nullptr},
                {"CMHRecDC", "Composite Recession", "D_CMH_REC", 3, "datamatPtr"},
                {"SkiJmpDC", "Ski Jump", "D_SKI_JMP", 3, "datamatPtr"},
                {"TpcDC", "TPC", "D_TPC", 3, "datamatPtr"},
                {"ScanFocusIyMatDC", "Scan Focus Intensity Map", "D_SCAN_FOCUS_INTENS", -1, nullptr},
                {"ScanFocusPhMatDC", "Scan Focus Height Map", "D_SCAN_FOCUS_DIAG", -1, nullptr},
                {"RampSlopeMatDC", nullptr, "D_RAMP_SLOPE_MAT", -1, "rampSlopeMatPtr"}};
    std::vector<DataCell*> cells;
    rt::OrdCltn* sets = app->datasets();
    // The application itself leads the list and the model's processing cell ends it.
    ASSERT_EQ(sets->size(), std::size(tree) + 2);
    EXPECT_EQ(sets->at(0), static_cast<rt::Object*>(app));
    for (size_t i = 0; i < std::size(tree); ++i) {
      const auto& row = tree[i];
      // Shifted by one because the application itself is at 0. Row 0 is data set 1, and the last
      // of the 21 rows is data set 21, which leaves 22 for the processing cell.
      auto* c = static_cast<DataCell*>(sets->at(int(i + 1)));
      ASSERT_TRUE(c->isMemberOf(rt::class_named(row.cls))) << i << " " << row.cls;
      if (row.label) {
        EXPECT_STREQ(c->labelSTR(), row.label);
      }
      EXPECT_STREQ(c->identSTR(), row.ident);
      EXPECT_EQ(c->parent(), row.parent < 0 ? static_cast<DataCell*>(app) : cells[size_t(row.parent)]) << row.cls;
      if (row.data) {
        EXPECT_EQ(c->dataSelector(), rt::intern(row.data)) << row.cls;
      }
      cells.push_back(c);
    }
    // The maps that hang directly below the application. Other children are skipped, and the
    // slider map of the rails at 5 must be missing here because its parent is cell 3.
    std::vector<DataCell*> own;
    for (uint32_t i = 0; i < app->children()->size(); ++i)
      if (auto* c = static_cast<DataCell*>(app->children()->at(int(i))); c->isKindOf(rt::class_named("MatDC")))
        own.push_back(c);
    EXPECT_EQ(own, (std::vector<DataCell*>{cells[0], cells[2], cells[3], cells[18], cells[19], cells[20]}))
        << "no inherited phase map, film map or BRDF cell";
    EXPECT_EQ(cells[0], app->intensDataCellIfAny());
    EXPECT_EQ(cells[20]->menuKey() != 0, diag);
    // The scan-focus height map: its heights in angstroms (11) through the linear converter, its
    // places in pixels (101) through the scan-focus lateral converter.
    auto* pv = dynamic_cast<NumDC*>(app->lookupCell("APP/D_SCAN_FOCUS_DIAG/D_PV_ATTR/D_PV"));
    auto* at = dynamic_cast<NumDC*>(app->lookupCell("APP/D_SCAN_FOCUS_DIAG/D_PV_ATTR/D_PEAK_LOC_X"));
    ASSERT_TRUE(pv && at);
    EXPECT_EQ(pv->internalUnits(), 11);
    EXPECT_EQ(pv->unitsConverter(), app->units().linearUnitsConverter());
    EXPECT_EQ(at->internalUnits(), 101);
    EXPECT_EQ(at->unitsConverter(), app->units().scanFocusLateralUnitsConverter());
    // The rails read their windows and the centre rail and pads their own validity.
    EXPECT_EQ(cells[11]->dataValidSelector(), rt::sel<"C2_dataValid">);
    EXPECT_EQ(cells[7]->dataValidSelector(), rt::sel<"dataValid">);
    EXPECT_EQ(cells[13]->dataValidSelector(), rt::sel<"padValid">);
    // Keeps the children of the whole slider map that are in the table and drops the rest, such as
    // parameters and attributes. The rails do not appear, as they sit one level deeper, below cell
    // 5.
    std::vector<DataCell*> underAll;
    for (uint32_t i = 0; i < cells[3]->children()->size(); ++i)
      if (auto* c = static_cast<DataCell*>(cells[3]->children()->at(int(i)));
          std::find(cells.begin(), cells.end(), c) != cells.end())
        underAll.push_back(c);
    EXPECT_EQ(underAll, (std::vector<DataCell*>{cells[4], cells[5], cells[13], cells[15], cells[16], cells[17]}));
    EXPECT_EQ(app->perform(rt::sel<"MHSliderAllDC">).obj(), cells[3]);
    EXPECT_EQ(app->perform(rt::sel<"MHSliderDC">).obj(), cells[5]);
    EXPECT_EQ(app->lookupCell("APP/D_MH_SLIDER_ALL_MAT/D_MH_SLIDER_MAT"), cells[5]);
    rt::Object* tilt = app->perform(rt::sel<"refTiltDC">).obj();
    EXPECT_NE(tilt, nullptr);
    // The application and its whole slider map have to name the same tilt cell. The null check
    // before it matters, since two null answers would also be equal.
    EXPECT_EQ(tilt, cells[3]->perform(rt::sel<"refTiltDC">).obj());
    EXPECT_EQ(app->analysisMode(), 1);
    auto* two = dynamic_cast<App2*>(app);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->tstRefMasksDisallowed(), 1);
    EXPECT_EQ(two->lateralCalRequired(), 1);

    auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                      .as<rt::OrdCltn>();
    ASSERT_NE(menus, nullptr);
    std::vector<std::string> got;
    for (uint32_t i = 0; i < menus->size(); ++i) {
      auto* menu = static_cast<Menu*>(menus->at(int(i)));
      std::string line = menu->str();
      // An entry with a cell of its own is written with its position at once, as in "TPC=17". For
      // a group this is skipped and the items supply the numbers.
      if (auto* entry = dynamic_cast<Menu1*>(menu); entry && entry->dataObject()) {
        const auto at = std::find(cells.begin(), cells.end(), entry->dataObject());
        line += "=" + std::to_string(at - cells.begin());
      }
      rt::OrdCltn* items = menu->children();
      for (uint32_t j = 0; items && j < items->size(); ++j) {
        auto* item = static_cast<Menu1*>(items->at(int(j)));
        const auto at = std::find(cells.begin(), cells.end(), item->dataObject());
        line += std::string(" ") + item->str() + "=" + std::to_string(at - cells.begin());
      }
      got.push_back(line);
    }
    menus->freeContents();
    menus->free();
    std::vector<std::string> want{"Intensity Map=0 Profile=1 Synthetic Fringes=2", "Slider (All) Map=3 Profile=4",
                                  "Slider (ABS) Map=5 Profile=6",
                                  "Left ABS Map=7 Profile=8",
                                  "Right ABS Map=9 Profile=10",
                                  "Center ABS Map=11 Profile=12",
                                  "Pad Data Map=13 Profile=14",
                                  "Composite Recession=15",
                                  "Ski Jump=16",
                                  "TPC=17"};
    // Goes in before the scan-focus line, since the ramp-slope menu is expected between "TPC" and
    // the scan-focus menu. The comparison is by order, so the two pushes must not be swapped.
    if (diag) want.push_back("Ramp Slope Map=20");
    want.push_back("Scan Focus Diagnostics Intensity Map=18 Height Map=19");
    EXPECT_EQ(got, want);
    app->free();
  }
  resetStartupOptions();
}

}  // namespace

namespace {

// The MR pole-tip application: its own twelve cells in their order and places, its data-set menu
// without test-intensity or etch menus, and the answers the centring and the cells ask for.
TEST(VexorApps, MRPoleTipTreeMenuAndAnswers) {
  App* app = made("MRPoleTipRecApp");
  ASSERT_NE(app, nullptr);
  EXPECT_STREQ(app->labelSTR(), "MR Pole Tip Recession Application");
  // class, label, ident, parent's row (-1 the application), data selector
  const struct {
    const char* cls;
    const char* label;
    const char* ident;
    int parent;
    const char* data;
  } tree[] = {{"IyMatDC", "Intensity Map (All)", "D_IY_MAT", -1, "acmatPtr"},
              {"IySlcDC", "Intensity Profile (All)", "D_IY_SLC", 0, nullptr},
              {"MRPoleTipRecMat1DC", "PTR Map (T+R)", "D_POLE_TIP_REC_MAT_1", -1, "cnmatPtr"},
              {"PhSlcDC", "PTR Profile (T+R)", "D_PH_SLC", 2, "TR_datamatPtr"},
              {"MRPoleTipRecMat2DC", "PTR Map (Test)", "D_POLE_TIP_REC_MAT_2", 2, "T_datamatPtr"},
              {"PhSlcDC", "PTR Profile (Test)", "D_PH_SLC", 4, nullptr},
              {"MRPoleTipRecMat3DC", "Pole Tips Map", "D_POLE_TIP_REC_MAT_3", 4, nullptr},
              {"PhSlcDC", "Pole Tips Profile", "D_PH_SLC", 6, nullptr},
              {"MRBaseLyrRecMatDC", "BLR Map (T+R)", "D_BASE_LAYER_REC_MAT", 2, "cnmatPtr"},
              {"PhSlcDC", "BLR Profile (T+R)", "D_PH_SLC", 8, "TR_datamatPtr"},
              {"ScanFocusIyMatDC", "Scan Focus Intensity Map", "D_SCAN_FOCUS_INTENS", -1, nullptr},
              {"ScanFocusPhMatDC", "Scan Focus Height Map", "D_SCAN_FOCUS_DIAG", -1, nullptr}};
  std::vector<DataCell*> cells;
  rt::OrdCltn* sets = app->datasets();
  // Twelve rows plus the application in front and one cell at the end make 14. Checked first,
  // because the loop reads the data sets at i + 1 without a test of its own.
  ASSERT_EQ(sets->size(), std::size(tree) + 2);
  for (size_t i = 0; i < std::size(tree); ++i) {
    const auto& row = tree[i];
    auto* c = static_cast<DataCell*>(sets->at(int(i + 1)));
    ASSERT_TRUE(c->isMemberOf(rt::class_named(row.cls))) << i << " " << row.cls;
    EXPECT_STREQ(c->labelSTR(), row.label);
    EXPECT_STREQ(c->identSTR(), row.ident);
    EXPECT_EQ(c->parent(), row.parent < 0 ? static_cast<DataCell*>(app) : cells[size_t(row.parent)]) << row.cls;
    if (row.data) {
      EXPECT_EQ(c->dataSelector(), rt::intern(row.data)) << row.cls;
    }
    cells.push_back(c);
  }
  // Maps directly below the application: intensity, the combined recession map and the two
  // scan-focus maps. The test and base-layer maps are missing because they hang below cell 2.
  std::vector<DataCell*> own;
  for (uint32_t i = 0; i < app->children()->size(); ++i)
    if (auto* c = static_cast<DataCell*>(app->children()->at(int(i))); c->isKindOf(rt::class_named("MatDC")))
      own.push_back(c);
  EXPECT_EQ(own, (std::vector<DataCell*>{cells[0], cells[2], cells[10], cells[11]}));
  // Its scan-focus maps place their points through the application's own lateral converter, not
  // the scan-focus one; heights in angstroms through the linear converter.
  for (const char* path : {"APP/D_SCAN_FOCUS_DIAG/D_PV_ATTR/D_PEAK_LOC_X", "APP/D_SCAN_FOCUS_INTENS/D_PV_ATTR/D_PEAK_LOC_X"}) {
    auto* at = dynamic_cast<NumDC*>(app->lookupCell(path));
    ASSERT_NE(at, nullptr) << path;
    EXPECT_EQ(at->internalUnits(), 101) << path;
    EXPECT_EQ(at->unitsConverter(), app->units().lateralUnitsConverter()) << path;
  }
  auto* pv = dynamic_cast<NumDC*>(app->lookupCell("APP/D_SCAN_FOCUS_DIAG/D_PV_ATTR/D_PV"));
  ASSERT_NE(pv, nullptr);
  EXPECT_EQ(pv->internalUnits(), 11);
  EXPECT_EQ(pv->unitsConverter(), app->units().linearUnitsConverter());
  EXPECT_EQ(cells[0], app->intensDataCellIfAny());
  EXPECT_EQ(app->analysisMode(), 4);
  EXPECT_EQ(app->perform(rt::sel<"poleTipRecMat1DC">).obj(), cells[2]);
  // The application's own method and the map's answer to the message have to lead to the same
  // cell. That it is not null is asserted next, as its label is read afterwards.
  EXPECT_EQ(app->refTiltDC(), cells[2]->perform(rt::sel<"refTiltDC">).obj());
  ASSERT_NE(app->refTiltDC(), nullptr);
  EXPECT_STREQ(app->refTiltDC()->labelSTR(), "Tilt (Ref)");
  // The centring reads the map's region and tip width.
  auto* two = dynamic_cast<App2*>(app);
  ASSERT_NE(two, nullptr);
  using M = MRPoleTipRecMat1DC;
  // The unchecked cast is sound because the loop above has asserted that cell 2 is of exactly this
  // class.
  auto* ptr = static_cast<M*>(cells[2]);
  const struct {
    M::Param p;
    // A pointer to the App2 method that should read the parameter beside it, so one loop serves
    // all three pairs.
    double (App2::*op)();
    // Three different values, so a method that read a neighbour's parameter, such as the Y size
    // for the X size, would not pass.
    double v;
  } centring[] = {{M::kRegionX, &App2::autoCenterRegionSizeX, 3e-6},
                  {M::kRegionY, &App2::autoCenterRegionSizeY, 4e-6},
                  {M::kP1Width, &App2::autoCenterNomP1Width, 5e-7}};
  for (const auto& c : centring) {
    // The value is written to the map's parameter cell and read back through the application,
    // which shows that the application looks at the map and has no copy of its own from an earlier
    // time.
    static_cast<NumPC*>(ptr->params[c.p])->number(c.v);
    EXPECT_DOUBLE_EQ((two->*c.op)(), c.v);
  }
  EXPECT_EQ(menu_lines(app, cells), (std::vector<std::string>{"Intensity All Map=0 Profile=1", "PTR Test Map=4 Profile=5",
                                           "Pole Tips Map=6 Profile=7", "PTR Test+Reference Map=2 Profile=3",
                                           "BLR Test+Reference Map=8 Profile=9",
                                           "Scan Focus Diagnostics Intensity Map=10 Height Map=11"}));
  app->free();
  resetStartupOptions();
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty string and no exception. In the tree test this
// appears as a plain mismatch with the file's name.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ident_path(rt::Object* o) {
  // Covers null as well as objects that are no data cells, so a menu entry without a cell can
  // still be written.
  if (!o || !o->isKindOf(DataCell::staticClass())) return "-";
  auto* c = static_cast<DataCell*>(o);
  // Calls itself for the parent first, so the path is built from the root down: the intensity
  // profile gives "APP/D_IY_MAT/D_IY_SLC". The recursion ends at the cell without a parent, which
  // gets no slash in front.
  const std::string up = c->parent() ? ident_path(c->parent()) + "/" : "";
  return up + c->identSTR();
}

// The data-set menu below the tree: one line an item, "menu", the menu's label, the item's label
// and the ident path of its cell.
std::string menu_dump(App* app) {
  std::string out;
  // Asks first whether the application answers the operation. One that does not, or that returns
  // no collection, adds no menu lines to the dump.
  auto* menus = app->respondsTo(rt::sel<"dataSetMenuCltnWithSelector:receiver:">)
                    ? app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                          .as<rt::OrdCltn>()
                    : nullptr;
  for (uint32_t i = 0; menus && i < menus->size(); ++i) {
    auto* menu = static_cast<Menu1*>(menus->at(int(i)));
    rt::OrdCltn* items = menu->children();
    // A menu without items is written as one line with "-" in the item's place and its own cell's
    // path; the loop after it then has nothing to do. For the texture application's "Summits" the
    // path is "APP/D_ADV_TEXT_MAT/D_SUMMITS".
    if (!items || items->size() == 0) out += std::string("menu\t") + menu->str() + "\t-\t" + ident_path(menu->dataObject()) + "\n";
    for (uint32_t j = 0; items && j < items->size(); ++j) {
      auto* item = static_cast<Menu1*>(items->at(int(j)));
      out += std::string("menu\t") + menu->str() + "\t" + item->str() + "\t" + ident_path(item->dataObject()) + "\n";
    }
  }
  if (menus) {
    menus->freeContents();
    menus->free();
  }
  return out;
}

// The whole trees of the microscope applications (ident path, class, label, key, flags, default
// of every cell: its buttons, parameters, attributes and data cells) and their data-set menus,
// with the diagnostics option off and on at their making. A class's feature record is filled once
// a process, by its first application (made with the option off in every test here): the data
// manipulation that the option gives at that moment is the death test's above.
// TS_WRITE_VEXOR_TREES=1 rewrites them.
TEST(MicroscopeTrees, AreTheGoldenDumps) {
  // Nine classes with the option off and on give eighteen dumps, each compared with a file of its
  // own.
  for (const char* cls : {"VexorApp", "StepHtApp", "PoleTipRecApp", "MRPoleTipRecApp", "TrimPtrApp", "WallAngApp",
                          "AdvTextApp", "MagHdApp", "MagHdApp2"})
    for (int diagnostics : {0, 1}) {
      SCOPED_TRACE(testing::Message() << cls << " " << diagnostics);
      resetStartupOptions();
      // Set after the reset and before the application is made, here too without made(), which
      // would reset it.
      startupSettings.diagnosticsEnabled = diagnostics;
      App* app = rt::class_named(cls)->perform(rt::sel<"new">).as<App>();
      ASSERT_NE(app, nullptr);
      const std::string got = cell_tree_dump(app) + menu_dump(app);
      const std::string file =
          std::string(TS_TEST_DATA) + "/app/vexor_trees/" + cls + (diagnostics ? "_diag.txt" : ".txt");
      // Presence of the variable is what counts, so even an empty value or 0 rewrites the files.
      // The file is closed at the end of the statement, so the comparison below reads the new text
      // and passes: a run that writes checks nothing.
      if (std::getenv("TS_WRITE_VEXOR_TREES")) std::ofstream(file) << got;
      EXPECT_EQ(got, read_text(file)) << file;
      app->free();
    }
  resetStartupOptions();
}

}  // namespace

namespace {

// The intensity the pole-tip cells ask for: the pole-tip application makes its intensity map again
// from the frames it holds at every call, the MR pole-tip application only when they changed.
TEST(VexorApps, PoleTipIntensityIsMadeAfreshAtEveryCall) {
  for (const auto& [cls, fresh] : {std::pair{"PoleTipRecApp", true}, std::pair{"MRPoleTipRecApp", false}}) {
    SCOPED_TRACE(cls);
    App* app = made(cls);
    ASSERT_NE(app, nullptr);
    auto* two = dynamic_cast<App2*>(app);
    ASSERT_NE(two, nullptr);
    // The camera is as large as the window below, 8 by 6, so the window covers the whole of it.
    two->camera() = cameraParams{5e-6f, 5e-6f, 8, 6};
    acmat* frames = app->acmatPtr();
    const windowInfo w{0, 0, 8, 6};
    // Gives the frame store its room before anything is written to it. An answer other than 0 ends
    // the test, since fill() writes to the matrix without a check.
    ASSERT_EQ(dm_resize_ac(frames, &w, 1, 0), 0);
    auto fill = [&](uint16_t v) {
      // Writes the first 8 * 6 = 48 values, all alike, so looking at one point of the map is
      // enough later on.
      for (int i = 0; i < w.width * w.height; ++i) frames->matrix[i] = v;
    };
    fill(100);
    // The frames were put in by hand, so they also have to be marked valid by hand before an
    // intensity is asked for.
    app->acDataValid(1);
    ASSERT_NE(app->intensDataCellIfAny(), nullptr);
    userAbortFlag = 0;
    auto value = [&]() -> double {
      // Asks through the message and not through intensDataCellIfAny(), because it is the message
      // that may make the map again. It is sent anew on each call of the lambda, which is what the
      // test compares.
      rt::Object* c = app->perform(rt::sel<"intensDataCell">).obj();
      if (!c) return -1;
      const auto* m = static_cast<const datamat*>(c->perform(rt::sel<"datamatPtr">).ptr());
      // The first point stands for the whole map. A missing cell, map or matrix gives -1.
      return m && m->matrix ? double(m->matrix[0]) : -1;
    };
    const double first = value();
    // Rules out the -1 of a missing map. Without this, two failures in a row would be equal and
    // pass as "kept" for the MR application.
    ASSERT_GT(first, 0) << "the intensity of the frames";
    fill(200);  // the frames change with no word to the map
    const double second = value();
    if (fresh) {
      // The frames went from 100 to 200, so a map made again has to show twice the first value.
      // The tolerance of 1 leaves room for rounding, while a kept value would miss by the whole of
      // first.
      EXPECT_NEAR(second, 2 * first, 1) << "made again";
    } else {
      // Exact equality, because a kept map is the same stored number read twice.
      EXPECT_EQ(second, first) << "kept";
    }
    app->free();
  }
  resetStartupOptions();
}

}  // namespace
