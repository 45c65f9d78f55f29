// The pole-tip recession map of a recording head: the application's phase map cut into a test
// area around the poles and a reference area on the air-bearing surface around it, levelled on
// the reference, with the poles found inside the test area, split into P1-P3, and handed as maps
// and masks to the recession cells below it.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/record_owner.h"
#include "core/result_records.h"

class NumPC;
class SelPC;
class BoolPC;
class ParamCell;

class PoleTipRecMat1DC : public MatDC {
  TS_OBJECT(PoleTipRecMat1DC)
 public:
  PoleTipRecMat1DC() = default;
  explicit PoleTipRecMat1DC(rt::ArchiveInit a) : MatDC(a) {}
  PoleTipRecMat1DC(const PoleTipRecMat1DC&) = delete;
  static PoleTipRecMat1DC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                 rt::Object* linear, rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  DataCell* clear() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  uint32_t worldCoordExtent() const;

  void* TR_datamatPtr() { return &map_; }
  void* T_datamatPtr() { return &test_.m; }
  void* etch_datamatPtr() { return &etch_.m; }
  int32_t etchDataValid() const { return etchValid_; }
  void* p1_datamatPtr() { return &pole_[0].m; }
  void* p2_datamatPtr() { return &pole_[1].m; }
  void* p3_datamatPtr() { return &pole_[2].m; }
  void* TR_peakvalInfoPtr() { return &pv_; }
  void* T_peakvalInfoPtr() { return &testPv_; }
  rt::Object* TR_peakvalDC() const;
  rt::Object* T_peakvalDC() const { return testPvDC_; }
  rt::Object* refTiltDC() const { return refTiltDC_; }
  void* TR_windowInfoPtr() { return &allWindow_; }
  void* windowInfoPtr() { return &testWindow_; }
  void* R_plnSurfInfoPtr() { return &refPlane_; }
  void* plnSurfInfoPtr() { return &testPlane_; }
  void* poleRegionWindow() { return &poleRegion_; }
  void* etchRegionWindow() { return &etchRegion_; }
  void* maskModeDefinedWindow() { return &definedWindow_; }
  void* testMask() { return &masks_[0].m; }
  void* referenceMask() { return &masks_[1].m; }
  void* poleTipMaskAll() { return &masks_[2].m; }
  void* poleTipMask1() { return &masks_[3].m; }
  void* poleTipMask2() { return &masks_[4].m; }
  void* poleTipMask3() { return &masks_[5].m; }
  int32_t maskMode() const;
  int32_t numberPoles() const;
  double nominalEtchWidth() const;
  double nomP1Width() const;
  double poleTipRegionSizeX() const;
  double poleTipRegionSizeY() const;
  DataCell* reset(int32_t flags) override;

  // The parameter cells by ident order of the data model, and the attributes.
  enum Param {
    kMaskMode, kRefFrom, kRefDistance, kRefLength, kTopGap, kTopHeight, kBottomGap, kBottomHeight, kDefinedWidth,
    kTrim, kTrimMode, kRemove, kPoleType, kReject, kSearch, kRegionX, kRegionY, kPhaseCutoff, kIntensCutoff,
    kPoles, kSpikes, kSpikeHt, kEtchWidth, kEtchCutoff, kDeletePct, kSep12, kSep23, kSigma, kP1Width, kParamCount
  };
  enum Attrib {
    aMaskMode, aTrim, aTrimMode, aRemove, aPoleType, aSearch, aEtchWidth, aRegionX, aRegionY, aIntensCutoff,
    aPhaseCutoff, aEtchCutoff, aReject, aPoles, aSpikes, aSpikeHt, kAttribCount
  };
  ParamCell* params[kParamCount] = {};
  ParamCell* attribs[kAttribCount] = {};
  double refPointsPct = 0, refRadCrv = 0, testPointsPct = 0;

 private:
  struct Run;
  int runAll(Run& r);
  int prepareReference(Run& r);
  int searchPoles(Run& r);
  int fillPoles(Run& r);
  int automaticAreas(Run& r);
  int separatePoles(Run& r);
  void etchArea(Run& r);

  rt::Object* lateral_ = nullptr;
  rt::Object* height_ = nullptr;
  rt::Object* angle_ = nullptr;
  DataOwner test_, etch_, pole_[3];
  MaskOwner masks_[6];
  windowInfo poleRegion_{}, etchRegion_{}, definedWindow_{};
  peakvalInfo testPv_{};
  DataCell* testPvDC_ = nullptr;
  DataCell* refTiltDC_ = nullptr;
  windowInfo allWindow_{}, testWindow_{};
  surfInfo refPlane_{}, testPlane_{};
  int32_t etchValid_ = 0;
};
