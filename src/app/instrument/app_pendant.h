// The motion controller's events for the active application, held without its class (the
// application's entries of the same names call them): the pendant's function keys (fixed
// meanings, or the action of the current menu's entry), its display, and the stage's motion
// events for the pattern editor. Pendant actions ask no questions: the operator is at the
// instrument, not at the screen.
#pragma once
#include <cstdint>

class App;

namespace app_pendant {

// A motion-controller event of the application's controller: 1 when it was this controller's,
// else 0.
int32_t process_motion_ctrl_event(App* app, void* event);
// The pendant's display shows the current menu's label (blank on controllers other than PMAC).
void update_pendant_display(void* mcInfo);

}  // namespace app_pendant
