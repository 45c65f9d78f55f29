// Pop-up menus: a menu layer that belongs to no window. It opens at a point over whatever the
// display shows (kept inside the display), saves the pixels it covers, tracks the pointer while
// the button is held, puts the pixels back and only then performs the chosen entry's action.
// Entries with children cascade into sub-menus (SRMenu) that open when the pointer reaches the
// right-most sixth of their row (SRItem, marked by an arrow) and stay open while the pointer
// hurries across the parent towards them. A DropDownMenu's title row highlights like a choice.
#pragma once
#include <cstdint>

#include "toolkit/controls/menu_item.h"
#include "toolkit/controls/menu_layer.h"

class BitMap;

class PopUpMenu : public PersisMenu {
  TS_OBJECT(PopUpMenu)
 public:
  PopUpMenu() = default;
  explicit PopUpMenu(rt::ArchiveInit a) : PersisMenu(a) {}

  static int32_t useBuffering() { return 0; }

  PopUpMenu* activateAt(PT p);
  PopUpMenu* activateAtActionArg(PT p, rt::Object* argument);
  PopUpMenu* openAtObject(PT p, rt::Object* argument);
  PopUpMenu* openAt(PT p);
  PersisMenu* activate() override;
  PopUpMenu* close();
  PopUpMenu* formatAdHocSubMenu();
  PersisMenu* defaultFormat() override;
  PopUpMenu* makeImage() { return this; }
  PersisMenu* sizeNewItem(MenuItem* row) override;
  PersisMenu* adjustSizeForNewItem(MenuItem* row) override;
  BitMap* savedUnder() const { return savedUnder_; }
  void terminate() override;

 protected:
  // Saves the display under the menu's box and draws the menu directly.
  void showOverDisplay(bool direct);

 private:
  BitMap* menuImage_ = nullptr;
  BitMap* savedUnder_ = nullptr;
};

class DropDownMenu : public PopUpMenu {
  TS_OBJECT(DropDownMenu)
 public:
  DropDownMenu() = default;
  explicit DropDownMenu(rt::ArchiveInit a) : PopUpMenu(a) {}
  MenuItem* defaultTitleItemFor(Menu* entry) override;
};

class SRMenu : public PopUpMenu {
  TS_OBJECT(SRMenu)
 public:
  SRMenu() = default;
  explicit SRMenu(rt::ArchiveInit a) : PopUpMenu(a) {}
  SRMenu* initialize() override;
  // A sub-menu stops tracking as soon as the pointer leaves it.
  int testActivateDone() override;
  SRMenu* openUp();
};

class SRItem : public MenuItem {
  TS_OBJECT(SRItem)
 public:
  SRItem() = default;
  explicit SRItem(rt::ArchiveInit a) : MenuItem(a) {}

  // The arrow shared by every sub-menu row, made at the first row.
  static BitMap* arrow();
  static const uint8_t* arrowBits();

  SRItem* initialize() override;
  Layer* subMenuRect() const { return subArea_; }
  PT arrowPoint() const { return arrowPoint_; }
  MenuItem* defaultFormat() override;
  using MenuItem::extent;
  Quad* extent(PT e) override;
  SRItem* calculateSubArea();
  MenuItem* updateDisplayPoint() override;
  SRItem* updateArrowPoint();
  Layer* displayLayer() override;
  MenuItem* performActivation() override;
  int consumeSlop(PT start);
  MenuItem* addSubMenu() override;
  MenuItem* removeSubMenu() override;
  void terminate() override;

 private:
  // The row's size for its image, with room for the arrow when it has a sub-menu.
  PT formatSize() const;

  Layer* subArea_ = nullptr;
  PT arrowPoint_ = 0;
};

// The area pop-ups are kept inside: the display's, else the base layer's.
Quad* popup_display_area();
// A layer popped up over the screen at a point (moved inside the display area): the screen under
// it saved, then shown; and closed again by putting the saved pixels back, nothing repainted.
void layer_pop_up_at(Layer* layer, PT p);
void layer_close_up(Layer* layer);
