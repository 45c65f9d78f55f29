// The robust peak-to-valley "PVr" of a surface map: the peak-to-valley of its 36-term Zernike fit
// plus N times the rms of what the fit leaves, with the residual, the fit surface and the map
// clipped to a band of height PVr as maps of their own. The band is centred on the fit, typed in,
// or placed where the fewest points fall outside it.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/result_records.h"
#include "units/no_value.h"

class NumPC;
class SelPC;
class PvDC;

class PvrDC : public MatDC {
  TS_OBJECT(PvrDC)
 public:
  enum ClipMode : int32_t { kEqual = 0, kManual = 1, kAutomatic = 2 };
  enum SaveTarget : int32_t { kNone = 0, kResidual, kFit, kClipped };

  PvrDC();
  explicit PvrDC(rt::ArchiveInit a);
  PvrDC(const PvrDC& other);
  ~PvrDC() override;

  // "masterModel:": label "PVR", ident "D_PVR_MAT", its buttons, results, parameters and plots.
  static PvrDC* make(const rt::Class* cls, rt::Object* model);
  PvrDC* createActuatorCells();
  PvrDC* createResults();
  PvrDC* createParamCells();
  PvrDC* createPlots();

  DataCell* process() override;
  DataCell* reset(int32_t flags) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent();

  // The three maps, their groups and flags; the peak/valley record a group and plot scale to.
  void* resMatPtr() { return &res_; }
  void* fitMatPtr() { return &fit_; }
  void* clipMatPtr() { return &clip_; }
  rt::Object* resPvDC() const { return resPv_; }
  rt::Object* fitPvDC() const { return fitPv_; }
  rt::Object* clipPvDC() const { return clipPv_; }
  int32_t resDataValid() const { return resValid_; }
  int32_t fitDataValid() const { return fitValid_; }
  int32_t clipDataValid() const { return clipValid_; }
  void* resPvInfoPtr() { return scaled(&resPvInfo_); }
  void* fitPvInfoPtr() { return scaled(&fitPvInfo_); }
  void* clipPvInfoPtr() { return scaled(&clipPvInfo_); }

  double pvr() const { return pvr_; }
  double fitPV() const { return fitPV_; }
  double residualRms() const { return resRms_; }
  double clipHigh() const { return clipHigh_; }
  double clipLow() const { return clipLow_; }
  int32_t clippedCount() const { return clipped_; }

  // The save buttons: choose the map, then the interactive save.
  PvrDC* saveResidual();
  PvrDC* saveZernike();
  PvrDC* savePvr();
  PvrDC* saveTarget(int32_t target);
  int32_t anyDataToSave() override;
  // The chosen map to a file of one of the data kinds; the text of a refusal, or what the file
  // writer answers.
  rt::CharString* saveDataToAsWith(const char* path, int32_t code, int32_t option) override;
  rt::CharString* saveDataTo(const char* path) { return saveDataToAsWith(path, 2, 0); }

 private:
  datamat* target();
  void* scaled(peakvalInfo* own);
  ParamCell* param(const char* ident) const;
  int32_t selection(const char* ident, int32_t none) const;
  double number(const char* ident) const;
  // Removes from the residual the fitted terms of the kinds in `kinds` (a surface-removal bit set)
  // when keep is 1, of every other kind when keep is 0.
  int removeTerms(const zerngenInfo& gen, uint32_t kinds, bool keep);
  // A failure of the cell's own checks goes to the application as a message number, a library
  // error as its error; both stop the update pass.
  DataCell* failMessage(int32_t message);
  DataCell* failLibrary(int err);
  // An implausible PVr: said to the user when interactive, logged otherwise.
  void warn(const char* text, float seconds);
  // Sets the band limits; false when the cell has failed.
  bool placeBand(const datamat* in, double w);

  datamat res_{}, fit_{}, clip_{};
  peakvalInfo srcPvInfo_{}, resPvInfo_{}, fitPvInfo_{}, clipPvInfo_{};
  rt::Object* resPv_ = nullptr;
  rt::Object* fitPv_ = nullptr;
  rt::Object* clipPv_ = nullptr;
  int32_t resValid_ = 0, fitValid_ = 0, clipValid_ = 0;
  int32_t clipped_ = kNoCount;
  double pvr_ = kNoValue, fitPV_ = kNoValue, resRms_ = kNoValue, clipHigh_ = kNoValue, clipLow_ = kNoValue;
  int32_t target_ = kNone;

 public:
  static constexpr int32_t kNoCount = 2147483647;
};
