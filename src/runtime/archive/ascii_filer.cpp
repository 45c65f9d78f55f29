// The archive filer: its class, the record table and writing.
#include "runtime/archive/ascii_filer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/fs/replacing_file.h"
#include "core/hooks.h"
#include "runtime/archive/archive_numbers.h"
#include "runtime/archive/ascii_filer_internal.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"

namespace rt {

using archive::append_int;

TS_CLASS(AsciiFiler, Object, "#SS", Archivable::no, TS_FIELDS(),
         TS_OP("named:", named), TS_OP("store:on:", storeOn), TS_OP("fileObjectOut:", fileObjectOut),
         TS_OP("offsetOf:", offsetOf), TS_OP("addPointerTOC:typeDesc:count:", addPointerTOC),
         TS_OP("sendNotification:", sendNotification), TS_OP("readFrom:", readFrom), TS_OP("at:", at),
         TS_FACTORY("sys$versionNumber", versionNumber));

AsciiFiler::AsciiFiler() = default;
AsciiFiler::~AsciiFiler() = default;

AsciiFiler* AsciiFiler::named(const char* name) {
  name_ = name ? name : "";
  return this;
}

AsciiFiler* AsciiFiler::sendNotification(Object* o) {
  if (o) notify_.push_back(o);
  return this;
}

void AsciiFiler::notifyComplete() {
  std::vector<Object*> list;
  // The list is taken out first, so an object that calls sendNotification from its fileComplete
  // adds to the emptied notify_ and not to the vector being walked.
  list.swap(notify_);
  for (Object* o : list) o->fileComplete(this);
}

void AsciiFiler::reset() {
  records_.clear();
  // The table is never left empty, so real records start at 1 and the number 0 can mean nil in
  // references. The name, the mode and the reading limits survive a reset.
  records_.emplace_back();  // record 0 stands for nil
  pointers_.clear();
  index_.clear();
  fixups_.clear();
  notify_.clear();
  out_.clear();
  error_.clear();
  current_ = 0;
  pointerRecords_ = false;
}

Object* AsciiFiler::at(uint32_t record) const {
  // Class and pointer records answer nil here too, as does a number out of range.
  if (record == 0 || record >= records_.size()) return nullptr;
  const Record& r = records_[record];
  return r.kind == Record::kObject ? r.obj : nullptr;
}

std::vector<Object*> AsciiFiler::objectsRead() const {
  std::vector<Object*> v;
  for (const Record& r : records_)
    if (r.kind == Record::kObject && r.obj) v.push_back(r.obj);
  return v;
}

// ---- the record table

uint32_t AsciiFiler::addRecord(Object* o) {
  // A class that is not archivable is reported, but its object still gets a record and is written.
  // The object must not be nil.
  if (!o->isA()->archivable())
    report(o, "Filer: class %s is not archivable; the file will not read back", o->name());
  Record r;
  r.obj = o;
  // The capacity is noted when the object is first referred to; fileObjectOut later writes this
  // number for an object without indexed elements.
  r.count = static_cast<int32_t>(o->capacity());
  auto n = static_cast<uint32_t>(records_.size());
  records_.push_back(std::move(r));
  index_[o] = n;
  return n;
}

uint32_t AsciiFiler::offsetOf(Object* o) {
  if (!o) return 0;
  const uint32_t* at = index_.find(o);
  // Objects, classes and blocks share one index keyed by address. When the address is known as
  // another kind, a new record is added and the index then answers for that one.
  if (at && records_[*at].kind == Record::kObject) return *at;
  // Appending is what carries the walk on, since writeRecords goes on until it has passed the last
  // record. A root that refers to A and B, where A refers to C, gives root 1, A 2, B 3 and C 4.
  return addRecord(o);
}

uint32_t AsciiFiler::classRecord(const Class* c) {
  if (const uint32_t* at = index_.find(c)) return *at;
  Record r;
  r.kind = Record::kClass;
  r.cls = c;
  auto n = static_cast<uint32_t>(records_.size());
  records_.push_back(std::move(r));
  index_[c] = n;
  return n;
}

// Finds a block by its exact start, so an address inside a block answers 0. Unlike offsetOf it
// adds nothing, because an address alone gives neither description nor count.
uint32_t AsciiFiler::offsetOfAddr(const void* addr) const {
  const uint32_t* at = index_.find(addr);
  return at && records_[*at].kind == Record::kPointer ? *at : 0;
}

void AsciiFiler::reportWriting(const char* fmt, ...) {
  char text[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  report(this, "Filer error %s %s at record %u:\n  %s", mode_ ? mode_ : "<unknown>",
         name_.empty() ? "<unknown>" : name_.c_str(), current_, text);
}

void* AsciiFiler::addPointerTOC(void* addr, const char* desc, int32_t count) {
  if (!addr) return nullptr;
  if (!desc || count <= 0) {
    // A refused block is reported and its address handed back all the same. With no record for it,
    // a '$' field pointing there is written as $0.
    reportWriting("Filer: Bad pointer record 0x%lx: description = '%s'; count = %d",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(addr)), desc ? desc : "(null)", count);
    return addr;
  }
  std::vector<desc::Item> items;
  // writePointerRecord parses the description again without looking at the result, so what cannot
  // be parsed, is empty or is not plain has to be stopped here.
  if (!desc::parse(desc, items, nullptr) || items.empty() || !desc::plain_block_items(items)) {
    reportWriting("Filer: Pointer record 0x%lx: description '%s' is not a plain block",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(addr)), desc);
    return addr;
  }
  const uint32_t* at = index_.find(addr);
  if (at && records_[*at].kind == Record::kPointer) {
    Record& r = records_[*at];
    const std::string& was = pointers_[r.pointer].desc;
    // A different description is reported, but the first one stays in force.
    if (was != desc)
      reportWriting("Filer: Pointer record 0x%lx: description changes from '%s' to '%s'",
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(addr)), was.c_str(), desc);
    // The count can grow until the record is written: 4 and then 6 gives 6, and a later 3 changes
    // nothing. After that the text is already out, so a larger count is only reported.
    if (r.count >= count) return addr;
    if (!r.written)
      r.count = count;
    else
      reportWriting("Filer: Pointer record 0x%lx: count changes from %d to %d",
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(addr)), r.count, count);
    return addr;
  }
  Record r;
  r.kind = Record::kPointer;
  r.addr = addr;
  r.pointer = static_cast<uint32_t>(pointers_.size());
  pointers_.push_back(PointerRecord{desc, nullptr});
  r.count = count;
  auto n = static_cast<uint32_t>(records_.size());
  records_.push_back(std::move(r));
  index_[addr] = n;
  // While this is false, writeValue writes 0 for '$' fields without searching the index.
  pointerRecords_ = true;
  return addr;
}

