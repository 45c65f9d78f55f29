/*
 * Turns raw memory into text, either as a dump written to a stream or as short strings. Each
 * string function returns its own per-thread buffer, so a result lasts until the same function is
 * called again on that thread.
 */
#include "core/text/byte_dump.h"

#include <cinttypes>
#include <cstring>

#include "core/errors.h"

int32_t u_dump_bytes(FILE* stream, const void* bytes, int32_t n, int32_t format) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (int32_t i = 0; i < n; ++i) {
    if (i % 10 == 0) u_fprintf_flush(stream, "%5d", i);
    switch (format) {
      case 0: u_fprintf_flush(stream, " %3d", b[i]); break;
      case 1: u_fprintf_flush(stream, " %2.2x", b[i]); break;
      case 2: u_fprintf_flush(stream, " %3.3o", b[i]); break;
      default: {
        // One blank, eight digits and the terminator; byte 5 gives " 00000101".
        char bits[10] = " ";
        for (int k = 0; k < 8; ++k) bits[1 + k] = char('0' + ((b[i] >> (7 - k)) & 1));
        bits[9] = 0;
        u_fprintf_flush(stream, "%s", bits);
      }
    }
    // Also ends a short last line: 12 bytes break after index 9 and after index 11.
    if (i % 10 == 9 || i == n - 1) u_fprintf_flush(stream, "\n");
  }
  return n;
}

const char* u_hex_bytes(const void* address, int32_t n, int32_t step) {
  // Room for "0x", 48 digit pairs and the terminator, which is why larger n is turned away first.
  thread_local char text[2 + 2 * 48 + 1];
  if (n > 48) {
    std::memcpy(text, "0x*", 4);
    return text;
  }
  const auto* p = static_cast<const uint8_t*>(address);
  // The third byte is the terminator, so n of 0 leaves "0x".
  std::memcpy(text, "0x", 3);
  for (int32_t i = 0; i < n; ++i, p += step) std::snprintf(text + 2 + 2 * i, 3, "%2.2X", *p);
  return text;
}

const char* u_hex_float(float value) {
  thread_local char text[16];
  uint32_t bits;
  // Copying the bytes reads the pattern without breaking the aliasing rules.
  std::memcpy(&bits, &value, sizeof bits);
  std::snprintf(text, sizeof text, "0x%08" PRIX32, bits);
  return text;
}

const char* u_hex_double(double value) {
  thread_local char text[24];
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::snprintf(text, sizeof text, "0x%016" PRIX64, bits);
  return text;
}

const char* u_phase_res_name(int32_t code) {
  thread_local char text[32];
  static const char* const kNames[] = {"LO", "HI", "SUPER"};
  std::snprintf(text, sizeof text, "%s (%d)", code >= 0 && code <= 2 ? kNames[code] : "UNKNOWN",
                code);
  return text;
}
