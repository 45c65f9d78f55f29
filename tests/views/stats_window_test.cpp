// Statistics windows on a headless screen: the configurations' defaults, saved bits, row labels
// and the columns they take from a window; the window's label column, statistic choice, paging,
// held-button stepping on a fake clock, row sizing and following the measurement memory; and the
// table as text, read back by Python's csv module.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/capture_printf.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "results/stub_cells.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/rt_errors.h"
#include "support/run_shell.h"
#include "toolkit/controls/fixture.h"
#include "toolkit/controls/button.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/dialogs/choose_dialog.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/fake_clock.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_print.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_print_host.h"
#include "toolkit/platform/gp_window.h"
#include "views/item_configs.h"
#include "views/number/num_vw.h"
#include "views/number/num_vw_cfg.h"
#include "views/stats/stats_vw.h"
#include "views/stats/stats_vw_cfg.h"
#include "views/std_vw_cfg.h"
#include "test_data.h"
#include "views/plot_fixture.h"

namespace stats_window_test {
namespace {

std::vector<std::string> label_texts(const std::vector<StringLayer*>& labels) {
  std::vector<std::string> t;
  for (StringLayer* l : labels) t.push_back(l->str());
  return t;
}

int8_t row_of(const int8_t rows[kStatCount], int stat) { return rows[stat]; }

TEST(StatsVwCfg, DefaultsBitsAndRowLabels) {
  struct Kind {
    const rt::Class* cls;
    int32_t rows;
    const char* title;
  };
  for (const Kind& k : {Kind{StatsVwCfg::staticClass(), 5, "Stats"}, Kind{SlcStatsVwCfg::staticClass(), 5, "Profile Stats"},
                        Kind{ProcStatsVwCfg::staticClass(), 5, "Process Stats"},
                        Kind{AdvTxtStatsVwCfg::staticClass(), 10, "Stats"}}) {
    auto* c = static_cast<StatsVwCfg*>(Config::createInterfaceFor(k.cls, nullptr, nullptr));
    EXPECT_EQ(c->nResultsShown(), k.rows) << k.cls->name();
    EXPECT_EQ(c->statSelections(), 0x834u) << k.cls->name();
    EXPECT_STREQ(c->titleSTR(), k.title) << k.cls->name();
    EXPECT_EQ(c->normalViewClass(), StatsVw::staticClass());
    c->free();
  }
  // 0x834 is Range, Mean, StdDev and NValid: rows 0 to 3 in table order.
  auto* c = static_cast<StatsVwCfg*>(Config::createInterfaceFor(StatsVwCfg::staticClass(), nullptr, nullptr));
  int8_t rows[kStatCount];
  c->getStatSelections(rows);
  EXPECT_EQ(std::vector<int>(rows, rows + kStatCount), (std::vector<int>{-1, -1, 0, -1, 1, 2, -1, -1, -1, 3, -1, -1}));
  // Total, fourth in the table, has the bit 0x4000; Failed 0x2000.
  std::fill(rows, rows + kStatCount, int8_t(-1));
  rows[kStatTotal] = 0;
  rows[kStatFailed] = 1;
  c->setStatSelections(rows);
  EXPECT_EQ(c->statSelections(), 0x6000u);
  c->free();

  // Row labels: "%-4d" of index + 1 (as Python's "%-4d" % n), profile rows named, asterisks
  // outside 0..9999 but for the process statistics, which label every index.
  struct Label {
    const rt::Class* cls;
    int32_t index;
    const char* text;
  };
  const Label labels[] = {{StatsVwCfg::staticClass(), 0, "1   "},       {StatsVwCfg::staticClass(), 9998, "9999"},
                          {StatsVwCfg::staticClass(), 9999, "10000"},   {StatsVwCfg::staticClass(), 10000, "****"},
                          {StatsVwCfg::staticClass(), -1, "****"},      {SlcStatsVwCfg::staticClass(), 0, "1 T "},
                          {SlcStatsVwCfg::staticClass(), 2, "3 D "},    {SlcStatsVwCfg::staticClass(), 3, "4   "},
                          {SlcStatsVwCfg::staticClass(), -1, "****"},   {ProcStatsVwCfg::staticClass(), 10000, "10001"},
                          {AdvTxtStatsVwCfg::staticClass(), 41, "42  "}};
  for (const Label& l : labels) {
    auto* s = static_cast<StatsVwCfg*>(Config::createInterfaceFor(l.cls, nullptr, nullptr));
    EXPECT_EQ(s->numLabelAt(l.index), l.text) << l.cls->name() << " " << l.index;
    s->free();
  }
}

TEST(StatsVwCfg, ProfileRowColours) {
  ColorMap* colors = ColorMap::createFor(nullptr);
  auto* s = static_cast<StatsVwCfg*>(Config::createInterfaceFor(SlcStatsVwCfg::staticClass(), nullptr, nullptr));
  const std::vector<SolidColor*> expected = {stdGreen, stdCyan, stdBlue,      stdRed,      stdOrange, stdYellow,
                                             stdWhite, stdLightGrey, stdDarkGrey, nullptr, stdRed, stdRed};
  for (int i = 0; i < int(expected.size()); ++i) {
    if (expected[size_t(i)]) {
      EXPECT_EQ(s->numColorAt(i), expected[size_t(i)]) << i;
    }
  }
  ASSERT_NE(s->numColorAt(9), nullptr);
  EXPECT_EQ(s->numColorAt(9)->colorIndex(), 12);
  EXPECT_EQ(s->numColorAt(-1), stdRed);
  s->free();
  colors->free();
}

// A window with results in the memory: the process statistics window made from it.
class StatsWindow : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    // The arrows are images in the new colours: the palette they rebuild must not be held by the
    // screen's cached device context.
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    model = rt::make<StubModel>();
    source = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), nullptr, nullptr));
    stats = ProcStatsDC::masterModelNew(ProcStatsDC::staticClass(), model);
  }
  void TearDown() override {
    fakeclock::uninstall();
    if (window) {
      window->erase();
      window->removeFromBackLayer();
      window->free();
    }
    if (cfg) {
      cfg->freeFrontConfigs();
      cfg->free();
    }
    source->freeFrontConfigs();
    source->free();
    for (rt::Object* r : results) r->free();
    stats->free();
    model->free();
    plottest::endDrawing(colors, [this] { ModalScriptFixture::TearDown(); });
  }
  // A result with these values stored, and its number item placed in the source window.
  NumDC* result(const char* label, const std::vector<double>& values, PT at, const rt::Class* cls = nullptr) {
    NumDC* r = cls ? static_cast<NumDC*>(Num1DC::masterModelNew(cls, model)) : NumDC::masterModelOptions(nullptr, model, 2 | 4);
    r->labelSTR(label);
    r->identSTR("D_X");
    for (double x : values) {
      r->number(x);
      r->accumulate(1, 0);
    }
    results.push_back(r);
    Config* item = Config::createInterfaceFor(NumVwCfg::staticClass(), r, nullptr);
    item->origin(uint32_t(at));
    source->addFrontConfig(item);
    return r;
  }
  StatsVw* open() {
    cfg = static_cast<StatsVwCfg*>(Config::createInterfaceFor(ProcStatsVwCfg::staticClass(), stats, nullptr));
    source->addFrontConfig(cfg);
    window = StatsVw::createViewOf(nullptr, cfg, nullptr);
    if (window) {
      window->attachTo(root);
      window->show();
    }
    return window;
  }
  // The table in a file, as the window writes it.
  std::string written(int32_t format, int32_t first, int32_t last, int32_t header, std::string* path = nullptr) {
    char name[] = "/tmp/stats_table_XXXXXX";
    const int fd = mkstemp(name);
    FILE* f = fdopen(fd, "w");
    rt::CharString* m = window->printToFile(f, format, first, last, 0, header);
    EXPECT_EQ(m, nullptr) << (m ? m->str() : "");
    std::fclose(f);
    FILE* r = std::fopen(name, "r");
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, r)) > 0;) text.append(buf, n);
    std::fclose(r);
    if (path)
      *path = name;
    else
      std::remove(name);
    return text;
  }
  ColorMap* colors = nullptr;
  StubModel* model = nullptr;
  StdVwCfg* source = nullptr;
  ProcStatsDC* stats = nullptr;
  StatsVwCfg* cfg = nullptr;
  StatsVw* window = nullptr;
  std::vector<rt::Object*> results;
};

