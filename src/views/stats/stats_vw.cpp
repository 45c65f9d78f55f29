/*
 * Lays out a window of number columns side by side, beside one label column that holds two arrow
 * buttons, the row labels and the names of the chosen statistics. The layout and scrolling methods
 * share firstShown_, rowsShown_ and statRows_: the layout is built from the last two, while
 * scrolling changes firstShown_, passes it to the columns and then rewrites the labels. Notices
 * from the columns' configurations and from the process cell come back through updateBecause, so
 * followColumns must be switched off while the columns can still be reached. Logging and printing
 * take the same path, through printToFile and tableText.
 */
#include "views/stats/stats_vw.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/hooks.h"
#include "core/key_codes.h"
#include "model/startup/error_text.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/error_hook.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/controls/fixture.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/choose_dialog.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/display/cursor.h"
#include "toolkit/echoes/constrained_echo_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/events/timer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/border_layer.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/resources/bit_map.h"
#include "views/number/num_vw.h"
#include "views/number/num_vw_cfg.h"
#include "views/stats/stats_vw_cfg.h"

// Buttons, menu entries and the chooser below are given selectors, not function pointers, so the
// strings here and in those calls have to agree.
TS_CLASS(StatsVw, StdVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("minIndex", minIndex),
         TS_OP("maxIndex", maxIndex), TS_OP("pageUp", pageUp), TS_OP("pageDn", pageDn),
         TS_OP("arrowKeyUp", arrowKeyUp), TS_OP("arrowKeyDn", arrowKeyDn), TS_OP("pageEnd", pageEnd),
         TS_OP("pageHome", pageHome), TS_OP("autoScroll", autoScroll), TS_OP("updateNumbers", updateNumbers),
         TS_OP("formatLayers", formatLayers), TS_OP("formatLabelLayer", formatLabelLayer),
         TS_OP("chooseStats", chooseStats), TS_OP("chooseStatsDone", chooseStatsDone),
         TS_OP("chooseStatsCancel", chooseStatsCancel), TS_OP("anyDataToPrint", anyDataToPrint),
         TS_OP("printDataTo:withHeader:useDialog:", printDataToWithHeaderUseDialog),
         TS_OP("defaultPrintPanel", defaultPrintPanel), TS_OP("defaultWindowTypeSTR", defaultWindowTypeSTR),
         TS_OP("canResize", canResize), TS_OP("sizeFromUser", sizeFromUser));

