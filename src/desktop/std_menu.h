// A standard window that shows a menu node's entries as a persistent menu (pressed with the left
// button). Closing the window tells its client with the close operation, the window as argument.
#pragma once

#include "desktop/window_frame.h"

class Menu;
class PersisMenu;

class StdMenu : public StdLayer2 {
  TS_OBJECT(StdMenu)
 public:
  StdMenu() = default;
  explicit StdMenu(rt::ArchiveInit a) : StdLayer2(a) {}
  // "menu:client:closeSelector:": titled with the node's text, sized to its entries.
  static StdMenu* menuClientCloseSelector(Menu* node, rt::Object* client, rt::Sel closeSelector);
  PersisMenu* persisMenu() const { return menu_; }
  bool hasStretchBox() const override { return false; }
  StdLayer2* close() override;
  void terminate() override;

 private:
  PersisMenu* menu_ = nullptr;
  rt::Object* client_ = nullptr;
  rt::Sel closeSelector_;
};
