/*
 * Computes single figures, such as an rms, a mean, a point count or an extent in pixels, from the
 * valid values of a map's window. The factories mostly go through made, which sets the label,
 * ident, menu key and data operation; later a calc fetches its source through that operation,
 * works out the figure and passes it to storeValue. Where there is nothing to compute it stores
 * kNoValue and still returns 0, so a lacking map is not an error. RmsResidDC reads a fit record
 * instead of the map.
 */
#include "results/numeric/map_results.h"

#include <cmath>

#include "core/map/matrix_arith.h"
#include "core/map/matrix_loops.h"
#include "core/result_records.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "units/no_value.h"

// The "i" added to the common descriptor stands for removePiston_; descriptor and field list have
// to change together.
TS_CLASS(RmsDC, NumDC, TS_NUMDC_DESC "i", rt::Archivable::yes, TS_FIELDS(removePiston_),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("removePiston:", removePiston),
         TS_OP("removePiston", removePiston));
TS_CLASS(AvgHtDC, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", masterModelNew));
TS_CLASS(NpDC, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", masterModelNew));
TS_CLASS(ChecksumDC, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew));
TS_CLASS(DiamDC, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", masterModelNew),
         TS_FACTORY("masterModel:lateralUnitsConverter:", masterModelLateralUnitsConverter));
TS_CLASS(RmsResidDC, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", masterModelNew),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", masterModelHeight));
TS_CLASS(IsoNumDC, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", masterModelNew));

namespace {

// The base factory of T, then the identity every result of the kind shares.
template <class T, class Base = NumDC>
T* made(const rt::Class* cls, rt::Object* model, const char* label, const char* ident, int32_t menuKey,
        rt::Sel data) {
  // Passing cls on lets a subclass be created through the same factory; a null cls means T itself.
  auto* c = Base::masterModelNew(cls ? cls : T::staticClass(), model);
  // A cls that is not a T would make the cast below invalid, so the object is freed and null
  // answered.
  if (c && !c->isKindOf(T::staticClass())) {
    c->free();
    return nullptr;
  }
  if (!c) return nullptr;
  c->labelSTR(label)->identSTR(ident)->menuKey(menuKey);
  // A null selector leaves the data operation as the base factory set it, which IsoNumDC relies
  // on.
  if (data) c->dataSelector(data);
  return static_cast<T*>(c);
}

// Calls f(value) for every valid value of the map's window; answers the count.
template <class F>
int64_t each_valid(const datamat* m, F&& f) {
  // A missing map, a map without storage and an empty window all count 0, so callers need no check
  // of their own before dividing by a tested count.
  if (!m || !m->matrix || m->window.width <= 0 || m->window.height <= 0) return 0;
  auto rows = mt_loops::rows_of(m, &m->window);
  int64_t n = 0;
  for (int r = 0; r < m->window.height; ++r) {
    const int32_t* p = rows.row(r);
    for (int c = 0; c < m->window.width; ++c)
      if (p[c] < kNoDataMin) {
        f(static_cast<double>(p[c]));
        ++n;
      }
  }
  return n;
}

// The sum is kept in double, and kNoValue stands in for the mean when no value is valid, which
// avoids 0/0.
double mean_of(const datamat* m) {
  double sum = 0;
  int64_t n = each_valid(m, [&](double v) { sum += v; });
  return n ? sum / static_cast<double>(n) : kNoValue;
}

}  // namespace

// The source is asked at each call and its map is not copied; callers here read it and do not free
// it.
const datamat* result_map(DataCell* cell) {
  rt::Object* source = cell->dataSource();
  if (!source || !cell->dataSelector() || !source->respondsTo(cell->dataSelector())) return nullptr;
  return static_cast<const datamat*>(source->perform(cell->dataSelector()).ptr());
}

RmsDC* RmsDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return made<RmsDC>(cls, model, "rms", "D_RMS", 3, rt::sel<"datamatPtr">);
}
RmsDC* RmsDC::removePiston(int32_t on) {
  removePiston_ = on ? 1 : 0;
  return this;
}
int32_t RmsDC::calc() {
  const datamat* m = result_map(this);
  // The mean needs a full pass before the squares can be summed. For the values 1 and 3 it is 2,
  // the squares sum to 2 and the rms is 1; without piston removal the sum is 10 and the rms about
  // 2.24.
  double mean = removePiston_ ? mean_of(m) : 0.0, sum = 0;
  // A mean of no value says there are no valid points, so the second pass is skipped and n stays
  // 0.
  int64_t n = is_no_value(mean) ? 0 : each_valid(m, [&](double v) { sum += (v - mean) * (v - mean); });
  storeValue(n ? std::sqrt(sum / static_cast<double>(n)) : kNoValue);
  return 0;
}

