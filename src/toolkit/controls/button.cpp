/*
 * Follows a mouse press on a raised or sunken text layer and reports it to a client. A press
 * enters through pressed, mouseButtonDown chooses the action for the mouse button, followPress
 * tracks the pointer until the release, and the client then receives userPushed: with the button
 * as argument. Latching and toggling do not happen by themselves: the client calls those methods
 * in reply. mouseButtonPushed_ links the steps, as zero means that no push took place and other
 * values select what action answers. The button owns its two state texts and its timer, but not
 * its client.
 */
#include "toolkit/controls/button.h"

#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "model/startup/startup_options.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/events/timer.h"

TS_CLASS(Button, StringLayer, TS_BORDER_LAYER_DESC "@c@@@@" "@****iiiiiii@@iiif@@@@", rt::Archivable::yes,
         TS_FIELDS(client_, leftAction_, middleAction_, rightAction_, controlAction_, group_, latchButton_,
                   toggleButton_, radioButton_, latched_, toggled_, waitWhileMouseButtonDown_, str1_, str2_,
                   mouseButtonPushed_, activated_, usesDelay_, pressDelay_, pressTimer_, activeColor_,
                   normalInsideColor_, highlightColor_),
         TS_FACTORY("new", create), TS_FACTORY("str:", str), TS_OP("client", client), TS_OP("client:", client),
         TS_OP("action", action), TS_OP("action:", action), TS_OP("leftButtonAction:", leftButtonAction),
         TS_OP("middleButtonAction:", middleButtonAction), TS_OP("rightButtonAction:", rightButtonAction),
         TS_OP("controlAction", controlAction), TS_OP("controlAction:", controlAction), TS_OP("group", group),
         TS_OP("group:", group), TS_OP("latchButton", latchButton), TS_OP("latchButton:", latchButton),
         TS_OP("toggleButton", toggleButton), TS_OP("toggleButton:", toggleButton),
         TS_OP("radioButton", radioButton), TS_OP("radioButton:", radioButton), TS_OP("latched", latched),
         TS_OP("toggled", toggled), TS_OP("waitWhileMouseButtonDown", waitWhileMouseButtonDown),
         TS_OP("waitWhileMouseButtonDown:", waitWhileMouseButtonDown),
         TS_OP("mouseButtonPushed", mouseButtonPushed), TS_OP("activated", activated), TS_OP("activate", activate),
         TS_OP("deactivate", deactivate), TS_OP("str1:", str1), TS_OP("str2:", str2), TS_OP("word1:", word1),
         TS_OP("word2:", word2), TS_OP("strs:", strs), TS_OP("words:", words),
         TS_OP("highlightColor:", highlightColor), TS_OP("highlight", highlight), TS_OP("unhighlight", unhighlight),
         TS_OP("highlighted", highlighted), TS_OP("pushedIn", pushedIn), TS_OP("poppedOut", poppedOut),
         TS_OP("pushIn", pushIn), TS_OP("popOut", popOut), TS_OP("latch", latch), TS_OP("unlatch", unlatch),
         TS_OP("switchLatchState", switchLatchState), TS_OP("toggle", toggle), TS_OP("useDelay:", useDelay),
         TS_OP("delay:", delay), TS_OP("ignore", ignore), TS_OP("userPushed:", userPushed),
         TS_OP("mouseButtonDown", mouseButtonDown));
TS_CLASS(DialogButton, Button, TS_BORDER_LAYER_DESC "@c@@@@" "@****iiiiiii@@iiif@@@@", rt::Archivable::yes,
         TS_FIELDS());

namespace {
// The action that makes a mouse button have no effect; mouseButtonDown compares with it before it
// follows a press.
const rt::Sel kIgnore = rt::sel<"ignore">;
rt::CharString* new_text(const char* s) { return rt::CharString::str(rt::CharString::staticClass(), s ? s : ""); }
}  // namespace

Button* Button::create(const rt::Class* cls) {
  // The cast is unchecked, so cls must be Button or one of its subclasses.
  return static_cast<Button*>(StringLayer::create(cls ? cls : staticClass()));
}

