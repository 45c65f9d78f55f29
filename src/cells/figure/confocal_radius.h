// The radius of curvature of a sphere measured at its cat's-eye and confocal positions: the stage
// travel between the two measurements corrected by the null errors (power and focus) each map
// still shows ("Radius of Curvature" of the confocal map), and the null errors of the cat's-eye
// measurement alone ("Null Error" of the cat's-eye map). The positions, multipliers, calibration
// factors and the order of the two measurements come from the data-file headers the application
// keeps for them ("confocalDfattrPtr", "catseyeDfattrPtr").
#pragma once
#include <cstdint>

#include "results/numeric/result_groups.h"

// The power and focus of a map in waves: the sphere fit's x2y2 R^2 and the Seidel record's focus
// term, converted from phase counts. Shared by both groups.
class NullErrorGroup : public MnuDC {
  TS_OBJECT(NullErrorGroup)
 public:
  NullErrorGroup() = default;
  explicit NullErrorGroup(rt::ArchiveInit a) : MnuDC(a) {}
  // The selectors the getters send to one map: power valid and data, focus request, valid, data.
  struct MapSelectors {
    rt::Sel powerValid = rt::sel<"dataValid">, powerData = rt::sel<"sphSurfInfoPtr">;
    rt::Sel focusRequest = rt::sel<"requestZernikeInfo">, focusValid = rt::sel<"zernikeInfoValid">,
            focusData = rt::sel<"seidelInfoPtr">;
  };
  // A result of a group: label, ident, the group's operation answering its field's address, and
  // whether it is a diagnostic one; a table of them ends with a row without a label.
  struct ValueRow;
  // 0 and the value in waves, or -1 (the output untouched) when the map's data are not valid.
  // The output is a float's address (a record pointer when sent by name).
  int32_t power(rt::Object* map, const MapSelectors& s, void* out);
  int32_t focus(rt::Object* map, const MapSelectors& s, void* out);

 protected:
  // The group's units and converters; the results of a table of the group's values, each reading
  // the double its operation answers, menu key 3 unless it is a diagnostic one made outside the
  // diagnostics mode.
  void setUnits(int32_t heightUnits, rt::Object* height, int32_t linearUnits, rt::Object* linear);
  void addValues(const ValueRow* table);
  // A group read back from an archive written before its results read through their selectors
  // has results that name none: each is given its own again from the same table.
  void nameFields(const ValueRow* table);
  // The application's confocal and cat's-eye data are both valid.
  bool bothMeasured();
  // The record the application answers, or null.
  const void* header(rt::Sel op);
  int32_t heightUnits_ = 0, linearUnits_ = 0;
  rt::Object* heightConverter_ = nullptr;
  rt::Object* linearConverter_ = nullptr;
};

// A selector of one of the group's MapSelectors, read by its name and set by the name with a colon.
#define TS_NULL_ERROR_SELECTOR(Cls, name, selectors, member) \
  rt::Sel name() const { return selectors.member; }         \
  Cls* name(rt::Sel s) {                                    \
    selectors.member = s;                                   \
    return this;                                            \
  }

