// The base of every profile (slice) cell: cuts one profile per definition out of its source map
// along lines, circles or polylines, and keeps for each its points, its peak/valley record, its
// radius, its length and the size covered by its valid points. Definitions are PtPair segments (a
// circle's centre and default radius for circle modes) or, for a polyline, ordered collections of
// segments; the filled map plot hands them over with the slice mode, width and length.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_set.h"

class PtPair;

namespace slice_modes {
enum Type : int32_t { kNone = 0, kLine = 1, kCircle = 2, kPointTrace = 3, kPolyline = 4 };
struct Mode {
  const char* name;
  Type type;
};
// Modes 0 .. 12 as the filled map plot shows them.
constexpr Mode kModes[] = {{"Slices Off", kNone}, {"Linear", kLine},      {"Radial Ctr", kLine},
                           {"Radial", kLine},     {"Circular", kCircle},  {"Circ Ctr", kCircle},
                           {"AvgRad Ctr", kLine}, {"Circ MinPV", kCircle}, {"Crosshair", kLine},
                           {"AvgRad", kLine},     {"Pnt Trace", kPointTrace}, {"Cross Ctr", kLine},
                           {"Poly", kPolyline}};
constexpr int32_t kModeCount = 13;
constexpr int32_t kCircCtr = 5;
constexpr int32_t kCircMinPv = 7;
inline Type type_of(int32_t mode) { return mode >= 0 && mode < kModeCount ? kModes[mode].type : kNone; }
}  // namespace slice_modes

// The field descriptor of a profile cell; a subclass appends its own fields' codes.
#define TS_SLCDC_DESC TS_DATASET_DESC "@dd*cddii"

class SlcDC : public DataSet {
  TS_OBJECT(SlcDC)
 public:
  SlcDC() = default;
  explicit SlcDC(rt::ArchiveInit a) : DataSet(a) {}
  SlcDC(const SlcDC&) = delete;

  static SlcDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  virtual SlcDC* sliceDefsModeUpdate(rt::OrdCltn* defs, int32_t mode, int32_t update);
  SlcDC* sliceDefsModeWidthLengthUpdate(rt::OrdCltn* defs, int32_t mode, double width, double length, int32_t update);

  rt::OrdCltn* sliceDefs() const { return defs_; }
  int32_t sliceCount() const { return static_cast<int32_t>(slices_.size()); }
  slice* sliceAt(int32_t i) const { return slices_[static_cast<size_t>(i)]; }
  peakvalInfo* peakvalAt(int32_t i) const { return pvs_[static_cast<size_t>(i)]; }
  const std::vector<slice*>& sliceCltn() const { return slices_; }
  const std::vector<peakvalInfo*>& peakvalCltn() const { return pvs_; }
  std::vector<slice*>& originalSliceCltn() { return originals_; }
  dbl_ary* radiusArray() { return &radius_; }
  dbl_ary* lengthArray() { return &length_; }
  dbl_ary* sizeArray() { return &size_; }
  int32_t sliceMode() const { return mode_; }
  double sliceWidth() const { return width_; }
  double sliceLength() const { return length1_; }
  int32_t linear() const { return linear_; }
  int32_t gauss() const { return gauss_; }
  double overallPeak() const { return overallPeak_; }
  double overallValley() const { return overallValley_; }
  SlcDC* matPvDCSelector(rt::Sel s);
  rt::Object* matPvDC();
  SlcDC* setCoordOffset(const double* xy);
  // The offset from a point object (a PointF); nil or anything else: no offset.
  SlcDC* setCoordOffsetPoint(rt::Object* p);
  const double* getCoordOffset() const { return hasOffset_ ? offset_ : nullptr; }

  DataCell* process() override;
  SlcDC* processCltn();
  DataCell* clear() override;
  SlcDC* printOn(FILE* f);
  SlcDC* printContentsOn(FILE* f);
  void terminate() override;

  // By-name forms of the arrays.
  void* radiusRecord() { return &radius_; }
  void* lengthRecord() { return &length_; }
  void* sizeRecord() { return &size_; }
  void* sliceRecords() { return &slices_; }
  void* originalRecords() { return &originals_; }
  // The peak/valley records as one counted array (a copy made at the call), as the profile
  // peak/valley results read them.
  void* peakvalArray();

 protected:
  // The source's map after a request, or null when it is not valid.
  const datamat* sourceMap();
  // Sizes profile i for its points; without room the profile is left empty, without data.
  bool roomForProfile(int32_t i, int32_t points);
  // What a run does after profile i found no room: the message, and on to the next profile (true)
  // or an end to the run (false), the cell not valid.
  virtual bool goOnWithoutProfile(int32_t i);
  // Peak/valley of profile i; false when it has no valid point. Updates the overall extremes.
  bool profilePeakValley(int32_t i);
  // Samples one straight segment into s, sized by the caller: plain or wide by the slice width.
  virtual void sampleSegment(const datamat* m, const PtPair* d, slice* s);
  // Cuts the circle of radius r into s, sized by the caller: about the definition's first point,
  // the window's centre, or the centre of least peak-to-valley by the mode, plain or wide by the
  // slice width; the arc positions set.
  void sampleCircle(const datamat* m, const PtPair* d, double r, slice* s);
  // Samples the polyline of definition i into its profile (a joint once) and records its length;
  // 0 or the library error of sizing or appending.
  int samplePolyline(const datamat* m, int32_t i);
  // The path length between the first and last valid points of polyline profile i.
  double polylineSize(int32_t i) const;
  static PtPair* segmentAt(rt::OrdCltn* list, int32_t k);
  // First and last indices of valid points; false when none.
  static bool validRange(const slice* s, int* first, int* last);
  void freeDefs();
  // Frees the definitions' contents, the profiles, their records and the arrays.
  void release();
  void freeProfiles(std::vector<slice*>& list);

  rt::OrdCltn* defs_ = nullptr;
  std::vector<slice*> slices_;
  std::vector<peakvalInfo*> pvs_;
  std::vector<peakvalInfo> pvCopy_;
  counted_array<peakvalInfo> pvArray_{};
  std::vector<slice*> originals_;
  // Per polyline profile: the index of the last point each segment contributed.
  std::vector<std::vector<int32_t>> polyEnds_;
  double overallPeak_ = 0, overallValley_ = 0;
  dbl_ary radius_{}, length_{}, size_{};
  rt::Sel matPvSel_;
  int8_t mode_ = 0;
  double width_ = 0;
  double length1_ = 0;
  int32_t linear_ = 0;
  int32_t gauss_ = 0;
  double offset_[2] = {0, 0};
  bool hasOffset_ = false;
};
