// The report window of a real application on a headless screen: the window the application
// window's menu makes, its own cells repaired after loading, the report text in its four layouts
// against hand-written files, logs read back by Python's csv module, the log names, the commands'
// failures, the post-log command and when the application's end-of-results notice logs and prints.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/application_file.h"
#include "app_build.h"
#include "app_windows.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/remote_control.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/id_array.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "support/run_shell.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/events/timer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_print.h"
#include "toolkit/platform/gp_print_host.h"
#include "views/item_configs.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/report/report_layout.h"
#include "views/report/report_vw.h"
#include "views/report/report_vw_cfg.h"
#include "views/value_items.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The lines a printer was given, page by page.
struct LinePrinter : gdi::PrinterSink {
  std::vector<std::string> lines;
  int deviceCaps(int i) override {
    switch (i) {
      case gdi::HORZRES: return 4800;
      case gdi::VERTRES: return 6600;
      case gdi::LOGPIXELSX:
      case gdi::LOGPIXELSY: return 600;
      default: return 0;
    }
  }
  int escape(int, const void*, int) override { return 1; }
  int startDoc(const char*) override { return 1; }
  int endDoc() override { return 1; }
  int startPage() override { return 1; }
  int endPage() override { return 1; }
  void selectPalette(const gdi::Palette*) override {}
  bool textOut(const gdi::PrinterTextRun& run) override {
    lines.emplace_back(run.utf8, size_t(run.utf8_len));
    return true;
  }
  int stretchDIB(int, int, int h, int, int, int, int, int, const void*, const gdi::BITMAPINFO*, gdi::UINT,
                 gdi::DWORD) override {
    return h;
  }
};

// Counts the print requests and cancels each (nothing printed, no failure), or prints to the
// line printer when one is given.
struct CountingPrintHost : GpPrintHost {
  int withDialog = 0, withoutDialog = 0;
  LinePrinter* printer = nullptr;
  bool dialogError = false;  // the platform's print dialog fails
  int printDialog(gdi::HWND, bool useDefault, gdi::HDC* out) override {
    ++(useDefault ? withoutDialog : withDialog);
    *out = printer && !dialogError ? gdi::CreatePrinterDC(printer) : nullptr;
    if (dialogError) return GP_PRINT_DIALOG_ERROR;
    return printer ? GP_PRINT_OK : GP_PRINT_CANCELLED;
  }
};

}  // namespace

class ReportWindow : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    app = build("App");
    ASSERT_NE(app, nullptr);
    appCfg = rt::make<AppVwCfg>();
    appCfg->client(app);
    gp_setPrintHost(&printHost);
    userAbortFlag = 0;
  }
  void TearDown() override {
    gp_setPrintHost(nullptr);
    free_app_windows(window, appCfg);
    if (app) app->free();
    colors->free();
    gp_backgroundModeFlag = 0;
    userAbortFlag = 0;
    ModalScriptFixture::TearDown();
  }
  ReportVwCfg* newWindow() { return new_app_window<ReportVwCfg>(appCfg, &AppVwCfg::newReportViewConfig); }
  ReportVw* open(ReportVwCfg* cfg) { return window = open_app_window<ReportVw>(cfg, root); }
  static ParamCell* param(ReportVwCfg* cfg, uint32_t slot) { return static_cast<ParamCell*>(cfg->parameters()->at(slot)); }
  static void format(ReportVwCfg* cfg, int key) { static_cast<SelPC*>(param(cfg, 3))->selectionKey(key); }
  static void logDir(ReportVwCfg* cfg, const std::string& dir) { static_cast<StrPC*>(param(cfg, 5))->string(dir.c_str()); }
  static void logFile(ReportVwCfg* cfg, const char* name) { static_cast<StrPC*>(param(cfg, 1))->string(name); }
  // An annotation item with the text (label over it for a two-line item) whose top left lies at
  // the character cell (col, row) of the content area.
  Layer* note(const char* text, int col, int row, const char* labelOver = nullptr) {
    ReportVwCfg* cfg = window->reportConfig();
    AnnotVwCfg* a = AnnotVwCfg::masterConfig(nullptr, appCfg);
    a->annotSTR(text);
    if (labelOver) a->labelSTR(labelOver)->layout(AnnotVw::kNameOverValue);
    a->borderWidth(-1);
    cfg->addFrontConfig(a);
    auto* v = static_cast<Layer*>(a->viewClass()->perform(rt::sel<"createViewOf:masterView:">, a, window->masterView()).obj());
    Layer* area = window->applicationLayer();
    v->attachTo(area);
    Font* f = Font::defaultFont();
    v->origin(area->asAbsolute(pt_make(col * f->widthOfM(), row * f->height())));
    return v;
  }
  // The item off the window, its configuration out of the report and both freed.
  static void drop(Layer* item) {
    Config* c = static_cast<ItemVw*>(item)->config();
    item->removeFromBackLayer();
    item->free();
    c->removeFromBackConfig();
    c->free();
  }
  std::string body(int32_t fmt) {
    TempDir d;
    const std::string path = d / "body";
    FILE* f = std::fopen(path.c_str(), "wb");
    rt::CharString* failure = window->appendReportToFile(f, fmt);
    std::fclose(f);
    std::string said = failure ? failure->str() : "";
    if (failure) failure->free();
    return said.empty() ? read_file(path) : "FAILED:" + said;
  }

  ColorMap* colors = nullptr;
  App* app = nullptr;
  AppVwCfg* appCfg = nullptr;
  ReportVw* window = nullptr;
  CountingPrintHost printHost;
  TempDir dir;
};

