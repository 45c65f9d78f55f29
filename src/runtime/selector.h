// Operation names of the object layer as small interned integers. Texts that arrive from files,
// menus and scripts are interned once; literals in code are written rt::sel<"update:because:">
// and interned on first use. The number of colons in a name is the number of its arguments.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rt {

class Sel {
 public:
  constexpr Sel() = default;
  constexpr explicit Sel(uint32_t id) : id_(id) {}
  constexpr uint32_t id() const { return id_; }
  constexpr explicit operator bool() const { return id_ != 0; }
  // The name as written ("update:because:"); "" for the null selector.
  const char* name() const;
  unsigned arity() const;
  friend constexpr bool operator==(Sel a, Sel b) { return a.id_ == b.id_; }

 private:
  uint32_t id_ = 0;
};

// Interns a name; the empty name gives the null selector.
Sel intern(std::string_view name);
// The selector of a name that was interned before, else the null selector.
Sel find_sel(std::string_view name);
// Whether a text has the shape of an operation name (letters, digits, '_', '$' and ':', at most 255
// characters, not starting with a digit or a colon).
bool plausible_sel_name(std::string_view name);

constexpr unsigned colons(const char* s) {
  unsigned n = 0;
  for (; *s; ++s) n += *s == ':';
  return n;
}

template <size_t N>
struct FixedString {
  char text[N]{};
  constexpr FixedString(const char (&in)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = in[i];
  }
  constexpr unsigned arity() const { return colons(text); }
};

// A selector literal: converts to Sel, interning the name the first time.
template <FixedString S>
struct SelLit {
  operator Sel() const { return get(); }
  static Sel get() {
    static const Sel s = intern(S.text);
    return s;
  }
  static constexpr const char* text() { return S.text; }
};

template <FixedString S>
inline constexpr SelLit<S> sel{};

}  // namespace rt
