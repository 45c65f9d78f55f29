// Row-pointer tables and element addresses over a window of a record. A null window means the
// record's own; the window must lie inside the record's. Tables get one entry per window row,
// top row first, and are supplied by the caller.
#pragma once
#include <cstdint>

#include "core/records.h"

void mt_get_data_rows(const datamat* m, const windowInfo* w, int32_t** out);
void mt_get_data_rows2(const datamat* m, const windowInfo* w, int32_t** out);
void mt_get_short_rows(const shortmat* m, const windowInfo* w, int16_t** out);
void mt_get_float_rows(const floatmat* m, const windowInfo* w, float** out);
void mt_get_double_rows(const doublemat* m, const windowInfo* w, double** out);
// Mask rows are stored bottom-up: consecutive entries step back one padded row.
void mt_get_mask_rows(const mask* m, const windowInfo* w, uint8_t** out);
void mt_get_ac_rows(const acmat* m, const windowInfo* w, int frame, uint16_t** out);
void mt_get_fb_rows(const fbmat* f, const windowInfo* w, int bucket, void** out);

int32_t* mt_data_elem(const datamat* m, int16_t x, int16_t y);
double* mt_double_elem(const doublemat* m, int16_t x, int16_t y);
uint8_t* mt_mask_elem(const mask* m, int16_t x, int16_t y);
int16_t* mt_i16_ptr_at(const shortmat* m, int16_t x, int16_t y);

// One pointer per frame to the point (x, y), or to the start of each frame when pt is null.
struct pt16 {
  int16_t x, y;
};
void mt_get_ac_frames(const acmat* m, const pt16* pt, uint16_t** out);
void mt_get_fb_buckets(const fbmat* f, const pt16* pt, int first, int n, void** out);

void mt_fill_row_pointers(int rows, int32_t stride, int32_t* buffer, int32_t** out);
int u_copy_shorts(int16_t* dst, const int16_t* src, int n);
