// The motion controller's events for the active application: the pendant's function keys (fixed
// meanings, or the action of the current menu's entry), its display, and the stage's motion
// events for the pattern editor. Pendant actions ask no questions: the operator is at the
// instrument, not at the screen.
#include <optional>
#include <string>

#include "app/instrument/app_pendant.h"
#include "app/app_asks.h"

#include "app/app_access.h"
#include "app/app_host.h"
#include "app/app_instrument_link.h"
#include "app/app_own_windows.h"
#include "app/app_stage.h"
#include "hardware/interf_hw.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "instrument/motion/pendant_menu.h"
#include "model/startup/startup_services.h"
#include "toolkit/platform/gp_event.h"

namespace {

// An event is accepted when its source is the motion controller's own handle, and its type then
// selects a key press, a stage motion or a display refresh. A key press with a current menu takes
// that key's entry, finds its text and joystick use in kActions and runs it through
// pendant_action; without a menu, or on a NOVA controller, three fixed keys apply instead. Guard
// objects put back the joystick state and the global interactiveMode on each return. Action codes
// tie the table to the switch, so a new one needs an entry in both.
bool is_pmac(mcInfo* mc) { return mc_driver_table.controller_kind(mc) == MC_KIND_PMAC; }

// The joystick states pushed for one action and popped however it ends.
class JoysticksOff {
 public:
  // A push that fails is remembered, so the destructor pops only what this object pushed.
  explicit JoysticksOff(mcInfo* mc) : mc_(mc), pushed_(mc_push_joystick(mc, 0) == 0) {}
  ~JoysticksOff() {
    if (pushed_) (void)mc_pop_joystick(mc_);
  }
  // A copy would pop the same push a second time.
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
  // Codes 9 to 15 borrow the entry of 5: 12, for example, gives the "NOT IMPLEMENTED" text. Codes
  // without an entry, such as 1 or 29, give null.
  if (code >= 9 && code <= 15) code = 5;
  for (const MenuAction& a : kActions)
    if (a.code == code) return &a;
  return nullptr;
}

}  // namespace

