#include "app/app_instrument_link.h"

#include "hardware/interf_hw.h"

InstrHw* AppInstrumentLink::instrument() const {
  return hardware_ && hardware_->isKindOf(InstrHw::staticClass()) ? static_cast<InstrHw*>(hardware_) : nullptr;
}

InterfHw* AppInstrumentLink::interferometer() const {
  return hardware_ && hardware_->isKindOf(InterfHw::staticClass()) ? static_cast<InterfHw*>(hardware_) : nullptr;
}
