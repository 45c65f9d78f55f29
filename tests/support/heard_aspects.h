// What the object layer tells a test: the aspects a model announces to a dependent, and a string
// the layer hands over to its caller.
#pragma once
#include <string>
#include <vector>

#include "runtime/char_string.h"
#include "runtime/object.h"

// A dependent that records, in order, the aspects its models announce.
class HeardAspects : public rt::Object {
 public:
  std::vector<std::string> heard;
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
};

// The text of a string the caller owns, which it frees; "<nil>" for none.
inline std::string take_string(rt::CharString* s) {
  if (!s) return "<nil>";
  std::string t = s->str();
  s->free();
  return t;
}
