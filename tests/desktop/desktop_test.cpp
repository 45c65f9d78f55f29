// The desktop on a headless main window: its lookups, the limit of three open applications, the
// gadgets of the application windows worked with the pointer, device events offered to the open
// applications, the instrument's sleep request, and a damaged application list that still starts
// with what is valid.
#include "desktop/desk_fixture.h"

#include <cmath>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "../instrument/can_sim.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/can/can_nodes.h"
#include "instrument/can/can_sleep_mode.h"
#include "core/record_alloc.h"
#include "plot_cells/plot_data_cells.h"
#include "support/capture_printf.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/item_configs.h"
#include "toolkit/controls/menu.h"
#include "views/params/bool_pc.h"

namespace desktop_test {

using namespace desktest;

namespace {

TEST_F(Desk, LookupsFollowTheFrontLayersAndAtMostThreeApplicationsOpen) {
  App* a = app("A");
  App* b = app("B");
  App* c = app("C");
  App* d = app("D");
  EXPECT_EQ(desk->appModelAny(), a) << "no window open: the first loaded";
  for (App* x : {a, b, c}) ASSERT_NE(desk->openIcon(desk->iconOf(x)), nullptr);
  EXPECT_EQ(windowOrder(), (std::vector<App*>{a, b, c}));
  // An application's messages show in its own window's message area.
  b->errorReportMode(0);
  b->errorMessageSTR(" Out of memory. ");
  EXPECT_STREQ(desk->appViewForModel(b)->messageText(), " Out of memory. ");
  EXPECT_STREQ(desk->appViewForModel(a)->messageText(), "");
  b->errorMessageSTR("");
  EXPECT_STREQ(desk->appViewForModel(b)->messageText(), "");
  // A press inside a window brings it to the front (on its left edge, clear of the panel button at
  // its top left and of the windows cascaded over it).
  Layer* inner = desk->appViewForModel(a)->applicationLayer();
  clickAt(inner->left() + 5, inner->top() + inner->height() / 2);
  run();
  EXPECT_EQ(windowOrder(), (std::vector<App*>{b, c, a}));
  EXPECT_EQ(desk->appModelFrontMost(), a);
  EXPECT_EQ(desk->appModelAny(), a);

  // A fourth is refused and stays an icon.
  EXPECT_EQ(desk->openIcon(desk->iconOf(d)), nullptr);
  EXPECT_EQ(g_boxes, std::vector<std::string>{" Cannot have more than 3 applications open. "});
  EXPECT_EQ(desk->openCount(), 3);
  EXPECT_EQ(desk->iconOf(d)->backLayer(), desk);
  EXPECT_EQ(desk->appViewForModel(d), nullptr);

  // Closed: no window for it, its icon is back, and the fourth may open.
  desk->closeWindow(desk->appViewForModel(b));
  EXPECT_EQ(desk->appViewForModel(b), nullptr);
  EXPECT_EQ(desk->iconOf(b)->backLayer(), desk);
  EXPECT_NE(desk->openIcon(desk->iconOf(d)), nullptr);
  EXPECT_EQ(windowOrder(), (std::vector<App*>{c, a, d}));
  rt::OrdCltn* icons = desk->appIconVwCltn();
  ASSERT_EQ(icons->size(), 1u);
  EXPECT_EQ(static_cast<AppIconVw*>(icons->at(0))->masterModel(), b);
  icons->free();

  // A new application through the main menu's command opens unless three are open.
  g_boxes.clear();
  desk->userNewApp();
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(desk->openCount(), 3);
  EXPECT_EQ(desk->loadedCount(), 4) << "the refused application is not made: no icon of it is left";
}

// The main menu (the root's entries, then the desktop's) makes a new application and opens it.
TEST_F(Desk, MainMenuMakesANewApplication) {
  int rows = 0;
  BaseLayer::systemMenuItems(&rows);
  screen.mouseMove(50, 50);
  screen.button(present::kButtonRight, true);
  PopUpMenu* menu = desk->systemMenu();
  menu->outsideOrigin(pt_make(50, 50));
  ASSERT_EQ(menu->frontLayerCount(), uint32_t(rows) + 4)
      << "a title row, the root's rows, New Application, the desktop's commands and Save Config";
  Layer* row = menu->frontLayerAtIndex(uint32_t(rows) + 1);
  screen.mouseMove(row->centerX(), row->centerY());
  screen.button(present::kButtonRight, false);
  run();
  EXPECT_EQ(desk->openCount(), 1);
  ASSERT_NE(desk->appModelFrontMost(), nullptr);
  EXPECT_STREQ(desk->appModelFrontMost()->labelSTR(), "Application");
}

TEST_F(Desk, IconsTakeFreePlacesAlongTheBottom) {
  App* a = app("A");
  App* b = app("B");
  AppIconVw* ia = desk->iconOf(a);
  AppIconVw* ib = desk->iconOf(b);
  EXPECT_EQ(ia->outsideTop(), ib->outsideTop());
  EXPECT_GT(ib->outsideLeft(), ia->outsideRight());
  EXPECT_LE(ia->outsideBottom(), desk->top() + desk->height());
  EXPECT_GT(ia->outsideBottom(), desk->top() + desk->height() - 60);
  // The place is kept in the configuration, and a freed place is taken again.
  EXPECT_EQ(ia->config()->closePosition(), uint32_t(ia->origin()));
  // A drag moves an icon (within the desktop) and does not open it.
  const PT before = ib->outsideOrigin();
  drag(ib->centerX(), ib->centerY(), ib->centerX() + 40, ib->centerY() - 100);
  run();
  EXPECT_EQ(ib->outsideOrigin(), pt_make(pt_x(before) + 40, pt_y(before) - 100));
  EXPECT_EQ(ib->config()->closePosition(), uint32_t(ib->origin()));
  EXPECT_EQ(desk->openCount(), 0);
  drag(ib->centerX(), ib->centerY(), ib->centerX(), desk->top() + desk->height() - 2);
  run();
  EXPECT_EQ(ib->outsideBottom(), desk->bottom()) << "not below the desktop";
  drag(ib->centerX(), ib->centerY(), ib->centerX(), ib->centerY() - 60);
  run();
  // An open application's icon keeps its place for when its window closes: a new icon goes to
  // the next free one, not over it.
  desk->openIcon(ia);
  App* c = app("C");
  AppIconVw* ic = desk->iconOf(c);
  EXPECT_EQ(ic->outsideTop(), ia->outsideTop());
  EXPECT_TRUE(ic->outsideLeft() > ia->outsideRight() || ic->outsideRight() < ia->outsideLeft());
}

TEST_F(Desk, GadgetsWorkWithThePointer) {
  App* a = app("A");
  AppIconVw* icon = desk->iconOf(a);
  // Pressing the icon opens the window.
  clickOn(icon);
  run();
  AppVw* w = desk->appViewForModel(a);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(icon->backLayer(), nullptr);
  EXPECT_TRUE(w->visible());

  // The title bar moves the window, the stretch gadget sizes it; the parts follow.
  const PT origin = w->outsideOrigin(), size = w->outsideExtent();
  drag(w->titleBar()->left() + 10, w->titleBar()->centerY(), w->titleBar()->left() + 70, w->titleBar()->centerY() + 40);
  run();
  EXPECT_EQ(pt_x(w->outsideOrigin()), pt_x(origin) + 60);
  EXPECT_EQ(pt_y(w->outsideOrigin()), pt_y(origin) + 40);
  EXPECT_EQ(w->outsideExtent(), size);
  Gadget* stretch = w->stretchBox();
  // The corner goes where the button is released.
  const int x1 = stretch->centerX() + 50, y1 = stretch->centerY() + 30;
  drag(stretch->centerX(), stretch->centerY(), x1, y1);
  run();
  EXPECT_NEAR(w->outsideRight(), x1, 2);
  EXPECT_NEAR(w->outsideBottom(), y1, 2);
  EXPECT_EQ(w->outsideOrigin(), pt_make(pt_x(origin) + 60, pt_y(origin) + 40));
  EXPECT_EQ(w->stretchBox()->outsideRight(), w->right()) << "the stretch gadget follows the corner";
  EXPECT_EQ(w->closeBox()->outsideTop(), w->top() + 1);

  // The minimise gadget keeps the window for the next opening; the close gadget frees it.
  clickOn(w->iconBox());
  run();
  EXPECT_EQ(desk->appViewForModel(a), nullptr);
  EXPECT_EQ(icon->backLayer(), desk);
  EXPECT_EQ(icon->normalView(), w);
  clickOn(icon);
  run();
  ASSERT_EQ(desk->appViewForModel(a), w);
  clickOn(w->closeBox());
  run();
  EXPECT_EQ(desk->appViewForModel(a), nullptr);
  EXPECT_EQ(icon->normalView(), nullptr);
  EXPECT_EQ(icon->backLayer(), desk);
  EXPECT_TRUE(icon->visible());
}

// An application's own file chooser is no modal wait: the desktop's loop serves it beside the
// other windows, and it closes with the application's window.
TEST_F(Desk, AnApplicationsChooserLeavesTheDesktopWorkingAndClosesWithItsWindow) {
  App* a = app("A");
  App* b = app("B");
  ASSERT_NE(desk->openIcon(desk->iconOf(a)), nullptr);
  AppVw* w = desk->appViewForModel(a);
  ASSERT_NE(w, nullptr);
  auto* fm = static_cast<FileManager*>(a->fileManager());
  const int32_t dialogs = startupSettings.useWindowsDialogs;
  startupSettings.useWindowsDialogs = 0;
  a->perform(rt::sel<"saveSettings">);
  ChooseDialog* chooser = fm->currentDialog();
  ASSERT_NE(chooser, nullptr) << "the request answers with the chooser open";
  // Out of the way of the icon and the gadget the user presses.
  chooser->outsideOrigin(pt_make(chooser->outsideLeft(), w->closeBox()->outsideBottom() + 4));
  AppIconVw* other = desk->iconOf(b);
  for (PT p : {other->center(), w->closeBox()->center()}) ASSERT_FALSE(chooser->outsideContainsPt(p));
  clickOn(other);
  run();
  EXPECT_NE(desk->appViewForModel(b), nullptr) << "another icon opens its window meanwhile";
  EXPECT_EQ(fm->currentDialog(), chooser);
  clickOn(w->closeBox());
  run();
  EXPECT_EQ(desk->appViewForModel(a), nullptr);
  EXPECT_EQ(fm->currentDialog(), nullptr) << "the chooser closed with its application's window";
  startupSettings.useWindowsDialogs = dialogs;
}

// "Close App" closes the application's own window once the event that asked is over.
TEST_F(Desk, CloseAppClosesTheApplicationsWindow) {
  App* a = app("A");
  App* b = app("B");
  for (App* x : {a, b}) ASSERT_NE(desk->openIcon(desk->iconOf(x)), nullptr);
  a->perform(rt::sel<"userCloseApp">);
  EXPECT_NE(desk->appViewForModel(a), nullptr);
  run();
  EXPECT_EQ(desk->appViewForModel(a), nullptr);
  EXPECT_NE(desk->appViewForModel(b), nullptr);
  EXPECT_EQ(desk->iconOf(a)->backLayer(), desk);
}

TEST_F(Desk, DeviceEventsGoToTheOpenApplicationsFrontMostFirst) {
  auto* back = static_cast<DeviceApp*>(app("back", DeviceApp::staticClass()));
  auto* front = static_cast<DeviceApp*>(app("front", DeviceApp::staticClass()));
  auto* closed = static_cast<DeviceApp*>(app("closed", DeviceApp::staticClass()));
  desk->openIcon(desk->iconOf(back));
  desk->openIcon(desk->iconOf(front));
  struct Case {
    int32_t type;
    const char* op;  // nullptr: not a device event
  };
  const Case cases[] = {{20, "motion"},     {21, "motion"},     {28, "motion"},     {29, "motion"},
                        {30, "motion"},     {22, "instrument"}, {23, "instrument"}, {25, "instrument"},
                        {26, "instrument"}, {27, "instrument"}, {34, "instrument"}, {35, "instrument"},
                        {38, "instrument"}, {41, "instrument"}, {31, "live"},       {24, nullptr},
                        {4, nullptr},       {36, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    for (DeviceApp* x : {back, front, closed}) x->offered.clear();
    // The front one declines: the next one gets it.
    front->answer = 0;
    back->answer = 5;
    EXPECT_EQ(desk->routeDeviceEvent(c.type, nullptr), c.op ? 5 : 0);
    if (!c.op) {
      EXPECT_TRUE(front->offered.empty());
      continue;
    }
    EXPECT_EQ(front->offered, std::vector<std::string>{c.op});
    EXPECT_EQ(back->offered, std::vector<std::string>{c.op});
    // The front one takes it: nobody else sees it.
    front->answer = 1;
    back->offered.clear();
    EXPECT_EQ(desk->routeDeviceEvent(c.type, nullptr), 1);
    EXPECT_TRUE(back->offered.empty());
    EXPECT_TRUE(closed->offered.empty()) << "an application without a window gets nothing";
  }
}

// The sleep-mode thread's request once the CAN instrument has been idle its time (one configured
// second lasting 10 ms here): the desktop stops the diffuser disk, says the instrument sleeps, and
// wakes it with the answer; a request while the time has been restarted is let go. The instrument
// put to sleep is the one the thread watches, the first record or another.
TEST_F(Desk, TheInstrumentsSleepRequestPutsItToSleepUntilTheUserAnswers) {
  for (int record : {0, 1}) {
    SCOPED_TRACE(record);
    SimCan sim;
    ASSERT_TRUE(sim.connect());
    sysInfo& si = sysInfoTable[record];
    const sysInfo kept = si;
    si.board_type = 8, si.system_type = 23, si.sleepTimeout = 60, si.ddZoomAvail = 1;
    sim.set_node(70, 1, 0);
    sim.set<uint8_t>(70, 0x2000, 0, 1);
    can_sleep_time_scale = 0.01;
    ASSERT_EQ(0, CanCreateSyncObjects());
    ASSERT_EQ(0, can_start_sleep_mode(&si));
    CapturePrintf log;
    // Activity has just restarted the idle time: nothing happens.
    uint8_t control = 0;
    ASSERT_EQ(0, can_read_zoom_dd_control(&si, &control));
    sim.clear_log();
    gp_currentEvent.type = kEvCan36;
    EXPECT_EQ(desk->processEvent(), 1);
    EXPECT_EQ(std::string(sim.log()), "");
    // Idle past its time: asleep while the message is up, awake after it. The waits allow for a
    // loaded machine (the sanitizer build beside others); each ends as soon as the thread has acted.
    for (int i = 0; i < 500 && !can_sleep_mode_pending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(can_sleep_mode_pending());
    gp_currentEvent.type = kEvCan36;
    EXPECT_EQ(desk->processEvent(), 1);
    EXPECT_NE(log.text().find("The instrument is in sleep mode. \n Click OK or press any key to wake up the instrument."),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("Begin sleep mode\n"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("End sleep mode\n"), std::string::npos) << log.text();
    EXPECT_NE(std::string(sim.log()).find("sdo 70 2000/0 1 bytes = 0\nsdo 70 2000/0 1 bytes = 1\n"), std::string::npos)
        << sim.log();
    // The thread takes the wake-up and runs the idle time again.
    for (int i = 0; i < 1000 && can_is_asleep(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(can_is_asleep());
    EXPECT_TRUE(can_stop_sleep_mode());
    can_events_free_resources();
    can_sleep_time_scale = 1.0;
    si = kept;
  }
}

// A list naming files that are missing, damaged or foreign, with places off the desktop: the
// desktop starts with the valid applications, and the log names each one skipped.
TEST_F(Desk, DamagedApplicationListStartsWithWhatIsValid) {
  TempDir dir;
  const std::string good = dir / "good.app", other = dir / "other.app";
  ASSERT_EQ(desktop_test::write_app_file(good, "Good"), "");
  ASSERT_EQ(desktop_test::write_app_file(other, "Other"), "");
  std::string bytes = TempDir::read(good);
  const std::string unknown = dir / "unknown.app", junk = dir / "junk.app", cut = dir / "cut.app";
  std::string foreign = bytes;
  size_t at = foreign.find("*3\"App ");
  ASSERT_NE(at, std::string::npos) << bytes;
  foreign.replace(at, 6, "*22\"NoSuchApplicationClass");
  TempDir::write(unknown, foreign);
  TempDir::write(junk, std::string("\x01\x02 not an archive \xff\n", 21));
  TempDir::write(cut, bytes.substr(0, bytes.size() / 2));
  const std::string longName(120, 'n');
  const std::string list = "# Tessaray default config\n+" + good + ",-,4294967295\n" + dir / "missing.app" + "\n" + unknown +
                           "\n" + junk + "\n" + cut + "\n+" + longName + ".app\n+" + other + ",-,65537\n";
  TempDir::write(dir / "Tessaray.cfg", list);

  install_desktop_services();
  clearAppList();
  startupAppList.count = 0;
  CapturePrintf log;
  ASSERT_TRUE(readAppConfigFile((dir / "Tessaray.cfg").c_str()));
  loadStartupApps();
  openStartupApps();

  EXPECT_EQ(desk->openCount(), 2);
  ASSERT_NE(desk->appModelFrontMost(), nullptr);
  EXPECT_STREQ(desk->appViewForModel(desk->appModelFrontMost())->config()->appFilenameSTR(), other.c_str());
  for (const std::string& skipped : {dir / "missing.app", unknown, junk, cut})
    EXPECT_NE(log.text().find("Cannot load application " + skipped + "\n"), std::string::npos) << skipped;
  EXPECT_NE(log.text().find("Icon position ffffffff lies off the desktop: placed anew\n"), std::string::npos)
      << log.text();
  EXPECT_EQ(g_boxes.size(), 5u) << "each load error is shown";
  for (const std::string& box : g_boxes) EXPECT_EQ(box.rfind(" Unable to load application file \n \"", 0), 0u) << box;
  // Every icon lies on the desktop.
  for (App* a : {desk->appModelFrontMost()}) {
    AppIconVw* icon = desk->iconOf(a);
    ASSERT_NE(icon, nullptr);
    EXPECT_GE(icon->outsideLeft(), desk->left());
    EXPECT_LE(icon->outsideBottom(), desk->top() + desk->height());
  }
  clearAppList();
  startupAppList.count = 0;
}

// Saved again, an application keeps where its icon and its window were: loaded once more, its
// window opens at the saved place; the start-up list is rebuilt from what the desktop holds.
TEST_F(Desk, ResavedApplicationKeepsItsPlaces) {
  TempDir dir;
  const std::string path = dir / "placed.app";
  ASSERT_EQ(desktop_test::write_app_file(path, "Placed"), "");
  AppIconVw* icon = nullptr;
  rt::CharString* why = desk->loadAppFrom(path.c_str(), &icon);
  ASSERT_EQ(why, nullptr) << why->str();
  ASSERT_NE(icon, nullptr);
  icon->outsideOrigin(pt_make(300, 500));
  const PT iconAt = icon->origin();
  AppVw* w = desk->openIcon(icon);
  ASSERT_NE(w, nullptr);
  w->outsideOrigin(pt_make(50, 60));
  w->outsideExtent(pt_make(300, 200));
  ASSERT_EQ(desk->resaveApp(icon->masterModel()), nullptr);
  // The window's message line tells the user where the file is.
  char* full = realpath(path.c_str(), nullptr);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(std::string(w->messageText()), std::string(" Application saved to ") + full + " ");
  std::free(full);

  App* loaded = nullptr;
  AppVwCfg* cfg = nullptr;
  ASSERT_EQ(loadAppFrom(path.c_str(), &loaded, &cfg), nullptr);
  EXPECT_EQ(cfg->closePosition(), uint32_t(iconAt));
  EXPECT_EQ(cfg->origin(), uint32_t(pt_make(50, 60)));
  EXPECT_EQ(cfg->extent(), uint32_t(pt_make(300, 200)));
  // The window's menu saves it too: from where the window is now.
  w->outsideOrigin(pt_make(70, 80));
  PopUpMenu* menu = w->windowMenu();
  const PT press = pt_make(w->centerX(), w->centerY());
  menu->outsideOrigin(press);
  Layer* save = nullptr;
  for (uint32_t i = 0; i < menu->frontLayerCount() && !save; ++i)
    if (auto* row = static_cast<MenuItem*>(menu->frontLayerAtIndex(i));
        row->isKindOf(MenuItem::staticClass()) && row->menu() && row->menu()->str() &&
        std::string(row->menu()->str()) == "Save Application")
      save = row;
  ASSERT_NE(save, nullptr);
  screen.mouseMove(pt_x(press), pt_y(press));
  screen.button(present::kButtonRight, true);
  screen.mouseMove(save->centerX(), save->centerY());
  screen.button(present::kButtonRight, false);
  run();
  App* resaved = nullptr;
  AppVwCfg* resavedCfg = nullptr;
  ASSERT_EQ(loadAppFrom(path.c_str(), &resaved, &resavedCfg), nullptr);
  EXPECT_EQ(resavedCfg->origin(), uint32_t(pt_make(70, 80)));
  resavedCfg->freeFrontConfigs();
  resavedCfg->free();
  resaved->free();

  desk->closeWindow(w);
  AppIconVw* again = desk->addApp(loaded, cfg);
  AppVw* reopened = desk->openIcon(again);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->outsideOrigin(), pt_make(50, 60));
  EXPECT_EQ(reopened->outsideExtent(), pt_make(300, 200));

  app("never saved");
  desk->collectAppConfig();
  ASSERT_EQ(startupAppList.count, 2) << "an application never saved has no file to list";
  for (int i = 0; i < 2; ++i) EXPECT_STREQ(startupAppList.entries[i].appFile, path.c_str());
  EXPECT_EQ(startupAppList.entries[0].open, 0);
  EXPECT_EQ(startupAppList.entries[0].position, uint32_t(icon->outsideOrigin()));
  EXPECT_EQ(startupAppList.entries[1].open, 1);
  clearAppList();
  startupAppList.count = 0;
}

// The desktop writes the application list from what it holds, front layers in order: the title
// line, then "+" for an open window, the file, "-" for no data file and the icon's packed place
// (x in the high half), written out in decimal; an application never saved is left out. The list
// holds at most 100 applications: the rest are logged as not recorded.
TEST_F(Desk, SaveConfigToWritesTheDesktopsApplications) {
  install_desktop_services();
  TempDir dir;
  const std::string list = dir / "Tessaray.cfg";
  App* shut = app("Shut");
  App* open = app("Open");
  app("never saved");
  desk->iconOf(shut)->config()->appFilenameSTR("Shut.app");
  desk->iconOf(open)->config()->appFilenameSTR("Open.app");
  desk->iconOf(shut)->outsideOrigin(pt_make(100, 200));
  desk->iconOf(open)->outsideOrigin(pt_make(7, 9));
  ASSERT_NE(desk->openIcon(desk->iconOf(open)), nullptr);
  rt::Value why = desk->perform(rt::sel<"saveConfigTo:">, list.c_str());
  EXPECT_TRUE(why.isNil());
  std::ifstream in(list);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "# Tessaray default config\nShut.app,-,6553800\n+Open.app,-,458761\n");

  // Read back, the list gives each application its place and whether it opens.
  clearAppList();
  startupAppList.count = 0;
  EXPECT_TRUE(desk->perform(rt::sel<"loadConfigFrom:">, list.c_str()).isNil());
  ASSERT_EQ(startupAppList.count, 2);
  EXPECT_EQ(startupAppList.entries[0].position, 100u * 65536 + 200);
  EXPECT_EQ(startupAppList.entries[1].open, 1);

  for (int i = 0; i < 99; ++i) desk->iconOf(app("more"))->config()->appFilenameSTR("More.app");
  {
    CapturePrintf log;
    ASSERT_TRUE(desk->perform(rt::sel<"saveConfigTo:">, list.c_str()).isNil());
    EXPECT_NE(log.text().find("Too many apps, cannot record all app config info\n"), std::string::npos) << log.text();
  }
  EXPECT_EQ(startupAppList.count, 100);
  const std::string missing = dir / "no/Tessaray.cfg";
  rt::Value failed = desk->perform(rt::sel<"saveConfigTo:">, missing.c_str());
  ASSERT_FALSE(failed.isNil());
  EXPECT_STREQ(static_cast<rt::CharString*>(failed.obj())->str(), " Cannot write file. ");
  failed.obj()->free();
  // The main menu's Save Config writes where the file manager is told.
  const std::string chosen = dir / "chosen.cfg";
  desk->fileManager()->nextPath(chosen.c_str());
  desk->perform(rt::sel<"saveConfig">);
  std::ifstream saved(chosen);
  std::string title;
  std::getline(saved, title);
  EXPECT_EQ(title, "# Tessaray default config");
  clearAppList();
  startupAppList.count = 0;
}

// A window configuration added to an application builds its view in the application's window;
// the window built again (closed and reopened) makes the views of its configurations anew.
TEST_F(Desk, ViewsAreBuiltFromTheWindowConfigurations) {
  App* a = app("A");
  AppVw* w = desk->openIcon(desk->iconOf(a));
  ASSERT_NE(w, nullptr);
  auto views = [&] {
    std::vector<CfgView*> found;
    Layer* inner = desk->appViewForModel(a)->applicationLayer();
    for (uint32_t i = 0; i < inner->frontLayerCount(); ++i)
      if (inner->frontLayerAtIndex(i)->isKindOf(CfgView::staticClass()))
        found.push_back(static_cast<CfgView*>(inner->frontLayerAtIndex(i)));
    return found;
  };
  auto* cfg = rt::make<CfgViewCfg>();
  auto* none = rt::make<ViewlessCfg>();
  w->perform(rt::sel<"newConfig:">, cfg);
  w->newConfig(none);
  // Both follow the configurations the application's configuration had already.
  rt::OrdCltn* fronts = desk->iconOf(a)->config()->frontConfigs();
  ASSERT_NE(fronts, nullptr);
  ASSERT_GE(fronts->size(), 2u);
  EXPECT_EQ(fronts->at(int(fronts->size()) - 2), cfg);
  EXPECT_EQ(fronts->at(int(fronts->size()) - 1), none);
  std::vector<CfgView*> v = views();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]->cfg, cfg);
  EXPECT_EQ(v[0]->attached, 1);
  EXPECT_EQ(v[0]->completed, 1);
  desk->closeWindow(w);
  ASSERT_NE(desk->openIcon(desk->iconOf(a)), nullptr);
  v = views();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]->cfg, cfg);
  EXPECT_EQ(v[0]->completed, 1);
}

// ---- icons and gadgets of plain windows

// A standard window minimises to its icon at its corner, and the icon (dragged elsewhere) opens
// it again where it was; the same icon serves each time and goes with the window.
TEST_F(Desk, PlainWindowsMinimiseToTheirIconAndOpenAgain) {
  auto* w = static_cast<FullFrame*>(DispObject::create(FullFrame::staticClass()));
  w->assignSTR("Plain");
  w->outsideOrigin(pt_make(200, 150));
  w->attachTo(desk);
  clickOn(w->iconBox());
  run();
  EXPECT_EQ(w->backLayer(), nullptr);
  StdIconVw* icon = w->iconView();
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->isKindOf(WindowIcon::staticClass()));
  EXPECT_EQ(icon->backLayer(), desk);
  EXPECT_EQ(icon->outsideOrigin(), pt_make(200, 150));
  EXPECT_STREQ(icon->str(), "Plain");
  EXPECT_TRUE(icon->visible());
  drag(icon->centerX(), icon->centerY(), icon->centerX() + 300, icon->centerY() + 200);
  run();
  EXPECT_EQ(icon->outsideOrigin(), pt_make(500, 350));
  EXPECT_EQ(w->backLayer(), nullptr) << "a drag does not open";
  for (bool animated : {true, false}) {
    BaseLyr::iconAnimation(animated);
    clickOn(icon);
    run();
    EXPECT_EQ(w->backLayer(), desk);
    EXPECT_EQ(w->outsideOrigin(), pt_make(200, 150));
    EXPECT_EQ(icon->backLayer(), nullptr);
    EXPECT_TRUE(w->visible());
    clickOn(w->iconBox());
    run();
    EXPECT_EQ(w->iconView(), icon);
    EXPECT_EQ(icon->outsideOrigin(), pt_make(500, 350)) << "the icon keeps its own place";
  }
  BaseLyr::iconAnimation(1);
  // Freed with its window, from the desktop too.
  w->free();
  EXPECT_EQ(desk->frontLayerCount(), 0u);
}

