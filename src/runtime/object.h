// The root of the object layer. Every object answers the registry questions (isKindOf:,
// respondsTo:, perform:), shares (shared$, free, notOwner$), dependents (addDependent:, changed:),
// copies and the archive hooks. DepObject and SharObject are names of this root class.
//
// A class of the object layer:
//   // thing.h
//   class Thing : public rt::Object {
//     TS_OBJECT(Thing)              // first in the class body
//    public:
//     int32_t count() const;
//     void count(int32_t n);        // "count:" by name
//    private:
//     int32_t count_ = 0;
//     rt::Str label_;
//     rt::CharString* title_ = nullptr;
//   };
//   // thing.cpp (in the class's namespace)
//   TS_CLASS(Thing, rt::Object, "#SSi*@", rt::Archivable::yes,
//            TS_FIELDS(count_, label_, title_),
//            TS_OP("count", count), TS_OP("count:", count));
//
// Objects live on the heap and end with free(); create them with rt::make<Thing>() (or the class's
// create()), which also stamps their class for the fastest by-name dispatch. A class releases the
// objects it owns in terminate() and ends by calling its base's terminate(); plain resources go in
// the destructor (texts in rt::Str and blocks in rt::Block free themselves). The archive reader
// creates an object with the constructor taking rt::ArchiveInit when the class has one, else with
// the default constructor, and then fills its references: that constructor must leave them nil, so
// a class whose default constructor makes owned objects also declares the ArchiveInit one.
// shallowCopy uses the copy constructor; a class whose members cannot be copied deletes it.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string_view>

#include "runtime/selector.h"
#include "runtime/value.h"

namespace rt {

class Class;
struct ClassDef;
class AsciiFiler;
class OrdCltn;
class IdArray;

// Tag of the constructor that the archive reader uses when a class has one.
struct ArchiveInit {};

// The indexed elements of an object, for the archive and the graph walks.
struct ElementView {
  void* base = nullptr;
  uint32_t count = 0;
};

#define TS_OBJECT(C)                                                  \
 public:                                                              \
  static const ::rt::Class* staticClass();                            \
  static const ::rt::ClassDef& ts_def();                              \
  const ::rt::Class* classInfo() const override { return staticClass(); } \
                                                                      \
 private:

namespace detail {
struct ObjectAccess;
}

class Object {
 public:
  static const Class* staticClass();
  static const ClassDef& ts_def();
  virtual const Class* classInfo() const;

  Object() noexcept;
  Object(const Object& other) noexcept;
  Object& operator=(const Object&) = delete;

  // ---- class registry
  const Class* isA() const { return cls_ ? cls_ : classInfo(); }
  const char* name() const;
  bool isKindOf(const Class* c) const;
  bool isMemberOf(const Class* c) const { return c && isA() == c; }
  bool respondsTo(Sel op) const;
  // isKindOf: for a C++ class.
  template <class T>
  bool is() const {
    return isKindOf(T::staticClass());
  }

  // ---- operations by name. A failed call (no such operation, wrong arguments, a freed receiver)
  // goes to the error hook and answers nil.
  template <class... A>
  Value perform(Sel op, const A&... args) {
    const Value argv[] = {Value(args)..., Value()};
    return performv(op, argv, sizeof...(A));
  }
  Value performv(Sel op, const Value* args, unsigned count);

