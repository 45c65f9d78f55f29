// The camera's area of interest and the data operations of the script interface: the origin of
// the area a camera that has one reads, and the application's data operations (add, subtract,
// scale, rotate, flip, trim, mask, translate, ...) with the script's argument in place of the
// dialogs a user answers.
#include "app/app_access.h"
#include "app/app_features.h"
#include "app/app_instrument_link.h"
#include "app/engine/app2_data_ops.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_interface.h"
#include "core/sys_info.h"
#include "instrument/frame_grabber.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"

namespace script_ops {
namespace {

constexpr int32_t kAoiCamera = 9;

// setcamaoi (x, y): the origin a camera of kind 9 reads its area from; live video starts again so
// that the camera takes it.
int setCameraAoi(const Call& call) {
  App* app = sessionApp(call);
  int32_t x = 0, y = 0;
  if (!app || !call.integer(1, &x) || !call.integer(2, &y)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (!interferometerHw(call, app)) return 1;
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || si->frameGrabberType == 0) return call.fail(" There is no frame grabber. ");
  userAbortFlag = 0;
  if (si->cameraType != kAoiCamera) return call.fail(" Camera does not support area-of-interest ");
  si->aoiOriginX = int16_t(x);
  si->aoiOriginY = int16_t(y);
  if (si->acqRunning)
    if (const int err = fg_set_live(si, 1)) return call.fail(errorNumToText(err));
  return 0;
}

// The data operations (code, then a text, a real or nothing): the operation's message is the
// script's error text.
int manipulateData(const Call& call) {
  App* app = sessionApp(call);
  int32_t code = 0;
  if (!app || !call.integer(1, &code)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  const appFeatures* features = app_access::appFeaturesPtr(app);
  if (!features || !features->manipulateFeature || !app2_is_engine(app))
    return call.fail(kNotImplemented);
  double number = 0;
  void* argument = nullptr;
  if (const char* text = call.text(2))
    argument = const_cast<char*>(text);
  else if (call.real(2, &number))
    argument = &number;
  userAbortFlag = 0;
  int status = call.outcome(app2_manipulate_data(app, code, argument));
  userAbortFlag = 0;
  return status;
}

}  // namespace

const Operation kDataOperations[] = {
    {"tqs_set_camera_aoi", setCameraAoi},
    {"tqs_manipulate_data", manipulateData},
};
const size_t kDataOperationCount = sizeof kDataOperations / sizeof kDataOperations[0];

}  // namespace script_ops
