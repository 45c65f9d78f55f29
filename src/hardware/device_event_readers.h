// The readers that turn the instrument's own reports (its board's keys and switches, the CAN
// nodes' events, the motion controller's pendant and stage events) into the window layer's
// events, installed once when the program starts.
#pragma once

void install_device_event_readers();