TEST_F(StatsWindow, ColumnsComeFromTheNumberItemsInTheirPlaces) {
  result("B:", {1, 2}, pt_make(200, 10));
  result("A:", {3, 4}, pt_make(20, 10));
  result("C:", {5, 6}, pt_make(20, 80));
  auto* text = Config::createInterfaceFor(StrVwCfg::staticClass(), stats, nullptr);
  source->addFrontConfig(text);
  ASSERT_NE(open(), nullptr);
  ASSERT_EQ(cfg->frontConfigs()->size(), 3u) << "three number items, the text item left out";
  ASSERT_EQ(window->columns().size(), 3u);
  // Top to bottom, then left to right.
  EXPECT_EQ(window->columns()[0]->labelSTR(), "A:");
  EXPECT_EQ(window->columns()[1]->labelSTR(), "B:");
  EXPECT_EQ(window->columns()[2]->labelSTR(), "C:");
  for (uint32_t i = 0; i < 3; ++i) {
    auto* column = static_cast<NumVwCfg*>(cfg->frontConfigs()->at(int(i)));
    EXPECT_EQ(column->viewMode(), NumVwCfg::kMemory);
    EXPECT_EQ(column->nResultsShown(), 5);
    EXPECT_STREQ(column->fontNameSTR(), "Courier New(-16)");
  }
  // The label column at (4, 4) of the application layer, the columns 8 and then 4 apart.
  Layer* app = window->applicationLayer();
  EXPECT_EQ(window->labelColumn()->outsideOrigin(), pt_make(app->left() + 4, app->top() + 4));
  int x = app->left() + window->labelColumn()->outsideWidth() + 8;
  for (NumVw* c : window->columns()) {
    EXPECT_EQ(c->outsideOrigin(), pt_make(x, app->top() + 4));
    x += c->outsideWidth() + 4;
  }
  EXPECT_EQ(app->right(), x);
  EXPECT_EQ(label_texts(window->rowLabels()), (std::vector<std::string>{"1   ", "2   ", "3   ", "4   ", "5   "}));
  EXPECT_EQ(label_texts(window->statLabels()), (std::vector<std::string>{"Range", "Mean", "StdDev", "NValid"}));
  // The statistic labels line up with the columns' statistic rows.
  for (size_t k = 0; k < window->statLabels().size(); ++k)
    EXPECT_EQ(window->statLabels()[k]->outsideTop(), window->columns()[0]->statLayers()[k]->outsideTop()) << k;
  EXPECT_EQ(window->rowLabels()[0]->outsideTop(), window->columns()[0]->numberLayers()[0]->outsideTop());
}