class ConfocalRadCrvDC : public NullErrorGroup {
  TS_OBJECT(ConfocalRadCrvDC)
 public:
  ConfocalRadCrvDC() = default;
  explicit ConfocalRadCrvDC(rt::ArchiveInit a) : NullErrorGroup(a) {}
  // "masterModel:heightUnits:heightUnitsConverter:linearUnits:linearUnitsConverter:".
  static ConfocalRadCrvDC* make(const rt::Class* cls, rt::Object* model, int32_t heightUnits, rt::Object* height,
                                int32_t linearUnits, rt::Object* linear);
  DataCell* process() override;
  ConfocalRadCrvDC* catseyeDataSource(rt::Object* map);
  rt::Object* catseyeDataSource() const { return catseye_; }
  // Sequence 0: confocal minus cat's-eye position; 1 the other way; otherwise the largest float.
  static float calcDistanceMoved(float confocal, float catseye, int32_t sequence);
  static float calcRadCrv(float distance, float confocalNull, float catseyeNull, float factor);
  // The two by name ("calcDistanceMoved:catZPos:sequence:", "calcRadCrv:conNullErr:catNullErr:calFactor:").
  float calcDistanceMovedCatZPosSequence(float confocal, float catseye, int32_t sequence) {
    return calcDistanceMoved(confocal, catseye, sequence);
  }
  float calcRadCrvConCatCal(float distance, float confocalNull, float catseyeNull, float factor) {
    return calcRadCrv(distance, confocalNull, catseyeNull, factor);
  }
  int32_t getConfocalPower(void* out) { return power(dataSource(), confocal_, out); }
  int32_t getConfocalFocus(void* out) { return focus(dataSource(), confocal_, out); }
  int32_t getCatseyePower(void* out) { return power(catseye_, catseyeSel_, out); }
  int32_t getCatseyeFocus(void* out) { return focus(catseye_, catseyeSel_, out); }
  MapSelectors& confocalSelectors() { return confocal_; }
  MapSelectors& catseyeSelectors() { return catseyeSel_; }
  TS_NULL_ERROR_SELECTOR(ConfocalRadCrvDC, confocalPowerDataValidSelector, confocal_, powerValid)
  TS_NULL_ERROR_SELECTOR(ConfocalRadCrvDC, confocalPowerDataSelector, confocal_, powerData)
  TS_NULL_ERROR_SELECTOR(ConfocalRadCrvDC, confocalFocusDataRequestSelector, confocal_, focusRequest)
  TS_NULL_ERROR_SELECTOR(ConfocalRadCrvDC, confocalFocusDataValidSelector, confocal_, focusValid)
  TS_NULL_ERROR_SELECTOR(ConfocalRadCrvDC, confocalFocusDataSelector, confocal_, focusData)
  TS_NULL_ERROR_SELECTOR(ConfocalRadCrvDC, catseyePowerDataValidSelector, catseyeSel_, powerValid)
  TS_NULL_ERROR_SELECTOR(ConfocalRadCrvDC, catseyePowerDataSelector, catseyeSel_, powerData)
  TS_NULL_ERROR_SELECTOR(ConfocalRadCrvDC, catseyeFocusDataRequestSelector, catseyeSel_, focusRequest)
  TS_NULL_ERROR_SELECTOR(ConfocalRadCrvDC, catseyeFocusDataValidSelector, catseyeSel_, focusValid)
  TS_NULL_ERROR_SELECTOR(ConfocalRadCrvDC, catseyeFocusDataSelector, catseyeSel_, focusData)
  // The results read the group's fields through these.
  void* radCrvPwrPtr() { return &radCrvPwr_; }
  void* radCrvFocPtr() { return &radCrvFoc_; }
  void* pwrErrPtr() { return &pwrErr_; }
  void* focErrPtr() { return &focErr_; }
  void* distanceMovedPtr() { return &distanceMoved_; }
  void* zPositionPtr() { return &zPosition_; }
  void* pwrErrMultPtr() { return &pwrErrMult_; }
  void* focErrMultPtr() { return &focErrMult_; }

 private:
  double radCrvPwr_ = kNoValue, radCrvFoc_ = kNoValue, pwrErr_ = kNoValue, focErr_ = kNoValue;
  double distanceMoved_ = kNoValue, zPosition_ = kNoValue, pwrErrMult_ = kNoValue, focErrMult_ = kNoValue;
  rt::Object* catseye_ = nullptr;  // not owned
  MapSelectors confocal_, catseyeSel_;
};

class CatseyeRadCrvDC : public NullErrorGroup {
  TS_OBJECT(CatseyeRadCrvDC)
 public:
  CatseyeRadCrvDC() = default;
  explicit CatseyeRadCrvDC(rt::ArchiveInit a) : NullErrorGroup(a) {}
  static CatseyeRadCrvDC* make(const rt::Class* cls, rt::Object* model, int32_t heightUnits, rt::Object* height,
                               int32_t linearUnits, rt::Object* linear);
  DataCell* process() override;
  int32_t getPower(void* out) { return power(dataSource(), selectors_, out); }
  int32_t getFocus(void* out) { return focus(dataSource(), selectors_, out); }
  MapSelectors& selectors() { return selectors_; }
  TS_NULL_ERROR_SELECTOR(CatseyeRadCrvDC, powerDataValidSelector, selectors_, powerValid)
  TS_NULL_ERROR_SELECTOR(CatseyeRadCrvDC, powerDataSelector, selectors_, powerData)
  TS_NULL_ERROR_SELECTOR(CatseyeRadCrvDC, focusDataRequestSelector, selectors_, focusRequest)
  TS_NULL_ERROR_SELECTOR(CatseyeRadCrvDC, focusDataValidSelector, selectors_, focusValid)
  TS_NULL_ERROR_SELECTOR(CatseyeRadCrvDC, focusDataSelector, selectors_, focusData)
  void* pwrErrPtr() { return &pwrErr_; }
  void* focErrPtr() { return &focErr_; }
  void* zPositionPtr() { return &zPosition_; }
  void* pwrErrMultPtr() { return &pwrErrMult_; }
  void* focErrMultPtr() { return &focErrMult_; }

 private:
  double pwrErr_ = kNoValue, focErr_ = kNoValue, zPosition_ = kNoValue, pwrErrMult_ = kNoValue,
         focErrMult_ = kNoValue;
  MapSelectors selectors_;
};
#undef TS_NULL_ERROR_SELECTOR
