// Cursors made from AND and XOR bit planes, and the pointer's display counter.
#pragma once
#include <cstdint>

#include "platform/win/window.h"

namespace win {

// Planes of 1 bit per pixel, the first pixel of a byte in its highest bit, rows of
// ((width + 15) / 16) * 2 bytes. Where AND is 1 and XOR is 0 the screen shows through.
HCURSOR CreateCursor(const void* instance, int hot_x, int hot_y, int width, int height, const void* and_plane,
                     const void* xor_plane);
// Only made cursors are destroyed; the standard ones answer 0.
BOOL DestroyCursor(HCURSOR c);

struct CursorImage {
  int32_t hot_x, hot_y, width, height;
  const uint8_t* and_plane;
  const uint8_t* xor_plane;
};
// The planes of a made cursor (valid until it is destroyed); false for a standard cursor.
bool GetCursorImage(HCURSOR c, CursorImage* out);

// The pointer is shown while the display counter is 0 or more; answers the new counter.
int ShowCursor(BOOL show);
// The counter as it stands, without changing it.
int CursorDisplayCount();

}  // namespace win
