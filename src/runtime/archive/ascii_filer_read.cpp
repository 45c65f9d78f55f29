// Reading an archive back into objects. Every record is checked as it is read; references are
// resolved after the last record, each against the class its field declares. Any failure destroys
// what was created and answers nil with the message in loadError().
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "runtime/archive/archive_numbers.h"
#include "runtime/archive/archive_tokens.h"
#include "runtime/archive/ascii_filer_internal.h"
#include "runtime/archive/short_records.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/object_access.h"

namespace rt {

using archive::Token;
using archive::TokenType;

namespace {

struct ClassRename {
  const char* from;
  const char* to;
};
// The match is exact and case-sensitive: "Polygon" becomes "PolyGon", and a name that is not in
// the table passes through unchanged.
constexpr ClassRename kRenames[] = {{"Polygon", "PolyGon"}};

// Fewest bytes one token takes in a file: its letter and the blank after it.
constexpr size_t kMinTokenBytes = 2;

}  // namespace

// The answer is either a literal from the table or the argument itself, so it may live no longer
// than the argument. objectRecord copies it into a string at once.
const char* AsciiFiler::convertClassNameIn(const char* name) {
  for (const ClassRename& r : kRenames)
    if (std::strcmp(name, r.from) == 0) return r.to;
  return name;
}

// Only the first failure is kept and printed; later calls while error_ is set just answer false.
// Since the answer is false in either case, a caller can write "return f.fail(...)" at any depth
// and the innermost cause survives. The head is cut to fit its buffer, but msg is appended whole.
bool AsciiFiler::fail(std::string msg) {
  if (error_.empty()) {
    char head[600];
    std::snprintf(head, sizeof head, "Filer error %s %s at record %u:\n  ", mode_ ? mode_ : "<unknown>",
                  name_.empty() ? "<unknown>" : name_.c_str(), current_);
    error_ = head + msg;
    if (!quiet_) tb_printf("%s\n", error_.c_str());
  }
  return false;
}

// Parses the bytes in one forward pass, filling the filer's records_, pointers_ and fixups_, and
// then fix() connects the records. The bytes must outlive the reader, as tokens are views of them.
// Records are numbered from 1, and a reference to 0 means nil.
struct AsciiFiler::Reader {
  AsciiFiler& f;
  archive::TokenReader in;
  // Looked up once per reader. If no such class exists this is null, and objectRecord then treats
  // no class as an old array.
  const Class* arrayClass = class_named("Array");

  Reader(AsciiFiler& filer, std::string_view bytes) : f(filer), in(bytes) {}

  // A tokenizer error goes straight to fail, so callers need only pass the false on.
  bool next(Token& t) {
    std::string err;
    return in.next(t, err) || f.fail(err);
  }
  // The next token past blanks and tabs that end a line: an editor may leave them, and they
  // change nothing the file says.
  bool nextPastBlanks(Token& t) {
    do {
      if (!next(t)) return false;
    } while (t.type == TokenType::Char && (t.letter == ' ' || t.letter == '\t'));
    return true;
  }

  // A line feed is reported as EOL, so that the message is not broken by the character itself.
  bool mismatch(const Token& t, char expected, const char* className) {
    std::string msg = std::string("Inconsistent saved '") + className + "': expect '" + expected + "' got ";
    if (t.type == TokenType::Char && t.letter == '\n')
      msg += "EOL";
    else
    {
      msg += '\'';
      msg += archive::describe_token(t);
      msg += "' token=";
      msg += t.text;
    }
    return f.fail(msg);
  }

  // A typed token with the expected letter; an integer field also takes a byte or 16-bit token.
  bool typed(char expected, Token& t, const char* className) {
    if (!next(t)) return false;
    // The widening goes one way: where 'i' is expected, 'c' and 's' pass too, but an 'l' field
    // takes only 'l'. The letter alone is checked here; callers check the number's range.
    if (t.type == TokenType::Typed &&
        (t.letter == expected || (expected == 'i' && (t.letter == 'c' || t.letter == 's'))))
      return true;
    return mismatch(t, expected, className);
  }

  // Both bounds are inclusive. On failure v may already hold the parsed number, so it must not be
  // used.
  bool integer(const Token& t, int64_t lo, int64_t hi, int64_t& v) {
    if (archive::parse_int(t.text, v) && v >= lo && v <= hi) return true;
    return f.fail("Bad number '" + std::string(t.text) + "' in a '" + t.letter + "' token");
  }

