// Finding a template map inside an image map by normalised cross-correlation, over positions and
// rotation angles, coarse to fine over a pyramid of under-sampled copies; and two small map
// operations of the same users (turning a map about its centre, copying the data of regions).
#pragma once
#include <cstdint>

#include "core/records.h"

// Score of a placement: r^2 = (n Sit - Si St)^2 / ((n Si2 - Si^2)(n St2 - St^2)) over the points
// where both maps have values. Positions are the template centre (column + width / 2, row +
// height / 2; halves of a pixel) in camera coordinates; angles in degrees.
constexpr int kMatchMaxAngles = 360;
constexpr int kMatchMaxDecimation = 16;

// Searches the image (within the window when given) from the coarsest decimation to the finest;
// the score returned is |r|. ERR_PARAM_OUT_OF_RANGE, ERR_IMPROPER_WINDOW, ERR_WINDOWS_DISJOINT,
// ERR_NO_MEM.
[[nodiscard]] int mt_match_template(const datamat* image, const windowInfo* window, const datamat* tmpl,
                                    double lowest, double highest, double fine_step, int32_t coarsest,
                                    int32_t finest, uint8_t exact, double* score, double* x, double* y,
                                    double* angle);
// The pyramid search on an image whose origin is (0, 0); the score is r^2.
[[nodiscard]] int mt_match_coarse_to_fine(const datamat* image, const datamat* tmpl, double lowest, double highest,
                                          double fine_step, int32_t coarsest, int32_t finest, uint8_t exact,
                                          double* score, double* x, double* y, double* angle);
// Every angle of the list in order; a strictly higher score wins.
[[nodiscard]] int mt_match_over_angles(const datamat* image, const datamat* tmpl, const windowInfo* window,
                                       const dbl_ary* angles, uint8_t exact, double* score, double* x, double* y,
                                       double* angle);
// Hill-climbs the angle from start by step, down then up, within range; at most 360 angles.
[[nodiscard]] int mt_match_angle_search(const datamat* image, const datamat* tmpl, const windowInfo* window,
                                        double start, double step, double range, uint8_t exact, double* score,
                                        double* x, double* y, double* angle);
// Every placement inside the window; sums over the points where both maps have values.
int mt_match_scan(const datamat* image, const windowInfo* window, const datamat* tmpl, double* score, double* x,
                  double* y);
// The same with the template's count, sum and spread taken once (t_sum, t_spread, t_n).
int mt_match_scan_fast(const datamat* image, const windowInfo* window, const datamat* tmpl, double t_sum,
                       double t_spread, double t_n, double* score, double* x, double* y);
// Sum, n Sv2 - Sv^2 and n over the valid values of the window (or the map's own).
void mt_value_stats(const datamat* m, const windowInfo* window, double* sum, double* spread, double* n);

// dst (not holding storage) gets src's window and src turned about its window centre.
[[nodiscard]] int mt_rotate_about_center(const datamat* src, datamat* dst, double angle);
// out (not holding storage) on the common window of data and ids: the data where the id map
// holds one of the ids, no data elsewhere.
[[nodiscard]] int mt_extract_regions(const datamat* data, const datamat* ids, const int32_t* id_list, int n,
                                     datamat* out);
