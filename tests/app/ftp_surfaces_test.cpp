// The gauge's cutting of measurements into surfaces A-D by setup type, and the difference map DC,
// against a numpy reference of the bounding windows and plane fits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "applications/gauge/ftp_surfaces.h"
#include "core/record_alloc.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace {

constexpr int W = 40, H = 24;

// A tilted map with a ring of invalid points around each half's data; `shift` moves the data
// so that the two measurements differ, `leftData`/`rightData` empty a half.
struct Map {
  datamat m;
  Map(int seed, bool leftData = true, bool rightData = true) {
    dm_init_data(&m);
    windowInfo w{0, 0, W, H};
    EXPECT_EQ(dm_resize_data(&m, &w, 0), 0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool left = x < W / 2;
        const bool inside = y >= 2 + seed % 3 && y < H - 1 && (left ? x >= 1 + seed % 2 && x < W / 2 - 2 : x >= W / 2 + 3);
        const bool data = inside && (left ? leftData : rightData);
        const double z = 1000.0 * seed + 37.0 * x * (seed + 1) - 21.0 * y + 5.0 * ((x * 7 + y * 3 + seed) % 5);
        m.matrix[y * W + x] = data ? int32_t(z) : kNoData;
      }
  }
  ~Map() { dm_free_data(&m); }
  void write(const std::string& path) const {
    std::ofstream f(path, std::ios::binary);
    const int32_t head[2] = {W, H};
    f.write(reinterpret_cast<const char*>(head), sizeof head);
    f.write(reinterpret_cast<const char*>(m.matrix), sizeof(int32_t) * W * H);
  }
};

struct Reference {
  windowInfo box[2][2];  // [map][left, right]
  std::vector<std::vector<long>> dc;
};

Reference reference(const Map& a, const Map& b) {
  TempDir dir;
  const std::string pa = dir.path() + "/a.raw", pb = dir.path() + "/b.raw";
  a.write(pa);
  b.write(pb);
  ScriptAnswer ans = run_python_cached(TS_FTP_SURFACES_REFERENCE, {script_input(pa), script_input(pb)});
  EXPECT_TRUE(ans.ok()) << ans.text();
  Reference r{};
  std::istringstream in(ans.out);
  for (auto& m : r.box)
    for (auto& w : m) {
      int x, y, ww, hh;
      in >> x >> y >> ww >> hh;
      w = {int16_t(x), int16_t(y), int16_t(ww), int16_t(hh)};
    }
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<long> v;
    long x;
    while (row >> x) v.push_back(x);
    if (!v.empty()) r.dc.push_back(v);
  }
  return r;
}

const windowInfo kCamera{0, 0, W, H};
const windowInfo kLeft{0, 0, W / 2, H}, kRight{W / 2, 0, W - W / 2, H};

