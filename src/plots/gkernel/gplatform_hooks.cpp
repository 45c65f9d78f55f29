/*
 * Adapts the graphics device functions to the table of hooks that the platform layer calls, with
 * thin wrappers where a result has to be reported.
 */
#include "plots/gkernel/gplatform_hooks.h"

#include "plots/gkernel/gdevice.h"
#include "toolkit/platform/gp_host.h"

namespace {
void close_device(int device) { gclose(device); }
int resize_surface(int device, int width, int height, int depth) {
  gdev_resize_surface(device, width, height, depth);
  // Success is judged by whether the device has a surface afterwards.
  return gdev_surface(device) ? 1 : 0;
}
int set_window(int device, gdi::HWND window) {
  gdev_set_window(device, window);
  return gdev_is_window(device);
}
const GpKernelHooks kHooks{gopen, close_device, resize_surface, set_window};
}  // namespace

void gdev_install_platform_hooks() { gp_setKernelHooks(&kHooks); }