  // ---- errors: "error:" hands a printf-style message to the error hook; "error::" puts
  // "Class : |%s|\nMethod: |%s|\n" in front. Both answer the receiver.
  Object* error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  Object* error(Sel op, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  Object* subclassResponsibility(Sel op);
  Object* doesNotRecognize(Sel op);
  Object* notImplemented(Sel op);

  // ---- copies. shallowCopy copies the fields (references are shared, texts and blocks copied);
  // copy is shallowCopy unless a class says more; deepCopy copies the graph the receiver reaches.
  virtual Object* copy();
  Object* shallowCopy();
  Object* deepCopy();

  // Sent to each copy that deepCopy made, once every reference of the copies points into the copy.
  virtual void deepCopied() {}
  // A graph read from an archive or deep-copied first gives every link a share of the object it
  // names; then each object gives back, here, the shares of its links that own nothing (a parent,
  // a back layer, a client it only serves). Sent before awakeFrom and deepCopied.
  virtual void disownLinks() {}

  // ---- shares: every owner that keeps an object takes a share; each lets go with free(), and the
  // last free() runs terminate().
  virtual bool sharable() const { return false; }
  Object* shared();
  uint32_t shareCount() const { return extraShares_ + 1; }
  virtual Object* free();
  Object* notOwner();
  // Releases what the object owns; the root's informs the dependents and frees the memory.
  virtual void terminate();

  // ---- dependents
  // Adding is virtual, so that a class that watches other objects while it has dependents (a plot
  // cell and the peak/valley cells it follows) learns of every new one, however it is called.
  // Removing is not: layers let go of parts that may already be freed while they are torn down,
  // and a virtual call there would read a freed object's table. An object that still holds a
  // dependents list hears of each removal through dependentRemoved.
  virtual Object* addDependent(Object* dependent);
  Object* removeDependent(Object* dependent);
  virtual void dependentRemoved(Object* /*dependent*/) {}
  OrdCltn* dependents() const;
  // A new collection holding the dependents as they are now (empty when there are none), to be
  // walked while the list itself may change; the caller frees it.
  OrdCltn* eachDependent() const;
  // Every dependent performs op by name with the count arguments (0 to 3), in order, over the
  // dependents as they were when the call began; a dependent released meanwhile is passed over.
  Object* eachDependentPerform(Sel op, const Value* args, unsigned count);
  Object* changed();
  Object* changed(Sel aspect);
  virtual void updateBecause(Object* sender, Sel aspect);
  bool willChange();
  bool willChange(Sel aspect);
  virtual bool willChangeWhat(Object* sender, Sel aspect);

  virtual bool isEqual(Object* other) { return other == this; }

  // ---- archive hooks
  virtual Object* fileOutFor(AsciiFiler* filer);
  // Sent after the whole graph is read, references resolved and shares restored.
  virtual Object* awakeFrom(AsciiFiler* filer);
  virtual Object* awake() { return this; }
  virtual void fileComplete(AsciiFiler* filer);
  // Sent right after an object's fields and elements are read, before references are resolved.
  virtual void sysAwake() {}
  // Checked after references are resolved and before anything is woken: a text when the fields
  // read break the class's invariants (the read then fails), else null.
  virtual const char* checkArchived() { return nullptr; }
  // Indexed elements: count, description of one element, and where they are.
  virtual uint32_t capacity() const { return 0; }
  virtual const char* describe() const;
  virtual ElementView archiveElements() { return {}; }
  // Reader: make room for count elements; false when the object cannot hold them.
  virtual bool archiveResize(uint32_t count) { return count == 0; }
  bool storeOn(const char* path);
  IdArray* asGraph(bool unique);
  void show();

  bool isReleased() const { return (attr_ & kReleased) != 0; }

 protected:
  virtual ~Object();

 private:
  friend struct detail::ObjectAccess;
  enum : uint16_t {
    kReleased = 0x100,       // freed: in a deferred list or the debug quarantine
    kHasDependents = 0x200,  // has an entry in the dependents table
    kIsDependent = 0x400,    // is, or was, on some object's dependents list
    kWatched = 0x800         // a watch names it, or did
  };
  const Class* cls_ = nullptr;
  uint32_t extraShares_ = 0;
  uint16_t attr_ = 0;
};

namespace detail {
void stamp_class(Object* o, const Class* c);
}

// A new object of class T, with its class stamped for dispatch.
template <class T, class... A>
T* make(A&&... args) {
  T* o = new T(static_cast<A&&>(args)...);
  detail::stamp_class(o, T::staticClass());
  return o;
}

template <class T>
T* Value::as() const {
  Object* o = obj();
  return o && o->isKindOf(T::staticClass()) ? static_cast<T*>(o) : nullptr;
}

// Whether the object is of the class of that name or of a subclass, for classes that live in a
// folder the caller cannot include; false for a null object or a name no class has.
bool kind_of_named(const Object* o, std::string_view className);

// Destroys an object at once, without terminate() or notifications (the archive reader uses it
// for a graph whose reading failed).
void destroy_now(Object* o);

// Number of objects whose share count is above 1.
size_t shared_object_count();

// Objects constructed, and objects released (or destroyed without a release), since the program
// started, of every class (the diagnostics' allocation counts).
uint32_t objects_made();
uint32_t objects_destroyed();

}  // namespace rt
