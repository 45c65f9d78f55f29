// The Q-DAS report window of a real application on a headless screen: its configuration's cells
// and their repair after loading, the change guard of a running study, and logs written as Q-DAS
// transfer files read back by the reader written from the published field catalogue
// (tools/qdas_read.py): sample analysis, gage type 1 and type 3 studies in their orders, the
// refusals, and the values kept across saving and printing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/application_file.h"
#include "app_build.h"
#include "app_windows.h"
#include "core/fs/open_beneath.h"
#include "core/sys_info.h"
#include "files/qdas/qdas_file.h"
#include "hardware/interf_hw.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "platform/win/win_types.h"
#include "results/numeric/num_dc.h"
#include "views/number/num_vw_cfg.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/id_array.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_print.h"
#include "toolkit/platform/gp_window.h"
#include "views/params/bool_pc.h"
#include "views/item_configs.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/report/qdas_report_vw.h"
#include "views/report/qdas_report_vw_cfg.h"

// A dependent of the configuration that records the aspects it is told of.
class QDasAspectLog : public rt::Object {
  TS_OBJECT(QDasAspectLog)
 public:
  // Keeps the aspect names in the order they arrive and ignores the sender. A test that wants the
  // effect of one change remembers the size of `heard` first and searches from there, because
  // earlier changes have left names of their own.
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
  std::vector<std::string> heard;
};
TS_CLASS(QDasAspectLog, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace qdas_report_window_test {

namespace {

// One field as the reader prints it. The index stays text because it isn't a plain number
// everywhere: part fields use "-", and the values of a gage study use paths such as "1/0/2/1".
struct QField {
  int k;
  std::string index, text;
  bool operator==(const QField& o) const { return k == o.k && index == o.index && text == o.text; }
};

// Runs the independent reader on the file and parses its printed lines. A reader that fails or
// prints nothing usable gives an empty list, so the caller sees missing fields instead of an error
// from here.
std::vector<QField> python_read(const std::string& path) {
  const std::string out = run_shell(std::string("/usr/bin/python3 ") + TS_TOOLS_DIR + "/qdas_read.py " + path);
  std::vector<QField> fields;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.size() > 5 && line[0] == 'K') {
      // Each accepted line needs two tabs. For "K2002", tab, "1", tab, "PV", t1 is 5 and t2 is 7:
      // the index is the one character from position 6 and the text is the rest from position 8.
      // The text may therefore hold further tabs.
      const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
      // atoi starts after the 'K' and stops at the tab, so leading zeros vanish: a field printed
      // as K0004 is looked up as 4 and K0001 as 1.
      fields.push_back({std::atoi(line.c_str() + 1), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)});
    }
  return fields;
}

// File order and duplicates are both kept, so comparing the result with a list checks how many
// values were logged and in what sequence.
std::vector<std::string> indexes_of(const std::vector<QField>& fields, int k) {
  std::vector<std::string> out;
  for (const QField& f : fields)
    if (f.k == k) out.push_back(f.index);
  return out;
}

// Answers the first match, which suits header fields. Values repeat the same number and index once
// per log, so tests that need them all loop over the fields themselves.
std::string field(const std::vector<QField>& fields, int k, const std::string& index) {
  for (const QField& f : fields)
    if (f.k == k && f.index == index) return f.text;
  // A marker distinct from the empty text lets a test tell a field that is absent from one that is
  // present but blank.
  return "<none>";
}

// A file that can't be examined gives -1, so a result of 0 means that the file exists and is
// empty.
long read_file_size(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Takes the place of the print dialog: it counts the requests and cancels each, so a test can see
// how many print jobs a report asks for without a printer.
struct CountingPrintHost : GpPrintHost {
  int asked = 0;
  int printDialog(gdi::HWND, bool, gdi::HDC* out) override {
    ++asked;
    *out = nullptr;
    return GP_PRINT_CANCELLED;
  }
};

}  // namespace

// Holds one application, its configuration and at most one open report window at a time. The usual
// order in a test is newWindow(), open(), then result() and box() for what is to be logged. The
// log files go to a temporary folder of the fixture, so tests share no files.
class QDasWindow : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    // The base class is set up first because the colour map is made for its display, and the map
    // is put in place before any window is built.
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    app = build("App");
    ASSERT_NE(app, nullptr);
    appCfg = rt::make<AppVwCfg>();
    appCfg->client(app);
    gp_setPrintHost(&printHost);
    // The flag is global and a refused log sets it to 1. It is cleared here and again in TearDown
    // so that a refusal in one test doesn't reach the next.
    userAbortFlag = 0;
  }
  // Takes things down from the users to the used: the windows and their boxes go before the
  // results the boxes show, the results before the application they were made in, and the colour
  // map after all of them.
  void TearDown() override {
    // The print host is a member of the fixture, so the toolkit must let go of its address before
    // the fixture is destroyed.
    gp_setPrintHost(nullptr);
    // `window` is still null in tests that look at the configuration without opening it.
    free_app_windows(window, appCfg);
    for (NumDC* r : results) r->free();
    if (app) app->free();
    colors->free();
    userAbortFlag = 0;
    ModalScriptFixture::TearDown();
  }
  // Makes the configuration through the application configuration's own factory and gives it what
  // a log needs. It opens no window, so tests of the cells alone can stop here.
  QDasReportVwCfg* newWindow() {
    auto* cfg = new_app_window<QDasReportVwCfg>(appCfg, &AppVwCfg::newQDasReportViewConfig);
    // Slot 5 is the log's directory. Pointing it at the temporary folder is what makes path() name
    // the files that are really written.
    param<StrPC>(cfg, 5)->string(dir.path().c_str());
    // A log with a blank part number is refused, so one is filled in beforehand; the tests look
    // for both texts in headers and archives.
    cfg->partText(0, "PN-7");
    cfg->partText(1, "Housing");
    return cfg;
  }
  // Remembers the window as well as answering it, because box() and TearDown() work on the member.
  QDasReportVw* open(QDasReportVwCfg* cfg) { return window = open_app_window<QDasReportVw>(cfg, root); }
  template <class Cell>
  static Cell* param(QDasReportVwCfg* cfg, uint32_t slot) {
    // The cast is unchecked, so the caller must name the class that the slot really holds. In this
    // file slot 3 is the report format, 4 printing, 5 the log directory, 6 the split into two
    // files and 7 the gage sequence.
    return static_cast<Cell*>(cfg->parameters()->at(slot));
  }
  // The fixture keeps the result for TearDown to free. A test changes its number between logs and
  // must not free it itself.
  NumDC* result(const char* label, const char* ident, double value) {
    NumDC* r = NumDC::masterModelNew(NumDC::staticClass(), app);
    r->labelSTR(label)->identSTR(ident);
    r->number(value);
    results.push_back(r);
    return r;
  }
  // A result box of the cell in the window, at a place of the content area.
  Config* box(NumDC* r, int x, int y) {
    // Needs a window from open(). The box's configuration joins the front configurations of the
    // report before its view is made, so a box ends up both in the report's list and on the
    // screen.
    QDasReportVwCfg* cfg = window->qdasConfig();
    Config* c = Config::createInterfaceFor(r->configClass(), r, appCfg);
    cfg->addFrontConfig(c);
    // Which view class belongs to the box is known only from its configuration at run time, so the
    // view is made by sending the message to that class instead of naming a C++ type.
    auto* v = static_cast<Layer*>(c->viewClass()->perform(rt::sel<"createViewOf:masterView:">, c, window->masterView()).obj());
    Layer* area = window->applicationLayer();
    v->attachTo(area);
    // The view's origin is absolute, while x and y are meant within the content area. The
    // conversion follows the attachment, so a box at (10, 200) lies at that place in the area
    // wherever the window stands.
    v->origin(area->asAbsolute(pt_make(x, y)));
    return c;
  }
  // The extension is given with its dot. The stem is that of the default log name: a split log
  // writes ".dfd" for the header and ".dfx" for the values, an unsplit one writes ".dfq".
  std::string path(const char* ext) { return dir / (std::string("MyQDasReport") + ext); }

  ColorMap* colors = nullptr;
  App* app = nullptr;
  AppVwCfg* appCfg = nullptr;
  QDasReportVw* window = nullptr;
  std::vector<NumDC*> results;
  CountingPrintHost printHost;
  TempDir dir;
};

