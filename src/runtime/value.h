// The small tagged value that by-name calls take and answer: nil, an object, an integer, a double,
// a packed point, a selector, a text, a class, a record pointer with a tag or a real point (two
// floats, passed by value as the view and mask editors' calibrated points are).
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/selector.h"

namespace rt {

class Object;
class Class;

class Value {
 public:
  enum class Kind : uint8_t { Nil, Obj, Int, Dbl, Pt, Sel, Str, Cls, Ptr, RealPt };

  constexpr Value() = default;
  constexpr Value(std::nullptr_t) {}
  template <class T>
    requires std::derived_from<T, Object>
  Value(T* o) : kind_(o ? Kind::Obj : Kind::Nil) {
    u_.o = static_cast<Object*>(o);
  }
  template <class T>
    requires(std::integral<T> || std::is_enum_v<T>)
  constexpr Value(T v) : kind_(Kind::Int) {
    u_.i = static_cast<int64_t>(v);
  }
  template <std::floating_point T>
  constexpr Value(T v) : kind_(Kind::Dbl) {
    u_.d = static_cast<double>(v);
  }
  constexpr Value(Sel s) : kind_(s ? Kind::Sel : Kind::Nil) { u_.sel = s.id(); }
  template <FixedString S>
  Value(SelLit<S> s) : Value(Sel(s)) {}
  Value(const char* s) : kind_(s ? Kind::Str : Kind::Nil) { u_.s = s; }
  Value(const Class* c) : kind_(c ? Kind::Cls : Kind::Nil) { u_.c = c; }

  static constexpr Value point(uint32_t pt) {
    Value v;
    v.kind_ = Kind::Pt;
    v.u_.i = pt;
    return v;
  }
  static constexpr Value realPoint(float x, float y) {
    Value v;
    v.kind_ = Kind::RealPt;
    v.u_.f = {x, y};
    return v;
  }
  static Value record(void* p, uint16_t tag) {
    Value v;
    v.kind_ = p ? Kind::Ptr : Kind::Nil;
    v.u_.p = p;
    v.tag_ = tag;
    return v;
  }

  Kind kind() const { return kind_; }
  bool isNil() const { return kind_ == Kind::Nil; }
  Object* obj() const { return kind_ == Kind::Obj ? u_.o : nullptr; }
  int64_t integer() const { return kind_ == Kind::Int || kind_ == Kind::Pt ? u_.i : 0; }
  double dbl() const { return kind_ == Kind::Dbl ? u_.d : kind_ == Kind::Int ? static_cast<double>(u_.i) : 0.0; }
  uint32_t pt() const { return static_cast<uint32_t>(integer()); }
  rt::Sel sel() const { return kind_ == Kind::Sel ? rt::Sel(u_.sel) : rt::Sel(); }
  const char* str() const { return kind_ == Kind::Str ? u_.s : nullptr; }
  const Class* cls() const { return kind_ == Kind::Cls ? u_.c : nullptr; }
  void* ptr() const { return kind_ == Kind::Ptr ? u_.p : nullptr; }
  float realX() const { return kind_ == Kind::RealPt ? u_.f.x : 0.0f; }
  float realY() const { return kind_ == Kind::RealPt ? u_.f.y : 0.0f; }
  uint16_t tag() const { return tag_; }
  // A typed object (nil when the value holds no object of that class); defined in object.h.
  template <class T>
  T* as() const;

  static const char* kindName(Kind k);

 private:
  union U {
    Object* o;
    int64_t i;
    double d;
    uint32_t sel;
    const char* s;
    const Class* c;
    void* p;
    struct {
      float x, y;
    } f;
  } u_{};
  Kind kind_ = Kind::Nil;
  uint16_t tag_ = 0;
};

}  // namespace rt