TEST_F(ReportWindow, TheApplicationMenuMakesAWindowWithItsEightDefaultItems) {
  ReportVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  EXPECT_STREQ(cfg->titleSTR(), "Report");
  EXPECT_EQ(cfg->client(), app);
  EXPECT_EQ(cfg->normalViewRequired(), 1);
  EXPECT_EQ(cfg->loggingEnabled(), 0);
  EXPECT_EQ(cfg->reportFormatType(), 0);
  EXPECT_STREQ(cfg->logFilenameParamSTR(), "MyReport.rep");
  EXPECT_STREQ(cfg->logDirnameParamSTR(), ".");
  EXPECT_STREQ(cfg->postLogCmdSTR(), "");
  EXPECT_STREQ(cfg->logFilenameAttrSTR(), "");
  const struct {
    const char* label;
    int x, y;
  } expect[] = {{"Save Report", 6, 26},  {"Log Report", 6, 50},  {"Print Report", 6, 74}, {"Logging:", 166, 26},
                {"Printing:", 166, 50}, {"Edit Report", 166, 74}, {"Log File:", 346, 26}, {"File Format:", 346, 50}};
  rt::OrdCltn* fronts = cfg->frontConfigs();
  ASSERT_EQ(fronts ? fronts->size() : 0, 8u);
  for (int i = 0; i < 8; ++i) {
    auto* f = static_cast<Config*>(fronts->at(i));
    ASSERT_TRUE(f->client()) << i;
    EXPECT_STREQ(static_cast<ParamCell*>(f->client())->labelSTR(), expect[i].label) << i;
    EXPECT_EQ(f->origin(), pt_make(expect[i].x, expect[i].y)) << i;
  }
  // The window opens 80 "M"s of the default font wide and 20 lines high, with no item grid.
  ReportVw* w = open(cfg);
  EXPECT_STREQ(w->defaultWindowTypeSTR(), "Report Window");
  EXPECT_EQ(w->canUseGrid(), 0);
  if (Font* f = Font::defaultFont()) {
    EXPECT_EQ(w->defaultExtent(), pt_make(int16_t(80 * f->widthOfM()), int16_t(20 * f->height())));
  }
  // The application window's menu entry asks for it by name.
  const uint32_t before = appCfg->frontConfigs()->size();
  appCfg->perform(rt::sel<"newReportViewConfig">);
  EXPECT_EQ(appCfg->frontConfigs()->size(), before + 1);
}

