// The radius of curvature of a spherical part: the manager acquires it at the confocal position
// (the reference focus at the part's centre of curvature) and at the cat's eye (the focus on the
// vertex), reads the Z encoder at each, and takes the radius as the distance moved corrected by
// the residual power or focus of the two maps. Its calibration measures a reference sphere of
// known radius with both factors at 1 and keeps nominal / measured as the instrument's factors.
#pragma once
#include <cstdint>

#include "applications/interferometer/assist_managers.h"
#include "core/records.h"

class App2;
class BoolPC;
class NumPC;
class SelPC;
struct acParms;
struct acqParms;
struct dfAttr;
struct mcInfo;
struct sysInfo;
struct windowInfo;

// The radius group of an acquisition record (held in its manager block).
struct acqRadCrv {
  uint8_t rad_crv_measure;    // 1: acquire at both positions
  float rad_crv_nominal;      // millimetres; also the signed stage move between the positions
  int32_t rad_crv_sequence;   // 1 "Confocal->Catseye", 0 "Catseye->Confocal"
  float rad_crv_focus_cal;
  float rad_crv_power_cal;
};
acqRadCrv* rad_crv_group(acqParms* ap);
const acqRadCrv* rad_crv_group(const acqParms* ap);

// The two surface types of the positions.
constexpr int16_t kConfocalSurface = 201, kCatseyeSurface = 202;

// The distance moved between the positions (metres): catZ - conZ for sequence 1, conZ - catZ
// for 0; no value (the largest float) for any other sequence.
float rad_crv_distance_moved(float conZ, float catZ, int32_t sequence);
// (distance + catNullErr - conNullErr) x factor, single precision; no value when the distance has
// none.
float rad_crv_radius(float distance, float conNullErr, float catNullErr, float factor);
// The factor a calibration keeps: nominal / mean of the measured radii; 0 (none) when the mean
// is 0 or not finite.
float rad_crv_cal_factor(float nominal, float sum, int32_t count);

class RadCrvMgr : public AssistMgr {
  TS_OBJECT(RadCrvMgr)
 public:
  RadCrvMgr() = default;
  // "masterModel:stageControlMgr:": also the application's nulling manager and the records of a
  // calibration's two positions.
  static RadCrvMgr* newForModelStages(const rt::Class* cls, rt::Object* model, rt::Object* stages);
  RadCrvMgr* autoNullMgr(rt::Object* m);
  rt::Object* autoNullMgr() const { return autoNull_; }

  RadCrvMgr* addParametersToMasterModel();
  RadCrvMgr* addAttributesToMasterModel();
  RadCrvMgr* addActuatorsToMasterModel();
  // Option 0x100 fills the group from the cells and the system's factors, 0x200 sets both
  // factors to 1 (the calibration measures with none). 0, or 614 without a record.
  int32_t setAcqParmsSysInfoPtrOptions(void* acqParmsRecord, void* sysInfoRecord, uint32_t options);
  RadCrvMgr* updateAttributes(void* acqParmsRecord);
  RadCrvMgr* setAttrCellsFromDfAttr(void* dfAttrRecord);

  // The two-position measurement on the application's records (the manager's own while
  // calibrating): 0 or a message number; after a failure past the first acquisition the stage is
  // taken back to where the move started.
  int32_t acquireRadCrv(void* sysInfoRecord, void* maxWindow, void* acWindow, void* acParmsRecord,
                        void* acqParmsRecord, void* errMat, void* errAttr);
  int32_t checkRadCrvParameters(void* acqParmsRecord, void* sysInfoRecord);
  // The Z encoder in metres (no value without an encoder axis): 0 or a message number.
  int32_t getEncoderPosition(float* metres, mcInfo* mc);
  // A position's data-file attributes: the application's, then the surface type, Z position,
  // sequence, radius factors and the nulling factors of that position. 0 or a message number.
  int32_t setDfAttr(dfAttr* attr, acqParms* ap, acParms* ac, sysInfo* si, double time, int32_t surface, float z);
  // The radius from the power (the focus) terms of the two maps of the manager's records.
  int32_t calcRadCrvPower(float* radius, acqParms* ap);
  int32_t calcRadCrvFocus(float* radius, acqParms* ap);
  // The power (focus) of a map in waves, negated as the radius formula takes it.
  int32_t getPowerFor(datamat* map, float* waves, acqParms* ap);
  int32_t getFocusFor(datamat* map, float* waves, acqParms* ap);

  // The calibration command and its steps.
  RadCrvMgr* userRadiusCalibrate();
  int32_t execRadiusCalibrate();
  int32_t getNumRadCalAveragesFromUser(int32_t* count);
  int32_t doRadiusCalibrate(int32_t count);
  int32_t measureRadCrv(float* power, float* focus);
  int32_t setRadiusCalibrateParameters(sysInfo* si, windowInfo* maxWindow, windowInfo* acWindow, acParms* ac,
                                       acqParms* ap);
  int32_t writeCalFile(sysInfo* si);

  int32_t calibrating() const { return calibrating_; }
  dfAttr* confocalDfAttr() const { return confocalDfAttr_; }
  dfAttr* catseyeDfAttr() const { return catseyeDfAttr_; }
  datamat* confocalDatamat() { return &confocalDatamat_; }
  datamat* catseyeDatamat() { return &catseyeDatamat_; }
  void terminate() override;

 private:
  App2* app() const;
  // The records of the positions: the manager's own while calibrating, else the application's.
  bool positionRecords(acmat** conAc, acmat** catAc, datamat** conCn, datamat** catCn, dfAttr** conAttr,
                       dfAttr** catAttr);
  int32_t radiusFrom(float* radius, acqParms* ap, bool power);
  int32_t acquireOne(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* ac, acmat* acMat,
                     datamat* cn, datamat* errMat, dfAttr* errAttr, datamat* cv1, datamat* cv2);

  BoolPC* measure_ = nullptr;
  NumPC* nominal_ = nullptr;
  SelPC* sequence_ = nullptr;
  BoolPC* attrMeasure_ = nullptr;
  NumPC* attrNominal_ = nullptr;
  SelPC* attrSequence_ = nullptr;
  NumPC* attrFocusCal_ = nullptr;
  NumPC* attrPowerCal_ = nullptr;
  rt::Object* autoNull_ = nullptr;
  int32_t calibrating_ = 0;
  acmat confocalAcmat_{}, catseyeAcmat_{};
  datamat confocalDatamat_{}, catseyeDatamat_{};
  dfAttr* confocalDfAttr_ = nullptr;
  dfAttr* catseyeDfAttr_ = nullptr;
};
