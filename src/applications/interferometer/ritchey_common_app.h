// The Ritchey-Common test of a large flat in the diverging beam of a sphere: the sphere measured
// alone, then the flat at two test angles; each measurement is filed in a slot of its own (1 the
// sphere, 2 and 3 the angles) with the part's distance, angle, diameter and orientation, and the
// calculation combines the three into the flat's height map.
#pragma once
#include <cstdint>

#include "applications/app_families.h"
#include "core/records.h"

class MnuPC;
class NumPC;
class SelPC;

// What an angle measurement was taken with (metres, degrees, the orientation key); -1 and 'X'
// before any.
struct RcAngleRecord {
  double distance = -1, angle = -1, diameter = -1;
  char orientation = 'X';
};

// The four part settings the library functions take.
struct RcPart {
  char orientation;
  double distance, angle, diameter;
};

TS_LEAST_APP(RitcheyCommonApp, OrvaneApp, static App* newRitcheyCommon(const rt::Class* cls);
             ~RitcheyCommonApp() override;
             App* createActuators() override; App* createParameters() override; App* createAttributes() override;
             App* createChildren() override; rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             App* measure() override; DataCell* process() override; DataCell* reset(int32_t flags) override;
             App* execAnalyze() override; App2* freeAcMatsOnLoad() override; App2* freeCnMatsOnLoad() override;
             App2* setAttrCellsFromDfAttr(void* attr) override;
             App2* setDfAttrFromAcq(dfAttr* attr, acqParms* ap, acParms* ac, sysInfo* si, int32_t ringOfFire) override;
             void terminate() override;
             App* measSphereMode() { return selectMode(1); }
             App* measAngle1Mode() { return selectMode(2); }
             App* measAngle2Mode() { return selectMode(3); }
             App* userCalc(); int32_t calc(); App* userClear(); App* resetSeries(); App* userTransform();
             int32_t transformData(datamat* target); App* setAngleMeasAttrs(); App* resetAngleMeasAttributes();
             App* updateAngleAttrCells(); int32_t checkAngleAttrsValidForCalc() const;
             DataCell* pvDC() const { return pvDC_; } int32_t testValid() const { return testValid_; }
             void* phaseDataPtr(); void* angle1TranxData() { return &tranx_[0]; }
             void* angle2TranxData() { return &tranx_[1]; } void* rcErrTranxData() { return &tranx_[2]; }
             int32_t ang1DataValid() const { return tranxValid_[0]; }
             int32_t ang2DataValid() const { return tranxValid_[1]; }
             int32_t rcErrDataValid() const { return tranxValid_[2]; }
             int32_t measMode() const { return measMode_; }
             const RcAngleRecord& angleRecord(int k) const { return angleMeasAttrs_[k]; }
             double calcAngle(int k) const { return calcAngle_[k]; }
             private: App* selectMode(int32_t mode);
             // The part settings of the selected angle mode (its own angle parameter).
             RcPart partSettings() const;
             // Angle mode: the index of its record (0 or 1), else -1.
             int angleIndex() const { return measMode_ == 2 ? 0 : measMode_ == 3 ? 1 : -1; }
             DataCell* phaseMapDC_ = nullptr; DataCell* resultSlcDC_ = nullptr; DataCell* pvDC_ = nullptr;
             DataCell* tranxDC_[3] = {};
             NumPC* distance_ = nullptr; SelPC* orientation_ = nullptr; NumPC* angle_[2] = {};
             NumPC* diameter_ = nullptr;
             SelPC* modeAttr_ = nullptr; SelPC* doneAttr_[3] = {};
             NumPC* distanceAttr_ = nullptr; SelPC* orientationAttr_ = nullptr; NumPC* angleAttr_[2] = {};
             NumPC* diameterAttr_ = nullptr; NumPC* calcAngleAttr_[2] = {}; NumPC* calcCenterAttr_[2] = {};
             int32_t measMode_ = -1; RcAngleRecord angleMeasAttrs_[2];
             int32_t testValid_ = 0; int32_t tranxValid_[3] = {};
             datamat tranx_[3] = {};
             double calcAngle_[2] = {1.7976931348623157e308, 1.7976931348623157e308};
             double calcCenter_[2] = {};);
