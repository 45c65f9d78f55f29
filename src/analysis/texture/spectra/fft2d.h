// Two-dimensional FFT of height maps: a map into a square, zero-padded, optionally windowed complex
// spectrum (two floatmat records, real and imaginary parts, N x N in the unshifted order of a
// discrete Fourier transform), and such a spectrum back into the map's valid points.
//
// The transform is u_fft's: forward sum of x exp(+2 pi i j k / N) per axis, unscaled; inverse with
// the opposite sign, divided by N^2.
#pragma once
#include <cstdint>

#include "core/records.h"

// Window kinds (the filter manager's "Uniform", "Hanning", "Hamming"; 1, 5, 6, 7 weigh nothing).
enum : int { FFT_WIN_NONE = 0, FFT_WIN_UNIFORM = 2, FFT_WIN_HANNING = 3, FFT_WIN_HAMMING = 4 };
// Window shapes: separable ("Rectangle") or radial ("Circle"); 2 is reserved.
enum : int { FFT_SHAPE_RECTANGLE = 0, FFT_SHAPE_CIRCLE = 1 };
// Directions of mt_fft2d: forward; inverse into the map's valid points; any other non-zero value
// inverse without touching the map.
enum : uint8_t { FFT_FORWARD = 0, FFT_INVERSE_WRITE = 1, FFT_INVERSE_ONLY = 2 };

// The largest spectrum side.
constexpr int kMaxFft2dSize = 8192;

// Forward: re and im are given the window {0, 0, N, N} and allocated zero-filled (the caller passes
// them empty and frees them afterwards, also after a failure); the map's values (0 where invalid,
// times the window weight when kind != 0) fill the top-left corner. Inverse: re and im hold the
// spectrum; direction 1 writes the real part, truncated toward zero, into the valid points of the
// top-left min(H, N) x min(W, N) corner and invalidates every point beyond row or column N (re then
// holds that real part and im is left as it was); other directions leave the complex inverse in
// re and im.
// size < 1 picks mt_fft_size of the map. ERR_MATRIX_TOO_LARGE_FOR_FFT above 8192, the weight errors,
// ERR_NO_MEM, the transform's ERR_BAD_PARAM. The map is never changed by a failing call.
[[nodiscard]] int mt_fft2d(datamat* m, floatmat* re, floatmat* im, int kind, int shape, int size, uint8_t direction);
// Fills the weight matrix's own window (sized as the extent) with the window's weights.
// ERR_BAD_PARAM for shape > 2 or kind > 7, ERR_WINDOW_TOO_SMALL for an extent of 2 or fewer columns
// or rows, ERR_NOT_IMPLEMENTED for shape 2. Kinds 0, 1, 5, 6, 7 leave the weights alone.
[[nodiscard]] int mt_fft_window_weights(floatmat* weights, const windowInfo* extent, int shape, int kind);
// The larger of the next powers of two of a and b (1 for 0 and 1).
void mt_fft_size(int a, int b, int* n);
// mt_fft_size of the map's height and width; ERR_BAD_PARAM for a null pointer.
[[nodiscard]] int mt_fft_size_of(const datamat* m, int* n);
// mt_fft2d forward at the automatic size; ERR_BAD_PARAM for a null record.
[[nodiscard]] int mt_fft2d_forward(datamat* m, int kind, int shape, floatmat* re, floatmat* im);
// Exchanges column x with x + W/2 for x < W/2, then row y with y + H/2: the zero frequency of an
// even-sized spectrum moves to (W/2, H/2); odd sizes keep their last column and row in place.
void mt_swap_quadrants(datamat* m);
void mt_swap_quadrants(floatmat* m);
