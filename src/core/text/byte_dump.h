// Raw bytes and floating-point bit patterns as text, for the dumps and the log.
#pragma once
#include <cstdint>
#include <cstdio>

// Prints the bytes ten per line, each line beginning with the index of its first byte ("%5d");
// a byte is " %3d" (format 0), " %2.2x" (1), " %3.3o" (2) or a blank and eight binary digits,
// most significant first (3). Answers n.
int32_t u_dump_bytes(FILE* stream, const void* bytes, int32_t n, int32_t format);

// "0x" and two upper-case hex digits per byte for n bytes from the address, moving step bytes
// each time (a negative step walks backwards); "0x*" for n above 48. Per-thread text.
const char* u_hex_bytes(const void* address, int32_t n, int32_t step);
// The bit pattern, most significant byte first: 1.0f gives 0x3F800000. Per-thread text.
const char* u_hex_float(float value);
const char* u_hex_double(double value);

// "LO (0)", "HI (1)", "SUPER (2)" or "UNKNOWN (%d)". Per-thread text.
const char* u_phase_res_name(int32_t code);