// Pins the numbers of slots and front items that the rest of this file addresses by position.
// Inserting a control in the middle of a list would shift those positions, and this is where it
// shows first.
TEST_F(QDasWindow, ANewWindowHoldsTheQDasCellsAndItsFifteenItems) {
  QDasReportVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  EXPECT_STREQ(cfg->titleSTR(), "Q-DAS Report");
  EXPECT_EQ(cfg->actuators()->capacity(), 8u);
  EXPECT_EQ(cfg->parameters()->capacity(), 8u);
  EXPECT_EQ(cfg->partsControls()->capacity(), 7u);
  EXPECT_EQ(cfg->resultsControls()->capacity(), 9u);
  EXPECT_EQ(cfg->dataAttrControls()->capacity(), 8u);
  EXPECT_EQ(cfg->attributes()->capacity(), 8u);
  EXPECT_STREQ(cfg->logFilenameParamSTR(), "MyQDasReport.dfq");
  EXPECT_EQ(cfg->splitDataFile(), 1);
  EXPECT_EQ(cfg->numberOfParts(), 25);
  EXPECT_EQ(cfg->currentPart(), 1);
  auto* format = param<SelPC>(cfg, 3);
  // The format keys have a gap: 0, 1 and 3 exist, 2 doesn't. The key is therefore not the position
  // in the list, and the type 3 study is the third entry.
  EXPECT_FALSE(format->hasKey(2));
  EXPECT_TRUE(format->hasKey(3));
  rt::OrdCltn* fronts = cfg->frontConfigs();
  ASSERT_EQ(fronts ? fronts->size() : 0, 15u);
  // A sample of the front items, each named by its position in the list with the label of the cell
  // behind it and its place in the window.
  const struct {
    uint32_t i;
    const char* label;
    int x, y;
  } some[] = {{8, "Split Data File:", 346, 74}, {9, "Test Part Number:", 346, 98}, {11, "Start Gage", 6, 98},
              {14, "Clear Report", 166, 122}};
  for (const auto& s : some) {
    auto* f = static_cast<Config*>(fronts->at(int(s.i)));
    EXPECT_STREQ(static_cast<ParamCell*>(f->client())->labelSTR(), s.label);
    EXPECT_EQ(f->origin(), pt_make(s.x, s.y));
  }
  // Study sizes above 65535 are refused at the control.
  cfg->resultNumber(4, 70000);
  EXPECT_EQ(cfg->numberOfParts(), 25);
  // The characteristic numbering.
  rt::Object* a = cfg->frontConfigs()->at(0);
  rt::Object* b = cfg->frontConfigs()->at(1);
  // Numbers are handed out on first use and then stay with the item: the first item gets 1 and
  // gets 1 again when asked twice. Giving the second one number 7 moves the next free number to 8,
  // and a reset starts again at 1.
  EXPECT_EQ(cfg->addToHeader(a), 1);
  EXPECT_EQ(cfg->addToHeader(a), 1);
  EXPECT_EQ(cfg->addToHeaderUseNumber(b, 7), 7);
  EXPECT_EQ(cfg->nextHeaderNumber(), 8);
  cfg->resetHeaderInfo();
  EXPECT_EQ(cfg->addToHeader(b), 1);
}

// The event list is cleaned to distinct whole numbers from 0 to 255, separated by single spaces.
// In "5, 12,5 300 word" the second 5 is a duplicate, 300 is too large and "word" is no number,
// which leaves "5 12".
TEST_F(QDasWindow, EventListsAreNormalised) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"5, 12,5 300 word", "5 12"}, {"007 7 8", "007 8"}, {"\t1\n2\r3", "1 2 3"}, {"", ""}, {"256,255", "255"},
               {"0000000000005 5 000000000000256", "0000000000005"}, {"000 0", "000"}};
  // Duplicates are found by value but the first spelling is kept: "007 7 8" becomes "007 8", and
  // "000 0" becomes "000". Commas, spaces, tabs and line ends all separate.
  for (const auto& c : cases) EXPECT_EQ(QDasReportVwCfg::normalizedEvents(c.in), c.out) << c.in;
  QDasReportVwCfg* cfg = newWindow();
  // The same cleaning must happen when the text is entered in the cell, so that the stored value
  // is already the normalised one.
  static_cast<StrPC*>(cfg->dataAttrControls()->at(0))->string("5, 12,5 300 word");
  EXPECT_STREQ(cfg->dataAttrText(0), "5 12");
}

TEST_F(QDasWindow, ARunningStudyUndoesChangesToWatchedControls) {
  QDasReportVwCfg* cfg = newWindow();
  cfg->gageRunning(1);
  // The error box is modal and holds up the change that raised it, so the key that closes it is
  // queued before that change is made.
  key(win::VK_RETURN);  // the error box
  cfg->resultNumber(4, 10);
  EXPECT_EQ(cfg->numberOfParts(), 25);
  // Parts controls are not watched.
  cfg->partText(0, "PN-8");
  EXPECT_STREQ(cfg->testPartNumberSTR(), "PN-8");
  cfg->gageRunning(0);
  cfg->resultNumber(4, 10);
  EXPECT_EQ(cfg->numberOfParts(), 10);
  // The accepted value is the one a later blocked change falls back to.
  cfg->gageRunning(1);
  key(win::VK_RETURN);
  cfg->resultNumber(4, 3);
  EXPECT_EQ(cfg->numberOfParts(), 10);
}

