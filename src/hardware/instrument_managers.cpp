#include "hardware/instrument_managers.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(InstrumentMgr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("masterModel:", newForModel),
         TS_OP("masterModel", masterModel), TS_OP("addParametersToMasterModel", addParametersToMasterModel),
         TS_OP("addAttributesToMasterModel", addAttributesToMasterModel), TS_OP("reset", reset));
TS_CLASS(SCMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setPov:", setPov), TS_OP("pov", pov),
         TS_OP("setReadoutMode:", setReadoutMode), TS_OP("readoutMode", readoutMode));

SCMgr* SCMgr::setPov(int32_t pov) {
  pov_ = pov;
  return this;
}

SCMgr* SCMgr::setReadoutMode(int32_t mode) {
  readoutMode_ = mode;
  return this;
}

InstrumentMgr* InstrumentMgr::newForModel(const rt::Class* cls, rt::Object* model) {
  auto* m = static_cast<InstrumentMgr*>((cls ? cls : staticClass())->create());
  m->model_ = model;
  return m;
}
