// A script works the windows of the bundled demonstration application on the program's desktop
// (headless): it finds them by title as labels compare, opens, raises, lowers and closes them,
// prints their pictures and tables to files that outside readers open (PIL, Python's csv module),
// and saves the statistics windows' tables, with the refusals a script can meet on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_desktop.h"
#include "app/views/app_vw.h"
#include "app/application_file.h"
#include "app/file_manager/file_manager.h"
#include "demo_windows.h"
#include "desktop_on_x.h"
#include "desktop/app_file_fixture.h"
#include "desktop/std_icon_vw.h"
#include "model/startup/abort_check.h"
#include "plots/gplatform_hooks.h"
#include "runtime/char_string.h"
#include "script/session.h"
#include "script_run.h"
#include "support/heap_in_use.h"
#include "support/saver_faults.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/fake_clock.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_kernel.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/platform/gp_window.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plot_fixture.h"

namespace {

using namespace demowin;

class ScriptWindows : public DesktopOnX {
 protected:
  void SetUp() override {
    DesktopOnX::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // The progress boxes of the loads stay up their second by spinning on the clock.
    fakeclock::hurry();
    AppIconVw* icon = nullptr;
    rt::CharString* why = desk_->loadAppFrom((std::string(TS_BUNDLED_CFG) + "/Demo.app").c_str(), &icon);
    ASSERT_EQ(why, nullptr) << why->str();
    cfg_ = icon->config();
    ASSERT_NE(cfg_, nullptr);
    ASSERT_FALSE(add_demo_windows(cfg_).empty());
    ASSERT_FALSE(HasFatalFailure());
    desk_->show();
    window_ = desk_->openIcon(icon);
    ASSERT_NE(window_, nullptr);
    app_ = window_->masterModel();
    userAbortFlag = 0;
    TypeThePath load;
    load.path = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
    fdlg::setFileDialogUser(&load);
    app_->perform(rt::sel<"loadData">);
    fdlg::setFileDialogUser(nullptr);
    ASSERT_EQ(load.said, "");
    auto* plot = static_cast<FcPlotVw*>(window_on(window_, "D_FC_PLOT"));
    ASSERT_NE(plot, nullptr);
    plot->draw();
    plot->updateSliceDataCell(1);
  }
  void TearDown() override {
    fakeclock::uninstall();
    DesktopOnX::TearDown();
  }
  // The window configuration whose window shows the cell, and that window (nil while iconized).
  StdVwCfg* config(const std::string& ident) {
    rt::OrdCltn* all = rt::make<rt::OrdCltn>();
    cfg_->addToCltnConfigsOfKind(all, StdVwCfg::staticClass());
    StdVwCfg* found = nullptr;
    for (uint32_t i = 0; i < all->size() && !found; ++i) {
      auto* c = static_cast<StdVwCfg*>(all->at(int(i)));
      if (cells::text_of(c->client(), "identSTR") == ident) found = c;
    }
    all->free();
    return found;
  }
  StdVw* shown(StdVwCfg* c) {
    rt::Object* v = c->view();
    return v && !c->iconized() && v->isKindOf(StdVw::staticClass()) ? static_cast<StdVw*>(v) : nullptr;
  }
  std::string run(const std::string& lines) { return run_script_lines(app_, lines); }
  // What a remote client's restricted session, for the application or the desktop (nil), with
  // its data below data, printed running the numbered lines; each failure prints its message.
  std::string restricted(App* app, const std::string& lines, const std::filesystem::path& data) {
    const std::string script = dir_ / "r.scr";
    std::ofstream(script) << "5 on error gosub 9000\n10 x = 0\n" << lines
                          << "8990 end\n9000 print errm$\n9010 error return\n";
    bi_host host{};
    host.app_call = &app_script_call;
    bi_set_host(&host);
    char printed[512] = {};
    bi_value stop{};
    EXPECT_EQ(bi_run_restricted_session(app, script.c_str(), 1, data.c_str(), printed, &stop), 0) << printed;
    bi_set_host(nullptr);
    return std::string(printed);
  }

