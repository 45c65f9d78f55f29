/*
 * Loads the error-correction library on demand and forwards calls to its one entry point. ec_init
 * fills the shared g_plugin, ec_run_tool calls through it, and ec_set_library empties it so that
 * the next call loads again.
 */
#include "files/error_correction.h"

#include <dlfcn.h>

#include <string>

#include "core/errors.h"
#include "core/hooks.h"

namespace {

struct PluginState {
  // Stays 1 once the library has opened; together with a null tool it records a missing entry
  // point.
  int tried = 0;
  void* handle = nullptr;
  ecToolFn tool = nullptr;
  std::string name = kErrorCorrectionLibrary;
};
PluginState g_plugin;

}  // namespace

void ec_set_library(const char* name) {
  if (g_plugin.handle) dlclose(g_plugin.handle);
  // The tool pointer leads into the library just closed, so it is reset together with the handle.
  g_plugin = PluginState{};
  if (name) g_plugin.name = name;
}

int ec_init() {
  if (g_plugin.tried > 0) return g_plugin.tool ? 0 : ERR_TSX_NO_DLL;
  g_plugin.tried = 1;
  // RTLD_NOW makes an unresolved function fail here rather than in the middle of a tool call.
  g_plugin.handle = dlopen(g_plugin.name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!g_plugin.handle) {
    tb_printf("ec init: %s missing\n", g_plugin.name.c_str());
    g_plugin.tried = 0;
    return ERR_TSX_NO_DLL;
  }
  g_plugin.tool = reinterpret_cast<ecToolFn>(dlsym(g_plugin.handle, kErrorCorrectionEntry));
  if (!g_plugin.tool) {
    tb_printf("unable to find error correction function");
    return ERR_TSX_NO_DLL;
  }
  return 0;
}

int ec_run_tool(acmat* frames, datamat* out, dfAttr* attr, ecCorrectionBlock* block,
                double fraction, int32_t code) {
  // Without a plug-in there is no converted map: the caller must not take the output as valid.
  if (int e = ec_init()) return e;
  if (!g_plugin.tool) return ERR_TSX_NO_DLL;
  int32_t r = g_plugin.tool(frames, out, attr, block, fraction, code);
  if (r == 0) return 0;
  return r == 10 ? ERR_TOO_FEW_FRINGES : ERR_CANT_CALCULATE;
}
