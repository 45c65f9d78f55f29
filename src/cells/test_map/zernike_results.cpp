/*
 * Builds the menu cells that show a Zernike or Seidel fit. Each of the two groups fetches a fit
 * record from its data source, copies it, and feeds number cells that read either the group's own
 * doubles or its selectors. The first child of a group is an "All" cell that keeps its own copy of
 * the record and can list it for regression tests. Processing runs from source to copy to results,
 * so a group marks its children stale before it takes a new record. The height unit converter is
 * shared: the "All" cells register as its dependents and must deregister before they end.
 */
#include "cells/test_map/zernike_results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

#include "cells/regression_lines.h"
#include "model/cells/cell_text.h"
#include "model/startup/abort_check.h"
#include "units/no_value.h"
#include "results/unit_converters/un_cvtr.h"
#include "units/unit_table.h"
#include "results/unit_converters/units.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "results/unit_converters/unit_codes.h"


// The letters in the descriptor follow TS_FIELDS in order, i for the int and @ for the object, so
// a new archived field needs both. The copied record is not among the fields; process has to fetch
// it again after loading.
TS_CLASS(ZernDC, DataCell, TS_DATACELL_DESC "i@", rt::Archivable::yes, TS_FIELDS(heightUnits_, heightConverter_),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", make),
         TS_OP("zernikeInfoPtr", zernikeInfoPtr), TS_OP("heightUnits", heightUnits),
         TS_OP("heightUnitsConverter", heightUnitsConverter), TS_OP("defaultPrec", defaultPrec));
// No fields are listed, so neither the record nor the doubles behind the results are archived.
// bindResults and process set them up again.
TS_CLASS(ZernikeDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", masterModelHeight),
         TS_OP("zernikeInfoPtr", zernikeInfoPtr));
TS_CLASS(SeidDC, DataCell, TS_DATACELL_DESC "i@", rt::Archivable::yes, TS_FIELDS(heightUnits_, heightConverter_),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", make), TS_OP("seidelInfoPtr", seidelInfoPtr),
         TS_OP("defaultPrec", defaultPrec));
TS_CLASS(SeidelDC, MnuDC, TS_DATACELL_DESC "@", rt::Archivable::yes, TS_FIELDS(angleConverter_),
         TS_FACTORY("masterModel:", masterModelNew),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", masterModelHeight),
         TS_OP("seidelInfoPtr", seidelInfoPtr), TS_OP("tiltMagPtr", tiltMagPtr), TS_OP("tiltAngPtr", tiltAngPtr),
         TS_OP("focusMagPtr", focusMagPtr), TS_OP("astigMagPtr", astigMagPtr), TS_OP("astigAngPtr", astigAngPtr),
         TS_OP("comaMagPtr", comaMagPtr), TS_OP("comaAngPtr", comaAngPtr), TS_OP("sphAberrPtr", sphAberrPtr));

namespace {


// Term counts of the record's rows, and how many of each row's coefficients the listing shows.
constexpr int32_t kRowTerms[kZernikeOrders] = {3, 4, 9, 16, 25, 36, 37};
// Indexed by the same row as kRowTerms. Row 3, for example, holds 16 terms but only its first 7
// are listed.
constexpr int32_t kListedCoefs[kZernikeOrders] = {3, 4, 5, 7, 9, 11, 1};

// snprintf cuts the text at 63 characters plus the terminator, so the formats used here must stay
// short; "%g" does.
std::string zernike_results_formatted(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The record the parent answers when it is valid after its request; null otherwise.
const void* parent_record(DataCell* c) {
  // The order matters: request first so the source can bring its record up to date, then ask
  // whether it is valid, and only then take the pointer. A step whose selector is unset or unknown
  // to the source is skipped, except the last, which gives null.
  rt::Object* source = c->dataSource();
  if (!source) return nullptr;
  if (c->dataRequestSelector() && source->respondsTo(c->dataRequestSelector()))
    source->perform(c->dataRequestSelector());
  if (c->dataValidSelector() && source->respondsTo(c->dataValidSelector())) {
    rt::Value v = source->perform(c->dataValidSelector());
    // Only nil and the integer 0 count as invalid; an answer of any other kind lets the record
    // through.
    if (v.isNil() || (v.kind() == rt::Value::Kind::Int && v.integer() == 0)) return nullptr;
  }
  if (!c->dataSelector() || !source->respondsTo(c->dataSelector())) return nullptr;
  return source->perform(c->dataSelector()).ptr();
}

// Shared start of the four factories. A null cls falls back to T's own class. The static_cast at
// the end is unchecked, so a cls passed in must be T or a class derived from it.
template <class T>
T* record_cell(const rt::Class* cls, rt::Object* model, const char* label, const char* ident, rt::Sel data) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : T::staticClass(), model);
  if (!d) return nullptr;
  d->labelSTR(label)->identSTR(ident)->menuKey(3);
  d->dataSelector(data);
  return static_cast<T*>(d);
}

}  // namespace

