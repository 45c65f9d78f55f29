// Graphics on the video monitor's overlay plane: a rectangle around a window of interest, a
// cross at a point, and clearing. Cursors come in acquisition-image coordinates (after
// subsampling) and are moved here into live-image and display coordinates.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"

enum : int32_t { kOverlayRectangle = 4, kOverlayCross = 5, kOverlayClear = 9 };
enum : int { kCursorClear = 0, kCursorWindow = 1, kCursorCross = 2 };

// The overlay's size: the display's when the device drives one (display type bit 2), else the
// acquisition mode's frame before subsampling.
void pl_get_live_size(const sysInfo* si, int16_t size[2]);
int pl_clear_overlay(sysInfo* si);
int pl_clear_overlay_rect(sysInfo* si, const windowInfo* area);
// 0, or ERR_INVALID_PARAM for a cursor wholly outside the image or an unknown type.
int fg_draw_overlay_cursor(sysInfo* si, const windowInfo* cursor, int type, int32_t colour);
int fg_draw_overlay_window(sysInfo* si, const windowInfo* cursor, int on, int32_t colour);
// Overlay images are not offered: ERR_NOT_IMPLEMENTED.
int fg_show_overlay_image(sysInfo* si, const datamat* image, int a, int b);
