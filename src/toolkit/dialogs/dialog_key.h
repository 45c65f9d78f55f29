// A labelled push button of a dialog: 86 x 30 pixels with a border of 2, an operation (its action)
// that its client performs when the dialog has it pressed, and the press that follows the mouse
// until the button is released.
#pragma once
#include <cstdint>

#include "toolkit/dialogs/box_text.h"

class DialogKey : public BoxText {
  TS_OBJECT(DialogKey)
 public:
  DialogKey() = default;
  explicit DialogKey(rt::ArchiveInit a) : BoxText(a) {}

  static constexpr int16_t kWidth = 86, kHeight = 30;
  static DialogKey* labelClient(const char* label, rt::Object* client);

  rt::Sel action() const { return action_; }
  DialogKey* action(rt::Sel s);
  rt::Object* client() const { return client_; }
  DialogKey* client(rt::Object* c);
  int32_t useDelay() const { return useDelay_; }
  DialogKey* useDelay(int32_t flag);

  // Follows the press from the current event until every button is up, shown pressed while the
  // pointer is on the button; answers itself when released on it, else nil. Each event is judged
  // at its own position.
  DialogKey* mouseButtonDown();
  // A click outside a modal loop: when released on the button, its client hears userPushed:.
  int leftButtonDown() override;

 private:
  rt::Sel action_{};
  rt::Object* client_ = nullptr;
  int32_t useDelay_ = 0;
};
