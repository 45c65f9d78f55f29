/*
 * Computes two sets of per-profile figures, lengths along the surface and ISO peak-to-valley
 * heights, for result cells that show one number per profile. Each group fetches the source's
 * profiles through its data selector, sizes its arrays to their number, fills them with no value
 * and lets the library write the entries. The child results know only the name of an operation
 * that hands out the group's own array. The Pt figures arrive another way: the profile cell pushes
 * its unfiltered profiles in through calcPtISO during its own run, and process leaves that array
 * alone.
 */
#include "cells/profiles/profile_texture_groups.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "analysis/texture/statistics/profile_roughness.h"
#include "analysis/texture/statistics/profile_spacing.h"
#include "cells/cell_makers.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/limits_mgr.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/unit_converters/unit_codes.h"


TS_CLASS(ProfLenDC, MnuDC, TS_DATACELL_DESC "@i@", rt::Archivable::yes,
         TS_FIELDS(heightConverter_, heightUnits_, interpolate_),
         ::rt::class_op<"masterModel:heightUnits:heightUnitsConverter:linearUnits:linearUnitsConverter:interpolateAC:",
                        &ProfLenDC::masterModelUnits>(),
         TS_OP("profSize", profSize), TS_OP("profLenActual", profLenActual), TS_OP("profLenRatio", profLenRatio));
TS_CLASS(Pv1IsoDC, MnuDC, TS_DATACELL_DESC "i", rt::Archivable::yes, TS_FIELDS(ptsInPvSpecValid_),
         ::rt::class_op<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:",
                        &Pv1IsoDC::masterModelUnits>(),
         TS_OP("calcPtISO:", calcPtISOOf), TS_OP("rpmISOArray", rpmISOArray), TS_OP("rvmISOArray", rvmISOArray),
         TS_OP("rzISOArray", rzISOArray), TS_OP("rtmISOArray", rtmISOArray), TS_OP("rmaxISOArray", rmaxISOArray),
         TS_OP("r3zISOArray", r3zISOArray), TS_OP("ptISOArray", ptISOArray),
         TS_OP("ptsInPvSpecArray", ptsInPvSpecArray), TS_OP("ptsInPvSpecValid", ptsInPvSpecValid),
         TS_OP("rpmSlcISODC", rpmSlcISODC), TS_OP("rvmSlcISODC", rvmSlcISODC), TS_OP("rzSlcISODC", rzSlcISODC),
         TS_OP("rtmSlcISODC", rtmSlcISODC), TS_OP("rmaxSlcISODC", rmaxSlcISODC), TS_OP("r3zSlcISODC", r3zSlcISODC),
         TS_OP("ptSlcISODC", ptSlcISODC));

namespace {
constexpr int32_t kSamplingLengths = 5;

// The profiles the source's data operation answers, or null.
const std::vector<slice*>* source_profiles(DataCell* group) {
  rt::Object* source = group->dataSource();
  if (!source || !group->dataSelector() || !source->respondsTo(group->dataSelector())) return nullptr;
  // The answer is cast unchecked, so the selector must name an operation that answers a
  // std::vector<slice*>, as "sliceCltn" does. The groups only read the collection, and treat null
  // as no profiles.
  return static_cast<const std::vector<slice*>*>(source->perform(group->dataSelector()).ptr());
}

// " Out of memory. " to the application; the update in progress stops.
void report_out_of_memory(rt::Object* model) {
  // The message needs a model that answers "errorNum:", but the abort flag below is set in either
  // case.
  if (model && model->respondsTo(rt::sel<"errorNum:">)) model->perform(rt::sel<"errorNum:">, errorNumToMessage(ERR_NO_MEM));
  userAbortFlag = 1;
}

// A new group of class cls (T or a subclass), or null.
template <class T>
T* texture_new_group(const rt::Class* cls, rt::Object* model) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : T::staticClass(), model);
  if (d && !d->isKindOf(T::staticClass())) {
    d->free();
    d = nullptr;
  }
  return static_cast<T*>(d);
}

// A per-profile result of the group reading one array by its data operation.
Num1DC* add_array_result(NumDC* made, rt::Sel array) {
  // The unchecked cast holds because the callers in both groups pass Num1DC's class to addResult.
  auto* n = static_cast<Num1DC*>(made);
  if (n) n->dataType('d')->dataSelector(array);
  return n;
}
}  // namespace

