// An ordered collection of 32-bit integers, addressed from 0, kept in an IntArray it owns.
// Description "#SS@II": the array, the first index and one past the last index.
#pragma once
#include <cstdint>

#include "runtime/object.h"

namespace rt {

class IntArray;

class IntOrdCltn : public Object {
  TS_OBJECT(IntOrdCltn)
 public:
  IntOrdCltn() = default;

  uint32_t size() const { return lastIndex_ - firstIndex_; }
  uint32_t capacity() const override;
  IntOrdCltn* addInt(int32_t v);
  int32_t intAt(int index) const;
  // "at:replaceIntWith:": answers the value that was there.
  int32_t atReplaceIntWith(int index, int32_t v);
  // Removes and answers the value at index.
  int32_t removeIntAt(int index);
  // Position of the first equal value, or -1.
  int offsetOfInt(int32_t v) const;

  Object* copy() override;
  void terminate() override;
  const char* checkArchived() override;

 private:
  int32_t* slots() const;
  bool badIndex(int index, Sel op) const;

  IntArray* contents_ = nullptr;
  uint32_t firstIndex_ = 0;
  uint32_t lastIndex_ = 0;
};

}  // namespace rt
