// Declaring a class of the object layer, in its own .cpp:
//
//   TS_CLASS(Thing, rt::Object, "#SSi*@", rt::Archivable::yes,
//            TS_FIELDS(count_, label_, title_),
//            TS_OP("count", count), TS_OP("count:", count),
//            TS_FACTORY("withCount:", withCount));
//
// gives the class name, the superclass (a C++ base of the class), the full type description (the
// superclass's, then one letter or group per own field), whether the archive reader may create it,
// the own fields in description order and the operations invoked by name. An operation's C++ name
// is its name without '$' and colons ("update:because:" is updateBecause, "terminate$" terminate);
// overloads are told apart by the number of colons (an overload set that holds a member template
// cannot be named this way). A factory operation is a static member function,
// optionally taking the receiving class first. Each by-name entry calls the member function as
// written, so a virtual is overridden for both kinds of caller.
//
// Classes with indexed elements also declare, in their body:
//   using ts_element_type = rt::Object*;
//   static constexpr const char* ts_element_desc = "@";
//
// A plain structure used as a field ({...} in a description) lists its members once in a header:
//   TS_STRUCT(point3, x, y, z);
#pragma once
#include <array>
#include <concepts>
#include <cstddef>
#include <limits>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runtime/block.h"
#include "runtime/class.h"
#include "runtime/field.h"
#include "runtime/object.h"
#include "runtime/owners.h"
#include "runtime/str.h"

