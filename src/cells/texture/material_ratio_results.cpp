/*
 * Publishes two sets of curve parameters that the data source computes in records of its own. Each
 * factory names the source's operations, adds the child results in a fixed order and ties child i
 * to values_[i]. process() clears the valid flag, marks the children stale, has the source compute
 * and test its record, then copies the fields in that same order and sets the flag last. An early
 * return leaves the old numbers in values_, so the flag decides whether they count.
 */
#include "cells/texture/material_ratio_results.h"

#include <algorithm>
#include <iterator>

#include "analysis/kernels/material_probability.h"
#include "analysis/texture/statistics/material_ratio.h"
#include "cells/cell_makers.h"
#include "units/no_value.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/unit_converters/unit_codes.h"


TS_CLASS(MatProbDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:internalUnits:unitsConverter:", masterModelUnits));
// process() needs the height unit and converter to work out the volumes, so they are archived with
// the group; values_ is not listed because the next process() fills it again.
TS_CLASS(BearRatioDC, MnuDC, TS_DATACELL_DESC "i@@@", rt::Archivable::yes,
         TS_FIELDS(heightUnits_, heightConverter_, areaConverter_, volumeConverter_),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:areaUnitsConverter:", masterModelUnits));

namespace {

// The source's request and valid operations; false when its record is not valid.
bool record_ready(DataCell* group) {
  rt::Object* source = group->dataSource();
  if (!source) return false;
  // The request is optional: a source that does not answer it is still asked whether its record is
  // valid. It has to come first, because the test below judges the record it brings up to date.
  if (group->dataRequestSelector() && source->respondsTo(group->dataRequestSelector()))
    source->perform(group->dataRequestSelector());
  if (!group->dataValidSelector() || !source->respondsTo(group->dataValidSelector())) return false;
  rt::Value v = source->perform(group->dataValidSelector());
  // Nil and the integer 0 mean not valid; an answer of another kind counts as valid.
  return !v.isNil() && !(v.kind() == rt::Value::Kind::Int && v.integer() == 0);
}

// Answers null without a source, without a selector or when the source does not know the
// operation. The callers run record_ready first and copy the fields at once, so they keep no
// pointer into the source's record.
const void* record_of(DataCell* group) {
  rt::Object* source = group->dataSource();
  return source && group->dataSelector() && source->respondsTo(group->dataSelector())
             ? source->perform(group->dataSelector()).ptr()
             : nullptr;
}

// Whatever is_no_value accepts becomes the one marker kNoValue, so the children meet a single form
// of a missing value.
double or_none(double v) { return is_no_value(v) ? kNoValue : v; }
}  // namespace

// ---- material probability

MatProbDC* MatProbDC::masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter) {
  // A null cls stands for this class; another one must derive from MatProbDC, as the cast below
  // does not check it.
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* g = static_cast<MatProbDC*>(d);
  g->labelSTR("Mat Prob")->identSTR("D_MAT_PROBABILITY")->menuKey(3);
  g->dataRequestSelector(rt::sel<"requestProbInfo">)->dataValidSelector(rt::sel<"probInfoValid">);
  g->dataSelector(rt::sel<"probInfoPtr">);
  static const struct {
    const char* label;
    const char* ident;
    // True gives the child the height unit and converter, false gives it unit 0 and no converter.
    bool height;
  } kResults[] = {{"Rpq", "D_MATPROB_RPQ", true},          {"Rvq", "D_MATPROB_RVQ", true},
                  {"Rmq (%)", "D_MATPROB_RMQ", false},     {"Std UPL", "D_MATPROB_STD_UPL", false},
                  {"Std LPL", "D_MATPROB_STD_LPL", false}, {"Std UVL", "D_MATPROB_STD_UVL", false},
                  {"Std LVL", "D_MATPROB_STD_LVL", false}, {"Height UPL", "D_MATPROB_HGT_UPL", false},
                  {"Height LPL", "D_MATPROB_HGT_LPL", false}, {"Height UVL", "D_MATPROB_HGT_UVL", false},
                  {"Height LVL", "D_MATPROB_HGT_LVL", false}};
  // The row order is also the order of values_ and of got in process(); a row added or moved here
  // must change there too, and the count 11 with it.
  for (const auto& r : kResults)
    if (NumDC* n = g->addResult(NumDC::staticClass(), r.label, r.ident, r.height ? units : 0,
                                r.height ? converter : nullptr)) {
      n->dataType('d');
      // Comparing the pointers is enough, since r refers to a row of this same table; only the
      // "Rmq (%)" row matches.
      if (r.ident == kResults[2].ident) n->defaultWidth(6)->defaultPrec(2);
    }
  g->bindResults();
  return g;
}

void MatProbDC::bindResults() {
  // The children keep addresses inside this object. process() binds them again because a group
  // read from an archive has not been through the factory.
  for (int i = 0; i < 11; ++i)
    if (NumDC* n = result(i)) n->dataPtr(&values_[i]);
}

DataCell* MatProbDC::process() {
  // Cleared first, so that each early return below leaves the group not valid.
  setDataValid(0);
  bindResults();
  // The results read the group's doubles when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  if (!record_ready(this)) return this;
  const auto* p = static_cast<const probInfo*>(record_of(this));
  if (!p) return this;
  // The record holds rmq as a fraction and the result shows a percentage: 0.35 becomes 35. The
  // test precedes the multiplication so that a missing value is not scaled.
  const double got[11] = {p->rpq,     p->rvq,     is_no_value(p->rmq) ? kNoValue : 100 * p->rmq,
                          p->std_upl, p->std_lpl, p->std_uvl,
                          p->std_lvl, p->hgt_upl, p->hgt_lpl,
                          p->hgt_uvl, p->hgt_lvl};
  std::transform(std::begin(got), std::end(got), std::begin(values_), or_none);
  setDataValid(1);
  setDataStale(0);
  return this;
}

DataCell* MatProbDC::dataStale(int32_t flag) {
  MnuDC::dataStale(flag);
  // Only flag 1 is passed on to the source; a source without the operation is left alone.
  if (flag == 1)
    if (rt::Object* source = dataSource(); source && source->respondsTo(rt::sel<"probInfoInvalidate">))
      source->perform(rt::sel<"probInfoInvalidate">);
  return this;
}

// ---- bearing ratio

BearRatioDC* BearRatioDC::masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* height,
                                           rt::Object* area) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* g = static_cast<BearRatioDC*>(d);
  g->labelSTR("Bearing Ratio")->identSTR("D_BEAR_RATIO")->menuKey(3);
  g->dataRequestSelector(rt::sel<"requestAfcInfo">)->dataValidSelector(rt::sel<"afcInfoValid">);
  g->dataSelector(rt::sel<"afcInfoPtr">);
  g->heightUnits_ = units;
  g->heightConverter_ = height;
  g->areaConverter_ = area;
  // The group makes this converter itself and frees it in terminate(); the height and area
  // converters are the caller's and are only referred to.
  g->volumeConverter_ = rt::make<VoUnCvtr>();
  enum Kind { kHeight, kPlain, kArea, kVolume };
  static const struct {
    const char* label;
    const char* ident;
    Kind kind;
  } kResults[] = {{"Rk", "D_RK", kHeight},
                  {"Rk Midpoint", "D_RK_MIDPOINT", kHeight},
                  {"Rpk", "D_RPK", kHeight},
                  {"Rpk Threshold", "D_RPK_THRESHOLD", kHeight},
                  {"Rvk", "D_RVK", kHeight},
                  {"Rvk Threshold", "D_RVK_THRESHOLD", kHeight},
                  {"Mr1", "D_MR1", kPlain},
                  {"Mr2", "D_MR2", kPlain},
                  {"A1", "D_A1", kArea},
                  {"A2", "D_A2", kArea},
                  {"V1", "D_V1", kVolume},
                  {"V2", "D_V2", kVolume}};
  for (const auto& r : kResults) {
    // The kind selects unit and converter together: "V1" gets cubic metres with the group's own
    // converter, "Mr1" gets 0 and null.
    const int32_t u = r.kind == kHeight ? units : r.kind == kArea ? kAreaPixels : r.kind == kVolume ? kCubicMetres : 0;
    rt::Object* c = r.kind == kHeight ? height : r.kind == kArea ? area : r.kind == kVolume ? g->volumeConverter_ : nullptr;
    NumDC* n = g->addResult(NumDC::staticClass(), r.label, r.ident, u, c);
    if (!n) continue;
    n->dataType('d');
    if (r.kind == kArea) n->menuKey(0);
    // Volumes in cubic metres are tiny, one cubic micrometre being 1e-18, hence the large internal
    // precision.
    if (r.kind == kVolume) n->internalPrec(25);
  }
  g->bindResults();
  return g;
}