// "-noEchoBox" takes the outline's glide away when an icon opens its window, as it does when the
// window shrinks into it: the glide paces its steps on the clock, so its absence shows as an
// open that no longer waits for the steps.
TEST_F(Desk, NoEchoBoxStopsTheGlideOutOfTheIcon) {
  auto* w = static_cast<FullFrame*>(DispObject::create(FullFrame::staticClass()));
  w->assignSTR("Glide");
  w->outsideOrigin(pt_make(200, 150));
  w->attachTo(desk);
  const int32_t saved = startupSettings.echoBox;
  double opening[2] = {0, 0};
  for (int echo : {1, 0}) {
    startupSettings.echoBox = echo;
    clickOn(w->iconBox());
    run();
    StdIconVw* icon = w->iconView();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->visible());
    if (echo) {  // the icon keeps this place afterwards
      drag(icon->centerX(), icon->centerY(), icon->centerX() + 300, icon->centerY() + 200);
      run();
    }
    EXPECT_EQ(icon->outsideOrigin(), pt_make(500, 350));
    const auto t0 = std::chrono::steady_clock::now();
    clickOn(icon);
    run();
    opening[echo] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(w->backLayer(), desk);
    EXPECT_EQ(w->outsideOrigin(), pt_make(200, 150));
  }
  startupSettings.echoBox = saved;
  // Some 300 pixels of change: the glide's steps, paced by its clock, take a tenth of a second.
  EXPECT_GT(opening[1], 0.05);
  EXPECT_LT(opening[0], opening[1] / 3) << "the icon opens its window without a glide";
  w->free();
}

