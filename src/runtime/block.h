// An owned block of plain memory behind a pointer field (archive letter '$'): the elements of a
// pointer record, laid out by their description as the platform lays out a structure. A block read
// from an archive lands in the one Block field that refers to it; the object frees it with itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/str.h"

namespace rt {

class Block {
 public:
  Block() = default;
  Block(const Block& other);  // copies the bytes
  Block(Block&& other) noexcept;
  Block& operator=(const Block& other);
  Block& operator=(Block&& other) noexcept;
  ~Block() { reset(); }

  void* data() const { return data_; }
  size_t bytes() const { return bytes_; }
  uint32_t count() const { return count_; }
  const char* desc() const { return desc_.text(); }
  bool empty() const { return data_ == nullptr; }
  // Whether the block holds exactly count elements of that description.
  bool is(std::string_view desc, uint32_t count) const;

  // A zeroed block of count elements of a plain description (numbers, references, arrays and
  // structures of them); false, and the block left empty, when the description does not allow it.
  bool make(std::string_view desc, uint32_t count);
  // Takes over memory obtained with std::malloc.
  void adopt(void* data, size_t bytes, std::string_view desc, uint32_t count);
  void reset();

 private:
  void* data_ = nullptr;
  size_t bytes_ = 0;
  uint32_t count_ = 0;
  Str desc_;
};

}  // namespace rt
