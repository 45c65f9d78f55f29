/*
 * Builds the dialogs that ask where and how to print, and carries out the chosen print or save.
 * The choices live in a PrintPanelState: a press goes through pushed to the state, and sync then
 * copies the state back to the buttons and boxes. A range box shares its panel's state, and text
 * typed into its number fields has to be pulled into that state before the next redraw overwrites
 * it. When the owner is told to print, print_from_panel reads the panel and sends the window its
 * print operation, or hands that operation to a file manager. The remaining functions capture a
 * window's image, and open, close and send the file that takes printed text.
 */
#include "toolkit/dialogs/print_panels.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include <strings.h>
#include <unistd.h>

#include "core/fs/user_dirs.h"
#include "core/fs/whole_file.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "core/errors.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/radio_box.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_print.h"

#define TS_DIALOG_DESC TS_BORDER_LAYER_DESC "@@@s@@@@ii"
TS_CLASS(PrintPanel, Dialog, TS_DIALOG_DESC, rt::Archivable::no, TS_FIELDS(), TS_FACTORY("new", create),
         TS_OP("printSelector:", printSelector), TS_OP("cancelSelector:", cancelSelector),
         TS_OP("userPushed:", pushed), TS_OP("none", none));
TS_CLASS(StdPrintPanel, PrintPanel, TS_DIALOG_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("toPrinter", toPrinter),
         TS_OP("imageFileFormat", imageFileFormat), TS_OP("dataFileBgColor", dataFileBgColor),
         TS_OP("printImage", printImage), TS_OP("printData", printData), TS_OP("remapColors", remapColors),
         TS_OP("dataFileFormat", dataFileFormat), TS_OP("setImageFileFormat:", setImageFileFormat),
         TS_OP("reset", reset));
// The method is defined in StdPrintPanel, but its name is registered from this class down, so the
// standard panel's own table does not list the operation.
TS_CLASS(DataPrintPanel, StdPrintPanel, TS_DIALOG_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("setDataFileFormat:", setDataFileFormat));
TS_CLASS(RangePrintPanel, DataPrintPanel, TS_DIALOG_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("client:", clientWithRange), TS_OP("minIndex", minIndex), TS_OP("maxIndex", maxIndex),
         TS_OP("minIndex:", minIndex), TS_OP("maxIndex:", maxIndex), TS_OP("enableRange", enableRange),
         TS_OP("firstIndex:lastIndex:", firstIndexLastIndex), TS_OP("firstIndex", firstIndex),
         TS_OP("lastIndex", lastIndex));
TS_CLASS(RangeBox, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("isInt:", isInt),
         TS_OP("curMin:curMax:", curMinCurMax), TS_OP("init", init),
         TS_OP("minNumber:", minNumber), TS_OP("maxNumber:", maxNumber), TS_OP("minNumber", minNumber),
         TS_OP("maxNumber", maxNumber), TS_OP("reset", reset),
         TS_OP("activate", activate), TS_OP("deactivate", deactivate), TS_OP("enableRange", enableRange),
         TS_OP("disableRange", disableRange), TS_OP("userPushed:", userPushed));

using fdlg::PanelBox;
using fdlg::PanelButton;
using fdlg::PanelKind;

namespace {

// Seven spaces, as many characters as "First: " and " Last: ", which show swaps in for it. The
// fields are laid out once with this blank label, so the real labels have to fit the room it took.
const char* const kBlankLabel = "       ";

// The null test matters because build leaves out boxes that the panel's kind does not need, while
// sync passes their pointers regardless.
void activeIf(RadioBox* box, bool on) {
  if (box) on ? box->activate() : box->deactivate();
}

}  // namespace

// ---- PrintPanel

PrintPanel* PrintPanel::create(const rt::Class* cls) {
  // A subclass arrives here through cls, and build is virtual, so the boxes made are those of the
  // class asked for. The order counts: build fills the panel, format then arranges it, and
  // centring comes last because it depends on the finished size.
  auto* d = static_cast<PrintPanel*>(Dialog::create(cls ? cls : staticClass()));
  setTextColors(d->titleLayer(), stdBlack, stdGreen);
  d->addNoButton();
  d->yesSTR("Print");
  d->noSTR("Cancel");
  // Both operations start empty, and pushed sends nothing for an empty one. The owner names them
  // through printSelector and cancelSelector.
  d->yesSelector(rt::Sel());
  d->noSelector(rt::Sel());
  d->build();
  d->format();
  d->outsideCenter(desktopCenter());
  return d;
}

