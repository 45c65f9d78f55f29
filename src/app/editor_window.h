// The least window of an editor the application opens on request (the mask editor, the lateral
// calibrator, the stage-pattern editor) until the editor itself is built: a standard frame with
// its title and nothing inside. Its close gadget does not close it: it tells its dependents (the
// application) "close", and the application's window takes it off the desktop, as it does for the
// real editors.
#pragma once
#include "desktop/window_frame.h"

class EditorWindow : public StdLayer2 {
  TS_OBJECT(EditorWindow)
 public:
  EditorWindow() = default;
  explicit EditorWindow(rt::ArchiveInit a) : StdLayer2(a) {}
  static EditorWindow* titled(const char* title);
  // What an editor is sent before its window is shown.
  EditorWindow* prepareToOpen() { return this; }
  StdLayer2* close() override;
};
