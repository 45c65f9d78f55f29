/*
 * Builds applications, walks what they can send and records each send as a row of strings with the
 * verdict of answered(). collect() handles one application: a Collector goes through its cells,
 * then the reaction and refill tables of App, and last the menus of a window opened for the
 * purpose. collect_all() feeds it first the applications loaded from files, then those made from
 * registered classes, and frees each before the next. Rows hold copied text, so they outlive the
 * objects they describe.
 */
#include "selector_inventory.h"

#include <dirent.h>

#include <algorithm>
#include <set>

#include "app/app.h"
#include "app/app_cell_search.h"
#include "app/views/app_vw.h"
#include "app/application_file.h"
#include "desktop/window_frame.h"
#include "model/cells/cell_text.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/layers/layer.h"
#include "views/params/bool_pc.h"
#include "views/std_vw.h"

namespace inventory {

bool answered(rt::Object* receiver, rt::Sel op) {
  const rt::Class* k = receiver ? receiver->isA() : nullptr;
  while (k && k->standIn()) k = k->superclass();
  return k && k->instancesRespondTo(op);
}

namespace {

// Carries the state of one collect() call: rows go to the caller's vector through out, and seen
// guards the cell walk only, not the menus.
struct Collector {
  std::string application;
  std::vector<Sent>* out;
  std::set<const rt::Object*> seen;

  void add(const char* kind, rt::Object* receiver, rt::Sel op, const std::string& where) {
    // A send without a selector or a receiver leaves no row, so it does not count as unanswered.
    if (!op || !receiver) return;
    out->push_back({application, kind, receiver->name(), op.name(), where, answered(receiver, op)});
  }

  // ---- buttons: every button cell of the tree, with the client it acts on

  static rt::OrdCltn* list_of(rt::Object* o, rt::Sel op) {
    // Asking first keeps a cell without this list from being sent an operation it lacks; a result
    // that is not a collection is treated as no list.
    if (!o->respondsTo(op)) return nullptr;
    rt::Object* l = o->perform(op).obj();
    return l && l->isKindOf(rt::OrdCltn::staticClass()) ? static_cast<rt::OrdCltn*>(l) : nullptr;
  }
  void cells(rt::Object* cell) {
    // The cell is marked before its lists are walked, so a cycle ends here and a cell reachable
    // through several lists is reported once.
    if (!cell || !seen.insert(cell).second) return;
    if (cell->isKindOf(ActPC::staticClass())) {
      auto* button = static_cast<ActPC*>(cell);
      add("button", button->client(), button->actionSelector(), cells::text_of(cell, "identSTR"));
    }
    for (rt::Sel list : {rt::Sel(rt::sel<"actuators">), rt::Sel(rt::sel<"parameters">), rt::Sel(rt::sel<"attributes">),
                         rt::Sel(rt::sel<"children">), rt::Sel(rt::sel<"customControls">)})
      if (rt::OrdCltn* l = list_of(cell, list))
        for (uint32_t i = 0; i < l->size(); ++i) cells(l->at(int(i)));
  }

  // ---- menus: every entry of every window's menu, sent to its receiver or else the window

