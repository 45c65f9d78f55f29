/*
 * Builds message boxes with a row of one or two buttons and gets the user's answer, either in a
 * modal loop or through the event handlers. The confirm and decide operations make a box, show it,
 * run forceResponse and delete the box before they return. forceResponse answers the chosen
 * button; outside it, userPushed and keyboardEvent have the client perform the button's action
 * instead. Layout goes through format, which sizes the dialog from its parts before placing them.
 * One Escape flag is shared by all dialogs.
 */
#include "toolkit/dialogs/dialog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/key_codes.h"
#include "runtime/class_def.h"
#include "toolkit/display/cursor.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/scroll_list.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/geometry/pt_arith.h"

TS_CLASS(Dialog, MsgBox, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no,
         TS_FIELDS(client_, yesButton_, noButton_, buttonGroup_, singleButton_, mustDo_), TS_FACTORY("new", create),
         TS_FACTORY("confirmSTR:", confirmSTR), TS_FACTORY("confirmErrorSTR:", confirmErrorSTR),
         TS_FACTORY("confirmWarningSTR:", confirmWarningSTR), TS_FACTORY("confirmHelpSTR:", confirmHelpSTR),
         TS_FACTORY("decideSTR:", decideSTR), TS_FACTORY("decideErrorSTR:", decideErrorSTR),
         TS_FACTORY("decideWarningSTR:", decideWarningSTR), TS_FACTORY("decideSTR:yesSTR:noSTR:", decideSTRyesSTRnoSTR),
         TS_FACTORY("enableDisableFeatureSTR:", enableDisableFeatureSTR), TS_FACTORY("wasEscaped", wasEscaped),
         TS_OP("client:", client), TS_OP("client", client), TS_OP("addNoButton", addNoButton),
         TS_OP("mustDo:", mustDo), TS_OP("mustDo", mustDo), TS_OP("yesSTR:", yesSTR), TS_OP("noSTR:", noSTR),
         TS_OP("forceResponse", forceResponse), TS_OP("userPushed:", userPushed), TS_OP("ignore", ignore));

namespace {

// Cleared when a dialog is made, when forceResponse starts and at each keyboardEvent, so a caller
// must read it through wasEscaped before any of these happens again.
int32_t g_escaped = 0;
constexpr int kFormatBytes = 4096;

const rt::Class* dialogClass(const rt::Class* cls) { return cls ? cls : Dialog::staticClass(); }

}  // namespace

// ---- creation

Dialog* Dialog::create(const rt::Class* cls) { return static_cast<Dialog*>(MsgBox::create(dialogClass(cls))); }

// The part of "new" that makes a message box a dialog.
void Dialog::madeNew() {
  // The dialog is its own client until another is set, so its buttons' actions are performed on
  // itself.
  client_ = this;
  // Must be set before defaultButtonGroup runs, which reads it to decide whether to make a NO
  // button.
  singleButton_ = 1;
  mustDo_ = 0;
  buttonGroup(defaultButtonGroup());
  g_escaped = 0;
}

Dialog* Dialog::titleSTRyesSTR(const rt::Class* cls, const char* title, const char* yes) {
  Dialog* d = create(cls);
  d->titleSTR(title);
  d->yesSTR(yes);
  return d;
}

// The cast holds only if cls is Dialog or a subclass of it; nil stands for Dialog.
Dialog* Dialog::ofKind(const rt::Class* cls, MsgBox* (*kind)(const rt::Class*, const char*), const char* text) {
  return static_cast<Dialog*>(kind(dialogClass(cls), text));
}

// ---- confirm and decide

namespace {
const rt::Class* confirmWith(const rt::Class* cls, MsgBox* (*kind)(const rt::Class*, const char*), const char* text);
}

const rt::Class* Dialog::confirmSTR(const rt::Class* cls, const char* text) {
  return confirmWith(cls, &MsgBox::newMessageSTR, text);
}
const rt::Class* Dialog::confirmErrorSTR(const rt::Class* cls, const char* text) {
  return confirmWith(cls, &MsgBox::newErrorMessageSTR, text);
}
const rt::Class* Dialog::confirmWarningSTR(const rt::Class* cls, const char* text) {
  return confirmWith(cls, &MsgBox::newWarningMessageSTR, text);
}
const rt::Class* Dialog::confirmHelpSTR(const rt::Class* cls, const char* text) {
  return confirmWith(cls, &MsgBox::newHelpMessageSTR, text);
}

