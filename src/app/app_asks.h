// Messages the application's sources send to objects that may not understand them: a question
// asked only where it would be understood, an order given only then, and a text answer taken over.
#pragma once
#include <string>

#include "runtime/char_string.h"
#include "runtime/object.h"

namespace app_asks {

// Whether the object exists and understands the message.
inline bool answers(rt::Object* o, rt::Sel s) { return o && o->respondsTo(s); }

// The message sent when the object understands it.
inline void tell(rt::Object* o, rt::Sel s) {
  if (answers(o, s)) o->perform(s);
}

// Whether the stage controller says its stages are there.
inline bool stages_present(rt::Object* sc) {
  return answers(sc, rt::sel<"areStagesPresent">) && sc->perform(rt::sel<"areStagesPresent">).integer();
}

// A text answer's characters, the answer freed; "" for none.
inline std::string taken(rt::CharString* m) {
  if (!m) return "";
  std::string s = m->str();
  m->free();
  return s;
}

}  // namespace app_asks
