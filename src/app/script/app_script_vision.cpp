// The file-type and machine-vision operations of the script interface: the directories the file
// manager keeps per file type, commands to Sherlock and to the VisionPro server, the Sherlock
// client's settings, the VisionPro link, and a data window's map, mask or intensity frame as an
// 8-bit picture to a bitmap file or to the VisionPro server's camera.
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/vision/vision_clients.h"
#include "analysis/vision/vision_export.h"
#include "app/app_access.h"
#include "app/file_manager/file_manager.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_interface.h"
#include "core/errors.h"
#include "core/fs/open_beneath.h"
#include "core/records.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"

namespace script_ops {
namespace {

FileManager* fileManagerOf(App* app) {
  rt::Object* fm = app ? app_access::fileManager(app) : nullptr;
  return fm && fm->isKindOf(FileManager::staticClass()) ? static_cast<FileManager*>(fm) : nullptr;
}

// The text result of a call (argument k): its buffer, cleared, and its size.
char* textResult(const Call& call, int k, size_t* size) {
  const bi_app_arg* r = call.arg(k, 'T');
  if (!r || r->i < 1) return nullptr;
  *size = size_t(r->i);
  char* out = static_cast<char*>(r->p);
  out[0] = '\0';
  return out;
}

// getdir$(type name): the type's directory, empty when it has none.
int getFileTypeDir(const Call& call) {
  App* app = sessionApp(call);
  const char* name = call.text(1);
  size_t size = 0;
  char* out = textResult(call, 2, &size);
  FileManager* fm = fileManagerOf(app);
  if (!app || !name || !out) return call.malformed();
  if (!*name) return call.fail(" File type name not specified. ");
  const int32_t type = fm ? fm->getFileTypeForNameSTR(name) : -1;
  if (type < 0) return call.failf(" '%s' is not a valid file type name. ", name);
  rt::CharString* dir = fm->getPathForType(type);
  std::snprintf(out, size, "%s", dir && dir->str() ? dir->str() : "");
  return 0;
}

// setdir(type name, directory): one type's directory or, for an empty name, every type's; an
// empty directory is the file manager's default.
int setFileTypeDir(const Call& call) {
  App* app = sessionApp(call);
  const char* name = call.text(1);
  const char* dir = call.text(2);
  FileManager* fm = fileManagerOf(app);
  if (!app || !name || !dir) return call.malformed();
  int32_t type = -1;
  if (*name) {
    type = fm ? fm->getFileTypeForNameSTR(name) : -1;
    if (type < 0) return call.failf(" '%s' is not a valid file type name. ", name);
  }
  if (!fm) return call.fail(kNotImplemented);
  if (!*dir) {
    fm->setPathForTypeTo(type, nullptr);
    return 0;
  }
  if (rt::CharString* why = FileManager::testPathSTR(dir)) {
    call.failf(" '%s' is not a valid directory pathname. \n %s ", dir, why->str() ? why->str() : "");
    why->free();
    return 1;
  }
  fm->setPathForTypeTo(type, dir);
  return 0;
}

// A vision program's reply as the result; one beginning with "ERROR" is also the failure.
int replyOutcome(const Call& call, const char* reply, char* out, size_t size) {
  std::snprintf(out, size, "%s", reply ? reply : "");
  if (reply && std::strncmp(reply, "ERROR", 5) == 0) return call.fail(reply);
  return 0;
}

// sherlockcmd and vpscmd: the command to the client, its reply the result.
int visionCommand(const Call& call, const char* (*client)(const char*), const char* missing) {
  const char* command = call.text(1);
  size_t size = 0;
  char* out = textResult(call, 2, &size);
  if (!sessionApp(call) || !command || !out) return call.malformed();
  if (!*command) return call.fail(missing);
  return replyOutcome(call, client(command), out, size);
}

int sherlockCommand(const Call& call) { return visionCommand(call, SherlockCmd, " Sherlock Cmd not supplied. "); }
int visionProCommand(const Call& call) {
  return visionCommand(call, VisionProCmd, "ERROR, VisionPro Server command not supplied. ");
}

// setsherlockparam(name, value): every refusal of the client is reported, an invalid value of
// "virtual" or "debug" and a virtual camera asked for too late included.
int setSherlockParam(const Call& call) {
  const char* name = call.text(0);
  const char* value = call.text(1);
  if (!name || !value) return call.malformed();
  if (!*name) return call.fail("Sherlock Param not supplied. ");
  if (!*value) return call.fail("Sherlock value not supplied. ");
  const int e = SherlockSetParam(name, value);
  if (e == 1) return call.failf("ERROR: Param name '%s' is not valid", name);
  if (e == 2 || e == ERR_INVALID_PARAM) return call.failf("ERROR: Param value '%s' is invalid", value);
  if (e) return call.fail(messageText(errorNumToMessage(e)));
  return 0;
}

int visionProConnect(const Call& call) {
  if (!sessionApp(call)) return call.malformed();
  return VisionProInit() ? call.fail("ERROR INIT VisionPro") : 0;
}

int visionProDisconnect(const Call& call) {
  if (!sessionApp(call)) return call.malformed();
  return VisionProDisconnect() ? call.fail("ERROR Disconnecting from VisionPro server") : 0;
}

// savetobmp and savetovpscam: the window's picture of the mode to the named destination.
int saveWindowPicture(const Call& call, const char* name, int32_t mode, double upper, double lower) {
  App* app = sessionApp(call);
  bool bad = false;
  rt::Object* target = call.target(1, rt::Object::staticClass(), &bad);
  if (bad || !target) return call.fail(" Invalid data window id ");
  if (mode < kVisionIntensity || mode > kVisionHeightMask) return call.fail(kNotImplemented);
  if (target != app_access::object(app) && target->respondsTo(rt::sel<"requestData">)) target->perform(rt::sel<"requestData">);
  const datamat* map = nullptr;
  const acmat* frames = nullptr;
  if (mode == kVisionIntensity) {
    if (!target->respondsTo(rt::sel<"acmatPtr">) || !target->respondsTo(rt::sel<"acDataValid">))
      return call.fail(kNotImplemented);
    if (!target->perform(rt::sel<"acDataValid">).integer()) return call.fail(" There is no data to save. ");
    frames = static_cast<const acmat*>(target->perform(rt::sel<"acmatPtr">).ptr());
  } else {
    const bool valid = target->respondsTo(rt::sel<"dataValid">) && target->perform(rt::sel<"dataValid">).integer();
    if (!valid || !target->respondsTo(rt::sel<"datamatPtr">)) return call.fail(" There is no data to save. ");
    map = static_cast<const datamat*>(target->perform(rt::sel<"datamatPtr">).ptr());
  }
  int32_t w = 0, h = 0;
  double res = 0;
  cameraSizeAndRes(app, &w, &h, &res);
  if (int e = SaveToBMP(map, frames, w, h, name, mode, upper, lower, 1)) return call.fail(messageText(errorNumToMessage(e)));
  return 0;
}

int saveToBmp(const Call& call) {
  const char* name = call.text(2);
  int32_t mode = 0;
  double upper = 5, lower = 5;
  if (!sessionApp(call) || !name || !call.integer(3, &mode) || !call.real(4, &upper) || !call.real(5, &lower))
    return call.malformed();
  // The two camera names are destinations; any other name is a file under the session's rules.
  if (std::strcmp(name, "virtual") == 0 || std::strcmp(name, "visionpro") == 0)
    return saveWindowPicture(call, name, mode, upper, lower);
  const std::string path = bi_session_path(name, 1);
  if (refused(call, path.c_str(), 1)) return 1;
  u_beneath_scope confine(bi_session_roots(), path.c_str());
  return saveWindowPicture(call, path.c_str(), mode, upper, lower);
}

int saveToVisionProCamera(const Call& call) {
  int32_t mode = 0;
  double upper = 1, lower = 1;
  if (!sessionApp(call) || !call.integer(2, &mode) || !call.real(3, &upper) || !call.real(4, &lower))
    return call.malformed();
  return saveWindowPicture(call, "visionpro", mode, upper, lower);
}

}  // namespace

const Operation kVisionOperations[] = {
    {"tqs_get_file_type_dir", getFileTypeDir},
    {"tqs_set_file_type_dir", setFileTypeDir},
    {"tqs_sherlock_cmd", sherlockCommand},
    {"tqs_visionpro_cmd", visionProCommand},
    {"tqs_set_sherlock_param", setSherlockParam},
    {"tqs_visionpro_connect", visionProConnect},
    {"tqs_visionpro_disconnect", visionProDisconnect},
    {"tqs_save_to_bmp", saveToBmp},
    {"tqs_save_to_visionpro_camera", saveToVisionProCamera},
};
const size_t kVisionOperationCount = sizeof kVisionOperations / sizeof kVisionOperations[0];

}  // namespace script_ops
