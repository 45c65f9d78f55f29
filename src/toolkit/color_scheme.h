// The colour indexes of the current colour scheme that windows of the program draw with.
#pragma once
#include <cstdint>

struct colorScheme {
  int16_t heading;  // headings
  int16_t text;     // plain text
  int16_t window;   // the inside of windows
};
extern colorScheme currentColorScheme;
