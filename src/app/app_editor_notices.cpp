// The application's editors (mask editor, calibrator, pattern editor): opened once each and
// announced to its dependents, and the debug plot notices.
#include "app/app.h"

#include "app/editor_window.h"
#include "app/masks/mask_editor.h"
#include "core/hooks.h"

rt::Object* App::editorIn(rt::Object** slot, int index, const char* title) {
  if (!*slot) {
    if (!leastEditors_[index]) {
      // The mask editor is the real one; the other editors keep their least window until built.
      leastEditors_[index] = index == 0 ? static_cast<rt::Object*>(MaskEditor::newFrom(MaskEditor::staticClass(), this))
                                        : EditorWindow::titled(title);
      leastEditors_[index]->addDependent(this);
      *slot = leastEditors_[index];
      if (index == 0) addMaskEditorChildDependents();
    }
    *slot = leastEditors_[index];
  }
  return *slot;
}

App* App::openEditor(rt::Object** slot, int index, const char* title, rt::Sel notice) {
  rt::Object* e = editorIn(slot, index, title);
  if (e->isKindOf(Layer::staticClass()) && static_cast<Layer*>(e)->visible()) {
    static_cast<Layer*>(e)->toFront();
    return this;
  }
  if (e->respondsTo(rt::sel<"prepareToOpen">)) e->perform(rt::sel<"prepareToOpen">);
  changed(notice);
  return this;
}

App* App::createMaskEditor() {
  editorIn(&maskEditor_, 0, "Mask Editor");
  return this;
}
App* App::openMaskEditor() { return openEditor(&maskEditor_, 0, "Mask Editor", rt::sel<"openMaskEditor">); }
App* App::closeMaskEditor() {
  changed(rt::sel<"closeMaskEditor">);
  return this;
}
App* App::adoptCalibrator(rt::Object* cal) {
  if (!cal || leastEditors_[1]) return this;
  leastEditors_[1] = calibrator_ = cal;
  cal->addDependent(this);
  return this;
}
App* App::openCalibrator() { return openEditor(&calibrator_, 1, "Calibrator", rt::sel<"openCalibrator">); }
App* App::closeCalibrator() {
  changed(rt::sel<"closeCalibrator">);
  return this;
}
App* App::openSCPatternEditor() {
  return openEditor(&scPatternEditor_, 2, "Pattern Editor", rt::sel<"openSCPatternEditor">);
}
App* App::closeSCPatternEditor() {
  changed(rt::sel<"closeSCPatternEditor">);
  return this;
}

