// Type descriptions: one character (or bracketed group) per field, as the archive writes them.
// Parsing, checking and the platform layout of a description (the layout is needed only for the
// plain blocks of pointer records; objects are walked through their declared fields).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::desc {

// One field of a description. '[': an array of n elements of sub[0]; '{': a structure of sub;
// '(': a union of sub; '^': a pointer whose pointee sub[0] is skipped; otherwise a plain letter.
struct Item {
  char letter = 0;
  uint32_t n = 1;
  std::vector<Item> sub;
};

// Parses a description; false with a message ("Illegal description char 'x'", ...) when malformed.
bool parse(std::string_view text, std::vector<Item>& out, std::string* err);

// Sizes saturate at kHugeSize, so absurd arrays cannot wrap around.
constexpr size_t kHugeSize = size_t(1) << 40;
size_t size_of(const Item& item);
size_t align_of(const Item& item);

// Layout of one element of a pointer record: the items as one structure, padded to its alignment.
struct Layout {
  size_t size = 0;
  size_t align = 1;
};
Layout layout_of(const std::vector<Item>& items);

// Tokens one element of these items writes (saturating); the reader bounds counts by it.
uint64_t tokens_of(const std::vector<Item>& items);

// Whether a pointer record of this description can be read back into a plain block: numbers,
// object references, skipped words, arrays and structures of them.
bool plain_block_items(const std::vector<Item>& items);

}  // namespace rt::desc
