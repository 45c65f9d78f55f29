// Settings files and application files: what they hold, that they apply back, that a damaged
// file is refused with the load error, and that a save that fails midway (a full disk, a killed
// process) leaves the previous file exactly as it was.
#include <gtest/gtest.h>

#include <cstdarg>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "analysis/texture/frames/spatial_carrier.h"
#include "app/application_file.h"
#include "app/file_manager/file_manager.h"
#include "core/system/message_box.h"
#include "cells/managers/qdas_rslt_data_mgr.h"
#include "model/startup/startup_options.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/graph_walk.h"
#include "app_fixture.h"
#include "support/capture_printf.h"
#include "support/round_trip.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/item_configs.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/time_vw.h"
#include "model/startup/startup_options.h"

// The program's object error report. Its header's process record shares its name with the
// data-file header's record type, which would hide that type from the sources compiled after this
// one in a batch.
void runtimeErrorReport(rt::Object* context, const char* fmt, va_list args);

namespace app_files_test {

// A window configuration that finds fault with itself as it is read back.
class BadlyReadCfg : public StdVwCfg {
  TS_OBJECT(BadlyReadCfg)
 public:
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override {
    rt::report(this, "a field of %s is out of range", name());
    return StdVwCfg::awakeFrom(filer);
  }
};

TS_CLASS(BadlyReadCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());

}  // namespace app_files_test

using app_files_test::BadlyReadCfg;

namespace {

std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

// The application's window configuration with one window on its result.
struct Layout {
  explicit Layout(App* app) : cfg(rt::make<AppVwCfg>()) {
    cfg->client(app);
    auto* window = rt::make<StdVwCfg>();
    window->clientPathNameSTR("APP/D_PV");
    window->masterConfig(cfg);
    window->origin((10u << 16) | 20u)->extent((300u << 16) | 200u);
    cfg->addFrontConfig(window);
    cfg->closePosition((5u << 16) | 6u);
    cfg->appIdNum(3);
  }
  ~Layout() {
    cfg->freeFrontConfigs();
    cfg->free();
  }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  AppVwCfg* cfg;
};

std::vector<std::string> boxes_shown;
int record_box(uint16_t, const char*, const char* text) {
  boxes_shown.push_back(text);
  return IDOK;
}

struct Loaded {
  ~Loaded() {
    if (cfg) {
      cfg->freeFrontConfigs();
      cfg->free();
    }
    if (app) app->free();
  }
  App* app = nullptr;
  AppVwCfg* cfg = nullptr;
};

}  // namespace

// The lines follow the listing rules: a backslash per level below the block's first, labels
// without their colon, "Controls" and "Results" above the cells they hold, "#" after a block.
const char* const kExpectedSettings =
    "# Tessaray Settings File Version 1.0\n"
    "Controls\n"
    "\\ Comment = hello world\n"
    "\\ Gain = 2.25\n"
    "\\ Mode = Slow\n"
    "\\ Auto Sequence\n"
    "\\\\ Auto Save Data Dir\n"
    "\\\\ Auto Save Data File\n"
    "\\\\ Auto Save Data Sag Width = 3\n"
    "\\ Auto Save Data Type = Data\n"
    "\\ Part Ser Num\n"
    "\\ File Number\n"
    "Results\n"
    "\\ PV\n"
    "\\\\ Controls\n"
    "\\\\\\ Limit = 0.5\n"
    "#\n"
    "Sub Set\n"
    "\\ Controls\n"
    "\\\\ X = -3\n"
    "#\n";

TEST(SettingsFile, WrittenByLabelPathAndAppliedBack) {
  TempDir dir;
  const std::string path = dir / "a.set";
  {
    AppScope s;
    TestApp* a = s.app;
    a->comment->valueDescr("hello world");
    a->gain->number(2.25);
    a->mode->selectionKey(2);
    a->limit->number(0.5);
    a->x->number(-3);
    ASSERT_EQ(take(a->saveSettingsTo(path.c_str())), "");
    EXPECT_STREQ(a->lastSettingsPath(), path.c_str());
    EXPECT_EQ(TempDir::read(path), kExpectedSettings);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.set"}) << "no temporary file is left behind";
  }
  AppScope s;
  TestApp* a = s.app;
  ASSERT_EQ(take(a->loadSettingsFrom(path.c_str())), "");
  EXPECT_STREQ(a->comment->value_.text(), "hello world");
  EXPECT_EQ(a->gain->number(), 2.25);
  EXPECT_EQ(a->mode->selectionKey(), 2);
  EXPECT_EQ(a->limit->number(), 0.5);
  EXPECT_EQ(a->x->number(), -3);
  EXPECT_EQ(a->comment->interactiveWhenSet_, 0) << "no box may appear while a settings file is applied";
  EXPECT_EQ(interactiveMode, 1);
  EXPECT_STREQ(a->lastSettingsPath(), path.c_str());
}