// Form returns only after its dialog has been answered and deleted, so the stack buffer outlives
// the use of the text.
#define TS_DIALOG_SPRINTF(Result, Name, Form)                           \
  Result Dialog::Name(const rt::Class* cls, const char* format, ...) { \
    char text[kFormatBytes];                                           \
    va_list ap;                                                        \
    va_start(ap, format);                                              \
    vformatText(text, sizeof text, format, ap);                        \
    va_end(ap);                                                        \
    return Form(cls, text);                                            \
  }
TS_DIALOG_SPRINTF(const rt::Class*, confirmSprintf, confirmSTR)
TS_DIALOG_SPRINTF(const rt::Class*, confirmErrorSprintf, confirmErrorSTR)
TS_DIALOG_SPRINTF(const rt::Class*, confirmWarningSprintf, confirmWarningSTR)
TS_DIALOG_SPRINTF(const rt::Class*, confirmHelpSprintf, confirmHelpSTR)
TS_DIALOG_SPRINTF(int, decideSprintf, decideSTR)
TS_DIALOG_SPRINTF(int, decideErrorSprintf, decideErrorSTR)
TS_DIALOG_SPRINTF(int, decideWarningSprintf, decideWarningSTR)
#undef TS_DIALOG_SPRINTF

namespace {
const rt::Class* confirmWith(const rt::Class* cls, MsgBox* (*kind)(const rt::Class*, const char*), const char* text) {
  Dialog* d = static_cast<Dialog*>(kind(dialogClass(cls), text));
  EventQ::flush();
  d->show();
  // The answer is dropped and the class returned, so a caller who must know about Escape asks
  // wasEscaped afterwards.
  d->forceResponse();
  d->deleteLayer();
  return dialogClass(cls);
}
}  // namespace

int Dialog::decide(Dialog* d, const char* yes, const char* no) {
  // Comes first, because addNoButton sets the yes label to "YES" and noSTR does nothing until the
  // NO button exists.
  d->addNoButton();
  if (yes) d->yesSTR(yes);
  if (no) d->noSTR(no);
  // The added button and the labels can change the width of the row, so layout and centring wait
  // until they are set.
  d->format();
  d->centreOnDesktop();
  d->show();
  EventQ::flush();
  DialogButton* answer = d->forceResponse();
  // Compared before deleteLayer, while yesButton_ can still be read. NO and a nil answer both give
  // 0.
  const int chosen = answer && answer == d->yesButton_ ? 1 : 0;
  d->deleteLayer();
  return chosen;
}

int Dialog::decideSTR(const rt::Class* cls, const char* text) {
  return decide(ofKind(cls, &MsgBox::newMessageSTR, text), nullptr, nullptr);
}
int Dialog::decideErrorSTR(const rt::Class* cls, const char* text) {
  return decide(ofKind(cls, &MsgBox::newErrorMessageSTR, text), nullptr, nullptr);
}
int Dialog::decideWarningSTR(const rt::Class* cls, const char* text) {
  return decide(ofKind(cls, &MsgBox::newWarningMessageSTR, text), nullptr, nullptr);
}
int Dialog::decideSTRyesSTRnoSTR(const rt::Class* cls, const char* text, const char* yes, const char* no) {
  return decide(ofKind(cls, &MsgBox::newMessageSTR, text), yes, no);
}
int Dialog::decideErrorSTRyesSTRnoSTR(const rt::Class* cls, const char* text, const char* yes, const char* no) {
  return decide(ofKind(cls, &MsgBox::newErrorMessageSTR, text), yes, no);
}

int Dialog::enableDisableFeatureSTR(const rt::Class* cls, const char* text) {
  Dialog* d = create(cls);
  d->titleSTR("Enable or Disable Feature");
  d->messageSTR(text);
  return decide(d, "Enable", "Disable");
}

int32_t Dialog::wasEscaped() { return g_escaped; }

// ---- buttons

Dialog* Dialog::client(rt::Object* c) {
  client_ = c;
  return this;
}