TEST_F(Desk, PrintGadgetPrintsItsWindow) {
  TempDir dir;
  PrintSettings settings;
  settings.output_path = dir / "window.pdf";
  GpCairoPrintHost printer(settings);
  gp_setPrintHost(&printer);
  auto* w = static_cast<FullFrame*>(DispObject::create(FullFrame::staticClass()));
  w->outsideOrigin(pt_make(100, 100));
  w->attachTo(desk);
  ASSERT_NE(w->printBox(), nullptr);
  EXPECT_EQ(PrintBox::client(w), w->printBox());
  // Three gadgets in the bar, right to left: close, minimise, print, 2 pixels apart (the right
  // edges counted inclusive); the bar ends where they begin.
  EXPECT_EQ(w->closeBox()->outsideRight() + 3, w->right() + 1);
  EXPECT_EQ(w->iconBox()->outsideRight() + 3, w->closeBox()->outsideLeft());
  EXPECT_EQ(w->printBox()->outsideRight() + 3, w->iconBox()->outsideLeft());
  EXPECT_EQ(w->titleBar()->outsideRight() + 1, w->printBox()->outsideLeft());
  // The gadget opens the window's print panel; Cancel closes it, Print prints to the printer.
  // (Printing pumps the window's messages itself, which would take the input a test injects
  // after a click: the gadget and the buttons are activated directly.)
  w->printBox()->activate();
  PrintPanel* panel = w->printPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isKindOf(StdPrintPanel::staticClass()));
  EXPECT_TRUE(panel->visible());
  EXPECT_EQ(panel->client(), w);
  panel->pushed(panel->noButton());
  EXPECT_EQ(w->printPanel(), nullptr);
  struct stat st {};
  EXPECT_NE(stat(settings.output_path.c_str(), &st), 0) << "nothing printed on Cancel";
  w->printBox()->activate();
  w->printPanel()->pushed(w->printPanel()->yesButton());
  gp_setPrintHost(nullptr);
  EXPECT_EQ(w->printPanel(), nullptr) << "the panel goes once the window is printed";
  EXPECT_EQ(pdf_pages(settings.output_path), 1);
  // A window without the gadget gets one on asking, laid out in its bar.
  auto* plain = static_cast<StdLayer2*>(DispObject::create(StdLayer2::staticClass()));
  EXPECT_EQ(plain->printBox(), nullptr);
  const int bar = plain->titleBar()->outsideWidth();
  PrintBox* box = PrintBox::client(plain);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(plain->printBox(), box);
  EXPECT_EQ(plain->titleBar()->outsideWidth(), bar - StdLayer2::kGadget - 2);
  w->free();
  plain->free();
}

