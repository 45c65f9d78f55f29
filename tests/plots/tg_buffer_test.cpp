// Plot buffers, colour-index tables, painting maps into buffers and the library's error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/gdi/gdi.h"
#include "platform/win/sync.h"
#include "plots/gkernel/gdevice.h"
#include "plots/tidegraph/tg_buffer.h"
#include "files/data_file/data_file.h"
#include "plots/tidegraph/tg_render_file.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_palette.h"

namespace tg_buffer_test {

namespace {

class PlotLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    gdi::SetScreenFormat(gdi::ScreenFormat{1280, 1024, 24});
    ASSERT_EQ(gp_initPaletteState(), 0);
    map_ = ColorMap::createFor(nullptr);
    ASSERT_NE(map_, nullptr);
    colors_.high_clip_color = 901;
    colors_.low_clip_color = 902;
    colors_.no_data_color = 77;
  }
  void TearDown() override {
    for (int d = 0; d < kDeviceCount; ++d) gclose(d);
    if (map_) map_->free();
    gp_freePaletteState();
  }
  tg_color_table table(int32_t min, int32_t max, int count) {
    entries_.assign(size_t(count), -5);
    return tg_color_table{max, min, kTgNone, kTgNone, count, 0, entries_.data()};
  }
  ColorMap* map_ = nullptr;
  tg_colors colors_{};
  std::vector<int32_t> entries_;
};

TEST_F(PlotLibrary, BufferStrideAndAllocation) {
  tg_smd_buffer b{5, 2, nullptr, 8, 0};
  EXPECT_EQ(tg_smd_row_bytes(&b), 8);
  b.depth = 24;
  EXPECT_EQ(tg_smd_row_bytes(&b), 16);
  EXPECT_EQ(tg_smd_row_bytes(nullptr), 0);
  const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  tg_smd_buffer thin{30, 1, reinterpret_cast<uint8_t*>(&b), 8, 0};
  EXPECT_EQ(tg_smd_alloc(dev, &thin), ERR_BAD_PARAM);
  EXPECT_EQ(thin.width, 0);
  EXPECT_EQ(thin.height, 0);
  EXPECT_EQ(thin.data, nullptr);
  // The smallest buffer taken is 2 x 2; one pixel less either way is refused with the record cleared.
  const struct {
    int16_t w, h;
    int err;
  } sizes[] = {{2, 2, 0}, {3, 2, 0}, {1, 2, ERR_BAD_PARAM}, {2, 1, ERR_BAD_PARAM}, {0, 5, ERR_BAD_PARAM}, {-4, 5, ERR_BAD_PARAM}};
  for (const auto& s : sizes) {
    const int d = gopen("/dev/null", 0, "SMDpixel", 0, 8);
    tg_smd_buffer r{s.w, s.h, nullptr, 8, 0};
    EXPECT_EQ(tg_smd_alloc(d, &r), s.err) << s.w << " x " << s.h;
    EXPECT_EQ(r.width, s.err ? 0 : s.w) << s.w << " x " << s.h;
    EXPECT_EQ(r.height, s.err ? 0 : s.h) << s.w << " x " << s.h;
    EXPECT_EQ(r.data == nullptr, s.err != 0) << s.w << " x " << s.h;
    gclose(d);
  }
  tg_smd_buffer ok{30, 20, nullptr, 0, 0};
  ASSERT_EQ(tg_smd_alloc(dev, &ok), 0);
  EXPECT_EQ(ok.data, gdev_pixels(dev));
  EXPECT_EQ(ok.depth, 8);
  // Copies follow the zoom rules; a wrong size copies nothing.
  tg_smd_fill_color(&ok, 3);
  ok.data[0] = 9;
  const int dev2 = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  tg_smd_buffer big{90, 40, nullptr, 0, 0};
  ASSERT_EQ(tg_smd_alloc(dev2, &big), 0);
  tg_smd_copy_zoom(&ok, &big, 3, 2);
  EXPECT_EQ(big.data[0], 9);
  EXPECT_EQ(big.data[2], 9);
  EXPECT_EQ(big.data[3], 3);
  EXPECT_EQ(big.data[tg_smd_row_bytes(&big) + 2], 9);
  EXPECT_EQ(big.data[2 * tg_smd_row_bytes(&big)], 3);
  tg_smd_fill_bytes(&big, 1);
  tg_smd_copy_zoom(&ok, &big, 2, 2);
  EXPECT_EQ(big.data[0], 1);
  // Factors run 1..100: a 100-fold row is copied, a 101-fold one is not.
  for (const int f : {100, 101}) {
    std::vector<uint8_t> one{7, 0, 0, 0}, row(size_t((f + 3) & ~3), 1);
    const tg_smd_buffer s{1, 1, one.data(), 8, -1};
    tg_smd_buffer d{int16_t(f), 1, row.data(), 8, -1};
    tg_smd_copy_zoom(&s, &d, f, 1);
    EXPECT_EQ(std::count(row.begin(), row.begin() + f, 7), f == 100 ? 100 : 0) << f;
  }
}

