// The instrument's own events for the active application: front-panel keys, the align/view and
// ring/spot switches, zoom and turret changes. An event of another instrument is answered 0 so
// that the desktop passes it on.
#include "app/instrument/app_events.h"
#include "app/app_asks.h"

#include "app/app_access.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/app_instrument_link.h"
#include "app/app_own_windows.h"
#include "runtime/class.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"
#include "instrument/live_display.h"
#include "toolkit/layers/layer.h"
#include "toolkit/platform/gp_event.h"

namespace {

bool calibrator_is(rt::Object* cal, std::initializer_list<const char*> classes) {
  if (!cal) return false;
  for (const char* name : classes)
    if (const rt::Class* c = rt::class_named(name); c && cal->isKindOf(c)) return true;
  return false;
}

}  // namespace

namespace app_events {

int32_t process_instrument_event(App* app, void* event) {
  const auto* e = static_cast<const gpEvent*>(event);
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  rt::Object* imageZoomMgr = app_access::imageZoomMgr(app);
  rt::Object* calibrator = app_access::windows(app).calibrator;
  if (!e || !si || si->board_type == kBoardNone) return 0;
  if (si->board_type != kBoardCan && uint64_t(e->source) != *si_comm_port(si)) return 0;
  const int32_t code = e->key_code;
  switch (e->type) {
    case kEvPendantKey:
      if (code == 2) {
        if (app_asks::answers(baseLayer, rt::sel<"printScreen">)) baseLayer->perform(rt::sel<"printScreen">);
      } else if (code == 9 || code == 109) {
        (void)uz_video_print(si);
      } else if (code == 11) {
        app_host().showFor(" Switching light level. ", 0.5);
      } else if (code == 12 || code == 112) {
        app_access::userMeasure(app);
      } else if (code == 102 && app_access::object(app)->respondsTo(rt::sel<"adjustLightLevel:">)) {
        app_access::object(app)->perform(rt::sel<"adjustLightLevel:">, int32_t(1));
      }
      break;
    case kEvAlignView: app_access::setAllAlignViewCtrlsTo(app, code); break;
    case kEvSerial25:
      if (app_asks::answers(imageZoomMgr, rt::sel<"setImageZoomSelection:">)) imageZoomMgr->perform(rt::sel<"setImageZoomSelection:">, code);
      break;
    case kEvSerial26:
      if (calibrator_is(calibrator, {"VexorCal", "VexorCal2"}) && app_asks::answers(calibrator, rt::sel<"newTurretPos:">))
        calibrator->perform(rt::sel<"newTurretPos:">, code);
      break;
    case kEvSerial27: app_access::setRingSpotCtrlTo(app, code); break;
    case kEvCan34:
      if (app_asks::answers(imageZoomMgr, rt::sel<"setImageZoomSelections">)) imageZoomMgr->perform(rt::sel<"setImageZoomSelections">);
      if (app_asks::answers(imageZoomMgr, rt::sel<"setImageZoomCtrlToMatchHardware">))
        imageZoomMgr->perform(rt::sel<"setImageZoomCtrlToMatchHardware">);
      break;
    case kEvCan35: app_access::userMeasure(app); break;
    case kEvCan38:
      if (calibrator_is(calibrator, {"VexorCal2"}) && app_asks::answers(calibrator, rt::sel<"promptZoomDoorOpenedUpdateDialog">))
        calibrator->perform(rt::sel<"promptZoomDoorOpenedUpdateDialog">);
      break;
    case kEvCan41:
      if (rt::Object* encZoomMgr = app_access::encZoomMgr(app); app_asks::answers(encZoomMgr, rt::sel<"processInstrRqiZoomChangeEvent">))
        encZoomMgr->perform(rt::sel<"processInstrRqiZoomChangeEvent">);
      break;
    default: break;
  }
  return 1;
}

void live_display_print() {
  constexpr int kPrintWindow = 8000;
  ld_run_command(kPrintWindow);
}

// The live display computes its phase view with the application's own settings; the zoom is its
// command, run only when asked (it would otherwise undo a zoom the user chose in its window).
void set_live_display_scale(App* app) {
  using namespace app_cells;
  ld_set_quor_scale(numberOf(app, "P_INTF_SF"), numberOf(app, "P_WAVE_IN"), keyOf(app, "P_PHASE_RES"));
}

void set_live_display_params(App* app, int32_t withZoom) {
  using namespace app_cells;
  ld_set_phase_res(keyOf(app, "P_PHASE_RES"));
  set_live_display_scale(app);
  ld_set_min_area(numberOf(app, "P_MIN_AREA_SIZE"));
  ld_set_n_fringes(int(numberOf(app, "P_EFI_NUM_FRINGES")));
  if (withZoom == 1 && selectionOf(app, "P_LIVE_DISP_ZOOM")) ld_run_command(keyOf(app, "P_LIVE_DISP_ZOOM"));
}

void set_live_display_mode_selections(App* app) {
  constexpr int32_t kFringes = 5000, kFringesOnly = 5001, kSnapAlign = 5002;
  auto* mode = app_cells::selectionOf(app, "P_LIVE_DISP_MODE");
  const auto* si = static_cast<const sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!mode || !si) return;
  mode->dropDownMenu(0);
  if (si->system_type == kSystemRwx && mode->selectionKey() == kFringesOnly) mode->selectionKey(kFringes);
  if (!mode->hasKey(kSnapAlign)) mode->addKeyLabelSTR(kSnapAlign, "Snapfringe Align");
}

}  // namespace app_events
