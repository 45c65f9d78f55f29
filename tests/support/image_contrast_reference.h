// numpy's image contrast of phase-shifted frames (tools/image_contrast_reference.py "image"), for
// the tests of the measure and of the acquisitions that report it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/script_cache.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

struct ImageContrastCase {
  int n = 0, width = 0, height = 0;
  int32_t limit = 0, reference = 0;  // a value takes part below limit; reference is the full scale
  const uint16_t* frames = nullptr;  // n planes of height x width
  const uint8_t* inside = nullptr;   // height x width flags of the mask, or none
};

// "contrast points" or "error N": of the whole frames (the mask's bounding box) with the threshold
// fraction f, or, when f < 0, of the window x, y, w, h (within the frames) with threshold t.
inline std::string image_contrast_reference(const ImageContrastCase& c, double f, int32_t t = 0,
                                            const int32_t window[4] = nullptr) {
  TempDir dir;
  const std::string path = dir / "case.bin";
  FILE* o = std::fopen(path.c_str(), "wb");
  if (!o) return "no case file";
  const int32_t head[5] = {c.n, c.width, c.height, c.limit, c.reference};
  std::fwrite(head, sizeof head, 1, o);
  std::fwrite(&f, sizeof f, 1, o);
  if (f < 0 && window) {
    const int32_t win[5] = {t, window[0], window[1], window[2], window[3]};
    std::fwrite(win, sizeof win, 1, o);
  }
  const int32_t hasMask = c.inside ? 1 : 0;
  std::fwrite(&hasMask, sizeof hasMask, 1, o);
  const size_t plane = size_t(c.width) * c.height;
  std::fwrite(c.frames, 2, plane * c.n, o);
  if (c.inside) std::fwrite(c.inside, 1, plane, o);
  std::fclose(o);
  return run_python_cached(std::string(TS_TOOLS_DIR) + "/image_contrast_reference.py", {"image", script_input(path)})
      .text();
}
