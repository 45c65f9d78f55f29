/*
 * Implements the root class: the operations objects answer by name, their dispatch, error
 * reporting, default copying and the counts of objects made and destroyed. A by-name call reaches
 * performv, which looks the operation up in the receiver's class, checks the argument count and
 * runs the entry's function. The perform: entries first turn a selector or its name into an
 * operation and then go through performv again. Failures end in the process-wide error hook, and
 * when that returns, a failed dispatch answers nil.
 */
#include "runtime/object.h"

#include <atomic>
#include <cstdio>

#include "runtime/archive/ascii_filer.h"
#include "runtime/class_def.h"
#include "runtime/dep_object.h"
#include "runtime/error_hook.h"
#include "runtime/id_array.h"
#include "runtime/obj_graph.h"
#include "runtime/object_access.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"

namespace rt {

namespace {

// Factory operations of every class.
Object* class_new(const Class* cls) {
  Object* o = cls->create();
  // There is no instance to hand to the hook, so the context is null and the text names the class;
  // if the hook returns, the caller gets null.
  if (!o) report(nullptr, "Class : |%s|\nMethod: |new|\ninstances of %s cannot be created by name", cls->name(),
                 cls->name());
  return o;
}
const char* class_name(const Class* cls) { return cls->name(); }
const Class* class_self(const Class* cls) { return cls; }
const Class* class_super(const Class* cls) { return cls->superclass(); }
bool class_is_subclass(const Class* cls, const Class* other) { return cls->isSubclassOf(other); }
bool class_instances_respond(const Class* cls, Sel op) { return cls->instancesRespondTo(op); }
// The class that receives the message plays no part: the answer is the root object of the archive,
// whatever its class.
Object* class_read_from(const char* path) { return archive_read(path).root; }
OrdCltn* class_key_collection() { return dependents_keys(); }
OrdCltn* class_value_collection() { return dependents_values(); }


// By-name entries of the root that are not plain members.
Value op_self(Object* self, Sel, const Value*) { return Value(self); }

// One function serves the forms with none to two further arguments. The arity of the selector
// called, less the target itself, tells how many to pass on: perform:with: has arity 2, so one
// value is taken from args + 1.
Value op_perform(Object* self, Sel op, const Value* args) {
  Sel target = args[0].kind() == Value::Kind::Str ? find_sel(args[0].str()) : args[0].sel();
  unsigned extra = op.arity() - 1;
  if (!target || !is_operation(target)) {
    // The text as given is reported, because a name that matched no selector leaves target with
    // nothing to show.
    const char* given = args[0].kind() == Value::Kind::Str ? args[0].str() : target.name();
    self->error(op, "Method |%s| given invalid selector |%s|", op.name(), given && *given ? given : "(null)");
    return Value();
  }
  return self->performv(target, args + 1, extra);
}

// "eachDependentPerform:" and its forms with one to three arguments: the operation, by selector
// or by name, then its arguments.
Value op_each_dependent_perform(Object* self, Sel op, const Value* args) {
  Sel target = args[0].kind() == Value::Kind::Str ? find_sel(args[0].str()) : args[0].sel();
  if (!target || !is_operation(target)) {
    const char* given = args[0].kind() == Value::Kind::Str ? args[0].str() : target.name();
    self->error(op, "Method |%s| given invalid selector |%s|", op.name(), given && *given ? given : "(null)");
    return Value();
  }
  // For eachDependentPerform:with:with: the arity is 3, so two arguments go along with the target.
  return Value(self->eachDependentPerform(target, args + 1, op.arity() - 1));
}

Value op_error(Object* self, Sel, const Value* args) {
  const char* text = args[0].str();
  // The text is passed as an argument and not as the format, so a percent sign in it is printed as
  // it stands.
  return Value(self->error("%s", text ? text : ""));
}

}  // namespace

// Entries written out as OpDef get the selector and the raw argument list, which lets one function
// stand behind several selectors of different arity.
TS_CLASS(Object, void, "#SS", Archivable::no, TS_FIELDS(),
         // identity and registry
         ::rt::OpDef{"self", 0, &op_self, nullptr}, TS_OP("name", name), TS_OP("isKindOf:", isKindOf),
         TS_OP("isMemberOf:", isMemberOf), TS_OP("respondsTo:", respondsTo),
         ::rt::OpDef{"perform:", 1, &op_perform, nullptr}, ::rt::OpDef{"perform:with:", 2, &op_perform, nullptr},
         ::rt::OpDef{"perform:with:with:", 3, &op_perform, nullptr},
         // errors
         ::rt::OpDef{"error:", 1, &op_error, nullptr}, TS_OP("subclassResponsibility:", subclassResponsibility),
         TS_OP("doesNotRecognize:", doesNotRecognize), TS_OP("notImplemented:", notImplemented),
         // copies and equality
         TS_OP("copy", copy), TS_OP("shallowCopy", shallowCopy), TS_OP("deepCopy", deepCopy),
         TS_OP("isEqual:", isEqual),
         // shares
         TS_OP("sharable$", sharable), TS_OP("shared$", shared), TS_OP("shareCount$", shareCount),
         TS_OP("free", free), TS_OP("notOwner$", notOwner), TS_OP("terminate$", terminate),
         // dependents
         TS_OP("addDependent:", addDependent), TS_OP("removeDependent:", removeDependent),
         TS_OP("dependents", dependents), TS_OP("changed", changed), TS_OP("changed:", changed),
         TS_OP("update:because:", updateBecause), TS_OP("willChange", willChange), TS_OP("willChange:", willChange),
         TS_OP("willChange:what:", willChangeWhat), TS_OP("eachDependent", eachDependent),
         ::rt::OpDef{"eachDependentPerform:", 1, &op_each_dependent_perform, nullptr},
         ::rt::OpDef{"eachDependentPerform:with:", 2, &op_each_dependent_perform, nullptr},
         ::rt::OpDef{"eachDependentPerform:with:with:", 3, &op_each_dependent_perform, nullptr},
         ::rt::OpDef{"eachDependentPerform:with:with:with:", 4, &op_each_dependent_perform, nullptr},
         // archive
         TS_OP("fileOutFor:", fileOutFor), TS_OP("awakeFrom:", awakeFrom), TS_OP("awake", awake),
         TS_OP("fileComplete:", fileComplete), TS_OP("capacity", capacity), TS_OP("describe", describe),
         TS_OP("storeOn:", storeOn), TS_OP("asGraph:", asGraph), TS_OP("show", show),
         // factory operations
         ::rt::class_op<"new", &class_new>(), ::rt::class_op<"name", &class_name>(),
         ::rt::class_op<"self", &class_self>(), ::rt::class_op<"fakeInitialize", &class_self>(),
         ::rt::class_op<"superclass", &class_super>(), ::rt::class_op<"isSubclassOf:", &class_is_subclass>(),
         ::rt::class_op<"instancesRespondTo:", &class_instances_respond>(),
         ::rt::class_op<"readFrom:", &class_read_from>(), ::rt::class_op<"keyCollection", &class_key_collection>(),
         ::rt::class_op<"valueCollection", &class_value_collection>());

const Class* Object::classInfo() const { return staticClass(); }

namespace {
// Any thread may make objects (a script's, the remote-access server's): the counts are atomic.
std::atomic<uint32_t> g_objects_made{0};
// Relaxed order is enough for both counters, as no other data is published through them.
std::atomic<uint32_t> g_objects_destroyed{0};
}  // namespace

Object::Object() noexcept { g_objects_made.fetch_add(1, std::memory_order_relaxed); }
// Takes over the class and nothing else: the other members of Object start as in a new object, so
// shares and flags of the source do not carry over. The copy counts as one more object made.
Object::Object(const Object& other) noexcept : cls_(other.cls_) {
  g_objects_made.fetch_add(1, std::memory_order_relaxed);
}

// The two counts are read separately, so their difference is only approximate while other threads
// make or destroy objects.
uint32_t objects_made() { return g_objects_made.load(std::memory_order_relaxed); }
uint32_t objects_destroyed() { return g_objects_destroyed.load(std::memory_order_relaxed); }

// An object ends for the counts when the object layer releases it (a debug build keeps released
// objects a while in a quarantine), or, for one never released, when it is destroyed.
void detail::note_released() { g_objects_destroyed.fetch_add(1, std::memory_order_relaxed); }

Object::~Object() {
  using A = detail::ObjectAccess;
  // A released object was already counted by note_released; counting it here too would make it
  // two.
  if (!A::has(this, A::kReleased)) g_objects_destroyed.fetch_add(1, std::memory_order_relaxed);
  if (A::has(this, A::kHasDependents | A::kIsDependent)) detail::forget_dependents(this);
  if (extraShares_ > 0) detail::note_shared(-1);
}

void detail::stamp_class(Object* o, const Class* c) { ObjectAccess::stamp(o, c); }

bool detail::class_is_kind_of(const Object* o, const Class* c) { return o->isKindOf(c); }

const char* Object::name() const { return isA()->name(); }

bool Object::isKindOf(const Class* c) const { return c && isA()->isSubclassOf(c); }

bool kind_of_named(const Object* o, std::string_view className) { return o && o->isKindOf(class_named(className)); }

bool Object::respondsTo(Sel op) const {
  const Class* cls = isA();
  if (cls->findOp(op)) return true;
  note_unanswered(cls, op);
  return false;
}

// Checks for a freed receiver, an unknown selector and a wrong argument count, in that order. The
// entry's function is not told the count, so args must really hold count values.
Value Object::performv(Sel op, const Value* args, unsigned count) {
  if (isReleased()) {
    // The context is null so that the hook is not handed a freed object; class and selector are in
    // the text instead.
    report(nullptr, "Class : |%s|\nMethod: |%s|\nmessage sent to a freed object", name(), op.name());
    return Value();
  }
  const OpEntry* e = isA()->findOp(op);
  if (!e) {
    if (!op)
      error(sel<"perform:">, "Method |%s| given invalid selector |%s|", "perform:", "(null)");
    else
      doesNotRecognize(op);
    return Value();
  }
  // Calling at:put: with one value stops here, with arity 2 against count 1; past this point the
  // function would read a second value that was not given.
  if (e->arity != count) {
    error(op, "given %u arguments, it takes %u", count, static_cast<unsigned>(e->arity));
    return Value();
  }
  return e->fn(this, op, args);
}

Object* Object::error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vreport(this, fmt, ap);
  va_end(ap);
  return this;
}

