// The desktop's commands: its questions and switches, scripts, diagnostics, printing the screen,
// remote control and the main menu's "Desktop" entries.
#include "desktop/desk_fixture.h"
#include "app/app_cell_values.h"
#include "runtime/class.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/fake_clock.h"
#include "support/run_shell.h"

namespace desk_commands_test {

using namespace desktest;

namespace {

// ---- the desktop's commands

struct Recorded {
  std::vector<std::string> calls;
  int answer = 1;
};
Recorded g_rec;
int recordRun(rt::Object* app, const char* path, int mode) {
  g_rec.calls.push_back(std::string("run ") + (app ? static_cast<App*>(app)->labelSTR() : "nil") + " " + path + " " +
                        std::to_string(mode));
  return 0;
}
int recordDebug(rt::Object* app, const char* path) {
  g_rec.calls.push_back(std::string("debug ") + (app ? static_cast<App*>(app)->labelSTR() : "nil") + " " + path);
  return 0;
}
int recordQuestion(const char* text) {
  g_rec.calls.push_back(text);
  return g_rec.answer;
}

// The input of a chooser of the desktop's own file manager: each time it waits, it must be that
// manager's chooser; its Done button closes it.
present::HeadlessPresenter* g_screen = nullptr;
int g_chooserWaits = 0;
void chooserInput() {
  AppDesktop* d = AppDesktop::current();
  ChooseDialog* dialog = d && d->fileManager() ? d->fileManager()->currentDialog() : nullptr;
  if (!dialog || ++g_chooserWaits > 5) {
    ADD_FAILURE() << "no chooser of the desktop's file manager, or it did not close";
    std::abort();
  }
  LayerGroup* g = dialog->buttonGroup();
  for (uint32_t i = 0; g && i < g->frontLayerCount(); ++i)
    if (auto* k = static_cast<Button*>(g->frontLayerAtIndex(i)); k->str() && std::string(k->str()) == "Done") {
      g_screen->mouseMove(k->centerX(), k->centerY());
      g_screen->click(present::kButtonLeft);
    }
}

// The boxes of the library's presenter, recorded and answered OK.
std::vector<std::string> g_libraryBoxes;
int recordLibraryBox(uint16_t, const char*, const char* text) {
  g_libraryBoxes.push_back(text);
  return IDOK;
}

// The megabytes free to this user on the root directory, as Python reads them.
double pythonFreeMegabytes() {
  const std::string out = run_shell(
      "/usr/bin/python3 -c \"import os; v = os.statvfs('/'); print(v.f_bavail * v.f_frsize / 1048576)\"");
  return std::atof(out.c_str());
}

// The disk-usage box: its heading, then one line per drive; by default the one fixed drive C
// stands for the root directory.
void expectDiskUsageTable(const std::string& box) {
  const std::string heading = " Disk Space Available \n   MBytes   File System \n";
  ASSERT_EQ(box.rfind(heading, 0), 0u) << box;
  const std::string line = box.substr(heading.size());
  double mb = -1;
  char root[8] = "";
  ASSERT_EQ(std::sscanf(line.c_str(), " %lf   %7s", &mb, root), 2) << box;
  EXPECT_STREQ(root, "C:\\");
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one drive, one line: " << box;
  // Other writers change the free space meanwhile: within a percent.
  const double want = pythonFreeMegabytes();
  ASSERT_GT(want, 0);
  EXPECT_NEAR(mb, want, want * 0.01);
}

class DeskCommands : public Desk {
 protected:
  // Runs the call, which answers with a chooser of the desktop's file manager open, then the
  // desktop's loop until the chooser's Done button closes it: answers whether the chooser came up
  // (and was closed again).
  bool chooserShown(const std::function<void()>& call) {
    g_screen = &screen;
    g_chooserWaits = 0;
    modalInputSource = &chooserInput;
    // The file manager's own choosers serve while the file dialogs are switched off.
    const int32_t dialogs = startupSettings.useWindowsDialogs;
    startupSettings.useWindowsDialogs = 0;
    call();
    const bool open = desk->fileManager()->currentDialog() != nullptr;
    // The desktop as its loop shows it (its main loop is not running here).
    const int shown = desk->visible();
    desk->setVisibleFlag(1);
    const bool closed = BaseLayer::serveUntil([this] { return desk->fileManager()->currentDialog() == nullptr; });
    desk->setVisibleFlag(shown);
    startupSettings.useWindowsDialogs = dialogs;
    modalInputSource = nullptr;
    return open && closed && g_chooserWaits > 0;
  }
  void SetUp() override {
    Desk::SetUp();
    keepBoxes = u_box_presenter;
    u_box_presenter = &recordLibraryBox;
    g_libraryBoxes.clear();
    keep = BaseLyr::hooks;
    keepSettings = startupSettings;
    BaseLyr::hooks = {&recordRun, &recordDebug, &recordQuestion, &recordQuestion};
    g_rec = Recorded{};
    // The buttons pressed for the user spin through their press delay, which is not judged here.
    fakeclock::hurry();
  }
  void TearDown() override {
    fakeclock::uninstall();
    BaseLyr::hooks = keep;
    startupSettings = keepSettings;
    u_box_presenter = keepBoxes;
    Desk::TearDown();
  }
  u_box_presenter_fn keepBoxes = nullptr;
  BaseLyr::Hooks keep{};
  startupSettingsT keepSettings{};
};

// Each question sets its own switch from the answer; a question nobody could answer (-1) leaves
// it as it was.
TEST_F(DeskCommands, EnableDisableQuestionsSetTheirSwitches) {
  struct Case {
    const char* op;
    const char* question;
    int32_t* flag;
  };
  int32_t logging = 0;
  const Case cases[] = {
      {"enableDisableWindowsDialogs", " Enable or disable windows dialogs ", &startupSettings.useWindowsDialogs},
      {"enableDisableScreenKeyboard", " Enable or disable touch screen pop-up keyboard ", &startupSettings.screenKeyboard},
      {"enableDisableTouchScreenOptions", " Enable or disable touch screen options ", &startupSettings.touchScreen},
      {"enableDisableServerLogging", " Enable or disable remote access server logging ", &logging},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    int32_t* flag = c.flag == &logging ? nullptr : c.flag;
    auto value = [&] { return flag ? *flag : BaseLyr::serverLogging(); };
    for (int answer : {1, 0, -1, 1, -1}) {
      const int32_t before = value();
      g_rec = Recorded{};
      g_rec.answer = answer;
      desk->perform(rt::intern(c.op));
      EXPECT_EQ(g_rec.calls, std::vector<std::string>{c.question});
      EXPECT_EQ(value(), answer < 0 ? before : answer) << answer;
    }
  }
}

// The library's questions are the desktop's while it exists; nobody can answer one in the
// background or while a script runs, so it is answered no there without asking.
TEST_F(DeskCommands, LibraryQuestionsGoToTheDesktop) {
  for (int answer : {1, 0}) {
    g_rec = Recorded{};
    g_rec.answer = answer;
    EXPECT_EQ(tb_confirm(" Delete %d of %s? ", 3, "the files") != 0, answer != 0);
    EXPECT_EQ(g_rec.calls, std::vector<std::string>{" Delete 3 of the files? "});
  }
  BaseLyr::hooks.confirm = keep.confirm;
  for (int background : {1, 0}) {
    startupSettings.backgroundMode = background;
    const int32_t keepInteractive = interactiveMode;
    interactiveMode = background;  // the other way: not interactive
    EXPECT_EQ(tb_confirm("Go on?"), 0);
    interactiveMode = keepInteractive;
  }
}

TEST_F(DeskCommands, ScriptsRunNowOrAfterTheCurrentEvent) {
  App* a = app("A");
  CapturePrintf log;
  // With no script set the user chooses one among the script files (the file manager's chooser
  // of that type); closing it without a pick runs nothing. The file chosen runs and stays the
  // desktop's script.
  TempDir dir;
  TempDir::write(dir / "pick.scr", "10 print 1\n");
  EXPECT_TRUE(chooserShown([&] { desk->userRunScript(); }));
  EXPECT_EQ(desk->fileManager()->lastType(), BaseLyr::kScriptFileType);
  EXPECT_TRUE(g_rec.calls.empty());
  desk->fileManager()->nextPath((dir / "pick.scr").c_str());
  desk->perform(rt::sel<"userRunScript">);
  desk->fileManager()->nextPath("");
  EXPECT_EQ(g_rec.calls, std::vector<std::string>{"run nil " + (dir / "pick.scr") + " 1"});
  EXPECT_EQ(desk->scriptFilenameSTR(), dir / "pick.scr");
  g_rec.calls.clear();
  // The Desktop menu's Run Script offers the chooser again, the last script its default: the
  // pick runs.
  for (int again = 0; again < 2; ++again) {
    EXPECT_TRUE(chooserShown([&] { desk->perform(rt::sel<"userChooseAndRunScript">); }));
    EXPECT_TRUE(g_rec.calls.empty());
  }
  desk->fileManager()->nextPath((dir / "pick.scr").c_str());
  desk->perform(rt::sel<"userChooseAndRunScript">);
  desk->fileManager()->nextPath("");
  EXPECT_EQ(g_rec.calls, std::vector<std::string>{"run nil " + (dir / "pick.scr") + " 1"});
  g_rec.calls.clear();
  desk->perform(rt::sel<"scriptFilenameSTR:">, "start.tqs");
  desk->perform(rt::sel<"userRunScript">);
  desk->userDebugScript();
  EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"run nil start.tqs 1", "debug nil start.tqs"}));
  // Without a debugger the script runs plainly, and the log says so.
  g_rec.calls.clear();
  BaseLyr::hooks.debugScript = nullptr;
  desk->userDebugScript();
  EXPECT_EQ(g_rec.calls, std::vector<std::string>{"run nil start.tqs 1"});
  EXPECT_NE(log.text().find("No script debugger: start.tqs runs without it\n"), std::string::npos);
  // A debug session set up during an event starts after it, once.
  BaseLyr::hooks.debugScript = &recordDebug;
  g_rec.calls.clear();
  desk->perform(rt::sel<"setupScriptDebugSessionForApp:scriptFilenameSTR:">, a, "debug.tqs");
  EXPECT_TRUE(g_rec.calls.empty());
  run();
  EXPECT_EQ(g_rec.calls, std::vector<std::string>{"debug A debug.tqs"});
}