// A device that gives no surface: the four lines on the standard error stream name the system's
// last error number, the pixel address (none: zeros), the size needed and the depth available.
TEST_F(PlotLibrary, ARefusedSurfaceIsReportedWithTheLastErrorNumber) {
  TempDir dir;
  const std::string path = dir / "stderr.txt";
  std::fflush(stderr);
  const int saved = dup(2);
  ASSERT_GE(saved, 0);
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  ASSERT_GE(dup2(fileno(f), 2), 0);
  win::SetLastError(1450);
  tg_smd_buffer b{10, 7, nullptr, 8, 0};
  const int err = tg_smd_alloc(4096, &b);  // no such device
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(f);
  EXPECT_EQ(err, ERR_NO_MEM);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "gescape SMD_DEFINE_XY failed, error 1450\nMembuf = 000000\nNeeded    70\nAvailable 0\n");
}

TEST_F(PlotLibrary, ColourTablesSpreadTheSetAndClip) {
  const int set = 0, start = ColorMap::colorSetStart(set), size = ColorMap::colorSetSize(set);
  ASSERT_GT(size, 1);
  tg_color_table t = table(0, 999, 256);
  ASSERT_EQ(tg_make_simple_color_table(set, &colors_, &t, 0), 0);
  EXPECT_EQ(t.set_size, size);
  for (int j = 0; j < 256; ++j) EXPECT_EQ(t.entries[j], map_->colorIndexAt(start + j * size / 256)) << j;
  ASSERT_EQ(tg_make_simple_color_table(set, &colors_, &t, 1), 0);
  EXPECT_EQ(t.entries[0], map_->colorIndexAt(start + int(255 * (float(size) / 256))));
  EXPECT_EQ(t.entries[255], map_->colorIndexAt(start));
  // The level-spread table with the lower level at the minimum and no upper level is the simple one.
  std::vector<int32_t> simple(entries_);
  ASSERT_EQ(tg_make_simple_color_table(set, &colors_, &t, 0), 0);
  simple = entries_;
  ASSERT_EQ(tg_make_color_table(set, &colors_, &t, 0, 0, kTgNone), 0);
  EXPECT_EQ(entries_, simple);
  // Clips: entries from (high - min) * u take the high colour, up to (low - min) * u the low one,
  // and the low clip wins where both apply.
  t.high_clip = 500;
  t.low_clip = 600;
  ASSERT_EQ(tg_make_simple_color_table(set, &colors_, &t, 0), 0);
  const int hi = int(500 * 256.0 / 1000), lo = int(600 * 256.0 / 1000);
  EXPECT_EQ(t.entries[hi - 1], 902);
  EXPECT_EQ(t.entries[lo], 902);
  EXPECT_EQ(t.entries[lo + 1], 901);
  EXPECT_EQ(t.entries[255], 901);
  // Clip levels on the range's ends still clip; one past them does not. A high clip below the
  // lower level clips the whole table. Unclipped, entry 255 is colour int(255 x size / 256) of
  // the set, or with the lower level at 255 the set's first colour (one entry spans the set).
  const int32_t top = map_->colorIndexAt(start + int(255 * double(size) / 256));
  const struct {
    int32_t high, low, lower;
    int first, last;  // entries 0 and 255
  } edges[] = {
      {999, kTgNone, kTgNone, map_->colorIndexAt(start), 901},
      {1000, kTgNone, kTgNone, map_->colorIndexAt(start), top},
      {kTgNone, 0, kTgNone, 902, top},
      {kTgNone, -1, kTgNone, map_->colorIndexAt(start), top},
      {100, kTgNone, 500, 901, 901},
      {kTgNone, kTgNone, 999, map_->colorIndexAt(start), map_->colorIndexAt(start)},
  };
  for (const auto& e : edges) {
    tg_color_table c = table(0, 999, 256);
    c.high_clip = e.high;
    c.low_clip = e.low;
    ASSERT_EQ(tg_make_color_table(set, &colors_, &c, 0, e.lower, kTgNone), 0);
    EXPECT_EQ(c.entries[0], e.first) << e.high << " " << e.low << " " << e.lower;
    EXPECT_EQ(c.entries[255], e.last) << e.high << " " << e.low << " " << e.lower;
    if (e.lower == 999) {
      // The lower level at the top of the range: every entry below int(999 x 256 / 1000) = 255 is the first colour.
      EXPECT_EQ(c.entries[254], map_->colorIndexAt(start));
    }
  }
  tg_color_table bad = table(5, 5, 4);
  EXPECT_EQ(tg_make_simple_color_table(set, &colors_, &bad, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(tg_make_color_table(set, &colors_, &bad, 0, kTgNone, kTgNone), ERR_BAD_COLOR_TABLE);
  EXPECT_EQ(bad.entries[0], -5);
}

TEST_F(PlotLibrary, MapsArePaintedTopDownWithZoomAndSubsampling) {
  const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  tg_smd_buffer b{24, 24, nullptr, 0, 0};
  ASSERT_EQ(tg_smd_alloc(dev, &b), 0);
  std::vector<int32_t> values(100);
  for (int k = 0; k < 100; ++k) values[size_t(k)] = k;
  values[11] = kTgNone;
  datamat m{100, windowInfo{0, 0, 10, 10}, values.data(), nullptr};
  tg_color_table t = table(0, 99, 4);
  for (int j = 0; j < 4; ++j) t.entries[j] = 10 + j;
  const int stride = tg_smd_row_bytes(&b);
  auto at = [&](int x, int row_from_top) { return int(b.data[(b.height - 1 - row_from_top) * stride + x]); };
  const windowInfo w{0, 0, 10, 10};
  // Subsampling by 3 paints rows and columns 0, 3, 6, 9: a 4 x 4 block.
  tg_map_to_buffer(&m, &w, -3, &colors_, &t, &b, 0, 0, 1);
  int painted = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) painted += at(x, y) != 0;
  EXPECT_EQ(painted, 16);
  EXPECT_EQ(at(1, 1), 10 + 33 * 4 / 100);  // source (3, 3)
  EXPECT_EQ(at(3, 3), 13);                 // source (9, 9)
  EXPECT_EQ(at(4, 0), 0);
  // Zoom 2 at an offset: each value a 2 x 2 block; the value without data takes its colour.
  tg_smd_fill_bytes(&b, 0);
  tg_map_to_buffer(&m, &w, 2, &colors_, &t, &b, 4, 2, 1);
  EXPECT_EQ(at(4, 2), 10);
  EXPECT_EQ(at(5, 3), 10);
  EXPECT_EQ(at(4 + 2, 2 + 2), 77);
  EXPECT_EQ(at(4 + 19, 2 + 19), 13);  // value 99, the last entry
  EXPECT_EQ(at(3, 2), 0);
  // A window outside the map paints nothing.
  tg_smd_fill_bytes(&b, 0);
  const windowInfo outside{5, 5, 10, 10};
  tg_map_to_buffer(&m, &outside, 1, &colors_, &t, &b, 0, 0, 1);
  EXPECT_EQ(at(0, 0), 0);
}

TEST_F(PlotLibrary, PaintingClipsAtTheBufferEdgesAndScalesExactly) {
  // Placements partly outside the buffer, against a pixel-by-pixel model; tables over wide ranges
  // (entries by exact integer division, both below and above 2^52 for range x count).
  const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  tg_smd_buffer b{23, 17, nullptr, 0, 0};
  ASSERT_EQ(tg_smd_alloc(dev, &b), 0);
  const int W = 9, H = 7;
  struct Range {
    int32_t lo, hi;
    int count;
  } ranges[] = {{-2000000000, 2000000000, 251}, {-2147483000, 2147483000, 1100000}, {-50, 50, 7},
                 // few levels for the pixels: each level's colour is looked up once
                 {0, 9, 5}};
  for (const Range& r : ranges) {
    std::vector<int32_t> values(size_t(W * H));
    uint32_t seed = 12345;
    for (auto& v : values) {
      seed = seed * 1664525u + 1013904223u;
      v = int32_t(int64_t(r.lo) + int64_t(seed % uint32_t(int64_t(r.hi) - r.lo + 1)));
    }
    // Values right at and just below an entry's first value, and beyond both ends.
    const int64_t den = int64_t(r.hi) - r.lo + 1;
    const int64_t at = r.lo + (den * 3 + r.count - 1) / r.count;
    values[0] = int32_t(at), values[1] = int32_t(at - 1), values[2] = r.hi, values[3] = r.lo;
    values[4] = kTgNone;
    values[5] = 0x7FFFFFFF;  // any value from the no-data marker up has no data
    values[6] = 0x7FFFFFF9;
    datamat m{W * H, windowInfo{0, 0, W, H}, values.data(), nullptr};
    std::vector<int32_t> entries(size_t(r.count));
    for (int e = 0; e < r.count; ++e) entries[size_t(e)] = 1 + e % 200;
    tg_color_table t{r.hi, r.lo, kTgNone, kTgNone, r.count, 0, entries.data()};
    for (int zoom : {1, 2, 3, -2})
      for (auto [xo, yo] : {std::pair{-4, -2}, {18, 13}, {2, 1}}) {
        tg_smd_fill_bytes(&b, 0);
        tg_map_to_buffer(&m, &m.window, zoom, &colors_, &t, &b, xo, yo, 1);
        std::vector<int> want(size_t(23 * 17), 0);
        const int step = zoom < 0 ? -zoom : 1, block = zoom > 1 ? zoom : 1;
        for (int y = 0; y < H; y += step)
          for (int x = 0; x < W; x += step) {
            const int64_t v = values[size_t(y * W + x)];
            const int colour = v >= 0x7FFFFFF8 ? 77 : entries[size_t((v - r.lo) * r.count / den)];
            for (int by = 0; by < block; ++by)
              for (int bx = 0; bx < block; ++bx) {
                const int col = xo + x / step * block + bx, row = yo + y / step * block + by;
                if (col >= 0 && col < 23 && row >= 0 && row < 17) want[size_t(row * 23 + col)] = colour;
              }
          }
        const int stride = tg_smd_row_bytes(&b);
        for (int row = 0; row < 17; ++row)
          for (int col = 0; col < 23; ++col)
            ASSERT_EQ(b.data[(16 - row) * stride + col], want[size_t(row * 23 + col)])
                << "count " << r.count << " zoom " << zoom << " at " << xo << "," << yo << " pixel " << col << "," << row;
      }
  }
}

// numpy's side of the copies, the unzoomed painter and the mask colour table: one case a line of
// the input file, one answer a line ("ok", or what differs). Rows are stored bottom-up and padded
// to 4 bytes; only pixel bytes of a copy are compared, every byte of a painted buffer.
constexpr const char* kLibraryReference = R"(
import sys
import numpy as np

def stride(w, bpp):
    return (w * bpp + 3) & ~3

def hexbytes(h, rows, w, bpp):
    return np.frombuffer(bytes.fromhex(h), np.uint8).reshape(rows, stride(w, bpp))

def answer(ok, what):
    print('ok' if ok else 'bad ' + what)

for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == 'copy':
        kind, fx, fy, bpp, w, h, dw, dh = f[1], *map(int, f[2:9])
        src = hexbytes(f[9], h, w, bpp)[:, :w * bpp].reshape(h, w, bpp)
        got = hexbytes(f[10], dh, dw, bpp)[:, :dw * bpp].reshape(dh, dw, bpp)
        if kind == 'zoom':
            want = np.repeat(np.repeat(src, fy, 0), fx, 1)
        elif kind == 'subsample':
            want = src[::fy, ::fx][:dh, :dw]
        else:
            want = src
        answer(want.shape == got.shape and (want == got).all(), kind + ' ' + f[2] + ' ' + f[3] + ' ' + f[4])
    elif f[0] == 'paint':
        bpp, bw, bh, ox, oy, mw, mh, lo, hi, nodata = map(int, f[1:11])
        entries = np.array(list(map(int, f[11].split(','))), np.int64)
        values = np.array(list(map(int, f[12].split(','))), np.int64).reshape(mh, mw)
        rgb = {int(k): tuple(map(int, v.split(':'))) for k, v in (p.split('=') for p in f[13].split(','))}
        want = hexbytes(f[14], bh, bw, bpp).copy()
        got = hexbytes(f[15], bh, bw, bpp)
        n = len(entries)
        idx = np.clip((np.clip(values, lo, hi) - lo) * n // (hi - lo + 1), 0, n - 1)
        colour = np.where(values >= 0x7FFFFFF8, nodata, entries[idx])
        for r in range(mh):
            for c in range(mw):
                x, y = ox + c, oy + r
                if 0 <= x < bw and 0 <= y < bh:
                    px = [colour[r, c]] if bpp == 1 else list(reversed(rgb[colour[r, c]]))
                    want[bh - 1 - y, x * bpp:(x + 1) * bpp] = px
        bad = np.argwhere(want != got)
        answer(len(bad) == 0, 'paint %d at %d,%d: %s' % (bpp, ox, oy, bad[:3].tolist()))
    elif f[0] == 'table':
        start, size, count = map(int, f[1:4])
        got = np.array(list(map(int, f[4].split(','))), np.int64)
        want = start + np.arange(count, dtype=np.int64) * size // count
        answer((want == got).all(), 'table %d over %d' % (count, size))
)";

std::string hex_of(const uint8_t* p, size_t n) {
  std::string s;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", p[i]);
    s += two;
  }
  return s;
}