// The right button's menu of a frame: titled with its title, the window entries its gadgets
// allow, each sent to the window.
TEST_F(Desk, WindowMenuOffersTheEntriesOfItsGadgets) {
  auto* plain = static_cast<StdLayer2*>(DispObject::create(StdLayer2::staticClass()));
  auto* full = static_cast<StdLayer2*>(DispObject::create(FullFrame::staticClass()));
  plain->assignSTR("Plain");
  const struct {
    StdLayer2* window;
    std::vector<std::string> entries;
  } cases[] = {
      {plain, {"Move", "Close", "Resize", "To Front", "To Back", "Copy to Clipboard"}},
      {full, {"Move", "Close", "Resize", "To Front", "To Back", "Copy to Clipboard", "Print ..."}},
  };
  for (const auto& c : cases) {
    Menu1* menu = c.window->defaultMenu();
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < menu->children()->size(); ++i) {
      auto* entry = static_cast<Menu*>(menu->children()->at(int(i)));
      texts.push_back(entry->str());
      EXPECT_EQ(entry->receiver(), c.window) << entry->str();
    }
    EXPECT_STREQ(menu->str(), c.window->str());
    EXPECT_EQ(texts, c.entries);
    menu->free();
  }
  // "To Back" and "To Front" reorder the windows on the desk.
  plain->attachTo(desk);
  full->attachTo(desk);
  auto choose = [](StdLayer2* w, const char* label) {
    Menu1* menu = w->defaultMenu();
    for (uint32_t i = 0; i < menu->children()->size(); ++i)
      if (auto* e = static_cast<Menu*>(menu->children()->at(int(i))); std::string(e->str()) == label)
        e->performActionOnWithWith(nullptr, e, nullptr);
    menu->free();
  };
  ASSERT_EQ(desk->lastFrontLayer(), full);
  choose(full, "To Back");
  EXPECT_EQ(desk->lastFrontLayer(), plain);
  choose(full, "To Front");
  EXPECT_EQ(desk->lastFrontLayer(), full);
  full->free();
  plain->free();
}