// An application file saved with "Auto Run Script:" on runs its "Script File:" for the
// application, as a user's run, when it is loaded onto the desktop; saved with it off, or with no
// file named, nothing runs.
TEST_F(DeskCommands, ALoadedApplicationRunsItsLoadTimeScript) {
  TempDir dir;
  const struct {
    bool on;
    const char* script;
    bool runs;
  } cases[] = {
      {false, "start.scr", false},
      {true, "", false},
      {true, "start.scr", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.on) + " " + c.script);
    App* made = rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>();
    ASSERT_NE(made, nullptr);
    app_cells::setState(made, "P_AUTO_RUN_SCRIPT", c.on);
    app_cells::setText(made, "P_SCRIPT_FILE", c.script);
    ASSERT_EQ(app_cells::stateOf(made, "P_AUTO_RUN_SCRIPT"), c.on) << "the application has the cell";
    auto* cfg = rt::make<AppVwCfg>();
    cfg->client(made);
    const std::string path = dir / "loaded.app";
    rt::CharString* saved = saveAppTo(made, cfg, path.c_str());
    ASSERT_EQ(saved, nullptr) << saved->str();
    cfg->freeFrontConfigs();
    cfg->free();
    made->free();
    g_rec.calls.clear();
    AppIconVw* icon = nullptr;
    rt::CharString* why = desk->loadAppFrom(path.c_str(), &icon);
    ASSERT_EQ(why, nullptr) << why->str();
    ASSERT_NE(icon, nullptr);
    const std::string run = std::string("run ") + static_cast<App*>(icon->masterModel())->labelSTR() + " start.scr 1";
    EXPECT_EQ(g_rec.calls, c.runs ? std::vector<std::string>{run} : std::vector<std::string>{});
  }
}