// The controls a new window starts with, and the choices of its selections.
TEST_F(QDasWindow, TheControlsStartAtTheirDefaults) {
  QDasReportVwCfg* cfg = newWindow();
  // Collects key and label together in list order, so one comparison covers the keys, the wording
  // and the order of the choices.
  const auto entries = [](SelPC* c) {
    std::vector<std::pair<int32_t, std::string>> e;
    for (int32_t i = 0; i < c->nSelections(); ++i) e.emplace_back(c->keyAt(i), c->labelAt(i));
    return e;
  };
  using Entries = std::vector<std::pair<int32_t, std::string>>;
  EXPECT_EQ(entries(param<SelPC>(cfg, 0)), (Entries{{0, "Off"}, {1, "On"}, {2, "On Load"}}));
  EXPECT_EQ(entries(param<SelPC>(cfg, 3)), (Entries{{0, "Sample Analysis"}, {1, "Gage - Type 1"}, {3, "Gage - Type 3"}}));
  EXPECT_EQ(entries(param<SelPC>(cfg, 7)),
            (Entries{{0, "Manual"}, {1, "All Parts Per Trial"}, {2, "All Trials Per Part"}}));
  EXPECT_EQ(param<SelPC>(cfg, 0)->selectionKey(), 0);
  EXPECT_EQ(param<SelPC>(cfg, 3)->selectionKey(), 0);
  EXPECT_EQ(cfg->gageSequence(), 0);
  EXPECT_EQ(param<BoolPC>(cfg, 4)->state(), 0) << "printing off";
  EXPECT_STREQ(param<StrPC>(cfg, 2)->string(), "");
  EXPECT_EQ(cfg->numberOfMeasurements(), 25);
  EXPECT_EQ(cfg->numberOfReferences(), 25);
  EXPECT_EQ(cfg->gageRunning(), 0);
  EXPECT_TRUE(is_no_value(cfg->perform(rt::sel<"cavityDataAttr">).dbl()));
  // "System Resolution:" by name, in metres and in other length units (19 mm, 14 inches).
  EXPECT_EQ(cfg->perform(rt::sel<"systemResolutionUnits">).integer(), 15) << "metres";
  EXPECT_NE(cfg->perform(rt::sel<"systemResolutionUnCvt">).obj(), nullptr);
  EXPECT_TRUE(is_no_value(cfg->perform(rt::sel<"systemResolution">).dbl()));
  EXPECT_TRUE(is_no_value(cfg->perform(rt::sel<"systemResolutionInUnits:">, int32_t(19)).dbl())) << "no value stays";
  // The cell stores metres whatever unit is used to set it: 0.002 mm is kept as 2e-6 m. Read back
  // in inches that is 2e-6 / 0.0254, about 7.87e-5.
  cfg->perform(rt::sel<"systemResolution:inUnits:">, 0.002, int32_t(19));
  EXPECT_DOUBLE_EQ(cfg->perform(rt::sel<"systemResolution">).dbl(), 2e-6);
  EXPECT_DOUBLE_EQ(cfg->perform(rt::sel<"systemResolutionInUnits:">, int32_t(14)).dbl(), 2e-6 / 0.0254);
  cfg->perform(rt::sel<"systemResolution:">, 5e-7);
  EXPECT_DOUBLE_EQ(cfg->systemResolutionCell()->number(), 5e-7);
}

// While a study runs, a change of "Number of Parts:" is refused with the error, while "Current
// Part:" is free and asks the window to update its current-measurement attributes.
TEST_F(QDasWindow, ARunningStudyRefusesWithItsMessageButFollowsTheCurrentPart) {
  QDasReportVwCfg* cfg = newWindow();
  auto* log = rt::make<QDasAspectLog>();
  cfg->addDependent(log);
  cfg->gageRunning(1);
  std::vector<std::string> shown;
  // Runs while the error box is up. The text has to be read before Return is pressed, since the
  // key closes the box. If no box appears, nothing is recorded and the size check below fails.
  then([&] {
    if (MsgBox* box = layertest::shown_front<MsgBox>()) shown.push_back(box->messageText());
    screen.press(win::VK_RETURN);
  });
  cfg->resultNumber(4, 10);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], " The control cannot be changed while a gage is running. ");
  // The blocked change above may have announced aspects too. Searching from this position makes
  // sure that the update request came from the change of the current part.
  const size_t before = log->heard.size();
  cfg->resultNumber(7, 4);
  EXPECT_EQ(cfg->currentPart(), 4);
  EXPECT_EQ(shown.size(), 1u) << "no error for the current part";
  EXPECT_NE(std::find(log->heard.begin() + long(before), log->heard.end(), "updateCurrMeasAttributes"), log->heard.end());
  // The configuration must drop the dependent before it is freed, or a later change would be
  // announced to a dead object.
  cfg->removeDependent(log);
  log->free();
}

// The length limits of the text fields and the ranges of the counts, on and just past each edge.
TEST_F(QDasWindow, FieldLimitsAtTheirEdges) {
  QDasReportVwCfg* cfg = newWindow();
  enum List { kParts, kResults, kData };
  // Turns the short name in the tables into the live list, so a row can address a control by list
  // and slot.
  const auto list = [&](List l) { return l == kParts ? cfg->partsControls() : l == kResults ? cfg->resultsControls() : cfg->dataAttrControls(); };
  const struct {
    List l;
    uint32_t slot;
    size_t limit;
  } texts[] = {{kParts, 0, 30},   {kParts, 1, 80},   {kParts, 2, 20},   {kParts, 3, 40},  {kParts, 4, 40},
               {kParts, 5, 40},   {kParts, 6, 40},   {kResults, 0, 40}, {kResults, 1, 40}, {kResults, 2, 20},
               {kResults, 3, 40}, {kData, 1, 14},    {kData, 4, 255}};
  for (const auto& t : texts) {
    SCOPED_TRACE(testing::Message() << t.l << " " << t.slot);
    auto* c = static_cast<StrPC*>(list(t.l)->at(t.slot));
    ASSERT_TRUE(c && c->isKindOf(StrPC::staticClass()));
    // The text at the limit uses one letter and the longer one another. If the cell cut the long
    // text short instead of refusing it, 'b's would appear where the earlier 'a's are expected.
    c->string(std::string(t.limit, 'a').c_str());
    EXPECT_EQ(std::string(c->string()), std::string(t.limit, 'a'));
    c->string(std::string(t.limit + 1, 'b').c_str());
    EXPECT_EQ(std::string(c->string()), std::string(t.limit, 'a')) << "one past the limit is refused";
  }
  auto* events = static_cast<StrPC*>(cfg->dataAttrControls()->at(0));
  EXPECT_EQ(events->maxLen(), 1024);
  EXPECT_EQ(param<StrPC>(cfg, 2)->maxLen(), 60);
  EXPECT_EQ(param<StrPC>(cfg, 1)->maxLen(), 40);
  EXPECT_EQ(param<StrPC>(cfg, 5)->maxLen(), 80);
  const struct {
    List l;
    uint32_t slot;
    // kNoValue in the last column marks a control without an upper limit; `high` is then just a
    // large value that must be accepted.
    double below, lowest, high, above;  // above: refused; high: taken
  } counts[] = {
      {kResults, 4, 0, 1, 65535, 65536},     {kResults, 5, 0, 1, 65535, 65536},     {kResults, 6, 0, 1, 65535, 65536},
      {kResults, 7, 0, 1, 65535, 65536},     {kData, 2, 0, 1, 524287, 524288},      {kData, 3, 0, 1, 524287, 524288},
      {kData, 5, 0, 1, 524287, 524288},      {kData, 6, 0, 1, 524287, 524288},      {kData, 7, 0, 1, 1e9, kNoValue},
      {kResults, 8, -1e-9, 0, 1e-3, kNoValue},
  };
  for (const auto& n : counts) {
    SCOPED_TRACE(testing::Message() << n.l << " " << n.slot);
    auto* c = static_cast<NumPC*>(list(n.l)->at(n.slot));
    ASSERT_TRUE(c && c->isKindOf(NumPC::staticClass()));
    // The lowest value goes in first so that the refusal which follows has a known value to fall
    // back to. For the number of parts the sequence is 1 taken, 0 refused, 65535 taken, 65536
    // refused.
    c->number(n.lowest);
    EXPECT_EQ(c->number(), n.lowest);
    c->number(n.below);
    EXPECT_EQ(c->number(), n.lowest) << "below the lowest is refused";
    c->number(n.high);
    EXPECT_EQ(c->number(), n.high);
    if (n.above != kNoValue) {
      c->number(n.above);
      EXPECT_EQ(c->number(), n.high) << "above the highest is refused";
    }
    // An empty number is a state of its own: it lies outside the range, yet each of these controls
    // accepts it.
    c->number(kNoValue);
    EXPECT_TRUE(is_no_value(c->number())) << "no value allowed";
  }
}

