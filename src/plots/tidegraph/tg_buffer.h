// Plot buffers over memory devices and the library's image operations: colour-index tables built
// from the display's colour sets, maps and 8-bit images painted through them with integer zoom or
// subsampling, copies between buffers, and the library's error texts.
#pragma once
#include <cstdint>

#include "plots/tidegraph/tg_types.h"

int tg_smd_alloc(int device, tg_smd_buffer* b);
int tg_smd_row_bytes(const tg_smd_buffer* b);
int tg_smd_pixel_bytes(const tg_smd_buffer* b);
void tg_smd_fill_color(tg_smd_buffer* b, int32_t color);
void tg_smd_fill_bytes(tg_smd_buffer* b, uint8_t value);
void tg_smd_copy(const tg_smd_buffer* src, tg_smd_buffer* dst);
void tg_smd_copy_zoom2(const tg_smd_buffer* src, tg_smd_buffer* dst);
void tg_smd_copy_zoom(const tg_smd_buffer* src, tg_smd_buffer* dst, int fx, int fy);
void tg_smd_copy_subsample(const tg_smd_buffer* src, tg_smd_buffer* dst, int sx, int sy);

int tg_make_simple_color_table(int set, const tg_colors* colors, tg_color_table* t, int reverse);
int tg_make_color_table(int set, const tg_colors* colors, tg_color_table* t, int reverse, int32_t lower,
                        int32_t upper);
int tg_make_maskcolor_table(int set, int set2, const tg_colors* colors, tg_color_table* t);

void tg_map_to_buffer(const datamat* m, const windowInfo* w, int zoom, const tg_colors* colors,
                      const tg_color_table* t, tg_smd_buffer* b, int x_off, int y_off, uint8_t origin);
void tg_image_to_buffer(const tg_byte_image* img, const windowInfo* w, int zoom, const tg_colors* colors,
                        const tg_color_table* t, tg_smd_buffer* b, int x_off, int y_off, uint8_t origin);
// A frame through a level table: zoom above 1 repeats pixels, below -1 takes every -zoom-th one.
void tg_image_to_buffer(const tg_data_image* img, int zoom, const tg_colors* colors, const tg_color_table* t,
                        tg_smd_buffer* b);
void tg_map_to_buffer_unzoomed(const datamat* m, const windowInfo* w, const tg_colors* colors,
                               const tg_color_table* t, tg_smd_buffer* b, int x_off, int y_off);

const char* tg_error_text(int err);
void tg_print_error(int err);
void tg_report_error(const char* name, int err);
