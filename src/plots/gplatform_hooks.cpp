/*
 * Connects the toolkit to the plotting kernel by filling two tables of function pointers and
 * installing them, with one extra hook for copying a picture. Most entries are kernel functions
 * used directly; the small wrappers convert between the toolkit's types and the kernel's. Once
 * installed, the toolkit reaches devices, plot buffers and 3-D echo through these tables.
 */
#include "plots/gplatform_hooks.h"

#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/raster/gsurface.h"
#include "plots/tidegraph/tg_buffer.h"
#include "plots/tidegraph/tg_plot3d.h"
#include "toolkit/layers/graphic_kernel.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_region.h"

namespace {
void close_device(int device) { gclose(device); }
int resize_surface(int device, int width, int height, int depth) {
  gdev_resize_surface(device, width, height, depth);
  // Reports 1 only if the device has a surface after the resize.
  return gdev_surface(device) ? 1 : 0;
}
int set_window(int device, gdi::HWND window) {
  gdev_set_window(device, window);
  return gdev_is_window(device);
}
const GpKernelHooks kHooks{gopen, close_device, resize_surface, set_window};

// A screen-format copy of a memory device's picture, for the toolkit to draw on the window.
gdi::HBITMAP surface_copy(int device) { return gsurf_make_ddb(gdev_surface(device)); }

// Stops the build if the two buffer structs drift apart in size; the order of their fields is not
// checked.
static_assert(sizeof(GraphicBuffer) == sizeof(tg_smd_buffer), "the toolkit's view of a plot buffer");
int smd_alloc(int device, GraphicBuffer* b) {
  // Works on a copy and writes every field back, whatever error code is returned, so the caller
  // sees what the allocation left in the buffer.
  tg_smd_buffer t{b->width, b->height, b->data, b->depth, b->device};
  int err = tg_smd_alloc(device, &t);
  *b = GraphicBuffer{t.width, t.height, t.data, t.depth, t.device};
  return err;
}
void echo_setup(int device, const int32_t colors[12]) {
  // The twelve colours are passed by position, so the array has to follow the field order of
  // tg_colors.
  tg_colors c{colors[0], colors[1], colors[2], colors[3], colors[4],  colors[5],
              colors[6], colors[7], colors[8], colors[9], colors[10], colors[11]};
  tg_echo_3d_setup(device, &c);
}

// Initialised by position: the entries have to stay in the order of the GraphicKernel members.
// Neighbours such as the colour index setters share a signature, so swapping them would still
// compile.
const GraphicKernel kGraphic{gopen,
                             gclose,
                             smd_alloc,
                             inquire_color_table_size,
                             inquire_color_table,
                             define_color_table,
                             fill_color_index,
                             line_color_index,
                             text_color_index,
                             perimeter_color_index,
                             background_color_index,
                             interior_style,
                             drawing_mode,
                             mapping_mode,
                             clip_indicator,
                             write_enable,
                             intvdc_extent,
                             vdc_extent,
                             view_port,
                             clear_control,
                             clear_view_surface,
                             make_picture_current,
                             echo_setup,
                             tg_echo_3d_draw};
}  // namespace

void gdev_install_platform_hooks() {
  // Tables are passed by address, which stays valid because both are static objects that last as
  // long as the program.
  gp_setKernelHooks(&kHooks);
  gp_setSurfaceCopyHook(surface_copy);
  graphic_set_kernel(&kGraphic);
}
