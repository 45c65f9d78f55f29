/*
 * Computes texture figures from the data of a cell's source, along two paths that share the
 * factory helper identified. Areal cells pass one routine to areal_figure, store the value and
 * return the message, so a failing run also replaces the stored value. Per-profile cells run a
 * routine through per_record, which turns a failed record into a no-value entry, and hand the list
 * to takeValues; without memory for the list they return before that call. Macros define the
 * classes that differ only in label, ident, data operation, routine and a small setup step.
 */
#include "results/numeric/roughness_results.h"

#include <cmath>
#include <new>

#include "analysis/texture/spectra/profile_spectrum.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/height_distribution.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "analysis/texture/statistics/profile_spacing.h"
#include "core/errors.h"
#include "model/startup/error_text.h"
#include "results/numeric/map_results.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"


// The descriptor gains one letter per entry of TS_FIELDS, here "i" for piston_, so a new field has
// to be added in both places.
TS_CLASS(RaDC, NumDC, TS_NUMDC_DESC "i", rt::Archivable::yes, TS_FIELDS(piston_),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("removePiston:", removePiston),
         TS_OP("removePiston", removePiston));

namespace {

// The base factory of the class, then the identity every result of its kind has.
template <class Base>
Base* identified(const rt::Class* cls, const rt::Class* own, rt::Object* model, const char* label, const char* ident,
                 rt::Sel data) {
  // A null cls means the class itself; a caller may pass a subclass to get the same identity on
  // its own kind of cell.
  Base* c = Base::masterModelNew(cls ? cls : own, model);
  if (!c) return nullptr;
  // The factories cast the result to own without a further check, so a cell of an unrelated class
  // is freed here and answered as null. The factories pass that null on.
  if (!c->isKindOf(own)) {
    c->free();
    return nullptr;
  }
  c->labelSTR(label)->identSTR(ident)->menuKey(3)->dataSelector(data);
  return c;
}

// The collection of records the cell's data operation answers, or null.
template <class Record>
const std::vector<Record*>* source_records(DataCell* cell) {
  // A missing source, an unset data operation and a source that does not know the operation all
  // give null, which per_record treats as an empty collection. The cast is not checked at run
  // time: Record must be the element type behind the cell's data operation, slice for "sliceCltn"
  // and autocovInfo for "autocovCltn".
  rt::Object* source = cell->dataSource();
  if (!source || !cell->dataSelector() || !source->respondsTo(cell->dataSelector())) return nullptr;
  return static_cast<const std::vector<Record*>*>(source->perform(cell->dataSelector()).ptr());
}

// One value per record of the cell's collection: f(record, index, &value) answers 0 or an error,
// the value of a failed record being no value. 0, or the message for no room for the values.
template <class Record, class F>
int32_t per_record(DataCell* cell, std::vector<double>* values, F&& f) {
  const std::vector<Record*>* records = source_records<Record>(cell);
  const size_t n = records ? records->size() : 0;
  try {
    // Each entry starts as no value, so the loop writes successes only and entry i always belongs
    // to record i. With three records of which the second is null or fails, the list is first
    // value, no value, third value.
    values->assign(n, kNoValue);
  } catch (const std::bad_alloc&) {
    return errorNumToMessage(ERR_NO_MEM);
  }
  for (size_t i = 0; i < n; ++i) {
    const Record* r = (*records)[i];
    // The routine writes to a local, so whatever it leaves there on an error is dropped.
    double v = kNoValue;
    if (r && f(r, i, &v) == 0) (*values)[i] = v;
  }
  return 0;
}

// The per-profile calc of one routine; its failures are no-value entries.
using ProfileRoutine = int (*)(const slice*, double*);
// Adapts a routine that takes only a profile to the record callback; the index is not needed.
int32_t profile_calc(Num1DC* cell, std::vector<double>* values, ProfileRoutine routine) {
  return per_record<slice>(cell, values, [&](const slice* s, size_t, double* v) { return routine(s, v); });
}

// About the mean while the cell's mean-removal flag is set; a flag of 0 takes the first profile
// about zero and is set back before the next one.
int32_t mean_or_zero_calc(Num1DC* cell, std::vector<double>* values, ProfileRoutine mean, ProfileRoutine zero) {
  return per_record<slice>(cell, values, [&](const slice* s, size_t, double* v) {
    // The flag is read anew for each profile and set back before the routine runs, so a profile
    // whose routine fails still uses it up. Null records never get here: with flag 0 and a null
    // first record, the second profile is the one taken about zero. An empty collection leaves the
    // flag at 0.
    const bool aboutZero = cell->doMean() == 0;
    cell->doMean(1);
    return aboutZero ? zero(s, v) : mean(s, v);
  });
}

int profile_points(const slice* s, double* out) {
  int32_t n = 0;
  // The count is stored even when the call reports an error; per_record then ignores it.
  const int err = sm_count_valid(s, &n);
  *out = n;
  return err;
}

int profile_pv(const slice* s, double* out) {
  peakvalInfo pv{};
  // sm_rt fills a whole peakvalInfo record, of which only the peak-to-valley height is wanted.
  const int err = sm_rt(s, &pv);
  if (!err) *out = pv.pv;
  return err;
}

}  // namespace