  AppVwCfg* cfg_ = nullptr;
  AppVw* window_ = nullptr;
  App* app_ = nullptr;
  TempDir dir_;
};

// The title as a user might type it: other letter case, blanks, colons and slashes about.
std::string retyped(const std::string& title) {
  std::string out = " /";
  for (char c : title) out += c == ' ' ? std::string(": ") : std::string(1, char(std::toupper(c)));
  return out + ":";
}

TEST_F(ScriptWindows, FindOpenRaiseLowerAndCloseByTitle) {
  StdVwCfg* stats = config("D_SLICE_STATS");
  ASSERT_NE(stats, nullptr);
  const std::string title = stats->titleSTR();
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(run("10 print getwinid(\"" + retyped(title) + "\")\n"), std::to_string(script_id_of(stats)) + "\n");
  EXPECT_EQ(run("10 print getwinid(\"No such window\")\n"), "200:\n Cannot find window with title \n 'No such window' \n");

  StdVw* view = shown(stats);
  ASSERT_NE(view, nullptr);
  const std::string id = std::to_string(script_id_of(stats));
  // Open on an open window changes nothing; close turns it into its icon, and a second close too
  // succeeds; an iconized window cannot be raised, lowered or printed.
  EXPECT_EQ(run("10 openwin(" + id + ")\n"), "");
  EXPECT_EQ(shown(stats), view);
  EXPECT_EQ(run("10 closewin(" + id + ")\n20 closewin(" + id + ")\n"), "");
  EXPECT_TRUE(stats->iconized());
  EXPECT_EQ(shown(stats), nullptr);
  EXPECT_EQ(run("10 tofrontwin(" + id + ")\n20 tobackwin(" + id + ")\n30 printwin(" + id +
                ", 1, 1, 1, 0, 0, 1, \"x.csv\")\n"),
            "200:\n Window is iconized \n200:\n Window is iconized \n200:\n Window must be open to print \n");
  EXPECT_EQ(run("10 openwin(" + id + ")\n"), "");
  ASSERT_FALSE(stats->iconized());
  view = shown(stats);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->visible());

  // To front: the last of its window's layers; to back: the first.
  Layer* under = view->backLayer();
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(run("10 tobackwin(" + id + ")\n"), "");
  EXPECT_EQ(under->frontLayerAtIndex(0), view);
  EXPECT_EQ(run("10 tofrontwin(" + id + ")\n"), "");
  EXPECT_EQ(under->frontLayerAtIndex(int(under->frontLayerCount()) - 1), view);

  // Ids that name no window, or something else.
  const std::string appId = std::to_string(script_id_of(app_));
  EXPECT_EQ(run("10 openwin(999999)\n20 closewin(" + appId + ")\n"),
            "200:\n Invalid window id \n200:\n Invalid window id \n");

  // Two windows of one title: found even when one is an icon, refused as ambiguous.
  StdVwCfg* other = config("D_PROC_STATS");
  ASSERT_NE(other, nullptr);
  other->titleSTR(title.c_str());
  const std::string otherId = std::to_string(script_id_of(other));
  EXPECT_EQ(run("10 closewin(" + otherId + ")\n20 print getwinid(\"" + title + "\")\n"),
            "200:\n There are multiple windows with title \n '" + title + "' \n");
}

