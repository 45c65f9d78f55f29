// The panel of the multi-surface mask editor: the mask editor's panel with a third basic mode,
// calibration markers, in which Cross places a marker and Test and Ref choose its kind.
#pragma once
#include <cstdint>

#include "app/masks/mask_ed_cntrlr.h"

class KVLMaskEdCntrlr : public MaskEdCntrlr {
  TS_OBJECT(KVLMaskEdCntrlr)
 public:
  KVLMaskEdCntrlr() = default;
  explicit KVLMaskEdCntrlr(rt::ArchiveInit a) : MaskEdCntrlr(a) {}

  MaskEdCntrlr* switchBasicMode() override;
  MaskEdCntrlr* setupForBasicMode() override;
  MaskEdCntrlr* initButtonsForBasicMode() override;
  MaskEdCntrlr* setupForBasicModeCalMarkers();
  MaskEdCntrlr* initButtonsForBasicModeCalMarkers();
  int32_t testBtnPushed() const { return usageButton_ && usageButton_ == slot(kTest) ? 1 : 0; }
  int32_t refBtnPushed() const { return usageButton_ && usageButton_ == slot(kRef) ? 1 : 0; }
};