namespace {

// The two arrows, 16 x 16 at 8 bits: a hollow triangle outlined in palette indices 13 and 15 on
// a field of 14, made once and shared by every statistics window.
BitMap* g_arrows[2] = {};

BitMap* arrow_image(bool up) {
  uint8_t rows[16 * 16];
  std::fill(rows, rows + sizeof rows, uint8_t(14));
  // The apex at row 3, the base at row 12; the left edge light (13), the right edge and the
  // base dark (15).
  for (int r = 0; r < 10; ++r) {
    // The down arrow is the same figure turned over: its apex is at row 12 and its base at row 3.
    const int y = up ? 3 + r : 12 - r;
    // Spreads 7 columns over 10 rows: half runs 0, 0, 1, 2, 3, 3, 4, 5, 6, 7, so the edges go from
    // columns 7 and 8 at the apex to 0 and 15 at the base.
    const int half = (r * 7) / 9;
    rows[y * 16 + 7 - half] = 13;
    rows[y * 16 + 8 + half] = 15;
  }
  const int base = up ? 12 : 3;
  // Columns 0 and 15 are left out because the two edges have already drawn the corners in their
  // own colours.
  for (int x = 1; x <= 14; ++x) rows[base * 16 + x] = 15;
  return BitMap::withImage(pt_make(16, 16), rows, 8);
}

Fixture2* arrow_button(StatsVw* owner, rt::Sel action, BitMap* img) {
  Fixture2* b = Fixture2::create(Fixture2::staticClass());
  b->client(owner)->action(action);
  b->bitMap(img);
  b->borderWidth(0);
  return b;
}

// Indexed by statistic, 0 to kStatCount - 1, the same index that statRows_ uses.
const statDescr* stat_table() { return static_cast<const statDescr*>(NumDC::masterStatDescrs()); }

// Text of blanks alone gives an empty string; that case is answered first because there is then no
// first character to cut from.
std::string trimmed(const std::string& s) {
  const char* blanks = " \t\n";
  const size_t a = s.find_first_not_of(blanks);
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

// Text already as wide as the column is kept whole, so a long number pushes its line out of
// alignment rather than losing digits.
std::string padded(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// The printing methods answer such a message on failure and nil on success.
rt::CharString* message(const char* text) { return rt::make<rt::CharString>(text); }


}  // namespace

// ---- creation

StatsVw* StatsVw::createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView) {
  if (!config || !config->frontConfigs() || config->frontConfigs()->size() == 0) {
    Dialog::confirmErrorSTR(Dialog::staticClass(), " There are no results to show in a Stats Window. ");
    return nullptr;
  }
  // A class that is not a kind of StatsVw is replaced, since the cast on the next line relies on
  // it.
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<StatsVw*>(StdVw::createViewOf(cls, config, masterView));
  v->repeatTimer_ = Timer::create(Timer::staticClass());
  v->labelColumn_ = rt::make<BorderLayer>();
  if (!g_arrows[0]) {
    g_arrows[0] = arrow_image(true);
    g_arrows[1] = arrow_image(false);
  }
  v->upButton_ = arrow_button(v, rt::sel<"pageUp">, g_arrows[0]);
  v->downButton_ = arrow_button(v, rt::sel<"pageDn">, g_arrows[1]);
  v->upButton_->attachTo(v->labelColumn_);
  v->downButton_->attachTo(v->labelColumn_);
  StatsVwCfg* sc = v->statsConfig();
  v->firstShown_ = 0;
  v->rowsShown_ = sc ? sc->nResultsShown() : 5;
  if (sc) sc->getStatSelections(v->statRows_);
  // Each entry of statRows_ is the row on which that statistic stands, or -1 when it is not
  // chosen: entries -1, 0, 1, -1 count as 2.
  v->statCount_ = int32_t(std::count_if(v->statRows_, v->statRows_ + kStatCount, [](int8_t r) { return r >= 0; }));

  // The columns in reading order: top to bottom, then left to right.
  std::vector<Config*> fronts;
  for (uint32_t i = 0; i < config->frontConfigs()->size(); ++i)
    if (auto* f = config->frontConfigs()->at(int(i)); f && f->isKindOf(Config::staticClass()))
      fronts.push_back(static_cast<Config*>(f));
  // The sort is stable, so columns that compare equal keep the order they have in the
  // configuration.
  std::stable_sort(fronts.begin(), fronts.end(), [](Config* a, Config* b) { return a->originCompare(b) < 0; });
  for (Config* f : fronts) {
    const rt::Class* vc = f->viewClass();
    // Front configurations whose view is not a kind of NumVw get no column here.
    if (!vc || !vc->isSubclassOf(NumVw::staticClass())) continue;
    rt::Object* made = vc->perform(rt::sel<"createViewOf:masterView:">, f, masterView).obj();
    if (!made || !made->isKindOf(NumVw::staticClass())) continue;
    auto* column = static_cast<NumVw*>(made);
    column->setStatSelections(v->statRows_);
    v->columns_.push_back(column);
  }
  v->resultCount_ = v->columns_.empty() ? 0 : v->columns_.front()->nResults();
  v->labelColumn_->borderWidth(2);
  v->labelColumn_->looks3D(0);
  if (stdBlack) v->labelColumn_->insideColor(stdBlack);
  v->labelColumn_->attachTo(v->applicationLayer());
  for (NumVw* c : v->columns_) {
    c->borderWidth(2);
    c->attachTo(v->applicationLayer());
  }
  v->formatLayers();
  // Has to be settled before followColumns, which reads it to decide whether the process cell is
  // followed too.
  v->followsProcess_ = v->client() && v->client()->isKindOf(ProcStatsDC::staticClass());
  v->followColumns(true);
  return v;
}

// Nil when the window has no configuration or one of another kind; callers test for it and fall
// back to defaults or do nothing.
StatsVwCfg* StatsVw::statsConfig() const {
  StdVwCfg* c = config();
  return c && c->isKindOf(StatsVwCfg::staticClass()) ? static_cast<StatsVwCfg*>(c) : nullptr;
}

// A count rather than the last index: with 12 results in use it answers 12, and the last result is
// at 11. The first column speaks for all of them.
int32_t StatsVw::maxIndex() const {
  if (columns_.empty()) return 0;
  NumVwCfg* c = columns_.front()->numConfig();
  return c ? c->nResultsInUse() : 0;
}

// Reads statRows_ backwards, from a row to the statistic on it: with entries -1, 0, 1 row 1 gives
// the third statistic.
statDescr* StatsVw::statDescrAt(int32_t row) const {
  if (row >= 0)
    for (int i = 0; i < kStatCount; ++i)
      if (statRows_[i] == row) return const_cast<statDescr*>(&stat_table()[i]);
  // Only rows of chosen statistics are asked for: another row is a fault of the caller.
  rt::report(const_cast<StatsVw*>(this), "Bad index");
  return nullptr;
}

// Looked up afresh at each call through the master configuration's client; any missing link gives
// nil, which callers must expect.
rt::Object* StatsVw::processCell() const {
  Config* master = config() ? config()->masterConfig() : nullptr;
  rt::Object* app = master ? master->client() : nullptr;
  return app && app->respondsTo(rt::sel<"processDC">) ? app->perform(rt::sel<"processDC">).obj() : nullptr;
}


// Both directions walk columns_, so a dependency can only be dropped while its column is still
// listed. Any change to columns_ should therefore come after followColumns(false).
void StatsVw::followColumns(bool on) {
  for (NumVw* c : columns_) {
    Config* cfg = c->numConfig();
    if (!cfg) continue;
    if (on)
      cfg->addDependent(this);
    else
      cfg->removeDependent(this);
  }
  if (!followsProcess_) return;
  if (rt::Object* p = processCell()) {
    if (on)
      p->addDependent(this);
    else
      p->removeDependent(this);
  }
}

// ---- layout

StringLayer* StatsVw::labelLayer(const std::string& text) {
  StringLayer* l = StringLayer::str(StringLayer::staticClass(), text.c_str());
  l->borderWidth(0);
  if (stdBlack) l->insideColor(stdBlack);
  return l;
}

// Places everything from left to right with gaps of 4. With L at 0, a label column 60 wide and
// columns 80 and 90 wide, the columns start at 68 and 152 and the corner lands at x = 246.
StatsVw* StatsVw::formatLayers() {
  Layer* app = applicationLayer();
  if (!app || !labelColumn_) return this;
  const int L = app->left(), T = app->top();
  labelColumn_->outsideOrigin(pt_make(L + 4, T + 4));
  // Comes before x is computed because it sets the label column's width.
  formatLabelLayer();
  int x = L + labelColumn_->outsideWidth() + 8;
  for (NumVw* c : columns_) {
    c->outsideOrigin(pt_make(x, T + 4));
    x += c->outsideWidth() + 4;
  }
  const int h = columns_.empty() ? labelColumn_->outsideHeight() : columns_.back()->outsideHeight();
  corner(pt_make(x, T + h + 8));
  return this;
}

StatsVw* StatsVw::formatLabelLayer() {
  const int h = columns_.empty() ? 0 : columns_.front()->layerHeight();
  while (int32_t(rowLabels_.size()) < rowsShown_) {
    const int32_t i = int32_t(rowLabels_.size());
    StringLayer* l = labelLayer("      ");
    StatsVwCfg* sc = statsConfig();
    // New labels are numbered from result 0, not from firstShown_. That holds because both places
    // that set rowsShown_, creation and rowsFromHeight, also set firstShown_ to 0.
    l->assignSTR(sc ? sc->numLabelAt(i).c_str() : "");
    if (SolidColor* color = sc ? sc->numColorAt(i) : nullptr) l->color(color);
    l->attachTo(labelColumn_);
    rowLabels_.push_back(l);
  }
  // The lower bound of 0 matters: compared with a negative rowsShown_ the loop would go on to take
  // a label from an empty list.
  while (int32_t(rowLabels_.size()) > std::max(rowsShown_, 0)) {
    StringLayer* l = rowLabels_.back();
    rowLabels_.pop_back();
    l->removeFromBackLayer();
    l->free();
  }
  // The row labels are reused, but the statistics' labels are made anew each time, since the
  // chosen set may differ even when its size does not.
  for (StringLayer* l : statLabels_) {
    l->removeFromBackLayer();
    l->free();
  }
  statLabels_.clear();
  for (int32_t row = 0; row < statCount_; ++row) {
    const statDescr* d = statDescrAt(row);
    StringLayer* l = labelLayer(d ? d->name : "");
    l->attachTo(labelColumn_);
    statLabels_.push_back(l);
  }
  const int A = labelColumn_->left(), F = labelColumn_->top();
  // The arrows are centred in the first two row heights. With h = 20, F = 0 and buttons 16 high,
  // the up arrow is at 2 and the down arrow at 22.
  upButton_->outsideOrigin(pt_make(A, F + h / 2 - upButton_->outsideHeight() / 2));
  downButton_->outsideOrigin(pt_make(A, F + h + h / 2 - downButton_->outsideHeight() / 2));
  int y = F + 2 * h;
  int W = 0;
  // Each group that has labels is preceded by a gap of 5. With h = 20, five rows and two
  // statistics, y goes from 40 to 145 and then to 190, which becomes the label column's height.
  auto place = [&](const std::vector<StringLayer*>& labels) {
    if (labels.empty()) return;
    y += 5;
    for (StringLayer* l : labels) {
      l->outsideOrigin(pt_make(A, y));
      y += h;
      W = l->outsideWidth();
    }
  };
  place(rowLabels_);
  place(statLabels_);
  labelColumn_->extent(pt_make(W, y - F));
  // Centring across has to wait until W is known; the heights given to the buttons above are kept.
  for (Fixture2* b : {upButton_, downButton_})
    b->outsideOrigin(pt_make(A + (W - b->outsideWidth()) / 2, b->outsideTop()));
  return this;
}

StatsVw* StatsVw::relabel() {
  StatsVwCfg* sc = statsConfig();
  if (!sc) return this;
  for (size_t i = 0; i < rowLabels_.size(); ++i) {
    const int32_t index = firstShown_ + int32_t(i);
    rowLabels_[i]->assignSTR(sc->numLabelAt(index).c_str());
    if (SolidColor* color = sc->numColorAt(index)) rowLabels_[i]->color(color);
  }
  return this;
}

// Redraws the row labels only. The columns are left alone, which lets a held button run through
// the labels without redrawing every number.
StatsVw* StatsVw::updateNumbers() {
  relabel();
  for (StringLayer* l : rowLabels_)
    if (l->visible()) l->display();
  return this;
}

// ---- scrolling

StatsVw* StatsVw::scrollColumns() {
  for (NumVw* c : columns_) {
    c->firstResultShown(firstShown_);
    if (c->visible()) c->display();
  }
  // The first column's answer is taken back, so that the labels agree with it should it have
  // settled on another row. Labels must therefore be updated after this call, not before.
  if (!columns_.empty()) firstShown_ = columns_.front()->firstResultShown();
  return this;
}

StatsVw* StatsVw::endScroll() {
  scrollColumns();
  updateNumbers();
  EventQ::flush();
  return this;
}

// Moves by one row and answers false when already at the end. The last result may stand on the top
// row: with 10 results firstShown_ stops at 9. The inner max keeps the upper bound from falling
// below 0 when there are no results, since clamp needs ordered bounds.
bool StatsVw::stepRow(int direction) {
  const int32_t next = std::clamp(firstShown_ + direction, 0, std::max(resultCount_ - 1, 0));
  if (next == firstShown_) return false;
  firstShown_ = next;
  updateNumbers();
  return true;
}

// The button held decides the movement: left steps row by row, middle steps faster and faster, and
// the right button or none moves a whole page. A right button held down overrules the other two.
StatsVw* StatsVw::page(int direction) {
  if (resultCount_ <= 1) return this;
  const gpEvent* e = eventq_current();
  if (!e->right_down && e->left_down) {
    // One row a step while the button is held; the columns follow at the release.
    do {
      repeatTimer_->start();
      stepRow(direction);
      repeatTimer_->waitUntil(kStepSeconds);
      // Read only when something waits, so the steps go on while the button is held still; reading
      // is also what lets the loop see the release.
      if (EventQ::eventReady()) EventQ::readEvent();
    } while (eventq_current()->left_down);
  } else if (!e->right_down && e->middle_down) {
    // Steps of 1, then the integer part of e^k after the k-th step that moved: 2, 7, 20, 54, ...
    int32_t step = 1, k = 0;
    do {
      repeatTimer_->start();
      // From row 0 of 100 results the middle button shows rows 1, 3, 10, 30, 84 and then 99, where
      // the end stops it. Once stopped, k no longer grows.
      int32_t next = firstShown_ + direction * step;
      if (direction < 0 && next < 0) next = 0;
      if (direction > 0 && next >= resultCount_) next = resultCount_ - 1;
      if (next != firstShown_) {
        firstShown_ = next;
        updateNumbers();
        ++k;
        // The cap acts from k = 21, where e^k is about 1.3e9. It keeps the conversion to int32_t
        // within range.
        step = int32_t(std::min(std::exp(double(k)), 1e9));
      }
      repeatTimer_->waitUntil(kStepSeconds);
      if (EventQ::eventReady()) EventQ::readEvent();
    } while (eventq_current()->middle_down);
  } else if (direction < 0) {
    firstShown_ = firstShown_ < rowsShown_ ? 0 : firstShown_ - rowsShown_;
  } else {
    // With 12 results and 5 rows shown, paging down goes 0, 5, 10 and then 11, the last result on
    // the top row. Paging up from there goes 6, 1, 0.
    firstShown_ = firstShown_ + rowsShown_ < resultCount_ ? firstShown_ + rowsShown_ : resultCount_ - 1;
  }
  return endScroll();
}

// Unlike a held button, an arrow key moves the columns at every step. Each waiting repeat of the
// same key gives one more step, and any other event ends the loop.
StatsVw* StatsVw::arrowKey(int direction) {
  if (resultCount_ <= 1) return this;
  const int32_t key = direction < 0 ? kKeyUp : kKeyDown;
  for (;;) {
    stepRow(direction);
    scrollColumns();
    updateNumbers();
    // The key's repeats and its release are waiting by now; nothing waiting ends the steps
    // rather than blocking on input that may never come (a script's key has no release).
    if (!EventQ::eventReady()) break;
    EventQ::readEvent();
    const gpEvent* e = eventq_current();
    if (e->type != kEvKeyboard || e->key_code != key) break;
  }
  return this;
}

StatsVw* StatsVw::pageHome() {
  if (resultCount_ <= 1) return this;
  firstShown_ = 0;
  return endScroll();
}

// Fills the window with the last results: 12 in use and 5 rows shown give 7, so rows 7 to 11
// appear. When all of them fit, the position is left as it is.
StatsVw* StatsVw::pageEnd() {
  const int32_t m = maxIndex();
  if (rowsShown_ >= m) return this;
  firstShown_ = m - rowsShown_;
  return endScroll();
}

// Brings the newest result into view but leaves the position alone if it is already there. With 5
// rows from 0 and last = 7, first becomes 3. When results were removed, first = 9 with last = 6
// falls back to 6, and with none left to 0.
StatsVw* StatsVw::autoScroll() {
  if (columns_.empty()) return this;
  NumVwCfg* c = columns_.front()->numConfig();
  const int32_t last = (c ? c->nResultsInUse() : 0) - 1;
  int32_t first;
  if (firstShown_ + rowsShown_ - 1 < last)
    first = last - rowsShown_ + 1;
  else if (last < 0)
    first = 0;
  else
    first = std::min(last, firstShown_);
  if (first == firstShown_) return this;
  firstShown_ = first;
  scrollColumns();
  return updateNumbers();
}

// ---- the statistics

StatsVw* StatsVw::chooseStats() {
  // One chooser at a time; Done and Cancel set statChooser_ back to nil.
  if (statChooser_) return this;
  rt::OrdCltn* names = rt::make<rt::OrdCltn>();
  for (int i = 0; i < kStatCount; ++i) names->add(rt::make<rt::CharString>(stat_table()[i].name));
  ChooseDialog* d = ChooseDialog::rowsColsChoiceLen(nullptr, 4, 3, NumDC::statLabelStrLen() + 4);
  d->titleSTR("Select Statistics");
  d->client(this);
  d->chooseOne(0);
  d->addNoButton();
  d->yesSTR("Done");
  d->noSTR("Cancel");
  d->yesSelector(rt::sel<"chooseStatsDone">);
  d->noSelector(rt::sel<"chooseStatsCancel">);
  d->simple(1);
  d->theItems(names);
  names->freeContents();
  names->free();
  if (statCount_ > 0 && d->theChooser()) {
    std::vector<int32_t> chosen;
    // The items were added in table order, so a statistic's index is also its item's index in the
    // chooser.
    for (int i = 0; i < kStatCount; ++i)
      if (statRows_[i] >= 0) chosen.push_back(i);
    d->theChooser()->itemsSelectedSet(chosen);
  }
  d->mustDo(1);
  d->format();
  d->outsideCenter(outsideCenter());
  d->show();
  statChooser_ = d;
  return this;
}

StatsVw* StatsVw::chooseStatsDone() {
  std::vector<std::string> names;
  if (statChooser_) {
    rt::Object* chosen = statChooser_->itemsSelected();
    if (chosen && chosen->isKindOf(rt::OrdCltn::staticClass())) {
      auto* list = static_cast<rt::OrdCltn*>(chosen);
      for (uint32_t i = 0; i < list->size(); ++i)
        if (rt::Object* o = list->at(int(i)); o && o->isKindOf(rt::CharString::staticClass()))
          names.push_back(static_cast<rt::CharString*>(o)->str());
      // The answered list is released here, contents included, which is why the names were copied
      // into strings first.
      list->freeContents();
      list->free();
    }
    statChooser_->deleteLayer();
    statChooser_ = nullptr;
  }
  return chooseStatsNamed(names);
}

// Rows are given in table order, whatever the order of the names: choosing the fourth and the
// second statistic puts the second on row 0 and the fourth on row 1. Names not in the table are
// ignored, and an empty list removes all statistics.
StatsVw* StatsVw::chooseStatsNamed(const std::vector<std::string>& names) {
  int8_t rows[kStatCount];
  int8_t next = 0;
  for (int i = 0; i < kStatCount; ++i)
    rows[i] = std::find(names.begin(), names.end(), stat_table()[i].name) != names.end() ? next++ : int8_t(-1);
  statCount_ = next;
  // An unchanged choice ends here, without erasing and redrawing the window.
  if (std::equal(rows, rows + kStatCount, statRows_)) return this;
  std::copy(rows, rows + kStatCount, statRows_);
  const bool shown = visible();
  if (shown) erase();
  if (StatsVwCfg* sc = statsConfig()) sc->setStatSelections(statRows_);
  // The columns take the selection before the layout, which reads their outside sizes and builds
  // the label names from statRows_.
  for (NumVw* c : columns_) c->setStatSelections(statRows_);
  formatLayers();
  if (shown) show();
  return this;
}

StatsVw* StatsVw::chooseStatsCancel() {
  if (statChooser_) statChooser_->deleteLayer();
  statChooser_ = nullptr;
  return this;
}

// ---- sizing

Layer* StatsVw::sizeFromUser() {
  if (columns_.empty()) return this;
  const int h = columns_.front()->layerHeight();
  // The box offered to the user covers the result rows alone: it starts below the two heading rows
  // and ends above the statistics.
  const PT a = pt_make(columns_.front()->outsideLeft(), columns_.front()->outsideTop() + 2 * h);
  NumVw* last = columns_.back();
  const PT b = pt_make(last->outsideLeft() + last->outsideWidth() - 1,
                       last->outsideTop() + last->outsideHeight() - 1 - h * statCount_);
  EchoBox2* box = defaultEchoBox();
  if (!box) return this;
  box->originCorner(a, b);
  box->sizeFromUser();
  const int32_t height = box->height();
  box->free();
  return rowsFromHeight(height);
}

// Rounds the height to the nearest whole row: with h = 20, a height of 89 gives 4 rows and 90
// gives 5. Always returns to the first result.
StatsVw* StatsVw::rowsFromHeight(int32_t height) {
  const int h = columns_.empty() ? 0 : columns_.front()->layerHeight();
  if (h <= 0) return this;
  const bool shown = visible();
  if (shown) erase();
  BusyCursor busy;
  // The field holds a signed byte: more rows than it can keep are not offered.
  rowsShown_ = std::clamp((std::max(height, 0) + h / 2) / h, 0, 127);
  firstShown_ = 0;
  // The columns' configurations are not followed while they are changed, so that this window does
  // not answer notices of its own changes halfway through.
  followColumns(false);
  for (NumVw* c : columns_)
    if (NumVwCfg* cfg = c->numConfig()) cfg->nResultsShown(rowsShown_);
  followColumns(true);
  formatLayers();
  if (StatsVwCfg* sc = statsConfig()) sc->nResultsShown(rowsShown_);
  updateNumbers();
  if (shown) show();
  return this;
}

// ---- events and notices

Menu1* StatsVw::defaultMenu() {
  Menu1* root = menuEntry(defaultWindowTypeSTR(), rt::sel<"menuSelection:">, this);
  root->append(menuEntry("Statistics", rt::sel<"chooseStats">, this));
  Menu1* control = menuEntry("Window Control", rt::Sel(), this);
  root->append(withChildren(control, windowControlMenuCltn()));
  return root;
}

// Drags the window only when it is unlocked and the press falls on its visible title; the event
// counts as handled in either case.
int StatsVw::middleButtonDown() {
  if (!isLocked() && titleLayer() && titleLayer()->visible() &&
      titleLayer()->outsideContainsPt(eventq_current()->position)) {
    moveToFront();
    moveFromUser();
  }
  return 1;
}

int StatsVw::keyboardEvent() {
  const int32_t key = eventq_current()->key_code;
  switch (key) {
    case kKeyPageUp:
    case kKeyPageDown: {
      // The keys page as the right button does.
      gp_currentEvent.right_down = 1;
      key == kKeyPageUp ? pageUp() : pageDn();
      gp_currentEvent.right_down = 0;
      return 1;
    }
    case kKeyEnd: pageEnd(); return 1;
    case kKeyHome: pageHome(); return 1;
    case kKeyUp: arrowKeyUp(); return 1;
    case kKeyDown: arrowKeyDn(); return 1;
    default: return StdVw::keyboardEvent();
  }
}

void StatsVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // The inherited handling runs for every notice, also for those without a sender.
  StdVw::updateBecause(sender, aspect);
  if (!sender) return;
  const auto is = [aspect](rt::Sel s) { return aspect == s; };
  if (sender->isKindOf(NumVwCfg::staticClass())) {
    auto* cfg = static_cast<NumVwCfg*>(sender);
    for (NumVw* c : columns_)
      if (c->numConfig() == cfg) resultCount_ = c->nResults();
    if (printPanel() && printPanel()->isKindOf(RangePrintPanel::staticClass())) {
      auto* p = static_cast<RangePrintPanel*>(printPanel());
      // Keeps an open print panel's range in step with the results in use, and touches it only
      // when the number has changed.
      if (p->maxIndex() != cfg->nResultsInUse()) p->maxIndex(cfg->nResultsInUse());
    }
    // Either change can alter a column's width, and with it the place of every column to its
    // right, so the whole window is laid out again.
    if (is(rt::sel<"numWidth:">) || is(rt::sel<"labelSTR:">)) {
      const bool shown = visible();
      if (shown) erase();
      formatLayers();
      if (shown) show();
    }
    return;
  }
  // sender is known to be set here, so a missing process cell, which gives nil, can never match.
  if (sender == processCell() &&
      (is(rt::sel<"accumulate">) || is(rt::sel<"restoreLast">) || is(rt::sel<"clearMemory">)))
    autoScroll();
}

