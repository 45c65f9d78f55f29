// Colour-index tables from the display's colour sets. Ranges are taken in 64 bits, so a table
// over the whole 32-bit data range neither overflows nor divides by zero.
#include "plots/tidegraph/tg_buffer.h"
#include "core/errors.h"
#include "toolkit/graphics/color_map.h"

namespace {

// The colour index of entry e of the screen's colour map; without a map, the entry itself.
int32_t index_at(const ColorMap* map, int32_t e) { return map ? map->colorIndexAt(e) : e; }

// Table entries per data value. The + 1 counts both ends of the range, so the maximum lands inside
// the table: for 0..99 and 50 entries the factor is 0.5, and value 99 gives entry 49.
double per_value(const tg_color_table* t) {
  return double(t->count) / (double(int64_t(t->max_value) - t->min_value) + 1.0);
}

void apply_clips(const tg_colors* c, tg_color_table* t, int lower_index) {
  const double u = per_value(t);
  if (t->high_clip != kTgNone && t->high_clip <= t->max_value) {
    // With range 0..99, 50 entries and lower_index 0, a high clip of 80 recolours entries 40 to
    // 49. A clip below the range is held at 0 and takes the whole table.
    int o = int((double(int64_t(t->high_clip) - t->min_value)) * u) - lower_index;
    if (o < 0) o = 0;
    for (int j = o; j < t->count; ++j) t->entries[j] = c->high_clip_color;
  }
  // The low clip comes second and wins where both apply.
  if (t->low_clip != kTgNone && t->low_clip >= t->min_value) {
    int o = int((double(int64_t(t->low_clip) - t->min_value)) * u) + lower_index;
    if (o > t->count - 1) o = t->count - 1;
    for (int j = 0; j <= o; ++j) t->entries[j] = c->low_clip_color;
  }
}

}  // namespace

int tg_make_simple_color_table(int set, const tg_colors* colors, tg_color_table* t, int reverse) {
  if (!t || !colors || !t->entries || t->count <= 0) return ERR_INVALID_PARAM;
  if (t->min_value >= t->max_value) return ERR_INVALID_PARAM;
  const ColorMap* map = ColorMap::current();
  const int32_t start = ColorMap::colorSetStart(set), size = ColorMap::colorSetSize(set);
  t->set_size = size;
  // Set colours per entry: 128 colours over 256 entries give 0.5, so entries 0 and 1 share the
  // first colour and entry 255 gets colour 127. Reversing mirrors the entry number before scaling.
  const float s = float(size) / float(t->count);
  for (int j = 0; j < t->count; ++j)
    t->entries[j] = index_at(map, start + int(float(reverse ? t->count - 1 - j : j) * s));
  apply_clips(colors, t, 0);
  return 0;
}

int tg_make_color_table(int set, const tg_colors* colors, tg_color_table* t, int reverse, int32_t lower,
                        int32_t upper) {
  if (!t || !colors || !t->entries || t->count <= 0) return ERR_BAD_COLOR_TABLE;
  if (t->min_value >= t->max_value) return ERR_BAD_COLOR_TABLE;
  const ColorMap* map = ColorMap::current();
  const int32_t start = ColorMap::colorSetStart(set), size = ColorMap::colorSetSize(set);
  t->set_size = size;
  const double u = per_value(t);
  auto in_range = [&](int32_t v) { return v != kTgNone && v >= t->min_value && v <= t->max_value; };
  // The ramp covers entries n up to but not including i. A bound that is unset or outside the
  // range falls back to that end of the table.
  const int n = in_range(lower) ? int(u * double(int64_t(lower) - t->min_value)) : 0;
  const int i = in_range(upper) ? int(u * double(int64_t(upper) - t->min_value)) : t->count;
  // For range 0..99, 100 entries, 100 colours and bounds 20 and 70, w is 2: entry 20 takes colour
  // 0 and entry 69 colour 98. Without a ramp (i <= n) the entries go straight from one end colour
  // to the other.
  const double w = i > n ? double(size) / double(i - n) : 0;
  const int32_t first = index_at(map, start), last = index_at(map, start + size - 1);
  for (int j = 0; j < t->count; ++j) {
    if (j < n)
      t->entries[j] = reverse ? last : first;
    else if (j >= i)
      t->entries[j] = reverse ? first : last;
    else
      t->entries[j] = index_at(map, start + int(double(reverse ? i - 1 - j : j - n) * w));
  }
  apply_clips(colors, t, n);
  return 0;
}

int tg_make_maskcolor_table(int set, int, const tg_colors*, tg_color_table* t) {
  if (!t || !t->entries || t->count <= 0) return 0;
  const int32_t start = ColorMap::colorSetStart(set), size = ColorMap::colorSetSize(set);
  t->set_size = size;
  // Stores positions in the set directly, without the colour map lookup the other tables use; the
  // 64-bit product keeps j * size from overflowing.
  for (int j = 0; j < t->count; ++j) t->entries[j] = start + int(int64_t(j) * size / t->count);
  return 0;
}
