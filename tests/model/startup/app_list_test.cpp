/*
 * Checks the start-up application list from its text form to the desktop. Record lines are parsed
 * into entries, config files and command-line options fill the global startupAppList, and
 * loadStartupApps and openStartupApps then act on it through the callbacks in desktop_services.
 * The list and userAbortFlag belong to the whole process, so tests that count entries start from
 * an emptied list. Two fake desktops stand in for the callbacks, and the tests that install them
 * keep a copy of the table and put it back. Printed output is captured and compared as text, so
 * the log wording is part of what is checked.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "model/startup/abort_check.h"
#include "model/startup/app_list.h"
#include "model/startup/startup_services.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace app_list_test {

namespace {

// One input line, the answer expected from the parser and the entry fields expected afterwards.
// The fields are compared for a refused line too, so a row with ok false still needs all of them.
struct LineCase {
  const char* line;
  bool ok;
  const char* app;
  const char* data;
  uint32_t position;
  int open;
};

TEST(AppList, ParsesRecordLines) {
  // 6553800 is 100 * 65536 + 200: one half-word for each coordinate. Positions follow C prefixes,
  // so 0x10 is 16 and 017 is octal, 8 + 7 = 15, while x9 is no number and leaves the position
  // unset. A run of commas, blanks and tabs is one separator, and "-" holds the place of an absent
  // data file. In "flat.app 5" the 5 is the second field, hence a data file and not a position. A
  // lone "+" is refused, but its open mark has already been taken.
  const LineCase cases[] = {
      {"+flat.app", true, "flat.app", "", kPositionNotSet, 1},
      {"flat.app,-,6553800", true, "flat.app", "", (100u << 16) + 200u, 0},
      {"flat.app 5", true, "flat.app", "5", kPositionNotSet, 0},
      {"a.app,,  run.dat,\t0x10", true, "a.app", "run.dat", 16, 0},
      {"a.app - 017", true, "a.app", "", 15, 0},
      {"a.app - x9", true, "a.app", "", kPositionNotSet, 0},
      {"+", false, "", "", kPositionNotSet, 1},
  };
  for (const LineCase& c : cases) {
    startupAppEntry e;
    EXPECT_EQ(parseAppConfigLine(c.line, &e), c.ok) << c.line;
    EXPECT_STREQ(e.appFile, c.app) << c.line;
    EXPECT_STREQ(e.dataFile, c.data) << c.line;
    EXPECT_EQ(e.position, c.position) << c.line;
    EXPECT_EQ(e.open, c.open) << c.line;
  }
}

TEST(AppList, OptionsAddEntries) {
  // There is no fixture here, so the test empties the global list itself; the count is zeroed as
  // well, whatever clearAppList leaves in it.
  clearAppList();
  startupAppList.count = 0;
  addStartupApp("-app", "one.app,one.dat");
  addStartupApp("+app", "two.app");
  addStartupApp("+app", ",");
  // The third option held only a separator and so no name, which leaves two entries from three
  // calls. The check is fatal because entries 0 and 1 are indexed next.
  ASSERT_EQ(startupAppList.count, 2);
  EXPECT_STREQ(startupAppList.entries[0].dataFile, "one.dat");
  EXPECT_EQ(startupAppList.entries[0].open, 0);
  EXPECT_EQ(startupAppList.entries[1].open, 1);
}

class AppListFile : public testing::Test {
 protected:
  // The list outlives each test, so without this the expected counts would depend on which tests
  // ran before.
  void SetUp() override {
    clearAppList();
    startupAppList.count = 0;
  }
  // Uses the same file name on every call and passes on the reader's answer. It does not empty the
  // list, so a test that reads repeatedly must clear the list in between.
  bool read(const std::string& text) {
    TempDir::write(dir_ / "Tessaray.cfg", text);
    return readAppConfigFile((dir_ / "Tessaray.cfg").c_str());
  }
  TempDir dir_;
};

TEST_F(AppListFile, TitleOnlyFileHasNoApplications) {
  CapturePrintf log;
  // A file without records is still read successfully; only the log tells that nothing was listed.
  EXPECT_TRUE(read("# Tessaray default config\n\n"));
  EXPECT_EQ(startupAppList.count, 0);
  EXPECT_NE(log.text().find("No app info found in config file\n"), std::string::npos);
}

TEST_F(AppListFile, LongLineIsOneRecord) {
  CapturePrintf log;
  // The record is 129 characters long: "+", 120 letters, ".app" and ",-,7". A reader that cut it
  // into pieces would give a second record or lose the position at its end, so the count of 1 and
  // the position 7 show that it was taken whole. The name limit of 80 drops the last 40 letters
  // and ".app".
  std::string name(120, 'a');
  EXPECT_TRUE(read("# t\n+" + name + ".app,-,7\n"));
  ASSERT_EQ(startupAppList.count, 1);
  EXPECT_EQ(std::string(startupAppList.entries[0].appFile), name.substr(0, 80));
  EXPECT_EQ(startupAppList.entries[0].position, 7u);
}

// Names keep 80 characters; the 81st goes.
TEST_F(AppListFile, NamesKeepEightyCharacters) {
  for (size_t n : {79u, 80u, 81u}) {
    // Different letters for the two names, so that one running over into the other would show in
    // the comparison.
    const std::string app(n, 'a'), data(n, 'd');
    startupAppEntry e;
    ASSERT_TRUE(parseAppConfigLine((app + "," + data).c_str(), &e));
    EXPECT_EQ(std::string(e.appFile), app.substr(0, 80)) << n;
    EXPECT_EQ(std::string(e.dataFile), data.substr(0, 80)) << n;
  }
}

// A bad record ends the file with its line number, comments and blank lines counted; the records
// before it stay.
TEST_F(AppListFile, BadRecordNamesItsLine) {
  CapturePrintf log;
  EXPECT_FALSE(read("# t\n\nok.app\n  ,, \nlater.app\n"));
  EXPECT_EQ(startupAppList.count, 1);
  EXPECT_NE(log.text().find("Error at line 4 in config file\n"), std::string::npos) << log.text();
}

TEST_F(AppListFile, HundredRecordsFitAndOptionsStopAtTheFullList) {
  CapturePrintf log;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "a" + std::to_string(i) + ".app\n";
  EXPECT_TRUE(read(text));
  EXPECT_EQ(startupAppList.count, 100);
  // Filling the last slot is no error: the message belongs to a record that finds no room.
  EXPECT_EQ(log.text().find("Too many Apps to load"), std::string::npos);
  addStartupApp("+app", "more.app");
  EXPECT_EQ(startupAppList.count, 100);
  // The refused option must not have replaced the last entry either.
  EXPECT_STREQ(startupAppList.entries[99].appFile, "a99.app");
}

TEST_F(AppListFile, HundredAndFirstRecordIsRefused) {
  CapturePrintf log;
  std::string text;
  // The names run from a0.app to a100.app, and the last one finds no slot. The read then answers
  // false although the first 100 entries stay in the list.
  for (int i = 0; i < 101; ++i) text += "a" + std::to_string(i) + ".app\n";
  EXPECT_FALSE(read(text));
  EXPECT_EQ(startupAppList.count, 100);
  EXPECT_NE(log.text().find("Too many Apps to load\n"), std::string::npos);
}

// Only the entries marked to be saved are written, after the title when there is one; a list
// that cannot be read is answered as the desktop shows it.
TEST_F(AppListFile, WritingTakesTheMarkedEntriesAndFailuresAreAnswered) {
  CapturePrintf log;
  ASSERT_TRUE(read("+kept.app,k.dat,65538\nskipped.app\n"));
  // Only this entry is marked, so the absence of skipped.app from the output also shows that
  // reading a record does not set the mark.
  startupAppList.entries[0].save = 1;
  const std::string path = dir_ / "out.cfg";
  ASSERT_TRUE(writeAppConfigFile(path.c_str(), nullptr));
  EXPECT_EQ(TempDir::read(path), "+kept.app,k.dat,65538\n");
  ASSERT_TRUE(writeAppConfigFile(path.c_str(), "a title"));
  EXPECT_EQ(TempDir::read(path), "# a title\n+kept.app,k.dat,65538\n");
  // loadAppConfig answers null for success and a message for failure, unlike readAppConfigFile
  // with its true and false.
  EXPECT_STREQ(loadAppConfig((dir_ / "none.cfg").c_str()), "load config failed");
  EXPECT_EQ(loadAppConfig(path.c_str()), nullptr);
}

TEST_F(AppListFile, MissingFileIsLogged) {
  CapturePrintf log;
  EXPECT_FALSE(readAppConfigFile((dir_ / "none.cfg").c_str()));
  // Compared whole: a missing file gets this one line, without the "refused" line that follows for
  // a path that exists but is of the wrong kind or size.
  EXPECT_EQ(log.text(), "Cannot read config file " + (dir_ / "none.cfg") + "\n");
}

// Things named by mistake are refused at once with the reason: a device that never ends, a pipe
// nobody writes to (which would block the start for ever), a huge file of one line.
TEST_F(AppListFile, NonFilesAndHugeFilesAreRefusedAtOnce) {
  std::string fifo = dir_ / "pipe.cfg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string huge = dir_ / "huge.cfg";
  // 2u << 20 is 2097152 bytes, twice the limit of 1 MiB.
  TempDir::write(huge, std::string((2u << 20), 'x'));
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {{"/dev/zero", "a device, not a regular file"},
               {fifo, "a FIFO, not a regular file"},
               {huge, "larger than 1 MiB"}};
  for (const Case& c : cases) {
    CapturePrintf log;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(readAppConfigFile(c.path.c_str())) << c.path;
    // Catches a reader that works through the endless or huge input before refusing it. The time
    // is compared after the call returns, so a reader blocked on the pipe would hang the test
    // instead of failing here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.path;
    EXPECT_EQ(log.text(), "Cannot read config file " + c.path + "\nConfig file " + c.path + " refused: " + c.reason + "\n");
    EXPECT_EQ(startupAppList.count, 0);
  }
}

TEST_F(AppListFile, SaveWritesEveryEntryAndReadsBack) {
  CapturePrintf log;
  addStartupApp("+app", "one.app,one.dat");
  addStartupApp("-app", "two.app");
  startupAppList.entries[1].position = (3u << 16) | 4u;
  std::string path = dir_ / "out.cfg";
  EXPECT_EQ(saveAppConfig(path.c_str()), nullptr);
  // Both entries are written though neither was marked to be saved, and the data file one.dat is
  // not carried over. The first entry was given no position and is written as 2147450879, which is
  // 0x7FFF7FFF, or 32767 in each half; 196612 is 3 * 65536 + 4.
  EXPECT_EQ(TempDir::read(path), "# Tessaray default config\n+one.app,-,2147450879\ntwo.app,-,196612\n");
  // Emptied first, so that the entries checked below can only come from the file.
  clearAppList();
  startupAppList.count = 0;
  EXPECT_TRUE(readAppConfigFile(path.c_str()));
  ASSERT_EQ(startupAppList.count, 2);
  EXPECT_EQ(startupAppList.entries[1].position, (3u << 16) | 4u);
  EXPECT_STREQ(saveAppConfig((dir_ / "no/such/dir.cfg").c_str()), " Cannot write file. ");
}

// A desktop that loads every application and counts what it opens.
struct FakeDesktop {
  // A static behind a function, because the callbacks are plain function pointers and carry no
  // object. It lasts beyond the test and has to be cleared before use.
  static std::vector<std::string>& opened() {
    static std::vector<std::string> v;
    return v;
  }
  // The name handed in may be a buffer of the caller's frame: the view keeps its own copy.
  static ts_app_view* load(const char* f) {
    // A deque keeps its elements in place when it grows at the end, so views handed out earlier
    // stay valid; a vector could move them. The view is no real ts_app_view but the name's
    // characters under that pointer type, which the callbacks cast back.
    static std::deque<std::string> names;
    return reinterpret_cast<ts_app_view*>(names.emplace_back(f).data());
  }
  static void place(ts_app_view*, uint32_t) {}
  static uint32_t pos() { return 0; }
  static void open(ts_app_view* v) { opened().push_back(reinterpret_cast<const char*>(v)); }
  // A non-null answer means that the data file could not be loaded.
  static const char* data(ts_app_view*, const char*) { return "bad"; }
};

TEST_F(AppListFile, AtMostThreeApplicationsOpen) {
  CapturePrintf log;
  ts_desktop_services keep = desktop_services;
  desktop_services.mainLoadApp = &FakeDesktop::load;
  desktop_services.placeIcon = &FakeDesktop::place;
  desktop_services.newIconPos = &FakeDesktop::pos;
  desktop_services.openView = &FakeDesktop::open;
  desktop_services.loadDataFrom = &FakeDesktop::data;
  FakeDesktop::opened().clear();
  // A flag left set would make both start-up steps do nothing.
  userAbortFlag = 0;
  // Four of the five are marked. a.app, b.app and d.app use up the limit and e.app is refused;
  // c.app is not marked and takes no place. The failing data file of b.app does not stop the
  // opening.
  EXPECT_TRUE(read("+a.app\n+b.app,b.dat\nc.app\n+d.app\n+e.app\n"));
  loadStartupApps();
  openStartupApps();
  desktop_services = keep;
  EXPECT_EQ(FakeDesktop::opened().size(), 3u);
  EXPECT_NE(log.text().find("Loading data file b.dat\nCannot load data file b.dat\n"), std::string::npos);
  EXPECT_NE(log.text().find("Cannot open more than 3 applications\n"), std::string::npos);
}


// A desktop that records where each icon goes, what it opens and what it is told, and that can
// stand for the user pressing Escape while it loads or opens a named application.
struct RecordingDesktop {
  // One list for all callbacks, so that the order between loading, placing, opening and errors is
  // compared too.
  static std::vector<std::string>& said() {
    static std::vector<std::string> v;
    return v;
  }
  // The full text of a record, such as "load b.app", at which the fake sets the abort flag.
  static std::string& abortAt() {
    static std::string name;
    return name;
  }
  static ts_app_view* load(const char* f) {
    static std::deque<std::string> names;
    said().push_back(std::string("load ") + f);
    // The flag is set but the view is still returned, so the application whose loading was
    // interrupted is placed before the step ends: "place b.app" comes before the error in the
    // second case.
    if (abortAt() == said().back()) userAbortFlag = 1;
    return reinterpret_cast<ts_app_view*>(names.emplace_back(f).data());
  }
  static void place(ts_app_view* v, uint32_t at) {
    said().push_back(std::string("place ") + reinterpret_cast<const char*>(v) + " " + std::to_string(at));
  }
  // 5 * 65536 + 6 = 327686, the number expected for applications listed without a position.
  static uint32_t pos() { return 0x00050006; }
  static void open(ts_app_view* v) {
    said().push_back(std::string("open ") + reinterpret_cast<const char*>(v));
    if (abortAt() == said().back()) userAbortFlag = 1;
  }
  static const char* data(ts_app_view* v, const char* f) {
    said().push_back(std::string("data ") + reinterpret_cast<const char*>(v) + " " + f);
    return nullptr;
  }
  // No blank is added after "error", since the messages begin with one.
  static void error(const char* text) { said().push_back(std::string("error") + text); }
};

// Each listed application is loaded in order and placed where its record says, or where the
// desktop offers a new icon; only those marked are opened, each with its data file; an Escape
// while loading or opening ends that step with its message.
TEST_F(AppListFile, StartUpLoadsPlacesAndOpensInOrderUntilAnAbort) {
  CapturePrintf log;
  ts_desktop_services keep = desktop_services;
  auto keepDialogs = dialog_services;
  desktop_services.mainLoadApp = &RecordingDesktop::load;
  desktop_services.placeIcon = &RecordingDesktop::place;
  desktop_services.newIconPos = &RecordingDesktop::pos;
  desktop_services.openView = &RecordingDesktop::open;
  desktop_services.loadDataFrom = &RecordingDesktop::data;
  // The abort messages come through this dialog callback and not through the log, so it records
  // into the same list.
  dialog_services.confirmError = &RecordingDesktop::error;
  userAbortFlag = 0;
  // Only a.app brings its own position. c.app has a data file but no mark, so it is loaded and
  // placed while c.dat is never asked for.
  const std::string list = "+a.app,-,65538\n+b.app,b.dat\nc.app,c.dat\n+d.app\n";
  struct Case {
    const char* what;
    const char* abortAt;
    std::vector<std::string> said;
  } const cases[] = {
      {"no abort", "",
       {"load a.app", "place a.app 65538", "load b.app", "place b.app 327686", "load c.app", "place c.app 327686",
        "load d.app", "place d.app 327686", "open a.app", "open b.app", "data b.app b.dat", "open d.app"}},
      {"Escape while b loads", "load b.app",
       {"load a.app", "place a.app 65538", "load b.app", "place b.app 327686",
        "error Loading of applications aborted. "}},
      {"Escape while a opens", "open a.app",
       {"load a.app", "place a.app 65538", "load b.app", "place b.app 327686", "load c.app", "place c.app 327686",
        "load d.app", "place d.app 327686", "open a.app", "error Opening of applications aborted. "}},
      {"aborted before the start-up steps", "before", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearAppList();
    startupAppList.count = 0;
    ASSERT_TRUE(read(list));
    RecordingDesktop::said().clear();
    RecordingDesktop::abortAt() = c.abortAt;
    // No callback records "before"; it is a switch that sets the flag ahead of both steps. For the
    // other cases this line clears the flag that the previous case left set.
    userAbortFlag = RecordingDesktop::abortAt() == "before";
    loadStartupApps();
    // Called after an aborted load as well: the flag is still set, so nothing opens and no second
    // message appears.
    openStartupApps();
    EXPECT_EQ(RecordingDesktop::said(), c.said);
  }
  userAbortFlag = 0;
  desktop_services = keep;
  dialog_services = keepDialogs;
  EXPECT_NE(log.text().find("Loading App a.app\nLoading App b.app\n"), std::string::npos) << log.text();
  // The capture spans all the cases, but this sequence can only come from one where opening ran to
  // its end.
  EXPECT_NE(log.text().find("Opening App a.app\nOpening App b.app\nLoading data file b.dat\nOpening App d.app\n"),
            std::string::npos)
      << log.text();
}

}  // namespace

}  // namespace app_list_test
