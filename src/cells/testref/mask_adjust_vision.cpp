// The target found by an outside vision program: an image of the data is handed over, the trained
// search runs and the pattern's centre and score are read back, one text command at a time.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "analysis/vision/vision_clients.h"
#include "analysis/vision/vision_export.h"
#include "cells/testref/mask_adjust_mgr.h"
#include "core/hooks.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"


namespace {

rt::Object* msg(const std::string& s) { return rt::CharString::sprintf("%s", s.c_str()); }
// Shared by a reply that reports an error and one that is not a number, so both show the command
// next to what came back. The caller frees the string.
rt::Object* command_message(bool sherlock, const std::string& command, const std::string& reply) {
  return rt::CharString::sprintf(sherlock ? " Sherlock Command: %s \n %s " : " VisionPro Command: %s \n %s ",
                                 command.c_str(), reply.c_str());
}

// One command; nil and the reply, or the message of a reply beginning "ERROR".
rt::Object* vision_command(bool sherlock, const std::string& command, std::string* reply) {
  // A null reply is taken as empty text, which does not begin with "ERROR" and so counts as
  // success. Callers that need only the outcome pass a null reply pointer.
  const char* r = sherlock ? SherlockCmd(command.c_str()) : VisionProCmd(command.c_str());
  const std::string got = r ? r : "";
  if (got.compare(0, 5, "ERROR") == 0) return command_message(sherlock, command, got);
  if (reply) *reply = got;
  return nullptr;
}

// A reply that is a number as a whole (blanks around it aside); anything else is the command's
// failure, and the value read so far becomes 0.
rt::Object* number_reply(bool sherlock, const std::string& command, double* out, bool scoreMayBeNull) {
  std::string reply;
  if (rt::Object* m = vision_command(sherlock, command, &reply)) return m;
  // Only the score queries allow this: "NULL" then means there is no score, which is stored as
  // kNoValue without failing the search.
  if (scoreMayBeNull && reply.compare(0, 4, "NULL") == 0) {
    *out = kNoValue;
    return nullptr;
  }
  const char* s = reply.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old ERANGE would otherwise
  // reject a good number.
  errno = 0;
  const double v = std::strtod(s, &end);
  while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')) ++end;
  // The whole reply has to be used up: "12.5\r\n" gives 12.5, while "12.5px" stops at the "p" and
  // returns the command's message.
  if (end == s || !end || *end || errno == ERANGE) {
    *out = 0;
    return command_message(sherlock, command, reply);
  }
  *out = v;
  return nullptr;
}

// prepareVision fills only one of map and frames, depending on the kind, so the other is null.
// Both are borrowed from the model and not freed here.
struct ImageRequest {
  int32_t kind;
  double top, bottom;
  const datamat* map;
  const acmat* frames;
  int32_t cameraWidth, cameraHeight;  // the picture's size when the Sherlock client asks for it
};

rt::Object* image_to(bool sherlock, const ImageRequest& r, const char* destination) {
  // The destination is either a file path or a client name such as "virtual" or "visionpro". A
  // nonzero result is an error number, which is turned into text for the message.
  const int e = SaveToBMP(r.map, r.frames, r.cameraWidth, r.cameraHeight, destination, r.kind, r.top, r.bottom, 1);
  if (!e) return nullptr;
  return rt::CharString::sprintf(sherlock ? " Sherlock Command: %s \n %s " : " VisionPro Command: %s \n %s ",
                                 sherlock ? "SaveToBMP" : "SaveToCam", messageText(errorNumToMessage(e)));
}

rt::Object* sherlock_find_target(const std::string& investigation, const std::string& bitmap, double* x, double* y,
                                 double* score, const ImageRequest& r) {
  *x = *y = kNoValue;
  if (rt::Object* m = vision_command(true, "LO " + investigation, nullptr)) return m;
  // With the virtual camera the picture is handed over directly. Otherwise the command names a
  // bitmap file, which findTargetUsingSherlock has to have written before this call.
  if (isSherlockConfiguredForVcam()) {
    if (rt::Object* m = image_to(true, r, "virtual")) return m;
  } else if (rt::Object* m = vision_command(true, "IO Sl soA " + bitmap, nullptr)) {
    return m;
  }
  if (rt::Object* m = vision_command(true, "SV doMaskAdjust 1", nullptr)) return m;
  // The queries below read the outcome of this step, so the investigation and the image have to be
  // in place before it. Each failure returns at once and skips the remaining commands.
  if (rt::Object* m = vision_command(true, "IN1", nullptr)) return m;
  if (rt::Object* m = number_reply(true, "QV PatCtrX", x, false)) return m;
  if (rt::Object* m = number_reply(true, "QV PatCtrY", y, false)) return m;
  return number_reply(true, "QV PatScore", score, true);
}

// Shared start of the three result queries. It addresses the tool by name and takes its first
// result, so a different tool name in the loaded file would make the queries fail.
const char kTool[] = "QO Tools.Item[\"MaskAdjustTool\"].(Cognex.VisionPro.PMAlign.CogPMAlignTool).Results.Item[0].";

rt::Object* visionpro_find_target(const std::string& persistence, const char* destination, double* x, double* y,
                                  double* score, const ImageRequest& r) {
  *x = *y = kNoValue;
  // The order matters: load the file, hand over the image, run, then read the pose and the score.
  // Until the pose is read x and y hold kNoValue, so an earlier failure leaves no target.
  if (rt::Object* m = vision_command(false, "LT " + persistence, nullptr)) return m;
  if (rt::Object* m = image_to(false, r, destination)) return m;
  if (rt::Object* m = vision_command(false, "RT", nullptr)) return m;
  if (rt::Object* m = number_reply(false, std::string(kTool).append("GetPose().TranslationX"), x, false)) return m;
  if (rt::Object* m = number_reply(false, std::string(kTool).append("GetPose().TranslationY"), y, false)) return m;
  return number_reply(false, std::string(kTool).append("Score"), score, true);
}

// A file name from a cell goes into a command line: one name in the working directory, printable.
bool plain_name(const char* s) {
  if (!s || !*s) return false;
  // The cast to unsigned char matters where char is signed: bytes from 0x80 up would be negative
  // there and be refused as control characters. Blanks are accepted.
  for (const char* p = s; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F || *p == '/' || *p == '\\') return false;
  return true;
}

}  // namespace