PrintPanel* PrintPanel::printSelector(rt::Sel s) {
  yesSelector(s);
  return this;
}

PrintPanel* PrintPanel::cancelSelector(rt::Sel s) {
  noSelector(s);
  return this;
}

// Print and Cancel send their operations to the client at once: the owner deletes the panel.
PrintPanel* PrintPanel::pushed(rt::Object* button) {
  if (!button || (button != yesButton_ && button != noButton_)) return this;
  rt::Sel op = static_cast<DialogButton*>(button)->action();
  // The client may delete this panel while handling the operation, so no member may be touched
  // after perform.
  if (op && client_) client_->perform(op);
  return this;
}

// ---- StdPrintPanel

Button* StdPrintPanel::makeButton(PanelButton b, const char* text) {
  // Files the button under its enum value, which is how sync and pushed find it again. A second
  // button made for the same value would take over the slot.
  auto* k = static_cast<Button*>(Button::str(DialogButton::staticClass(), text));
  k->action(rt::sel<"none">);  // a button without an action ignores presses
  buttons_[int(b)] = k;
  return k;
}

RadioBox* StdPrintPanel::makeBox(const char* title, std::initializer_list<PanelButton> buttons) {
  // Indexed by the value of PanelButton, so the order has to follow that enum, and the 14 texts
  // match the 14 slots of buttons_. Defaults, All and Selected never pass through makeBox: build
  // and RangeBox make those buttons themselves, and their slots stay null.
  static const char* const kTexts[] = {"Defaults", "Printer", "File", ".tif", ".bmp", "Color", "White",
                                       "Image", "Data", "Columns", "Tabs", "Commas", "All", "Selected"};
  RadioBox* box = RadioBox::titleSTR(title);
  add(box, pt_make(10, 10));
  for (PanelButton b : buttons) {
    box->addButton(makeButton(b, kTexts[int(b)]));
    // Every press goes to the panel, which keeps the boxes in step with its state.
    buttons_[int(b)]->client(this);
  }
  box->format();
  return box;
}

// The kind decides the parts. Std gets destination, image format and background; the other kinds
// add the source box, and those except Source add the data format; Range alone adds the range box.
// Members for parts left out stay null, and the code that uses them tests for that.
void StdPrintPanel::build() {
  // "-imgbgcwhite": files keep a white background.
  state_ = new fdlg::PrintPanelState(kind(), startupSettings.imageWhiteBackground != 0);
  defaults_ = newDialogButton("Defaults", this);
  defaults_->action(rt::sel<"none">);
  if (buttonGroup_) buttonGroup_->addFrontLayer(defaults_);
  const bool data = kind() != PanelKind::Std;
  if (data) source_ = makeBox("Source", {PanelButton::Image, PanelButton::Data});
  destination_ = makeBox("Destination", {PanelButton::Printer, PanelButton::File});
  imageFormat_ = makeBox("Image Format", {PanelButton::Tif, PanelButton::Bmp});
  background_ = makeBox("Background Color", {PanelButton::White, PanelButton::Color});
  if (data && kind() != PanelKind::Source) dataFormat_ = makeBox("Data Format", {PanelButton::Columns, PanelButton::Tabs, PanelButton::Commas});
  // One row, 10 apart.
  int x = 10;
  // Absent boxes are skipped and leave no gap. With two boxes 80 and 120 wide, x runs 10, 100,
  // 230, and 230 is where the next box or the range box goes.
  for (RadioBox* box : {source_, destination_, imageFormat_, background_, dataFormat_})
    if (box) {
      box->offset(pt_make(int16_t(x), 10));
      x += box->outsideWidth() + 10;
    }
  if (kind() == PanelKind::Range) {
    range_ = RangeBox::create();
    // From here the box and the panel work on one state, which the panel owns; the box frees the
    // one it was created with. Its two buttons are also turned over to the panel, so that a press
    // updates the other boxes too and not just the range.
    range_->useState(state_);
    range_->isInt(1);
    range_->allButton()->client(this);
    range_->selectedButton()->client(this);
    add(range_, pt_make(int16_t(x), 10));
  }
  sync();
}

