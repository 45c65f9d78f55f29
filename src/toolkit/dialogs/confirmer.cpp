#include "toolkit/dialogs/confirmer.h"

#include <algorithm>

#include "model/runtime/class_def.h"
#include "toolkit/cursor.h"
#include "toolkit/dialogs/modal_wait.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/event_q.h"
#include "toolkit/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/pt_arith.h"

TS_CLASS(Confirmer, BoxText, TS_BORDER_LAYER_DESC "@ii@@", rt::Archivable::no, TS_FIELDS(yes_, no_),
         TS_FACTORY("str:", str), TS_FACTORY("askSTR:", askSTR), TS_OP("yes", yes), TS_OP("no", no),
         TS_OP("yesSTR:", yesSTR), TS_OP("noSTR:", noSTR), TS_OP("format", format),
         TS_OP("defaultFormat", defaultFormat), TS_OP("ask", ask), TS_OP("askAt:", askAt),
         TS_OP("forceAnswerAt:", forceAnswerAt));

void styleAsQuestion(BoxText* t) {
  t->font(Font::standard(4));
  t->textColorIndex(stdIndexOr(stdBlack, 0));
  t->insideColorIndex(stdIndexOr(stdYellow, 3));
  t->borderColorIndex(stdIndexOr(stdBlack, 0));
  t->borderWidth(4);
  // Flat: a border of 3 or more is a band of the inside colour between lines of the border colour.
  t->looks3D(0);
}

// ---- creation

Confirmer* Confirmer::str(const char* text) {
  Confirmer* c = rt::make<Confirmer>();
  c->initialize();
  c->text_ = shownText(text);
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

BoxText* Confirmer::answerField(const char* label) {
  BoxText* f = BoxText::strFontColor(label, Font::standard(4), stdIndexOr(stdWhite, 15));
  f->insideColorIndex(stdIndexOr(stdBlack, 0));
  f->borderColorIndex(stdIndexOr(stdYellow, 3));
  f->borderWidth(4);
  f->looks3D(0);
  f->extent(pt_add(f->defaultExtent(), pt_make(10, 10)));
  return f;
}

BoxText* Confirmer::defaultYesObject() { return answerField(defaultYesStr()); }
BoxText* Confirmer::defaultNoObject() { return answerField(defaultNoStr()); }
const char* Confirmer::yesStr() const { return yes_ ? yes_->str() : ""; }
const char* Confirmer::noStr() const { return no_ ? no_->str() : ""; }

void Confirmer::replaceField(BoxText*& slot, BoxText* field) {
  if (slot) {
    removeFrontLayer(slot);
    slot->free();
  }
  slot = field;
  if (field) addFrontLayer(field);
}

Confirmer* Confirmer::yes(BoxText* field) {
  replaceField(yes_, field);
  return this;
}

Confirmer* Confirmer::no(BoxText* field) {
  replaceField(no_, field);
  return this;
}

namespace {
// A field sized to its text plus 10 pixels each way.
void relabel(BoxText* field, const char* text) {
  if (field) field->assignSTR(text)->extent(pt_add(field->defaultExtent(), pt_make(10, 10)));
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

PT Confirmer::defaultExtent() const {
  const PT t = textExtent();
  const int fields = (yes_ ? yes_->outsideWidth() : 0) + (no_ ? no_->outsideWidth() : 0) + 10;
  const int w = (pt_x(t) > fields ? pt_x(t) : fields) + 20;
  const int fh = std::max(yes_ ? yes_->outsideHeight() : 0, no_ ? no_->outsideHeight() : 0);
  return pt_make(w, pt_y(t) + fh + 30);
}

Quad* Confirmer::extent(PT e) {
  BoxText::extent(e);
  format();
  return this;
}

Confirmer* Confirmer::format() {
  if (yes_) yes_->outsideCenter(pointAt(0.25f, 0.75f));
  if (no_) no_->outsideCenter(pointAt(0.75f, 0.75f));
  return this;
}

Confirmer* Confirmer::defaultFormat() {
  for (BoxText* f : {yes_, no_})
    if (f) relabel(f, f->str());
  extent(defaultExtent());
  return this;
}

// ---- asking

PT Confirmer::readClick() {
  modalWaitButton();
  modalWaitNoButton();
  return gp_currentEvent.position;
}

int Confirmer::ask() {
  outsideCenter(EventQ::origin());
  return forceAnswerAt(outsideOrigin());
}

// Opens the question at the point and reads clicks until judge answers 0 or 1 for the release
// point; nobody to ask in the background: logged and answered No.
template <class Judge>
int Confirmer::openAndAsk(PT p, Judge judge) {
  if (modalBackground()) {
    MsgBox::logText("Question", BoxText::str());
    return 0;
  }
  Cursor::push(Cursor::plusCursor());
  if (baseLayer) attachTo(baseLayer);
  openAt(p);
  int answer = -1;
  while (answer < 0) answer = judge(readClick());
  Cursor::pop();
  closeUp();
  if (backLayer()) backLayer()->removeFrontLayer(this);
  return answer;
}

int Confirmer::askAt(PT p) {
  return openAndAsk(p, [this](PT at) { return yes_ && yes_->outsideContainsPt(at) ? 1 : 0; });
}

int Confirmer::forceAnswerAt(PT p) {
  return openAndAsk(p, [this](PT at) {
    if (yes_ && yes_->outsideContainsPt(at)) return 1;
    if (no_ && no_->outsideContainsPt(at)) return 0;
    return -1;  // elsewhere: ignored
  });
}

// ---- drawing

Layer* Confirmer::displayLayer() {
  // The text centred at a quarter of the height, above the fields.
  if (!font_ || text_.empty()) return this;
  const PT te = textExtent();
  const PT c = asRelative(pointAt(0.5f, 0.25f));
  const int x = pt_x(c) - pt_x(te) / 2, h = font_->height();
  int y = pt_y(c) - pt_y(te) / 2;
  size_t start = 0;
  for (;;) {
    size_t nl = text_.find('\n', start);
    std::string line = text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty())
      textWriteLengthAtFontForegroundBackgroundRuleClipBy(line.c_str(), int16_t(std::min<size_t>(line.size(), 32767)),
                                                          pt_make(x, y), font_, textColor_, insideColorIndex(), 3,
                                                          clipList());
    if (nl == std::string::npos) break;
    y += h;
    start = nl + 1;
  }
  return this;
}

void Confirmer::terminate() {
  if (frontLayers()) {
    for (BoxText** f : {&yes_, &no_})
      if (*f) {
        removeFrontLayer(*f);
        (*f)->free();
        *f = nullptr;
      }
  }
  BoxText::terminate();
}
