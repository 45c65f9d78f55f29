// Results of a height map that need the analysis library: the volume group and the tool offset.
//
// The volume group of a height map, "Volume" ("D_VOLUME"): the material above the map's zero
// ("Vol Up"), the voids below it ("Vol Dn"), their difference ("VolNet") and the voids below a
// reference height the user enters ("Vol Ref"), in cubic metres shown through a volume converter.
// Two parts compute on request, each with its own valid and stale flags: up, down and net
// together, and the reference volume alone; processing the group only marks both out of date.
#pragma once
#include <cstdint>

#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/owners.h"

class NumPC;

class VolDC : public MnuDC {
  TS_OBJECT(VolDC)
 public:
  VolDC() = default;
  explicit VolDC(rt::ArchiveInit a) : MnuDC(a) {}
  // "masterModel:heightUnits:heightUnitsConverter:": the unit and converter of the map's values.
  static VolDC* make(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
  // The menu "P_VOLUME" with "Vol Ref Height:" ("P_VOL_REF_HGT"), added to the cell's parameters.
  // The "Volume" group goes to the cell's parameters, or to what addParam: answers of another owner.
  VolDC* addParamsToDC(rt::Object* cell);
  VolDC* addActuatorsToDC(DataCell*) { return this; }
  VolDC* addAttribsToDC(DataCell*) { return this; }
  NumPC* refHeightPC() const;

  VolDC* requestVolUpDnNetData();
  int32_t isVolUpDnNetDataValid() const { return upValid_; }
  VolDC* requestVolRefData();
  int32_t isVolRefDataValid() const { return refValid_; }
  VolDC* calcVolUpDnNetData();
  VolDC* calcVolRefData();

  DataCell* process() override;
  DataCell* reset(int32_t flags) override;
  DataCell* dataStale(int32_t flag) override;
  using DataCell::dataStale;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  // The map when the lateral resolution is known and the source is valid; r its pixel size.
  const struct datamat* readyMap(double* r);
  // The sum of heights in the map's units as metres, times the pixel area.
  double volumeOf(double sum, double r) const;
  // A library error goes to the application, with the abort flag.
  void report(int err);
  // The results' data addresses are the group's own fields; a group read from a file binds them again.
  void bindResults();

  rt::Watch<NumPC> refHeightPC_;  // the menu added to the map cell's parameters holds it
  int32_t heightUnits_ = 0;
  rt::Watch<rt::Object> heightConverter_;  // the application's
  rt::Object* volumeConverter_ = nullptr;   // the group's own: its results watch it
  double volUp_ = 0, volDn_ = 0, volNet_ = 0, volRef_ = 0;
  int32_t upStale_ = 0, refStale_ = 0;
  int32_t upValid_ = 0, refValid_ = 0;
};

// "Tool Offset", "D_OGIVE": the offset of the tool that cut an ogive-shaped part, in metres: the
// slope at the window centre of the quadratic in the distance from it that fits the map, times the
// nominal radius of curvature of the parent's "Nominal RadCrv:", its sign turned by "Tool Offset
// Sign:". Made by "masterModel:" with the application's height converter.
class OgiveDC : public NumDC {
  TS_OBJECT(OgiveDC)
 public:
  OgiveDC() = default;
  explicit OgiveDC(rt::ArchiveInit a) : NumDC(a) {}
  static OgiveDC* make(const rt::Class* cls, rt::Object* model);
  int32_t calc() override;
};

// "ISO Flatness", "D_IsoFlatness": the minimum-zone flatness of the map its data operation answers
// ("datamatPtr"): the least distance between two parallel planes enclosing every valid point, on
// pixels of the application's lateral resolution and counts of the result's height unit, in that
// unit. No value without a lateral calibration. Made by "masterModel:heightUnits:heightUnitsConverter:".
class IsoFlatnessDC : public NumDC {
  TS_OBJECT(IsoFlatnessDC)
 public:
  IsoFlatnessDC() = default;
  explicit IsoFlatnessDC(rt::ArchiveInit a) : NumDC(a) {}
  static IsoFlatnessDC* make(const rt::Class* cls, rt::Object* model);
  static IsoFlatnessDC* makeHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
  int32_t calc() override;
};

// "Min Encl Rect", "D_MIN_AREA_RECT": the smallest rectangle enclosing the valid data of the map its
// data operation answers ("datamatPtr"): its longer and shorter side lengths plus one and its centre
// (camera pixels, lateral units), the direction of its longer side (0 <= angle < pi, angle units)
// and the mean widths of the data across the two directions (chords shorter than half the side do
// not count). Data too scant for a rectangle leaves the group invalid without a message. Made by
// "masterModel:lateralUnits:lateralUnitsConverter:angleUnits:angleUnitsConverter:".
class MinEnclRectDC : public MnuDC {
  TS_OBJECT(MinEnclRectDC)
 public:
  MinEnclRectDC() = default;
  explicit MinEnclRectDC(rt::ArchiveInit a) : MnuDC(a) {}
  static MinEnclRectDC* make(const rt::Class* cls, rt::Object* model, int32_t lateralUnits, rt::Object* lateral,
                             int32_t angleUnits, rt::Object* angle);
  DataCell* process() override;
  // The doubles the results read.
  void* majorPtr() { return &values_[0]; }
  void* minorPtr() { return &values_[1]; }
  void* anglePtr() { return &values_[2]; }
  void* centreXPtr() { return &values_[3]; }
  void* centreYPtr() { return &values_[4]; }
  void* majorMeanPtr() { return &values_[5]; }
  void* minorMeanPtr() { return &values_[6]; }

 private:
  double values_[7] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
};