// Must run before sync whenever typed numbers are to be kept, since sync ends in RangeBox::show,
// which writes the state's numbers over the fields. Fields that are not editable hold only what
// show put there, so they are not read back.
void StdPrintPanel::pullTyped() {
  if (!range_ || !state_->rangeEditable()) return;
  if (NumEdit* e = range_->firstEdit()) state_->typeFirst(e->number());
  if (NumEdit* e = range_->lastEdit()) state_->typeLast(e->number());
}

// Copies in one direction, from state to controls, and so can be called after any change, however
// often. Buttons the panel lacks are passed over.
void StdPrintPanel::sync() {
  auto in = [&](PanelButton b, bool on) {
    if (Button* k = buttons_[int(b)]) on ? k->pushIn() : k->popOut();
  };
  const fdlg::PrintPanelState& s = *state_;
  in(PanelButton::Printer, s.toPrinter());
  in(PanelButton::File, !s.toPrinter());
  in(PanelButton::Tif, s.imageFileFormat());
  in(PanelButton::Bmp, !s.imageFileFormat());
  // White is the one value tested; any other background shows as Color, so exactly one of the two
  // buttons is in.
  in(PanelButton::White, s.dataFileBgColor() == 0xFFFFFF);
  in(PanelButton::Color, s.dataFileBgColor() != 0xFFFFFF);
  activeIf(imageFormat_, s.active(PanelBox::ImageFormat));
  activeIf(background_, s.active(PanelBox::BackgroundColor));
  if (kind() != PanelKind::Std) {
    in(PanelButton::Image, s.printImage());
    in(PanelButton::Data, s.printData());
    // The format codes are 0 for columns, 1 for commas and 2 for tabs. The buttons stand in
    // another order, Columns, Tabs, Commas, so a button's position cannot serve as the code.
    in(PanelButton::Columns, s.dataFileFormat() == 0);
    in(PanelButton::Commas, s.dataFileFormat() == 1);
    in(PanelButton::Tabs, s.dataFileFormat() == 2);
    activeIf(dataFormat_, s.active(PanelBox::DataFormat));
    if (Button* d = buttons_[int(PanelButton::Data)]) s.active(PanelBox::DataButton) ? d->activate() : d->deactivate();
  }
  if (range_) range_->show(s);
  // The first sync runs from build, before the panel has been shown, when there is nothing on the
  // screen to repaint.
  if (visible()) repaint();
}

int32_t StdPrintPanel::dataFileFormat() {
  if (kind() == PanelKind::Std) {
    subclassResponsibility(rt::sel<"dataFileFormat">);
    return 0;
  }
  return state_->dataFileFormat();
}

StdPrintPanel* StdPrintPanel::setImageFileFormat(int32_t n) {
  state_->setImageFileFormat(n);
  sync();
  return this;
}

StdPrintPanel* StdPrintPanel::setDataFileFormat(int32_t n) {
  state_->setDataFileFormat(n);
  sync();
  return this;
}

StdPrintPanel* StdPrintPanel::reset() {
  state_->reset();
  sync();
  return this;
}

PrintPanel* StdPrintPanel::pushed(rt::Object* button) {
  // Defaults is a dialog button held in defaults_, not in buttons_, so the search below would not
  // find it. It is popped out afterwards because it triggers an action and is not a choice that
  // stays pressed.
  if (button && button == defaults_) {
    pullTyped();
    state_->press(PanelButton::Defaults);
    sync();
    defaults_->popOut();
    return this;
  }
  // The button's place in the panel's list names it; the range box holds All and Selected.
  for (int i = 0; i < 14; ++i) {
    Button* b = buttons_[i];
    if (range_ && i == int(PanelButton::All)) b = range_->allButton();
    if (range_ && i == int(PanelButton::Selected)) b = range_->selectedButton();
    if (b && b == button) {
      pullTyped();
      state_->press(PanelButton(i));
      sync();
      return this;
    }
  }
  // Print and Cancel end up here. Numbers typed just before Print are not pulled at this point:
  // firstIndex and lastIndex do that when the owner asks for them.
  return PrintPanel::pushed(button);
}