// A result's limits, Q-DAS values and adjustment go one level below its label, each as its text
// form, and a settings file holding those lines gives them back.
TEST(SettingsFile, AResultsManagersAreWrittenBelowItsLabelAndAppliedBack) {
  TempDir dir;
  const std::string path = dir / "r.set";
  struct Result {
    Result(App* app, const char* ident, const char* label, int32_t unit)
        : converter(rt::make<LnUnCvtr>()), cell(NumDC::masterModelOptions(NumDC::staticClass(), app, 2 | 4 | 8)) {
      cell->identSTR(ident)->labelSTR(label);
      cell->menuKey(3);
      cell->internalUnitsUnitsConverter(unit, converter);
      app->addChild(cell);
    }
    ~Result() { converter->free(); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    rt::Object* converter;
    NumDC* cell;
  };
  auto set = [](rt::Object* manager, const char* text) {
    rt::CharString* m = manager->perform(rt::sel<"valueDescr:">, text).as<rt::CharString>();
    EXPECT_EQ(m, nullptr) << text;
    if (m) m->free();
  };
  {
    AppScope s;
    Result r(s.app, "D_RMS", "RMS", 19);  // millimetres
    // A result without a unit keeps the converter it was given: its texts carry no unit.
    Result ratio(s.app, "D_RATIO", "Ratio", 0);
    set(ratio.cell->mappingMgr(), "[3, 1]");
    set(r.cell->limitsMgr(), "10, ?, 4, 3, -0.5");
    set(r.cell->qDasRsltDataMgr(), "[2.5, 0.1] um");
    set(r.cell->mappingMgr(), "[2, 0.5] mm");
    ASSERT_EQ(take(s.app->saveSettingsTo(path.c_str())), "");
  }
  const std::string text = TempDir::read(path);
  EXPECT_NE(text.find("Results\n\\ PV\n\\\\ Controls\n\\\\\\ Limit = 0.25\n"
                      "\\ RMS\n"
                      "\\ RMS \\ Limits = 10, ?, 4, 3, -0.5\n"
                      "\\ RMS \\ Q-DAS = [0.0025,0.0001] mm\n"
                      "\\ RMS \\ Adjustment = [2,0.5] mm\n"
                      "\\ Ratio\n"
                      "\\ Ratio \\ Limits = ?, ?, ?, ?, ?\n"
                      "\\ Ratio \\ Q-DAS = [*,*]\n"
                      "\\ Ratio \\ Adjustment = [3,1]\n#\n"),
            std::string::npos)
      << text;

  AppScope s;
  Result r(s.app, "D_RMS", "RMS", 19);
  Result ratio(s.app, "D_RATIO", "Ratio", 0);
  ASSERT_EQ(take(s.app->loadSettingsFrom(path.c_str())), "");
  EXPECT_DOUBLE_EQ(ratio.cell->mappingMgr()->perform(rt::sel<"dblMap:">, 2.0).dbl(), 2 * 3 + 1);
  EXPECT_EQ(r.cell->limitsMgr()->hiLimit(), 10);
  EXPECT_FALSE(r.cell->limitsMgr()->loLimitValid());
  EXPECT_EQ(r.cell->limitsMgr()->loAllowance(), -0.5);
  auto* qdas = static_cast<QDasRsltDataMgr*>(r.cell->qDasRsltDataMgr());
  EXPECT_DOUBLE_EQ(qdas->standardValue(), 0.0025);
  EXPECT_DOUBLE_EQ(qdas->resolution(), 0.0001);
  EXPECT_DOUBLE_EQ(r.cell->mappingMgr()->perform(rt::sel<"dblMap:">, 3.0).dbl(), 3 * 2 + 0.5);

  // Limits typed as short decimals are saved so that the line stays within a settings value's
  // 60 characters and reads back as the very same doubles.
  {
    AppScope w;
    Result typed(w.app, "D_RMS", "RMS", 19);
    set(typed.cell->limitsMgr(), "0.1, -0.1, 0.012345678901234, 0.3, -0.3");
    ASSERT_EQ(take(w.app->saveSettingsTo(path.c_str())), "");
  }
  {
    AppScope w;
    Result typed(w.app, "D_RMS", "RMS", 19);
    ASSERT_EQ(take(w.app->loadSettingsFrom(path.c_str())), "") << TempDir::read(path);
    EXPECT_EQ(typed.cell->limitsMgr()->hiLimit(), 0.1);
    EXPECT_EQ(typed.cell->limitsMgr()->loLimit(), -0.1);
    EXPECT_EQ(typed.cell->limitsMgr()->loAllowance(), -0.3);
  }

  // A refused text is listed under the manager's word.
  TempDir::write(path, "# Tessaray Settings File Version 1.0\nResults\n\\ RMS \\ Q-DAS = [2.5, 0.1] parsec\n");
  EXPECT_EQ(take(s.app->loadSettingsFrom(path.c_str())),
            " Settings not applied: \nQ-DAS: Unknown unit specification 'parsec'.\n");
}

TEST(SettingsFile, FailuresAreListedAndTheRestApplied) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    std::string answer;
    double gain;
  } cases[] = {
      {"unknown label", "# Tessaray Settings File Version 1.0\nControls\n\\ Colour = red\n\\ Gain = 3\n#\n",
       " Settings not applied: \nColour\n", 3},
      {"refused value", "# Tessaray Settings File Version 1.0\nControls\n\\ Gain = abc\n",
       " Settings not applied: \nGain: Syntax error.\n", 1.5},
      {"unknown cell in a block", "# Tessaray Settings File Version 1.0\nSub Set\n\\ Controls\n\\\\ Y = 1\n",
       " Settings not applied: \nY\n", 1.5},
      {"filed-in values refused", "# Tessaray Settings File Version 1.0\nControls\n\\ Secret = 99\n", "", 1.5},
      {"labels compared loosely", "# Tessaray Settings File Version 1.0\nControls\n\\ g a/i:N = 3\n", "", 3},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "b.set";
    TempDir::write(path, c.text);
    AppScope s;
    EXPECT_EQ(take(s.app->loadSettingsFrom(path.c_str())), c.answer) << c.name;
    EXPECT_EQ(s.app->gain->number(), c.gain) << c.name;
    EXPECT_EQ(s.app->secret->number(), 7) << c.name;
  }
  AppScope s;
  const std::string path = dir / "c.set";
  TempDir::write(path, "# Some Other File\nControls\n\\ Gain = 3\n");
  EXPECT_EQ(take(s.app->loadSettingsFrom(path.c_str())), " Not a settings file: \"" + path + "\" ");
  EXPECT_EQ(s.app->gain->number(), 1.5);
}

