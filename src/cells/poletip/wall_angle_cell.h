// The map cell of the wall-angle application: the processed height map of its phase pipeline,
// then the wall-angle analysis of its raised band (ABS) and the recessed bands beside it (TPC),
// with their heights, widths and wall angles and the three band maps.
#pragma once
#include <cstdint>

#include "analysis/slider/wall_angle.h"
#include "cells/phase/phase_map_cell.h"

class NumPC;

class WallAngMatDC : public PhMatDC {
  TS_OBJECT(WallAngMatDC)
 public:
  WallAngMatDC();
  explicit WallAngMatDC(rt::ArchiveInit a);
  WallAngMatDC(const WallAngMatDC& other);
  ~WallAngMatDC() override;
  static WallAngMatDC* masterModelOptionsResultsPlots(const rt::Class* cls, rt::Object* model, uint32_t options,
                                                      uint32_t results, uint32_t plots);
  PhMatDC* createParameters() override;
  PhMatDC* createAttributes() override;
  PhMatDC* createResults() override;
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  DataCell* reset(int32_t flags) override;
  DataCell* clear() override;
  void terminate() override;

  void* absMatPtr() { return &abs_; }
  void* leftTpcMatPtr() { return &leftTpc_; }
  void* rightTpcMatPtr() { return &rightTpc_; }
  int32_t leftTpcValid() const { return leftValid; }
  int32_t rightTpcValid() const { return rightValid; }
  NumPC* depthParam() const { return depth_; }
  NumPC* depthAttrib() const { return depthA_; }

  double tpcHeight = 0, leftHeight = 0, rightHeight = 0;
  double absWidth = 0, leftWidth = 0, rightWidth = 0;
  double leftAngle = 0, rightAngle = 0;
  int32_t leftValid = 0, rightValid = 0;

 private:
  int analyse();
  NumPC* depth_ = nullptr;
  NumPC* depthA_ = nullptr;
  datamat abs_{}, leftTpc_{}, rightTpc_{};
};
