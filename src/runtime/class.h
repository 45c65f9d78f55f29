// The class registry. Classes register themselves from their own .cpp (TS_CLASS in class_def.h);
// the registry links each to its superclass, checks its type description against its declared
// fields and builds flat per-class tables with the inherited operations copied down, so that
// perform:, respondsTo: and isKindOf: each cost one lookup. It freezes at start-up
// (freeze_classes); any question asked earlier freezes what has registered so far.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/field.h"
#include "runtime/object.h"

namespace rt {

// Whether the archive reader may create instances of a class. inherit takes the superclass's mark.
enum class Archivable : uint8_t { inherit, yes, no };

using InstanceThunk = Value (*)(Object* self, Sel op, const Value* args);
using ClassThunk = Value (*)(const Class* cls, Sel op, const Value* args);

struct OpEntry {
  uint32_t sel = 0;
  uint8_t arity = 0;
  InstanceThunk fn = nullptr;
};

struct ClassOpEntry {
  uint32_t sel = 0;
  uint8_t arity = 0;
  ClassThunk fn = nullptr;
};

// A declared field typed by the class's description: its archive letter, and for a structure the
// compiled members.
struct Slot {
  const FieldDesc* decl = nullptr;
  char letter = 0;
  std::vector<Slot> members;
};

class Class {
 public:
  const char* name() const { return name_.c_str(); }
  const Class* superclass() const { return super_; }
  // The full type description, root first ("#SS..."), and the description of one indexed element.
  const char* typeDesc() const { return desc_.c_str(); }
  const char* elementDesc() const { return elementDesc_.c_str(); }
  size_t instanceSize() const;
  size_t ndxVarSize() const;  // bytes of one indexed element, 0 when the class has none
  bool archivable() const { return archivable_; }
  // Declared in test code (a fixture or a stub), not by the program.
  bool standIn() const;
  bool creatable() const;

  bool isSubclassOf(const Class* c) const {
    return c && c->depth_ <= depth_ && ancestors_[c->depth_] == c;
  }

  // A new instance (its class stamped), or nil for a class without a default constructor.
  Object* create() const;
  // An empty instance for the archive reader.
  Object* createForArchive() const;
  // A copy of the fields of an instance of this class (nil when the class cannot be copied).
  Object* clone(const Object* o) const;

  // Fields after the root's class pointer and attribute words, in description order.
  const std::vector<Slot>& slots() const { return slots_; }
  // The element field of an indexed class, else nil.
  const Slot* elementSlot() const { return elementSlot_.get(); }

  const OpEntry* findOp(Sel op) const {
    uint32_t id = op.id();
    if (id == 0) return nullptr;
    uint32_t i = (id * 0x9E3779B1u) >> opShift_;
    for (;;) {
      const OpEntry& e = ops_[i];
      if (e.sel == id) return &e;
      if (e.sel == 0) return nullptr;
      i = (i + 1) & opMask_;
    }
  }
  const ClassOpEntry* findClassOp(Sel op) const;
  bool instancesRespondTo(Sel op) const { return findOp(op) != nullptr; }
  // Whether the class itself answers a factory operation (a question no class can answer is
  // logged, as Object::respondsTo logs it).
  bool respondsTo(Sel op) const;

  // Factory (class-side) operations by name; a failed call goes to the error hook and answers nil.
  template <class... A>
  Value perform(Sel op, const A&... args) const {
    const Value argv[] = {Value(args)..., Value()};
    return performv(op, argv, sizeof...(A));
  }
  Value performv(Sel op, const Value* args, unsigned count) const;

  const ClassDef& def() const { return *def_; }

 private:
  friend struct ClassBuilder;
  Class() = default;
  const ClassDef* def_ = nullptr;
  const Class* super_ = nullptr;
  std::string name_;
  std::string desc_;
  std::string elementDesc_;
  unsigned depth_ = 0;
  std::vector<const Class*> ancestors_;  // root first, this class last
  std::vector<Slot> slots_;
  std::unique_ptr<Slot> elementSlot_;
  bool archivable_ = false;
  std::vector<OpEntry> ops_;
  uint32_t opMask_ = 0;
  uint32_t opShift_ = 32;
  std::vector<ClassOpEntry> classOps_;
  uint32_t classOpMask_ = 0;
  uint32_t classOpShift_ = 32;
};

// The class of that name (DepObject and SharObject name the root), or nil.
const Class* class_named(std::string_view name);
// The frozen class of a definition; a definition the registry rejected answers its nearest
// accepted superclass.
const Class* class_for_def(const ClassDef& def);
// Links and checks every class registered so far and reports each faulty one through the error
// hook. Answers false when a class was rejected.
bool freeze_classes();
std::vector<const Class*> all_classes();
// Whether some class answers an operation of that name (instance or factory side).
bool is_operation(Sel op);
// A guarded send (respondsTo: first) asked a receiver of the class for an operation no class
// answers: the send is skipped without a word on the screen, so the diagnostic log takes one line
// for each such selector and class, the first time it is asked.
void note_unanswered(const Class* cls, Sel op);

struct Registrar {
  explicit Registrar(const ClassDef& (*def)());
};

}  // namespace rt
