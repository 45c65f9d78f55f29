// The stage-control pattern commands: the pattern editor made on first use, and the loading,
// alignment, running and continuing of patterns, a list of pattern files run over and over until
// the run is stopped. A pattern's own positions and measurements are the editor's.
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/instrument/app_patterns.h"
#include "app/app_asks.h"

#include "app/app_access.h"
#include "app/app_cell_values.h"
#include "app/app_stage.h"
#include "app/busy_box.h"
#include "app/app_host.h"
#include "app/app_pattern_host.h"
#include "app/pattern/sc_pat_map.h"
#include "app/pattern/sc_pat_map_stat.h"
#include "hardware/stage_control_mgr.h"
#include "desktop/desktop.h"
#include "model/cells/data_set.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"

namespace {

constexpr int32_t kNoMotion = 784;

// The editor's text answer; an editor that cannot do it says so.
rt::CharString* editor_text(rt::Object* editor, rt::Sel op) {
  if (!app_asks::answers(editor, op)) return rt::make<rt::CharString>(messageText(476));
  return static_cast<rt::CharString*>(editor->perform(op).obj());
}
rt::CharString* editor_text(rt::Object* editor, rt::Sel op, const char* path) {
  if (!app_asks::answers(editor, op)) return rt::make<rt::CharString>(messageText(476));
  return static_cast<rt::CharString*>(editor->perform(op, path).obj());
}

std::map<const App*, SCPatMap*>& position_editors() {
  static std::map<const App*, SCPatMap*> m;
  return m;
}

std::map<const App*, SCPatMapStat*>& status_views() {
  static std::map<const App*, SCPatMapStat*> m;
  return m;
}

// The status window, when there is one, shows the statuses of the pattern's last run.
void show_run_statuses(App* app) {
  auto it = status_views().find(app);
  if (it == status_views().end() || !it->second) return;
  SCPatMapStat* w = it->second;
  ScPatternDesc* d = app_stand_in_pattern(app, app_access::stage(app).controlMgr);
  w->setPattern(d);
  const std::string& st = app_stand_in_statuses(app);
  const uint32_t cols = sc_is_free_type(d->type) ? kScPatFreeCols : d->numColsOrRadials;
  for (size_t j = 0; cols && j < st.size(); ++j)
    if (st[j] != ' ' && st[j]) w->setGridPtStatus(sc_grid_pt(uint32_t(j % cols), uint32_t(j / cols)), st[j]);
  w->writeAll();
}

std::vector<std::string> pattern_names(const std::string& list) {
  std::vector<std::string> names;
  std::istringstream in(list);
  for (std::string name; in >> name;) names.push_back(name);
  return names;
}

// The pattern a map window of the application shows: nil when the pattern editor opened its own
// window (`op`), when there is no editor, or when the pattern is too large to draw (the user is
// told why).
ScPatternDesc* map_window_pattern(App* app, rt::Sel op) {
  rt::Object* e = app_access::createSCPatternEditor(app);
  if (app_asks::answers(e, op)) {
    e->perform(op);
    return nullptr;
  }
  if (!e) return nullptr;
  ScPatternDesc* d = app_stand_in_pattern(app, app_access::stage(app).controlMgr);
  if (const std::string big = SCPatMap::tooLargeText(*d); !big.empty()) {
    rt::CharString* text = rt::make<rt::CharString>(big);
    app_access::errorNum(app, -1);
    app_access::errorMessage(app, text);
    text->free();
    return nullptr;
  }
  return d;
}

}  // namespace

