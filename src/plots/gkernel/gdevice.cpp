/*
 * Keeps a table of drawing devices and turns callers' coordinates into surface pixels. A point
 * goes through the model matrix and then the viewing matrix, which recompute builds from the VDC
 * extent and the surface or viewport size; the product is cached in combined_matrix until
 * matrix_dirty is set. The devices share one raster target: gdev_select_target sets
 * gcurrent_target and gclip_box, and clearing gcurrent_target makes the next selection fill the
 * box again. gopen makes no surface, so a size must be set before a mapping exists.
 */
#include "plots/gkernel/gdevice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/system/message_box.h"
#include "plots/gkernel/gmatrix.h"
#include "plots/gkernel/gprimitives.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"

gdevice gdevice_table[kDeviceCount];

gdevice* gdev_get(int device) {
  if (device < 0 || device >= kDeviceCount || !gdevice_table[device].in_use) return nullptr;
  return &gdevice_table[device];
}

// ---- mapping --------------------------------------------------------------------------------

namespace {

void apply(const float* m, float x, float y, float z, bool with_z, float* ox, float* oy, float* oz) {
  float X = x * m[0] + y * m[4], Y = x * m[1] + y * m[5], Z = x * m[2] + y * m[6], W = x * m[3] + y * m[7];
  if (with_z) {
    X += z * m[8];
    Y += z * m[9];
    Z += z * m[10];
    W += z * m[11];
  }
  X += m[12];
  Y += m[13];
  Z += m[14];
  W += m[15];
  // w within 0.0001 of 1 counts as 1 (affine mappings); only x and y are divided.
  if (double(W) < 0.9999 || double(W) > 1.0001) {
    X /= W;
    Y /= W;
  }
  *ox = X;
  *oy = Y;
  if (oz) *oz = Z;
}

// Mapped values come from callers' data: far values are held to the given range rather than
// wrapped, so a point far off the surface can never land back on it.
int round_within(float v, float lo, float hi) {
  // The bias is 0.25, not a half: 2.8 gives 3.05 and so 3, while 2.7 gives 2.95 and stays 2. On
  // the negative side -1.5 becomes -1.25 and truncates to -1.
  const float t = v + 0.25f;
  if (!(t >= lo)) return int(lo);  // NaN as well
  if (t > hi) return int(hi);
  return int(t);  // truncates toward zero
}

void recompute(gdevice* d);

}  // namespace

int gdev_round(float v) { return round_within(v, -32768.0f, 32767.0f); }

void gdev_update_matrix(gdevice* d) {
  if (!d->matrix_dirty) return;
  // Vectors are rows, so the left factor acts first: model coordinates go to VDC, then to pixels.
  matrix_multiply(d->model_matrix, d->vdc_to_device, d->combined_matrix);
  d->matrix_dirty = 0;
}

void gdev_map2(gdevice* d, float x, float y, int* ox, int* oy) {
  gdev_update_matrix(d);
  float X, Y;
  apply(d->combined_matrix, x, y, 0, false, &X, &Y, nullptr);
  *ox = gdev_round(X);
  *oy = gdev_round(Y);
}

void gdev_map3(gdevice* d, float x, float y, float z, int* ox, int* oy, int* oz) {
  gdev_update_matrix(d);
  float X, Y, Z;
  apply(d->combined_matrix, x, y, z, true, &X, &Y, &Z);
  *ox = gdev_round(X);
  *oy = gdev_round(Y);
  *oz = gdev_round(Z);
}

void gdev_map2f(gdevice* d, float x, float y, float* ox, float* oy) {
  gdev_update_matrix(d);
  apply(d->combined_matrix, x, y, 0, false, ox, oy, nullptr);
}

// Maps the corners through vdc_to_device alone, so model transforms do not move the clip
// rectangle.
void gdev_map_clip(gdevice* d) {
  float X, Y;
  apply(d->vdc_to_device, d->clip_vdc[0], d->clip_vdc[1], 0, false, &X, &Y, nullptr);
  d->clip_dc[0] = int16_t(gdev_round(X));
  d->clip_dc[1] = int16_t(gdev_round(Y));
  apply(d->vdc_to_device, d->clip_vdc[2], d->clip_vdc[3], 0, false, &X, &Y, nullptr);
  d->clip_dc[2] = int16_t(gdev_round(X));
  d->clip_dc[3] = int16_t(gdev_round(Y));
  // The VDC maximum maps to the full width, one past the last pixel, so on a surface 640 wide the
  // corner at 640 is pulled back to 639.
  if (gsurface* s = d->surface) {
    if (d->clip_dc[0] < 0) d->clip_dc[0] = 0;
    if (d->clip_dc[1] < 0) d->clip_dc[1] = 0;
    if (d->clip_dc[2] >= s->width) d->clip_dc[2] = int16_t(s->width - 1);
    if (d->clip_dc[3] >= s->height) d->clip_dc[3] = int16_t(s->height - 1);
  }
}

