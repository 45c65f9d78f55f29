/*
 * Keeps regions as linked rectangles whose nodes circulate between lists and one shared pool.
 * Subtracting and intersecting build their answer from pool nodes, while clipping and merging edit
 * the list in place and return dropped nodes. After a call that consumes the list, callers must go
 * on with the answer, since the old first node may already serve another region. Nodes work on
 * their stored fields; other Quads passed in are read through their overridable readers.
 */
#include "toolkit/geometry/rect_list.h"

#include <cstdio>

#include "runtime/class_def.h"
#include "runtime/object_access.h"

using quad_geom::Bounds;
using rt::sel;

TS_CLASS(RectList, Quad, "#SSii@", rt::Archivable::yes, TS_FIELDS(next_), TS_OP("next", next),
         TS_OP("successor:", successor), TS_OP("append:", append), TS_OP("appendList:", appendList),
         TS_OP("size", size), TS_OP("copyList", copyList), TS_OP("subtract::::", subtract),
         TS_OP("subtract:", subtract), TS_OP("subtractList:", subtractList),
         TS_OP("subtractAreaOutside:", subtractAreaOutside), TS_OP("intersectList:", intersectList),
         TS_OP("intersectsList:", intersectsList), TS_OP("combineList", combineList),
         TS_OP("addDependent:", addDependent), TS_FACTORY("new", create), TS_FACTORY("initialize", initialize));

namespace {

constexpr int kFirstPool = 2000;

// The idle nodes form a stack linked through their own next_. created counts constructor runs and
// does not fall when a node is pooled, so created minus idleCount tells how many nodes are out in
// use.
struct Pool {
  RectList* idle = nullptr;
  int32_t idleCount = 0;
  int32_t created = 0;
  bool filled = false;
};

// Never destroyed: nodes may be released by static destructors.
Pool& the_pool() {
  static Pool* p = new Pool;
  return *p;
}

using Access = rt::detail::ObjectAccess;

}  // namespace

// Counting here rather than in create() covers the first filling, later extra nodes and copies
// alike, and leaves recycled nodes uncounted.
RectList::RectList() noexcept { ++the_pool().created; }

// The copy starts with the original's successor, so both lead to the same tail until that link is
// replaced.
RectList::RectList(const RectList& other) noexcept : Quad(other), next_(other.next_) { ++the_pool().created; }

// ---- pool and lifetime

const rt::Class* RectList::initialize() {
  Pool& p = the_pool();
  if (!p.filled) {
    // Set before the loop, so a nested call during the filling returns at once instead of filling
    // again.
    p.filled = true;
    for (int i = 0; i < kFirstPool; ++i) rt::make<RectList>()->pool();
  }
  return staticClass();
}

// A pooled node is marked freed, so that a message sent through a stale reference is reported
// as one sent to a freed object; taking it out clears the mark.
void RectList::pool() {
  Pool& p = the_pool();
  // The link now serves the idle stack and the old successor is lost, so callers that still need
  // it must read it before pooling a node.
  next_ = p.idle;
  p.idle = this;
  ++p.idleCount;
  Access::set(this, Access::kReleased);
}

RectList* RectList::create() {
  // Makes the pool ready even when nobody has called initialize() before the first node is wanted.
  initialize();
  Pool& p = the_pool();
  RectList* n = p.idle;
  if (!n) return rt::make<RectList>();
  // Must come before next_ is cleared below, or the rest of the idle stack would be lost.
  p.idle = n->next_;
  --p.idleCount;
  Access::clear(n, Access::kReleased);
  n->next_ = nullptr;
  // A recycled node still holds the rectangle of its last list; this restores what a newly
  // constructed node has.
  n->setRaw(0, pt_make(1, 1));
  return n;
}

RectList* RectList::node(PT origin, PT extent) {
  RectList* n = create();
  n->setRaw(origin, extent);
  return n;
}

RectList* RectList::take(const Bounds& b) {
  RectList* n = create();
  n->setBounds(b);
  return n;
}

