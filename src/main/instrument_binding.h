// The instrument at start-up: the hardware object's start-up, exit shut-down and video-monitor
// clearing are the start-up's instrument hooks, and the program tells it where the calibration
// file and the device libraries are.
#pragma once

// Installs the calibration-file reader behind the acquisition start-up and the hardware hooks:
// start-up finds the system calibration file, chooses the device libraries (the acquisition
// library the configuration names, the others beside the program) and runs the hardware
// object's start-up; exit shuts the instruments down.
void install_instrument_binding();
