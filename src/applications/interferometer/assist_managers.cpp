#include "applications/interferometer/assist_managers.h"

#include "core/errors.h"
#include "core/sys_info.h"
#include "instrument/can/rqi_enc_zoom.h"
#include "instrument/inst_dispatch.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(AssistMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:stageControlMgr:", newForModelStages), TS_OP("stageControlMgr", stageControlMgr));
TS_CLASS(RqiEncZoomMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("addParametersToMasterModel:", addParametersToMasterModelMenu),
         TS_OP("addAttributesToMasterModel:", addAttributesToMasterModelMenu),
         TS_OP("addStaticAttributesToCltn:", addStaticAttributesToCltn), TS_OP("newInstrHardware", newInstrHardware),
         TS_OP("getRqiEncZoomCurMag:", getRqiEncZoomCurMag), TS_OP("rqiEncZoomMagChanged:", rqiEncZoomMagChanged),
         TS_OP("rqiEncZoomPosChanged", rqiEncZoomPosChanged),
         TS_OP("processInstrRqiZoomChangeEvent", rqiEncZoomPosChanged));

AssistMgr* AssistMgr::newForModelStages(const rt::Class* cls, rt::Object* model, rt::Object* stages) {
  auto* m = static_cast<AssistMgr*>(newForModel(cls ? cls : staticClass(), model));
  m->stages_ = stages;
  return m;
}

namespace {
sysInfo* record_of(rt::Object* app) {
  return app && app->respondsTo(rt::sel<"sysInfoPtr">) ? static_cast<sysInfo*>(app->perform(rt::sel<"sysInfoPtr">).ptr())
                                                       : nullptr;
}
}  // namespace

int32_t RqiEncZoomMgr::getRqiEncZoomCurMag(void* out) {
  auto* mag = static_cast<double*>(out);
  *mag = 0;
  sysInfo* si = record_of(model_);
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  char msg[kEncZoomMsgBytes] = "";
  const int err = rqi_enc_zoom_get_cur_mag(si, 1, mag, msg);
  if (err) *mag = 0;
  return err;
}

RqiEncZoomMgr* RqiEncZoomMgr::rqiEncZoomPosChanged() {
  if (!inst_has_enc_zoom(record_of(model_))) return this;
  double mag = 0;
  (void)getRqiEncZoomCurMag(&mag);
  return rqiEncZoomMagChanged(mag);
}

RqiEncZoomMgr* RqiEncZoomMgr::rqiEncZoomMagChanged(double mag) {
  rt::Object* cal = rt::ask_obj(model_, rt::sel<"calibrator">);
  rt::Object* panel = rt::ask_obj(cal, rt::sel<"cntrlr">);
  if (panel && panel->respondsTo(rt::sel<"rqiEncZoomMagChanged:">)) panel->perform(rt::sel<"rqiEncZoomMagChanged:">, mag);
  return this;
}
