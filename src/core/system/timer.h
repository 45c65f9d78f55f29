// Wall-clock and performance-counter timing, local time stamps, the 15-bit per-thread random
// generator and the two CRC-32 forms.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

int32_t u_time_now(int64_t* seconds, int32_t* usec);
double u_time_sec();
double u_timer_start();
double u_timer_elapsed();

void u_perf_init();
int32_t u_timer_lap_usec();
int64_t u_timer_usec();
int64_t u_perf_counter();
int32_t u_perf_usec_between(int64_t first, int64_t second);

int64_t u_time_zero();
int64_t u_time(int64_t* out);
// Local time as "%Y-%m-%d %H:%M:%S"; text holds at least 40 bytes.
void u_format_time(int64_t t, char* text);
void u_timestamp(char* text);
// A local time stamp and a blank, then the text (at most 511 characters) through tb_printf.
void tb_printf_ts(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A 15-bit generator with the classic linear-congruential sequence; its state is per thread and
// starts as if seeded with 1, so a seeded run repeats exactly.
void u_srand(int32_t seed);
int u_rand15();
double u_rand();
int32_t u_rand_int();

// Checksum of matrix data: reflected CRC-32 starting at 0, no final inversion.
uint32_t u_crc32_buffer(int32_t length, const void* data);
// The standard CRC-32 of what remains of an open file; 0 on success, 1 on a read error.
int u_crc32_stream(FILE* f, uint32_t* crc);
bool u_file_crc32(const char* path, uint32_t* crc);
// The standard CRC-32 carried on over more bytes: start with 0; each call continues the last.
uint32_t u_crc32_update(uint32_t crc, const void* data, size_t length);
