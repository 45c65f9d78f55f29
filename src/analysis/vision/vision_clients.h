// The command clients of the two outside machine-vision programs and the image handed to them.
//
// The programs stand behind a VisionServer the process installs (the simulation's, or none): the
// Sherlock commands, the VisionPro server's commands, whether Sherlock takes its images from its
// virtual camera, and the two image destinations other than a file. Without a server the clients
// answer as a client that cannot connect.
//
// A reply is valid until the next command of its client. Commands are texts of at most
// kVisionMaxCommand characters; a longer one is refused with an error reply, never cut.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

constexpr size_t kVisionMaxCommand = 259;

// An 8-bit grey picture, top row first.
struct VisionImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

class VisionServer {
 public:
  virtual ~VisionServer() = default;
  virtual std::string sherlock(const std::string& command) = 0;
  virtual std::string visionPro(const std::string& command) = 0;
  virtual bool sherlockUsesVirtualCamera() = 0;
  virtual bool virtualCameraRunning() = 0;
  // The picture for "virtual" or "visionpro"; 0 or an error number.
  virtual int takeImage(const std::string& destination, const VisionImage& image) = 0;
};

// The server the clients talk to from now on (nil: none); the caller keeps it alive.
void vision_set_server(VisionServer* server);
VisionServer* vision_server();

const char* SherlockCmd(const char* command);
const char* VisionProCmd(const char* command);
int isSherlockConfiguredForVcam();

enum : int32_t { kVisionIntensity = 0, kVisionScaledHeight = 1, kVisionHeightMask = 2 };
// The picture of the data: the first intensity frame (mode 0) or the height map (mode 1) scaled
// between the levels leaving top % of the valid values above and bottom % below (0 below, 250
// above, 250 (v - lo) / (hi - lo) truncated between, 0 without data), or 250 where the map has data
// and 0 elsewhere (mode 2); the data window's size. Other modes make nothing and answer 0.
// ERR_HEIGHT_REQUIRED, ERR_INTENSITY_REQUIRED, the levels' errors.
[[nodiscard]] int vision_image_of(const datamat* map, const acmat* frames, int32_t mode, double top, double bottom,
                                  VisionImage* out);
// The picture to "virtual" (ERR_SET_VCAM_BEFORE_SHERLOCK_INIT while the virtual camera is not
// running), to "visionpro", or to an 8-bit grey BMP file of that path (ERR_CANT_CREATE_FILE).
// Width, height and the threads flag are accepted and not used: the picture has the data's size.
[[nodiscard]] int SaveToBMP(const datamat* map, const acmat* frames, int32_t width, int32_t height,
                            const char* destination, int32_t mode, double top, double bottom, int32_t threads);
