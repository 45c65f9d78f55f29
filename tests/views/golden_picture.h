// Class pictures that tools/ scripts draw with PIL from a plot's formulas (binary PGM, one class
// number per pixel, rows from the top), and the comparison of a drawn picture with one: a pixel
// of a class matches when the other picture has that class within one pixel, which absorbs the
// rounding differences of two line rasterisers.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

struct ClassPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> classes;
  // x right, y up from the bottom row, as the plots' memory images count.
  int at(int x, int y) const { return classes[size_t(height - 1 - y) * size_t(width) + size_t(x)]; }
};

inline bool read_class_picture(const std::string& path, ClassPicture* out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> out->width >> out->height >> maxval;
  in.get();
  if (!in || magic != "P5" || out->width <= 0 || out->height <= 0 || maxval > 255) return false;
  out->classes.resize(size_t(out->width) * size_t(out->height));
  in.read(reinterpret_cast<char*>(out->classes.data()), std::streamsize(out->classes.size()));
  return bool(in);
}

// The class of a pixel of a picture (x right, y up), -1 for none of the classes.
using ClassOf = std::function<int(int x, int y)>;

inline bool class_within_a_pixel(const ClassOf& picture, int w, int h, int x, int y, int cls) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int u = x + dx, v = y + dy;
      if (u >= 0 && v >= 0 && u < w && v < h && picture(u, v) == cls) return true;
    }
  return false;
}

// Over the pixels the filter keeps, per class: how many each picture has and how many of those
// the other picture matches.
struct ClassMatch {
  std::vector<int> drawn, drawnMatched, golden, goldenMatched;
  int strangers = 0;  // drawn pixels of none of the classes
};

inline ClassMatch match_classes(const ClassOf& drawn, const ClassPicture& golden, int classes,
                                const std::function<bool(int x, int y)>& keep) {
  ClassMatch m;
  m.drawn.assign(size_t(classes), 0), m.drawnMatched = m.golden = m.goldenMatched = m.drawn;
  const ClassOf gold = [&](int x, int y) { return golden.at(x, y); };
  const int w = golden.width, h = golden.height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!keep(x, y)) continue;
      const int k = drawn(x, y);
      if (k < 0) {
        ++m.strangers;
      } else {
        ++m.drawn[size_t(k)];
        m.drawnMatched[size_t(k)] += class_within_a_pixel(gold, w, h, x, y, k);
      }
      const int g = golden.at(x, y);
      if (g < classes) {
        ++m.golden[size_t(g)];
        m.goldenMatched[size_t(g)] += class_within_a_pixel(drawn, w, h, x, y, g);
      }
    }
  return m;
}
