#include "core/hooks.h"

#include <malloc.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "core/errors.h"

namespace {

// The blocks the default allocation hooks handed out and have not taken back, so that a pointer
// can be asked about (is it a live block of ours, and how large) without touching memory that
// may not be a heap block at all. Each shard is an open-addressed table of addresses under its
// own lock, so recording a block allocates nothing and threads that allocate at once rarely meet.
class HookBlocks {
 public:
  void add(void* p) {
    const uint64_t h = hash(p);
    Shard& s = shards_[h >> 58];
    std::lock_guard lock(s.mutex);
    if ((s.used + 1) * 4 > s.cap * 3) s.rehash();
    for (size_t i = h & (s.cap - 1);; i = (i + 1) & (s.cap - 1)) {
      if (s.slots[i] <= kGone) {
        if (s.slots[i] == kEmpty) ++s.used;
        s.slots[i] = uintptr_t(p);
        ++s.live;
        return;
      }
    }
  }
  void remove(void* p) {
    const uint64_t h = hash(p);
    Shard& s = shards_[h >> 58];
    std::lock_guard lock(s.mutex);
    if (size_t i = s.find(h, p); i != kNotHeld) {
      s.slots[i] = kGone;
      --s.live;
    }
  }
  bool holds(const void* p) {
    const uint64_t h = hash(p);
    Shard& s = shards_[h >> 58];
    std::lock_guard lock(s.mutex);
    return s.find(h, p) != kNotHeld;
  }

 private:
  static constexpr uintptr_t kEmpty = 0, kGone = 1;  // no heap block lies at address 0 or 1
  static constexpr size_t kNotHeld = SIZE_MAX;
  static uint64_t hash(const void* p) { return uint64_t(uintptr_t(p)) * 0x9E3779B97F4A7C15ull; }

  struct alignas(64) Shard {  // a cache line each, so that threads on two shards do not meet
    std::mutex mutex;
    uintptr_t* slots = nullptr;
    size_t cap = 0, used = 0, live = 0;  // used counts removed slots too, until a rehash

    size_t find(uint64_t h, const void* p) const {
      if (!cap) return kNotHeld;
      for (size_t i = h & (cap - 1);; i = (i + 1) & (cap - 1)) {
        if (slots[i] == uintptr_t(p)) return i;
        if (slots[i] == kEmpty) return kNotHeld;
      }
    }
    // Doubles the table when it is half full of live blocks, else only sweeps out removed slots.
    // The table's own memory comes from the heap directly, never through the hooks.
    void rehash() {
      size_t ncap = cap ? cap : 64;
      while ((live + 1) * 2 > ncap) ncap *= 2;
      auto* fresh = static_cast<uintptr_t*>(std::calloc(ncap, sizeof(uintptr_t)));
      if (!fresh) std::abort();
      for (size_t j = 0; j < cap; ++j) {
        if (slots[j] <= kGone) continue;
        size_t i = hash(reinterpret_cast<void*>(slots[j])) & (ncap - 1);
        while (fresh[i] != kEmpty) i = (i + 1) & (ncap - 1);
        fresh[i] = slots[j];
      }
      std::free(slots);
      slots = fresh;
      cap = ncap;
      used = live;
    }
  };
  std::array<Shard, 64> shards_;
};

// Built on first use and never destroyed: allocations come from static constructors before main
// and frees from static destructors after it.
HookBlocks& hook_blocks() {
  static HookBlocks* table = new HookBlocks;
  return *table;
}

void* std_malloc(size_t n) {
  void* p = std::malloc(n);
  if (p) hook_blocks().add(p);
  return p;
}
void* std_realloc(void* p, size_t n) {
  // The old block leaves the table first: once realloc has freed it another thread may be handed
  // the same address. A failed realloc leaves it where it was (a size of 0 frees it).
  if (p) hook_blocks().remove(p);
  void* q = std::realloc(p, n);
  if (q) {
    hook_blocks().add(q);
  } else if (p && n != 0) {
    hook_blocks().add(p);
  }
  return q;
}
void* std_calloc(size_t n, size_t e) {
  void* p = std::calloc(n, e);
  if (p) hook_blocks().add(p);
  return p;
}
void std_free(void* p) {
  if (p) hook_blocks().remove(p);
  std::free(p);
}
int no_abort(void*) { return 0; }
int no_abort_now() { return 0; }
void no_flush() {}
void no_dbg_plot(const datamat*, int32_t, int32_t, const char*, uint8_t) {}
void no_dbg_plot_free() {}
}  // namespace

int tb_confirm_default(const char*, ...) { return 0; }

int64_t dm_hook_block_size(const void* p) {
  if (!p || !hook_blocks().holds(p)) return -1;
  return int64_t(malloc_usable_size(const_cast<void*>(p)));
}

dm_alloc_fn dm_alloc = std_malloc;
dm_realloc_fn dm_realloc = std_realloc;
dm_calloc_fn dm_calloc = std_calloc;
dm_free_fn dm_free = std_free;
tb_printf_fn tb_printf = tb_printf_stderr;
tb_confirm_fn tb_confirm = tb_confirm_default;
tb_check_abort_fn tb_check_abort = no_abort;
tb_check_abort_now_fn tb_check_abort_now = no_abort_now;
tb_flush_events_fn tb_flush_events = no_flush;
tb_dbg_fc_plot_fn tb_dbg_fc_plot = no_dbg_plot;
tb_dbg_fc_plot_free_fn tb_dbg_fc_plot_free = no_dbg_plot_free;
