// The acquisition-mode selection: which modes an instrument and an application family allow, the
// user's last choice kept over rebuilds, and a change carried to the instrument (the PIFOC of the
// scanning profilers switched between its scan and its phase configuration, with the long
// preparation before the first scan) and to every application that shares the instrument.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/app_acquire_mode.h"

#include "app/app_access.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/app_instrument_link.h"
#include "app/busy_box.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/boards/pifoc.h"
#include "instrument/inst_dispatch.h"
#include "model/cells/data_set.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/confirmer.h"
#include "toolkit/dialogs/msg_box.h"
#include "views/params/sel_pc.h"

namespace {

enum Mode : int32_t { kPhase = 0, kFringe = 1, kScan = 2, kIntens = 3, kFtpsi = 7, kSnapFringe = 8 };
constexpr int32_t kPifocScan = 1, kPifocPhase = 2;
constexpr int kPreparationCycles = 30;

const char* label_of(int32_t key) {
  switch (key) {
    case kPhase: return "Phase";
    case kFringe: return "Fringe";
    case kScan: return "Scan";
    case kIntens: return "Intens";
    case kFtpsi: return "FTPSI";
    default: return "Snap Fringe";
  }
}

int ask_on_screen(const char* question) { return Confirmer::askSTR(question); }
AppAcquireMode::AskYesNo g_ask = &ask_on_screen;

bool in(int32_t v, std::initializer_list<int32_t> set) {
  for (int32_t x : set)
    if (x == v) return true;
  return false;
}

SelPC* mode_cell(App* app) { return app_cells::selectionOf(app, "P_ACQUISITION_MODE"); }

// The system record of an interferometer hardware with a frame grabber, else null.
sysInfo* grabbing_instrument(App* app) {
  rt::Object* hw = app_access::instrumentLink(app).hardware();
  if (!hw || !hw->isKindOf(InterfHw::staticClass())) return nullptr;
  auto* si = static_cast<sysInfo*>(static_cast<InterfHw*>(hw)->sysInfoPtr());
  return si && si->frameGrabberType != kGrabberNone ? si : nullptr;
}

// The modes of system type s for application family a, in the order offered.
std::vector<int32_t> modes_for(const sysInfo& si, int32_t a) {
  const int32_t s = si.system_type;
  const bool not_gauge = a != kSystemFtp;
  const bool fringe = startupSettings.diagnosticsEnabled && not_gauge;
  std::vector<int32_t> m;
  auto add_if = [&](bool c, int32_t k) {
    if (c) m.push_back(k);
  };
  if (s == kSystemKvl || s == kSystemKvlCan) {
    if (a == kSystemKvl) return {kFtpsi, kPhase, kIntens, kSnapFringe};
    return {kIntens, kPhase, kSnapFringe};
  }
  if (a == kSystemKvl || s < 1 || s > 35) return {};
  if (in(s, {2, 3, 6, 12, 29, 35})) {
    add_if(not_gauge, kPhase);
    m.insert(m.end(), {kIntens, kSnapFringe});
    add_if(fringe, kFringe);
  } else if (in(s, {5, 11, 22, 28, 31, 34})) {
    m = {kScan, kIntens, kSnapFringe};
    add_if(fringe, kFringe);
  } else if (in(s, {7, 13, 20})) {
    m = {kScan};
    add_if(not_gauge, kPhase);
    m.insert(m.end(), {kIntens, kSnapFringe});
    add_if(fringe, kFringe);
  } else if (in(s, {9, 10})) {
    return {};
  } else if (s == kSystemFtp) {
    m = {kScan, kIntens};
  } else if (s == kSystemRwx) {
    const bool phase = si.board_type == kBoardTarn && not_gauge;
    add_if(phase, kPhase);
    add_if(phase, kFringe);
    m.insert(m.end(), {kSnapFringe, kIntens});
  } else if (in(s, {23, 25, 26})) {
    // A phase shifter on the bus: the triple PZT or the large-aperture PZT node.
    add_if(not_gauge && (si.triplePztAvail || si.largeApAvail), kPhase);
    add_if(not_gauge, kFringe);
    m.insert(m.end(), {kIntens, kSnapFringe});
  } else if (s == kSystemOrvane24) {
    m = {kSnapFringe, kFringe, kIntens};
  } else {
    add_if(not_gauge, kPhase);
    add_if(not_gauge, kFringe);
    m.insert(m.end(), {kIntens, kSnapFringe});
  }
  return m;
}

void send(rt::Object* o, rt::Sel s) {
  if (o->respondsTo(s)) o->perform(s);
}

// The PIFOC preparation's window shows the time left.
struct Preparation {
  MsgBox* box = nullptr;
  static void progress(void* arg, double seconds_left) {
    auto* p = static_cast<Preparation*>(arg);
    if (!p->box) return;
    char hms[16];
    u_format_hms(hms, seconds_left < 0 ? 0 : seconds_left);
    char text[96];
    std::snprintf(text, sizeof text, " Preparing for Scan mode. \n Time remaining: %9.9s ", hms);
    // Rewritten in place: a new message would take the shown box off the screen.
    p->box->messageSprintf("%s", text);
  }
};

}  // namespace

