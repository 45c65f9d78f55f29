// The roughness and waviness results: one texture figure each, computed by one routine of the
// texture library from the data of the cell's source.
//
// Areal results read the map their data operation answers ("datamatPtr") and compute over the
// map's own window in its height units: Ra, Rq, Rmax and their waviness twins. A library error
// becomes the message of its number (no valid point 841, no memory 809, an improper window or a
// peak-to-valley overflow 614), which the numeric base hands to the application with the abort
// flag; a source without a map gives no value and no message.
//
// Per-profile results read the profile collection their data operation answers ("sliceCltn", a
// std::vector<slice*>) and hold one value per profile, the first being the cell's own; a profile
// the routine cannot evaluate gives a no-value entry and never fails the cell. Without room for
// the values the cell answers " Out of memory. " (809) and stays not valid.
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/named_result.h"
#include "results/numeric/num_dc.h"

// A texture routine over a map window: 0 or a library error number.
using ArealRoutine = int (*)(const datamat*, const windowInfo*, double*);

// The figure of an areal result and the message its calc answers.
struct ArealFigure {
  double value;
  int32_t message;
};
// routine over the map the cell's data operation answers, on the map's own window. No map: no
// value, message 0. Where scantIsNone, too few separate peaks or valleys (ERR_NOT_ENOUGH_DATA) and
// no valid point (ERR_ALL_BAD_DATA) are no value without a message, as for the heights that need
// separate peaks and valleys; every other error gives its message with the routine's output.
ArealFigure areal_figure(DataCell* cell, ArealRoutine routine, bool scantIsNone);

// Peak-to-valley of the valid values of a map window as an ArealRoutine: the output is written
// only on success (it keeps what the caller put there otherwise).
int mt_pv_height(const datamat* m, const windowInfo* w, double* out);

// "Ra", "D_RA": the mean absolute height about zero, or about the window mean with the piston flag
// 1 (removePiston:). Made by "masterModel:internalUnits:unitsConverter:" with the map's height
// unit and converter.
class RaDC : public NumDC {
  TS_OBJECT(RaDC)
 public:
  RaDC() = default;
  explicit RaDC(rt::ArchiveInit a) : NumDC(a) {}
  static RaDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  RaDC* removePiston(int32_t flag);
  int32_t removePiston() const { return piston_; }
  int32_t calc() override;

 private:
  int32_t piston_ = 0;
};

// The areal results of one routine each, made by "masterModel:" (menu key 3, "datamatPtr").
TS_COMPUTED_RESULT(RqDC)  // "Rq", rms about zero
TS_COMPUTED_RESULT(RtDC)  // "Rmax", highest less lowest valid value
TS_COMPUTED_RESULT(WaDC)  // "Wa", as Ra about zero
TS_COMPUTED_RESULT(WqDC)  // "Wq", as Rq
TS_COMPUTED_RESULT(WtDC)  // "Wmax", as Rmax

// The per-profile results, made by "masterModel:" (menu key 3, "sliceCltn"); creators give the
// units with "masterModel:internalUnits:unitsConverter:". Ra1DC, Rsk1DC and Rku1DC work about each
// profile's mean while the mean-removal flag (doMean:) is 1; a flag of 0 takes the next profile
// computed about zero and is set back to 1 at once, so it concerns exactly one profile.
#define TS_PROFILE_RESULT_CLASS_(Name, ...)                               \
  class Name : public Num1DC {                                            \
    TS_OBJECT(Name)                                                       \
   public:                                                                \
    Name() = default;                                                     \
    explicit Name(rt::ArchiveInit a) : Num1DC(a) {}                       \
    static Name* masterModelNew(const rt::Class* cls, rt::Object* model); \
    __VA_ARGS__                                                           \
  };
#define TS_PROFILE_ROUGHNESS(Name) TS_PROFILE_RESULT_CLASS_(Name, int32_t calc() override;)
TS_PROFILE_ROUGHNESS(Ra1DC)    // "Ra"
TS_PROFILE_ROUGHNESS(Rq1DC)    // "Rq", rms about the mean
TS_PROFILE_ROUGHNESS(Rt1DC)    // "Rmax", peak-to-valley
TS_PROFILE_ROUGHNESS(Wa1DC)    // "Wa", always about the mean
TS_PROFILE_ROUGHNESS(Wq1DC)    // "Wq"
TS_PROFILE_ROUGHNESS(Wt1DC)    // "Wmax"
TS_PROFILE_ROUGHNESS(RzI1DC)   // "Rz", five separate peaks and valleys
TS_PROFILE_ROUGHNESS(RzD1DC)   // "Rtm", mean peak-to-valley of five sampling lengths
TS_PROFILE_ROUGHNESS(R3zI1DC)  // "R3z", third highest separate peak less third lowest valley
TS_PROFILE_ROUGHNESS(SwHt1DC)  // "H", between the 10 % and 95 % points of the sorted heights
TS_PROFILE_ROUGHNESS(Rsk1DC)   // "Rsk", shown to 3 places
TS_PROFILE_ROUGHNESS(Rku1DC)   // "Rku"
TS_PROFILE_ROUGHNESS(S1DC)     // "S", mean distance between successive local peaks
TS_PROFILE_ROUGHNESS(Sm1DC)    // "Sm", mean spacing of profile elements
// "Correlation Len": per autocovariance record of the source ("requestAutocovInfo",
// "autocovInfoValid", "autocovCltn", a std::vector<autocovInfo*>), the zero-crossing lag as a
// distance: lag x end-to-end distance / (points - 1). A record of fewer than 2 points has none.
TS_PROFILE_ROUGHNESS(AutocovLenDC)
#undef TS_PROFILE_ROUGHNESS