int32_t RectList::nodeCount() { return the_pool().created; }

int32_t RectList::poolSize() { return the_pool().idleCount; }

void RectList::terminate() { freeAll(); }

Quad* RectList::freeAll() {
  RectList* n = this;
  while (n) {
    // pool() overwrites next_, so the successor is fetched first.
    RectList* following = n->next_;
    n->pool();
    n = following;
  }
  return nullptr;
}

rt::Object* RectList::addDependent(rt::Object*) {
  error("RectLists cannot have dependents");
  return this;
}

void RectList::disownLinks() {
  Quad::disownLinks();
  if (next_) next_->notOwner();
}

// ---- fields

Bounds RectList::bounds() const {
  // Turns origin and extent into inclusive edges: origin (10, 20) with extent (5, 4) gives 10, 20,
  // 14, 23. setBounds is the reverse.
  PT o = rawOrigin(), e = rawExtent();
  int16_t l = pt_x(o), t = pt_y(o);
  return {l, t, static_cast<int16_t>(l + pt_x(e) - 1), static_cast<int16_t>(t + pt_y(e) - 1)};
}

void RectList::setBounds(const Bounds& b) { setRaw(pt_make(b.l, b.t), pt_make(b.r - b.l + 1, b.b - b.t + 1)); }

// Bounds of a rectangle that may be a node (its fields) or any other Quad (its readers).
Bounds RectList::boundsOf(Quad* q) {
  // q must not be null; the methods that call this test it first.
  if (q->is<RectList>()) return static_cast<RectList*>(q)->bounds();
  PT o = q->origin(), c = q->corner();
  return {pt_x(o), pt_y(o), pt_x(c), pt_y(c)};
}

// ---- list structure

RectList* RectList::successor(RectList* n) {
  // The old tail is handed back, not pooled, so the caller becomes responsible for it.
  RectList* was = next_;
  next_ = n;
  return was;
}

RectList* RectList::append(RectList* n) {
  // The new node takes over the old successor before next_ changes; the other way round the tail
  // would be lost.
  if (n) n->next_ = next_;
  next_ = n;
  return this;
}

RectList* RectList::appendList(RectList* list) {
  // Walks to the end, so the cost grows with this list's length. The two lists must not share
  // nodes, or the new link could close a ring that no walk would ever leave.
  RectList* last = this;
  while (last->next_) last = last->next_;
  last->next_ = list;
  return this;
}

uint32_t RectList::size() const {
  uint32_t n = 0;
  for (const RectList* r = this; r; r = r->next_) ++n;
  return n;
}

RectList* RectList::copyList() const {
  RectList* head = nullptr;
  // tail points at the link to fill next, first head and then each new node's next_, which keeps
  // the order without a special case for the first node.
  RectList** tail = &head;
  for (const RectList* r = this; r; r = r->next_) {
    RectList* c = take(r->bounds());
    *tail = c;
    tail = &c->next_;
  }
  return head;
}

RectList* RectList::moveBy(PT delta) {
  for (RectList* r = this; r; r = r->next_) r->setRaw(pt_add(r->rawOrigin(), delta), r->rawExtent());
  return this;
}

// ---- region algebra