bool ProfileArray::reset(size_t n) {
  // The record counts in int32_t, so a larger n is refused before it is narrowed.
  if (n > size_t(INT32_MAX) || dm_resize_dbl_ary(&a, int32_t(n), 1)) return false;
  a.count = int32_t(n);
  // An entry whose profile is later skipped then reads as no value, not as a number from an
  // earlier run.
  for (size_t i = 0; i < n; ++i) a.items[i] = kNoValue;
  return true;
}

// ProfileArray has no destructor, so the owning group has to call this itself, from clear as well
// as from terminate.
void ProfileArray::release() { dm_free_dbl_ary(&a); }

// ---- profile length

ProfLenDC* ProfLenDC::masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t heightUnits,
                                       rt::Object* height, int32_t, rt::Object* linear, rt::Object* interpolateAttr) {
  auto* g = texture_new_group<ProfLenDC>(cls, model);
  if (!g) return nullptr;
  g->labelSTR("Profile Length")->identSTR("D_PROF_LEN")->menuKey(3);
  g->dataSelector(rt::sel<"sliceCltn">);
  g->heightUnits_ = heightUnits;
  g->heightConverter_ = height;
  g->interpolate_ = interpolateAttr;
  add_array_result(g->addResult(Num1DC::staticClass(), "L (Prof Len Size)", "D_PROF_LEN_SIZE", kMetres, linear),
                   rt::sel<"profSize">);
  add_array_result(g->addResult(Num1DC::staticClass(), "Lo (Prof Len Actual)", "D_PROF_LEN_ACTUAL", kMetres, linear),
                   rt::sel<"profLenActual">);
  if (Num1DC* r = add_array_result(
          g->addResult(Num1DC::staticClass(), "Lr (Prof Len Ratio)", "D_PROF_LEN_RATIO", 0, nullptr),
          rt::sel<"profLenRatio">))
    r->defaultWidth(7)->defaultPrec(5);
  return g;
}

DataCell* ProfLenDC::process() {
  // The group is not valid from here until the last lines, so each early return leaves it that
  // way.
  setDataValid(0);
  childrenSetDataStaleAll(1);
  const double a = model_lateral_res(masterModel());
  // Converting a height of 1.0 gives the factor from height units to metres; for heights in
  // nanometres it would be 1e-9.
  const double e = convert_units(heightConverter_, 1.0, heightUnits_, kMetres);
  if (is_no_value(e) || a < 0 || is_no_value(a)) return this;
  if (!sourceReady()) return this;
  const std::vector<slice*>* profiles = source_profiles(this);
  const size_t n = profiles ? profiles->size() : 0;
  // The arrays are reset before the interpolation test, so with interpolation off the results find
  // one entry of no value per profile instead of old lengths.
  for (ProfileArray* p : {&ratio_, &actual_, &size_})
    if (!p->reset(n)) return report_out_of_memory(masterModel()), this;
  // Lengths along the surface only mean something for evenly spaced points.
  const bool interpolated = interpolate_ && interpolate_->respondsTo(rt::sel<"state">) &&
                            interpolate_->perform(rt::sel<"state">).integer() != 0;
  // A missing attribute, or one that does not answer "state", counts as off.
  if (!interpolated) return this;
  // Entry i belongs to profile i: a null profile is passed over without closing the gap, and its
  // three entries keep no value.
  for (size_t i = 0; i < n; ++i)
    if (const slice* s = (*profiles)[i])
      (void)sm_profile_length(s, a, e, size_.at(i), actual_.at(i), ratio_.at(i));
  setDataValid(1);
  setDataStale(0);
  return this;
}

DataCell* ProfLenDC::clear() {
  MnuDC::clear();
  for (ProfileArray* p : {&ratio_, &actual_, &size_}) p->release();
  return this;
}

void ProfLenDC::terminate() {
  for (ProfileArray* p : {&ratio_, &actual_, &size_}) p->release();
  MnuDC::terminate();
}

// ---- ISO peak-to-valley figures

