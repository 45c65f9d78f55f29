// The drawn file dialog on a real X server (a private Xvfb) driven by xdotool: the user types a
// directory's path, picks a file of it with the pointer, and the caller gets the file's full path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/present/x11_presenter.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/dialogs/file_dialog_layer.h"
#include "toolkit/x11_window_fixture.h"

namespace {

class FileDialogX11 : public gptest::X11ScreenFixture<> {
 protected:
  // Runs xdotool commands one after the other in the background while the dialog reads.
  void user(const std::vector<std::string>& commands) {
    std::string script, program = xvfb::find_program("xdotool");
    for (const std::string& c : commands) script += program + " " + c + " && ";
    script += "true";
    startHelper("/bin/sh", {"/bin/sh", "-c", script});
  }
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
  const std::string w = std::to_string(xid());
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
  const std::string w = std::to_string(xid());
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
  const std::string w = std::to_string(xid());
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
