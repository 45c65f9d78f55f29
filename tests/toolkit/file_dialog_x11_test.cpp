// The drawn file dialog on a real X server (a private Xvfb) driven by xdotool: the user types a
// directory's path, picks a file of it with the pointer, and the caller gets the file's full path.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/present/x11_presenter.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/dialogs/file_dialog.h"
#include "toolkit/dialogs/file_dialog_layer.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/screen_fixture.h"

namespace {

class FileDialogX11 : public gptest::GpWindowFixture {
 protected:
  static void SetUpTestSuite() {
    server_ = new xvfb::Server;
    if (xvfb::Server::available() && server_->start("640x480x24"))
      x11_ = present::X11Presenter::open(server_->display().c_str());
  }
  static void TearDownTestSuite() {
    delete x11_;
    x11_ = nullptr;
    delete server_;
    server_ = nullptr;
  }
  present::Presenter* presenter() override { return x11_; }
  void SetUp() override {
    if (!xvfb::Server::available() || xvfb::find_program("xdotool").empty())
      GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/setup installs them)";
    ASSERT_NE(x11_, nullptr) << "the private X server did not start";
    gptest::GpWindowFixture::SetUp();
    started_ = true;
    screen_.open(main, 640, 480);
  }
  void TearDown() override {
    if (!started_) return;
    if (helper_ > 0) {
      kill(helper_, SIGKILL);
      waitpid(helper_, nullptr, 0);
    }
    screen_.close();
    gptest::GpWindowFixture::TearDown();
  }
  std::string xid() { return std::to_string(x11_->nativeWindow(gp_mainHwnd())); }
  // Runs xdotool commands one after the other in the background while the dialog reads.
  void user(const std::vector<std::string>& commands) {
    std::string script, program = xvfb::find_program("xdotool");
    for (const std::string& c : commands) script += program + " " + c + " && ";
    script += "true";
    std::vector<std::string> args{"/bin/sh", "-c", script};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"DISPLAY=" + server_->display()};
    std::vector<char*> envp{env[0].data(), nullptr};
    ASSERT_EQ(posix_spawn(&helper_, "/bin/sh", nullptr, nullptr, argv.data(), envp.data()), 0);
  }
  int helperDone() {
    int st = 0;
    if (helper_ > 0) waitpid(helper_, &st, 0);
    helper_ = -1;
    return st;
  }

  static inline xvfb::Server* server_ = nullptr;
  static inline present::X11Presenter* x11_ = nullptr;
  bool started_ = false;
  gptest::ToolkitScreen screen_;
  pid_t helper_ = -1;
};

TEST_F(FileDialogX11, TheUserTypesAPathPicksAFileAndItsFullPathComesBack) {
  TempDir files;
  const std::string dir = files / "data";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  for (const char* name : {"a.dat", "b.dat", "c.asc"}) TempDir::write(dir + "/" + name, "x");

  auto* dialog = rt::make<FileDialogLayer>();
  dialog->openAt(pt_make(40, 30));
  PT row = dialog->rowPoint(1);  // the second data file: b.dat (c.asc is not listed)
  fdlg::FileDialogs dialogs;
  fdlg::Record r;
  r.fileType = 2;
  r.initialDir = "/";
  const std::string w = xid();
  user({"windowfocus --sync " + w, "sleep 0.3", "type --delay 30 '" + dir + "'", "key Return", "sleep 0.5",
        "mousemove --window " + w + " " + std::to_string(pt_x(row)) + " " + std::to_string(pt_y(row)), "sleep 0.3",
        "click 1", "sleep 0.3", "key Return"});
  int chosen = dialogs.open(r, *dialog, nullptr);
  EXPECT_EQ(helperDone(), 0);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(r.nameCount, 1);
  EXPECT_EQ(r.fileBuf, dir + "/b.dat");
  dialog->free();
}

TEST_F(FileDialogX11, ControlClicksPickSeveralFiles) {
  TempDir files;
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) TempDir::write(files / name, "x");
  auto* dialog = rt::make<FileDialogLayer>();
  dialog->openAt(pt_make(40, 30));
  fdlg::FileDialogs dialogs;
  fdlg::Record r;
  r.fileType = 2;
  r.initialDir = files.path();
  const std::string w = xid();
  auto at = [&](int row) {
    PT p = dialog->rowPoint(row);
    return "mousemove --window " + w + " " + std::to_string(pt_x(p)) + " " + std::to_string(pt_y(p));
  };
  user({"windowfocus --sync " + w, "sleep 0.3", at(0), "sleep 0.2", "click 1", "sleep 0.2", "keydown ctrl",
        at(2), "sleep 0.2", "click 1", "sleep 0.2", "keyup ctrl", "sleep 0.2", "key Return"});
  int chosen = dialogs.open(r, *dialog, nullptr);
  EXPECT_EQ(helperDone(), 0);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(r.nameCount, 2);
  EXPECT_EQ(r.fileBuf, files.path());
  EXPECT_EQ(r.fileNames, (std::vector<std::string>{"a.dat", "c.dat"}));
  dialog->free();
}

TEST_F(FileDialogX11, AZemaxSaveTakesOnlyAnOddSagWidth) {
  TempDir files;
  auto* dialog = rt::make<FileDialogLayer>();
  dialog->openAt(pt_make(40, 30));
  fdlg::FileDialogs dialogs;
  fdlg::Record r;
  r.fileType = 2;
  r.initialDir = files.path();
  r.fileBuf = "grid.dat";
  const std::string w = xid();
  // Four Tabs from the binary filter reach the Zemax one (which cuts the typed ".dat").
  user({"windowfocus --sync " + w, "sleep 0.3", "key Tab Tab Tab Tab", "key Down", "type 8", "key Return",
        "sleep 0.3", "key BackSpace", "type 7", "key Return"});
  int chosen = dialogs.save(r, *dialog);
  EXPECT_EQ(helperDone(), 0);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(r.fileBuf, files / "grid.zxg");
  EXPECT_EQ(r.chosenType, 18);
  EXPECT_EQ(r.sagWidth, 7);
  dialog->free();
}

}  // namespace
