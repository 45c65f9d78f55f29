// Memory-device drawing replayed against golden images that tools/graphics_golden.py computes
// from the drawing rules alone: each case names kernel operations on a small 8-bit picture and
// the stored rows it must hold afterwards, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "test_data.h"

namespace raster_golden_test {

namespace {

// Parses the golden text file into cases, replays each case's operations on an 8-bit memory device
// of its own, and compares the device's pixels with the listed bytes. Operations stay as text
// until replay, where the first word picks the kernel call and the numbers after it become its
// operands. Order matters: the surface is sized and the coordinate extent set before the first
// operation runs.
struct GoldenCase {
  std::string name;
  int width = 0, height = 0;
  std::vector<std::string> ops;
  std::vector<uint8_t> rows;  // stored row 0 first
};

// A missing file gives an empty list, which the caller's minimum case count turns into a failure.
// A case line must come before any op or row, since both attach to the last case.
std::vector<GoldenCase> load() {
  std::ifstream f(std::string(TS_TEST_DATA) + "/graphics/golden.txt");
  std::vector<GoldenCase> cases;
  std::string line;
  bool expect = false;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "case") {
      cases.emplace_back();
      in >> cases.back().name >> cases.back().width >> cases.back().height;
      expect = false;
    } else if (word == "op") {
      // Drops the three characters "op ", so the keyword must start the line and be followed by
      // one space.
      cases.back().ops.push_back(line.substr(3));
    } else if (word == "expect") {
      expect = true;
    } else if (word == "end") {
      expect = false;
    } else if (expect) {
      std::istringstream bytes(line);
      std::string b;
      while (bytes >> b) cases.back().rows.push_back(uint8_t(std::stoi(b, nullptr, 16)));
    }
  }
  return cases;
}

// Operands are read up to the first non-number and indexed unchecked, so each op line must carry
// as many as its call uses.
void run(int dev, const std::string& op, int height) {
  std::istringstream in(op);
  std::string name;
  in >> name;
  std::vector<float> a;
  for (float v; in >> v;) a.push_back(v);
  auto i = [&](size_t k) { return int(a[k]); };
  if (name == "lcolor") line_color_index(dev, i(0));
  else if (name == "fcolor") fill_color_index(dev, i(0));
  else if (name == "pcolor") perimeter_color_index(dev, i(0));
  else if (name == "mode") drawing_mode(dev, i(0));
  else if (name == "mask") write_enable(dev, i(0));
  else if (name == "ltype") line_type(dev, i(0));
  else if (name == "lwidth") line_width(dev, a[0], 0);
  else if (name == "interior") interior_style(dev, i(0), i(1));
  else if (name == "fill") {
    gsurface* s = gdev_surface(dev);
    // Covers whole stored rows, padding included, hence row_bytes rather than the width.
    std::memset(s->bits, i(0), size_t(s->row_bytes) * size_t(height));
  } else if (name == "clip") {
    clip_rectangle(dev, a[0], a[1], a[2], a[3]);
    clip_indicator(dev, 1);
  } else if (name == "move") move2d(dev, a[0], a[1]);
  else if (name == "draw") draw2d(dev, a[0], a[1]);
  else if (name == "dcmove") dcmove(dev, i(0), i(1));
  else if (name == "dcdraw") dcdraw(dev, i(0), i(1));
  else if (name == "move3") move3d(dev, a[0], a[1], a[2]);
  else if (name == "draw3") draw3d(dev, a[0], a[1], a[2]);
  else if (name == "poly2") polygon2d(dev, a.data(), int(a.size() / 2), 0);
  else if (name == "poly3") polygon3d(dev, a.data(), int(a.size() / 3), 0);
  else if (name == "ellipse") ellipse(dev, a[0], a[1], a[2], a[3]);
  else ADD_FAILURE() << "unknown operation " << name;
}

TEST(RasterGolden, EveryCaseMatchesItsReferenceImage) {
  const std::vector<GoldenCase> cases = load();
  ASSERT_GE(cases.size(), 10u) << "tests/data/graphics/golden.txt missing or short";
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 8);
    ASSERT_GE(dev, 0);
    const int32_t size[2] = {c.width, c.height};
    // Status starts at 1, so the check for 0 passes only if the call stored its result.
    gescape_out out{1, nullptr, 0};
    gescape(dev, SMD_DEFINE_XY, size, &out);
    ASSERT_EQ(out.status, 0);
    vdc_extent(dev, 0, 0, 0, float(c.width), float(c.height), 1);
    for (const std::string& op : c.ops) run(dev, op, c.height);
    const gsurface* s = gdev_surface(dev);
    int wrong = 0;
    for (int r = 0; r < c.height; ++r)
      for (int x = 0; x < c.width; ++x) {
        // Device rows are row_bytes apart but golden rows are packed: at width 5, row 2, x 3 is
        // golden byte 13. A case must therefore list width x height bytes.
        const uint8_t got = s->bits[r * s->row_bytes + x], want = c.rows[size_t(r * c.width + x)];
        // Counts every mismatch but prints only the first six.
        if (got != want && ++wrong <= 6)
          ADD_FAILURE() << "pixel (" << x << ", row " << r << "): " << int(got) << ", expected " << int(want);
      }
    EXPECT_EQ(wrong, 0);
    gclose(dev);
  }
}

}  // namespace

}  // namespace raster_golden_test
