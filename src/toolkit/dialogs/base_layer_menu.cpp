// The base layer's system menu and its quit question are made of menus and a confirmer, which lie
// above the layers: they are defined here, with the dialogs.
#include <span>

#include "runtime/class_def.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/dialogs/confirmer.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_window.h"

namespace {
Menu1* g_menu = nullptr;
PopUpMenu* g_popup = nullptr;
}  // namespace

void BaseLayer::makeSystemMenu() {
  if (!g_menu) g_menu = defaultMenu();
}

void BaseLayer::freeSystemMenu() {
  if (g_popup) g_popup->free();
  g_popup = nullptr;
  if (g_menu) g_menu->free();
  g_menu = nullptr;
}

int BaseLayer::confirmQuit() {
  // Without a window nobody could answer: a quit there is final.
  if (gp_backgroundModeFlag) return 1;
  return Confirmer::askSTR(quitQuestion());
}

// The system menu pops up where the button went down (the pointer may have moved on since) and
// the entry under the released right button performs its operation on the base layer.
int BaseLayer::rightButtonDown() {
  if (PopUpMenu* m = systemMenu()) m->openAtObject(gp_currentEvent.position, this);
  return 1;
}

PopUpMenu* BaseLayer::systemMenu() {
  if (!g_menu) g_menu = defaultMenu();
  if (!g_popup)
    g_popup = static_cast<PopUpMenu*>(PersisMenu::createInterfaceForButton(PopUpMenu::staticClass(), g_menu, 2));
  return g_popup;
}

Menu1* BaseLayer::baseLayerMenu() { return g_menu; }

// The pop-up's title row shows the menu's own image, so the row only needs telling; the pop-up
// grows to a longer title but never shrinks under its entries.
BaseLayer* BaseLayer::menuTitleSTR(const char* text) {
  PopUpMenu* popup = systemMenu();
  if (!g_menu || !popup) return this;
  g_menu->assignSTR(text);
  g_menu->changed(rt::sel<"dispImage:">);
  rt::Object* image = g_menu->dispImage();
  if (!image || !image->is<DispText>()) return this;
  const int16_t wide = pt_x(static_cast<DispText*>(image)->defaultExtent());
  if (popup->width() < wide) popup->extent(pt_make(wide, popup->height()));
  return this;
}

Menu1* BaseLayer::defaultMenu() {
  auto* menu = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), "System Menu"));
  int count = 0;
  const MenuItem* items = systemMenuItems(&count);
  for (const MenuItem& item : std::span(items, size_t(count))) {
    Menu* entry = Menu::strSelectorReceiver(Menu1::staticClass(), item.label, rt::intern(item.operation), this);
    entry->selectable(item.selectable ? 1 : 0);
    menu->append(entry);
  }
  return menu;
}

rt::Object* BaseLayer::baseLayerMenuObject() { return baseLayerMenu(); }
rt::Object* BaseLayer::defaultMenuObject() { return defaultMenu(); }