Button* Button::str(const rt::Class* cls, const char* text) {
  return static_cast<Button*>(StringLayer::str(cls ? cls : staticClass(), text));
}

Button* Button::initialize() {
  StringLayer::initialize();
  client_ = nullptr;
  // A new button reacts to no mouse button until an action is set.
  leftAction_ = middleAction_ = rightAction_ = kIgnore;
  controlAction_ = rt::Sel();
  group_ = latchButton_ = toggleButton_ = radioButton_ = latched_ = toggled_ = 0;
  waitWhileMouseButtonDown_ = 1;
  str1_ = new_text("");
  str2_ = new_text("");
  mouseButtonPushed_ = 0;
  activated_ = 1;
  usesDelay_ = 0;
  pressDelay_ = 0;
  pressTimer_ = Timer::create(Timer::staticClass());
  activeColor_ = stdText;
  normalInsideColor_ = stdBackground3D;
  highlightColor_ = stdBlue;
  borderWidth(2);
  if (normalInsideColor_) insideColor(normalInsideColor_);
  appearsNear(1);
  // Calls the base method directly, because the button's own unhighlight returns early when the
  // flag is not set.
  DispObject::unHighlight();
  return this;
}

Button* Button::client(rt::Object* c) {
  client_ = c;
  return this;
}

rt::Sel Button::action() const {
  // The codes are 1 for left, 3 for middle and 2 for right. The code stays after userPushed: until
  // the next press, so the client can still ask later. With 0, when nothing was pushed, the right
  // button's action is answered.
  return mouseButtonPushed_ == 1 ? leftAction_ : mouseButtonPushed_ == 3 ? middleAction_ : rightAction_;
}

Button* Button::action(rt::Sel op) {
  leftAction_ = middleAction_ = rightAction_ = op;
  return this;
}

Button* Button::leftButtonAction(rt::Sel op) {
  leftAction_ = op;
  return this;
}
Button* Button::middleButtonAction(rt::Sel op) {
  middleAction_ = op;
  return this;
}
Button* Button::rightButtonAction(rt::Sel op) {
  rightAction_ = op;
  return this;
}
Button* Button::controlAction(rt::Sel op) {
  controlAction_ = op;
  return this;
}
Button* Button::group(int32_t g) {
  group_ = g;
  return this;
}

// The three kinds exclude each other; clearing one leaves the others.
void Button::setKind(int32_t latch, int32_t toggle, int32_t radio) {
  latchButton_ = latch;
  toggleButton_ = toggle;
  radioButton_ = radio;
}
Button* Button::latchButton(int32_t flag) {
  if (flag) setKind(1, 0, 0);
  else latchButton_ = 0;
  return this;
}
Button* Button::toggleButton(int32_t flag) {
  if (flag) setKind(0, 1, 0);
  else toggleButton_ = 0;
  return this;
}
Button* Button::radioButton(int32_t flag) {
  if (flag) setKind(0, 0, 1);
  else radioButton_ = 0;
  return this;
}

Button* Button::waitWhileMouseButtonDown(int32_t flag) {
  waitWhileMouseButtonDown_ = flag;
  return this;
}

Button* Button::activate() {
  if (activated_) return this;
  activated_ = 1;
  // Goes to StringLayer directly, as does deactivate: the button's own color would overwrite
  // activeColor_, and the grey of an inactive button would then replace the colour to be restored
  // here.
  StringLayer::color(activeColor_);
  if (visible()) repaint();
  return this;
}

Button* Button::deactivate() {
  if (!activated_) return this;
  activated_ = 0;
  if (stdLightGrey) StringLayer::color(stdLightGrey);
  if (visible()) repaint();
  return this;
}

void Button::showText(rt::CharString* s) { assignSTR(s ? s->str() : ""); }

Button* Button::str1(const char* text) {
  str1_->assignSTR(text ? text : "");
  // The new text appears at once only if it belongs to the current state. On a latch button that
  // is up, str1 changes the display while a text given to str2 waits for latch. A button of
  // neither kind just stores both texts; strs is the call that changes what it shows.
  if ((toggleButton_ && !toggled_) || (latchButton_ && !latched_)) showText(str1_);
  return this;
}

