// The application's light level: its raw and percent cells (of the pair in use: the dynamic pair
// while the dynamic manager drives the light) kept in step with each other and with the
// instrument, the automatic light level through the static gain control, and the pendant's
// relative steps. The cells the program writes are written with the cell reactions off, so a
// value set from the instrument never goes back to it.
#include <cstdio>
#include <limits>

#include "app/instrument/app_light_level.h"

#include "app/app_access.h"
#include "app/app_cell_values.h"
#include "app/app_features.h"
#include "app/app_instrument_link.h"
#include "app/app_own_windows.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/can/can_agc.h"
#include "instrument/can/can_nodes.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/phase_acquisition/gain_control.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "model/startup/error_text.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "views/params/num_pc.h"

namespace {

constexpr double kRawFull = 255;  // the raw scale runs 0..255, percent 100..0

NumPC* number_cell(App* app, const char* ident) {
  ParamCell* c = app_access::cellWithIdent(app, ident);
  return c && c->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(c) : nullptr;
}

bool has_light_level(App* app) {
  const appFeatures* f = app_access::appFeaturesPtr(app);
  return f && f->lightLevelFeature;
}

// The instrument's light is the measuring light when the viewing camera mode is the measuring one
// and the instrument keeps a single level for both.
bool for_measure(const sysInfo* si) { return si->liveModeSlot == si->acqModeSlot && (si->llcOptions & 1); }

// The cells of the instrument's light: without a board, or on the gauge's board (its own control), none.
bool board_with_light_cells(const sysInfo* si) {
  return si && si->board_type != kBoardNone && si->board_type != kBoardFtp;
}

// A box with the light level reached; it stays until the user acts unless a script or a remote
// client drives the program.
void show_level(const char* title, float percent) {
  if (modalBackground()) return;
  char text[64];
  std::snprintf(text, sizeof text, "         %5.2f %%         ", double(percent));
  MsgBox* box = MsgBox::newMessageSTR(nullptr, text);
  box->titleSTR(title);
  box->setVisible(1);
  box->repaint();
  app_host().flushEvents();
  if (interactiveMode && !remoteAccessServerRunning(remoteAccessRecord)) modalWaitKeyOrButton();
  box->erase();
  box->deleteLayer();
}

}  // namespace

namespace app_light_level {

bool dynamic_light_level(App* app) {
  rt::Object* dynamicMgr = app_access::dynamicMgr(app);
  return dynamicMgr && dynamicMgr->respondsTo(rt::sel<"getLLCMode">) &&
         dynamicMgr->perform(rt::sel<"getLLCMode">).integer() == 1;
}

const char* light_level_ident(App* app) { return dynamic_light_level(app) ? "P_DYN_LIGHT_LEVEL" : "P_LIGHT_LEVEL"; }
const char* light_level_pct_ident(App* app) { return dynamic_light_level(app) ? "P_DYN_LIGHT_LEVEL_PCT" : "P_LIGHT_LEVEL_PCT"; }

double target_range(App* app) { return app_cells::numberOf(app, "P_TARG_RANGE", 0.2); }
int32_t max_sat_pnts(App* app) { return int32_t(app_cells::numberOf(app, "P_MAX_SAT_PTS", 0)); }
double light_level(App* app) { return app_cells::numberOf(app, light_level_ident(app), 50); }

void set_light_level(App* app, double raw) {
  if (NumPC* c = number_cell(app, light_level_ident(app))) c->number(raw);
}

double light_level_pct(App* app) {
  float now = 0;
  if (auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr())) (void)ac_llc_get_level_pct(si, &now);
  return app_cells::numberOf(app, light_level_pct_ident(app), now);
}

void set_light_level_pct(App* app, double percent) {
  if (NumPC* c = number_cell(app, light_level_pct_ident(app))) c->number(percent);
}

void set_ctrls_to_match_light_level(App* app) {
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!has_light_level(app) || !board_with_light_cells(si)) return;
  double raw = 0;
  if (ac_llc_counts_to_value(si, inst_current_camera(si)->light_level, 0, kRawFull, &raw)) return;
  app_access::setNumberQuietly(app, number_cell(app, light_level_ident(app)), raw);
  app_access::setNumberQuietly(app, number_cell(app, light_level_pct_ident(app)), 100 - raw * 100 / kRawFull);
}

void set_light_level_to_match_ctrls(App* app) {
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!has_light_level(app) || !board_with_light_cells(si) || !for_measure(si)) return;
  (void)ac_llc_set_level_pct(si, float(light_level_pct(app)), 1);
}

void set_agc_mode(App* app) {
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  // An application without the mode's cell leaves the instrument's light control as it is.
  if (!app_cells::value_cell(app, "P_AGC_MODE")) return;
  if (si && si->board_type != kBoardNone) (void)ac_llc_mode(si, app_cells::keyOf(app, "P_AGC_MODE"));
}

void set_light_level_range(App* app) {
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!has_light_level(app) || !si || !inst_has_llc_range(si)) return;
  const int32_t range = app_cells::keyOf(app, "P_LIGHT_LEVEL_RANGE");
  if (si->board_type == kBoardTarn) (void)tarn_set_llc_range(si, range);
  if (si->board_type == kBoardCan) (void)can_set_llc_range(si, range);
}

