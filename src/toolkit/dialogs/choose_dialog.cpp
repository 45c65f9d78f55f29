/*
 * Shows a list of strings one page at a time in a chooser, with an optional editor below it, and
 * reports picks and edits by performing selectors on the client. items_ holds the whole list,
 * while pageItems_ holds string objects for the current page only. The page number and the two
 * active flags change together, and showActive carries the flags over to the buttons. Chooser and
 * editor notify the dialog as their dependent, and updateBecause stores the selection before it
 * performs the selector.
 */
#include "toolkit/dialogs/choose_dialog.h"

#include <algorithm>
#include <utility>

#include "core/key_codes.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "model/startup/startup_options.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/display/cursor.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/controls/button.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(ChooseDialog, Dialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_OP("theItems:", theItems), TS_OP("nextPage", nextPage), TS_OP("prevPage", prevPage),
         TS_OP("fillPage", fillPage), TS_OP("chooseOne:", chooseOne), TS_OP("itemsSelected", itemsSelected),
         TS_OP("clearSelections", clearSelections), TS_OP("theChooser", theChooser), TS_OP("assignSTR:", assignSTR),
         TS_OP("editType:", editType), TS_OP("isMatch:", isMatch), TS_OP("userPushed:", userPushedKey));

namespace {
rt::CharString* new_text(const char* s) { return rt::CharString::str(rt::CharString::staticClass(), s ? s : ""); }
}  // namespace

ChooseDialog* ChooseDialog::rowsColsChoiceLen(const rt::Class* cls, int32_t r, int32_t c, int32_t n) {
  auto* d = static_cast<ChooseDialog*>(Dialog::create(cls ? cls : staticClass()));
  d->pageItems_ = rt::make<rt::OrdCltn>();
  d->yesSTR("Done");
  d->chooser_ = Chooser::rowsColsChoiceLen(r, c, n);
  d->chooser_->addDependent(d);
  d->add(d->chooser_, pt_make(5, 5));
  d->next_ = newDialogButton("Next", d);
  d->next_->action(rt::sel<"nextPage">);
  d->prev_ = newDialogButton("Prev", d);
  d->prev_->action(rt::sel<"prevPage">);
  d->showActive();
  d->buttonGroup()->addFrontLayer(d->next_);
  d->buttonGroup()->addFrontLayer(d->prev_);
  // Must tell truly whether the buttons are in the group: showPaging and terminate both decide by
  // it.
  d->pagingShown_ = 1;
  d->simple_ = 0;
  d->slots_ = d->chooser_->slots();
  if ((d->editor_ = d->defaultEditor())) {
    if (startupSettings.touchScreen && d->editor_->height() < 38) {
      d->editor_->height(38);
      d->editor_->format();
    }
    d->editor_->attachTo(d->applicationLayer());
    // The editor is placed relative to the chooser, which therefore has to be added first.
    d->editor_->centerX(int16_t(d->chooser_->centerX()));
    d->editor_->outsideTop(int16_t(d->chooser_->adjacentBottom() + 5));
    d->editor_->addDependent(d);
  }
  d->notificationsOn_ = 1;
  return d;
}

ChooseDialog* ChooseDialog::choiceSelector(rt::Sel s) {
  choiceSelector_ = s;
  return this;
}

ChooseDialog* ChooseDialog::editorSelector(rt::Sel s) {
  editorSelector_ = s;
  return this;
}

ChooseDialog* ChooseDialog::simple(int32_t flag) {
  simple_ = flag;
  return this;
}

void ChooseDialog::showPaging(bool on) {
  // Keeps a button from being added or removed twice. While they are out of the group, the dialog
  // itself has to free the buttons.
  if (on == (pagingShown_ != 0)) return;
  if (on) {
    buttonGroup()->addFrontLayer(next_);
    buttonGroup()->addFrontLayer(prev_);
  } else {
    buttonGroup()->removeFrontLayer(next_);
    buttonGroup()->removeFrontLayer(prev_);
  }
  pagingShown_ = on ? 1 : 0;
}