TEST_F(DeskCommands, DiagnosticOptionsFileOperationsAndTheLog) {
  CapturePrintf log;
  startupSettings.diagnosticOptions = 0x10000000 | 0x40 | 0x2;
  desk->perform(rt::sel<"showDiagnosticOptions">);
  EXPECT_EQ(log.text(), "Diagnostic options:\n    Keep SWLI diagnostic data\n    Trace TessaScript\n    Time analysis\n");
  // The lowest and the highest bit have their names; no bit set says so.
  log.clear();
  startupSettings.diagnosticOptions = 0x80000001u;
  desk->perform(rt::sel<"showDiagnosticOptions">);
  startupSettings.diagnosticOptions = 0;
  desk->perform(rt::sel<"showDiagnosticOptions">);
  EXPECT_EQ(log.text(),
            "Diagnostic options:\n    Keep all intensity buckets\n    Ramp diagnostics\n"
            "Diagnostic options: NONE\n");
  // The file operations are the dialog of the desktop's own file manager.
  EXPECT_TRUE(chooserShown([&] { desk->perform(rt::sel<"doFileOps">); }));

  // The log opens in the configured editor (here a script that copies what it is given).
  TempDir dir;
  const std::string editor = dir / "editor.sh", copy = dir / "seen.txt";
  TempDir::write(editor, "#!/bin/sh\ncat \"$1\" > \"" + copy + ".part\" && mv \"" + copy + ".part\" \"" + copy + "\"\n");
  ASSERT_EQ(chmod(editor.c_str(), 0755), 0);
  TempDir::write(dir / "TessaLog.txt", "the log so far\n");
  char keepEditor[sizeof textEditorPath], keepLog[sizeof logFilePath];
  std::memcpy(keepEditor, textEditorPath, sizeof keepEditor);
  std::memcpy(keepLog, logFilePath, sizeof keepLog);
  std::snprintf(textEditorPath, sizeof textEditorPath, "%s", editor.c_str());
  std::snprintf(logFilePath, sizeof logFilePath, "%s", (dir / "TessaLog.txt").c_str());
  desk->perform(rt::sel<"viewLogFile">);
  for (int i = 0; i < 200 && access(copy.c_str(), F_OK) != 0; ++i) usleep(25000);
  EXPECT_EQ(TempDir::read(copy), "the log so far\n");
  EXPECT_TRUE(g_libraryBoxes.empty());
  // A viewer that cannot be started, or that gives up at once, is said in a box with the log's
  // path, so the user can open it another way.
  const std::string failing = dir / "no-viewer.sh";
  TempDir::write(failing, "#!/bin/sh\nexit 3\n");
  ASSERT_EQ(chmod(failing.c_str(), 0755), 0);
  for (const std::string& viewer : {failing, dir / "missing-viewer"}) {
    SCOPED_TRACE(viewer);
    g_libraryBoxes.clear();
    std::snprintf(textEditorPath, sizeof textEditorPath, "%s", viewer.c_str());
    desk->perform(rt::sel<"viewLogFile">);
    EXPECT_EQ(g_libraryBoxes,
              std::vector<std::string>{" No viewer could be started for the log file. \n " + (dir / "TessaLog.txt") + " "});
  }
  std::memcpy(textEditorPath, keepEditor, sizeof keepEditor);
  std::memcpy(logFilePath, keepLog, sizeof keepLog);
}

