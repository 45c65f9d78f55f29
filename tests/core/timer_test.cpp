#include "core/system/timer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/utc_zone.h"

namespace timer_test {

namespace {

// Reference values from tools/core_reference_values.py (Python's zlib and time).
TEST(Checksums, BufferAndStreamForms) {
  std::vector<uint8_t> ramp(768);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i);
  // Two file blocks and a tail of 7 bytes: every step size of the table walk.
  std::string mixed(1031, '\0');
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = char(((i * 131 + 7) * (i >> 3)) & 0xFF);
  struct Case {
    std::string data;
    uint32_t buffer, stream;
  } cases[] = {
      {"", 0x00000000, 0x00000000},
      {std::string(1, '\0'), 0x00000000, 0xD202EF8D},
      {"abc", 0xCA6598D0, 0x352441C2},
      {"123456789", 0x2DFD2D88, 0xCBF43926},
      {std::string(ramp.begin(), ramp.end()), 0x45602B3F, 0xB0C0DF2A},
      {mixed, 0x40DCD273, 0xFC433AFD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.size());
    EXPECT_EQ(u_crc32_buffer(int32_t(c.data.size()), c.data.data()), c.buffer);
    TempDir dir;
    std::string path = dir / "crc_case.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(c.data.data(), 1, c.data.size(), f);
    std::fclose(f);
    uint32_t crc = 1;
    EXPECT_TRUE(u_file_crc32(path.c_str(), &crc));
    EXPECT_EQ(crc, c.stream);
  }
  uint32_t crc = 1;
  EXPECT_FALSE(u_file_crc32("/nonexistent/file", &crc));
  EXPECT_EQ(crc, 0u);
}

// The reflected CRC-32 one bit at a time, straight from the polynomial: the reference for the
// folded and table forms at every length and start alignment their steps meet.
uint32_t crcBitByBit(uint32_t crc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

TEST(Checksums, EveryLengthAndAlignmentAgreesWithTheBitRule) {
  std::vector<uint8_t> bytes(size_t(1) << 20 | 300);
  uint32_t s = 2463534242u;
  for (auto& b : bytes) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    b = uint8_t(s >> 11);
  }
  for (size_t align = 0; align < 4; ++align)
    for (size_t n = 0; n <= 600; ++n)
      ASSERT_EQ(u_crc32_buffer(int32_t(n), bytes.data() + align), crcBitByBit(0, bytes.data() + align, n))
          << n << " bytes at offset " << align;
  // Files around the folding's and the blocks' bounds, and past the stream buffer.
  TempDir dir;
  std::string path = dir / "crc_sizes.bin";
  for (size_t n : {size_t(63), size_t(64), size_t(511), size_t(512 + 80), bytes.size()}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_EQ(std::fwrite(bytes.data(), 1, n, f), n);
    std::fclose(f);
    uint32_t crc = 0;
    EXPECT_TRUE(u_file_crc32(path.c_str(), &crc));
    EXPECT_EQ(crc, ~crcBitByBit(~0u, bytes.data(), n)) << n << " bytes";
  }
  std::remove(path.c_str());
}

TEST(TimeStamps, FormatLocalTime) {
  UtcZone utc;
  struct {
    int64_t t;
    const char* text;
  } cases[] = {
      {0, "1970-01-01 00:00:00"},
      {951782400, "2000-02-29 00:00:00"},
      {1709647629, "2024-03-05 14:07:09"},
      {2147483647, "2038-01-19 03:14:07"},
      {4102444800, "2100-01-01 00:00:00"},
  };
  char text[40];
  for (const auto& c : cases) {
    u_format_time(c.t, text);
    EXPECT_STREQ(text, c.text);
  }
  u_timestamp(text);
  EXPECT_EQ(std::string(text).size(), 19u);
}

TEST(Timers, WallClockAndCounter) {
  int64_t s;
  int32_t us;
  int32_t r = u_time_now(&s, &us);
  EXPECT_EQ(r, us);
  EXPECT_EQ(us % 1000, 0);
  EXPECT_NEAR(double(s), double(std::time(nullptr)), 2.0);
  EXPECT_EQ(u_time_zero(), 0);
  int64_t t;
  EXPECT_EQ(u_time(&t), t);

  u_timer_start();
  EXPECT_GE(u_timer_elapsed(), 0.0);
  EXPECT_LT(u_timer_elapsed(), 5.0);
  for (int i = 0; i < 100; ++i) EXPECT_GE(u_timer_lap_usec(), 0);

  int64_t a = u_perf_counter();
  int64_t b = a + 1234567;  // 1234.567 us at our nanosecond counter
  EXPECT_EQ(u_perf_usec_between(a, b), 1235);
  EXPECT_EQ(u_perf_usec_between(b, a), -1235);
  int64_t u1 = u_timer_usec();
  int64_t u2 = u_timer_usec();
  EXPECT_GE(u2, u1);
}

TEST(Random, FifteenBitSequencePerThread) {
  u_srand(1);
  std::vector<int> first;
  for (int i = 0; i < 5; ++i) first.push_back(u_rand15());
  // The classic sequence of the platform generator seeded with 1.
  EXPECT_EQ(first, (std::vector<int>{41, 18467, 6334, 26500, 19169}));

  // Another thread starts from its own seed-1 state and does not disturb ours.
  std::vector<int> other;
  std::thread th([&] {
    for (int i = 0; i < 5; ++i) other.push_back(u_rand15());
  });
  th.join();
  EXPECT_EQ(other, first);
  EXPECT_EQ(u_rand15(), 15724);

  double lo = 1, hi = 0;
  for (int i = 0; i < 100000; ++i) {
    double v = u_rand();
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, 0.0);
  EXPECT_LT(hi, 1.0);
  EXPECT_GE(u_rand_int(), 0);
}

// Both scalings at the generator's ends and in between: seeds whose first 15-bit value is 32767,
// 0 and 41 (seed 1), with the expected values worked from value / 32768 and
// value * 2147483647 / 32767 truncated.
TEST(Random, ScalingsAtTheGeneratorEnds) {
  struct {
    int32_t seed;
    int value;
    double unit;
    int32_t whole;
  } cases[] = {
      {30091, 32767, 32767.0 / 32768.0, 2147483647},
      {20057, 0, 0.0, 0},
      {1, 41, 41.0 / 32768.0, 2687058},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    u_srand(c.seed);
    EXPECT_EQ(u_rand15(), c.value);
    u_srand(c.seed);
    EXPECT_EQ(u_rand(), c.unit);
    u_srand(c.seed);
    EXPECT_EQ(u_rand_int(), c.whole);
  }
}

// Microseconds between two readings round half away from zero, on both sides of zero.
TEST(Timers, CounterIntervalRoundsHalfAwayFromZero) {
  const int64_t a = u_perf_counter();
  struct {
    int64_t nanoseconds;
    int32_t usec;
  } cases[] = {
      {0, 0}, {499, 0}, {500, 1}, {1499, 1}, {1500, 2}, {2500, 3}, {-499, 0}, {-500, -1}, {-1500, -2}, {-2500, -3},
  };
  for (const auto& c : cases) EXPECT_EQ(u_perf_usec_between(a, a + c.nanoseconds), c.usec) << c.nanoseconds;
}

// A stream that fails to read reports 1 and leaves the running value (the start value, as no
// block was read); a path that opens but cannot be read (a directory) is not a checksum.
TEST(Checksums, ReadErrorIsReported) {
  TempDir dir;
  std::string path = dir / "write_only.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);
  uint32_t crc = 0;
  EXPECT_EQ(u_crc32_stream(f, &crc), 1);
  EXPECT_EQ(crc, 0xFFFFFFFFu);
  std::fclose(f);
  f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(u_crc32_stream(f, &crc), 0);
  EXPECT_EQ(crc, 0x352441C2u);
  std::fclose(f);
  EXPECT_FALSE(u_file_crc32(dir.path().c_str(), &crc));
}

}  // namespace

}  // namespace timer_test