TEST(SettingsFile, MutatedFilesNeverCrashTheLoader) {
  TempDir dir;
  const std::string path = dir / "m.set";
  uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const std::string good = kExpectedSettings;
  for (int i = 0; i < 100; ++i) {
    std::string b = good;
    size_t at = next() % b.size();
    if (i % 2)
      b[at] = "\\=#\n \0x"[next() % 7];
    else
      b.insert(at, std::string(1 + next() % 80, static_cast<char>('A' + next() % 26)));
    TempDir::write(path, b);
    AppScope s;
    std::string answer = take(s.app->loadSettingsFrom(path.c_str()));
    EXPECT_TRUE(answer.empty() || answer.rfind(" Settings not applied: \n", 0) == 0 ||
                answer.rfind(" Not a settings file: ", 0) == 0)
        << i << ": " << answer;
    EXPECT_EQ(interactiveMode, 1);
  }
}

TEST(SettingsFile, ButtonsGoThroughTheFileManagerAndReportFailures) {
  TempDir dir;
  const std::string path = dir / "button.set";
  AppScope s;
  auto* files = rt::make<FileManager>();
  s.app->fileManager(files);
  files->nextPath(path.c_str());
  s.app->perform(rt::sel<"saveSettings">);
  EXPECT_EQ(files->lastType(), 9);
  EXPECT_EQ(TempDir::read(path).rfind("# Tessaray Settings File Version 1.0\n", 0), 0u);
  const std::string shown = s.app->settingsAttr->value_.text();
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path() / shown, path)) << shown;

  const std::string missing = dir / "missing.set";
  files->nextPath(missing.c_str());
  s.app->errorReportMode(0)->perform(rt::sel<"loadSettings">);
  EXPECT_EQ(s.app->errorNum(), -1);
  EXPECT_EQ(std::string(s.app->errorMessageSTR()), " Not a settings file: \"" + missing + "\" ");
  EXPECT_STREQ(s.app->getLastSettingsFilePath()->str(), path.c_str()) << "a file that was not read is not remembered";
  s.app->fileManager(nullptr);
  files->free();
}

