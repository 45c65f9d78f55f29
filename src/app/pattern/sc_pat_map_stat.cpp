/*
 * Holds one status letter per grid position in localMap_ and draws, saves, loads and lists those
 * letters. makeMap sizes the matrix and copyMap fills it from the pattern's digits; after that
 * setGridPtStatus changes single cells and loadMapFrom the whole grid. Cells are read through
 * getMapValAt and set through setLocalMapValAtTo, and both tolerate points outside the grid. A
 * click goes another way: gotoPosition turns it into a grid point and hands it to the client's
 * hooks. Methods that return a CharString give null for success and a message otherwise.
 */
#include "app/pattern/sc_pat_map_stat.h"

#include "app/app_features.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/motion/pattern_map_file.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/controls/coop_layer.h"
#include "toolkit/display/cursor.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(SCPMSPrintPanel, StdPrintPanel, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS());
TS_CLASS(SCPatMapStat, SCPatMap, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("gotoPosition", gotoPosition), TS_OP("saveMapTo:", saveMapTo), TS_OP("loadMapFrom:", loadMapFrom),
         TS_OP("printDataToPrinter", printDataToPrinter));

namespace {

int32_t stat_color_index(SolidColor* c) { return c ? c->colorIndex() : 0; }

}  // namespace

SCPatMapStat* SCPatMapStat::forPattern(ScPatternDesc* pattern) {
  auto* w = static_cast<SCPatMapStat*>(DispObject::create(staticClass()));
  w->setPattern(pattern);
  return w;
}

SCPatMapStat* SCPatMapStat::initialize() {
  SCPatMap::initialize();
  assignSTR(defaultTitleSTR());
  mapLayer()->controlSelector(rt::sel<"gotoPosition">);
  mapLayer()->controlSelector2(rt::Sel());
  rowLabelLayer()->controlSelector(rt::Sel());
  colLabelLayer()->controlSelector(rt::Sel());
  setSaveLoadOK(0);
  return this;
}

void SCPatMapStat::makeMap() {
  // The matrix has to be sized before copyMap, whose writes are dropped for cells that do not
  // exist. A negative count is raised to 0, since as a size_t it would ask for an enormous string.
  localMap_.assign(size_t(std::max(rows_, 0)), std::string(size_t(std::max(cols_, 0)), ' '));
  copyMap();
}

SCPatMapStat* SCPatMapStat::copyMap() {
  for (int32_t r = 0; r < rows_; ++r)
    for (int32_t c = 0; c < cols_; ++c) {
      const uint32_t pt = sc_grid_pt(uint32_t(c), uint32_t(r));
      const char v = patternMapValAt(pt);
      // An odd digit gives 'I' and an even one 'X': '1' becomes 'I', '0' and '2' become 'X'. A
      // character that is no digit gives a blank.
      setLocalMapValAtTo(pt, v < '0' || v > '9' ? ' ' : ((v - '0') & 1) ? 'I' : 'X');
    }
  return this;
}

SCPatMapStat* SCPatMapStat::reset() {
  copyMap();
  writeMap();
  return this;
}

void SCPatMapStat::positionsChanged() {
  SCPatMap::positionsChanged();
  reset();
}

char SCPatMapStat::getMapValAt(uint32_t pt) const {
  if (!holdsPosition(pt)) return ' ';
  const uint32_t c = sc_grid_col(pt), r = sc_grid_row(pt);
  return r < localMap_.size() && c < localMap_[r].size() ? localMap_[r][c] : ' ';
}

SCPatMapStat* SCPatMapStat::setLocalMapValAtTo(uint32_t pt, char c) {
  if (!holdsPosition(pt)) return this;
  const uint32_t col = sc_grid_col(pt), r = sc_grid_row(pt);
  if (r < localMap_.size() && col < localMap_[r].size()) localMap_[r][col] = c;
  return this;
}