// The window's own cells as a new window makes them, and which settings keep its items live.
TEST_F(ReportWindow, ItsOwnCellsAndWhenTheyStayLive) {
  ReportVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  ASSERT_EQ(cfg->parameters()->capacity(), 6u);
  ASSERT_EQ(cfg->attributes()->capacity(), 2u);
  ASSERT_EQ(cfg->actuators()->capacity(), 4u);
  const struct {
    uint32_t slot;
    const char* cls;
    const char* label;
    int32_t maxLen, width;
  } texts[] = {{1, "FNamePC", "Log File:", 40, 20}, {2, "StrPC", "Post-log Command:", 60, 60},
               {5, "DirNamePC", "Log Dir:", 80, 40}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.label);
    auto* c = static_cast<StrPC*>(param(cfg, t.slot));
    EXPECT_TRUE(c->isMemberOf(rt::class_named(t.cls)));
    EXPECT_STREQ(c->labelSTR(), t.label);
    EXPECT_EQ(c->maxLen(), t.maxLen);
    EXPECT_EQ(c->defaultWidth(), t.width);
  }
  auto entries = [](ParamCell* c) {
    auto* s = static_cast<SelPC*>(c);
    std::vector<std::pair<int32_t, std::string>> e;
    for (int32_t i = 0; i < s->nSelections(); ++i) e.emplace_back(s->keyAt(i), s->labelAt(i));
    return e;
  };
  using Entries = std::vector<std::pair<int32_t, std::string>>;
  EXPECT_EQ(entries(param(cfg, 0)), (Entries{{0, "Off"}, {1, "On"}, {2, "On Load"}}));
  EXPECT_EQ(static_cast<SelPC*>(param(cfg, 0))->dropDownMenu(), 1);
  EXPECT_EQ(entries(param(cfg, 3)),
            (Entries{{0, "As Displayed"}, {1, "Comma Separated"}, {2, "Tab Separated"}, {3, "On Single Line"}}));
  EXPECT_STREQ(param(cfg, 4)->labelSTR(), "Printing:");
  EXPECT_EQ(static_cast<BoolPC*>(param(cfg, 4))->state(), 0);
  for (uint32_t slot : {0u, 1u}) {
    auto* a = static_cast<StrPC*>(cfg->attributes()->at(slot));
    EXPECT_STREQ(a->labelSTR(), slot == 0 ? "Log File:" : "Log Dir:");
    EXPECT_EQ(a->maxLen(), 80);
    EXPECT_EQ(a->defaultWidth(), 40);
    EXPECT_EQ(a->readOnly(), 1);
    EXPECT_EQ(a->dataValid(), 0);
  }
  // Only with logging off and printing off does the window let its items go.
  const struct {
    int logging, printing;
    bool staysActive;
  } live[] = {{0, 0, false}, {1, 0, true}, {2, 0, true}, {0, 1, true}, {2, 1, true}};
  for (const auto& l : live) {
    SCOPED_TRACE(testing::Message() << l.logging << " " << l.printing);
    static_cast<SelPC*>(param(cfg, 0))->selectionKey(l.logging);
    static_cast<BoolPC*>(param(cfg, 4))->state(l.printing);
    cfg->activateAll();
    ASSERT_EQ(cfg->active(), 1);
    cfg->deactivateAll();
    EXPECT_EQ(cfg->active(), l.staysActive ? 1 : 0);
  }
}