TEST(AppFile, RoundTripRestoresValuesAndLayout) {
  TempDir dir;
  const std::string path = dir / "my.app";
  {
    AppScope s;
    TestApp* a = s.app;
    a->comment->valueDescr("saved");
    a->gain->number(2.5);
    a->x->number(8);
    a->secret->number(9);
    Layout layout(a);
    ASSERT_EQ(take(saveAppTo(a, layout.cfg, path.c_str())), "");
    ASSERT_EQ(take(saveAppTo(a, layout.cfg, path.c_str())), "") << "a second save replaces the first";
    EXPECT_EQ(layout.cfg->client(), a) << "the layout keeps its application";
  }
  Loaded l;
  ASSERT_EQ(take(loadAppFrom(path.c_str(), &l.app, &l.cfg)), "");
  ASSERT_NE(l.app, nullptr);
  auto* a = static_cast<TestApp*>(l.app);
  EXPECT_STREQ(a->name(), "TestApp");
  EXPECT_STREQ(a->comment->value_.text(), "saved");
  EXPECT_EQ(a->gain->number(), 2.5);
  EXPECT_EQ(a->x->number(), 8);
  EXPECT_EQ(a->secret->number(), 7) << "a cell that refuses filed-in values keeps its own";
  EXPECT_EQ(l.cfg->client(), l.app);
  EXPECT_STREQ(l.cfg->appFilenameSTR(), path.c_str());
  EXPECT_EQ(l.cfg->closePosition(), (5u << 16) | 6u);
  EXPECT_EQ(l.cfg->appIdNum(), 3);
  // The saved window, and the panel button the loader makes for a layout saved without one.
  ASSERT_EQ(l.cfg->frontConfigs()->size(), 2u);
  EXPECT_STREQ(l.cfg->frontConfigs()->at(1)->name(), "PanelButtonVwCfg");
  auto* window = static_cast<Config*>(l.cfg->frontConfigs()->at(0));
  EXPECT_EQ(window->client(), a->pv) << "the window finds its cell in the new application";
  EXPECT_EQ(window->origin(), (10u << 16) | 20u);
  EXPECT_EQ(window->extent(), (300u << 16) | 200u);

  CapturePrintf log;
  l.cfg->dumpParameters();
  EXPECT_NE(log.text().find("APP/P_GAIN = 2.5 \n"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("APP/D_SUB/P_X = 8 \n"), std::string::npos) << log.text();
}

// Every bundled application, each loaded and saved three times, and its settings written and
// applied three times: every writing reads again and the second and third agree. The gauge takes
// its bundled zero-gage settings first, as a user applies them before saving.
TEST(AppFile, BundledApplicationsAndTheirSettingsReadBackAfterEachWriting) {
  std::vector<std::string> apps;
  for (const auto& e : std::filesystem::recursive_directory_iterator(TS_BUNDLED_CFG))
    if (e.path().extension() == ".app") apps.push_back(e.path().string());
  std::sort(apps.begin(), apps.end());
  ASSERT_GE(apps.size(), 10u);
  // The gauge's acquisition modes are its instrument's, which is not started here: its settings
  // leave that line out.
  const std::string zeroGage = TempDir::read(std::string(TS_BUNDLED_CFG) + "/gauge/ZeroGage65.set");
  ASSERT_FALSE(zeroGage.empty());
  TempDir settings;
  const std::string zeroGageHere = settings / "ZeroGage65.set";
  TempDir::write(zeroGageHere, user_edit(zeroGage, "\\\\ Acquisition Mode = Scan\n", ""));
  for (const std::string& bundled : apps) {
    SCOPED_TRACE(bundled);
    CapturePrintf quiet;
    TempDir dir;
    const bool gauge = bundled.find("/gauge/") != std::string::npos;
    int writings = 0;
    round_trip_three_writings(dir, TempDir::read(bundled), ".app", [&](const std::string& from, const std::string& to) {
      Loaded l;
      if (std::string why = take(loadAppFrom(from.c_str(), &l.app, &l.cfg)); !why.empty()) return "load: " + why;
      if (writings++ == 0 && gauge)
        if (std::string why = take(l.app->loadSettingsFrom(zeroGageHere.c_str())); !why.empty()) return "settings: " + why;
      return take(saveAppTo(l.app, l.cfg, to.c_str()));
    });
    Loaded l;
    ASSERT_EQ(take(loadAppFrom(bundled.c_str(), &l.app, &l.cfg)), "");
    const std::string first = dir / "first.set";
    ASSERT_EQ(take(l.app->saveSettingsTo(first.c_str())), "");
    std::string text = TempDir::read(first);
    if (gauge) text = TempDir::read(zeroGageHere);
    round_trip_three_writings(dir, text, ".set", [&](const std::string& from, const std::string& to) {
      if (std::string why = take(l.app->loadSettingsFrom(from.c_str())); !why.empty()) return "apply: " + why;
      return take(l.app->saveSettingsTo(to.c_str()));
    });
  }
}

TEST(AppFile, AWokenApplicationStartsTheFringeSettingsFromTheirDefaults) {
  TempDir dir;
  const std::string path = dir / "wake.app";
  {
    AppScope s;
    Layout layout(s.app);
    ASSERT_EQ(take(saveAppTo(s.app, layout.cfg, path.c_str())), "");
  }
  std::memset(&af_params(), 0x5A, sizeof(afParams));
  Loaded l;
  ASSERT_EQ(take(loadAppFrom(path.c_str(), &l.app, &l.cfg)), "");
  const afParams& p = af_params();
  EXPECT_EQ(p.flag0, 0);
  EXPECT_EQ(p.flag1, 1);
  EXPECT_EQ(p.a, 7);
  EXPECT_EQ(p.b, INT_MAX);
  EXPECT_EQ(p.c, 0.0f);
  EXPECT_EQ(p.d, 1);
  EXPECT_EQ(p.e, 60.0f);
  EXPECT_EQ(p.f, 4.0f);
  EXPECT_EQ(p.g, 1);
  EXPECT_EQ(p.h, 0);
  EXPECT_EQ(p.i, 1);
  EXPECT_DOUBLE_EQ(p.j, 9.8876953125e-12);
  EXPECT_EQ(p.k, 8.0);
  EXPECT_EQ(p.l, 0.0);
  EXPECT_EQ(p.m, 5.0);
  EXPECT_EQ(p.n, 0.0);
}

TEST(AppFile, DamagedFilesAnswerTheLoadError) {
  TempDir dir;
  const std::string good = dir / "good.app";
  std::string bytes;
  {
    AppScope s;
    Layout layout(s.app);
    ASSERT_EQ(take(saveAppTo(s.app, layout.cfg, good.c_str())), "");
    bytes = TempDir::read(good);
  }
  // The bytes with the first `from` (after the first `after`) replaced.
  auto replaced = [&](const std::string& from, const std::string& to, const std::string& after = "") {
    std::string b = bytes;
    size_t at = b.find(from, b.find(after));
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? b : b.replace(at, from.size(), to);
  };
  auto* lone = rt::make<StdVwCfg>();
  const std::string notApp = rt::archive_text(lone);
  lone->free();
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut in half", bytes.substr(0, bytes.size() / 2)},
      {"not an archive", "hello\n"},
      // Same-length names, so that only the class check can refuse them.
      {"unknown application class", replaced("TestApp", "NoneApp")},
      {"a class that is no application", replaced("TestApp", "OrdCltn")},
      {"a broken class name field", replaced("TestApp", "NoSuchApp")},
      {"unknown cell class from another installation", replaced("TextPC", "TextPQ")},
      {"root is not an application layout", notApp},
      // The list of stored parameters counts one slot more: its last entry is nil.
      {"nil among the stored parameters", replaced(" i0 i13 \n", " i0 i14 \n")},
      {"a stored parameter with a parent", replaced("#TextPC @0 ", "#TextPC @1 ")},
      // The saver writes a window's client only for a custom cell: a text of the file or a stored
      // parameter as the client would be called through once its owner let it go.
      {"a window whose client is a text of the file", replaced("#StdVwCfg @1 @0 @20 ", "#StdVwCfg @1 @21 @20 ")},
      // The list's slots past its count are nil as written: an object there would be owned by no one.
      {"an object past the end of the stored parameters", replaced("@19 @0 @0 @0 \n", "@19 @0 @0 @21 \n")},
      // A stored number cell is saved with its converter's class name at most: the converter
      // belongs to the application.
      {"a stored number cell with a converter", replaced("i0 @0 d1.5 ", "i0 @1 d1.5 ")},
      {"a window whose client is a stored parameter", replaced("#StdVwCfg @1 @0 @20 ", "#StdVwCfg @1 @8 @20 ")},
      // Each object that holds others has one owner: a stored parameter also kept by a window's
      // reserved slot would have one owner in a copy of the layout and be freed twice.
      {"a stored parameter a window keeps too", replaced("l1310744 @0 @0 ", "l1310744 @0 @8 ", "#StdVwCfg ")},
      // A result cell where a stored parameter was: the reader makes it, then refuses the record,
      // and what it made goes with the refusal (its label and ident too: the leak checker sees it).
      {"a result cell in a stored parameter's record", replaced("#TextPC @0 ", "#RmsDC @0 ")},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "bad.app";
    TempDir::write(path, c.bytes);
    Loaded l;
    EXPECT_EQ(take(loadAppFrom(path.c_str(), &l.app, &l.cfg)),
              " Unable to load application file \n \"" + path + "\" ")
        << c.name;
    EXPECT_EQ(l.app, nullptr) << c.name;
    EXPECT_EQ(l.cfg, nullptr) << c.name;
  }
  Loaded l;
  const std::string missing = dir / "missing.app";
  EXPECT_EQ(take(loadAppFrom(missing.c_str(), &l.app, &l.cfg)),
            " Unable to load application file \n \"" + missing + "\" ");
}

