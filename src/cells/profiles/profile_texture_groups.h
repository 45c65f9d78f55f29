// Two result groups of a profile cell that compute one record of figures per profile and publish
// each figure through a per-profile result reading one of the group's arrays: the profile length
// over the surface and the peak-to-valley figures of five sampling lengths.
//
// Without room for its arrays a group tells the application " Out of memory. " (809), sets the
// abort flag and stays not valid; it never writes past the arrays it has.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "results/numeric/result_groups.h"
#include "runtime/owners.h"

// Per-profile values of a group, the record its result reads, in the library's memory.
struct ProfileArray {
  dbl_ary a{};
  // n entries of no value; false without room (the array is left as it was).
  bool reset(size_t n);
  double* at(size_t i) { return &a.items[i]; }
  void* record() { return &a; }
  void release();
};

// "Profile Length", "D_PROF_LEN": for each profile, the projected length of its stretches with
// data ("L (Prof Len Size)", metres), the developed length over them ("Lo (Prof Len Actual)") and
// their ratio ("Lr (Prof Len Ratio)"). Only profiles sampled by linear interpolation have lengths:
// while the interpolation attribute is off the group is not valid. Made by
// "masterModel:heightUnits:heightUnitsConverter:linearUnits:linearUnitsConverter:interpolateAC:".
class ProfLenDC : public MnuDC {
  TS_OBJECT(ProfLenDC)
 public:
  ProfLenDC() = default;
  explicit ProfLenDC(rt::ArchiveInit a) : MnuDC(a) {}
  static ProfLenDC* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t heightUnits,
                                     rt::Object* height, int32_t linearUnits, rt::Object* linear,
                                     rt::Object* interpolateAttr);
  rt::Object* interpolateAC() const { return interpolate_; }
  void* profSize() { return size_.record(); }
  void* profLenActual() { return actual_.record(); }
  void* profLenRatio() { return ratio_.record(); }
  DataCell* process() override;
  DataCell* clear() override;
  void terminate() override;

 private:
  ProfileArray ratio_, actual_, size_;
  rt::Object* heightConverter_ = nullptr;
  int32_t heightUnits_ = 0;
  rt::Object* interpolate_ = nullptr;
};

// "ISO Results", "D_ISORESULTS_ATTR": for each profile, over five sampling lengths, the mean peak
// ("Rpm ISO") and valley depth ("Rvm ISO") from zero, the mean ("Rz ISO", "Rtm ISO") and largest
// ("Rmax ISO") peak-to-valley and the mean three-point height ("R3z ISO": each sampling length's
// third highest separate peak less its third lowest separate valley, as the profile's "R3z", not a
// mean of three) of the profile as the source holds it, and the largest peak-to-valley of the
// profile before filtering ("Pt ISO"), which
// the profile cell hands over with calcPtISO: after removal and before its filter. Made by
// "masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:".
class Pv1IsoDC : public MnuDC {
  TS_OBJECT(Pv1IsoDC)
 public:
  Pv1IsoDC() = default;
  explicit Pv1IsoDC(rt::ArchiveInit a) : MnuDC(a) {}
  static Pv1IsoDC* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t lateralUnits,
                                    rt::Object* lateral, int32_t heightUnits, rt::Object* height);
  // The collection (a std::vector<slice*>) of the unfiltered profiles; count is its size. Answers
  // the library result of the last profile (0 for none).
  int32_t calcPtISO(const void* profiles, int32_t count);
  // "calcPtISO:": the same for the whole collection.
  int32_t calcPtISOOf(void* profiles);
  enum Figure { kRpm, kRvm, kRz, kRtm, kRmax, kR3z, kPt, kFigures };
  void* rpmISOArray() { return arrays_[kRpm].record(); }
  void* rvmISOArray() { return arrays_[kRvm].record(); }
  void* rzISOArray() { return arrays_[kRz].record(); }
  void* rtmISOArray() { return arrays_[kRtm].record(); }
  void* rmaxISOArray() { return arrays_[kRmax].record(); }
  void* r3zISOArray() { return arrays_[kR3z].record(); }
  void* ptISOArray() { return arrays_[kPt].record(); }
  void* ptsInPvSpecArray() { return spare_.record(); }
  int32_t ptsInPvSpecValid() const { return ptsInPvSpecValid_; }
  NumDC* rpmSlcISODC() const { return result(kRpm); }
  NumDC* rvmSlcISODC() const { return result(kRvm); }
  NumDC* rzSlcISODC() const { return result(kRz); }
  NumDC* rtmSlcISODC() const { return result(kRtm); }
  NumDC* rmaxSlcISODC() const { return result(kRmax); }
  NumDC* r3zSlcISODC() const { return result(kR3z); }
  NumDC* ptSlcISODC() const { return result(kPt); }
  DataCell* process() override;
  DataCell* clear() override;
  void terminate() override;

 private:
  // No room for the arrays: the application is told, the run stops.
  void outOfMemory();
  ProfileArray arrays_[kFigures];
  ProfileArray spare_;
  int32_t ptsInPvSpecValid_ = 0;
  rt::Watch<rt::Object> rpmLimits_;  // the Rpm result's limits, which the result owns
};