RectList* RectList::subtract(int16_t cl, int16_t ct, int16_t cr, int16_t cb) {
  // Pieces are pushed at the front, so the answer does not keep the receiver's order.
  RectList* result = nullptr;
  auto push = [&result](int32_t l, int32_t t, int32_t r, int32_t b) {
    RectList* n = take({l, t, r, b});
    n->next_ = result;
    result = n;
  };
  for (RectList* node = this; node; node = node->next_) {
    Bounds R = node->bounds();
    // The cut misses this node. It is still copied, because all the receiver's nodes are pooled at
    // the end.
    if (cr < R.l || R.r < cl || cb < R.t || R.b < ct) {
      push(R.l, R.t, R.r, R.b);
      continue;
    }
    // Top and bottom strips take the full width, and the side strips only the rows between them,
    // so pieces never overlap. Cutting (3, 3)-(6, 6) from (0, 0)-(9, 9) leaves rows 0 to 2, rows 7
    // to 9, and in rows 3 to 6 the columns 0 to 2 and 7 to 9. A node wholly covered leaves
    // nothing.
    int32_t rowTop = R.t > ct ? R.t : ct;
    int32_t rowBottom = R.b < cb ? R.b : cb;
    if (ct > R.t) push(R.l, R.t, R.r, ct - 1);
    if (cb < R.b) push(R.l, cb + 1, R.r, R.b);
    if (cl > R.l) push(R.l, rowTop, cl - 1, rowBottom);
    if (cr < R.r) push(cr + 1, rowTop, R.r, rowBottom);
  }
  // Only now, since the loop was still reading these nodes.
  freeAll();
  return result;
}

RectList* RectList::subtract(Quad* q) {
  if (!q) return this;
  // The edges are copied out before the list is consumed, so q may even be one of its nodes.
  Bounds c = boundsOf(q);
  return subtract(static_cast<int16_t>(c.l), static_cast<int16_t>(c.t), static_cast<int16_t>(c.r),
                  static_cast<int16_t>(c.b));
}

RectList* RectList::subtractList(RectList* cuts) {
  // Each round consumes the region of the round before and stops once nothing is left. cuts must
  // not share nodes with this list, because they would be pooled while the loop still follows
  // them.
  RectList* region = this;
  for (RectList* c = cuts; c && region; c = c->next_) region = region->subtract(c);
  return region;
}

RectList* RectList::subtractAreaOutside(Quad* r) {
  if (!r) return this;
  Bounds clip = boundsOf(r);
  // The last node kept so far; null means that node is still the first one.
  RectList* prev = nullptr;
  RectList* node = this;
  while (node) {
    Bounds common;
    if (quad_geom::intersect(node->bounds(), clip, &common)) {
      node->setBounds(common);
      prev = node;
      node = node->next_;
      continue;
    }
    if (prev) {
      // A kept node precedes this one: unlink it.
      prev->next_ = node->next_;
      node->pool();
      node = prev->next_;
    } else if (node->next_) {
      // The first node goes: its successor moves into it, so the caller's reference stays good.
      RectList* following = node->next_;
      // node does not advance, because the rectangle moved into it has yet to be clipped. Clipping
      // columns 20 to 29 and 5 to 14 to 0 to 9 puts 5 to 14 in the first node, and the next round
      // trims it to 5 to 9.
      node->setRaw(following->rawOrigin(), following->rawExtent());
      node->next_ = following->next_;
      following->pool();
    } else {
      node->pool();
      return nullptr;
    }
  }
  return this;
}

RectList* RectList::intersectList(Quad* a) {
  if (!a) return nullptr;
  RectList* head = nullptr;
  auto collect = [&head](const Bounds& b) {
    RectList* n = take(b);
    if (!head) {
      head = n;
    } else {
      // Later results go directly behind the first, which avoids a walk to the end: A, B, C end up
      // as A, C, B.
      n->next_ = head->next_;
      head->next_ = n;
    }
  };
  Bounds common;
  if (a->is<RectList>()) {
    for (RectList* an = static_cast<RectList*>(a); an; an = an->next_)
      for (RectList* n = this; n; n = n->next_)
        if (quad_geom::intersect(an->bounds(), n->bounds(), &common)) collect(common);
  } else {
    Bounds ab = boundsOf(a);
    for (RectList* n = this; n; n = n->next_)
      if (quad_geom::intersect(n->bounds(), ab, &common)) collect(common);
  }
  return head;
}

int RectList::intersectsList(Quad* a) {
  // The argument is followed through the virtual next(), so a plain Quad counts as a list of one
  // and null as an empty one.
  for (RectList* n = this; n; n = n->next_)
    for (Quad* q = a; q; q = q->next())
      if (n->intersects(q)) return 1;
  return 0;
}

