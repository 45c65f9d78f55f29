// The light level as the application's cells and the instrument's control hold it, for an
// application held without its class (the application's entries of the same names call them).
#pragma once
#include <cstdint>

class App;

namespace app_light_level {

// The light-level cells the light-level dialog reads and sets: the automatic target range (0.2
// without its cell), the largest number of saturated points (0 without), the measuring light in
// percent (the instrument's present level without the cell).
double target_range(App* app);
int32_t max_sat_pnts(App* app);
// The light level of the pair in use (the dynamic pair while the dynamic manager drives the
// light): raw 0 to 255 (50 without its cell) and percent (100 - raw / 2.55); the setters write
// the cell as a user does, so its reaction follows.
double light_level_pct(App* app);
void set_light_level_pct(App* app, double percent);
double light_level(App* app);
void set_light_level(App* app, double raw);
bool dynamic_light_level(App* app);
const char* light_level_ident(App* app);
const char* light_level_pct_ident(App* app);
// Both cells from the instrument's counts, and the instrument from the percent cell when its
// light is the measuring light; boards 0 and 7 have no light cells.
void set_ctrls_to_match_light_level(App* app);
void set_light_level_to_match_ctrls(App* app);
// The instrument's light-level control mode and range from their cells.
void set_agc_mode(App* app);
void set_light_level_range(App* app);
// The automatic light level: the instrument's own control, or the static gain control aiming
// at 100 x (1 - target_range) percent with max_sat_pnts saturated points; a failure is reported
// and raises the user-abort flag.
void adjust_light_level(App* app, int32_t unused);
// The scan saturation check: in Scan mode the scan ramp of the chosen length is run and the
// light lowered by the step (percent, 0 < step <= 20; the largest float asks the user, and the
// step given or entered is kept for the next check) until no frame is saturated beyond
// max_sat_pnts; in other modes the automatic light level. A failure is reported and raises the
// user-abort flag.
void adjust_light_level2(App* app, float step);
float agc_step_pct();
// The pendant's relative step in percent.
void adjust_light_level_from_pendant(App* app, float change);

}  // namespace app_light_level
