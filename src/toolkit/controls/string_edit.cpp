/*
 * Lets the user type into a text layer in place, working on a private edit buffer until the text
 * is accepted. activate() runs the whole edit as a modal loop: beginEdit() loads the buffer from
 * the stored text and selects it, each key or button event changes buffer and screen together, and
 * endEdit() stores the result unless the edit was cancelled. Validation sits between the two, and
 * a refused text sends the user back into the loop. cursorPos_ and selectionEnd_ are the state
 * shared by the key, mouse and drawing methods: selectionEnd_ is the inclusive last character of a
 * selection starting at cursorPos_, or -1 when a plain cursor is shown.
 */
#include "toolkit/controls/string_edit.h"

#include <cstdlib>
#include <cstring>

#include "core/key_codes.h"
#include "core/text/wide_mark.h"
#include "runtime/class_def.h"
#include "model/startup/startup_options.h"
#include "toolkit/display/cursor.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/geometry/rect_list.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/events/timer.h"

// edit_popped_up() reaches isEnabled, enableEditing, activate and disableEditing by these
// registered names, so renaming an entry here breaks that function without a compile error.
TS_CLASS(StringEdit, StringLayer, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("new", create), TS_FACTORY("maxValueSize:", createMaxValueSize), TS_FACTORY("str:", str),
         TS_FACTORY("str:maxValueSize:", strMaxValueSize), TS_OP("maxValueSize", maxValueSize),
         TS_OP("maxValueSize:", maxValueSize), TS_OP("setPasswordMode:", setPasswordMode),
         TS_OP("getPasswordMode", getPasswordMode), TS_OP("setNoEntryOK:", setNoEntryOK),
         TS_OP("getNoEntryOK", getNoEntryOK), TS_OP("enableEditing", enableEditing),
         TS_OP("disableEditing", disableEditing), TS_OP("isEnabled", isEnabled), TS_OP("wasEscaped", wasEscaped),
         TS_OP("edit", edit), TS_OP("editAt:", editAt), TS_OP("activate", activate),
         TS_OP("isValidChar::", isValidCharAt), TS_OP("isValidSTR:", isValidSTR), TS_OP("errorMsgSTR:", errorMsgSTR),
         TS_OP("showErrorMsg", showErrorMsg), TS_OP("setUpBuffer", setUpBuffer));

namespace {

int32_t edit_index_of(SolidColor* c, int32_t fallback) { return c ? c->colorIndex() : fallback; }

// Overwrites a buffer so that a typed password does not linger in freed memory.
void wipe(char* p, size_t n) {
  // The volatile pointer keeps the compiler from dropping these stores as dead writes to memory
  // that is about to be freed.
  if (!p) return;
  volatile char* v = p;
  for (size_t i = 0; i < n; ++i) v[i] = 0;
}

bool blank_text(const char* t) {
  // The loop stops at the terminator before strchr sees it; strchr would otherwise find the zero
  // byte in its own set. Null and empty text both count as blank.
  for (; t && *t; ++t)
    if (!std::strchr(" \t\n\v\f\r", *t)) return false;
  return true;
}

}  // namespace

// A replaceable hook: showErrorMsg() calls whatever function is set here, and a null pointer
// suppresses the box while the message is still cleared.
FieldMessageFn fieldMessageBox = &field_message_box;

// ---- factories

StringEdit* StringEdit::create(const rt::Class* cls) {
  return static_cast<StringEdit*>(StringLayer::create(cls ? cls : staticClass()));
}

StringEdit* StringEdit::createMaxValueSize(const rt::Class* cls, int32_t n) {
  StringEdit* e = create(cls);
  if (e) e->maxValueSize(n);
  return e;
}

// The length of the text becomes the field's limit: a field made from "abc" holds at most 3
// characters, so in insert mode nothing can be added until something is deleted.
StringEdit* StringEdit::str(const rt::Class* cls, const char* text) {
  const char* t = text ? text : "";
  return strMaxValueSize(cls, t, int32_t(std::strlen(t)));
}