TEST_F(StatsWindow, WithoutColumnsThereIsNoWindow) {
  gp_backgroundModeFlag = 1;
  CapturePrintf log;
  EXPECT_EQ(open(), nullptr);
  EXPECT_NE(log.text().find(" There are no results to show in a Stats Window. "), std::string::npos) << log.text();
}

TEST_F(StatsWindow, ChosenStatisticsComeInTableOrder) {
  result("A:", {1, 9, 4}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  const PT lastValueRow = window->columns()[0]->numberLayers().back()->outsideOrigin();
  window->chooseStatsNamed({"Failed", "Max"});
  EXPECT_EQ(label_texts(window->statLabels()), (std::vector<std::string>{"Max", "Failed"}));
  EXPECT_EQ(cfg->statSelections(), 0x2001u);
  EXPECT_EQ(window->statDescrAt(0)->bit, 0x1);
  {
    RtErrors errors;
    for (int32_t row : {2, -1}) {
      EXPECT_EQ(window->statDescrAt(row), nullptr) << "a row no statistic has";
      EXPECT_EQ(errors.last(), "Bad index") << row;
      errors.clear();
    }
  }
  EXPECT_EQ(window->columns()[0]->statAsStrAt(0), "9.00");
  window->chooseStatsNamed({});
  EXPECT_TRUE(window->statLabels().empty());
  EXPECT_EQ(window->columns()[0]->numberLayers().back()->outsideOrigin(), lastValueRow);
  EXPECT_EQ(window->labelColumn()->outsideTop() + window->labelColumn()->outsideHeight(),
            window->rowLabels().back()->outsideTop() + window->rowLabels().back()->outsideHeight() + 2)
      << "no gap below the value rows";
  int8_t rows[kStatCount];
  cfg->getStatSelections(rows);
  EXPECT_EQ(row_of(rows, kStatMax), -1);
}

// The chooser lists the twelve in table order with the current ones chosen; a second request
// while it is up opens no other; Done with the same choice keeps the rows.
TEST_F(StatsWindow, TheChooserStartsFromTheCurrentChoice) {
  result("A:", {1, 9, 4}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  window->chooseStats();
  ChooseDialog* d = window->statChooser();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->title(), "Select Statistics");
  EXPECT_EQ(d->itemCount(), 12);
  window->chooseStats();
  EXPECT_EQ(window->statChooser(), d);
  rt::Object* chosen = d->itemsSelected();
  ASSERT_NE(chosen, nullptr);
  auto* list = static_cast<rt::OrdCltn*>(chosen);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < list->size(); ++i) names.push_back(static_cast<rt::CharString*>(list->at(int(i)))->str());
  list->freeContents()->free();
  EXPECT_EQ(names, (std::vector<std::string>{"Range", "Mean", "StdDev", "NValid"}));
  window->chooseStatsDone();
  EXPECT_EQ(window->statChooser(), nullptr);
  EXPECT_EQ(label_texts(window->statLabels()), (std::vector<std::string>{"Range", "Mean", "StdDev", "NValid"}));
  EXPECT_EQ(cfg->statSelections(), 0x834u);
  window->chooseStats();
  window->chooseStatsCancel();
  EXPECT_EQ(window->statChooser(), nullptr);
}

