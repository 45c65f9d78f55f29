// The question of which nulling axes to calibrate: four check boxes, tilt X and tilt Y above focus
// and power, all checked when made, with " OK " and " Cancel ". The calibration commands enable the
// boxes of the axes the stage has; a disabled box never counts as chosen.
#pragma once
#include <cstdint>

#include "toolkit/dialogs/dialog.h"

class LabelCheckBox;

// The axis names, also the names the calibration's messages give the axes.
extern const char* const kAutoNullAxisNames[4];

class AutoNullCalDialog : public Dialog {
  TS_OBJECT(AutoNullCalDialog)
 public:
  AutoNullCalDialog() = default;
  // "new": titled, both buttons, the message and the four boxes.
  static AutoNullCalDialog* make();
  AutoNullCalDialog* addCheckBoxes();
  // Shown centred on the display until a button answers, then erased: 1 for OK.
  int32_t askUserToCal();
  // The dialog waiting for its answer, or null.
  static AutoNullCalDialog* shown();

  AutoNullCalDialog* calTiltX(int32_t on) { return enable(0, on); }
  AutoNullCalDialog* calTiltY(int32_t on) { return enable(1, on); }
  AutoNullCalDialog* calFocus(int32_t on) { return enable(2, on); }
  AutoNullCalDialog* calPower(int32_t on) { return enable(3, on); }
  int32_t calTiltX() const { return chosen(0); }
  int32_t calTiltY() const { return chosen(1); }
  int32_t calFocus() const { return chosen(2); }
  int32_t calPower() const { return chosen(3); }
  LabelCheckBox* checkBox(int i) const { return i >= 0 && i < 4 ? boxes_[i] : nullptr; }

  void pressOutsideButtons(PT p) override;

 private:
  AutoNullCalDialog* enable(int i, int32_t on);
  int32_t chosen(int i) const;

  LabelCheckBox* boxes_[4] = {};
};
