/*
 * Keeps the live elements in slots 0 to lastIndex_ - 1 of an IdArray that is created on the first
 * insertion and doubled when full. Insertions and removals shift the tail so that no gap appears,
 * and vacated slots are set to nil, a state checkArchived also demands of a collection read from
 * an archive. The methods here index from slot 0 directly, which is right only while firstIndex_
 * is 0; checkArchived restores that after reading. Elements are held without taking a share, and
 * nil or repeated elements are accepted.
 */
#include "runtime/ord_cltn.h"

#include <cstring>
#include <vector>

#include "runtime/class_def.h"
#include "runtime/id_array.h"

namespace rt {

TS_CLASS(OrdCltn, Object, "#SS@II", Archivable::yes, TS_FIELDS(contents_, firstIndex_, lastIndex_),
         TS_OP("size", size), TS_OP("isEmpty", isEmpty), TS_OP("add:", add), TS_OP("addFirst:", addFirst),
         TS_OP("addLast:", addLast), TS_OP("insert:after:", insertAfter), TS_OP("at:insert:", atInsert),
         TS_OP("at:put:", atPut), TS_OP("addContentsOf:", addContentsOf), TS_OP("at:", at),
         TS_OP("firstElement", firstElement), TS_OP("lastElement", lastElement), TS_OP("contains:", contains),
         TS_OP("offsetOf:", offsetOf), TS_OP("remove:", remove), TS_OP("removeAt:", removeAt),
         TS_OP("removeFirst", removeFirst), TS_OP("removeLast", removeLast), TS_OP("emptyYourself", emptyYourself),
         TS_OP("freeContents", freeContents), TS_OP("elementsPerform:", elementsPerform),
         TS_OP("elementsPerform:with:", elementsPerform));

namespace {
constexpr uint32_t kFirstCapacity = 4;  // most collections (dependents lists among them) stay small
}

uint32_t OrdCltn::capacity() const { return contents_ ? contents_->capacity() : 0; }

bool OrdCltn::makeRoom() {
  if (!contents_) contents_ = make<IdArray>(kFirstCapacity);
  if (lastIndex_ == contents_->capacity()) contents_->capacity(contents_->capacity() * 2);
  return true;
}

// Answers true after reporting a bad index, so callers simply return. The limit is size() for an
// existing element and size() + 1 for an insertion, where index == size() is legal.
bool OrdCltn::badIndex(int index, uint32_t limit, Sel op) const {
  if (index >= 0 && static_cast<uint32_t>(index) < limit) return false;
  const_cast<OrdCltn*>(this)->error(op, "index %d out of range (size %u)", index, size());
  return true;
}

OrdCltn* OrdCltn::add(Object* o) {
  makeRoom();
  slots()[lastIndex_++] = o;
  return this;
}

OrdCltn* OrdCltn::addFirst(Object* o) { return atInsert(0, o); }

OrdCltn* OrdCltn::atInsert(int index, Object* o) {
  if (badIndex(index, size() + 1, sel<"at:insert:">)) return this;
  makeRoom();
  // Fetched after makeRoom(), which may just have created the array.
  Object** s = slots();
  // The ranges overlap, hence memmove. Inserting at 2 in a collection of 5 moves the three
  // references in slots 2 to 4 up to 3 to 5.
  std::memmove(s + index + 1, s + index, sizeof(Object*) * (lastIndex_ - static_cast<uint32_t>(index)));
  s[index] = o;
  ++lastIndex_;
  return this;
}

Object* OrdCltn::insertAfter(Object* o, Object* existing) {
  // With duplicates, o goes after the first occurrence.
  int at = offsetOf(existing);
  if (at < 0) {
    error(sel<"insert:after:">, "the object is not in the collection");
    return nullptr;
  }
  atInsert(at + 1, o);
  return o;
}

Object* OrdCltn::atPut(int index, Object* o) {
  if (badIndex(index, size(), sel<"at:put:">)) return nullptr;
  Object* old = slots()[index];
  slots()[index] = o;
  return old;
}

OrdCltn* OrdCltn::addContentsOf(OrdCltn* other) {
  if (!other) return this;
  uint32_t n = other->size();  // the other may be this collection
  // With n fixed, adding a collection of 3 to itself ends at 6; a bound read anew would grow with
  // each add. The slots are fetched each time because add may enlarge that same array.
  for (uint32_t i = 0; i < n; ++i) add(other->slots()[i]);
  return this;
}

Object* OrdCltn::outOfRange(int index) const {
  badIndex(index, size(), sel<"at:">);
  return nullptr;
}

int OrdCltn::offsetOf(Object* o) const {
  Object** s = slots();
  for (uint32_t i = 0; i < lastIndex_; ++i)
    if (s[i] == o) return static_cast<int>(i);
  return -1;
}

Object* OrdCltn::remove(Object* o) {
  int at = offsetOf(o);
  return at < 0 ? nullptr : removeAt(at);
}

Object* OrdCltn::removeAt(int index) {
  if (badIndex(index, size(), sel<"removeAt:">)) return nullptr;
  Object** s = slots();
  Object* old = s[index];
  std::memmove(s + index, s + index + 1, sizeof(Object*) * (lastIndex_ - static_cast<uint32_t>(index) - 1));
  // The slot left over at the end must become nil: checkArchived rejects an object outside the
  // counters.
  s[--lastIndex_] = nullptr;
  return old;
}

// Drops the references without freeing the elements and keeps the array for later additions.
OrdCltn* OrdCltn::emptyYourself() {
  Object** s = slots();
  for (uint32_t i = 0; i < lastIndex_; ++i) s[i] = nullptr;
  lastIndex_ = 0;
  return this;
}

OrdCltn* OrdCltn::freeContents() {
  // The collection is emptied before the first free(), so code run by a release finds no reference
  // to a dying element here. An element stored twice gets two free() calls and so needs two
  // shares.
  std::vector<Object*> items(slots(), slots() + lastIndex_);
  emptyYourself();
  for (Object* o : items)
    if (o) o->free();
  return this;
}

OrdCltn* OrdCltn::elementsPerform(Sel op) {
  // Walks a snapshot, so an operation that adds to or removes from this collection does not
  // disturb the loop.
  std::vector<Object*> items(slots(), slots() + lastIndex_);
  for (Object* o : items)
    if (o) o->perform(op);
  return this;
}

OrdCltn* OrdCltn::elementsPerform(Sel op, Value arg) {
  std::vector<Object*> items(slots(), slots() + lastIndex_);
  for (Object* o : items)
    if (o) o->perform(op, arg);
  return this;
}

Object* OrdCltn::copy() {
  // Created through isA(), so a subclass instance copies to its own class. The elements are shared
  // with the receiver and gain no share.
  auto* c = static_cast<OrdCltn*>(isA()->create());
  if (c) c->addContentsOf(this);
  return c;
}

void OrdCltn::terminate() {
  if (contents_) contents_->free();
  contents_ = nullptr;
  // Must come last, since the root's terminate() gives up the object itself.
  Object::terminate();
}

const char* OrdCltn::checkArchived() {
  if (!contents_) return firstIndex_ == 0 && lastIndex_ == 0 ? nullptr : "collection counters without contents";
  // Checked before the move below, which relies on it: n cannot wrap below zero and the copied
  // range stays inside the array.
  if (firstIndex_ > lastIndex_ || lastIndex_ > contents_->capacity()) return "collection counters outside its contents";
  // A writer leaves the slots outside the counters nil: an object there would be owned by no one.
  Object** s = slots();
  for (uint32_t i = 0; i < contents_->capacity(); ++i)
    if (s[i] && (i < firstIndex_ || i >= lastIndex_)) return "an object outside the collection's counters";
  // Moves the elements down to slot 0. With counters 2 and 5, slots 2 to 4 go to 0 to 2, slots 3
  // and 4 become nil, and the counters end as 0 and 3.
  if (firstIndex_ > 0) {
    uint32_t n = lastIndex_ - firstIndex_;
    std::memmove(s, s + firstIndex_, sizeof(Object*) * n);
    for (uint32_t i = n; i < lastIndex_; ++i) s[i] = nullptr;
    firstIndex_ = 0;
    lastIndex_ = n;
  }
  return nullptr;
}

}  // namespace rt
