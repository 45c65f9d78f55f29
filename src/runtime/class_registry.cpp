// Linking and checking registered classes into frozen per-class tables.
#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/type_desc.h"
#include "core/hooks.h"

namespace rt {

// Turns class definitions queued by static constructors into linked classes, which later calls
// only read. Registration just records a function pointer; the first lookup drains the queue under
// the registry lock. It links the superclass first, matches the type description against the
// declared fields, and builds hashed tables of instance and factory operations on top of the
// inherited ones. A definition that fails a check is reported once and remembered as rejected, and
// its subclasses are rejected with it. Factory messages then go through the finished tables
// without taking the lock.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

namespace {

struct Registry {
  // Recursive because definition functions run while it is held, and one that registers or looks
  // up a class on the same thread enters it again.
  std::recursive_mutex lock;
  std::vector<const ClassDef& (*)()> pending;
  std::unordered_map<const ClassDef*, const Class*> byDef;  // nil for a rejected definition
  std::unordered_map<std::string, const Class*, StringHash, std::equal_to<>> byName;
  // Owns the classes through pointers, so their addresses stay put as the vector grows; the two
  // maps, super_ and ancestors_ hold those addresses. A superclass comes before its subclasses.
  std::vector<std::unique_ptr<Class>> classes;
  // Selector ids that some linked class implements, on the instance or the factory side.
  std::unordered_set<uint32_t> operations;
  bool failed = false;
};

// Never destroyed: objects freed by static destructors still ask for their classes.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// Sizes are fixed by letter, not by the platform: 'l' means four bytes even where a C long has
// eight. '@' also accepts a class reference, while '#' accepts nothing else.
bool letter_fits(char letter, const TypeOps& t) {
  switch (letter) {
    case 'c': case 'C': return t.kind == FieldKind::Int && t.size == 1;
    case 's': case 'S': return t.kind == FieldKind::Int && t.size == 2;
    case 'i': case 'I': case 'l': case 'L': case '!': return t.kind == FieldKind::Int && t.size == 4;
    case 'f': return t.kind == FieldKind::Float;
    case 'd': case 'e': return t.kind == FieldKind::Double;
    case '*': return t.kind == FieldKind::Text || t.kind == FieldKind::Selector;
    case '@': return t.kind == FieldKind::Ref || t.kind == FieldKind::ClassRef;
    case '#': return t.kind == FieldKind::ClassRef;
    case '$': return t.kind == FieldKind::Block || t.kind == FieldKind::RawPtr;
    default: return false;
  }
}

bool match_items(const std::vector<desc::Item>& items, const std::vector<const FieldDesc*>& fields,
                 std::vector<Slot>& out, std::string& err);

// The array ends at the entry with a null name; a null pointer gives an empty list, which matches
// an empty description.
std::vector<const FieldDesc*> field_list(const FieldDesc* f) {
  std::vector<const FieldDesc*> v;
  for (; f && f->name; ++f) v.push_back(f);
  return v;
}

// One value (an element of an array field, or a whole plain field) against one item.
bool match_value(const desc::Item& item, const FieldDesc* decl, Slot& slot, std::string& err) {
  const TypeOps& t = *decl->type;
  // '^' is folded into '$' here, so slots never carry '^' and letter_fits needs no case for it.
  char letter = item.letter == '^' ? '$' : item.letter;
  slot.decl = decl;
  slot.letter = letter;
  if (letter == '{') {
    if (t.kind != FieldKind::Struct) {
      err = std::string("field ") + decl->name + " is " + t.typeName + ", the description has a structure";
      return false;
    }
    // Nested structures recurse through match_items, so the member slots form a tree of the same
    // shape as the description.
    return match_items(item.sub, field_list(t.members()), slot.members, err);
  }
  // '[' gets here only from inside another array or as an element description, since match_items
  // unwraps the outer one; arrays of arrays are therefore refused.
  if (letter == '(' || letter == '"' || letter == '[') {
    err = std::string("field ") + decl->name + ": '" + letter + "' cannot describe a declared field";
    return false;
  }
  if (!letter_fits(letter, t)) {
    err = std::string("field ") + decl->name + " is " + t.typeName +
          (t.kind == FieldKind::Int ? " of " + std::to_string(t.size) + " bytes" : std::string()) +
          ", the description has '" + letter + "'";
    return false;
  }
  return true;
}

bool match_items(const std::vector<desc::Item>& items, const std::vector<const FieldDesc*>& fields,
                 std::vector<Slot>& out, std::string& err) {
  // Matching is purely by position, so the counts must agree before the loop may index both
  // vectors with one i.
  if (items.size() != fields.size()) {
    err = "the description has " + std::to_string(items.size()) + " fields, the class declares " +
          std::to_string(fields.size());
    return false;
  }
  out.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const desc::Item& item = items[i];
    const FieldDesc* decl = fields[i];
    if (item.letter == '[') {
      if (!decl->isArray || decl->count != item.n) {
        err = std::string("field ") + decl->name + " is not an array of " + std::to_string(item.n);
        return false;
      }
      // The slot of an array takes the letter of its element, not '['; the length stays in
      // decl->count. An item with n = 10 over 'i' needs a field declared with count 10 and a
      // four-byte integer type.
      if (!match_value(item.sub[0], decl, out[i], err)) return false;
    } else {
      if (decl->isArray) {
        err = std::string("field ") + decl->name + " is an array, the description has '" + item.letter + "'";
        return false;
      }
      if (!match_value(item, decl, out[i], err)) return false;
    }
  }
  return true;
}

// The slot of a selector in an open-addressed table of operations probed from the selector's
// hash, or the empty slot where it goes.
template <class E>
size_t slot_of(const std::vector<E>& table, uint32_t mask, uint32_t shift, uint32_t sel) {
  // The multiplication wraps at 32 bits and the shift keeps the top bits as the index. With eight
  // slots the shift is 29, so selector 1 gives 0x9E3779B1 >> 29 = 4. The probe ends because
  // link_table leaves at least half of the slots empty.
  uint32_t i = (sel * 0x9E3779B1u) >> shift;
  while (table[i].sel != 0 && table[i].sel != sel) i = (i + 1) & mask;
  return i;
}

// A class's table of one side (instance or factory): its superclass's entries, each own entry in
// place of an inherited one of the same selector (the last of a selector named twice wins), in
// twice as many slots as entries at least, eight at least. Made from the superclass's table by
// hashing rather than by searching the inherited entries for each own one: a class deep in the
// tree inherits hundreds, and every start of the program links all the classes.
template <class E>
void link_table(const std::vector<E>* inherited, uint32_t inheritedMask, uint32_t inheritedShift,
                const std::vector<E>& own, std::vector<E>& table, uint32_t& mask, uint32_t& shift) {
  size_t count = 0;
  if (inherited)
    for (const E& e : *inherited) count += e.sel != 0;
  // Sorted and made unique only for counting, so that neither a repeated selector nor an override
  // inflates the table; the entries themselves are stored in their declared order below.
  std::vector<uint32_t> sels;
  for (const E& e : own) sels.push_back(e.sel);
  std::sort(sels.begin(), sels.end());
  sels.erase(std::unique(sels.begin(), sels.end()), sels.end());
  for (uint32_t sel : sels)
    count += !inherited || (*inherited)[slot_of(*inherited, inheritedMask, inheritedShift, sel)].sel == 0;
  uint32_t size = 8, bits = 3;
  // Four entries fit in 8 slots (shift 29); a fifth needs 10, so the table becomes 16 slots with
  // shift 28. Size must stay a power of two for the mask to work.
  while (size < count * 2) {
    size *= 2;
    ++bits;
  }
  mask = size - 1;
  shift = 32 - bits;
  if (inherited && inherited->size() == size) {
    table = *inherited;  // the same size, so the same hash: the inherited layout serves
  } else {
    table.assign(size, E{});
    if (inherited)
      for (const E& e : *inherited)
        if (e.sel) table[slot_of(table, mask, shift, e.sel)] = e;
  }
  // Goes after the inherited entries: slot_of finds the slot of an equal selector, so an override
  // replaces it in place and no probe chain is broken.
  for (const E& e : own) table[slot_of(table, mask, shift, e.sel)] = e;
}

}  // namespace

