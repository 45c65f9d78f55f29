// A lateral calibration made with real input on the private X server: a line dragged with xdotool
// across the calibrator's picture, then the length typed once its box waits for input, and a
// listener to the calibrator. Included by one source of a test program (it defines a class).
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/calibration/interf_cal.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/xvfb.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"

// Hears the calibrator's "resolution" notices.
class ResolutionEar : public rt::Object {
  TS_OBJECT(ResolutionEar)
 public:
  int heard = 0;
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    if (aspect == rt::Sel(rt::sel<"resolution">)) ++heard;
  }
};
TS_CLASS(ResolutionEar, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace cal_on_x {

// The length prompt of the calibration: the toolkit's, noted when it is asked.
inline CalPrompts toolkitPrompts;
inline bool lengthAsked = false;
inline bool notedNumber(InterfCal* c, const char* caption, double dflt, const char* format, double* out) {
  lengthAsked = true;
  return toolkitPrompts.number(c, caption, dflt, format, out);
}
inline pid_t typist = -1;
inline std::string typed;
// The X test fixture's starter of programs on the private server and its reader of events.
using Spawn = pid_t (*)(const std::vector<std::string>&);
using ReadUntil = bool (*)(uint32_t);
inline Spawn spawner = nullptr;

// The line pressed at (x0, y) of the X window xid, dragged to (x1, y) and released, and the text
// typed with Return into the length box; the calibrator calibrates as the press on its picture
// makes it. A calibration that never gets its line or its length ends the program after the
// patience of the X tests.
inline void drag_and_type(Spawn spawn, ReadUntil readUntilEvent, InterfCal* cal, unsigned long xid, int x0, int y,
                          int x1, const std::string& text) {
  const std::string win = std::to_string(xid);
  spawner = spawn;
  const pid_t drag = spawn(
      {"sh", "-c", "xdotool mousemove --sync --window " + win + " " + std::to_string(x0) + " " + std::to_string(y) +
                       " sleep 0.2 mousedown 1 sleep 0.2 mousemove --sync --window " + win + " " +
                       std::to_string((x0 + x1) / 2) + " " + std::to_string(y) + " sleep 0.1 mousemove --sync --window " +
                       win + " " + std::to_string(x1) + " " + std::to_string(y) + " sleep 0.2 mouseup 1"});
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "the press on the picture never arrived";
  toolkitPrompts = set_cal_prompts(nullptr);
  CalPrompts noted = toolkitPrompts;
  noted.number = &notedNumber;
  set_cal_prompts(&noted);
  lengthAsked = false;
  typist = -1;
  typed = text;
  modalInputSource = [] {
    if (lengthAsked && typist < 0)
      typist = spawner({"sh", "-c", "xdotool type --delay 60 " + typed + " && xdotool key Return"});
  };
  xvfb::Watchdog watchdog("the calibration never got its line or its length");
  // The press on the picture performs the image's control action, which calibrates.
  cal->perform(rt::sel<"calibrate">);
  watchdog.disarm();
  modalInputSource = nullptr;
  set_cal_prompts(&toolkitPrompts);
  int status = 0;
  waitpid(drag, &status, 0);
  if (typist > 0) waitpid(typist, &status, 0);
}

}  // namespace cal_on_x
