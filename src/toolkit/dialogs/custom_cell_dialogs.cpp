#include "toolkit/dialogs/custom_cell_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/key_codes.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/check_box.h"
#include "toolkit/dialogs/choose_dialog.h"
#include "toolkit/display/cursor.h"
#include "toolkit/dialogs/input_dialogs.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "model/startup/abort_check.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/controls/button.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(CustomTypeDialog, Dialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_OP("masterModel:", masterModel), TS_OP("masterModel", masterModel),
         TS_OP("setDefaultCheckBoxValues", setDefaultCheckBoxValues));
TS_CLASS(CustomResultDialog, CustomTypeDialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("newDataCellWithIdentSTR:", newDataCellWithIdentSTR),
         TS_OP("createNewDataCellWithIdentSTR:", createNewCellWithIdentSTR));
TS_CLASS(CustomControlDialog, CustomTypeDialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("newParamCellWithIdentSTR:", newParamCellWithIdentSTR),
         TS_OP("createNewParamCellWithIdentSTR:", createNewCellWithIdentSTR));

TS_CLASS(CustomCellDialog, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("selectDataCellClass", selectDataCellClass), TS_OP("cellClass:", cellClass),
         TS_OP("masterModel:", masterModel), TS_OP("identSTR:", identSTR), TS_OP("labelSTR:", labelSTR),
         TS_OP("newDataCellOfClass:masterModel:identSTR:labelSTR:", newDataCellOfClass),
         TS_OP("createNewCell", createNewCell), TS_OP("chooseDialogDone", chooseDialogDone),
         TS_OP("chooseDialogCancel", chooseDialogCancel), TS_OP("chooseDialogNoOp", chooseDialogNoOp),
         TS_OP("cellClass", cellClass), TS_OP("newCell", newCell));

using fdlg::CustomBox;
using fdlg::CustomKind;

namespace {

const CustomBox kTypes[] = {CustomBox::Boolean, CustomBox::Text, CustomBox::Numeric};

std::string unitAbbrev(int32_t code) {
  const rt::Class* units = rt::class_named("Units");
  const char* a = units ? units->perform(rt::sel<"abbrevSTR:">, code).str() : nullptr;
  return a ? a : "";
}

// A new instance of a cell class named by the caller's recipe, through its factory.
rt::Object* makeCell(const char* className, rt::Object* app) {
  const rt::Class* cls = rt::class_named(className);
  if (!cls) return nullptr;
  if (cls->respondsTo(rt::sel<"masterModel:">)) return cls->perform(rt::sel<"masterModel:">, app).obj();
  return cls->create();
}

}  // namespace

CustomTypeDialog* CustomTypeDialog::make(const rt::Class* cls, rt::Object* app, CustomKind kind) {
  auto* d = static_cast<CustomTypeDialog*>(Dialog::create(cls));
  d->kind_ = kind;
  d->choice_ = new fdlg::CustomCellChoice(kind, unitAbbrev);
  d->masterModel(app);
  d->titleSTR(d->choice_->title());
  d->okCancelWithSpacer();
  for (CustomBox b : d->choice_->boxes()) {
    d->boxes_[int(b)] = LabelCheckBox::str(d->choice_->label(b).c_str());
    d->add(d->boxes_[int(b)], pt_make(0, 0));
  }
  d->unitsLabel_ = StringLayer::str(StringLayer::staticClass(), kind == CustomKind::Result
                                                                    ? "Numeric result units: "
                                                                    : "Numeric control units: ");
  d->add(d->unitsLabel_, pt_make(0, 0));
  d->buildPrototypes();
  d->formatFrontLayer();
  d->format();
  d->setDefaultCheckBoxValues();
  return d;
}

CustomResultDialog* CustomResultDialog::masterModelNew(const rt::Class* cls, rt::Object* app) {
  return static_cast<CustomResultDialog*>(make(cls ? cls : staticClass(), app, CustomKind::Result));
}

CustomControlDialog* CustomControlDialog::masterModelNew(const rt::Class* cls, rt::Object* app) {
  return static_cast<CustomControlDialog*>(make(cls ? cls : staticClass(), app, CustomKind::Control));
}

CustomTypeDialog* CustomTypeDialog::masterModel(rt::Object* app) {
  if (!app) {
    error(rt::sel<"masterModel:">, "nil masterModel");
    return this;
  }
  masterModel_ = app;
  return this;
}

rt::Object* CustomTypeDialog::unitsConverter(const char* op) {
  if (!op || !*op || !masterModel_) return nullptr;
  rt::Sel s = rt::intern(op);
  return masterModel_->respondsTo(s) ? masterModel_->perform(s).obj() : nullptr;
}

