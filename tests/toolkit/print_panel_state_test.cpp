// Print panels: what each press does to the choices an owner reads, and where a print can go.
#include "toolkit/choosers/print_panel_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace print_panel_state_test {
namespace {

using namespace fdlg;
using B = PanelButton;

// The choices after a row of presses: toPrinter, imageFileFormat, dataFileBgColor, printImage,
// printData, dataFileFormat, and which boxes take presses.
struct Seen {
  int toPrinter, tif;
  uint32_t bg;
  // A panel without a data format, the Std kind, reports -1 for dataFormat; the other kinds in the
  // table start at 0.
  int image, data, dataFormat;
  bool imageFormatOn, bgOn, dataFormatOn;
  // Defaulted equality covers all nine members, so one EXPECT_EQ per case also catches a press
  // that changed something it should have left alone.
  bool operator==(const Seen&) const = default;
};

// The values are taken by position, so their order here must match the member order of Seen; two
// swapped ints would still compile.
Seen seen(const PrintPanelState& p) {
  return {p.toPrinter(), p.imageFileFormat(), p.dataFileBgColor(), p.printImage(), p.printData(),
          p.dataFileFormat(), p.active(PanelBox::ImageFormat), p.active(PanelBox::BackgroundColor),
          p.active(PanelBox::DataFormat)};
}

// googletest finds this by argument-dependent lookup and uses it for failure messages. A new Std
// panel prints as "10 bg 16777215 10-1 on 010".
std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << s.toPrinter << s.tif << " bg " << s.bg << " " << s.image << s.data << s.dataFormat << " on "
           << s.imageFormatOn << s.bgOn << s.dataFormatOn;
}

TEST(PrintPanel, PressesSetTheChoicesTheOwnerReads) {
  // With bgWhite false, pressing File while the image is chosen turns W into C, and Printer turns
  // it back to W. In the Data rows, pressing File while data is chosen leaves W alone.
  const uint32_t W = 0xFFFFFF, C = 255;
  const struct {
    const char* what;
    PanelKind kind;
    bool bgWhite;
    // Applied in order, and the order matters: Tif after File gives tif 1, while Tif on a new
    // panel is ignored because the image format box is inactive for the printer.
    std::vector<B> presses;
    Seen after;
  } cases[] = {
      {"new std", PanelKind::Std, false, {}, {1, 0, W, 1, 0, -1, false, true, false}},
      {"colour", PanelKind::Std, false, {B::Color}, {1, 0, C, 1, 0, -1, false, true, false}},
      {"file gives colour", PanelKind::Std, false, {B::File}, {0, 0, C, 1, 0, -1, true, true, false}},
      {"file keeps white", PanelKind::Std, true, {B::File}, {0, 0, W, 1, 0, -1, true, true, false}},
      {"printer again", PanelKind::Std, false, {B::File, B::Tif, B::Printer}, {1, 1, W, 1, 0, -1, false, true, false}},
      {"tif locked on printer", PanelKind::Std, false, {B::Tif}, {1, 0, W, 1, 0, -1, false, true, false}},
      {"defaults", PanelKind::Std, false, {B::File, B::Tif, B::Defaults}, {1, 0, W, 1, 0, -1, false, true, false}},
      {"new data", PanelKind::Data, false, {}, {1, 0, W, 1, 0, 0, false, true, false}},
      {"data", PanelKind::Data, false, {B::Data, B::Tabs}, {1, 0, W, 0, 1, 2, false, false, true}},
      {"data then file", PanelKind::Data, false, {B::Data, B::File}, {0, 0, W, 0, 1, 0, false, false, true}},
      {"data, file, printer", PanelKind::Data, false, {B::Data, B::File, B::Printer, B::Commas},
       {1, 0, W, 0, 1, 1, false, false, true}},
      {"back to image on file", PanelKind::Data, false, {B::File, B::Data, B::Image},
       {0, 0, C, 1, 0, 0, true, true, false}},
      {"back to image on printer", PanelKind::Data, false, {B::Data, B::Image}, {1, 0, W, 1, 0, 0, false, true, false}},
      {"data defaults", PanelKind::Data, false, {B::File, B::Data, B::Tabs, B::Defaults},
       {1, 0, W, 1, 0, 0, false, true, false}},
      {"no image on std", PanelKind::Std, false, {B::Data}, {1, 0, W, 1, 0, -1, false, true, false}},
      // The image or a listing without a data format; neither source nor destination touches
      // the background colour.
      {"new source", PanelKind::Source, false, {}, {1, 0, W, 1, 0, 0, false, true, false}},
      {"source image to file", PanelKind::Source, false, {B::Color, B::File, B::Tif}, {0, 1, C, 1, 0, 0, true, true, false}},
      {"source data to file", PanelKind::Source, false, {B::Color, B::File, B::Data, B::Tabs},
       {0, 0, C, 0, 1, 0, false, true, false}},
      {"source data, then image on file", PanelKind::Source, false, {B::Data, B::File, B::Image},
       {0, 0, W, 1, 0, 0, true, true, false}},
      {"source image to printer", PanelKind::Source, false, {B::File, B::Color, B::Printer},
       {1, 0, C, 1, 0, 0, false, true, false}},
      {"source defaults", PanelKind::Source, false, {B::File, B::Data, B::Defaults}, {1, 0, W, 1, 0, 0, false, true, false}},
  };
  // Each case gets its own panel, so no choice carries over from the row before.
  for (const auto& c : cases) {
    PrintPanelState p(c.kind, c.bgWhite);
    for (B b : c.presses) p.press(b);
    EXPECT_EQ(seen(p), c.after) << c.what;
  }
}

