/*
 * Shows the camera's live picture in a layer on the desktop until the user ends it or a frame
 * fails. showLive runs a LiveSession, which prepares the camera, builds the frame buffer and
 * layer, and then alternates between painting frames and reading events. For the area-of-interest
 * camera it may change the live mode, subsampling and light level, and show a box that can be
 * moved in one of the modes. The session's flags and pointers record how far the preparation came,
 * and end relies on them to undo just that much.
 */
#include "hardware/camera_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/key_codes.h"
#include "core/sys_info.h"
#include "hardware/frame_painter.h"
#include "hardware/light_keys.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/video_overlay.h"
#include "model/startup/error_text.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_buffer.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/display/cursor.h"
#include "toolkit/echoes/constrained_echo_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(CameraView, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("showLive:", showLive),
         TS_OP("redraw:", redraw));

// Does nothing, since the session itself copies each finished frame to the screen; the layer still
// needs an operation to name as its redraw selector.
CameraView* CameraView::redraw(int32_t) { return this; }

namespace {

constexpr int kAoiCamera = 9;
// Key codes of the arrow keys.

int32_t colour_of(int16_t (ColorMap::*which)() const) {
  const ColorMap* m = ColorMap::current();
  return m ? m->colorIndexAt((m->*which)()) : 0;
}

// One showing of the live image, from the first preparation to the last release; the destructor
// is the one way out, so every path undoes what was done.
class LiveSession {
 public:
  // The frame buffer is initialised here because end frees it even when the preparation fails at
  // its first step.
  explicit LiveSession(sysInfo* si) : si_(si) { dm_init_fbmat(&fb_); }
  ~LiveSession() { end(); }
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  void run() {
    if (!prepareCamera() || !setUp()) return;
    for (;;) {
      if (!showFrame()) return;
      // Events are read after pollLimit_ + 1 frames: a camera rate of 30 gives a limit of 3, so
      // every fourth frame. A rate below 10 gives 0, which means after every frame.
      if (++frames_ > pollLimit_) {
        frames_ = 0;
        if (handleEvents()) return;
      }
    }
  }

 private:
  // The area-of-interest camera's modes: the scale of the picture, the box, and the switches of
  // live mode and light that the end undoes. False when a switch failed.
  bool prepareCamera() {
    if (si_->cameraType != kAoiCamera) return true;
    // Set before any switch is tried, so end restores the mode and light level even if a switch
    // below fails.
    aoi_ = true;
    if (ac_llc_read_level(si_, &keptLevel_)) (void)ac_llc_get_level(si_, &keptLevel_);
    keptSlot_ = si_->liveModeSlot;
    keptSubsample_ = si_->liveSubsample;
    switch (si_->liveModeSlot) {
      case 1:
        scale_ = 2;
        if (si_->acqModeSlot == 4) setBox(0, 384 / scale_, 1024 / scale_, 256 / scale_, false);
        return true;
      case 2:
        si_->liveSubsample = 2;
        scale_ = 2;
        return fg_set_live(si_, 1) == 0;
      case 3: {
        // The box counts in quarters of the origin's units: an origin of 400 puts it at 100. end
        // multiplies by 4 again.
        setBox(si_->aoiOriginX / 4, si_->aoiOriginY / 4, 128, 128, true);
        si_->liveModeSlot = 0;
        const int highest = inst_current_llc(si_)->rangeHigh;
        // The level grows with the square root of the kept one, up to the top of the range: 40
        // gives 5 * sqrt(400) = 100.
        const int level = std::min(int(5 * std::sqrt(10.0 * keptLevel_)), highest);
        return ac_llc_set_level(si_, level) == 0 && fg_set_live(si_, 1) == 0;
      }
      default:
        return true;
    }
  }
  void setBox(int x, int y, int w, int h, bool movable) {
    box_ = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
    hasBox_ = true;
    movable_ = movable;
  }