TEST_F(Desk, MenuWindowShowsTheNodeAndTellsItsClientWhenClosed) {
  auto* client = rt::make<MenuClient>();
  Menu* node = Menu::str(Menu1::staticClass(), "Tools");
  node->append(Menu::strSelectorReceiver(Menu1::staticClass(), "First", rt::sel<"first">, client));
  node->append(Menu::strSelectorReceiver(Menu1::staticClass(), "Second", rt::sel<"second">, client));
  auto* w = static_cast<StdMenu*>(rt::class_named("StdMenu")
                                      ->perform(rt::sel<"menu:client:closeSelector:">, node, client,
                                                rt::sel<"menuClosed:">)
                                      .obj());
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->str(), "Tools");
  ASSERT_NE(w->persisMenu(), nullptr);
  EXPECT_EQ(w->persisMenu()->menu(), node);
  EXPECT_EQ(w->persisMenu()->frontLayerCount(), 2u) << "the entries, no title row";
  EXPECT_EQ(w->stretchBox(), nullptr);
  w->outsideOrigin(pt_make(100, 100));
  w->attachTo(desk);
  Layer* first = w->persisMenu()->frontLayerAtIndex(0);
  // The menu lies inside the window's application layer.
  EXPECT_GE(first->outsideLeft(), w->applicationLayer()->left());
  EXPECT_LE(w->persisMenu()->outsideBottom(), w->applicationLayer()->bottom());
  clickOn(first);
  run();
  EXPECT_EQ(client->calls, std::vector<std::string>{"first"});
  clickOn(w->closeBox());
  run();
  EXPECT_EQ(client->calls, (std::vector<std::string>{"first", "closed StdMenu"}));
  EXPECT_EQ(w->backLayer(), nullptr);
  w->free();
  node->free();
  client->free();
}

