/*
 * Runs the nested event loops of modal windows. Each wait tests the shared gp_currentEvent before
 * it reads, so an event that is already current can end it at once; otherwise it loops on
 * modalRead, which lets the scripted source feed an empty queue, reads one event and serves it.
 */
#include "toolkit/layers/modal_wait.h"

#include "core/key_codes.h"
#include "model/startup/startup_options.h"
#include "platform/present/presenter.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_window.h"

ModalServeFn modalServeBetweenEvents = nullptr;
ModalInputFn modalInputSource = nullptr;

bool modalBackground() { return gp_backgroundModeFlag != 0 || startupSettings.backgroundMode != 0; }

void modalFeed() {
  if (modalInputSource && !EventQ::eventReady()) modalInputSource();
}

bool modalNobodyToAnswer() {
  return !modalInputSource && !present::presenter()->interactive() && !EventQ::eventReady();
}

uint32_t modalRead() {
  modalFeed();
  if (modalNobodyToAnswer()) {
    // Nothing could ever arrive: a time-out with nothing held, instead of a read that never ends.
    gp_currentEvent.type = kEvTimeout;
    gp_currentEvent.left_down = gp_currentEvent.middle_down = gp_currentEvent.right_down = 0;
    return kEvTimeout;
  }
  EventQ::sync();
  uint32_t type = EventQ::readEvent();
  // An installed hook replaces the root's between-events work; the two never both run for one
  // event.
  if (modalServeBetweenEvents)
    modalServeBetweenEvents();
  else if (BaseLayer* root = BaseLayer::current())
    root->betweenEvents();
  return type;
}

bool modalKeyEvent() { return gp_currentEvent.type == kEvKeyboard; }

int modalKeyAnswer(int32_t key_code) {
  switch (key_code) {
    case kKeyLineFeed:
    case kKeyReturn: return 1;
    case kKeyEscape:
    case kKeyComma: return 0;
    default: return -1;
  }
}

bool modalAnyButtonDown() {
  const gpEvent& e = gp_currentEvent;
  return e.left_down || e.middle_down || e.right_down;
}

void modalWaitKeyOrButton() {
  while (!modalKeyEvent() && !modalAnyButtonDown()) {
    // A time-out alone does not end this wait: it goes on reading while input could still come.
    if (modalRead() == kEvTimeout && modalNobodyToAnswer()) return;
  }
}

void modalWaitNoKeyOrButton() {
  while (modalKeyEvent() || modalAnyButtonDown()) {
    // Here any time-out ends the wait, so returning does not prove that the key or button was let
    // go.
    if (modalRead() == kEvTimeout) return;
  }
}

void modalWaitButton() {
  while (!modalAnyButtonDown()) {
    if (modalRead() == kEvTimeout && modalNobodyToAnswer()) return;
  }
}

void modalWaitNoButton() {
  while (modalAnyButtonDown()) {
    if (modalRead() == kEvTimeout) return;
  }
}
