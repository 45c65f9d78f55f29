// Scan-line flood fill over a window of a record, driven by two callbacks: one that says whether a
// probed point joins the fill (it may also change the point's flag, which the trimmers use), and
// one that marks a point the fill has taken. Iterative: its work list lives in memory from the
// allocation hooks, so any area can be filled without deep recursion.
#pragma once
#include <cstdint>

#include "core/records.h"

// Points are window-relative (column x, row y); data_rows and flag_rows are the callers' own.
using u_flood_member_fn = int (*)(void* data_rows, uint8_t** flag_rows, int x, int y, void* ctx1, void* ctx2);
using u_flood_mark_fn = void (*)(void* data_rows, uint8_t** flag_rows, int x, int y, void* ctx1, void* ctx2);

// Fills the 4-connected area around the seed within the bounding window (window-relative, required).
// The seed itself must already be marked: a
// seed that still answers "member" gives ERR_INVALID_PARAM. Every point that joins is marked before
// the fill goes on, so a marked point must no longer answer "member". ERR_NO_MEM when the work list
// cannot grow.
[[nodiscard]] int u_flood_fill(int seed_x, int seed_y, void* data_rows, uint8_t** flag_rows, void* ctx1, void* ctx2,
                 u_flood_member_fn member, u_flood_mark_fn mark, const windowInfo* bounds);