struct ClassBuilder {
  static const Class* compile(Registry& r, const ClassDef& d) {
    auto found = r.byDef.find(&d);
    if (found != r.byDef.end()) return found->second;
    r.byDef[&d] = nullptr;  // guards against a definition that names itself as superclass
    const Class* super = nullptr;
    if (d.super) {
      // May recurse up to the root. A null answer means either an earlier rejection or a
      // definition still being compiled further up this call chain.
      super = compile(r, d.super());
      if (!super) return reject(r, d, "its superclass was rejected");
    }
    if (r.byName.count(d.name)) return reject(r, d, "the name is registered twice");

    // Held locally until the end, so a rejection below frees the half-built class and leaves
    // nothing in byName or classes.
    auto c = std::unique_ptr<Class>(new Class);
    c->def_ = &d;
    c->super_ = super;
    c->name_ = d.name;
    c->desc_ = d.typeDesc ? d.typeDesc : "";
    // A view into c->desc_, which must not change while own is in use.
    std::string_view own = c->desc_;
    if (super) {
      // With "#SS@" above, "#SS@i" leaves "i" to match against this class's own fields. A
      // description shorter than the superclass's fails here too.
      if (own.substr(0, super->desc_.size()) != super->desc_)
        return reject(r, d, "the description \"" + c->desc_ + "\" does not start with the superclass's \"" +
                                super->desc_ + "\"");
      own.remove_prefix(super->desc_.size());
    } else {
      if (own.substr(0, 3) != "#SS") return reject(r, d, "the root's description must start with \"#SS\"");
      // These three characters are checked but get no slot, so slots_ starts with the first field
      // after them.
      own.remove_prefix(3);
    }
    std::vector<desc::Item> items;
    std::string err;
    if (!desc::parse(own, items, &err)) return reject(r, d, err);
    std::vector<Slot> ownSlots;
    if (!match_items(items, field_list(d.fields), ownSlots, err)) return reject(r, d, err);
    // Inherited slots come first, so a field keeps its slot index in every subclass.
    if (super) c->slots_ = super->slots_;
    for (Slot& s : ownSlots) c->slots_.push_back(std::move(s));

    if (d.element) {
      c->elementDesc_ = d.elementDesc ? d.elementDesc : "";
      std::vector<desc::Item> el;
      if (!desc::parse(c->elementDesc_, el, &err)) return reject(r, d, err);
      if (el.size() != 1) return reject(r, d, "the element description must describe one value");
      c->elementSlot_ = std::make_unique<Slot>();
      if (!match_value(el[0], d.element, *c->elementSlot_, err)) return reject(r, d, "element " + err);
    }

    if (d.archivable == Archivable::inherit)
      c->archivable_ = super && super->archivable_;
    else
      c->archivable_ = d.archivable == Archivable::yes;
    // The flag can be inherited but the constructor cannot: a subclass of an archivable class must
    // supply its own createForArchive or opt out.
    if (c->archivable_ && !d.createForArchive)
      return reject(r, d, "an archivable class needs a default constructor");

    std::vector<OpEntry> ops;
    std::vector<ClassOpEntry> classEntries;
    for (const OpDef* o = d.ops; o && o->name; ++o) {
      Sel s = intern(o->name);
      r.operations.insert(s.id());
      // One definition may fill both sides, since inst and cls are tested separately. No check
      // after this point rejects the class, so operations holds ids of linked classes only.
      if (o->inst) ops.push_back(OpEntry{s.id(), o->arity, o->inst});
      if (o->cls) classEntries.push_back(ClassOpEntry{s.id(), o->arity, o->cls});
    }
    // The shift of 32 for a root is a placeholder; link_table does not hash with it when there is
    // no inherited table.
    link_table(super ? &super->ops_ : nullptr, super ? super->opMask_ : 0, super ? super->opShift_ : 32, ops,
               c->ops_, c->opMask_, c->opShift_);
    link_table(super ? &super->classOps_ : nullptr, super ? super->classOpMask_ : 0,
               super ? super->classOpShift_ : 32, classEntries, c->classOps_, c->classOpMask_, c->classOpShift_);

    c->depth_ = super ? super->depth_ + 1 : 0;
    if (super) c->ancestors_ = super->ancestors_;
    // ancestors_ runs from the root to the class itself, so ancestors_[depth_] is this class: a
    // root has depth 0 and one entry, its direct subclass depth 1 and two.
    c->ancestors_.push_back(c.get());

    const Class* done = c.get();
    r.byName.emplace(c->name_, done);
    if (!super) {
      // Both aliases lead to the root, and a later class with either name is refused as a
      // duplicate. emplace keeps an existing entry, so a second root does not take them over.
      r.byName.emplace("DepObject", done);
      r.byName.emplace("SharObject", done);
    }
    r.byDef[&d] = done;
    r.classes.push_back(std::move(c));
    return done;
  }

