/*
 * Turns a description text into a tree of items and answers questions about that tree: size,
 * alignment, token count and fitness for a plain block. A recursive descent parser builds the
 * tree, and the other functions walk it recursively. They read sub[0] of an array without a test,
 * so they need items that parse accepted.
 */
#include "runtime/type_desc.h"

#include <algorithm>

namespace rt::desc {
namespace {

constexpr int kMaxNesting = 32;
constexpr uint32_t kMaxArrayLength = 1u << 20;

bool is_letter(char c) {
  switch (c) {
    case '@': case '#': case 'c': case 'C': case 's': case 'S': case 'i': case 'I': case 'l':
    case 'L': case 'f': case 'd': case 'e': case '*': case '$': case '!': case '"':
      return true;
    default:
      return false;
  }
}

struct Parser {
  std::string_view text;
  size_t pos = 0;
  std::string* err;

  bool fail(std::string msg) {
    if (err) *err = std::move(msg);
    return false;
  }

  bool item(Item& out, int depth) {
    if (depth > kMaxNesting) return fail("Description nested too deeply");
    if (pos >= text.size()) return fail("Description ends inside a group");
    char c = text[pos++];
    out.letter = c;
    if (is_letter(c)) return true;
    if (c == '[') {
      uint64_t n = 0;
      size_t start = pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        n = n * 10 + static_cast<uint64_t>(text[pos++] - '0');
        // Tested after each digit, so n stays near 2^20 and a long run of digits cannot overflow
        // it.
        if (n > kMaxArrayLength) return fail("Array too long in description");
      }
      if (pos == start || n == 0) return fail("Array without a length in description");
      out.n = static_cast<uint32_t>(n);
      out.sub.resize(1);
      if (!item(out.sub[0], depth + 1)) return false;
      // "[4i]" passes, while "[4is]" stops here at the 's'; several fields per element need a
      // structure, as in "[4{is}]".
      if (pos >= text.size() || text[pos] != ']') return fail("Array of more than one type in description");
      ++pos;
      return true;
    }
    if (c == '{' || c == '(') {
      char close = c == '{' ? '}' : ')';
      while (true) {
        if (pos >= text.size()) return fail("Description ends inside a group");
        if (text[pos] == close) {
          ++pos;
          break;
        }
        out.sub.emplace_back();
        // The reference to the last element stays valid, because the nested call grows that
        // element's own sub and not this vector.
        if (!item(out.sub.back(), depth + 1)) return false;
      }
      if (out.sub.empty()) return fail("Empty group in description");
      return true;
    }
    if (c == '^') {
      out.sub.resize(1);
      return item(out.sub[0], depth + 1);
    }
    std::string msg = "Illegal description char '";
    msg += c;
    msg += "'";
    return fail(std::move(msg));
  }
};

size_t round_up(size_t v, size_t a) { return (v + a - 1) / a * a; }
size_t sat(uint64_t v) { return v > kHugeSize ? kHugeSize : static_cast<size_t>(v); }

}  // namespace

// On failure out keeps the items parsed so far, the last one possibly incomplete.
bool parse(std::string_view text, std::vector<Item>& out, std::string* err) {
  Parser p{text, 0, err};
  out.clear();
  while (p.pos < text.size()) {
    out.emplace_back();
    if (!p.item(out.back(), 0)) return false;
  }
  return true;
}

size_t align_of(const Item& item) {
  switch (item.letter) {
    case 'c': case 'C': case '"': return 1;
    case 's': case 'S': return 2;
    case 'i': case 'I': case 'l': case 'L': case 'f': case '!': return 4;
    case '[': return align_of(item.sub[0]);
    case '{': case '(': {
      size_t a = 1;
      for (const Item& m : item.sub) a = std::max(a, align_of(m));
      return a;
    }
    default: return 8;  // references, pointers, doubles
  }
}

size_t size_of(const Item& item) {
  switch (item.letter) {
    case 'c': case 'C': case '"': return 1;
    case 's': case 'S': return 2;
    case 'i': case 'I': case 'l': case 'L': case 'f': case '!': return 4;
    // The product fits 64 bits: a length up to 2^20 times a size up to 2^40 gives at most 2^60.
    case '[': return sat(uint64_t(item.n) * size_of(item.sub[0]));
    case '{': return layout_of(item.sub).size;
    case '(': {
      size_t s = 0;
      for (const Item& m : item.sub) s = std::max(s, size_of(m));
      return round_up(s, align_of(item));
    }
    default: return 8;
  }
}

Layout layout_of(const std::vector<Item>& items) {
  Layout l;
  for (const Item& m : items) {
    size_t a = align_of(m);
    l.align = std::max(l.align, a);
    // For "cic" the size goes to 1, then 4 + 4 = 8, then 9, and the padding after the loop makes
    // it 12.
    l.size = sat(round_up(l.size, a) + size_of(m));
  }
  l.size = round_up(l.size, l.align);
  return l;
}

uint64_t tokens_of(const std::vector<Item>& items) {
  uint64_t n = 0;
  for (const Item& m : items) {
    // A union, a pointer or a plain letter other than '!' counts as one token, so "[3{ci}]" gives
    // 3 * 2 = 6.
    uint64_t t = 1;
    if (m.letter == '!') t = 0;
    else if (m.letter == '[') t = uint64_t(m.n) * tokens_of(m.sub);
    else if (m.letter == '{') t = tokens_of(m.sub);
    n += t;
    if (n > kHugeSize) return kHugeSize;
  }
  return n;
}

bool plain_block_items(const std::vector<Item>& items) {
  for (const Item& m : items) {
    switch (m.letter) {
      case '@': case 'c': case 'C': case 's': case 'S': case 'i': case 'I': case 'l': case 'L':
      case 'f': case 'd': case 'e': case '!':
        break;
      case '[': case '{':
        if (!plain_block_items(m.sub)) return false;
        break;
      // Unions, '^' pointers and letters not listed above, such as '*', refuse the whole
      // description, however deep they are nested.
      default:
        return false;
    }
  }
  return true;
}

}  // namespace rt::desc
