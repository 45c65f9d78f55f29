// The open statistics window: a label column at the left (two arrow buttons, the row numbers and
// the statistic names) and the number-item columns beside it, all scrolled to the same first
// value. The arrows page, step while held (left button, one row per 0.3 s) or accelerate (middle
// button); the keys page, step and jump to the ends; a store into the measurement memory brings
// the newest value into view. The user chooses the statistics in a dialog, drags the number of
// rows, and saves or prints the table as text in columns, with commas or with tabs.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "results/numeric/result_stats.h"
#include "views/std_vw.h"

class BorderLayer;
class ChooseDialog;
class Fixture2;
class NumVw;
class StatsVwCfg;
class StringLayer;
class Timer;

class StatsVw : public StdVw {
  TS_OBJECT(StatsVw)
 public:
  static constexpr float kStepSeconds = 0.3f;
  StatsVw() = default;
  explicit StatsVw(rt::ArchiveInit a) : StdVw(a) {}

  // Nil, after the error box, when the configuration has no columns.
  static StatsVw* createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView);
  StatsVwCfg* statsConfig() const;

  int32_t minIndex() const { return 1; }
  int32_t maxIndex() const;
  // The statistic whose row position it is, or null when no selected statistic has that row.
  statDescr* statDescrAt(int32_t row) const;

  // ---- scrolling
  StatsVw* pageUp() { return page(-1); }
  StatsVw* pageDn() { return page(1); }
  StatsVw* arrowKeyUp() { return arrowKey(-1); }
  StatsVw* arrowKeyDn() { return arrowKey(1); }
  StatsVw* pageEnd();
  StatsVw* pageHome();
  StatsVw* autoScroll();
  StatsVw* updateNumbers();

  // ---- layout and the user's choices
  StatsVw* formatLayers();
  StatsVw* formatLabelLayer();
  StatsVw* chooseStats();
  StatsVw* chooseStatsDone();
  StatsVw* chooseStatsCancel();
  // The statistics whose names are in the list become the statistic rows, in table order.
  StatsVw* chooseStatsNamed(const std::vector<std::string>& names);
  Layer* sizeFromUser() override;
  // The rows for a dragged height of the row area: the nearest whole number of rows.
  StatsVw* rowsFromHeight(int32_t height);

  // ---- text
  int32_t anyDataToPrint() const { return maxIndex() > 0 ? 1 : 0; }
  // Nil when written, else a message text the caller frees.
  rt::CharString* printToFileFormat(FILE* file, int32_t format);
  rt::CharString* printToFile(FILE* file, int32_t format, int32_t first, int32_t last, int32_t isPrinter,
                              int32_t header);
  rt::CharString* printDataToWithHeaderUseDialog(rt::CharString* path, int32_t header, int32_t dialog);
  rt::Object* defaultPrintPanel();
  // The table's text: the lines of the file, each ending in a newline.
  std::string tableText(int32_t format, int32_t first, int32_t last, bool header);

  // ---- parts, for the menus and tests
  BorderLayer* labelColumn() const { return labelColumn_; }
  const std::vector<StringLayer*>& rowLabels() const { return rowLabels_; }
  const std::vector<StringLayer*>& statLabels() const { return statLabels_; }
  const std::vector<NumVw*>& columns() const { return columns_; }
  Fixture2* upButton() const { return upButton_; }
  Fixture2* downButton() const { return downButton_; }
  ChooseDialog* statChooser() const { return statChooser_; }
  int32_t firstShown() const { return firstShown_; }
  int32_t rowsShown() const { return rowsShown_; }
  int32_t statCount() const { return statCount_; }
  int32_t resultCount() const { return resultCount_; }
  const int8_t* statRows() const { return statRows_; }

  Menu1* defaultMenu() override;
  const char* defaultWindowTypeSTR() override { return "Result Window"; }
  int32_t canResize() override { return 0; }
  Layer* defaultPrintBox() override { return printGadget(); }
  int middleButtonDown() override;
  int keyboardEvent() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  StdVw* close() override;
  StdVw* deleteWindow() override;
  void terminate() override;

 private:
  StatsVw* page(int direction);
  StatsVw* arrowKey(int direction);
  // One row up or down, clamped to the values; the row labels follow.
  bool stepRow(int direction);
  // Sends the first row to every column and takes back what the first one accepted.
  StatsVw* scrollColumns();
  StatsVw* endScroll();
  StatsVw* relabel();
  // The columns hear of their configurations' changes, and so does the window.
  void followColumns(bool on);
  rt::Object* processCell() const;
  StringLayer* labelLayer(const std::string& text);

  BorderLayer* labelColumn_ = nullptr;
  std::vector<StringLayer*> rowLabels_, statLabels_;
  Fixture2* upButton_ = nullptr;
  Fixture2* downButton_ = nullptr;
  std::vector<NumVw*> columns_;
  int32_t rowsShown_ = 0;
  int32_t statCount_ = 0;
  int32_t resultCount_ = 0;
  int32_t firstShown_ = 0;
  Timer* repeatTimer_ = nullptr;
  ChooseDialog* statChooser_ = nullptr;
  // A process statistics window also follows the application's process cell.
  bool followsProcess_ = false;
  int8_t statRows_[kStatCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
