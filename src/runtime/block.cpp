/*
 * Allocates, copies, moves and frees the memory of a Block, keeping pointer, byte size, element
 * count and description in step. make checks a description and hands zeroed memory to adopt. The
 * constructors delegate to the assignments, and whatever fills a block first clears it through
 * reset.
 */
#include "runtime/block.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/type_desc.h"

namespace rt {

Block::Block(const Block& other) { *this = other; }

Block::Block(Block&& other) noexcept { *this = std::move(other); }

Block& Block::operator=(const Block& other) {
  if (this == &other) return *this;
  reset();
  if (other.data_) {
    // malloc(0) may answer null, so a block of zero bytes asks for one; null then means a failed
    // allocation, which leaves this block empty.
    data_ = std::malloc(other.bytes_ ? other.bytes_ : 1);
    if (!data_) throw std::bad_alloc();
    std::memcpy(data_, other.data_, other.bytes_);
    bytes_ = other.bytes_;
    count_ = other.count_;
    desc_ = other.desc_;
  }
  return *this;
}

Block& Block::operator=(Block&& other) noexcept {
  if (this == &other) return *this;
  reset();
  data_ = other.data_;
  bytes_ = other.bytes_;
  count_ = other.count_;
  desc_ = std::move(other.desc_);
  other.data_ = nullptr;
  other.bytes_ = 0;
  other.count_ = 0;
  return *this;
}

bool Block::is(std::string_view desc, uint32_t count) const {
  return data_ && count_ == count && desc_.view() == desc;
}

bool Block::make(std::string_view desc, uint32_t count) {
  reset();
  std::vector<desc::Item> items;
  if (count == 0 || !desc::parse(desc, items, nullptr) || items.empty() || !desc::plain_block_items(items))
    return false;
  desc::Layout l = desc::layout_of(items);
  // Dividing bounds the product before it is computed: 12-byte elements times 3 pass if 3 <=
  // kHugeSize / 12, giving 36 bytes.
  if (l.size == 0 || l.size >= desc::kHugeSize || count > desc::kHugeSize / l.size) return false;
  size_t bytes = l.size * count;
  void* mem = std::calloc(1, bytes);
  if (!mem) throw std::bad_alloc();
  adopt(mem, bytes, desc, count);
  return true;
}

void Block::adopt(void* data, size_t bytes, std::string_view desc, uint32_t count) {
  reset();
  data_ = data;
  bytes_ = bytes;
  count_ = count;
  desc_.assign(desc);
}

void Block::reset() {
  std::free(data_);
  data_ = nullptr;
  bytes_ = 0;
  count_ = 0;
  desc_.clear();
}

}  // namespace rt
