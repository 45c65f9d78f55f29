// The pole-tip recession map of a recording head: the application's phase map cut into a test
// area around the poles and a reference area on the air-bearing surface around it, levelled on
// the reference, with the poles found inside the test area, split into P1-P3, and handed as maps
// and masks to the recession cells below it.
#pragma once
#include <cstdint>

#include "cells/poletip/pole_tip_rec_map.h"

class NumPC;
class SelPC;
class BoolPC;
class ParamCell;

class PoleTipRecMat1DC : public PoleTipRecMap {
  TS_OBJECT(PoleTipRecMat1DC)
 public:
  PoleTipRecMat1DC() = default;
  explicit PoleTipRecMat1DC(rt::ArchiveInit a) : PoleTipRecMap(a) {}
  PoleTipRecMat1DC(const PoleTipRecMat1DC&) = delete;
  static PoleTipRecMat1DC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                 rt::Object* linear, rt::Object* height);
  DataCell* process() override;
  DataCell* clear() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  int32_t etchDataValid() const { return etchValid_; }
  void* windowInfoPtr() { return &testWindow_; }
  void* etchRegionWindow() { return &etchRegion_; }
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

 private:
  struct Run;
  int runAll(Run& r);
  int prepareReference(Run& r);
  int searchPoles(Run& r);
  int fillPoles(Run& r);
  int automaticAreas(Run& r);
  int separatePoles(Run& r);
  void etchArea(Run& r);

  MaskOwner masks_[6];
  windowInfo etchRegion_{}, testWindow_{};
  int32_t etchValid_ = 0;
};
