/*
 * Asks a yes-or-no question in a layer that holds the text above two answer fields, and returns 1
 * for yes and 0 for no. str() builds and sizes the question; ask, askAt and forceAnswerAt all go
 * through openAndAsk, which shows it, reads keys and clicks until there is an answer, and takes it
 * down again. The three differ in where the question opens and in what a click outside the fields
 * means. The Confirmer owns its two fields, which are also its front layers.
 */
#include "toolkit/dialogs/confirmer.h"

#include <algorithm>
#include <string>

#include "runtime/class_def.h"
#include "toolkit/display/cursor.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/dialogs/text_lines.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/geometry/pt_arith.h"

TS_CLASS(Confirmer, StringLayer, TS_BORDER_LAYER_DESC "@c@@@@" "@@", rt::Archivable::no, TS_FIELDS(yes_, no_),
         TS_FACTORY("str:", str), TS_FACTORY("askSTR:", askSTR), TS_OP("yes", yes), TS_OP("no", no),
         TS_OP("yesSTR:", yesSTR), TS_OP("noSTR:", noSTR), TS_OP("format", format),
         TS_OP("defaultFormat", defaultFormat), TS_OP("ask", ask), TS_OP("askAt:", askAt),
         TS_OP("forceAnswerAt:", forceAnswerAt));

void styleAsQuestion(StringLayer* t) {
  if (Font* f = Font::standard(4)) t->font(f);
  setTextColors(t, stdBlack, stdYellow);
  t->borderColorIndex(stdIndexOr(stdBlack, 0));
  t->borderWidth(4);
  // Flat: a border of 3 or more is a band of the inside colour between lines of the border colour.
  t->looks3D(0);
}

// ---- creation

void drawQuestionText(StringLayer* l, PT centre) {
  drawTextLines(l, l->str(), l->font(), l->colorIndex(), l->insideColorIndex(), centre);
}

Confirmer* Confirmer::str(const char* text) {
  auto* c = static_cast<Confirmer*>(StringLayer::create(staticClass()));
  // The order matters: the font is set by the styling and the fields must exist before
  // defaultExtent measures both. The final extent() also places the fields.
  c->assignSTR(shownText(text).c_str());
  styleAsQuestion(c);
  c->yes(c->defaultYesObject());
  c->no(c->defaultNoObject());
  c->extent(c->defaultExtent());
  return c;
}

int Confirmer::askSTR(const char* text) {
  Confirmer* c = str(text);
  const int answer = c->ask();
  c->free();
  return answer;
}

StringLayer* Confirmer::answerField(const char* label) {
  StringLayer* f = StringLayer::strFont(nullptr, label, Font::standard(4));
  setTextColors(f, stdWhite, stdBlack);
  f->borderColorIndex(stdIndexOr(stdYellow, 3));
  f->borderWidth(4);
  f->looks3D(0);
  // Measured after font and border are set, with 10 pixels added each way as room around the
  // label.
  f->extent(pt_add(f->defaultExtent(), pt_make(10, 10)));
  return f;
}

StringLayer* Confirmer::defaultYesObject() { return answerField(defaultYesStr()); }
StringLayer* Confirmer::defaultNoObject() { return answerField(defaultNoStr()); }
const char* Confirmer::yesStr() const { return yes_ ? yes_->str() : ""; }
const char* Confirmer::noStr() const { return no_ ? no_->str() : ""; }

void Confirmer::replaceField(StringLayer*& slot, StringLayer* field) {
  if (slot) {
    // The old field leaves the front layers before it is freed, so that the list does not keep a
    // dead pointer. The new one now belongs to the Confirmer; null leaves the slot empty.
    removeFrontLayer(slot);
    slot->free();
  }
  slot = field;
  if (field) addFrontLayer(field);
}

Confirmer* Confirmer::yes(StringLayer* field) {
  replaceField(yes_, field);
  return this;
}

Confirmer* Confirmer::no(StringLayer* field) {
  replaceField(no_, field);
  return this;
}

namespace {
// A field sized to its text plus 10 pixels each way.
void relabel(StringLayer* field, const char* text) {
  if (!field) return;
  const std::string label = text ? text : "";  // the text may be the field's own
  field->assignSTR(label.c_str());
  field->extent(pt_add(field->defaultExtent(), pt_make(10, 10)));
}
}  // namespace

Confirmer* Confirmer::yesSTR(const char* text) {
  relabel(yes_, text);
  return this;
}

Confirmer* Confirmer::noSTR(const char* text) {
  relabel(no_, text);
  return this;
}