StdVw* StatsVw::close() {
  firstShown_ = 0;
  updateNumbers();
  // The columns are set back directly rather than through scrollColumns, which would redraw each
  // one just before the window closes.
  for (NumVw* c : columns_) c->firstResultShown(0);
  return StdVw::close();
}

StdVw* StatsVw::deleteWindow() {
  // Done first, while columns_ still leads to the configurations this window depends on.
  followColumns(false);
  return StdVw::deleteWindow();
}

void StatsVw::terminate() {
  // Freed with the window it stands in, its own layers went first (a parent frees each layer's
  // front layers before the layer): what it held of them is gone, and its release drops the
  // dependencies it had on the columns' configurations.
  if (frontLayerCount() == 0) {
    columns_.clear();
    rowLabels_.clear();
    statLabels_.clear();
    upButton_ = downButton_ = nullptr;
    labelColumn_ = nullptr;
  }
  // When the lists were emptied above, this reaches only the process cell; otherwise it must run
  // before the columns are freed below.
  followColumns(false);
  chooseStatsCancel();
  printPanel(nullptr);
  for (NumVw* c : columns_) {
    c->removeFromBackLayer();
    c->free();
  }
  columns_.clear();
  for (auto* list : {&rowLabels_, &statLabels_}) {
    for (StringLayer* l : *list) {
      l->removeFromBackLayer();
      l->free();
    }
    list->clear();
  }
  for (Fixture2** b : {&upButton_, &downButton_}) {
    if (!*b) continue;
    (*b)->removeFromBackLayer();
    (*b)->free();
    *b = nullptr;
  }
  // Freed after the labels and arrows, which stand in it: a layer takes its front layers with it,
  // and they would then be freed twice.
  if (labelColumn_) {
    labelColumn_->removeFromBackLayer();
    labelColumn_->free();
    labelColumn_ = nullptr;
  }
  if (repeatTimer_) repeatTimer_->free();
  repeatTimer_ = nullptr;
  StdVw::terminate();
}

