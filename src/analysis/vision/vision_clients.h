// The clients of the two outside machine-vision programs.
//
// Sherlock runs as a server on this computer: commands and replies are zero-terminated texts over
// TCP to 127.0.0.1 at the port of the "Sherlock" section (2000); the client starts the server
// program named there (an absolute path, started directly, never through a shell) when nothing
// answers. Images reach it through the virtual camera "vcam0", a shared-memory frame buffer.
// The VisionPro server is reached through the message link of platform/vision: commands and
// replies as messages, images through the shared image matrix.
//
// Replies are valid until the next command of their client. A command the clients cannot carry
// out is answered by a reply beginning with "ERROR"; no wait is without a limit.
//
// Tests of the callers may install a VisionServer in the process instead: the clients then hand
// it every command and image and answer what it answers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/grey_image.h"

// The longest VisionPro command; a longer one is refused with an error reply, never cut.
constexpr size_t kVisionMaxCommand = 259;
// The longest Sherlock command and reply kept.
constexpr size_t kSherlockMaxText = 511;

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

// The server the clients talk to from now on (nil: the outside programs); the caller keeps it.
void vision_set_server(VisionServer* server);
VisionServer* vision_server();

// ---- Sherlock

struct sherlockSettings {
  int32_t use_camera;  // the image export makes pictures of the camera's size
  uint8_t timing;      // commands and exports log their times
  int32_t debug;       // above 1 the client logs its traffic
};
extern sherlockSettings sherlockClientSettings;

// The entry of the built-ins and the mask adjustment: "shutdown" ends the link ("OK", or
// "Sherlock was not started"); any other command starts the link when needed ("ERROR INIT
// Sherlock" when that fails) and is sent. A load command ("lo"/"LO") answers "" at once and runs
// on the command thread; the next command waits for its reply.
const char* SherlockCmd(const char* command);
// 0, 1 unknown name, 2 invalid value, ERR_INVALID_PARAM, ERR_SET_VCAM_BEFORE_SHERLOCK_INIT.
int SherlockSetParam(const char* name, const char* value);
int WayfarerInit();
int WayfarerShutdown();
// 0, -1 (no address), -2 (no socket), -3 (no connection).
int SherlockInit();
int SherlockShutdown();
const char* SherlockSend(const char* command);
const char* StandardSherlockSend(const char* command);
// Places the picture in the virtual camera and sends "VCAMON". ERR_INVALID_PARAM,
// ERR_VCAM_COPY_PIXELS, ERR_VCAM_SET_READY.
int SherlockCopyPixels(const greyImage* image);
const char* SherlockDebug(int level);
int isSherlockRunning();
// The virtual camera's shared-memory name: "tessaray-vcam0", which the server attaches to. The
// objects are the machine's, not the process's: programs run side by side (test runs) each set
// their own in TS_VCAM_NAME, which a server they start inherits.
const char* sherlockCameraName();
int isSherlockVcamRunning();
int isSherlockConfiguredForVcam();
int SherlockUseVirtualCam(int value);

// ---- VisionPro

// Starts the server program when needed and connects: 0, ERR_VPRO_SRV_START, ERR_VPRO_SRV_INIT,
// ERR_VPRO_SRV_CONNECT (also when the server's connect message does not come in time),
// ERR_VPRO_SRV_WAIT, ERR_VPRO_INIT_SHARED_MEM, ERR_VPRO_INIT_SHARED_MATRIX.
int VisionProInit();
bool VisionProIsRunning();
// 0, the release's failure, 258 when the server did not acknowledge in time, or the errno of a
// failed wait (the link then stays as it is).
int VisionProDisconnect();
const char* VisionProCmd(const char* command);
int VisionProSaveImage(const greyImage* image);