AppAcquireMode::AskYesNo AppAcquireMode::setQuestion(AskYesNo ask) {
  AskYesNo old = g_ask;
  g_ask = ask ? ask : &ask_on_screen;
  return old == &ask_on_screen ? nullptr : old;
}

void AppAcquireMode::save(App* app) {
  SelPC* cell = mode_cell(app);
  if (cell && cell->dataValid() && cell->selectionIndex() >= 0) saved = cell->selectionKey();
}

void AppAcquireMode::setSelections(App* app) {
  SelPC* cell = mode_cell(app);
  if (!cell) return;
  if (saved == kNeverSaved) save(app);
  cell->clear();
  cell->maxLen(6);
  const sysInfo* si = grabbing_instrument(app);
  const std::vector<int32_t> modes = si ? modes_for(*si, app_access::systemType(app)) : std::vector<int32_t>{};
  if (modes.empty()) cell->addKeyLabelSTR(kPhase, " None ");
  for (int32_t k : modes) cell->addKeyLabelSTR(k, label_of(k));
  app_access::without_cell_reactions(app, [&] { cell->hasKey(saved) ? cell->selectionKey(saved) : cell->selectFirst(); });
}

void AppAcquireMode::setPC(App* app) {
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  SelPC* cell = mode_cell(app);
  if (!si || si->board_type == kBoardNone || !cell) return;
  // Without the saved mode in the list the instrument's configuration decides, whether or not
  // the list holds that mode (a key the cell lacks selects nothing).
  const int32_t key = cell->hasKey(saved) ? saved
                      : si->phaseShiftKind == kPifocScan ? kScan
                                                          : kPhase;
  app_access::without_cell_reactions(app, [&] { cell->selectionKey(key); });
}

