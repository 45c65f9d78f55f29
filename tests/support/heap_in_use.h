// The bytes the process's allocator has handed out and not had back, as the allocator itself
// counts them: the sanitizer's allocator in the sanitizer build, the C library's otherwise. Unlike
// the resident size it does not move with pages the allocator keeps for later.
#pragma once
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TS_HEAP_FROM_SANITIZER 1
#endif
#endif
#if !defined(TS_HEAP_FROM_SANITIZER) && defined(__SANITIZE_ADDRESS__)
#define TS_HEAP_FROM_SANITIZER 1
#endif

#ifdef TS_HEAP_FROM_SANITIZER
#include <sanitizer/allocator_interface.h>
inline size_t heap_in_use() { return __sanitizer_get_current_allocated_bytes(); }
#else
#include <malloc.h>
inline size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}
#endif