TEST_F(ReportWindow, ALoadedWindowHasItsListsRepaired) {
  ReportVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  // An older file: "File Format:" without key 2, a seventh control, no "Post-log Command:", a
  // last-logged file shown, the logging button without its action.
  auto* oldFormat = SelPC::withEntries("", "File Format:", {{0, "As Displayed"}, {1, "Comma Separated"}, {3, "On Single Line"}});
  oldFormat->selectionKey(3);
  if (rt::Object* was = cfg->parameters()->atPut(3, oldFormat)) was->free();
  if (rt::Object* was = cfg->parameters()->atPut(2, nullptr)) was->free();
  cfg->parameters()->capacity(7);
  auto* extra = rt::make<BoolPC>();
  extra->labelSTR("Extra:");
  cfg->parameters()->atPut(6, extra);
  static_cast<ActPC*>(cfg->actuators()->at(1))->actionSelector(rt::Sel());
  cfg->logFilenameAttrSTR("Old.rep");
  static_cast<StrPC*>(param(cfg, 1))->string("Kept.rep");
  static_cast<StrPC*>(param(cfg, 1))->maxLen(12);
  cfg->removeFromBackConfig();
  rt::AsciiFiler writer;
  const std::string text = writer.archiveText(cfg);
  cfg->attachTo(appCfg);
  rt::AsciiFiler reader;
  reader.quiet(true);
  rt::Object* read = reader.readBytes(text);
  ASSERT_TRUE(read && read->isKindOf(ReportVwCfg::staticClass())) << text;
  auto* loaded = static_cast<ReportVwCfg*>(read);
  Config* readMaster = loaded->masterConfig();
  loaded->masterConfig(appCfg);
  if (readMaster && readMaster != appCfg) readMaster->free();
  loaded->client(app);
  ASSERT_EQ(loaded->parameters()->capacity(), 6u);
  auto* fmt = static_cast<SelPC*>(param(loaded, 3));
  EXPECT_TRUE(fmt->hasKey(2));
  EXPECT_EQ(fmt->nSelections(), 4);
  EXPECT_EQ(loaded->reportFormatType(), 3);
  EXPECT_STREQ(static_cast<ParamCell*>(param(loaded, 2))->labelSTR(), "Post-log Command:");
  EXPECT_STREQ(loaded->logFilenameParamSTR(), "Kept.rep");
  EXPECT_EQ(static_cast<StrPC*>(param(loaded, 1))->maxLen(), 40) << "the log file's limit restored";
  EXPECT_STREQ(loaded->logFilenameAttrSTR(), "");
  EXPECT_EQ(static_cast<ActPC*>(loaded->actuators()->at(1))->actionSelector(), rt::intern("logReport"));
  // The items find their own cells again.
  EXPECT_EQ(loaded->engageClientsAll(), 1);
  rt::OrdCltn* fronts = loaded->frontConfigs();
  ASSERT_EQ(fronts ? fronts->size() : 0, 8u);
  EXPECT_EQ(static_cast<Config*>(fronts->at(0))->client(), loaded->actuators()->at(0));
  EXPECT_EQ(static_cast<Config*>(fronts->at(7))->client(), loaded->parameters()->at(3));
  loaded->freeFrontConfigs();
  loaded->free();
}

// Two items in one row (the one further left added later), a two-line item, an empty row, an
// item past the grid's right edge (cut), in each layout.
TEST_F(ReportWindow, LayoutsMatchTheHandWrittenFiles) {
  open(newWindow());
  note("Beta", 20, 0);
  note("Alpha", 2, 0);
  note("2.5", 4, 2, "Width");
  note("End", 0, 6);
  const struct {
    int format;
    const char* file;
  } cases[] = {{0, "layout_displayed.rep"}, {1, "layout_comma.rep"}, {2, "layout_tab.rep"}, {3, "layout_single.rep"}};
  for (const auto& c : cases) {
    // The files hold LF line ends: the body here is written to a plain file.
    EXPECT_EQ(body(c.format), read_file(std::string(TS_TEST_DATA) + "/report/" + c.file)) << c.file;
  }
}

TEST_F(ReportWindow, AnEmptyReportWritesNothingNotEvenTheSingleLineEnd) {
  open(newWindow());
  for (int f = 0; f < 4; ++f) EXPECT_EQ(body(f), "") << f;
}

TEST(ReportLayout, CharactersOutsideTheGridAreDropped) {
  // Cells 10 x 20. The items reach x 29 at most: 3 columns, times three = 9 columns. A line that
  // starts left of the grid is lost whole: only a stored character moves the writing on.
  std::vector<report::PlacedText> items = {{0, 0, 29, 19, "abcdefghijkl"}, {-20, 20, 9, 39, "xyz"}, {0, 40, 9, 59, "1\n2\n3"}};
  EXPECT_EQ(report::compose_rows(items, report::kAsDisplayed, 10, 20),
            (std::vector<std::string>{"abcdefghi", "", "1"}));
  // Separated: appended to the row, the last character (the separator) removed.
  items = {{30, 0, 39, 19, "b,"}, {0, 0, 9, 19, "a,"}, {0, 20, 9, 39, "x,\ny,"}};
  EXPECT_EQ(report::compose_rows(items, report::kCommaSeparated, 10, 20), (std::vector<std::string>{"a,b", "x"}));
  // A separated row is cut at the grid's width too (9 columns), then loses its last character.
  items = {{0, 0, 29, 19, "abcdefghijkl,"}};
  EXPECT_EQ(report::compose_rows(items, report::kCommaSeparated, 10, 20), (std::vector<std::string>{"abcdefgh"}));
}

