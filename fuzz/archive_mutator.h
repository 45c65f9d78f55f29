// A structure-aware mutator for text object archives: it changes typed numbers to edge values,
// makes two references one, and drops, doubles or moves whole records, so that the fuzzed reader
// meets well-formed files with wrong contents as well as broken bytes. A target includes this
// header once; it defines libFuzzer's custom mutator.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/archive/archive_tokens.h"

namespace fuzz_archive {

struct Span {
  size_t at, len;
  char letter;  // of a typed token; '*' for a counted text
};

// The typed tokens and counted texts of the bytes, up to the first malformed token.
std::vector<Span> spans_of(const std::string& bytes) {
  std::vector<Span> out;
  rt::archive::TokenReader reader(bytes);
  rt::archive::Token t;
  std::string err;
  for (;;) {
    const size_t at = bytes.size() - reader.left();
    if (!reader.next(t, err) || t.type == rt::archive::TokenType::End) break;
    if (t.type == rt::archive::TokenType::Typed)
      out.push_back({at, t.text.size() + 1, t.letter});
    else if (t.type == rt::archive::TokenType::Text && !t.nullText)
      out.push_back({at, size_t(t.text.data() + t.text.size() - bytes.data()) - at, '*'});
  }
  return out;
}

// The lines of the records (every line after the header).
std::vector<std::string> records_of(const std::string& bytes, std::string* header) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  if (lines.empty()) return lines;
  *header = lines.front();
  lines.erase(lines.begin());
  return lines;
}

std::string edge_number(char letter, std::string_view old, std::minstd_rand& rng) {
  if (letter == 'd' || letter == 'f' || letter == 'e') {
    static const char* const reals[] = {"0", "-1", "1e308", "-1e308", "nan", "inf", "-0", "4.9e-324", "65536"};
    return reals[rng() % std::size(reals)];
  }
  const long long v = std::strtoll(std::string(old).c_str(), nullptr, 10);
  const long long edges[] = {0, 1, -1, v + 1, v - 1, 2 * v, 255, 32767, 65535, 2147483647, -2147483647 - 1, 4294967295LL};
  return std::to_string(edges[rng() % std::size(edges)]);
}

size_t mutate_structure(std::string& s, std::minstd_rand& rng) {
  const std::vector<Span> spans = spans_of(s);
  std::string header;
  std::vector<std::string> records = records_of(s, &header);
  switch (rng() % 6) {
    case 0:
    case 1: {  // one token changed: a reference, a class, a text or a number
      if (spans.empty()) return 0;
      const Span& a = spans[rng() % spans.size()];
      std::string with;
      if (a.letter == '@') {
        with = "@" + std::to_string(rng() % (records.size() + 3));
      } else if (a.letter == '#' || a.letter == '*') {
        std::vector<const Span*> same;
        for (const Span& b : spans)
          if (b.letter == a.letter) same.push_back(&b);
        const Span& b = *same[rng() % same.size()];
        with = s.substr(b.at, b.len);
      } else if (std::strchr("cCsSiIlLfde", a.letter)) {
        with = std::string(1, a.letter) + edge_number(a.letter, std::string_view(s).substr(a.at + 1, a.len - 1), rng);
      } else {
        return 0;
      }
      s.replace(a.at, a.len, with);
      return s.size();
    }
    case 2: {  // two references made one: a record reached twice, or from the wrong place
      std::vector<const Span*> refs;
      for (const Span& b : spans)
        if (b.letter == '@' && s.compare(b.at, b.len, "@0") != 0) refs.push_back(&b);
      if (refs.size() < 2) return 0;
      const Span& a = *refs[rng() % refs.size()];
      const Span& b = *refs[rng() % refs.size()];
      s.replace(a.at, a.len, s.substr(b.at, b.len));
      return s.size();
    }
    default: {  // a record dropped, doubled or moved
      if (records.size() < 2) return 0;
      const size_t i = 1 + rng() % (records.size() - 1), j = 1 + rng() % (records.size() - 1);
      const unsigned how = rng() % 3;
      if (how == 0)
        records.erase(records.begin() + long(i));
      else if (how == 1)
        records.insert(records.begin() + long(j), records[i]);
      else
        std::swap(records[i], records[j]);
      s = header;
      for (const std::string& r : records) s += r;
      return s.size();
    }
  }
}

}  // namespace fuzz_archive

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  std::minstd_rand rng(seed);
  if (rng() % 4) {
    std::string s(reinterpret_cast<const char*>(data), size);
    const size_t n = fuzz_archive::mutate_structure(s, rng);
    if (n && n <= maxSize) {
      std::memcpy(data, s.data(), n);
      return n;
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