Dialog* Dialog::okCancelWithSpacer(int16_t width) {
  addNoButton();
  yesSTR(" OK ");
  noSTR(" Cancel ");
  messageSTR("                                        ");
  if (TextLayer* t = textLayer()) {
    t->borderWidth(0);
    // Only the width is forced and the height is kept; a width of 0 or less leaves both alone.
    if (width > 0) t->outsideExtent(pt_make(width, t->outsideHeight()));
    if (stdBackground3D) {
      t->color(stdBackground3D)->insideColor(stdBackground3D);
      t->backgroundColor(stdBackground3D);
    }
  }
  return this;
}

// Overwrites the yes label, so callers set theirs afterwards. Without a button group the new
// button is stored but put in no row.
Dialog* Dialog::addNoButton() {
  singleButton_ = 0;
  noButton_ = defaultNoButton();
  if (buttonGroup_) buttonGroup_->addFrontLayer(noButton_);
  return yesSTR("YES");
}

Dialog* Dialog::mustDo(int32_t flag) {
  mustDo_ = flag;
  return this;
}

// The old group is freed with its layers, so g must not be the group already held. yesButton_ and
// noButton_ are not touched here: whoever passes a new group must point them at its buttons, as
// defaultButtonGroup does.
Dialog* Dialog::buttonGroup(LayerGroup* g) {
  if (buttonGroup_) {
    removeFrontLayer(buttonGroup_);
    buttonGroup_->freeFrontLayers();
    buttonGroup_->free();
  }
  buttonGroup_ = g;
  // defaultButtonGroup has already added its group to the dialog; the test keeps it from being
  // added twice.
  if (g && g->backLayer() != this) addFrontLayer(g);
  return this;
}

// An existing button is replaced in the row and freed, so b must be a different button. Without a
// group, b is only stored and nothing is freed.
Dialog* Dialog::yesButton(DialogButton* b) {
  if (yesButton_ && buttonGroup_) {
    buttonGroup_->replaceWith(yesButton_, b);
    yesButton_->free();
  } else if (buttonGroup_) {
    buttonGroup_->addFrontLayer(b);
  }
  yesButton_ = b;
  return this;
}

// singleButton_ stays as it is. The key handling goes by noButton_, so once a button is set here,
// an arbitrary key no longer answers for the yes button.
Dialog* Dialog::noButton(DialogButton* b) {
  if (noButton_ && buttonGroup_) {
    buttonGroup_->replaceWith(noButton_, b);
    noButton_->free();
  } else if (buttonGroup_) {
    buttonGroup_->addFrontLayer(b);
  }
  noButton_ = b;
  return this;
}

// With no button, the getters answer an empty selector and the setters drop the one given.
rt::Sel Dialog::yesSelector() const { return yesButton_ ? yesButton_->action() : rt::Sel{}; }
Dialog* Dialog::yesSelector(rt::Sel s) {
  if (yesButton_) yesButton_->action(s);
  return this;
}
rt::Sel Dialog::noSelector() const { return noButton_ ? noButton_->action() : rt::Sel{}; }
Dialog* Dialog::noSelector(rt::Sel s) {
  if (noButton_) noButton_->action(s);
  return this;
}

Dialog* Dialog::yesSTR(const char* text) {
  if (yesButton_) yesButton_->assignSTR(text);
  return this;
}

Dialog* Dialog::noSTR(const char* text) {
  if (noButton_) noButton_->assignSTR(text);
  return this;
}

DialogButton* newDialogButton(const char* label, rt::Object* client) {
  auto* b = static_cast<DialogButton*>(Button::str(DialogButton::staticClass(), label));
  b->borderWidth(2);
  b->client(client);
  return b;
}

// The yes and no buttons: the dialog as client and the press delay on.
DialogButton* Dialog::newButton(const char* label) {
  DialogButton* b = newDialogButton(label, this);
  b->useDelay(1);
  return b;
}

DialogButton* Dialog::defaultYesButton() { return newButton("OK"); }
DialogButton* Dialog::defaultNoButton() { return newButton("NO"); }

