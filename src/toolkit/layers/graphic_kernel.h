// The graphics kernel's device operations as the toolkit's graphic layers use them. The kernel
// sits above the toolkit, so it hands these in at start-up (and tests hand in recorders); until
// then opening a device fails and every other operation does nothing.
#pragma once
#include <cstdint>

// A memory device's surface as the kernel's allocator fills it: rows bottom-up, padded to 4 bytes.
struct GraphicBuffer {
  int16_t width;
  int16_t height;
  uint8_t* data;
  int32_t depth;
  int32_t device;
};

struct GraphicKernel {
  int (*gopen)(const char* path, int kind, const char* driver, int mode, int depth);
  int (*gclose)(int device);
  // Sizes a memory device to the buffer's requested width and height; 0 on success.
  int (*smd_alloc)(int device, GraphicBuffer* b);
  int (*inquire_color_table_size)(int device);
  void (*inquire_color_table)(int device, int start, int count, float* rgb);
  void (*define_color_table)(int device, int start, int count, const float* rgb);
  void (*fill_color_index)(int device, int index);
  void (*line_color_index)(int device, int index);
  void (*text_color_index)(int device, int index);
  void (*perimeter_color_index)(int device, int index);
  void (*background_color_index)(int device, int index);
  void (*interior_style)(int device, int filled, int edged);
  void (*drawing_mode)(int device, int mode);
  void (*mapping_mode)(int device, int mode);
  void (*clip_indicator)(int device, int level);
  void (*write_enable)(int device, int mask);
  void (*intvdc_extent)(int device, int x1, int y1, int x2, int y2);
  void (*vdc_extent)(int device, float x1, float y1, float z1, float x2, float y2, float z2);
  void (*view_port)(int device, int flag, float x1, float y1, float unused, float x2, float y2);
  void (*clear_control)(int device, int mode);
  void (*clear_view_surface)(int device);
  void (*make_picture_current)(int device);
  // The rotation echo's wire box: set up with twelve colour indexes, drawn at three angles.
  void (*echo_setup)(int device, const int32_t colors[12]);
  void (*echo_draw)(int device, float x_rot, float y_rot, float z_rot);
};

// Installs the kernel's operations (null: none); a null member does nothing (gopen fails).
void graphic_set_kernel(const GraphicKernel* k);
const GraphicKernel& graphic_kernel();
