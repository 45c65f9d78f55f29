// Pieces shared by the two self-contained scroll bars (ScrollBar2 and ScrollBar3): building their
// buttons and bar, dropping them again, the press-and-hold repeat loop and the arrow-key dispatch.
// Each bar keeps its own fields, archive layout and operation names; only the mechanics live here.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/key_codes.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer.h"
#include "toolkit/events/timer.h"

class BitMap;
class BorderLayer;
class Fixture;
class Fixture2;

namespace scroll_bar_parts {

constexpr float kRepeat = 0.12f;

bool left_held(int32_t);
// A key loop goes on while the current event is a press (or auto-repeat) of the same key; its
// release carries the same code and ends it.
bool key_held(int32_t key);
inline PT negated(PT p) { return pt_make(-pt_x(p), -pt_y(p)); }

// A 16 x 16 arrow button showing img that sends action to owner.
Fixture2* make_arrow(rt::Object* owner, rt::Sel action, BitMap* img);
// A page button showing img that sends action to owner.
Fixture* make_page_button(rt::Object* owner, rt::Sel action, BitMap* img);
// The raised bar that rides in the elevator, already added to owner.
BorderLayer* add_bar(Layer* owner);
// Takes both page buttons off owner and frees them; false when there were none.
bool drop_page_buttons(Layer* owner, Fixture*& a, Fixture*& b);
// Takes each part still on owner off and frees it, in the order given, and clears every pointer.
void free_parts(Layer* owner, std::initializer_list<Layer**> parts);
// For a bar read from a file or deep-copied: the list of front layers a part stands in holds its
// share, so the bar's own link to the part gives its share back and the bar's one free ends it.
void disown_parts(std::initializer_list<Layer*> parts);

// One step now, then steps every kRepeat seconds while trigger(key) holds. With stepFirst the step
// comes before each wait (so two at once when the trigger holds at the first look), otherwise after.
template <class Step>
void repeat(Timer* timer, Step step, bool (*trigger)(int32_t), int32_t key, bool stepFirst) {
  step();
  do {
    timer->start();
    if (!stepFirst) {
      timer->waitUntil(kRepeat);
      if (EventQ::eventReady()) EventQ::readEvent();
      if (trigger(key)) step();
    } else {
      if (trigger(key)) step();
      timer->waitUntil(kRepeat);
      if (EventQ::eventReady()) EventQ::readEvent();
    }
  } while (trigger(key));
}

// Runs the bar's press...ArrowKey operation for an arrow key along its axis (horizontal or
// vertical); false for any other key.
template <class Bar>
bool arrow_key(Bar* s, bool horizontal, int32_t key) {
  if (horizontal && key == kKeyLeft) return s->pressLeftArrowKey(), true;
  if (horizontal && key == kKeyRight) return s->pressRightArrowKey(), true;
  if (!horizontal && key == kKeyUp) return s->pressUpArrowKey(), true;
  if (!horizontal && key == kKeyDown) return s->pressDownArrowKey(), true;
  return false;
}

}  // namespace scroll_bar_parts