// The letters 'I', 'X' and 'P' are tested before outOfLimits, so choosing one of them as the
// out-of-limits character keeps its usual colour. A blank ends at black without a log line; an
// unknown letter ends there with one.
int32_t SCPatMapStat::colorIndexForPatPosCharacter(char c) const {
  if (c == 'I') return stat_color_index(stdWhite);
  if (c == 'X') return stat_color_index(stdBlue);
  if (c == 'P') return stat_color_index(stdGreen);
  if (c == 'F' || c == outOfLimits) return stat_color_index(stdRed);
  if (c == '?') return stat_color_index(stdYellow);
  if (c == '#') return stat_color_index(stdGreen);
  if (c == 'A') return stat_color_index(stdYellow);
  if (c != ' ') tb_printf("In %s |%s| aChar has unexpected value %d\n", "SCPatMapStat", "colorIndexForPatPosCharacter:", c);
  return stat_color_index(stdBlack);
}

void SCPatMapStat::writeMapValAtPoint(char val, PT at) {
  if (val == ' ' || !val) return;
  mapLayer()->textWriteLengthAtFontForegroundBackgroundRuleClipBy(&val, 1, at, cellFont(), colorIndexForPatPosCharacter(val),
                                                                  stat_color_index(stdBlack), mapLayer()->rule(), mapLayer()->clipList());
}

bool SCPatMapStat::shown(uint32_t pt) const {
  const int32_t c = int32_t(sc_grid_col(pt)), r = int32_t(sc_grid_row(pt));
  const int loc = patType_ == SC_PAT_RECT ? originLoc_ : 0;
  // For origin corners 2 and 3 the column offset runs the other way: with maxColOffset_ 10 and
  // colOffset_ 3, loc 2 starts at column 10 - 3 = 7, loc 0 at column 3. A grid that fits the shown
  // size starts at 0.
  const int32_t c0 = cols_ <= kShownCols ? 0 : loc == 2 || loc == 3 ? maxColOffset_ - colOffset_ : colOffset_;
  const int32_t r0 = rows_ <= kShownRows ? 0 : loc == 1 || loc == 3 ? maxRowOffset_ - rowOffset_ : rowOffset_;
  return c >= c0 && c < c0 + kShownCols && r >= r0 && r < r0 + kShownRows;
}

SCPatMapStat* SCPatMapStat::setGridPtStatus(uint32_t pt, char c) {
  // Recorded even while the window is hidden: opened after a run, it shows what the run did.
  setLocalMapValAtTo(pt, c);
  if (!visible() || !shown(pt)) return this;
  const PT p = gridPtToPixel(pt);
  // Half the character size is taken off to centre the letter on the point: (100, 50) with an 8 by
  // 14 character becomes (96, 43). The letter is read back from the map, so what is drawn is what
  // was stored.
  writeMapValAtPoint(getMapValAt(pt), pt_make(int16_t(pt_x(p) - charWidth_ / 2), int16_t(pt_y(p) - fontHeight_ / 2)));
  return this;
}

SCPatMapStat* SCPatMapStat::gotoPosition() {
  if (!isOkToChange()) return this;
  const PT p = gp_currentEvent.position;
  if (!mapLayer()->containsPt(p)) return this;
  const uint32_t pt = pixelToGridPt(mapLayer()->asRelative(p));
  // Blank cells hold no position and are passed over, as is every click while no gotoGridPt hook
  // is set. An unset checkStages hook, by contrast, counts as consent.
  if (pt == kNoGridPt || patternMapValAt(pt) == ' ' || !gotoGridPt) return this;
  // The stage is checked before the pattern is asked anything: a stage that cannot move would
  // otherwise cost an interrupted run its continuation for nothing.
  std::string why = checkStages ? checkStages() : std::string();
  if (why.empty()) {
    Cursor::push(Cursor::waitCursor());
    why = gotoGridPt(pt);
    Cursor::pop();
    // What the user typed or clicked while the stage moved is not for the window it now shows.
    EventQ::flush();
  }
  if (!why.empty()) Dialog::confirmErrorSTR(Dialog::staticClass(), why.c_str());
  return this;
}

