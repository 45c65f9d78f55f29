// What the user and the remote-control clients are told while an automatic focus or a scan runs.
#pragma once

namespace rt {
class Object;
}

// The status line shown while the instrument focuses, adjusts tilt, or both.
const char* autoFocusStatusText(int focus, int tilt);

enum : int {
  ACQ_FINISHED = 0,
  ACQ_SCAN_STARTED = 1,
  ACQ_SCAN_ENDED = 2,
  ACQ_ANALYSIS_STARTED = 3,
  ACQ_ANALYSIS_ENDED = 4,
};
// Passes the progress on to the remote-control client (or, while the remote-access server runs,
// reports the start of the analysis to it), then shows or erases the layer when one is given.
void acquisitionProgressCallback(int code, rt::Object* layer, int show);