TEST_F(ScriptWindows, PrintwinWritesWhatOutsideReadersOpen) {
  StdVwCfg* stats = config("D_SLICE_STATS");
  StdVwCfg* map = config("D_FC_PLOT");
  ASSERT_NE(stats, nullptr);
  ASSERT_NE(map, nullptr);
  auto* table = static_cast<StatsVw*>(shown(stats));
  ASSERT_NE(table, nullptr);
  ASSERT_GT(table->maxIndex(), 0);
  const std::string s = std::to_string(script_id_of(stats)), m = std::to_string(script_id_of(map));
  const std::string csv = dir_ / "slice.csv", tsv = dir_ / "slice.txt", bmp = dir_ / "map.bmp",
                    tif = dir_ / "map.tif";
  // The whole table (first 0, last 5: all rows) comma and tab separated, the map as BMP and as
  // TIFF (brought to the front for the capture), each named with blanks about it.
  EXPECT_EQ(run("10 printwin(" + s + ", 1, 1, 1, 0, 5, 1, \"  " + csv + " \")\n" + "20 printwin(" + s +
                ", 1, 1, 2, 0, 0, 1, \"" + tsv + "\")\n" + "30 printwin(" + m + ", 0, 1, 0, 0, 0, 1, \"" + bmp +
                "\")\n" + "40 printwin(" + m + ", 0, 1, 1, 0, 0, 0, \"\t" + tif + "\", 1)\n"),
            "");
  EXPECT_EQ(csv_rows(csv, ','), shown_table(table));
  EXPECT_EQ(csv_rows(tsv, '\t'), shown_table(table));
  StdVw* plot = shown(map);
  ASSERT_NE(plot, nullptr);
  const std::string size = std::to_string(plot->outsideWidth()) + " " + std::to_string(plot->outsideHeight()) + "\n";
  EXPECT_EQ(python(kPicture, bmp), size);
  EXPECT_EQ(python(kPicture, tif), size);
  // A script's print leaves no panel behind on a window that had none.
  EXPECT_EQ(table->printPanel(), nullptr);
  EXPECT_EQ(plot->printPanel(), nullptr);

  // Three measurements stored: rows 2 to 3 of the process statistics are the header and those rows.
  StdVwCfg* memory = config("D_PROC_STATS");
  ASSERT_NE(memory, nullptr);
  auto* stored = static_cast<StatsVw*>(shown(memory));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(run("10 storeprocstats\n20 storeprocstats\n30 storeprocstats\n"), "");
  ASSERT_EQ(stored->maxIndex(), 3);
  const std::string part = dir_ / "part.csv", p = std::to_string(script_id_of(memory));
  EXPECT_EQ(run("10 printwin(" + p + ", 1, 1, 1, 2, 3, 1, \"" + part + "\")\n"), "");
  const std::string all = shown_table(stored);
  std::vector<std::string> rows;
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find('\n', at);
    rows.push_back(all.substr(at, end - at + 1));
    at = end + 1;
  }
  const std::string rows23 = csv_rows(part, ',');
  EXPECT_NE(rows23.find(rows[3 + 1]), std::string::npos) << rows23;
  EXPECT_NE(rows23.find(rows[3 + 2]), std::string::npos) << rows23;
  EXPECT_EQ(rows23.find(rows[3 + 0]), std::string::npos) << "row 1 printed: " << rows23;

  struct Refusal {
    std::string args;
    std::string said;
  } refusals[] = {
      {p + ", 1, 1, 1, 3, 2, 1, \"" + part + "\"", " Invalid Data Range specification "},
      {p + ", 1, 1, 1, 1, 4, 1, \"" + part + "\"", " Invalid Data Range specification "},
      {s + ", 1, 1, 1, 0, 0, 1, \" \t \"", " Invalid Filename specification "},
      {s + ", 5, 1, 1, 0, 0, 1, \"" + part + "\"", " Invalid Source specification: 5 "},
      {s + ", 1, 4, 1, 0, 0, 1, \"" + part + "\"", " Invalid Destination specification: 4 "},
      {s + ", 1, 1, 3, 0, 0, 1, \"" + part + "\"", " Invalid Data Format specification: 3 "},
      {m + ", 0, 1, 2, 0, 0, 1, \"" + bmp + "\"", " Invalid Image Format specification: 2 "},
      {m + ", 1, 1, 0, 0, 0, 1, \"" + part + "\"", " Cannot print Data from this window "},
  };
  for (const Refusal& r : refusals)
    EXPECT_EQ(run("10 printwin(" + r.args + ")\n"), "200:\n" + r.said + "\n") << r.args;

  // A profile plot's data written where no directory is: the file manager's text for the
  // missing path, as every file dialog shows it, and no file.
  StdVwCfg* profile = config("D_SLC_PLOT");
  ASSERT_NE(profile, nullptr);
  ASSERT_NE(shown(profile), nullptr);
  const std::string nowhere = dir_ / "missing/profile.csv";
  EXPECT_EQ(run("10 printwin(" + std::to_string(script_id_of(profile)) + ", 1, 1, 1, 0, 0, 1, \"" + nowhere + "\")\n"),
            "200:\n Some component of pathname does not exist. \n");
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  // The statistics table the same: the same words for a file it cannot make, and no file.
  const std::string noTable = dir_ / "missing/slice.csv";
  EXPECT_EQ(run("10 printwin(" + s + ", 1, 1, 1, 0, 0, 1, \"" + noTable + "\")\n"),
            "200:\n Some component of pathname does not exist. \n");
  EXPECT_FALSE(std::filesystem::exists(noTable));
  // And a table the disk takes only half of (the script, shorter, still fits): the file manager's
  // words for it. Thirty more stored measurements make the process table the longer.
  EXPECT_EQ(run("10 for i = 1 to 30\n20 storeprocstats\n30 next i\n"), "");
  const std::string whole = dir_ / "whole.txt", cut = dir_ / "cut.txt";
  EXPECT_EQ(run("10 printwin(" + p + ", 1, 1, 0, 0, 0, 1, \"" + whole + "\")\n"), "");
  const std::string line = "10 printwin(" + p + ", 1, 1, 0, 0, 0, 1, \"" + cut + "\")\n";
  const auto bytes = std::filesystem::file_size(whole);
  ASSERT_GT(bytes / 2, line.size() + 200) << "the script must fit under the limit";
  std::string said;
  {
    FileSizeLimitScope full(bytes / 2);
    said = run(line);
  }
  EXPECT_EQ(said, "200:\n File too large for system. \n");
}