TEST_F(StatsWindow, PagingKeysAndTheEnds) {
  result("A:", {1, 2, 3, 4, 5, 6, 7}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  struct Step {
    const char* what;
    StatsVw* (StatsVw::*op)();
    int32_t first;
  };
  // Page Down from 0 with 5 rows and 7 values gives 5, again 6 (the last value), not 10.
  const Step steps[] = {{"page down", &StatsVw::pageDn, 5}, {"page down again", &StatsVw::pageDn, 6},
                        {"page up", &StatsVw::pageUp, 1},   {"page up again", &StatsVw::pageUp, 0},
                        {"end", &StatsVw::pageEnd, 2},      {"home", &StatsVw::pageHome, 0}};
  for (const Step& s : steps) {
    (window->*s.op)();
    EXPECT_EQ(window->firstShown(), s.first) << s.what;
    EXPECT_EQ(window->columns()[0]->firstResultShown(), s.first) << s.what;
  }
  window->pageEnd();
  EXPECT_EQ(label_texts(window->rowLabels()), (std::vector<std::string>{"3   ", "4   ", "5   ", "6   ", "7   "}));
  EXPECT_EQ(std::string(window->columns()[0]->numberLayers()[0]->str()).find("3.00") != std::string::npos, true);
  // The keys: Home, End, Page Up and Down.
  for (auto [vk, first] : {std::pair{0x24, 0}, std::pair{0x23, 2}, std::pair{0x21, 0}, std::pair{0x22, 5}}) {
    keys({vk});
    EventQ::readEvent();
    window->keyboardEvent();
    EXPECT_EQ(window->firstShown(), first) << vk;
  }
}

// The window pages by its first column; a shorter column scrolls along as far as its count
// (all blank rows there) and no further.
TEST_F(StatsWindow, AShorterColumnScrollsToItsCountAndNoFurther) {
  result("A:", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, pt_make(20, 10));
  result("B:", {1, 2, 3, 4, 5}, pt_make(200, 10));
  ASSERT_NE(open(), nullptr);
  ASSERT_EQ(window->columns().size(), 2u);
  NumVw* b = window->columns()[1];
  window->pageDn();
  ASSERT_EQ(window->firstShown(), 5);
  EXPECT_EQ(b->firstResultShown(), 5) << "its count: the rows past its last value";
  for (StringLayer* row : b->numberLayers()) EXPECT_EQ(std::string(row->str()).find_first_not_of(' '), std::string::npos);
  window->pageDn();
  ASSERT_EQ(window->firstShown(), 10);
  EXPECT_EQ(b->firstResultShown(), 5) << "past its count: left where it was";
}

// Paging needs two values; End needs more values than rows; the arrows step one row and stop
// at either end.
TEST_F(StatsWindow, ScrollingEdgesByTheCountOfValues) {
  result("A:", {1, 2}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  window->pageDn();
  EXPECT_EQ(window->firstShown(), 1) << "two values page";
  window->pageEnd();
  EXPECT_EQ(window->firstShown(), 1) << "two values, five rows: End does nothing";
  struct Key {
    int vk;
    int32_t first;
  };
  for (const Key k : {Key{0x26, 0}, Key{0x26, 0}, Key{0x28, 1}, Key{0x28, 1}, Key{0x25, 1}, Key{0x27, 1}}) {
    keys({k.vk});
    EventQ::readEvent();
    window->keyboardEvent();
    EXPECT_EQ(window->firstShown(), k.first) << k.vk;
    EXPECT_EQ(window->columns()[0]->firstResultShown(), k.first) << k.vk;
  }
}

TEST_F(StatsWindow, EndWithOneValueMoreThanRowsShowsTheLastRows) {
  NumDC* r = result("A:", {1, 2, 3, 4, 5, 6}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  window->pageEnd();
  EXPECT_EQ(window->firstShown(), 1) << "six values in five rows";
  window->pageHome();
  r->restoreLast();
  window->pageEnd();
  EXPECT_EQ(window->firstShown(), 0) << "five values in five rows";
}

// After an undo or a clear of the memory the first row comes back to the last value, or to 0.
TEST_F(StatsWindow, AnUndoOrAClearBringsTheFirstRowBack) {
  NumDC* r = result("A:", {1, 2, 3, 4, 5, 6, 7}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  window->pageDn();
  ASSERT_EQ(window->firstShown(), 5);
  r->restoreLast();
  r->restoreLast();
  window->autoScroll();
  EXPECT_EQ(window->firstShown(), 4) << "five values left: the last in the first row";
  r->clearMemory();
  window->autoScroll();
  EXPECT_EQ(window->firstShown(), 0);
}

TEST_F(StatsWindow, EndWithFewerValuesThanRowsDoesNothing) {
  result("A:", {1, 2, 3}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  window->pageEnd();
  EXPECT_EQ(window->firstShown(), 0);
}

TEST_F(StatsWindow, AStoreBringsTheNewestIntoTheLastRow) {
  NumDC* r = result("A:", std::vector<double>(12, 1.0), pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  window->pageEnd();
  EXPECT_EQ(window->firstShown(), 7) << "measurements 8 to 12";
  window->pageHome();
  r->number(2);
  r->accumulate(1, 0);
  window->autoScroll();
  EXPECT_EQ(window->firstShown(), 8) << "13 in use: the newest in the last of 5 rows";
  EXPECT_EQ(window->rowLabels().back()->str(), std::string("13  "));
}

TEST_F(StatsWindow, HeldArrowsStepOnTheClock) {
  std::vector<double> values(200);
  for (int i = 0; i < 200; ++i) values[size_t(i)] = i;
  result("A:", values, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  useFakeClock();
  // The left button: one row a step, a step every 0.3 s; held 1.0 s gives steps at 0, 0.3, 0.6
  // and 0.9 s. The row labels move during the hold, the columns at the release.
  const PT down = window->downButton()->outsideCenter();
  pressAt(down);
  holdFor(1.0);
  window->pageDn();
  EXPECT_EQ(window->firstShown(), 4);
  EXPECT_EQ(window->columns()[0]->firstResultShown(), 4);
  EXPECT_EQ(window->rowLabels()[0]->str(), std::string("5   "));
  // The middle button: 1, 2, 7, 20 and 54 rows in five steps (1.4 s held).
  window->pageHome();
  pressAt(down, present::kButtonMiddle);
  holdFor(1.4, present::kButtonMiddle);
  window->pageDn();
  EXPECT_EQ(window->firstShown(), 1 + 2 + 7 + 20 + 54);
  // Up past the first row stops at 0.
  pressAt(window->upButton()->outsideCenter(), present::kButtonMiddle);
  holdFor(1.4, present::kButtonMiddle);
  window->pageUp();
  EXPECT_EQ(window->firstShown(), 0);
}

TEST_F(StatsWindow, RowsFollowTheDraggedHeight) {
  result("A:", {1, 2, 3}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  const int h = window->columns()[0]->layerHeight();
  // 2.5 rows' height gives 3 rows (the nearest, ties up); 2.4 gives 2.
  for (auto [height, rows] : {std::pair{h * 5 / 2, 3}, std::pair{h * 12 / 5, 2}, std::pair{h * 200, 127}}) {
    window->rowsFromHeight(height);
    EXPECT_EQ(window->rowsShown(), rows) << height;
    EXPECT_EQ(int(window->rowLabels().size()), rows);
    EXPECT_EQ(cfg->nResultsShown(), rows);
    EXPECT_EQ(int(window->columns()[0]->numberLayers().size()), rows);
  }
}

// The drag itself: the box starts two rows below the first column's top (under the label and
// units rows) and the extent is the pointer's row - that edge + 1; heights just on and one pixel
// short of the half-row at which the count goes up tell that edge to the pixel.
TEST_F(StatsWindow, ADraggedHeightCountsFromBelowTheLabelAndUnitsRows) {
  result("A:", {1, 2, 3}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  NumVw* first = window->columns()[0];
  const int h = first->layerHeight();
  ASSERT_GT(h, 2);
  const int top = first->outsideTop() + 2 * h;
  const int x = first->outsideLeft() + first->outsideWidth() - 1;
  struct Case {
    int extent;
    int rows;
  };
  // Heights of a few rows, so that the pointer stays well inside the layer the box is held in.
  for (const Case c : {Case{5 * h - h / 2, 5}, Case{5 * h - h / 2 - 1, 4}, Case{6 * h, 6}}) {
    const int y = top + c.extent - 1;
    screen.mouseMove(x, top + h);
    screen.button(present::kButtonLeft, true);
    EventQ::waitButton();
    screen.advance(10);
    screen.mouseMove(x, y);
    screen.button(present::kButtonLeft, false);
    window->sizeFromUser();
    EXPECT_EQ(window->rowsShown(), c.rows) << "a box " << c.extent << " high, rows " << h;
    EXPECT_EQ(cfg->nResultsShown(), c.rows);
  }
}

// The comma and tab forms read back by Python's csv module give the cells of the table.
TEST_F(StatsWindow, CommaAndTabTablesReadBackCellForCell) {
  result("PV:", {1, 9, 4}, pt_make(20, 10));
  result("rms:", {0.5, 0.25, 2}, pt_make(200, 10));
  ASSERT_NE(open(), nullptr);
  // Range, Mean and sample standard deviation worked out by hand: PV 8, 14/3, sqrt(98/6);
  // rms 1.75, 2.75/3, sqrt(1.791667/2).
  const std::vector<std::vector<std::string>> cells = {
      {"Process Stats"},          {"", "PV:", "rms:"},        {"", "", ""},
      {"1", "1.00", "0.50"},      {"2", "9.00", "0.25"},      {"3", "4.00", "2.00"},
      {"Range", "8.00", "1.75"},  {"Mean", "4.67", "0.92"},   {"StdDev", "4.04", "0.95"},
      {"NValid", "3", "3"}};
  for (int format : {1, 2}) {
    std::string path;
    const std::string text = written(format, 0, 2, 1, &path);
    const char sep = format == 1 ? ',' : '\t';
    EXPECT_EQ(text.find(std::string(1, sep) + "\n"), std::string::npos) << "no line ends with a separator";
    EXPECT_EQ(text.substr(0, 16), "\"Process Stats\"\n");
    const std::string back = run_shell(std::string("/usr/bin/python3 ") + TS_SOURCE_DIR + "/tools/read_stats_table.py " + path + " " +
                                       std::to_string(format));
    std::remove(path.c_str());
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < back.size()) {
      const size_t end = back.find('\n', start);
      std::string line = back.substr(start, end - start);
      std::vector<std::string> row;
      size_t a = 0;
      for (size_t b; (b = line.find('\x1f', a)) != std::string::npos; a = b + 1) row.push_back(line.substr(a, b - a));
      row.push_back(line.substr(a));
      rows.push_back(row);
      start = end == std::string::npos ? back.size() : end + 1;
    }
    EXPECT_EQ(rows, cells) << "format " << format << "\n" << back;
  }
  // Format 3 writes tabs too; without the header the first line is the first value line; a range
  // of one index writes that value line alone before the statistics.
  EXPECT_EQ(written(3, 0, 2, 1), written(2, 0, 2, 1));
  EXPECT_EQ(written(1, 0, 2, 0).substr(0, 4), "\"1\",");
  const std::string one = written(1, 2, 2, 0);
  EXPECT_EQ(one.substr(0, one.find('\n')), "\"3\",4.00,2.00");
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 5);
}

TEST_F(StatsWindow, ColumnTablesPadTheLabelColumn) {
  result("PV:", {1, 9, 4}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  // The label column is one more than the longest of "****" and the statistic names.
  struct Case {
    std::vector<std::string> stats;
    size_t width;
  };
  for (const Case& c : {Case{{"Range", "Mean", "StdDev", "NValid"}, 7}, Case{{"Range"}, 6}, Case{{}, 5}}) {
    window->chooseStatsNamed(c.stats);
    const std::string text = written(0, 0, 0, 0);
    const std::string first = text.substr(0, text.find('\n'));
    EXPECT_EQ(first.substr(0, c.width + 1), "1" + std::string(c.width, ' ')) << c.width;
    EXPECT_NE(first[c.width + 1], ' ') << "the value cell starts after one blank: " << first;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), long(1 + c.stats.size()));
  }
}

// In columns every cell of a column is padded to the column's width, the last column too, with
// one blank between cells; the label column is one more than "StdDev", and the header's first
// cells are blanks of that width.
TEST_F(StatsWindow, ColumnTablesPadEveryColumnToItsWidth) {
  result("PV:", {1, 9, 4}, pt_make(20, 10));
  result("rms:", {0.5, 0.25, 12}, pt_make(200, 10));
  ASSERT_NE(open(), nullptr);
  const std::string text = written(0, 0, 2, 1);
  std::vector<std::string> lines;
  for (size_t a = 0, b; (b = text.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(text.substr(a, b - a));
  ASSERT_EQ(lines.size(), 1u + 2 + 3 + 4);
  EXPECT_EQ(lines[0], "Process Stats");
  const size_t label = 7;
  const size_t second = lines[1].find("rms:");  // where the second column starts
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(lines[1].substr(0, label + 1 + 3), std::string(label + 1, ' ') + "PV:");
  EXPECT_EQ(lines[2].substr(0, label + 1), std::string(label + 1, ' '));
  for (size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(lines[i].size(), lines[1].size()) << "every cell padded, the last one too";
    EXPECT_EQ(lines[i][label], ' ');
    EXPECT_EQ(lines[i][second - 1], ' ');
    if (i >= 3 && i <= 5) {
      EXPECT_NE(lines[i][label + 1], ' ') << "a value cell is left-aligned";
    }
  }
  EXPECT_EQ(lines[3].substr(0, label + 1), "1       ");
  EXPECT_EQ(lines[6].substr(0, label + 1), "Range   ");
  EXPECT_EQ(lines[8].substr(0, label + 1), "StdDev  ");
}

// A range chosen backwards in the print panel is refused before anything is written.
TEST_F(StatsWindow, ABackwardRangeIsRefused) {
  result("PV:", {1, 9, 4}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  auto* panel = static_cast<RangePrintPanel*>(window->defaultPrintPanel());
  ASSERT_NE(panel, nullptr);
  window->printPanel(panel);
  panel->pushed(panel->button(fdlg::PanelButton::Data));
  panel->pushed(panel->rangeBox()->selectedButton());
  char dir[] = "/tmp/stats_range_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/t.txt";
  struct {
    int32_t first, last;
    const char* message;  // null: written
  } const cases[] = {{3, 2, " Invalid Data Range specification "}, {2, 2, nullptr}, {1, 3, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " .. " << c.last);
    panel->firstIndexLastIndex(c.first, c.last);
    ASSERT_EQ(panel->firstIndex(), c.first);
    ASSERT_EQ(panel->lastIndex(), c.last);
    rt::CharString* name = rt::make<rt::CharString>(path.c_str());
    rt::CharString* m = window->printDataToWithHeaderUseDialog(name, 0, 0);
    name->free();
    if (c.message) {
      ASSERT_NE(m, nullptr);
      EXPECT_STREQ(m->str(), c.message);
      m->free();
      continue;
    }
    EXPECT_EQ(m, nullptr) << (m ? m->str() : "");
    const std::string t = run_shell("cat " + path);
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), long(c.last - c.first + 1 + 4));
  }
  window->printPanel(nullptr);
  run_shell(std::string("rm -rf ") + dir);
}

TEST_F(StatsWindow, MessagesAndThePrintedTemporaryFile) {
  result("PV:", {}, pt_make(20, 10));
  ASSERT_NE(open(), nullptr);
  FILE* null = std::fopen("/dev/null", "w");
  rt::CharString* m = window->printToFileFormat(null, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->str(), " There are no results to log. ");
  m->free();
  m = window->printDataToWithHeaderUseDialog(nullptr, 1, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->str(), " There is no data to print. ");
  m->free();
  m = window->printToFile(nullptr, 0, 0, 0, 0, 1);
  ASSERT_NE(m, nullptr) << "no file is a failure reported, not a crash";
  m->free();
  std::fclose(null);
  static_cast<NumDC*>(results[0])->number(3);
  static_cast<NumDC*>(results[0])->accumulate(1, 0);
  // To the printer through a temporary file in the user's private directory, gone afterwards.
  char dir[] = "/tmp/stats_print_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = runtime ? runtime : "";
  setenv("XDG_RUNTIME_DIR", dir, 1);
  gp_backgroundModeFlag = 1;
  m = window->printDataToWithHeaderUseDialog(nullptr, 1, 0);
  EXPECT_EQ(m, nullptr) << (m ? m->str() : "");
  if (runtime) setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(run_shell(std::string("find ") + dir + " -type f"), "") << "no file left behind";
  run_shell(std::string("rm -rf ") + dir);
}

// The print box opens the range panel; the rows chosen there, in the layout chosen there, go to
// the printer (a PDF file here, read back by pdftotext), through a private file removed after.
TEST_F(StatsWindow, PrintingThroughTheRangePanel) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  result("PV:", {1, 9, 4}, pt_make(20, 10));
  result("rms:", {0.5, 0.25, 2}, pt_make(200, 10));
  ASSERT_NE(open(), nullptr);
  char dir[] = "/tmp/stats_panel_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string runtime = std::string(dir) + "/run", pdf = std::string(dir) + "/out.pdf";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  const char* was = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = was ? was : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  PrintSettings settings;
  settings.output_path = pdf;
  GpCairoPrintHost host(settings);
  gp_setPrintHost(&host);

  window->perform(rt::sel<"printView">);  // what the print box and "Print ..." send
  auto* panel = window->printPanel() && window->printPanel()->isKindOf(RangePrintPanel::staticClass())
                    ? static_cast<RangePrintPanel*>(window->printPanel())
                    : nullptr;
  ASSERT_NE(panel, nullptr) << "the range print panel";
  EXPECT_EQ(panel->client(), window);
  EXPECT_EQ(panel->minIndex(), 1);
  EXPECT_EQ(panel->maxIndex(), 3);
  for (fdlg::PanelButton b : {fdlg::PanelButton::Printer, fdlg::PanelButton::Data, fdlg::PanelButton::Commas,
                              fdlg::PanelButton::Selected})
    panel->pushed(b == fdlg::PanelButton::Selected ? panel->rangeBox()->selectedButton() : panel->button(b));
  panel->firstIndexLastIndex(3, 3);
  panel->pushed(panel->yesButton());  // Print
  gp_setPrintHost(nullptr);
  if (was) setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");

  EXPECT_EQ(window->printPanel(), nullptr) << "the panel goes after printing";
  EXPECT_EQ(run_shell("find " + runtime + " -type f"), "") << "no file left behind";
  const std::string text = run_shell("pdftotext -layout " + pdf + " - 2>&1");
  // The third value alone, then the statistics of all three, comma separated.
  for (const char* line : {"\"Process Stats\"\n", "\"\",\"PV:\",\"rms:\"\n", "\"3\",4.00,2.00\n", "\"Range\",8.00,1.75\n",
                           "\"Mean\",4.67,0.92\n", "\"NValid\",3,3\n", "Page: 1"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  for (const char* absent : {"\"1\",", "\"2\","}) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  run_shell(std::string("rm -rf ") + dir);
}

// Profile statistics: the values of multi-value results, rows "1 T", "2 S", "3 D", then numbers,
// each in its colour; only the multi-value items of the window become columns.
TEST_F(StatsWindow, ProfileStatisticsShowTheValuesOfEachProfile) {
  result("PV:", {1}, pt_make(20, 10));
  auto* slices = static_cast<Num1DC*>(Num1DC::masterModelNew(Num1DC::staticClass(), model));
  slices->labelSTR("Slice PV:")->identSTR("D_SLC_PV");
  slices->dataSource(model)->dataSelector(rt::sel<"valuesArray">);
  slices->dataValidSelector(rt::Sel())->dataRequestSelector(rt::Sel());
  model->values_ = {2, 4, 6, 9};
  slices->process();
  results.push_back(slices);
  Config* item = Config::createInterfaceFor(NumVwCfg::staticClass(), slices, nullptr);
  item->origin(uint32_t(pt_make(200, 10)));
  source->addFrontConfig(item);
  auto* profile = SlcStatsDC::masterModelNew(SlcStatsDC::staticClass(), model);
  cfg = static_cast<StatsVwCfg*>(Config::createInterfaceFor(SlcStatsVwCfg::staticClass(), profile, nullptr));
  source->addFrontConfig(cfg);
  window = StatsVw::createViewOf(nullptr, cfg, nullptr);
  ASSERT_NE(window, nullptr);
  window->attachTo(root);
  window->show();
  ASSERT_EQ(window->columns().size(), 1u);
  EXPECT_EQ(static_cast<NumVwCfg*>(cfg->frontConfigs()->at(0))->viewMode(), NumVwCfg::kMultiValue);
  EXPECT_STREQ(cfg->titleSTR(), "Profile Stats");
  EXPECT_EQ(label_texts(window->rowLabels()), (std::vector<std::string>{"1 T ", "2 S ", "3 D ", "4   ", "5   "}));
  const std::vector<SolidColor*> colours = {stdGreen, stdCyan, stdBlue, stdRed, stdOrange};
  for (size_t i = 0; i < colours.size(); ++i)
    EXPECT_EQ(window->rowLabels()[i]->color()->colorIndex(), colours[i]->colorIndex()) << i;
  EXPECT_EQ(window->maxIndex(), 4);
  // Mean (2 + 4 + 6 + 9) / 4 and the range 7, as the comma table gives them.
  const std::string text = written(1, 0, 3, 0);
  EXPECT_EQ(text, "\"1 T\",2.00\n\"2 S\",4.00\n\"3 D\",6.00\n\"4\",9.00\n\"Range\",7.00\n\"Mean\",5.25\n"
                  "\"StdDev\",2.99\n\"NValid\",4\n")
      << "sample deviation sqrt(((-3.25)^2 + 1.25^2 + 0.75^2 + 3.75^2) / 3) = 2.99";
  // The window and its configuration go before their client.
  window->erase();
  window->removeFromBackLayer();
  window->free();
  window = nullptr;
  cfg->freeFrontConfigs();
  cfg->free();
  cfg = nullptr;
  profile->free();
}

// Peak, valley and summit statistics: one column per child result of the client, in order, ten
// rows shown.
TEST(AdvTxtStatsVwCfg, ColumnsForEveryChildInOrder) {
  auto* model = rt::make<StubModel>();
  auto* group = ProcStatsDC::masterModelNew(ProcStatsDC::staticClass(), model);
  std::vector<NumDC*> children;
  for (auto [label, ident] : {std::pair{"Peaks:", "D_PEAKS"}, std::pair{"Valleys:", "D_VALLEYS"}}) {
    NumDC* c = NumDC::masterModelOptions(Num1DC::staticClass(), model, 2 | 4);
    c->labelSTR(label)->identSTR(ident);
    group->addChild(c);
    children.push_back(c);
  }
  auto* back = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), nullptr, nullptr));
  auto* c = static_cast<StatsVwCfg*>(Config::createInterfaceFor(AdvTxtStatsVwCfg::staticClass(), group, nullptr));
  back->addFrontConfig(c);
  ASSERT_NE(c->frontConfigs(), nullptr);
  ASSERT_EQ(c->frontConfigs()->size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    auto* column = static_cast<NumVwCfg*>(c->frontConfigs()->at(int(i)));
    EXPECT_EQ(column->client(), children[i]);
    EXPECT_EQ(column->origin(), uint32_t(pt_make(0, int16_t(i))));
    EXPECT_EQ(column->viewMode(), NumVwCfg::kMultiValue);
    EXPECT_EQ(column->nResultsShown(), 10);
  }
  // Attached again elsewhere it keeps its columns and takes no more.
  back->removeFrontConfig(c);
  back->addFrontConfig(c);
  EXPECT_EQ(c->frontConfigs()->size(), 2u);
  back->removeFrontConfig(c);
  c->freeFrontConfigs();
  c->free();
  back->free();
  group->free();
  // The group frees its children.
  model->free();
}

}  // namespace
}  // namespace stats_window_test
