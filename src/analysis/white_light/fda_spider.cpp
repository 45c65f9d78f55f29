/*
 * Hands a connected phase map to a plug-in function that is loaded on first use and then kept. One
 * process-wide record holds the library name and the entry, and its mutex guards both loading and
 * renaming.
 */
#include "analysis/white_light/fda_spider.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"

namespace {

using SpiderFn = int (*)(datamat*, int32_t);

struct Plugin {
  std::mutex lock;
  std::string name = kSpiderLibraryName;
  void* handle = nullptr;
  // Non-null once a load has fully succeeded; a failed load leaves it null, so the next call tries
  // again.
  SpiderFn fn = nullptr;
};
Plugin& plugin() {
  static Plugin p;
  return p;
}

// Called with the lock held.
int fda_load_spider_library(Plugin& p) {
  // RTLD_NOW makes unresolved symbols fail here instead of during a later call.
  void* h = dlopen(p.name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    tb_printf("Error loading DLL %s\n", p.name.c_str());
    if (why) tb_printf("%s\n", why);
    return ERR_TSX_NO_DLL;
  }
  tb_printf("Loaded DLL %s\n", p.name.c_str());
  void* fn = dlsym(h, kSpiderFunctionName);
  if (!fn) {
    tb_printf("Error accessing function %s in DLL %s\n", kSpiderFunctionName, p.name.c_str());
    dlclose(h);
    return ERR_TSX_FUNCTION_MAP;
  }
  p.handle = h;
  p.fn = reinterpret_cast<SpiderFn>(fn);
  return 0;
}

}  // namespace

int fda_connect_spider(datamat* map, const connectParms* parms) {
  if (!map || !map->matrix || !parms) return ERR_INVALID_PARAM;
  SpiderFn fn;
  {
    Plugin& p = plugin();
    std::lock_guard<std::mutex> hold(p.lock);
    if (!p.fn)
      if (int e = fda_load_spider_library(p)) return e;
    // Copied out so that the plug-in runs without the lock, and calls from several threads may
    // overlap.
    fn = p.fn;
  }
  const int32_t counts = parms->phase_res == 2 ? 131072 : parms->phase_res == 1 ? 32768 : 4096;
  // The plug-in answers nonzero for success.
  return fn(map, counts) ? 0 : ERR_CONNECT_SPIDER;
}

void fda_spider_library(const char* name_or_path) {
  Plugin& p = plugin();
  std::lock_guard<std::mutex> hold(p.lock);
  // A plug-in whose entry was handed out may still be running on another thread, so a loaded
  // library is never closed, only forgotten.
  p.handle = nullptr;
  p.fn = nullptr;
  p.name = name_or_path ? name_or_path : kSpiderLibraryName;
}