// ---- writing

std::string AsciiFiler::archiveText(Object* root) {
  writeRecords(root);
  std::string text = "#AsciiFiler i3 \n";
  text += out_;
  out_.clear();
  return text;
}

std::string AsciiFiler::recordsText(Object* root) {
  writeRecords(root);
  std::string text;
  text.swap(out_);
  return text;
}

void AsciiFiler::writeRecords(Object* root) {
  // This drops earlier calls of sendNotification and addPointerTOC, so they count only when made
  // while the records are being written, as from an object's fileOutFor. With a nil root no
  // records follow, and archiveText answers the header alone.
  reset();
  mode_ = "writing";
  if (!root) return;
  addRecord(root);
  // The size is read again on each pass because writing a record can append others.
  for (uint32_t n = 1; n < records_.size(); ++n) {
    current_ = n;
    switch (records_[n].kind) {
      case Record::kPointer:
        writePointerRecord(n);
        break;
      case Record::kClass:
        // A class record has the count 0, an underscore before the name and no fields.
        out_ += "0 #_";
        out_ += records_[n].cls->name();
        out_ += " \n";
        break;
      case Record::kObject:
        records_[n].obj->fileOutFor(this);
        break;
    }
    // Indexed afresh, since the call above may have grown records_ and moved its contents.
    records_[n].written = true;
  }
  // The text is complete but still in memory here; storeOn and fileOutOn write it to the file
  // after the objects have been told.
  notifyComplete();
}