  void menu(Menu* entry, rt::Object* window, const std::string& path) {
    const char* text = entry->str();
    // With path "W > File" and text "Open" this gives "W > File > Open"; an entry without text
    // adds an empty step.
    const std::string here = path + (path.empty() ? "" : " > ") + (text ? text : "");
    add("menu", entry->receiver() ? entry->receiver() : window, entry->selector(), here);
    // Children are walked even when the entry itself had no selector, as with a heading that only
    // opens a sub-menu.
    if (rt::OrdCltn* kids = entry->children())
      for (uint32_t i = 0; i < kids->size(); ++i)
        if (rt::Object* k = kids->at(int(i)); k && k->isKindOf(Menu::staticClass())) menu(static_cast<Menu*>(k), window, here);
  }
  void windows(Layer* l) {
    Menu1* m = nullptr;
    if (l->isKindOf(StdVw::staticClass()))
      m = static_cast<StdVw*>(l)->defaultMenu();
    else if (l->isKindOf(StdLayer2::staticClass()))
      m = static_cast<StdLayer2*>(l)->defaultMenu();
    if (m) {
      menu(m, l, l->name());
      // The menu is released only after the walk, which reads its entries.
      m->free();
    }
    for (uint32_t i = 0; i < l->frontLayerCount(); ++i) windows(l->frontLayerAtIndex(i));
  }
};

}  // namespace

std::vector<Sent> collect(App* app, AppVwCfg* cfg, Layer* base, const std::string& name) {
  std::vector<Sent> out;
  Collector c{name, &out, {}};
  c.cells(app);
  // The reactions to the cells the application has, and the refills of its choices. The tree's
  // identifiers are gathered in one walk: a search of the tree per reaction costs a walk each.
  std::set<std::string> idents;
  auto* params = rt::make<rt::OrdCltn>();
  app_cells::collect_tree_params(app, params, true);
  for (uint32_t i = 0; i < params->size(); ++i) idents.insert(static_cast<ParamCell*>(params->at(int(i)))->identSTR());
  params->free();
  // The tables cover all applications, so only reactions to identifiers found in this tree count.
  for (const auto& [ident, op] : App::cellReactions())
    if (idents.count(ident)) c.add("choice", app, op, ident);
  for (const App::PartSend& s : App::cellReactionPartSends())
    if (idents.count(s.ident) && app->respondsTo(s.part))
      c.add("part", app->perform(s.part).obj(), s.op, std::string(s.ident) + " > " + s.part.name());
  for (rt::Sel op : App::instrumentChoiceRefills()) c.add("refill", app, op, "newInstrHardware:");
  if (base && cfg) {
    AppVw* window = AppVw::forApp(app, cfg);
    if (window) {
      window->attachTo(base);
      window->show();
      c.windows(window);
      window->free();
    }
  }
  return out;
}

std::vector<Sent> collect_all(const std::string& cfgDir, Layer* base) {
  std::vector<Sent> out;
  auto keep = [&out](std::vector<Sent> more) { out.insert(out.end(), more.begin(), more.end()); };
  std::vector<std::string> files;
  if (DIR* d = opendir(cfgDir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      // The size test leaves out a file named just ".app".
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".app") == 0) files.push_back(n);
    }
    closedir(d);
  }
  // readdir() promises no order, so sorting keeps the result the same between runs.
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    App* app = nullptr;
    AppVwCfg* cfg = nullptr;
    // A returned string is the reason loading failed; it becomes a "load" row with answered false,
    // and the walk moves on to the next file.
    if (rt::CharString* why = loadAppFrom((cfgDir + "/" + f).c_str(), &app, &cfg)) {
      out.push_back({f, "load", "", "", why->str(), false});
      why->free();
      continue;
    }
    // Cleared for each application, so that an abort raised while loading this one or walking the
    // last does not carry over.
    userAbortFlag = 0;
    keep(collect(app, cfg, base, f));
    cfg->freeFrontConfigs();
    cfg->free();
    app->free();
  }
  std::vector<const rt::Class*> classes;
  for (const rt::Class* k : rt::all_classes())
    if (k->isSubclassOf(App::staticClass())) classes.push_back(k);
  std::sort(classes.begin(), classes.end(), [](const rt::Class* a, const rt::Class* b) {
    // Wrapping one side in std::string compares the names' text, not their pointers.
    return std::string(a->name()) < b->name();
  });
  for (const rt::Class* k : classes) {
    App* app = App::newApp(k);
    userAbortFlag = 0;
    // A class that yields no application is passed over without a row, unlike a file that fails to
    // load.
    if (!app) continue;
    auto* cfg = rt::make<AppVwCfg>();
    cfg->client(app);
    cfg->createSystemConfigs();
    cfg->appIdNum(1);
    keep(collect(app, cfg, base, k->name()));
    cfg->freeFrontConfigs();
    cfg->free();
    app->free();
  }
  return out;
}

}  // namespace inventory