namespace rt {

struct OpDef {
  const char* name = nullptr;  // null ends a list
  uint8_t arity = 0;
  InstanceThunk inst = nullptr;
  ClassThunk cls = nullptr;
};

struct ClassDef {
  const char* name = nullptr;
  const ClassDef& (*super)() = nullptr;  // null for the root
  const char* typeDesc = nullptr;
  Archivable archivable = Archivable::inherit;
  const FieldDesc* fields = nullptr;
  const OpDef* ops = nullptr;
  size_t instanceSize = 0;
  Object* (*create)() = nullptr;
  Object* (*createForArchive)() = nullptr;
  Object* (*clone)(const Object*) = nullptr;
  const char* elementDesc = nullptr;
  const FieldDesc* element = nullptr;
  // Declared in test code (a fixture, a stub): what it answers the program does not.
  bool standIn = false;
};

// Member list of a plain structure used as a field; specialised by TS_STRUCT.
template <class T>
struct StructFields;

namespace detail {

template <class T>
struct dependent_false : std::false_type {};

// ---- field type tables

template <class T>
int64_t get_int(const void* p) {
  return static_cast<int64_t>(*static_cast<const T*>(p));
}
template <class T>
void set_int(void* p, int64_t v) {
  *static_cast<T*>(p) = static_cast<T>(v);
}
template <class T>
double get_real(const void* p) {
  return static_cast<double>(*static_cast<const T*>(p));
}
// A double as T, rounded to nearest as the processor rounds: a value beyond the largest float but
// less than half a step above it is the largest float (files write FLT_MAX, the "not set" marker,
// as 3.4028235e+38, which lies just above it), a larger one an infinity. A plain conversion of a
// value beyond the range would be undefined.
template <class T>
T narrow_real(double v) {
  if constexpr (std::is_same_v<T, float>) {
    constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
    constexpr double kHalfStep = 0x1p103;  // half the spacing of floats just below 2^128
    if (v >= kMax + kHalfStep) return std::numeric_limits<float>::infinity();
    if (v <= -(kMax + kHalfStep)) return -std::numeric_limits<float>::infinity();
    if (v > kMax) return std::numeric_limits<float>::max();
    if (v < -kMax) return -std::numeric_limits<float>::max();
  }
  return static_cast<T>(v);
}
template <class T>
void set_real(void* p, double v) {
  *static_cast<T*>(p) = narrow_real<T>(v);
}
template <class T>
Object* get_ref(const void* p) {
  return *static_cast<T* const*>(p);
}
template <class T>
void set_ref(void* p, Object* o) {
  *static_cast<T**>(p) = static_cast<T*>(o);
}
// A holder field (rt::Owned, rt::Watch) is set as the reader and a deep copy set references: the
// object named replaces what it held without freeing it, the shares being theirs to count.
template <class H>
Object* get_held(const void* p) {
  return static_cast<const H*>(p)->get();
}
template <class H>
void set_held(void* p, Object* o) {
  H& h = *static_cast<H*>(p);
  auto* u = static_cast<typename H::element_type*>(o);
  if constexpr (is_owned<H>::value) {
    h.release();
    h.reset(u);
  } else {
    h = u;
  }
}
template <class T>
const FieldDesc* struct_members() {
  return StructFields<T>::list();
}

template <class T>
constexpr TypeOps make_type_ops() {
  TypeOps t{};
  t.typeName = "a value";
  if constexpr (std::is_same_v<T, bool>) {
    static_assert(dependent_false<T>::value, "a bool field has no archive letter; use an integer");
  } else if constexpr (std::is_enum_v<T>) {
    // A file may hold any number; not every number is a value of an enumeration.
    static_assert(dependent_false<T>::value, "an enumeration cannot be a declared field; use an integer");
  } else if constexpr (std::is_integral_v<T>) {
    t.kind = FieldKind::Int;
    t.size = sizeof(T);
    t.isSigned = std::is_signed_v<T>;
    t.getInt = &get_int<T>;
    t.setInt = &set_int<T>;
    t.typeName = "an integer";
  } else if constexpr (std::is_same_v<T, float>) {
    t.kind = FieldKind::Float;
    t.getReal = &get_real<T>;
    t.setReal = &set_real<T>;
    t.typeName = "a float";
  } else if constexpr (std::is_same_v<T, double>) {
    t.kind = FieldKind::Double;
    t.getReal = &get_real<T>;
    t.setReal = &set_real<T>;
    t.typeName = "a double";
  } else if constexpr (std::is_same_v<T, Str>) {
    t.kind = FieldKind::Text;
    t.typeName = "a text";
  } else if constexpr (std::is_same_v<T, Sel>) {
    t.kind = FieldKind::Selector;
    t.typeName = "a selector";
  } else if constexpr (std::is_same_v<T, Block>) {
    t.kind = FieldKind::Block;
    t.typeName = "a block";
  } else if constexpr (std::is_same_v<T, const Class*>) {
    t.kind = FieldKind::ClassRef;
    t.typeName = "a class";
  } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_pointer_t<T>>) {
    using U = std::remove_pointer_t<T>;
    t.kind = FieldKind::Ref;
    t.getRef = &get_ref<U>;
    t.setRef = &set_ref<U>;
    t.refClass = &U::staticClass;
    t.typeName = "an object reference";
  } else if constexpr (is_owned<T>::value || is_watch<T>::value) {
    using U = typename T::element_type;
    static_assert(std::is_base_of_v<Object, U>, "a holder field holds an object");
    t.kind = FieldKind::Ref;
    t.getRef = &get_held<T>;
    t.setRef = &set_held<T>;
    t.refClass = &U::staticClass;
    t.watches = is_watch<T>::value;
    t.typeName = "an object reference";
  } else if constexpr (std::is_pointer_v<T>) {
    t.kind = FieldKind::RawPtr;
    t.typeName = "a pointer";
  } else if constexpr (requires { StructFields<T>::list(); }) {
    t.kind = FieldKind::Struct;
    t.members = &struct_members<T>;
    t.typeName = "a structure";
  } else {
    static_assert(dependent_false<T>::value, "this member type cannot be a declared field");
  }
  return t;
}

template <class T>
inline constexpr TypeOps type_ops = make_type_ops<T>();

template <class V>
struct ArrayOf {
  using Elem = V;
  static constexpr uint32_t n = 1;
  static constexpr bool is = false;
};
template <class E, size_t N>
struct ArrayOf<E[N]> {
  using Elem = E;
  static constexpr uint32_t n = N;
  static constexpr bool is = true;
};
template <class E, size_t N>
struct ArrayOf<std::array<E, N>> {
  using Elem = E;
  static constexpr uint32_t n = N;
  static constexpr bool is = true;
};

template <class M>
struct MemberOf;
template <class C, class V>
struct MemberOf<V C::*> {
  using Owner = C;
  using Type = V;
};

template <auto M>
void* slot_of(void* base) {
  using C = typename MemberOf<decltype(M)>::Owner;
  C* owner;
  if constexpr (std::is_base_of_v<Object, C>)
    owner = static_cast<C*>(static_cast<Object*>(base));
  else
    owner = static_cast<C*>(base);
  auto& member = owner->*M;
  if constexpr (ArrayOf<std::remove_cvref_t<decltype(member)>>::is)
    return static_cast<void*>(std::addressof(member[0]));
  else
    return static_cast<void*>(std::addressof(member));
}

inline void* identity_slot(void* base) { return base; }

}  // namespace detail

