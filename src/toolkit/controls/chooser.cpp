/*
 * Lays out a grid of latching buttons and keeps the list of those the user has picked. Each button
 * has the chooser as client, so a push arrives in userPushed, which updates the latches and
 * selected_ and then performs the button's own action: report for a slot with text, ignore for a
 * blank one. report passes the news to the dependents. buttons_ holds the whole grid in a fixed
 * order, and selected_ points into the same buttons, so it is emptied whenever the texts change.
 */
#include "toolkit/controls/chooser.h"

#include <algorithm>
#include <string>

#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "model/startup/startup_options.h"
#include "toolkit/controls/button.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"

TS_CLASS(Chooser, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("theItems:", theItems),
         TS_OP("itemsSelected", itemsSelected), TS_OP("clearSelections", clearSelections),
         TS_OP("chooseOne", chooseOne), TS_OP("chooseOne:", chooseOne), TS_OP("reportWanted:", reportWanted),
         TS_OP("slots", slots), TS_OP("userPushed:", userPushed), TS_OP("report", report), TS_OP("ignore", ignore),
         TS_OP("initLayers", initLayers));

namespace {
// The clamp keeps a negative length from becoming a huge size_t; it gives an empty string instead.
std::string blanks(int32_t n) { return std::string(size_t(std::clamp(n, 0, 256)), ' '); }
}  // namespace

Chooser* Chooser::rowsColsChoiceLen(int32_t r, int32_t c, int32_t n) {
  auto* ch = rt::make<Chooser>();
  ch->initialize();
  // At least one row and one column, so 0 rows by 3 columns still makes 3 slots.
  ch->rows_ = std::max(r, 1);
  ch->columns_ = std::max(c, 1);
  ch->slots_ = ch->rows_ * ch->columns_;
  ch->choiceLen_ = n;
  const std::string text = blanks(n);
  for (int32_t i = 0; i < ch->slots_; ++i) {
    Button* b = Button::str(Button::staticClass(), text.c_str());
    b->client(ch);
    b->action(rt::sel<"ignore">);
    b->latchButton(1);
    ch->buttons_.push_back(b);
  }
  ch->chooseOne_ = ch->reportWanted_ = 1;
  return ch->initLayers();
}

Chooser* Chooser::initLayers() {
  Font* f = Font::standard(0);
  // A button is as wide as choiceLen_ blanks in the standard font, plus 8; the texts shown later
  // do not alter it.
  int w = (f ? f->widthOf(blanks(choiceLen_).c_str()) : 0) + 8;
  int h = (f ? f->height() : 0) + 4;
  if (startupSettings.touchScreen) {
    w = std::max(w, 38);
    h = std::max(h, 38);
  }
  for (Button* b : buttons_) b->extent(pt_make(int16_t(w), int16_t(h)));
  if (buttons_.empty()) return this;
  const int W = buttons_[0]->outsideWidth(), H = buttons_[0]->outsideHeight();
  // Slots run down each column first: with 4 rows, the button in column 1, row 1 is number 1 + 1 *
  // 4 = 5. The step is the outside size, so borders meet without overlapping.
  for (int32_t i = 0; i < columns_; ++i)
    for (int32_t j = 0; j < rows_; ++j)
      buttons_[size_t(j + i * rows_)]->attachTo(this, pt_make(int16_t(i * W), int16_t(j * H)));
  extent(pt_make(int16_t(columns_ * W), int16_t(rows_ * H)));
  return this;
}

Chooser* Chooser::theItems(rt::OrdCltn* items) {
  clearSelections();
  // Texts beyond the last slot are dropped. Slots left over, and items that are not strings,
  // become blank buttons that ignore pushes.
  const int32_t n = items ? int32_t(std::min<uint32_t>(items->size(), uint32_t(slots_))) : 0;
  for (int32_t i = 0; i < slots_; ++i) {
    Button* b = buttons_[size_t(i)];
    rt::Object* o = i < n ? items->at(i) : nullptr;
    if (o && o->is<rt::CharString>()) {
      b->words(static_cast<rt::CharString*>(o));
      b->action(rt::sel<"report">);
    } else {
      b->strs("");
      b->action(rt::sel<"ignore">);
    }
  }
  return this;
}

Chooser* Chooser::itemsSelectedSet(const std::vector<int32_t>& positions) {
  clearSelections();
  for (int32_t p : positions) {
    Button* b = buttonAt(p);
    // Positions outside the grid are skipped and do not use up the single choice: {99, 2} on 12
    // slots latches button 2.
    if (!b) continue;
    b->latch();
    selected_.push_back(b);
    if (chooseOne_) break;
  }
  return this;
}

rt::Object* Chooser::itemsSelected() const {
  if (chooseOne_) return selected_.empty() ? nullptr : selected_.front()->asId();
  auto* list = rt::make<rt::OrdCltn>();
  for (Button* b : selected_) list->add(b->asId());
  return list;
}

Chooser* Chooser::clearSelections() {
  for (Button* b : selected_) b->unlatch();
  selected_.clear();
  return this;
}

Chooser* Chooser::chooseOne(int32_t flag) {
  // Selections are dropped on a mode change, so several picks cannot survive into one-choice mode.
  if (!selected_.empty()) clearSelections();
  chooseOne_ = flag;
  return this;
}

Chooser* Chooser::reportWanted(int32_t flag) {
  reportWanted_ = flag;
  return this;
}

Chooser* Chooser::userPushed(Button* b) {
  if (!b) return this;
  const rt::Sel action = b->action();
  if (!action) {
    error("button action not set");
    return this;
  }
  if (action == rt::sel<"ignore">) return this;
  // Releasing a latched button only removes it from the selection; nothing is reported.
  if (b->latched()) {
    selected_.erase(std::remove(selected_.begin(), selected_.end(), b), selected_.end());
    b->unlatch();
    EventQ::waitNoButton();
    return this;
  }
  if (chooseOne_) {
    for (Button* s : selected_) s->unlatch();
    selected_.assign(1, b);
  } else {
    selected_.push_back(b);
  }
  b->latch();
  // Waits for the release, then performs the action. The selection is already complete, so a
  // dependent reading itemsSelected sees the new choice.
  EventQ::waitNoButton();
  perform(action);
  return this;
}

Chooser* Chooser::report() {
  if (reportWanted_) changed(rt::sel<"userPushed:">);
  return this;
}

void Chooser::terminate() {
  // delete frees the buttons as front layers first; a plain free frees them here.
  if (frontLayers() && frontLayers()->size())
    for (Button* b : buttons_) {
      b->removeFromBackLayer();
      b->free();
    }
  buttons_.clear();
  selected_.clear();
  BorderLayer::terminate();
}