// ---- numbers, notices, the lock and the remote-access caption

TEST_F(Desk, EveryApplicationWindowHasItsOwnNumber) {
  App* a = app("A");
  App* b = app("B");
  EXPECT_EQ(desk->iconOf(a)->config()->appIdNum(), 1);
  EXPECT_EQ(desk->iconOf(b)->config()->appIdNum(), 2);
  struct Case {
    int32_t saved;
    int32_t given;
  };
  // A saved number is kept unless it is held already (or none was saved).
  const Case cases[] = {{2, 3}, {7, 7}, {0, 8}, {-4, 9}, {1, 10}};
  for (const Case& c : cases) {
    auto* x = rt::make<App>();
    auto* cfg = rt::make<AppVwCfg>();
    cfg->client(x);
    cfg->appIdNum(c.saved);
    desk->addApp(x, cfg);
    EXPECT_EQ(cfg->appIdNum(), c.given) << c.saved;
  }
}

TEST_F(Desk, ViewsRegisteredWhileTheWindowIsBuiltAreToldOnce) {
  App* a = app("A");
  AppVw* w = desk->openIcon(desk->iconOf(a));
  ASSERT_NE(w, nullptr);
  auto* early = static_cast<NoticeView*>(DispObject::create(NoticeView::staticClass()));
  auto* v1 = static_cast<NoticeView*>(DispObject::create(NoticeView::staticClass()));
  auto* v2 = static_cast<NoticeView*>(DispObject::create(NoticeView::staticClass()));
  w->perform(rt::sel<"registerForNotice:">, early);  // outside the building: nothing
  w->beginNotice();
  w->perform(rt::sel<"registerForNotice:">, v1);
  w->registerForNotice(v2);
  w->registerForNotice(v1);
  w->sendNotice();
  w->sendNotice();
  EXPECT_EQ(early->completed, 0);
  EXPECT_EQ(v1->completed, 1);
  EXPECT_EQ(v2->completed, 1);
  for (NoticeView* v : {early, v1, v2}) v->free();
}

bool isRed(SolidColor* c) { return c && c->redValue() > 0.8f && c->greenValue() < 0.1f && c->blueValue() < 0.1f; }
bool isBlack(SolidColor* c) { return c && c->redValue() < 0.1f && c->greenValue() < 0.1f && c->blueValue() < 0.1f; }