Object* Object::error(Sel op, const char* fmt, ...) {
  char text[2048];
  va_list ap;
  va_start(ap, fmt);
  // Formatted on its own first, so that the class and method lines can go before it; a message
  // longer than 2047 characters is cut.
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  report(this, "Class : |%s|\nMethod: |%s|\n%s", name(), op.name(), text);
  return this;
}

Object* Object::subclassResponsibility(Sel op) {
  return error(op, "Should have implemented the |%s| method.", op.name());
}

Object* Object::doesNotRecognize(Sel op) { return error(op, "Does not recognize selector |%s|", op.name()); }

Object* Object::notImplemented(Sel op) { return error(op, "Method |%s| not implemented", op.name()); }

// A class that owns storage needs its own version, as IntOrdCltn has, where the duplicate must not
// end up with the same array.
Object* Object::copy() { return shallowCopy(); }

Object* Object::shallowCopy() {
  Object* o = isA()->clone(this);
  if (!o) error(sel<"shallowCopy">, "instances of %s cannot be copied", name());
  return o;
}

Object* Object::fileOutFor(AsciiFiler* filer) {
  filer->fileObjectOut(this);
  return this;
}

Object* Object::awakeFrom(AsciiFiler*) { return awake(); }

void Object::fileComplete(AsciiFiler*) {}

