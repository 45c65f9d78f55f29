/*
 * Implements an ordered, growable list of object pointers on top of an rt::IdArray. The list
 * registers itself as a dependent of the elements it takes in, and drops an element that reports
 * "free", so that it does not keep a dead pointer. Changes are announced to the list's own
 * dependents as increased, decreased, reordered or replaced. Compound removals silence the inner
 * announcements and make one at the end. Slots below count_ hold elements, and taking an element
 * out does not destroy it unless a freeing method is used.
 */
#include "toolkit/collections/list.h"

#include <cstring>
#include <vector>

#include "runtime/class_def.h"
#include "runtime/id_array.h"

using rt::Object;
using rt::Sel;
using rt::sel;
using rt::Value;

TS_CLASS(List, rt::Object, "#SS@Iii", rt::Archivable::yes,
         TS_FIELDS(storage_, count_, duplicatesAllowed_, notificationsSuppressed_),
         TS_OP("setErrorIfDuplicate:", setErrorIfDuplicate), TS_OP("add:", add), TS_OP("at:insert:", atInsert),
         TS_OP("at:put:", atPut), TS_OP("move:to:", moveTo), TS_OP("removeAt:", removeAt),
         TS_OP("remove:", remove), TS_OP("emptyYourself", emptyYourself), TS_OP("freeContents", freeContents),
         TS_OP("free:", free), TS_OP("freeAt:", freeAt), TS_OP("size", size), TS_OP("isValidOffset:", isValidOffset),
         TS_OP("at:", at), TS_OP("firstElement", firstElement), TS_OP("lastElement", lastElement),
         TS_OP("before:", before), TS_OP("after:", after), TS_OP("offsetOf:", offsetOf),
         TS_OP("lastOffset", lastOffset), TS_OP("contains:", contains), TS_OP("find:", find),
         TS_OP("findMatching:", findMatching), TS_OP("elementsPerform:", elementsPerform),
         TS_OP("elementsPerform:with:", elementsPerform), TS_OP("elementsPerform:with:with:", elementsPerform),
         TS_OP("elementsPerform:with:with:with:", elementsPerform), TS_OP("increased", increased),
         TS_OP("decreased", decreased), TS_OP("reordered", reordered), TS_OP("replaced", replaced));

namespace {
constexpr uint32_t kFirstCapacity = 10;
}

List::List() : storage_(rt::make<rt::IdArray>(kFirstCapacity)) {}

Object** List::slots() const { return storage_ ? storage_->elements() : nullptr; }

uint32_t List::storageCapacity() const { return storage_ ? storage_->capacity() : 0; }

void List::announce(Sel aspect) {
  if (!notificationsSuppressed_) changed(aspect);
}

List* List::offsetError(Sel op, uint32_t offset) {
  // The casts make a huge offset readable: 0xFFFFFFFF prints as -1. The max shown is the count,
  // which is itself valid for an insertion but not for access.
  error("%s(%s) invalid offset %d (max = %d)", name(), op.name(), static_cast<int>(offset), static_cast<int>(count_));
  return this;
}

// The checks of an insertion, in their order; true when the operation must stop.
bool List::refuse(Sel op, Object* e, uint32_t offset) {
  if (!e) {
    error(op, "the object is nil");
    return true;
  }
  if (offset > count_) {
    offsetError(op, offset);
    return true;
  }
  if (!duplicatesAllowed_ && contains(e)) {
    error(op, "object already in list");
    return true;
  }
  return false;
}

// The flag is stored inverted. It affects later insertions and replacements; duplicates already in
// the list stay.
List* List::setErrorIfDuplicate(int flag) {
  duplicatesAllowed_ = flag ? 0 : 1;
  return this;
}

// Errors met here are reported under at:insert:, since that method does the checking.
List* List::add(Object* e) { return atInsert(count_, e); }

// An offset equal to count_ appends. A refused insertion reports its error and leaves the list
// unchanged, and the return value is this either way.
List* List::atInsert(uint32_t offset, Object* e) {
  if (refuse(sel<"at:insert:">, e, offset)) return this;
  if (!storage_) storage_ = rt::make<rt::IdArray>(kFirstCapacity);
  uint32_t cap = storage_->capacity();
  // Grows by half plus 10, so capacities run 10, 25, 47; the constant lets even a capacity of 0
  // grow.
  if (cap == count_) storage_->capacity(cap + cap / 2 + 10);
  // Fetched after the growth, so the pointer belongs to the enlarged storage.
  Object** s = slots();
  std::memmove(s + offset + 1, s + offset, sizeof(Object*) * (count_ - offset));
  s[offset] = e;
  ++count_;
  e->addDependent(this);
  announce(sel<"increased">);
  return this;
}