// A locked application shows a red label on its icon; the kept window's views are locked with it.
TEST_F(Desk, TheLockShowsOnTheIconAndLocksTheKeptWindow) {
  lock_set_hash_cost(1);
  App* a = app("A");
  AppIconVw* icon = desk->iconOf(a);
  AppVw* w = desk->openIcon(icon);
  ASSERT_NE(w, nullptr);
  auto* view = static_cast<NoticeView*>(DispObject::create(NoticeView::staticClass()));
  view->attachTo(w->applicationLayer());
  desk->iconize(w);
  char password[16] = "secret";
  ASSERT_TRUE(icon->config()->lockWithPassword(password, sizeof password));
  EXPECT_EQ(password[0], 0) << "the buffer is wiped";
  icon->perform(rt::sel<"setLock:">, int32_t(1));
  EXPECT_EQ(icon->locked(), 1);
  EXPECT_TRUE(isRed(icon->color()));
  EXPECT_EQ(w->isLocked(), 1);
  EXPECT_EQ(view->locks, std::vector<int32_t>{1});
  char right[16] = "secret";
  ASSERT_TRUE(icon->config()->unlockWithPassword(right, sizeof right));
  icon->setLock(icon->config()->isLocked());
  EXPECT_TRUE(isBlack(icon->color()));
  EXPECT_EQ(view->locks, (std::vector<int32_t>{1, 0}));
  // A window on the desktop is not touched by its icon.
  desk->openIcon(icon);
  icon->setLock(1);
  EXPECT_EQ(view->locks, (std::vector<int32_t>{1, 0}));
  // Loaded locked, the icon shows it from the start.
  auto* b = rt::make<App>();
  auto* cfg = rt::make<AppVwCfg>();
  cfg->client(b);
  cfg->lockHash(icon->config()->lockHash());
  EXPECT_TRUE(isRed(desk->addApp(b, cfg)->color()));
  lock_set_hash_cost(0);
}

// Locked, an application whose window carries a close-window button can still be closed back to
// its icon: only the icon of one without such a button turns red.
TEST_F(Desk, ALockedIconIsRedOnlyWhenItsWindowHasNoCloseButton) {
  App* a = app("A");
  AppIconVw* icon = desk->iconOf(a);
  auto* close = rt::make<ActPC>();
  close->identSTR("B_CLOSE_WIN")->labelSTR("Close");
  struct Case {
    bool button;
    int32_t lock;
    bool red;
  };
  Config* added = nullptr;
  for (const Case& c : {Case{false, 1, true}, Case{true, 1, false}, Case{true, 0, false}, Case{false, 0, false}}) {
    if (c.button && !added) {
      added = Config::createInterfaceFor(ActVwCfg::staticClass(), close, icon->config());
      icon->config()->addFrontConfig(added);
    } else if (!c.button && added) {
      added->removeFromBackConfig();
      added->free();
      added = nullptr;
    }
    icon->setLock(c.lock);
    EXPECT_EQ(isRed(icon->color()), c.red) << "button " << c.button << ", locked " << c.lock;
    EXPECT_EQ(isBlack(icon->color()), !c.red);
  }
  if (added) {
    added->removeFromBackConfig();
    added->free();
  }
  close->free();
}

namespace {
std::vector<std::string> g_titles;
void record_title(const char* t) { g_titles.push_back(t); }
}  // namespace

