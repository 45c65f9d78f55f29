// The roundness profile: every definition is read as a circle about its first point, the height
// map is sampled round it, a piston, line or circle form is removed (optionally levelled after a
// circle), optionally the once-per-revolution term too, and the phase profile's filter, test
// points and peak/valley follow. Shown with a polar plot and a chart.
#pragma once
#include "cells/phase/phase_profile_cell.h"

class RdSlcDC : public PhSlcDC {
  TS_OBJECT(RdSlcDC)
 public:
  RdSlcDC() = default;
  explicit RdSlcDC(rt::ArchiveInit a) : PhSlcDC(a) {}
  static RdSlcDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                        rt::Object* angular, rt::Object* height);
  RdSlcDC* createParameters();
  RdSlcDC* createAttributes();
  RdSlcDC* createPlots();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  DataCell* process() override;
  void terminate() override;

 private:
  rt::Object* angleCvt_ = nullptr;
  BoolPC* levelAfter_ = nullptr;
  BoolPC* levelAfterA_ = nullptr;
  BoolPC* remove1Upr_ = nullptr;
  BoolPC* remove1UprA_ = nullptr;
};