AsciiFiler* AsciiFiler::fileObjectOut(Object* o) {
  const Class* c = o->isA();
  // The stored count belongs to the record being written, so it is used only when o is that
  // record's object; for another object the capacity is asked now.
  uint32_t count = current_ < records_.size() && records_[current_].kind == Record::kObject &&
                           records_[current_].obj == o
                       ? static_cast<uint32_t>(records_[current_].count)
                       : o->capacity();
  const Slot* es = c->elementSlot();
  ElementView ev;
  if (es) {
    ev = o->archiveElements();
    if (!ev.base) ev.count = 0;
    count = ev.count;  // an indexed object's count is exactly its elements
  }
  append_int(out_, count);
  out_ += " #";
  out_ += c->name();
  out_ += ' ';
  // An object of class Foo with the count 0, an int of 5 and a reference to record 2 becomes "0
  // #Foo i5 @2 " and a line feed. Indexed elements follow the fields with nothing to mark where
  // they begin.
  for (const Slot& s : c->slots()) writeSlot(s, o);
  if (es)
    for (uint32_t i = 0; i < ev.count; ++i) writeValue(*es, static_cast<char*>(ev.base) + size_t(i) * es->decl->stride);
  out_ += '\n';
  return this;
}

void AsciiFiler::writeSlot(const Slot& slot, void* base) {
  auto* p = static_cast<char*>(slot.decl->slot(base));
  // An array field gives one token for each element and no brackets, so three ints read "i1 i2 i3
  // ".
  for (uint32_t k = 0; k < slot.decl->count; ++k) writeValue(slot, p + size_t(k) * slot.decl->stride);
}

void AsciiFiler::writeValue(const Slot& slot, void* p) {
  const TypeOps& t = *slot.decl->type;
  switch (slot.letter) {
    case '@':
      out_ += '@';
      // A class held under '@' gets a record of its own and is written as a number, while under
      // '#' its name is written in place.
      if (t.kind == FieldKind::ClassRef) {
        const Class* c = *static_cast<const Class* const*>(p);
        append_int(out_, c ? classRecord(c) : 0);
      } else {
        Object* o = t.getRef(p);
        append_int(out_, o ? offsetOf(o) : 0);
      }
      break;
    case '#': {
      const Class* c = *static_cast<const Class* const*>(p);
      out_ += '#';
      out_ += c ? c->name() : "0";
      break;
    }
    case 'c': case 'C':
      out_ += 'c';
      // Going through uint8_t makes the number 0 to 255, so a signed char of -1 is written c255.
      append_int(out_, static_cast<uint8_t>(t.getInt(p)));
      break;
    case 's':
      out_ += 's';
      append_int(out_, static_cast<int16_t>(t.getInt(p)));
      break;
    case 'S':
      out_ += 's';
      // Both short kinds use the letter 's' and differ in the number: the bits 0xFFFF give s65535
      // here and s-1 for the signed one.
      append_int(out_, static_cast<uint16_t>(t.getInt(p)));
      break;
    case 'i': case 'I': case 'l': case 'L':
      out_ += slot.letter == 'l' || slot.letter == 'L' ? 'l' : 'i';
      // The low 32 bits are written as a signed number, so an unsigned 4294967295 becomes i-1.
      append_int(out_, static_cast<int32_t>(static_cast<uint32_t>(t.getInt(p))));
      break;
    case '!':
      // Returning skips the closing blank as well, so the field leaves no trace in the text.
      return;
    case 'f':
      out_ += 'f';
      archive::append_general(out_, static_cast<double>(static_cast<float>(t.getReal(p))), 8);
      break;
    case 'd':
      out_ += 'd';
      archive::append_double(out_, t.getReal(p));
      break;
    case 'e':
      out_ += 'e';
      archive::append_general_long(out_, static_cast<long double>(t.getReal(p)), 32);
      break;
    case '*': {
      std::string_view text;
      bool null;
      if (t.kind == FieldKind::Text) {
        const Str& s = *static_cast<const Str*>(p);
        null = s.isNull();
        text = s.view();
      } else {
        Sel s = *static_cast<const Sel*>(p);
        null = !s;
        text = s.name();
      }
      out_ += '*';
      if (null) {
        out_ += '0';
      } else {
        // The count is in bytes and the text goes out as it is, so quotes, blanks and line feeds
        // inside it need no escape.
        append_int(out_, static_cast<int64_t>(text.size()));
        out_ += '"';
        out_ += text;
      }
      break;
    }
    case '$': {
      void* addr = t.kind == FieldKind::Block ? static_cast<const Block*>(p)->data() : archive::load<void*>(p);
      out_ += '$';
      append_int(out_, pointerRecords_ && addr ? offsetOfAddr(addr) : 0);
      break;
    }
    case '{':
      // Members are found relative to the structure's own address and each ends with its own
      // blank, hence the return.
      for (const Slot& m : slot.members) writeSlot(m, p);
      return;
    default:
      return;
  }
  // The token reader ends a typed token at this blank; without it the next field would run into
  // this one.
  out_ += ' ';
}

