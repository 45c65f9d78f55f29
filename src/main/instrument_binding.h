// The instrument at start-up: until the instrument hardware object exists, the start-up's
// stand-in is given the acquisition system, so that a configuration describing a camera starts
// with that camera live.
#pragma once

// Installs the calibration-file reader behind the acquisition start-up and the hardware hooks:
// start-up finds the system calibration file, binds the acquisition library the configuration
// names, brings the camera up and starts live video; exit stops it and releases the library.
void install_instrument_binding();