  // Only the form of the number is checked here. A reference may point forward to a record not yet
  // read, so whether its target exists is left to reach().
  bool reference(const Token& t, uint32_t& n) {
    int64_t v;
    if (!integer(t, 0, 0x7FFFFFFF, v)) return false;
    n = static_cast<uint32_t>(v);
    return true;
  }

  // Whether the line ends before the next token (blanks skipped); nothing is consumed.
  bool lineEndsHere() {
    // The position is saved before the look ahead and restored whatever is found, so the following
    // field read or endOfLine meets the same tokens again.
    const size_t at = in.position();
    Token t;
    bool ends = nextPastBlanks(t) && (t.type == TokenType::End || (t.type == TokenType::Char && t.letter == '\n'));
    in.seek(at);
    return ends;
  }

  bool endOfLine(const char* className) {
    Token t;
    if (!nextPastBlanks(t)) return false;
    if (t.type == TokenType::Char && t.letter == '\n') return true;
    if (t.type == TokenType::End) return true;  // a last line without its line feed
    return f.fail(std::string("Inconsistent saved '") + className + "': expect EOL got '" +
                  archive::describe_token(t) + "' token=" + std::string(t.text));
  }

  // A target of 0 queues nothing and leaves the slot as it was made. For other targets the address
  // is kept until resolve() writes through it, so the object, element storage or block that holds
  // the slot must not move in between.
  void fixup(void* slot, const FieldDesc* decl, uint32_t target) {
    if (target != 0) f.fixups_.push_back(Fixup{slot, decl, target, f.current_});
  }

  // A field may be an inline array: with a count of 3 and a stride of 4, values are read at
  // offsets 0, 4 and 8 from the field's start.
  bool readSlot(const Slot& slot, void* base, const char* className) {
    auto* p = static_cast<char*>(slot.decl->slot(base));
    for (uint32_t k = 0; k < slot.decl->count; ++k)
      if (!readValue(slot, p + size_t(k) * slot.decl->stride, className)) return false;
    return true;
  }

  // The slot's letter chooses the token to expect, while the declared type's operations do the
  // storing of numbers. It serves fields, indexed elements and, through readSlot, the members of
  // nested structs. References are only queued here.
  bool readValue(const Slot& slot, void* p, const char* className) {
    const TypeOps& t = *slot.decl->type;
    Token tok;
    int64_t v;
    switch (slot.letter) {
      case '@': {
        uint32_t n;
        if (!typed('@', tok, className) || !reference(tok, n)) return false;
        fixup(p, slot.decl, n);
        return true;
      }
      case '#': {
        if (!typed('#', tok, className)) return false;
        const Class* c = nullptr;
        // A text starting with '0' stands for no class. Any other text, an empty one included,
        // must name a known class, which is stored at once without a fixup.
        if (tok.text.empty() || tok.text[0] != '0') {
          c = class_named(tok.text);
          if (!c) return f.fail("Class '" + std::string(tok.text) + "' not present");
        }
        *static_cast<const Class**>(p) = c;
        return true;
      }
      case 'c': case 'C':
        // The range joins the signed and unsigned forms of a byte, since either may be in the
        // file. The 16-bit and 32-bit cases below do the same.
        if (!typed('c', tok, className) || !integer(tok, -128, 255, v)) return false;
        t.setInt(p, v);
        return true;
      case 's': case 'S':
        if (!typed('s', tok, className) || !integer(tok, -32768, 65535, v)) return false;
        t.setInt(p, v);
        return true;
      case 'i': case 'I': case 'l': case 'L': {
        char letter = slot.letter == 'l' || slot.letter == 'L' ? 'l' : 'i';
        if (!typed(letter, tok, className) || !integer(tok, INT32_MIN, UINT32_MAX, v)) return false;
        t.setInt(p, v);
        return true;
      }
      // Takes no token from the file, so the field stays as the object made it.
      case '!':
        return true;
      case 'f': case 'd': case 'e': {
        double d;
        if (!typed(slot.letter, tok, className)) return false;
        if (!archive::parse_real(tok.text, d))
          return f.fail("Bad number '" + std::string(tok.text) + "' in a '" + slot.letter + "' token");
        t.setReal(p, d);
        return true;
      }
      case '*': {
        if (!next(tok)) return false;
        if (tok.type != TokenType::Text) return mismatch(tok, '*', className);
        // The same token fills two kinds of field: a Text field takes the string as it stands, and
        // otherwise it names an operation.
        if (t.kind == FieldKind::Text) {
          Str& s = *static_cast<Str*>(p);
          if (tok.nullText)
            s.clear();
          else
            s.assign(tok.text);
          return true;
        }
        // A null or empty text stores the default Sel. Other names are checked before intern, so a
        // malformed one never reaches it.
        Sel s;
        if (!tok.nullText && !tok.text.empty()) {
          if (!plausible_sel_name(tok.text)) return f.fail("Bad operation name '" + std::string(tok.text) + "'");
          s = intern(tok.text);
        }
        *static_cast<Sel*>(p) = s;
        return true;
      }
      case '$': {
        uint32_t n;
        // The token is consumed for a plain pointer too, or the fields after it would be read out
        // of step.
        if (!typed('$', tok, className) || !reference(tok, n)) return false;
        // A plain pointer is never taken from a file: the object keeps what it was made with.
        if (t.kind == FieldKind::Block) fixup(p, slot.decl, n);
        return true;
      }
      case '{':
        // Members are located relative to p, the start of this struct value, and not relative to
        // the enclosing object.
        for (const Slot& m : slot.members)
          if (!readSlot(m, p, className)) return false;
        return true;
      default:
        return f.fail(std::string("Illegal description char '") + slot.letter + "'");
    }
  }