// The limit is set before the text, and the text is not cut here. If it is longer than n,
// setUpBuffer() takes just the first n characters into the edit.
StringEdit* StringEdit::strMaxValueSize(const rt::Class* cls, const char* text, int32_t n) {
  StringEdit* e = createMaxValueSize(cls, n);
  if (e) e->assignSTR(text ? text : "");
  return e;
}

StringEdit* StringEdit::initialize() {
  StringLayer::initialize();
  blinkTimer_ = Timer::create(nullptr);
  editingEnabled_ = 1;
  insertMode_ = 1;
  noEntryOK_ = 1;
  textBackgroundIndex_ = edit_index_of(stdWhite, default_background_index());
  textForegroundIndex_ = edit_index_of(stdBlack, default_text_index());
  // The cursor colours fall back to textForegroundIndex_, so they must be set after it.
  insertCursorIndex_ = edit_index_of(stdBlue, textForegroundIndex_);
  overwriteCursorIndex_ = edit_index_of(stdRed, textForegroundIndex_);
  justification('L');
  return this;
}

// ---- size and modes

StringEdit* StringEdit::maxValueSize(int32_t n) {
  // The buffer comes first because it clamps n and records it in maxValueSize_, which both the
  // asterisks and defaultExtent() then read.
  createBuffer(n);
  if (passwordMode_) createAsterisks(maxValueSize_);
  extent(defaultExtent());
  return this;
}

PT StringEdit::defaultExtent() const {
  Font* f = font();
  if (!f) {
    const_cast<StringEdit*>(this)->error("nil != aFont ");
    return PT(0);
  }
  // A negative maxValueSize_ means that no limit was given yet, so the default size is used for
  // the width.
  const int32_t n = maxValueSize_ < 0 ? kDefaultBufferSize : maxValueSize_;
  // The product is formed in 64 bits and capped because a point holds 16-bit coordinates: an M
  // width of 12 with 3000 characters gives 36000, which is stored as 32767.
  const int64_t w = int64_t(f->widthOfM()) * n;
  return pt_make(int16_t(w > 0x7FFF ? 0x7FFF : w), int16_t(f->height()));
}

// Replaces the edit and blank buffers as a pair, each with room for n characters and a terminator.
// Both are allocated before any field is touched, so a failed allocation leaves the old buffers
// and sizes in force. bufferSize_ and maxValueSize_ end up equal, which the bounds checks in
// addChar() and the drawing code rely on.
StringEdit* StringEdit::createBuffer(int32_t n) {
  if (n < 0) n = 0;
  const int32_t old = bufferSize_;
  auto* e = static_cast<char*>(std::malloc(size_t(n) + 1));
  auto* b = static_cast<char*>(std::malloc(size_t(n) + 1));
  if (!e || !b) {
    std::free(e);
    std::free(b);
    error("malloc failed");
    return this;
  }
  // The old edit buffer may hold a typed password: copy what fits, then wipe it.
  e[0] = 0;
  if (editBuffer_) {
    // strncpy writes no terminator when the old text has n or more characters, hence the explicit
    // zero after it.
    std::strncpy(e, editBuffer_, size_t(n));
    e[n] = 0;
    wipe(editBuffer_, size_t(old) + 1);
  }
  std::free(editBuffer_);
  std::free(blankBuffer_);
  editBuffer_ = e;
  blankBuffer_ = b;
  std::memset(blankBuffer_, ' ', size_t(n));
  blankBuffer_[n] = 0;
  bufferSize_ = n;
  maxValueSize_ = n;
  return this;
}

StringEdit* StringEdit::createAsterisks(int32_t n) {
  if (n < 0) n = 0;
  // The result goes to a local first: when realloc fails the old block is still valid and
  // asteriskBuffer_ keeps owning it.
  auto* a = static_cast<char*>(std::realloc(asteriskBuffer_, size_t(n) + 1));
  if (!a) {
    error("malloc failed");
    return this;
  }
  asteriskBuffer_ = a;
  std::memset(asteriskBuffer_, '*', size_t(n));
  asteriskBuffer_[n] = 0;
  asteriskSize_ = n;
  return this;
}