PT Confirmer::textExtent() const { return textLinesExtent(font(), StringLayer::str()); }

PT Confirmer::defaultExtent() const {
  const PT t = textExtent();
  // Wide enough for the text or for both fields with a 10 pixel gap, whichever is more. A text of
  // 200 by 20 with fields 60 and 50 wide and 30 high gives 200 + 20 = 220 by 20 + 30 + 30 = 80.
  const int fields = (yes_ ? yes_->outsideWidth() : 0) + (no_ ? no_->outsideWidth() : 0) + 10;
  const int w = (pt_x(t) > fields ? pt_x(t) : fields) + 20;
  const int fh = std::max(yes_ ? yes_->outsideHeight() : 0, no_ ? no_->outsideHeight() : 0);
  return pt_make(w, pt_y(t) + fh + 30);
}

Quad* Confirmer::extent(PT e) {
  StringLayer::extent(e);
  // The fields are placed by fractions of the layer's size, so each resize must place them again.
  format();
  return this;
}

Confirmer* Confirmer::format() {
  if (yes_) yes_->outsideCenter(pointAt(0.25f, 0.75f));
  if (no_) no_->outsideCenter(pointAt(0.75f, 0.75f));
  return this;
}

Confirmer* Confirmer::defaultFormat() {
  // The fields are resized to their labels first, because defaultExtent adds up their outside
  // sizes.
  for (StringLayer* f : {yes_, no_})
    if (f) relabel(f, f->str());
  extent(defaultExtent());
  return this;
}

// ---- asking

template <class Judge>
int Confirmer::readAnswer(Judge judge) {
  modalWaitKeyOrButton();
  if (modalKeyEvent()) {
    const int said = modalKeyAnswer(gp_currentEvent.key_code);
    // The key's character and release stay with the question.
    modalWaitNoKeyOrButton();
    return said;
  }
  // A wait that ends with neither key nor button counts as No, which also ends the loop in
  // openAndAsk.
  if (!modalAnyButtonDown()) return 0;
  // The click is judged once the button is up, so sliding off a field before letting go changes
  // the answer.
  modalWaitNoButton();
  return judge(gp_currentEvent.position);
}

int Confirmer::ask() {
  outsideCenter(EventQ::origin());
  return forceAnswerAt(outsideOrigin());
}

// Opens the question at the point and reads clicks until judge answers 0 or 1 for the release
// point; nobody to ask in the background: logged and answered No.
template <class Judge>
int Confirmer::openAndAsk(PT p, Judge judge) {
  // Checked before the cursor is pushed or the layer attached, so this return has nothing to undo.
  if (modalBackground() || modalNobodyToAnswer()) {
    MsgBox::logText("Question", StringLayer::str());
    return 0;
  }
  Cursor::push(Cursor::plusCursor());
  if (baseLayer) attachTo(baseLayer);
  openAt(p);
  int answer = -1;
  while (answer < 0) answer = readAnswer(judge);
  Cursor::pop();
  closeUp();
  // Detached but not freed, so the same question can be asked again; askSTR frees the one it made.
  if (backLayer()) backLayer()->removeFrontLayer(this);
  return answer;
}

int Confirmer::askAt(PT p) {
  // A click anywhere but on the yes field means No, so one click always settles it.
  return openAndAsk(p, [this](PT at) { return yes_ && yes_->outsideContainsPt(at) ? 1 : 0; });
}

int Confirmer::forceAnswerAt(PT p) {
  // Only a click on one of the fields answers; the -1 sends openAndAsk round for another. A key
  // still goes through modalKeyAnswer, not through this judge.
  return openAndAsk(p, [this](PT at) {
    if (yes_ && yes_->outsideContainsPt(at)) return 1;
    if (no_ && no_->outsideContainsPt(at)) return 0;
    return -1;  // elsewhere: ignored
  });
}

// ---- drawing

Layer* Confirmer::displayLayer() {
  // The text centred at a quarter of the height, above the fields.
  drawQuestionText(this, asRelative(pointAt(0.5f, 0.25f)));
  return this;
}

void Confirmer::terminate() {
  if (frontLayers()) {
    for (StringLayer** f : {&yes_, &no_})
      if (*f) {
        // Taken out of the list before being freed, and the pointer cleared, so neither the list
        // nor the slot refers to a freed field when StringLayer::terminate runs.
        removeFrontLayer(*f);
        (*f)->free();
        *f = nullptr;
      }
  }
  StringLayer::terminate();
}