void StdPrintPanel::terminate() {
  // The range box only borrows this state, so the panel is the one that frees it.
  // RangeBox::terminate clears its pointer without reading through it, which allows the state to
  // go before the base class is taken down.
  delete state_;
  state_ = nullptr;
  PrintPanel::terminate();
}

// ---- RangePrintPanel

RangePrintPanel* RangePrintPanel::clientWithRange(rt::Object* c) {
  client(c);
  if (c) {
    // The lower bound goes first, and maxIndex then keeps it as the fields' low limit. A client
    // answering 5 and 40 ends with limitFields(5, 40). A null client leaves the range as it was.
    minIndex(int32_t(c->perform(rt::sel<"minIndex">).integer()));
    maxIndex(int32_t(c->perform(rt::sel<"maxIndex">).integer()));
  }
  return this;
}

// The owner's bounds also bound what the user may type into First and Last.
RangePrintPanel* RangePrintPanel::minIndex(int32_t n) {
  pullTyped();
  state_->minIndex(n);
  // limitFields sets both limits on both fields, so the first field can be asked for the limit
  // that is not changing.
  if (range_) range_->limitFields(n, range_->firstEdit() ? range_->firstEdit()->maxNumber() : 0);
  sync();
  return this;
}

RangePrintPanel* RangePrintPanel::maxIndex(int32_t n) {
  pullTyped();
  state_->maxIndex(n);
  // The state receives any n, but the fields' limits move only for n of 1 or more; with 0 or a
  // negative number they keep their previous high limit.
  if (range_ && n >= 1) range_->limitFields(range_->firstEdit() ? range_->firstEdit()->minNumber() : 0, n);
  sync();
  return this;
}

RangePrintPanel* RangePrintPanel::enableRange() {
  state_->enableRange();
  sync();
  return this;
}

RangePrintPanel* RangePrintPanel::firstIndexLastIndex(int32_t a, int32_t b) {
  pullTyped();
  // The box changes the state it shares with the panel, so the sync that follows brings the other
  // controls in line with the same numbers.
  if (range_) range_->curMinCurMax(a, b);
  sync();
  return this;
}

int32_t RangePrintPanel::firstIndex() {
  // The state knows nothing of typing until it is pulled, so reading it directly would give the
  // numbers from before the user's last edit.
  pullTyped();
  return state_->firstIndex();
}

int32_t RangePrintPanel::lastIndex() {
  pullTyped();
  return state_->lastIndex();
}

// ---- RangeBox

RangeBox* RangeBox::create() {
  auto* r = rt::make<RangeBox>();
  r->initialize();
  r->label_ = StringLayer::str(StringLayer::staticClass(), "Range");
  if (stdYellow) r->label_->color(stdYellow);
  r->all_ = static_cast<Button*>(Button::str(DialogButton::staticClass(), "All"));
  r->selected_ = static_cast<Button*>(Button::str(DialogButton::staticClass(), "Selected"));
  // The box is the client of its own buttons until a panel takes them over, which lets it work
  // alone through userPushed.
  for (Button* b : {r->all_, r->selected_}) {
    b->latchButton(1);
    b->action(rt::sel<"none">);
    b->client(r);
  }
  auto field = [] {
    NumEdit* e = NumEdit::numberFormatSTRMaxValueSize(nullptr, HUGE_VAL, "%.0f", 5);
    LabelValue* l = LabelValue::createInterfaceForLabelSTR(e, kBlankLabel);
    l->appearsNear(0);
    return l;
  };
  r->first_ = field();
  r->last_ = field();
  // A private state lets the box be used before, or without, a panel. ownsState_ records that it
  // has to be freed here, by useState or by terminate.
  r->state_ = new fdlg::PrintPanelState(fdlg::PanelKind::Range, false);
  r->ownsState_ = true;
  r->layout();
  return r;
}

