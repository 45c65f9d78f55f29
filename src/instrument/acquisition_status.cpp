/*
 * Picks the status line from two flags; with neither set it gives the focusing text.
 */
#include "instrument/acquisition_status.h"

const char* autoFocusStatusText(int focus, int tilt) {
  if (!tilt) return " FOCUSING - DO NOT TOUCH INSTRUMENT ";
  if (!focus) return " ADJUSTING TILT - DO NOT TOUCH INSTRUMENT ";
  return " ADJUSTING TILT AND FOCUS - DO NOT TOUCH INSTRUMENT ";
}