// ---- the whole Zernike record

ZernDC* ZernDC::make(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter) {
  auto* c = record_cell<ZernDC>(cls, model, "Zernikes", "D_ZERN_POLY", rt::sel<"zernikeInfoPtr">);
  if (!c) return nullptr;
  c->heightUnits_ = units;
  c->heightConverter_ = converter;
  // A change of the height unit shows the table anew.
  if (converter) converter->rt::Object::addDependent(c);
  return c;
}

// Valid is cleared first, so a missing record leaves the cell invalid. The record is copied by
// value, which lets the listing run later without touching the source's memory.
DataCell* ZernDC::process() {
  setDataValid(0);
  const auto* r = static_cast<const zernikeInfo*>(parent_record(this));
  if (!r) return this;
  info_ = *r;
  setDataValid(1);
  setDataStale(0);
  return this;
}

// The class is looked up by name at run time, so this code needs no header for it.
const rt::Class* ZernDC::configClass() { return rt::class_named("ZernVwCfg"); }

// Messages from the converter end here whatever their aspect, and only "changed" has an effect,
// and that only while there is valid data to show. Other senders go to the base class.
void ZernDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  if (sender && sender == heightConverter_) {
    // A changed converter shows the table anew.
    if (aspect == rt::sel<"changed"> && dataValid()) changed();
    return;
  }
  DataCell::updateBecause(sender, aspect);
}

rt::Object* ZernDC::awakeFrom(rt::AsciiFiler* filer) {
  // Dependents are not archived.
  if (heightConverter_) heightConverter_->rt::Object::addDependent(this);
  return DataCell::awakeFrom(filer);
}

// An invalid cell lists "Terms = 0" and stops. Otherwise come the coefficients and rms of each row
// up to the fitted one, then centre, radius and point count.
DataCell* ZernDC::addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level) {
  if (!cells::add_regression_head(this, list, level)) return this;
  const std::string p = cells::value_prefix(level);
  const bool valid = dataValid();
  cells::add_line(list, p + "Terms = " + std::to_string(valid ? info_.nterms : 0));
  if (!valid) return this;
  const char* unit = Units::abbrevSTR(heightUnits_);
  auto value = [&](double v) {
    return is_no_value(v) ? std::string("?") : zernike_results_formatted("%g", v) + " " + (unit ? unit : "");
  };
  const int32_t row = ZernikeDC::rowOfTerms(info_.nterms);
  // Rows are listed only when the term count matches a row exactly. With 16 terms the row is 3, so
  // rows 0 to 3 give 3, 4, 5 and 7 coefficients; with 10 terms the row is 2, which stands for 9,
  // and nothing is listed. For row -1 the first test fails before kRowTerms is indexed.
  for (int32_t i = 0; i <= row && row < kZernikeOrders && kRowTerms[row] == info_.nterms; ++i) {
    for (int32_t j = 0; j < kListedCoefs[i]; ++j)
      cells::add_line(list, p + "Coef[" + std::to_string(i) + "][" + std::to_string(j) + "] = " + value(info_.coef[i][j]));
    cells::add_line(list, p + "rms[" + std::to_string(i) + "] = " + value(info_.rms[i]));
  }
  cells::add_line(list, p + "Center X = " + std::to_string(info_.center_x));
  cells::add_line(list, p + "Center Y = " + std::to_string(info_.center_y));
  // The record keeps the squared radius, so 2500 is listed as "50 pix".
  cells::add_line(list, p + "Radius = " + zernike_results_formatted("%g", std::sqrt(double(info_.radius2))) + " pix");
  cells::add_line(list, p + "Points = " + std::to_string(info_.npoints));
  return this;
}