// The screen prints as one page: poppler renders the PDF, and the middle of the page shows the
// desktop's colour.
TEST_F(DeskCommands, PrintScreenPrintsTheDesktop) {
  TempDir dir;
  PrintSettings settings;
  settings.output_path = dir / "screen.pdf";
  GpCairoPrintHost printer(settings);
  gp_setPrintHost(&printer);
  app("A");
  desk->setVisible(1);
  EXPECT_EQ(desk->printScreen(), 0);
  gp_setPrintHost(nullptr);
  EXPECT_EQ(pdf_pages(settings.output_path), 1);
  ASSERT_EQ(system(("pdftoppm -r 30 -singlefile " + settings.output_path + " " + (dir / "page")).c_str()), 0);
  const std::string ppm = TempDir::read(dir / "page.ppm");
  int w = 0, h = 0, max = 0, used = 0;
  ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used), 3);
  const size_t at = size_t(used) + 1 + (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 3;
  ASSERT_LT(at + 2, ppm.size());
  // The desktop's colour (0.1, 0.2, 0.2), within what the PDF's rendering may round.
  EXPECT_NEAR(uint8_t(ppm[at]), 26, 3);
  EXPECT_NEAR(uint8_t(ppm[at + 1]), 51, 3);
  EXPECT_NEAR(uint8_t(ppm[at + 2]), 51, 3);
  EXPECT_TRUE(g_libraryBoxes.empty());
  // Without a printer (a spooler that finds none) a box says the screen was not printed.
  PrintSettings none;
  none.lp_program = "false";
  GpCairoPrintHost refused(none);
  gp_setPrintHost(&refused);
  EXPECT_NE(desk->printScreen(), 0);
  gp_setPrintHost(nullptr);
  EXPECT_EQ(g_libraryBoxes, std::vector<std::string>{" The screen was not printed: \n no printer could be reached. "});
}