// The controls a running study does not block: "Split Data File:", the parts controls, "Cost
// Area:", "Test Location:" and "System Resolution:"; "Standard Number:" is blocked.
TEST_F(QDasWindow, ARunningStudyLeavesTheUnwatchedControlsFree) {
  QDasReportVwCfg* cfg = newWindow();
  // The blocked control gets its text before the study starts, so that there is a value to return
  // to when the change to "SN" is undone.
  cfg->resultText(2, "S0");
  cfg->gageRunning(1);
  // No key is queued during these changes because none of them may open the error box.
  param<BoolPC>(cfg, 6)->state(0);
  EXPECT_EQ(cfg->splitDataFile(), 0);
  cfg->partText(6, "Me");
  EXPECT_STREQ(cfg->partText(6), "Me");
  cfg->resultText(0, "CA");
  cfg->resultText(1, "TL");
  EXPECT_STREQ(cfg->resultText(0), "CA");
  EXPECT_STREQ(cfg->resultText(1), "TL");
  cfg->systemResolutionCell()->number(2e-6);
  EXPECT_DOUBLE_EQ(cfg->systemResolutionCell()->number(), 2e-6);
  key(win::VK_RETURN);  // the error box of the one blocked change
  cfg->resultText(2, "SN");
  EXPECT_STREQ(cfg->resultText(2), "S0");
}

// Writes a configuration to text, reads it back and checks that the copy works: choices and texts
// survive, selections have their entries once, the unit converter is there again, and the state of
// a session starts afresh.
TEST_F(QDasWindow, ALoadedConfigurationHasItsCellsRepaired) {
  QDasReportVwCfg* cfg = newWindow();
  // Both selections are moved off their defaults, so that a reader which merely built a new
  // configuration would be noticed.
  param<SelPC>(cfg, 3)->selectionKey(3);
  param<SelPC>(cfg, 7)->selectionKey(2);
  // Uses up header number 1 before archiving. The loaded copy must still offer 1 as its next
  // number.
  cfg->addToHeader(cfg);
  // The configuration is detached while it is archived and put back afterwards, so that the
  // fixture's application configuration owns it again and frees it.
  cfg->removeFromBackConfig();
  rt::AsciiFiler writer;
  const std::string text = writer.archiveText(cfg);
  cfg->attachTo(appCfg);
  rt::AsciiFiler reader;
  reader.quiet(true);
  rt::Object* read = reader.readBytes(text);
  ASSERT_TRUE(read && read->isKindOf(QDasReportVwCfg::staticClass())) << text;
  auto* loaded = static_cast<QDasReportVwCfg*>(read);
  // The copy may arrive with a master configuration of its own. It is moved to the fixture's
  // first, and the one it came with is freed after that, unless both are the same object; the
  // other order would leave the copy pointing at freed memory.
  Config* readMaster = loaded->masterConfig();
  loaded->masterConfig(appCfg);
  if (readMaster && readMaster != appCfg) readMaster->free();
  loaded->client(app);
  EXPECT_EQ(loaded->reportFormatType(), 3);
  EXPECT_EQ(loaded->gageSequence(), 2);
  EXPECT_EQ(param<SelPC>(loaded, 3)->nSelections(), 3);
  EXPECT_STREQ(loaded->testPartNumberSTR(), "PN-7");
  EXPECT_EQ(loaded->nextHeaderNumber(), 1) << "the numbering is not saved";
  EXPECT_EQ(loaded->gageRunning(), 0);
  ASSERT_NE(loaded->systemResolutionCell(), nullptr);
  EXPECT_NE(loaded->systemResolutionCell()->unitsConverter(), nullptr);
  EXPECT_EQ(loaded->engageClientsAll(), 1);
  // The loaded copy belongs to the test and not to the fixture, so its front items and then the
  // copy itself are freed here.
  loaded->freeFrontConfigs();
  loaded->free();
}

// Every field's getter and setter by name, as settings files and scripts reach them: what a setter
// stores its getter answers, and the cell of the field holds it.
TEST_F(QDasWindow, FieldsAreReadAndWrittenByName) {
  QDasReportVwCfg* cfg = newWindow();
  const char* texts[] = {"testPartNumberSTR", "partDescriptionSTR", "amendmentStatusSTR", "productSTR",
                         "sectorSTR",         "departmentSTR",      "testPlanCreatorSTR", "costAreaSTR",
                         "testLocationSTR",   "standardNumberSTR",  "standardDescriptionSTR", "eventDataAttrSTR",
                         "batchDataAttrSTR",  "textDataAttrSTR"};
  for (const char* name : texts) {
    SCOPED_TRACE(name);
    // The event list keeps only numbers, a batch number at most 14 characters.
    const std::string n = name;
    const std::string value = n == "eventDataAttrSTR" ? "3 7" : n == "batchDataAttrSTR" ? "B-12" : "v-" + n;
    // The setter's selector is the field's name with a colon added, and it answers the
    // configuration itself, so calls can be chained.
    EXPECT_EQ(cfg->perform(rt::intern(std::string(name) + ":"), value.c_str()).obj(), cfg);
    EXPECT_EQ(std::string(cfg->perform(rt::intern(name)).str()), value);
  }
  const char* numbers[] = {"numberOfParts", "numberOfMeasurements", "numberOfReferences", "currentPart",
                           "logCurrMeas",   "logCurrRefMeas",       "logCurrPart",        "logNextMeas",
                           "logNextRefMeas", "logNextPart",         "cavityDataAttr",     "operatorDataAttr",
                           "machineDataAttr", "gageDataAttr",       "subgroupSizeDataAttr"};
  // The value rises with each field, so no two fields hold the same number and a setter that wrote
  // to a neighbour's slot would be found. The tenth name, logNextPart, gets 11 and the fifteenth,
  // subgroupSizeDataAttr, gets 16, which the last lines read back by slot.
  double v = 2;
  for (const char* name : numbers) {
    SCOPED_TRACE(name);
    cfg->perform(rt::intern(std::string(name) + ":"), v);
    EXPECT_EQ(cfg->perform(rt::intern(name)).dbl(), v);
    v += 1;
  }
  // Reads some of the values again through the direct accessors after all writes are done, which
  // shows that both ways reach the same cells and that no later write disturbed them.
  EXPECT_STREQ(cfg->testPartNumberSTR(), "v-testPartNumberSTR");
  EXPECT_STREQ(cfg->partText(6), "v-testPlanCreatorSTR");
  EXPECT_STREQ(cfg->resultText(3), "v-standardDescriptionSTR");
  EXPECT_EQ(cfg->numberOfParts(), 2);
  EXPECT_EQ(cfg->attributeNumber(7), 11);
  EXPECT_EQ(cfg->dataAttrNumber(7), 16);
}

