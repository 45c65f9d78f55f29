// The window operations of the script interface: a script finds its application's windows by
// title, opens, raises, lowers and closes them, prints a window's picture or data without the
// print panel's dialogs, and saves the statistics windows' tables. Every one of them reads or
// changes windows, so every one holds the GUI lock: the remote-access server runs scripts on its
// own thread while the desktop repaints on the main one.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_access.h"
#include "app/app_desktop.h"
#include "app/application_file.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_interface.h"
#include "app/views/app_vw.h"
#include "core/fs/open_beneath.h"
#include "core/fs/replacing_file.h"
#include "core/text/string_util.h"
#include "desktop/std_icon_vw.h"
#include "model/cells/cell_text.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/print_panels.h"
#include "views/stats/stats_vw.h"
#include "views/stats/stats_vw_cfg.h"
#include "views/std_vw.h"
#include "views/std_vw_cfg.h"

namespace script_ops {
namespace {

constexpr const char* kInvalidWindow = " Invalid window id ";

// The open window of the application on the desktop, nil when it shows as its icon or is not there.
AppVw* app_view_of(App* app) {
  AppDesktop* desk = AppDesktop::current();
  return desk && app ? desk->appViewForModel(app) : nullptr;
}

// The window configuration an id names, nil after the failure text.
StdVwCfg* window_config(const Call& call, int k, const rt::Class* kind = StdVwCfg::staticClass()) {
  int32_t id = 0;
  if (!call.integer(k, &id)) return call.malformed(), nullptr;
  auto* cfg = static_cast<StdVwCfg*>(script_object_of(id, kind));
  if (!cfg) call.fail(kInvalidWindow);
  return cfg;
}

// The window of a configuration, open or shown as its icon: the standard window among the
// configuration's dependents that names it as its configuration.
StdVw* window_of(StdVwCfg* cfg) {
  rt::OrdCltn* deps = cfg->dependents();
  for (uint32_t i = 0; deps && i < deps->size(); ++i) {
    rt::Object* d = deps->at(int(i));
    if (d->isKindOf(StdVw::staticClass()) && static_cast<StdVw*>(d)->config() == cfg) return static_cast<StdVw*>(d);
  }
  return nullptr;
}

StdVw* open_view_of(StdVwCfg* cfg) { return cfg->iconized() ? nullptr : window_of(cfg); }

int getWindowId(const Call& call) {
  App* app = sessionApp(call);
  const char* title = call.text(1);
  const bi_app_arg* result = call.arg(2, 'I');
  if (!app || !title || !result) return call.malformed();
  *static_cast<int32_t*>(result->p) = 0;
  Locked lock;
  if (!lock.held()) return call.fail("");
  AppVw* appView = app_view_of(app);
  if (!appView || !appView->config())
    return call.fail(" tqs_get_window_id: internal error: cannot get app view for app ");
  rt::OrdCltn* all = rt::make<rt::OrdCltn>();
  appView->config()->addToCltnConfigsOfKind(all, StdVwCfg::staticClass());
  StdVwCfg* found = nullptr;
  int status = 0;
  for (uint32_t i = 0; i < all->size() && status == 0; ++i) {
    auto* cfg = static_cast<StdVwCfg*>(all->at(int(i)));
    if (!cells::labels_match(cfg->titleSTR(), title)) continue;
    if (found) status = call.failf(" There are multiple windows with title \n '%s' ", title);
    found = cfg;
  }
  all->free();
  if (status) return status;
  if (!found) return call.failf(" Cannot find window with title \n '%s' ", title);
  *static_cast<int32_t*>(result->p) = script_id_of(found);
  return 0;
}

int openWindow(const Call& call) {
  Locked lock;
  if (!lock.held()) return call.fail("");
  StdVwCfg* cfg = window_config(call, 0);
  if (!cfg) return 1;
  if (!cfg->iconized()) return 0;
  // The icon of a window opened before, else the one made for a window that has not been open yet.
  StdVw* window = window_of(cfg);
  rt::Object* icon = window && window->iconView() ? window->iconView() : cfg->view();
  if (!icon || !icon->isKindOf(StdIconVw::staticClass())) return call.fail(kInvalidWindow);
  static_cast<StdIconVw*>(icon)->open();
  Config* master = cfg->masterConfig();
  rt::Object* client = master ? master->client() : nullptr;
  return call.aborted(app_access::application(client));
}

int windowToFrontOrBack(const Call& call, bool front) {
  Locked lock;
  if (!lock.held()) return call.fail("");
  StdVwCfg* cfg = window_config(call, 0);
  if (!cfg) return 1;
  StdVw* view = open_view_of(cfg);
  if (!view) return call.fail(" Window is iconized ");
  if (front) view->toFront();
  else view->toBack();
  return 0;
}

int closeWindow(const Call& call) {
  Locked lock;
  if (!lock.held()) return call.fail("");
  StdVwCfg* cfg = window_config(call, 0);
  if (!cfg) return 1;
  StdVw* view = open_view_of(cfg);
  if (!view) return 0;
  // A window closed for the first time lets the user place its icon with the pointer; a script
  // has nobody to do that and would wait for ever, so the icon takes the window's corner.
  if (cfg->closePosition() == Config::kUnset) cfg->closePosition(uint32_t(view->outsideOrigin()));
  view->close();
  return 0;
}

// The data range of a print: a window that counts its records (minIndex, maxIndex) with a range
// panel prints first..last of them, 0 in either meaning all. False after the failure text.
bool data_range(const Call& call, StdVw* view, rt::Object* panel, int32_t first, int32_t last, bool* ranged,
                int32_t* from, int32_t* to) {
  *ranged = false;
  if (!view->respondsTo(rt::sel<"minIndex">) || !view->respondsTo(rt::sel<"maxIndex">) ||
      !panel->isKindOf(RangePrintPanel::staticClass()))
    return true;
  const int32_t lo = view->perform(rt::sel<"minIndex">).integer();
  const int32_t hi = view->perform(rt::sel<"maxIndex">).integer();
  if (hi < lo) return true;
  if (first == 0 || last == 0) {
    first = lo;
    last = hi;
  } else if (first > last || first < lo || last > hi) {
    return call.fail(" Invalid Data Range specification "), false;
  }
  *ranged = true;
  *from = first;
  *to = last;
  static_cast<RangePrintPanel*>(panel)->maxIndex(hi);
  return true;
}

// Whether the window prints data: its own answer when it gives one, else whether its print panel
// offers a data print.
bool can_print_data(StdVw* view, rt::Object* panel) {
  if (view->respondsTo(rt::sel<"canPrintData">)) return view->perform(rt::sel<"canPrintData">).integer() != 0;
  return panel->isKindOf(DataPrintPanel::staticClass());
}

int printWindowWith(const Call& call, StdVw* view, rt::Object* panelObject) {
  int32_t source = 0, destination = 0, format = 0, first = 0, last = 0, header = 0, front = 0;
  for (auto [k, out] : {std::pair{1, &source}, {2, &destination}, {3, &format}, {4, &first}, {5, &last}, {6, &header}})
    if (!call.integer(k, out)) return call.malformed();
  call.integer(9, &front);  // after the message buffer's place
  auto* panel = static_cast<StdPrintPanel*>(panelObject);
  bool ranged = false;
  int32_t from = 0, to = 0;
  if (source == 1) {
    if (!can_print_data(view, panel)) return call.fail(" Cannot print Data from this window ");
    if (!view->perform(rt::sel<"anyDataToPrint">).integer()) return call.fail(" There is no data to print. ");
    if (!data_range(call, view, panel, first, last, &ranged, &from, &to)) return 1;
  } else if (source == 0) {
    if (!view->respondsTo(rt::sel<"tqsPrintImageTo::">)) return call.fail(" Cannot print Image from this window ");
  } else {
    return call.failf(" Invalid Source specification: %d ", source);
  }
  std::string name;
  if (destination == 1) {
    const char* given = call.text(7);
    name = given ? given : "";
    name.resize(std::strlen(name.c_str()));
    strtrim(name.data());
    name.resize(std::strlen(name.c_str()));
    if (name.empty()) return call.fail(" Invalid Filename specification ");
    if (refused(call, name.c_str(), 1)) return 1;
  } else if (destination != 0) {
    return call.failf(" Invalid Destination specification: %d ", destination);
  }
  rt::CharString* path = destination == 1 ? rt::CharString::sprintf("%s", name.c_str()) : nullptr;
  u_beneath_scope confine(bi_session_roots(), destination == 1 ? name.c_str() : nullptr);
  rt::CharString* said = nullptr;
  int status = 0;
  if (source == 1) {
    if (format < 0 || format > 2) {
      status = call.failf(" Invalid Data Format specification: %d ", format);
    } else {
      panel->setDataFileFormat(format);
      if (ranged) {
        auto* range = static_cast<RangePrintPanel*>(panel);
        range->enableRange();
        range->firstIndexLastIndex(from, to);
      }
      rt::Object* answer = view->perform(rt::sel<"printDataTo:withHeader:useDialog:">, static_cast<rt::Object*>(path),
                                         header != 0 ? 1 : 0, 0)
                               .obj();
      said = answer && answer->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(answer) : nullptr;
    }
  } else {
    if (destination == 1 && (format < 0 || format > 1)) {
      status = call.failf(" Invalid Image Format specification: %d ", format);
    } else {
      if (destination == 1) panel->setImageFileFormat(format);
      const int32_t colour = header == 1 ? 0xFFFFFF : 255;
      const int32_t place = front >= 1 ? view->backLayeroffset() : 0;
      if (front >= 1) view->toFront();
      said = view->tqsPrintImageTo(path, colour);
      if (front >= 1) view->moveToBackLayerOffset(place);
    }
  }
  if (path) path->free();
  return status ? status : call.outcome(said);
}

int printWindow(const Call& call) {
  Locked lock;
  if (!lock.held()) return call.fail("");
  StdVwCfg* cfg = window_config(call, 0);
  if (!cfg) return 1;
  StdVw* view = open_view_of(cfg);
  if (!view) return call.fail(" Window must be open to print ");
  rt::Object* panel = view->printPanel();
  const bool made = panel == nullptr;
  if (made) {
    // The window's kind chooses its panel (a data or range panel for windows that print data).
    panel = view->perform(rt::sel<"defaultPrintPanel">).obj();
    if (!panel || !panel->isKindOf(StdPrintPanel::staticClass())) {
      if (panel) panel->free();
      return call.fail(" Cannot print from this window ");
    }
    panel->perform(rt::sel<"client:">, static_cast<rt::Object*>(view));
    view->printPanel(panel);
  }
  const int status = printWindowWith(call, view, panel);
  if (made) view->cancelPrint();
  return status;
}

int saveProcessStats(const Call& call) {
  App* app = sessionApp(call);
  const char* file = call.text(2);
  int32_t id = 0, format = 0;
  if (!app || !file || !call.integer(1, &id) || !call.integer(3, &format)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  rt::OrdCltn* views = rt::make<rt::OrdCltn>();
  auto done = [&](int status) {
    views->free();
    return status;
  };
  if (id != 0) {
    StdVwCfg* cfg = window_config(call, 1, StatsVwCfg::staticClass());
    if (!cfg) return done(1);
    StdVw* view = open_view_of(cfg);
    if (!view || !view->isKindOf(StatsVw::staticClass())) return done(call.fail(" The Stats window must be open "));
    views->add(view);
  } else {
    AppVw* appView = app_view_of(app);
    if (!appView) return done(call.fail(" tqs_save_process_stats: internal error: cannot get app view for app "));
    StdVw::addWindowsOfKind(appView->applicationLayer(), views, StatsVw::staticClass());
    if (views->size() == 0) return done(call.fail(" There are no Stats windows open "));
  }
  int32_t stored = 0;
  for (uint32_t i = 0; i < views->size(); ++i) {
    auto* v = static_cast<StatsVw*>(views->at(int(i)));
    stored += v->maxIndex() - v->minIndex() + 1;
  }
  if (stored <= 0) return done(call.fail(" There are no Stats results to save "));
  if (refused(call, file, 1)) return done(1);
  if (format < 0 || format > 2) format = 0;
  u_beneath_scope confine(bi_session_roots(), file);
  // Through the replacer: a save that fails half way leaves the old file as it was.
  ReplacingFile out;
  if (out.open(file) != 0) return done(call.fail(" Cannot write file. "));
  rt::CharString* said = nullptr;
  for (uint32_t i = 0; i < views->size() && !said; ++i) {
    auto* v = static_cast<StatsVw*>(views->at(int(i)));
    if (v->maxIndex() - v->minIndex() + 1 > 0) said = v->printToFileFormat(out.file(), format);
  }
  if (said) return done(call.outcome(said));
  return done(out.commit() == 0 ? 0 : call.fail(" Cannot write file. "));
}

}  // namespace

const Operation kWindowOperations[] = {
    {"tqs_get_window_id", getWindowId},
    {"tqs_open_window", openWindow},
    {"tqs_window_to_front", [](const Call& c) { return windowToFrontOrBack(c, true); }},
    {"tqs_window_to_back", [](const Call& c) { return windowToFrontOrBack(c, false); }},
    {"tqs_close_window", closeWindow},
    {"tqs_print_window", printWindow},
    {"tqs_save_process_stats", saveProcessStats},
};
const size_t kWindowOperationCount = sizeof kWindowOperations / sizeof kWindowOperations[0];

}  // namespace script_ops
