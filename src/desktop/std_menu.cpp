#include "desktop/std_menu.h"

#include "runtime/class_def.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/menu_layer.h"

TS_CLASS(StdMenu, StdLayer2, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("menu:client:closeSelector:", menuClientCloseSelector), TS_OP("persisMenu", persisMenu));

StdMenu* StdMenu::menuClientCloseSelector(Menu* node, rt::Object* client, rt::Sel closeSelector) {
  auto* w = static_cast<StdMenu*>(DispObject::create(staticClass()));
  w->client_ = client;
  w->closeSelector_ = closeSelector;
  if (!node) return w;
  w->assignSTR(node->str());
  // The window's title shows the node's text: the menu itself is untitled.
  w->menu_ = PersisMenu::createInterfaceForButtonTitled(PersisMenu::staticClass(), node, 1, 0);
  Layer* inner = w->applicationLayer();
  w->menu_->attachTo(inner);
  const PT e = w->menu_->outsideExtent();
  w->appLayerExtent(pt_make(pt_x(e) + 2 * inner->borderWidth(), pt_y(e) + 2 * inner->borderWidth()));
  w->menu_->outsideOrigin(inner->origin());
  return w;
}

StdLayer2* StdMenu::close() {
  StdLayer2::close();
  if (client_ && closeSelector_.id() && client_->respondsTo(closeSelector_)) client_->perform(closeSelector_, this);
  return this;
}

void StdMenu::terminate() {
  // The menu layer lies in the application layer, which the frame frees with its parts.
  menu_ = nullptr;
  StdLayer2::terminate();
}
