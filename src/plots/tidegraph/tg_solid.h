// Solid plots: a map shown as a shaded relief, each point coloured by the steepness of the surface
// around it, painted into a plot buffer either in the map's own geometry or as an oblique view in
// which the rows recede upward and to the right and nearer rows hide farther ones.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "plots/tidegraph/tg_types.h"

constexpr int kTgSlopeLevels = 8193;

// Shading of the slope levels 0..8192 from their histogram and the colour table's entries: flat
// areas take the last entries, the steepest 0.5 % of the points the first.
void tg_solid_shading(const int64_t histogram[kTgSlopeLevels], const tg_color_table* table,
                      int32_t shade[kTgSlopeLevels]);

// Failures are printed, not answered (the caller has nothing to undo).
void tg_plot_solid(const datamat* map, tg_smd_buffer* buffer, int zoom, int x_off, int y_off, uint8_t origin,
                   const tg_color_table* table, int32_t no_data_color);
// The buffer must hold the background colour wherever the drawing may land.
void tg_plot_solid_oblique(const datamat* map, tg_smd_buffer* buffer, const tg_color_table* table,
                           int32_t background);
