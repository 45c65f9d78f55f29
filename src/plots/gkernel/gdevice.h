// The graphics kernel: numbered devices (0..1023) that map virtual device coordinates (VDC)
// through 4 x 4 float matrices (row vectors, translation in the last row) into device pixels,
// drawing into memory surfaces through the raster back end or onto windows through GDI.
// Every operation takes the device number first; a number outside 0..1023 or of a closed slot
// makes it do nothing and answer its neutral result.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "plots/raster/gsurface.h"

using gmatrix = float[16];

// Room for every window, plot buffer and mask editor a session opens: each editor keeps one
// device for its life.
constexpr int kDeviceCount = 1024;
constexpr int kMatrixStackDepth = 18;
constexpr int SMD_DEFINE_XY = 902;
constexpr int SMD_DEFINE_XY_ALT = 904;

struct gdevice {
  gsurface* surface;
  int32_t matrix_dirty;
  int32_t stack_depth;
  float matrix_stack[kMatrixStackDepth][16];
  float model_matrix[16];
  float vdc_to_device[16];
  float combined_matrix[16];
  float device_to_vdc[16];
  int32_t window_device;
  int32_t in_use;
  int32_t matrices_3d;
  int16_t dc_x, dc_y;
  float vdc_point[3];
  float vdc_min[3];
  float vdc_max[3];
  uint32_t interior_flags;
  int32_t line_style;
  uint32_t line_pattern;
  int32_t pattern_phase;
  int32_t text_color;
  int32_t line_color;
  int32_t fill_color;
  int32_t perimeter_color;
  float char_height;
  int32_t raster_op;
  int32_t background_color;
  uint8_t write_mask;
  uint8_t own_color_table;
  float* color_table;  // color_table_size triplets red, green, blue in 0..1
  int32_t color_table_size;
  int32_t depth;
  int32_t color_entries;
  int16_t text_angle;
  float text_halign, text_valign;
  uint8_t text_dirty;
  uint8_t font_pixels;
  uint8_t text_path_code;
  int16_t clip_dc[4];
  float clip_vdc[4];
  uint16_t clear_mode;
  uint16_t pick_on;
  uint16_t pick_hits;
  float pick_box[4];
  uint16_t first_pixel;
  uint8_t clip_level;
  float line_width_vdc;
};

extern gdevice gdevice_table[kDeviceCount];

// The open device of that number, or null.
gdevice* gdev_get(int device);

// The mode bits of gopen.
enum : int { kOpenMatrices3d = 4 };  // the model matrices are 4 x 4 (else 3 x 3, widened)
// How concat_matrix combines a matrix with the model matrix.
enum : int {
  kConcatReplace = 0,  // the model matrix becomes the matrix
  kConcatBefore = 1,   // model := matrix x model
  kConcatAfter = 2,    // model := model x matrix
};
// How push_concat_matrix saves the model matrix before it multiplies.
enum : int {
  kPushBase = 0,   // into the first stack entry, once, then model := matrix x model
  kPushFrame = 1,  // onto the stack, then model := model x matrix
};
// The matrix transform_point applies.
enum : int {
  kTransformModel = 0,        // the model matrix (any kind but the two below)
  kTransformToDevice = 6,     // model and viewing: model coordinates to device pixels
  kTransformDeviceToVdc = 7,  // device pixels back to virtual device coordinates
};

// Devices.
int gopen(const char* path, int kind, const char* driver, int mode, int depth);
int gclose(int device);
void gescape(int device, int op, const int32_t* input, void* output);
// The output record of gescape: status, pixel pointer, depth.
struct gescape_out {
  int32_t status;
  uint8_t* bits;
  int32_t depth;
};
void gdev_resize_surface(int device, int width, int height, int depth);
void gdev_set_window(int device, gdi::HWND window);
// Puts the device's picture on a printer page (between StartPage and EndPage) in the rectangle
// given in the printer's pixels; answers 1 when the printer took it.
int gdev_print_surface(int device, gdi::HDC printer, int x, int y, int width, int height);
void gdev_error(int* error, const int* device);
void flush_buffer(int device);
void make_picture_current(int device);
void mapping_mode(int device, int mode);

// Coordinates and transforms.
void vdc_extent(int device, float xmin, float ymin, float zmin, float xmax, float ymax, float zmax);
void intvdc_extent(int device, int x1, int y1, int x2, int y2);
void view_port(int device, int flag, float x1, float y1, float unused, float x2, float y2);
void clip_rectangle(int device, float x1, float y1, float x2, float y2);
void clip_indicator(int device, int level);
void concat_matrix(int device, const float* m, int mode);
void push_concat_matrix(int device, const float* m, int unused, int mode);
void pop_matrix(int device);
void pop_matrix_all(int device);
void transform_point(int device, int kind, float x, float y, float z, float* ox, float* oy, float* oz);

gsurface* gdev_target_surface(int device);
gsurface* gdev_surface(int device);
uint8_t* gdev_pixels(int device);
void* gdev_dib_colors(int device);
int gdev_is_window(int device);
void gdev_forget_dc(int device);
const float* gdev_matrix(int device);

// The kernel's own helpers for the primitives.
// Selects the device's surface as the raster target and sets gclip_box by its clip level;
// answers the surface, or null when there is none or the level selects nothing.
gsurface* gdev_select_target(gdevice* d);
void gdev_update_matrix(gdevice* d);
// A mapped value to a pixel: plus 0.25, truncated toward zero, kept inside the 16-bit range.
int gdev_round(float v);
void gdev_map2(gdevice* d, float x, float y, int* ox, int* oy);
void gdev_map3(gdevice* d, float x, float y, float z, int* ox, int* oy, int* oz);
void gdev_map2f(gdevice* d, float x, float y, float* ox, float* oy);
void gdev_map_clip(gdevice* d);
