// Pointer images of the main window and the stack of them that interactions push and pop. Only
// the built-in cursors' identities and the stack are kept here; their images belong to the
// graphics resources.
#pragma once
#include <cstdint>

#include "model/runtime/object.h"

class Cursor : public rt::Object {
  TS_OBJECT(Cursor)
 public:
  // Numbers of the built-in cursors (1-based, in the order the class creates them).
  enum : int32_t { kInteraction = 2, kMove = 5, kArrow = 6, kSize = 7, kBusy = 8, kNoTarget = 9, kBuiltins = 9 };

  Cursor() = default;
  // The built-in cursor of that number (nil outside 1..kBuiltins).
  static Cursor* builtin(int32_t number);
  // Makes the cursor current and remembers the previous one; pop restores it.
  static const rt::Class* push(Cursor* c);
  static const rt::Class* pop();
  // Hides and shows the pointer around reading the screen; they nest.
  static const rt::Class* cursorOff();
  static const rt::Class* cursorOn();
  static Cursor* current();
  // Once the screen display exists: the built-in cursors' images in the display's colours.
  static void addColorToCursors();
  static int32_t hiddenCount();
  static uint32_t depth();
  // Makes this the current pointer image without stacking.
  Cursor* beCursor();
  int32_t number() const { return number_; }

 private:
  int32_t number_ = 0;
};