TEST(PrintPanel, SettersPickTheNamedFormatOrTheFirst) {
  // A new data panel prints an image to the printer, so both format boxes are inactive; the
  // setters still take effect where a press would be ignored.
  PrintPanelState p(PanelKind::Data, false);
  // Pairs of number set and format read back. The unknown 7 falls back to 0, and the closing 0 has
  // to undo the 2 before it.
  const std::pair<int, int> data[] = {{7, 0}, {1, 1}, {2, 2}, {0, 0}};
  for (auto [n, got] : data) {
    p.setDataFileFormat(n);
    EXPECT_EQ(p.dataFileFormat(), got) << n;
  }
  p.setImageFileFormat(1);
  EXPECT_EQ(p.imageFileFormat(), 1);
  // Set after 1, so the fallback to 0 shows as a change.
  p.setImageFileFormat(2);
  EXPECT_EQ(p.imageFileFormat(), 0);
}

TEST(PrintPanel, TheRangeFollowsTheOwnersIndexesAndTheUsersFields) {
  PrintPanelState none(PanelKind::Range, false);
  none.minIndex(0);
  none.maxIndex(0);  // no data to offer: image only
  // Ignored, since an upper index of 0 leaves the data button inactive; the image stays chosen.
  none.press(B::Data);
  EXPECT_EQ(none.printImage(), 1);
  EXPECT_FALSE(none.active(PanelBox::DataButton));
  EXPECT_FALSE(none.active(PanelBox::DataFormat));
  EXPECT_FALSE(none.active(PanelBox::Range));

  PrintPanelState p(PanelKind::Range, false);
  p.minIndex(1);
  p.maxIndex(20);
  // An index range alone does not open the range box; data must be chosen as well.
  EXPECT_FALSE(p.active(PanelBox::Range));
  p.press(B::Data);
  EXPECT_TRUE(p.active(PanelBox::Range));
  EXPECT_EQ(p.firstIndex(), 1);  // All: the bounds
  EXPECT_EQ(p.lastIndex(), 20);
  p.press(B::Selected);
  EXPECT_TRUE(p.rangeSelected());
  p.typeFirst(3.7);
  p.typeLast(HUGE_VAL);  // emptied
  EXPECT_EQ(p.firstIndex(), 3);  // truncated
  // An emptied field answers its bound, here the upper one, 20.
  EXPECT_EQ(p.lastIndex(), 20);
  p.press(B::Selected);  // already latched: nothing changes
  EXPECT_EQ(p.firstIndex(), 3);
  p.minIndex(2);  // a new bound overwrites what was typed
  EXPECT_EQ(p.firstIndex(), 2);
  p.firstIndexLastIndex(0, 30);  // both outside the bounds: ignored
  EXPECT_EQ(p.firstIndex(), 2);
  // Both lie within the current bounds 2 to 20, so both are taken.
  p.firstIndexLastIndex(5, 9);
  EXPECT_EQ(p.firstIndex(), 5);
  EXPECT_EQ(p.lastIndex(), 9);
  p.press(B::All);
  EXPECT_FALSE(p.rangeSelected());
  EXPECT_FALSE(p.rangeEditable());
  // All answers the lower bound 2 again, not the 5 set before it.
  EXPECT_EQ(p.firstIndex(), 2);
  p.press(B::Selected);
  p.press(B::Image);  // leaving data leaves Selected too
  EXPECT_FALSE(p.active(PanelBox::Range));
  EXPECT_FALSE(p.rangeSelected());
  p.press(B::Data);
  p.press(B::Defaults);
  EXPECT_EQ(p.printImage(), 1);
  EXPECT_FALSE(p.active(PanelBox::Range));
  // Called while the image is chosen and the range box is inactive, yet it selects the range. The
  // last index is the bound 20, not the earlier 9.
  p.enableRange();  // what a script does
  EXPECT_TRUE(p.rangeSelected());
  EXPECT_EQ(p.lastIndex(), 20);
}

TEST(PrintPanel, DestinationsAreTheQueuesThenAPdfFile) {
  // The empty line, the name with a space and the one with a slash are dropped, and the rest keep
  // their order. The PDF file entry is not added at this stage.
  EXPECT_EQ(parseDestinations("office\nlab_laser\n\nbad name\n../x\nPDF-Q\n"),
            (std::vector<std::string>{"office", "lab_laser", "PDF-Q"}));
  TempDir dir;
  const std::string good = dir / "lister", failing = dir / "broken";
  // This lister prints its queues only when its first argument is -e, so the expected list also
  // checks how it is called.
  TempDir::write(good, "#!/bin/sh\n[ \"$1\" = -e ] && printf 'office\\nlab\\n'\n");
  // Prints a queue name and then fails, to show that output from a lister with a nonzero exit
  // status is discarded.
  TempDir::write(failing, "#!/bin/sh\necho office\nexit 1\n");
  // The scripts need execute permission to be run as programs.
  chmod(good.c_str(), 0700);
  chmod(failing.c_str(), 0700);
  EXPECT_EQ(printDestinations(good.c_str()), (std::vector<std::string>{"office", "lab", "PDF file"}));
  EXPECT_EQ(printDestinations(failing.c_str()), std::vector<std::string>{"PDF file"});
  // Nothing was written under this name, so the lister cannot be started; the PDF file is still
  // offered.
  EXPECT_EQ(printDestinations((dir / "none").c_str()), std::vector<std::string>{"PDF file"});
}

}  // namespace
}  // namespace print_panel_state_test
