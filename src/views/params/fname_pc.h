// The text cells that hold names: a file name, a numbered file name that counts up the number at
// its end, a serial number that counts up its trailing number, and a directory name. As far as
// the application's menus need them yet: the dialogs that pick the names come with the item layer.
#pragma once
#include "views/params/str_pc.h"

namespace rt {
class CharString;
}

class FNamePC : public StrPC {
  TS_OBJECT(FNamePC)
 public:
  FNamePC() = default;
  explicit FNamePC(rt::ArchiveInit a) : StrPC(a) {}
  FNamePC(const FNamePC&) = default;
};

class FName1PC : public FNamePC {
  TS_OBJECT(FName1PC)
 public:
  FName1PC() = default;
  explicit FName1PC(rt::ArchiveInit a) : FNamePC(a) {}
  FName1PC(const FName1PC&) = default;
  // Advances the number formed by the last run of at most 15 digits by one, keeping its number of
  // digits and the text around it; a text without digits stays. All nines wrap to zeros, and the
  // log says so: the names that follow are those of earlier files.
  FName1PC* increment();
};

// The serial-number text cell.
class SerNumPC : public StrPC {
  TS_OBJECT(SerNumPC)
 public:
  SerNumPC() = default;
  explicit SerNumPC(rt::ArchiveInit a) : StrPC(a) {}
  SerNumPC(const SerNumPC&) = default;
  // The number of at most 15 digits that ends the text (trailing blanks aside) grows by one and
  // is written without leading zeros, the trailing blanks dropped: SN0099 becomes SN100. A text
  // that ends in no digit stays. A grown text beyond the capacity is refused, and the log says so.
  SerNumPC* increment();
};

class DirNamePC : public StrPC {
  TS_OBJECT(DirNamePC)
 public:
  DirNamePC() = default;
  explicit DirNamePC(rt::ArchiveInit a) : StrPC(a) {}
  DirNamePC(const DirNamePC&) = default;
  // The value as a directory path, a new text: '\\' (from older files) read as '/', runs of '/'
  // as one, a trailing '/' dropped unless the path is the root "/" itself, "." for the empty value.
  rt::CharString* formattedDirString() const;
};

// The cell that names a window by its title (capacity 80). The windows of the application are
// not reachable from a cell yet, so windowView finds none.
class WinNamePC : public StrPC {
  TS_OBJECT(WinNamePC)
 public:
  WinNamePC() = default;
  explicit WinNamePC(rt::ArchiveInit a) : StrPC(a) {}
  WinNamePC(const WinNamePC&) = default;
  rt::Object* windowView() const { return nullptr; }
};

// A new name cell of that class with its ident, label, capacity, display width and, unless null,
// its first text.
StrPC* new_text_cell(const rt::Class* cls, const char* ident, const char* label, int32_t capacity, int32_t width,
                     const char* text);
