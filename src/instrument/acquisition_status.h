// What the user and the remote-control clients are told while an automatic focus or a scan runs.
#pragma once

// The status line shown while the instrument focuses, adjusts tilt, or both.
const char* autoFocusStatusText(int focus, int tilt);

// The progress codes of an automatic focus or a scan, as reported to the remote-control client.
enum : int {
  ACQ_FINISHED = 0,
  ACQ_SCAN_STARTED = 1,
  ACQ_SCAN_ENDED = 2,
  ACQ_ANALYSIS_STARTED = 3,
  ACQ_ANALYSIS_ENDED = 4,
};
