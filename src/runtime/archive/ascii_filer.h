// The text object archive. A filer writes a graph of objects as text, one record per object
// numbered breadth first in order of first reference, each object as its class name and its
// declared fields, references as record numbers; and reads such a text back into live objects with
// their references, cycles and share counts restored, then sends each one awakeFrom:.
//
// Reading trusts nothing in the file: it creates only registered classes marked archivable,
// bounds every count by the bytes left, checks every reference against the class its field
// declares and parses numbers without the C locale. A file that fails any check is a load error
// for the caller (loadError()); whatever was created is destroyed again and the read answers nil.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/flat_map.h"
#include "runtime/object.h"

namespace rt {

struct Slot;

class AsciiFiler : public Object {
  TS_OBJECT(AsciiFiler)
 public:
  static constexpr int kVersion = 3;

  AsciiFiler();
  AsciiFiler(const AsciiFiler&) = delete;
  ~AsciiFiler() override;

  // "sys$versionNumber"
  static int versionNumber() { return kVersion; }
  // The name used in messages (the path by default).
  AsciiFiler* named(const char* name);

  // ---- writing
  // "store:on:": writes the graph to a new file, replacing path only when the whole text is
  // written (a temporary file in the same directory is renamed into place). False when the
  // file cannot be written.
  bool storeOn(Object* root, const char* path);
  // "fileOut:on:": writes the header and the records to an open file.
  bool fileOutOn(Object* root, FILE* file);
  // The whole archive text.
  std::string archiveText(Object* root);
  // The records without the header line.
  std::string recordsText(Object* root);
  // "fileObjectOut:": one object record; the root's fileOutFor: ends here.
  AsciiFiler* fileObjectOut(Object* o);
  // "offsetOf:": the object's record number, appending a record when it has none.
  uint32_t offsetOf(Object* o);
  // "offsetOfAddr:": the record holding a block at that address, or 0.
  uint32_t offsetOfAddr(const void* addr) const;
  // "addPointerTOC:typeDesc:count:": registers a block of count elements of a plain description
  // (numbers, references, arrays and structures of them) for the '$' field pointing at it. It must
  // be registered before the record that refers to it is written.
  void* addPointerTOC(void* addr, const char* desc, int32_t count);
  // "sendNotification:": the object receives fileComplete: once the whole file is written or read.
  AsciiFiler* sendNotification(Object* o);

  // ---- reading
  // Largest archive read: far beyond any application, mask or marker file. A larger file, or
  // anything but a regular file (a device, a FIFO), is refused before it is read.
  static constexpr size_t kMaxArchiveBytes = size_t{256} << 20;
  // "readFrom:": the root object of the archive at path, or nil (loadError() says why).
  Object* readFrom(const char* path);
  // "fileIn:": reads the rest of an open file (at most kMaxArchiveBytes).
  Object* fileIn(FILE* file);
  Object* readBytes(std::string_view bytes);
  // "at:": the object or block of a record read; nil for 0 or a number past the last record.
  Object* at(uint32_t record) const;
  // Old class names of archives mapped to the current ones ("Polygon" is "PolyGon").
  static const char* convertClassNameIn(const char* name);
  // The message of the last failed read, empty after a good one. Messages begin
  // "Filer error reading <name> at record <n>:\n  ".
  const std::string& loadError() const { return error_; }
  int version() const { return version_; }
  // The objects the last good read created, in record order.
  std::vector<Object*> objectsRead() const;
  // Load errors go to tb_printf unless quiet.
  void quiet(bool q) { quiet_ = q; }
  // Restricts what a read may create to exactly these classes (none given: every archivable
  // class), for files whose contents are known: a record of any other class fails the read before
  // anything of that class is made.
  void onlyClasses(std::vector<const Class*> classes) { only_ = std::move(classes); }

 private:
  struct Record;
  struct PointerRecord;
  struct Fixup;
  struct Reader;
  struct Writer;

  void reset();
  uint32_t addRecord(Object* o);
  uint32_t classRecord(const Class* c);
  void writeSlot(const Slot& slot, void* base);
  void writeValue(const Slot& slot, void* p);
  void writePointerRecord(uint32_t n);
  void writeRecords(Object* root);
  bool fail(std::string msg);
  // A writing error: the filer's mode, file and record, then the message, to the error hook.
  void reportWriting(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void notifyComplete();

  std::vector<Record> records_;
  std::vector<PointerRecord> pointers_;
  detail::FlatMap<const void*, uint32_t, detail::AddressKey<const void>> index_;
  std::vector<Fixup> fixups_;
  std::vector<Object*> notify_;
  std::string out_;
  std::string name_;
  std::string error_;
  const char* mode_ = nullptr;
  uint32_t current_ = 0;
  int version_ = kVersion;
  bool pointerRecords_ = false;
  bool quiet_ = false;
  std::vector<const Class*> only_;
};

struct ReadResult {
  Object* root = nullptr;
  std::string error;  // empty when root is set
};

// The bridges the root's storeOn:, readFrom:, show use.
bool archive_store(Object* root, const char* path);
ReadResult archive_read(const char* path);
ReadResult archive_read_bytes(std::string_view bytes, const char* name = nullptr);
std::string archive_text(Object* root);
void archive_show(Object* root, FILE* stream);

// An object's own record (Object's fileOutFor:) written with the reference field left blank: an
// object of another tree that the file must not carry, bound again when the file is read.
Object* file_out_without(Object* o, Object** field, AsciiFiler* filer);

}  // namespace rt