// Follows two results through log, save, print and a second log. Saving and printing come between
// the logs with the value already changed, so anything they added to the log or removed from it
// would appear in the final files.
TEST_F(QDasWindow, SampleAnalysisLogsKeepEveryValueAcrossSavingAndPrinting) {
  QDasReportVwCfg* cfg = newWindow();
  open(cfg);
  NumDC* pv = result("PV", "D_QDAS_PV", 1.25);
  NumDC* rms = result("Rms", "D_QDAS_RMS", 0.5);
  box(pv, 10, 200);
  // A box that shows no fixed number of decimals gives the characteristic 0.
  static_cast<NumVwCfg*>(box(rms, 200, 200))->numPrec(-1);
  // The instrument the results were measured on, as its calibration file's system line gave it.
  sysInfo si{};
  // The header's gage number is made of the serial and the code, here "104711-2613", and the type
  // gives the model name.
  si.valid = 1, si.system_type = 6, si.sysSerial = 104711, si.systemCode = 2613;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  cfg->logReport();
  // The hardware is detached before it is freed. The second log runs without it, and the header
  // must still name the gage from the first log.
  app->instrHardware(nullptr);
  hw->free();
  ASSERT_EQ(app->errorNum(), 0) << app->errorMessageSTR();
  pv->number(1.5);
  // Saving and printing write from records of their own.
  rt::CharString* saved = rt::make<rt::CharString>((dir / "saved.dfq").c_str());
  // Null is the answer of a save that succeeded; otherwise the answer is a text with the reason.
  EXPECT_EQ(window->saveReportTo(saved), nullptr);
  saved->free();
  cfg->printReport();
  EXPECT_EQ(printHost.asked, 2) << "split: header and values are two print jobs";
  cfg->logReport();
  const std::vector<QField> header = python_read(path(".dfd"));
  // Logged from the instrument's results, the header names the gage: serial number, date code
  // and the model of system type 6.
  EXPECT_EQ(field(header, 2401, "0"), "104711-2613");
  EXPECT_EQ(field(header, 2402, "0"), si_system_type_name(6));
  EXPECT_EQ(field(header, 100, "-"), "2");
  EXPECT_EQ(field(header, 1001, "-"), "PN-7");
  EXPECT_EQ(field(header, 2004, "0"), "0");
  EXPECT_EQ(field(header, 2002, "1"), "PV");
  EXPECT_EQ(field(header, 2002, "2"), "Rms");
  EXPECT_EQ(field(header, 2001, "2"), "2");
  EXPECT_EQ(field(header, 2022, "2"), "0");
  EXPECT_EQ(field(header, 2406, "0"), "Quor Corporation");
  EXPECT_EQ(field(header, 2205, "0"), "<none>") << "no study fields in a sample analysis";
  const std::vector<QField> values = python_read(path(".dfx"));
  // Two logs of two boxes give the indexes 1, 2, 1, 2. A value added by the save or by the
  // cancelled prints would lengthen this list.
  EXPECT_EQ(indexes_of(values, 1), (std::vector<std::string>{"1", "2", "1", "2"}));
  std::vector<std::string> pvs;
  for (const QField& f : values)
    if (f.k == 1 && f.index == "1") pvs.push_back(f.text);
  // The values are written with the box's decimals, so 1.5 appears as "1.50".
  EXPECT_EQ(pvs, (std::vector<std::string>{"1.25", "1.50"}));
  // Two results with a value and a date each make four fields. Rows from the earlier log would
  // raise the number.
  EXPECT_EQ(python_read(dir / "saved.dfx").size(), 4u) << "the saved values: one per result, dates with them";
}

// "Split Data File" off: one .dfq holds the header and, after it, every logged value.
TEST_F(QDasWindow, AnUnsplitLogKeepsHeaderAndValuesInOneFile) {
  QDasReportVwCfg* cfg = newWindow();
  // Set before the first log, because this choice decides the files. With the split on, the ".dfq"
  // name is just the base from which the two other names are formed.
  param<BoolPC>(cfg, 6)->state(0);
  ASSERT_EQ(cfg->splitDataFile(), 0);
  open(cfg);
  NumDC* pv = result("PV", "D_QDAS_PV", 1.25);
  box(pv, 10, 200);
  cfg->logReport();
  pv->number(1.5);
  cfg->logReport();
  ASSERT_EQ(app->errorNum(), 0) << app->errorMessageSTR();
  const std::vector<QField> all = python_read(path(".dfq"));
  EXPECT_EQ(field(all, 2002, "1"), "PV");
  std::vector<std::string> pvs;
  for (const QField& f : all)
    if (f.k == 1 && f.index == "1") pvs.push_back(f.text);
  EXPECT_EQ(pvs, (std::vector<std::string>{"1.25", "1.50"}));
  for (const char* ext : {".dfd", ".dfx"}) EXPECT_NE(access(path(ext).c_str(), F_OK), 0) << ext;
}

// One good log is made first, then each refusal is provoked and the files are compared with their
// earlier contents. A check that ran after a file had been opened for writing would be caught
// here.
TEST_F(QDasWindow, RefusedLogsLeaveTheFilesAsTheyWere) {
  QDasReportVwCfg* cfg = newWindow();
  open(cfg);
  // No result item: nothing written, and the user is told.
  cfg->logReport();
  EXPECT_EQ(app->errorNum(), -1);
  EXPECT_NE(std::string(app->errorMessageSTR()).find(" There are no results to log. "), std::string::npos);
  EXPECT_NE(access(path(".dfd").c_str(), F_OK), 0);
  box(result("PV", "D_QDAS_PV", 1.0), 10, 200);
  cfg->logReport();
  // Both files are joined in one text, so a change to either the header or the values makes the
  // comparison fail.
  const std::string before = run_shell("cat " + path(".dfd") + " " + path(".dfx"));
  const struct {
    int format;
    const char* partNumber;
    const char* message;
  } cases[] = {{0, " ", " The Part Number must be entered. "},
               {1, "PN-7", " Gage test must be started to output using gage format. "},
               {3, "PN-7", " Gage test must be started to output using gage format. "}};
  for (const auto& c : cases) {
    // A single blank counts as no part number in the first case. The other two have a valid number
    // and a gage format but no running study, so each case has one reason to be refused.
    param<SelPC>(cfg, 3)->selectionKey(c.format);
    cfg->partText(0, c.partNumber);
    // Error number and abort flag keep their values from the case before. Without clearing them, a
    // refusal that reported nothing would still seem to have done so.
    app->errorNum(0);
    userAbortFlag = 0;
    cfg->logReport();
    EXPECT_EQ(app->errorNum(), -1) << c.message;
    EXPECT_EQ(std::string(app->errorMessageSTR()), std::string(" Error logging report. \n") + c.message);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(run_shell("cat " + path(".dfd") + " " + path(".dfx")), before) << c.message;
  }
  // Starting a study in "Sample Analysis" is refused.
  param<SelPC>(cfg, 3)->selectionKey(0);
  cfg->startGage();
  EXPECT_EQ(std::string(app->errorMessageSTR()),
            " Error starting gage. \n The current report format is not valid for gage tests. \n Select one of the gage formats. ");
  EXPECT_EQ(cfg->gageRunning(), 0);
}

