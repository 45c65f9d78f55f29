// The process window of a real application on a headless screen: the process cell's five cells and
// what they do, the window made by the application window with its five items at their places, the
// results kept registered while "Auto Store:" is On, the identity text and "Copy Output Box" with
// scripted clicks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/application_file.h"
#include "app_build.h"
#include "app_windows.h"
#include "process_scene.h"
#include "model/startup/abort_check.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/process_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"
#include "support/recording_app_host.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_window.h"
#include "views/number/num_vw.h"
#include "views/number/num_vw_cfg.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/process_vw.h"
#include "views/menu_entries.h"
#include "views/stats/stats_vw_cfg.h"

namespace {

// A result that counts its computations.
class CountingResult : public NumDC {
  TS_OBJECT(CountingResult)
 public:
  // Counts every computation and then lets NumDC do the work, so a test can tell from the counter
  // whether closing a window computed the result.
  DataCell* process() override {
    ++computed;
    return NumDC::process();
  }
  int computed = 0;
};

// Shared by the whole program because the error hook is a plain function with no place for a
// test's own data; a test clears it before it installs the hook.
std::vector<std::string> reported;
// Formats the report as the hook's caller meant it and keeps the text in order of arrival. A text
// longer than 511 characters is cut at the buffer's end.
void keep_report(rt::Object*, const char* fmt, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, args);
  reported.emplace_back(text);
}

// A cell without a dependents collection gives a null pointer, which counts here as "not
// registered".
bool depends_on(rt::Object* cell, rt::Object* dependent) {
  rt::OrdCltn* d = cell->dependents();
  return d && d->contains(dependent);
}

}  // namespace

TS_CLASS(CountingResult, NumDC, TS_NUMDC_DESC, rt::Archivable::no, TS_FIELDS());

// Gives each test its own application, window configuration and list of results. The process cell
// is borrowed from the application and is not freed here; the results are the fixture's to free.
class ProcessWindow : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    ASSERT_TRUE(make_process_scene(&app, &appCfg));
    // The abort flag is a global that outlives a test, so it is lowered on the way in as well as
    // in TearDown; a test that stopped halfway can't pass its abort on.
    userAbortFlag = 0;
    process = static_cast<ProcessDC*>(app->processDC());
  }
  void TearDown() override {
    // The order matters: the windows go first, while the cells they show still exist, then the
    // results, and the application they were made with last.
    free_app_windows(window, appCfg);
    // Whatever collection of the application a test put a result into must have let go of it by
    // now, which is why the tests remove their results at their end.
    for (DataCell* r : results) r->free();
    if (app) app->free();
    gp_backgroundModeFlag = 0;
    userAbortFlag = 0;
    ModalScriptFixture::TearDown();
  }
  ProcessVwCfg* newWindow() { return new_app_window<ProcessVwCfg>(appCfg, &AppVwCfg::newProcessViewConfig); }
  // Keeps the opened window in the fixture, so TearDown closes it even when an assertion ends the
  // test early.
  ProcessVw* open(ProcessVwCfg* cfg) { return window = open_app_window<ProcessVw>(cfg, root); }
  // Makes a result belonging to the application and notes it for TearDown. All of them get the
  // same ident, so the tests tell them apart by pointer and label.
  CountingResult* result(const char* label) {
    auto* r = static_cast<CountingResult*>(NumDC::masterModelNew(CountingResult::staticClass(), app));
    r->labelSTR(label)->identSTR("D_COUNT");
    results.push_back(r);
    return r;
  }
  // An item of the cell, configured for the window.
  static Config* item(rt::Object* cell, Config* window, uint32_t origin) {
    // The cell itself names the configuration class that suits it, so the same helper serves
    // results, statistics and controls. The master configuration is taken from the window the item
    // goes into.
    Config* c = Config::createInterfaceFor(cell->perform(rt::sel<"configClass">).cls(), cell, window->masterConfig());
    c->origin(origin);
    window->addFrontConfig(c);
    return c;
  }

  App* app = nullptr;
  ProcessDC* process = nullptr;
  AppVwCfg* appCfg = nullptr;
  ProcessVw* window = nullptr;
  std::vector<DataCell*> results;
};

