/*
 * Tracks which applications use an instrument and which one is in control, and composes the
 * instrument's label from its system record. InterfHw::withSysInfo attaches the record first,
 * because defaultLabel reads it, then hands the text from labelFor to the base class, which keeps
 * a copy. One collection serves the whole process; withSysInfo does not enter the new object in
 * it, but terminate takes the object out.
 */
#include "hardware/interf_hw.h"

#include <cstdio>
#include <iterator>

#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(InstrHw, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("maxLabelLen", maxLabelLen),
         TS_OP("activeApp", activeApp), TS_OP("clientApps", clientApps), TS_OP("newClientApp:", newClientApp),
         TS_OP("removeClientApp:", removeClientApp), TS_OP("labelSTR", labelSTR), TS_OP("labelSTR:", labelSTR),
         TS_FACTORY("instrHardwareCltn", instrHardwareCltn));
TS_CLASS(InterfHw, InstrHw, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("sysInfoPtr:", withSysInfo),
         TS_OP("sysInfoPtr", sysInfoRecord), TS_OP("motionCtrlInfoPtr", motionCtrlInfo),
         TS_FACTORY("labelFor::::", labelFor), TS_OP("defaultLabel", defaultLabel),
         TS_FACTORY("initAllInterfHardware", initAllInterfHardware),
         TS_FACTORY("shutdownAllInstruments", shutdownAllInstruments),
         TS_FACTORY("clearAllVideoMonitors", clearAllVideoMonitors), TS_OP("reset", reset),
         TS_OP("clearVideoMonitor", clearVideoMonitor), TS_OP("initDynWaveGen:", initDynWaveGen),
         TS_OP("saveFtpMaterials::", saveFtpMaterials), TS_OP("motionCtrlTilt", motionCtrlTilt),
         TS_OP("motionCtrlFocus", motionCtrlFocus), TS_OP("newClientApp:", newClientApp),
         TS_OP("removeClientApp:", removeClientApp), TS_OP("initMotionCtrl:", initMotionCtrl));

rt::OrdCltn* InstrHw::clientApps() {
  if (!clients_) clients_ = rt::make<rt::OrdCltn>();
  return clients_;
}

// A known application is made active again without a second entry, so one removal is enough to
// drop it.
InstrHw* InstrHw::newClientApp(rt::Object* app) {
  activeApp_ = app;
  rt::OrdCltn* list = clientApps();
  for (uint32_t i = 0; i < list->size(); ++i)
    if (list->at(static_cast<int>(i)) == app) return this;
  list->add(app);
  return this;
}

// Removing the active application leaves none active; no other client is promoted. Removing a
// different client keeps the active one.
InstrHw* InstrHw::removeClientApp(rt::Object* app) {
  if (activeApp_ == app) activeApp_ = nullptr;
  if (clients_) clients_->remove(app);
  return this;
}

InstrHw* InstrHw::labelSTR(const char* text) {
  label_ = text ? text : "";
  return this;
}

// Created on the first call and kept until the process ends, so callers may hold the pointer.
rt::OrdCltn* InstrHw::instrHardwareCltn(const rt::Class*) {
  static rt::OrdCltn* const all = rt::make<rt::OrdCltn>();
  return all;
}

// The collection holds no share, so the object must leave it before it goes, or a dangling pointer
// would stay behind.
void InstrHw::terminate() {
  instrHardwareCltn()->remove(this);
  if (clients_) clients_->free();
  clients_ = nullptr;
  rt::Object::terminate();
}

// Creation goes through the class's own "new", so a subclass gets its own type; null is returned
// if that yields nothing. The label text is freed here because labelSTR has copied it.
InterfHw* InterfHw::withSysInfo(const rt::Class* cls, void* si) {
  const rt::Class* k = cls ? cls : staticClass();
  auto* hw = static_cast<InterfHw*>(k->perform(rt::sel<"new">).obj());
  if (hw) {
    hw->si_ = static_cast<sysInfo*>(si);
    rt::CharString* label = hw->defaultLabel();
    hw->labelSTR(label->str());
    label->free();
  }
  return hw;
}

namespace {

// The model name of each system type 1..35, blank-padded to eleven characters; types 5 and 7
// are one model, so are 11 and 13; 9 and 10 were never given a name.
constexpr const char* kModelNames[] = {
    "Unknown    ", "TS Flat 100", "TS Flat 200", "TS Flat 300", "TS Micro 10", "TS Micro 20", "TS Micro 15",
    "TS Micro 20", "TS Scan 100", "Unknown    ", "Unknown    ", "TS Disk 400", "TS Disk 410", "TS Disk 400",
    "TS Lens 500", "TS Lens 510", "TS Film 600", "TS Head 700", "TS Head 710", "TS Head 720", "TS Snap 800",
    "TS Snap 810", "TS Wave 900", "TS Wave 910", "TS Flat 120", "TS Flat 220", "TS Micro 30", "TS Micro 40",
    "TS Scan 110", "TS Scan 120", "TS Lens 520", "TS Film 610", "TS Head 730", "TS Snap 820", "TS Wave 920",
    "TS Flat 320"};

}  // namespace

// Types outside the table take entry 0. Type 3, unit 1, serial 42 gives "TS Flat 300 Id 1 SN
// 000042", 26 characters, so the cut to 30 matters only for long unit or serial numbers.
rt::CharString* InterfHw::labelFor(const rt::Class*, int32_t systemType, int32_t unit, int32_t serial, int32_t) {
  const char* name = systemType > 0 && systemType < int32_t(std::size(kModelNames)) ? kModelNames[systemType]
                                                                                      : kModelNames[0];
  char full[64];
  // The unit is narrowed to a signed byte, so 200 would print as -56.
  std::snprintf(full, sizeof full, "%s Id %1d SN %6.6d", name, int(int8_t(unit)), int(serial));
  char label[64];
  std::snprintf(label, sizeof label, "%.*s", int(maxLabelLen()), full);
  return rt::make<rt::CharString>(label);
}

rt::CharString* InterfHw::defaultLabel() {
  if (!si_) return labelFor(nullptr, 0, 0, 0, 0);
  return labelFor(nullptr, si_->system_type, si_->unitNumber, si_->sysSerial, si_->sysIndex);
}