// The reader makes each object of a file with the class's archive constructor and then fills its
// references from the file; a refused file takes down what was made without its classes' own
// release, since the references may be half read. An archive constructor of any class that leaves
// a reference set (a label, an ident made as a new cell's are) is a leak with every damaged file
// that names the class, and a refused good one otherwise.
// A file of the older layout shows the time as a text item: opened, that item is a time item in
// the same place, of the same size and looks.
TEST(AppFile, AnOldTextItemOnTheTimeOpensAsATimeItem) {
  TempDir dir;
  const std::string path = dir / "old.app";
  {
    AppScope s;
    Layout layout(s.app);
    auto* window = static_cast<Config*>(layout.cfg->frontConfigs()->at(0));
    auto* old = rt::make<StrVwCfg>();
    old->clientPathNameSTR("APP/A_MISC/A_TIME");
    old->masterConfig(layout.cfg);
    old->labelSTR("Time:")->fontNameSTR("Arial(-12)")->layout(2)->borderWidth(3);
    old->origin((40u << 16) | 50u)->extent((120u << 16) | 24u);
    window->addFrontConfig(old);
    ASSERT_EQ(take(saveAppTo(s.app, layout.cfg, path.c_str())), "");
    window->freeFrontConfigs();
  }
  Loaded l;
  ASSERT_EQ(take(loadAppFrom(path.c_str(), &l.app, &l.cfg)), "");
  auto* window = static_cast<Config*>(l.cfg->frontConfigs()->at(0));
  ASSERT_EQ(window->frontConfigs()->size(), 1u);
  auto* item = static_cast<Config*>(window->frontConfigs()->at(0));
  ASSERT_TRUE(item->isMemberOf(TimeVwCfg::staticClass())) << item->name();
  auto* time = static_cast<TimeVwCfg*>(item);
  EXPECT_STREQ(time->clientPathNameSTR(), "APP/A_MISC/A_TIME");
  EXPECT_EQ(time->backConfig(), window);
  EXPECT_EQ(time->masterConfig(), l.cfg);
  EXPECT_EQ(time->origin(), (40u << 16) | 50u);
  EXPECT_EQ(time->extent(), (120u << 16) | 24u);
  EXPECT_STREQ(time->labelSTR(), "Time:");
  EXPECT_STREQ(time->fontNameSTR(), "Arial(-12)");
  EXPECT_EQ(time->layout(), 2);
  EXPECT_EQ(time->borderWidth(), 3);
}