StringEdit* StringEdit::setPasswordMode(int32_t on) {
  passwordMode_ = on;
  // Without a limit there is no size to allocate yet; beginEdit() makes the asterisks once the
  // buffer exists.
  if (on && maxValueSize_ >= 0) createAsterisks(maxValueSize_);
  return this;
}

StringEdit* StringEdit::setNoEntryOK(int32_t on) {
  noEntryOK_ = on;
  return this;
}

StringEdit* StringEdit::enableEditing() {
  editingEnabled_ = 1;
  return this;
}

StringEdit* StringEdit::disableEditing() {
  editingEnabled_ = 0;
  return this;
}

std::string StringEdit::shownText() const {
  const char* t = StringLayer::str();
  return passwordMode_ ? std::string(std::strlen(t), '*') : std::string(t);
}

int32_t StringEdit::bufferLength() const { return editBuffer_ ? int32_t(std::strlen(editBuffer_)) : 0; }

// ---- the modal edit

StringEdit* StringEdit::edit() { return editAt(outsideOrigin()); }

StringEdit* StringEdit::editAt(PT p) {
  edit_popped_up(this, p);
  return this;
}

// Opens the layer at p, runs its modal edit and closes it. It works through operations by name, so
// any StringLayer that answers them will do. Editing is switched on for the duration and switched
// off again if it was off before.
void edit_popped_up(StringLayer* l, PT p) {
  const bool was = l->perform(rt::sel<"isEnabled">).integer() != 0;
  l->perform(rt::sel<"enableEditing">);
  l->openAt(p);
  l->perform(rt::sel<"activate">);
  l->closeUp();
  if (!was) l->perform(rt::sel<"disableEditing">);
}

// Runs an edit on a layer that may be neither attached nor visible, first moving it if needed so
// that it lies within the base layer. What was changed is undone in reverse order afterwards, but
// a layer that was already attached or visible stays so. The moved origin is kept.
void edit_in_place(Layer* l, void (*edit)(Layer*)) {
  const bool attached = !l->backLayer() && baseLayer;
  if (attached) l->attachTo(baseLayer);
  if (RectList* box = l->displayBox()) {
    if (baseLayer && box->translateWithin(baseLayer)) l->outsideOrigin(box->origin());
    box->freeAll();
  }
  const bool wasVisible = l->visible();
  if (!wasVisible) l->show();
  edit(l);
  if (!wasVisible) l->erase();
  if (attached) l->removeFromBackLayer();
}

StringEdit* StringEdit::beginEdit() {
  wasEscaped_ = 0;
  insertMode_ = 1;
  editingActive_ = 1;
  enclosingBox_ = boxTitle_ = nullptr;
  // Walks outwards to the nearest layer that is a message box and remembers it with its title, so
  // that activate() can pass clicks on to it instead of ending the edit.
  for (Layer* l = backLayer(); l; l = l->backLayer())
    if (message_box_title(l, &boxTitle_)) {
      enclosingBox_ = l;
      break;
    }
  Cursor::push(Cursor::builtin(Cursor::kArrow));
  if (startupSettings.screenKeyboard) gp_showScreenKeyboard();
  // A field that was never given a size gets its buffers at its first edit. This has to precede
  // setUpBuffer(), which does nothing without a buffer.
  if (!editBuffer_) {
    createBuffer(maxValueSize_ >= 0 ? maxValueSize_ : kDefaultBufferSize);
    if (passwordMode_) createAsterisks(maxValueSize_);
  }
  if (passwordMode_ && (!asteriskBuffer_ || asteriskSize_ < maxValueSize_)) createAsterisks(maxValueSize_);
  setUpBuffer();
  const int32_t n = bufferLength();
  cursorPos_ = 0;
  // The whole text starts selected, so the first typed character replaces it: "abc" gives
  // cursorPos_ 0 and selectionEnd_ 2. Empty text gives -1, a plain cursor.
  selectionEnd_ = n > 0 ? n - 1 : -1;
  highlight();
  repaint();
  if (n > 0) drawTextFromToHighlight(0, -1, 1);
  drawCursor();
  return this;
}