template <auto M>
constexpr FieldDesc field(const char* name) {
  using V = typename detail::MemberOf<decltype(M)>::Type;
  using A = detail::ArrayOf<V>;
  using E = typename A::Elem;
  return FieldDesc{name, &detail::type_ops<E>, A::n, A::is, static_cast<uint32_t>(sizeof(E)), &detail::slot_of<M>};
}

// The field of one indexed element of type T (the base is the element itself).
template <class T>
inline constexpr FieldDesc element_field{"element", &detail::type_ops<T>, 1, false, static_cast<uint32_t>(sizeof(T)),
                                         &detail::identity_slot};

namespace detail {

// ---- arguments and answers of by-name calls

Value bad_argument(Object* self, Sel op, unsigned index, const Value& v, const char* wanted);
Value bad_class_argument(const Class* cls, Sel op, unsigned index, const Value& v, const char* wanted);
// The characters of a string object, or null for any other object: a text parameter takes the
// string object that carries it, the form in which files, dialogs and menus hand texts round.
const char* string_object_text(Object* o);
bool class_is_kind_of(const Object* o, const Class* c);

// A point of two floats x and y, whatever its type's name: it goes by name as a real point.
template <class T>
concept RealPointLike = std::is_aggregate_v<T> && sizeof(T) == 2 * sizeof(float) && requires(T t) {
  { t.x } -> std::same_as<float&>;
  { t.y } -> std::same_as<float&>;
};

template <class T>
bool from_value(const Value& v, T& out) {
  using K = Value::Kind;
  if constexpr (std::is_same_v<T, Value>) {
    out = v;
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (v.kind() != K::Int) return false;
    out = v.integer() != 0;
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    // Only an enumeration with a fixed underlying type takes every number of that type.
    static_assert(requires { T{U{}}; }, "an enumeration argument needs a fixed underlying type");
    if (v.kind() != K::Int) return false;
    out = static_cast<T>(static_cast<U>(v.integer()));
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    if (v.kind() != K::Int && v.kind() != K::Pt) return false;
    out = static_cast<T>(v.integer());
    return true;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (v.kind() != K::Dbl && v.kind() != K::Int) return false;
    out = narrow_real<T>(v.dbl());
    return true;
  } else if constexpr (std::is_same_v<T, Sel>) {
    if (v.kind() == K::Str) {
      out = intern(v.str());
      return true;
    }
    if (v.kind() != K::Sel && v.kind() != K::Nil) return false;
    out = v.sel();
    return true;
  } else if constexpr (std::is_same_v<T, const char*>) {
    if (v.kind() == K::Obj) return (out = string_object_text(v.obj())) != nullptr;
    if (v.kind() != K::Str && v.kind() != K::Nil) return false;
    out = v.str();
    return true;
  } else if constexpr (std::is_same_v<T, const Class*>) {
    if (v.kind() != K::Cls && v.kind() != K::Nil) return false;
    out = v.cls();
    return true;
  } else if constexpr (std::is_same_v<T, void*>) {
    if (v.kind() != K::Ptr && v.kind() != K::Nil) return false;
    out = v.ptr();
    return true;
  } else if constexpr (RealPointLike<T>) {
    if (v.kind() != K::RealPt) return false;
    out = T{v.realX(), v.realY()};
    return true;
  } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_pointer_t<T>>) {
    using U = std::remove_pointer_t<T>;
    if (v.kind() == K::Nil) {
      out = nullptr;
      return true;
    }
    Object* o = v.obj();
    if (!o || !class_is_kind_of(o, U::staticClass())) return false;
    out = static_cast<U*>(o);
    return true;
  } else {
    static_assert(dependent_false<T>::value, "this argument type cannot be passed by name");
  }
}

template <class T>
constexpr const char* wanted_name() {
  if constexpr (std::is_same_v<T, Value>) return "any value";
  else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) return "an integer";
  else if constexpr (std::is_floating_point_v<T>) return "a number";
  else if constexpr (std::is_same_v<T, Sel>) return "a selector";
  else if constexpr (std::is_same_v<T, const char*>) return "a text";
  else if constexpr (std::is_same_v<T, const Class*>) return "a class";
  else if constexpr (std::is_same_v<T, void*>) return "a record pointer";
  else if constexpr (RealPointLike<T>) return "a real point";
  else return "an object of the parameter's class";
}

