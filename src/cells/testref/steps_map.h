// The steps map of the step-height application: the connected map under the mask editor's test
// and reference masks, freed of a plane, sphere or cylinder fitted to the reference, and the step
// between the two areas measured on every row or column, with the tilts of both areas and the
// test area's average height. It stands where the other applications keep their test/reference
// data set and carries the same ident.
#pragma once
#include <cstdint>

#include "analysis/texture/profiles/step_heights.h"
#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_set.h"

class PvDC;
class SelPC;

// Heights in the phase-count unit, angles in radians; each triple is L/T, R/B and fit.
struct stepsMapResults {
  double avgHeight;
  double nSteps[3];
  double avgStep[3], minStep[3], maxStep[3], rmsStep[3];
  double avgAngle[3], minAngle[3], maxAngle[3], rmsAngle[3];
};
static_assert(sizeof(stepsMapResults) == sizeof(stepMapInfo), "the measurement fills the record after its first value");

class StepHtMatDC : public DataSet {
  TS_OBJECT(StepHtMatDC)
 public:
  StepHtMatDC() = default;
  explicit StepHtMatDC(rt::ArchiveInit a) : DataSet(a) {}
  StepHtMatDC(const StepHtMatDC&) = delete;
  // Only the step-height application makes one: any other master model is refused (logged, nil).
  static StepHtMatDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  static StepHtMatDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                            rt::Object* height);
  StepHtMatDC* createParameters();
  StepHtMatDC* createAttributes();
  StepHtMatDC* createResults();
  StepHtMatDC* createPlots();
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent();

  void* datamatPtr() { return &steps_; }
  void* refMatPtr() { return &ref_; }
  void* tstMatPtr() { return &tst_; }
  void* pvInfoPtr() { return &pv_; }
  PvDC* peakvalDC() const { return pvDC_; }
  const stepsMapResults& results() const { return results_; }
  double tiltXTst() const { return tilt_[0]; }
  double tiltYTst() const { return tilt_[1]; }
  double tiltXRef() const { return tilt_[2]; }
  double tiltYRef() const { return tilt_[3]; }
  SelPC* removePC() const { return rem_; }
  SelPC* directionPC() const { return dir_; }
  SelPC* removedAC() const { return remAttr_; }
  SelPC* directionAC() const { return dirAttr_; }

  DataCell* process() override;
  DataCell* clear() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  // The run itself: a message number for the application or a library error; both 0 on success.
  void run(const datamat* source, int32_t* message, int* err);

  SelPC* rem_ = nullptr;
  SelPC* remAttr_ = nullptr;
  SelPC* dir_ = nullptr;
  SelPC* dirAttr_ = nullptr;
  rt::Object* heightCvtr_ = nullptr;
  rt::Object* lateralCvtr_ = nullptr;
  rt::Object* angleCvtr_ = nullptr;
  PvDC* pvDC_ = nullptr;
  datamat steps_{}, ref_{}, tst_{};
  stepsMapResults results_{};
  peakvalInfo pv_{};
  double tilt_[4]{};
  mask work_{};
};