StringEdit* StringEdit::activate() {
  beginEdit();
  // The edit reads as every modal wait does: scripted input is asked for when nothing is ready,
  // and the between-events work (remote control, exit requests) goes on while the user types.
  modalWaitNoButton();
  while (editingActive_) {
    modalFeed();
    if (modalNobodyToAnswer()) {
      // No display and no scripted input: nothing could end the edit. It is cancelled.
      editingActive_ = 0;
      wasEscaped_ = 1;
      setUpBuffer();
      break;
    }
    // The cursor blinks while no event is waiting. With a selection there is no cursor to blink,
    // so the loop goes straight to the read.
    if (selectionEnd_ == -1)
      while (blinkTimer_->waitNoEvents(0.7f)) blinkCursor();
    const uint32_t type = modalRead();
    const gpEvent* ev = eventq_current();
    const PT at = ev ? ev->position : PT(0);
    switch (type) {
      case kEvRightButtonDown:
        editingActive_ = 0;
        wasEscaped_ = 1;
        break;
      // A press in the field moves the cursor or selects, and one on the enclosing box's title
      // goes to the box. A press elsewhere ends the edit like Return, so the text is validated and
      // stored, not discarded.
      case kEvLeftButtonDown:
        if (outsideContainsPt(at)) getSelection();
        else if (enclosingBox_ && boxTitle_ && boxTitle_->outsideContainsPt(at)) enclosingBox_->leftButtonDown();
        else editingActive_ = 0;
        break;
      case kEvMiddleButtonDown:
        if (outsideContainsPt(at)) editingActive_ = 0;
        else if (enclosingBox_ && enclosingBox_->outsideContainsPt(at)) enclosingBox_->middleButtonDown();
        else editingActive_ = 0;
        break;
      case kEvKeyboard:
        processKey();
        break;
      default:
        break;
    }
    // Runs after each event. A cancel reloads the stored text and skips validation; any other
    // ending must pass acceptEdit(), which sets editingActive_ again on refusal and so keeps the
    // loop running.
    if (wasEscaped_) setUpBuffer();
    else if (!editingActive_) acceptEdit();
  }
  return endEdit();
}

// Returns 1 when the text may be stored. On refusal it shows the message set by isValidSTR() and
// reactivates the edit, leaving the buffer as typed for correction.
int StringEdit::acceptEdit() {
  editingActive_ = 0;
  if (isValidSTR(editBuffer())) return 1;
  showErrorMsg();
  editingActive_ = 1;
  return 0;
}

// Closes the edit for both outcomes; a cancelled one leaves the stored text alone and announces
// nothing. editingActive_ must be 0 before the repaint, since displayLayer() otherwise draws the
// edit buffer, which has been wiped by then in password mode.
StringEdit* StringEdit::endEdit() {
  editingActive_ = 0;
  if (startupSettings.screenKeyboard) gp_hideScreenKeyboard();
  if (!wasEscaped_) {
    // The text layer tells the dependents when the stored text changes; when it does not (the
    // same text, or one that a subclass stores in the same form), the field tells them itself,
    // so an accepted edit is announced exactly once.
    std::string before = StringLayer::str();
    std::string accepted = editBuffer();
    assignSTR(accepted.c_str());
    if (before == StringLayer::str()) changed(rt::sel<"assignSTR:">);
    // These copies may hold a password just as the buffer does, so they are overwritten before
    // their memory is released.
    wipe(accepted.data(), accepted.size());
    wipe(before.data(), before.size());
  }
  if (passwordMode_ && editBuffer_) wipe(editBuffer_, size_t(bufferSize_) + 1);
  // A position of -1 turns updateCursor(), addChar() and deleteChar() into no-ops outside an edit.
  cursorPos_ = -1;
  selectionEnd_ = -1;
  enclosingBox_ = boxTitle_ = nullptr;
  unHighlight();
  repaint();
  Cursor::pop();
  return this;
}

