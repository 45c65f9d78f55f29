// A 64-slot white-light frame queue of fringe packets, one packet per pixel around peak frame
// 100 plus a slow tilt, with its analysis record: the input the white-light benchmarks share.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/fda_extract.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/window.h"

// Builds a synthetic fringe queue in memory, then points an analysis record at it, so a benchmark
// can run on the members directly. The constructor allocates, fills and wires up in that order,
// aborting if an allocation fails; the destructor releases the queue and height map.
struct Setup {
  fbmat q;
  std::vector<int32_t> pfn;
  datamat out;
  std::vector<pixelFit> fits;
  fdaParms p{};
  Setup(int16_t w, int16_t h, int32_t elem) {
    pxfbuf_init(&q);
    q.window = {0, 0, w, h};
    q.qsize = 64;
    q.elem_size = elem;
    q.elem_res = elem == 1 ? 8 : 12;
    if (pxfbuf_alloc_queue(&q)) std::abort();
    const int64_t n = int64_t(w) * h;
    pfn.resize(size_t(n));
    // Keeps samples in range: 128 ± 90 fits 8 bits, 2048 ± 1500 fits 12.
    const double amp = elem == 1 ? 90 : 1500, mid = elem == 1 ? 128 : 2048;
    for (int64_t i = 0; i < n; ++i) {
      const int32_t a = 100 + int32_t((i % w) / 16 + (i / w) / 16);
      pfn[size_t(i)] = a;
      // These 64 consecutive frames hit each ring slot once: for a = 100, frames 68 to 127 fill
      // slots 4 to 63 and 128 to 131 wrap to 0 to 3.
      for (int32_t f = a - 32; f < a + 32; ++f) {
        const double v = mid + amp * std::exp(-std::pow((f - a) / 12.0, 2)) * std::cos(M_PI / 2 * (f - a) + 0.001 * double(i % 97));
        const int64_t at = int64_t(f % 64) * n + i;
        if (elem == 1)
          static_cast<uint8_t*>(q.matrix)[at] = uint8_t(std::lround(v));
        else
          static_cast<uint16_t*>(q.matrix)[at] = uint16_t(std::lround(v));
      }
    }
    dm_init_data(&out);
    out.window = q.window;
    if (dm_alloc_data(&out)) std::abort();
    fits.resize(size_t(n + 2));
    // Assigned after allocation, so the record sees the allocated queue.
    p.pxfbuf = q;
    p.pfn = pfn.data();
    p.nframes = 256;
    p.RamptoPhase = 1024;
    p.fringeType = 1;
    p.qsizeUsed = 64;
    p.mod_thresh = 2.0f * 2.0f * 6.872e12f;
    // These are set outside the object and stay set after it is destroyed.
    fdaFirstBin = 13, fdaBinCount = 8;
    fdaSpectrumFn8 = fda_spec8_band;
    fdaSpectrumFn16 = fda_spec16_band;
  }
  ~Setup() {
    pxfbuf_free(&q);
    dm_free_data(&out);
  }
};