// The preparation both conversations share; nil when ready.
rt::Object* MaskAdjustMgr::prepareVision(bool sherlock, VisionPrep* p) {
  // The checks run from the file names to the data, and the first failure ends them with its
  // message. Nothing has been sent to the vision program by then.
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) {
    tb_printf(sherlock ? "MaskAdjustMgr |-findTargetUsingSherlock| getcwd failed\n"
                       : "MaskAdjustMgr |-findTargetUsingVisionPro| getcwd failed\n");
    return msg(" Internal error ");
  }
  p->searchName = text(sherlock ? mask_adjust::kInvestigationFile : mask_adjust::kInspectionFile);
  const char* access = sherlock ? " Cannot access Sherlock investigation file \"%s\" "
                                : " Cannot access VisionPro persistence file \"%s\" ";
  struct stat st {};
  p->searchPath = std::string(cwd) + "/" + p->searchName;
  // The name is tested before stat uses the path. A name that fails the test is left out of the
  // message, which then shows empty quotes.
  if (!plain_name(p->searchName.c_str()) || stat(p->searchPath.c_str(), &st) != 0)
    return rt::CharString::sprintf(access, plain_name(p->searchName.c_str()) ? p->searchName.c_str() : "");
  if (!sherlock) tb_printf("%s\n", p->searchPath.c_str());
  takeCameraSize();
  if (sherlock) {
    // The bitmap name is required even when the virtual camera is used, because it is recorded
    // with the run either way.
    p->bitmapName = text(mask_adjust::kBitmapFile);
    if (!plain_name(p->bitmapName.c_str()))
      return rt::CharString::sprintf(" Sherlock Command: %s \n %s ", "SaveToBMP", " Invalid file name. ");
    p->bitmapPath = std::string(cwd) + "/" + p->bitmapName;
  }
  p->kind = key(sherlock ? mask_adjust::kBitmapDataType : mask_adjust::kDataSource);
  // The model is asked by name, so an absent model or one without the operation gives an empty
  // Value instead of a failed call.
  auto ask = [this](rt::Sel op) { return model_ && model_->respondsTo(op) ? model_->perform(op) : rt::Value(); };
  p->map = nullptr;
  p->frames = nullptr;
  // Both height kinds use the height map. Every other key, including the -1 of a missing cell,
  // takes the intensity branch.
  if (p->kind == mask_adjust::kScaledHeight || p->kind == mask_adjust::kHeightMask) {
    if (ask(rt::sel<"dataValid">).integer() == 0) return msg(" Height data is not available. ");
    p->map = ask(rt::sel<"datamatPtr">).ptr();
  } else {
    if (ask(rt::sel<"acDataValid">).integer() == 0) return msg(" Intensity data is not available. ");
    p->frames = ask(rt::sel<"acmatPtr">).ptr();
  }
  // The percentages are read once into p, so the export and the recorded attributes use the same
  // numbers.
  p->top = value(sherlock ? mask_adjust::kBitmapTopPct : mask_adjust::kDataTopPct);
  p->bottom = value(sherlock ? mask_adjust::kBitmapBottomPct : mask_adjust::kDataBottomPct);
  return nullptr;
}

