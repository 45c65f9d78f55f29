/*
 * Builds fixed-size overlay command records, keeps a bounded history of them and passes each on to
 * the acquisition device when its library is attached. Drawing and clearing both fill a zeroed
 * record through putField, and fg_clear_overlay sends its own through fg_graphics_command. The
 * history is shared by all threads under one mutex, and fg_take_commands empties it under the same
 * lock.
 */
#include "instrument/frame_grabber_overlay.h"

#include <cstring>
#include <mutex>

#include "core/text/byte_order.h"
#include "instrument/acq_manager.h"

namespace {

// Function-local statics are built on first use, so a command sent during another file's static
// initialisation still finds the lock and the list ready.
std::mutex& sentLock() {
  static std::mutex m;
  return m;
}
std::vector<fgGraphicsCommand>& sent() {
  static std::vector<fgGraphicsCommand> v;
  return v;
}

void putField(fgGraphicsCommand& cmd, int offset, int32_t value) {
  u_store_le32(cmd.bytes + offset, static_cast<uint32_t>(value));
}

}  // namespace

fgGraphicsCommand fg_make_draw_command(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  fgGraphicsCommand cmd;
  std::memset(cmd.bytes, 0, sizeof cmd.bytes);
  putField(cmd, kFgCmdKindAt, kind);
  putField(cmd, kFgCmdX1At, x1);
  putField(cmd, kFgCmdY1At, y1);
  putField(cmd, kFgCmdX2At, x2);
  putField(cmd, kFgCmdY2At, y2);
  putField(cmd, kFgCmdModeAt, 2);
  putField(cmd, kFgCmdOperationAt, 2);
  putField(cmd, kFgCmdColourAt, colour);
  putField(cmd, kFgCmdEnableAt, 1);
  return cmd;
}

int32_t fg_command_field(const fgGraphicsCommand& cmd, int offset) {
  return static_cast<int32_t>(u_load_le32(cmd.bytes + offset));
}

void fg_overlay_area(const liveDisplay* camera, fgOverlayArea* area, int16_t* scale) {
  area->x = 0;
  area->y = 0;
  area->width = camera ? camera->overlay_width : 0;
  area->height = camera ? camera->overlay_height : 0;
  // A missing camera or a scale other than 2 gives 1, so callers can divide by the result.
  int16_t s = camera ? camera->overlay_scale : 1;
  *scale = (s == 2) ? 2 : 1;
}

int fg_graphics_command(const fgGraphicsCommand* cmd) {
  {
    std::lock_guard<std::mutex> hold(sentLock());
    std::vector<fgGraphicsCommand>& kept = sent();
    // A full list drops its older half in one go: at 4096 entries, 2048 go and the new one makes
    // 2049. Erasing one entry per command would move the whole list each time.
    if (kept.size() >= kFgKeptCommands) kept.erase(kept.begin(), kept.begin() + kFgKeptCommands / 2);
    kept.push_back(*cmd);
  }
  // With the acquisition library attached the command also goes to the device.
  if (acq_library()) {
    // The list's lock is already released here, so a slow device call does not block
    // fg_take_commands.
    acqGraphicsCommand copy;
    static_assert(sizeof copy.bytes == sizeof cmd->bytes);
    std::memcpy(copy.bytes, cmd->bytes, sizeof copy.bytes);
    pl_graphics_command(&copy);
  }
  return 0;
}

void fg_clear_overlay(const liveDisplay*) {
  fgGraphicsCommand cmd;
  std::memset(cmd.bytes, 0, sizeof cmd.bytes);
  putField(cmd, kFgCmdKindAt, FG_CMD_CLEAR);
  putField(cmd, kFgCmdOperationAt, 2);
  putField(cmd, kFgCmdEnableAt, 1);
  fg_graphics_command(&cmd);
}

std::vector<fgGraphicsCommand> fg_take_commands() {
  std::lock_guard<std::mutex> hold(sentLock());
  std::vector<fgGraphicsCommand> out;
  // Swapping hands over the entries without copying and leaves the shared list empty in the same
  // locked step, so no command is lost or returned twice.
  out.swap(sent());
  return out;
}