// One prototype per box, made as the checked boxes' recipe asks for it.
void CustomTypeDialog::buildPrototypes() {
  const bool result = kind_ == CustomKind::Result;
  for (CustomBox b : choice_->boxes()) {
    if (b == CustomBox::Numeric) continue;  // a number takes the prototype of its unit box
    fdlg::CustomCellChoice probe(result ? CustomKind::Result : CustomKind::Control, unitAbbrev);
    if (b == CustomBox::Text) probe.click(CustomBox::Text);
    if (b >= CustomBox::NoUnits) {
      probe.click(CustomBox::Numeric);
      probe.click(b);
    }
    fdlg::CellRecipe r;
    const std::string ident = result ? fdlg::kCustomResultPrefix : fdlg::kCustomControlPrefix;
    if (!probe.recipe(ident + "0", r, nullptr)) continue;
    rt::Object* c = nullptr;
    if (r.className == "StrPC") {
      const rt::Class* cls = rt::class_named("StrPC");
      c = cls ? cls->perform(rt::sel<"new:">, r.maxLen).obj() : nullptr;
    } else if (r.internalUnits && r.className == "NumDC") {
      const rt::Class* cls = rt::class_named("NumDC");
      c = cls ? cls->perform(rt::sel<"masterModel:internalUnits:unitsConverter:">, masterModel_, r.internalUnits,
                             unitsConverter(r.unitsConverter.c_str()))
                    .obj()
              : nullptr;
    } else {
      c = makeCell(r.className.c_str(), masterModel_);
    }
    if (!c) continue;
    if (r.menuKey) c->perform(rt::sel<"menuKey:">, r.menuKey);
    // The prototype's label is the bare kind: the number is added to each copy.
    c->perform(rt::sel<"labelSTR:">, r.label.substr(0, r.label.find(' ')).c_str());
    if (r.className == "BoolPC") c->perform(rt::sel<"state:">, 0);
    if (r.className == "StrPC") {
      c->perform(rt::sel<"maxLen:">, r.maxLen);
      c->perform(rt::sel<"string:">, r.text.c_str());
    }
    if (r.defaultWidth) c->perform(rt::sel<"defaultWidth:">, r.defaultWidth);
    if (r.className == "NumPC") {
      if (r.internalUnits)
        c->perform(rt::sel<"internalUnits:unitsConverter:">, r.internalUnits,
                   unitsConverter(r.unitsConverter.c_str()));
      c->perform(rt::sel<"hugeAllowed:">, 1);
      c->perform(rt::sel<"number:">, 0.0);
    }
    prototypes_[int(b)] = c;
  }
}

// Two columns around the dialog's middle; the unit boxes under their label.
void CustomTypeDialog::formatFrontLayer() {
  auto* bool_ = boxes_[int(CustomBox::Boolean)];
  auto* text = boxes_[int(CustomBox::Text)];
  auto* num = boxes_[int(CustomBox::Numeric)];
  auto* none = boxes_[int(CustomBox::NoUnits)];
  auto* height = boxes_[int(CustomBox::Height)];
  auto* linear = boxes_[int(CustomBox::Linear)];
  auto* lateral = boxes_[int(CustomBox::Lateral)];
  auto* angle = boxes_[int(CustomBox::Angle)];
  const bool result = lateral != nullptr;
  Layer* msg = textLayer() ? static_cast<Layer*>(textLayer()) : applicationLayer();
  const int x0 = msg->centerX();
  const int16_t leftX = int16_t(x0 - bool_->outsideWidth() - 10), rightX = int16_t(x0 + 10);
  const int top = applicationLayer()->top();
  auto place = [](Layer* l, int x, int y) { l->outsideOrigin(pt_make(x, y)); };
  place(bool_, leftX, top + 15);
  place(text, rightX, top + 15);
  place(num, leftX, bool_->adjacentBottom() + (result ? 15 : 10));
  place(unitsLabel_, num->outsideLeft(), num->adjacentBottom() + 20);
  place(none, unitsLabel_->outsideLeft(), unitsLabel_->adjacentBottom() + 10);
  place(height, rightX, unitsLabel_->adjacentBottom() + 10);
  if (result) {
    place(linear, num->outsideLeft(), none->adjacentBottom() + 10);
    place(lateral, height->outsideLeft(), height->adjacentBottom() + 10);
    place(angle, linear->outsideLeft(), linear->adjacentBottom() + 10);
  } else {
    place(linear, height->outsideLeft(), height->adjacentBottom() + 10);
    place(angle, none->outsideLeft(), none->adjacentBottom() + 10);
  }
}

CustomTypeDialog* CustomTypeDialog::setDefaultCheckBoxValues() {
  choice_->setDefaults();
  syncBoxes();
  return this;
}