Object* List::atPut(uint32_t offset, Object* e) {
  if (!e) {
    error(sel<"at:put:">, "the object is nil");
    return nullptr;
  }
  if (offset >= count_) {
    offsetError(sel<"at:put:">, offset);
    return nullptr;
  }
  // Also refuses storing the element that is already at that offset.
  if (!duplicatesAllowed_ && contains(e)) {
    error(sel<"at:put:">, "object already in list");
    return nullptr;
  }
  Object* old = slots()[offset];
  slots()[offset] = e;
  // The old element is released before the new one is registered. If duplicates are allowed and
  // both are the same object, the opposite order would leave the list unregistered.
  old->removeDependent(this);
  e->addDependent(this);
  announce(sel<"replaced">);
  return old;
}

// offset is where e ends up, counted after the move: in A B C D, moving A to 2 shifts B and C left
// and gives B C A D. Membership does not change, so no dependents are touched.
List* List::moveTo(Object* e, uint32_t offset) {
  if (!e) {
    error(sel<"move:to:">, "the object is nil");
    return this;
  }
  if (offset >= count_) return offsetError(sel<"move:to:">, offset);
  uint32_t from = offsetOf(e);
  if (from == kNoOffset) {
    error(sel<"move:to:">, "the object is not in the list");
    return this;
  }
  if (from == offset) return this;
  Object** s = slots();
  if (from < offset)
    std::memmove(s + from, s + from + 1, sizeof(Object*) * (offset - from));
  else
    std::memmove(s + offset + 1, s + offset, sizeof(Object*) * (from - offset));
  s[offset] = e;
  announce(sel<"reordered">);
  return this;
}

// Hands the element back alive, no longer linked to this list; nullptr means the offset was
// invalid.
Object* List::removeAt(uint32_t offset) {
  if (offset >= count_) {
    offsetError(sel<"removeAt:">, offset);
    return nullptr;
  }
  int32_t was = notificationsSuppressed_;
  notificationsSuppressed_ = 1;
  Object** s = slots();
  Object* e = s[offset];
  e->removeDependent(this);
  std::memmove(s + offset, s + offset + 1, sizeof(Object*) * (count_ - offset - 1));
  s[--count_] = nullptr;
  // The former value is restored, not 0, so when remove or freeAt has already silenced the list,
  // the announcement below stays silent and the outer method makes the only one.
  notificationsSuppressed_ = was;
  announce(sel<"decreased">);
  return e;
}

// A nil or absent element gives nullptr without an error, unlike free:, which reports it.
Object* List::remove(Object* e) {
  int32_t was = notificationsSuppressed_;
  notificationsSuppressed_ = 1;
  uint32_t offset = offsetOf(e);
  if (offset == kNoOffset) {
    notificationsSuppressed_ = was;
    return nullptr;
  }
  removeAt(offset);
  notificationsSuppressed_ = was;
  announce(sel<"decreased">);
  return e;
}

// An element with its own "delete" operation is destroyed through it; others get a plain free.
void List::destroyElement(Object* e) {
  if (e->respondsTo(sel<"delete">))
    e->perform(sel<"delete">);
  else
    e->free();
}

List* List::freeAt(uint32_t offset) {
  int32_t was = notificationsSuppressed_;
  notificationsSuppressed_ = 1;
  // The element leaves the list before it is destroyed, so its "free" notice can no longer reach
  // updateBecause here and remove it a second time.
  Object* e = removeAt(offset);
  if (e) destroyElement(e);
  notificationsSuppressed_ = was;
  if (e) announce(sel<"decreased">);
  return this;
}

List* List::free(Object* e) {
  uint32_t offset = offsetOf(e);
  if (offset == kNoOffset) {
    error(sel<"free:">, "the object is not in the list");
    return this;
  }
  // Three levels are nested here: freeAt and the removeAt inside it both find notifications
  // suppressed, and dependents hear one "decreased".
  int32_t was = notificationsSuppressed_;
  notificationsSuppressed_ = 1;
  freeAt(offset);
  notificationsSuppressed_ = was;
  announce(sel<"decreased">);
  return this;
}

void List::detachAll() {
  for (uint32_t i = 0; i < count_; ++i) slots()[i]->removeDependent(this);
}

// The elements live on. The storage is replaced, so a list that had grown returns to its first
// capacity; an already empty list announces nothing.
List* List::emptyYourself() {
  if (count_ == 0) return this;
  detachAll();
  storage_->free();
  storage_ = rt::make<rt::IdArray>(kFirstCapacity);
  count_ = 0;
  announce(sel<"decreased">);
  return this;
}

List* List::freeContents() {
  if (count_ == 0) return this;
  // Detaching first keeps the dying elements from notifying this list while it is being cleared.
  detachAll();
  // The pointers are copied out so that each slot can be cleared before its element is destroyed.
  // count_ keeps its old value until the loop ends, so the slots may hold nil meanwhile.
  std::vector<Object*> items(slots(), slots() + count_);
  for (uint32_t i = 0; i < items.size(); ++i) {
    slots()[i] = nullptr;
    destroyElement(items[i]);
  }
  count_ = 0;
  announce(sel<"decreased">);
  return this;
}