rt::Object* MaskAdjustMgr::findTargetUsingSherlock() {
  VisionPrep p;
  if (rt::Object* m = prepareVision(true, &p)) return m;
  const ImageRequest r{p.kind, p.top, p.bottom, static_cast<const datamat*>(p.map), static_cast<const acmat*>(p.frames),
                        cameraWidth_, cameraHeight_};
  // The file has to exist before sherlock_find_target sends its path. With the virtual camera no
  // file is written and the image goes over during the conversation.
  if (!isSherlockConfiguredForVcam())
    if (int e = SaveToBMP(r.map, r.frames, cameraWidth_, cameraHeight_, p.bitmapPath.c_str(), p.kind, p.top, p.bottom, 1))
      return msg(messageText(errorNumToMessage(e)));
  // On failure the method returns before anything is recorded, so the attributes keep their reset
  // state; findTargetUsingVisionPro differs in this.
  if (rt::Object* m = sherlock_find_target(p.searchPath, p.bitmapPath, &foundX_, &foundY_, &score_, r)) return m;
  calcResultCenterCoords();
  recordKey(mask_adjust::kMethod, mask_adjust::kSherlock);
  recordText(mask_adjust::kBitmapFile, p.bitmapName.c_str());
  recordKey(mask_adjust::kBitmapDataType, p.kind);
  recordValue(mask_adjust::kBitmapTopPct, p.top);
  recordValue(mask_adjust::kBitmapBottomPct, p.bottom);
  recordText(mask_adjust::kInvestigationFile, p.searchName.c_str());
  return nullptr;
}

rt::Object* MaskAdjustMgr::findTargetUsingVisionPro() {
  VisionPrep p;
  if (rt::Object* m = prepareVision(false, &p)) return m;
  const ImageRequest r{p.kind, p.top, p.bottom, static_cast<const datamat*>(p.map), static_cast<const acmat*>(p.frames),
                        cameraWidth_, cameraHeight_};
  // The message is held back and returned at the end, so that the calculation and the recording
  // below run first. A failure in prepareVision has already returned and records nothing.
  rt::Object* m = visionpro_find_target(p.searchPath, "visionpro", &foundX_, &foundY_, &score_, r);
  // The settings are recorded whatever the conversation answered.
  calcResultCenterCoords();
  recordKey(mask_adjust::kMethod, mask_adjust::kVisionPro);
  recordKey(mask_adjust::kDataSource, p.kind);
  recordValue(mask_adjust::kDataTopPct, p.top);
  recordValue(mask_adjust::kDataBottomPct, p.bottom);
  recordText(mask_adjust::kInspectionFile, p.searchName.c_str());
  return m;
}
