/*
 * Records which cursor is current, which ones wait on the stack and how often the pointer was
 * hidden, in one state shared by the whole program. Nothing is drawn here. Each push needs its own
 * pop.
 */
#include "toolkit/cursor.h"

#include <vector>

#include "model/runtime/class_def.h"

TS_CLASS(Cursor, rt::Object, "#SSi", rt::Archivable::no, TS_FIELDS(number_), TS_FACTORY("push:", push),
         TS_FACTORY("pop", pop), TS_FACTORY("cursorOff", cursorOff), TS_FACTORY("cursorOn", cursorOn),
         TS_OP("beCursor", beCursor));

namespace {
struct CursorState {
  Cursor* builtins[Cursor::kBuiltins] = {};
  Cursor* current = nullptr;
  std::vector<Cursor*> stack;
  int32_t hidden = 0;
};
// Built on first call, so it is ready even during static initialisation elsewhere.
CursorState& state() {
  static CursorState s;
  return s;
}
}  // namespace

Cursor* Cursor::builtin(int32_t number) {
  if (number < 1 || number > kBuiltins) return nullptr;
  // Made on first request and kept, so a number always answers the same object.
  Cursor*& c = state().builtins[number - 1];
  if (!c) {
    c = rt::make<Cursor>();
    c->number_ = number;
  }
  return c;
}

const rt::Class* Cursor::push(Cursor* c) {
  state().stack.push_back(state().current);
  // A null cursor changes nothing but is still stacked, which keeps the matching pop balanced.
  if (c) state().current = c;
  return staticClass();
}

const rt::Class* Cursor::pop() {
  if (!state().stack.empty()) {
    state().current = state().stack.back();
    state().stack.pop_back();
  }
  return staticClass();
}

const rt::Class* Cursor::cursorOff() {
  ++state().hidden;
  return staticClass();
}

const rt::Class* Cursor::cursorOn() {
  // Stops at zero, so a surplus cursorOn cannot cancel a later cursorOff.
  if (state().hidden > 0) --state().hidden;
  return staticClass();
}

Cursor* Cursor::current() { return state().current; }
int32_t Cursor::hiddenCount() { return state().hidden; }
uint32_t Cursor::depth() { return static_cast<uint32_t>(state().stack.size()); }

Cursor* Cursor::beCursor() {
  state().current = this;
  return this;
}

// The built-in cursors here are the platform's own pointer shapes; there are no images to colour.
void Cursor::addColorToCursors() {}
