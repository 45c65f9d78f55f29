// What the operations of the script interface share: one call's arguments by position and its
// message, the GUI lock around work on windows and applications, the session's file rules, and
// the tables of operations each file of the interface contributes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "script/session.h"

class App;
struct mcInfo;
struct sysInfo;
namespace rt {
class CharString;
class Class;
class Object;
}  // namespace rt

namespace script_ops {

constexpr size_t kMessageSize = 512;
constexpr const char* kNotImplemented = " Feature is not implemented. ";

class Call {
 public:
  Call(int argc, bi_app_arg* args, char* message) : argc_(argc), args_(args), message_(message) {}
  const bi_app_arg* arg(int k, char kind) const { return k < argc_ && args_[k].kind == kind ? &args_[k] : nullptr; }
  const char* text(int k) const {
    const bi_app_arg* a = arg(k, 's');
    return a && a->s ? a->s : nullptr;
  }
  bool integer(int k, int32_t* out) const {
    const bi_app_arg* a = arg(k, 'i');
    if (a) *out = a->i;
    return a != nullptr;
  }
  bool real(int k, double* out) const {
    if (const bi_app_arg* a = arg(k, 'r')) return *out = a->d, true;
    int32_t i = 0;
    if (!integer(k, &i)) return false;
    *out = i;
    return true;
  }
  // The session's application ('a') or an object named by its id ('i') that is of the class;
  // nil with bad set when an id names none.
  rt::Object* target(int k, const rt::Class* kind, bool* bad) const;
  int fail(const char* text) const {
    std::snprintf(message_, kMessageSize, "%s", text);
    return 1;
  }
  int failf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // A message object that an operation answered (freed here): failure with its text.
  int outcome(rt::CharString* why) const;
  // The failure text of the operation that set the abort flag: the application's message.
  int aborted(App* app) const;
  int malformed() const { return fail(" Bad arguments of an application call. "); }
  char* message() const { return message_; }

 private:
  int argc_;
  bi_app_arg* args_;
  char* message_;
};

// The GUI lock for the length of an operation that touches the desktop or an application; the
// abort flag is clear before the work and when the operation answers. The claim waits a bounded
// time: a thread that never lets go makes the operation fail (with an empty text, as a refused
// claim does) and leaves a line in the log, instead of hanging the script for ever.
class Locked {
 public:
  static constexpr int kWaitMs = 30000;
  Locked();
  ~Locked();
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// A file the session may not touch (restricted sessions read and write only below their data
// directories): true after the failure text.
bool refused(const Call& call, const char* path, int write);

// The session's path of a file a script names, and whether the session may open it (false after
// the failure text).
bool sessionFile(const Call& call, const char* text, int write, std::string* path);

// The session's application of the call (argument 0), nil when there is none.
App* sessionApp(const Call& call);

// The instrument checks: the application's interferometer hardware, and with it the system
// record of a board it drives; nil after the failure text (" There is no active instrument. ",
// " Active instrument is not an interferometer. ").
rt::Object* interferometerHw(const Call& call, App* app);
sysInfo* interferometer(const Call& call, App* app);

// The camera width and height in pixels and the lateral resolution in metres per pixel (0:
// unknown) of the application's camera.
void cameraSizeAndRes(App* app, int32_t* w, int32_t* h, double* res);

// A message box of the kind (2 error, 3 warning, else plain) shown for that many seconds under the
// GUI lock; nothing when the lock is refused.
void show_timed_message(const char* text, int32_t kind, float seconds);

// The motion record of the application's instrument hardware, or nil after the failure text
// (" There is no active instrument. ", " There is no active motion controller. ").
mcInfo* motionRecord(const Call& call, App* app);
// 0 for no error, else the failure with the text of the library's error number.
int failWithError(const Call& call, int err);
// The quantity of an axis by its letter: 10 a length, 30 an angle, 0 neither.
int32_t axisUnitKind(char letter);

// A restricted (remote) session changes the calibration or writes the instrument's objects
// directly only where the remote settings allow it: true after the failure text.
bool calibrationRefused(const Call& call);
// A physical action a remote client's script commands goes to the log with the client it came
// from; nothing outside such a session.
void noteRemoteAction(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The frame of an operation that answers one real of the session's application: the value that
// `read` finds (false after its failure text) goes to the result argument k.
int answerReal(const Call& call, int k, const std::function<bool(App*, double*)>& read);
// The frame of a calibration value set from argument 1: `field` finds it (nil after its failure
// text); a value outside [lo, hi], the no-value number too, fails with the range message.
int setInRange(const Call& call, double lo, double hi, const std::function<double*(App*)>& field);

struct Operation {
  const char* name;
  int (*run)(const Call& call);
};

// The item operations (reading, setting and pressing the items of an application's windows).
extern const Operation kItemOperations[];
extern const size_t kItemOperationCount;
// The dialog operations (boxes, prompts and the chooser).
extern const Operation kDialogOperations[];
extern const size_t kDialogOperationCount;
// The window operations (finding, raising, closing and printing windows, saving statistics).
extern const Operation kWindowOperations[];
extern const size_t kWindowOperationCount;
// The light, data and measurement operations.
extern const Operation kMeasureOperations[];
extern const size_t kMeasureOperationCount;
// The file-type directories and the machine-vision operations.
extern const Operation kVisionOperations[];
extern const size_t kVisionOperationCount;
// The instrument devices' operations (zoom, homing) and the remote-control status.
extern const Operation kInstrumentOperations[];
extern const size_t kInstrumentOperationCount;
// The motion operations (axes, groups, turret, joystick, lookup tables) and the DMI operations.
extern const Operation kMotionOperations[];
extern const size_t kMotionOperationCount;
extern const Operation kDmiOperations[];
extern const size_t kDmiOperationCount;
// The system, calibration-value and mode operations.
extern const Operation kSystemOperations[];
extern const size_t kSystemOperationCount;
// The stage pattern's values by name, its files, moves, runs and modal editing.
extern const Operation kPatternValueOperations[];
extern const size_t kPatternValueOperationCount;
// The instrument devices: MicroLYNX, clamps and automatic focus, zoom, wand, encoded zoom, wave
// monitor.
extern const Operation kDeviceOperations[];
extern const size_t kDeviceOperationCount;
// The raw service-data transfers to CAN nodes.
extern const Operation kSdoOperations[];
extern const size_t kSdoOperationCount;
// The stage-pattern operations (free positions, a position's status).
extern const Operation kPatternOperations[];
extern const size_t kPatternOperationCount;

// The mask and fiducial editor operations.
extern const Operation kMaskOperations[];
extern const size_t kMaskOperationCount;
// The automatic functions, the resets and the annotations found by label.
extern const Operation kAutoOperations[];
extern const size_t kAutoOperationCount;
// Lateral calibration, the stored wavelength-tuning acquisition and the calibration markers.
extern const Operation kCalibrationOperations[];
extern const size_t kCalibrationOperationCount;
// The camera's area of interest and the data operations.
extern const Operation kDataOperations[];
extern const size_t kDataOperationCount;
// The fiducial search, its settings and its read-outs.
extern const Operation kFiducialOperations[];
extern const size_t kFiducialOperationCount;

}  // namespace script_ops
