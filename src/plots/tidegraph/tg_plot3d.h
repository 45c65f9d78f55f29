// Three-dimensional mesh plots: a map thinned to a coarser grid, drawn as filled quadrilaterals
// edged by height, ordered from the back of the view to the front, with an optional box, back
// grid and front edges; the wire house of the rotation echo; and the 4 x 4 matrix builders.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "plots/tidegraph/tg_types.h"

// Row-major 4 x 4 matrices applied to row vectors (translation in the fourth row).
void tg_matrix_identity(float m[16]);
void tg_matrix_scale(float sx, float sy, float sz, float m[16]);
void tg_matrix_translate(float tx, float ty, float tz, float m[16]);
void tg_matrix_rotate(char axis, float radians, float m[16]);
void tg_matrix_perspective(float a, float b, float c, float w, float m[16]);

int tg_sample_data(const datamat* src, datamat* dst, int step);
int tg_init_plot_3d(int device, int size, int color_set, const tg_colors* colors, tg_color_table* table);
// Corner 1..8 of the box nearest the viewer's back (smallest z after the rotation); leaves the
// rotation as the device's model matrix.
int tg_view_octant(int device, float x_rot, float y_rot, float z_rot);
// Quadrilaterals (row, column) in drawing order for an octant: count pairs into out.
void tg_mesh_order(int octant, int rows, int cols, int32_t* out);
int tg_do_plot_3d(int device, const datamat* map, float x_rot, float y_rot, float z_rot, int32_t max, int32_t min,
                  float magnification, int type, uint8_t box, const tg_colors* colors, const tg_color_table* table);
void tg_echo_3d_setup(int device, const tg_colors* colors);
void tg_echo_3d_draw(int device, float x_rot, float y_rot, float z_rot);
