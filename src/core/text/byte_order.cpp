#include "core/text/byte_order.h"

#include <algorithm>
#include <cassert>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/hooks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TS_X86_SHUFFLES 1
#endif

namespace {

constexpr bool kHostIsBig = std::endian::native == std::endian::big;

// Byte-wise loads and stores: the source may be a block at any place of a mapped file.
template <int kSize>
void swap_scalar(void* dst, const void* src, size_t n) {
  using T = std::conditional_t<kSize == 2, uint16_t, uint32_t>;
  auto* d = static_cast<unsigned char*>(dst);
  auto* s = static_cast<const unsigned char*>(src);
  for (size_t i = 0; i < n; ++i) {
    T v;
    std::memcpy(&v, s + kSize * i, kSize);
    if constexpr (kSize == 2)
      v = __builtin_bswap16(v);
    else
      v = __builtin_bswap32(v);
    std::memcpy(d + kSize * i, &v, kSize);
  }
}

#if TS_X86_SHUFFLES
// The scalar loop over the bytes a vector loop left.
template <int kSize>
void swap_tail(uint8_t* d, const uint8_t* s, size_t bytes) {
  swap_scalar<kSize>(d, s, bytes / kSize);
}

// Where each byte of 32 goes when the items of kSize bytes are reversed.
template <int kSize>
__attribute__((target("avx2"))) __m256i order_avx2() {
  return kSize == 2 ? _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,  //
                                       1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                    : _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,  //
                                       3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
}

// One byte shuffle per 32 bytes; the tail goes through the scalar loop. kStream: the stores go
// around the caches, which needs dst on a 32-byte boundary.
template <int kSize, bool kStream = false>
__attribute__((target("avx2"))) void swap_avx2(void* dst, const void* src, size_t n) {
  const __m256i order = order_avx2<kSize>();
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  size_t bytes = n * kSize, i = 0;
  for (; i + 64 <= bytes; i += 64) {
    __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), order);
    __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32)), order);
    if constexpr (kStream) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(d + i), a);
      _mm256_stream_si256(reinterpret_cast<__m256i*>(d + i + 32), b);
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), a);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), b);
    }
  }
  // Streamed stores are not ordered with the ones that follow; the fence makes the block visible
  // to another thread before anything the caller stores afterwards (such as a flag saying it is read).
  if constexpr (kStream) _mm_sfence();
  swap_tail<kSize>(d + i, s + i, bytes - i);
}

// The shuffle with stores that go around the caches from the destination's first 32-byte
// boundary on: the items before it go through the ordinary stores, and so does a whole block
// whose items cannot reach one (a 16-bit block at an odd address).
template <int kSize>
__attribute__((target("avx2"))) void stream_avx2(void* dst, const void* src, size_t n) {
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  const size_t bytes = n * kSize, head = (32 - uintptr_t(d) % 32) % 32;
  if (head % kSize != 0 || head + 64 > bytes) {
    swap_avx2<kSize>(dst, src, n);
    return;
  }
  swap_avx2<kSize>(d, s, head / kSize);
  swap_avx2<kSize, true>(d + head, s + head, n - head / kSize);
}

// Plain SSE2 has no byte shuffle: swap the bytes of each 16-bit half with shifts, then the halves.
template <int kSize>
void swap_sse2(void* dst, const void* src, size_t n) {
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  size_t bytes = n * kSize, i = 0;
  for (; i + 16 <= bytes; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    if (kSize == 4) x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), x);
  }
  swap_tail<kSize>(d + i, s + i, bytes - i);
}

using SwapFn = void (*)(void*, const void*, size_t);
struct Swappers {
  SwapFn s16, s32, stream16, stream32;
};
const Swappers& swappers() {
  static const Swappers chosen = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
      return Swappers{swap_avx2<2>, swap_avx2<4>, stream_avx2<2>, stream_avx2<4>};
    return Swappers{swap_sse2<2>, swap_sse2<4>, swap_sse2<2>, swap_sse2<4>};
  }();
  return chosen;
}
#endif

template <int kSize, bool kStream = false>
void be_copy(void* dst, const void* src, size_t n) {
  if (kHostIsBig) {
    if (dst != src) std::memmove(dst, src, n * kSize);
    return;
  }
#if TS_X86_SHUFFLES
  const Swappers& use = swappers();
  if (kStream)
    (kSize == 2 ? use.stream16 : use.stream32)(dst, src, n);
  else
    (kSize == 2 ? use.s16 : use.s32)(dst, src, n);
#else
  swap_scalar<kSize>(dst, src, n);
#endif
}

}  // namespace

void u_be16_copy_from(void* dst, const void* src, size_t n) { be_copy<2>(dst, src, n); }
void u_be32_copy_from(void* dst, const void* src, size_t n) { be_copy<4>(dst, src, n); }
void u_be16_stream_from(void* dst, const void* src, size_t n) { be_copy<2, true>(dst, src, n); }
void u_be32_stream_from(void* dst, const void* src, size_t n) { be_copy<4, true>(dst, src, n); }
void u_be16_copy(uint16_t* dst, const uint16_t* src, size_t n) { u_be16_copy_from(dst, src, n); }
void u_be32_copy(uint32_t* dst, const uint32_t* src, size_t n) { u_be32_copy_from(dst, src, n); }

void u_swap_bytes(void* item, int size) {
  if (size != 2 && size != 4 && size != 8) {
    // A wrong size is a fault of the calling code: it stops a debug build and leaves the item
    // alone in a release.
    tb_printf("u_swap_bytes: n=%d\n", size);
    assert(!"u_swap_bytes: the size must be 2, 4 or 8");
    return;
  }
  auto* b = static_cast<unsigned char*>(item);
  std::reverse(b, b + size);
}