// The raster writers take the clip box as x1 <= x2, y1 <= y2; a window device's mapping flips y,
// so its corners are put in order here (clip_dc itself keeps them as mapped).
gsurface* gdev_select_target(gdevice* d) {
  gsurface* s = d->surface;
  if (!s) return nullptr;
  // A surface that is already the target keeps its box, which is why clip_indicator and recompute
  // clear gcurrent_target.
  if (gcurrent_target == s) return s;
  switch (d->clip_level) {
    case 1:
    case 4: {
      gdev_map_clip(d);
      int16_t b[4] = {d->clip_dc[0], d->clip_dc[1], d->clip_dc[2], d->clip_dc[3]};
      // For a window surface 100 high without a viewport and VDC y from 0 to 1, clipping to the
      // whole extent maps y1 to 100 and y2 to 0. The swap makes that 0 to 100 and the limit below
      // 0 to 99, so the limits must follow the swaps.
      if (b[0] > b[2]) std::swap(b[0], b[2]);
      if (b[1] > b[3]) std::swap(b[1], b[3]);
      if (b[3] >= s->height) b[3] = int16_t(s->height - 1);
      if (b[2] >= s->width) b[2] = int16_t(s->width - 1);
      if (b[0] < 0) b[0] = 0;
      if (b[1] < 0) b[1] = 0;
      std::memcpy(gclip_box, b, sizeof b);
      break;
    }
    case 2:
    case 3:
      gclip_box[0] = 0;
      gclip_box[1] = 0;
      gclip_box[2] = int16_t(s->width - 1);
      gclip_box[3] = int16_t(s->height - 1);
      break;
    default: return nullptr;
  }
  gcurrent_target = s;
  return s;
}

namespace {

// Rebuilds the viewing matrix and its inverse from the VDC extent and drops the model transforms.
// Without a surface it changes nothing; the extent stays stored and is applied once a surface is
// created.
void recompute(gdevice* d) {
  gsurface* s = d->surface;
  if (!s) return;
  gcurrent_target = nullptr;
  float dx = d->vdc_max[0] - d->vdc_min[0], dy = d->vdc_max[1] - d->vdc_min[1];
  const bool viewport = d->window_device && s->view_width != 0;
  const float W = viewport ? s->view_width : s->width, X0 = viewport ? s->view_x : 0;
  const float H = viewport && s->view_height != 0 ? s->view_height : s->height;
  const float Y0 = viewport && s->view_height != 0 ? s->view_y : 0;
  const float S = W > H ? W : H;
  // z takes its scale from the x extent and the longer side, not from the z extent: a 640 x 480
  // surface with dx = 640 gives sz = 4 * 640 / 640 = 4.
  const float sx = W / dx, sy = H / dy, sz = 4 * S / dx;
  float* m = d->vdc_to_device;
  matrix_identity(m);
  m[0] = sx;
  m[10] = sz;
  m[12] = X0 - d->vdc_min[0] * sx;
  m[14] = 100 - d->vdc_min[2] * sz;
  if (d->window_device) {
    // Window rows count downward, so y is flipped: vdc_max[1] lands on Y0 and vdc_min[1] on Y0 +
    // H. A memory device puts vdc_min[1] on row 0.
    m[5] = -sy;
    m[13] = d->vdc_max[1] * sy + Y0;
  } else {
    m[5] = sy;
    m[13] = -d->vdc_min[1] * sy;
  }
  float* inv = d->device_to_vdc;
  matrix_identity(inv);
  // The matrix holds only scales and offsets, so it is inverted term by term: X = x * sx + t gives
  // x = X / sx - t / sx.
  const float rx = float(1.0 / double(m[0])), ry = float(1.0 / double(m[5])), rz = float(1.0 / double(m[10]));
  inv[0] = rx;
  inv[5] = ry;
  inv[10] = rz;
  inv[12] = -m[12] * rx;
  inv[13] = -m[13] * ry;
  inv[14] = -m[14] * rz;
  std::memcpy(d->combined_matrix, m, sizeof(float) * 16);
  matrix_identity(d->model_matrix);
  d->matrix_dirty = 0;
}

void load_palette(gdevice* d) {
  if (!d->own_color_table || !d->color_table || !d->surface) return;
  for (int i = 0; i < d->color_entries && i < d->color_table_size; ++i) {
    const float* c = d->color_table + 3 * i;
    gsurf_set_color(d->surface, i, uint8_t(c[0] * 255), uint8_t(c[1] * 255), uint8_t(c[2] * 255));
  }
}

}  // namespace

