/*
 * Puts a modal question with three check boxes to the user and returns the choice as a number: 1
 * to 3 for the box, 0 for no choice. The two free functions at the end word the question, one for
 * clearing stored values and one for an opened zoom door, and pass it to a shared helper that
 * builds, shows and deletes a dialog. While the dialog waits for its answer, presses on the boxes
 * flip them and clear the others. The boxes are read once the wait ends, so they must outlive it.
 */
#include "app/calibration/zoom_clear_dialog.h"

#include <cstdio>
#include <string>

#include "app/calibration/zoom_columns.h"

#include "runtime/class_def.h"
#include "toolkit/controls/check_box.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_window.h"

namespace {
// Set only while showDialogGetResponse waits for an answer, and null otherwise; shown() hands it
// out.
VexorCalCntrlr2ClrDiag* shownDialog = nullptr;
constexpr const char* kTurretClearTitle = " Select Clear Turret Reference Coordinates Options ";
}  // namespace

TS_CLASS(VexorCalCntrlr2ClrDiag, Dialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("masterModel:", masterModel),
         TS_OP("defaultTitle", defaultTitle), TS_OP("showDialogGetResponse", showDialogGetResponse),
         TS_OP("setDefaultCheckBoxValues", setDefaultCheckBoxValues),
         ::rt::class_op<"masterModel:titleSTR:infoSTR:chkBox1STR:chkBox2STR:chkBox3STR:", &Self::make>(),
         TS_OP("updateCheckBoxes:", updateCheckBoxes));

// Creates all three boxes even when a text is null (the label is then empty), because the other
// methods use boxes_ without checking for null. The text layers must exist before
// formatFrontLayer, which positions whatever it finds.
VexorCalCntrlr2ClrDiag* VexorCalCntrlr2ClrDiag::make(rt::Object* app, const char* title, const char* info,
                                                     const char* box1, const char* box2, const char* box3) {
  auto* d = static_cast<VexorCalCntrlr2ClrDiag*>(Dialog::create(staticClass()));
  d->masterModel(app);
  d->titleSTR(title ? title : "");
  // The spacer keeps the dialog at least 600 pixels wide.
  d->okCancelWithSpacer(600);
  const char* texts[3] = {box1, box2, box3};
  for (int i = 0; i < 3; ++i) {
    d->boxes_[i] = LabelCheckBox::str(texts[i] ? texts[i] : "");
    d->add(d->boxes_[i], pt_make(0, 0));
  }
  d->createTextLayers(info);
  d->formatFrontLayer();
  d->format();
  return d;
}

VexorCalCntrlr2ClrDiag* VexorCalCntrlr2ClrDiag::masterModelNew(const rt::Class*, rt::Object* app) {
  return make(app, nullptr, nullptr, nullptr, nullptr, nullptr);
}

VexorCalCntrlr2ClrDiag* VexorCalCntrlr2ClrDiag::defaultTitle() {
  titleSTR(kTurretClearTitle);
  return this;
}

// A null model is reported and leaves the previous one in place.
VexorCalCntrlr2ClrDiag* VexorCalCntrlr2ClrDiag::masterModel(rt::Object* app) {
  if (!app) {
    error(rt::sel<"masterModel:">, "nil masterModel");
    return this;
  }
  masterModel_ = app;
  return this;
}

// Makes at most two lines: "a\nb\nc" shows "a" and "b", and the rest is dropped. Empty or null
// info makes no layer, so the boxes move up beneath the title.
VexorCalCntrlr2ClrDiag* VexorCalCntrlr2ClrDiag::createTextLayers(const char* info) {
  if (!info || !*info) return this;
  const std::string text = info;
  const size_t cut = text.find('\n');
  std::string lines[2] = {text.substr(0, cut), ""};
  if (cut != std::string::npos) {
    const size_t next = text.find('\n', cut + 1);
    lines[1] = text.substr(cut + 1, next == std::string::npos ? std::string::npos : next - cut - 1);
  }
  for (int i = 0; i < (cut == std::string::npos ? 1 : 2); ++i) {
    info_[i] = StringLayer::str(StringLayer::staticClass(), lines[i].c_str());
    add(info_[i], pt_make(0, 0));
  }
  return this;
}

VexorCalCntrlr2ClrDiag* VexorCalCntrlr2ClrDiag::formatFrontLayer() {
  // Everything left-aligned with the message, measured down from the title's bottom edge.
  Layer* message = textLayer() ? static_cast<Layer*>(textLayer()) : applicationLayer();
  const int16_t x = message->outsideLeft();
  // b is the running bottom edge. With a title ending at 40 and no info, the first box starts at
  // 55; if that box ends at 75, the next starts at 90. An info line adds 5 more before the first
  // box.
  int16_t b = titleLayer() ? titleLayer()->adjacentBottom() : applicationLayer()->top();
  if (info_[0]) {
    info_[0]->outsideOrigin(pt_make(x, int16_t(b + 15)));
    b = int16_t(info_[0]->adjacentBottom() + 5);
  }
  if (info_[1]) {
    info_[1]->outsideOrigin(pt_make(x, int16_t(info_[0]->adjacentBottom() + 15)));
    b = int16_t(info_[1]->adjacentBottom() + 5);
  }
  for (LabelCheckBox* box : boxes_) {
    box->outsideOrigin(pt_make(x, int16_t(b + 15)));
    b = box->adjacentBottom();
  }
  return this;
}

