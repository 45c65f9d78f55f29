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

class NumPC;
class SelPC;

class RqiEncZoomMgr : public InstrumentMgr {
  TS_OBJECT(RqiEncZoomMgr)
 public:
  RqiEncZoomMgr() = default;
  // The "RQI Encoded Zoom" groups: parameters and attributes under the groups given, buttons in
  // the application's button list.
  RqiEncZoomMgr* addParametersToMasterModelMenu(rt::Object* parent);
  RqiEncZoomMgr* addAttributesToMasterModelMenu(rt::Object* parent);
  RqiEncZoomMgr* addActuatorsToMasterModel();
  // The instrument's magnification is kept through a reset of the attributes.
  RqiEncZoomMgr* addStaticAttributesToCltn(rt::Object* cltn);
  // New hardware: the standard magnifications offered again and the zoom read.
  RqiEncZoomMgr* newInstrHardware();
  // The instrument's standard magnifications above 0 as keys 0, 1, ... ("%5.3f"), or key 0
  // "None"; key 0 selected.
  RqiEncZoomMgr* setRqiEncZoomStdMagSelections();
  // The variable magnification's limits from the zoom's two limit positions.
  RqiEncZoomMgr* setRqiEncZoomVarMagRange();
  // The encoded zoom's magnification now, read from the application's instrument into the double
  // (0 when it cannot be read); answers the error number turned into its message, 0 on success.
  int32_t getRqiEncZoomCurMag(void* mag);
  // The instrument reports that the zoom moved: with a configured encoded zoom its magnification
  // is read (0 when it cannot be) and handed on as rqiEncZoomMagChanged:.
  RqiEncZoomMgr* rqiEncZoomPosChanged();
  // The zoom moved or was set: the instrument's magnification cell shows it (no value for 0) and
  // the application's calibrator panel hears it.
  RqiEncZoomMgr* rqiEncZoomMagChanged(double mag);
  // The data's magnification from an acquisition record or a data file's header.
  RqiEncZoomMgr* setAttrCellsFromAcqParms(void* acqParmsRecord);
  RqiEncZoomMgr* setAttrCellsFromDfAttr(void* dfAttrRecord);
  // The seven buttons.
  RqiEncZoomMgr* userSetRqiEncZoomMinMag();
  RqiEncZoomMgr* userSetRqiEncZoomMaxMag();
  RqiEncZoomMgr* userSetRqiEncZoomStdMag();
  RqiEncZoomMgr* userSetRqiEncZoomVarMag();
  RqiEncZoomMgr* userGetRqiEncZoomVarMag();
  RqiEncZoomMgr* userLockRqiEncZoom();
  RqiEncZoomMgr* userUnlockRqiEncZoom();
  // A command's failure: the zoom's own text when it gave one, else the message of the number
  // (the library error's when no message was given); the user-abort flag raised.
  RqiEncZoomMgr* errorCheck(int32_t err, int32_t message, const char* text);

 private:
  // The system record of a command (null: the message to report in *message).
  struct sysInfo* commandRecord(int32_t* message);
  RqiEncZoomMgr* move(int kind);
  SelPC* stdMag_ = nullptr;
  NumPC* varMag_ = nullptr;
  NumPC* instrMag_ = nullptr;
  NumPC* dataMag_ = nullptr;
};