// F11 steps remote control off -> idle -> active; while a client controls the program the local
// user's clicks do nothing, Escape gives control back, Ctrl+F11 turns remote control off. With the
// remote-access server running in the foreground F11 goes to the front application instead. A
// request whose low word is Ctrl+C's code ends nothing.
TEST_F(DeskCommands, F11AndRequestEventsGoToRemoteControl) {
  TempDir run_dir;
  ASSERT_EQ(chmod(run_dir.path().c_str(), 0700), 0);
  const char* keepRuntime = getenv("XDG_RUNTIME_DIR");
  const std::string keptRuntime = keepRuntime ? keepRuntime : "";
  setenv("XDG_RUNTIME_DIR", run_dir.path().c_str(), 1);
  trc_set_protocol_sequence("ncalrpc");
  trc_set_endpoint(("desk-" + std::to_string(getpid())).c_str());
  const bool keepEnabled = remoteControlEnabled;
  remoteControlEnabled = true;
  auto* a = static_cast<RemoteApp*>(app("A", RemoteApp::staticClass()));
  AppIconVw* icon = desk->iconOf(a);
  struct Step {
    const char* what;
    int32_t stateAfter;
  };
  auto f11 = [&](bool ctrl) {
    if (ctrl) screen.key(win::VK_CONTROL, true);
    screen.press(win::VK_F11);
    if (ctrl) screen.key(win::VK_CONTROL, false);
  };
  ASSERT_EQ(getRemoteControlState(), kRemoteOff);
  f11(false);
  run();
  EXPECT_EQ(getRemoteControlState(), kRemoteIdle);
  // F11 makes it active: the click on the icon does nothing then, and Ctrl+C leaves the active
  // state before it ends the loop.
  f11(false);
  clickOn(icon);
  run();
  EXPECT_EQ(desk->openCount(), 0);
  EXPECT_EQ(getRemoteControlState(), kRemoteIdle);
  // Active again: a request event that names no waiting request is taken and changes nothing,
  // Escape gives control back, and the click after it opens the application.
  f11(false);
  win::PostMessageA(gp_mainHwnd(), kMsgRemoteRequest, 12345, 0);
  screen.press(win::VK_ESCAPE);
  clickOn(icon);
  run();
  EXPECT_EQ(getRemoteControlState(), kRemoteIdle);
  EXPECT_EQ(desk->openCount(), 1);
  // The server of remote access runs: F11 is the front application's.
  remoteAccessRecordT record{};
  record.running1 = 1;
  remoteAccessRecordT* keepRecord = remoteAccessRecord;
  remoteAccessRecord = &record;
  f11(false);
  run();
  EXPECT_EQ(a->asked, 1);
  EXPECT_EQ(getRemoteControlState(), kRemoteIdle);
  remoteAccessRecord = keepRecord;
  f11(true);
  run();
  EXPECT_EQ(getRemoteControlState(), kRemoteOff);
  EXPECT_EQ(a->asked, 1);
  // A request while remote control is off is no key, whatever its low word: Ctrl+C's code there
  // does not end the loop, and the F11 after it still makes remote control idle.
  win::PostMessageA(gp_mainHwnd(), kMsgRemoteRequest, 1, 3);
  f11(false);
  run();
  EXPECT_EQ(getRemoteControlState(), kRemoteIdle);
  f11(true);
  run();
  EXPECT_EQ(getRemoteControlState(), kRemoteOff);
  // Shift is no Ctrl, Ctrl+F11 while active is ignored, and the right Ctrl counts as the left
  // does. Each run ends with the Ctrl+C that ends the loop, which leaves the active state.
  auto held = [&](int32_t key) {
    screen.key(key, true);
    screen.press(win::VK_F11);
    screen.key(key, false);
  };
  held(win::VK_SHIFT);     // off -> idle
  held(win::VK_SHIFT);     // idle -> active
  held(win::VK_CONTROL);   // active: nothing (were it idle now, the next would turn it off)
  held(win::VK_CONTROL);   // active: nothing
  run();                   // Ctrl+C: active -> idle
  EXPECT_EQ(getRemoteControlState(), kRemoteIdle);
  held(win::VK_RCONTROL);  // idle -> off
  run();
  EXPECT_EQ(getRemoteControlState(), kRemoteOff);
  held(win::VK_CONTROL);   // off: nothing
  run();
  EXPECT_EQ(getRemoteControlState(), kRemoteOff);
  remoteControlEnabled = keepEnabled;
  if (keptRuntime.empty())
    unsetenv("XDG_RUNTIME_DIR");
  else
    setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
}