namespace app_pendant {

void update_pendant_display(void* record) {
  auto* mc = static_cast<mcInfo*>(record);
  if (!mc) return;
  if (!is_pmac(mc)) {
    (void)mc_driver_table.fkey_label(mc, "    ");
    return;
  }
  // The blank string is a temporary that lives until the whole call ends, so its c_str() stays
  // valid for the driver.
  const dtMenu* menu = dt_current_menu();
  (void)mc_driver_table.fkey_label(mc, menu ? menu->label : std::string(80, ' ').c_str());
}

namespace {

// One action of the pendant's menu.
void pendant_action(App* app, int32_t action) {
  rt::Object* self = app_access::object(app);
  switch (action) {
    case 2: app_access::userMeasure(app); break;
    // The wait holds the text on the pendant before the caller writes the menu label over it.
    case 5: case 9: case 10: case 11: case 12: case 13: case 14: case 15: app_host().waitAbortable(1.0); break;
    case 6: self->perform(rt::sel<"adjustLightLevel:">, int32_t(0)); break;
    case 7:
    case 8: {
      rt::Object* cal = app_access::windows(app).calibrator;
      rt::Object* cntrlr = app_asks::answers(cal, rt::sel<"cntrlr">) ? cal->perform(rt::sel<"cntrlr">).obj() : nullptr;
      app_asks::tell(cntrlr, action == 7 ? rt::Sel(rt::sel<"nextSelection">) : rt::Sel(rt::sel<"previousSelection">));
      break;
    }
    case 16: app_access::homeStage(app); break;
    case 17: app_access::homePRAxes(app); break;
    case 18: app_access::homeZAxis(app); break;
    case 19: app_access::homeAllAxes(app); break;
    case 20: app_access::userRunSCPattern(app); break;
    case 21: app_access::userAutoSeq(app); break;
    case 22:
    case 23: {
      // The editor moves to its current pattern's origin or load position.
      app_asks::tell(app_access::createSCPatternEditor(app), action == 22 ? rt::Sel(rt::sel<"gotoOrigin">) : rt::Sel(rt::sel<"gotoLoad">));
      break;
    }
    case 24: app_access::gotoStageOrigin(app); break;
    case 25: app_access::userAnalyze(app); break;
    case 26: app_asks::tell(self, rt::sel<"userAutoFocus">); break;
    case 27: self->perform(rt::sel<"adjustLightLevel:">, int32_t(1)); break;
    case 28: app_asks::tell(self, rt::sel<"adjustLightLevel2">); break;
    default: break;
  }
}

// A pendant key: its fixed meaning, or without questions the action of the current menu's entry
// of that number.
void motion_ctrl_fkey_event(App* app, void* record, int32_t key) {
  auto* mc = static_cast<mcInfo*>(record);
  if (!mc) return;
  dtMenu* menu = dt_current_menu();
  if (!menu || mc_driver_table.controller_kind(mc) == MC_KIND_NOVA) {
    JoysticksOff joysticks(mc);
    // If the joysticks cannot be pushed, the key is dropped before any label is written or action
    // started.
    if (!joysticks.pushed()) return;
    struct Fixed {
      const char* label;
      rt::Sel op;
    };
    const Fixed fixed[] = {{"MEAS", rt::sel<"userMeasure">}, {"PTRN", rt::sel<"userRunSCPattern">},
                           {"FOCS", rt::sel<"userAutoFocus">}};
    if (key >= 1 && key <= 3) {
      (void)mc_driver_table.fkey_label(mc, fixed[key - 1].label);
      app_asks::tell(app_access::object(app), fixed[key - 1].op);
    }
    // With no menu current, this blanks the fixed label on a PMAC; on other kinds the label stays.
    if (is_pmac(mc)) update_pendant_display(mc);
    return;
  }
  // Keys count from 1, so with 4 buttons key 4 reads buttons[3] and key 5 is ignored.
  if (key < 1 || key > int32_t(menu->button_count)) return;
  const dtButton entry = menu->buttons[key - 1];
  // With the flag at 0, light-level actions show their result without waiting for a key or button.
  QuietWhile quiet;
  bool refresh = true;
  const MenuAction* a = menu_action(entry.action);
  if (entry.action == 1) {
    // A nonzero result leaves the display as it is; zero goes on to the refresh below.
    if (dt_set_fkey_repeat(mc, entry.link)) return;
  } else if (entry.action == 3 || entry.action == 4 || entry.action == 29 || entry.action == 30) {
    auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
    const bool coarse = entry.action >= 29;
    // Codes 29 and 30 are the coarse steps, 3 and 4 the fine ones; 3 and 29 go up, 4 and 30 down.
    // Without a system record, 30 gives -1.0 and 3 gives 0.2.
    const float step = si ? ac_llc_pct_step(si, coarse) : coarse ? 1.0f : 0.2f;
    app_access::adjustLightLevelFromPendent(app, entry.action == 3 || entry.action == 29 ? step : -step);
    // No action text was written, so the menu label needs no restoring.
    refresh = false;
  } else if (a) {
    std::optional<JoysticksOff> joysticks;
    // The guard lasts to the end of this block, so the joysticks are popped after the action and
    // before the refresh.
    if (a->joystick && !joysticks.emplace(mc).pushed()) return;
    (void)mc_driver_table.fkey_label(mc, dt_fkey_label_of(a->display).c_str());
    // The entry's own code is passed, not the table's; 9 to 15 share the case of 5 there too.
    pendant_action(app, entry.action);
  } else {
    refresh = false;
  }
  // The menu is read again because the action may have changed it.
  if (refresh && dt_current_menu()) update_pendant_display(mc);
}

}  // namespace

int32_t process_motion_ctrl_event(App* app, void* event) {
  const auto* e = static_cast<const gpEvent*>(event);
  if (!e || !app_access::instrumentLink(app).interferometer()) return 0;
  auto* mc = static_cast<mcInfo*>(app_access::instrumentLink(app).motionCtrlInfoPtr());
  if (!mc || int64_t(e->source) != mc->comm_handle) return 0;
  switch (e->type) {
    case kEvMotionValue: motion_ctrl_fkey_event(app, mc, e->key_code); break;
    case kEvMotion21: {
      rt::Object* editor = app_access::createSCPatternEditor(app);
      // An editor that does not answer the event, or is absent, leaves it to the stage's control
      // manager.
      rt::Object* to = app_asks::answers(editor, rt::sel<"processMotionCtrlEvent">) ? editor : app_access::stage(app).controlMgr;
      app_asks::tell(to, rt::sel<"processMotionCtrlEvent">);
      break;
    }
    case kEvMotion29: update_pendant_display(mc); break;
    default: break;
  }
  // The source alone decides the result: a type without a case above still counts as handled.
  return 1;
}

}  // namespace app_pendant
