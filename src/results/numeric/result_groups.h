// Result groups: a group cell with numeric results as its children, shown as one sub-menu. The
// peak/valley group fills its nine results from the peakvalInfo record of its source; the size,
// centroid and absolute-height groups compute theirs from the source's map; the statistics
// containers only gather what the process window shows.
#pragma once
#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_cell.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/num_dc.h"

class MnuDC : public DataCell {
  TS_OBJECT(MnuDC)
 public:
  MnuDC() = default;
  explicit MnuDC(rt::ArchiveInit a) : DataCell(a) {}
  DataCell* process() override;
  // With members: "<label> ..." with the action and the members' entries; without: the label alone.
  rt::Object* menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) override;
  void terminate() override;
  // "Create New" of a custom group: asks the user for a custom result ("D_CUSTOM_RESULT_<n>") or
  // a custom plot ("D_CUSTOM_PLOT_<n>"), n one above the group's largest, and adds it to the
  // group (a result also to the application's results); the new cell, nil when cancelled.
  rt::Object* userNewCustomResultDC();
  rt::Object* userNewCustomPlotDC();

 protected:
  rt::Object* adoptCustomCell(rt::Object* cell, bool result);
  // A child result of class cls with its label, ident, unit and converter, menu key 3.
  NumDC* addResult(const rt::Class* cls, const char* label, const char* ident, int32_t units, rt::Object* converter);
  NumDC* result(int i) const;
  // Request and valid operations on the source; false when the data is not valid.
  bool sourceReady();
  // The valid operation alone, for a group that relies on its source being computed already.
  bool sourceValid();
};

// "Peak/Valley", "D_PV_ATTR": PV, Peak, Valley, Mean (height units), "Pts in PV Spec (%)" and the
// peak and valley locations (lateral units).
class PvDC : public MnuDC {
  TS_OBJECT(PvDC)
 public:
  PvDC() = default;
  explicit PvDC(rt::ArchiveInit a) : MnuDC(a) {}
  static PvDC* masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      const rt::Class* cls, rt::Object* model, int32_t lateralUnits, rt::Object* lateralConverter, int32_t heightUnits,
      rt::Object* heightConverter);
  DataCell* process() override;
  PvDC* dataSelector1(rt::Sel s);
  NumDC* pvNumDC() const { return result(0); }
  NumDC* peakNumDC() const { return result(1); }
  NumDC* valleyNumDC() const { return result(2); }
  NumDC* meanNumDC() const { return result(3); }
  NumDC* ptsInPvSpecNumDC() const { return result(4); }
  NumDC* peakLocXNumDC() const { return result(5); }
  NumDC* peakLocYNumDC() const { return result(6); }
  NumDC* valleyLocXNumDC() const { return result(7); }
  NumDC* valleyLocYNumDC() const { return result(8); }
  // 100 x the valid points within mean +/- L/2 over all valid points, L the smaller of the PV high
  // limit and nominal + high allowance; no value without either.
  static double pointsInSpec(const datamat* m, double mean, NumDC* pv);

 protected:
  virtual const rt::Class* childClass() const;
  rt::Sel mapSel_ = rt::sel<"datamatPtr">;
  // Not saved: the values the children publish (their data addresses), so that a child brought
  // up to date on its own reads what the group computed.
  double values_[9] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
};

// The same group for profiles: one value per profile in Num1DC children, from a counted array of
// peakvalInfo records ("peakvalCltn" of the profile cell).
class Pv1DC : public PvDC {
  TS_OBJECT(Pv1DC)
 public:
  Pv1DC() = default;
  explicit Pv1DC(rt::ArchiveInit a) : PvDC(a) {}
  DataCell* process() override;

 protected:
  const rt::Class* childClass() const override;
  // The operation answering the counted array of records: the data operation here.
  virtual rt::Sel recordsSelector() const { return dataSelector(); }
  // Sets the nine children from n rows of nine values each (row after row, in the children's order).
  void setRows(int32_t n, const double* rows);
};

