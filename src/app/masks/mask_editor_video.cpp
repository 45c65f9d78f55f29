/*
 * Shows the masks as an overlay on the video monitor. updateVideoMonitor goes on only if the
 * client has a monitor, gives control of the hardware and wants masks shown. It then has
 * figuresToMasksSMD draw the figures into masksImage_ and copyToVideoMonitor send that image on as
 * a bitmap. The drawing must come first, since the copy takes its pixels from masksImage_ alone.
 */
#include "app/masks/mask_editor.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/file_manager/file_manager.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "core/text/byte_order.h"
#include "hardware/interf_hw.h"
#include "instrument/frame_grabber_overlay.h"
#include "instrument/video_overlay.h"
#include "model/startup/startup_services.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_palette.h"

// ---- the video monitor

MaskEditor* MaskEditor::updateVideoMonitor() {
  rt::Object* c = client();
  if (!c || rt::ask_int(c, rt::sel<"videoMonitorContext">) == 0) return this;
  rt::Object* h = rt::ask_obj(c, rt::sel<"assumeControlOfInstrHardware">);
  if (!h || !h->isKindOf(InterfHw::staticClass())) return this;
  if (rt::ask_int(c, rt::sel<"videoMonitorMasks">) == 0) return this;
  sysInfo* si = static_cast<InterfHw*>(h)->sysInfoPtr();
  if (!si) return this;
  figuresToMasksSMD();
  copyToVideoMonitor(si);
  si->videoMonitorUsed |= kOverlayMasks;
  return this;
}

MaskEditor* MaskEditor::figuresToMasksSMD() {
  if (maskDevice_ < 0 || !masksImage_.data) return this;
  raster_.forget();  // the device writes the image itself
  write_enable(maskDevice_, 255);
  clear_control(maskDevice_, 65);
  clear_view_surface(maskDevice_);
  // The solid figures are written only to the bits of figurePlane_. The mask is opened to 255
  // again for the outlines, which come last so that the fills do not cover them.
  write_enable(maskDevice_, figurePlane_);
  drawFiguresSolidOn(maskDevice_);
  write_enable(maskDevice_, 255);
  drawFiguresOutlinedOn(maskDevice_);
  make_picture_current(maskDevice_);
  return this;
}

MaskEditor* MaskEditor::copyToVideoMonitor(sysInfo* si) {
  (void)pl_clear_overlay(si);
  const int32_t w = masksImage_.width, h = masksImage_.height;
  if (!masksImage_.data || w <= 0 || h <= 0) return this;
  // Rows are padded to a multiple of 4 bytes in image and bitmap alike: a width of 1022 gives r =
  // 1024.
  const int32_t r = (w + 3) & ~3;
  auto* bitmap = static_cast<uint8_t*>(dm_alloc(size_t(r) * size_t(h)));
  if (!bitmap) return this;
  // The image's rows run bottom-up, the bitmap's from the top camera row.
  for (int32_t y = 0; y < h; ++y) {
    // With h = 1024, bitmap row 0 comes from image row 1023. Only pixels of exactly 255 are kept;
    // all other values become 0.
    const uint8_t* from = masksImage_.data + size_t(h - 1 - y) * size_t(r);
    uint8_t* to = bitmap + size_t(y) * size_t(r);
    for (int32_t x = 0; x < r; ++x) to[x] = from[x] == 255 ? 255 : 0;
  }
  fgGraphicsCommand cmd{};
  u_store_le32(cmd.bytes + 0, 7);
  u_store_le32(cmd.bytes + 4, uint32_t(r));
  u_store_le32(cmd.bytes + 8, uint32_t(h));
  u_store_le32(cmd.bytes + 32, 2);
  u_store_le32(cmd.bytes + 36, 2);
  // The command carries the bitmap's address, not its pixels, so the buffer must stay allocated
  // until fg_graphics_command has returned.
  std::memcpy(cmd.bytes + 72, &bitmap, sizeof bitmap);
  fg_graphics_command(&cmd);
  dm_free(bitmap);
  return this;
}
