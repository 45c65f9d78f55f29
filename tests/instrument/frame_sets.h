// Frame sets for the acquisition tests: averaged 16-bit frames and frame buffers of 8- or 16-bit
// buckets built from planes of samples, owned by the test.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/frame_queue.h"
#include "core/records.h"

struct AcFrames {
  std::vector<uint16_t> buf;
  acmat rec{};
  // samples: frames x height x width, plane after plane.
  AcFrames(windowInfo w, int frames, uint16_t range, std::vector<uint16_t> samples) : buf(std::move(samples)) {
    buf.resize(size_t(frames) * w.width * w.height);
    rec.window = w;
    rec.n_frames = int16_t(frames);
    rec.range = range;
    rec.size = int32_t(buf.size());
    rec.matrix = buf.data();
  }
  uint16_t& at(int k, int x, int y) { return buf[(size_t(k) * rec.window.height + y) * rec.window.width + x]; }
  acmat* p() { return &rec; }
};

// A frame buffer through the record family, so that its stored area, stride and bucket layout
// are the program's own. The window should be aligned to 4 for the planes to fill it exactly.
struct FrameBuffer {
  fbmat rec{};
  FrameBuffer(windowInfo w, int buckets, int elem_size, int elem_res) {
    dm_init_fbmat(&rec);
    rec.elem_size = elem_size;
    rec.elem_res = elem_res;
    rec.window = w;
    rec.n_buckets = int16_t(buckets);
    EXPECT_EQ(dm_alloc_fbmat(&rec), 0);
  }
  ~FrameBuffer() { dm_free_fbmat(&rec); }
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;
  int64_t plane() const { return int64_t(rec.stored.width) * rec.stored.height; }
  void set(int k, int64_t i, uint16_t v) {
    if (rec.elem_size == 1) static_cast<uint8_t*>(rec.blocks[k])[i] = uint8_t(v);
    else static_cast<uint16_t*>(rec.blocks[k])[i] = v;
  }
  uint16_t get(int k, int64_t i) const {
    return rec.elem_size == 1 ? static_cast<const uint8_t*>(rec.blocks[k])[i]
                              : static_cast<const uint16_t*>(rec.blocks[k])[i];
  }
  // samples: buckets x stored height x stored width.
  void fill(const std::vector<uint16_t>& samples) {
    const int64_t n = plane();
    for (int k = 0; k < rec.n_buckets; ++k)
      for (int64_t i = 0; i < n; ++i) set(k, i, samples[size_t(k * n + i)]);
  }
  fbmat* p() { return &rec; }
};