TEST_F(Desk, RemoteAccessCaptionOfTheClientDisplay) {
  App* a = app("A");
  clickOn(desk->iconOf(a));
  run();
  AppVw* w = desk->appViewForModel(a);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(AppVw::clientWindow(), w) << "an opened window is the clients' display";
  remoteAccessRecordT record{};
  remoteAccessRecordT* keepRecord = remoteAccessRecord;
  auto keepTitle = desktop_services.setTitle;
  desktop_services.setTitle = &record_title;
  const std::string longTitle(60, 't');
  struct Case {
    remoteAccessRecordT* record;
    int32_t state;
    int32_t client;
    const char* info;
    std::string title;
    std::string caption;
  };
  const Case cases[] = {
      {&record, 5, 1, "[ Remote Access Offline ] ", "Part A", "Tessaray - [ Remote Access Offline ] Part A"},
      {&record, 6, 1, "[ Remote Access Control - Suspended ] ", "", "Tessaray - [ Remote Access Control - Suspended ] "},
      {&record, 0, 1, "[ Remote Access Offline ] ", "Part A", "Tessaray"},
      {&record, 5, 0, "[ Remote Access Offline ] ", "Part A", "Tessaray"},
      {nullptr, 5, 1, "x", "y", "Tessaray"},
      {&record, 5, 1, "", longTitle, "Tessaray - " + std::string(50, 't')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    remoteAccessRecord = c.record;
    record.state = c.state;
    w->perform(rt::sel<"traStrInfo:">, c.info);
    w->perform(rt::sel<"traStrTitle:">, c.title.c_str());
    w->perform(rt::sel<"traClientDisplay:">, c.client);
    g_titles.clear();
    w->perform(rt::sel<"traUpdateTitle">);
    EXPECT_EQ(g_titles, std::vector<std::string>{c.caption});
    g_titles.clear();
    w->traUpdateDisplay(1);
    EXPECT_EQ(g_titles.size(), c.client ? 1u : 0u) << "only the clients' display updates the caption";
  }
  EXPECT_EQ(w->appTitleBarHidden(), 0);
  remoteAccessRecord = keepRecord;
  desktop_services.setTitle = keepTitle;
  clickOn(w->closeBox());
  run();
  EXPECT_EQ(AppVw::clientWindow(), nullptr);
}

TEST_F(Desk, EditorNoticesBringTheEditorsOntoTheDesktopAndTakeThemOff) {
  App* a = app("A");
  clickOn(desk->iconOf(a));
  run();
  AppVw* w = desk->appViewForModel(a);
  ASSERT_NE(w, nullptr);
  struct Row {
    const char* open;
    const char* close;
    rt::Object* (*editor)(const App&);
  };
  const Row rows[] = {
      {"openCalibrator", "closeCalibrator", [](const App& x) { return x.windows().calibrator; }},
      {"openMaskEditor", "closeMaskEditor", [](const App& x) { return x.windows().maskEditor; }},
      {"openSCPatternEditor", "closeSCPatternEditor", [](const App& x) { return x.stage().patternEditor; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.open);
    a->perform(rt::intern(r.open));
    auto* e = static_cast<StdLayer2*>(r.editor(*a));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->backLayer(), desk);
    EXPECT_TRUE(e->visible());
    EXPECT_NEAR(e->outsideLeft() + e->outsideWidth() / 2, desk->centerX(), 1) << "never placed: centred";
    EXPECT_NEAR(e->outsideTop() + e->outsideHeight() / 2, desk->centerY(), 1);
    // Opened again while on view it only comes to the front: still one window, in front.
    const uint32_t layers = desk->frontLayerCount();
    w->toFront();
    a->perform(rt::intern(r.open));
    EXPECT_EQ(desk->frontLayerCount(), layers);
    EXPECT_EQ(desk->frontLayerAtIndex(layers - 1), e);
    // Its close gadget reaches the application, whose notice takes it off the desktop.
    clickOn(e->closeBox());
    run();
    EXPECT_EQ(e->backLayer(), nullptr);
    // Where the user left it, it comes back; the notice to close takes it off again.
    e->outsideOrigin(pt_make(30, 40));
    a->perform(rt::intern(r.open));
    EXPECT_EQ(e->outsideOrigin(), pt_make(30, 40));
    a->perform(rt::intern(r.close));
    EXPECT_EQ(e->backLayer(), nullptr);
    EXPECT_FALSE(e->visible());
  }
}

TEST_F(Desk, APressWhileTheServerIsSuspendedMakesTheWindowTheClientsDisplay) {
  App* a = app("A");
  App* b = app("B");
  clickOn(desk->iconOf(a));
  run();
  clickOn(desk->iconOf(b));
  run();
  AppVw* wa = desk->appViewForModel(a);
  AppVw* wb = desk->appViewForModel(b);
  ASSERT_TRUE(wa && wb);
  wb->outsideOrigin(pt_make(500, 300));
  wa->outsideOrigin(pt_make(10, 10));
  remoteAccessRecordT record{};
  remoteAccessRecordT* keepRecord = remoteAccessRecord;
  auto keepTitle = desktop_services.setTitle;
  desktop_services.setTitle = &record_title;
  struct Case {
    bool server;
    int32_t suspended, stopped;
    bool becomesClient;
  } cases[] = {
      {true, 1, 0, true}, {true, 0, 1, true}, {true, 0, 0, false}, {false, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.server << c.suspended << c.stopped);
    wb->opened();
    wa->traClientDisplay(0)->traStrInfo("");
    remoteAccessRecord = c.server ? &record : nullptr;
    record.state = 6;
    record.stopFlag = uint8_t(c.stopped);
    tra_state.client_suspended = c.suspended;
    g_titles.clear();
    clickAt(wa->applicationLayer()->centerX(), wa->applicationLayer()->centerY());
    run();
    tra_state.client_suspended = 0;
    EXPECT_EQ(AppVw::clientWindow(), c.becomesClient ? wa : wb);
    EXPECT_EQ(wa->isTraClientDisplay(), c.becomesClient ? 1 : 0);
    EXPECT_STREQ(wa->traStrInfo(), c.becomesClient ? "[ Remote Access Control - Suspended ] " : "");
    EXPECT_EQ(g_titles, c.becomesClient ? std::vector<std::string>{"Tessaray - [ Remote Access Control - Suspended ] "}
                                        : std::vector<std::string>{});
  }
  remoteAccessRecord = keepRecord;
  desktop_services.setTitle = keepTitle;
}

// The library's diagnostic plot: a filled plot of a copy of the map inside the application's
// window, one window for every plot, gone with the application's window.
TEST_F(Desk, DiagnosticPlotShowsACopyInTheApplicationsWindow) {
  App* a = app("A");
  AppVw* w = desk->openIcon(desk->iconOf(a));
  ASSERT_NE(w, nullptr);
  // The library shows a map through its hook, which the desktop installs for the application at
  // hand (the front one).
  auto show = [&](datamat* m, int32_t zMax, int32_t zMin, const char* title) { tb_dbg_fc_plot(m, zMax, zMin, title, 0); };
  datamat m{};
  m.window = {0, 0, 8, 6};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  for (int32_t i = 0; i < m.size; ++i) m.matrix[i] = 10 * i;
  show(&m, 400, -20, "fit");
  auto* view = static_cast<FcPlotVw*>(a->windows().dbgPlotView);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->backLayer(), w->applicationLayer());
  EXPECT_TRUE(view->visible());
  EXPECT_STREQ(view->config()->titleSTR(), "fit");
  auto* cell = static_cast<FcPlotDC*>(view->client());
  EXPECT_STREQ(cell->labelSTR(), "Diagnostic Filled Plot");
  // Spectrum colours, zoomed on the data window, with the colour scale; it may slice.
  auto* plotCfg = static_cast<FcPlotVwCfg*>(view->config());
  EXPECT_EQ(plotCfg->colorSetIndex(), 4);
  EXPECT_EQ(plotCfg->zoomOn(), 1);
  EXPECT_EQ(plotCfg->showScales(), 1);
  EXPECT_EQ(cell->sliceAbility(), 1);
  EXPECT_EQ(cell->zAxisMax(), 400);
  EXPECT_EQ(cell->zAxisMin(), -20);
  auto* copy = static_cast<datamat*>(cell->dataPtr());
  ASSERT_NE(copy, &m);
  ASSERT_EQ(copy->size, m.size);
  EXPECT_EQ(copy->matrix[47], 470);
  // A limit just below the no-value mark is a limit; on the mark the plot takes its own.
  show(&m, 0x7FFFFFF7, 0x7FFFFFF8, nullptr);
  EXPECT_EQ(cell->zAxisMax(), 0x7FFFFFF7);
  EXPECT_EQ(cell->zAxisMin(), cell->zDataMin());
  EXPECT_EQ(cell->zDataMin(), 0);
  EXPECT_STREQ(view->config()->titleSTR(), "fit") << "no title keeps the last";
  // The library frees its map; the next plot reuses the window, with the plot's own upper limit.
  for (int32_t i = 0; i < m.size; ++i) m.matrix[i] = 5 - i;
  show(&m, 0x7FFFFFF8, -50, "second");
  dm_free_data(&m);
  EXPECT_EQ(a->windows().dbgPlotView, view);
  EXPECT_STREQ(view->config()->titleSTR(), "second");
  EXPECT_EQ(cell->zAxisMax(), cell->zDataMax());
  EXPECT_EQ(cell->zDataMax(), 5);
  EXPECT_EQ(cell->zAxisMin(), -50);
  EXPECT_EQ(static_cast<datamat*>(cell->dataPtr())->matrix[47], -42);
  // A map that cannot be copied shows nothing new and says why in the log.
  {
    CapturePrintf log;
    show(nullptr, 1, 0, "none");
    EXPECT_EQ(log.text(), "dbgFcPlotData:zAxisMax:zAxisMin:titleSTR:waitForUser:: " +
                              std::string(tb_err_name(ERR_INVALID_PARAM)) + "\n");
  }
  EXPECT_STREQ(view->config()->titleSTR(), "second");
  // The library's release removes the plot; the next one makes a new window.
  tb_dbg_fc_plot_free();
  EXPECT_EQ(a->windows().dbgPlotView, nullptr);
  m.window = {0, 0, 8, 6};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  show(&m, 1, 0, "third");
  dm_free_data(&m);
  ASSERT_NE(a->windows().dbgPlotView, nullptr);
  // Closing the application's window removes the plot.
  clickOn(w->closeBox());
  run();
  EXPECT_EQ(desk->appViewForModel(a), nullptr);
  EXPECT_EQ(a->windows().dbgPlotView, nullptr);
}

}  // namespace

}  // namespace desktop_test
