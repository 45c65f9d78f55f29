// The motion controller's events for the active application: the pendant's function keys (fixed
// meanings, or the action of the current menu's entry), its display, and the stage's motion
// events for the pattern editor. Pendant actions ask no questions: the operator is at the
// instrument, not at the screen.
#include <optional>
#include <string>

#include "app/app.h"
#include "app/app_host.h"
#include "hardware/interf_hw.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "instrument/motion/pendant_menu.h"
#include "model/startup/startup_services.h"
#include "toolkit/platform/gp_event.h"

namespace {

bool answers(rt::Object* o, rt::Sel s) { return o && o->respondsTo(s); }

void tell(rt::Object* o, rt::Sel s) {
  if (answers(o, s)) o->perform(s);
}

bool is_pmac(mcInfo* mc) { return mc_driver_table.controller_kind(mc) == MC_KIND_PMAC; }

// The joystick states pushed for one action and popped however it ends.
class JoysticksOff {
 public:
  explicit JoysticksOff(mcInfo* mc) : mc_(mc), pushed_(mc_push_joystick(mc, 0) == 0) {}
  ~JoysticksOff() {
    if (pushed_) (void)mc_pop_joystick(mc_);
  }
  JoysticksOff(const JoysticksOff&) = delete;
  JoysticksOff& operator=(const JoysticksOff&) = delete;
  bool pushed() const { return pushed_; }

 private:
  mcInfo* mc_;
  bool pushed_;
};

// The interactive flag off while a menu action runs, back on every way out.
class QuietWhile {
 public:
  QuietWhile() : saved_(interactiveMode) { interactiveMode = 0; }
  ~QuietWhile() { interactiveMode = saved_; }
  QuietWhile(const QuietWhile&) = delete;
  QuietWhile& operator=(const QuietWhile&) = delete;

 private:
  int32_t saved_;
};

struct MenuAction {
  int32_t code;
  const char* display;  // null: nothing written before the action
  bool joystick;
};

// Display texts and joystick use of the menu actions; the actions themselves are below.
constexpr MenuAction kActions[] = {
    {2, "MEASURING\nPART", true},
    {5, "FEATURE\nNOT IMPLEMENTED", false},
    {6, "ADJUSTING LIGHT LEVEL\nFOR VIEWING", true},
    {7, "MOVING\nTURRET UP", true},
    {8, "MOVING\nTURRET DOWN", true},
    {16, "FINDING\nXY HOME", true},
    {17, "FINDING\nTILT HOME", true},
    {18, "FINDING\nZ HOME", true},
    {19, "FINDING\nALL HOMES", true},
    {20, "RUNNING\nPATTERN", true},
    {21, "RUNNING AUTO\nSEQUENCE", true},
    {22, "MOVING TO\nPATTERN ORIGIN", true},
    {23, "MOVING TO\nPATTERN LOAD", true},
    {24, "GOING TO\nSTAGE ORIGIN", true},
    {25, "ANALYZING\nDATA", false},
    {26, "PERFORMING\nAUTO-FOCUS", true},
    {27, "ADJUSTING LIGHT LEVEL\nFOR MEASURING", true},
    {28, "ADJUSTING LIGHT LEVEL\nBY SCANNING", true},
};

const MenuAction* menu_action(int32_t code) {
  if (code >= 9 && code <= 15) code = 5;
  for (const MenuAction& a : kActions)
    if (a.code == code) return &a;
  return nullptr;
}

}  // namespace

int32_t App::processMotionCtrlEvent(void* event) {
  const auto* e = static_cast<const gpEvent*>(event);
  if (!e || !instrumentLink_.interferometer()) return 0;
  auto* mc = static_cast<mcInfo*>(motionCtrlInfoPtr());
  if (!mc || int64_t(e->source) != mc->comm_handle) return 0;
  switch (e->type) {
    case kEvMotionValue: processMotionCtrlFKeyEvent(mc, e->key_code); break;
    case kEvMotion21: {
      rt::Object* editor = createSCPatternEditor();
      rt::Object* to = answers(editor, rt::sel<"processMotionCtrlEvent">) ? editor : stage_.controlMgr;
      tell(to, rt::sel<"processMotionCtrlEvent">);
      break;
    }
    case kEvMotion29: updatePendentDisplay(mc); break;
    default: break;
  }
  return 1;
}