void CustomTypeDialog::syncBoxes() {
  for (CustomBox b : choice_->boxes()) {
    LabelCheckBox* box = boxes_[int(b)];
    box->checked(choice_->checked(b) ? 1 : 0);
    box->enabled(choice_->enabled(b) ? 1 : 0);
    if (visible()) box->repaint();
  }
}

// A press on a box: it toggles when the button is released on the same box (and it is enabled),
// then the groups are kept exclusive.
void CustomTypeDialog::clickBox(CustomBox b) {
  modalWaitNoKeyOrButton();
  if (!boxes_[int(b)]->containsPt(gp_currentEvent.position)) return;
  choice_->click(b);
  syncBoxes();
}

Cursor* CustomTypeDialog::responseCursor() { return Cursor::builtin(Cursor::kArrow); }

void CustomTypeDialog::pressOutsideButtons(PT p) {
  Dialog::pressOutsideButtons(p);
  if (!gp_currentEvent.left_down) return;
  for (CustomBox b : choice_->boxes())
    if (boxes_[int(b)]->containsPt(p)) {
      clickBox(b);
      return;
    }
}

rt::Object* CustomTypeDialog::newCellWithIdentSTR(const char* ident) {
  setDefaultCheckBoxValues();
  format();
  outsideCenter(desktopCenter());
  show();
  EventQ::flush();
  DialogButton* r = forceResponse();
  erase();
  if (!r || r != yesButton_) return nullptr;
  return createNewCellWithIdentSTR(ident);
}

rt::Object* CustomTypeDialog::createNewCellWithIdentSTR(const char* ident) {
  fdlg::CellRecipe r;
  std::string err;
  const bool ok = choice_->recipe(ident ? ident : "", r, &err);
  if (!ok && err.empty()) return nullptr;  // no box checked in a group
  CustomBox box = CustomBox::Boolean;
  for (CustomBox t : kTypes)
    if (choice_->checked(t)) box = t;
  if (box == CustomBox::Numeric)
    for (CustomBox u : choice_->boxes())
      if (u >= CustomBox::NoUnits && choice_->checked(u)) box = u;
  rt::Object* proto = prototypes_[int(box)];
  if (!proto) return nullptr;
  rt::Object* c = proto->copy();
  if (!c) return nullptr;
  // A copied number keeps its units and converter; a copied text control its width and capacity.
  if (c->respondsTo(rt::sel<"internalUnits:unitsConverter:">) && proto->respondsTo(rt::sel<"unitsConverter">))
    c->perform(rt::sel<"internalUnits:unitsConverter:">, proto->perform(rt::sel<"internalUnits">).integer(),
               proto->perform(rt::sel<"unitsConverter">).obj());
  if (r.className == "StrPC") {
    c->perform(rt::sel<"defaultWidth:">, proto->perform(rt::sel<"defaultWidth">).integer());
    c->perform(rt::sel<"maxLen:">, proto->perform(rt::sel<"maxLen">).integer());
  }
  c->perform(rt::sel<"identSTR:">, ident);
  if (!ok) {
    error(rt::sel<"createNewCellWithIdentSTR:">, "%s", err.c_str());  // the ident lacks the prefix
    return c;
  }
  c->perform(rt::sel<"labelSTR:">, r.label.c_str());
  return c;
}

void CustomTypeDialog::terminate() {
  for (rt::Object*& p : prototypes_)
    if (p) {
      if (p->respondsTo(rt::sel<"freeChildren">)) p->perform(rt::sel<"freeChildren">);
      p->free();
      p = nullptr;
    }
  delete choice_;
  choice_ = nullptr;
  Dialog::terminate();
}

// ---- CustomCellDialog

CustomCellDialog* CustomCellDialog::selectDataCellClass() {
  cellClass_ = rt::class_named("NumDC");
  return this;
}

CustomCellDialog* CustomCellDialog::cellClass(const rt::Class* cls) {
  cellClass_ = cls;
  return this;
}

CustomCellDialog* CustomCellDialog::masterModel(rt::Object* app) {
  masterModel_ = app;
  return this;
}

CustomCellDialog* CustomCellDialog::identSTR(const char* text) {
  ident_ = text ? text : "";
  return this;
}

CustomCellDialog* CustomCellDialog::labelSTR(const char* text) {
  label_ = text ? text : "";
  return this;
}

CustomCellDialog* CustomCellDialog::newDataCellOfClass(const rt::Class* cls, rt::Object* app, const char* ident,
                                                       const char* label) {
  return cellClass(cls)->masterModel(app)->identSTR(ident)->labelSTR(label)->createNewCell();
}

void CustomCellDialog::closeChooser() {
  if (chooseDialog_) chooseDialog_->deleteLayer();
  chooseDialog_ = nullptr;
}

