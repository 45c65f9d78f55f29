// The map operations of the multi-surface homogeneity measurement, over phase maps in counts:
// the tilt of the empty-cavity map matched to the FC reference surface, and the homogeneity,
// wedge, transmission-result and back maps. Results are limited to [-67108864, 67108863]; one
// outside stops the kernel with the overflow error of the operation.
#pragma once
#include <cstdint>

#include "core/records.h"

// C's plane tilt replaced by R's. mode: counts per wave 131072 (2), 32768 (1), else 4096; with
// print set the tilt difference is printed in radians (wavelength s and lateral resolution r in
// one length unit).
[[nodiscard]] int homog_fc_tilt_correct(const datamat* R, datamat* C, int mode, float s, double r, int print);
// H = A - k (B - C - D) over D's window.
[[nodiscard]] int homog_calc_hom(datamat* H, const datamat* A, const datamat* B, const datamat* C, const datamat* D,
                                 double k);
// W = Y + Z - X over Z's window.
[[nodiscard]] int homog_calc_wedge(const datamat* X, const datamat* Y, const datamat* Z, datamat* W);
// W = Y - X over Y's window.
[[nodiscard]] int homog_calc_trans_rslt(const datamat* X, const datamat* Y, datamat* W);
[[nodiscard]] int homog_calc_back(const datamat* X, const datamat* Y, datamat* W);