// An object error met while the file is read goes to the log alone, even where the program's
// handler would show a box; the program's handler is in place again afterwards.
TEST(AppFile, AnObjectErrorWhileReadingIsLoggedWithoutABox) {
  TempDir dir;
  const std::string path = dir / "bad.app";
  {
    AppScope s;
    Layout layout(s.app);
    auto* bad = rt::make<BadlyReadCfg>();
    bad->clientPathNameSTR("APP/D_PV");
    bad->masterConfig(layout.cfg);
    layout.cfg->addFrontConfig(bad);
    ASSERT_EQ(take(saveAppTo(s.app, layout.cfg, path.c_str())), "");
  }
  const rt::ErrorHook saved = rt::set_error_hook(&runtimeErrorReport);
  const u_box_presenter_fn savedBox = u_box_presenter;
  u_box_presenter = &record_box;
  boxes_shown.clear();
  startupSettings.backgroundMode = 0;
  {
    Loaded l;
    CapturePrintf log;
    EXPECT_EQ(take(loadAppFrom(path.c_str(), &l.app, &l.cfg)), "");
    EXPECT_NE(log.text().find(std::string(kRuntimeErrorTitle) + "\na field of BadlyReadCfg is out of range\n"),
              std::string::npos)
        << log.text();
  }
  EXPECT_TRUE(boxes_shown.empty()) << boxes_shown.front();
  EXPECT_EQ(rt::error_hook(), &runtimeErrorReport);
  u_box_presenter = savedBox;
  rt::set_error_hook(saved);
}