  // The header is optional. If the first token is not a '#' token, the input is rewound so that
  // records() sees it again, and the version counts as 0, which also turns on the old array layout
  // in objectRecord.
  bool header() {
    Token t;
    if (!next(t)) return false;
    if (t.type != TokenType::Typed || t.letter != '#') {
      in.rewind();
      f.version_ = 0;
      return true;
    }
    if (t.text != "AsciiFiler") return f.fail("Filer '" + std::string(t.text) + "' not present");
    Token v;
    int64_t version;
    if (!typed('i', v, "AsciiFiler") || !integer(v, 0, 0x7FFFFFFF, version)) return false;
    f.version_ = static_cast<int>(version);
    // Tokens after the version are skipped unread. Input that ends here is still a valid header;
    // readBytes then reports that there are no records.
    for (;;) {  // the rest of the header line
      if (!next(t)) return false;
      if (t.type == TokenType::End || (t.type == TokenType::Char && t.letter == '\n')) return true;
    }
  }

  // The caller has removed the leading '_'. The record only names a class, so the count before it
  // plays no part.
  bool classRecord(std::string_view name) {
    const Class* c = class_named(name);
    if (!c) return f.fail("Class '" + std::string(name) + "' not present");
    Record r;
    r.kind = Record::kClass;
    r.cls = c;
    f.records_.push_back(std::move(r));
    return endOfLine("Class");
  }