  bool setUp() {
    colour_ = hasBox_ ? colour_of(&ColorMap::yellowIndex) : colour_of(&ColorMap::whiteIndex);
    if (hasBox_) {
      echo_ = rt::make<EchoBox2>();
      echo_->extent(pt_make(box_.width, box_.height));
    }
    pollLimit_ = int(si_->camera_rate / 10);
    // Must follow prepareCamera, which may have changed both the subsampling and the slot. The
    // clamp keeps the two lookups below within modeParams 6 to 11 and 12 to 17.
    const int sub = std::max<int>(1, si_->liveSubsample), slot = std::clamp<int>(si_->liveModeSlot, 0, 5);
    fb_.window = {0, 0, int16_t(si_->liveWidth / sub), int16_t(si_->liveHeight / sub)};
    fb_.n_buckets = 1;
    fb_.elem_size = si_->modeParams[6 + slot];
    fb_.elem_res = si_->modeParams[12 + slot];
    if (int e = dm_alloc_fbmat(&fb_)) {
      tb_print_err(e);
      return false;
    }
    const int width = fb_.window.width, height = fb_.window.height;
    // Rows are stepped by the stored width, which need not equal the window's width.
    const size_t stride = size_t(fb_.stored.width) * size_t(fb_.elem_size);
    rows_.resize(size_t(height));
    for (int i = 0; i < height; ++i) rows_[size_t(i)] = static_cast<uint8_t*>(fb_.matrix) + size_t(i) * stride;
    // image_ points into rows_, and rows_ into the frame buffer, so neither may be resized while
    // the session runs.
    image_ = {rows_.data(), fb_.elem_size, width, height};

    view_ = rt::make<CameraView>();
    layer_ = GraphicLayer::newFromXformPixeldepth(GraphicLayer::staticClass(), view_, 64, 0);
    if (!layer_) {
      GraphicLayer::reportNoLayer(view_);
      return false;
    }
    layer_->redrawSelector(rt::sel<"redraw:">);
    layer_->borderWidth(5);
    layer_->appearsNear(1);
    layer_->extent(pt_make(width / scale_, height / scale_));
    Layer* desk = baseLayer;
    if (desk) {
      layer_->center(desk->isKindOf(BaseLayer::staticClass()) ? static_cast<BaseLayer*>(desk)->displayCenter()
                                                              : desk->center());
      layer_->attachTo(desk);
    }
    device_ = layer_->currentDev();
    // The box is drawn in image pixels, rows counted from the top as the overlay counts them.
    const int W = width / scale_, H = height / scale_;
    layer_->vdcExtent(0, float(H - 1), 0, float(W), -1, 1);
    line_color_index(device_, colour_);
    GraphicBuffer* g = layer_->imagePtr();
    // The painter writes straight into this memory, so a buffer of another size is refused before
    // binding.
    if (!g || !g->data || g->width != W || g->height != H) {
      layer_->error("dstSize and image size mismatched");
      return false;
    }
    painter_.bind(*g);
    if (int e = painter_.levels(fb_.elem_res)) {
      if (e == ERR_NO_MEM)
        view_->error("%s", messageText(809));
      else
        tb_print_err(e);
      return false;
    }

    layer_->show();
    if (hasBox_) overlayBox(255);
    Cursor::cursorOff();
    pointerHidden_ = true;
    // Waits until keys and buttons are up, so that one still held from opening the view is not
    // carried into it.
    EventQ::waitNoKeyOrButton();
    return true;
  }

  bool showFrame() {
    int e;
    // While acquisition runs, its current frame is copied; otherwise one frame is grabbed first. A
    // failed grab leaves e set and skips the copy.
    if (si_->acqRunning)
      e = pl_copy_fb(si_, &fb_);
    else if (!(e = pl_grab_frames(si_, 1, 0)))
      e = pl_copy_frame(si_, &fb_, 0, 0);
    if (e) return false;
    painter_.paint(image_, scale_ == 1 ? 1 : -scale_);
    // Drawn anew for each frame, because painting the image covers the old outline. The last
    // column is x + width - 1: a box at 100 that is 128 wide ends at 227. Two strokes, both from
    // the top left to the bottom right corner, make the four sides.
    if (hasBox_) {
      const float x = box_.x, y = box_.y, r = box_.x + box_.width - 1, b = box_.y + box_.height - 1;
      move2d(device_, x, y);
      draw2d(device_, r, y);
      draw2d(device_, r, b);
      move2d(device_, x, y);
      draw2d(device_, x, b);
      draw2d(device_, r, b);
    }
    layer_->memoryToScreen();
    return true;
  }

