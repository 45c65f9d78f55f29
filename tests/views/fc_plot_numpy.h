// A filled plot's picture as numpy draws it (tools/fc_plot_reference.py) for the colour table and
// colour set a plot view shows, and an X server's screenshot of the view held against it: pixel
// for pixel, or as positions in the colour set within a tolerance away from the map's edges.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/records.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "views/plot_fixture.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"

namespace fcnumpy {

struct Picture {
  int A = 0, H = 0;                  // the plot area beside the scale
  int lx = 0, ly = 0;                // its top left corner in the window
  std::vector<int32_t> index;        // numpy's colour index of each pixel, rows top-down
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // the bounds of the map's picture inside the area
  std::vector<int32_t> set;          // the colour set's indexes, in order
  int32_t background = 0;
  int32_t at(int x, int y) const { return index[size_t(y) * size_t(A) + size_t(x)]; }
};

// A map where it lies in the camera's frame (W x H), the rest of the frame no data: what the plot
// draws.
inline std::vector<int32_t> in_frame(const datamat& m, int W, int H) {
  std::vector<int32_t> frame(size_t(W) * size_t(H), kNoData);
  for (int y = 0; y < m.window.height && y + m.window.y < H; ++y)
    for (int x = 0; x < m.window.width && x + m.window.x < W; ++x)
      frame[size_t(y + m.window.y) * size_t(W) + size_t(x + m.window.x)] = m.matrix[size_t(y) * m.window.width + x];
  return frame;
}

inline void write_frame(const std::string& path, const std::vector<int32_t>& frame) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size() * 4));
}

// numpy's picture of a camera-sized map (a file of W x Hm little-endian int32, rows top-down, no
// data at or above 0x7FFFFFF8) in the view's plot area; false, with a failure, when numpy failed.
inline bool render(ColorMap* colours, FcPlotVw* view, FcPlotVwCfg* cfg, int W, int Hm, const std::string& frameFile,
                   const TempDir& tmp, const std::string& name, Picture* out) {
  GraphicLayer* layer = view->plotLayer();
  const GraphicBuffer* img = layer->imagePtr();
  Picture& p = *out;
  p.lx = layer->outsideLeft(), p.ly = layer->outsideTop();
  p.A = int(float(img->width) / 1.35f), p.H = img->height;  // the picture beside its scale
  const tg_color_table& t = view->colorTable();
  const int set = cfg->colorSetIndex();
  const int32_t start = ColorMap::colorSetStart(set);
  std::string colourSet;
  p.set.clear();
  for (int e = 0; e < ColorMap::colorSetSize(set); ++e) {
    p.set.push_back(colours->colorIndexAt(start + e));
    colourSet += (e ? "," : "") + std::to_string(p.set.back());
  }
  p.background = colours->colorIndexAt(colours->backgroundIndex());
  char json[640];
  std::snprintf(json, sizeof json,
                "{\"width\": %d, \"height\": %d, \"A\": %d, \"H\": %d, \"min\": %d, \"max\": %d, "
                "\"high_clip\": %d, \"low_clip\": %d, \"color_fit\": 0, \"high_clip_colour\": 0, "
                "\"low_clip_colour\": 0, \"no_data_colour\": %d, \"background\": %d, \"set\": [",
                W, Hm, p.A, p.H, t.min_value, t.max_value, t.high_clip, t.low_clip,
                colours->colorIndexAt(colours->blackIndex()), p.background);
  std::ofstream(tmp / (name + ".json")) << json << colourSet << "]}";
  const std::string cmd = "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/fc_plot_reference.py " +
                          (tmp / (name + ".json")) + " " + frameFile + " " + (tmp / (name + ".out"));
  if (std::system(cmd.c_str()) != 0) {
    ADD_FAILURE() << name << ": numpy's rendering failed";
    return false;
  }
  std::ifstream f(tmp / (name + ".out"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), {});
  if (bytes.size() != size_t(p.A) * size_t(p.H) * 4) {
    ADD_FAILURE() << name << ": numpy's picture has another size";
    return false;
  }
  const auto* v = reinterpret_cast<const int32_t*>(bytes.data());
  p.index.assign(v, v + size_t(p.A) * size_t(p.H));
  p.x0 = p.A, p.x1 = -1, p.y0 = p.H, p.y1 = -1;
  for (int y = 0; y < p.H; ++y)
    for (int x = 0; x < p.A; ++x)
      if (p.at(x, y) != p.background)
        p.x0 = std::min(p.x0, x), p.x1 = std::max(p.x1, x), p.y0 = std::min(p.y0, y), p.y1 = std::max(p.y1, y);
  if (p.x1 < 0) {
    ADD_FAILURE() << name << ": numpy's picture is empty";
    return false;
  }
  return true;
}

// The pixels of the shot unlike numpy's picture. The plot frames its picture with a line one
// pixel outside its bounds, which is not the map's and is left out.
inline long unlike(const xvfb::Xwd& shot, const Picture& p) {
  long wrong = 0;
  for (int y = 0; y < p.H; ++y)
    for (int x = 0; x < p.A - 2; ++x) {
      const bool frame = x >= p.x0 - 1 && x <= p.x1 + 1 && y >= p.y0 - 1 && y <= p.y1 + 1 &&
                         (x == p.x0 - 1 || x == p.x1 + 1 || y == p.y0 - 1 || y == p.y1 + 1);
      if (!frame) wrong += shot.at(p.lx + x, p.ly + y) != plottest::rgb_of(p.at(x, y));
    }
  return wrong;
}

// What the shot shows against numpy's picture of a map whose values may differ a little from
// those numpy drew: every pixel whose neighbours within `reach` pixels are all of the colour set
// in numpy's picture (away from the map's edges and the frame line) is compared as its position
// in the colour set.
struct Compared {
  long inside = 0;     // pixels compared
  long beyond = 0;     // more than the tolerance apart, or not of the colour set on the shot
  int worst = 0;       // the largest distance in the set
};
inline Compared against_set(const xvfb::Xwd& shot, const Picture& p, int reach, int tolerance) {
  std::map<int32_t, int> position;
  std::map<uint32_t, int> shown;
  for (size_t e = 0; e < p.set.size(); ++e) {
    position.emplace(p.set[e], int(e));
    shown.emplace(plottest::rgb_of(p.set[e]), int(e));
  }
  Compared c;
  for (int y = reach; y < p.H - reach; ++y)
    for (int x = reach; x < p.A - reach; ++x) {
      bool inside = true;
      for (int dy = -reach; dy <= reach && inside; ++dy)
        for (int dx = -reach; dx <= reach && inside; ++dx) inside = position.count(p.at(x + dx, y + dy)) > 0;
      if (!inside) continue;
      ++c.inside;
      const auto s = shown.find(shot.at(p.lx + x, p.ly + y));
      const int d = s == shown.end() ? int(p.set.size()) : std::abs(s->second - position[p.at(x, y)]);
      c.worst = std::max(c.worst, d);
      c.beyond += d > tolerance;
    }
  return c;
}

}  // namespace fcnumpy