// ---- keys

StringEdit* StringEdit::processKey() {
  const gpEvent* ev = eventq_current();
  if (!ev) return this;
  return processKeyCode(ev->character, ev->key_code, ev->modifiers);
}

// Takes whichever mark is on screen away before the position changes. Both are drawn from the
// current cursorPos_ and text, so removing them after a change would paint over the wrong place.
void StringEdit::removeCursorMark() {
  if (selectionEnd_ == -1) eraseCursor();
  else undoSelection();
}

// Applies one key to buffer, cursor and screen. The pattern throughout is to remove the cursor or
// selection, change the state, then draw the cursor. Ending keys just set flags, and activate()
// acts on them after the call.
StringEdit* StringEdit::processKeyCode(int32_t ch, int32_t key, uint32_t modifiers) {
  const bool control = (modifiers & (kModLeftControl | kModRightControl)) != 0;
  if (ch >= 32 && ch <= 126) {
    // With Ctrl held the key first arrives as its capital letter; the control character that
    // follows is the key's meaning, so the letter itself is never text.
    if (control) return this;
    // The character is checked before the selection is deleted, so a refused key leaves the
    // selection intact.
    if (isValidCharAt(ch, cursorPos_) == 1) {
      if (selectionEnd_ == -1) eraseCursor();
      else deleteSelection();
      addChar(ch);
      drawCursor();
    }
    return this;
  }
  const int32_t n = bufferLength();
  switch (ch) {
    case 0:
      switch (key) {
        case kKeyEnd:
          removeCursorMark();
          cursorPos_ = n;
          drawCursor();
          break;
        case kKeyHome:
          removeCursorMark();
          cursorPos_ = 0;
          drawCursor();
          break;
        case kKeyLeft:
          if (selectionEnd_ == -1) {
            eraseCursor();
            if (modifiers == kModShift) cursorPos_ = 0;
            else if (cursorPos_ > 0) --cursorPos_;
          } else {
            // With a selection, Left drops the highlight and leaves the cursor at the selection's
            // start.
            undoSelection();
          }
          drawCursor();
          break;
        case kKeyRight: {
          int32_t target;
          if (selectionEnd_ == -1) {
            eraseCursor();
            target = cursorPos_ + 1 > n ? n : cursorPos_ + 1;
          } else {
            // The target is worked out before undoSelection() resets selectionEnd_. With
            // characters 1 to 3 of "hello" selected, Right puts the cursor at 4, just behind the
            // selection.
            target = selectionEnd_ + 1 > n ? n : selectionEnd_ + 1;
            undoSelection();
          }
          cursorPos_ = modifiers == kModShift ? n : target;
          drawCursor();
          break;
        }
        case kKeyInsert:
          // The cursor's colour shows the mode, so it is erased and redrawn around the switch;
          // with a selection no cursor is on screen.
          if (selectionEnd_ == -1) eraseCursor();
          insertMode_ = 1 - insertMode_;
          if (selectionEnd_ == -1) drawCursor();
          break;
        case kKeyDelete:
          if (selectionEnd_ == -1) {
            eraseCursor();
            deleteChar();
          } else {
            deleteSelection();
          }
          drawCursor();
          break;
        default:
          break;
      }
      break;
    case 3:
    case kKeyEscape:
      wasEscaped_ = 1;
      editingActive_ = 0;
      break;
    case kKeyLineFeed:
    case kKeyReturn:
      editingActive_ = 0;
      break;
    case 8:
      if (selectionEnd_ == -1) {
        eraseCursor();
        if (cursorPos_ > 0) {
          --cursorPos_;
          deleteChar();
        }
      } else {
        deleteSelection();
      }
      drawCursor();
      break;
    case 127:
      return processKeyCode(0, kKeyDelete, 0);
    default:
      break;
  }
  if (wasEscaped_ && editingActive_) error("NO == wasEscaped || NO == editingActive ");
  return this;
}

// ---- mouse selection

