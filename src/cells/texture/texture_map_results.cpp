/*
 * Computes areal roughness figures by running library routines over the window of the source's
 * height map. The single results share one macro, whose calc() stores the figure or no value and
 * answers the message number. The two groups compute several figures in one process() and keep
 * them in members, which the children read through operations such as "skewNumPtr". In the groups,
 * errors that only mean unsuitable data pass without a message, while others are reported to the
 * application.
 */
#include "cells/texture/texture_map_results.h"

#include <tuple>

#include "analysis/texture/statistics/areal_peak_valley.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/height_distribution.h"
#include "cells/cell_makers.h"
#include "core/errors.h"
#include "model/startup/error_text.h"
#include "results/numeric/map_results.h"
#include "results/numeric/roughness_results.h"


// The five-point and third-point heights need separate peaks and valleys: a map without enough
// of them has no such height, which is no fault of the user's.
#define TS_AREAL_RESULT_DEF(Name, label, ident, routine, missing)                        \
  TS_CLASS(Name, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(),          \
           TS_FACTORY("masterModel:", masterModelNew));                                  \
  Name* Name::masterModelNew(const rt::Class* cls, rt::Object* model) {                  \
    NumDC* c = NumDC::masterModelNew(cls ? cls : staticClass(), model);                  \
    if (c) c->labelSTR(label)->identSTR(ident)->menuKey(3)->dataSelector(rt::sel<"datamatPtr">); \
    return static_cast<Name*>(c);                                                        \
  }                                                                                      \
  int32_t Name::calc() {                                                                 \
    const ArealFigure f = areal_figure(this, routine, missing);                          \
    storeValue(f.message ? kNoValue : f.value);                                          \
    return f.message;                                                                    \
  }
// The last argument is true for the three heights built on separate peaks and valleys, and false
// for "H", which is taken from the sorted heights.
TS_AREAL_RESULT_DEF(RzIDC, "Rz", "D_RZI", mt_rzi, true)
TS_AREAL_RESULT_DEF(RzDDC, "Rtm", "D_RZD", mt_rzd, true)
TS_AREAL_RESULT_DEF(R3zIDC, "R3z", "D_R3ZI", mt_r3zi, true)
TS_AREAL_RESULT_DEF(SwHtDC, "H", "D_SW_HT", mt_swht, false)
#undef TS_AREAL_RESULT_DEF

// ---- skewness and kurtosis

TS_CLASS(RskuDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", masterModelNew),
         TS_OP("skewNumPtr", skewNumPtr), TS_OP("kurtosisNumPtr", kurtosisNumPtr));

// Each child is given the name of a group operation that answers the address of its double. The
// names must match the TS_OP entries above, and the order of the children must match result(0) and
// result(1) in rskNumDC and rkuNumDC.
RskuDC* RskuDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* g = static_cast<RskuDC*>(d);
  g->labelSTR("Rsk/Rku")->identSTR("D_RSK_RKU")->menuKey(3);
  g->dataSelector(rt::sel<"datamatPtr">);
  for (auto [label, ident, op] : {std::tuple{"Rsk", "D_RSK", rt::Sel(rt::sel<"skewNumPtr">)},
                                  std::tuple{"Rku", "D_RKU", rt::Sel(rt::sel<"kurtosisNumPtr">)}})
    if (NumDC* n = g->addResult(NumDC::staticClass(), label, ident, 0, nullptr)) {
      n->dataType('d')->internalPrec(3)->defaultPrec(3);
      n->dataSelector(op);
    }
  return g;
}

DataCell* RskuDC::process() {
  // The results read the group's doubles when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  const datamat* m = result_map(this);
  if (!m) return this;
  // The routine writes to locals, so a failed run does not leave one new and one old figure in the
  // members.
  double skew = 0, kurtosis = 0;
  const int err = mt_rsk_rku(m, &m->window, &skew, &kurtosis);
  // A map without valid points, or with all heights 0, has no skewness or kurtosis: the rms height
  // they are divided by is missing or zero. The group returns without a message and without
  // setting the valid flag.
  if (err == ERR_ALL_BAD_DATA || err == ERR_CANT_CALCULATE) return this;
  if (err) {
    report_library_error(masterModel(), err);
    return this;
  }
  skew_ = skew;
  kurtosis_ = kurtosis;
  setDataValid(1);
  setDataStale(0);
  return this;
}

// ---- directional five-point heights

TS_CLASS(RzDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", masterModelHeight), TS_OP("rzXPtr", rzXPtr),
         TS_OP("rzYPtr", rzYPtr), TS_OP("rzStarPtr", rzStarPtr), TS_OP("rz_xDC", rz_xDC), TS_OP("rz_yDC", rz_yDC),
         TS_OP("rz_starDC", rz_starDC));

RzDC* RzDC::masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* g = static_cast<RzDC*>(d);
  g->labelSTR("Rz Calc")->identSTR("D_RZ")->menuKey(3);
  g->dataSelector(rt::sel<"datamatPtr">);
  // All three figures are heights, so they share the caller's unit and converter. The operations
  // lead to values_[0], [1] and [2] in this order.
  for (auto [label, ident, op] :
       {std::tuple{"SRzX", "D_RZxI", rt::Sel(rt::sel<"rzXPtr">)}, std::tuple{"SRzY", "D_RZyI", rt::Sel(rt::sel<"rzYPtr">)},
        std::tuple{"SRz", "D_RZSTAR", rt::Sel(rt::sel<"rzStarPtr">)}})
    if (NumDC* n = g->addResult(NumDC::staticClass(), label, ident, units, converter)) {
      n->dataType('d');
      n->dataSelector(op);
    }
  return g;
}

DataCell* RzDC::process() {
  // The results read the group's doubles when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  // A stale source is brought up to date first.
  if (!sourceReady()) return this;
  const datamat* m = result_map(this);
  if (!m) return this;
  // The order of the routines fixes where each figure lands: rows in values_[0] for "SRzX",
  // columns in values_[1] for "SRzY", the lines through the centre in values_[2] for "SRz".
  int (*const routines[3])(const datamat*, const windowInfo*, double*) = {mt_rz_rows, mt_rz_cols, mt_rz_radial};
  for (int i = 0; i < 3; ++i) {
    // Starts as no value, so that a figure from an earlier run cannot remain.
    values_[i] = kNoValue;
    const int err = routines[i](m, &m->window, &values_[i]);
    // Too few peaks spoil only the figure concerned. If the rows fail this way and the columns
    // give 1.2, "SRzX" has no value, "SRzY" shows 1.2 and the loop goes on. The marker is set
    // again in case the routine wrote to its output.
    if (err == ERR_NOT_ENOUGH_DATA || err == ERR_ALL_BAD_DATA) values_[i] = kNoValue;
    // A failure must not show as a valid figure: the group reports it and stays not valid.
    else if (err) {
      // Figures already computed go too: an error in the third routine also wipes the first two.
      for (double& v : values_) v = kNoValue;
      report_library_error(masterModel(), err);
      return this;
    }
  }
  // Reached even when all three figures have no value; the group is then valid and its children
  // show none.
  setDataValid(1);
  setDataStale(0);
  return this;
}