bool same(const windowInfo& a, const windowInfo& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The slot's height map holds the source's values inside the reference box and no data
// elsewhere in the half window it keeps.
void expect_cut(const ftpSurfaces& s, int slot, const Map& src, const windowInfo& half, const windowInfo& box) {
  ASSERT_TRUE(s.heightValid[slot]) << "slot " << slot;
  const datamat& d = s.height[slot];
  ASSERT_TRUE(same(d.window, half));
  for (int y = 0; y < H; ++y)
    for (int x = half.x; x < half.x + half.width; ++x) {
      const bool in = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
      const int32_t got = d.matrix[y * half.width + (x - half.x)];
      ASSERT_EQ(got, in ? src.m.matrix[y * W + x] : kNoData) << "slot " << slot << " at " << x << "," << y;
    }
}

struct Surfaces {
  ftpSurfaces s;
  Surfaces() { ftp_surfaces_init(&s); }
  ~Surfaces() { ftp_surfaces_free(&s); }
};

TEST(FtpSurfaces, SplitWindowCutsAtHalfTheWidth) {
  windowInfo l, r;
  const windowInfo odd{0, 0, 41, 10};
  ASSERT_EQ(ftp_split_window(&odd, &l, &r), 0);
  EXPECT_TRUE(same(l, windowInfo{0, 0, 20, 10}));
  EXPECT_TRUE(same(r, windowInfo{20, 0, 21, 10}));
}

// Setups 5, 6, 9 and 10 with each measurement present: the slots hold numpy's cuts.
TEST(FtpSurfaces, SetupsCutTheHalvesIntoTheirSlots) {
  Map m1(1), m2(2);
  const Reference ref = reference(m1, m2);
  const ftpMeasurement one{nullptr, false, &m1.m, true}, two{nullptr, false, &m2.m, true};
  struct Case {
    int32_t setup;
    int type;
    const ftpMeasurement* meas;
    const Map* src;
    int mapIndex;
    int left, right;  // slots filled from each half, -1 none
  } cases[] = {
      {kFtpRightOne, 0, &one, &m1, 0, -1, kFtpSurfA},     {kFtpRightZero, 0, &one, &m1, 0, -1, kFtpSurfA},
      {kFtpBothOne, 0, &one, &m1, 0, kFtpSurfA, kFtpSurfB}, {kFtpBothZero, 0, &one, &m1, 0, kFtpSurfA, kFtpSurfB},
      {kFtpRightTwo, 101, &one, &m1, 0, -1, kFtpSurfA},   {kFtpRightTwo, 102, &two, &m2, 1, -1, kFtpSurfB},
      {kFtpBothTwo, 101, &one, &m1, 0, kFtpSurfC, kFtpSurfA}, {kFtpBothTwo, 102, &two, &m2, 1, kFtpSurfD, kFtpSurfB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setup " << c.setup << " type " << c.type);
    Surfaces s;
    ASSERT_EQ(ftp_process_measurement(&s.s, c.setup, c.type, 1, &kCamera, *c.meas), 0);
    int filled = 0;
    if (c.left >= 0) expect_cut(s.s, c.left, *c.src, kLeft, ref.box[c.mapIndex][0]), ++filled;
    expect_cut(s.s, c.right, *c.src, kRight, ref.box[c.mapIndex][1]), ++filled;
    int valid = 0;
    for (int i = 0; i < 4; ++i) valid += s.s.heightValid[i];
    EXPECT_EQ(valid, filled);
  }
}

// The intensity of a two-half setup: each half is cut to the box of its valid pixels (below
// 0xFFFF) and holds frame 0's values there; the second frame is left out.
TEST(FtpSurfaces, TheIntensityHalvesAreCutToTheirValidPixels) {
  Map m1(1);
  acmat ac;
  dm_init_ac(&ac);
  ac.window = kCamera;
  ac.n_frames = 2;
  ASSERT_EQ(dm_alloc_ac(&ac), 0);
  const windowInfo boxes[2] = {{2, 3, 12, 18}, {24, 1, 10, 20}};
  const auto inside = [](const windowInfo& b, int x, int y) {
    return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
  };
  for (int f = 0; f < 2; ++f)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ac.matrix[(f * H + y) * W + x] =
            inside(boxes[0], x, y) || inside(boxes[1], x, y) ? uint16_t(100 + x + 50 * y + 7000 * f) : uint16_t(0xFFFF);
  const ftpMeasurement one{&ac, true, &m1.m, true};
  Surfaces s;
  ASSERT_EQ(ftp_process_measurement(&s.s, kFtpBothOne, 0, 1, &kCamera, one), 0);
  for (int half = 0; half < 2; ++half) {
    const int slot = half == 0 ? kFtpSurfA : kFtpSurfB;
    const windowInfo& b = boxes[half];
    SCOPED_TRACE(slot);
    ASSERT_TRUE(s.s.acValid[slot]);
    ASSERT_TRUE(same(s.s.ac[slot].window, b));
    for (int y = b.y; y < b.y + b.height; ++y)
      for (int x = b.x; x < b.x + b.width; ++x)
        ASSERT_EQ(s.s.ac[slot].matrix[(y - b.y) * b.width + (x - b.x)], 100 + x + 50 * y) << x << "," << y;
  }
  // One side measured twice keeps the whole first frame of each measurement, and its range.
  ac.range = 4095;
  for (int type : {101, 102}) {
    SCOPED_TRACE(type);
    Surfaces r;
    ASSERT_EQ(ftp_process_measurement(&r.s, kFtpRightTwo, type, 1, &kCamera, one), 0);
    const acmat& got = r.s.ac[type == 101 ? kFtpSurfA : kFtpSurfB];
    ASSERT_TRUE(r.s.acValid[type == 101 ? kFtpSurfA : kFtpSurfB]);
    ASSERT_TRUE(same(got.window, kCamera));
    EXPECT_EQ(got.n_frames, 1);
    EXPECT_EQ(got.range, 4095);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(got.matrix[y * W + x], ac.matrix[y * W + x]) << x << "," << y;
  }
  dm_free_ac(&ac);
}

TEST(FtpSurfaces, FailuresAnswerTheirMessages) {
  Map noLeft(1, false, true), noRight(1, true, false);
  const ftpMeasurement ml{nullptr, false, &noLeft.m, true}, mr{nullptr, false, &noRight.m, true};
  struct Case {
    int32_t setup;
    int type, split;
    const ftpMeasurement* meas;
    int message;
  } cases[] = {
      {kFtpBothOne, 0, 1, &ml, kMsgFtpNoLeftData},   {kFtpBothOne, 0, 1, &mr, kMsgFtpNoRightData},
      {kFtpRightOne, 0, 1, &mr, kMsgFtpNoRightData}, {kFtpBothTwo, 101, 1, &ml, kMsgFtpNoLeftData},
      {kFtpRightTwo, 0, 1, &mr, kMsgFtpInternal},     {kFtpBothTwo, 7, 1, &mr, kMsgFtpInternal},
      {kFtpBothOne, 0, 0, &mr, kMsgFtpInternal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setup " << c.setup << " type " << c.type << " split " << c.split);
    Surfaces s;
    EXPECT_EQ(ftp_process_measurement(&s.s, c.setup, c.type, c.split, &kCamera, *c.meas), c.message);
  }
  // Both sides with data only on the right: A stays invalid and B is not processed.
  Surfaces s;
  ASSERT_EQ(ftp_process_measurement(&s.s, kFtpBothOne, 0, 1, &kCamera, ml), kMsgFtpNoLeftData);
  EXPECT_FALSE(s.s.heightValid[kFtpSurfA]);
  EXPECT_FALSE(s.s.heightValid[kFtpSurfB]);
}

// DC = plane(D) - plane(C) over the left window, against numpy's least-squares planes.
TEST(FtpSurfaces, DifferenceMapIsThePlaneOfDLessThePlaneOfC) {
  Map m1(1), m2(2);
  const Reference ref = reference(m1, m2);
  Surfaces s;
  EXPECT_EQ(ftp_calc_dc(&s.s), 0);  // without C and D: invalid, no error
  EXPECT_FALSE(s.s.dcValid);
  ASSERT_EQ(ftp_process_measurement(&s.s, kFtpBothTwo, 101, 1, &kCamera, {nullptr, false, &m1.m, true}), 0);
  ASSERT_EQ(ftp_process_measurement(&s.s, kFtpBothTwo, 102, 1, &kCamera, {nullptr, false, &m2.m, true}), 0);
  ASSERT_EQ(ftp_calc_dc(&s.s), 0);
  ASSERT_TRUE(s.s.dcValid);
  ASSERT_TRUE(same(s.s.dc.window, kLeft));
  ASSERT_EQ(ref.dc.size(), size_t(H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W / 2; ++x)
      ASSERT_LE(std::labs(long(s.s.dc.matrix[y * (W / 2) + x]) - ref.dc[y][x]), 1) << x << "," << y;
  // A new first measurement invalidates DC until it is computed again.
  ASSERT_EQ(ftp_process_measurement(&s.s, kFtpBothTwo, 101, 1, &kCamera, {nullptr, false, &m1.m, true}), 0);
  EXPECT_FALSE(s.s.dcValid);
}

}  // namespace