  // The count and description come from the file, so both are measured against the bytes that are
  // left before anything is allocated.
  bool pointerRecord(int64_t count, std::string_view descText) {
    std::vector<desc::Item> items;
    std::string err;
    if (!desc::parse(descText, items, &err)) return f.fail(err);
    if (items.empty() || !desc::plain_block_items(items))
      return f.fail("Pointer record description '" + std::string(descText) + "' cannot be read");
    uint64_t tokens = desc::tokens_of(items);
    // A block of 1000 elements with 3 tokens each needs at least 1000 * 3 * 2 = 6000 more bytes in
    // the file.
    uint64_t need = uint64_t(count) * (tokens ? tokens : 1) * (tokens ? kMinTokenBytes : 0);
    // A count below 1 is turned away here, which also keeps the divisions by count further down
    // from dividing by zero.
    if (count < 1 || (tokens && need > in.left()) || (!tokens && uint64_t(count) > in.left()))
      return f.fail("Pointer record count " + std::to_string(count) + " does not fit the file");
    size_t elementSize = desc::layout_of(items).size;
    // Dividing the 64 MiB limit by count avoids an overflowing product, and once that test has
    // passed the product in the last one is small enough to compute. That last test ties memory to
    // input: with 100 bytes left, a block may take at most 32 * 100 + 4096 = 7296 bytes.
    if (!tokens || elementSize > (size_t(64) << 20) / size_t(count) || elementSize * size_t(count) > 32 * in.left() + 4096)
      return f.fail("Pointer record of " + std::to_string(count) + " '" + std::string(descText) + "' is too large");
    auto block = std::make_unique<Block>();
    if (!block->make(descText, static_cast<uint32_t>(count)))
      return f.fail("Pointer record of " + std::to_string(count) + " '" + std::string(descText) + "' is too large");
    // The distance between elements is taken from the block actually made, so it includes any
    // padding the block puts between them.
    size_t size = block->bytes() / static_cast<size_t>(count);
    auto* base = static_cast<char*>(block->data());
    // walk_plain cannot be stopped from inside, so after a failure the remaining visits return at
    // once and read no more tokens.
    bool ok = true;
    auto visit = [&](char letter, char* p) {
      if (!ok) return;
      Token tok;
      int64_t v;
      double d;
      switch (letter) {
        case '@': {
          uint32_t n;
          ok = typed('@', tok, "block") && reference(tok, n);
          // The null declaration marks a reference inside a block; resolve() then accepts any
          // object and stores the bare pointer.
          if (ok) fixup(p, nullptr, n);
          return;
        }
        case 'c': case 'C':
          ok = typed('c', tok, "block") && integer(tok, -128, 255, v);
          // Only the low byte is kept, so -1 and 255 both store 0xFF. The wider integers below are
          // cut the same way.
          if (ok) archive::store(p, static_cast<uint8_t>(v));
          return;
        case 's': case 'S':
          ok = typed('s', tok, "block") && integer(tok, -32768, 65535, v);
          if (ok) archive::store(p, static_cast<uint16_t>(v));
          return;
        case 'i': case 'I': case 'l': case 'L':
          ok = typed(letter == 'l' || letter == 'L' ? 'l' : 'i', tok, "block") &&
               integer(tok, INT32_MIN, UINT32_MAX, v);
          if (ok) archive::store(p, static_cast<uint32_t>(v));
          return;
        case 'f': case 'd': case 'e':
          ok = typed(letter, tok, "block");
          if (ok && !archive::parse_real(tok.text, d))
            ok = f.fail("Bad number '" + std::string(tok.text) + "' in a '" + letter + "' token");
          // 'f' is narrowed to a float; 'd' and 'e' are stored as doubles.
          if (ok && letter == 'f') archive::store(p, static_cast<float>(d));
          if (ok && letter != 'f') archive::store(p, d);
          return;
        default:
          return;  // '!'
      }
    };
    for (int64_t i = 0; i < count && ok; ++i) archive::walk_plain(items, base + size_t(i) * size, visit);
    if (!ok) return false;
    Record r;
    r.kind = Record::kPointer;
    r.addr = block->data();
    r.count = static_cast<int32_t>(count);
    // The index is taken before the push that fills it. Moving the unique_ptr does not move the
    // Block, so r.addr and the fixup slots inside its data stay valid.
    r.pointer = static_cast<uint32_t>(f.pointers_.size());
    f.pointers_.push_back(PointerRecord{std::string(descText), std::move(block)});
    f.records_.push_back(std::move(r));
    return endOfLine("block");
  }