// Copies the strings, so the caller's collection is not kept. An item that is not a CharString
// becomes an empty entry, which keeps the positions of the others. Null acts as an empty list.
ChooseDialog* ChooseDialog::theItems(rt::OrdCltn* items) {
  items_.clear();
  for (uint32_t i = 0; items && i < items->size(); ++i) {
    rt::Object* o = items->at(int(i));
    items_.emplace_back(o && o->is<rt::CharString>() ? static_cast<rt::CharString*>(o)->str() : "");
  }
  slots_ = chooser_->slots();
  const int64_t n = int64_t(items_.size());
  // Rounds up: 25 items in 10 slots give (25 + 9) / 10 = 3 pages. An empty list still has one
  // page.
  pageCount_ = n == 0 ? 1 : int32_t((n + slots_ - 1) / slots_);
  page_ = 1;
  fillPage();
  prevActive_ = false;
  if (pageCount_ == 1) {
    nextActive_ = false;
    // Only a simple dialog drops the buttons for a single page; otherwise they stay as they are,
    // inactive.
    if (simple_) showPaging(false);
  } else {
    showPaging(true);
    nextActive_ = true;
  }
  showActive();
  return this;
}

void ChooseDialog::showActive() {
  for (auto [b, on] : {std::pair{next_, nextActive_}, std::pair{prev_, prevActive_}})
    if (b) on ? b->activate() : b->deactivate();
}

ChooseDialog* ChooseDialog::fillPage() {
  const int64_t first = int64_t(page_ - 1) * slots_;
  // On page 3 of 25 items with 10 slots, first is 20 and count is 5. The clamp gives 0 for an
  // empty list.
  const int64_t count = std::clamp<int64_t>(int64_t(items_.size()) - first, 0, slots_);
  // The collection is reused for every page; only the strings of the page before are freed.
  pageItems_->freeContents();
  for (int64_t i = 0; i < count; ++i) pageItems_->add(new_text(items_[size_t(first + i)].c_str()));
  chooser_->theItems(pageItems_);
  return this;
}

ChooseDialog* ChooseDialog::nextPage() {
  if (page_ >= pageCount_) return this;
  // Tested before the page changes, and the last-page test after it, so in a list of two pages one
  // step switches both buttons.
  if (page_ == 1) prevActive_ = true;
  ++page_;
  fillPage();
  if (page_ == pageCount_) nextActive_ = false;
  showActive();
  return this;
}

ChooseDialog* ChooseDialog::prevPage() {
  if (page_ <= 1) return this;
  if (page_ == pageCount_) nextActive_ = true;
  --page_;
  fillPage();
  if (page_ == 1) prevActive_ = false;
  showActive();
  return this;
}

int32_t ChooseDialog::chooseOne() const { return chooser_->chooseOne(); }

ChooseDialog* ChooseDialog::chooseOne(int32_t flag) {
  chooser_->chooseOne(flag);
  chooser_->reportWanted(flag);
  return this;
}

// With a single choice this is the dialog's own selection_, which is freed at the next pick and
// must not be freed by the caller. Otherwise it is the chooser's answer, which updateBecause takes
// ownership of.
rt::Object* ChooseDialog::itemsSelected() {
  if (chooser_->chooseOne()) return selection_;
  return chooser_->itemsSelected();
}

ChooseDialog* ChooseDialog::clearSelections() {
  chooser_->clearSelections();
  return this;
}

ChooseDialog* ChooseDialog::assignSTR(const char* text) {
  if (!editor_ || !editor_->value()) return this;
  // Switched off so that a text set by the program does not run editorSelector_ as if the user had
  // typed it. selection_ stays as it was.
  notificationsOn_ = 0;
  editor_->value()->perform(rt::sel<"assignSTR:">, text ? text : "");
  notificationsOn_ = 1;
  return this;
}

ChooseDialog* ChooseDialog::editType(int32_t type) {
  if (editor_ && editor_->value() && editor_->value()->is<FNameEdit>())
    static_cast<FNameEdit*>(editor_->value())->editType(int8_t(type));
  return this;
}

int32_t ChooseDialog::editType() const {
  if (editor_ && editor_->value() && editor_->value()->is<FNameEdit>())
    return uint8_t(static_cast<FNameEdit*>(editor_->value())->editType());
  // Answered when there is no file name editor to ask.
  return 255;
}