// A pixel buffer held by the test: its record and its bytes.
struct OwnBuffer {
  std::vector<uint8_t> bytes;
  tg_smd_buffer b;
  OwnBuffer(int w, int h, int depth, uint8_t fill) : b{int16_t(w), int16_t(h), nullptr, depth, -1} {
    bytes.assign(size_t(tg_smd_row_bytes(&b)) * size_t(h), fill);
    b.data = bytes.data();
  }
  std::string hex() const { return hex_of(bytes.data(), bytes.size()); }
};

// The copies in both depths (a zoom whose factors differ, a subsampling that leaves rows and
// columns over), the unzoomed painter placed inside and past each edge of the buffer with values
// beyond the table and without data, and the mask colour table over every colour set, each against
// numpy. The table's counts include ones where a single-precision step (size / count) would
// truncate some entries one colour short.
TEST_F(PlotLibrary, CopiesPainterAndMaskTableFollowNumpy) {
  std::ostringstream cases;
  int n_cases = 0;
  for (int depth : {8, 24}) {
    OwnBuffer src(13, 7, depth, 0);
    uint32_t seed = 99;
    for (auto& byte : src.bytes) byte = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    struct Copy {
      const char* kind;
      int fx, fy;
    } copies[] = {{"copy", 1, 1}, {"zoom2", 2, 2}, {"zoom", 3, 3}, {"zoom", 4, 2}, {"zoom", 1, 3},
                  {"subsample", 2, 2}, {"subsample", 3, 2}, {"subsample", 1, 4}};
    for (const Copy& k : copies) {
      const bool sub = std::string(k.kind) == "subsample";
      OwnBuffer dst(sub ? 13 / k.fx : 13 * k.fx, sub ? 7 / k.fy : 7 * k.fy, depth, 0xEE);
      if (std::string(k.kind) == "copy") tg_smd_copy(&src.b, &dst.b);
      else if (std::string(k.kind) == "zoom2") tg_smd_copy_zoom2(&src.b, &dst.b);
      else if (sub) tg_smd_copy_subsample(&src.b, &dst.b, k.fx, k.fy);
      else tg_smd_copy_zoom(&src.b, &dst.b, k.fx, k.fy);
      cases << "copy " << (sub ? "subsample" : k.fx == 1 && k.fy == 1 ? "copy" : "zoom") << ' ' << k.fx << ' ' << k.fy
            << ' ' << depth / 8 << " 13 7 " << dst.b.width << ' ' << dst.b.height << ' ' << src.hex() << ' ' << dst.hex()
            << '\n';
      ++n_cases;
    }
  }
  // A 40 x 30 map over the range -40..59 in 7 entries (large enough for the painter to look its
  // levels up in a table), with values at and beyond both ends and without data (the marker and
  // above).
  constexpr int kMw = 40, kMh = 30;
  std::vector<int32_t> values(kMw * kMh);
  for (int i = 0; i < kMw * kMh; ++i) values[size_t(i)] = -47 + (i * 7) % 113;
  values[3] = -40, values[4] = 59, values[5] = 60, values[6] = -41, values[7] = INT32_MIN;
  for (int i = 10; i < kMw * kMh; i += 37) values[size_t(i)] = i % 3 ? kTgNone : i % 2 ? 0x7FFFFFF9 : INT32_MAX;
  datamat m{kMw * kMh, windowInfo{3, 2, kMw, kMh}, values.data(), nullptr};
  std::vector<int32_t> entries = {10, 11, 12, 13, 14, 15, 16};
  tg_color_table t{59, -40, kTgNone, kTgNone, 7, 0, entries.data()};
  std::string palette, list, csv;
  for (int idx : {10, 11, 12, 13, 14, 15, 16, 77}) {
    uint8_t r = 0, g = 0, bl = 0;
    gp_getRGB(idx, &r, &g, &bl);
    palette += (palette.empty() ? "" : ",") + std::to_string(idx) + "=" + std::to_string(r) + ":" + std::to_string(g) +
               ":" + std::to_string(bl);
  }
  for (int32_t e : entries) list += (list.empty() ? "" : ",") + std::to_string(e);
  for (int32_t v : values) csv += (csv.empty() ? "" : ",") + std::to_string(v);
  for (int depth : {8, 24})
    for (auto [xo, yo] : {std::pair{0, 0}, {5, 4}, {-3, -2}, {18, 13}, {20, -4}, {-5, 14}}) {
      OwnBuffer before(53, 41, depth, 0x5A), b(53, 41, depth, 0x5A);
      tg_map_to_buffer_unzoomed(&m, &m.window, &colors_, &t, &b.b, xo, yo);
      cases << "paint " << depth / 8 << " 53 41 " << xo << ' ' << yo << ' ' << kMw << ' ' << kMh << " -40 59 77 " << list
            << ' ' << csv << ' '
            << palette << ' ' << before.hex() << ' ' << b.hex() << '\n';
      ++n_cases;
    }
  for (int set = 0; set < 8; ++set)
    for (int count : {2000, 203, 74, 185, 82}) {
      std::vector<int32_t> got(size_t(count), -1);
      tg_color_table mask{1, 0, kTgNone, kTgNone, count, 0, got.data()};
      ASSERT_EQ(tg_make_maskcolor_table(set, set + 1, nullptr, &mask), 0);
      EXPECT_EQ(mask.set_size, ColorMap::colorSetSize(set));
      std::string e;
      for (int32_t x : got) e += (e.empty() ? "" : ",") + std::to_string(x);
      cases << "table " << ColorMap::colorSetStart(set) << ' ' << ColorMap::colorSetSize(set) << ' ' << count << ' ' << e
            << '\n';
      ++n_cases;
    }
  ASSERT_EQ(ColorMap::colorSetSize(6), 63) << "the camera view's grey set";
  TempDir tmp;
  std::ofstream(tmp / "library.py") << kLibraryReference;
  std::ofstream(tmp / "cases.txt") << cases.str();
  const ScriptAnswer ref = run_python_cached(tmp / "library.py", {script_input(tmp / "cases.txt")});
  ASSERT_TRUE(ref.ok()) << ref.text();
  EXPECT_EQ(ref.out, [&] {
    std::string all;
    for (int i = 0; i < n_cases; ++i) all += "ok\n";
    return all;
  }());
  // Sizes the copies refuse: nothing is written.
  OwnBuffer src(13, 7, 8, 1), zoomed(39, 20, 8, 0xEE), sub(7, 3, 8, 0xEE), deep(26, 14, 24, 0xEE);
  tg_smd_copy_zoom(&src.b, &zoomed.b, 3, 3);
  tg_smd_copy_subsample(&src.b, &sub.b, 2, 2);
  tg_smd_copy_zoom2(&src.b, &deep.b);
  for (const OwnBuffer* d : {&zoomed, &sub, &deep})
    EXPECT_EQ(std::count(d->bytes.begin(), d->bytes.end(), 0xEE), std::ptrdiff_t(d->bytes.size()));
}

