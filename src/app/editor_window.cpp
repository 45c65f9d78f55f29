/*
 * Registers the window's class with prepareToOpen as an operation callable by name, and builds
 * titled windows through that class.
 */
#include "app/editor_window.h"

#include "runtime/class_def.h"

TS_CLASS(EditorWindow, StdLayer2, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("prepareToOpen", prepareToOpen));

EditorWindow* EditorWindow::titled(const char* title) {
  auto* w = static_cast<EditorWindow*>(DispObject::create(staticClass()));
  w->assignSTR(title);
  return w;
}

StdLayer2* EditorWindow::close() {
  changed(rt::sel<"close">);
  return this;
}
