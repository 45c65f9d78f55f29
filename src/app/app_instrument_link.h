// The application's link to its instrument: the hardware object it shares with the other
// applications of the instrument (not owned: the instrument's binding makes and frees it, and an
// application leaves it before it goes) and the instrument context the application derived from
// it, the ramp multiplexer through which it drives the instrument's PZT. Binding other hardware
// forgets the context. It lives on the main thread, as the application does.
#pragma once
#include <cstdint>

namespace rt {
class Object;
}
class InstrHw;
class InterfHw;

class AppInstrumentLink {
 public:
  AppInstrumentLink() = default;
  AppInstrumentLink(const AppInstrumentLink&) = delete;
  AppInstrumentLink& operator=(const AppInstrumentLink&) = delete;

  rt::Object* hardware() const { return hardware_; }
  // The hardware as an instrument that keeps its client applications, or null.
  InstrHw* instrument() const;
  // The hardware as an interferometer's, or null (no hardware, or another kind).
  InterfHw* interferometer() const;
  // The interferometer's system record (a sysInfo): null without hardware or when it is no
  // interferometer.
  void* sysInfoPtr() const;
  // The hardware's motion-controller record (an mcInfo), null when it has none.
  void* motionCtrlInfoPtr() const;
  // The system record's motion-controller record (an mcInfo), null without either.
  void* mcInfoPtr() const;
  void bind(rt::Object* hw) {
    hardware_ = hw;
    contextSet_ = false;
  }

  bool contextSet() const { return contextSet_; }
  // The context's ramp multiplexer (0 until a context is set).
  int32_t rampMux() const { return rampMux_; }
  void setContext(int32_t rampMux) {
    rampMux_ = rampMux;
    contextSet_ = true;
  }

 private:
  rt::Object* hardware_ = nullptr;
  int32_t rampMux_ = 0;
  bool contextSet_ = false;
};
