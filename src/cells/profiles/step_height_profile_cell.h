// The step-height profile: along every straight profile line it takes the height map's profile
// and those of the test-area and reference-area maps of its source (the steps map), and measures
// the step between the two areas: the fitted step, the steps projected to the left and right
// transitions, and their angles, one value per profile (infinity: none).
#pragma once
#include <vector>

#include "cells/profiles/profile_cell.h"

class StepHtSlcDC : public SlcDC {
  TS_OBJECT(StepHtSlcDC)
 public:
  StepHtSlcDC() = default;
  explicit StepHtSlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  StepHtSlcDC(const StepHtSlcDC&) = delete;
  static StepHtSlcDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  static StepHtSlcDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                            rt::Object* height);
  StepHtSlcDC* createResults();
  StepHtSlcDC* createPlots();
  // Takes no definitions for a slice mode that is not a straight line.
  SlcDC* sliceDefsModeUpdate(rt::OrdCltn* defs, int32_t mode, int32_t update) override;
  DataCell* process() override;
  DataCell* clear() override;
  void terminate() override;
  const rt::Class* configClass() override;

  // 0 fitted step, 1 projected step left, 2 right, 3 fitted angle, 4 projected angle left, 5 right.
  dbl_ary* resultArray(int k) { return &results_[k]; }
  void* fitStpArray() { return &results_[0]; }
  void* prjStpLftArray() { return &results_[1]; }
  void* prjStpRgtArray() { return &results_[2]; }
  void* fitAngArray() { return &results_[3]; }
  void* prjAngLftArray() { return &results_[4]; }
  void* prjAngRgtArray() { return &results_[5]; }
  const std::vector<slice*>& testCltn() const { return test_; }
  const std::vector<slice*>& refCltn() const { return ref_; }

 private:
  void freeLists();
  dbl_ary results_[6]{};
  std::vector<slice*> ref_;
  std::vector<slice*> test_;
  rt::Object* lateralCvt_ = nullptr;
  rt::Object* heightCvt_ = nullptr;
  rt::Object* angleCvt_ = nullptr;
};
