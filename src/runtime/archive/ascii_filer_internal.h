// Shared between the archive writer and reader.
#pragma once
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/archive/ascii_filer.h"
#include "runtime/block.h"
#include "runtime/class.h"
#include "runtime/type_desc.h"

namespace rt {

// One entry of the record table; kept small, as an archive may hold hundreds of thousands.
struct AsciiFiler::Record {
  enum Kind : uint8_t { kObject, kClass, kPointer };
  Kind kind = kObject;
  bool written = false;
  bool claimed = false;  // reader: the block went to a field
  int32_t count = 0;
  uint32_t refs = 0;
  uint32_t pointer = 0;  // a pointer record's entry in pointers_
  Object* obj = nullptr;
  const Class* cls = nullptr;
  void* addr = nullptr;  // a pointer record's block
};

// What a pointer record has beside its entry.
struct AsciiFiler::PointerRecord {
  std::string desc;
  std::unique_ptr<Block> block;  // reader: the block until a field takes it
};

struct AsciiFiler::Fixup {
  void* slot = nullptr;             // where the resolved reference goes
  const FieldDesc* decl = nullptr;  // the field; null for a reference inside a block
  uint32_t target = 0;
  uint32_t from = 0;
};

namespace archive {

// Visits every value of one element of a plain description laid out at base, in order, with the
// value's letter and address.
template <class F>
void walk_plain(const std::vector<desc::Item>& items, char* base, F& visit);

template <class F>
void walk_plain_item(const desc::Item& item, char* p, F& visit) {
  if (item.letter == '[') {
    size_t step = desc::size_of(item.sub[0]);
    for (uint32_t k = 0; k < item.n; ++k) walk_plain_item(item.sub[0], p + k * step, visit);
  } else if (item.letter == '{') {
    walk_plain(item.sub, p, visit);
  } else {
    visit(item.letter, p);
  }
}

template <class F>
void walk_plain(const std::vector<desc::Item>& items, char* base, F& visit) {
  size_t off = 0;
  for (const desc::Item& it : items) {
    size_t a = desc::align_of(it);
    off = (off + a - 1) / a * a;
    walk_plain_item(it, base + off, visit);
    off += desc::size_of(it);
  }
}

template <class T>
T load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void store(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace archive
}  // namespace rt