template <class Tuple, size_t... I>
unsigned convert_args([[maybe_unused]] const Value* args, [[maybe_unused]] Tuple& t,
                      [[maybe_unused]] const char** wanted, std::index_sequence<I...>) {
  unsigned bad = 0;
  ((bad == 0 && !from_value(args[I], std::get<I>(t))
        ? (bad = I + 1, *wanted = wanted_name<std::tuple_element_t<I, Tuple>>(), 0)
        : 0),
   ...);
  return bad;
}

template <class R, class F>
Value answer(F&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return Value();
  } else if constexpr (std::is_same_v<R, void*>) {
    return Value::record(call(), 0);
  } else if constexpr (RealPointLike<R>) {
    const R p = call();
    return Value::realPoint(p.x, p.y);
  } else {
    return Value(call());
  }
}

template <class F>
struct MemFn;
#define TS_RT_MEMFN(QUAL)                                    \
  template <class C, class R, class... A>                    \
  struct MemFn<R (C::*)(A...) QUAL> {                        \
    using Owner = C;                                         \
    using Ret = R;                                           \
    using Args = std::tuple<std::remove_cvref_t<A>...>;      \
    static constexpr unsigned arity = sizeof...(A);          \
  };
TS_RT_MEMFN()
TS_RT_MEMFN(const)
TS_RT_MEMFN(noexcept)
TS_RT_MEMFN(const noexcept)
#undef TS_RT_MEMFN

template <class F>
struct FnSig;
#define TS_RT_FNSIG(QUAL)                                    \
  template <class R, class... A>                             \
  struct FnSig<R (*)(A...) QUAL> {                           \
    using Ret = R;                                           \
    using Args = std::tuple<std::remove_cvref_t<A>...>;      \
    static constexpr unsigned arity = sizeof...(A);          \
  };
TS_RT_FNSIG()
TS_RT_FNSIG(noexcept)
#undef TS_RT_FNSIG

template <auto M>
Value member_thunk(Object* self, Sel op, const Value* args) {
  using F = MemFn<decltype(M)>;
  using C = typename F::Owner;
  typename F::Args a{};
  const char* wanted = "";
  if (unsigned bad = convert_args(args, a, &wanted, std::make_index_sequence<F::arity>{}))
    return bad_argument(self, op, bad, args[bad - 1], wanted);
  C* receiver = static_cast<C*>(self);
  return answer<typename F::Ret>([&]() -> decltype(auto) {
    return std::apply([&](auto&... x) -> decltype(auto) { return (receiver->*M)(x...); }, a);
  });
}

// An operation a part of the object answers: the object's data member P (a component it holds)
// runs its member function M; one that answers nothing answers the object.
template <class T>
struct DataMember;
template <class C, class T>
struct DataMember<T C::*> {
  using Owner = C;
};

template <auto P, auto M>
Value part_thunk(Object* self, Sel op, const Value* args) {
  using F = MemFn<decltype(M)>;
  using C = typename DataMember<decltype(P)>::Owner;
  typename F::Args a{};
  const char* wanted = "";
  if (unsigned bad = convert_args(args, a, &wanted, std::make_index_sequence<F::arity>{}))
    return bad_argument(self, op, bad, args[bad - 1], wanted);
  auto& part = static_cast<C*>(self)->*P;
  if constexpr (std::is_void_v<typename F::Ret>) {
    // A part's member that answers nothing stands for the object's operation that answers the
    // object itself.
    std::apply([&](auto&... x) { (part.*M)(x...); }, a);
    return Value(self);
  } else {
    return answer<typename F::Ret>([&]() -> decltype(auto) {
      return std::apply([&](auto&... x) -> decltype(auto) { return (part.*M)(x...); }, a);
    });
  }
}

// An operation without arguments that answers the field F of the object's part P.
template <auto P, auto F>
Value part_field_thunk(Object* self, Sel, const Value*) {
  using C = typename DataMember<decltype(P)>::Owner;
  return Value((static_cast<C*>(self)->*P).*F);
}

// An operation without arguments that runs the member function M of one text argument with the
// fixed text T (the ident of a cell, say).
template <auto M, FixedString T>
Value text_thunk(Object* self, Sel, const Value*) {
  using F = MemFn<decltype(M)>;
  static_assert(F::arity == 1, "the member takes the one text");
  auto* receiver = static_cast<typename F::Owner*>(self);
  return answer<typename F::Ret>([&]() -> decltype(auto) { return (receiver->*M)(T.text); });
}