Button* Button::str2(const char* text) {
  str2_->assignSTR(text ? text : "");
  if ((toggleButton_ && toggled_) || (latchButton_ && latched_)) showText(str2_);
  return this;
}

Button* Button::word1(rt::CharString* s) { return str1(s ? s->str() : ""); }
Button* Button::word2(rt::CharString* s) { return str2(s ? s->str() : ""); }

Button* Button::strs(const char* text) {
  // Both states get the same text, so a later toggle or latch leaves the wording unchanged.
  str1_->assignSTR(text ? text : "");
  str2_->assignSTR(text ? text : "");
  assignSTR(text);
  return this;
}

Button* Button::words(rt::CharString* s) { return strs(s ? s->str() : ""); }

StringLayer* Button::color(SolidColor* c) {
  activeColor_ = c;
  return StringLayer::color(c);
}

Button* Button::highlightColor(SolidColor* c) {
  highlightColor_ = c;
  return this;
}

Button* Button::highlight() {
  if (isHighlighted()) return this;
  DispObject::highlight();
  // The flag and the inside colour change together; unhighlight puts normalInsideColor_ back.
  if (highlightColor_) insideColor(highlightColor_);
  return this;
}

Button* Button::unhighlight() {
  if (!isHighlighted()) return this;
  DispObject::unHighlight();
  if (normalInsideColor_) insideColor(normalInsideColor_);
  return this;
}

// ---- the look

int Button::near() const { return appearsNear(); }

void Button::look(int n) { appearsNear(n); }

// Only the border changes: the inside and the text stay as they are.
void Button::redrawBorder() {
  if (visible()) drawShadow();
}

int32_t Button::pushedIn() const { return near() ? 0 : 1; }
int32_t Button::poppedOut() const { return near() ? 1 : 0; }

Button* Button::pushIn() {
  if (!near()) return this;
  // Starts the measurement that popOut waits on, so that a quick action still leaves the button
  // visibly pressed for the minimum time.
  if (usesDelay_ && pressTimer_) pressTimer_->start();
  look(0);
  redrawBorder();
  return this;
}

Button* Button::popOut() {
  if (near()) return this;
  // The wait comes before the look changes; afterwards the button would already be drawn raised.
  // It blocks the caller for whatever remains of pressDelay_.
  if (usesDelay_ && pressTimer_) pressTimer_->waitUntil(pressDelay_);
  look(1);
  redrawBorder();
  return this;
}

Button* Button::latch() {
  showText(str2_);
  look(0);
  // A full repaint, unlike in pushIn, because the text may have changed along with the border.
  if (visible()) repaint();
  latched_ = 1;
  return this;
}

Button* Button::unlatch() {
  showText(str1_);
  look(1);
  if (visible()) repaint();
  latched_ = 0;
  return this;
}

Button* Button::switchLatchState() { return latched_ ? unlatch() : latch(); }

Button* Button::toggle() {
  // The text is chosen from the old state, before the flag flips: a button with toggled_ at 0
  // shows str2_ and ends at 1.
  showText(toggled_ ? str1_ : str2_);
  // A press released on the button leaves it sunken. A toggle button shows its state by its text
  // alone, so it is raised again here.
  if (!near()) look(1);
  if (visible()) repaint();
  toggled_ = 1 - toggled_;
  return this;
}

Button* Button::useDelay(int32_t flag) {
  usesDelay_ = flag;
  // The default fills in only when no delay was given: delay(0.5) followed by useDelay(1) keeps
  // 0.5.
  if (flag == 1 && !(pressDelay_ > 0)) pressDelay_ = kDefaultPressDelay;
  return this;
}

Button* Button::delay(float seconds) {
  // Zero and negative times are ignored, and setting a time does not switch the delay on; useDelay
  // does that.
  if (seconds > 0) pressDelay_ = seconds;
  return this;
}

// ---- following a press