TEST_F(ReportWindow, LoggedFilesHaveOneTitleAndReadAsCsv) {
  ReportVwCfg* cfg = newWindow();
  open(cfg);
  note("Alpha", 0, 0);
  note("Be,ta", 20, 0);
  note("2.5", 0, 2, "Width");
  logDir(cfg, dir.path());
  for (int fmt : {1, 2}) {
    format(cfg, fmt);
    const std::string name = fmt == 1 ? "comma.rep" : "tab.rep";
    logFile(cfg, name.c_str());
    for (int i = 0; i < 3; ++i) cfg->logReport();
    EXPECT_EQ(app->errorNum(), 0);
    const std::string py = std::string("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline=''),delimiter=sys.argv[2]))\n"
                                       "print(repr(rows))\n");
    TempDir scripts;
    std::ofstream(scripts / "read.py") << py;
    const std::string got = run_shell("/usr/bin/python3 " + (scripts / "read.py") + " " + (dir / name) + " '" +
                                      (fmt == 1 ? "," : "\t") + "'");
    std::string rows = "[[' Quor Tessaray Report ']";
    for (int i = 0; i < 3; ++i) rows += ", ['Alpha', 'Be,ta'], ['Width'], ['2.5']";
    EXPECT_EQ(got, rows + "]\n") << name;
    EXPECT_STREQ(cfg->logFilenameAttrSTR(), name.c_str());
  }
  // Format 3: the title on a line of its own, then one line per logging.
  format(cfg, 3);
  logFile(cfg, "single.rep");
  cfg->logReport();
  cfg->logReport();
  const std::string line = "\"Alpha\"\t\"Be,ta\"\t\"Width\"\t\"2.5\"\t\r\n";
  EXPECT_EQ(read_file(dir / "single.rep"), "\" Quor Tessaray Report \"\r\n" + line + line);
  // Saved in format 3 the title and the first field share the line; in format 0 with CR LF.
  rt::CharString* path = rt::make<rt::CharString>((dir / "saved3.rep").c_str());
  EXPECT_EQ(window->saveReportTo(path), nullptr);
  path->free();
  EXPECT_EQ(read_file(dir / "saved3.rep"), "\" Quor Tessaray Report \"" + line);
}

TEST_F(ReportWindow, ASaveThatCannotWriteAnswersTheFileManagersText) {
  ReportVwCfg* cfg = newWindow();
  open(cfg);
  note("Alpha", 0, 0);
  std::ofstream(dir / "plain") << "x";
  const struct {
    const char* path;
    const char* said;
  } cases[] = {
      {"missing/saved.rep", " Some component of pathname does not exist. "},
      {"plain/saved.rep", " Some component of pathname is not a directory. "},
  };
  for (const auto& c : cases) {
    rt::Owned<rt::CharString> path(rt::make<rt::CharString>((dir / c.path).c_str()));
    rt::Owned<rt::CharString> said(window->saveReportTo(path.get()));
    ASSERT_TRUE(said) << c.path;
    EXPECT_STREQ(said->str(), c.said) << c.path;
  }
}

TEST_F(ReportWindow, LogNamesAreSanitised) {
  const struct {
    const char* in;
    const char* out;
  } dirs[] = {{"", "./"},          {".", "./"},         {"a b", "a_b/"},          {"C:\\logs\\x", "/logs/x/"},
              {"a\\\\b//c", "a/b/c/"}, {"/abs/dir/", "/abs/dir/"}, {"x:y*?", "y__/"}, {"ab:c", "ab:c/"}, {"@#%+-_.!", "@#%+-_.!/"}};
  for (const auto& d : dirs) {
    std::string got;
    ASSERT_TRUE(report::log_dirname(d.in, &got)) << d.in;
    EXPECT_EQ(got, d.out) << d.in;
  }
  for (const char* climbing : {"..", "a/../b", "a\\..\\..", "../x"}) {
    std::string got = "untouched";
    EXPECT_FALSE(report::log_dirname(climbing, &got)) << climbing;
    EXPECT_EQ(got, "untouched");
  }
  const struct {
    const char* in;
    const char* out;
  } files[] = {{"MyReport.rep", "MyReport.rep"}, {"my report.rep", "my_report.rep"}, {"-x", "_x"}, {".hidden", "_hidden"},
               {"a\\b/c:d", "a_b_c_d"},         {"", ""},                           {"a!#%+-_.b", "a!#%+-_.b"}};
  for (const auto& f : files) EXPECT_EQ(report::log_filename(f.in), f.out) << f.in;
}