// A report file that cannot be written is told in the file manager's words.
TEST_F(QDasWindow, AReportFileThatCannotBeWrittenIsToldInTheFileManagersWords) {
  QDasReportVwCfg* cfg = newWindow();
  open(cfg);
  box(result("PV", "D_QDAS_PV", 1.0), 10, 200);
  // A directory under the name of the values file makes opening it for writing fail for any user,
  // root included, which taking away permissions would not.
  ASSERT_EQ(mkdir(path(".dfx").c_str(), 0755), 0);
  cfg->logReport();
  EXPECT_EQ(app->errorNum(), -1);
  EXPECT_EQ(std::string(app->errorMessageSTR()),
            " Error logging report. \n Cannot open report log file \n \"" + path(".dfx") + "\" \n Name refers to a directory. ");
  // The last-logged names are those of files a log opened: a log whose files are there to read
  // but cannot be written (a restricted session writes only below its own folders) leaves them
  // empty, where the log before had named them.
  ASSERT_EQ(rmdir(path(".dfx").c_str()), 0);
  app->errorNum(0);
  cfg->logReport();
  ASSERT_EQ(app->errorNum(), 0) << app->errorMessageSTR();
  EXPECT_STREQ(cfg->logFilenameAttrSTR(), "MyQDasReport.dfq");
  {
    TempDir elsewhere;
    // While this object lives, writes are confined to the other folder. It is destroyed before
    // that folder, being declared after it, and the log below is free again.
    u_beneath_writes_scope confine(elsewhere.path().c_str());
    cfg->logReport();
  }
  EXPECT_EQ(app->errorNum(), -1);
  EXPECT_NE(std::string(app->errorMessageSTR()).find(" Cannot open report log file "), std::string::npos)
      << app->errorMessageSTR();
  EXPECT_STREQ(cfg->logFilenameAttrSTR(), "");
  EXPECT_STREQ(cfg->logDirnameAttrSTR(), "");
  // Free again, the log writes the files that are there and names them.
  app->errorNum(0);
  cfg->logReport();
  ASSERT_EQ(app->errorNum(), 0) << app->errorMessageSTR();
  EXPECT_STREQ(cfg->logFilenameAttrSTR(), "MyQDasReport.dfq");
  EXPECT_EQ(std::string(cfg->logDirnameAttrSTR()), dir.path() + "/");
  // A save answers the system's text alone: the file manager, which reports it, names the file
  // and its directory itself.
  ASSERT_EQ(mkdir((dir / "saved.dfx").c_str(), 0755), 0);
  rt::Owned<rt::CharString> saved(rt::make<rt::CharString>((dir / "saved.dfq").c_str()));
  // Both texts are held by owners, so they are freed even when an assertion leaves the test early.
  rt::Owned<rt::CharString> said(window->saveReportTo(saved.get()));
  ASSERT_TRUE(said);
  EXPECT_STREQ(said->str(), " Name refers to a directory. ");
}

// Runs two parts with two trials in each automatic order. The last two numbers of an index are
// part and trial: with all parts per trial the part changes fastest, 1/1, 2/1, 1/2, 2/2; with all
// trials per part the trial does.
TEST_F(QDasWindow, TypeThreeSequencesRunInTheirOrderAndComplete) {
  const struct {
    int sequence;
    std::vector<std::string> order;
  } cases[] = {{QDasReportVwCfg::kAllPartsPerTrial, {"1/0/1/1", "1/0/2/1", "1/0/1/2", "1/0/2/2"}},
               {QDasReportVwCfg::kAllTrialsPerPart, {"1/0/1/1", "1/0/1/2", "1/0/2/1", "1/0/2/2"}}};
  for (const auto& c : cases) {
    QDasReportVwCfg* cfg = newWindow();
    open(cfg);
    box(result("PV", "D_QDAS_PV", 1.0), 10, 200);
    param<SelPC>(cfg, 3)->selectionKey(3);
    param<SelPC>(cfg, 7)->selectionKey(c.sequence);
    // Slots 4 and 5 are the numbers of parts and of trials. Two of each make the study complete
    // after four logs.
    cfg->resultNumber(4, 2);
    cfg->resultNumber(5, 2);
    cfg->startGage();
    ASSERT_EQ(cfg->gageRunning(), 1) << app->errorMessageSTR();
    EXPECT_EQ(cfg->attributeNumber(7), 1) << "next part";
    EXPECT_EQ(cfg->attributeNumber(5), 1) << "next trial";
    for (int i = 0; i < 4; ++i) {
      // The fourth log ends the study and opens a modal dialog inside logReport(), so the closing
      // key has to be queued before that call.
      if (i == 3) key(win::VK_RETURN);  // the completion dialog
      cfg->logReport();
      ASSERT_EQ(app->errorNum(), 0) << app->errorMessageSTR();
      EXPECT_EQ(cfg->gageRunning(), i < 3 ? 1 : 0) << i;
    }
    const std::vector<QField> values = python_read(path(".dfx"));
    // Both cases write to the same file names. The exact comparison therefore also demands that
    // the second study's file holds none of the first one's values.
    EXPECT_EQ(indexes_of(values, 1), c.order);
    const std::vector<QField> header = python_read(path(".dfd"));
    EXPECT_EQ(field(header, 2004, "0"), "9");
    EXPECT_EQ(field(header, 2205, "0"), "2");
    EXPECT_EQ(field(header, 2221, "0"), "2");
    EXPECT_EQ(field(header, 2202, "0"), "3");
    for (const auto& [k, v] : {std::pair{2220, "1"}, std::pair{2222, "0"}})
      EXPECT_EQ(field(header, k, "0"), v) << "K" << k;
    // The second case gets a new application configuration and window, so no count or selection of
    // the first study is left over. The application itself stays, hence the error number is
    // cleared by hand.
    free_app_windows(window, appCfg);
    appCfg = rt::make<AppVwCfg>();
    appCfg->client(app);
    app->errorNum(0);
  }
}

// In a manual study the user picks the part and the window counts the trials for each part
// separately. The number of trials is 1, yet part 2 is logged three times and the study goes on.
TEST_F(QDasWindow, ManualStudiesFollowTheCurrentPartAndNeverComplete) {
  QDasReportVwCfg* cfg = newWindow();
  open(cfg);
  box(result("PV", "D_QDAS_PV", 1.0), 10, 200);
  param<SelPC>(cfg, 3)->selectionKey(3);
  cfg->resultNumber(4, 2);
  cfg->resultNumber(5, 1);
  cfg->startGage();
  for (int part : {2, 1, 2, 2}) {
    cfg->gageRunning(0);  // the current part is set between logs, as the user does
    cfg->resultNumber(7, part);
    cfg->gageRunning(1);
    cfg->logReport();
    EXPECT_EQ(app->errorNum(), 0) << app->errorMessageSTR();
  }
  EXPECT_EQ(cfg->gageRunning(), 1);
  EXPECT_FALSE(is_no_value(cfg->attributeNumber(4)));
  EXPECT_TRUE(is_no_value(cfg->attributeNumber(7))) << "no next part in a manual study";
  // The parts 2, 1, 2, 2 give the trials 1, 1, 2, 3: the log of part 1 in between doesn't restart
  // the count of part 2.
  EXPECT_EQ(indexes_of(python_read(path(".dfx")), 1), (std::vector<std::string>{"1/0/2/1", "1/0/1/1", "1/0/2/2", "1/0/2/3"}));
  // A part above the Number of Parts is refused.
  cfg->gageRunning(0);
  // The study has two parts, so 3 is just past the end. The cell itself accepts it, and the log
  // does the refusing.
  cfg->resultNumber(7, 3);
  cfg->gageRunning(1);
  cfg->logReport();
  EXPECT_EQ(std::string(app->errorMessageSTR()),
            " Error logging report. \n The current Part must be between \n 1 and Number of Parts (=2). ");
}