// ---- devices --------------------------------------------------------------------------------

int gopen(const char*, int, const char*, int mode, int depth) {
  // The lowest free slot becomes the device number; -1 means that all slots are open. The path,
  // kind and driver are ignored.
  int n = 0;
  while (n < kDeviceCount && gdevice_table[n].in_use) ++n;
  if (n == kDeviceCount) return -1;
  gdevice* d = &gdevice_table[n];
  std::memset(static_cast<void*>(d), 0, sizeof *d);
  d->in_use = 1;
  d->matrices_3d = (mode & kOpenMatrices3d) ? 1 : 0;
  d->vdc_max[0] = d->vdc_max[1] = d->vdc_max[2] = 1;
  d->interior_flags = 3;
  const int white = gp_findColorIndex(255, 255, 255);
  d->text_color = d->line_color = d->perimeter_color = white;
  d->char_height = 0.02f;
  d->write_mask = 255;
  d->text_dirty = 1;
  d->pick_box[2] = d->pick_box[3] = 1;
  d->depth = depth == 1 || depth == 8 || depth == 24 ? depth : gp_displayDepth();
  // Shifted in 64 bits, since a display depth of 32 would not fit an int. Depth 8 gives 256
  // colours, or gp_numColors() when that is smaller.
  const int64_t colours = int64_t(1) << d->depth;
  d->color_table_size = int32_t(colours < gp_numColors() ? colours : gp_numColors());
  // Only a table of exactly 256 entries gets its own storage. If the allocation fails,
  // own_color_table stays 0 and load_palette does nothing.
  if (d->color_table_size == 256) {
    d->color_table = static_cast<float*>(std::calloc(256 * 3, sizeof(float)));
    if (d->color_table) {
      d->own_color_table = 1;
      d->color_entries = 256;
      inquire_color_table(n, 0, 256, d->color_table);
    }
  }
  d->clip_vdc[2] = d->clip_vdc[3] = 1;
  d->clip_level = 2;
  gcurrent_target = nullptr;
  return n;
}

int gclose(int device) {
  gdevice* d = gdev_get(device);
  if (!d) return 0;
  std::free(d->color_table);
  d->color_table = nullptr;
  gsurf_free(d->surface);
  d->surface = nullptr;
  d->in_use = 0;
  gcurrent_target = nullptr;
  return 0;
}

// Replaces the surface, so pixel pointers taken earlier from gdev_pixels or gescape are no longer
// valid, and recompute resets the model matrix.
void gdev_resize_surface(int device, int width, int height, int depth) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  gsurface* old = d->surface;
  gdi::HWND window = old ? old->window : nullptr;
  int16_t view[4] = {};
  // Window and viewport are read before the old surface is freed. The copy takes four int16_t
  // values from view_x on, so the viewport fields must stay adjacent in gsurface.
  if (old) std::memcpy(view, &old->view_x, sizeof view);
  gsurf_free(old);
  gcurrent_target = nullptr;
  d->surface = gsurf_create(width, height, depth);
  if (d->surface) {
    // A window device keeps its window and viewport across a new surface.
    d->surface->window = window;
    std::memcpy(&d->surface->view_x, view, sizeof view);
  }
  load_palette(d);
  recompute(d);
}

// Needs an existing surface. The mapping is not rebuilt here: recompute reads window_device, so
// the y direction changes when it next runs.
void gdev_set_window(int device, gdi::HWND window) {
  gdevice* d = gdev_get(device);
  if (!d || !d->surface) return;
  d->surface->window = window;
  d->window_device = window ? 1 : 0;
}

// The printer's context takes images, not figures: a printed plot is drawn into a memory
// device at the page's resolution and its pixel rows go onto the page as one image.
int gdev_print_surface(int device, gdi::HDC printer, int x, int y, int width, int height) {
  gdevice* d = gdev_get(device);
  if (!d || !d->surface || !d->surface->dib || !printer) return 0;
  gsurface* s = d->surface;
  return gdi::StretchDIBits(printer, x, y, width, height, 0, 0, s->width, s->height, s->bits,
                            reinterpret_cast<const gdi::BITMAPINFO*>(s->dib), gdi::DIB_RGB_COLORS, gdi::SRCCOPY) > 0;
}

