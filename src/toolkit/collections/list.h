// The toolkit's ordered list of object references: 0-based offsets, an optional duplicate check,
// and every change announced to the list's dependents (aspects increased, decreased, reordered,
// replaced). The list is a dependent of each element it holds, so an element that is freed drops
// out by itself. It owns its storage, not its elements.
#pragma once
#include <cstdint>

#include "runtime/object.h"

namespace rt {
class IdArray;
}

class List : public rt::Object {
  TS_OBJECT(List)
 public:
  static constexpr uint32_t kNoOffset = 0xFFFFFFFF;

  List();
  explicit List(rt::ArchiveInit) {}

  // Nonzero: inserting or storing an object already in the list is an error; zero: no check.
  List* setErrorIfDuplicate(int flag);
  List* add(rt::Object* e);
  // Inserts before the element now at offset; offset == size appends.
  List* atInsert(uint32_t offset, rt::Object* e);
  // Replaces and answers the element that was there.
  rt::Object* atPut(uint32_t offset, rt::Object* e);
  List* moveTo(rt::Object* e, uint32_t offset);
  rt::Object* removeAt(uint32_t offset);
  // Removes by identity; answers the element, or nil when it is not in the list.
  rt::Object* remove(rt::Object* e);
  // Removes every element without destroying it.
  List* emptyYourself();
  // Removes and destroys every element.
  List* freeContents();
  using rt::Object::free;
  // "free:": removes and destroys one element.
  List* free(rt::Object* e);
  List* freeAt(uint32_t offset);

  uint32_t size() const { return count_; }
  int isValidOffset(uint32_t offset) const { return offset < count_ ? 1 : 0; }
  rt::Object* at(uint32_t offset) const;
  rt::Object* firstElement() const;
  rt::Object* lastElement() const;
  rt::Object* before(rt::Object* e) const;
  rt::Object* after(rt::Object* e) const;
  // By identity; kNoOffset for nil or an absent element.
  uint32_t offsetOf(rt::Object* e) const;
  uint32_t lastOffset() const { return count_ ? count_ - 1 : kNoOffset; }
  int contains(rt::Object* e) const { return offsetOf(e) != kNoOffset ? 1 : 0; }
  rt::Object* find(rt::Object* e) const { return contains(e) ? e : nullptr; }
  rt::Object* findMatching(rt::Object* o) const;
  bool isEqual(rt::Object* other) override;

  List* elementsPerform(rt::Sel op);
  List* elementsPerform(rt::Sel op, rt::Value a);
  List* elementsPerform(rt::Sel op, rt::Value a, rt::Value b);
  List* elementsPerform(rt::Sel op, rt::Value a, rt::Value b, rt::Value c);

  // The four aspects are also operations of the list, which do nothing.
  rt::Object* increased() { return nullptr; }
  rt::Object* decreased() { return nullptr; }
  rt::Object* reordered() { return nullptr; }
  rt::Object* replaced() { return nullptr; }

  // A new list of the same elements (and the same duplicate check).
  rt::Object* copy() override;
  void deepCopied() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  const char* checkArchived() override;

  uint32_t storageCapacity() const;

 private:
  rt::Object** slots() const;
  void announce(rt::Sel aspect);
  List* offsetError(rt::Sel op, uint32_t offset);
  bool refuse(rt::Sel op, rt::Object* e, uint32_t offset);
  void detachAll();
  void destroyElement(rt::Object* e);
  bool validOperation(rt::Sel op);
  List* performAll(rt::Sel op, const rt::Value* args, unsigned n);

  rt::IdArray* storage_ = nullptr;
  uint32_t count_ = 0;
  int32_t duplicatesAllowed_ = 0;
  int32_t notificationsSuppressed_ = 0;
};