// The cell leaves the converter's dependents before it goes away, otherwise the next unit change
// would notify a dead object. The converter is not freed, as it belongs to someone else.
void ZernDC::terminate() {
  if (heightConverter_) heightConverter_->removeDependent(this);
  heightConverter_ = nullptr;
  DataCell::terminate();
}

// ---- the Zernike group

int32_t ZernikeDC::rowOfTerms(int32_t n) {
  if (n < 3 || n > 37) return -1;
  int32_t row = 0;
  while (row + 1 < kZernikeOrders && kRowTerms[row + 1] <= n) ++row;
  return row;
}

ZernikeDC* ZernikeDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return masterModelHeight(cls, model, kCounts, nullptr);
}

// The order in which children are added is part of the contract, because bindResults finds them by
// position: "All" at 0, centre X, centre Y and radius at 1 to 3, the two coefficient submenus at 4
// and 5, rms at 6. Adding or moving a child means changing the numbers there.
ZernikeDC* ZernikeDC::masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units,
                                        rt::Object* converter) {
  auto* g = record_cell<ZernikeDC>(cls, model, "Zernikes", "D_ZERNIKES", rt::sel<"zernikeInfoPtr">);
  if (!g) return nullptr;
  g->dataRequestSelector(rt::sel<"requestZernikeInfo">);
  g->dataValidSelector(rt::sel<"zernikeInfoValid">);
  if (ZernDC* all = ZernDC::make(ZernDC::staticClass(), model, units, converter)) {
    all->labelSTR("All");
    g->addChild(all);
  }
  // Centre and radius are plain pixel numbers.
  for (auto [label, ident, precision] : {std::tuple{"Center X", "D_CENTER_X", 0}, std::tuple{"Center Y", "D_CENTER_Y", 0},
                                         std::tuple{"Radius", "D_RADIUS", 1}})
    if (NumDC* n = g->addResult(NumDC::staticClass(), label, ident, 0, nullptr))
      n->dataType('d')->defaultWidth(5)->defaultPrec(precision);
  for (auto [label, ident, first, last] :
       {std::tuple{"Coefs 0-15", "D_COEFS_0_15", 0, 15}, std::tuple{"Coefs 16-36", "D_COEFS_16_36", 16, 36}}) {
    DataCell* range = DataCell::masterModelNew(MnuDC::staticClass(), model);
    if (!range) continue;
    range->labelSTR(label)->identSTR(ident)->menuKey(3);
    g->addChild(range);
    for (int i = first; i <= last; ++i) {
      NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, i <= 15 ? kCounts : units,
                                                               converter);
      if (!n) continue;
      const std::string number = std::to_string(i);
      n->labelSTR(("Coef " + number).c_str())->identSTR(("D_COEF_" + number).c_str())->menuKey(3);
      n->dataType('d')->defaultPrec(3);
      // The cell was made with the model as its source; from here it reads from the group, whose
      // process fills the double it will point to.
      n->dataSource(g);
      range->addChild(n);
    }
  }
  if (NumDC* n = g->addResult(NumDC::staticClass(), "rms", "D_RMS", units, converter)) n->dataType('d')->defaultPrec(3);
  // Must come last, since it looks up the children added above.
  g->bindResults();
  return g;
}

// Points each result at the group's double it shows. These are raw pointers into this object, so
// they hold only as long as the group lives.
void ZernikeDC::bindResults() {
  double* fields[3] = {&centreX_, &centreY_, &radius_};
  for (int i = 0; i < 3; ++i)
    if (NumDC* n = result(i + 1)) n->dataPtr(fields[i]);
  if (NumDC* n = result(6)) n->dataPtr(&rms_);
  for (int k = 0; k < 2; ++k) {
    auto* range = static_cast<DataCell*>(children() && children()->size() > uint32_t(4 + k) ? children()->at(4 + k)
                                                                                           : nullptr);
    rt::OrdCltn* coefs = range ? range->children() : nullptr;
    // The position in the submenu gives the coefficient, with 16 added for the second one: its
    // entry 3 points at coefs_[19]. The submenus must therefore stay in coefficient order without
    // gaps.
    for (uint32_t j = 0; coefs && j < coefs->size(); ++j)
      if (auto* n = coefs->at(int(j))->is<NumDC>() ? static_cast<NumDC*>(coefs->at(int(j))) : nullptr)
        n->dataPtr(&coefs_[(k ? 16 : 0) + j]);
  }
}