  // Leaves the null already stored in byDef, so asking again neither recompiles nor reports twice.
  // The failed flag is never reset.
  static const Class* reject(Registry& r, const ClassDef& d, const std::string& why) {
    r.failed = true;
    report(nullptr, "Class %s: %s; the class is not registered", d.name ? d.name : "(unnamed)", why.c_str());
    return nullptr;
  }

  static void process_pending(Registry& r) {
    while (!r.pending.empty()) {
      // The batch is moved out first, so a registration made while it runs goes into the emptied
      // queue without disturbing this loop, and the outer loop picks it up.
      auto fns = std::move(r.pending);
      r.pending.clear();
      for (auto fn : fns) compile(r, fn());
    }
  }
};

// Does not call def, so registering from a static constructor does not depend on other static
// objects being ready.
Registrar::Registrar(const ClassDef& (*def)()) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  r.pending.push_back(def);
}

// Falls back to the nearest superclass that linked: if a leaf is rejected but its parent is fine,
// the parent's class is answered. Null means that no class on the chain linked.
const Class* class_for_def(const ClassDef& def) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  ClassBuilder::process_pending(r);
  const ClassDef* d = &def;
  while (d) {
    const Class* c = ClassBuilder::compile(r, *d);
    if (c) return c;
    d = d->super ? &d->super() : nullptr;
  }
  return nullptr;
}