// Every entry of the main menu's "Desktop" sub-menu does its command.
TEST_F(DeskCommands, MainMenuOffersTheDesktopCommands) {
  Menu* commands = nullptr;
  rt::OrdCltn* top = desk->baseLayerMenu()->children();
  for (uint32_t i = 0; i < top->size(); ++i)
    if (std::string(static_cast<Menu*>(top->at(int(i)))->str()) == "Desktop") commands = static_cast<Menu*>(top->at(int(i)));
  ASSERT_NE(commands, nullptr);
  std::vector<std::string> labels;
  for (uint32_t i = 0; i < commands->children()->size(); ++i)
    labels.push_back(static_cast<Menu*>(commands->children()->at(int(i)))->str());
  EXPECT_EQ(labels, (std::vector<std::string>{"Run Script", "Debug Script", "View Log File", "Disk Usage",
                                              "Memory Usage", "Print Screen", "File Operations", "Diagnostic Options",
                                              "Options"}));
  std::vector<Menu*> leaves;
  std::vector<Menu*> todo{commands};
  while (!todo.empty()) {
    Menu* m = todo.back();
    todo.pop_back();
    rt::OrdCltn* kids = m->children();
    for (uint32_t i = kids ? kids->size() : 0; i-- > 0;) {
      auto* k = static_cast<Menu*>(kids->at(int(i)));
      if (k->children() && k->children()->size())
        todo.push_back(k);
      else
        leaves.push_back(k);
    }
  }
  TempDir dir;
  PrintSettings settings;
  settings.output_path = dir / "menu.pdf";
  GpCairoPrintHost printer(settings);
  gp_setPrintHost(&printer);
  desk->setVisible(1);
  desk->scriptFilenameSTR("s.tqs");
  startupSettings.diagnosticOptions = 0x40;
  char keepLog[sizeof logFilePath];
  std::memcpy(keepLog, logFilePath, sizeof keepLog);
  logFilePath[0] = 0;
  struct Case {
    const char* label;
    const char* effect;  // the hook's record, or a log line
  };
  const Case cases[] = {
      {"Run Script", "dialog"},  // every time, the desktop's script picked in it
      {"Debug Script", "debug nil s.tqs"},
      {"View Log File", "viewLogFile: the log goes to the terminal\n"},
      {"Disk Usage", "box"},
      {"Memory Usage", "memory"},
      {"Print Screen", ""},
      {"File Operations", "dialog"},
      {"Diagnostic Options", "Diagnostic options:\n    Trace TessaScript\n"},
      {"Special Diagnostics", "popup"},
      {"Windows Dialogs", " Enable or disable windows dialogs "},
      {"Touch Screen Keyboard", " Enable or disable touch screen pop-up keyboard "},
      {"Touch Screen Options", " Enable or disable touch screen options "},
      {"Remote Access Server Logging", " Enable or disable remote access server logging "},
  };
  ASSERT_EQ(leaves.size(), sizeof cases / sizeof cases[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Menu* entry = nullptr;
    for (Menu* m : leaves)
      if (std::string(m->str()) == c.label) entry = m;
    ASSERT_NE(entry, nullptr);
    g_rec = Recorded{};
    CapturePrintf log;
    ASSERT_EQ(entry->receiver(), desk);
    if (std::string(c.effect) == "dialog") {
      EXPECT_TRUE(chooserShown([&] { desk->perform(entry->selector()); }));
      continue;
    }
    if (std::string(c.effect) == "box") {
      g_libraryBoxes.clear();
      desk->perform(entry->selector());
      ASSERT_EQ(g_libraryBoxes.size(), 1u);
      expectDiskUsageTable(g_libraryBoxes[0]);
      continue;
    }
    if (std::string(c.effect) == "popup") {
      // Each choice switches the diagnostics mode over, logs it and says it beside the pointer
      // until the next key, which is still delivered.
      const int32_t kept = startupSettings.diagnosticsEnabled;
      startupSettings.diagnosticsEnabled = 0;
      for (const char* said : {"Special diagnostics: ON\n", "Special diagnostics: OFF\n"}) {
        CapturePrintf each;
        const uint32_t layers = desk->frontLayerCount();
        EventQ::flush();
        screen.key('A', true);
        desk->perform(entry->selector());
        EXPECT_EQ(each.text(), said);
        EXPECT_EQ(startupSettings.diagnosticsEnabled, std::strstr(said, ": ON") ? 1 : 0);
        ASSERT_TRUE(EventQ::eventReady());
        EXPECT_EQ(EventQ::readEvent(), uint32_t(kEvKeyboard));
        EXPECT_EQ(desk->frontLayerCount(), layers) << "the note is gone";
      }
      startupSettings.diagnosticsEnabled = kept;
      continue;
    }
    if (std::string(c.effect) == "memory") {
      // The long form of the memory status, logged as it is shown.
      g_libraryBoxes.clear();
      desk->perform(entry->selector());
      ASSERT_EQ(g_libraryBoxes.size(), 1u);
      EXPECT_EQ(log.text(), g_libraryBoxes[0]);
      for (const char* line : {" Total RAM Size ", " Percent RAM Load ", " Available Virtual Size "}) {
        EXPECT_NE(g_libraryBoxes[0].find(line), std::string::npos) << line << g_libraryBoxes[0];
      }
      continue;
    }
    desk->perform(entry->selector());
    if (!c.effect[0])
      EXPECT_EQ(access(settings.output_path.c_str(), F_OK), 0) << "the screen was printed";
    else if (c.effect[std::strlen(c.effect) - 1] == '\n')
      EXPECT_EQ(log.text(), c.effect);
    else
      EXPECT_EQ(g_rec.calls, std::vector<std::string>{c.effect});
  }
  gp_setPrintHost(nullptr);
  std::memcpy(logFilePath, keepLog, sizeof keepLog);
}

// The entry of a menu with the label, or nil.
Menu* menu_child(Menu* m, const char* label) {
  rt::OrdCltn* kids = m ? m->children() : nullptr;
  for (uint32_t i = 0; kids && i < kids->size(); ++i)
    if (std::string(static_cast<Menu*>(kids->at(int(i)))->str()) == label) return static_cast<Menu*>(kids->at(int(i)));
  return nullptr;
}

// The microscope family's entries of New Application: each a command the desktop answers.
TEST_F(DeskCommands, NewApplicationOffersTheMicroscopeApplications) {
  const auto child = menu_child;
  Menu* microscope = child(child(desk->baseLayerMenu(), "New Application"), "Microscope");
  ASSERT_NE(microscope, nullptr);
  std::vector<std::string> rows;
  for (uint32_t i = 0; i < microscope->children()->size(); ++i) {
    auto* e = static_cast<Menu*>(microscope->children()->at(int(i)));
    EXPECT_EQ(e->receiver(), desk);
    EXPECT_TRUE(desk->respondsTo(e->selector())) << e->selector().name();
    rows.push_back(std::string(e->str()) + "|" + e->selector().name());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Microscope|newVexorApp", "Step Height|newStepHtApp",
                                            "Wall Angle|newWallAngApp", "Edge Blend|newEdgeApp",
                                            "Advanced Texture|newAdvTextApp",
                                            "ABS Geometry|newMagHdApp", "ABS Geometry 2|newMagHdApp2",
                                            "Pole Tip Recession|newPoleTipRecApp",
                                            "MR Pole Tip Recession|newMRPoleTipRecApp",
                                            "Trimmed Pole Tip Recession|newTrimPtrApp"}));
}

