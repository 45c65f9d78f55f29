// The automatic functions, resets and annotations of the script interface: the application's
// automatic focus, tilt, focus and tilt, centring and find; resetting the application, its data,
// the camera's set-up and the masks; and an annotation of a window found by its label.
#include "app/app_access.h"
#include "app/app_instrument_link.h"
#include "app/app_own_windows.h"
#include "app/masks/mask_editor.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_interface.h"
#include "core/sys_info.h"
#include "instrument/frame_grabber.h"
#include "model/cells/cell_text.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "views/item_configs.h"
#include "views/std_vw_cfg.h"

namespace script_ops {
namespace {

// An automatic function: the application's message when it failed or was aborted; the abort flag
// is clear afterwards either way.
int automatic(const Call& call, rt::Sel op) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (!app_access::object(app)->respondsTo(op)) return call.fail(kNotImplemented);
  userAbortFlag = 0;
  app_access::object(app)->perform(op);
  return call.aborted(app);
}
int autoFocus(const Call& call) { return automatic(call, rt::sel<"execAutoFocus">); }
int autoTilt(const Call& call) { return automatic(call, rt::sel<"execAutoTilt">); }
int autoFocusTilt(const Call& call) { return automatic(call, rt::sel<"execAutoFocusAndTilt">); }
int autoCenter(const Call& call) { return automatic(call, rt::sel<"execAutoCenter">); }
int autoFind(const Call& call) { return automatic(call, rt::sel<"execAutoFind">); }

int reset(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  rt::Object* why = app_access::execReset(app);
  if (why && !why->is<rt::CharString>()) return 0;
  return call.outcome(static_cast<rt::CharString*>(why));
}

int resetData(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  app_access::execResetData(app);
  return 0;
}

int resetCamera(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (!interferometerHw(call, app)) return 1;
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || si->frameGrabberType == 0) return call.fail(" There is no frame grabber. ");
  userAbortFlag = 0;
  if (const int err = fg_reset_camera(si)) return call.fail(errorNumToText(err));
  return 0;
}

int resetMasks(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  rt::Object* e = app_access::windows(app).maskEditor;
  if (!e || !e->isKindOf(MaskEditor::staticClass())) return call.fail(" No mask editor. ");
  userAbortFlag = 0;
  static_cast<MaskEditor*>(e)->reset();
  return 0;
}

// getannotid (window id, label): the last annotation among the window's own items whose label
// matches.
int getAnnotationId(const Call& call) {
  int32_t id = 0;
  const char* label = call.text(1);
  const bi_app_arg* result = call.arg(2, 'I');
  if (!call.integer(0, &id) || !label || !result) return call.malformed();
  *static_cast<int32_t*>(result->p) = 0;
  rt::Object* o = script_object_of(id, StdVwCfg::staticClass());
  if (!o) return call.fail(" Invalid window id ");
  AnnotVwCfg* found = nullptr;
  if (rt::OrdCltn* items = static_cast<StdVwCfg*>(o)->frontConfigs())
    for (uint32_t i = 0; i < items->size(); ++i) {
      rt::Object* item = items->at(int(i));
      if (item && item->isKindOf(AnnotVwCfg::staticClass()) &&
          cells::labels_match(static_cast<AnnotVwCfg*>(item)->labelSTR(), label))
        found = static_cast<AnnotVwCfg*>(item);
    }
  if (!found) return call.failf(" Cannot find annotation with name \n '%s' ", label);
  *static_cast<int32_t*>(result->p) = script_id_of(found);
  return 0;
}

}  // namespace

const Operation kAutoOperations[] = {
    {"tqs_auto_focus", autoFocus},
    {"tqs_auto_tilt", autoTilt},
    {"tqs_auto_focus_tilt", autoFocusTilt},
    {"tqs_auto_center", autoCenter},
    {"tqs_auto_find", autoFind},
    {"tqs_reset", reset},
    {"tqs_reset_data", resetData},
    {"tqs_reset_camera", resetCamera},
    {"tqs_reset_masks", resetMasks},
    {"tqs_get_annotation_id", getAnnotationId},
};
const size_t kAutoOperationCount = sizeof kAutoOperations / sizeof kAutoOperations[0];

}  // namespace script_ops
