// The instrument layers the program brings: each board's switch-on and switch-off sequences go
// into the instrument dispatch, so that switching an instrument on runs that board's own code
// (the CAN layer also gives the ramp, light-level and camera-control layers its paths).
#pragma once

void install_instrument_layers();