TEST(PlotErrors, TextsAndReports) {
  EXPECT_STREQ(tg_error_text(0), "No Error");
  EXPECT_STREQ(tg_error_text(1005), "ERR_GRAPHIC_WINDOW_TOO_SMALL");
  EXPECT_STREQ(tg_error_text(1000), "Invalid error number");
  CapturePrintf out;
  // The library's numbers run 1001..1007; their neighbours are no library error.
  const struct {
    int err;
    const char* text;
    std::string printed;
  } numbers[] = {
      {1000, "Invalid error number", "Tidegraph: Invalid error number 1000\n"},
      {1001, "ERR_BAD_COLOR_SET", "Tidegraph: ERR_BAD_COLOR_SET\n"},
      {1007, "ERR_UNSUPPORTED_VIDEO", "Tidegraph: ERR_UNSUPPORTED_VIDEO\n"},
      {1008, "Invalid error number", "Tidegraph: Invalid error number 1008\n"},
  };
  for (const auto& n : numbers) {
    EXPECT_STREQ(tg_error_text(n.err), n.text) << n.err;
    CapturePrintf::clear();
    tg_print_error(n.err);
    EXPECT_EQ(out.text(), n.printed) << n.err;
  }
  CapturePrintf::clear();
  tg_print_error(0);
  EXPECT_EQ(out.text(), "");
  tg_report_error("render", 1003);
  EXPECT_EQ(out.text(), "render: Tidegraph: ERR_BAD_PARAMETER\n");
  CapturePrintf::clear();
  tg_print_error(2000);
  EXPECT_EQ(out.text(), "Tidegraph: Invalid error number 2000\n");
  // Core numbers 1..462 are named by the core table, the next one is not a core number.
  const struct {
    int err;
    std::string line;
  } reports[] = {
      {1, std::string("r: ") + tb_err_name(1) + "\n"},
      {462, std::string("r: ") + tb_err_name(462) + "\n"},
      {463, "r: Tidegraph: Invalid error number 463\n"},
      {0, "r\n"},
  };
  for (const auto& r : reports) {
    CapturePrintf::clear();
    tg_report_error("r", r.err);
    EXPECT_EQ(out.text(), r.line) << r.err;
  }
}

}  // namespace