rt::CharString* SCPatMapStat::saveMapTo(const char* path) {
  std::string cells;
  bool blank = false;
  for (int32_t r = 0; r < rows_; ++r)
    for (int32_t c = 0; c < cols_; ++c) {
      const char v = getMapValAt(sc_grid_pt(uint32_t(c), uint32_t(r)));
      blank = blank || v == ' ';
      cells += blank ? ' ' : v;
    }
  // A customer's limits file names its own class letters: with it loaded they are kept as they
  // are; otherwise a letter no run sets is written as a failed position.
  const int e = sc_write_status_map_file(path ? path : "", cols_, rows_, cells.c_str(), customerLimitsLoaded == 0);
  if (e) return rt::make<rt::CharString>(::messageText(errorNumToMessage(e)));
  // Reached only after a successful write, so a failed save does not change the window's file
  // name.
  setFileNameFromPath(path);
  return nullptr;
}

rt::CharString* SCPatMapStat::loadMapFrom(const char* path) {
  int32_t cols = cols_, rows = rows_;
  std::string cells, msg;
  const int e = sc_read_status_map_file(path ? path : "", &cols, &rows, &cells, &msg);
  if (e) return rt::make<rt::CharString>(msg.empty() ? ::messageText(errorNumToMessage(e)) : msg.c_str());
  // The size is compared before a cell is stored, so a file of other dimensions leaves the
  // statuses as they were.
  if (cols != cols_ || rows != rows_) {
    char text[256];
    std::snprintf(text, sizeof text,
                  " Mismatched pattern status matrix dimensions. \n Expected %d columns and %d rows. \n File contains "
                  "%d columns and %d rows. ",
                  int(cols_), int(rows_), int(cols), int(rows));
    return rt::make<rt::CharString>(text);
  }
  // cells is one string, row after row: with 5 columns, row 2, column 3 is at 2 * 5 + 3 = 13.
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c)
      setLocalMapValAtTo(sc_grid_pt(uint32_t(c), uint32_t(r)), cells[size_t(r) * size_t(cols) + size_t(c)]);
  writeAll();
  setFileNameFromPath(path);
  return nullptr;
}

void SCPatMapStat::dataToFile(FILE* f) const {
  std::fprintf(f, "   ");
  for (int32_t c = 1; c <= cols_; ++c) std::fprintf(f, "%-3d", int(c));
  std::fprintf(f, "\n");
  for (int32_t r = 0; r < rows_; ++r) {
    // The row label takes two digits and a space, three characters like each column, so the
    // statuses stand under their column numbers.
    std::fprintf(f, "%2d ", int(r + 1));
    for (int32_t c = 0; c < cols_; ++c) std::fprintf(f, "%-3c", getMapValAt(sc_grid_pt(uint32_t(c), uint32_t(r))));
    std::fprintf(f, "\n");
  }
  std::fprintf(f, "\n");
  std::fflush(f);
}

rt::CharString* SCPatMapStat::printDataToWithHeaderUseDialog(rt::CharString* path, int32_t, int32_t dialog) {
  PrintTarget target;
  if (rt::CharString* why = print_target_open(path, &target)) return why;
  dataToFile(target.file);
  // Closing comes before sending, so that the printer gets the complete text. A target that is not
  // temporary is the file the caller named, and the work ends there.
  if (rt::CharString* why = print_target_close(&target)) return why;
  if (!target.temporary) return nullptr;
  const int32_t err = print_target_send(&target, dialog);
  return err ? rt::make<rt::CharString>(::messageText(errorNumToMessage(err))) : nullptr;
}

SCPatMapStat* SCPatMapStat::printDataToPrinter() {
  // The message belongs to this caller, which frees it after showing it.
  if (rt::CharString* why = printDataToWithHeaderUseDialog(nullptr, 1, 0)) {
    Dialog::confirmErrorSTR(Dialog::staticClass(), why->str());
    why->free();
  }
  return this;
}

PrintPanel* SCPatMapStat::defaultPrintPanel() { return PrintPanel::create(SCPMSPrintPanel::staticClass()); }
