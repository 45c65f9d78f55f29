/*
 * Registers InstrumentMgr's operations with the runtime by selector and builds managers through
 * create() on the class passed in, so a subclass yields its own type; a null class means
 * InstrumentMgr itself.
 */
#include "hardware/instrument_managers.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(InstrumentMgr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("masterModel:", newForModel),
         TS_OP("masterModel", masterModel), TS_OP("addParametersToMasterModel", addParametersToMasterModel),
         TS_OP("addAttributesToMasterModel", addAttributesToMasterModel), TS_OP("reset", reset));

InstrumentMgr* InstrumentMgr::newForModel(const rt::Class* cls, rt::Object* model) {
  auto* m = static_cast<InstrumentMgr*>((cls ? cls : staticClass())->create());
  m->model_ = model;
  return m;
}