// The state passed in stays the caller's and has to outlive the box's use of it. It must not be
// the state the box already owns, which is freed first. Nothing is redrawn here;
// StdPrintPanel::build does that with its closing sync.
RangeBox* RangeBox::useState(fdlg::PrintPanelState* s) {
  if (ownsState_) delete state_;
  state_ = s;
  ownsState_ = false;
  return this;
}

RangeBox* RangeBox::isInt(int32_t flag) {
  for (NumEdit* e : {firstEdit(), lastEdit()})
    if (e) e->formatSTR(flag == 1 ? "%.0f" : "%g");
  return this;
}

// Typed numbers are not pulled here, so show replaces them. RangePrintPanel::firstIndexLastIndex
// pulls them before it calls this.
RangeBox* RangeBox::curMinCurMax(double a, double b) {
  if (!state_) return this;
  state_->firstIndexLastIndex(a, b);
  show(*state_);
  return this;
}

// The order is fixed: typed numbers go into the state first, then f changes it, then the fields
// are rewritten. With f ahead of the reading, the old text in the fields would be laid over f's
// result. Without a state, as after terminate, nothing happens.
template <class F>
RangeBox* RangeBox::change(F&& f) {
  if (!state_) return this;
  if (state_->rangeEditable()) {
    if (NumEdit* e = firstEdit()) state_->typeFirst(e->number());
    if (NumEdit* e = lastEdit()) state_->typeLast(e->number());
  }
  f(*state_);
  show(*state_);
  return this;
}

// The box is laid out once, when made; init puts it back to its first state.
RangeBox* RangeBox::init() {
  return change([](fdlg::PrintPanelState& s) { s.resetRange(); });
}
void RangeBox::limitFields(double lo, double hi) {
  for (NumEdit* e : {firstEdit(), lastEdit()})
    if (e) e->minNumber(lo)->maxNumber(hi);
}
RangeBox* RangeBox::minNumber(double v) {
  limitFields(v, firstEdit() ? firstEdit()->maxNumber() : 0);
  return change([v](fdlg::PrintPanelState& s) { s.rangeMinimum(v); });
}
RangeBox* RangeBox::maxNumber(double v) {
  limitFields(firstEdit() ? firstEdit()->minNumber() : 0, v);
  return change([v](fdlg::PrintPanelState& s) { s.rangeMaximum(v); });
}
double RangeBox::minNumber() {
  // The empty change is there for its side effect: it pulls what was typed, so that the bound
  // returned takes it into account.
  change([](fdlg::PrintPanelState&) {});
  return state_ ? state_->minNumber() : 0;
}
double RangeBox::maxNumber() {
  change([](fdlg::PrintPanelState&) {});
  return state_ ? state_->maxNumber() : 0;
}
RangeBox* RangeBox::reset() { return change([](fdlg::PrintPanelState& s) { s.resetRange(); }); }
RangeBox* RangeBox::activate() { return change([](fdlg::PrintPanelState& s) { s.activateRange(); }); }
RangeBox* RangeBox::deactivate() { return change([](fdlg::PrintPanelState& s) { s.deactivateRange(); }); }
RangeBox* RangeBox::enableRange() { return change([](fdlg::PrintPanelState& s) { s.enableRangeOnly(); }); }
RangeBox* RangeBox::disableRange() { return change([](fdlg::PrintPanelState& s) { s.disableRange(); }); }

RangeBox* RangeBox::userPushed(rt::Object* button) {
  if (!button || !state_) return this;
  // Pressing the choice already in force changes nothing, so a range being edited is not restarted
  // by a second press on Selected. Any button other than All is taken to be Selected.
  if (button == all_) return state_->rangeAll() ? this : reset();
  return state_->rangeSelected() ? this : enableRange();
}

void RangeBox::terminate() {
  // A plain free leaves the label, buttons and fields detached and nobody's: a programming error.
  if (frontLayers() && frontLayers()->size()) error("must use |-delete| to free this object");
  if (ownsState_) delete state_;
  state_ = nullptr;
  BorderLayer::terminate();
}

// The cast relies on create, which puts a NumEdit into both label-value pairs.
NumEdit* RangeBox::firstEdit() const { return first_ ? static_cast<NumEdit*>(first_->value()) : nullptr; }
NumEdit* RangeBox::lastEdit() const { return last_ ? static_cast<NumEdit*>(last_->value()) : nullptr; }