// ---- text

std::string StatsVw::tableText(int32_t format, int32_t first, int32_t last, bool header) {
  const bool columnsForm = format == 0;
  const char* sep = columnsForm ? " " : format == 1 ? "," : "\t";
  StatsVwCfg* sc = statsConfig();
  size_t labelWidth = 0;
  std::vector<size_t> widths;
  if (columnsForm) {
    labelWidth = sc ? sc->numLabelAt(-1).size() : 4;
    for (StringLayer* l : statLabels_) labelWidth = std::max(labelWidth, std::strlen(l->str()));
    ++labelWidth;
    // Filled only for the aligned form, so the cells below must not read widths[k] in the other
    // two.
    for (NumVw* c : columns_) widths.push_back(size_t(std::max(c->maxColWidth(), 0)));
  }
  auto textCell = [&](const std::string& s, size_t width) {
    // In the separated forms text is trimmed and quoted while values stay bare: label 3 with
    // values 1.5 and 2.0 gives "3",1.5,2.0 with commas.
    return columnsForm ? padded(s, width) : "\"" + trimmed(s) + "\"";
  };
  auto valueCell = [&](const std::string& s, size_t width) { return columnsForm ? padded(s, width) : trimmed(s); };
  std::string out;
  auto line = [&](const std::string& firstCell, auto cellOf) {
    out += firstCell;
    for (size_t k = 0; k < columns_.size(); ++k) out += sep + cellOf(k);
    out += '\n';
  };
  if (header) {
    const std::string title = config() ? config()->titleSTR() : "";
    out += (columnsForm ? title : "\"" + title + "\"") + "\n";
    const std::string empty = columnsForm ? std::string(labelWidth, ' ') : "\"\"";
    line(empty, [&](size_t k) { return textCell(columns_[k]->labelSTR(), columnsForm ? widths[k] : 0); });
    line(empty, [&](size_t k) { return textCell(columns_[k]->unitsSTR(), columnsForm ? widths[k] : 0); });
  }
  for (int32_t i = first; i <= last; ++i)
    line(textCell(sc ? sc->numLabelAt(i) : "", labelWidth),
         [&](size_t k) { return valueCell(columns_[k]->numberAsStrAt(i), columnsForm ? widths[k] : 0); });
  for (size_t j = 0; j < statLabels_.size(); ++j)
    line(textCell(statLabels_[j]->str(), labelWidth),
         [&](size_t k) { return valueCell(columns_[k]->statAsStrAt(int(j)), columnsForm ? widths[k] : 0); });
  return out;
}