Pv1IsoDC* Pv1IsoDC::masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t, rt::Object*,
                                     int32_t heightUnits, rt::Object* height) {
  auto* g = texture_new_group<Pv1IsoDC>(cls, model);
  if (!g) return nullptr;
  g->labelSTR("ISO Results")->identSTR("D_ISORESULTS_ATTR")->menuKey(3);
  g->dataSelector(rt::sel<"sliceCltn">);
  // The rows must stay in the order of Figure, because the accessors fetch a result by that index.
  // With the Rz and Rtm rows exchanged, rzSlcISODC would answer the "Rtm ISO" result.
  static const struct {
    const char* label;
    const char* ident;
    rt::Sel array;
  } kResults[kFigures] = {{"Rpm ISO", "D_RPM_ISO", rt::sel<"rpmISOArray">},
                          {"Rvm ISO", "D_RVM_ISO", rt::sel<"rvmISOArray">},
                          {"Rz ISO", "D_RZ_ISO", rt::sel<"rzISOArray">},
                          {"Rtm ISO", "D_RTM_ISO", rt::sel<"rtmISOArray">},
                          {"Rmax ISO", "D_RMAX_ISO", rt::sel<"rmaxISOArray">},
                          {"R3z ISO", "D_R3Z_ISO", rt::sel<"r3zISOArray">},
                          {"Pt ISO", "D_PT_ISO", rt::sel<"ptISOArray">}};
  for (const auto& r : kResults)
    add_array_result(g->addResult(Num1DC::staticClass(), r.label, r.ident, heightUnits, height), r.array);
  if (NumDC* rpm = g->rpmSlcISODC()) {
    rpm->mappingMgr(nullptr);
    g->rpmLimits_ = rpm->limitsMgr();
  }
  return g;
}

void Pv1IsoDC::outOfMemory() { report_out_of_memory(masterModel()); }

DataCell* Pv1IsoDC::process() {
  setDataValid(0);
  ptsInPvSpecValid_ = 0;
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  const std::vector<slice*>* profiles = source_profiles(this);
  // No collection gives n = 0, and the group still becomes valid, with empty arrays.
  const size_t n = profiles ? profiles->size() : 0;
  // The loop stops short of kPt on purpose. Those figures were handed over by calcPtISO while the
  // profile cell ran, and a reset here would wipe them.
  for (int k = kRpm; k < kPt; ++k)
    if (!arrays_[k].reset(n)) return outOfMemory(), this;
  for (size_t i = 0; i < n; ++i) {
    const slice* s = (*profiles)[i];
    if (!s) continue;
    // A profile too short for five sampling lengths keeps no value.
    (void)pv_iso_segments_1d(s, kSamplingLengths, arrays_[kRpm].at(i), arrays_[kRvm].at(i), arrays_[kRz].at(i),
                             arrays_[kRtm].at(i), arrays_[kRmax].at(i), arrays_[kR3z].at(i), nullptr);
  }
  setDataValid(1);
  setDataStale(0);
  return this;
}

int32_t Pv1IsoDC::calcPtISO(const void* profiles, int32_t count) {
  const auto* all = static_cast<const std::vector<slice*>*>(profiles);
  // The count is held between 0 and the collection's size: 8 asked of 5 profiles gives 5, and -1
  // gives 0. A null collection also gives 0, which empties the Pt array.
  const size_t n = all ? std::min(all->size(), size_t(count > 0 ? count : 0)) : 0;
  if (!arrays_[kPt].reset(n)) return outOfMemory(), ERR_NO_MEM;
  int32_t err = 0;
  // Only the last output is asked for, the reverse of the call in process, so the other six
  // figures are not touched by unfiltered data.
  for (size_t i = 0; i < n; ++i)
    if (const slice* s = (*all)[i])
      err = pv_iso_segments_1d(s, kSamplingLengths, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               arrays_[kPt].at(i));
  return err;
}

int32_t Pv1IsoDC::calcPtISOOf(void* profiles) {
  const auto* all = static_cast<const std::vector<slice*>*>(profiles);
  return calcPtISO(profiles, all ? int32_t(all->size()) : 0);
}

DataCell* Pv1IsoDC::clear() {
  MnuDC::clear();
  for (ProfileArray& a : arrays_) a.release();
  spare_.release();
  return this;
}

void Pv1IsoDC::terminate() {
  // The limits belong to the Rpm result, so the group only lets go of its reference, before the
  // base class shuts down.
  rpmLimits_ = nullptr;
  for (ProfileArray& a : arrays_) a.release();
  spare_.release();
  MnuDC::terminate();
}