Object* List::at(uint32_t offset) const {
  if (offset >= count_) {
    const_cast<List*>(this)->offsetError(sel<"at:">, offset);
    return nullptr;
  }
  return slots()[offset];
}

Object* List::firstElement() const { return count_ ? slots()[0] : nullptr; }

Object* List::lastElement() const { return count_ ? slots()[count_ - 1] : nullptr; }

Object* List::before(Object* e) const {
  uint32_t i = offsetOf(e);
  return i == kNoOffset || i == 0 ? nullptr : slots()[i - 1];
}

Object* List::after(Object* e) const {
  uint32_t i = offsetOf(e);
  return i == kNoOffset || i + 1 >= count_ ? nullptr : slots()[i + 1];
}

// Compares by identity and finds the first occurrence; before:, after:, move:to: and remove:
// therefore act on the first one when an object is listed twice. findMatching: compares with
// isEqual instead.
uint32_t List::offsetOf(Object* e) const {
  if (!e) return kNoOffset;
  Object** s = slots();
  for (uint32_t i = 0; i < count_; ++i)
    if (s[i] == e) return i;
  return kNoOffset;
}

Object* List::findMatching(Object* o) const {
  if (!o) return nullptr;
  for (uint32_t i = 0; i < count_; ++i)
    if (slots()[i]->isEqual(o)) return slots()[i];
  return nullptr;
}

bool List::isEqual(Object* other) {
  if (!other) return false;
  if (other == this) return true;
  // The class must match before the cast below is valid. Equality then needs the same count and
  // pairwise equal elements in the same order.
  if (!other->isMemberOf(isA())) return false;
  auto* l = static_cast<List*>(other);
  if (l->count_ != count_) return false;
  for (uint32_t i = 0; i < count_; ++i) {
    Object* a = slots()[i];
    Object* b = l->slots()[i];
    if (!a || !b) {
      error(sel<"isEqual:">, "object is nil");
      return false;
    }
    if (!a->isEqual(b)) return false;
  }
  return true;
}

bool List::validOperation(Sel op) {
  if (op && rt::is_operation(op)) return true;
  error(sel<"elementsPerform:">, "Invalid selector '%s'", op ? op.name() : "(null)");
  return false;
}

List* List::performAll(Sel op, const Value* args, unsigned n) {
  if (!validOperation(op)) return this;
  // Works on a snapshot, so an operation that adds to or reorders the list does not upset the
  // walk; elements added meanwhile are not reached.
  std::vector<Object*> items(slots(), slots() + count_);
  for (Object* e : items) e->performv(op, args, n);
  return this;
}

List* List::elementsPerform(Sel op) { return performAll(op, nullptr, 0); }

List* List::elementsPerform(Sel op, Value a) { return performAll(op, &a, 1); }

List* List::elementsPerform(Sel op, Value a, Value b) {
  const Value v[] = {a, b};
  return performAll(op, v, 2);
}

List* List::elementsPerform(Sel op, Value a, Value b, Value c) {
  const Value v[] = {a, b, c};
  return performAll(op, v, 3);
}

// A shallow copy: the new list holds the same elements, and add registers it as a dependent of
// them. The duplicates setting goes first because add obeys it.
Object* List::copy() {
  auto* c = static_cast<List*>(isA()->create());
  if (!c) return nullptr;
  c->duplicatesAllowed_ = duplicatesAllowed_;
  for (uint32_t i = 0; i < count_; ++i) c->add(slots()[i]);
  return c;
}

void List::deepCopied() {
  // The copy holds copies of the elements, which do not know it yet.
  for (uint32_t i = 0; i < count_; ++i) slots()[i]->addDependent(this);
}

void List::updateBecause(Object* sender, Sel aspect) {
  Object::updateBecause(sender, aspect);
  // The sender is already on its way out, so it is removed and not destroyed again. This runs for
  // any object the list depends on, hence the contains test.
  if (aspect == sel<"free"> && contains(sender)) remove(sender);
}

void List::terminate() {
  // Must come before the storage is freed, because it reads the elements from the slots.
  detachAll();
  if (storage_) storage_->free();
  storage_ = nullptr;
  count_ = 0;
  Object::terminate();
}

Object* List::awakeFrom(rt::AsciiFiler* filer) {
  // The archive restores the elements, not the list's place among their dependents.
  for (uint32_t i = 0; i < count_; ++i) slots()[i]->addDependent(this);
  return Object::awakeFrom(filer);
}

// Returns nullptr for a sound list and otherwise a text naming the problem. The count is checked
// against the capacity before any slot is read, so a bad count cannot lead the loop past the
// storage.
const char* List::checkArchived() {
  if (!storage_) return count_ == 0 ? nullptr : "a count without storage";
  if (count_ > storage_->capacity()) return "a count beyond its storage";
  for (uint32_t i = 0; i < count_; ++i)
    if (!slots()[i]) return "a nil element";
  // The flag is among the archived fields, so a list saved while suppressed would otherwise come
  // back silent.
  notificationsSuppressed_ = 0;
  return nullptr;
}