TEST_F(ScriptWindows, SaveprocstatsWritesEveryStatisticsWindowWithResults) {
  auto* slice = static_cast<StatsVw*>(shown(config("D_SLICE_STATS")));
  auto* process = static_cast<StatsVw*>(shown(config("D_PROC_STATS")));
  ASSERT_NE(slice, nullptr);
  ASSERT_NE(process, nullptr);
  ASSERT_EQ(process->maxIndex(), 0) << "nothing stored yet";
  const std::string one = dir_ / "one.csv", cols = dir_ / "cols.txt", zero = dir_ / "zero.txt";
  // Format 1 with the file only: every statistics window that holds results, comma separated; the
  // process statistics window, empty, is skipped. A format out of range writes columns.
  EXPECT_EQ(run("10 saveprocstats(\"" + one + "\", 1)\n20 saveprocstats(\"" + cols + "\", 7)\n30 saveprocstats(\"" +
                zero + "\", 0)\n"),
            "");
  EXPECT_EQ(csv_rows(one, ','), shown_table(slice));
  EXPECT_EQ(TempDir::read(cols), TempDir::read(zero));
  EXPECT_NE(TempDir::read(cols).find(','), 0u);

  // The process window alone has nothing stored yet: nothing to save.
  const std::string empty = dir_ / "empty.csv";
  EXPECT_EQ(run("10 saveprocstats(\"" + empty + "\", " + std::to_string(script_id_of(config("D_PROC_STATS"))) + ", 1)\n"),
            "200:\n There are no Stats results to save \n");
  // Stored results make the process window's table follow the slice window's in the same file;
  // with a window id only that window's table is written.
  EXPECT_EQ(run("10 storeprocstats\n"), "");
  ASSERT_GT(process->maxIndex(), 0);
  const std::string both = dir_ / "both.csv", only = dir_ / "only.csv";
  const std::string p = std::to_string(script_id_of(config("D_PROC_STATS")));
  EXPECT_EQ(run("10 saveprocstats(\"" + both + "\", 1)\n20 saveprocstats(\"" + only + "\", " + p + ", 1)\n"), "");
  EXPECT_EQ(csv_rows(both, ','), shown_table(slice) + shown_table(process));
  EXPECT_EQ(csv_rows(only, ','), shown_table(process));

  // A window that is no statistics window, a closed one, and an application without any open.
  const std::string map = std::to_string(script_id_of(config("D_FC_PLOT")));
  EXPECT_EQ(run("10 saveprocstats(\"" + only + "\", " + map + ", 1)\n20 closewin(" + p + ")\n30 saveprocstats(\"" +
                only + "\", " + p + ", 1)\n"),
            "200:\n Invalid window id \n200:\n The Stats window must be open \n");
  EXPECT_EQ(run("10 closewin(" + std::to_string(script_id_of(config("D_SLICE_STATS"))) + ")\n20 saveprocstats(\"" +
                only + "\", 1)\n"),
            "200:\n There are no Stats windows open \n");
}

