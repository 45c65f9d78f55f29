#include "app/masks/kvl_mask_ed_cntrlr.h"

#include "app/masks/mask_editor.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"

TS_CLASS(KVLMaskEdCntrlr, MaskEdCntrlr, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("setupForBasicModeCalMarkers", setupForBasicModeCalMarkers),
         TS_OP("initButtonsForBasicModeCalMarkers", initButtonsForBasicModeCalMarkers),
         TS_OP("testBtnPushed", testBtnPushed), TS_OP("refBtnPushed", refBtnPushed));

MaskEdCntrlr* KVLMaskEdCntrlr::switchBasicMode() {
  return setBasicMode(basicMode_ == 0 ? 1 : basicMode_ == 1 ? 2 : 0);
}

MaskEdCntrlr* KVLMaskEdCntrlr::setupForBasicMode() {
  MaskEdCntrlr::setupForBasicMode();
  return basicMode_ == 2 ? setupForBasicModeCalMarkers() : this;
}

MaskEdCntrlr* KVLMaskEdCntrlr::initButtonsForBasicMode() {
  return basicMode_ == 2 ? initButtonsForBasicModeCalMarkers() : MaskEdCntrlr::initButtonsForBasicMode();
}

MaskEdCntrlr* KVLMaskEdCntrlr::setupForBasicModeCalMarkers() {
  modeButton_->strs(" Cal Markers ");
  for (Slot s : {kCircle, kEllipse, kPolygon, kSquare, kRectangle, kAcq, kCopy, kFill, kUnfill, kDefine, kBg, kAuto,
                 kShow, kUndef})
    blank(slot(s));
  slot(kCurve)->strs("Cross");
  slot(kCurve)->controlAction(rt::sel<"crossFromUser">);
  slot(kTest)->strs("Test");
  slot(kTest)->leftButtonAction(rt::sel<"setUsageInfo">);
  slot(kRef)->strs("Ref");
  slot(kRef)->leftButtonAction(rt::sel<"setUsageInfo">);
  slot(kLoad)->leftButtonAction(rt::sel<"loadCalMarkers">);
  slot(kSave)->leftButtonAction(rt::sel<"saveCalMarkers">);
  return this;
}

MaskEdCntrlr* KVLMaskEdCntrlr::initButtonsForBasicModeCalMarkers() {
  // The common start (initButtons) let the tools go, popped the buttons out and chose the display;
  // a click in the picture then places a test marker at once.
  shapeButton_ = controlButton_ = slot(kCurve);
  slot(kCurve)->pushIn();
  usageButton_ = slot(kTest);
  slot(kTest)->pushIn();
  return this;
}
