// The controller that makes a layer transparent to input: it answers every event operation with
// 0 (not handled), so the layer shows itself but each event goes on to the layers behind it. The
// controller and its layer point at each other; either side completes the other. The controller
// does not own its layer.
#pragma once
#include <cstdint>

#include "runtime/object.h"

class TransCtlr : public rt::Object {
  TS_OBJECT(TransCtlr)
 public:
  TransCtlr() = default;

  // "new": the base creation, then initialize; "layer:" of the class: new, then layer:.
  static TransCtlr* create(const rt::Class* cls);
  static TransCtlr* createForLayer(const rt::Class* cls, rt::Object* layer);

  TransCtlr* initialize();
  rt::Object* layer() const { return layer_; }
  TransCtlr* layer(rt::Object* newLayer);

  int leftButtonDown() { return 0; }
  int middleButtonDown() { return 0; }
  int rightButtonDown() { return 0; }
  int leftButtonUp() { return 0; }
  int middleButtonUp() { return 0; }
  int rightButtonUp() { return 0; }
  int cursorMove() { return 0; }
  int keyboardEvent() { return 0; }
  int keyboardUp() { return 0; }
  int exposeEvent() { return 0; }
  int resizeWindowEvent() { return 0; }
  int unknownEvent() { return 0; }
  int leaveWindowEvent() { return 0; }
  int enterWindowEvent() { return 0; }
  int cancelEvent() { return 0; }
  int interruptEvent() { return 0; }
  int timeoutEvent() { return 0; }
  int mouseWheelEvent() { return 0; }

  bool sharable() const override { return true; }
  void disownLinks() override;

 private:
  rt::Object* layer_ = nullptr;
  int32_t unused_ = 0;
};