// A remote client's restricted session prints windows and saves statistics below its data
// directory only: outside it both refuse with the session's message and write nothing.
TEST_F(ScriptWindows, PrintwinAndSaveprocstatsOfARestrictedSessionStayInItsDataDirectory) {
  const std::filesystem::path data = dir_ / "data", outside = dir_ / "outside";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(outside);
  const std::string s = std::to_string(script_id_of(config("D_SLICE_STATS")));
  auto session = [&](const std::string& line) { return restricted(app_, "20 " + line + "\n", data); };
  for (const std::string name : {"p.csv", "s.csv"}) {
    const std::string out = (outside / name).string();
    const std::string line = name[0] == 'p' ? "printwin(" + s + ", 1, 1, 1, 0, 0, 1, \"" + out + "\")"
                                            : "saveprocstats(\"" + out + "\", 1)";
    SCOPED_TRACE(line);
    EXPECT_NE(session(line).find("Writing to '" + out + "' is not allowed"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
    const std::string in = (data / name).string();
    std::string inside = line;
    inside.replace(inside.find(out), out.size(), in);
    EXPECT_EQ(session(inside), "");
    auto* slice = static_cast<StatsVw*>(shown(config("D_SLICE_STATS")));
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(csv_rows(in, ','), shown_table(slice));
  }
}

// tofrontapp raises an application's window above the desktop's other windows and tobackapp
// lowers it beneath them, whichever it was; an id that names no application is refused.
TEST_F(ScriptWindows, AppsAreRaisedAndLoweredOnTheDesktop) {
  const std::string file = dir_ / "b.app";
  ASSERT_EQ(desktop_test::write_app_file(file, "b"), "");
  EXPECT_EQ(run_script_lines(nullptr, "10 loadapp(\"" + file + "\")\n20 openapp(getappid(\"" + file + "\"))\n"), "");
  Layer* under = window_->backLayer();
  ASSERT_NE(under, nullptr);
  ASSERT_GE(under->frontLayerCount(), 2u) << "another window beside the application's";
  const std::string mine = "getappid(\"" + std::string(cfg_->appFilenameSTR()) + "\")";
  auto at = [&] {
    for (uint32_t i = 0; i < under->frontLayerCount(); ++i)
      if (under->frontLayerAtIndex(int(i)) == window_) return int(i);
    return -1;
  };
  const int top = int(under->frontLayerCount()) - 1;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(run_script_lines(nullptr, "10 tobackapp(" + mine + ")\n"), "");
    EXPECT_EQ(at(), 0) << "lowered";
    EXPECT_EQ(run_script_lines(nullptr, "10 tofrontapp(" + mine + ")\n"), "");
    EXPECT_EQ(at(), top) << "raised";
  }
  EXPECT_EQ(run_script_lines(nullptr, "10 tofrontapp(999999)\n"), "200:\n Invalid app id \n");
}

// A remote client that loads an application and closes it, over and over, leaves the memory as
// it found it: closing the icon of an application a restricted session loaded takes it off the
// desktop. The user's own application only closes to its icon, and its icon stays.
TEST_F(ScriptWindows, ARemoteClientsLoadsAndClosesGiveTheMemoryBack) {
  const std::filesystem::path data = dir_ / "data";
  std::filesystem::create_directories(data);
  const std::string file = (data / "a.app").string();
  ASSERT_EQ(desktop_test::write_app_file(file, "a"), "");
  const std::string load = "loadapp(\"" + file + "\")\n", close = "closeapp(getappid(\"" + file + "\"))\n";
  // Caches that fill once (fonts, interned names, the allocator's own tables) fill first.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(restricted(nullptr, "20 " + load + "30 " + close, data), "");
  ASSERT_EQ(desk_->loadedCount(), 1);
  const size_t before = heap_in_use();
  EXPECT_EQ(restricted(nullptr, "20 " + load, data), "");
  EXPECT_EQ(desk_->loadedCount(), 2);
  const size_t loaded = heap_in_use() - before;
  EXPECT_EQ(restricted(nullptr, "20 " + close, data), "");
  EXPECT_EQ(desk_->loadedCount(), 1);
  EXPECT_EQ(restricted(nullptr, "20 for i = 1 to 30\n30 " + load + "40 " + close + "50 next i\n", data), "");
  EXPECT_EQ(desk_->loadedCount(), 1);
  const long grown = long(heap_in_use()) - long(before);
  EXPECT_LT(grown, long(loaded / 20)) << loaded << " bytes per load";
  // Opened by the client, a loaded application closes to its icon first, then goes; the ids a
  // script holds of it and of its window configuration name nothing then.
  const std::string id = restricted(nullptr, "20 " + load + "30 x = getappid(\"" + file + "\")\n40 openapp(x)\n50 " +
                                                 close + "60 print x\n", data);
  auto* cfg = static_cast<AppVwCfg*>(script_object_of(std::atoi(id.c_str()), AppVwCfg::staticClass()));
  ASSERT_NE(cfg, nullptr) << id;
  ASSERT_NE(cfg->client(), nullptr);
  const int32_t appId = script_id_of(cfg->client());
  EXPECT_EQ(desk_->loadedCount(), 2);
  EXPECT_EQ(restricted(nullptr, "20 " + close, data), "");
  EXPECT_EQ(desk_->loadedCount(), 1);
  EXPECT_EQ(script_object_of(std::atoi(id.c_str()), rt::Object::staticClass()), nullptr);
  EXPECT_EQ(script_object_of(appId, rt::Object::staticClass()), nullptr);
  // The user's application: its window closes, its icon stays, whatever the client asks.
  const std::string mine = "closeapp(getappid(\"" + std::string(cfg_->appFilenameSTR()) + "\"))\n";
  EXPECT_EQ(restricted(nullptr, "20 " + mine + "30 " + mine, data), "");
  EXPECT_EQ(desk_->loadedCount(), 1);
  EXPECT_EQ(desk_->appViewForModel(app_), nullptr);
  window_ = nullptr;
}

}  // namespace