void AsciiFiler::writePointerRecord(uint32_t n) {
  const Record& r = records_[n];
  const std::string& d = pointers_[r.pointer].desc;
  std::vector<desc::Item> items;
  desc::parse(d, items, nullptr);  // checked when it was registered
  size_t size = desc::layout_of(items).size;
  append_int(out_, r.count);
  out_ += " #{";
  out_ += d;
  out_ += ' ';
  // A block has no slots to ask, so values are loaded by letter alone: 'l' as 32 bits and 'e' as a
  // double. These widths have to agree with the sizes layout_of works with.
  auto visit = [this](char letter, char* p) {
    switch (letter) {
      case '@': {
        auto* o = archive::load<Object*>(p);
        out_ += '@';
        append_int(out_, o ? offsetOf(o) : 0);
        break;
      }
      case 'c': case 'C': out_ += 'c'; append_int(out_, archive::load<uint8_t>(p)); break;
      case 's': out_ += 's'; append_int(out_, archive::load<int16_t>(p)); break;
      case 'S': out_ += 's'; append_int(out_, archive::load<uint16_t>(p)); break;
      case 'i': case 'I': out_ += 'i'; append_int(out_, archive::load<int32_t>(p)); break;
      case 'l': case 'L': out_ += 'l'; append_int(out_, archive::load<int32_t>(p)); break;
      case 'f': out_ += 'f'; archive::append_general(out_, archive::load<float>(p), 8); break;
      case 'd': out_ += 'd'; archive::append_double(out_, archive::load<double>(p)); break;
      case 'e': out_ += 'e'; archive::append_general_long(out_, archive::load<double>(p), 32); break;
      default: return;  // '!'
    }
    out_ += ' ';
  };
  auto* base = static_cast<char*>(r.addr);
  for (int32_t i = 0; i < r.count; ++i) archive::walk_plain(items, base + size_t(i) * size, visit);
  out_ += '\n';
}

bool AsciiFiler::fileOutOn(Object* root, FILE* file) {
  if (!file) return false;
  std::string text = archiveText(root);
  // True means the stream took all the bytes; flushing and closing it stay with the caller.
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

bool AsciiFiler::storeOn(Object* root, const char* path) {
  if (!path || !*path) return false;
  name_ = path;
  // The text is built before the file is opened, with the name already set so that messages from
  // the writing show the path.
  std::string text = archiveText(root);
  ReplacingFile out;
  if (out.open(path) != 0) return false;
  // A short write leaves before commit, the step that puts the new file in place of the old.
  if (std::fwrite(text.data(), 1, text.size(), out.file()) != text.size()) return false;
  return out.commit() == 0;
}

// ---- bridges

Object* file_out_without(Object* o, Object** field, AsciiFiler* filer) {
  Object* kept = *field;
  *field = nullptr;
  // The qualified call passes over the class's own fileOutFor, which would call this function
  // again without end if it is the caller. The field is nil only meanwhile, so it is written as
  // @0.
  Object* answer = o->Object::fileOutFor(filer);
  *field = kept;
  return answer;
}

bool archive_store(Object* root, const char* path) {
  auto* f = make<AsciiFiler>();
  bool ok = f->storeOn(root, path);
  f->free();
  return ok;
}

std::string archive_text(Object* root) {
  auto* f = make<AsciiFiler>();
  // The text is the caller's own string, so the filer can be freed before it is returned. No name
  // is set, so writing errors show "<unknown>".
  std::string text = f->archiveText(root);
  f->free();
  return text;
}

void archive_show(Object* root, FILE* stream) {
  auto* f = make<AsciiFiler>();
  std::string text = f->recordsText(root);
  f->free();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace rt