DataCell* ZernikeDC::process() {
  // Binding on each run means the pointers do not depend on masterModelHeight having built this
  // object.
  bindResults();
  // Everything is blanked before the source is asked, so an early return below shows no value
  // instead of numbers from the previous fit.
  centreX_ = centreY_ = radius_ = rms_ = kNoValue;
  std::fill(std::begin(coefs_), std::end(coefs_), kNoValue);
  // The results read the group's doubles when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  const auto* r = dataSelector() && dataSource()->respondsTo(dataSelector())
                      ? static_cast<const zernikeInfo*>(dataSource()->perform(dataSelector()).ptr())
                      : nullptr;
  if (!r) return this;
  info_ = *r;
  // A term count without a row leaves all results at no value, yet the group still becomes valid.
  const int32_t row = rowOfTerms(info_.nterms);
  if (row >= 0) {
    centreX_ = info_.center_x;
    centreY_ = info_.center_y;
    radius_ = std::sqrt(double(info_.radius2));
    // Only the fitted terms are filled. After a fit with 16 terms, coefficients 0 to 15 come from
    // row 3 and 16 to 36 keep no value.
    for (int32_t j = 0; j < info_.nterms && j < kZernikeMaxTerms; ++j) coefs_[j] = info_.coef[row][j];
    rms_ = info_.rms[row];
  }
  setDataValid(1);
  setDataStale(0);
  return this;
}

// ---- the Seidel record in waves and degrees

SeidDC* SeidDC::make(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter) {
  auto* c = record_cell<SeidDC>(cls, model, "All", "D_ALL", rt::sel<"seidelInfoPtr">);
  if (!c) return nullptr;
  c->heightUnits_ = units;
  c->heightConverter_ = converter;
  if (converter) converter->rt::Object::addDependent(c);
  return c;
}

// Converts its own copy in place, so the source's record keeps its units. Magnitudes go from
// heightUnits_ to waves and angles from radians to degrees, which is what the listing prints.
DataCell* SeidDC::process() {
  setDataValid(0);
  const auto* r = static_cast<const seidelInfo*>(parent_record(this));
  if (!r) return this;
  info_ = *r;
  auto waves = [&](double v) {
    // Without a converter that can answer, magnitudes become no value and are listed as "?"; the
    // angles do not need it.
    if (!heightConverter_ || !heightConverter_->respondsTo(rt::sel<"convert:from:to:">)) return kNoValue;
    return heightConverter_->perform(rt::sel<"convert:from:to:">, v, heightUnits_, kUnitWaves).dbl();
  };
  for (double* m : {&info_.tiltMag, &info_.focusMag, &info_.astigMag, &info_.comaMag, &info_.sphAberr}) *m = waves(*m);
  for (double* a : {&info_.tiltAng, &info_.astigAng, &info_.comaAng}) *a = AnUnCvtr::classConvert(*a, kRadians, kDegrees);
  setDataValid(1);
  auto* parent = dataSource() && dataSource()->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(dataSource())
                                                                                  : nullptr;
  // Takes over the staleness of a source that is itself a data cell, so this cell does not pass
  // for fresh while its source is still old.
  setDataStale(parent ? parent->dataStale() : 0);
  return this;
}

const rt::Class* SeidDC::configClass() { return rt::class_named("SeidVwCfg"); }

// Unlike ZernDC, a converter change is passed on even when the cell holds no valid data.
void SeidDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  if (sender && sender == heightConverter_) {
    if (aspect == rt::sel<"changed">) changed();
    return;
  }
  DataCell::updateBecause(sender, aspect);
}

rt::Object* SeidDC::awakeFrom(rt::AsciiFiler* filer) {
  if (heightConverter_) heightConverter_->rt::Object::addDependent(this);
  return DataCell::awakeFrom(filer);
}

