#include "runtime/str.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace rt {

namespace {
char* dup_bytes(const char* p, size_t n) {
  auto* d = static_cast<char*>(std::malloc(n + 1));
  if (!d) throw std::bad_alloc();
  if (n) std::memcpy(d, p, n);
  d[n] = 0;
  return d;
}
}  // namespace

Str& Str::operator=(const Str& other) {
  if (this != &other) {
    clear();
    copyFrom(other);
  }
  return *this;
}

Str& Str::operator=(Str&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void Str::copyFrom(const Str& other) {
  if (other.data_) {
    data_ = dup_bytes(other.data_, other.size_);
    size_ = other.size_;
  }
}

void Str::assign(const char* text) {
  if (!text) {
    clear();
    return;
  }
  assign(std::string_view(text));
}

void Str::assign(std::string_view text) {
  char* d = dup_bytes(text.data(), text.size());
  clear();
  data_ = d;
  size_ = text.size();
}

void Str::append(std::string_view text) {
  if (data_ && text.data() >= data_ && text.data() < data_ + size_ + 1) {
    Str copy(text);  // appending a part of itself: the buffer may move
    append(copy.view());
    return;
  }
  size_t n = size_ + text.size();
  auto* d = static_cast<char*>(std::realloc(data_, n + 1));
  if (!d) throw std::bad_alloc();
  if (!text.empty()) std::memcpy(d + size_, text.data(), text.size());
  d[n] = 0;
  data_ = d;
  size_ = n;
}

void Str::clear() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace rt
