// The base-layer recession map of a recording head: the glass beside or around the poles measured
// against the reference surface of the pole-tip recession map's masks.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/record_owner.h"
#include "core/result_records.h"

class ParamCell;

class BaseLyrRecMatDC : public MatDC {
  TS_OBJECT(BaseLyrRecMatDC)
 public:
  BaseLyrRecMatDC() = default;
  explicit BaseLyrRecMatDC(rt::ArchiveInit a) : MatDC(a) {}
  BaseLyrRecMatDC(const BaseLyrRecMatDC&) = delete;
  static BaseLyrRecMatDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  DataCell* clear() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  uint32_t worldCoordExtent() const;

  void* TR_datamatPtr() { return &map_; }
  void* T_datamatPtr() { return &test_.m; }
  void* TR_peakvalInfoPtr() { return &pv_; }
  void* T_peakvalInfoPtr() { return &testPv_; }
  rt::Object* TR_peakvalDC() const { return peakvalDC(); }
  rt::Object* T_peakvalDC() const { return testPvDC_; }
  void* TR_windowInfoPtr() { return &allWindow_; }
  void* windowInfoPtr() { return &testWindow_; }
  void* R_plnSurfInfoPtr() { return &refFit_; }
  void* plnSurfInfoPtr() { return &testFit_; }

  enum Param { kTrim, kTrimMode, kRemove, kGlass, kSpikes, kSpikeHt, kEtchMode, kSigma, kParamCount };
  enum Attrib { aTrim, aTrimMode, aRemove, aGlass, aSpikes, aSpikeHt, kAttribCount };
  ParamCell* params[kParamCount] = {};
  ParamCell* attribs[kAttribCount] = {};
  double refPointsPct = 0, testPointsPct = 0;
  // Centre top, bottom, left and right recessions (phase counts).
  double centre[4] = {};

 protected:
  static BaseLyrRecMatDC* build(BaseLyrRecMatDC* c, rt::Object* model, rt::Object* lateral, rt::Object* height,
                                bool mr);

 private:
  int run(int* message);

 protected:
  // The levelling settings a run reads from the parameters and the model, and records back into
  // the attributes when it succeeds.
  struct LevelSteps {
    int trim = 0, trimMode = 0, remove = 0, spikes = 0;
    double spikeHt = 0;
    int32_t testOffset = 0, refOffset = 0;
  };
  LevelSteps levelSteps();
  void recordSteps(const LevelSteps& st);
  int levelAndMeasure(const LevelSteps& st, const windowInfo& R, const windowInfo& T, const mask* refMask,
                      const mask* testMask, double refArea, double testArea, double* rms);

  rt::Object* lateral_ = nullptr;
  rt::Object* angle_ = nullptr;
  DataOwner test_;
  peakvalInfo testPv_{};
  DataCell* testPvDC_ = nullptr;
  windowInfo allWindow_{}, testWindow_{};
  surfInfo refFit_{}, testFit_{};
};

// The base-layer map of the MR pole-tip map: the glass strips above and below the parent's
// defined band, inside its rectangular test window, measured against its reference window.
class MRBaseLyrRecMatDC : public BaseLyrRecMatDC {
  TS_OBJECT(MRBaseLyrRecMatDC)
 public:
  MRBaseLyrRecMatDC() = default;
  explicit MRBaseLyrRecMatDC(rt::ArchiveInit a) : BaseLyrRecMatDC(a) {}
  MRBaseLyrRecMatDC(const MRBaseLyrRecMatDC&) = delete;
  static MRBaseLyrRecMatDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                  rt::Object* height);
  DataCell* process() override;

 private:
  int runMR();
};