  bool objectRecord(int64_t count, std::string_view text) {
    // The view need not end in a null character, which convertClassNameIn needs, hence the copy.
    std::string read(text);
    std::string name = AsciiFiler::convertClassNameIn(read.c_str());
    const Class* c = class_named(name);
    if (!c) return f.fail("Class '" + name + "' not present");
    if (!c->archivable()) return f.fail("Class '" + name + "' may not be read from an archive");
    // An empty only_ means no restriction. Otherwise the class itself must be listed; a listed
    // superclass is not enough.
    if (!f.only_.empty() && std::find(f.only_.begin(), f.only_.end(), c) == f.only_.end())
      return f.fail("Class '" + name + "' may not be read from this file");
    Object* o = c->createForArchive();
    if (!o) return f.fail("Class '" + name + "' cannot be created");
    Record r;
    r.obj = o;
    r.count = static_cast<int32_t>(count);
    // The object is recorded before its fields are read, so that if one of them fails, readBytes
    // finds it in records_ and destroys it.
    f.records_.push_back(std::move(r));

    const std::vector<Slot>& slots = c->slots();
    bool oldArray = f.version_ < 3 && arrayClass && c->isSubclassOf(arrayClass);
    // Capped at the number of slots, because slots.size() - optional below is unsigned and would
    // wrap.
    const size_t optional = std::min(archive::short_record_fields(c->name()), slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
      if (oldArray && i == 1) continue;  // files before version 3 have no elements pointer
      // With 6 slots of which 2 are optional, the end of the line is looked for only before slots
      // 4 and 5; a line ending earlier is an error. The fields left out keep what createForArchive
      // gave them. Classes with indexed elements are excluded, as their elements follow on the
      // same line.
      if (i >= slots.size() - optional && !c->elementSlot() && lineEndsHere()) break;
      if (!readSlot(slots[i], o, c->name())) return false;
    }
    if (const Slot* es = c->elementSlot()) {
      // Called for a count of 0 too: the object checks the count against its own count field.
      if (uint64_t(count) * kMinTokenBytes > in.left())
        return f.fail("Element count " + std::to_string(count) + " does not fit the file");
      if (!o->archiveResize(static_cast<uint32_t>(count)))
        return f.fail("Element count " + std::to_string(count) + " does not fit " + name);
      ElementView ev = o->archiveElements();
      // The view is checked again after the resize, since the loop below writes through its base.
      // A null base is accepted only for a count of 0.
      if (ev.count != count || (count && !ev.base))
        return f.fail("Element count " + std::to_string(count) + " does not fit " + name);
      auto* base = static_cast<char*>(ev.base);
      for (int64_t i = 0; i < count; ++i)
        if (!readValue(*es, base + size_t(i) * es->decl->stride, c->name())) return false;
    }
    if (!endOfLine(c->name())) return false;
    // Runs once the record's whole line has been read, but before any of its queued references is
    // resolved. awakeFrom is the later call that sees them connected.
    o->sysAwake();
    return true;
  }

  // Each record is a number, a '#' token and its contents. The three record readers each add one
  // entry to records_, which keeps current_ equal to the index of the record being read; fixups
  // and messages rely on that.
  bool records() {
    f.current_ = 1;
    for (;;) {
      Token t;
      if (!nextPastBlanks(t)) return false;
      while (t.type == TokenType::Char && t.letter == '\n')  // blank lines between records
        if (!nextPastBlanks(t)) return false;
      if (t.type == TokenType::End) return true;
      int64_t count;
      if (t.type != TokenType::Number) return mismatch(t, '0', "record");
      if (!integer(t, 0, 0x7FFFFFFF, count)) return false;
      Token cls;
      if (!typed('#', cls, "record")) return false;
      bool ok;
      // The first character of the name picks the kind: '_' a class record, '{' a pointer record,
      // anything else an object.
      if (!cls.text.empty() && cls.text[0] == '_')
        ok = classRecord(cls.text.substr(1));
      else if (!cls.text.empty() && cls.text[0] == '{')
        ok = pointerRecord(count, cls.text.substr(1));
      else
        ok = objectRecord(count, cls.text);
      if (!ok) return false;
      ++f.current_;
    }
  }