void AppAcquireMode::set(App* app) {
  app_access::assumeControlOfInstrHardware(app);
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  SelPC* cell = mode_cell(app);
  if (!si || si->board_type == kBoardNone || !cell) return;
  const int32_t k = cell->selectionKey();
  int prep_err = 0;
  bool switched = false;
  const bool pifoc_switching = inst_can_select_scan_mode(si);
  const bool already = (k == kScan && si->phaseShiftKind == kPifocScan) ||
                       (k == kPhase && si->phaseShiftKind == kPifocPhase) || in(k, {kFringe, kIntens, kSnapFringe});
  if (pifoc_switching && !already) {
    sysPifoc* p = si->pifoc;
    if (p && !p->cooked && interactiveMode &&
        !g_ask(k == kScan ? " Change to Scan mode ? " : " Change to Phase mode ? ")) {
      // Declined: back to the mode that was in force before the user's choice.
      const int32_t before = saved != kNeverSaved && cell->hasKey(saved)
                                 ? saved
                                 : si->phaseShiftKind == kPifocScan ? kScan : kPhase;
      app_access::without_cell_reactions(app, [&] { cell->selectionKey(before); });
      return;
    }
    const int kind = k == kScan ? kPifocScan : kPifocPhase;
    const int switch_err = vk_pifoc_set_mode(si, kind, k == kScan ? 1 : 0);
    switched = true;
    if (switch_err) {
      // A switch that failed leaves the piezo where it was: no preparation for a scan it cannot run.
      prep_err = switch_err;
    } else if (k == kScan && p && !p->cooked && !p->noGainCorrection && !startupSettings.diagnosticsEnabled) {
      // A PIFOC run without the time-on gain correction is never exercised: its gain stays 1.
      app_host().pushBusy();
      Preparation prep;
      prep.box = show_busy_box(" Preparing for Scan mode. \n Time remaining:           ");
      // A PIFOC with the compensation board takes the quick preparation (12 s); others the
      // thirty cycles of the exercise.
      prep_err = si->expansionBoard ? vk_pifoc_cook(si, &Preparation::progress, &prep)
                                    : vk_pifoc_exercise(si, kPreparationCycles, &Preparation::progress, &prep);
      remove_busy_box(prep.box);
      app_host().popBusy();
      if (prep_err == ERR_TIDEBASE_ABORTED && interactiveMode) {
        app_host().confirmError(" Preparation for Scan mode aborted. ");
        prep_err = 0;
      }
    }
  }
  std::vector<App*> clients{app};
  if (switched)
    if (rt::Object* hw = app_access::instrumentLink(app).hardware(); hw && hw->isKindOf(InterfHw::staticClass()))
      if (rt::OrdCltn* list = static_cast<InterfHw*>(hw)->clientApps())
        for (uint32_t i = 0; i < list->size(); ++i)
          if (App* other = app_access::application(list->at(int(i))); other && other != app) clients.push_back(other);
  const bool scanning = inst_supports_scan(si);
  const int32_t camera_key = [&] {
    ParamCell* c = app_cells::value_cell(app, "P_CAMERA_MODE");
    return c && c->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(c)->selectionKey() : -1;
  }();
  for (App* client : clients) {
    const bool self = client == app;
    rt::Object* a = app_access::object(client);
    app_access::setPhaseContextNotify(client, 0);
    if (!self) app_access::setAcquireModePC(client);
    send(a, rt::sel<"setCameraModeSelections">);
    if (!self) {
      if (a->respondsTo(rt::sel<"setCameraModePC:">)) a->perform(rt::sel<"setCameraModePC:">, camera_key);
    } else {
      for (rt::Sel s : {rt::Sel(rt::sel<"setCameraMode">), rt::Sel(rt::sel<"setShutterSpeedSelections">),
                        rt::Sel(rt::sel<"setManualShutterRange">), rt::Sel(rt::sel<"setManualShutterStatus">),
                        rt::Sel(rt::sel<"setManualShutter">), rt::Sel(rt::sel<"setIntensAvgCtrlStatus">)})
        send(a, s);
    }
    if (scanning)
      for (rt::Sel s : {rt::Sel(rt::sel<"setScanTypeSelections">), rt::Sel(rt::sel<"setScanTypePC">),
                        rt::Sel(rt::sel<"setFdaResSelections">), rt::Sel(rt::sel<"setScanLengthSelections">)})
        send(a, s);
    send(a, rt::sel<"setInstrContext">);
    send(a, rt::sel<"setRampGain">);
    app_access::dataSet(client)->resetAll(0);
    if (self) a->changed(rt::sel<"newData">);
    app_access::setPhaseContextNotify(client, 1);
  }
  if (prep_err) app_access::errorNum(app, errorNumToMessage(prep_err));
}
