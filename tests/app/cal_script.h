// What the user does in a calibration, scripted: the line drawn, the numbers typed and the
// answers to yes/no questions, and what the boxes said.
#pragma once
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "app/calibration/interf_cal.h"

namespace cal_script {

// What the user does, in order: the line drawn (view pixels from the view's origin) and the
// numbers typed (Escape where escape is set); and what the boxes said.
struct Script {
  PT from = 0, to = 0;
  bool drawLine = true;
  struct Entry {
    double value;
    bool escape;
  };
  std::deque<Entry> numbers;
  std::vector<std::string> captions, errors;
  std::deque<bool> answers;         // to yes/no questions; none left: no
  std::vector<std::string> questions;
  std::deque<int32_t> choices;      // to the three-box questions; none left: 0
  struct Choice {
    int kind;  // 1 coordinates, 2 calibrations, 3 the zoom door
    float nomMag, zoomMag;
  };
  std::vector<Choice> asked;
};
inline Script script;

inline bool scriptedLine(InterfCal*, PT* from, PT* to, int32_t* length) {
  if (!script.drawLine) return false;
  *from = script.from, *to = script.to;
  const double dx = pt_x(script.to) - pt_x(script.from), dy = pt_y(script.to) - pt_y(script.from);
  *length = int32_t(std::lround(std::hypot(dx, dy)));
  return true;
}
inline bool scriptedNumber(InterfCal*, const char* caption, double, const char*, double* out) {
  script.captions.push_back(caption);
  if (script.numbers.empty()) return false;
  const Script::Entry e = script.numbers.front();
  script.numbers.pop_front();
  *out = e.value;
  return !e.escape;
}
inline void scriptedError(const char* text) { script.errors.push_back(text); }
inline bool scriptedDecide(const char* question, bool) {
  script.questions.push_back(question);
  if (script.answers.empty()) return false;
  const bool a = script.answers.front();
  script.answers.pop_front();
  return a;
}

inline int32_t scriptedChoice(int kind, float nom, float zoom) {
  script.asked.push_back({kind, nom, zoom});
  if (script.choices.empty()) return 0;
  const int32_t c = script.choices.front();
  script.choices.pop_front();
  return c;
}
inline int32_t scriptedClearChoice(rt::Object*, int kind, float nom, float zoom) { return scriptedChoice(kind, nom, zoom); }
inline int32_t scriptedDoorChoice(rt::Object*, float zoom) { return scriptedChoice(3, 0, zoom); }

}  // namespace cal_script