// "Peak/Valley" over a vector of curves: the data operation answers the curves, the peak/valley
// data operation the counted array of their peakvalInfo records (one entry per curve).
class PvVectDC : public Pv1DC {
  TS_OBJECT(PvVectDC)
 public:
  PvVectDC() = default;
  explicit PvVectDC(rt::ArchiveInit a) : Pv1DC(a) {}
  PvVectDC* peakvalDataSelector(rt::Sel s);
  rt::Sel peakvalDataSelector() const { return peakvalSel_; }

 protected:
  rt::Sel recordsSelector() const override { return peakvalSel_; }

 private:
  rt::Sel peakvalSel_ = rt::sel<"peakvalCltn">;
};

// "Size", "D_SIZE": Size X, Size Y (the window holding valid values) and Mean Size X, Mean Size Y
// (the mean row and column spans), in pixels converted to the given lateral units.
class SizeDC : public MnuDC {
  TS_OBJECT(SizeDC)
 public:
  SizeDC() = default;
  explicit SizeDC(rt::ArchiveInit a) : MnuDC(a) {}
  static SizeDC* masterModelInternalUnitsUnitsConverter(const rt::Class* cls, rt::Object* model, int32_t units,
                                                       rt::Object* converter);
  DataCell* process() override;
  NumDC* sizeXNumDC() const { return result(0); }
  NumDC* sizeYNumDC() const { return result(1); }
  NumDC* meanSizeXNumDC() const { return result(2); }
  NumDC* meanSizeYNumDC() const { return result(3); }
};

// "Centroid", "D_CENTROID": the mean x and y of the valid points.
class CentroidDC : public MnuDC {
  TS_OBJECT(CentroidDC)
 public:
  CentroidDC() = default;
  explicit CentroidDC(rt::ArchiveInit a) : MnuDC(a) {}
  static CentroidDC* masterModelInternalUnitsUnitsConverter(const rt::Class* cls, rt::Object* model, int32_t units,
                                                           rt::Object* converter);
  DataCell* process() override;
};

// Maximum, minimum and average height of the source's map.
class AbsHtDC : public MnuDC {
  TS_OBJECT(AbsHtDC)
 public:
  AbsHtDC() = default;
  explicit AbsHtDC(rt::ArchiveInit a) : MnuDC(a) {}
  static AbsHtDC* masterModelHeightUnitsHeightUnitsConverter(const rt::Class* cls, rt::Object* model, int32_t units,
                                                            rt::Object* converter);
  DataCell* process() override;
  NumDC* maxHtNumDC() const { return result(0); }
  NumDC* minHtNumDC() const { return result(1); }
  NumDC* avgHtNumDC() const { return result(2); }
};

// The statistics containers of the process window. A container has no members of its own, yet
// its entry opens its statistics window: it carries the action as any result's entry does,
// where an empty group's would be a bare label.
class ProcStatsDC : public MnuDC {
  TS_OBJECT(ProcStatsDC)
 public:
  ProcStatsDC() = default;
  explicit ProcStatsDC(rt::ArchiveInit a) : MnuDC(a) {}
  static ProcStatsDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  virtual int32_t viewMode() const { return 2; }
  const rt::Class* configClass() override;
  rt::Object* menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) override {
    return DataCell::menuWithSelectorReceiver(op, receiver);
  }
};
class ProcStats2DC : public ProcStatsDC {
  TS_OBJECT(ProcStats2DC)
 public:
  ProcStats2DC() = default;
  explicit ProcStats2DC(rt::ArchiveInit a) : ProcStatsDC(a) {}
  static ProcStats2DC* masterModelNew(const rt::Class* cls, rt::Object* model);
  int32_t viewMode() const override { return 3; }
};
class SlcStatsDC : public MnuDC {
  TS_OBJECT(SlcStatsDC)
 public:
  SlcStatsDC() = default;
  explicit SlcStatsDC(rt::ArchiveInit a) : MnuDC(a) {}
  static SlcStatsDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  const rt::Class* configClass() override;
  rt::Object* menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) override {
    return DataCell::menuWithSelectorReceiver(op, receiver);
  }
};