TEST(AppFile, EveryClassesArchiveConstructorLeavesItsReferencesNil) {
  ASSERT_TRUE(rt::freeze_classes());
  size_t made = 0;
  for (const rt::Class* c : rt::all_classes()) {
    if (!c->archivable()) continue;
    rt::Object* o = c->createForArchive();
    if (!o) continue;
    ++made;
    int held = 0;
    rt::detail::visit_refs(o, [&](void* slot, const rt::TypeOps& t) { held += t.getRef(slot) != nullptr; });
    EXPECT_EQ(held, 0) << c->name() << " holds objects when made for the reader";
    rt::destroy_now(o);
  }
  EXPECT_GT(made, 400u) << "archivable classes made";
}

// A custom control travels in the file inside the item that shows it, outside the application's
// tree: the item read owns it and lets it go with itself, and a copy of the item keeps it too (the
// leak checker and ASan see either fault).
TEST(AppFile, ACustomControlReadBelongsToItsItem) {
  TempDir dir;
  const std::string path = dir / "custom.app";
  {
    AppScope s;
    Layout layout(s.app);
    auto* custom = rt::make<TextPC>();
    custom->identSTR("P_CUSTOM_CONTROL_1")->labelSTR("Custom 1:");
    custom->value_.assign("mine");
    auto* window = static_cast<Config*>(layout.cfg->frontConfigs()->at(0));
    window->addFrontConfig(Config::createInterfaceFor(StrVwCfg::staticClass(), custom, layout.cfg)
                               ->clientPathNameSTR("APP/P_CUSTOM/P_CUSTOM_CONTROL_1"));
    ASSERT_EQ(take(saveAppTo(s.app, layout.cfg, path.c_str())), "");
    window->freeFrontConfigs();
    custom->free();
  }
  Loaded l;
  ASSERT_EQ(take(loadAppFrom(path.c_str(), &l.app, &l.cfg)), "");
  auto* window = static_cast<Config*>(l.cfg->frontConfigs()->at(0));
  ASSERT_EQ(window->frontConfigs()->size(), 1u);
  auto* item = static_cast<Config*>(window->frontConfigs()->at(0));
  ASSERT_TRUE(item->client() && item->client()->is<TextPC>());
  auto* cell = static_cast<TextPC*>(item->client());
  EXPECT_STREQ(cell->value_.text(), "mine");
  EXPECT_EQ(cell->parent(), nullptr);
  auto* copy = static_cast<Config*>(item->copy());
  EXPECT_EQ(copy->client(), cell);
  item->disengageClients();
  EXPECT_EQ(item->client(), cell) << "a window closed keeps its own custom control";
  copy->free();
  EXPECT_STREQ(static_cast<TextPC*>(item->client())->value_.text(), "mine");
}

