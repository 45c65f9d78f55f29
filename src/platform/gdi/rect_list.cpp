/*
 * Keeps regions as growing arrays of rectangles and combines them by cutting and appending. The
 * set operations rely on disjoint inputs and keep their results disjoint, but rl_push does not
 * check this, so its callers must. Combined results are built in local lists and handed to the
 * output last, which lets the output be one of the inputs.
 */
#include "platform/gdi/rect_list.h"

#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"

namespace gdi {

void rl_free(RectList* l) {
  if (l->r) dm_free(l->r);
  *l = RectList{};
}

void rl_clear(RectList* l) { l->n = 0; }

int rl_push(RectList* l, const RECT& r) {
  // An empty rectangle counts as success, so callers can push computed pieces untested.
  if (rect_empty(r)) return 0;
  if (l->n == l->cap) {
    int32_t cap = l->cap ? l->cap * 2 : 4;
    // l->r is replaced only on success, so the list keeps its old block otherwise. Growth may move
    // the array, so r must not refer to an element of l itself.
    void* p = dm_realloc(l->r, size_t(cap) * sizeof(RECT));
    if (!p) return ERR_NO_MEM;
    l->r = static_cast<RECT*>(p);
    l->cap = cap;
  }
  l->r[l->n++] = r;
  return 0;
}

int rl_set_rect(RectList* l, const RECT& r) {
  rl_clear(l);
  return rl_push(l, r);
}

int rl_copy(RectList* out, const RectList* in) {
  // Without this test, clearing out would also empty the input.
  if (out == in) return 0;
  rl_clear(out);
  for (int32_t i = 0; i < in->n; ++i)
    if (int err = rl_push(out, in->r[i])) return err;
  return 0;
}

int rl_intersect_rect(RectList* l, const RECT& r) {
  int32_t k = 0;
  for (int32_t i = 0; i < l->n; ++i) {
    RECT c = rect_intersect(l->r[i], r);
    // k never passes i, so no rectangle is overwritten before it has been read.
    if (!rect_empty(c)) l->r[k++] = c;
  }
  l->n = k;
  return 0;
}

int rl_offset(RectList* l, LONG dx, LONG dy) {
  for (int32_t i = 0; i < l->n; ++i) l->r[i] = rect_offset(l->r[i], dx, dy);
  return 0;
}

namespace {
// Appends the parts of a that lie outside b (at most four rectangles).
int push_difference(RectList* out, const RECT& a, const RECT& b) {
  RECT c = rect_intersect(a, b);
  if (rect_empty(c)) return rl_push(out, a);
  int err = 0;
  // The strips above and below take a's full width, the side pieces only c's height, so none
  // overlap. Cutting 2,3,6,8 out of 0,0,10,10 gives 0,0,10,3, then 0,8,10,10, then 0,3,2,8 and
  // 6,3,10,8.
  err |= rl_push(out, RECT{a.left, a.top, a.right, c.top});
  err |= rl_push(out, RECT{a.left, c.bottom, a.right, a.bottom});
  err |= rl_push(out, RECT{a.left, c.top, c.left, c.bottom});
  err |= rl_push(out, RECT{c.right, c.top, a.right, c.bottom});
  return err ? ERR_NO_MEM : 0;
}

int difference(RectList* out, const RectList* a, const RectList* b) {
  RectList cur, next;
  int err = rl_copy(&cur, a);
  for (int32_t j = 0; !err && j < b->n; ++j) {
    rl_clear(&next);
    for (int32_t i = 0; !err && i < cur.n; ++i) err = push_difference(&next, cur.r[i], b->r[j]);
    // Swapping the structs passes the buffers along: cur holds what is left after rectangle j, and
    // next is reused for the following round.
    RectList t = cur;
    cur = next;
    next = t;
  }
  rl_free(&next);
  if (err) {
    rl_free(&cur);
    rl_clear(out);
    return err;
  }
  // out may be a or b, so it is released only after the last read of both.
  rl_free(out);
  *out = cur;
  return 0;
}

int intersection(RectList* out, const RectList* a, const RectList* b) {
  RectList res;
  for (int32_t i = 0; i < a->n; ++i)
    for (int32_t j = 0; j < b->n; ++j)
      if (rl_push(&res, rect_intersect(a->r[i], b->r[j]))) {
        rl_free(&res);
        rl_clear(out);
        return ERR_NO_MEM;
      }
  rl_free(out);
  *out = res;
  return 0;
}

int append_all(RectList* out, const RectList* in) {
  for (int32_t i = 0; i < in->n; ++i)
    if (int err = rl_push(out, in->r[i])) return err;
  return 0;
}
}  // namespace

int rl_combine(RectList* out, const RectList* a, const RectList* b, int op) {
  switch (op) {
    case RGN_AND:
      return intersection(out, a, b);
    case RGN_DIFF:
      return difference(out, a, b);
    case RGN_OR: {
      RectList res, extra;
      // Only the part of b outside a is added, which keeps the union disjoint: 0,0,10,10 with
      // 5,0,15,10 adds 10,0,15,10.
      int err = difference(&extra, b, a);
      if (!err) err = rl_copy(&res, a);
      if (!err) err = append_all(&res, &extra);
      rl_free(&extra);
      if (err) {
        rl_free(&res);
        rl_clear(out);
        return err;
      }
      rl_free(out);
      *out = res;
      return 0;
    }
    case RGN_XOR: {
      RectList ab, ba;
      int err = difference(&ab, a, b);
      if (!err) err = difference(&ba, b, a);
      if (!err) err = append_all(&ab, &ba);
      rl_free(&ba);
      if (err) {
        rl_free(&ab);
        rl_clear(out);
        return err;
      }
      rl_free(out);
      *out = ab;
      return 0;
    }
    default:
      return rl_copy(out, a);
  }
}

RECT rl_bounds(const RectList* l) {
  // With these zero bounds a half-open test rejects every point, as an empty list should.
  if (l->n == 0) return RECT{0, 0, 0, 0};
  RECT b = l->r[0];
  for (int32_t i = 1; i < l->n; ++i) {
    const RECT& r = l->r[i];
    if (r.left < b.left) b.left = r.left;
    if (r.top < b.top) b.top = r.top;
    if (r.right > b.right) b.right = r.right;
    if (r.bottom > b.bottom) b.bottom = r.bottom;
  }
  return b;
}

bool rl_contains(const RectList* l, LONG x, LONG y) {
  for (int32_t i = 0; i < l->n; ++i) {
    const RECT& r = l->r[i];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

}  // namespace gdi
