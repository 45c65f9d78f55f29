// The pole-tip recession map of a magnetoresistive head: the tips are found automatically in the
// intensity or phase map, rectangular test and reference windows follow them from run to run, the
// tip material is masked and split into P1-P3, and the combined data are levelled on the reference.
#pragma once
#include <cstdint>

#include "cells/poletip/pole_tip_rec_map.h"

class ParamCell;

class MRPoleTipRecMat1DC : public PoleTipRecMap {
  TS_OBJECT(MRPoleTipRecMat1DC)
 public:
  MRPoleTipRecMat1DC() = default;
  explicit MRPoleTipRecMat1DC(rt::ArchiveInit a) : PoleTipRecMap(a) {}
  MRPoleTipRecMat1DC(const MRPoleTipRecMat1DC&) = delete;
  static MRPoleTipRecMat1DC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                   rt::Object* linear, rt::Object* height);
  DataCell* process() override;
  DataCell* clear() override;
  DataCell* reset(int32_t flags) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  // Each answers 0 or a message number; moving answers 1 when the windows moved.
  int32_t makeMRPoleTipMasks();
  int32_t findMRPoleTip(const datamat* m, int16_t pos[2], int32_t* level, int32_t* found);
  int32_t moveMRPoleTipMasks(const datamat* m, const windowInfo* mw, const int16_t pos[2], int16_t offsets[2]);
  void showMasks() {}

  int32_t etchDataValid() const { return 0; }
  void* windowInfoPtr() { return &testData_; }
  void* testWindow() { return &testWindow_; }
  void* referenceWindow() { return &refWindow_; }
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

 private:
  int pixels(Param p) const;
  int run(int& message, int& late);

  MaskOwner masks_[4];
  windowInfo testWindow_{}, refWindow_{};
  int32_t topGap_ = 0, bottomGap_ = 0, topHeight_ = 0, bottomHeight_ = 0, refDistance_ = 0, refLength_ = 0;
  int32_t width_ = 0, regionX_ = 0, regionY_ = 0;
  windowInfo testData_{};
  int32_t geometryValid_ = 0;
};
