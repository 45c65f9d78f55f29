// A row of a menu layer: shows one entry's image centred, highlights while the pointer is on it,
// and remembers whether it (or a row of its sub-menu) was chosen. A TitleItem heads a titled menu
// and is always drawn highlighted; a MenuTitleItem is the title of a drop-down menu, which
// highlights like a choice.
#pragma once
#include <cstdint>

#include "runtime/owners.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/menu_layer.h"

class PersisMenu;
class PopUpMenu;

class MenuItem : public BorderLayer {
  TS_OBJECT(MenuItem)
 public:
  MenuItem() = default;
  explicit MenuItem(rt::ArchiveInit a) : BorderLayer(a) {}

  static MenuItem* createInterfaceForButton(const rt::Class* cls, Menu* entry, int32_t button);

  MenuItem* initialize() override;
  virtual MenuItem* defaultFormat();
  virtual PopUpMenu* defaultSubMenu();
  MenuItem* menu(Menu* entry);
  Menu* menu() const { return menu_; }
  PopUpMenu* subMenu() const { return subMenu_; }
  int32_t selected() const { return selected_; }
  int32_t fromSubMenu() const { return fromSubMenu_; }
  MenuItem* selectedItem() const { return selectedItem_; }
  PT displayPoint() const { return displayPoint_; }
  // The menu layer the row stands in.
  PersisMenu* menuLayer() const;
  int32_t button() const;
  MenuItem* button(int32_t b);
  rt::Object* dispImage() const;
  using BorderLayer::extent;
  Quad* extent(PT e) override;
  virtual MenuItem* updateDisplayPoint();
  Layer* displayLayer() override;
  MenuItem* deselectDisplayLayer();
  virtual MenuItem* invert();
  // Tracks the pointer over the row; quickActivate draws directly (pop-ups).
  virtual MenuItem* activate();
  virtual MenuItem* quickActivate();
  virtual MenuItem* performActivation() { return this; }
  int slopTime() const;
  int32_t performActionOnWith(rt::Object* target, rt::Object* argument);
  MenuItem* returnSelectedItem();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  virtual MenuItem* addSubMenu();
  virtual MenuItem* removeSubMenu();
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void disownLinks() override;
  void terminate() override;

 protected:
  MenuItem* track(bool direct);
  void choose() {
    selected_ = 1;
    selectedItem_ = this;
    fromSubMenu_ = 0;
  }
  void unchoose() { selected_ = 0; }
  void chosenInSubMenu(MenuItem* item) {
    selectedItem_ = item;
    fromSubMenu_ = 1;
  }
  PopUpMenu*& subMenuField() { return subMenu_; }

 private:
  int32_t selected_ = 0;
  int32_t fromSubMenu_ = 0;
  MenuItem* selectedItem_ = nullptr;
  PopUpMenu* subMenu_ = nullptr;
  rt::Watch<Menu> menu_;  // the entry shown; its menu model owns it
  PT displayPoint_ = 0;
};

class TitleItem : public MenuItem {
  TS_OBJECT(TitleItem)
 public:
  TitleItem() = default;
  explicit TitleItem(rt::ArchiveInit a) : MenuItem(a) {}
  TitleItem* initialize() override;
  MenuItem* defaultFormat() override;
  MenuItem* performActivation() override { return this; }
  MenuItem* invert() override { return this; }
  MenuItem* activate() override;
  MenuItem* quickActivate() override { return activate(); }
};

class MenuTitleItem : public MenuItem {
  TS_OBJECT(MenuTitleItem)
 public:
  MenuTitleItem() = default;
  explicit MenuTitleItem(rt::ArchiveInit a) : MenuItem(a) {}
  MenuItem* performActivation() override { return invert(); }
};
