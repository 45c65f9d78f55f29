// The radius scale: a sphere's radius of curvature from a slide under a DMI, measured at the cat's
// eye and at the confocal position (or at either alone). Its surface map turns the stored
// cat's-eye fit, the slide distance, the transmission sphere's f-number and the part diameter,
// with the confocal map, into the radius.
#pragma once
#include <cstdint>

#include "applications/app_families.h"
#include "core/map/data_extent.h"
#include "core/records.h"
#include "core/result_records.h"

class BoolPC;
class Dialog;
class NumPC;
class SelPC;
struct sysInfo;

// The focus (Z) position in millimetres: the DMI where it closes the Z loop, else the focus axis;
// 0 or the library error of the read (the position is left as it was).
int radsl_focus_position(sysInfo* si, double* mm);

TS_LEAST_APP(RadSlApp, OrvaneApp, static App* newRadiusScale(const rt::Class* cls);
             App* createParameters() override; App* createAttributes() override; App* createChildren() override;
             rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             App* addMaskEditorChildDependents() override { return this; }
             App* removeMaskEditorChildDependents() override { return this; }
             DataSet* loadData() override; rt::CharString* loadDataFrom(const char* path) override;
             App2* generate() override; App* setAppSpecificAttrCells() override;
             void updateBecause(rt::Object* sender, rt::Sel aspect) override; void terminate() override;
             int32_t getSlideSequenceDialog(); static Dialog* slideSequenceDialog();
             bool acquirePhase(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* ac,
                               acmat* acMat, datamat* cv1, datamat* cv2, datamat* cn, datamat* stdDev, datamat* mod,
                               datamat* rampCal, datamat* rampSlope, datamat* peakFrame, datamat* errMat,
                               dfAttr* errAttr, int32_t* uiErr) override;
             double catseyeLateralRadius() const { return catseyeLateralRadius_; }
             void* catseyeSizeInfoPtr() { return &catseyeSizeInfo_; }
             void* catseyeSphSurfInfoPtr() { return &catseyeSphSurfInfo_; }
             double slideDistance() const { return slideDistance_; }
             double TS_fnumber() const { return tsFNumber_; }
             double partDiameter() const { return partDiameter_; }
             double dmiPosition() const { return dmiPosition_; }
             protected: double catseyeLateralRadius_ = 0; dataExtent catseyeSizeInfo_{};
             surfInfo catseyeSphSurfInfo_{}; int32_t slideSequence_ = 0, slideMotion_ = 0;
             double slideDistance_ = 0, nomRadCurv_ = 0, tsFNumber_ = 0, partDiameter_ = 0, dmiPosition_ = 0;
             int32_t scriptRunning_ = 0;
             private: DataCell* intensityMap_ = nullptr; DataCell* intensityProfile_ = nullptr;
             DataCell* surfaceMapDC_ = nullptr; DataCell* surfaceProfileDC_ = nullptr; DataCell* dmiTest_ = nullptr;
             NumPC* nomRadCurvPC_ = nullptr; NumPC* positionPC_[2] = {}; rt::Object* scriptFilePC_[2] = {};);
