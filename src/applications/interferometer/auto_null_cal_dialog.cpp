/*
 * Asks which nulling axes to calibrate and hands the answer back as one yes or no for each axis.
 * The dialog is built by make(), the caller then enables the boxes that apply, askUserToCal()
 * blocks until a button is pressed, and the choices are read from the boxes afterwards. The dialog
 * must therefore stay alive until they have been read.
 */
#include "applications/interferometer/auto_null_cal_dialog.h"

#include "runtime/class_def.h"
#include "toolkit/controls/check_box.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_window.h"

TS_CLASS(AutoNullCalDialog, Dialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_OP("addCheckBoxes", addCheckBoxes), TS_OP("askUserToCal", askUserToCal));

// The order is shared: the same index picks the box here and the row in the calibration, so
// entries cannot be moved on their own.
const char* const kAutoNullAxisNames[4] = {"X-axis (Tilt X)", "Y-axis (Tilt Y)", "Z-axis (FocMag)", "Z-axis (Power)"};

namespace {
AutoNullCalDialog* shownDialog = nullptr;
}  // namespace

AutoNullCalDialog* AutoNullCalDialog::make() {
  auto* d = static_cast<AutoNullCalDialog*>(Dialog::create(staticClass()));
  d->titleSTR(" Auto Null Calibrate ");
  d->addNoButton();
  d->yesSTR(" OK ");
  d->noSTR(" Cancel ");
  d->messageSTR(" Select the axes you would like to calibrate for auto null. ");
  d->addCheckBoxes();
  d->format();
  return d;
}

// The boxes are placed from the message's position, so the message has to be set first. Boxes that
// exist are kept, and a second call only places them again.
AutoNullCalDialog* AutoNullCalDialog::addCheckBoxes() {
  Layer* message = textLayer() ? static_cast<Layer*>(textLayer()) : applicationLayer();
  if (!message) return this;
  for (int i = 0; i < 4; ++i) {
    if (boxes_[i]) continue;
    boxes_[i] = LabelCheckBox::str(kAutoNullAxisNames[i]);
    boxes_[i]->checked(1);
    add(boxes_[i], pt_make(0, 0));
  }
  // Two rows of two either side of the message's centre, 10 pixels under it and from the centre.
  const int16_t bottom = message->adjacentBottom(), centre = pt_x(message->outsideCenter());
  LabelCheckBox *x = boxes_[0], *y = boxes_[1], *focus = boxes_[2], *power = boxes_[3];
  x->outsideOrigin(pt_make(int16_t(centre - x->outsideWidth() - 10), int16_t(bottom + 10)));
  y->outsideOrigin(pt_make(int16_t(centre + 10), int16_t(bottom + 10)));
  focus->outsideOrigin(pt_make(x->outsideLeft(), int16_t(x->adjacentBottom() + 2)));
  power->outsideOrigin(pt_make(y->outsideLeft(), int16_t(y->adjacentBottom() + 2)));
  return this;
}

AutoNullCalDialog* AutoNullCalDialog::enable(int i, int32_t on) {
  if (boxes_[i]) boxes_[i]->enabled(on ? 1 : 0);
  return this;
}

// Disabling leaves the check mark on, so both states are tested: a box still checked on an axis
// without a stage gives 0.
int32_t AutoNullCalDialog::chosen(int i) const {
  return boxes_[i] && boxes_[i]->isEnabled() && boxes_[i]->isChecked() ? 1 : 0;
}

void AutoNullCalDialog::pressOutsideButtons(PT p) {
  Dialog::pressOutsideButtons(p);
  if (!gp_currentEvent.left_down) return;
  for (LabelCheckBox* box : boxes_) {
    if (!box || !box->containsPt(p)) continue;
    // The box flips when the press is released on it; a disabled one stays as it is.
    modalWaitNoKeyOrButton();
    if (box->containsPt(gp_currentEvent.position) && box->isEnabled()) box->checked(box->isChecked() ? 0 : 1);
    if (visible()) box->repaint();
    return;
  }
}

int32_t AutoNullCalDialog::askUserToCal() {
  format();
  outsideCenter(desktopCenter());
  show();
  EventQ::flush();
  shownDialog = this;
  DialogButton* answer = forceResponse();
  shownDialog = nullptr;
  erase();
  // No answer at all counts as Cancel.
  return answer && answer == yesButton() ? 1 : 0;
}

AutoNullCalDialog* AutoNullCalDialog::shown() { return shownDialog; }