TEST_F(ReportWindow, LoggingCreatesDirectoriesAndRunsThePostLogCommandAfterClosing) {
  ReportVwCfg* cfg = newWindow();
  open(cfg);
  note("Alpha", 0, 0);
  const std::string nested = dir / "one/two";
  logDir(cfg, nested);
  // The command sees the whole file: it runs after the file is closed.
  std::ofstream(dir / "r") << "cp " + nested + "/MyReport.rep " + (dir / "seen.rep") + "\n";
  const std::string cmd = "  sh " + (dir / "r") + " ";
  ASSERT_NE(static_cast<StrPC*>(param(cfg, 2))->string(cmd.c_str()), nullptr);
  cfg->logReport();
  EXPECT_EQ(app->errorNum(), 0);
  EXPECT_EQ(read_file(dir / "seen.rep"), " Quor Tessaray Report \r\nAlpha\r\n");
  EXPECT_STREQ(cfg->logDirnameAttrSTR(), (nested + "/").c_str());
  EXPECT_EQ(userAbortFlag, 0);
}

// The notice box stays up at least 0.3 s, so a logging that shows it waits on the timer; while a
// pattern runs, a remote client has turned messages off or a remote client controls the program
// there is no box and no wait.
namespace report_window_test {
double notice_clock_s = 0;
int32_t notice_slept_ms = 0;
}  // namespace report_window_test
using report_window_test::notice_clock_s;
using report_window_test::notice_slept_ms;

TEST_F(ReportWindow, LoggingShowsItsNoticeOnlyWhileNoticesAreOn) {
  ReportVwCfg* cfg = newWindow();
  open(cfg);
  note("Alpha", 0, 0);
  logDir(cfg, dir.path());
  const TimerHooks fake{[] { return notice_clock_s; },
                        [](int32_t ms) {
                          notice_slept_ms += ms;
                          notice_clock_s += ms / 1000.0;
                        },
                        nullptr};
  timer_set_hooks(&fake);
  trc_set_protocol_sequence("ncalrpc");
  trc_set_endpoint(("report-notice-" + std::to_string(getpid())).c_str());
  for (const int way : {0, 1, 2}) {  // notices on, notices off, a remote client in control
    SCOPED_TRACE(way);
    const bool off = way != 0;
    noticesOff = way == 1;
    if (way == 2) {
      ASSERT_EQ(setRemoteControlState(kRemoteActive), 0);
    }
    notice_slept_ms = 0;
    cfg->logReport();
    noticesOff = 0;
    if (way == 2) {
      EXPECT_EQ(setRemoteControlState(kRemoteOff), 0);
    }
    EXPECT_EQ(app->errorNum(), 0);
    if (off) {
      EXPECT_EQ(notice_slept_ms, 0);
    } else {
      EXPECT_GE(notice_slept_ms, 300);
      EXPECT_LE(notice_slept_ms, 310) << "no longer than the 0.3 s and one poll";
    }
  }
  timer_set_hooks(nullptr);
}

