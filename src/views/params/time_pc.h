// The time parameter cell: a duration or moment in seconds, not valid until one is set.
#pragma once
#include "model/cells/param_cell.h"

class TimePC : public ParamCell {
  TS_OBJECT(TimePC)
 public:
  TimePC() = default;
  explicit TimePC(rt::ArchiveInit a) : ParamCell(a) {}
  TimePC(const TimePC&) = default;
  // The same time while valid does nothing; otherwise valid and "changed".
  TimePC* time(double seconds);
  double time() const { return time_; }
  rt::CharString* valueDescr() override;
  rt::CharString* valueDescr(const char* text) override;
  ParamCell* copyContentsFrom(ParamCell* other) override;

 private:
  double time_ = 0;
};