template <class Tuple, size_t... I>
auto tail(const Tuple&, std::index_sequence<I...>) {
  return std::tuple<std::tuple_element_t<I + 1, Tuple>...>{};
}

template <auto F, bool WithClass>
Value class_thunk(const Class* cls, Sel op, const Value* args) {
  using S = FnSig<decltype(F)>;
  if constexpr (WithClass) {
    using Full = typename S::Args;
    using Rest = decltype(tail(std::declval<Full>(), std::make_index_sequence<S::arity - 1>{}));
    Rest a{};
    const char* wanted = "";
    if (unsigned bad = convert_args(args, a, &wanted, std::make_index_sequence<S::arity - 1>{}))
      return bad_class_argument(cls, op, bad, args[bad - 1], wanted);
    return answer<typename S::Ret>([&]() -> decltype(auto) {
      return std::apply([&](auto&... x) -> decltype(auto) { return F(cls, x...); }, a);
    });
  } else {
    typename S::Args a{};
    const char* wanted = "";
    if (unsigned bad = convert_args(args, a, &wanted, std::make_index_sequence<S::arity>{}))
      return bad_class_argument(cls, op, bad, args[bad - 1], wanted);
    return answer<typename S::Ret>([&]() -> decltype(auto) {
      return std::apply([&](auto&... x) -> decltype(auto) { return F(x...); }, a);
    });
  }
}

// ---- telling overloads apart by the number of colons

template <unsigned N>
struct Arity {};

#define TS_RT_PICK(QUAL)                                                                          \
  template <class C, class R>                                                                    \
  constexpr auto pick(Arity<0>, R (C::*m)() QUAL) { return m; }                                  \
  template <class C, class R, class A1>                                                          \
  constexpr auto pick(Arity<1>, R (C::*m)(A1) QUAL) { return m; }                                \
  template <class C, class R, class A1, class A2>                                                \
  constexpr auto pick(Arity<2>, R (C::*m)(A1, A2) QUAL) { return m; }                            \
  template <class C, class R, class A1, class A2, class A3>                                      \
  constexpr auto pick(Arity<3>, R (C::*m)(A1, A2, A3) QUAL) { return m; }                        \
  template <class C, class R, class A1, class A2, class A3, class A4>                            \
  constexpr auto pick(Arity<4>, R (C::*m)(A1, A2, A3, A4) QUAL) { return m; }                    \
  template <class C, class R, class A1, class A2, class A3, class A4, class A5>                  \
  constexpr auto pick(Arity<5>, R (C::*m)(A1, A2, A3, A4, A5) QUAL) { return m; }                \
  template <class C, class R, class A1, class A2, class A3, class A4, class A5, class A6>        \
  constexpr auto pick(Arity<6>, R (C::*m)(A1, A2, A3, A4, A5, A6) QUAL) { return m; }            \
  template <class C, class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7> \
  constexpr auto pick(Arity<7>, R (C::*m)(A1, A2, A3, A4, A5, A6, A7) QUAL) { return m; }
TS_RT_PICK()
TS_RT_PICK(const)
TS_RT_PICK(noexcept)
TS_RT_PICK(const noexcept)
#undef TS_RT_PICK

#define TS_RT_PICK_STATIC(QUAL)                                                                  \
  template <class R>                                                                             \
  constexpr auto pick_static(Arity<0>, R (*f)() QUAL) { return f; }                              \
  template <class R, class A1>                                                                   \
  constexpr auto pick_static(Arity<1>, R (*f)(A1) QUAL) { return f; }                            \
  template <class R, class A1, class A2>                                                         \
  constexpr auto pick_static(Arity<2>, R (*f)(A1, A2) QUAL) { return f; }                        \
  template <class R, class A1, class A2, class A3>                                               \
  constexpr auto pick_static(Arity<3>, R (*f)(A1, A2, A3) QUAL) { return f; }                    \
  template <class R, class A1, class A2, class A3, class A4>                                     \
  constexpr auto pick_static(Arity<4>, R (*f)(A1, A2, A3, A4) QUAL) { return f; }                \
  template <class R>                                                                             \
  constexpr auto pick_static(Arity<0>, R (*f)(const Class*) QUAL) { return f; }                  \
  template <class R, class A1>                                                                   \
  constexpr auto pick_static(Arity<1>, R (*f)(const Class*, A1) QUAL) { return f; }              \
  template <class R, class A1, class A2>                                                         \
  constexpr auto pick_static(Arity<2>, R (*f)(const Class*, A1, A2) QUAL) { return f; }          \
  template <class R, class A1, class A2, class A3>                                               \
  constexpr auto pick_static(Arity<3>, R (*f)(const Class*, A1, A2, A3) QUAL) { return f; }      \
  template <class R, class A1, class A2, class A3, class A4>                                     \
  constexpr auto pick_static(Arity<4>, R (*f)(const Class*, A1, A2, A3, A4) QUAL) { return f; }
