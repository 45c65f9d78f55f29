/*
 * Builds a level table and paints images through it into the bound buffer. levels and colours both
 * replace the same table, so the later call decides the colours. paint draws nothing until a table
 * exists and bind has supplied a buffer with data.
 */
#include "hardware/frame_painter.h"

#include <algorithm>

#include "core/errors.h"
#include "core/hooks.h"
#include "plots/tidegraph/tg_buffer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_kernel.h"

FramePainter::~FramePainter() {
  if (levels_) dm_free(levels_);
}

// Copies the fields and keeps no link to g, so a layer whose image is replaced has to be bound
// again.
void FramePainter::bind(const GraphicBuffer& g) { buffer_ = tg_smd_buffer{g.width, g.height, g.data, g.depth, g.device}; }

int FramePainter::levels(int bits) {
  if (levels_) dm_free(levels_);
  // Bits outside 1 to 16 are clamped: 0 gives 2 levels, 8 gives 256 and 20 gives 65536.
  const int32_t count = int32_t(1) << std::clamp(bits, 1, 16);
  levels_ = static_cast<int32_t*>(dm_alloc(sizeof(int32_t) * size_t(count)));
  if (!levels_) return ERR_NO_MEM;
  colors_ = tg_colors{};
  const ColorMap* map = ColorMap::current();
  colors_.high_clip_color = map ? map->colorIndexAt(map->redIndex()) : 0;
  table_ = tg_color_table{count - 1, 0, count - 1, kTgNone, count, 0, levels_};
  return tg_make_simple_color_table(0, &colors_, &table_, 0);
}

int FramePainter::colours(const int32_t* indexes, int32_t count) {
  if (levels_) dm_free(levels_);
  levels_ = static_cast<int32_t*>(dm_alloc(sizeof(int32_t) * size_t(std::max(count, 1))));
  if (!levels_) return ERR_NO_MEM;
  for (int32_t i = 0; i < count; ++i) levels_[i] = indexes[i];
  colors_ = tg_colors{};
  table_ = tg_color_table{count - 1, 0, kTgNone, kTgNone, count, 0, levels_};
  return 0;
}

void FramePainter::paint(const tg_data_image& image, int zoom) {
  if (levels_ && buffer_.data) tg_image_to_buffer(&image, zoom, &colors_, &table_, &buffer_);
}

int32_t FramePainter::colourOf(int level) const {
  if (!levels_ || level < 0) return 0;
  // Levels past the table take its last colour: with 256 entries, level 300 is painted like 255.
  return levels_[std::min(level, table_.count - 1)];
}
