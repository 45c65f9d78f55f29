/*
 * Builds an application whose two mode controls are tied back to it by different routes.
 */
#include "mode_switch_app.h"

#include "runtime/class_def.h"

ModeSwitchApp::ModeSwitchApp() {
  av = rt::make<SelActPC>();
  av->identSTR("P_ALIGN_VIEW_TOGGLE");
  av->labelSTR("Align/View Mode");
  av->client(this)->actionSelector(rt::sel<"userToggleAlignView">);
  rs = rt::make<SelPC>();
  rs->identSTR("P_RING_SPOT_TOGGLE");
  rs->labelSTR("Ring/Spot Mode");
  addParam(av);
  addParam(rs);
  // Unlike av, rs is given no client or action selector here; the application is registered as its
  // dependent instead.
  rs->addDependent(this);
}

TS_CLASS(ModeSwitchApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());
