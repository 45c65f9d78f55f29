// The by-products of the phase acquisition shown as maps: the standard-deviation, peak-frame,
// modulation and PZT calibration maps. Each is a window onto a matrix the application owns and
// fills while it acquires: the cell neither copies nor frees that matrix, it only finds it (the
// data operation on the application), computes its peak and valley and offers the usual results
// and plots. No mask, trim, fit or filter is ever applied to what they show.
//
// The application hides them from the data-set menus outside diagnostics mode; without data (the
// validity operation false) a cell stays empty and says nothing.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "cells/map_cell.h"

// The family's common part: the map found by the last process and its peak/valley step.
class AcqMapDC : public MatDC {
  TS_OBJECT(AcqMapDC)
 public:
  AcqMapDC() = default;
  explicit AcqMapDC(rt::ArchiveInit a) : MatDC(a) {}
  // A copy points at the same application record, which it does not own either.
  AcqMapDC(const AcqMapDC&) = default;
  // The application's matrix of the last process; null before the first.
  datamat* datamatPtr() override { return shown_; }
  using MatDC::datamatPtr;
  DataCell* process() override;
  const rt::Class* configClass() override;
  // The application's camera extent, so that plots mirror the rows as for camera data.
  uint32_t worldCoordExtent() const;

 protected:
  // Whether a map without one valid point leaves the window empty without a message.
  virtual bool silentWhenAllBad() const { return true; }
  // After a successful peak/valley step.
  virtual void processed() {}

 private:
  datamat* shown_ = nullptr;  // not owned
};

#define TS_ACQ_MAP(C, Silent, ...)                                    \
  class C : public AcqMapDC {                                         \
    TS_OBJECT(C)                                                      \
   public:                                                            \
    C() = default;                                                    \
    explicit C(rt::ArchiveInit a) : AcqMapDC(a) {}                    \
    C(const C&) = default;                                            \
    static C* masterModelConverters(const rt::Class* cls, rt::Object* model, __VA_ARGS__); \
                                                                      \
   protected:                                                         \
    bool silentWhenAllBad() const override { return Silent; }         \
  };

// In phase counts through the height converter ("masterModel:lateralUnitsConverter:
// heightUnitsConverter:"): a window of no data is no error.
TS_ACQ_MAP(StdDevMatDC, true, rt::Object* lateral, rt::Object* height)
TS_ACQ_MAP(PeakFrameMatDC, true, rt::Object* lateral, rt::Object* height)
// Plain numbers ("masterModel:lateralUnitsConverter:"): a window of no data is reported.
TS_ACQ_MAP(ModMatDC, false, rt::Object* lateral)
TS_ACQ_MAP(RampCalMatDC, false, rt::Object* lateral)
#undef TS_ACQ_MAP

// The children every member carries, with its extra results: the peak/valley group (stored as
// the cell's), the extras, the statistics, the five map plots and the histogram; lateral values
// in pixels, heights in the given unit and converter.
void add_acq_map_children(MatDC* c, rt::Object* model, rt::Object* lateral, int32_t heightUnits,
                          rt::Object* height, std::initializer_list<DataCell*> extras);
