// The stepper-controller panel: a data set that operates the MicroLYNX stepper controller of the
// instrument (its position instrument of kind 5) through the pi_microlynx_ driver. Its buttons
// home, read and reset the axis, track its position on the desktop and in the video monitor, and
// store and go to five positions; "Last Reading:" shows the last position read.
//
// Positions are whole micrometres on the controller and doubles in micrometres (unit code 18)
// here, shown through the application's linear converter. The exec operations answer a message
// number (0 for success); the user operations send a non-zero one to the application's
// errorNum:. Wherever the program took the axis from the joystick, it gives it back before the
// operation ends, whatever happened in between.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "model/cells/data_set.h"
#include "units/no_value.h"

class DispText;
class Layer;
class NumPC;
class StringLayer;

class MicroLynxDC : public DataSet {
  TS_OBJECT(MicroLynxDC)
 public:
  static constexpr int kPositions = 5;
  static constexpr int32_t kMicrometres = 18;
  // The waits for the end of a motion: polls 500 ms apart. The wait for homing ends quietly after
  // kHomePolls (the search goes on by itself); a move is followed until it ends or the user
  // aborts, however long it takes.
  static constexpr int kHomePolls = 100;
  static constexpr int32_t kPollMs = 500;

  MicroLynxDC() = default;
  explicit MicroLynxDC(rt::ArchiveInit a) : DataSet(a) {}

  // "masterModel:linearUnitsConverter:": the read-outs, the buttons, the five position cells and
  // the "Last Reading:" result; not yet initialised.
  static MicroLynxDC* make(const rt::Class* cls, rt::Object* model, rt::Object* linear);

  DataCell* process() override { return this; }
  const rt::Class* configClass() override;
  void terminate() override;

  void* sysInfoPtr() const { return controller_; }
  double lastReading() const { return lastReading_; }

  // User commands (the buttons).
  MicroLynxDC* homeMicrolynx();
  MicroLynxDC* resetMicrolynx();
  MicroLynxDC* readMicrolynx();
  MicroLynxDC* trackMicrolynx();
  MicroLynxDC* setIndexPosition(int32_t index);
  MicroLynxDC* gotoIndexPosition(int32_t index);
  MicroLynxDC* setPos1() { return setIndexPosition(0); }
  MicroLynxDC* setPos2() { return setIndexPosition(1); }
  MicroLynxDC* setPos3() { return setIndexPosition(2); }
  MicroLynxDC* setPos4() { return setIndexPosition(3); }
  MicroLynxDC* setPos5() { return setIndexPosition(4); }
  MicroLynxDC* gotoPos1() { return gotoIndexPosition(0); }
  MicroLynxDC* gotoPos2() { return gotoIndexPosition(1); }
  MicroLynxDC* gotoPos3() { return gotoIndexPosition(2); }
  MicroLynxDC* gotoPos4() { return gotoIndexPosition(3); }
  MicroLynxDC* gotoPos5() { return gotoIndexPosition(4); }

  // The work behind them: a message number, 0 for success.
  int32_t initMicrolynx();
  int32_t execHomeMicrolynx();
  int32_t execReadMicrolynx();
  int32_t execResetMicrolynx();
  int32_t execGotoPosition(int32_t micrometres);
  // Follows the position until the user interrupts: 916 for Escape, 0 for a mouse press.
  int32_t trackMotion(Layer* prompt);
  MicroLynxDC* closeMicrolynx();

  NumPC* positionCell(int n) const { return n >= 1 && n <= kPositions ? positions_[n - 1] : nullptr; }
  int32_t needsInit() const { return needsInit_; }
  StringLayer* posTextLayer() const { return posText_; }
  StringLayer* limitLayer() const { return limitNotice_; }
  StringLayer* zstopLayer() const { return zstopNotice_; }
  DispText* monitorText() const { return monitorText_; }

 private:
  void createCells(rt::Object* linear);
  rt::Object* hardware();
  void report(int32_t message);
  void updateResults();
  int32_t controllerCheck();
  // The ending of the exec operations: the message for a library error unless one is set, and
  // the joystick given back when it was taken.
  int32_t finish(int32_t message, int err, bool joystickTaken);
  // Polls the status until the bits of `done` are all set, at most `polls` times (0: no limit);
  // 0 also when the polls run out, the library's error, or ERR_TIDEBASE_ABORTED with the axis
  // stopped when the user aborts.
  int waitForMotion(uint32_t mask, uint32_t done, int polls);

  NumPC* positions_[kPositions] = {};
  double lastReading_ = kNoValue;
  StringLayer* posText_ = nullptr;
  DispText* monitorText_ = nullptr;
  StringLayer* limitNotice_ = nullptr;
  StringLayer* zstopNotice_ = nullptr;
  int32_t needsInit_ = 1;
  sysInfo* controller_ = nullptr;
};