namespace app_patterns {

rt::CharString* load_from(App* app, const char* path) {
  // The editor takes the file as the pattern of its type and makes it current; without one there
  // is no pattern to load it into.
  rt::Object* e = app_access::createSCPatternEditor(app);
  if (!e) return rt::make<rt::CharString>(messageText(kNoMotion));
  return editor_text(e, rt::sel<"loadPatternFrom:">, path);
}

void open_position_editor(App* app) {
  // The position editor of the pattern that runs while no editor answers for one.
  ScPatternDesc* d = map_window_pattern(app, rt::sel<"openPosEditor">);
  if (!d) return;
  SCPatMap*& w = position_editors()[app];
  if (!w) {
    w = SCPatMap::forPattern(d);
    w->setFileManager(app_access::fileManager(app));
    w->okToChange = [app] { return app_stand_in_ok_to_change(app, app_access::stage(app).controlMgr); };
    // A changed map starts the status window over.
    w->changedHook = [app] {
      if (auto it = status_views().find(app); it != status_views().end() && it->second) it->second->reset();
    };
  } else {
    w->setPattern(d);
  }
  if (BaseLyr* desk = BaseLyr::desktop(); desk && !w->backLayer()) w->attachTo(desk);
  w->show();
  w->writeAll();
}

void open_status_view(App* app) {
  ScPatternDesc* d = map_window_pattern(app, rt::sel<"openPosStatusVw">);
  if (!d) return;
  SCPatMapStat*& w = status_views()[app];
  if (!w) {
    w = SCPatMapStat::forPattern(d);
    w->setFileManager(app_access::fileManager(app));
    w->checkStages = [app] {
      rt::Object* sc = app_access::stage(app).controlMgr;
      return sc && sc->isKindOf(SCMgr::staticClass()) ? app_asks::taken(static_cast<SCMgr*>(sc)->verifyActiveAndHomed())
                                                       : std::string();
    };
    w->gotoGridPt = [app](uint32_t pt) {
      std::string why = app_stand_in_goto_grid_pt(app, app_access::stage(app).controlMgr, pt);
      show_run_statuses(app);
      return why;
    };
  }
  if (BaseLyr* desk = BaseLyr::desktop(); desk && !w->backLayer()) w->attachTo(desk);
  w->show();
  show_run_statuses(app);
}

void user_align(App* app) {
  rt::Object* e = app_access::createSCPatternEditor(app);
  if (app_asks::answers(e, rt::sel<"doAlignment">)) e->perform(rt::sel<"doAlignment">);
  else if (e) app_stand_in_align(app, app_access::stage(app).controlMgr);
}

void user_load(App* app) {
  int32_t message = kNoMotion;
  {
    AppBusy busy;
    rt::Object* e = app_access::createSCPatternEditor(app);
    if (app_asks::answers(e, rt::sel<"loadPattern">)) {
      e->perform(rt::sel<"loadPattern">);
      message = 0;
    }
  }
  AppStage::fail(app, message);
}

void run_command(App* app, bool continuing, bool ownBusyCursor) {
  rt::CharString* text = nullptr;
  bool failed = false;
  {
    std::optional<AppBusy> busy;
    if (ownBusyCursor) busy.emplace();
    if (!app_asks::stages_present(app_access::stage(app).controlMgr)) {
      failed = true;
    } else {
      app_access::setPhaseContextNotify(app, 0);
      if (rt::OrdCltn* attrs = app_access::dataSet(app)->attributes())
        for (uint32_t i = 0; i < attrs->size(); ++i)
          if (rt::Object* a = attrs->at(int(i)); app_asks::answers(a, rt::sel<"resetAll">)) a->perform(rt::sel<"resetAll">);
      app_access::setPhaseContextNotify(app, 1);
      text = continuing ? cont(app) : run(app);
      show_run_statuses(app);
    }
  }
  if (failed) return AppStage::fail(app, kNoMotion);
  if (!text) return;
  app_access::errorNum(app, -1);
  app_access::errorMessage(app, text);
  // The recovery after the emergency stop reads the controller, not the text.
  if (!continuing) app_access::handleKillSwitchError(app, text);
  text->free();
  userAbortFlag = 1;
}

rt::CharString* run(App* app) {
  if (!app_asks::stages_present(app_access::stage(app).controlMgr)) return nullptr;
  rt::Object* editor = app_access::createSCPatternEditor(app);
  const std::vector<std::string> names = pattern_names(app_cells::textOf(app, "P_SC_PATTERN_LIST"));
  if (names.empty()) return editor_text(editor, rt::sel<"runPattern">);
  rt::CharString* text = nullptr;
  // A stop asked for from outside (a remote client ending a script) is an abort the check
  // reports without raising the user-abort flag: it ends the list run as well.
  bool stopped = false;
  while (!userAbortFlag && !stopped && !text) {
    for (const std::string& name : names) {
      if (!app_asks::answers(editor, rt::sel<"loadPattern:">) || !editor->perform(rt::sel<"loadPattern:">, name.c_str()).integer()) {
        userAbortFlag = 1;
        break;
      } else if ((text = editor_text(editor, rt::sel<"runPattern">))) {
        break;
      }
      if (checkAbort(app)) {
        stopped = true;
        break;
      }
    }
  }
  return text;
}

rt::CharString* cont(App* app) {
  if (!app_asks::stages_present(app_access::stage(app).controlMgr)) return nullptr;
  return editor_text(app_access::createSCPatternEditor(app), rt::sel<"continuePattern">);
}

}  // namespace app_patterns