TS_RT_PICK_STATIC()
TS_RT_PICK_STATIC(noexcept)
#undef TS_RT_PICK_STATIC

template <class T>
constexpr bool first_is_class() {
  if constexpr (std::tuple_size_v<T> == 0)
    return false;
  else
    return std::is_same_v<std::tuple_element_t<0, T>, const Class*>;
}

// ---- class definitions

template <class C>
Object* create_default() {
  return new C();
}
template <class C>
Object* create_for_archive() {
  return new C(ArchiveInit{});
}
template <class C>
Object* clone_of(const Object* o) {
  return new C(*static_cast<const C*>(o));
}

template <class C, class Super>
ClassDef class_def(const char* name, const char* desc, Archivable archivable, const FieldDesc* fields,
                   const OpDef* ops, bool standIn) {
  ClassDef d;
  d.standIn = standIn;
  d.name = name;
  d.typeDesc = desc;
  d.archivable = archivable;
  d.fields = fields;
  d.ops = ops;
  d.instanceSize = sizeof(C);
  if constexpr (!std::is_void_v<Super>) {
    static_assert(std::is_base_of_v<Super, C>, "the superclass must be a C++ base of the class");
    d.super = &Super::ts_def;
  }
  if constexpr (requires { new C(); }) d.create = &create_default<C>;
  if constexpr (requires { new C(ArchiveInit{}); })
    d.createForArchive = &create_for_archive<C>;
  else
    d.createForArchive = d.create;
  if constexpr (requires(const C& c) { new C(c); }) d.clone = &clone_of<C>;
  if constexpr (requires {
                  typename C::ts_element_type;
                  C::ts_element_desc;
                }) {
    d.elementDesc = C::ts_element_desc;
    d.element = &element_field<typename C::ts_element_type>;
  }
  return d;
}

}  // namespace detail

template <FixedString S, auto M>
constexpr OpDef op() {
  static_assert(detail::MemFn<decltype(M)>::arity == S.arity(),
                "the operation's parameters do not match the colons of its name");
  return OpDef{S.text, static_cast<uint8_t>(S.arity()), &detail::member_thunk<M>, nullptr};
}

template <FixedString S, auto P, auto M>
constexpr OpDef part_op() {
  static_assert(detail::MemFn<decltype(M)>::arity == S.arity(),
                "the operation's parameters do not match the colons of its name");
  return OpDef{S.text, static_cast<uint8_t>(S.arity()), &detail::part_thunk<P, M>, nullptr};
}

template <FixedString S, auto P, auto F>
constexpr OpDef part_field_op() {
  static_assert(S.arity() == 0, "a field is answered without arguments");
  return OpDef{S.text, 0, &detail::part_field_thunk<P, F>, nullptr};
}

template <FixedString S, auto M, FixedString T>
constexpr OpDef text_op() {
  static_assert(S.arity() == 0, "an operation with a fixed text takes no arguments");
  return OpDef{S.text, 0, &detail::text_thunk<M, T>, nullptr};
}

template <FixedString S, auto F>
constexpr OpDef class_op() {
  using Sig = detail::FnSig<decltype(F)>;
  constexpr bool withClass = Sig::arity == S.arity() + 1 && detail::first_is_class<typename Sig::Args>();
  static_assert(withClass || Sig::arity == S.arity(),
                "the factory's parameters do not match the colons of its name");
  return OpDef{S.text, static_cast<uint8_t>(S.arity()), nullptr, &detail::class_thunk<F, withClass>};
}

}  // namespace rt

// ---- macros

