/*
 * Connects the program to an optional live-display module and forwards settings to it.
 * Initialisation finds the module's name, loads it and resolves all entry points before publishing
 * them in one static record. The forwarding calls test their own pointer there, so they may be
 * made at any time, bound or not.
 */
#include "instrument/live_display.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/system/ini_profile.h"
#include "instrument/acq_manager.h"

namespace {

struct LiveDisplay {
  void* handle = nullptr;
  void (*n_fringes)(float) = nullptr;
  void (*phase_res)(float) = nullptr;
  void (*quor_scale)(double, int) = nullptr;
  void (*min_area)(float) = nullptr;
  void (*command)(float) = nullptr;
};
LiveDisplay g_ld;

template <typename Fn>
bool bind(void* handle, const char* name, Fn* out) {
  // The output is written only when the symbol exists; the bytes are copied because a data pointer
  // does not convert portably to a function pointer.
  void* p = dlsym(handle, name);
  if (!p) return false;
  std::memcpy(out, &p, sizeof p);
  return true;
}

}  // namespace

int ts_ld_init() {
  // Any earlier module is unloaded first, so a failed initialisation leaves the display unbound.
  ld_release();
  char module[256];
  const char* ini = nullptr;
  if (tb_find_config_file(kAcqIniName, &ini) != 0) ini = nullptr;
  ini_get_string(ini, "ACQDEVICE1", "MODULE", "", module, sizeof module);
  // Most grabbers have no live-display library: without one named in the file, its absence is
  // no news (the acquisition manager says that live-display control is off).
  const bool named = module[0] != '\0';
  if (!named) std::snprintf(module, sizeof module, "%s", kLdDefaultModule);
  void* handle = dlopen(module, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (named) tb_printf("%s: unable to access frame grabber DLL\n", "ts_ld_init");
    return ERR_ACQ_INVALID_DLL;
  }
  // Filled locally, so that g_ld never holds a partly bound module.
  LiveDisplay ld;
  ld.handle = handle;
  bool all = bind(handle, "SetLDNFringes", &ld.n_fringes) && bind(handle, "SetLDPhaseRes", &ld.phase_res) &&
             bind(handle, "SetLDQuorScale", &ld.quor_scale) && bind(handle, "SetLDMinArea", &ld.min_area) &&
             bind(handle, "RunLDCommand", &ld.command);
  if (!all) {
    dlclose(handle);
    return ERR_ACQ_INVALID_DLL;
  }
  g_ld = ld;
  return 0;
}

int ld_release() {
  if (g_ld.handle) dlclose(g_ld.handle);
  // Clearing the pointers keeps later forwarding calls from jumping into unloaded code; it also
  // makes a repeated release harmless.
  g_ld = LiveDisplay{};
  return 0;
}

bool ld_bound() { return g_ld.handle != nullptr; }

void ld_set_n_fringes(int n) {
  if (g_ld.n_fringes) g_ld.n_fringes(float(n));
}
void ld_set_phase_res(int selection) {
  if (g_ld.phase_res) g_ld.phase_res(float(selection));
}
void ld_set_quor_scale(double a, double b, int selection) {
  if (g_ld.quor_scale) g_ld.quor_scale(a * b, selection);
}
void ld_set_min_area(double area) {
  if (g_ld.min_area) g_ld.min_area(float(area));
}
void ld_run_command(int code) {
  if (g_ld.command) g_ld.command(float(code));
}