  bool resolve(const Fixup& x) {
    // A failure is reported against the record that holds the reference, not the one it points to.
    f.current_ = x.from;
    uint32_t last = static_cast<uint32_t>(f.records_.size() - 1);
    if (x.target > last)
      return f.fail("Reference to record " + std::to_string(x.target) + " of only " + std::to_string(last));
    Record& r = f.records_[x.target];
    const char* field = x.decl ? x.decl->name : "block";
    auto wrong = [&](const char* wanted) {
      return f.fail(std::string("Field ") + field + " wants " + wanted + "; record " + std::to_string(x.target) +
                    " is " +
                    (r.kind == Record::kObject ? std::string("a ") + r.obj->name()
                                               : r.kind == Record::kClass ? "a class" : "a pointer record"));
    };
    if (!x.decl) {  // a reference inside a block
      if (r.kind != Record::kObject) return wrong("an object");
      archive::store(x.slot, r.obj);
    } else {
      const TypeOps& t = *x.decl->type;
      switch (t.kind) {
        case FieldKind::Ref: {
          const Class* want = t.refClass();
          if (r.kind != Record::kObject || !r.obj->isKindOf(want))
            return wrong((std::string("a ") + want->name()).c_str());
          // The field must still be nil, or setRef would replace an object that the archive knows
          // nothing about.
          if (t.getRef(x.slot)) {
            report(r.obj, "Filer: field %s of %s holds an object before reading; its archive constructor must leave it nil",
                   field, f.records_[x.from].kind == Record::kObject ? f.records_[x.from].obj->name() : "?");
            return f.fail(std::string("Field ") + field + " was not empty");
          }
          t.setRef(x.slot, r.obj);
          break;
        }
        case FieldKind::ClassRef:
          if (r.kind != Record::kClass) return wrong("a class");
          *static_cast<const Class**>(x.slot) = r.cls;
          break;
        case FieldKind::Block:
          if (r.kind != Record::kPointer) return wrong("a pointer record");
          // The block's contents are moved into the field, so a second field would find nothing
          // left to take.
          if (r.claimed) return f.fail("Pointer record " + std::to_string(x.target) + " is referred to twice");
          *static_cast<Block*>(x.slot) = std::move(*f.pointers_[r.pointer].block);
          r.claimed = true;
          break;
        default:
          return f.fail("Field " + std::string(field) + " cannot hold a reference");
      }
    }
    // A watching field owns no share of what it names, nor does an object's field naming the object
    // itself (a layer is its own controller): as in a deep copy, or that share would never go.
    if ((!x.decl || !x.decl->type->watches) && !(x.decl && x.target == x.from)) ++r.refs;
    return true;
  }

  // Records reachable from the first through the references read. Every object record must be
  // (a file written by a filer always is); a pointer record that nothing reachable takes is dropped,
  // and references from it count for nothing.
  bool reach(std::vector<uint8_t>& reached) {
    const auto n = static_cast<uint32_t>(f.records_.size());
    // All targets are checked first, because the walk below uses them as indexes into reached.
    for (const Fixup& x : f.fixups_)
      if (x.target >= n) {
        f.current_ = x.from;
        return f.fail("Reference to record " + std::to_string(x.target) + " of only " + std::to_string(n - 1));
      }
    // Fixups are in record order: each record's references are one run.
    std::vector<uint32_t> begin(n + 1, 0);
    // Counts, then running sums, give each record's run. If record 1 has two references and record
    // 2 has one, begin ends as 0, 0, 2, 3: record 1 owns fixups 0 and 1, record 2 owns fixup 2.
    for (const Fixup& x : f.fixups_) ++begin[x.from + 1];
    for (uint32_t r = 0; r < n; ++r) begin[r + 1] += begin[r];
    reached.assign(n, 0);
    std::vector<uint32_t> queue{1};
    reached[1] = 1;
    // The queue grows during the loop, so it is walked by index. A record is marked when it is
    // queued, so it enters once and cycles come to an end.
    for (size_t q = 0; q < queue.size(); ++q)
      for (uint32_t k = begin[queue[q]]; k < begin[queue[q] + 1]; ++k) {
        uint32_t t = f.fixups_[k].target;
        if (!reached[t]) {
          reached[t] = 1;
          queue.push_back(t);
        }
      }
    for (uint32_t r = 2; r < n; ++r)
      if (!reached[r] && f.records_[r].kind == Record::kObject) {
        f.current_ = r;
        return f.fail("Record not referenced in file");
      }
    return true;
  }

