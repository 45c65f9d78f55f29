// The instrument's own events for the active application: front-panel keys, the align/view and
// ring/spot switches, zoom and turret changes. An event of another instrument is answered 0 so
// that the desktop passes it on.
#include "app/app.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "runtime/class.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"
#include "instrument/live_display.h"
#include "toolkit/layers/layer.h"
#include "toolkit/platform/gp_event.h"

namespace {

bool has(rt::Object* o, rt::Sel s) { return o && o->respondsTo(s); }

bool calibrator_is(rt::Object* cal, std::initializer_list<const char*> classes) {
  if (!cal) return false;
  for (const char* name : classes)
    if (const rt::Class* c = rt::class_named(name); c && cal->isKindOf(c)) return true;
  return false;
}

}  // namespace

int32_t App::processInstrumentEvent(void* event) {
  const auto* e = static_cast<const gpEvent*>(event);
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!e || !si || si->board_type == kBoardNone) return 0;
  if (si->board_type != kBoardCan && uint64_t(e->source) != *si_comm_port(si)) return 0;
  const int32_t code = e->key_code;
  switch (e->type) {
    case kEvPendantKey:
      if (code == 2) {
        if (has(baseLayer, rt::sel<"printScreen">)) baseLayer->perform(rt::sel<"printScreen">);
      } else if (code == 9 || code == 109) {
        (void)uz_video_print(si);
      } else if (code == 11) {
        app_host().showFor(" Switching light level. ", 0.5);
      } else if (code == 12 || code == 112) {
        userMeasure();
      } else if (code == 102 && respondsTo(rt::sel<"adjustLightLevel:">)) {
        perform(rt::sel<"adjustLightLevel:">, int32_t(1));
      }
      break;
    case kEvAlignView: setAllAlignViewCtrlsTo(code); break;
    case kEvSerial25:
      if (has(imageZoomMgr_, rt::sel<"setImageZoomSelection:">)) imageZoomMgr_->perform(rt::sel<"setImageZoomSelection:">, code);
      break;
    case kEvSerial26:
      if (calibrator_is(wins_.calibrator, {"VexorCal", "VexorCal2"}) && has(wins_.calibrator, rt::sel<"newTurretPos:">))
        wins_.calibrator->perform(rt::sel<"newTurretPos:">, code);
      break;
    case kEvSerial27: setRingSpotCtrlTo(code); break;
    case kEvCan34:
      if (has(imageZoomMgr_, rt::sel<"setImageZoomSelections">)) imageZoomMgr_->perform(rt::sel<"setImageZoomSelections">);
      if (has(imageZoomMgr_, rt::sel<"setImageZoomCtrlToMatchHardware">))
        imageZoomMgr_->perform(rt::sel<"setImageZoomCtrlToMatchHardware">);
      break;
    case kEvCan35: userMeasure(); break;
    case kEvCan38:
      if (calibrator_is(wins_.calibrator, {"VexorCal2"}) && has(wins_.calibrator, rt::sel<"promptZoomDoorOpenedUpdateDialog">))
        wins_.calibrator->perform(rt::sel<"promptZoomDoorOpenedUpdateDialog">);
      break;
    case kEvCan41:
      if (has(encZoomMgr_, rt::sel<"processInstrRqiZoomChangeEvent">))
        encZoomMgr_->perform(rt::sel<"processInstrRqiZoomChangeEvent">);
      break;
    default: break;
  }
  return 1;
}

App* App::liveDispWinPrint() {
  constexpr int kPrintWindow = 8000;
  ld_run_command(kPrintWindow);
  return this;
}

// The live display computes its phase view with the application's own settings; the zoom is its
// command, run only when asked (it would otherwise undo a zoom the user chose in its window).
App* App::setLiveDisplayParams(int32_t withZoom) {
  using namespace app_cells;
  const int32_t phaseRes = keyOf(this, "P_PHASE_RES");
  ld_set_phase_res(phaseRes);
  ld_set_quor_scale(numberOf(this, "P_INTF_SF"), numberOf(this, "P_WAVE_IN"), phaseRes);
  ld_set_min_area(numberOf(this, "P_MIN_AREA_SIZE"));
  ld_set_n_fringes(int(numberOf(this, "P_EFI_NUM_FRINGES")));
  if (withZoom == 1 && selectionOf(this, "P_LIVE_DISP_ZOOM")) ld_run_command(keyOf(this, "P_LIVE_DISP_ZOOM"));
  return this;
}

App* App::setLiveDisplayModeSelections() {
  constexpr int32_t kFringes = 5000, kFringesOnly = 5001, kSnapAlign = 5002;
  auto* mode = app_cells::selectionOf(this, "P_LIVE_DISP_MODE");
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  if (!mode || !si) return this;
  mode->dropDownMenu(0);
  if (si->system_type == kSystemRwx && mode->selectionKey() == kFringesOnly) mode->selectionKey(kFringes);
  if (!mode->hasKey(kSnapAlign)) mode->addKeyLabelSTR(kSnapAlign, "Snapfringe Align");
  return this;
}
