// An ordered collection of object references, addressed from 0. It keeps its elements in an
// IdArray (which the archive writes as its own record) and owns that array, not the elements.
// Description "#SS@II": the array, the first index and one past the last index.
#pragma once
#include <cstdint>

#include "runtime/id_array.h"
#include "runtime/object.h"

namespace rt {

class OrdCltn : public Object {
  TS_OBJECT(OrdCltn)
 public:
  OrdCltn() = default;

  [[gnu::always_inline]] uint32_t size() const { return lastIndex_ - firstIndex_; }
  bool isEmpty() const { return size() == 0; }
  uint32_t capacity() const override;

  OrdCltn* add(Object* o);
  OrdCltn* addFirst(Object* o);
  OrdCltn* addLast(Object* o) { return add(o); }
  // "insert:after:": puts o right after an element already in the collection; answers o.
  Object* insertAfter(Object* o, Object* existing);
  // "at:insert:": inserts before the element now at index (index == size appends).
  OrdCltn* atInsert(int index, Object* o);
  // "at:put:": replaces and answers the element that was there.
  Object* atPut(int index, Object* o);
  OrdCltn* addContentsOf(OrdCltn* other);

  // Inlined even where the sanitizer build would call it: the layer tree's walks read an element
  // at every step.
  [[gnu::always_inline]] Object* at(int index) const {
    return index >= 0 && static_cast<uint32_t>(index) < size() ? slots()[index] : outOfRange(index);
  }
  Object* firstElement() const { return size() ? at(0) : nullptr; }
  Object* lastElement() const { return size() ? at(static_cast<int>(size()) - 1) : nullptr; }
  bool contains(Object* o) const { return offsetOf(o) >= 0; }
  // Position by identity, or -1.
  int offsetOf(Object* o) const;

  // Removes by identity; answers the removed object or nil.
  Object* remove(Object* o);
  Object* removeAt(int index);
  Object* removeFirst() { return size() ? removeAt(0) : nullptr; }
  Object* removeLast() { return size() ? removeAt(static_cast<int>(size()) - 1) : nullptr; }
  OrdCltn* emptyYourself();
  // Frees every element, then empties the collection.
  OrdCltn* freeContents();

  OrdCltn* elementsPerform(Sel op);
  OrdCltn* elementsPerform(Sel op, Value arg);

  // A new collection holding the same elements.
  Object* copy() override;
  void terminate() override;
  const char* checkArchived() override;

 private:
  [[gnu::always_inline]] Object** slots() const { return contents_ ? contents_->elements() : nullptr; }
  Object* outOfRange(int index) const;
  bool makeRoom();
  bool badIndex(int index, uint32_t limit, Sel op) const;

  IdArray* contents_ = nullptr;
  uint32_t firstIndex_ = 0;  // kept 0; a read collection is moved down to it
  uint32_t lastIndex_ = 0;
};

}  // namespace rt