// The value starts as no value and is passed to the routine, so a routine that writes nothing on
// failure yields no value together with its message.
ArealFigure areal_figure(DataCell* cell, ArealRoutine routine, bool scantIsNone) {
  const datamat* m = result_map(cell);
  if (!m) return {kNoValue, 0};
  double v = kNoValue;
  const int err = routine(m, &m->window, &v);
  if (!err) return {v, 0};
  // This test has to come before the general error return, or a map with too few peaks would raise
  // a message for the cells that ask for none.
  if (scantIsNone && (err == ERR_NOT_ENOUGH_DATA || err == ERR_ALL_BAD_DATA)) return {kNoValue, 0};
  return {v, errorNumToMessage(err)};
}

int mt_pv_height(const datamat* m, const windowInfo* w, double* out) {
  peakvalInfo pv{};
  // Adapts pv_peakval to the ArealRoutine signature, so that the peak-to-valley cells can use
  // areal_figure like the others.
  const int err = pv_peakval(m, w, &pv);
  if (!err) *out = pv.pv;
  return err;
}

// ---- areal

RaDC* RaDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<RaDC*>(identified<NumDC>(cls, staticClass(), model, "Ra", "D_RA", rt::sel<"datamatPtr">));
  if (c) c->piston_ = 0;
  return c;
}
RaDC* RaDC::removePiston(int32_t flag) {
  piston_ = flag;
  return this;
}
int32_t RaDC::calc() {
  // Only a flag of exactly 1 selects the figure about the mean; any other value gives the one
  // about zero. Passing false makes every library error a message.
  const ArealFigure f = areal_figure(this, piston_ == 1 ? mt_ra_mean : mt_ra, false);
  storeValue(f.value);
  return f.message;
}