// The three asphere entries of New Application's RQI submenu, one after the other, each making
// its own class of application, which names itself.
TEST_F(DeskCommands, NewApplicationRqiOffersTheThreeAsphereApplications) {
  Menu* rqi = menu_child(menu_child(desk->baseLayerMenu(), "New Application"), "RQI");
  ASSERT_NE(rqi, nullptr);
  struct Entry {
    const char* label;
    const char* op;
    const char* cls;
    const char* title;
  } entries[] = {{"Asphere", "newAsphereApp", "AsphereApp", "Asphere Application"},
                 {"Multi-Region Asphere", "newMRAsphereApp", "MRAsphereApp", "Multi-Region Asphere Application"},
                 {"Kinoform Asphere", "newKinoformAsphereApp", "KinoformAsphereApp", "Kinoform Asphere Application"}};
  rt::OrdCltn* kids = rqi->children();
  ASSERT_NE(kids, nullptr);
  int first = -1;
  for (uint32_t i = 0; i < kids->size(); ++i)
    if (std::string(static_cast<Menu*>(kids->at(int(i)))->str()) == entries[0].label) first = int(i);
  ASSERT_GE(first, 0);
  ASSERT_LE(uint32_t(first) + 3, kids->size());
  gp_backgroundModeFlag = 1;  // a missing instrument takes the default answer
  for (int k = 0; k < 3; ++k) {
    const Entry& e = entries[k];
    SCOPED_TRACE(e.label);
    auto* item = static_cast<Menu*>(kids->at(first + k));
    EXPECT_STREQ(item->str(), e.label);
    EXPECT_EQ(item->receiver(), desk);
    EXPECT_EQ(item->selector(), rt::intern(e.op));
    const int before = desk->loadedCount();
    desk->perform(item->selector());
    ASSERT_EQ(desk->loadedCount(), before + 1);
    App* made = desk->appModelFrontMost();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->classInfo()->name(), e.cls);
    EXPECT_STREQ(made->labelSTR(), e.title);
  }
  gp_backgroundModeFlag = 0;
}

}  // namespace

}  // namespace desk_commands_test
