// Persistent menus: a bordered layer that shows the entries of a menu model one row below the
// other (headed by a title row unless untitled), tracks the pointer over its rows while its mouse
// button is held and then performs the chosen entry's action. The menu follows its model: entries
// added or removed, texts changed, the model freed. Menus are operated with the mouse only; the
// tracking loops read the events themselves, so keys pressed meanwhile are dropped.
#pragma once
#include <cstdint>

#include "toolkit/layers/border_layer.h"

namespace rt {
class OrdCltn;
}
class Cursor;
class Menu;
class MenuItem;

class PersisMenu : public BorderLayer {
  TS_OBJECT(PersisMenu)
 public:
  PersisMenu() = default;
  explicit PersisMenu(rt::ArchiveInit a) : BorderLayer(a) {}

  static PersisMenu* createInterfaceFor(const rt::Class* cls, Menu* model);
  static PersisMenu* createInterfaceForButton(const rt::Class* cls, Menu* model, int32_t button);
  static PersisMenu* createInterfaceForButtonTitled(const rt::Class* cls, Menu* model, int32_t button,
                                                    int32_t titled);

  PersisMenu* initialize() override;
  PersisMenu* menu(Menu* model);
  Menu* menu() const { return menu_; }
  rt::Object* receiver() const { return receiver_; }
  PersisMenu* receiver(rt::Object* r);
  int32_t button() const { return button_; }
  PersisMenu* button(int32_t b);
  int32_t titled() const { return titled_; }
  rt::OrdCltn* entries() const { return entries_; }

  virtual MenuItem* defaultItemFor(Menu* entry);
  virtual MenuItem* defaultTitleItemFor(Menu* entry);
  virtual PersisMenu* defaultFormat();
  using BorderLayer::extent;
  Quad* extent(PT e) override;
  // Sets the size without touching the rows.
  PersisMenu* layerExtent(PT e);
  PersisMenu* adjust();
  virtual PersisMenu* sizeNewItem(MenuItem* row);
  virtual PersisMenu* adjustSizeForNewItem(MenuItem* row);
  PersisMenu* adjustSizeForRemovedItem(MenuItem* row);
  PersisMenu* append();
  PersisMenu* remove();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  Cursor* defaultCursor();
  // Whether the menu's button is down in the current event.
  int buttonDown() const;
  virtual int testActivateDone() { return 0; }
  virtual PersisMenu* activate();
  int leftButtonDown() override;
  int middleButtonDown() override;
  int rightButtonDown() override;
  int32_t performActionOnWith(rt::Object* target, rt::Object* argument);
  MenuItem* returnSelectedItem();
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void disownLinks() override;
  void terminate() override;

 protected:
  void setTitled(int32_t t) { titled_ = t; }
  // The rows as menu items, top to bottom.
  MenuItem* row(uint32_t i) const;
  // Frees the entries an ad-hoc model produced for the rows.
  void freeAdHocEntries();
  int pressedWith(int32_t which);

 private:
  rt::Object* receiver_ = nullptr;
  int16_t button_ = 1;
  int32_t titled_ = 1;
  Menu* menu_ = nullptr;
  rt::OrdCltn* entries_ = nullptr;
};

class UntitMenu : public PersisMenu {
  TS_OBJECT(UntitMenu)
 public:
  UntitMenu() = default;
  explicit UntitMenu(rt::ArchiveInit a) : PersisMenu(a) {}
  UntitMenu* initialize() override;
};

// The colour indexes menus draw with: the colour map's background (inside), foreground (border,
// highlighted rows) and text colours.
int32_t menu_inside_index();
int32_t menu_border_index();
