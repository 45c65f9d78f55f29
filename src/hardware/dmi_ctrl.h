// An application's control of its position instrument (a displacement-measuring interferometer
// or an encoder on the stage): takes the instrument hardware, opens the instrument through the
// position-instrument controller, reads and converts positions, keeps two running sums whose
// averages give a displacement, and tracks the position live on the desktop and the video
// monitor with warnings for an unstable laser and for an instrument that cannot see its errors.
// Answers are message numbers (0 success); positions without an instrument are kNoValue.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "runtime/object.h"

struct mcInfo;
class DispText;
class Layer;
class StringLayer;

class DmiCtrl : public rt::Object {
  TS_OBJECT(DmiCtrl)
 public:
  DmiCtrl() = default;
  DmiCtrl(const DmiCtrl&) = delete;
  // "masterModel:": mode 24, index of air 1.0002714, nothing open. The four read-out objects are
  // made when the tracking first shows them: an application is built before any display exists.
  static DmiCtrl* newForModel(const rt::Class* cls, rt::Object* model);
  rt::Object* masterModel() const { return masterModel_; }
  sysInfo* sysInfoPtr() const { return sysInfo_; }
  DmiCtrl* dmiMode(int8_t mode);
  int8_t dmiMode() const { return dmiMode_; }
  DmiCtrl* indexAir(double index);
  double indexAir() const { return indexAir_; }
  DmiCtrl* forceReset(int32_t flag);
  bool isInitialized() const;
  int32_t initDmi();
  DmiCtrl* closeDmi();
  int32_t readPos();
  int32_t getPosInUnits(double* out, int32_t unit);
  int32_t readPosAcqArray(double* positions, int32_t length, int32_t unit);
  DmiCtrl* sumPos0();
  DmiCtrl* sumPos1();
  double avgPos0() const;
  double avgPos1() const;
  double displacement() const;
  double displacementInUnits(int32_t unit) const;
  double lastPos() const;
  double lastPosInUnits(int32_t unit) const;
  int32_t errorDetect() const;
  int32_t laserStable() const;
  // Tracks until the user interrupts: 0 for a mouse press, 916 for an abort, or the first
  // reading's failure. The read-out sits under `below` when given, else on the desktop's centre.
  int32_t trackMotion(Layer* below);
  // The same under a prompt on the desktop's middle (none for an empty text), taken off the
  // desktop again when the tracking ends.
  int32_t trackMotionPrompted(const char* prompt);
  void terminate() override;

  // The read-out layers, for those who show or check them (none before the first tracking).
  StringLayer* posTextLayer() const { return posTextLayer_; }
  StringLayer* errorDetectLayer() const { return errorDetectLayer_; }
  StringLayer* laserStableLayer() const { return laserStableLayer_; }

 private:
  void makeReadouts();
  // The raw value v converted by the kind as the displacement and the tracking read-out convert.
  double convert(double v, int32_t unit) const;
  rt::Object* hardware() const;

  rt::Object* masterModel_ = nullptr;
  int8_t dmiMode_ = 24;
  double indexAir_ = 1.0002714;
  double posSum0_ = 0, posSum1_ = 0;
  int32_t posCount0_ = 0, posCount1_ = 0;
  StringLayer* posTextLayer_ = nullptr;
  DispText* vidMonText_ = nullptr;
  StringLayer* errorDetectLayer_ = nullptr;
  StringLayer* laserStableLayer_ = nullptr;
  int32_t forceReset_ = 0;
  sysInfo* sysInfo_ = nullptr;
  mcInfo* mcRecord_ = nullptr;
  sysInfo* posState_ = nullptr;  // the record's position-instrument fields
};
