// The graphics overlay of the live camera image. The acquisition library draws the overlay from
// 80-byte command records; until the acquisition device is attached, the commands handed to it
// are kept in a list that can be read back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The live-display part of a camera's system record: the overlay's size in overlay pixels and
// how many overlay pixels one image pixel takes (1 or 2).
struct liveDisplay {
  int16_t overlay_width;
  int16_t overlay_height;
  int16_t overlay_scale;
};

struct fgOverlayArea {
  int16_t x, y, width, height;
};

enum : int32_t {
  FG_CMD_POINT = 1,
  FG_CMD_LINE = 2,
  FG_CMD_CLEAR = 9,
};
constexpr int kFgCommandBytes = 80;

// One overlay command as the acquisition library reads it: zero-filled, little-endian 32-bit
// fields at the byte offsets below.
struct fgGraphicsCommand {
  uint8_t bytes[kFgCommandBytes];
};
constexpr int kFgCmdKindAt = 0;
constexpr int kFgCmdX1At = 4;
constexpr int kFgCmdY1At = 8;
constexpr int kFgCmdX2At = 12;
constexpr int kFgCmdY2At = 16;
constexpr int kFgCmdModeAt = 32;
constexpr int kFgCmdOperationAt = 36;
constexpr int kFgCmdColourAt = 40;
constexpr int kFgCmdEnableAt = 44;

// A zero-filled point or line command (mode 2, operation 2, the field at 44 set to 1).
fgGraphicsCommand fg_make_draw_command(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
int32_t fg_command_field(const fgGraphicsCommand& cmd, int offset);

// Origin (0, 0), the live image's size in overlay pixels and the scale (1 or 2).
void fg_overlay_area(const liveDisplay* camera, fgOverlayArea* area, int16_t* scale);
// Hands the command to the acquisition device. Answers 0.
int fg_graphics_command(const fgGraphicsCommand* cmd);
// Clears the whole overlay of the live image (a clear command).
void fg_clear_overlay(const liveDisplay* camera);

// The commands handed over since the last call, oldest first; the list is emptied. It keeps the
// newest kFgKeptCommands only: a program that draws on the monitor for hours and never asks keeps
// no more than that.
constexpr size_t kFgKeptCommands = 4096;
std::vector<fgGraphicsCommand> fg_take_commands();
