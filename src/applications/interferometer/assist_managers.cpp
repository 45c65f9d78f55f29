#include "applications/interferometer/assist_managers.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(AssistMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:stageControlMgr:", newForModelStages), TS_OP("stageControlMgr", stageControlMgr));
TS_CLASS(AutoNullMgr, AssistMgr, "#SS", rt::Archivable::no, TS_FIELDS());
TS_CLASS(RadCrvMgr, AssistMgr, "#SS", rt::Archivable::no, TS_FIELDS());
TS_CLASS(RqiEncZoomMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("addParametersToMasterModel:", addParametersToMasterModelMenu),
         TS_OP("addAttributesToMasterModel:", addAttributesToMasterModelMenu),
         TS_OP("addStaticAttributesToCltn:", addStaticAttributesToCltn), TS_OP("newInstrHardware", newInstrHardware));

AssistMgr* AssistMgr::newForModelStages(const rt::Class* cls, rt::Object* model, rt::Object* stages) {
  auto* m = static_cast<AssistMgr*>(newForModel(cls ? cls : staticClass(), model));
  m->stages_ = stages;
  return m;
}
