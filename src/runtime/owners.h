// Who frees an object. rt::Owned holds the one share of an object it owns and frees it when the
// holder ends or takes another; it moves and never copies. rt::Watch refers to an object it does
// not own and becomes null when the object is freed, in place of a hand-written handler of the
// "free" notification. Both may be declared fields ('@', archived as object references); a
// watching field takes no share of what it names when the archive reader or a deep copy sets it.
//
//   rt::Owned<CharString> text(app->fileText());  // freed on every way out of the scope
//   rt::Watch<Layer> client_;                      // null once the client is freed
#pragma once
#include <type_traits>

#include "runtime/object.h"

namespace rt {

template <class T>
class Owned {
 public:
  using element_type = T;
  Owned() = default;
  explicit Owned(T* o) : o_(o) {}
  Owned(Owned&& other) noexcept : o_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  T* get() const { return o_; }
  T* operator->() const { return o_; }
  T& operator*() const { return *o_; }
  explicit operator bool() const { return o_ != nullptr; }
  // Gives the object up without freeing it.
  T* release() {
    T* o = o_;
    o_ = nullptr;
    return o;
  }
  // Frees the object held (if any) and holds o.
  void reset(T* o = nullptr) {
    T* old = o_;
    o_ = o;
    if (old && old != o) old->free();
  }

 private:
  T* o_ = nullptr;
};

namespace detail {
// The slots that watch an object; the run time nulls them when the object is freed.
void watch(Object* o, Object** slot);
void unwatch(Object* o, Object** slot);
void clear_watches(Object* o);
}  // namespace detail

template <class T>
class Watch {
 public:
  using element_type = T;
  Watch() = default;
  Watch(T* o) { attach(o); }  // a watch stands where a plain reference stood
  Watch(const Watch& other) { attach(other.get()); }
  Watch& operator=(const Watch& other) { return *this = other.get(); }
  Watch& operator=(T* o) {
    if (o != get()) {
      detach();
      attach(o);
    }
    return *this;
  }
  ~Watch() { detach(); }

  T* get() const { return static_cast<T*>(o_); }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  // Casts as the plain reference did: static_cast<Derived*>(watch).
  template <class U>
  explicit operator U*() const {
    return static_cast<U*>(get());
  }

 private:
  void attach(T* o) {
    o_ = o;
    if (o_) detail::watch(o_, &o_);
  }
  void detach() {
    if (o_) detail::unwatch(o_, &o_);
    o_ = nullptr;
  }
  Object* o_ = nullptr;
};

// Lets go of what a watch names: an object read from an older file in place of another owner's
// (the holder's own, as `read` says) is freed; otherwise the holder stops listening to it. Either
// way the watch is null and `read` false afterwards.
template <class T>
void let_go(Watch<T>& w, bool& read, Object* listener) {
  T* o = w.get();
  const bool own = read;
  w = nullptr;
  read = false;
  if (!o) return;
  if (own)
    o->free();
  else
    o->removeDependent(listener);
}

template <class T>
struct is_watch : std::false_type {};
template <class T>
struct is_watch<Watch<T>> : std::true_type {};
template <class T>
struct is_owned : std::false_type {};
template <class T>
struct is_owned<Owned<T>> : std::true_type {};

}  // namespace rt
