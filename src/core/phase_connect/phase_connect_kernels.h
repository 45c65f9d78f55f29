// Internal to the library: the steps of phase connection and region labelling. Region growing,
// seeding, deleting, ordering and storing are shared by the unwrapping connection (cn_fconn) and
// the labelling one (ac_connect_phase); none of them keeps process-wide state, so region finders
// may run on several threads at once.
#pragma once
#include <cstdint>

#include "core/phase_connect/region_list.h"
#include "core/records.h"

// Work marks of the output map while a connection runs: kNoData is invalid (no data, or removed),
// kUnvisited a valid point not yet reached; anything else is a connected value.
constexpr int32_t kUnvisited = 0x7FFFFFF9;
// Records of the region array of one connection. Region ids live in a 16-bit map, so at most
// kMaxRegionId + 1 regions can be told apart.
constexpr int32_t kRegionArraySize = 50000;
constexpr int32_t kMaxRegionId = 32767;

// Counts per fringe of a phase resolution: 0 LO 4096, 1 HI 32768, 2 SUPER 131072; others 4096.
int32_t cn_counts_per_fringe(int phase_res);

// The rows of one connection, all over the output window of W columns and H rows: the data
// (row stride data_stride, its first element under the window's first point), the work map and
// the region map (both W x H, contiguous).
struct cnGrid {
  const int32_t* data;
  int64_t data_stride;
  int32_t* work;
  int16_t* ids;
  int32_t W, H;
};

// One entry of the point stack.
struct cnPoint {
  int16_t r, c;
};

// Every work point whose data value is no data becomes kNoData, every other kUnvisited; every
// region-map point kNoRegion.
void cn_init_work(const cnGrid& g);
// Looks for the next kUnvisited point from (row, col) on, rest of that row first, then the rows
// below; answers 1 and its position, or 0.
int cn_next_seed(const int32_t* work, int32_t rows, int32_t cols, int32_t* row, int32_t* col);
// Grows the region of rec->region from the seed (already written and labelled by the caller),
// 4-connected, with scan-line runs and a stack of one point per run of the neighbouring rows.
// With unwrap each point is unwrapped against the neighbour it was reached from (F counts per
// fringe); without, the data value is copied. rec receives the point count and box (window
// coordinates). stack holds capacity entries; one per point of the grid is always enough.
// ERR_REGION_STACK_OVERFLOW when it is not.
int cn_flood_fill_region(const cnGrid& g, int32_t seed_row, int32_t seed_col, regionInfo* rec, int32_t F,
                         bool unwrap, cnPoint* stack, int64_t capacity);
// Seeds and grows all regions into regions[0 .. *count - 1], numbered from first_id (0 or more),
// dropping those whose point count lies outside [min_area, max_area] (their ids reused); stops
// when one region covers the window. The point stack (one entry per point of the window) is
// allocated once per call. ERR_TOO_MANY_REGIONS (also when an id would pass 32767), ERR_NO_MEM.
[[nodiscard]] int cn_flood_regions(const cnGrid& g, int32_t F, bool unwrap, regionInfo* regions, int32_t* count,
                     int32_t min_area, int32_t max_area, int16_t first_id);
// The points of the record's id within its box become kNoData in the work map and kNoRegion in
// the region map; npoints becomes 0.
void cn_delete_region(const cnGrid& g, regionInfo* rec);

// Noise filter: out receives the data under its window without the points (and their two
// neighbours along the test's direction) whose wrapped second difference exceeds the threshold
// of noise percent p; the data is then cleaned the same way. ERR_BAD_PARAM for p outside 0..100.
[[nodiscard]] int cn_remove_noise(datamat* data, datamat* out, float p, int phase_res);
// Next retry threshold: true when a further retry is to be made.
bool cn_next_noise_threshold(float* t, float* discon_filter);
// 0 or ERR_EXITED_WITH_DISCONTINUITY at the first pair of 4-neighbours differing by more than F/2.
[[nodiscard]] int cn_find_discontinuity(const datamat* out, int32_t F);
// Deletes every region that holds a discontinuity (the region of the upper or left point of each
// pair) from the maps and the array. 0 or ERR_DELETED_DISCONTINUOUS_REGIONS.
[[nodiscard]] int cn_delete_discontinuous_regions(datamat* out, shortmat* ids, regionInfo* regions, int32_t F,
                                    int32_t* count);
// discon_action 0 deletes, 1 and 2 look for a discontinuity, others answer 0.
int cn_check_discontinuities(datamat* out, shortmat* ids, regionInfo* regions, int32_t discon_action,
                             int phase_res, int32_t* count);
// Orders the array: regions touching the reference mask first, then by size or by distance.
void cn_order_regions(const shortmat* ids, int32_t n, regionInfo* regions, const connectParms* p);
// Distances of the box centres of regions[first .. first + count - 1] from that of regions[ref],
// then those records sorted by distance.
void cn_sort_by_distance(regionInfo* regions, int32_t ref, int32_t first, int32_t count);
// Shifts the boxes by the origin and copies the n records into the list (when given).
// ERR_NO_MEM, the list left as it was.
[[nodiscard]] int cn_store_regions(regionList* list, int32_t n, regionInfo* regions, int16_t x0, int16_t y0);
// Brings regions 2 .. n to the fringe order of the first by a quadratic surface fitted across
// them. ERR_NO_UNIQUE_SOLUTION, ERR_TIDEBASE_ABORTED, ERR_NO_MEM.
[[nodiscard]] int cn_connect_regions(datamat* out, shortmat* ids, int32_t n, regionInfo* regions, const connectParms* p);
// Marks in the core map the points of region id whose gradient lies in the main mode band of the
// region's gradients; count receives their number. ERR_ALL_BAD_DATA when the id is absent.
[[nodiscard]] int cn_region_core_map(const datamat* out, const shortmat* ids, int16_t id, shortmat* core, int32_t* count);

// From this many points of the window, and with more than one shared worker, the growth runs in
// cn_flood_shares bands of rows side by side (at least kFloodBandRows rows each), with the same
// values, ids, regions and errors as on one thread.
constexpr int64_t kBandedFloodPoints = int64_t(1) << 18;
constexpr int32_t kFloodBandRows = 32;
int32_t cn_flood_shares(int32_t W, int32_t H);