App* App::updatePendentDisplay(void* record) {
  auto* mc = static_cast<mcInfo*>(record);
  if (!mc) return this;
  if (!is_pmac(mc)) {
    (void)mc_driver_table.fkey_label(mc, "    ");
    return this;
  }
  const dtMenu* menu = dt_current_menu();
  (void)mc_driver_table.fkey_label(mc, menu ? menu->label : std::string(80, ' ').c_str());
  return this;
}

App* App::processMotionCtrlFKeyEvent(void* record, int32_t key) {
  auto* mc = static_cast<mcInfo*>(record);
  if (!mc) return this;
  dtMenu* menu = dt_current_menu();
  if (!menu || mc_driver_table.controller_kind(mc) == MC_KIND_NOVA) {
    JoysticksOff joysticks(mc);
    if (!joysticks.pushed()) return this;
    struct Fixed {
      const char* label;
      rt::Sel op;
    };
    const Fixed fixed[] = {{"MEAS", rt::sel<"userMeasure">}, {"PTRN", rt::sel<"userRunSCPattern">},
                           {"FOCS", rt::sel<"userAutoFocus">}};
    if (key >= 1 && key <= 3) {
      (void)mc_driver_table.fkey_label(mc, fixed[key - 1].label);
      tell(this, fixed[key - 1].op);
    }
    if (is_pmac(mc)) updatePendentDisplay(mc);
    return this;
  }
  if (key < 1 || key > int32_t(menu->button_count)) return this;
  const dtButton entry = menu->buttons[key - 1];
  QuietWhile quiet;
  bool refresh = true;
  const MenuAction* a = menu_action(entry.action);
  if (entry.action == 1) {
    if (dt_set_fkey_repeat(mc, entry.link)) return this;
  } else if (entry.action == 3 || entry.action == 4 || entry.action == 29 || entry.action == 30) {
    auto* si = static_cast<sysInfo*>(sysInfoPtr());
    const bool coarse = entry.action >= 29;
    const float step = si ? ac_llc_pct_step(si, coarse) : coarse ? 1.0f : 0.2f;
    adjustLightLevelFromPendent(entry.action == 3 || entry.action == 29 ? step : -step);
    refresh = false;
  } else if (a) {
    std::optional<JoysticksOff> joysticks;
    if (a->joystick && !joysticks.emplace(mc).pushed()) return this;
    (void)mc_driver_table.fkey_label(mc, dt_format_display(a->display).c_str());
    pendantAction(entry.action);
  } else {
    refresh = false;
  }
  if (refresh && dt_current_menu()) updatePendentDisplay(mc);
  return this;
}

App* App::pendantAction(int32_t action) {
  switch (action) {
    case 2: userMeasure(); break;
    case 5: case 9: case 10: case 11: case 12: case 13: case 14: case 15: app_host().waitAbortable(1.0); break;
    case 6: perform(rt::sel<"adjustLightLevel:">, int32_t(0)); break;
    case 7:
    case 8: {
      rt::Object* cntrlr = answers(wins_.calibrator, rt::sel<"cntrlr">) ? wins_.calibrator->perform(rt::sel<"cntrlr">).obj() : nullptr;
      tell(cntrlr, action == 7 ? rt::Sel(rt::sel<"nextSelection">) : rt::Sel(rt::sel<"previousSelection">));
      break;
    }
    case 16: homeStage(); break;
    case 17: homePRAxes(); break;
    case 18: homeZAxis(); break;
    case 19: homeAllAxes(); break;
    case 20: userRunSCPattern(); break;
    case 21: userAutoSeq(); break;
    case 22:
    case 23: {
      // The editor moves to its current pattern's origin or load position.
      tell(createSCPatternEditor(), action == 22 ? rt::Sel(rt::sel<"gotoOrigin">) : rt::Sel(rt::sel<"gotoLoad">));
      break;
    }
    case 24: gotoStageOrigin(); break;
    case 25: userAnalyze(); break;
    case 26: tell(this, rt::sel<"userAutoFocus">); break;
    case 27: perform(rt::sel<"adjustLightLevel:">, int32_t(1)); break;
    case 28: tell(this, rt::sel<"adjustLightLevel2">); break;
    default: break;
  }
  return this;
}