rt::CharString* StatsVw::printToFile(FILE* file, int32_t format, int32_t first, int32_t last, int32_t,
                                     int32_t header) {
  // Without a file there is nothing to write to: the caller hears of it rather than the program
  // ending.
  if (!file) return message(" Unable to write the file. ");
  std::string text;
  try {
    // The text is complete before anything is written, so running out of memory here leaves the
    // file untouched.
    text = tableText(format, first, last, header == 1);
  } catch (const std::bad_alloc&) {
    return message(" Out of memory. ");
  }
  // The flush belongs to the test because fwrite may only have filled a buffer; a full disk can
  // show up as late as this. EIO stands in when errno holds no reason.
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0)
    return message(file_error_text(errno ? errno : EIO).c_str());
  return nullptr;
}

// Logs every result in use in aligned columns with the header, whatever range a print panel may
// hold.
rt::CharString* StatsVw::printToFileFormat(FILE* file, int32_t format) {
  const int32_t m = maxIndex();
  if (m <= 0) return message(" There are no results to log. ");
  return printToFile(file, format, 0, m - 1, 0, 1);
}

rt::Object* StatsVw::defaultPrintPanel() {
  auto* p = static_cast<RangePrintPanel*>(PrintPanel::create(RangePrintPanel::staticClass()));
  if (p) p->minIndex(minIndex())->maxIndex(maxIndex());
  return p;
}