TEST_F(ProcessWindow, TheProcessCellsButtonsAndControls) {
  struct Cell {
    const char* ident;
    const char* label;
  } cells[] = {{"B_PROC_ACCUM", " Store "}, {"B_PROC_UNDO", " Undo  "}, {"B_PROC_CLEAR", " Clear "},
               {"P_AUTO_SAVE_PROC_DATA", "Auto Store:"}, {"P_RSLTS_MEM_WNDW_SIZ", "Window Size:"}};
  for (const Cell& c : cells) {
    auto* p = static_cast<ParamCell*>(app->lookupCell((std::string("APP/D_PROCESS/") + c.ident).c_str()));
    ASSERT_NE(p, nullptr) << c.ident;
    EXPECT_STREQ(p->labelSTR(), c.label);
  }
  auto* store = static_cast<SelPC*>(app->lookupCell("APP/D_PROCESS/P_AUTO_SAVE_PROC_DATA"));
  auto* size = static_cast<NumPC*>(app->lookupCell("APP/D_PROCESS/P_RSLTS_MEM_WNDW_SIZ"));
  EXPECT_EQ(process->autoStore(), 0);
  EXPECT_EQ(size->number(), 0);
  // Each choice is made by its text and read back as its key. "Off" comes last, so the button
  // presses further down run with automatic storing switched off.
  for (auto [text, key] : {std::pair{"On", 1}, {"On Load", 2}, {"Off", 0}}) {
    store->selectionSTR(text);
    EXPECT_EQ(process->autoStore(), key) << text;
  }

  // The buttons store, take back and clear every result's memory; the window size caps it.
  CountingResult* r = result("Counted");
  // The buttons are expected to work on the results in this collection, so the result has to be in
  // it before the first press.
  rt::OrdCltn* list = app->resultsCltn();
  list->add(r);
  auto press = [](const char* path, App* a) { static_cast<ActPC*>(a->lookupCell(path))->press(); };
  r->number(1);
  press("APP/D_PROCESS/B_PROC_ACCUM", app);
  r->number(2);
  press("APP/D_PROCESS/B_PROC_ACCUM", app);
  EXPECT_EQ(r->nSaved(), 2);
  press("APP/D_PROCESS/B_PROC_UNDO", app);
  EXPECT_EQ(r->nSaved(), 1);
  // Sets the window size to 2 through its text; a null answer means the text was accepted.
  EXPECT_EQ(size->valueDescr("2"), nullptr);
  // After the undo the memory holds 1. Storing 3 gives 1, 3; storing 4 pushes out the 1 and leaves
  // 3, 4; storing 5 leaves 4, 5.
  for (double v : {3.0, 4.0, 5.0}) {
    r->number(v);
    press("APP/D_PROCESS/B_PROC_ACCUM", app);
  }
  EXPECT_EQ(r->nSaved(), 2) << "the newest two of four stores";
  const auto* memory = static_cast<const dbl_ary*>(r->memArray());
  // The memory runs from the oldest kept value to the newest, so the 4 stands before the 5.
  EXPECT_EQ(memory->items[0], 4.0);
  EXPECT_EQ(memory->items[1], 5.0);
  press("APP/D_PROCESS/B_PROC_CLEAR", app);
  EXPECT_EQ(r->nSaved(), 0);
  // The fixture frees the result before the application, so the application's collection must not
  // hold it any longer.
  list->remove(r);
}

// Each of the window's buttons says on the message line what it did and how many Measures the
// store holds then, whatever number of results keeps them.
TEST_F(ProcessWindow, EachButtonSaysOnTheMessageLineWhatTheStoreHolds) {
  RecordingAppHost host;
  rt::OrdCltn* list = app->resultsCltn();
  CountingResult* a = result("A");
  CountingResult* b = result("B");
  // Two results take part so that Measures and stored values differ: the first press stores two
  // values, yet the line must speak of 1 Measure.
  list->add(a);
  list->add(b);
  a->number(1);
  b->number(2);
  const struct {
    const char* button;
    const char* said;
  } rows[] = {
      {"B_PROC_ACCUM", " Results stored: 1 Measure in the store. "},
      {"B_PROC_ACCUM", " Results stored: 2 Measures in the store. "},
      {"B_PROC_UNDO", " Last store taken back: 1 Measure in the store. "},
      {"B_PROC_CLEAR", " Stored results cleared: 0 Measures in the store. "},
      {"B_PROC_UNDO", " Nothing to take back: 0 Measures in the store. "},
  };
  // The rows build on each other and can't be reordered: the store goes from 0 to 1, 2, back to 1,
  // is cleared to 0, and the last undo finds it empty.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button);
    // Emptied before each press, so a button that says nothing can't pass on the text of the row
    // before.
    host.line.clear();
    static_cast<ActPC*>(app->lookupCell((std::string("APP/D_PROCESS/") + row.button).c_str()))->press();
    EXPECT_EQ(host.line, row.said);
  }
  list->remove(a);
  list->remove(b);
}