// Sets yesButton_ and noButton_ as it builds, and adds the group to the dialog but leaves storing
// it to buttonGroup.
LayerGroup* Dialog::defaultButtonGroup() {
  yesButton_ = defaultYesButton();
  noButton_ = singleButton_ ? nullptr : defaultNoButton();
  LayerGroup* g = LayerGroup::create(nullptr);
  g->borderWidth(partBorderWidth_);
  g->insideColorIndex(insideColorIndex());
  // The starting size is twice the yes button each way, so a 40 by 20 button gives 80 by 40;
  // autoSizing is turned on only after that.
  g->extent(pt_make(2 * yesButton_->width(), 2 * yesButton_->height()));
  g->autoSizing(1);
  g->addFrontLayer(yesButton_);
  if (noButton_) g->addFrontLayer(noButton_);
  addFrontLayer(g);
  return g;
}

// ---- layout

MsgBox* Dialog::format() {
  // The order matters: setSelf needs the sizes of the parts, the button row is placed from the
  // dialog's new bottom and width, and the body starts under the title, so it follows
  // resetTitleLayer.
  setApplicationLayer();
  setSelf();
  resetTitleLayer();
  resetButtonGroup();
  resetApplicationLayer();
  return this;
}

// The widest part gives the width, and the heights add up on top of 2. A title of 120 by 20, a
// body of 200 by 60 and a row of 90 by 30 make 200 by 112; missing parts are left out.
MsgBox* Dialog::setSelf() {
  int w = 0, h = 2;
  for (Layer* part : {static_cast<Layer*>(titleLayer_), applicationLayer_, static_cast<Layer*>(buttonGroup_)})
    if (part) {
      w = std::max<int>(w, part->outsideWidth());
      h += part->outsideHeight();
    }
  extent(pt_make(w, h));
  return this;
}

Dialog* Dialog::resetButtonGroup() {
  if (!buttonGroup_) return this;
  // Placed from the dialog's bottom edge: a bottom of 300 and a row height of 30 give a top of
  // 272. The width follows the dialog, so setSelf must have run.
  buttonGroup_->outsideOrigin(pt_make(left(), bottom() - buttonGroup_->outsideHeight() + 2));
  buttonGroup_->outsideExtent(pt_make(width(), buttonGroup_->outsideHeight()));
  return this;
}

MsgBox* Dialog::resetApplicationLayer() {
  if (!applicationLayer_) return this;
  // Without a title the body starts at the dialog's own top, with no gap of 2.
  const int top = titleLayer_ ? titleLayer_->adjacentBottom() + 2 : this->top();
  applicationLayer_->outsideOrigin(pt_make(left(), top));
  applicationLayer_->outsideExtent(pt_make(width(), applicationLayer_->outsideHeight()));
  return this;
}

// ---- the modal loop

int Dialog::doLoopEvent(int32_t*) {
  subclassResponsibility(rt::sel<"doLoopEvent:">);
  return 1;
}

// The button stays in until key and mouse are released, so the press that answered is not still
// held when the caller goes on.
void Dialog::press(Button* b) {
  b->pushIn();
  modalWaitNoKeyOrButton();
  b->popOut();
}

