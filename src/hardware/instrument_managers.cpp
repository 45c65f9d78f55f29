#include "hardware/instrument_managers.h"

#include "core/errors.h"
#include "instrument/motion/motion.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(InstrumentMgr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("masterModel:", newForModel),
         TS_OP("masterModel", masterModel), TS_OP("addParametersToMasterModel", addParametersToMasterModel),
         TS_OP("addAttributesToMasterModel", addAttributesToMasterModel), TS_OP("reset", reset));
TS_CLASS(SCMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setPov:", setPov), TS_OP("pov", pov),
         TS_OP("setReadoutMode:", setReadoutMode), TS_OP("readoutMode", readoutMode),
         TS_OP("areStagesPresent", areStagesPresent), TS_OP("verifyActiveAndHomed", verifyActiveAndHomed),
         TS_OP("gotoStageOrigin", gotoStageOrigin), TS_OP("findStageHome", findStageHome),
         TS_OP("findZAxisHome", findZAxisHome), TS_OP("findPRAxesHome", findPRAxesHome),
         TS_OP("findAllStageHome", findAllStageHome));

SCMgr* SCMgr::setPov(int32_t pov) {
  pov_ = pov;
  return this;
}

SCMgr* SCMgr::setReadoutMode(int32_t mode) {
  readoutMode_ = mode;
  return this;
}

namespace {

mcInfo* stage_record(rt::Object* model) {
  return model && model->respondsTo(rt::sel<"mcInfoPtr">) ? static_cast<mcInfo*>(model->perform(rt::sel<"mcInfoPtr">).ptr())
                                                            : nullptr;
}

rt::CharString* message_of(int number) { return number ? rt::make<rt::CharString>(messageText(number)) : nullptr; }

// The emergency-stop states first, then the library's error as its message.
rt::CharString* motion_result(mcInfo* mc, int err) {
  if (mc->state == MC_STATE_NEEDS_RESET) return message_of(1013);
  if (mc->state == MC_STATE_KILL_SWITCH) return message_of(676);
  return err ? rt::make<rt::CharString>(messageText(errorNumToMessage(err))) : nullptr;
}

}  // namespace

int32_t SCMgr::areStagesPresent() { return stage_record(model_) ? 1 : 0; }

rt::CharString* SCMgr::verifyActiveAndHomed() {
  mcInfo* mc = stage_record(model_);
  if (!mc) return message_of(784);
  if (rt::CharString* stop = motion_result(mc, 0)) return stop;
  for (const mcAxis& a : mc->axis)
    if (a.active && a.home_type != 0 && !a.homed) return message_of(1073);
  return nullptr;
}

rt::CharString* SCMgr::gotoStageOrigin() {
  mcInfo* mc = stage_record(model_);
  if (!mc) return message_of(784);
  float coords[kMcAxes];
  bool any = false;
  for (int i = 0; i < kMcAxes; ++i) {
    const mcAxis& a = mc->axis[i];
    const bool moves = i != mc->z_axis && a.active && a.home_type != 0 && a.home_type != 5;
    coords[i] = moves ? 0.0f : kMcNoValue;
    any = any || moves;
  }
  int err = any ? mc_push_joystick(mc, 0) : 0;
  if (any && !err) {
    err = mc_points(mc, coords);
    const int werr = err ? 0 : mc_wait_for_stop(mc, kMcAllAxes);
    const int perr = mc_pop_joystick(mc);
    err = err ? err : werr ? werr : perr;
  }
  return motion_result(mc, err);
}

rt::CharString* SCMgr::findStageHome() {
  mcInfo* mc = stage_record(model_);
  return mc ? motion_result(mc, mc_find_stage_home(mc)) : message_of(784);
}

rt::CharString* SCMgr::findPRAxesHome() {
  mcInfo* mc = stage_record(model_);
  return mc ? motion_result(mc, mc_find_pr_home(mc)) : message_of(784);
}

rt::CharString* SCMgr::findAllStageHome() {
  mcInfo* mc = stage_record(model_);
  return mc ? motion_result(mc, mc_find_all_stage_home(mc, 0)) : message_of(784);
}

rt::CharString* SCMgr::findZAxisHome() {
  mcInfo* mc = stage_record(model_);
  if (!mc) return message_of(784);
  auto* si = static_cast<sysInfo*>(model_->perform(rt::sel<"sysInfoPtr">).ptr());
  return motion_result(mc, mc_smart_z_home(si, mc));
}

InstrumentMgr* InstrumentMgr::newForModel(const rt::Class* cls, rt::Object* model) {
  auto* m = static_cast<InstrumentMgr*>((cls ? cls : staticClass())->create());
  m->model_ = model;
  return m;
}