StringEdit* StringEdit::getSelection() {
  removeCursorMark();
  const int32_t n = bufferLength();
  bool anchored = false, shown = false;
  int32_t anchor = 0, lastT = -1, lastX = -1, lo = 0, hi = -1;
  // The press itself is the first position, the release the last, so a click without a drag
  // still places the cursor.
  for (bool down = true;; down = EventQ::leftButtonDown() != 0) {
    const gpEvent* ev = eventq_current();
    int32_t x = pt_x(asRelative(ev ? ev->position : PT(0)));
    // A drag beyond either side of the field counts as being at its edge, so it can still reach
    // the first or last character.
    if (x < 0) x = 0;
    if (x > width() - 1) x = width() - 1;
    if (x != lastX) {
      lastX = x;
      int32_t t = pixPosToCharPos(x);
      if (t > n) t = n;
      if (t != lastT) {
        lastT = t;
        if (!anchored) {
          anchored = true;
          anchor = cursorPos_ = t;
          drawCursor();
        } else {
          if (shown) {
            drawTextFromToHighlight(lo, hi, 0);
            shown = false;
          } else {
            drawCursor();
          }
          if (t != anchor) {
            eraseCursor();
            lo = t < anchor ? t : anchor;
            hi = (t < anchor ? anchor : t) - 1;
            drawTextFromToHighlight(lo, hi, 1);
            shown = true;
          }
        }
      }
    }
    if (!down) break;
  }
  if (shown) {
    cursorPos_ = lo;
    selectionEnd_ = hi;
  } else {
    if (anchored) cursorPos_ = anchor;
    drawCursor();
  }
  return this;
}

// Finds the gap nearest to x by comparing it with the middle of each character. With characters 10
// wide, x = 4 gives 0 and x = 5 gives 1. Beyond the last middle, or without a font, the result is
// the end of the text.
int32_t StringEdit::pixPosToCharPos(int32_t x) const {
  Font* f = font();
  const char* t = editBuffer();
  const int32_t n = int32_t(std::strlen(t));
  if (!f) return n;
  int32_t prev = 0;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t w = f->widthOfNumChars(t, k);
    if (x < (prev + w) / 2) return k - 1;
    prev = w;
  }
  return n;
}

// ---- validation and messages

int StringEdit::isValidCharAt(int32_t, int32_t) { return 1; }

// Blank text is refused just when an entry is required. The earlier error is cleared first, so a
// message left over from a previous check cannot be shown for this one.
int StringEdit::isValidSTR(const char* text) {
  clearError();
  if (!blank_text(text) || noEntryOK_) return 1;
  errorMsgSTR(" An entry is required. ");
  return 0;
}

StringEdit* StringEdit::errorMsgSTR(const char* text) {
  if (!text) {
    error("NULL != aSTR ");
    return this;
  }
  errorMsg_ = text;
  return this;
}

StringEdit* StringEdit::showErrorMsg() {
  if (errorMsg_.empty()) return this;
  // The box gets a copy, so its text stays valid even if errorMsg_ changes while the box is up.
  const std::string message = errorMsg_;
  // What was typed ahead (the character event that follows every Return among it) must not
  // answer the box or end the edit again.
  EventQ::flush();
  if (fieldMessageBox) fieldMessageBox(this, message.c_str());
  errorMsg_.clear();
  return this;
}

// Loads the stored text at the start of an edit and again on cancel. Text beyond bufferSize_ is
// cut: with size 4, "abcdef" becomes "abcd". For shorter text strncpy fills the rest with zeros,
// which also removes what was typed there.
StringEdit* StringEdit::setUpBuffer() {
  if (!editBuffer_) return this;
  std::strncpy(editBuffer_, StringLayer::str(), size_t(bufferSize_));
  editBuffer_[bufferSize_] = 0;
  return this;
}

// ---- drawing

StringEdit* StringEdit::drawTextFromToHighlight(int32_t a, int32_t b, int32_t h) {
  return updateTextFromToEraseHighlight(a, b, 0, h);
}

StringEdit* StringEdit::eraseTextFromTo(int32_t a, int32_t b) { return updateTextFromToEraseHighlight(a, b, 1, 0); }

