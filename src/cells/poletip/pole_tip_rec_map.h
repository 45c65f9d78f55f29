// What the recording head's and the magnetoresistive head's pole-tip recession maps
// (PoleTipRecMat1DC, MRPoleTipRecMat1DC) share: the maps, statistics and planes they hand to the
// cells below them under the names those cells ask for, the converters they were made with, and
// the tree of results and plots they hang below themselves. It is no class of the run time: each
// map registers the operations as its own. The steps of their runs they share are in
// pole_tip_steps.h.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/record_owner.h"
#include "core/result_records.h"

class PoleTipRecMap : public MatDC {
 public:
  PoleTipRecMap() = default;
  explicit PoleTipRecMap(rt::ArchiveInit a) : MatDC(a) {}
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;

  void* TR_datamatPtr() { return &map_; }
  void* T_datamatPtr() { return &test_.m; }
  void* etch_datamatPtr() { return &etch_.m; }
  void* p1_datamatPtr() { return &pole_[0].m; }
  void* p2_datamatPtr() { return &pole_[1].m; }
  void* p3_datamatPtr() { return &pole_[2].m; }
  void* TR_peakvalInfoPtr() { return &pv_; }
  void* T_peakvalInfoPtr() { return &testPv_; }
  rt::Object* TR_peakvalDC() const;
  rt::Object* T_peakvalDC() const { return testPvDC_; }
  rt::Object* refTiltDC() const { return refTiltDC_; }
  void* TR_windowInfoPtr() { return &allWindow_; }
  void* R_plnSurfInfoPtr() { return &refPlane_; }
  void* plnSurfInfoPtr() { return &testPlane_; }
  void* poleRegionWindow() { return &poleRegion_; }
  void* maskModeDefinedWindow() { return &definedWindow_; }

  double refPointsPct = 0, refRadCrv = 0, testPointsPct = 0;

 protected:
  // The map's identity, converters and "Save Data" button, as both are made.
  void start(rt::Object* lateral, rt::Object* height);
  // The results and plots below the map (the test area's size with testSize; the reference fit's
  // coefficients when refFit is given); the map then listens to the application.
  void hangTree(rt::Object* model, rt::Object* lateral, rt::Object* height, bool testSize, surfInfo* refFit);

  rt::Object* lateral_ = nullptr;
  rt::Object* height_ = nullptr;
  rt::Object* angle_ = nullptr;
  DataOwner test_, etch_, pole_[3];
  peakvalInfo testPv_{};
  DataCell* testPvDC_ = nullptr;
  DataCell* refTiltDC_ = nullptr;
  windowInfo allWindow_{}, poleRegion_{}, definedWindow_{};
  surfInfo refPlane_{}, testPlane_{};
};
