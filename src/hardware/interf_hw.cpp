#include "hardware/interf_hw.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(InstrHw, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("maxLabelLen", maxLabelLen),
         TS_OP("activeApp", activeApp), TS_OP("clientApps", clientApps), TS_OP("newClientApp:", newClientApp),
         TS_OP("removeClientApp:", removeClientApp), TS_OP("labelSTR", labelSTR), TS_OP("labelSTR:", labelSTR),
         TS_FACTORY("instrHardwareCltn", instrHardwareCltn));
TS_CLASS(InterfHw, InstrHw, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("sysInfoPtr:", withSysInfo),
         TS_OP("sysInfoPtr", sysInfoRecord), TS_OP("motionCtrlInfoPtr", motionCtrlInfo));

rt::OrdCltn* InstrHw::clientApps() {
  if (!clients_) clients_ = rt::make<rt::OrdCltn>();
  return clients_;
}

InstrHw* InstrHw::newClientApp(rt::Object* app) {
  activeApp_ = app;
  rt::OrdCltn* list = clientApps();
  for (uint32_t i = 0; i < list->size(); ++i)
    if (list->at(static_cast<int>(i)) == app) return this;
  list->add(app);
  return this;
}

InstrHw* InstrHw::removeClientApp(rt::Object* app) {
  if (activeApp_ == app) activeApp_ = nullptr;
  if (clients_) clients_->remove(app);
  return this;
}

InstrHw* InstrHw::labelSTR(const char* text) {
  label_ = text ? text : "";
  return this;
}

rt::OrdCltn* InstrHw::instrHardwareCltn(const rt::Class*) {
  static rt::OrdCltn* const all = rt::make<rt::OrdCltn>();
  return all;
}

void InstrHw::terminate() {
  instrHardwareCltn()->remove(this);
  if (clients_) clients_->free();
  clients_ = nullptr;
  rt::Object::terminate();
}

InterfHw* InterfHw::withSysInfo(const rt::Class* cls, void* si) {
  const rt::Class* k = cls ? cls : staticClass();
  auto* hw = static_cast<InterfHw*>(k->perform(rt::sel<"new">).obj());
  if (hw) hw->si_ = static_cast<sysInfo*>(si);
  return hw;
}