  // Needs at least one record, which readBytes checks beforehand. The objects are checked only
  // after the last reference is resolved, so checkArchived sees the whole graph connected.
  bool fix() {
    f.mode_ = "fixing";
    if (f.records_[1].kind != Record::kObject) {
      f.current_ = 1;
      return f.fail("The first record is not an object");
    }
    std::vector<uint8_t> reached;
    if (!reach(reached)) return false;
    // Counting the caller's share means that a root which another record also refers to reaches 2
    // and must be sharable.
    f.records_[1].refs = 1;  // the caller's
    for (const Fixup& x : f.fixups_)
      if (reached[x.from] && !resolve(x)) return false;
    for (uint32_t n = 1; n < f.records_.size(); ++n) {
      Record& r = f.records_[n];
      if (r.kind != Record::kObject) continue;
      f.current_ = n;
      if (const char* why = r.obj->checkArchived()) return f.fail(std::string(r.obj->name()) + ": " + why);
      if (r.refs > 1 && !r.obj->sharable())
        return f.fail(std::string(r.obj->name()) + " is not sharable but is referred to " + std::to_string(r.refs) +
                      " times");
    }
    return true;
  }
};

// Steps run in a fixed order: read, connect, take shares, give back those not owned, then wake.
// Nothing is woken unless the whole archive was accepted. An object with a refs count of 3 gets
// two shared() calls, as it already has one share from its creation.
Object* AsciiFiler::readBytes(std::string_view bytes) {
  reset();
  mode_ = "reading";
  Reader rd(*this, bytes);
  bool ok = rd.header() && rd.records();
  if (ok && records_.size() < 2) ok = fail("The archive holds no records");
  if (ok) ok = rd.fix();
  if (!ok) {
    // Every object made so far is destroyed directly, whatever its refs count says, because the
    // shares have not been taken yet.
    for (Record& r : records_)
      if (r.kind == Record::kObject && r.obj) destroy_now(r.obj);
    records_.clear();
    pointers_.clear();
    fixups_.clear();
    notify_.clear();
    return nullptr;
  }
  fixups_.clear();
  // Each reference but a watching one owns a share; classes give back the shares of references
  // that do not own.
  for (Record& r : records_)
    if (r.kind == Record::kObject && r.obj)
      for (uint32_t k = 1; k < r.refs; ++k) r.obj->shared();
  // A separate pass after all shares are taken, so that no object gives one back before every
  // reference has been counted.
  for (Record& r : records_)
    if (r.kind == Record::kObject && r.obj) r.obj->disownLinks();
  // An object may let go of a record it only carried while it wakes (a bitmap its image record):
  // what is released meanwhile goes once every object has woken, and is not woken itself.
  detail::begin_notification();
  for (Record& r : records_)
    if (r.kind == Record::kObject && r.obj && !r.obj->isReleased()) r.obj->awakeFrom(this);
  detail::end_notification();
  pointers_.clear();  // with the blocks no field took
  notifyComplete();
  return records_[1].obj;
}

// The whole file is loaded before parsing starts. If that fails, the record number is set to 0, so
// the message does not point at a record.
Object* AsciiFiler::readFrom(const char* path) {
  name_ = path ? path : "";
  mode_ = "reading";
  std::string bytes;
  WholeFile read = u_read_whole_file(path, kMaxArchiveBytes, &bytes);
  if (!read) {
    reset();
    current_ = 0;
    fail(read.status == WholeFile::kCannotOpen ? std::string("cannot open the file")
                                               : "the file is " + read.why());
    return nullptr;
  }
  return readBytes(bytes);
}

// Reads from the stream's current position onward and does not close it.
Object* AsciiFiler::fileIn(FILE* file) {
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) {
    // Written as a subtraction, which cannot wrap because bytes never grows past the limit.
    if (n > kMaxArchiveBytes - bytes.size()) {
      reset();
      current_ = 0;
      fail("the file is larger than 256 MiB");
      return nullptr;
    }
    bytes.append(buf, n);
  }
  return readBytes(bytes);
}

// The message is fetched before the filer that holds it is freed. On success the root comes with
// the one share that fix() counted for the caller.
ReadResult archive_read(const char* path) {
  auto* f = make<AsciiFiler>();
  ReadResult r;
  r.root = f->readFrom(path);
  if (!r.root) r.error = f->loadError();
  f->free();
  return r;
}

ReadResult archive_read_bytes(std::string_view bytes, const char* name) {
  auto* f = make<AsciiFiler>();
  if (name) f->named(name);
  ReadResult r;
  r.root = f->readBytes(bytes);
  if (!r.root) r.error = f->loadError();
  f->free();
  return r;
}

}  // namespace rt

namespace rt::archive {

namespace {
// A static inside the function is built on first use, so registrations made from static
// initializers in other sources work in any order.
std::vector<std::pair<std::string, size_t>>& short_records() {
  static std::vector<std::pair<std::string, size_t>> classes;
  return classes;
}
}  // namespace

bool accept_short_records(const char* className, size_t count) {
  auto& all = short_records();
  for (auto& [name, n] : all)
    if (name == className) return n = count, true;
  all.emplace_back(className, count);
  return true;
}

// Looks for this exact class name; a count accepted for a superclass does not apply to its
// subclasses.
size_t short_record_fields(const char* className) {
  for (const auto& [name, n] : short_records())
    if (name == className) return n;
  return 0;
}

}  // namespace rt::archive
