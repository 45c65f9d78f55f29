// Frames painted into a graphic layer's memory image through a level table: the grey levels of
// colour set 0 spread over the frame's levels, the top level (saturated) in red. The live camera
// view and the light-level dialog show their frames this way.
#pragma once
#include <cstdint>

#include "plots/tidegraph/tg_types.h"

struct GraphicBuffer;

class FramePainter {
 public:
  FramePainter() = default;
  ~FramePainter();
  FramePainter(const FramePainter&) = delete;
  FramePainter& operator=(const FramePainter&) = delete;

  // The layer image painted into from now on.
  void bind(const GraphicBuffer& image);
  // The table for frames of that many bits (1..16): 0, ERR_NO_MEM or the table's error.
  int levels(int bits);
  // A table of the given colour indexes for the levels 0 .. count - 1, no clipping.
  int colours(const int32_t* indexes, int32_t count);
  // zoom above 1 repeats pixels, below -1 takes every -zoom-th one.
  void paint(const tg_data_image& image, int zoom);
  // The colour index a level is painted in.
  int32_t colourOf(int level) const;

 private:
  int32_t* levels_ = nullptr;
  tg_colors colors_{};
  tg_color_table table_{};
  tg_smd_buffer buffer_{};
};
