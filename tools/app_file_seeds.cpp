// Writes the seed corpus of the application-file fuzz target: files saved by the program's own
// saver, one per family of applications, each layout carrying what users' files carry (the panel
// button, windows on results with items on their controls, a changed value, one file locked).
//   app_file_seeds <directory>
#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <string>

#include "app/app.h"
#include "app/application_file.h"
#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"
#include "views/item_configs.h"
#include "views/number/num_vw_cfg.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/str_pc.h"
#include "views/params/time_pc.h"
#include "views/time_vw.h"

namespace {

// The item configuration of the kinds of controls that have one.
const rt::Class* item_class(rt::Object* p) {
  if (p->isKindOf(ActPC::staticClass())) return ActVwCfg::staticClass();
  if (p->isKindOf(NumPC::staticClass())) return NumVwCfg::staticClass();
  if (p->isKindOf(TimePC::staticClass())) return TimeVwCfg::staticClass();
  if (p->isKindOf(StrPC::staticClass())) return StrVwCfg::staticClass();
  return nullptr;
}

// Items for the first control of each kind in a list, the entries of its menus included.
void add_items(StdVwCfg* window, rt::OrdCltn* params, std::set<const rt::Class*>* kinds) {
  for (uint32_t i = 0; params && i < params->size(); ++i) {
    rt::Object* p = params->at(static_cast<int>(i));
    if (!p->isKindOf(ParamCell::staticClass())) continue;
    if (const rt::Class* cls = item_class(p)) {
      if (!kinds->insert(cls).second) continue;
      if (Config* item = Config::createInterfaceFor(cls, p, window)) window->newConfig(item);
    } else {
      add_items(window, static_cast<ParamCell*>(p)->children(), kinds);
    }
  }
}

// A window on a result, with an item for each of its first controls, as a user arranges them
// from the window's cell menus.
void add_window(AppVwCfg* cfg, DataCell* result, uint32_t place) {
  rt::CharString* path = result->pathName();
  if (!path) return;
  auto* window = rt::make<StdVwCfg>();
  window->clientPathNameSTR(path->str());
  window->masterConfig(cfg);
  window->origin(place)->extent((320u << 16) | 240u);
  cfg->addFrontConfig(window);
  std::set<const rt::Class*> kinds;
  add_items(window, result->parameters(), &kinds);
}

bool write_seed(const std::string& dir, const char* className, bool locked) {
  const rt::Class* cls = rt::class_named(className);
  App* app = cls ? cls->perform(rt::sel<"new">).as<App>() : nullptr;
  userAbortFlag = 0;
  if (!app) {
    std::fprintf(stderr, "app_file_seeds: no application of class %s\n", className);
    return false;
  }
  auto* cfg = rt::make<AppVwCfg>();
  cfg->client(app);
  cfg->createSystemConfigs();
  cfg->appIdNum(2);
  // Windows on the first cells that have controls of their own (the application's among them).
  auto* cells = rt::make<rt::OrdCltn>();
  app->addAllToCltn(cells);
  int windows = 0;
  for (uint32_t i = 0; i < cells->size() && windows < 2; ++i) {
    rt::Object* o = cells->at(static_cast<int>(i));
    if (!o->isKindOf(DataCell::staticClass())) continue;
    auto* result = static_cast<DataCell*>(o);
    if (!result->parameters() || result->parameters()->size() == 0) continue;
    add_window(cfg, result, (static_cast<uint32_t>(40 + 30 * windows) << 16) | 60u);
    ++windows;
  }
  cells->free();
  if (locked) {
    char password[] = "seed";
    cfg->lockWithPassword(password, sizeof password);
  }
  const std::string path = dir + "/" + className;
  rt::CharString* why = saveAppTo(app, cfg, path.c_str());
  if (why) {
    std::fprintf(stderr, "app_file_seeds: %s\n", why->str());
    why->free();
  }
  cfg->freeFrontConfigs();
  cfg->free();
  app->free();
  return !why;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: app_file_seeds <directory>\n");
    return 2;
  }
  if (!rt::freeze_classes()) return 1;
  mkdir(argv[1], 0755);
  bool ok = true;
  ok = write_seed(argv[1], "App", false) && ok;
  ok = write_seed(argv[1], "OrvaneApp", false) && ok;
  ok = write_seed(argv[1], "VexorApp", true) && ok;
  ok = write_seed(argv[1], "FTPApp", false) && ok;
  ok = write_seed(argv[1], "KVLApp", false) && ok;
  return ok ? 0 : 1;
}
