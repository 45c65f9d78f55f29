/*
 * Builds the text from the class's slot table: dump_object finds each declared field's address in
 * the object and hands it with its slot to dump_value, which picks the format by field kind.
 * Struct fields recurse into their members; references do not, so a cyclic graph cannot loop.
 * Indexed elements come last, through archiveElements().
 */
#include "runtime/object_dump.h"

#include "runtime/archive/archive_numbers.h"
#include "runtime/block.h"
#include "runtime/class.h"
#include "runtime/str.h"

namespace rt {
namespace {

void dump_value(std::string& out, const Slot& slot, void* p) {
  const TypeOps& t = *slot.decl->type;
  switch (t.kind) {
    case FieldKind::Int: archive::append_int(out, t.getInt(p)); break;
    case FieldKind::Float: archive::append_general(out, t.getReal(p), 8); break;
    case FieldKind::Double: archive::append_general(out, t.getReal(p), 17); break;
    case FieldKind::Text: {
      const Str& s = *static_cast<const Str*>(p);
      // A null text prints null without quotes, so it differs from an empty one, printed as "".
      if (s.isNull()) {
        out += "null";
      } else {
        out += '"';
        out += s.view();
        out += '"';
      }
      break;
    }
    case FieldKind::Selector: {
      Sel s = *static_cast<const Sel*>(p);
      out += s ? s.name() : "null";
      break;
    }
    case FieldKind::Ref: {
      Object* o = t.getRef(p);
      out += o ? o->name() : "nil";
      break;
    }
    case FieldKind::ClassRef: {
      const Class* c = *static_cast<const Class* const*>(p);
      out += c ? c->name() : "nil";
      break;
    }
    case FieldKind::Block: {
      const Block& b = *static_cast<const Block*>(p);
      out += b.empty() ? "no block" : std::to_string(b.count()) + " x {" + b.desc() + "}";
      break;
    }
    case FieldKind::RawPtr: out += "pointer"; break;
    case FieldKind::Struct: {
      out += '{';
      bool first = true;
      for (const Slot& m : slot.members) {
        if (!first) out += ", ";
        first = false;
        out += m.decl->name;
        out += '=';
        // Member positions are relative to the struct, so p here is the struct's address, not the
        // object's.
        auto* q = static_cast<char*>(m.decl->slot(p));
        dump_value(out, m, q);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

std::string dump_object(Object* o) {
  if (!o) return "nil\n";
  const Class* c = o->isA();
  std::string out = c->name();
  out += '\n';
  for (const Slot& s : c->slots()) {
    out += "  ";
    out += s.decl->name;
    out += " = ";
    auto* p = static_cast<char*>(s.decl->slot(o));
    // The brackets follow isArray, not the count: an array of one still prints as [7].
    if (s.decl->isArray) out += '[';
    for (uint32_t k = 0; k < s.decl->count; ++k) {
      if (k) out += ", ";
      // Widened before multiplying, so a large array's offset is not cut to 32 bits. With stride
      // 4, element 3 is read at p + 12.
      dump_value(out, s, p + size_t(k) * s.decl->stride);
    }
    if (s.decl->isArray) out += ']';
    out += '\n';
  }
  if (const Slot* es = c->elementSlot()) {
    ElementView ev = o->archiveElements();
    out += "  elements = [";
    // A view with a null base prints as [] whatever its count.
    for (uint32_t i = 0; ev.base && i < ev.count; ++i) {
      if (i) out += ", ";
      dump_value(out, *es, static_cast<char*>(ev.base) + size_t(i) * es->decl->stride);
    }
    out += "]\n";
  }
  return out;
}

}  // namespace rt
