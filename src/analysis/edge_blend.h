// Edge blend of a part: the rounded or chamfered zone where a flat land falls off towards an
// edge, measured row by row on a copy turned so that every row runs from the edge into the part.
#pragma once
#include <cstdint>

#include "core/records.h"

struct edgeBlendInfo {
  double min_blend_depth, max_blend_depth, avg_blend_depth;
  double min_blend_radius, max_blend_radius, avg_blend_radius;
  double sdev_blend_depth, cv_blend_depth;
  double min_blend_length, max_blend_length, avg_blend_length, sdev_blend_length;
  double cv_blend_length;
  int16_t blends_measured;
  int16_t blends_used;
  uint8_t as_stored;   // 1: the map's own rows were analysed; 0: the map turned by 90 degrees
  uint8_t unmirrored;  // 0: the rows were mirrored
};

enum : int { BLEND_FIT_NONE = 0, BLEND_FIT_EDGE = 1, BLEND_FIT_EDGE_AND_BORDER = 2 };

// The map is always restored to its orientation and holds the levelled rows afterwards (and the
// blend border as no data with show_border). ERR_NO_BLEND_DATA when no gradient, fit or usable
// row exists; allocation errors and those of the turns.
[[nodiscard]] int mt_edge_blend(datamat* m, int32_t depth_limit, int fit_type, uint8_t reject_rough, double scale,
                                uint8_t show_border, edgeBlendInfo* out);

// k lines evenly spread over n and centred: step n / k, start (n - (n / k)(k - 1) - 1) / 2.
void u_sample_spacing(int32_t n, int32_t k, int32_t* step, int32_t* start);
// The share of the energy lying in the first half of its extent. ERR_NO_BLEND_DATA.
[[nodiscard]] int mt_edge_energy_fraction(int64_t* energy, int32_t n, double* fraction);
// orient 1: the edge runs across the rows as stored; 0: the map must be turned. keep 0: the rows
// must be mirrored to bring the edge to their start.
[[nodiscard]] int mt_edge_orientation(const datamat* m, int16_t* orient, int16_t* keep);