TEST(AppFile, MutatedFilesLoadOrAnswerTheLoadErrorNeverCrash) {
  TempDir dir;
  const std::string good = dir / "good.app";
  std::string bytes;
  {
    AppScope s;
    Layout layout(s.app);
    ASSERT_EQ(take(saveAppTo(s.app, layout.cfg, good.c_str())), "");
    bytes = TempDir::read(good);
  }
  const std::string path = dir / "mutated.app";
  const std::string loadError = " Unable to load application file \n \"" + path + "\" ";
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  int loaded = 0;
  for (int i = 0; i < 150; ++i) {
    std::string b = bytes;
    size_t at = next() % b.size();
    switch (i % 3) {
      case 0: b[at] = static_cast<char>(next() >> 24); break;        // one byte changed
      case 1: b.erase(at, 1 + next() % 16); break;                   // a few bytes lost
      default: b.insert(at, std::string(1 + next() % 4, '9')); break;  // digits added
    }
    TempDir::write(path, b);
    Loaded l;
    std::string answer = take(loadAppFrom(path.c_str(), &l.app, &l.cfg));
    if (answer.empty()) {
      ++loaded;
      EXPECT_NE(l.app, nullptr);
    } else {
      EXPECT_EQ(answer, loadError) << i;
      EXPECT_EQ(l.app, nullptr) << i;
    }
  }
  EXPECT_LT(loaded, 150) << "some mutations must be caught";
}

namespace {

// Saves the fixture application with a comment of the given size; the file's bytes.
std::string save_with_comment(const std::string& path, size_t size) {
  AppScope s;
  s.app->comment->valueDescr(std::string(size, 'c').c_str());
  Layout layout(s.app);
  EXPECT_EQ(take(saveAppTo(s.app, layout.cfg, path.c_str())), "");
  return TempDir::read(path);
}

}  // namespace

TEST(AppFile, AFailedSaveLeavesTheOldFileIntact) {
  TempDir dir;
  const std::string path = dir / "keep.app";
  const std::string newBytes = save_with_comment(path, 1 << 20);
  const std::string oldBytes = save_with_comment(path, 10);
  ASSERT_LT(oldBytes.size(), 64u * 1024);

  // The disk fills up midway: writes past 64 KB fail.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    AppScope s;
    s.app->comment->valueDescr(std::string(1 << 20, 'c').c_str());
    Layout layout(s.app);
    std::string answer = take(saveAppTo(s.app, layout.cfg, path.c_str()));
    _exit(answer.find(path) != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure reaches the user, naming the file";
  EXPECT_EQ(TempDir::read(path), oldBytes);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.app"}) << "the partial file is removed";

  // The process is killed while it writes: the file is the old one or the whole new one.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    AppScope s;
    s.app->comment->valueDescr(std::string(1 << 20, 'c').c_str());
    Layout layout(s.app);
    char one = 1;
    (void)!write(ready[1], &one, 1);
    for (;;) take(saveAppTo(s.app, layout.cfg, path.c_str()));
  }
  close(ready[1]);
  char got = 0;
  ASSERT_EQ(read(ready[0], &got, 1), 1);
  close(ready[0]);
  // Strike while a temporary file stands beside the old one: the save is under way.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dir.entries().size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string now = TempDir::read(path);
  EXPECT_TRUE(now == oldBytes || now == newBytes) << "a file of " << now.size() << " bytes";
}
