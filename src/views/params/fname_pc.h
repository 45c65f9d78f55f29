// The text cells that hold names: a file name, a numbered file name that counts up the number at
// its end, a serial number that counts up its trailing number, and a directory name. The numbered
// name and the serial number carry a mode the measurement commands obey: Normal, Auto-Increment
// (advanced after each use that was not aborted) or Prompt (asked from the user before each use).
#pragma once
#include "model/cells/config.h"
#include "runtime/owners.h"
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
  const rt::Class* configClass() override;
  // Whether the field takes a name of blanks only (the creator sets it; not filed).
  FNamePC* allBlanksAllowed(int32_t on) {
    allBlanks_ = on ? 1 : 0;
    return this;
  }
  int32_t allBlanksAllowed() const { return allBlanks_; }

 private:
  int32_t allBlanks_ = 0;
};

class FName1PC : public FNamePC {
  TS_OBJECT(FName1PC)
 public:
  FName1PC() = default;
  explicit FName1PC(rt::ArchiveInit a) : FNamePC(a) {}
  FName1PC(const FName1PC&) = default;
  const rt::Class* configClass() override;
  int32_t mode() const { return mode_; }
  // Stored without a notice.
  FName1PC* mode(int32_t code);
  // What the measurement commands ask: 2 for a file name, and the mode.
  int32_t counterKind() const { return 2; }
  int32_t counterMode() const { return mode_; }
  FName1PC* fromUser();
  ParamCell* revert() override;
  ParamCell* copyContentsFrom(ParamCell* other) override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  // Advances the number formed by the last run of at most 15 digits by one, keeping its number of
  // digits and the text around it; a text without digits stays. All nines wrap to zeros, and the
  // log says so: the names that follow are those of earlier files.
  FName1PC* increment();

 private:
  int8_t mode_ = 0;
  int8_t revertMode_ = 0;
};

// The serial-number text cell.
class SerNumPC : public StrPC {
  TS_OBJECT(SerNumPC)
 public:
  SerNumPC() = default;
  explicit SerNumPC(rt::ArchiveInit a) : StrPC(a) {}
  SerNumPC(const SerNumPC&) = default;
  const rt::Class* configClass() override;
  int32_t mode() const { return mode_; }
  SerNumPC* mode(int32_t code);
  // 1 for a serial number, and the mode.
  int32_t counterKind() const { return 1; }
  int32_t counterMode() const { return mode_; }
  SerNumPC* fromUser();
  ParamCell* revert() override;
  ParamCell* copyContentsFrom(ParamCell* other) override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  // The number of at most 15 digits that ends the text (trailing blanks aside) grows by one and
  // is written without leading zeros, the trailing blanks dropped: SN0099 becomes SN100. A text
  // that ends in no digit stays. A grown text beyond the capacity is refused, and the log says so.
  SerNumPC* increment();

 private:
  int8_t mode_ = 0;
  int8_t revertMode_ = 0;
};

class DirNamePC : public StrPC {
  TS_OBJECT(DirNamePC)
 public:
  DirNamePC() = default;
  explicit DirNamePC(rt::ArchiveInit a) : StrPC(a) {}
  DirNamePC(const DirNamePC&) = default;
  const rt::Class* configClass() override;
  // The value as a directory path, a new text: '\\' (from older files) read as '/', runs of '/'
  // as one, a trailing '/' dropped unless the path is the root "/" itself, "." for the empty value.
  rt::CharString* formattedDirString() const;
};

// The cell that names one window of the application by its title (capacity 80). It follows the
// window it names: a retitled window renames the value, a released one is forgotten. The window
// is looked up among those of the application whose window shows the cell's item.
class Config;
class WinNamePC : public StrPC {
  TS_OBJECT(WinNamePC)
 public:
  WinNamePC() { maxLen(80); }
  explicit WinNamePC(rt::ArchiveInit a) : StrPC(a) {}
  WinNamePC(const WinNamePC&) = default;
  const rt::Class* configClass() override;
  // The window of that title (the value empty when no single window has it). A cell that no item
  // shows has no application to search yet: it keeps the title as its text, naming no window.
  using StrPC::string;
  StrPC* string(const char* title) override;
  Config* windowCfg() const { return windowCfg_; }
  Config* revertWindowCfg() const { return revertWindowCfg_; }
  // Another kind than a window configuration (StdVwCfg, known by name: it lies above) is
  // ignored; nil names no window.
  WinNamePC* windowCfg(rt::Object* c);
  rt::Object* windowView() const;
  // The one window of the application whose title matches (case, blanks, colons and slashes
  // aside), or nil.
  Config* getCfgForTitle(const char* title);
  // Nil when exactly one window has the title, else why not, as a new text.
  rt::CharString* validateTitle(const char* title);
  WinNamePC* fromUser();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  ParamCell* revert() override;
  ParamCell* copyContentsFrom(ParamCell* other) override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  rt::Object* copy() override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void deepCopied() override;
  const char* checkArchived() override;
  void terminate() override;

 private:
  // The windows of the application (a new collection), or nil when no application window is
  // open for the cell's item.
  rt::OrdCltn* applicationWindows();
  // The windows whose title matches: 0, 1 or more; -1 without an application window.
  int32_t matching(const char* title, Config** found);
  // Names both windows, the cell a dependent of each of them: so a revert window released while
  // another is named cannot leave a dangling reference.
  void follow(Config* now, Config* revert);

  // Watched: the windows belong to the application's arrangement, not to the cell.
  rt::Watch<Config> windowCfg_;
  rt::Watch<Config> revertWindowCfg_;
};

// The mode texts of the Mode menu, by code, and the number of modes.
constexpr int32_t kNameModeCount = 3;
const char* name_mode_text(int32_t code);
// Asks the user for a name cell's text in a box centred on the display, the prompt above the
// field (led by blanks that centre it over a field of the cell's capacity).
void name_from_user(StrPC* cell, const char* prompt);

// A new name cell of that class with its ident, label, capacity, display width and, unless null,
// its first text.
StrPC* new_text_cell(const rt::Class* cls, const char* ident, const char* label, int32_t capacity, int32_t width,
                     const char* text);