// The label on top, then All, Selected, First and Last, each half a label height apart.
void RangeBox::layout() {
  appearsNear(0);
  looks3D(1);
  borderWidth(2);
  for (Layer* l : {static_cast<Layer*>(label_), static_cast<Layer*>(all_), static_cast<Layer*>(selected_),
                   static_cast<Layer*>(first_), static_cast<Layer*>(last_)})
    addFrontLayer(l);
  // Both buttons get the width of the wider one, and the two fields are evened out likewise, so
  // the column has straight edges.
  const int bw = std::max(all_->outsideWidth(), selected_->outsideWidth());
  for (Button* b : {all_, selected_}) b->outsideExtent(pt_make(int16_t(bw), b->outsideHeight()));
  const int fw = std::max(first_->outsideWidth(), last_->outsideWidth());
  for (LabelValue* f : {first_, last_}) f->outsideExtent(pt_make(int16_t(fw), f->outsideHeight()));
  const int W = std::max({bw, fw, int(label_->outsideWidth())});
  // Half the label's height is the spacing unit for the whole box: a label 16 high gives gaps of
  // 8. The member is an int8_t, so the label may be at most 255 high.
  halfLabelHeight_ = int8_t(label_->outsideHeight() / 2);
  const int h = halfLabelHeight_;
  label_->offset(pt_make(0, int16_t(h)));
  Layer* above = label_;
  for (Layer* l : {static_cast<Layer*>(all_), static_cast<Layer*>(selected_), static_cast<Layer*>(first_),
                   static_cast<Layer*>(last_)}) {
    l->outsideTop(int16_t(above->adjacentBottom() + h));
    above = l;
  }
  // The margin is added on both sides: a widest part of 90 with h at 8 makes the box 106 wide. The
  // centring below has to wait for this, because centerX depends on the final width.
  extent(pt_make(int16_t(W + 2 * h), int16_t(last_->adjacentBottom() - top() + h)));
  for (Layer* l : {static_cast<Layer*>(label_), static_cast<Layer*>(all_), static_cast<Layer*>(selected_),
                   static_cast<Layer*>(first_), static_cast<Layer*>(last_)})
    l->centerX(int16_t(centerX()));
  first_->disableEditing();
  last_->disableEditing();
  // Both limits stay at zero until minNumber, maxNumber or the panel's minIndex and maxIndex
  // supply real ones.
  limitFields(0, 0);
}

// Needs all parts in place, as they are once create has returned. Selected and active are separate
// matters: the range may be chosen while the box is inactive, and whether the fields take typing
// is a third question put to the state.
void RangeBox::show(const fdlg::PrintPanelState& s) {
  const bool selected = s.rangeSelected();
  selected ? selected_->latch() : selected_->unlatch();
  selected ? all_->unlatch() : all_->latch();
  const bool active = s.active(PanelBox::Range);
  for (Button* b : {all_, selected_}) active ? b->activate() : b->deactivate();
  first_->labelSTR(selected ? "First: " : kBlankLabel);
  last_->labelSTR(selected ? " Last: " : kBlankLabel);
  firstEdit()->number(s.firstShown());
  lastEdit()->number(s.lastShown());
  if (s.rangeEditable()) {
    first_->enableEditing();
    last_->enableEditing();
  } else {
    first_->disableEditing();
    last_->disableEditing();
  }
}

namespace {
// Sent after a successful print as well as after a failure, since it is how the window learns that
// the panel is finished with.
rt::Object* print_cancelled(rt::Object* window) { return window->perform(rt::sel<"cancelPrint">).obj(); }
}  // namespace

