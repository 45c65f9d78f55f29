// An allocator for tests: swapped into the library's hooks, it counts every byte handed out and
// returned, and can be told to fail after a number of allocations.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/hooks.h"

class CountingAllocator {
 public:
  CountingAllocator() {
    saved_ = {dm_alloc, dm_realloc, dm_calloc, dm_free};
    current_ = this;
    dm_alloc = &alloc;
    dm_realloc = &realloc_;
    dm_calloc = &calloc_;
    dm_free = &free_;
  }
  ~CountingAllocator() {
    dm_alloc = saved_.a;
    dm_realloc = saved_.r;
    dm_calloc = saved_.c;
    dm_free = saved_.f;
    current_ = nullptr;
  }
  CountingAllocator(const CountingAllocator&) = delete;
  CountingAllocator& operator=(const CountingAllocator&) = delete;

  size_t live_bytes() const { return live_bytes_; }
  size_t live_blocks() const { return blocks_.size(); }
  size_t allocations() const { return allocations_; }
  // The next n allocations succeed, every later one fails (-1: never fail).
  void fail_after(long n) { fail_after_ = n; }
  // Fresh bytes (not those calloc clears or realloc keeps) hold `byte` instead of whatever the
  // heap left there, so that a reader of memory nothing wrote sees the same garbage every run.
  void fill_fresh(int byte) { fill_ = byte; }
  // Blocks handed out before this allocator took over are released by the hooks it replaced
  // instead of ending the test, for code that frees buffers it already held (a resize).
  void pass_foreign_frees() { foreign_ = true; }

 private:
  struct Saved {
    dm_alloc_fn a;
    dm_realloc_fn r;
    dm_calloc_fn c;
    dm_free_fn f;
  } saved_;
  std::map<void*, size_t> blocks_;
  size_t live_bytes_ = 0;
  size_t allocations_ = 0;
  long fail_after_ = -1;
  int fill_ = -1;
  bool foreign_ = false;
  static inline CountingAllocator* current_ = nullptr;

  bool should_fail() {
    if (fail_after_ == 0) return true;
    if (fail_after_ > 0) --fail_after_;
    return false;
  }
  void track(void* p, size_t n) {
    blocks_[p] = n;
    live_bytes_ += n;
    ++allocations_;
  }
  static void* alloc(size_t n) {
    if (current_->should_fail()) return nullptr;
    void* p = std::malloc(n ? n : 1);
    if (p && current_->fill_ >= 0) std::memset(p, current_->fill_, n);
    current_->track(p, n);
    return p;
  }
  static void* calloc_(size_t n, size_t e) {
    if (current_->should_fail()) return nullptr;
    void* p = std::calloc(n ? n : 1, e ? e : 1);
    current_->track(p, n * e);
    return p;
  }
  static void* realloc_(void* old, size_t n) {
    if (current_->should_fail()) return nullptr;
    void* p = std::malloc(n ? n : 1);
    if (p && current_->fill_ >= 0) std::memset(p, current_->fill_, n);
    if (old) {
      size_t keep = current_->blocks_.at(old);
      std::memcpy(p, old, keep < n ? keep : n);
      free_(old);
    }
    current_->track(p, n);
    return p;
  }
  static void free_(void* p) {
    if (!p) return;  // as free(): owners release what may never have been allocated
    auto it = current_->blocks_.find(p);
    if (it == current_->blocks_.end()) {
      if (!current_->foreign_) std::abort();  // freeing what the hooks never gave out
      current_->saved_.f(p);
      return;
    }
    current_->live_bytes_ -= it->second;
    current_->blocks_.erase(it);
    std::free(p);
  }
};
