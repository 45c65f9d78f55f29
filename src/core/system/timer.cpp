/*
 * Reads two clocks: the wall clock for dates and the u_timer_start pair, and the monotonic clock
 * for laps and counter differences. Lap and reference values are shared by the whole process, so
 * overlapping measurements disturb each other, while the random state belongs to each thread. The
 * lap and microsecond timers initialise themselves on first use.
 */
#include "core/system/timer.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include <chrono>

#include "core/hooks.h"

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
  // Resolution is one millisecond, so the microseconds are multiples of 1000.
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
  // Two readings back to back estimate the cost of a reading, which later measurements subtract; a
  // negative value marks it as not yet measured.
  g_perf_cost = b - a;
}

int32_t u_timer_lap_usec() {
  if (g_perf_cost < 0) u_perf_init();
  int64_t now = u_perf_counter();
  int64_t elapsed = now - g_perf_last - g_perf_cost;
  // A lap shorter than the estimated cost would come out negative.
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
  // The cast truncates toward zero, so half is added away from zero: 1500 ns gives 2 and -1500 ns
  // gives -2.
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
  // Unsigned arithmetic wraps modulo 2^32 as the sequence needs. From state 1 the next is 2745024,
  // whose upper bits give 41.
  t_rand_state = t_rand_state * 214013u + 2531011u;
  return int((t_rand_state >> 16) & 0x7FFF);
}

// Dividing by 32768 keeps the result below 1.
double u_rand() { return u_rand15() / 32768.0; }
// Spreads 0 to 32767 over 0 to 2147483647, so only 32768 different values occur.
int32_t u_rand_int() { return int32_t(u_rand15() * 2147483647.0 / 32767.0); }

void tb_printf_ts(const char* fmt, ...) {
  char stamp[40];
  u_timestamp(stamp);
  tb_printf("%s ", stamp);
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  tb_printf("%s", text);
}
