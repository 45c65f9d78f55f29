// Internal to the library: the scan-line flood fill as a template, so that callers with their own
// membership and marking steps (region growing, the trimmers) get them inlined. u_flood_fill is this
// fill behind two callbacks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "core/hooks.h"

namespace flood {

// A run of taken points of one row whose neighbouring rows are still to be searched.
struct Span {
  int32_t y, left, right;
};

// A growing stack of spans in memory from the allocation hooks.
class SpanStack {
 public:
  SpanStack() = default;
  ~SpanStack() {
    if (items_) dm_free(items_);
  }
  SpanStack(const SpanStack&) = delete;
  SpanStack& operator=(const SpanStack&) = delete;
  bool push(Span s) {
    if (count_ == capacity_) {
      size_t cap = capacity_ ? capacity_ * 2 : 256;
      void* p = dm_realloc(items_, cap * sizeof(Span));
      if (!p) return false;
      items_ = static_cast<Span*>(p);
      capacity_ = cap;
    }
    items_[count_++] = s;
    return true;
  }
  bool empty() const { return count_ == 0; }
  Span pop() { return items_[--count_]; }

 private:
  Span* items_ = nullptr;
  size_t count_ = 0, capacity_ = 0;
};

// Fills the 4-connected area around the seed (already taken by the caller) within columns x0 .. x1
// and rows y0 .. y1. member(x, y) says whether a probed point joins; mark(x, y) takes it, after
// which it must no longer be a member. Answers 0 or ERR_NO_MEM.
template <typename Member, typename Mark>
int fill(int seed_x, int seed_y, int x0, int y0, int x1, int y1, Member member, Mark mark) {
  SpanStack stack;
  auto extend = [&](int x, int y, Span* s) {
    int l = x, r = x;
    while (l > x0 && member(l - 1, y)) mark(--l, y);
    while (r < x1 && member(r + 1, y)) mark(++r, y);
    *s = {y, l, r};
  };
  Span s;
  extend(seed_x, seed_y, &s);
  if (!stack.push(s)) return ERR_NO_MEM;
  while (!stack.empty()) {
    const Span cur = stack.pop();
    for (int y = cur.y - 1; y <= cur.y + 1; y += 2) {
      if (y < y0 || y > y1) continue;
      for (int x = cur.left; x <= cur.right; ++x) {
        if (!member(x, y)) continue;
        mark(x, y);
        Span run;
        extend(x, y, &run);
        if (!stack.push(run)) return ERR_NO_MEM;
        x = run.right + 1;  // the point after the run did not join
      }
    }
  }
  return 0;
}

}  // namespace flood