namespace {

// The rows PIL reads from a BMP, as "x y r g b" lines for the asked points.
std::string pil_pixels(const std::string& bmp, const std::string& points) {
  const std::string cmd = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
                          "print(im.size[0], im.size[1]); "
                          "[print(*im.getpixel((int(a), int(b)))) for a, b in (p.split(',') for p in sys.argv[2:])]\" '" +
                          bmp + "' " + points + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// A palette colour as the "r g b" line pil_pixels prints.
std::string rgb(int index) {
  uint8_t r = 0, g = 0, b = 0;
  gp_getRGB(index, &r, &g, &b);
  return std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
}

TEST_F(PlotLibrary, DataFileRendersAsAColourPlotThatPilReads) {
  constexpr int kW = 40, kH = 30;
  std::vector<int32_t> values(size_t(kW * kH));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) values[size_t(y * kW + x)] = 1000 * x;  // grows to the right
  values[size_t(5 * kW + 7)] = kTgNone;
  datamat m{kW * kH, windowInfo{0, 0, kW, kH}, values.data(), nullptr};
  TempDir tmp;
  ASSERT_EQ(df_write_data_file((tmp / "map.dat").c_str(), nullptr, nullptr, nullptr, &m), 0);
  colors_.no_data_color = map_->colorIndexAt(0);
  const int set = 0;
  ASSERT_EQ(tg_render_data_file((tmp / "map.dat").c_str(), (tmp / "map.bmp").c_str(), set, &colors_), 0);
  // Map row 0 is the picture's top row.
  const std::string got = pil_pixels(tmp / "map.bmp", "0,0 39,29 7,5 20,10");
  const int start = ColorMap::colorSetStart(set), size = ColorMap::colorSetSize(set);
  auto colour_of = [&](int v) {
    const int entry = int(int64_t(v) * 256 / (39000 + 1));
    return rgb(map_->colorIndexAt(start + int(float(entry) * (float(size) / 256))));
  };
  const std::string want = "40 30\n" + colour_of(0) + colour_of(39000) + rgb(colors_.no_data_color) + colour_of(20000);
  EXPECT_EQ(got, want);
  // The smallest map that renders is 2 x 2; a map one pixel narrower or lower writes no picture.
  for (auto [w, h] : {std::pair{2, 2}, {1, 2}, {2, 1}}) {
    std::vector<int32_t> small{0, 1000, 2000, 3000};
    datamat s{w * h, windowInfo{0, 0, int16_t(w), int16_t(h)}, small.data(), nullptr};
    const std::string dat = tmp / ("small" + std::to_string(w) + std::to_string(h) + ".dat");
    const std::string bmp = tmp / ("small" + std::to_string(w) + std::to_string(h) + ".bmp");
    ASSERT_EQ(df_write_data_file(dat.c_str(), nullptr, nullptr, nullptr, &s), 0);
    const int err = tg_render_data_file(dat.c_str(), bmp.c_str(), set, &colors_);
    if (w == 2 && h == 2) {
      EXPECT_EQ(err, 0);
      // Map row 1, column 1 holds the peak 3000: entry 3000 x 256 / 3001 = 255, the set's top.
      EXPECT_EQ(pil_pixels(bmp, "1,1"), "2 2\n" + rgb(map_->colorIndexAt(start + int(255.f * (float(size) / 256)))));
    } else {
      EXPECT_NE(err, 0) << w << " x " << h;
      EXPECT_NE(access(bmp.c_str(), F_OK), 0) << w << " x " << h;
    }
  }
}

// The command-line tool beside the tests: build/<flavour>/tools/render_map.
std::string render_map_tool() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "render_map";
  std::string path(self, size_t(n));
  for (int up = 0; up < 3; ++up) path = path.substr(0, path.rfind('/'));
  return path + "/tools/render_map";
}

