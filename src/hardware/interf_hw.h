// The instrument hardware object: the generic hardware with its label, its client applications
// and the one in control, and the interferometer hardware holding the instrument's system record,
// which brings every instrument device up at program start (asking the user at each failure),
// shuts them down at exit, resets them on request and opens the motion controller.
#pragma once
#include <cstdint>
#include <string>

#include "core/result_records.h"
#include "files/data_file/data_file_header.h"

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
  virtual InstrHw* newClientApp(rt::Object* app);
  virtual InstrHw* removeClientApp(rt::Object* app);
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

  // ---- start-up, shut-down and reset of the devices
  // The program's start-up of the instrument; only the first call does anything.
  static const rt::Class* initAllInterfHardware(const rt::Class* cls = nullptr);
  static const rt::Class* shutdownAllInstruments(const rt::Class* cls = nullptr);
  static const rt::Class* clearAllVideoMonitors(const rt::Class* cls = nullptr);
  // The user's instrument reset: null, or a new text saying what failed (the caller shows it).
  rt::CharString* reset();
  InterfHw* clearVideoMonitor();
  InterfHw* initDynWaveGen(int32_t startup);
  // Null, or (report 0) a new text of the failure.
  rt::CharString* saveFtpMaterials(int32_t ask, int32_t report);
  // 0 when the stage can tilt (focus), else the message number saying why not.
  int32_t motionCtrlTilt() const;
  int32_t motionCtrlFocus() const;
  InterfHw* newClientApp(rt::Object* app) override;
  InterfHw* removeClientApp(rt::Object* app) override;

  // ---- the motion controller
  // The whole motion start-up (startup 1 at program start, 0 on a reset from an application).
  InterfHw* initMotionCtrl(int32_t startup);
  // One attempt to open the controller, talking to the user about a failure; the outputs are
  // cleared first and may be null.
  int32_t initMotion(sysInfo* si, const char* config, const char* device, int32_t startup, int32_t clearErrors,
                     int32_t firstTry, int32_t lastTry, int32_t* continueWithoutMotion, int32_t* quit,
                     int32_t* exitCode);

  // Forgets that start-up ran, the no-configuration flag and the hardware object (tests).
  static void resetProcessState();

 private:
  sysInfo* si_ = nullptr;
};

// Forgets that a motion start-up found no configuration (tests).
void resetMotionProcessState();

// What the hardware object shows and asks, and how it leaves the program: the program's dialogs
// and quitProgram by default. A question answers 1 for YES.
struct interfHwUi {
  void* (*show)(const char* text);
  void (*remove)(void* box);
  int (*decide)(const char* text);
  int (*decideError)(const char* text);
  int (*decideWarning)(const char* text);
  int (*decideErrorYesNo)(const char* text, const char* yes, const char* no);
  void (*confirmError)(const char* text);
  void (*viewLogFile)();
  // Does not return in the program.
  void (*quit)(int status);
};
extern interfHwUi interf_hw_ui;
void interf_hw_default_ui();

// Where the start-up finds the system calibration file of system 1: the path, or empty when there
// is none (then the program runs without hardware). The program installs its finder.
extern std::string (*interf_hw_calibration_file)();

// The Snapfringe subtraction slots of the system records, read at start-up: slot s (0..8) may be
// used only when loaded[s] is set, which means both of its records were read.
struct snapfringeSubtract {
  zerngenInfo zernike[9];
  dfAttr attr[9];
  int8_t loaded[9];
};
snapfringeSubtract* sf_subtract_slots(const sysInfo* si);
