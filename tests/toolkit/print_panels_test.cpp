// The drawn print panels driven by clicks through the layer tree, as the main loop hands them
// on: per panel kind, a table of presses and the results the owner reads, which boxes can be
// used and which buttons show pushed in; Print and Cancel reach the owner; the range box of a
// range panel follows its owner's index range.
#include "toolkit/dialogs/print_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "model/startup/startup_options.h"
#include "support/rt_errors.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/radio_box.h"
#include "toolkit/controls/button.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_event.h"

// The owner of a panel: counts its print and cancel operations and offers an index range.
class PrintOwner : public rt::Object {
  TS_OBJECT(PrintOwner)
 public:
  int32_t printed = 0, cancelled = 0, lo = 1, hi = 10;
  rt::Object* doPrintView() { return ++printed, this; }
  rt::Object* cancelPrint() { return ++cancelled, this; }
  int32_t minIndex() { return lo; }
  int32_t maxIndex() { return hi; }
};
TS_CLASS(PrintOwner, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("doPrintView", doPrintView),
         TS_OP("cancelPrint", cancelPrint), TS_OP("minIndex", minIndex), TS_OP("maxIndex", maxIndex));

namespace layertest {
namespace print_panels_test {
namespace {

using B = fdlg::PanelButton;

struct Expect {
  int toPrinter, tif;
  uint32_t bg;
  int image, data, dataFormat;  // dataFormat -1: not asked (standard panel)
  bool imageFormatActive, bgActive, dataFormatActive;
};

class PrintPanelTest : public LayerFixture {
 protected:
  // A panel with six boxes in a row needs a wide screen.
  present::Presenter* presenter() override { return &wide; }
  present::HeadlessPresenter wide{1280, 800};
  void SetUp() override {
    LayerFixture::SetUp();
    root->originExtent(0, pt_make(1280, 800));
    owner = rt::make<PrintOwner>();
    startupSettings.imageWhiteBackground = 0;
  }
  void TearDown() override {
    startupSettings.imageWhiteBackground = 0;
    owner->free();
    LayerFixture::TearDown();
  }
  template <class P>
  P* open() {
    auto* p = static_cast<P*>(PrintPanel::create(P::staticClass()));
    p->perform(rt::sel<"client:">, owner);
    p->printSelector(rt::sel<"doPrintView">);
    p->cancelSelector(rt::sel<"cancelPrint">);
    p->outsideOrigin(pt_make(20, 20));  // the test's desktop centre is not the wide screen's
    p->show();
    return p;
  }
  // A click on a layer, read and handed to the layer tree as the main loop does.
  void clickOn(Layer* l) {
    const PT at = l->center();
    ASSERT_TRUE(pt_x(at) >= 0 && pt_y(at) >= 0 && pt_x(at) < 1280 && pt_y(at) < 800) << "off the screen at " << pt_x(at) << "," << pt_y(at);
    wide.mouseMove(pt_x(at), pt_y(at));
    wide.click(present::kButtonLeft);
    while (EventQ::readEvent() != kEvLeftButtonDown) {
    }
    root->processEvent();
  }
  Layer* buttonOf(StdPrintPanel* p, B b) {
    if (b == B::Defaults) return p->defaultsButton();
    if (b == B::All) return p->rangeBox()->allButton();
    if (b == B::Selected) return p->rangeBox()->selectedButton();
    return p->button(b);
  }
  void check(StdPrintPanel* p, const Expect& e) {
    EXPECT_EQ(p->toPrinter(), e.toPrinter);
    EXPECT_EQ(p->imageFileFormat(), e.tif);
    EXPECT_EQ(uint32_t(p->dataFileBgColor()), e.bg);
    EXPECT_EQ(p->printImage(), e.image);
    EXPECT_EQ(p->printData(), e.data);
    EXPECT_EQ(p->remapColors(), 1);
    if (e.dataFormat >= 0) {
      EXPECT_EQ(p->dataFileFormat(), e.dataFormat);
    }
    // The drawing shows the same: the chosen buttons in, the usable boxes active.
    auto in = [&](B b) { return p->button(b)->pushedIn() != 0; };
    EXPECT_EQ(in(B::Printer), e.toPrinter == 1);
    EXPECT_EQ(in(B::File), e.toPrinter == 0);
    EXPECT_EQ(in(B::Tif), e.tif == 1);
    EXPECT_EQ(in(B::Bmp), e.tif == 0);
    EXPECT_EQ(in(B::White), e.bg == 0xFFFFFF);
    EXPECT_EQ(in(B::Color), e.bg == 255);
    EXPECT_EQ(p->button(B::Tif)->activated() != 0, e.imageFormatActive);
    EXPECT_EQ(p->button(B::Color)->activated() != 0, e.bgActive);
    if (e.dataFormat >= 0) {
      EXPECT_EQ(in(B::Image), e.image == 1);
      EXPECT_EQ(in(B::Data), e.data == 1);
      EXPECT_EQ(in(B::Columns), e.dataFormat == 0);
      EXPECT_EQ(in(B::Commas), e.dataFormat == 1);
      EXPECT_EQ(in(B::Tabs), e.dataFormat == 2);
      EXPECT_EQ(p->button(B::Tabs)->activated() != 0, e.dataFormatActive);
    }
  }
  PrintOwner* owner = nullptr;
};

constexpr uint32_t W = 0xFFFFFF, C = 255;

std::string trace(const std::vector<B>& presses) {
  std::string t = "presses";
  for (B b : presses) t += " " + std::to_string(int(b));
  return t;
}

TEST_F(PrintPanelTest, StandardPanelFollowsItsPresses) {
  const struct {
    std::vector<B> presses;
    Expect e;
  } cases[] = {
      {{}, {1, 0, W, 1, 0, -1, false, true, false}},
      {{B::File}, {0, 0, C, 1, 0, -1, true, true, false}},
      {{B::File, B::Tif, B::White}, {0, 1, W, 1, 0, -1, true, true, false}},
      {{B::File, B::Color, B::Printer}, {1, 0, W, 1, 0, -1, false, true, false}},
      {{B::File, B::Tif, B::Bmp}, {0, 0, C, 1, 0, -1, true, true, false}},
      {{B::File, B::Tif, B::Defaults}, {1, 0, W, 1, 0, -1, false, true, false}},
      {{B::Tif}, {1, 0, W, 1, 0, -1, false, true, false}},  // an inactive box takes no press
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(trace(c.presses));
    auto* p = open<StdPrintPanel>();
    for (B b : c.presses) clickOn(buttonOf(p, b));
    check(p, c.e);
    p->deleteLayer();
  }
}

TEST_F(PrintPanelTest, DataPanelFollowsItsPresses) {
  const struct {
    std::vector<B> presses;
    Expect e;
  } cases[] = {
      {{}, {1, 0, W, 1, 0, 0, false, true, false}},
      {{B::Data}, {1, 0, W, 0, 1, 0, false, false, true}},
      {{B::Data, B::Commas}, {1, 0, W, 0, 1, 1, false, false, true}},
      {{B::Data, B::Tabs}, {1, 0, W, 0, 1, 2, false, false, true}},
      {{B::Data, B::File}, {0, 0, W, 0, 1, 0, false, false, true}},  // only the destination changes
      {{B::Data, B::File, B::Image}, {0, 0, C, 1, 0, 0, true, true, false}},
      {{B::File, B::Data, B::Printer, B::Image}, {1, 0, W, 1, 0, 0, false, true, false}},
      {{B::Data, B::Tabs, B::Defaults}, {1, 0, W, 1, 0, 0, false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(trace(c.presses));
    auto* p = open<DataPrintPanel>();
    for (B b : c.presses) clickOn(buttonOf(p, b));
    check(p, c.e);
    p->deleteLayer();
  }
}

TEST_F(PrintPanelTest, ScriptSettersChooseTheFormats) {
  auto* p = open<DataPrintPanel>();
  const struct {
    int set, image, data;
  } formats[] = {{7, 0, 0}, {1, 0, 1}, {2, 0, 2}, {0, 0, 0}};
  for (const auto& f : formats) {
    p->setDataFileFormat(f.set);
    EXPECT_EQ(p->dataFileFormat(), f.data) << f.set;
  }
  p->setImageFileFormat(1);
  EXPECT_EQ(p->imageFileFormat(), 1);
  EXPECT_TRUE(p->button(B::Tif)->pushedIn());
  p->setImageFileFormat(2);
  EXPECT_EQ(p->imageFileFormat(), 0);
  EXPECT_TRUE(p->button(B::Bmp)->pushedIn());
  p->deleteLayer();
}

TEST_F(PrintPanelTest, FilesKeepWhiteWhenTheProgramAsksForIt) {
  startupSettings.imageWhiteBackground = 1;  // "-imgbgcwhite"
  auto* p = open<StdPrintPanel>();
  clickOn(p->button(B::File));
  EXPECT_EQ(uint32_t(p->dataFileBgColor()), W);
  p->deleteLayer();
}

TEST_F(PrintPanelTest, PrintAndCancelReachTheOwner) {
  auto* p = open<StdPrintPanel>();
  clickOn(p->yesButton());
  EXPECT_EQ(owner->printed, 1);
  EXPECT_EQ(owner->cancelled, 0);
  clickOn(p->noButton());
  EXPECT_EQ(owner->cancelled, 1);
  EXPECT_STREQ(p->title(), "Print Panel");
  EXPECT_STREQ(p->yesButton()->str(), "Print");
  EXPECT_STREQ(p->noButton()->str(), "Cancel");
  p->deleteLayer();
}

TEST_F(PrintPanelTest, OnlyDataPanelsHaveADataFormat) {
  auto* p = open<StdPrintPanel>();
  RtErrors errors;
  p->dataFileFormat();
  EXPECT_NE(errors.last().find("Should have implemented the |dataFileFormat| method."), std::string::npos)
      << errors.last();
  p->deleteLayer();
}

// A panel or a range box freed while it still holds its parts (free where delete was meant) is
// reported; delete frees the parts first and reports nothing.
TEST_F(PrintPanelTest, FreeInsteadOfDeleteIsReported) {
  RtErrors errors;
  RangeBox* r = RangeBox::create();
  std::vector<Layer*> parts;
  for (uint32_t i = 0; i < r->frontLayers()->size(); ++i) parts.push_back(static_cast<Layer*>(r->frontLayers()->at(int(i))));
  r->free();
  EXPECT_EQ(errors.last(), "must use |-delete| to free this object");
  for (Layer* l : parts) l->deleteLayer();
  errors.clear();
  auto* p = open<StdPrintPanel>();
  p->free();
  EXPECT_EQ(errors.last(), "must use |-delete| to free this object");
  errors.clear();
  p->deleteLayer();
  RangeBox::create()->deleteLayer();
  EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(PrintPanelTest, RangePanelTakesItsOwnersRange) {
  auto* p = open<RangePrintPanel>();
  RangeBox* r = p->rangeBox();
  EXPECT_EQ(p->minIndex(), 1);
  EXPECT_EQ(p->maxIndex(), 10);
  EXPECT_FALSE(r->allButton()->activated());
  EXPECT_EQ(p->firstIndex(), 1);
  EXPECT_EQ(p->lastIndex(), 10);
  // The owner's range also bounds what the user may type into either field.
  for (NumEdit* e : {r->firstEdit(), r->lastEdit()}) {
    EXPECT_EQ(e->minNumber(), 1.0);
    EXPECT_EQ(e->maxNumber(), 10.0);
  }
  clickOn(p->button(B::Data));
  EXPECT_TRUE(r->allButton()->activated());
  EXPECT_TRUE(r->allButton()->latched());
  EXPECT_STREQ(r->firstField()->str(), "       ");
  clickOn(r->selectedButton());
  EXPECT_TRUE(r->selectedButton()->latched());
  EXPECT_FALSE(r->allButton()->latched());
  EXPECT_STREQ(r->firstField()->str(), "First: ");
  EXPECT_STREQ(r->lastField()->str(), " Last: ");
  EXPECT_EQ(r->firstEdit()->number(), 1.0);
  EXPECT_EQ(r->lastEdit()->number(), 10.0);
  // What the user typed, truncated; an emptied field answers the bound.
  r->firstEdit()->number(3.7);
  r->lastEdit()->number(HUGE_VAL);
  EXPECT_EQ(p->firstIndex(), 3);
  EXPECT_EQ(p->lastIndex(), 10);
  // A new lower bound while Selected overwrites what was typed.
  p->minIndex(2);
  EXPECT_EQ(r->firstEdit()->number(), 2.0);
  EXPECT_EQ(r->lastEdit()->minNumber(), 2.0);
  EXPECT_EQ(r->lastEdit()->maxNumber(), 10.0);
  EXPECT_EQ(p->firstIndex(), 2);
  // Pressing the latched button again changes nothing; All goes back to the bounds.
  clickOn(r->selectedButton());
  EXPECT_TRUE(r->selectedButton()->latched());
  clickOn(r->allButton());
  EXPECT_TRUE(r->allButton()->latched());
  EXPECT_STREQ(r->firstField()->str(), "       ");
  EXPECT_EQ(r->firstEdit()->number(), HUGE_VAL);
  EXPECT_EQ(p->firstIndex(), 2);
  // Image turns the range off.
  clickOn(p->button(B::Image));
  EXPECT_FALSE(r->allButton()->activated());
  p->deleteLayer();
}

// Where the parts sit: the boxes in one row 10 pixels apart from (10, 10) of the application
// layer, Source first and Data Format last, the range box beside it at its top; in the range box
// the label, All, Selected, First and Last stacked half a label height apart, of equal widths,
// centred, with half a label height on each side.
TEST_F(PrintPanelTest, BoxesSitInARowAndTheRangeBoxStacksItsParts) {
  auto* p = open<RangePrintPanel>();
  Layer* app = p->sourceBox()->backLayer();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(p->sourceBox()->outsideLeft() - app->left(), 10);
  EXPECT_EQ(p->sourceBox()->outsideTop() - app->top(), 10);
  Layer* before = p->sourceBox();
  for (Layer* box : std::initializer_list<Layer*>{p->destinationBox(), p->imageFormatBox(), p->backgroundColorBox(),
                                                  p->dataFormatBox(), p->rangeBox()}) {
    EXPECT_EQ(box->outsideLeft(), before->adjacentRight() + 10);
    EXPECT_EQ(box->outsideTop(), p->sourceBox()->outsideTop());
    before = box;
  }

  RangeBox* r = p->rangeBox();
  const int h = r->firstField()->outsideTop() - r->selectedButton()->adjacentBottom();
  ASSERT_GT(h, 0);
  EXPECT_EQ(r->selectedButton()->outsideTop() - r->allButton()->adjacentBottom(), h);
  EXPECT_EQ(r->lastField()->outsideTop() - r->firstField()->adjacentBottom(), h);
  EXPECT_EQ(r->allButton()->outsideWidth(), r->selectedButton()->outsideWidth());
  EXPECT_EQ(r->firstField()->outsideWidth(), r->lastField()->outsideWidth());
  const int W = std::max(r->allButton()->outsideWidth(), r->firstField()->outsideWidth());
  EXPECT_EQ(r->width(), W + 2 * h);
  EXPECT_EQ(r->bottom() + 1, r->lastField()->adjacentBottom() + h);
  for (Layer* l : std::initializer_list<Layer*>{r->allButton(), r->selectedButton(), r->firstField(), r->lastField()})
    EXPECT_LE(std::abs(l->centerX() - r->centerX()), 0);
  p->deleteLayer();
}

TEST_F(PrintPanelTest, RangeBoxShowsCurrentNumbersWithinItsBounds) {
  auto* p = open<RangePrintPanel>();
  RangeBox* r = p->rangeBox();
  clickOn(p->button(B::Data));
  clickOn(r->selectedButton());
  // Bounds 1 .. 10: a first number below the lowest and a last above the highest are ignored,
  // neither is checked against the other bound.
  struct Case {
    double first, last;
    double shownFirst, shownLast;
  } cases[] = {{3, 12, 3, 10}, {0, 7, 3, 7}, {9, 2, 9, 2}, {1, 10, 1, 10}};
  for (const Case& c : cases) {
    r->perform(rt::sel<"curMin:curMax:">, c.first, c.last);
    EXPECT_EQ(r->firstEdit()->number(), c.shownFirst) << c.first;
    EXPECT_EQ(r->lastEdit()->number(), c.shownLast) << c.last;
  }
  p->perform(rt::sel<"firstIndex:lastIndex:">, 4, 6);
  EXPECT_EQ(p->firstIndex(), 4);
  EXPECT_EQ(p->lastIndex(), 6);
  for (auto [flag, format] : {std::pair{0, "%g"}, std::pair{1, "%.0f"}, std::pair{2, "%g"}}) {
    r->perform(rt::sel<"isInt:">, flag);
    EXPECT_STREQ(r->firstEdit()->formatSTR(), format) << flag;
    EXPECT_STREQ(r->lastEdit()->formatSTR(), format) << flag;
  }
  p->deleteLayer();
  // A box of its own keeps its own bounds (0 .. 0).
  RangeBox* alone = RangeBox::create();
  alone->perform(rt::sel<"curMin:curMax:">, 0.0, 5.0);
  EXPECT_EQ(alone->firstEdit()->number(), 0.0);
  EXPECT_EQ(alone->lastEdit()->number(), HUGE_VAL) << "above the highest: left as it was";
  alone->deleteLayer();
}

// The box's operations sent by name to a box of its own, one after another: the buttons latched,
// the fields' labels and numbers, and the numbers the box gives.
TEST_F(PrintPanelTest, RangeBoxOperationsByName) {
  RangeBox* r = RangeBox::create();
  const std::string blank = "       ";
  struct Step {
    const char* name;
    std::function<void()> send;
    bool selected;
    double first, last;  // shown (HUGE_VAL: empty)
    double min, max;     // given
  } steps[] = {
      {"bounds", [&] { r->perform(rt::sel<"minNumber:">, 2.0), r->perform(rt::sel<"maxNumber:">, 9.0); }, false,
       HUGE_VAL, HUGE_VAL, 2, 9},
      {"activate", [&] { r->perform(rt::sel<"activate">); }, false, HUGE_VAL, HUGE_VAL, 2, 9},
      {"Selected pressed", [&] { r->perform(rt::sel<"userPushed:">, r->selectedButton()); }, true, 2, 9, 2, 9},
      {"typed", [&] { r->firstEdit()->number(4.5), r->lastEdit()->number(HUGE_VAL); }, true, 4.5, HUGE_VAL, 4.5, 9},
      {"new upper bound while Selected", [&] { r->perform(rt::sel<"maxNumber:">, 7.0); }, true, 4.5, 7, 4.5, 7},
      {"Selected again", [&] { r->perform(rt::sel<"userPushed:">, r->selectedButton()); }, true, 4.5, 7, 4.5, 7},
      {"All pressed", [&] { r->perform(rt::sel<"userPushed:">, r->allButton()); }, false, HUGE_VAL, HUGE_VAL, 2, 7},
      {"enableRange", [&] { r->perform(rt::sel<"enableRange">); }, true, 2, 7, 2, 7},
      {"disableRange", [&] { r->perform(rt::sel<"disableRange">); }, false, HUGE_VAL, HUGE_VAL, 2, 7},
      {"enableRange, then reset", [&] { r->perform(rt::sel<"enableRange">), r->perform(rt::sel<"reset">); }, false,
       HUGE_VAL, HUGE_VAL, 2, 7},
      {"enableRange, then init", [&] { r->perform(rt::sel<"enableRange">), r->perform(rt::sel<"init">); }, false,
       HUGE_VAL, HUGE_VAL, 2, 7},
  };
  for (const Step& s : steps) {
    s.send();
    EXPECT_EQ(r->selectedButton()->latched(), s.selected) << s.name;
    EXPECT_EQ(r->allButton()->latched(), !s.selected) << s.name;
    EXPECT_EQ(r->firstField()->str(), s.selected ? std::string("First: ") : blank) << s.name;
    EXPECT_EQ(r->lastField()->str(), s.selected ? std::string(" Last: ") : blank) << s.name;
    EXPECT_EQ(r->firstEdit()->number(), s.first) << s.name;
    EXPECT_EQ(r->lastEdit()->number(), s.last) << s.name;
    EXPECT_EQ(r->perform(rt::sel<"minNumber">).dbl(), s.min) << s.name;
    EXPECT_EQ(r->perform(rt::sel<"maxNumber">).dbl(), s.max) << s.name;
  }
  EXPECT_EQ(r->firstEdit()->minNumber(), 2.0) << "the fields take the bounds";
  EXPECT_EQ(r->lastEdit()->maxNumber(), 7.0);
  EXPECT_TRUE(r->allButton()->activated());
  r->perform(rt::sel<"deactivate">);
  EXPECT_FALSE(r->allButton()->activated());
  EXPECT_FALSE(r->selectedButton()->activated());
  r->deleteLayer();
}

// maxIndex: 1 is the least that offers data; 0 or below takes the data away while it is chosen
// (back to Image, the Image Format box active again for a file) and leaves the range's upper
// bound where it was.
TEST_F(PrintPanelTest, OneIndexOffersDataAndNoneTakesItAway) {
  owner->lo = 1;
  owner->hi = 1;
  auto* p = open<RangePrintPanel>();
  RangeBox* r = p->rangeBox();
  ASSERT_TRUE(p->button(B::Data)->activated());
  clickOn(p->button(B::Data));
  EXPECT_EQ(p->printData(), 1);
  EXPECT_TRUE(r->allButton()->activated());
  EXPECT_EQ(p->lastIndex(), 1);
  EXPECT_EQ(r->lastEdit()->maxNumber(), 1.0);
  p->perform(rt::sel<"maxIndex:">, 6);
  EXPECT_EQ(p->lastIndex(), 6);
  for (const bool file : {false, true}) {
    SCOPED_TRACE(file ? "to a file" : "to the printer");
    if (file) clickOn(p->button(B::File));
    for (const int none : {0, -1}) {
      p->perform(rt::sel<"maxIndex:">, 6);
      clickOn(p->button(B::Data));
      ASSERT_EQ(p->printData(), 1);
      p->perform(rt::sel<"maxIndex:">, none);
      EXPECT_EQ(p->maxIndex(), none);
      EXPECT_EQ(p->printImage(), 1) << none;
      EXPECT_EQ(p->printData(), 0) << none;
      EXPECT_FALSE(p->button(B::Data)->activated()) << none;
      EXPECT_FALSE(p->button(B::Tabs)->activated()) << none;
      EXPECT_FALSE(r->allButton()->activated()) << none;
      EXPECT_EQ(p->button(B::Tif)->activated() != 0, file) << none;
      EXPECT_TRUE(p->button(B::Color)->activated()) << none;
      EXPECT_EQ(p->lastIndex(), 6) << none;
      EXPECT_EQ(r->firstEdit()->maxNumber(), 6.0) << "no range keeps the last bound";
    }
  }
  p->deleteLayer();
}

TEST_F(PrintPanelTest, AnOwnerWithoutDataKeepsTheImage) {
  owner->hi = 0;
  auto* p = open<RangePrintPanel>();
  EXPECT_FALSE(p->button(B::Data)->activated());
  clickOn(p->button(B::Data));
  EXPECT_EQ(p->printImage(), 1);
  EXPECT_EQ(p->printData(), 0);
  EXPECT_FALSE(p->button(B::Tabs)->activated());
  EXPECT_FALSE(p->rangeBox()->allButton()->activated());
  p->deleteLayer();
}

}  // namespace layertest

}  // namespace
}  // namespace print_panels_test