void adjust_light_level(App* app, int32_t) {
  app_access::assumeControlOfInstrHardware(app);
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || !inst_has_llc(si)) return;
  int err = 0;
  if (inst_has_auto_llc(si) == 1) {
    if (can_agc_applicable(si)) (void)can_agc_user_override(si, 0);
    err = ac_llc_mode(si, app_cells::keyOf(app, "P_AGC_MODE"));
  } else {
    if (!has_light_level(app)) return;
    const bool measuring = for_measure(si);
    const double target = 100 * (1 - target_range(app));
    const int32_t limit = max_sat_pnts(app);
    app_host().pushBusy();
    MsgBox* box = show_busy_box(measuring ? " Setting light level. " : " Setting light level for viewing. ");
    const mask* mk = nullptr;
    if (measuring) {
      if (rt::Object* editor = app_access::windows(app).maskEditor; editor && editor->respondsTo(rt::sel<"acquisitionMask">))
        mk = static_cast<const mask*>(editor->perform(rt::sel<"acquisitionMask">).ptr());
      float now = 0;
      (void)ac_llc_get_level_pct(si, &now);
      const float wanted = float(light_level_pct(app));
      if (wanted != now && ac_llc_set_level_pct(si, wanted, 1) == 0) (void)ac_llc_wait(si);
    }
    err = ag_static_agc(si, int8_t(measuring ? 1 : 0), mk, target, limit);
    remove_busy_box(box);
    app_host().popBusy();
    float reached = 0;
    (void)ac_llc_get_level_pct(si, &reached);
    if (!err && measuring) set_ctrls_to_match_light_level(app);
    if (!err) show_level(measuring ? "        Light Level        " : "  Light Level For Viewing  ", reached);
  }
  if (err) {
    app_access::tberrNum(app, err);
    userAbortFlag = 1;
  }
}

void adjust_light_level_from_pendant(App* app, float change) {
  if (!has_light_level(app)) return;
  app_access::assumeControlOfInstrHardware(app);
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || !inst_has_llc(si)) return;
  (void)ac_llc_set_level_pct(si, change, 0);
  if (for_measure(si)) set_ctrls_to_match_light_level(app);
}

}  // namespace app_light_level

namespace {

// The step of the scan saturation check, kept while the program runs.
float g_agc_step_pct = 3.0f;
constexpr int32_t kLightScanMode = 2, kLightExtendedScan = 999, kMsgNoExtendedSaturationCheck = 1020;

// The step the user enters, starting from the last; nothing when cancelled or 0.
bool ask_step(float* step) {
  NumField* f = NumField::descrSTRNumberMinMax("AGC step (%)", double(g_agc_step_pct), 0, 20);
  if (!f) return false;
  f->borderWidth(5);
  if (BaseLayer* desk = BaseLayer::current()) {
    const PT c = desk->displayCenter();
    f->outsideOrigin(pt_make(int16_t(pt_x(c) - f->outsideWidth() / 2), int16_t(pt_y(c) - f->outsideHeight() / 2)));
  }
  EventQ::flush();
  f->edit();
  const double v = f->wasEscaped() ? std::numeric_limits<double>::max() : f->asDouble();
  f->free();
  if (!(v > 0) || v >= std::numeric_limits<double>::max()) return false;
  *step = float(v);
  modalWaitNoKeyOrButton();
  return true;
}

}  // namespace

namespace app_light_level {

float agc_step_pct() { return g_agc_step_pct; }

void adjust_light_level2(App* app, float step) {
  if (!has_light_level(app)) return;
  app_access::assumeControlOfInstrHardware(app);
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || !inst_has_llc(si)) return;
  if (app_cells::keyOf(app, "P_ACQUISITION_MODE") != kLightScanMode) return adjust_light_level(app, 1);
  si->rampIndex = app_cells::keyOf(app, "P_SCAN_LENGTH", -1);
  if (si->rampIndex == kLightExtendedScan) {
    app_access::errorNum(app, kMsgNoExtendedSaturationCheck);
    userAbortFlag = 1;
    return;
  }
  const int32_t limit = max_sat_pnts(app);
  if (step == std::numeric_limits<float>::max()) {
    float entered = 0;
    if (!ask_step(&entered)) return;
    g_agc_step_pct = entered;
  } else if (step > 0 && step <= 20) {
    g_agc_step_pct = step;
  } else {
    return;
  }
  const mask* mk = nullptr;
  if (rt::Object* editor = app_access::windows(app).maskEditor; editor && editor->respondsTo(rt::sel<"acquisitionMask">))
    mk = static_cast<const mask*>(editor->perform(rt::sel<"acquisitionMask">).ptr());
  float before = 0;
  (void)ac_llc_get_level_pct(si, &before);
  const float wanted = float(light_level_pct(app));
  const bool measuring = for_measure(si);
  app_host().pushBusy();
  MsgBox* box = interactiveMode ? show_busy_box(" Checking for saturation. ") : nullptr;
  (void)ac_llc_set_level_pct(si, wanted, 1);
  const int err = ag_ramp_sat_agc(si, mk, limit, g_agc_step_pct);
  if (box) remove_busy_box(box);
  app_host().popBusy();
  float reached = 0;
  (void)ac_llc_get_level_pct(si, &reached);
  if (!err) set_ctrls_to_match_light_level(app);
  // Viewing keeps its own light: the level found is for the measurement only.
  if (!measuring) (void)ac_llc_set_level_pct(si, before, 1);
  if (!err && interactiveMode) show_level("  Light Level For Measure  ", reached);
  if (err) {
    app_access::errorNum(app, errorNumToMessage(err));
    userAbortFlag = 1;
  }
}

}  // namespace app_light_level