TEST_F(ReportWindow, EveryLoggingFailureSetsTheErrorTheMessageAndTheAbortFlag) {
  ReportVwCfg* cfg = newWindow();
  open(cfg);
  note("Alpha", 0, 0);
  // A plain file where a directory should be; a directory where the log file should be; a
  // command that fails; a climbing directory; an "@W" row naming no open window.
  std::ofstream(dir / "plain") << "x";
  mkdir((dir / "logdir").c_str(), 0755);
  mkdir((dir / "logdir/MyReport.rep").c_str(), 0755);
  const struct {
    std::string dir;
    std::string command;
    const char* note;
    std::string start;
  } cases[] = {
      {dir / "plain/sub", "", nullptr, " Error logging report. \n Cannot create report log directory \n \""},
      {dir / "logdir", "", nullptr, " Error logging report. \n Cannot open report log file \n \""},
      {dir.path(), "exit 3", nullptr, " Error logging report. \n Post-log Command failed: \n exit 3 \n "},
      {dir / "../x", "", nullptr, " Error logging report. \n Cannot create report log directory \n \""},
      {dir.path(), "", "@W No Such Window", " Error logging report. \n An @W specification in a Report window failed: \n "
                                            "No open window has a title matching \"No Such Window\". "},
  };
  for (const auto& c : cases) {
    logDir(cfg, c.dir);
    static_cast<StrPC*>(param(cfg, 2))->string(c.command.c_str());
    Layer* extra = c.note ? note(c.note, 0, 3) : nullptr;
    app->errorNum(0);
    app->errorMessageSTR("");
    userAbortFlag = 0;
    cfg->logReport();
    EXPECT_EQ(app->errorNum(), -1) << c.start;
    EXPECT_EQ(std::string(app->errorMessageSTR()).substr(0, c.start.size()), c.start);
    EXPECT_EQ(userAbortFlag, 1) << c.start;
    if (extra) drop(extra);
  }
}

// A log file that is a FIFO nobody reads, a device or a directory is refused at once, by the
// logging and by the editing, with the file named and what it is; nothing is waited on.
TEST_F(ReportWindow, ALogThatIsNoRegularFileIsRefusedAtOnceWithItsName) {
  ReportVwCfg* cfg = newWindow();
  open(cfg);
  note("Alpha", 0, 0);
  const struct {
    Special kind;
    const char* why;
  } kinds[] = {{Special::kFifo, "a FIFO, not a regular file"},
               {Special::kDevice, "a device, not a regular file"},
               {Special::kDirectory, "a directory, not a regular file"}};
  int n = 0;
  for (const auto& k : kinds) {
    for (const bool edit : {false, true}) {
      SCOPED_TRACE(std::string(k.why) + (edit ? ", edited" : ", logged"));
      const std::string sub = dir / ("s" + std::to_string(n++));
      ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
      const std::string path = sub + "/MyReport.rep";
      if (!make_special(k.kind, path)) {
        ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
      }
      logDir(cfg, sub);
      app->errorMessageSTR("");
      userAbortFlag = 0;
      // Should the open wait after all, a reader comes after two seconds so that the test ends.
      std::atomic<bool> done{false};
      std::thread rescue([&] {
        for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done && k.kind == Special::kFifo) {
          const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          if (fd >= 0) ::close(fd);
        }
      });
      const auto t0 = std::chrono::steady_clock::now();
      if (edit) {
        cfg->logDirnameAttrSTR("");
        cfg->logFilenameAttrSTR("");
        cfg->editReport();
      } else {
        cfg->logReport();
      }
      const auto took = std::chrono::steady_clock::now() - t0;
      done = true;
      rescue.join();
      EXPECT_LT(took, std::chrono::seconds(1));
      const std::string said = app->errorMessageSTR();
      EXPECT_NE(said.find("Cannot open report log file \n \"" + path + "\""), std::string::npos) << said;
      EXPECT_NE(said.find(k.why), std::string::npos) << said;
      EXPECT_EQ(userAbortFlag, 1);
    }
  }
}

TEST_F(ReportWindow, WindowInclusionFindsTitlesInOtherCaseBlanksAndColons) {
  ReportVwCfg* cfg = newWindow();
  open(cfg);
  note("@W", 0, 0);
  EXPECT_EQ(body(0), std::string("FAILED:") + " An @W specification in a Report window specifies no window title. ");
  // The report window itself cannot log results.
  drop(window->applicationLayer()->frontLayerAtIndex(window->applicationLayer()->frontLayerCount() - 1));
  note("@W  rePORT: ", 0, 0);
  EXPECT_EQ(body(1), std::string("FAILED:") +
                         " An @W specification in a Report window failed: \n The window with title \"rePORT: \"\" cannot "
                         "log results to a file. ");
}

