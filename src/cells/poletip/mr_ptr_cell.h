// The pole-tip recession map of a magnetoresistive head: the tips are found automatically in the
// intensity or phase map, rectangular test and reference windows follow them from run to run, the
// tip material is masked and split into P1-P3, and the combined data are levelled on the reference.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/record_owner.h"
#include "core/result_records.h"

class ParamCell;

class MRPoleTipRecMat1DC : public MatDC {
  TS_OBJECT(MRPoleTipRecMat1DC)
 public:
  MRPoleTipRecMat1DC() = default;
  explicit MRPoleTipRecMat1DC(rt::ArchiveInit a) : MatDC(a) {}
  MRPoleTipRecMat1DC(const MRPoleTipRecMat1DC&) = delete;
  static MRPoleTipRecMat1DC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                   rt::Object* linear, rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  DataCell* clear() override;
  DataCell* reset(int32_t flags) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  uint32_t worldCoordExtent() const;

  // Each answers 0 or a message number; moving answers 1 when the windows moved.
  int32_t makeMRPoleTipMasks();
  int32_t findMRPoleTip(const datamat* m, int16_t pos[2], int32_t* level, int32_t* found);
  int32_t moveMRPoleTipMasks(const datamat* m, const windowInfo* mw, const int16_t pos[2], int16_t offsets[2]);
  void showMasks() {}

  void* TR_datamatPtr() { return &map_; }
  void* T_datamatPtr() { return &test_.m; }
  void* etch_datamatPtr() { return &etch_.m; }
  int32_t etchDataValid() const { return 0; }
  void* p1_datamatPtr() { return &pole_[0].m; }
  void* p2_datamatPtr() { return &pole_[1].m; }
  void* p3_datamatPtr() { return &pole_[2].m; }
  void* TR_peakvalInfoPtr() { return &pv_; }
  void* T_peakvalInfoPtr() { return &testPv_; }
  rt::Object* TR_peakvalDC() const;
  rt::Object* T_peakvalDC() const { return testPvDC_; }
  rt::Object* refTiltDC() const { return refTiltDC_; }
  void* TR_windowInfoPtr() { return &allWindow_; }
  void* windowInfoPtr() { return &testData_; }
  void* R_plnSurfInfoPtr() { return &refPlane_; }
  void* plnSurfInfoPtr() { return &testPlane_; }
  void* testWindow() { return &testWindow_; }
  void* referenceWindow() { return &refWindow_; }
  void* poleRegionWindow() { return &poleRegion_; }
  void* maskModeDefinedWindow() { return &definedWindow_; }
  int32_t ptrMRMaskValid() const { return geometryValid_; }
  void* poleTipMaskAll() { return &masks_[0].m; }
  void* poleTipMask1() { return &masks_[1].m; }
  void* poleTipMask2() { return &masks_[2].m; }
  void* poleTipMask3() { return &masks_[3].m; }
  double poleTipRegionSizeX() const;
  double poleTipRegionSizeY() const;
  double nomP1Width() const;

  // The parameter cells in the order of the data model, and the attributes.
  enum Param {
    kRefDistance, kRefLength, kTopGap, kTopHeight, kBottomGap, kBottomHeight, kWidth, kRemove, kSearch, kRegionX,
    kRegionY, kSpikes, kSpikeHt, kSep12, kSep23, kP1Width, kParamCount
  };
  enum Attrib { aRemove, aSearch, aSpikes, aSpikeHt, kAttribCount };
  ParamCell* params[kParamCount] = {};
  ParamCell* attribs[kAttribCount] = {};
  double refPointsPct = 0, refRadCrv = 0, testPointsPct = 0;

 private:
  int pixels(Param p) const;
  int run(int& message, int& late);

  rt::Object* lateral_ = nullptr;
  rt::Object* height_ = nullptr;
  rt::Object* angle_ = nullptr;
  DataOwner test_, etch_, pole_[3];
  MaskOwner masks_[4];
  windowInfo testWindow_{}, refWindow_{}, poleRegion_{}, definedWindow_{};
  int32_t topGap_ = 0, bottomGap_ = 0, topHeight_ = 0, bottomHeight_ = 0, refDistance_ = 0, refLength_ = 0;
  int32_t width_ = 0, regionX_ = 0, regionY_ = 0;
  peakvalInfo testPv_{};
  DataCell* testPvDC_ = nullptr;
  DataCell* refTiltDC_ = nullptr;
  windowInfo allWindow_{}, testData_{};
  surfInfo refPlane_{}, testPlane_{};
  int32_t geometryValid_ = 0;
};