// Draws characters a to b, both inclusive, as text, blanks or asterisks; h swaps the two colours.
// An a of -1 means the start and a b of -1 the end of the current text.
StringEdit* StringEdit::updateTextFromToEraseHighlight(int32_t a, int32_t b, int32_t erase, int32_t h) {
  if (!editBuffer_ || !visible()) return this;
  if (a == -1) a = 0;
  if (b == -1) b = bufferLength() - 1;
  // Skips empty ranges, such as the 0 to -1 left when the last character is deleted, and keeps
  // reads within the buffers, which hold bufferSize_ characters.
  if (a > b || b >= bufferSize_) return this;
  DispText* t = textOrNil();
  Font* f = font();
  if (!t || !f) return this;
  const PT o = t->origin();
  // Cells are placed by the widths of what the field shows before them, so they meet the cursor
  // in any font; cells past the end of the text by widths of blanks.
  const char* shown = passwordMode_ ? asteriskBuffer_ : editBuffer_;
  const int32_t n = bufferLength();
  const int32_t inText = a < n ? a : n;
  const int32_t x = f->widthOfNumChars(shown ? shown : blankBuffer_, inText) + f->widthOfNumChars(blankBuffer_, a - inText);
  const PT at = pt_make(int16_t(pt_x(o) + x), pt_y(o));
  const int32_t fg = h ? textBackgroundIndex_ : textForegroundIndex_;
  const int32_t bg = h ? textForegroundIndex_ : textBackgroundIndex_;
  // Blanks and asterisks are the same at every index, so they can be read from the buffer's start;
  // real text has to start at a.
  const char* chars = erase ? blankBuffer_ : passwordMode_ ? asteriskBuffer_ : editBuffer_ + a;
  if (!chars) return this;
  const int32_t len = b - a + 1;
  textWriteLengthAtFontForegroundBackgroundRuleClipBy(chars, int16_t(len > 0x7FFF ? 0x7FFF : len), at, f, fg, bg,
                                                      t->rule(), clipList());
  return this;
}

StringEdit* StringEdit::undoSelection() {
  if (selectionEnd_ == -1) return this;
  drawTextFromToHighlight(cursorPos_, selectionEnd_, 0);
  selectionEnd_ = -1;
  return this;
}

StringEdit* StringEdit::deleteSelection() {
  if (selectionEnd_ == -1 || !editBuffer_) return this;
  const int32_t n = bufferLength();
  const int32_t k = selectionEnd_ - cursorPos_ + 1;
  // The count includes the terminator. With characters 1 to 3 of "hello" selected, 2 bytes move
  // and "ho" remains; cell 1 is then redrawn and cells 2 to 4 are blanked.
  std::memmove(editBuffer_ + cursorPos_, editBuffer_ + selectionEnd_ + 1, size_t(n - selectionEnd_));
  selectionEnd_ = -1;
  drawTextFromToHighlight(cursorPos_, n - k - 1, 0);
  eraseTextFromTo(n - k, n - 1);
  return this;
}

// Puts c at the cursor and steps past it, or does nothing when the field is full. Inserting "b" at
// 1 in "ac" moves 2 bytes, the "c" and the terminator, and redraws cells 1 and 2.
StringEdit* StringEdit::addChar(int32_t c) {
  if (cursorPos_ < 0 || !editBuffer_) return this;
  const int32_t n = bufferLength();
  if (insertMode_) {
    if (n >= maxValueSize_) return this;
    std::memmove(editBuffer_ + cursorPos_ + 1, editBuffer_ + cursorPos_, size_t(n - cursorPos_ + 1));
    editBuffer_[cursorPos_] = char(c);
    drawTextFromToHighlight(cursorPos_, n, 0);
  } else {
    if (cursorPos_ >= maxValueSize_) return this;
    editBuffer_[cursorPos_] = char(c);
    // Overwriting at the end lengthens the text, so it needs a new terminator; the extra byte from
    // createBuffer() leaves room for it.
    if (cursorPos_ >= n) editBuffer_[cursorPos_ + 1] = 0;
    drawTextFromToHighlight(cursorPos_, cursorPos_, 0);
  }
  ++cursorPos_;
  return this;
}