TEST_F(ReportWindow, EndOfResultsLogsAndPrintsAsTheControlsSay) {
  ReportVwCfg* cfg = newWindow();
  open(cfg);
  note("Alpha", 0, 0);
  logDir(cfg, dir.path());
  const struct {
    int logging;
    int printing;
    int loading;
    bool logs;
  } cases[] = {{0, 0, 0, false}, {0, 0, 1, false}, {1, 0, 0, true},  {1, 0, 1, false}, {2, 0, 0, false},
               {2, 0, 1, true},  {0, 1, 0, false}, {0, 1, 1, false}, {1, 1, 0, true},  {2, 1, 1, true}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "r" + std::to_string(n++) + ".rep";
    logFile(cfg, name.c_str());
    static_cast<SelPC*>(param(cfg, 0))->selectionKey(c.logging);
    static_cast<BoolPC*>(param(cfg, 4))->state(c.printing);
    app->loadingData(c.loading);
    printHost.withDialog = printHost.withoutDialog = 0;
    app->doReports();
    EXPECT_EQ(access((dir / name).c_str(), F_OK) == 0, c.logs) << n;
    EXPECT_EQ(printHost.withoutDialog, c.printing) << n;
    EXPECT_EQ(printHost.withDialog, 0) << n;
    EXPECT_EQ(app->errorNum(), 0) << n;
  }
  app->loadingData(0);
  // The button asks with the dialog.
  cfg->printReport();
  EXPECT_EQ(printHost.withDialog, 1);
}

TEST_F(ReportWindow, EditReportOpensTheLogInTheUsersEditorCreatingItWhenMissing) {
  ReportVwCfg* cfg = newWindow();
  open(cfg);
  logDir(cfg, dir.path());
  logFile(cfg, "Edited.rep");
  // The editor: a script that records the file it was given.
  const std::string editor = dir / "editor.sh";
  std::ofstream(editor) << "#!/bin/sh\necho \"$1\" > " << (dir / "opened") << "\n";
  chmod(editor.c_str(), 0755);
  textEditorPath[0] = '\0';
  setenv("VISUAL", editor.c_str(), 1);
  cfg->editReport();
  unsetenv("VISUAL");
  EXPECT_EQ(read_file(dir / "opened"), dir / "Edited.rep" + "\n");
  EXPECT_EQ(access((dir / "Edited.rep").c_str(), F_OK), 0) << "created empty before the editor opened it";
  EXPECT_EQ(read_file(dir / "Edited.rep"), "");
  EXPECT_STREQ(cfg->logFilenameAttrSTR(), "Edited.rep");
  EXPECT_EQ(app->errorNum(), 0);
}

TEST_F(ReportWindow, PrintingTakesTheLayoutTheUserSeesWhateverTheFileFormat) {
  ReportVwCfg* cfg = newWindow();
  open(cfg);
  note("Alpha", 2, 0);
  note("Beta", 20, 0);
  format(cfg, 1);
  LinePrinter printer;
  printHost.printer = &printer;
  cfg->printReportWithoutDialog();
  printHost.printer = nullptr;
  EXPECT_EQ(app->errorNum(), 0);
  // The page's footer, then the report's one row as displayed.
  EXPECT_EQ(printer.lines, (std::vector<std::string>{"Page: 1", "  Alpha             Beta"}));
  // A printer that cannot be had is reported in the program's words.
  printHost.dialogError = true;
  cfg->printReportWithoutDialog();
  printHost.dialogError = false;
  EXPECT_EQ(app->errorNum(), -1);
  EXPECT_STREQ(app->errorMessageSTR(), " Error printing report: \n Print failed. ");
  userAbortFlag = 0;
  // The default printer through the spooler, on a machine where it finds none (lp's exit status
  // 1): the report was not printed, and the user hears of it, with or without the dialog.
  PrintSettings noPrinter;
  noPrinter.lp_program = "false";
  GpCairoPrintHost spooler(noPrinter);
  gp_setPrintHost(&spooler);
  for (const bool withDialog : {false, true}) {
    app->errorNum(0);
    app->errorMessageSTR("");
    if (withDialog) {
      cfg->printReport();
    } else {
      cfg->printReportWithoutDialog();
    }
    EXPECT_EQ(app->errorNum(), -1) << withDialog;
    EXPECT_STREQ(app->errorMessageSTR(), " Error printing report: \n Print failed. ") << withDialog;
    userAbortFlag = 0;
  }
  gp_setPrintHost(&printHost);
}