const char* Object::describe() const { return isA()->elementDesc(); }

bool Object::storeOn(const char* path) { return archive_store(this, path); }

IdArray* Object::asGraph(bool unique) { return ObjGraph::over(this, unique); }

void Object::show() { archive_show(this, stderr); }

// Ends an object at once; deepCopy uses it to drop the copies already made when a later one fails.
// Null and released objects are left alone, and the watches are cleared while the object still
// exists.
void destroy_now(Object* o) {
  if (!o || o->isReleased()) return;
  detail::clear_watches(o);
  detail::ObjectAccess::destroy(o);
}

namespace detail {

// The nil answered here becomes the result of the refused call if the hook returns.
Value bad_argument(Object* self, Sel op, unsigned index, const Value& v, const char* wanted) {
  self->error(op, "argument %u is %s, the operation takes %s", index, Value::kindName(v.kind()), wanted);
  return Value();
}

// The counterpart for factory operations: with no instance at hand, it writes the class and method
// lines itself.
Value bad_class_argument(const Class* cls, Sel op, unsigned index, const Value& v, const char* wanted) {
  report(nullptr, "Class : |%s|\nMethod: |%s|\nargument %u is %s, the operation takes %s", cls->name(), op.name(),
         index, Value::kindName(v.kind()), wanted);
  return Value();
}

}  // namespace detail

// The names carry their articles because they complete messages such as "argument 1 is an integer,
// the operation takes ...".
const char* Value::kindName(Kind k) {
  switch (k) {
    case Kind::Nil: return "nil";
    case Kind::Obj: return "an object";
    case Kind::Int: return "an integer";
    case Kind::Dbl: return "a double";
    case Kind::Pt: return "a point";
    case Kind::Sel: return "a selector";
    case Kind::Str: return "a text";
    case Kind::Cls: return "a class";
    case Kind::Ptr: return "a record pointer";
    case Kind::RealPt: return "a real point";
  }
  // Reached by a value that matches none of the kinds above, so that a message can still be
  // printed.
  return "?";
}

}  // namespace rt