void print_from_panel(rt::Object* window, StdPrintPanel* panel, rt::Object* fm) {
  if (!window) return;
  if (!panel) {
    print_cancelled(window);
    return;
  }
  // Erasing only takes the panel off the screen. Its choices are still read below, and may be read
  // again while the window prints, so cancelPrint, on which the owner may delete the panel, has to
  // come last.
  panel->erase();
  const bool image = panel->printImage() != 0;
  if (panel->printData() && !window->perform(rt::sel<"anyDataToPrint">).integer()) {
    Dialog::confirmErrorSTR(Dialog::staticClass(), " There is no data to print. ");
    print_cancelled(window);
    return;
  }
  if (panel->toPrinter()) {
    rt::Object* said = image ? window->perform(rt::sel<"printImageTo:">, rt::Value()).obj()
                             : window->perform(rt::sel<"printDataTo:">, rt::Value()).obj();
    // An answer that is a string is a failure message, and it is freed here once shown. Any other
    // answer is left alone.
    if (said && said->isKindOf(rt::CharString::staticClass())) {
      Dialog::confirmErrorSTR(Dialog::staticClass(), static_cast<rt::CharString*>(said)->str());
      said->free();
    }
    print_cancelled(window);
    return;
  }
  // To a file: the file manager asks for its name and sends the save operation with it.
  constexpr int32_t kTiff = 28, kBitmap = 21, kAnyName = 22;
  const int32_t type = image ? (panel->imageFileFormat() == 1 ? kTiff : kBitmap) : kAnyName;
  if (!fm || !fm->respondsTo(rt::sel<"save:for:saveSelector:doneSelector:dfltName:dirs:">)) {
    rt::report(window, "nil != fileManager ");
    print_cancelled(window);
    return;
  }
  // These settings are optional for a file manager, so each is sent only if it responds to it;
  // setup, where there is one, goes ahead of the first.
  for (auto [op, flag] : {std::pair{rt::Sel(rt::sel<"confirmOverwrite:">), 1}, std::pair{rt::Sel(rt::sel<"notify:">), 1},
                          std::pair{rt::Sel(rt::sel<"verbose:">), 0}}) {
    if (op == rt::Sel(rt::sel<"confirmOverwrite:">) && fm->respondsTo(rt::sel<"setup">)) fm->perform(rt::sel<"setup">);
    if (fm->respondsTo(op)) fm->perform(op, flag);
  }
  // The file manager may finish later, so cancelPrint is handed over as its done operation.
  // Sending it right away would let the panel go before printImageTo: or printDataTo: has read it.
  fm->perform(rt::sel<"save:for:saveSelector:doneSelector:dfltName:dirs:">, type, window,
              image ? rt::Sel(rt::sel<"printImageTo:">) : rt::Sel(rt::sel<"printDataTo:">), rt::Sel(rt::sel<"cancelPrint">),
              rt::Value(), 1);
  // With the platform's own file dialogs the save has finished here.
  if (startupSettings.useWindowsDialogs) print_cancelled(window);
}

StdPrintPanel* as_std_print_panel(rt::Object* panel) {
  return panel && panel->isKindOf(StdPrintPanel::staticClass()) ? static_cast<StdPrintPanel*>(panel) : nullptr;
}

rt::CharString* print_window_image(Layer* window, StdPrintPanel* panel, rt::CharString* path, int32_t useDialog,
                                   int32_t scriptColour) {
  constexpr int32_t kColor = 255, kWhite = 0xFFFFFF;
  const char* name = path ? path->str() : nullptr;
  const bool toFile = name != nullptr;
  const int32_t background = panel ? panel->dataFileBgColor() : kWhite;
  const bool grey = (toFile ? startupSettings.imageGrey : startupSettings.printGrey) != 0;
  // Without a script colour, a White panel gives print colours, and a Color panel gives them only
  // if grey is on. With a script colour the panel's background has no say: white or grey gives
  // print colours.
  const bool printColours = scriptColour < 0 ? background != kColor || grey : scriptColour == kWhite || grey;
  // A grey printer must not turn a white-background image file grey: the file takes the display
  // scheme's colours for this capture.
  const bool displayScheme = background == kWhite && toFile && startupSettings.printGrey && !startupSettings.imageGrey;
  int32_t format = 0;
  if (panel) {
    // The panel's choice outranks the name: "plot.bmp" is written as TIFF if the panel says so.
    // Without a panel the ending decides, in either case of letters, so "PLOT.TIF" gives 1 and
    // "plot.png" gives 0. The length tests keep the comparison from starting before the name does.
    format = panel->imageFileFormat() == 1 ? 1 : 0;
  } else if (name) {
    const size_t n = std::strlen(name);
    format = (n >= 4 && strcasecmp(name + n - 4, ".tif") == 0) || (n >= 5 && strcasecmp(name + n - 5, ".tiff") == 0);
  }
  // The colour scheme is shared by everything that uses ColorMap, so it is swapped just for the
  // drawing and put back before the file is written.
  const int32_t scheme = ColorMap::printColorScheme();
  if (displayScheme) ColorMap::printColorScheme(ColorMap::displayColorScheme());
  gp_beginCapture(window->outsideOrigin(), window->outsideExtent(), printColours ? 1 : 0);
  window->display();
  gp_endCapture();
  if (displayScheme) ColorMap::printColorScheme(scheme);
  // The result is kept so that the capture can be freed on success and failure alike.
  const int err = toFile ? gp_saveCapture(name, format, 0, 0) : gp_printCapture(useDialog);
  gp_freeCapture();
  // A printer that takes no job (none set up for the spooler, a failed dialog) writes no file of
  // the user's: the file's message would send them looking for one.
  if (!err) return nullptr;
  return rt::make<rt::CharString>(toFile ? errorNumToText(ERR_CANT_WRITE_FILE) : " Unable to print the picture. ");
}