int run_status(const std::string& cmd) {
  const int status = std::system((cmd + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PlotLibrary, RenderMapToolWritesAPictureAndExitsWithItsErrors) {
  const std::string tool = render_map_tool();
  constexpr int kW = 24, kH = 16;
  std::vector<int32_t> values(size_t(kW * kH));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) values[size_t(y * kW + x)] = -500 + 40 * y;  // grows downward
  values[size_t(3 * kW + 20)] = kTgNone;
  datamat m{kW * kH, windowInfo{0, 0, kW, kH}, values.data(), nullptr};
  TempDir tmp;
  ASSERT_EQ(df_write_data_file((tmp / "map.dat").c_str(), nullptr, nullptr, nullptr, &m), 0);
  const int set = 2;
  ASSERT_EQ(run_status(tool + " '" + (tmp / "map.dat") + "' '" + (tmp / "map.bmp") + "' 2"), 0);
  const int start = ColorMap::colorSetStart(set), size = ColorMap::colorSetSize(set);
  auto colour_of = [&](int v) {
    const int entry = int(int64_t(v + 500) * 256 / (600 + 1));
    return rgb(map_->colorIndexAt(start + int(float(entry) * (float(size) / 256))));
  };
  EXPECT_EQ(pil_pixels(tmp / "map.bmp", "0,0 23,15 20,3 5,9"),
            "24 16\n" + colour_of(-500) + colour_of(100) + rgb(map_->colorIndexAt(0)) + colour_of(-140));
  // A missing file or an unreadable one: 1; a wrong command line: 2.
  EXPECT_EQ(run_status(tool + " '" + (tmp / "none.dat") + "' '" + (tmp / "x.bmp") + "'"), 1);
  EXPECT_EQ(run_status(tool + " '" + (tmp / "map.bmp") + "' '" + (tmp / "x.bmp") + "'"), 1);
  EXPECT_EQ(run_status(tool + " '" + (tmp / "map.dat") + "' '" + (tmp / "x.bmp") + "' 99"), 2);
  EXPECT_EQ(run_status(tool), 2);
}

}  // namespace

}  // namespace tg_buffer_test
