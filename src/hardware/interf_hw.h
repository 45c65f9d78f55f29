// The instrument hardware object, as far as the data cells need it yet: the generic hardware with
// its label, its client applications and the one in control, and the interferometer hardware
// holding the instrument's system record. Start-up and shut-down of the devices come with the
// hardware layer.
#pragma once
#include <cstdint>
#include <string>

#include "core/sys_info.h"
#include "runtime/object.h"
#include "runtime/ord_cltn.h"

namespace rt {
class CharString;
}

class InstrHw : public rt::Object {
  TS_OBJECT(InstrHw)
 public:
  InstrHw() = default;
  InstrHw(const InstrHw&) = delete;
  rt::Object* activeApp() const { return activeApp_; }
  rt::OrdCltn* clientApps();
  // The application becomes the active one and a client.
  InstrHw* newClientApp(rt::Object* app);
  InstrHw* removeClientApp(rt::Object* app);
  static int32_t maxLabelLen() { return 30; }
  InstrHw* labelSTR(const char* text);
  const char* labelSTR() const { return label_.c_str(); }
  // The process's instruments in the order they were set up; an application chooses among them by
  // index. The collection holds no shares: an instrument leaves it when it goes.
  static rt::OrdCltn* instrHardwareCltn(const rt::Class* cls = nullptr);
  void terminate() override;

 private:
  std::string label_;
  rt::Object* activeApp_ = nullptr;
  rt::OrdCltn* clients_ = nullptr;
};

class InterfHw : public InstrHw {
  TS_OBJECT(InterfHw)
 public:
  InterfHw() = default;
  static InterfHw* withSysInfo(const rt::Class* cls, void* si);
  sysInfo* sysInfoPtr() const { return si_; }
  void* sysInfoRecord() const { return si_; }
  // The system record's motion controller record, or none without a motion controller.
  void* motionCtrlInfo() const { return si_ ? si_->motionCtrlInfo : nullptr; }
  // The hardware label "<model> Id <unit> SN <serial>" of a system type, cut to maxLabelLen
  // characters; the system index does not enter it. A new text.
  static rt::CharString* labelFor(const rt::Class* cls, int32_t systemType, int32_t unit, int32_t serial,
                                  int32_t sysIndex);
  // The label of this instrument's own system record.
  rt::CharString* defaultLabel();

 private:
  sysInfo* si_ = nullptr;
};