const Class* class_named(std::string_view name) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  ClassBuilder::process_pending(r);
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

bool freeze_classes() {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  ClassBuilder::process_pending(r);
  return !r.failed;
}

std::vector<const Class*> all_classes() {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  ClassBuilder::process_pending(r);
  std::vector<const Class*> v;
  for (auto& c : r.classes) v.push_back(c.get());
  return v;
}

void note_unanswered(const Class* cls, Sel op) {
  // Only selectors that no class implements are noted; one that some other class answers is an
  // ordinary "no". This takes and releases the registry lock before the local one, so the two are
  // never nested.
  if (!op || !cls || is_operation(op)) return;
  static std::mutex lock;
  static std::set<std::pair<const Class*, uint32_t>> noted;
  {
    std::lock_guard<std::mutex> hold(lock);
    // A failed insertion means this pair was printed before, which limits the output to one line
    // per class and selector.
    if (!noted.emplace(cls, op.id()).second) return;
  }
  tb_printf("respondsTo: no class answers |%s|, asked of a |%s|: the send is skipped\n", op.name(), cls->name());
}

bool Class::respondsTo(Sel op) const {
  if (findClassOp(op)) return true;
  note_unanswered(this, op);
  return false;
}

bool is_operation(Sel op) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  ClassBuilder::process_pending(r);
  return r.operations.count(op.id()) != 0;
}

// ---- Class

size_t Class::instanceSize() const { return def_->instanceSize; }
bool Class::standIn() const { return def_->standIn; }
// Zero tells that the class has no indexed elements.
size_t Class::ndxVarSize() const { return def_->element ? def_->element->stride : 0; }
bool Class::creatable() const { return def_->create != nullptr; }

Object* Class::create() const {
  if (!def_->create) return nullptr;
  Object* o = def_->create();
  // Stamped with this class after construction, as the definition's function is not given the
  // class.
  detail::stamp_class(o, this);
  return o;
}

Object* Class::createForArchive() const {
  if (!def_->createForArchive) return nullptr;
  Object* o = def_->createForArchive();
  detail::stamp_class(o, this);
  return o;
}

Object* Class::clone(const Object* o) const {
  if (!def_->clone) return nullptr;
  Object* c = def_->clone(o);
  detail::stamp_class(c, this);
  return c;
}

const ClassOpEntry* Class::findClassOp(Sel op) const {
  const uint32_t id = op.id();
  // Id 0 marks an empty slot, so it must not be looked up.
  if (id == 0) return nullptr;
  // The index is valid even for a class without factory operations, as a linked table has at least
  // eight slots.
  const ClassOpEntry& e = classOps_[slot_of(classOps_, classOpMask_, classOpShift_, id)];
  return e.sel ? &e : nullptr;
}

Value Class::performv(Sel op, const Value* args, unsigned count) const {
  const ClassOpEntry* e = findClassOp(op);
  if (!e) {
    report(nullptr, "Class : |%s|\nMethod: |%s|\nDoes not recognize selector |%s|", name(), op.name(), op.name());
    return Value();
  }
  // The count must match exactly, since fn receives only the argument pointer and cannot check it.
  if (e->arity != count) {
    report(nullptr, "Class : |%s|\nMethod: |%s|\ngiven %u arguments, it takes %u", name(), op.name(), count,
           static_cast<unsigned>(e->arity));
    return Value();
  }
  // Passes the receiving class, so an inherited factory operation sees the subclass it was sent
  // to.
  return e->fn(this, op, args);
}

}  // namespace rt
