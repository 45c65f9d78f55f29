// A screen region as a singly linked list of rectangles. Each node is a Quad with a link to the
// next; the list is named by its first node and nil is the empty region. Regions are made and
// dropped on every redraw, so nodes are never given back to the allocator: they are recycled
// through a class-wide pool that starts with 2000 nodes.
//
// Whoever holds the first node owns the whole list. The operations marked "consumes" give the
// receiver's nodes back to the pool; the caller keeps only the list they answer. Member functions
// need a real receiver; the static forms at the end also take nil (the empty region).
#pragma once
#include <cstdint>

#include "toolkit/geometry/quad.h"

class RectList : public Quad {
  TS_OBJECT(RectList)
 public:
  RectList() noexcept;
  // A deep copy's node, counted with the rest since it, too, ends in the pool.
  RectList(const RectList& other) noexcept;
  using Quad::extent;
  using Quad::origin;

  // ---- pool and lifetime
  // Fills the pool on first use; later calls do nothing.
  static const rt::Class* initialize();
  // "new": a node from the pool (a fresh one when the pool is empty), origin (0, 0), extent
  // (1, 1), no successor.
  static RectList* create();
  // A pool node with those bounds.
  static RectList* node(PT origin, PT extent);
  // Nodes ever created, and nodes waiting in the pool.
  static int32_t nodeCount();
  static int32_t poolSize();

  // Puts this node and those after it back into the pool: whoever holds the first node owns the
  // list, so an owner (a collection, a copied graph) that frees the node it holds frees the list.
  void terminate() override;
  // Puts every node from this one to the end of the list back into the pool.
  Quad* freeAll() override;
  bool sharable() const override { return false; }
  // Regions never have dependents: a fatal object error.
  rt::Object* addDependent(rt::Object* dependent) override;
  void disownLinks() override;

  // ---- list structure
  RectList* next() const override { return next_; }
  // Sets the successor; answers the previous one.
  RectList* successor(RectList* n);
  // Puts one node directly after this one (its own link is overwritten).
  RectList* append(RectList* n);
  // Links a whole list after the last node of this list.
  RectList* appendList(RectList* list);
  uint32_t size() const;
  RectList* copyList() const;
  // Moves every node of the list, also for a zero delta.
  RectList* moveBy(PT delta) override;

  // ---- region algebra
  // The region minus the inclusive rectangle (l, t)-(r, b); consumes the list; nil when nothing
  // is left.
  RectList* subtract(int16_t l, int16_t t, int16_t r, int16_t b);
  // nil subtracts nothing (answers the receiver); otherwise consumes the list.
  RectList* subtract(Quad* q);
  // Subtracts every rectangle of the other list; consumes this list, leaves the argument.
  RectList* subtractList(RectList* cuts);
  // Clips every node to r in place and drops the nodes outside; this node stays first while
  // anything is left; nil when nothing is.
  RectList* subtractAreaOutside(Quad* r);
  // A new list of all pairwise intersections with a rectangle or a list; nil when none.
  RectList* intersectList(Quad* a);
  int intersectsList(Quad* a);
  // Merges neighbouring rectangles in place; this node stays first.
  RectList* combineList();

  // ---- this node alone, on its stored fields
  int containsRect(Quad* q) override;
  int containsPt(PT p) override;
  int intersects(Quad* q) override;
  Quad* intersect(Quad* q) override;
  int combineWith(Quad* q) override;

  Quad* printOn(void* file) override;

  // ---- the same on a region that may be nil
  static RectList* subtractFrom(RectList* region, Quad* cut);
  static RectList* subtractListFrom(RectList* region, RectList* cuts);
  static RectList* intersectionOf(RectList* region, Quad* a);
  static RectList* copyOf(const RectList* region);
  static RectList* concat(RectList* a, RectList* b);
  static uint32_t sizeOf(const RectList* region);
  static void release(RectList* region);

 private:
  quad_geom::Bounds bounds() const;
  static quad_geom::Bounds boundsOf(Quad* q);
  void setBounds(const quad_geom::Bounds& b);
  static RectList* take(const quad_geom::Bounds& b);
  void pool();

  RectList* next_ = nullptr;
};