// A type 1 study measures a single reference repeatedly, so the last number of the index alone
// moves on. Five measurements are asked for and five are logged.
TEST_F(QDasWindow, TypeOneCountsItsReferenceMeasurements) {
  QDasReportVwCfg* cfg = newWindow();
  open(cfg);
  box(result("PV", "D_QDAS_PV", 1.0), 10, 200);
  param<SelPC>(cfg, 3)->selectionKey(1);
  cfg->resultNumber(6, 5);
  cfg->startGage();
  ASSERT_EQ(cfg->gageRunning(), 1);
  // Takes the next measurement number before the first log and again after each, which gives 1, 2,
  // 3, 4, 5 and then no value, as nothing is left to measure.
  std::vector<double> next = {cfg->attributeNumber(6)};
  for (int i = 0; i < 5; ++i) {
    cfg->logReport();
    next.push_back(cfg->attributeNumber(6));
  }
  EXPECT_EQ(next[0], 1);
  EXPECT_EQ(next[4], 5);
  EXPECT_TRUE(is_no_value(next[5]));
  EXPECT_EQ(window->gageCounts(), (std::vector<int32_t>{5}));
  EXPECT_EQ(indexes_of(python_read(path(".dfx")), 1),
            (std::vector<std::string>{"1/0/0/1/1/1", "1/0/0/1/1/2", "1/0/0/1/1/3", "1/0/0/1/1/4", "1/0/0/1/1/5"}));
  {
    const std::vector<QField> header = python_read(path(".dfd"));
    for (const auto& [k, v] : {std::pair{2222, "5"}, std::pair{2004, "7"}, std::pair{2202, "1"},
                               std::pair{2205, "0"}, std::pair{2220, "1"}, std::pair{2221, "1"}})
      EXPECT_EQ(field(header, k, "0"), v) << "K" << k;
  }
  // Starting again while it runs is refused.
  cfg->startGage();
  EXPECT_EQ(std::string(app->errorMessageSTR()), " Error starting gage. \n A gage test is already running. ");
  cfg->stopGage();
  EXPECT_EQ(cfg->gageRunning(), 0);
}

// Cells can be found by the labels of their group and of the control. The colon at the end may be
// left out, as "Split Data File" finds "Split Data File:", and a group name in small letters is
// found as well. An unknown label answers null.
TEST_F(QDasWindow, LabelPathsReachTheOwnCells) {
  QDasReportVwCfg* cfg = newWindow();
  const struct {
    std::vector<const char*> path;
    rt::Object* cell;
  } cases[] = {{{"Parts Controls", "Product:"}, cfg->partsControls()->at(3)},
               {{"results controls", "Number of Trials"}, cfg->resultsControls()->at(5)},
               {{"Data Attr Controls", "Text"}, cfg->dataAttrControls()->at(4)},
               {{"Controls", "Split Data File"}, cfg->parameters()->at(6)},
               {{"Buttons", "Start Gage"}, cfg->actuators()->at(4)},
               {{"Attributes", "Next Part"}, cfg->attributes()->at(7)},
               {{"Parts Controls", "No Such"}, nullptr}};
  for (const auto& c : cases) {
    auto* labels = rt::make<rt::OrdCltn>();
    for (const char* l : c.path) labels->add(rt::make<rt::CharString>(l));
    int32_t fail = -1;
    // The second argument is the position of the last label, 1 for these paths of two.
    EXPECT_EQ(cfg->lookupCellViaLabelCltn(labels, int32_t(c.path.size()) - 1, &fail), c.cell) << c.path[0];
    // Freeing the collection is a separate step from freeing the strings in it, so the contents go
    // first, while the collection can still reach them.
    labels->freeContents();
    labels->free();
  }
}

TEST_F(QDasWindow, HeaderAndValueDatesAreLocalTime) {
  setenv("TZ", "Pacific/Kiritimati", 1);  // fourteen hours ahead of UTC, if the zone is installed
  // The C library reads TZ when told to; without this call the conversions could still use the
  // zone from before.
  tzset();
  QDasReportVwCfg* cfg = newWindow();
  open(cfg);
  box(result("PV", "D_QDAS_PV", 1.0), 10, 200);
  // The log's own time isn't known exactly, but it lies between these two readings, so the written
  // texts are compared with the times in that span.
  const time_t before = std::time(nullptr);
  cfg->logReport();
  const time_t after = std::time(nullptr);
  // The expected texts from the C library's own conversion of the same instants.
  auto day = [](time_t t) {
    char b[32];
    struct tm local {};
    localtime_r(&t, &local);
    std::strftime(b, sizeof b, "%d.%m.%Y", &local);
    return std::string(b);
  };
  auto stamp = [](time_t t) {
    char b[32];
    struct tm local {};
    localtime_r(&t, &local);
    std::strftime(b, sizeof b, "%d.%m.%Y/%H:%M:%S", &local);
    return std::string(b);
  };
  const std::string k2411 = field(python_read(path(".dfd")), 2411, "0");
  // The day of either reading is accepted, because midnight may pass while the log is written.
  EXPECT_TRUE(k2411 == day(before) || k2411 == day(after)) << k2411;
  const std::string k0004 = field(python_read(path(".dfx")), 4, "1");
  bool inside = false;
  // Tries each second from before to after the log. The span is normally one or two seconds, so an
  // hour's error in the conversion can't slip through.
  for (time_t t = before; t <= after; ++t) inside = inside || k0004 == stamp(t);
  EXPECT_TRUE(inside) << k0004;
  unsetenv("TZ");
  tzset();
}

// A value carries the time its application's data was measured; an application without data
// gives the time of the log.
TEST_F(QDasWindow, AValueCarriesTheTimeItsDataWasMeasured) {
  setenv("TZ", "UTC", 1);
  tzset();
  QDasReportVwCfg* cfg = newWindow();
  open(cfg);
  NumDC* pv = result("PV", "D_QDAS_PV", 1.0);
  box(pv, 10, 200);
  ASSERT_NE(app->dfattrPtr(), nullptr);
  const int32_t measured = 1700000000;  // 2023-11-14 22:13:20 UTC
  app->dfattrPtr()->time_stamp = measured;
  cfg->logReport();
  ASSERT_EQ(app->errorNum(), 0) << app->errorMessageSTR();
  // The expected text is worked out by Python from the same number of seconds, so a mistake shared
  // by the program and the C library's conversion would show.
  const std::string ref = run_shell(
      "/usr/bin/python3 -c \"import datetime;print(datetime.datetime.fromtimestamp(1700000000, datetime.timezone.utc)"
      ".strftime('%d.%m.%Y/%H:%M:%S'), end='')\"");
  EXPECT_EQ(field(python_read(path(".dfx")), 4, "1"), ref);
  EXPECT_EQ(ref, "14.11.2023/22:13:20");
  // A time stamp of zero stands for data that was never measured, and the log must then use the
  // present time.
  app->dfattrPtr()->time_stamp = 0;
  pv->number(2.0);
  const time_t before = std::time(nullptr);
  cfg->logReport();
  const time_t after = std::time(nullptr);
  std::vector<std::string> stamps;
  for (const QField& f : python_read(path(".dfx")))
    if (f.k == 4 && f.index == "1") stamps.push_back(f.text);
  // The values file now holds a date for each of the two logs, in the order they were made.
  ASSERT_EQ(stamps.size(), 2u);
  EXPECT_EQ(stamps[0], ref) << "the first value keeps its time";
  bool inside = false;
  for (time_t t = before; t <= after; ++t) {
    char b[32];
    struct tm utc {};
    gmtime_r(&t, &utc);
    std::strftime(b, sizeof b, "%d.%m.%Y/%H:%M:%S", &utc);
    inside = inside || stamps[1] == b;
  }
  EXPECT_TRUE(inside) << stamps[1];
  unsetenv("TZ");
  tzset();
}