Button* Button::mouseButtonDown() {
  rt::Sel act;
  uint8_t gpEvent::*down = nullptr;
  // If several mouse buttons are down at once, left goes before middle and middle before right.
  // The pointer to member remembers which event flag belongs to the press.
  if (gp_currentEvent.left_down) mouseButtonPushed_ = 1, act = leftAction_, down = &gpEvent::left_down;
  else if (gp_currentEvent.middle_down) mouseButtonPushed_ = 3, act = middleAction_, down = &gpEvent::middle_down;
  else if (gp_currentEvent.right_down) mouseButtonPushed_ = 2, act = rightAction_, down = &gpEvent::right_down;
  // With no button down, or an empty or ignored action, the code goes back to 0. pressed takes
  // that as no push and the client hears nothing.
  if (!down || !act || act == kIgnore) {
    mouseButtonPushed_ = 0;
    return nullptr;
  }
  // Without waiting, the push counts as soon as the mouse button goes down, and the border is not
  // sunk.
  if (!waitWhileMouseButtonDown_) return this;
  if (followPress(&EventQ::readEvent)) return this;
  // Released outside: clearing the code cancels the push.
  mouseButtonPushed_ = 0;
  return nullptr;
}

Button* Button::followPress(uint32_t (*read)()) {
  uint8_t gpEvent::*down = nullptr;
  if (gp_currentEvent.left_down) down = &gpEvent::left_down;
  else if (gp_currentEvent.middle_down) down = &gpEvent::middle_down;
  else if (gp_currentEvent.right_down) down = &gpEvent::right_down;
  // A button that is already sunken, such as a latched one, keeps its look during the whole press;
  // only a raised one follows the pointer.
  const bool raisedAtStart = near() != 0;
  bool inside = false;
  // Each event is judged at its own position, the release included.
  for (;;) {
    inside = outsideContainsPt(gp_currentEvent.position) != 0;
    // Redraws only when the look disagrees with the pointer position, so moves that stay on one
    // side of the edge draw nothing.
    if (raisedAtStart && (inside ? near() : !near())) {
      look(inside ? 0 : 1);
      redrawBorder();
    }
    // Tested after the position, so the release event itself decides the result. Pressing on the
    // button, dragging off and releasing there sinks it, raises it and answers nil.
    if (!down || !(gp_currentEvent.*down)) break;
    // The reader must store the next event in gp_currentEvent, since the loop looks at nothing
    // else and would otherwise not end.
    read();
  }
  // On success a button that began raised is left sunken, and raising it is up to the caller or
  // client.
  return inside ? this : nullptr;
}

int Button::pressed() {
  if (!activated_ || !client_) return 0;
  // The answer is not needed, because mouseButtonPushed_ tells the same. The method answers 1 even
  // for a cancelled press, and 0 only for an inactive button or one without a client.
  mouseButtonDown();
  if (mouseButtonPushed_) client_->perform(rt::sel<"userPushed:">, this);
  return 1;
}

int Button::leftButtonDown() { return pressed(); }
int Button::middleButtonDown() { return pressed(); }
int Button::rightButtonDown() { return pressed(); }

PT Button::defaultExtent() const {
  // Room for the border on both sides plus 8: a border of 2 adds 12, so a text of 60 by 16 gives a
  // button of 72 by 28.
  const int grow = 2 * const_cast<Button*>(this)->borderWidth() + 8;
  return pt_add(StringLayer::defaultExtent(), pt_make(grow, grow));
}

void Button::terminate() {
  // Only the timer and the two texts are released; the client and the colours were stored as plain
  // references and stay with their owners.
  if (pressTimer_) pressTimer_->free();
  if (str1_) str1_->free();
  if (str2_) str2_->free();
  pressTimer_ = nullptr;
  str1_ = str2_ = nullptr;
  StringLayer::terminate();
}

// The size does not depend on the text, so labels must fit a width of 86. A touch screen gets a
// taller button, 38 instead of 30.
PT DialogButton::defaultExtent() const { return startupSettings.touchScreen ? pt_make(86, 38) : pt_make(86, 30); }