RmsResidDC* RmsResidDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return made<RmsResidDC>(cls, model, "rms Residuals", "D_RMS_RESIDUALS", 3, rt::sel<"allSurfInfoPtr">);
}
// The result is cast without a check, so cls has to be RmsResidDC or a subclass of it.
RmsResidDC* RmsResidDC::masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units,
                                          rt::Object* converter) {
  return static_cast<RmsResidDC*>(
      masterModelInternalUnitsUnitsConverter(cls ? cls : staticClass(), model, units, converter));
}
int32_t RmsResidDC::calc() {
  // Stored first, so that each early return and a fit with too few points leave no value rather
  // than the previous figure.
  storeValue(kNoValue);
  rt::Object* source = dataSource();
  if (!source || !dataSelector() || !source->respondsTo(dataSelector())) return 0;
  const auto* fits = static_cast<const allSurfInfo*>(source->perform(dataSelector()).ptr());
  // Six points at least determine the quadratic; with fewer no fit was made.
  if (fits && fits->npoints >= 6) storeValue(fits->cyl_rms);
  return 0;
}

AvgHtDC* AvgHtDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return made<AvgHtDC>(cls, model, "AvgHgt", "D_AVG_HT", 3, rt::sel<"datamatPtr">);
}
int32_t AvgHtDC::calc() {
  storeValue(mean_of(result_map(this)));
  return 0;
}

// A count of points: its items show a whole number.
NpDC* NpDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  NpDC* c = made<NpDC>(cls, model, "Points", "D_NP", 3, rt::sel<"datamatPtr">);
  // made can answer null, hence the test before the precision is set.
  if (c) c->defaultPrec(0);
  return c;
}
int32_t NpDC::calc() {
  const datamat* m = result_map(this);
  // A map without valid values counts 0 points, while a missing map gives no value.
  storeValue(m ? static_cast<double>(each_valid(m, [](double) {})) : kNoValue);
  return 0;
}

ChecksumDC* ChecksumDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  // Listed in the result menu; the map cells hide it outside diagnostic mode.
  return made<ChecksumDC>(cls, model, "Checksum", "D_CHECKSUM", 3, rt::sel<"datamatPtr">);
}
int32_t ChecksumDC::calc() {
  const datamat* m = result_map(this);
  // The whole map record goes to mt_checksum, without the valid-value filter of each_valid.
  storeValue(m ? static_cast<double>(mt_checksum(m)) : kNoValue);
  return 0;
}

DiamDC* DiamDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return made<DiamDC>(cls, model, "Diam", "D_DIAM", 3, rt::sel<"datamatPtr">);
}
DiamDC* DiamDC::masterModelLateralUnitsConverter(const rt::Class* cls, rt::Object* model, rt::Object* converter) {
  DiamDC* d = masterModelNew(cls, model);
  // This replaces the units the base factory gave, so it has to follow masterModelNew.
  if (d) d->internalUnitsUnitsConverter(101, converter);
  return d;
}
int32_t DiamDC::calc() {
  const datamat* m = result_map(this);
  storeValue(kNoValue);
  if (!m || !m->matrix) return 0;
  // The extremes start reversed so that the first valid value sets all four; xmax still at -1
  // afterwards means none was found.
  int xmin = INT32_MAX, xmax = -1, ymin = INT32_MAX, ymax = -1;
  auto rows = mt_loops::rows_of(m, &m->window);
  for (int r = 0; r < m->window.height; ++r) {
    const int32_t* p = rows.row(r);
    for (int c = 0; c < m->window.width; ++c)
      if (p[c] < kNoDataMin) {
        xmin = std::min(xmin, c);
        xmax = std::max(xmax, c);
        ymin = std::min(ymin, r);
        ymax = std::max(ymax, r);
      }
  }
  // Both ends are inclusive, hence the + 1: columns 3 to 7 and rows 2 to 4 give 5 and 3, so 5 is
  // stored. Gaps inside the extent do not reduce it.
  if (xmax >= 0) storeValue(std::max(xmax - xmin + 1, ymax - ymin + 1));
  return 0;
}

IsoNumDC* IsoNumDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = made<IsoNumDC>(cls, model, "", "", 3, rt::Sel());
  if (!c) return nullptr;
  // Clears any mapping manager the base factory may have set.
  c->mappingMgr(nullptr);
  // A model that is null or does not answer the operation leaves the converter null; the unit is
  // set to 102 either way.
  rt::Object* ht = model && model->respondsTo(rt::sel<"heightUnitsConverter">)
                       ? model->perform(rt::sel<"heightUnitsConverter">).obj()
                       : nullptr;
  c->internalUnitsUnitsConverter(102, ht);
  return c;
}