rt::CharString* StatsVw::printDataToWithHeaderUseDialog(rt::CharString* path, int32_t header, int32_t dialog) {
  if (!anyDataToPrint()) return message(" There is no data to print. ");
  auto* panel = printPanel() && printPanel()->isKindOf(RangePrintPanel::staticClass())
                    ? static_cast<RangePrintPanel*>(printPanel())
                    : nullptr;
  // The panel counts results from 1 and the table from 0: a range of 1 to 10 becomes 0 to 9.
  // Without a panel all results in use are taken.
  const int32_t first = panel ? panel->firstIndex() - 1 : 0;
  const int32_t last = panel ? panel->lastIndex() - 1 : maxIndex() - 1;
  const int32_t format = panel ? panel->dataFileFormat() : 0;
  // With no panel to ask, a missing path means the printer.
  const int32_t toPrinter = panel ? panel->toPrinter() : path ? 0 : 1;
  if (last < first) return message(" Invalid Data Range specification ");
  PrintTarget target;
  if (rt::CharString* failed = print_target_open(path, &target)) return failed;
  rt::CharString* failed = printToFile(target.file, format, first, last, toPrinter, header);
  // Closing takes place even after a failed write, and is handed that failure so that one message
  // comes back for both.
  if ((failed = print_target_close(&target, failed))) return failed;
  if (target.temporary) {
    // Sent only after the close, when the text is complete. An error here is shown in a dialog,
    // and the caller still gets nil.
    if (const int32_t err = print_target_send(&target, dialog))
      Dialog::confirmErrorSTR(Dialog::staticClass(), errorNumToText(err));
  }
  return nullptr;
}