VexorCalCntrlr2ClrDiag* VexorCalCntrlr2ClrDiag::setDefaultCheckBoxValues() {
  for (int i = 0; i < 3; ++i) boxes_[i]->checked(i == 0 ? 1 : 0);
  return this;
}

// Expects the box in its state after the click. A newly checked box clears the other two; one
// found unchecked is checked again, so clicking the current choice cannot leave the dialog without
// one.
VexorCalCntrlr2ClrDiag* VexorCalCntrlr2ClrDiag::updateCheckBoxes(LabelCheckBox* box) {
  if (box && box->isEnabled()) {
    if (box->isChecked()) {
      for (LabelCheckBox* other : boxes_)
        if (other != box) other->checked(0);
    } else {
      box->checked(1);
    }
  }
  for (LabelCheckBox* b : boxes_)
    if (visible()) b->repaint();
  return this;
}

void VexorCalCntrlr2ClrDiag::pressOutsideButtons(PT p) {
  Dialog::pressOutsideButtons(p);
  if (!gp_currentEvent.left_down) return;
  for (LabelCheckBox* box : boxes_) {
    if (!box->containsPt(p)) continue;
    // The box flips when the press is released on it.
    modalWaitNoKeyOrButton();
    if (box->containsPt(gp_currentEvent.position) && box->isEnabled()) box->checked(box->isChecked() ? 0 : 1);
    updateCheckBoxes(box);
    return;
  }
}

// Any button but yes, or none, gives 0. Otherwise the first enabled, checked box counts: the
// second box gives 2.
int32_t VexorCalCntrlr2ClrDiag::answer(DialogButton* chosen) const {
  if (!chosen || chosen != yesButton_) return 0;
  for (int i = 0; i < 3; ++i)
    if (boxes_[i]->isEnabled() && boxes_[i]->isChecked()) return i + 1;
  return 0;
}

int32_t VexorCalCntrlr2ClrDiag::showDialogGetResponse() {
  // Resets the boxes on every showing, so an earlier choice is not carried over.
  setDefaultCheckBoxValues();
  format();
  outsideCenter(desktopCenter());
  show();
  // Drops input queued before the dialog appeared, which could otherwise answer it unseen.
  EventQ::flush();
  shownDialog = this;
  DialogButton* chosen = forceResponse();
  shownDialog = nullptr;
  erase();
  return answer(chosen);
}

VexorCalCntrlr2ClrDiag* VexorCalCntrlr2ClrDiag::shown() { return shownDialog; }

namespace {
// A result of 0 covers a missing application as well as a declined dialog, so callers must treat
// it as "clear nothing".
int32_t ask(rt::Object* app, const char* title, const char* info, const char* b1, const char* b2, const char* b3) {
  if (!app) return 0;
  VexorCalCntrlr2ClrDiag* d = VexorCalCntrlr2ClrDiag::make(app, title, info, b1, b2, b3);
  if (!d) return 0;
  const int32_t answer = d->showDialogGetResponse();
  d->deleteLayer();
  return answer;
}
}  // namespace

// Returns 1 for the objective at this zoom, 2 for the zoom's column, 3 for all. Kind 1 selects the
// turret title; any other value selects the calibration title.
int32_t ask_clear_choice(rt::Object* app, int kind, float nomMag, float zoomMag) {
  const std::string n = app::format_mag_label(nomMag), z = app::format_mag_label(zoomMag);
  char current[160], column[96];
  std::snprintf(current, sizeof current, " Clear Current (%s Objective, %s Zoom) ", n.c_str(), z.c_str());
  std::snprintf(column, sizeof column, " Clear Column (%s Zoom) ", z.c_str());
  const char* title =
      kind == 1 ? kTurretClearTitle : " Select Clear Calibration Options  ";
  return ask(app, title, "", current, column, " Clear All ");
}

// Returns 1 for reference coordinates, 2 for calibration, 3 for both. The newline in the message
// is where createTextLayers splits it into two lines.
int32_t ask_zoom_door_choice(rt::Object* app, float zoomMag) {
  char info[200];
  std::snprintf(info, sizeof info,
                " Replacing or changing %s zoom tube will require new \n turret reference coordinates and may require "
                "recalibration. ",
                app::format_mag_label(zoomMag).c_str());
  return ask(app, " Calibrator Warning ", info, " Clear Turret Reference Coordinates ", " Clear Lateral Cal ",
             " Clear Both ");
}
