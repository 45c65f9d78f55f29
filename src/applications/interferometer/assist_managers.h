// The interferometer's assistance managers: the base of those made with the application and its
// stage-control manager (automatic nulling and radius of curvature, each in its own file) and the
// encoded zoom. The encoded zoom's manager reads
// the zoom's magnification and tells the calibrator when it changes.
#pragma once
#include "hardware/instrument_managers.h"

class AssistMgr : public InstrumentMgr {
  TS_OBJECT(AssistMgr)
 public:
  AssistMgr() = default;
  // "masterModel:stageControlMgr:".
  static AssistMgr* newForModelStages(const rt::Class* cls, rt::Object* model, rt::Object* stages);
  rt::Object* stageControlMgr() const { return stages_; }

 private:
  rt::Object* stages_ = nullptr;
};

class RqiEncZoomMgr : public InstrumentMgr {
  TS_OBJECT(RqiEncZoomMgr)
 public:
  RqiEncZoomMgr() = default;
  RqiEncZoomMgr* addParametersToMasterModelMenu(rt::Object*) { return this; }
  RqiEncZoomMgr* addAttributesToMasterModelMenu(rt::Object*) { return this; }
  RqiEncZoomMgr* addStaticAttributesToCltn(rt::Object*) { return this; }
  RqiEncZoomMgr* newInstrHardware() { return this; }
  // The encoded zoom's magnification now, read from the application's instrument into the double
  // (0 when it cannot be read); answers the error number, 0 on success.
  int32_t getRqiEncZoomCurMag(void* mag);
  // The instrument reports that the zoom moved: with a configured encoded zoom its magnification
  // is read (0 when it cannot be) and handed on as rqiEncZoomMagChanged:.
  RqiEncZoomMgr* rqiEncZoomPosChanged();
  // The zoom moved or was set: the application's calibrator panel hears the new magnification.
  RqiEncZoomMgr* rqiEncZoomMagChanged(double mag);
};