RectList* RectList::combineList() {
  RectList* entry = this;
  RectList* first = this;
  bool entryAbsorbed = false;
  for (RectList* node = first; node; node = node->next_) {
    RectList** link = &node->next_;
    while (*link) {
      RectList* c = *link;
      // After a restart the scan also meets node itself. It must be skipped, since a rectangle one
      // column wide would pass the merge test against itself.
      if (c == node || !node->combineWith(c)) {
        link = &c->next_;
        continue;
      }
      *link = c->next_;
      // The caller still holds the entry node, so it is unlinked but kept out of the pool for the
      // step after the loop.
      if (c == entry)
        entryAbsorbed = true;
      else
        c->pool();
      // A grown rectangle may now fit one it was refused before. With equal rows and columns 0 to
      // 4, 10 to 14 and 5 to 9, the first node refuses the second, takes the third to become 0 to
      // 9, and only then can take 10 to 14.
      link = &first;  // start over from the first node
    }
  }
  if (entryAbsorbed) {
    // Keep the caller's first node object: the new first node's contents move into it.
    RectList* head = first;
    entry->setRaw(head->rawOrigin(), head->rawExtent());
    entry->next_ = head->next_;
    head->next_ = nullptr;
    head->pool();
  }
  return entry;
}

// ---- this node alone

int RectList::containsRect(Quad* q) {
  if (!q) return 0;
  Bounds s = bounds(), o = boundsOf(q);
  return o.l >= s.l && o.t >= s.t && o.r <= s.r && o.b <= s.b ? 1 : 0;
}

int RectList::containsPt(PT p) {
  Bounds s = bounds();
  return pt_x(p) >= s.l && pt_x(p) <= s.r && pt_y(p) >= s.t && pt_y(p) <= s.b ? 1 : 0;
}

int RectList::intersects(Quad* q) {
  if (!q) return 0;
  Bounds common;
  return quad_geom::intersect(bounds(), boundsOf(q), &common) ? 1 : 0;
}

// The answer is a single pool node, which the caller must release.
Quad* RectList::intersect(Quad* q) {
  if (!q) return nullptr;
  Bounds common;
  if (!quad_geom::intersect(bounds(), boundsOf(q), &common)) return nullptr;
  return take(common);
}

// Grows this node only; q is neither unlinked nor pooled, which combineList does itself.
int RectList::combineWith(Quad* q) {
  if (!q) return 0;
  Bounds u;
  if (!quad_geom::combine(bounds(), boundsOf(q), &u)) return 0;
  setBounds(u);
  return 1;
}

Quad* RectList::printOn(void* file) {
  if (!file) return this;
  FILE* f = static_cast<FILE*>(file);
  for (const RectList* n = this; n; n = n->next_) {
    PT o = n->rawOrigin(), e = n->rawExtent();
    std::fprintf(f, "%s=(%d@%d),(%d@%d)", n->name(), pt_x(o), pt_y(o), pt_x(e), pt_y(e));
    std::fputs(n->next_ ? " next= " : "\n", f);
  }
  return this;
}

// ---- nil-safe forms

RectList* RectList::subtractFrom(RectList* region, Quad* cut) { return region ? region->subtract(cut) : nullptr; }

RectList* RectList::subtractListFrom(RectList* region, RectList* cuts) {
  return region ? region->subtractList(cuts) : nullptr;
}

RectList* RectList::intersectionOf(RectList* region, Quad* a) { return region ? region->intersectList(a) : nullptr; }

RectList* RectList::copyOf(const RectList* region) { return region ? region->copyList() : nullptr; }

// Neither list is copied: the answer is made of the arguments' own nodes, so it takes over the
// ownership of both.
RectList* RectList::concat(RectList* a, RectList* b) { return a ? a->appendList(b) : b; }

uint32_t RectList::sizeOf(const RectList* region) { return region ? region->size() : 0; }

void RectList::release(RectList* region) {
  if (region) region->freeAll();
}
