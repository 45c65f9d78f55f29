/*
 * Answers questions about the instrument from one borrowed hardware pointer. Its class, or whether
 * it answers to a selector, is checked before use, so missing or unsuitable hardware gives null.
 * mcInfoPtr goes through the interferometer's system record, while motionCtrlInfoPtr asks the
 * hardware itself, so one can be null without the other.
 */
#include "app/app_instrument_link.h"

#include "core/sys_info.h"
#include "hardware/interf_hw.h"

InstrHw* AppInstrumentLink::instrument() const {
  return hardware_ && hardware_->isKindOf(InstrHw::staticClass()) ? static_cast<InstrHw*>(hardware_) : nullptr;
}

InterfHw* AppInstrumentLink::interferometer() const {
  return hardware_ && hardware_->isKindOf(InterfHw::staticClass()) ? static_cast<InterfHw*>(hardware_) : nullptr;
}

void* AppInstrumentLink::sysInfoPtr() const {
  InterfHw* hw = interferometer();
  return hw ? hw->sysInfoPtr() : nullptr;
}

void* AppInstrumentLink::motionCtrlInfoPtr() const {
  return hardware_ && hardware_->respondsTo(rt::sel<"motionCtrlInfoPtr">) ? hardware_->perform(rt::sel<"motionCtrlInfoPtr">).ptr()
                                                                          : nullptr;
}

void* AppInstrumentLink::mcInfoPtr() const {
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  return si ? si->motionCtrlInfo : nullptr;
}