CustomCellDialog* CustomCellDialog::createNewCell() {
  newCell_ = nullptr;
  closeChooser();
  if (!cellClass_ || cellClass_ != rt::class_named("NumDC")) return this;
  categories_ = fdlg::unitCategories(unitAbbrev);
  rt::OrdCltn* texts = rt::make<rt::OrdCltn>();
  int32_t longest = 0;
  for (const fdlg::UnitCategory& c : categories_) {
    texts->add(rt::make<rt::CharString>(c.text));
    longest = std::max(longest, int32_t(c.text.size()));
  }
  ChooseDialog* d = ChooseDialog::rowsColsChoiceLen(nullptr, 5, 1, longest);
  d->titleSTR("Select Unit Category");
  d->client(this);
  d->chooseOne(1);
  d->addNoButton();
  d->yesSTR("Done");
  d->noSTR("Cancel");
  d->yesSelector(rt::sel<"chooseDialogDone">);
  d->noSelector(rt::sel<"chooseDialogCancel">);
  d->choiceSelector(rt::sel<"chooseDialogNoOp">);
  d->simple(1);
  d->theItems(texts);
  texts->freeContents();
  texts->free();
  d->mustDo(1);
  d->format();
  d->outsideCenter(desktopCenter());
  d->show();
  chooseDialog_ = d;
  while (chooseDialog_) {
    if (modalNobodyToAnswer()) {
      chooseDialogCancel();
      break;
    }
    modalRead();
    const gpEvent& e = gp_currentEvent;
    if (e.type == kEvKeyboard && is_return_key(e.key_code)) {
      chooseDialogDone();
    } else if (e.type == kEvKeyboard && e.key_code == kKeyEscape) {
      chooseDialogCancel();
    } else if (chooseDialog_) {
      chooseDialog_->processEvent();
    }
  }
  return this;
}

CustomCellDialog* CustomCellDialog::chooseDialogCancel() {
  closeChooser();
  return this;
}

CustomCellDialog* CustomCellDialog::chooseDialogDone() {
  std::string chosen;
  if (chooseDialog_) {
    rt::Object* s = chooseDialog_->itemsSelected();
    if (s && s->isKindOf(rt::CharString::staticClass())) chosen = static_cast<rt::CharString*>(s)->str();
  }
  closeChooser();
  newCell_ = nullptr;
  const rt::Class* num = rt::class_named("NumDC");
  if (!masterModel_ || ident_.empty() || label_.empty() || !num || cellClass_ != num) return this;
  const fdlg::UnitCategory* row = nullptr;
  for (const fdlg::UnitCategory& c : categories_)
    if (c.text == chosen) row = &c;
  if (!row) return this;  // nothing chosen
  rt::Object* conv = nullptr;
  if (!row->unitsConverter.empty()) {
    rt::Sel op = rt::intern(row->unitsConverter);
    conv = masterModel_->respondsTo(op) ? masterModel_->perform(op).obj() : nullptr;
  }
  int32_t precision = -1;
  if (row->asksPrecision) {
    // Asked until a non-negative whole number is typed; a cancel makes no cell.
    userAbortFlag = 0;
    char prompt[256];
    std::snprintf(prompt, sizeof prompt,
                  " Enter the internal precision for unit %s \n (number of significant decimal places) \n"
                  " a non-negative integer \n",
                  unitAbbrev(row->units).c_str());
    for (;;) {
      char text[6] = "";
      getInputFromUser(INPUT_TEXT, "Enter Internal Precision", prompt, "0", 5, text, nullptr);
      if (userAbortFlag) return this;
      if (fdlg::parsePrecision(text, precision)) break;
    }
  }
  rt::Object* c = num->perform(rt::sel<"masterModel:">, masterModel_).obj();
  if (!c) return this;
  if (!row->unitsConverter.empty()) c->perform(rt::sel<"internalUnits:unitsConverter:">, row->units, conv);
  if (precision >= 0) c->perform(rt::sel<"internalPrec:">, precision);
  c->perform(rt::sel<"identSTR:">, ident_.c_str());
  c->perform(rt::sel<"labelSTR:">, label_.c_str());
  c->perform(rt::sel<"menuKey:">, 3);
  for (auto op : {rt::Sel(rt::sel<"dataRequestSelector:">), rt::Sel(rt::sel<"dataValidSelector:">),
                  rt::Sel(rt::sel<"dataSelector:">)})
    c->perform(op, rt::Sel());
  c->perform(rt::sel<"dataPtr:">, rt::Value());
  newCell_ = c;
  return this;
}

void CustomCellDialog::terminate() {
  closeChooser();
  rt::Object::terminate();
}
