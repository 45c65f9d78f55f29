/*
 * Runs a framed text modally over the screen, ending on the user's key or button or when a set
 * time has passed. The prompting class methods build the prompter through plain, centre it on the
 * pointer, wait and free it before returning; showStr hands a styled one to the caller instead.
 * Both waits put their waiting between open and close, and write the text to the log when they
 * cannot be shown.
 */
#include "toolkit/dialogs/prompter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "runtime/class_def.h"
#include "toolkit/display/cursor.h"
#include "toolkit/dialogs/confirmer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/dialogs/text_lines.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"
#include "toolkit/geometry/pt_arith.h"
#include "toolkit/events/timer.h"

TS_CLASS(Prompter, StringLayer, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("showStr:", showStr),
         TS_FACTORY("promptSTR:", promptSTR), TS_FACTORY("waitFor:promptSTR:", waitForPromptSTR),
         TS_OP("prompt", prompt), TS_OP("waitForUser", waitForUser), TS_OP("waitFor:", waitFor));

namespace {
constexpr int kPromptChars = 512;
}

Prompter* Prompter::plain(const char* text) {
  auto* p = static_cast<Prompter*>(StringLayer::create(staticClass()));
  p->assignSTR(shownText(text).c_str());
  p->extent(p->defaultExtent());
  return p;
}

Prompter* Prompter::showStr(const char* text) {
  Prompter* p = plain(text);
  styleAsQuestion(p);
  // plain took the size before the styling, so it is taken again here.
  p->extent(p->defaultExtent());
  return p;
}

const rt::Class* Prompter::promptSTR(const char* text) {
  Prompter* p = plain(text);
  p->prompt();
  p->free();
  return staticClass();
}

const rt::Class* Prompter::promptFormat(const char* format, ...) {
  char text[kPromptChars];
  va_list ap;
  va_start(ap, format);
  vformatText(text, sizeof text, format, ap);
  va_end(ap);
  return promptSTR(text);
}

const rt::Class* Prompter::waitForPromptSTR(int32_t milliseconds, const char* text) {
  Prompter* p = plain(text);
  p->outsideCenter(EventQ::origin());
  p->waitFor(milliseconds);
  p->free();
  return staticClass();
}

const rt::Class* Prompter::waitForPromptFormat(int32_t milliseconds, const char* format, ...) {
  char text[kPromptChars];
  va_list ap;
  va_start(ap, format);
  vformatText(text, sizeof text, format, ap);
  va_end(ap);
  return waitForPromptSTR(milliseconds, text);
}

PT Prompter::defaultExtent() const {
  const PT t = textLinesExtent(font(), str());
  // Two lines, the wider one 100 across, in a font 12 high measure (100, 24) and give a prompter
  // of (120, 48).
  return pt_make(pt_x(t) + 20, 2 * pt_y(t));
}

Layer* Prompter::displayLayer() {
  drawQuestionText(this, pt_make(width() / 2, height() / 2));
  return this;
}

Prompter* Prompter::prompt() {
  outsideCenter(EventQ::origin());
  return waitForUser();
}

Prompter* Prompter::open() {
  if (baseLayer) attachTo(baseLayer);
  openAt(outsideOrigin());
  return this;
}

Prompter* Prompter::close() {
  closeUp();
  if (backLayer()) backLayer()->removeFrontLayer(this);
  return this;
}

Prompter* Prompter::waitForUser() {
  if (modalBackground() || modalNobodyToAnswer()) {
    MsgBox::logText("Prompt", str());
    return this;
  }
  open();
  Cursor::push(Cursor::blankCursor());
  // The cursor stays blank and the prompter open until the second wait has ended too. The pop
  // below must match the push above, or the blank cursor would remain current.
  modalWaitKeyOrButton();
  modalWaitNoKeyOrButton();
  Cursor::pop();
  return close();
}

Prompter* Prompter::waitFor(int32_t milliseconds) {
  // Only background mode matters here, since the time runs out without an answer; waitForUser also
  // needs somebody who can answer.
  if (modalBackground()) {
    MsgBox::logText("Prompt", str());
    return this;
  }
  open();
  // Lets pending window messages be handled once, so the prompter is on the screen.
  EventQ::eventReady();
  Timer* t = Timer::create(nullptr);
  // 40000 is cut to 32767 and waits 32.767 seconds; a negative time becomes 0.
  t->sleepUntil(float(std::clamp(milliseconds, 0, 32767)) / 1000.0f);
  t->free();
  return close();
}