// The eight value lines are always written, with "?" for an invalid cell or a missing value, so
// the shape of the listing does not depend on the fit.
DataCell* SeidDC::addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level) {
  if (!cells::add_regression_head(this, list, level)) return this;
  const std::string p = cells::value_prefix(level);
  const bool valid = dataValid();
  auto value = [&](double v, const char* unit) {
    return valid && !is_no_value(v) ? zernike_results_formatted("%g", v) + " " + unit : std::string("?");
  };
  const struct {
    const char* name;
    double v;
    const char* unit;
  } lines[] = {{"Tilt Mag", info_.tiltMag, "wave"},  {"Focus Mag", info_.focusMag, "wave"},
               {"Astig Mag", info_.astigMag, "wave"}, {"Coma Mag", info_.comaMag, "wave"},
               {"SA Mag", info_.sphAberr, "wave"},   {"Tilt Ang", info_.tiltAng, "deg"},
               {"Astig Ang", info_.astigAng, "deg"}, {"Coma Ang", info_.comaAng, "deg"}};
  for (const auto& l : lines) cells::add_line(list, p + l.name + " = " + value(l.v, l.unit));
  return this;
}

void SeidDC::terminate() {
  if (heightConverter_) heightConverter_->removeDependent(this);
  heightConverter_ = nullptr;
  DataCell::terminate();
}

// ---- the Seidel group

SeidelDC* SeidelDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return masterModelHeight(cls, model, kCounts, nullptr);
}

SeidelDC* SeidelDC::masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter) {
  auto* g = record_cell<SeidelDC>(cls, model, "Seidels", "D_SEIDELS", rt::sel<"seidelInfoPtr">);
  if (!g) return nullptr;
  g->dataRequestSelector(rt::sel<"requestZernikeInfo">);
  g->dataValidSelector(rt::sel<"zernikeInfoValid">);
  // Made before the results because the angle cells below take it. The group owns it and frees it
  // in terminate, unlike the height converter passed in.
  g->angleConverter_ = rt::make<AnUnCvtr>();
  if (SeidDC* all = SeidDC::make(SeidDC::staticClass(), model, units, converter)) g->addChild(all);
  // One row per result, in menu order. A precision above 0 also marks the row as an angle, which
  // selects radians and the group's own converter; 0 selects the height unit and converter.
  static const struct {
    const char* label;
    const char* ident;
    rt::Sel op;
    int32_t angle_precision;  // 0: a magnitude
  } kResults[] = {{"TltMag (Z)", "D_TILT_MAG", rt::sel<"tiltMagPtr">, 0},
                  {"TltAng (Z)", "D_TILT_ANG", rt::sel<"tiltAngPtr">, 11},
                  {"FocMag (Z)", "D_FOCUS_MAG", rt::sel<"focusMagPtr">, 0},
                  {"AstMag (Z)", "D_ASTIG_MAG", rt::sel<"astigMagPtr">, 0},
                  {"AstAng (Z)", "D_ASTIG_ANG", rt::sel<"astigAngPtr">, 4},
                  {"ComMag (Z)", "D_COMA_MAG", rt::sel<"comaMagPtr">, 0},
                  {"ComAng (Z)", "D_COMA_ANG", rt::sel<"comaAngPtr">, 4},
                  {"SA (Z)", "D_SPH_ABERR", rt::sel<"sphAberrPtr">, 0}};
  for (const auto& r : kResults) {
    const bool angle = r.angle_precision > 0;
    NumDC* n = g->addResult(NumDC::staticClass(), r.label, r.ident, angle ? kRadians : units,
                            angle ? g->angleConverter_ : converter);
    if (!n) continue;
    n->dataType('d')->defaultPrec(3);
    if (angle) n->internalPrec(r.angle_precision);
    // The result gets its value through this selector of the group, so no pointers need binding as
    // in ZernikeDC.
    n->dataSelector(r.op);
  }
  return g;
}

DataCell* SeidelDC::process() {
  // The results read the group's record when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  const auto* r = dataSelector() && dataSource()->respondsTo(dataSelector())
                      ? static_cast<const seidelInfo*>(dataSource()->perform(dataSelector()).ptr())
                      : nullptr;
  if (!r) return this;
  info_ = *r;
  // Below eight terms the fit gives no Seidel terms.
  if (info_.nterms == 0) return this;
  setDataValid(1);
  setDataStale(0);
  return this;
}

void SeidelDC::terminate() {
  // The results hold the converter: they go first.
  freeChildren();
  if (angleConverter_) angleConverter_->free();
  // Cleared so that nothing can reach or free the converter a second time.
  angleConverter_ = nullptr;
  MnuDC::terminate();
}
