/*
 * Holds the remote-access state and the hook tables that other layers install and the platform
 * layer reads back. Setters copy the given table, and null restores the default, so the base and
 * child entries can be called without a null check.
 */
#include "toolkit/platform/gp_layer_hooks.h"

traState tra_state{};
void (*gp_remoteEscapeHook)() = nullptr;

namespace {
GpDeviceHooks g_device{};
void no_dispatch() {}
const GpBaseLayerHooks kNoBase{no_dispatch, no_dispatch};
GpBaseLayerHooks g_base = kNoBase;
win::LRESULT no_layer(win::HWND, win::UINT, win::WPARAM, win::LPARAM) { return -1; }
GpChildLayerEntry g_child = no_layer;
}  // namespace

void gp_setDeviceHooks(const GpDeviceHooks* hooks) { g_device = hooks ? *hooks : GpDeviceHooks{}; }
const GpDeviceHooks& gp_deviceHooks() { return g_device; }
void gp_setBaseLayerHooks(const GpBaseLayerHooks* hooks) { g_base = hooks ? *hooks : kNoBase; }
const GpBaseLayerHooks& gp_baseLayerHooks() { return g_base; }
void gp_setChildLayerEntry(GpChildLayerEntry entry) { g_child = entry ? entry : no_layer; }
GpChildLayerEntry gp_childLayerEntry() { return g_child; }
