// The edge bands of a rail slider's column profile (runs of columns whose edge strength passes a
// threshold) and their reduction to the four rail edges the edge tracking follows.
#pragma once
#include <cstdint>

struct edgeBand {
  int32_t first, last, peak;
};

// At most two bands on each side of the middle column (by the band's centre), the weakest (the
// first on ties) dropped first.
void rw_keep_outer_edges(edgeBand* bands, int32_t* count, int32_t middle);
// Three-rail sliders: the data columns first .. last are cut into thirds by the bands' centres;
// each third keeps its two strongest bands (the first on ties), in column order. The outer thirds
// hold the outer rails' two edges each and the middle third the centre rail's, so that 5 or 6
// bands stand for the three rails whatever else the profile found. An outer third with fewer than
// two bands misses an outer rail's edge, which no later choice could stand in for:
// ERR_RW_TOO_FEW_EDGES.
[[nodiscard]] int rw_keep_three_rail_edges(edgeBand* bands, int32_t* count, int32_t first, int32_t last);
// The four bands of the rail edges: two-rail types need 4 (ERR_RW_TOO_FEW_EDGES below); three-rail
// sliders 5 or 6 (ERR_RW_TOO_MANY_EDGES above), of which the centre rail's are dropped: bands
// 0, 1, 4, 5 of six, 0, 1, 3, 4 of five. count becomes 4.
[[nodiscard]] int rw_select_rail_edges(edgeBand* bands, int32_t* count, bool three_rails);
