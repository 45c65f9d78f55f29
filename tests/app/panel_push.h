// A button of a mask editor's panel pushed with the left mouse button, its press taken as the main
// loop hands it over (the press the current event, the button then waiting for its release).
#pragma once

#include "app/masks/mask_ed_cntrlr.h"
#include "app/masks/mask_editor.h"
#include "toolkit/controls/button.h"
#include "toolkit/platform/gp_event.h"

inline void pushOnPanel(MaskEditor* e, MaskEdCntrlr::Slot slot) {
  Button* b = e->panel()->slot(slot);
  gp_currentEvent = gpEvent{};
  gp_currentEvent.position = pt_make(b->centerX(), b->centerY());
  gp_currentEvent.type = kEvLeftButtonDown;
  gp_currentEvent.left_down = 1;
  b->waitWhileMouseButtonDown(0);
  b->leftButtonDown();
  b->waitWhileMouseButtonDown(1);
  gp_currentEvent = gpEvent{};
}