void BearRatioDC::bindResults() {
  for (int i = 0; i < 12; ++i)
    if (NumDC* n = result(i)) n->dataPtr(&values_[i]);
}

DataCell* BearRatioDC::process() {
  setDataValid(0);
  bindResults();
  childrenSetDataStaleAll(1);
  // Without a lateral calibration there are no volumes: the source is not even asked.
  const double r = model_lateral_res(masterModel());
  if (r == 0 || !record_ready(this)) return this;
  const auto* a = static_cast<const afcInfo*>(record_of(this));
  if (!a) return this;
  // The first ten values are copied as they are; the two volumes need the pixel size and follow
  // below in places 10 and 11.
  const double got[10] = {a->rk, a->rk_midpoint, a->rpk, a->rpk_threshold, a->rvk,
                          a->rvk_threshold, a->mr1, a->mr2, a->a1, a->a2};
  std::transform(std::begin(got), std::end(got), std::begin(values_), or_none);
  auto volume = [&](double sum) {
    // The sum of heights is converted to metres and multiplied by the area of a square pixel. With
    // r = 2e-6 and a sum of 3e-3 m this gives 4e-12 * 3e-3 = 1.2e-14 cubic metres.
    return is_no_value(sum) ? kNoValue : r * r * convert_units(heightConverter_, sum, heightUnits_, kMetres);
  };
  values_[10] = volume(a->peak_volume);
  values_[11] = volume(a->valley_volume);
  setDataValid(1);
  setDataStale(0);
  return this;
}

void BearRatioDC::terminate() {
  // The results watch the converter: they go first.
  freeChildren();
  if (volumeConverter_) volumeConverter_->free();
  // Cleared so that another call does not free the converter twice.
  volumeConverter_ = nullptr;
  MnuDC::terminate();
}
