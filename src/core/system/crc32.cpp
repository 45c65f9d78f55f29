// The two CRC-32 forms (reflected polynomial 0xEDB88320): the matrix checksum over a buffer and
// the standard CRC of a file. Both give the byte-at-a-time rule's results bit for bit; they only
// take larger steps.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/system/timer.h"
#include "core/fs/whole_file.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TS_CRC_FOLDING 1
#endif

namespace {

// Sixteen bytes per step ("slicing by 16"): table k gives the contribution of a byte followed by
// k zero bytes, so sixteen lookups that do not depend on each other replace sixteen dependent
// ones. Used for the tail of a buffer and on processors without carry-less multiplication.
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
uint32_t crc_by_tables(uint32_t crc, const uint8_t* p, size_t n) {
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

#ifdef TS_CRC_FOLDING
// Folding with carry-less multiplication: the message is kept as four 128-bit lanes; each step
// multiplies a lane's two halves by x^(512+32) and x^(512-32) modulo the polynomial (bit-reflected,
// so the halves swap roles) and adds the next 64 bytes, which keeps the lane congruent to the
// message so far. The lanes are then folded into one (constants for 128 bits), the 128 bits into
// 64 and the 64 into the 32-bit remainder by Barrett reduction (mu = x^64 / P). Each constant is
// x^k mod P reflected and shifted left by one, as the reflected product needs.
#define TS_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))
TS_FOLDING_TARGET inline __m128i load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
// lane * x^k plus the next 16 bytes
TS_FOLDING_TARGET inline __m128i fold(__m128i lane, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)),
                       next);
}
// n is at least 64 and a multiple of 16.
TS_FOLDING_TARGET uint32_t crc_by_folding(uint32_t crc, const uint8_t* p, size_t n) {
  const __m128i k512 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);  // x^(512-32), x^(512+32)
  const __m128i k128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);  // x^(128-32), x^(128+32)
  const __m128i k64 = _mm_set_epi64x(0, 0x0163cd6124);             // x^64
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);  // mu, P
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i a = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
  __m128i b = load(p + 16), c = load(p + 32), d = load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    a = fold(a, k512, load(p));
    b = fold(b, k512, load(p + 16));
    c = fold(c, k512, load(p + 32));
    d = fold(d, k512, load(p + 48));
  }
  a = fold(a, k128, b);
  a = fold(a, k128, c);
  a = fold(a, k128, d);
  for (; n >= 16; p += 16, n -= 16) a = fold(a, k128, load(p));
  // 128 bits to 64: the low half times x^(128-32) added to the high half...
  __m128i x = _mm_xor_si128(_mm_srli_si128(a, 8), _mm_clmulepi64_si128(a, k128, 0x10));
  // ...then the low 32 bits times x^64 added to the rest.
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), k64, 0x00));
  // Barrett: q = (low 32 bits * mu) mod x^32, remainder = x + q * P.
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  return uint32_t(_mm_extract_epi32(_mm_xor_si128(x, q), 1));
}

bool have_folding() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return yes;
}
#endif

uint32_t crc_update(uint32_t crc, const uint8_t* p, size_t n) {
#ifdef TS_CRC_FOLDING
  if (n >= 64 && have_folding()) {
    const size_t whole = n & ~size_t(15);
    crc = crc_by_folding(crc, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  return crc_by_tables(crc, p, n);
}

}  // namespace

uint32_t u_crc32_buffer(int32_t length, const void* data) {
  if (length <= 0) return 0;
  return crc_update(0, static_cast<const uint8_t*>(data), size_t(length));
}

uint32_t u_crc32_update(uint32_t crc, const void* data, size_t length) {
  if (length == 0) return crc;
  return crc_update(crc ^ 0xFFFFFFFFu, static_cast<const uint8_t*>(data), length) ^ 0xFFFFFFFFu;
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
  FILE* f = u_fopen_reading(path, kDataFileLimit);
  if (!f) return false;
  // The blocks of 512 bytes are served from a stream buffer of 1 MiB: one read of the file per
  // MiB instead of one per 4 KiB.
  constexpr size_t kStreamBuffer = size_t(1) << 20;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kStreamBuffer]);
  if (buffer) std::setvbuf(f, buffer.get(), _IOFBF, kStreamBuffer);
  int err = u_crc32_stream(f, crc);
  std::fclose(f);
  return err == 0;
}