#define TS_RT_PARENS ()
#define TS_RT_EXPAND(...) TS_RT_EXPAND4(TS_RT_EXPAND4(TS_RT_EXPAND4(TS_RT_EXPAND4(__VA_ARGS__))))
#define TS_RT_EXPAND4(...) TS_RT_EXPAND3(TS_RT_EXPAND3(TS_RT_EXPAND3(TS_RT_EXPAND3(__VA_ARGS__))))
#define TS_RT_EXPAND3(...) TS_RT_EXPAND2(TS_RT_EXPAND2(TS_RT_EXPAND2(TS_RT_EXPAND2(__VA_ARGS__))))
#define TS_RT_EXPAND2(...) TS_RT_EXPAND1(TS_RT_EXPAND1(TS_RT_EXPAND1(TS_RT_EXPAND1(__VA_ARGS__))))
#define TS_RT_EXPAND1(...) __VA_ARGS__
#define TS_RT_FOR_EACH(macro, ...) __VA_OPT__(TS_RT_EXPAND(TS_RT_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define TS_RT_FOR_EACH_HELPER(macro, a1, ...) \
  macro(a1) __VA_OPT__(TS_RT_FOR_EACH_AGAIN TS_RT_PARENS(macro, __VA_ARGS__))
#define TS_RT_FOR_EACH_AGAIN() TS_RT_FOR_EACH_HELPER

#define TS_RT_FIELD_ENTRY(m) ::rt::field<&Self::m>(#m),
// The own fields of a class (or members of a structure), in description order.
#define TS_FIELDS(...) TS_RT_FOR_EACH(TS_RT_FIELD_ENTRY, __VA_ARGS__)

// An operation invoked by name: its name as the system spells it, and the member function.
#define TS_OP(S, fn) ::rt::op<S, ::rt::detail::pick(::rt::detail::Arity<::rt::colons(S)>{}, &Self::fn)>()
// An operation answered by a part of the object: its data member `part` (a component the class
// holds, reached from the class's own definition) runs its member function `fn`.
#define TS_PART_OP(S, part, fn)                                                     \
  ::rt::part_op<S, &Self::part,                                                     \
                ::rt::detail::pick(::rt::detail::Arity<::rt::colons(S)>{}, &decltype(Self::part)::fn)>()
// An operation without arguments that answers the field `field` of the part `part`.
#define TS_PART_FIELD_OP(S, part, field) ::rt::part_field_op<S, &Self::part, &decltype(Self::part)::field>()
// An operation without arguments that runs the member function `fn` with the fixed text `text`.
#define TS_TEXT_OP(S, fn, text) ::rt::text_op<S, &Self::fn, text>()
// A factory (class-side) operation: a static member function.
#define TS_FACTORY(S, fn) \
  ::rt::class_op<S, ::rt::detail::pick_static(::rt::detail::Arity<::rt::colons(S)>{}, &Self::fn)>()

// Test code is compiled with TS_TEST_CODE 1: the classes it declares are marked as stand-ins.
#ifndef TS_TEST_CODE
#define TS_TEST_CODE 0
#endif

#define TS_CLASS(C, Super, Desc, Archive, Fields, ...)                                                  \
  const ::rt::ClassDef& C::ts_def() {                                                                   \
    using Self [[maybe_unused]] = C;                                                                    \
    static const ::rt::FieldDesc ts_fields[] = {Fields ::rt::FieldDesc{}};                              \
    static const ::rt::OpDef ts_ops[] = {__VA_ARGS__ __VA_OPT__(, )::rt::OpDef{}};                      \
    static const ::rt::ClassDef def =                                                                   \
        ::rt::detail::class_def<C, Super>(#C, Desc, Archive, ts_fields, ts_ops, TS_TEST_CODE != 0);    \
    return def;                                                                                         \
  }                                                                                                     \
  const ::rt::Class* C::staticClass() {                                                                 \
    static const ::rt::Class* const cls = ::rt::class_for_def(C::ts_def());                             \
    return cls;                                                                                         \
  }                                                                                                     \
  static const ::rt::Registrar ts_registrar_##C(&C::ts_def)

#define TS_STRUCT(T, ...)                                                        \
  template <>                                                                    \
  struct rt::StructFields<T> {                                                   \
    static const ::rt::FieldDesc* list() {                                       \
      using Self = T;                                                            \
      static const ::rt::FieldDesc fields[] = {TS_FIELDS(__VA_ARGS__)::rt::FieldDesc{}}; \
      return fields;                                                             \
    }                                                                            \
  }