TEST_F(QDasWindow, AReportEmptiedInTheEditorIsClearedAndAnEditedHeaderComesBack) {
  QDasReportVwCfg* cfg = newWindow();
  open(cfg);
  box(result("PV", "D_QDAS_PV", 1.0), 10, 200);
  cfg->logReport();
  ASSERT_NE(window->record(), nullptr);
  // With no editor path set in the program, the VISUAL variable chooses the editor, and that lets
  // the test put a small script in its place.
  textEditorPath[0] = '\0';
  // An editor that renames the part in the header.
  const std::string renamer = dir / "rename.sh";
  // The replacement writes a carriage return itself, because the pattern's ".*" takes the old one
  // along with the rest of the line. The temporary stream is closed at the end of the statement,
  // so the script is complete before it is run.
  std::ofstream(renamer) << "#!/bin/sh\nsed -i 's/^K1002 .*/K1002 Edited Housing\\r/' \"$1\"\n";
  chmod(renamer.c_str(), 0755);
  setenv("VISUAL", renamer.c_str(), 1);
  cfg->editReportHeader();
  EXPECT_STREQ(cfg->partDescriptionSTR(), "Edited Housing");
  ASSERT_NE(window->record(), nullptr);
  EXPECT_EQ(window->record()->front()->chars.size(), 2u) << "the values in memory stay";
  // An editor that empties the values file.
  const std::string emptier = dir / "empty.sh";
  // The script shortens the file it is given to nothing and leaves it in place, as a user would
  // who deletes all the text and saves.
  std::ofstream(emptier) << "#!/bin/sh\n: > \"$1\"\n";
  chmod(emptier.c_str(), 0755);
  setenv("VISUAL", emptier.c_str(), 1);
  cfg->editReport();
  unsetenv("VISUAL");
  EXPECT_EQ(window->record(), nullptr) << "the report is cleared";
  // Clearing the report empties the header too, although the editor touched just the values. The
  // size is 0 and not -1, so the file is still there.
  EXPECT_EQ(read_file_size(path(".dfd")), 0);
}

// A report file that can neither be opened nor made for the editor is told, and no editor runs.
TEST_F(QDasWindow, AReportFileTheEditorCannotHaveIsTold) {
  QDasReportVwCfg* cfg = newWindow();
  open(cfg);
  // A regular file where the log's directory should be: nothing can be made below it, even by root.
  const std::string plain = dir / "plain";
  std::ofstream(plain) << "x";
  const std::string logDir = plain + "/";
  // The script's single effect is to make this file, so its absence proves that no editor ran.
  const std::string marker = dir / "editor-ran";
  const std::string editor = dir / "mark.sh";
  std::ofstream(editor) << "#!/bin/sh\n: > \"" + marker + "\"\n";
  chmod(editor.c_str(), 0755);
  textEditorPath[0] = '\0';
  setenv("VISUAL", editor.c_str(), 1);
  struct Case {
    bool header;
    const char *file, *said;
  };
  for (const Case& c : {Case{false, "MyQDasReport.dfx", " Error editing report. \n"},
                        Case{true, "MyQDasReport.dfd", " Error editing report header. \n"}}) {
    SCOPED_TRACE(c.file);
    // Directory and name are set anew for each pass, so the second doesn't depend on what the
    // first failure left. The base name is the same both times, and the command derives the ".dfx"
    // or ".dfd" file from it.
    cfg->logDirnameAttrSTR(logDir.c_str());
    cfg->logFilenameAttrSTR("MyQDasReport.dfq");
    app->errorNum(0);
    if (c.header)
      cfg->editReportHeader();
    else
      cfg->editReport();
    EXPECT_EQ(app->errorNum(), -1);
    EXPECT_EQ(std::string(app->errorMessageSTR()), std::string(c.said) + " Cannot open report log file \n \"" +
                                                       logDir + c.file + "\" \n Some component of pathname is not a directory. ");
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the editor was started";
  }
  unsetenv("VISUAL");
}

// The user's answers are queued first, then cloneOutputItem() runs and uses them up in order: yes
// to erasing the report, a click on the annotation, a click on the result, and the right button to
// finish.
TEST_F(QDasWindow, CopyOutputBoxTakesResultBoxesOnlyAndAsksBeforeErasingTheReport) {
  gp_backgroundModeFlag = 1;  // copies are placed without a drag
  QDasReportVwCfg* cfg = newWindow();
  open(cfg);
  box(result("PV", "D_QDAS_PV", 1.0), 10, 200);
  cfg->logReport();
  ASSERT_NE(window->record(), nullptr);
  // Other windows' boxes: a result, an annotation.
  NumDC* r = result("Copied", "D_QDAS_COPIED", 2.0);
  Config* resultBox = Config::createInterfaceFor(r->configClass(), r, appCfg);
  Config* note = AnnotVwCfg::masterConfig(nullptr, appCfg);
  for (Config* c : {resultBox, note}) c->origin(0);
  const std::vector<Layer*> boxes = show_item_column({resultBox, note}, root, 560, 300);
  auto inside = [](Layer* l) { return pt_make(l->centerX(), l->centerY()); };
  key(win::VK_RETURN);  // yes: the report may be erased
  click(inside(boxes[1]));  // an annotation: nothing
  click(inside(boxes[0]));  // the result: copied
  // Moves away from both boxes before the right click, so that the click which ends the picking
  // can't be taken for a choice.
  then([&] {
    screen.mouseMove(700, 20);
    screen.click(present::kButtonRight);
  });
  // Counted before the copy is made. The number is then also the position at which the new item
  // must appear, since it is added at the end.
  const uint32_t before = cfg->frontConfigs()->size();
  window->cloneOutputItem();
  gp_backgroundModeFlag = 0;
  ASSERT_EQ(cfg->frontConfigs()->size(), before + 1);
  // The new box shows the very same result object: what is copied is the box and not the number
  // behind it.
  EXPECT_EQ(static_cast<Config*>(cfg->frontConfigs()->at(int(before)))->client(), r);
  EXPECT_EQ(window->record(), nullptr) << "the report in memory was erased";
  // The views are taken off the screen and freed before their configurations. The copied result
  // itself is freed later by TearDown, after the window that now shows it.
  for (Layer* l : boxes) {
    l->erase();
    l->removeFromBackLayer();
    l->free();
  }
  resultBox->free();
  note->free();
}

}  // namespace qdas_report_window_test
