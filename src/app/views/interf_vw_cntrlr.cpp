/*
 * Builds the controller panel for a view and keeps its read-out unit and decimals in step with the
 * client's unit system. newFrom asks the view's client for that system and registers the panel as
 * its dependent. Later changes arrive in updateBecause, which reruns updateUnits, and terminate
 * withdraws the registration. getContext runs the same update on request.
 */
#include "app/views/interf_vw_cntrlr.h"

#include "app/views/interf_vw.h"
#include "runtime/ask.h"
#include "runtime/class_def.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/disp_object.h"

TS_CLASS(InterfVwCntrlr, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("initStuff", initStuff), TS_OP("updateUnits", updateUnits), TS_OP("getContext", getContext),
         TS_OP("userRequest", userRequest), TS_OP("control", control), TS_OP("newData", newData),
         TS_OP("userPushed:", userPushed), TS_OP("keyboardEvent", keyboardEvent), TS_OP("closeView", closeView),
         TS_OP("ignore", ignore), TS_OP("readoutUnits", readoutUnits), TS_OP("readoutDecimals", readoutDecimals));

InterfVwCntrlr* InterfVwCntrlr::newFrom(const rt::Class* cls, InterfVw* view) {
  auto* p = static_cast<InterfVwCntrlr*>(DispObject::create(cls));
  p->view_ = view;
  p->unitSystem_ = view ? rt::ask_obj(view->client(), rt::sel<"masterLateralUnitSystemPC">) : nullptr;
  if (p->unitSystem_) p->unitSystem_->addDependent(p);
  return p;
}

InterfVwCntrlr* InterfVwCntrlr::initStuff() {
  borderWidth(0);
  return this;
}

InterfVwCntrlr* InterfVwCntrlr::updateUnits() {
  if (unitSystem_) {
    switch (rt::ask_int(unitSystem_, rt::sel<"selectionKey">, -1)) {
      case 6: readoutUnits_ = 101; break;
      case 1: readoutUnits_ = 20; break;
      case 2: readoutUnits_ = 19; break;
      default: break;
    }
  }
  // Unit 101 is the fallback when there is no view or the view cannot convert, so the next line
  // reaches view_ only when it is set: without a view the decimals are simply 3.
  if (!view_ || !view_->canConvertTo(readoutUnits_)) readoutUnits_ = 101;
  readoutDecimals_ = int16_t(readoutUnits_ == 101 ? 3 : view_->sigDecPlacesFor(readoutUnits_));
  return this;
}

InterfVwCntrlr* InterfVwCntrlr::getContext() { return updateUnits(); }

void InterfVwCntrlr::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  if (sender && sender == unitSystem_) updateUnits();
}

int InterfVwCntrlr::cursorMove() {
  if (Cursor* c = Cursor::builtin(Cursor::kArrow)) c->beCursor();
  return 1;
}

InterfVwCntrlr* InterfVwCntrlr::closeView() {
  if (view_) view_->perform(rt::sel<"close">);
  return this;
}

void InterfVwCntrlr::terminate() {
  // Deregister before the base teardown, so that the unit system does not go on notifying a panel
  // that is gone.
  if (unitSystem_) unitSystem_->removeDependent(this);
  unitSystem_ = nullptr;
  BorderLayer::terminate();
}
