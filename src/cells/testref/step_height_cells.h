// The step-height results: one step per map row with its statistics ("Step Heights"), the mean
// height of the test area extended by the whole fringes of a nominal step ("Ext Step Height"), and
// one step per profile of a profile cell ("Step Height"). Steps are whole map height units; a row
// or profile without a measurable step is left out.
#pragma once
#include <cstdint>

#include "results/numeric/num1_dc.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"

class StepHtDC : public MnuDC {
  TS_OBJECT(StepHtDC)
 public:
  StepHtDC() = default;
  explicit StepHtDC(rt::ArchiveInit a) : MnuDC(a) {}
  static StepHtDC* masterModelHeightUnits(const rt::Class* cls, rt::Object* model, int32_t heightUnits,
                                          rt::Object* heightConverter);
  DataCell* process() override;
  NumDC* maxStepHtNumDC() const { return results_[0]; }
  NumDC* minStepHtNumDC() const { return results_[1]; }
  NumDC* avgStepHtNumDC() const { return results_[2]; }
  NumDC* stddevStepHtNumDC() const { return results_[3]; }
  NumDC* numStepsNumDC() const { return results_[4]; }
  double maxStepHt() const { return maxStepHt_; }
  double minStepHt() const { return minStepHt_; }
  double avgStepHt() const { return avgStepHt_; }
  double stddevStepHt() const { return stddevStepHt_; }
  int32_t numSteps() const { return numSteps_; }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  double maxStepHt_ = 0, minStepHt_ = 0, avgStepHt_ = 0, stddevStepHt_ = 0;
  int32_t numSteps_ = 0;
  NumDC* results_[5]{};
};

class ExtStepHtDC : public MnuDC {
  TS_OBJECT(ExtStepHtDC)
 public:
  ExtStepHtDC() = default;
  explicit ExtStepHtDC(rt::ArchiveInit a) : MnuDC(a) {}
  static ExtStepHtDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* heightConverter,
                                            rt::Object* linearConverter);
  // The extended step from the nominal step N (metres), one fringe's height F (metres) and the
  // test area's mean m (metres): k = floor(N / F + 0.5) fringes, then T + m or T - m, whichever
  // lies nearer N (a tie takes T - m). The wavelength error (c - N) / N x wavelength has no value
  // when N is 0.
  static void extend(double nominal, double fringe, double mean, double wavelength, double* step, double* awe);
  DataCell* process() override;
  double extStepHt() const { return extStepHt_; }
  double awe() const { return awe_; }

 private:
  rt::Object* heightCvtr_ = nullptr;
  double extStepHt_ = 0, awe_ = 0;
};

class StepHt1DC : public Num1DC {
  TS_OBJECT(StepHt1DC)
 public:
  StepHt1DC() = default;
  explicit StepHt1DC(rt::ArchiveInit a) : Num1DC(a) {}
  static StepHt1DC* masterModelNew(const rt::Class* cls, rt::Object* model);
  // Starts from no values, so a profile set that cannot be measured shows none of the last ones.
  int32_t calc() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
};