// Closes the gap over the character at the cursor and blanks the cell that the shorter text no
// longer covers. At the end of the text there is nothing to delete. Backspace uses it too, after
// stepping the cursor back.
StringEdit* StringEdit::deleteChar() {
  const int32_t n = bufferLength();
  if (cursorPos_ < 0 || cursorPos_ >= n) return this;
  std::memmove(editBuffer_ + cursorPos_, editBuffer_ + cursorPos_ + 1, size_t(n - cursorPos_));
  drawTextFromToHighlight(cursorPos_, n - 2, 0);
  eraseTextFromTo(n - 1, n - 1);
  return this;
}

// Draws the cursor as a vertical line in front of character cursorPos_, measured in what is shown,
// so asterisks count in password mode. Erasing paints the same line in the background colour.
StringEdit* StringEdit::updateCursor(int32_t on) {
  if (cursorPos_ < 0 || !visible()) return this;
  Font* f = font();
  const char* shown = passwordMode_ && asteriskBuffer_ ? asteriskBuffer_ : editBuffer();
  const int32_t x = f ? f->widthOfNumChars(shown, cursorPos_) : 0;
  const int32_t color = !on ? textBackgroundIndex_ : insertMode_ ? insertCursorIndex_ : overwriteCursorIndex_;
  drawLineFromToColorIndex(pt_make(int16_t(x), 0), pt_make(int16_t(x), int16_t(height() - 1)), color);
  return this;
}

// Ends with the cursor drawn even if an event cuts the wait short, so the key handling that
// follows finds it on screen.
StringEdit* StringEdit::blinkCursor() {
  eraseCursor();
  blinkTimer_->waitNoEvents(0.25f);
  drawCursor();
  return this;
}

Layer* StringEdit::displayLayer() {
  // During an edit the buffer, not the stored text, is what the user must see.
  if (editingActive_) {
    drawTextFromToHighlight(0, -1, 0);
    return this;
  }
  DispText* t = textOrNil();
  if (!passwordMode_ || !t) return StringLayer::displayLayer();
  // A password never shows its characters: one asterisk for each.
  const std::string stars(std::strlen(t->str()), '*');
  if (!stars.empty())
    textWriteLengthAtFontForegroundBackgroundRuleClipBy(
        stars.c_str(), int16_t(stars.size() > 0x7FFF ? 0x7FFF : stars.size()), t->origin(), t->font(),
        t->colorIndex(), t->backgroundColorIndex(), t->rule(), clipList());
  return this;
}

// A drag is tried first, so a field with editing disabled can still be a drop source. Otherwise
// the field is highlighted while the held mouse is over it, and the edit starts on release inside.
// Releasing outside backs out and returns 0.
int StringEdit::leftButtonDown() {
  if (isDropSource()) {
    StringLayer::leftButtonDown();
    if (dropped()) return 1;
  }
  if (!editingEnabled_) return 0;
  bool inside = false;
  while (EventQ::leftButtonDown()) {
    inside = containsPt(EventQ::origin());
    if (inside) highlight();
    else unHighlight();
    display();
  }
  inside = containsPt(EventQ::origin());
  if (!inside) {
    unHighlight();
    display();
    return 0;
  }
  unHighlight();
  display();
  activate();
  return 1;
}

// ---- life cycle

void StringEdit::releaseBuffers() {
  wipe(editBuffer_, editBuffer_ ? size_t(bufferSize_) + 1 : 0);
  std::free(editBuffer_);
  std::free(blankBuffer_);
  std::free(asteriskBuffer_);
  editBuffer_ = blankBuffer_ = asteriskBuffer_ = nullptr;
}

void StringEdit::terminate() {
  errorMsg_.clear();
  if (blinkTimer_) blinkTimer_->free();
  blinkTimer_ = nullptr;
  releaseBuffers();
  StringLayer::terminate();
}
