// The drawn file dialog on a real X server (a private Xvfb) driven by xdotool: the user types a
// directory's path, picks a file of it with the pointer, and the caller gets the file's full path.
// The bitmap dialog's preview is read back from the X server's screenshot: the picked picture's
// pixels and the facts an outside OCR program reads beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/present/x11_presenter.h"
#include "support/ocr_words.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/dialogs/file_dialog_layer.h"
#include "toolkit/x11_window_fixture.h"

namespace {

// Tall enough for the bitmap dialog with its preview.
class FileDialogX11 : public gptest::X11ScreenFixture<800, 720> {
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

// The picture of the preview test: 40 x 20 pixels of 24 bits, eight blocks of 10 x 10 in colours
// the dialog itself never draws, written by numpy and a hand-built header (rows bottom up, padded
// to four bytes).
constexpr uint32_t kBlocks[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}, {0x00FFFF, 0xFF00FF, 0x808080, 0xFF8000}};

bool writeBitmap(const std::string& display, const std::string& path) {
  std::string colours;
  for (const auto& row : kBlocks) {
    colours += "[";
    for (uint32_t c : row) colours += "(" + std::to_string(c >> 16) + "," + std::to_string((c >> 8) & 255) + "," +
                                      std::to_string(c & 255) + "),";
    colours += "],";
  }
  const std::string program =
      "import numpy as np, struct, sys\n"
      "c = np.array([" + colours + "], dtype=np.uint8)\n"
      "img = np.repeat(np.repeat(c, 10, axis=0), 10, axis=1)\n"
      "rows = img[::-1, :, ::-1].reshape(20, 120)\n"
      "data = rows.tobytes()\n"
      "head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)\n"
      "info = struct.pack('<IiiHHIIiiII', 40, 40, 20, 1, 24, 0, len(data), 2835, 2835, 0, 0)\n"
      "open(sys.argv[1], 'wb').write(head + info + data)\n";
  return xvfb::run_on(display, {"/usr/bin/python3", "-c", program, path}) == 0;
}

// Where the picture's colours stand in a layer's part of a screenshot: their bounding box, empty
// without any.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < left; }
};
Box pictureIn(const xvfb::Xwd& shot, Layer* on) {
  Box b;
  const PT o = on->outsideOrigin();
  for (int y = pt_y(o); y < std::min(shot.height, pt_y(o) + on->outsideHeight()); ++y)
    for (int x = pt_x(o); x < std::min(shot.width, pt_x(o) + on->outsideWidth()); ++x)
      for (const auto& row : kBlocks)
        for (uint32_t c : row)
          if (shot.at(x, y) == c) {
            b.left = std::min(b.left, x), b.right = std::max(b.right, x + 1);
            b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y + 1);
          }
  return b;
}

TEST_F(FileDialogX11, TheBitmapDialogPreviewsThePickedPictureUntilShowPreviewIsCleared) {
  TempDir files;
  ASSERT_TRUE(writeBitmap(server_->display(), files / "pic.bmp"));
  auto* dialog = rt::make<FileDialogLayer>();
  dialog->openAt(pt_make(20, 10));
  fdlg::FileDialogs dialogs;
  fdlg::Record r;
  r.fileType = 21;
  r.initialDir = files.path();
  const std::string w = std::to_string(xid()), xdotool = xvfb::find_program("xdotool");
  auto click = [&](PT p) {
    return xdotool + " mousemove --window " + w + " " + std::to_string(pt_x(p)) + " " + std::to_string(pt_y(p)) +
           " click 1";
  };
  const std::string before = files / "before.xwd", shown = files / "shown.xwd", cleared = files / "cleared.xwd";
  // Beside the dialog, once it waits: the file picked, its preview dumped once drawn, the box
  // cleared, the dialog dumped again once redrawn, and left (also when a step failed).
  const std::string script = "( xwd -silent -id " + w + " -out '" + before + "' && " + click(dialog->rowPoint(0)) +
                             " && " + shellUntilRedrawn(before, shown) + " && " + click(dialog->showPreviewPoint()) +
                             " && " + shellUntilRedrawn(shown, cleared) + " ); st=$?; " + xdotool +
                             " key Escape; exit $st";
  int started = -1;
  stepWhenAsked(
      [&] {
        startHelper("/bin/sh", {"/bin/sh", "-c", script});
        return 0;
      },
      &started);
  EXPECT_EQ(dialogs.open(r, *dialog, nullptr), 0);
  EXPECT_EQ(started, 0);
  EXPECT_EQ(helperDone(), 0);
  xvfb::Xwd shot, off;
  ASSERT_TRUE(xvfb::read_xwd(shown, &shot));
  ASSERT_TRUE(xvfb::read_xwd(cleared, &off));

  // The picture fills the area's width at its own aspect ratio (2:1), each block in its place.
  const Box b = pictureIn(shot, dialog);
  ASSERT_FALSE(b.empty()) << "no picture in the preview";
  const int bw = b.right - b.left, bh = b.bottom - b.top;
  EXPECT_GT(bw, 80);
  EXPECT_NEAR(bw, 2 * bh, 2);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(shot.at(b.left + (2 * i + 1) * bw / 8, b.top + (2 * j + 1) * bh / 4), kBlocks[j][i])
          << "block " << i << "," << j;
  // What the OCR program reads.
  const std::string display = server_->display();
  auto read = [&](const xvfb::Xwd& s) {
    // Only the dialog, not the window's stripes around it.
    xvfb::Xwd part;
    const PT o = dialog->outsideOrigin();
    part.width = dialog->outsideWidth();
    part.height = dialog->outsideHeight();
    for (int y = 0; y < part.height; ++y)
      for (int x = 0; x < part.width; ++x) part.pixels.push_back(s.at(pt_x(o) + x, pt_y(o) + y));
    std::string t = served::joined(served::ocr_words(display, part, files.path()));
    // Small letters (it takes some capitals for small ones), without the stray marks it reads
    // beside some glyphs.
    std::string out;
    for (char c : t)
      if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr(" :.,()*", c))
        out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string seen = read(shot);
  // The dialog's own lines stand above the preview as before.
  for (const char* text : {"select bitmap file to load", "file name: pic", "preview", "show preview",
                           "width: 40 pixels", "height: 20 pixels", "colors: 16 millions", "size: 2 kb"})
    EXPECT_NE(seen.find(text), std::string::npos) << text << " in: " << seen;

  // Cleared, the box leaves no picture and no facts.
  EXPECT_TRUE(pictureIn(off, dialog).empty());
  const std::string after = read(off);
  EXPECT_NE(after.find("show preview"), std::string::npos) << after;
  for (const char* text : {"width:", "height:", "colors:", "size:"})
    EXPECT_EQ(after.find(text), std::string::npos) << text << " in: " << after;
  dialog->free();
}

}  // namespace