void gescape(int device, int op, const int32_t* input, void* output) {
  auto* out = static_cast<gescape_out*>(output);
  gdevice* d = gdev_get(device);
  // The record is written for a closed device (status 1) or when a surface exists afterwards
  // (status 0); an unknown operation or null input leaves it untouched.
  if (!d) {
    if (out) out->status = 1;
    return;
  }
  if (op != SMD_DEFINE_XY && op != SMD_DEFINE_XY_ALT) {
    (void)u_warning_box("gescape unknown func: %d", op);
    return;
  }
  if (!input) return;
  gdev_resize_surface(device, input[0], input[1], d->depth);
  if (d->surface && out) {
    out->status = 0;
    out->bits = d->surface->bits;
    out->depth = d->depth;
  }
}

void gdev_error(int* error, const int*) {
  if (error) *error = 0;
}

void flush_buffer(int device) {
  gdevice* d = gdev_get(device);
  if (d && d->window_device) gsurf_release_dc(d->surface);
}

void make_picture_current(int device) {
  flush_buffer(device);
  gcurrent_target = nullptr;
}

void mapping_mode(int, int) {}

// ---- coordinates and transforms ---------------------------------------------------------------

void vdc_extent(int device, float xmin, float ymin, float zmin, float xmax, float ymax, float zmax) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  d->vdc_min[0] = xmin;
  d->vdc_min[1] = ymin;
  d->vdc_min[2] = zmin;
  d->vdc_max[0] = xmax;
  d->vdc_max[1] = ymax;
  d->vdc_max[2] = zmax;
  matrix_identity(d->combined_matrix);
  // recompute discards the model matrix, so matrices saved under the old extent must not be popped
  // afterwards.
  d->stack_depth = 0;
  recompute(d);
  // Resets the clip rectangle to the whole extent. It is mapped through vdc_to_device, so
  // recompute has to run first.
  clip_rectangle(device, xmin, ymin, xmax, ymax);
  gcurrent_target = nullptr;
}

void intvdc_extent(int device, int x1, int y1, int x2, int y2) {
  gcurrent_target = nullptr;
  gdevice* d = gdev_get(device);
  if (!d) return;
  // Both ends count: 0 to 639 makes a memory surface 640 wide. A window device keeps the surface
  // it has.
  if (!d->window_device) {
    // A size that does not fit a surface side leaves the device without a surface.
    const int64_t w = int64_t(x2) - x1 + 1, h = int64_t(y2) - y1 + 1;
    const bool fits = w >= 1 && h >= 1 && w <= kMaxGSurfaceSide && h <= kMaxGSurfaceSide;
    gdev_resize_surface(device, fits ? int(w) : 0, fits ? int(h) : 0, d->depth);
  }
  vdc_extent(device, float(x1), float(y1), 0, float(x2), float(y2), 32000);
}

// Corners are fractions of the client area, with y measured from the bottom. In a client area of
// 200 x 100, (0, 0.5) and (0.5, 1) give left 0, right 100, top 0 and bottom 50, so a viewport of
// 101 x 51, as both edges count.
void view_port(int device, int flag, float x1, float y1, float, float x2, float y2) {
  gdevice* d = gdev_get(device);
  if (!d || flag != 0 || !d->surface || !d->surface->window) return;
  gdi::SIZE size{0, 0};
  if (!gp_windowHost()->clientSize(d->surface->window, &size)) return;
  const float W = float(size.cx);
  const double H = double(size.cy);
  const int left = int(W * x1), right = int(W * x2);
  const int top = int(H * (1.0 - double(y2))), bottom = int(H * (1.0 - double(y1)));
  gsurface* s = d->surface;
  s->view_x = int16_t(left);
  s->view_y = int16_t(top);
  s->view_width = int16_t(right - left + 1);
  s->view_height = int16_t(bottom - top + 1);
  d->stack_depth = 0;
  recompute(d);
}

// Keeps the corners in VDC, so that gdev_select_target can map them again after the surface or
// viewport changes.
void clip_rectangle(int device, float x1, float y1, float x2, float y2) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  d->clip_vdc[0] = x1;
  d->clip_vdc[1] = y1;
  d->clip_vdc[2] = x2;
  d->clip_vdc[3] = y2;
  gdev_map_clip(d);
}

void clip_indicator(int device, int level) {
  gdevice* d = gdev_get(device);
  if (!d || level < 1 || level > 4) return;
  d->clip_level = uint8_t(level);
  gcurrent_target = nullptr;
}