int ChooseDialog::isMatch(const char* name) const {
  // Names are filtered only while the editor holds a pattern; otherwise every name matches.
  if (editType() != FNameEdit::kPattern) return 1;
  return static_cast<FNameEdit*>(editor_->value())->isMatch(name);
}

MsgBox* ChooseDialog::resetApplicationLayer() {
  // The base class goes first, since the centre used below is that of the layer it has reset.
  Dialog::resetApplicationLayer();
  if (Layer* app = applicationLayer()) {
    if (chooser_) chooser_->centerX(int16_t(app->centerX()));
    if (editor_) editor_->centerX(int16_t(app->centerX()));
  }
  return this;
}

int ChooseDialog::keyboardEvent() {
  switch (gp_currentEvent.key_code) {
    case kKeyPageUp:
      prevPage();
      // The key counts as handled even on the first page, where prevPage does nothing.
      return 1;
    case kKeyPageDown:
      nextPage();
      return 1;
    default:
      return Dialog::keyboardEvent();
  }
}

void ChooseDialog::updateBecause(rt::Object* sender, rt::Sel aspect) {
  Dialog::updateBecause(sender, aspect);
  // The base class has already seen the notice. A sender being freed is ignored, so it is not
  // asked for its value.
  if (!notificationsOn_ || !sender || aspect == rt::sel<"free">) return;
  // The old selection is freed before the new text is copied, so text must not point into
  // selection_.
  auto select = [this](const char* text) {
    if (selection_) selection_->free();
    selection_ = new_text(text);
  };
  if (sender == chooser_ && aspect == rt::sel<"userPushed:"> && choiceSelector_) {
    // The chooser's answer is owned here and freed on every way out, so its text is copied before
    // use.
    rt::Owned<rt::Object> chosen(chooser_->itemsSelected());
    if (!chosen) {
      error("Chooser returned nil");
      return;
    }
    Cursor::push(Cursor::builtin(Cursor::kBusy));
    const std::string text = static_cast<rt::CharString*>(chosen.get())->str();
    select(text.c_str());
    // Without a client the dialog performs the selector itself. selection_ is already set, so the
    // receiver can ask itemsSelected.
    rt::Object* c = client() ? client() : this;
    const rt::Value answer = c->perform(choiceSelector_);
    // An answer of 1 asks for the chosen text to be put in the editor. A pattern being edited is
    // left alone, as it would be overwritten by the name.
    if (answer.integer() == 1 && editor_ && editType() != FNameEdit::kPattern) assignSTR(text.c_str());
    chosen.reset();
    Cursor::pop();
  } else if (editor_ && sender == editor_ && (aspect == rt::sel<"value:"> || aspect == rt::sel<"assignSTR:">) &&
             editorSelector_) {
    Cursor::push(Cursor::builtin(Cursor::kBusy));
    // Unlike a pick, an edit's answer is not looked at; the text is already in the editor.
    select(editor_->valueAsStr());
    rt::Object* c = client() ? client() : this;
    c->perform(editorSelector_);
    Cursor::pop();
  }
}

ChooseDialog* ChooseDialog::userPushedKey(Button* b) {
  if (!b) return this;
  // The dialog's own two buttons go to the base class; others, such as Next and Prev, perform
  // their action on this dialog.
  if (b == yesButton() || b == noButton()) {
    Dialog::userPushed(b);
    return this;
  }
  if (!b->action()) {
    error("button action not set");
    return this;
  }
  // The button keeps its pressed look until its action has returned.
  b->pushIn();
  modalWaitNoButton();
  perform(b->action());
  b->popOut();
  return this;
}

void ChooseDialog::terminate() {
  // Refused while layers are still attached; nothing has been released at this point.
  if (frontLayers()) {
    error("must use |-delete| to free this object");
    return;
  }
  if (chooser_) chooser_->removeDependent(this);
  if (pageItems_) {
    pageItems_->freeContents();
    pageItems_->free();
  }
  pageItems_ = nullptr;
  if (selection_) selection_->free();
  selection_ = nullptr;
  // Buttons taken out of the group have no other owner, so they are freed here.
  if (!pagingShown_) {
    next_->free();
    prev_->free();
  }
  next_ = prev_ = nullptr;
  // Chooser and editor are only forgotten here, not freed.
  chooser_ = nullptr;
  editor_ = nullptr;
  Dialog::terminate();
}
