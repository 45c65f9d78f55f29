/*
 * Keeps a growing list of integers in an array that the first add makes with 16 slots and a full
 * one doubles. The accessors index the slots directly, which is right while firstIndex_ is 0; an
 * archive may bring a higher one, and checkArchived then slides the values down to slot 0.
 */
#include "runtime/int_ord_cltn.h"

#include <cstring>

#include "runtime/class_def.h"
#include "runtime/int_array.h"

namespace rt {

TS_CLASS(IntOrdCltn, Object, "#SS@II", Archivable::yes, TS_FIELDS(contents_, firstIndex_, lastIndex_),
         TS_OP("size", size), TS_OP("addInt:", addInt), TS_OP("intAt:", intAt),
         TS_OP("at:replaceIntWith:", atReplaceIntWith), TS_OP("removeIntAt:", removeIntAt),
         TS_OP("offsetOfInt:", offsetOfInt));

uint32_t IntOrdCltn::capacity() const { return contents_ ? contents_->capacity() : 0; }

int32_t* IntOrdCltn::slots() const { return contents_ ? contents_->elements() : nullptr; }

bool IntOrdCltn::badIndex(int index, Sel op) const {
  if (index >= 0 && static_cast<uint32_t>(index) < size()) return false;
  const_cast<IntOrdCltn*>(this)->error(op, "index %d out of range (size %u)", index, size());
  return true;
}

IntOrdCltn* IntOrdCltn::addInt(int32_t v) {
  if (!contents_) contents_ = make<IntArray>(16);
  if (lastIndex_ == contents_->capacity()) contents_->capacity(contents_->capacity() * 2);
  slots()[lastIndex_++] = v;
  return this;
}

int32_t IntOrdCltn::intAt(int index) const { return badIndex(index, sel<"intAt:">) ? 0 : slots()[index]; }

int32_t IntOrdCltn::atReplaceIntWith(int index, int32_t v) {
  if (badIndex(index, sel<"at:replaceIntWith:">)) return 0;
  int32_t old = slots()[index];
  slots()[index] = v;
  return old;
}

int32_t IntOrdCltn::removeIntAt(int index) {
  if (badIndex(index, sel<"removeIntAt:">)) return 0;
  int32_t* s = slots();
  int32_t old = s[index];
  // Closes the gap: with 5 values, removing index 1 moves 5 - 1 - 1 = 3 of them down by one.
  std::memmove(s + index, s + index + 1, sizeof(int32_t) * (lastIndex_ - static_cast<uint32_t>(index) - 1));
  s[--lastIndex_] = 0;
  return old;
}

int IntOrdCltn::offsetOfInt(int32_t v) const {
  int32_t* s = slots();
  for (uint32_t i = 0; i < lastIndex_; ++i)
    if (s[i] == v) return static_cast<int>(i);
  return -1;
}

// Refills a fresh instance through addInt, so the copy has an array of its own and terminating one
// leaves the other's values alone.
Object* IntOrdCltn::copy() {
  auto* c = static_cast<IntOrdCltn*>(isA()->create());
  if (c)
    for (uint32_t i = 0; i < size(); ++i) c->addInt(slots()[i]);
  return c;
}

void IntOrdCltn::terminate() {
  if (contents_) contents_->free();
  contents_ = nullptr;
  Object::terminate();
}

// Answers null when the counters fit the contents, otherwise the reason they do not.
const char* IntOrdCltn::checkArchived() {
  if (!contents_) return firstIndex_ == 0 && lastIndex_ == 0 ? nullptr : "collection counters without contents";
  if (firstIndex_ > lastIndex_ || lastIndex_ > contents_->capacity()) return "collection counters outside its contents";
  if (firstIndex_ > 0) {
    int32_t* s = slots();
    // With firstIndex_ 2 and lastIndex_ 5, three values move to slots 0 to 2, then slots 3 and 4
    // are zeroed.
    uint32_t n = lastIndex_ - firstIndex_;
    std::memmove(s, s + firstIndex_, sizeof(int32_t) * n);
    for (uint32_t i = n; i < lastIndex_; ++i) s[i] = 0;
    firstIndex_ = 0;
    lastIndex_ = n;
  }
  return nullptr;
}

}  // namespace rt
