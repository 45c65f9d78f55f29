// The time parameter cell: a duration or moment in seconds, not valid until one is set. Saving
// makes the current time the one revert goes back to.
#pragma once
#include "model/cells/param_cell.h"

class TimePC : public ParamCell {
  TS_OBJECT(TimePC)
 public:
  TimePC() = default;
  explicit TimePC(rt::ArchiveInit a) : ParamCell(a) {}
  TimePC(const TimePC&) = default;
  // The same time while valid does nothing; otherwise valid and "changed". The first time set
  // is also the saved time.
  TimePC* time(double seconds);
  double time() const { return time_; }
  double savedTime() const { return savedTime_; }
  ParamCell* revert() override;
  rt::CharString* valueDescr() override;
  rt::CharString* valueDescr(const char* text) override;
  ParamCell* copyContentsFrom(ParamCell* other) override;
  const rt::Class* configClass() override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;

 private:
  double time_ = 0;
  double savedTime_ = 0;
  int32_t reserved_ = 0;  // kept so that files of this layout load
};
