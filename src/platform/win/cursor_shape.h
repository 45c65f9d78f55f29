// Cursors made from two 1-bit planes (AND and XOR), and the shape the presenter is given for any
// cursor handle.
#pragma once
#include "platform/present/presenter.h"
#include "platform/win/window.h"

namespace win {

// Rows of the planes are padded to 16 bits, most significant bit leftmost. Null when the size is
// not positive or larger than 256, or a plane is missing.
HCURSOR CreateCursor(const void* instance, int hot_x, int hot_y, int width, int height, const void* and_plane,
                     const void* xor_plane);
// Standard cursors are not destroyed; a made cursor in use stays in use until replaced.
BOOL DestroyCursor(HCURSOR c);

namespace detail {
// The shape of a cursor (the planes stay owned by the cursor); false for null.
bool cursor_shape(HCURSOR c, present::CursorShape* out);
}  // namespace detail

}  // namespace win
