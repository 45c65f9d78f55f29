// The question of how much calibration data to clear: a title, an information text of one or two
// lines, three exclusive check boxes and " OK " and " Cancel ". The caller gives every text and
// reads the answer: 0 for Cancel (or OK with no enabled box checked), else the number of the box
// checked when OK was chosen.
#pragma once
#include <cstdint>

#include "toolkit/dialogs/dialog.h"

class LabelCheckBox;
class StringLayer;

class VexorCalCntrlr2ClrDiag : public Dialog {
  TS_OBJECT(VexorCalCntrlr2ClrDiag)
 public:
  VexorCalCntrlr2ClrDiag() = default;

  // Null title, information or box texts leave them empty; a nil application is refused.
  static VexorCalCntrlr2ClrDiag* make(rt::Object* app, const char* title, const char* info, const char* box1,
                                      const char* box2, const char* box3);
  // The same with no title, information or box texts.
  static VexorCalCntrlr2ClrDiag* masterModelNew(const rt::Class* cls, rt::Object* app);
  VexorCalCntrlr2ClrDiag* masterModel(rt::Object* app);
  // The title of the question about the turret reference coordinates.
  VexorCalCntrlr2ClrDiag* defaultTitle();
  // Box 1 checked, shown centred on the display until a button is chosen, then erased.
  int32_t showDialogGetResponse();
  // The dialog waiting for its answer, or null.
  static VexorCalCntrlr2ClrDiag* shown();
  VexorCalCntrlr2ClrDiag* setDefaultCheckBoxValues();
  // After a press on a box: the others unchecked when it is now checked, itself checked again
  // when the press unchecked it, so that exactly one stays checked.
  VexorCalCntrlr2ClrDiag* updateCheckBoxes(LabelCheckBox* box);
  void pressOutsideButtons(PT p) override;

  LabelCheckBox* checkBox(int i) const { return i >= 0 && i < 3 ? boxes_[i] : nullptr; }
  StringLayer* infoLine(int i) const { return i >= 0 && i < 2 ? info_[i] : nullptr; }

 private:
  VexorCalCntrlr2ClrDiag* createTextLayers(const char* info);
  VexorCalCntrlr2ClrDiag* formatFrontLayer();
  int32_t answer(DialogButton* chosen) const;

  rt::Object* masterModel_ = nullptr;
  LabelCheckBox* boxes_[3] = {};
  StringLayer* info_[2] = {};
};

// The zoom microscope's questions. What to clear of the turret reference coordinates (kind 1) or
// the calibrations (kind 2): the current objective at the current zoom, the zoom's column, or
// all; and, after the zoom door was opened, the coordinates, the calibrations or both. Each
// answers the dialog's answer (0 nothing).
int32_t ask_clear_choice(rt::Object* app, int kind, float nomMag, float zoomMag);
int32_t ask_zoom_door_choice(rt::Object* app, float zoomMag);