DialogButton* Dialog::forceResponse() {
  g_escaped = 0;
  if (modalBackground()) {
    // Nobody is there to answer: the text goes to the log and Return's answer is taken.
    logText(title(), messageText());
    return yesButton_;
  }
  if (modalNobodyToAnswer()) {
    // No display and no scripted input: the wait could never end. Logged and taken as Escape.
    logText(title(), messageText());
    g_escaped = 1;
    return noButton_ ? noButton_ : yesButton_;
  }
  // A key or button still held from before must be let go first, or it could answer the dialog at
  // once.
  modalWaitNoKeyOrButton();
  // Each return below pops this cursor again; a new exit must do the same.
  Cursor::push(responseCursor());
  const int looping = loopingOn();
  if (looping && initLoopEvent()) {
    cleanupLoopEvent();
    Cursor::pop();
    return nullptr;
  }
  // Collected once, so a button added to the row while the loop runs takes no presses. Layers of
  // other classes are passed over.
  std::vector<DialogButton*> buttons;
  if (buttonGroup_)
    for (uint32_t i = 0; i < buttonGroup_->frontLayerCount(); ++i)
      if (Layer* l = buttonGroup_->frontLayerAtIndex(i); l->is<DialogButton>())
        buttons.push_back(static_cast<DialogButton*>(l));
  DialogButton* answer = nullptr;
  while (!answer) {
    if (!looping) {
      modalWaitKeyOrButton();
    } else {
      int32_t done = 0;
      // doLoopEvent runs on each turn, also on the one that read a key or press. Setting done ends
      // this wait, while a nonzero return gives up the whole dialog with nil.
      while (!done) {
        if (EventQ::eventReady()) {
          modalRead();
          if (modalKeyEvent() || modalAnyButtonDown()) done = 1;
        }
        if (doLoopEvent(&done)) {
          cleanupLoopEvent();
          Cursor::pop();
          return nullptr;
        }
      }
      // Cleanup follows each round of waiting although initLoopEvent ran only once, so an override
      // must bear repeated calls.
      cleanupLoopEvent();
    }
    const gpEvent& e = gp_currentEvent;
    if (e.type == kEvKeyboard) {
      if (e.key_code == kKeyEscape) g_escaped = 1;
      // 1 stands for yes and 0 for no; another value leaves a two-button dialog waiting.
      const int said = modalKeyAnswer(e.key_code);
      // A single-button dialog takes any key as its one button.
      answer = said == 1 || !noButton_ ? yesButton_ : said == 0 ? noButton_ : nullptr;
    } else {
      // Copied, because e refers to the current event, which the modal reads inside followPress
      // replace.
      const PT p = e.position;
      // The press is followed through the modal reads; a greyed button takes no press.
      for (DialogButton* b : buttons)
        if (b->containsPt(p)) {
          if (b->activated()) answer = static_cast<DialogButton*>(b->followPress(&modalRead));
          break;
        }
      // Also reached after a press on a greyed button, or one for which followPress gave nil, with
      // the point where the press began.
      if (!answer) pressOutsideButtons(p);
    }
    // Waits for the release, so that one key or press is not handled again on the next turn.
    if (!answer) modalWaitNoKeyOrButton();
    if (!answer && modalNobodyToAnswer()) {
      // The input ran out and nothing more can come: taken as Escape.
      g_escaped = 1;
      answer = noButton_ ? noButton_ : yesButton_;
    }
  }
  press(answer);
  Cursor::pop();
  return answer;
}

Cursor* Dialog::responseCursor() { return Cursor::builtin(Cursor::kGlasses); }

void Dialog::pressOutsideButtons(PT p) {
  const gpEvent& e = gp_currentEvent;
  if (e.middle_down || (e.left_down && titleLayer_ && titleLayer_->containsPt(p))) moveFromUser();
}

Dialog* Dialog::userPushed(Button* b) {
  // A button with no action, or with "ignore", is not even shown pushed in.
  if (!b || !b->action() || b->action() == rt::sel<"ignore">) return this;
  b->pushIn();
  modalWaitNoButton();
  b->popOut();
  // This is the dialog's client, not the button's: newButton makes the dialog itself the client of
  // its buttons.
  if (client_) client_->perform(b->action());
  return this;
}

int Dialog::processEvent() {
  // Only the value 1 turns this on; the answer is then 1 whatever the message box made of the
  // event.
  if (mustDo_ == 1 && visible()) {
    MsgBox::processEvent();
    return 1;
  }
  return MsgBox::processEvent();
}

int Dialog::keyboardEvent() {
  // Cleared even if the key is then refused, so a later key wipes out an earlier Escape.
  g_escaped = 0;
  if ((mustDo_ != 1 && !keysWithoutModalLoop()) || !visible()) return 0;
  DialogButton* b = nullptr;
  switch (gp_currentEvent.key_code) {
    case kKeyLineFeed:
    case kKeyReturn: b = yesButton_; break;
    case kKeyEscape:
      g_escaped = 1;
      b = noButton_ ? noButton_ : yesButton_;
      break;
    default: return 0;
  }
  if (b) {
    // Unlike userPushed, this does not wait for a release.
    b->pushIn();
    b->popOut();
    if (client_ && b->action()) client_->perform(b->action());
  }
  return 1;
}

int dialog_decide(const char* text) { return Dialog::decideSTR(Dialog::staticClass(), text); }