// Each class made here has no fields and no choice of routine. A figure that needs a setting, as
// Ra does with its piston flag, is written out by hand instead.
#define TS_AREAL_ROUGHNESS_DEF(Name, label, ident, routine)                                                 \
  TS_CLASS(Name, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", masterModelNew)); \
  Name* Name::masterModelNew(const rt::Class* cls, rt::Object* model) {                                     \
    return static_cast<Name*>(identified<NumDC>(cls, staticClass(), model, label, ident, rt::sel<"datamatPtr">)); \
  }                                                                                                         \
  int32_t Name::calc() {                                                                                    \
    const ArealFigure f = areal_figure(this, routine, false);                                               \
    storeValue(f.value);                                                                                    \
    return f.message;                                                                                       \
  }
// The waviness classes use the same routines as their roughness twins. They differ in label and
// ident, and the heights are whatever map the source answers.
TS_AREAL_ROUGHNESS_DEF(RqDC, "Rq", "D_RQ", mt_rms)
TS_AREAL_ROUGHNESS_DEF(RtDC, "Rmax", "D_RMAX", mt_pv_height)
TS_AREAL_ROUGHNESS_DEF(WaDC, "Wa", "D_WA", mt_ra)
TS_AREAL_ROUGHNESS_DEF(WqDC, "Wq", "D_WQ", mt_rms)
TS_AREAL_ROUGHNESS_DEF(WtDC, "Wmax", "D_WMAX", mt_pv_height)
#undef TS_AREAL_ROUGHNESS_DEF

// ---- per profile

#define TS_PROFILE_ROUGHNESS_CLASS(Name, label, ident, data, setup)                                         \
  TS_CLASS(Name, Num1DC, TS_NUM1DC_DESC, rt::Archivable::yes, TS_FIELDS(),                                  \
           TS_FACTORY("masterModel:", masterModelNew));                                                     \
  Name* Name::masterModelNew(const rt::Class* cls, rt::Object* model) {                                     \
    auto* c = static_cast<Name*>(identified<Num1DC>(cls, staticClass(), model, label, ident, data));        \
    if (c) setup;                                                                                           \
    return c;                                                                                               \
  }
#define TS_PROFILE_ROUGHNESS_DEF(Name, label, ident, compute, setup)           \
  TS_PROFILE_ROUGHNESS_CLASS(Name, label, ident, rt::sel<"sliceCltn">, setup)  \
  int32_t Name::calc() {                                                       \
    std::vector<double> values;                                                \
    if (int32_t message = (compute)) return message;                           \
    takeValues(std::move(values));                                             \
    return 0;                                                                  \
  }
// What a factory adds to the identity (c, the new cell); most add nothing.
#define TS_AS_MADE (void)c
TS_PROFILE_ROUGHNESS_DEF(Ra1DC, "Ra", "D_RA", mean_or_zero_calc(this, &values, sm_ra, sm_ra_zero), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(Rq1DC, "Rq", "D_RQ1", profile_calc(this, &values, sm_rq), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(Rt1DC, "Rmax", "D_RMAX1", profile_calc(this, &values, profile_pv), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(Wa1DC, "Wa", "D_WA1", profile_calc(this, &values, sm_ra), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(Wq1DC, "Wq", "D_WQ1", profile_calc(this, &values, sm_rq), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(Wt1DC, "Wmax", "D_WMAX1", profile_calc(this, &values, profile_pv), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(RzI1DC, "Rz", "D_RZI", profile_calc(this, &values, sm_rzi), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(RzD1DC, "Rtm", "D_RZD", profile_calc(this, &values, sm_rzd), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(R3zI1DC, "R3z", "D_R3ZI", profile_calc(this, &values, sm_r3zi), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(SwHt1DC, "H", "D_SW_HT", profile_calc(this, &values, sm_swht), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(Rsk1DC, "Rsk", "D_RSK", mean_or_zero_calc(this, &values, sm_rsk, sm_rsk_zero),
                         c->defaultPrec(3))
TS_PROFILE_ROUGHNESS_DEF(Rku1DC, "Rku", "D_RKU", mean_or_zero_calc(this, &values, sm_rku, sm_rku_zero),
                         c->defaultPrec(2))
TS_PROFILE_ROUGHNESS_DEF(S1DC, "S", "D_S", profile_calc(this, &values, sm_peak_spacing), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(Sm1DC, "Sm", "D_SM", profile_calc(this, &values, sm_mean_spacing), TS_AS_MADE)
TS_PROFILE_ROUGHNESS_DEF(Rms1DC, "rms", "D_RMS", profile_calc(this, &values, sm_rms), TS_AS_MADE)
// A count of points: its items show a whole number.
TS_PROFILE_ROUGHNESS_DEF(Np1DC, "Points", "D_NP", profile_calc(this, &values, profile_points), c->defaultPrec(0))
TS_PROFILE_ROUGHNESS_DEF(AvgHt1DC, "AvgHgt", "D_AVG_HT", profile_calc(this, &values, sm_mean), TS_AS_MADE)
// The records are computed on request, with a validity of their own.
TS_PROFILE_ROUGHNESS_CLASS(AutocovLenDC, "Correlation Len", "D_AUTOCOV_LEN", rt::sel<"autocovCltn">,
                           c->dataRequestSelector(rt::sel<"requestAutocovInfo">)
                               ->dataValidSelector(rt::sel<"autocovInfoValid">))
#undef TS_AS_MADE
#undef TS_PROFILE_ROUGHNESS_DEF
#undef TS_PROFILE_ROUGHNESS_CLASS

int32_t AutocovLenDC::calc() {
  std::vector<double> values;
  // length2 is a squared distance, hence the root. With 101 points, a length2 of 25 and a
  // corr_length of 20, the result is 20 x 5 / 100 = 1. The error returned for a record without a
  // length is not shown to the user; per_record only leaves that entry at no value.
  const int32_t message = per_record<autocovInfo>(this, &values, [](const autocovInfo* a, size_t, double* v) -> int {
    // One point has no spacing: the lag has no length.
    if (a->npoints <= 1 || is_no_value(a->corr_length)) return ERR_NOT_ENOUGH_DATA;
    *v = a->corr_length * std::sqrt(static_cast<double>(a->length2)) / (a->npoints - 1);
    return 0;
  });
  // Only a lack of memory gets here, and values is then not a usable list, so it must not reach
  // takeValues.
  if (message) return message;
  takeValues(std::move(values));
  return 0;
}
