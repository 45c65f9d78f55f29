// The stability test of the instrument's displacement-measuring interferometer: for a chosen time
// it reads the DMI position over and over and keeps the last, largest and smallest reading, the
// drift range, mean and population standard deviation, the number of readings and the elapsed
// time; a live read that tracks the position until the user stops it; and a reset of the DMI.
// All DMI work goes through the application's DMI control, which the test does not own.
//
// Positions are metres. During a test the result cells are refreshed only after the first
// reading, after every tenth and once at the end of a complete test, so that the loop runs as fast
// as the DMI answers; the statistics fields take every reading at once.
#pragma once
#include <cstdint>

#include "model/cells/data_set.h"

class DmiCtrl;
class NumDC;
class NumPC;
class SelPC;

class DmiTestDC : public DataSet {
  TS_OBJECT(DmiTestDC)
 public:
  DmiTestDC() = default;
  explicit DmiTestDC(rt::ArchiveInit a) : DataSet(a) {}
  DmiTestDC(const DmiTestDC&) = default;
  // "masterModel:dmiCtrl:linearUnitsConverter:".
  static DmiTestDC* masterModelDmiCtrlLinear(const rt::Class* cls, rt::Object* model, rt::Object* dmiCtrl,
                                             rt::Object* linear);
  DataCell* process() override { return this; }
  const rt::Class* configClass() override;
  int32_t dmiMode() const;
  DmiTestDC* resetDmiDriftStats();
  DmiTestDC* calcDmiDriftStats();
  // The user commands; a failure goes to the application's message area.
  DmiTestDC* testDmiDrift();
  DmiTestDC* readDmi();
  DmiTestDC* resetDmi();
  void terminate() override;

  // The calendar clock of the test (whole seconds); tests replace it.
  static int64_t (*clock)();

  double lastReading() const { return last_; }
  double largestReading() const { return largest_; }
  double smallestReading() const { return smallest_; }
  double driftRange() const { return range_; }
  double driftMean() const { return mean_; }
  double driftStdDev() const { return stdDev_; }
  double numReadings() const { return count_; }
  double testTime() const { return testTime_; }
  double dmiPosition() const { return position_; }
  NumPC* testTimeCell() const { return testTimeCell_; }
  SelPC* modeCell() const { return modeCell_; }

 private:
  DmiCtrl* dmi() const;
  // The mode and the application's index of air to the DMI control.
  void configureDmi();
  void report(int32_t message);
  void refreshResults(bool first);

  rt::Object* dmiCtrl_ = nullptr;  // not owned
  SelPC* modeCell_ = nullptr;
  NumPC* testTimeCell_ = nullptr;
  NumDC* positionCell_ = nullptr;
  double last_ = 0, largest_ = 0, smallest_ = 0, range_ = 0, mean_ = 0, stdDev_ = 0, count_ = 0, testTime_ = 0;
  double sum_ = 0, sumSquares_ = 0;
  int64_t startTime_ = 0;
  double position_ = 0;
};
