// The align/view and ring/spot switches of the instruments that have them, kept in step with the
// application's two mode controls whichever side changes, the diffuser-disk check, the states of
// the intensity-averaging and manual-shutter controls and the Snap Fringe frame stream, for an
// application held without its class (the application's entries of the same names call them).
// Align 1, view 0; ring 0, spot 1; other modes change nothing. The user operations report hardware
// errors; the others stop quietly.
#pragma once
#include <cstdint>

#include "core/records.h"

class App;

namespace app_toggles {

void set_align_view_mode_selections(App* app);
void set_align_view_ctrl_to(App* app, int32_t mode);
// Every application of the instrument shows the mode; the video monitor starts again.
void set_all_align_view_ctrls_to(App* app, int32_t mode);
void set_align_view_ctrl_to_match_hw(App* app);
void user_toggle_align_view(App* app);
void set_ring_spot_mode_selections(App* app);
void set_ring_spot_ctrl_to(App* app, int32_t mode);
void set_ring_spot_ctrl_to_match_hw(App* app);
void set_ring_spot_hw_to_match_ctrl(App* app);
// The state of "P_CHECK_DIFF_DISK_SPEED", 1 without the cell.
int32_t check_diffuser_disk_speed(App* app);
// "Intens Avgs:" enabled except in the Phase and Snap Fringe acquisition modes.
void set_intens_avg_ctrl_status(App* app);
// "Manual Shutter:" enabled in Snap Fringe mode (or with the diagnostic option) on the
// instruments whose camera has a manual shutter; elsewhere the shutter is opened wide (100).
void set_manual_shutter_status(App* app);
// The frame stream averaged Snap Fringe frames come through (the camera's): sized for the
// averaging count in that mode, freed in any other.
void resize_frame_stream(App* app, fbmat& stream);

}  // namespace app_toggles