namespace {
// In the file manager's words, as every file dialog shows a file it cannot make or write.
rt::CharString* errno_message(int err) { return rt::make<rt::CharString>(file_error_text(err).c_str()); }
}  // namespace

rt::CharString* print_target_open(rt::CharString* path, PrintTarget* t) {
  // A null path, a path without text and an empty text all mean the same: no file was named, so
  // the output goes to a temporary one.
  t->temporary = !path || !path->str() || !*path->str();
  if (!t->temporary) {
    t->name = path->str();
    // The user's name may stand for a FIFO or a device: refused at once, never waited on.
    WholeFile opened;
    t->file = u_fopen_regular_writing(t->name.c_str(), "w", &opened);
    if (t->file) return nullptr;
    // A failure that left no error number is reported as EIO, so the message never describes error
    // 0, which means success.
    if (opened.status != WholeFile::kNotRegular) return errno_message(opened.error ? opened.error : EIO);
    return rt::CharString::sprintf(" Cannot write \"%s\": %s ", t->name.c_str(), opened.why().c_str());
  }
  std::string dir;
  if (!u_private_dir(&dir)) return errno_message(errno ? errno : EACCES);
  t->name = dir + "/TS.XXXXXX";
  // mkstemp writes the generated name over the X's in place, so t->name then holds the real path
  // that the later removal and printing need.
  const int fd = mkstemp(t->name.data());
  if (fd < 0) return errno_message(errno);
  t->file = fdopen(fd, "w");
  if (t->file) return nullptr;
  // Saved at once, because close and remove may both change errno.
  const int err = errno;
  ::close(fd);
  std::remove(t->name.c_str());
  return errno_message(err);
}

rt::CharString* print_target_close(PrintTarget* t, rt::CharString* failed) {
  // A write that failed is reported, not passed off as printed.
  const bool written = !std::ferror(t->file);
  // Cleared so that an old error is not blamed on fclose. The stream's error flag had to be read
  // before this, as the stream is gone after closing. If a write failed earlier but the close
  // succeeds, err stays 0 and EIO is reported.
  errno = 0;
  const bool closed = std::fclose(t->file) == 0;
  const int err = errno;
  t->file = nullptr;
  // A message passed in wins over a write or close error, being the earlier cause.
  if (!failed && (!written || !closed)) failed = errno_message(err ? err : EIO);
  // A file the user named is left in place even when incomplete. A temporary one that succeeded
  // also stays, for print_target_send to print.
  if (failed && t->temporary) std::remove(t->name.c_str());
  return failed;
}

int32_t print_target_send(PrintTarget* t, int32_t dialog) {
  // The target has to be closed first, or text still in the stream's buffer would be missing from
  // the print. The file is removed whatever the result, so a target that names the user's own file
  // must not be passed here.
  const int32_t err = gp_printFile(t->name.c_str(), 0, 0, dialog);
  std::remove(t->name.c_str());
  return err;
}
