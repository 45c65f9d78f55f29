#include "analysis/vision/vision_clients.h"

#include <cstdio>
#include <cstring>

#include "analysis/texture/frames/intensity_image.h"
#include "analysis/texture/statistics/height_distribution.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_owner.h"
#include "files/grey_image.h"

namespace {

VisionServer* g_server = nullptr;
std::string g_sherlockReply, g_visionProReply;

bool too_long(const char* command) { return std::strlen(command) > kVisionMaxCommand; }

constexpr uint8_t kTop = 250;

int scale_map(const datamat* m, double top, double bottom, VisionImage* out) {
  int32_t hi = kNoData, lo = kNoData;
  if (int e = mt_hist_percentile_range(m, 100 - top, &hi, bottom, &lo, 0)) return e;
  const windowInfo& w = m->window;
  for (int r = 0; r < w.height; ++r)
    for (int c = 0; c < w.width; ++c) {
      const int32_t v = m->matrix[int64_t(r) * w.width + c];
      uint8_t p = 0;
      if (v >= kNoDataMin || v < lo)
        p = 0;
      else if (v > hi)
        p = kTop;
      else
        p = hi > lo ? uint8_t(250.0 / double(hi - lo) * double(v - lo)) : 0;
      out->pixels[size_t(r) * w.width + c] = p;
    }
  return 0;
}

// An 8-bit file with the grey palette, rows bottom-up and padded to 4 bytes.
int write_bmp(const char* path, const VisionImage& img) {
  greyImage* g = grey_image_new(img.width, img.height);
  if (!g) return ERR_NO_MEM;
  if (g->pixels) std::memcpy(g->pixels, img.pixels.data(), size_t(img.width) * size_t(img.height));
  const int e = grey_image_write_bmp(path, g);
  grey_image_free(g);
  return e;
}

}  // namespace

void vision_set_server(VisionServer* server) { g_server = server; }
VisionServer* vision_server() { return g_server; }

const char* SherlockCmd(const char* command) {
  if (!command) return g_sherlockReply = "ERROR: CMD String is NULL", g_sherlockReply.c_str();
  if (std::strcmp(command, "shutdown") == 0)
    return g_sherlockReply = g_server ? "OK" : "Sherlock was not started", g_sherlockReply.c_str();
  if (!g_server) return g_sherlockReply = "ERROR INIT Sherlock", g_sherlockReply.c_str();
  if (too_long(command)) return g_sherlockReply = "ERROR: CMD String is too long", g_sherlockReply.c_str();
  g_sherlockReply = g_server->sherlock(command);
  return g_sherlockReply.c_str();
}

const char* VisionProCmd(const char* command) {
  if (!command) return g_visionProReply = "ERROR, Command string is NULL.", g_visionProReply.c_str();
  if (!g_server) return g_visionProReply = "ERROR, Not connected to server.", g_visionProReply.c_str();
  if (too_long(command)) return g_visionProReply = "ERROR, Command string is too long.", g_visionProReply.c_str();
  g_visionProReply = g_server->visionPro(command);
  return g_visionProReply.c_str();
}

int isSherlockConfiguredForVcam() { return g_server && g_server->sherlockUsesVirtualCamera() ? 1 : 0; }

int vision_image_of(const datamat* map, const acmat* frames, int32_t mode, double top, double bottom,
                    VisionImage* out) {
  if (mode == kVisionScaledHeight || mode == kVisionHeightMask) {
    if (!map || !map->matrix) return ERR_HEIGHT_REQUIRED;
    const windowInfo& w = map->window;
    out->width = w.width, out->height = w.height;
    out->pixels.assign(size_t(w.width) * w.height, 0);
    if (mode == kVisionScaledHeight) return scale_map(map, top, bottom, out);
    for (size_t i = 0; i < out->pixels.size(); ++i) out->pixels[i] = map->matrix[i] < kNoDataMin ? kTop : 0;
    return 0;
  }
  if (mode != kVisionIntensity) return 0;
  if (!frames || !frames->matrix) return ERR_INTENSITY_REQUIRED;
  DataOwner first(frames->window);
  if (int e = first.alloc()) return e;
  if (int e = mt_copy_ac_frame_to_data(frames, 0, 0, &first.m)) return e;
  out->width = frames->window.width, out->height = frames->window.height;
  out->pixels.assign(size_t(out->width) * out->height, 0);
  return scale_map(&first.m, top, bottom, out);
}

int SaveToBMP(const datamat* map, const acmat* frames, int32_t, int32_t, const char* destination, int32_t mode,
              double top, double bottom, int32_t) {
  const std::string name = destination ? destination : "";
  if (name == "virtual" && !(g_server && g_server->virtualCameraRunning())) {
    tb_printf("SaveToBMP error saving bitmap, virtual camera not initialized.\n");
    return ERR_SET_VCAM_BEFORE_SHERLOCK_INIT;
  }
  if (mode != kVisionIntensity && mode != kVisionScaledHeight && mode != kVisionHeightMask) return 0;
  VisionImage img;
  int e = vision_image_of(map, frames, mode, top, bottom, &img);
  if (!e) {
    if (name == "virtual" || name == "visionpro")
      e = g_server ? g_server->takeImage(name, img) : ERR_SET_VCAM_BEFORE_SHERLOCK_INIT;
    else
      e = write_bmp(name.c_str(), img);
  }
  if (e) tb_printf("SaveToBMP error saving bitmap, tbErr =  %s\n", tb_err_name(e));
  return e;
}
