// 4 x 4 float matrices stored row by row, applied to row vectors (translation in the last row);
// in a product a x b, a acts first. All work in place unless an output is named and answer it.
#pragma once

float* matrix_identity(float* m);
float* matrix_scale(float* m, float sx, float sy, float sz);
float* matrix_translate(float* m, float tx, float ty, float tz);
float* matrix_rotate_x(float* m, float angle);
float* matrix_rotate_y(float* m, float angle);
float* matrix_rotate_z(float* m, float angle);
float* matrix_perspective(float* m, float distance);
float* matrix_multiply(const float* a, const float* b, float* out);
float* matrix3_multiply(const float* a, const float* b, float* out);
float* matrix_multiply_affine(const float* a, const float* b, float* out);
float* matrix_multiply_linear(const float* a, const float* b, float* out);
float* matrix_from_2d(const float* s, float* out);
