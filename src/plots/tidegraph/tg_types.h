// Records the plot library shares with its callers: the plot colours every view keeps, plot
// buffers over memory devices, value-to-colour-index tables, and the library's error numbers.
#pragma once
#include <cstdint>

#include "core/plot_errors.h"
#include "core/records.h"

// Twelve colour indexes, in this order (the views fill it, the library only reads it).
struct tg_colors {
  int32_t plot_background;
  int32_t window_background;
  int32_t axis_color;
  int32_t grid_color;
  int32_t box_color;
  int32_t data_color;
  int32_t fill_color;
  int32_t text_color;
  int32_t reserved_color;
  int32_t high_clip_color;
  int32_t low_clip_color;
  int32_t no_data_color;
};

// A pixel image on a memory device's surface: rows bottom-up, each padded to 4 bytes. The
// buffer does not own its pixels; they go with the device's surface.
struct tg_smd_buffer {
  int16_t width;
  int16_t height;
  uint8_t* data;
  int32_t depth;  // 8: colour indexes; 24: blue, green, red
  int32_t device;
};

// Data value v in [min_value, max_value] selects entry (v - min) * count / (max - min + 1).
struct tg_color_table {
  int32_t max_value;
  int32_t min_value;
  int32_t high_clip;  // from this value on: the high clip colour; kTgNone = none
  int32_t low_clip;   // up to this value: the low clip colour; kTgNone = none
  int32_t count;
  int32_t set_size;
  int32_t* entries;  // count colour indexes, owned by the caller
};

// An 8-bit image read through its own row table.
struct tg_byte_image {
  uint8_t** rows;
  int32_t unused;
  windowInfo window;
  int64_t count;
  const uint8_t* no_data;  // null: 248
  uint8_t has_no_data;     // nonzero: pixels equal to the no-data value have no data
};

// A camera frame read through its own row table: elements of 1 or 2 bytes (unsigned), every value
// a level of the table (no no-data value).
struct tg_data_image {
  const uint8_t* const* rows;
  int32_t elem_size;
  int32_t width, height;
};

constexpr int32_t kTgNone = 0x7FFFFFF8;


// Whether a map value holds data (below kTgNone), and whether a colour table has entries to use.
inline bool tg_has_data(int32_t v) { return v < kTgNone; }
inline bool tg_table_usable(const tg_color_table* t) { return t && t->entries && t->count > 0; }
