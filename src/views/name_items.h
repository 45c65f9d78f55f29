// The items of the name cells: file and directory names entered through the file-name field,
// and the numbered file name and the serial number with their Mode menu (Normal, Auto-Increment,
// Prompt). They show, lay out and report their text as the text item does.
#pragma once
#include <vector>

#include "views/item_configs.h"
#include "views/value_items.h"

class FNameVwCfg : public StrVwCfg {
  TS_OBJECT(FNameVwCfg)
 public:
  FNameVwCfg() = default;
  FNameVwCfg(const FNameVwCfg&) = default;
  const rt::Class* viewClass() override;
  // The cell's: whether an all-blank name may be entered.
  int32_t allBlanksAllowed();
};

class FName1VwCfg : public StrVwCfg {
  TS_OBJECT(FName1VwCfg)
 public:
  FName1VwCfg() = default;
  FName1VwCfg(const FName1VwCfg&) = default;
  const rt::Class* viewClass() override;
};

class SerNumVwCfg : public StrVwCfg {
  TS_OBJECT(SerNumVwCfg)
 public:
  SerNumVwCfg() = default;
  SerNumVwCfg(const SerNumVwCfg&) = default;
  const rt::Class* viewClass() override;
};

class FNameVw : public StrVw {
  TS_OBJECT(FNameVw)
 public:
  FNameVw() = default;
  explicit FNameVw(rt::ArchiveInit a) : StrVw(a) {}
  // The file-name field (a directory path for a directory cell) of the cell's capacity.
  StrVw* stringFromUser() override;
};

class WinNameVwCfg : public StrVwCfg {
  TS_OBJECT(WinNameVwCfg)
 public:
  WinNameVwCfg() = default;
  WinNameVwCfg(const WinNameVwCfg&) = default;
  const rt::Class* viewClass() override;
};

// The menu of the items of the counting names and of the window name: title, "Move", "Name", the
// kind's entry, the width, "Layout", and "Font" and "Border ..." also on a character grid.
class NameItemVw : public StrVw {
  TS_OBJECT(NameItemVw)
 public:
  NameItemVw() = default;
  explicit NameItemVw(rt::ArchiveInit a) : StrVw(a) {}
  Menu1* menu() override;

 protected:
  virtual Menu* kindEntry() = 0;
  virtual const char* widthEntryText() { return "Width ..."; }
};

// The Mode menu of the two counting items.
class ModeItemVw : public NameItemVw {
  TS_OBJECT(ModeItemVw)
 public:
  ModeItemVw() = default;
  explicit ModeItemVw(rt::ArchiveInit a) : NameItemVw(a) {}
  rt::OrdCltn* modeMenuCltn();
  ModeItemVw* selectMode(rt::Object* chosen);

 protected:
  Menu* kindEntry() override;

 private:
  std::vector<Menu*> modeMenu_;
};

class FName1Vw : public ModeItemVw {
  TS_OBJECT(FName1Vw)
 public:
  FName1Vw() = default;
  explicit FName1Vw(rt::ArchiveInit a) : ModeItemVw(a) {}
  StrVw* stringFromUser() override;
};

class SerNumVw : public ModeItemVw {
  TS_OBJECT(SerNumVw)
 public:
  SerNumVw() = default;
  explicit SerNumVw(rt::ArchiveInit a) : ModeItemVw(a) {}

 protected:
  const char* widthEntryText() override { return "Width"; }
};

// The window name: the title entered is checked against the application's windows, or the window
// is picked by clicking it.
class WinNameVw : public NameItemVw {
  TS_OBJECT(WinNameVw)
 public:
  WinNameVw() = default;
  explicit WinNameVw(rt::ArchiveInit a) : NameItemVw(a) {}
  // A title naming no window or several is refused with a message; the value stays.
  StrVw* stringFromUser() override;
  // Each left click names the window clicked (a click outside every window names none), until
  // a right or middle click.
  WinNameVw* selectWindow();

 protected:
  Menu* kindEntry() override;
};