  // Every waiting event; true when the user ended the view. With nobody to answer (no display,
  // no scripted input) the view ends too, as every modal wait does.
  bool handleEvents() {
    modalFeed();
    if (modalNobodyToAnswer()) return true;
    bool done = false;
    // The queue is emptied even after an ending key was read, so no later event is left waiting.
    while (EventQ::eventReady()) {
      const uint32_t type = EventQ::readEvent();
      const gpEvent& ev = gp_currentEvent;
      if (movable_ && type == kEvLeftButtonDown) {
        // The light keys are tried before the arrows and the digits before the ending keys; a key
        // the light control accepts has no further effect here.
        dragBox();
      } else if (type == kEvKeyboard && llc_light_key(si_, ev.key_code) != -1) {
      } else if (type == kEvKeyboard && ev.key_code >= kKeyLeft && ev.key_code <= kKeyDown) {
        if (movable_) nudgeBox(ev.key_code, (ev.modifiers & kModShift) ? 10 : 1);
      } else if (type == kEvKeyboard) {
        const int c = ev.character;
        if (llc_light_digit(si_, c) != -1) {
        } else if (c == kKeyReturn || c == kKeyEscape || c == ' ')
          done = true;
      }
    }
    return done;
  }
  void dragBox() {
    const PT at = layer_->origin();
    // The echo box works in the layer's parent coordinates and box_ in the layer's own: with the
    // layer at 200, a box at 50 is shown at 250, and dropping it at 300 gives 100.
    echo_->origin(pt_make(pt_x(at) + box_.x, pt_y(at) + box_.y));
    echo_->boundsOriginExtent(at, layer_->extent());
    EventQ::origin(pt_make(pt_x(at) + box_.x + box_.width / 2, pt_y(at) + box_.y + box_.height / 2));
    echo_->moveFromUser();
    // Erased while box_ still holds the old place, since overlayBox draws wherever box_ is.
    overlayBox(0);
    const PT moved = echo_->origin();
    box_.x = int16_t(pt_x(moved) - pt_x(at));
    box_.y = int16_t(pt_y(moved) - pt_y(at));
    overlayBox(255);
  }
  void nudgeBox(int32_t key, int step) {
    overlayBox(0);
    const PT e = layer_->extent();
    int x = box_.x, y = box_.y;
    if (key == kKeyLeft) x -= step;
    if (key == kKeyUp) y -= step;
    if (key == kKeyRight) x += step;
    if (key == kKeyDown) y += step;
    // Keeps the whole box inside the layer: in a layer 512 wide, a box of 128 stops at 384, so a
    // step of 10 from 380 moves it by 4.
    box_.x = int16_t(std::max(0, std::min(x, pt_x(e) - box_.width)));
    box_.y = int16_t(std::max(0, std::min(y, pt_y(e) - box_.height)));
    overlayBox(255);
  }
  void overlayBox(int32_t colour) {
    (void)fg_draw_overlay_cursor(si_, &box_, 1, colour);
    // Remembers whether the overlay still shows a box, so end knows if one has to be erased.
    overlayDrawn_ = colour != 0;
  }

  void end() {
    // The flag is set after the layer is shown, so layer_ exists whenever it is true.
    if (pointerHidden_) {
      layer_->erase();
      Cursor::cursorOn();
    }
    if (aoi_) {
      if (hasBox_ && si_->acqRunning) {
        si_->aoiOriginX = int16_t(box_.x * 4);
        si_->aoiOriginY = int16_t(box_.y * 4);
      }
      // Restored on every way out, a failed switch at the start included: live video ran when
      // the view began, so it is started again in the kept mode.
      if (si_->liveModeSlot != keptSlot_ || si_->liveSubsample != keptSubsample_) {
        (void)ac_llc_set_level(si_, keptLevel_);
        si_->liveModeSlot = int8_t(keptSlot_);
        si_->liveSubsample = int8_t(keptSubsample_);
        (void)fg_set_live(si_, 1);
      }
    }
    if (overlayDrawn_) overlayBox(0);
    // Each object may be missing if the preparation stopped early. The layer goes before the view
    // it was made for.
    if (layer_) layer_->free();
    if (echo_) echo_->free();
    if (view_) view_->free();
    dm_free_fbmat(&fb_);
  }

  sysInfo* si_;
  bool aoi_ = false, hasBox_ = false, movable_ = false, pointerHidden_ = false, overlayDrawn_ = false;
  // The camera's state as prepareCamera found it; meaningful only when aoi_ is set.
  int keptLevel_ = 0, keptSlot_ = 0, keptSubsample_ = 1;
  int scale_ = 1;
  windowInfo box_{};
  int32_t colour_ = 0;
  int pollLimit_ = 0, frames_ = 0;
  fbmat fb_{};
  std::vector<uint8_t*> rows_;
  tg_data_image image_{};
  FramePainter painter_;
  CameraView* view_ = nullptr;
  GraphicLayer* layer_ = nullptr;
  EchoBox2* echo_ = nullptr;
  int32_t device_ = -1;
};

}  // namespace

int32_t CameraView::showLive(const rt::Class*, void* record) {
  auto* si = static_cast<sysInfo*>(record);
  // The view opens only over a running acquisition. If that stops later, showFrame goes on by
  // grabbing single frames.
  if (!si || !si->cameraType || !si->acqRunning) return 0;
  LiveSession(si).run();
  return 0;
}