TEST_F(ProcessWindow, ANewWindowHasItsFiveItemsAtTheirPlaces) {
  ProcessVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  EXPECT_STREQ(cfg->titleSTR(), "Process");
  EXPECT_EQ(cfg->client(), process);
  struct Item {
    const char* path;
    int x, y;
  } items[] = {{"APP/D_PROCESS/B_PROC_ACCUM", 10, 32},          {"APP/D_PROCESS/B_PROC_UNDO", 10, 62},
               {"APP/D_PROCESS/B_PROC_CLEAR", 10, 92},          {"APP/D_PROCESS/P_AUTO_SAVE_PROC_DATA", 120, 32},
               {"APP/D_PROCESS/P_RSLTS_MEM_WNDW_SIZ", 120, 62}};
  rt::OrdCltn* fronts = cfg->frontConfigs();
  // A configuration with no items may have no collection at all, so the pointer is checked before
  // the size.
  ASSERT_NE(fronts, nullptr);
  ASSERT_EQ(fronts->size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    auto* f = static_cast<Config*>(fronts->at(int(i)));
    EXPECT_EQ(f->client(), app->lookupCell(items[i].path)) << items[i].path;
    EXPECT_EQ(f->origin(), uint32_t(pt_make(items[i].x, items[i].y))) << items[i].path;
  }
  // Taken off and attached again (as moving it between windows does), it adds nothing.
  cfg->removeFromBackConfig();
  appCfg->addFrontConfig(cfg);
  EXPECT_EQ(cfg->frontConfigs()->size(), 5u);

  // On the screen: 556 x 425, the items where their configurations place them, in the
  // application layer.
  ProcessVw* w = open(cfg);
  EXPECT_EQ(w->extent(), uint32_t(pt_make(556, 425)));
  Layer* area = w->applicationLayer();
  ASSERT_EQ(area->frontLayerCount(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    Layer* l = area->frontLayerAtIndex(i);
    // The layers' origins are not relative to the application layer, so its own origin is
    // subtracted before comparing with the configured place.
    EXPECT_EQ(pt_x(l->origin()) - pt_x(area->origin()), items[i].x) << items[i].path;
    EXPECT_EQ(pt_y(l->origin()) - pt_y(area->origin()), items[i].y) << items[i].path;
  }
  // The identity: the window type between two blanks, no label line.
  const std::string identity = w->identityText();
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // text begins with the window type.
  EXPECT_EQ(identity.rfind(" Process Window ", 0), 0u) << identity;
  EXPECT_EQ(identity.find("\n Process "), std::string::npos) << identity;
}

TEST_F(ProcessWindow, AutoStoreKeepsTheResultsRegisteredWhileClosed) {
  ProcessVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  CountingResult* shown = result("Shown");
  CountingResult* inStats = result("In Stats");
  CountingResult* inIconized = result("In Iconized Stats");
  Config* box = item(shown, cfg, 0x00140080);
  // A statistics window of the process statistics, open, and another closed to its icon.
  auto* stats = ProcStatsDC::masterModelNew(ProcStatsDC::staticClass(), app);
  auto* stats2 = ProcStatsDC::masterModelNew(ProcStatsDC::staticClass(), app);
  results.push_back(stats);
  results.push_back(stats2);
  // This local name hides the fixture's open() for the rest of the test. No window is put on the
  // screen here; the test works on the configurations alone.
  Config* open = item(stats, cfg, 0x00C80080);
  Config* closed = item(stats2, cfg, 0x00C800C0);
  static_cast<StdVwCfg*>(closed)->iconized(1);
  // These two results sit one level deeper, inside the statistics items, so closing has to reach
  // through the nested configurations to register them.
  Config* statsBox = item(inStats, open, 0x00100010);
  Config* iconizedBox = item(inIconized, closed, 0x00100010);

  // Only key 1, "On", keeps results registered; "On Load", key 2, must behave like "Off" here.
  struct Case {
    int32_t key;
    bool registered;
  } cases[] = {{1, true}, {0, false}, {2, false}};
  for (const Case& c : cases) {
    process->autoStore(c.key);
    for (CountingResult* r : {shown, inStats, inIconized}) r->computed = 0;
    cfg->deactivateAll();
    EXPECT_EQ(userAbortFlag, 0) << "the flag is lowered again";
    EXPECT_EQ(depends_on(shown, box), c.registered) << c.key;
    EXPECT_EQ(depends_on(inStats, statsBox), c.registered) << c.key;
    EXPECT_FALSE(depends_on(inIconized, iconizedBox)) << "an iconized statistics window is left alone";
    EXPECT_EQ(shown->computed + inStats->computed, 0) << "closing computes nothing";
    if (c.registered) {
      // The registered dependent is what still asks for the data after the window was closed.
      EXPECT_TRUE(shown->dataNeeded());
    }
    // Engaged again (as the application's windows are), the registration follows the choice too.
    shown->removeDependent(box);
    // The registration left by closing was taken away just before, so what is found now can only
    // come from engaging.
    cfg->engageClientsAll();
    EXPECT_EQ(depends_on(shown, box), c.registered) << c.key;
    shown->removeDependent(box);
    // Together with the line above, this clears the registrations, so the next case does not find
    // those of the one before.
    inStats->removeDependent(statsBox);
  }
}

TEST_F(ProcessWindow, CopyOutputBoxCopiesResultBoxesUntilARightClick) {
  gp_backgroundModeFlag = 1;  // the copies are placed without a drag
  ProcessVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  ProcessVw* w = open(cfg);
  // Another window's items: a result's box, the same result as a memory list, a control's box.
  CountingResult* r = result("Copied");
  auto* other = static_cast<StdVwCfg*>(Config::createInterfaceFor(DataVwCfg::staticClass(), nullptr, appCfg));
  appCfg->addFrontConfig(other);
  auto* resultBox = static_cast<NumVwCfg*>(item(r, other, 0));
  auto* memoryBox = static_cast<NumVwCfg*>(item(r, other, 0));
  // The three boxes of the same result differ only in view mode: 2 is the memory list, 1 shows
  // several values, and the untouched one is the plain box that may be copied.
  memoryBox->viewMode(2);
  auto* multiBox = static_cast<NumVwCfg*>(item(r, other, 0));
  multiBox->viewMode(1);
  rt::Object* gain = app->lookupCell("APP/D_PROCESS/P_RSLTS_MEM_WNDW_SIZ");
  Config* controlBox = item(gain, other, 0);
  // The column's order gives the indexes used by the clicks: 0 the result, 1 the memory list, 2
  // the control, 3 the several values.
  const std::vector<Layer*> boxes = show_item_column({resultBox, memoryBox, controlBox, multiBox}, root, 620, 300);
  made.insert(made.end(), boxes.begin(), boxes.end());
  auto inside = [](Layer* l) { return pt_make(l->centerX(), l->centerY()); };
  click(inside(boxes[2]));  // a control: nothing
  click(inside(boxes[1]));  // a memory list: nothing
  click(inside(boxes[3]));  // several values: nothing
  click(inside(boxes[0]));  // the result: copied
  click(inside(boxes[0]));  // and again
  // Runs after the five scripted clicks, while the copying still waits for input. The right click
  // made here ends it; without it cloneNumVw would have no reason to return.
  then([&] {
    EXPECT_EQ(EventQ::origin(), inside(boxes[0])) << "the pointer goes back to the click";
    screen.mouseMove(700, 20);
    screen.click(present::kButtonRight);
  });
  const uint32_t before = cfg->frontConfigs()->size();
  w->cloneNumVw();
  // Five clicks but two copies: the three on unsuitable boxes add nothing, and the same box may be
  // copied twice.
  ASSERT_EQ(cfg->frontConfigs()->size(), before + 2);
  for (uint32_t i = before; i < before + 2; ++i) {
    auto* copy = static_cast<NumVwCfg*>(cfg->frontConfigs()->at(int(i)));
    EXPECT_NE(copy, resultBox);
    // A copy is a new configuration of the same result; the result itself is not duplicated.
    EXPECT_EQ(copy->client(), r);
    EXPECT_STREQ(copy->fontNameSTR(), "Courier New(-16)");
  }
  // The window's five fixed items and the two copies make 7.
  EXPECT_EQ(w->applicationLayer()->frontLayerCount(), 7u) << "the copies' views are in the window";
  for (Layer* l : boxes) l->erase();
}

TEST_F(ProcessWindow, TheWindowMenuOffersTheProcessCellsOwnCellsInItsOrder) {
  // A plot (menu key 2) and a result (key 3) of the process cell besides its buttons and controls.
  CountingResult* plot = result("A Plot");
  CountingResult* shown = result("A Result");
  plot->menuKey(2);
  shown->menuKey(3);
  process->addChild(plot);
  process->addChild(shown);
  // This attribute is not in the fixture's list of results, so the test has to take it off the
  // process cell and free it itself.
  auto* noted = rt::make<StrPC>();
  noted->labelSTR("An Attribute");
  process->addAttrib(noted);
  ProcessVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  ProcessVw* w = open(cfg);
  Menu1* menu = w->defaultMenu();
  const std::string texts = menu_entries(menu);
  menu->free();
  const std::string head =
      "Process Window ... [New Button ... [ Store ,  Undo  ,  Clear ], New Control ... [Auto Store:, Window Size:], "
      "Copy Output Box, New Plot ... [A Plot], New Result ... [A Result], New Attribute ... [An Attribute], "
      "New Annotation, New Bitmap, "
      "Copy to Clipboard, Window Control [";
  // Only the beginning is compared, up to the opening bracket of "Window Control"; the entries
  // after it are left open.
  EXPECT_EQ(texts.substr(0, head.size()), head) << texts;
  process->children()->remove(plot);
  process->children()->remove(shown);
  process->attributes()->remove(noted);
  noted->free();
}

TEST_F(ProcessWindow, AFixedCellTheClientLacksIsReportedByItsPath) {
  // A client that is not a process cell: none of the five paths resolves.
  CountingResult* notProcess = result("Not a process cell");
  reported.clear();
  // The hook is in place while the configuration is created and attached, and the earlier one is
  // put back before the checks, so later errors are reported as usual.
  rt::ErrorHook before = rt::set_error_hook(keep_report);
  auto* cfg = static_cast<ProcessVwCfg*>(
      Config::createInterfaceFor(ProcessVwCfg::staticClass(), notProcess, appCfg->masterConfig()));
  appCfg->addFrontConfig(cfg);
  rt::set_error_hook(before);
  // One report for each fixed item, in the order the window places them: a path that fails does
  // not keep the next ones from being tried.
  EXPECT_EQ(reported, (std::vector<std::string>{"D_PROCESS/B_PROC_ACCUM not found", "D_PROCESS/B_PROC_UNDO not found",
                                                "D_PROCESS/B_PROC_CLEAR not found",
                                                "D_PROCESS/P_AUTO_SAVE_PROC_DATA not found",
                                                "D_PROCESS/P_RSLTS_MEM_WNDW_SIZ not found"}));
  EXPECT_TRUE(!cfg->frontConfigs() || cfg->frontConfigs()->size() == 0);
  // Detached before it is freed, so the application's window configuration keeps no pointer to it
  // for TearDown to follow.
  cfg->removeFromBackConfig();
  cfg->free();
}

TEST_F(ProcessWindow, AMiddleClickEndsCopyOutputBoxToo) {
  gp_backgroundModeFlag = 1;
  ProcessVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  ProcessVw* w = open(cfg);
  // The script has to be laid down before cloneNumVw is called, because that call returns only
  // when a click ends the copying.
  then([&] {
    screen.mouseMove(700, 20);
    screen.click(present::kButtonMiddle);
  });
  const uint32_t before = cfg->frontConfigs()->size();
  w->cloneNumVw();
  EXPECT_EQ(cfg->frontConfigs()->size(), before);
}
