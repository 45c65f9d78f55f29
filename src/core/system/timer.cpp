#include "core/system/timer.h"

#include <ctime>

#include <chrono>

namespace {
double g_timer_ref = 0.0;
int64_t g_perf_freq = 0;
int64_t g_perf_last = 0;
int64_t g_perf_cost = -1;
thread_local uint32_t t_rand_state = 1;

// Our performance counter ticks in nanoseconds of the monotonic clock.
int64_t query_frequency() { return 1000000000; }
}  // namespace

int32_t u_time_now(int64_t* seconds, int32_t* usec) {
  static bool tz_loaded = false;
  if (!tz_loaded) {
    tzset();
    tz_loaded = true;
  }
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  *seconds = ms / 1000;
  *usec = int32_t(ms % 1000) * 1000;
  return *usec;
}

double u_time_sec() {
  int64_t s;
  int32_t us;
  u_time_now(&s, &us);
  return double(s) + us / 1000000.0;
}

double u_timer_start() { return g_timer_ref = u_time_sec(); }
double u_timer_elapsed() { return u_time_sec() - g_timer_ref; }

int64_t u_perf_counter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void u_perf_init() {
  g_perf_freq = query_frequency();
  int64_t a = u_perf_counter();
  int64_t b = u_perf_counter();
  g_perf_last = b;
  g_perf_cost = b - a;
}

int32_t u_timer_lap_usec() {
  if (g_perf_cost < 0) u_perf_init();
  int64_t now = u_perf_counter();
  int64_t elapsed = now - g_perf_last - g_perf_cost;
  if (elapsed < 0) elapsed = 0;
  g_perf_last = now;
  return int32_t(double(elapsed) / double(g_perf_freq) * 1000000.0);
}

int64_t u_timer_usec() {
  if (g_perf_cost < 0) u_perf_init();
  int64_t counts = u_perf_counter() - g_perf_cost;
  if (counts < 0) counts = 0;
  return int64_t(double(counts) / double(g_perf_freq) * 1000000.0);
}

int32_t u_perf_usec_between(int64_t first, int64_t second) {
  if (g_perf_freq <= 0) g_perf_freq = query_frequency();
  double x = 1000000.0 * double(second - first) / double(g_perf_freq);
  return int32_t(x >= 0 ? x + 0.5 : x - 0.5);
}

int64_t u_time_zero() { return 0; }

int64_t u_time(int64_t* out) {
  int64_t t = int64_t(std::time(nullptr));
  if (out) *out = t;
  return t;
}

void u_format_time(int64_t t, char* text) {
  time_t tt = time_t(t);
  tm local;
  if (!localtime_r(&tt, &local)) {
    text[0] = '\0';
    return;
  }
  std::strftime(text, 40, "%Y-%m-%d %H:%M:%S", &local);
}

void u_timestamp(char* text) { u_format_time(u_time(nullptr), text); }

void u_srand(int32_t seed) { t_rand_state = uint32_t(seed); }

int u_rand15() {
  t_rand_state = t_rand_state * 214013u + 2531011u;
  return int((t_rand_state >> 16) & 0x7FFF);
}

double u_rand() { return u_rand15() / 32768.0; }
int32_t u_rand_int() { return int32_t(u_rand15() * 2147483647.0 / 32767.0); }

namespace {
// Reflected CRC-32 (polynomial 0xEDB88320), sixteen bytes per step ("slicing by 16"): table k
// gives the contribution of a byte followed by k zero bytes, so sixteen lookups that do not depend
// on each other replace sixteen dependent ones. The result is that of the byte-at-a-time rule.
struct CrcTables {
  uint32_t v[16][256];
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      v[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 16; ++k) v[k][i] = (v[k - 1][i] >> 8) ^ v[0][v[k - 1][i] & 0xFF];
  }
};
const CrcTables& crc_tables() {
  static const CrcTables tables;
  return tables;
}
// Little-endian load, independent of the host's byte order.
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t crc_update(uint32_t crc, const uint8_t* p, size_t n) {
  const auto& t = crc_tables().v;
  for (; n >= 16; p += 16, n -= 16) {
    const uint32_t a = crc ^ le32(p), b = le32(p + 4), c = le32(p + 8), d = le32(p + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
  }
  for (; n > 0; ++p, --n) crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
  return crc;
}
}  // namespace

uint32_t u_crc32_buffer(int32_t length, const void* data) {
  if (length <= 0) return 0;
  return crc_update(0, static_cast<const uint8_t*>(data), size_t(length));
}

int u_crc32_stream(FILE* f, uint32_t* crc) {
  uint32_t c = 0xFFFFFFFFu;
  uint8_t block[512];
  for (;;) {
    size_t n = std::fread(block, 1, sizeof block, f);
    if (n == 0) break;
    c = crc_update(c, block, n);
  }
  if (std::ferror(f)) {
    *crc = c;
    return 1;
  }
  *crc = c ^ 0xFFFFFFFFu;
  return 0;
}

bool u_file_crc32(const char* path, uint32_t* crc) {
  *crc = 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  int err = u_crc32_stream(f, crc);
  std::fclose(f);
  return err == 0;
}
