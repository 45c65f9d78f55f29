// Two result groups of a height map that come with parameters of their own, which they add to the
// map cell that creates them: the flank angles of the structures on the map ("Z Angle") and the
// measures of the top of a raised feature ("Top Area").
#pragma once
#include <cstdint>

#include "analysis/z_angle.h"
#include "core/records.h"
#include "results/numeric/result_groups.h"
#include "runtime/owners.h"
#include "views/params/mnu_pc.h"

class BoolPC;
class MnuPC;
class NumPC;
class ParamCell;
class SelPC;

// "Z Angle", "D_Z_ANGLE": the mean flank angles of the structures on the map its data operation
// answers ("datamatPtr"): across the two gaps of an upright part ("MVA Z Angle Avg (Left)",
// "(Right)") and across the gap around a raised central feature ("Spacer Z Angle Avg"), each
// switched on by its own yes/no parameter. An angle not computed keeps its last value (the no-data
// value 2147483640 at first, which the analyses also write when they find no flank, and which the
// results show as no value). Made by
// "masterModel:client:heightUnits:heightUnitsConverter:lateralUnits:lateralUnitsConverter:
// angleUnits:angleUnitsConverter:"; the results take the angle units and converter.
class ZAngleDC : public MnuDC {
  TS_OBJECT(ZAngleDC)
 public:
  ZAngleDC() = default;
  explicit ZAngleDC(rt::ArchiveInit a) : MnuDC(a) {}
  static ZAngleDC* make(const rt::Class* cls, rt::Object* model, rt::Object* client, int32_t heightUnits,
                        rt::Object* height, int32_t lateralUnits, rt::Object* lateral, int32_t angleUnits,
                        rt::Object* angle);
  // The menu "Z Angles" ("P_Z_ANGLES") with "MVA Z Angles:" and "Spacer Z Angles:", out of the
  // menus unless the program runs with diagnostics.
  ZAngleDC* addParamsToDC(DataCell* cell);
  ZAngleDC* addActuatorsToDC(DataCell*) { return this; }
  ZAngleDC* addAttribsToDC(DataCell*) { return this; }
  // The angles the results show: one the analyses found no flank for (still 2147483640) is no
  // value rather than an angle of two billion radians.
  double mvaLeft() const { return shown(mvaLeft_); }
  double mvaRight() const { return shown(mvaRight_); }
  double spacer() const { return shown(spacer_); }

  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  static double shown(double a) { return a == kNoAngle ? kNoValue : a; }
  // The switches belong to the menu the group adds to its map cell's parameters.
  rt::Watch<BoolPC> mvaPC_;
  rt::Watch<BoolPC> spacerPC_;
  double mvaLeft_ = kNoAngle, mvaRight_ = kNoAngle, spacer_ = kNoAngle;
  int32_t heightUnits_ = 0;
  rt::Watch<rt::Object> heightConverter_;  // the application's
  rt::Watch<rt::Object> client_;           // the map cell the group reads for
};

// The settings of one top-area run, in phase counts and pixels.
struct pbFitParms {
  int32_t parmsSet;
  int32_t fitType;   // 1 paraboloid, 2 edge, 3 standard
  int32_t dataMode;  // 1 the map, 2 the local map
  double localLowClip;
  double lowClip;
  double lowClipPct;
  int32_t lowClipMode;  // 0 fixed, 1 percentage of the peak
  double sizeXRakeWidth;
  double sizeYRakeWidth;
};

// What the three methods measure: sizes and locations in pixels, the peak in phase counts, the
// area in square pixels.
struct areaResults {
  double sizeX, sizeY, meanSizeX, meanSizeY, peak, peakLocX, peakLocY, area;
};

// "Top Area", "D_PARABALOID_FIT" (or the menu label given): the results above with their
// parameters ("P_PARABALOID_FIT") and the attributes that show the settings of the last run
// ("A_PARABALOID_FIT"). Made by "masterModel:areaUnCvtr:heightUnCvtr:lateralUnCvtr:menuLabelSTR:".
class TopAreaFitDC : public MnuDC {
  TS_OBJECT(TopAreaFitDC)
 public:
  TopAreaFitDC() = default;
  explicit TopAreaFitDC(rt::ArchiveInit a) : MnuDC(a) {}
  // A copy shares the results and converters, as the data-cell copy does; it owns no local map and
  // no cells of the original's.
  TopAreaFitDC(const TopAreaFitDC& o);
  static TopAreaFitDC* make(const rt::Class* cls, rt::Object* model, rt::Object* area, rt::Object* height,
                            rt::Object* lateral, const char* menuLabel);
  TopAreaFitDC* localDataSelector(rt::Sel s);
  ParamCell* getActuatorCellTree() const { return nullptr; }
  ParamCell* getParamCellTree() const;
  ParamCell* getAttribCellTree() const;
  pbFitParms* getPbFitParmsPtr() { return &parms_; }
  void* pbFitParmsRecord() { return &parms_; }
  int32_t setPbFitParms(pbFitParms* p);
  int32_t verifyPbFitParms(pbFitParms*) { return 0; }
  TopAreaFitDC* setAttributesFromPbFitParms();
  int32_t processFitDataLocal(datamat* m, pbFitParms* p);
  int32_t clipData(datamat* m, pbFitParms* p, int32_t localOnly);
  int32_t calcPercPeakClip(datamat* m, pbFitParms* p);
  int32_t calcTopAreaByPixels(datamat* m, pbFitParms* p, areaResults* r);

  DataCell* process() override;
  DataCell* reset(int32_t flags) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  void createParamCells();
  void createAttribCells();
  void clearResults();
  void bindResults();
  // A library error (tberrNum:) or a message number (errorNum:) to the application; the run stops.
  void fail(int32_t err, bool library);
  enum { kFitType, kData, kLocalLowClip, kLowClip, kLowClipPct, kLowClipMode, kXRake, kYRake, kCells };

  datamat localMap_{};
  rt::Sel localSel_;
  char menuLabel_[64] = "Top Area";
  pbFitParms parms_{};
  // The cells are their trees' children; the trees are the creator's once it adds them to its
  // own, and the group's otherwise.
  rt::Watch<ParamCell> params_[kCells];
  rt::Watch<ParamCell> attribs_[kCells];
  double values_[8] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
  rt::Watch<MnuPC> paramTree_;
  rt::Watch<MnuPC> attribTree_;
  rt::Object* lateral_ = nullptr;
  rt::Object* area_ = nullptr;
  rt::Object* height_ = nullptr;
};