// m holds 16 floats on a device opened with kOpenMatrices3d and 9 otherwise. An unknown mode
// leaves the model matrix as it was.
void concat_matrix(int device, const float* m, int mode) {
  gdevice* d = gdev_get(device);
  if (!d || !m) return;
  gcurrent_target = nullptr;
  float full[16];
  if (d->matrices_3d)
    std::memcpy(full, m, sizeof full);
  else
    matrix_from_2d(m, full);
  if (mode == kConcatReplace) {
    matrix_identity(d->model_matrix);
    mode = kConcatBefore;
  }
  if (mode == kConcatBefore)
    matrix_multiply(full, d->model_matrix, d->model_matrix);
  else if (mode == kConcatAfter)
    matrix_multiply(d->model_matrix, full, d->model_matrix);
  d->matrix_dirty = 1;
}

void push_concat_matrix(int device, const float* m, int, int mode) {
  gdevice* d = gdev_get(device);
  if (!d || !m) return;
  if (mode == kPushBase) {
    // Only the first base push saves. Two in a row leave the depth at 1, and a single pop_matrix
    // goes back to the matrix before both.
    if (d->stack_depth == 0) {
      std::memcpy(d->matrix_stack[0], d->model_matrix, sizeof d->model_matrix);
      d->stack_depth = 1;
    }
    matrix_multiply(m, d->model_matrix, d->model_matrix);
  } else if (mode == kPushFrame) {
    // With the stack full the push is dropped whole, without the multiplication.
    if (d->stack_depth >= kMatrixStackDepth) return;
    std::memcpy(d->matrix_stack[d->stack_depth++], d->model_matrix, sizeof d->model_matrix);
    matrix_multiply(d->model_matrix, m, d->model_matrix);
  }
  d->matrix_dirty = 1;
}

void pop_matrix(int device) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  if (d->stack_depth > 0) std::memcpy(d->model_matrix, d->matrix_stack[--d->stack_depth], sizeof d->model_matrix);
  d->matrix_dirty = 1;
}

// Entry 0 holds the oldest saved matrix, so one copy undoes all nested pushes; an empty stack
// changes nothing.
void pop_matrix_all(int device) {
  gdevice* d = gdev_get(device);
  if (!d || d->stack_depth == 0) return;
  std::memcpy(d->model_matrix, d->matrix_stack[0], sizeof d->model_matrix);
  d->stack_depth = 0;
  d->matrix_dirty = 1;
  gcurrent_target = nullptr;
}

// Answers unrounded values and skips null outputs. kTransformDeviceToVdc stops at VDC: it does not
// undo the model matrix.
void transform_point(int device, int kind, float x, float y, float z, float* ox, float* oy, float* oz) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  gdev_update_matrix(d);
  const float* m = kind == kTransformToDevice      ? d->combined_matrix
                   : kind == kTransformDeviceToVdc ? d->device_to_vdc
                                                   : d->model_matrix;
  float X, Y, Z;
  apply(m, x, y, z, true, &X, &Y, &Z);
  if (ox) *ox = X;
  if (oy) *oy = Y;
  if (oz) *oz = Z;
}

gsurface* gdev_target_surface(int device) {
  gdevice* d = gdev_get(device);
  if (!d || !d->surface) return nullptr;
  gdev_select_target(d);
  return d->surface;
}

gsurface* gdev_surface(int device) {
  gdevice* d = gdev_get(device);
  return d ? d->surface : nullptr;
}

uint8_t* gdev_pixels(int device) {
  gdevice* d = gdev_get(device);
  return d && d->surface ? d->surface->bits : nullptr;
}

void* gdev_dib_colors(int device) {
  gdevice* d = gdev_get(device);
  // The colour table is answered for one-byte pixels only; it starts right after the header's
  // biSize bytes.
  if (!d || !d->surface || !d->surface->dib || d->surface->bytes_per_pixel != 1) return nullptr;
  auto* h = reinterpret_cast<gdi::BITMAPINFOHEADER*>(d->surface->dib);
  return d->surface->dib + h->biSize;
}

int gdev_is_window(int device) {
  gdevice* d = gdev_get(device);
  return d ? d->window_device : 0;
}

void gdev_forget_dc(int device) {
  gdevice* d = gdev_get(device);
  if (d) gsurf_forget_dc(d->surface);
}

// The pointer leads into the device's own slot, so later transforms show in it after the next
// update. The call also selects the raster target.
const float* gdev_matrix(int device) {
  gdevice* d = gdev_get(device);
  if (!d) return nullptr;
  gdev_update_matrix(d);
  gdev_select_target(d);
  return d->combined_matrix;
}
