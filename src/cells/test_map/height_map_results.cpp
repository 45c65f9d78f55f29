/*
 * Turns a height map into derived numbers: volumes above and below a level, the tool offset of an
 * ogive, minimum-zone flatness and the smallest enclosing rectangle. The single results work in
 * calc(), which stores no value first and answers 0 or a message number. The two groups keep their
 * numbers in doubles of their own that child results read, so a recalculation has to mark the
 * children stale. The volume group works on request: a child sends its request selector, the group
 * fetches the map from its data source and calculates what is invalid or stale. The rectangle
 * group calculates at once in process().
 */
#include "cells/test_map/height_map_results.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "analysis/texture/fits/radial_fit.h"
#include "analysis/texture/statistics/height_distribution.h"
#include "analysis/wavelength_tuning/min_encl_rect.h"
#include "analysis/wavelength_tuning/min_zone_flatness.h"
#include "cells/cell_makers.h"
#include "core/errors.h"
#include "core/records.h"
#include "model/startup/error_text.h"
#include "results/numeric/map_results.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"


// The type string spells the archived fields in their order: object, int, two objects, four
// doubles, four ints. Adding, removing or moving a field means changing the string and the field
// list together.
TS_CLASS(VolDC, MnuDC, TS_DATACELL_DESC "@i@@ddddiiii", rt::Archivable::yes,
         TS_FIELDS(refHeightPC_, heightUnits_, heightConverter_, volumeConverter_, volUp_, volDn_, volNet_, volRef_,
                   upStale_, refStale_, upValid_, refValid_),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", make), TS_OP("addParamsToDC:", addParamsToDC),
         TS_OP("addActuatorsToDC:", addActuatorsToDC), TS_OP("addAttribsToDC:", addAttribsToDC),
         TS_OP("requestVolUpDnNetData", requestVolUpDnNetData),
         TS_OP("isVolUpDnNetDataValid", isVolUpDnNetDataValid), TS_OP("requestVolRefData", requestVolRefData),
         TS_OP("isVolRefDataValid", isVolRefDataValid), TS_OP("calcVolUpDnNetData", calcVolUpDnNetData),
         TS_OP("calcVolRefData", calcVolRefData));

namespace {

// One row for each child result; request and valid name the operations the child sends back to
// this group before it reads its double.
struct Part {
  const char* label;
  const char* ident;
  const char* request;
  const char* valid;
};
// The row order is also the order of the addresses in bindResults(), so both must change together.
// The first three rows share one request, so whichever child asks first pays for the calculation
// of up, down and net.
constexpr Part kResults[4] = {{"Vol Up", "D_UP_VOL", "requestVolUpDnNetData", "isVolUpDnNetDataValid"},
                              {"Vol Dn", "D_DN_VOL", "requestVolUpDnNetData", "isVolUpDnNetDataValid"},
                              {"VolNet", "D_NET_VOL", "requestVolUpDnNetData", "isVolUpDnNetDataValid"},
                              {"Vol Ref", "D_CELL_VOL", "requestVolRefData", "isVolRefDataValid"}};
}  // namespace

VolDC* VolDC::make(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* g = static_cast<VolDC*>(d);
  g->labelSTR("Volume")->identSTR("D_VOLUME")->menuKey(3);
  g->heightUnits_ = units;
  g->heightConverter_ = converter;
  // Made before the children because they are handed this converter; terminate() releases them in
  // the opposite order.
  g->volumeConverter_ = rt::make<VoUnCvtr>();
  for (const Part& p : kResults) {
    NumDC* n = g->addResult(NumDC::staticClass(), p.label, p.ident, kCubicMetres, g->volumeConverter_);
    if (!n) continue;
    n->dataType('d');
    n->dataRequestSelector(rt::intern(p.request))->dataValidSelector(rt::intern(p.valid));
    n->internalPrec(25);
  }
  g->bindResults();
  return g;
}

// Run by make() and again at the start of both calculations, so the children point into this very
// object before new numbers are written. A child that is missing is passed over.
void VolDC::bindResults() {
  double* fields[4] = {&volUp_, &volDn_, &volNet_, &volRef_};
  for (int i = 0; i < 4; ++i)
    if (NumDC* n = result(i)) n->dataPtr(fields[i]);
}

NumPC* VolDC::refHeightPC() const { return refHeightPC_; }

// A second call builds a new menu and field. The group first stops listening to the former field,
// so a change there no longer marks the volumes stale.
VolDC* VolDC::addParamsToDC(rt::Object* cell) {
  if (!cell) return this;
  auto* menu = rt::make<MnuPC>();
  menu->identSTR("P_VOLUME")->labelSTR("Volume");
  if (refHeightPC_) refHeightPC_->rt::Object::removeDependent(this);
  refHeightPC_ = rt::make<NumPC>();
  refHeightPC_->identSTR("P_VOL_REF_HGT")->labelSTR("Vol Ref Height:");
  refHeightPC_->internalUnitsUnitsConverter(kMetres, heightConverter_);
  refHeightPC_->hugeAllowed(1)->defaultWidth(7)->defaultPrec(1);
  // The field starts without a number, which calcVolRefData() takes as "no reference volume"
  // rather than as an error.
  refHeightPC_->number(kNoValue);
  // This registration is what brings the field's "changed" to updateBecause().
  refHeightPC_->rt::Object::addDependent(this);
  menu->addChild(refHeightPC_);
  if (cell->isKindOf(DataCell::staticClass()))
    static_cast<DataCell*>(cell)->addParam(menu);
  else if (cell->respondsTo(rt::sel<"addParam:">))
    cell->perform(rt::sel<"addParam:">, menu);
  return this;
}

// The order matters: the source is asked to bring its data up to date, then whether it is valid,
// and then for the map. An answer of nil or integer 0 means not valid; a source that does not know
// the valid selector is taken as it is. The pixel size is written to r even when the answer is
// null.
const datamat* VolDC::readyMap(double* r) {
  rt::Object* model = masterModel();
  *r = model_lateral_res(model);
  rt::Object* source = dataSource();
  if (*r == 0 || !source) return nullptr;
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (dataValidSelector() && source->respondsTo(dataValidSelector())) {
    rt::Value v = source->perform(dataValidSelector());
    if (v.isNil() || (v.kind() == rt::Value::Kind::Int && v.integer() == 0)) return nullptr;
  }
  if (!dataSelector() || !source->respondsTo(dataSelector())) return nullptr;
  return static_cast<const datamat*>(source->perform(dataSelector()).ptr());
}

// The conversion is applied once to the whole sum, which works because it is a plain scaling. With
// height units of 5 nm, a sum of 2000 is 1e-5 m; pixels of 1e-5 m have an area of 1e-10 square
// metres, so the volume is 1e-15 cubic metres.
double VolDC::volumeOf(double sum, double r) const {
  return r * r * convert_units(heightConverter_, sum, heightUnits_, kMetres);
}

void VolDC::report(int err) { report_library_error(masterModel(), err); }

VolDC* VolDC::requestVolUpDnNetData() {
  // A failed calculation leaves the valid flag at 0, so the next request tries again.
  if (!upValid_ || upStale_) calcVolUpDnNetData();
  return this;
}

VolDC* VolDC::requestVolRefData() {
  if (!refValid_ || refStale_) calcVolRefData();
  return this;
}

VolDC* VolDC::calcVolUpDnNetData() {
  // Cleared before anything can fail, so that each early return below leaves this part invalid.
  upValid_ = 0;
  bindResults();
  double r = 0;
  const datamat* m = readyMap(&r);
  if (!m) return this;
  double net = 0, above = 0, below = 0;
  // The library writes to locals; the fields the children read change after success, and then
  // together.
  if (int err = mt_volume_up_down(m, &m->window, 0, &net, &above, &below)) {
    report(err);
    return this;
  }
  volUp_ = volumeOf(above, r);
  volDn_ = volumeOf(below, r);
  volNet_ = volumeOf(net, r);
  upValid_ = 1;
  upStale_ = 0;
  return this;
}

VolDC* VolDC::calcVolRefData() {
  refValid_ = 0;
  bindResults();
  double r = 0;
  const datamat* m = readyMap(&r);
  if (!m) return this;
  // The entered height is compared with raw map values, so it is read in counts.
  const double h = refHeightPC_ ? refHeightPC_->numberInUnits(kCounts) : kNoValue;
  if (is_no_value(h) || std::isnan(h)) {
    // No entry is a finished answer: the part still becomes valid below, and later requests do not
    // calculate again until it goes stale.
    volRef_ = kNoValue;
  } else {
    // A level beyond the map's value range can hold no heights: the library refuses it.
    const double level = std::round(h);
    double volume = 0;
    // The range is tested before the cast, since casting a double outside the int32 range is
    // undefined. The upper limit is 2147483640, the no-data value, and not the largest int32. An
    // entry of 1234.6 counts is rounded to 1235 and passes.
    int err = level >= 2147483640.0 || level < -2147483648.0
                  ? ERR_INVALID_PARAM
                  : mt_volume_below(m, &m->window, static_cast<int32_t>(level), &volume);
    if (err) {
      report(err);
      return this;
    }
    volRef_ = volumeOf(volume, r);
  }
  refValid_ = 1;
  refStale_ = 0;
  return this;
}

DataCell* VolDC::process() {
  MnuDC::process();
  // Nothing is calculated here; the cleared flags make the next request from a child do it.
  upValid_ = refValid_ = 0;
  // The results read the group's doubles when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  return this;
}

DataCell* VolDC::reset(int32_t flags) {
  // An inactive group is left as it was, with its valid flags.
  if (!active()) return this;
  MnuDC::reset(flags);
  upValid_ = refValid_ = 0;
  return this;
}

DataCell* VolDC::dataStale(int32_t flag) {
  MnuDC::dataStale(flag);
  // The flag is copied to both parts, so dataStale(0) clears them just as dataStale(1) marks them.
  // The valid flags stay; the requests test both kinds.
  upStale_ = refStale_ = flag;
  return this;
}

void VolDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MnuDC::updateBecause(sender, aspect);
  // A new reference height marks both parts stale, so up, down and net are calculated again on
  // their next request too.
  if (sender && sender == refHeightPC_ && aspect == rt::Sel(rt::sel<"changed">)) dataStale(1);
}

void VolDC::terminate() {
  // The field belongs to the menu and may outlive the group, so the group must stop listening
  // before it goes.
  if (refHeightPC_) refHeightPC_->rt::Object::removeDependent(this);
  refHeightPC_ = nullptr;
  // The results watch the converter: they go first.
  freeChildren();
  if (volumeConverter_) volumeConverter_->free();
  volumeConverter_ = nullptr;
  MnuDC::terminate();
}

// ---- tool offset

TS_CLASS(OgiveDC, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", make));

namespace {
// Shown when the nominal radius is missing or smaller than a micrometre in size.
constexpr int32_t kMsgNominalRadius = 761;

rt::Object* model_cvtr(rt::Object* model, rt::Sel op) { return model_converter(model, op); }
}  // namespace

OgiveDC* OgiveDC::make(const rt::Class* cls, rt::Object* model) {
  NumDC* c = NumDC::masterModelNew(cls ? cls : staticClass(), model);
  if (!c) return nullptr;
  c->labelSTR("Tool Offset")->identSTR("D_OGIVE")->menuKey(3);
  c->dataSelector(rt::sel<"datamatPtr">);
  c->internalUnitsUnitsConverter(kMetres, model_cvtr(model, rt::sel<"heightUnitsConverter">));
  return static_cast<OgiveDC*>(c);
}

int32_t OgiveDC::calc() {
  // Stored first, so that every exit before the last store leaves the result without a value
  // instead of with the former one.
  storeValue(kNoValue);
  rt::Object* source = dataSource();
  rt::Object* model = masterModel();
  // A source that has no nominal radius is not a fault: the result stays empty and no message
  // appears.
  if (!source || !source->respondsTo(rt::sel<"nomRadCrvPC">)) return 0;
  const double r = model_lateral_res(model);
  if (r == 0) return kMsgLateralCalibration;
  const auto* m = dataSelector() && source->respondsTo(dataSelector())
                      ? static_cast<const datamat*>(source->perform(dataSelector()).ptr())
                      : nullptr;
  rt::Object* nominal = source->perform(rt::sel<"nomRadCrvPC">).obj();
  double radius = nominal && nominal->isKindOf(NumPC::staticClass())
                      ? static_cast<NumPC*>(nominal)->numberInUnits(kMetres)
                      : kNoValue;
  // The size is tested without its sign, so a negative radius is accepted.
  if (is_no_value(radius) || std::fabs(radius) < 1e-6) return kMsgNominalRadius;
  // The fit works on the pixel grid, so the radius goes in as pixels; the offset comes back in
  // counts and is converted to the result's own unit afterwards.
  radius = convert_units(model_cvtr(model, rt::sel<"lateralUnitsConverter">), radius, kMetres, kPixels);
  if (is_no_value(radius) || std::isnan(radius)) return kMsgCannotCalculate;
  double offset = 0;
  // A missing map is reported in the same way as a map without valid data.
  if (int err = m ? mt_ogive_offset(m, radius, &offset) : ERR_ALL_BAD_DATA) return errorNumToMessage(err);
  offset = convert_units(model_cvtr(model, rt::sel<"heightUnitsConverter">), offset, kCounts, internalUnits());
  if (is_no_value(offset) || std::isnan(offset)) return kMsgCannotCalculate;
  rt::Object* sign = source->respondsTo(rt::sel<"toolOffsetSignPC">) ? source->perform(rt::sel<"toolOffsetSignPC">).obj()
                                                                     : nullptr;
  // Selection key 1 turns the sign, so 2.5e-6 m becomes -2.5e-6 m. Another key, or a source
  // without the sign parameter, leaves it alone.
  if (sign && sign->isKindOf(SelPC::staticClass()) && static_cast<SelPC*>(sign)->selectionKey() == 1) offset = -offset;
  storeValue(offset);
  return 0;
}

// ---- minimum-zone flatness

TS_CLASS(IsoFlatnessDC, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", make),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", makeHeight));

IsoFlatnessDC* IsoFlatnessDC::make(const rt::Class* cls, rt::Object* model) {
  NumDC* c = NumDC::masterModelNew(cls ? cls : staticClass(), model);
  if (!c) return nullptr;
  c->labelSTR("ISO Flatness")->identSTR("D_IsoFlatness")->menuKey(3);
  c->dataSelector(rt::sel<"datamatPtr">);
  return static_cast<IsoFlatnessDC*>(c);
}

IsoFlatnessDC* IsoFlatnessDC::makeHeight(const rt::Class* cls, rt::Object* model, int32_t units,
                                         rt::Object* converter) {
  return static_cast<IsoFlatnessDC*>(
      masterModelInternalUnitsUnitsConverter(cls ? cls : staticClass(), model, units, converter));
}

int32_t IsoFlatnessDC::calc() {
  storeValue(kNoValue);
  const datamat* m = result_map(this);
  rt::Object* model = masterModel();
  const double res = model_lateral_res(model);
  // Without a map or a lateral calibration the result has no value, and 0 means that no message is
  // shown.
  if (!m || res == 0) return 0;
  // The length of one count of the map, in metres like the pixel size.
  const double count = convert_units(unitsConverter(), 1.0, kCounts, kMetres);
  double flatness = kNoValue;
  // Pixel size and count length both go in as metres, so distances across and along the height can
  // be combined for tilted planes. The outputs that are not needed are passed as null.
  if (int err = iso_flatness_min_zone(m, nullptr, nullptr, nullptr, &flatness, nullptr, 0, res, count))
    return errorNumToMessage(err);
  storeValue(flatness);
  return 0;
}

// ---- minimum enclosing rectangle

TS_CLASS(MinEnclRectDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnits:lateralUnitsConverter:angleUnits:angleUnitsConverter:",
                        &MinEnclRectDC::make>(),
         TS_OP("majorPtr", majorPtr), TS_OP("minorPtr", minorPtr), TS_OP("anglePtr", anglePtr),
         TS_OP("centreXPtr", centreXPtr), TS_OP("centreYPtr", centreYPtr), TS_OP("majorMeanPtr", majorMeanPtr),
         TS_OP("minorMeanPtr", minorMeanPtr));

MinEnclRectDC* MinEnclRectDC::make(const rt::Class* cls, rt::Object* model, int32_t lateralUnits,
                                   rt::Object* lateral, int32_t angleUnits, rt::Object* angle) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* g = static_cast<MinEnclRectDC*>(d);
  g->labelSTR("Min Encl Rect")->identSTR("D_MIN_AREA_RECT")->menuKey(3);
  g->dataSelector(rt::sel<"datamatPtr">);
  // The selector in a row decides which double the child reads, so the rows may be reordered
  // without mixing up values.
  static const struct {
    const char* label;
    const char* ident;
    rt::Sel op;
    bool angle;
  } kResults[] = {{"Min Encl Rect Maj Dim", "D_MIN_ENCL_RECT_MAJ_DIM", rt::sel<"majorPtr">, false},
                  {"Min Encl Rect Min Dim", "D_MIN_ENCL_RECT_MIN_DIM", rt::sel<"minorPtr">, false},
                  {"Min Encl Rect Angle", "D_MIN_ENCL_RECT_ANGLE", rt::sel<"anglePtr">, true},
                  {"Min Encl Rect Ctr X", "D_MIN_ENCL_RECT_CTR_X", rt::sel<"centreXPtr">, false},
                  {"Min Encl Rect Ctr Y", "D_MIN_ENCL_RECT_CTR_Y", rt::sel<"centreYPtr">, false},
                  {"Mean Min Encl Rect Maj Dim", "D_MEAN_MIN_ENCL_RECT_MAJ_DIM", rt::sel<"majorMeanPtr">, false},
                  {"Mean Min Encl Rect Min Dim", "D_MEAN_MIN_ENCL_RECT_MIN_DIM", rt::sel<"minorMeanPtr">, false}};
  for (const auto& r : kResults)
    if (NumDC* n = g->addResult(NumDC::staticClass(), r.label, r.ident, r.angle ? angleUnits : lateralUnits,
                                r.angle ? angle : lateral)) {
      n->dataType('d');
      n->dataSelector(r.op);
    }
  return g;
}

DataCell* MinEnclRectDC::process() {
  // The results read the group's doubles when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  // Cleared once the source is ready, so a failure below does not leave numbers of an earlier map
  // on show.
  std::fill(std::begin(values_), std::end(values_), kNoValue);
  const datamat* m = result_map(this);
  if (!m) return this;
  minRectInfo r{};
  // Each step runs if the one before it succeeded, because both means are measured along the
  // rectangle found first.
  int err = mt_min_encl_rect(m, &r);
  if (!err) err = mt_min_encl_rect_maj_mean(m, &r, &values_[5]);
  if (!err) err = mt_min_encl_rect_min_mean(m, &r, &values_[6]);
  if (err) {
    // Too few points for a rectangle is the data's state, not a fault.
    if (err != ERR_NOT_ENOUGH_DATA && err != ERR_PARAM_OUT_OF_RANGE && err != ERR_TOO_FEW_HULL_POINTS)
      report_library_error(masterModel(), err);
    return this;
  }
  // A rectangle is symmetric about its centre, so the middle of the upright box around its corners
  // is that centre. Corners (0,2), (2,0), (5,3) and (3,5) span 0 to 5 both ways, which gives (2.5,
  // 2.5).
  float x0 = r.corners[0].x, x1 = x0, y0 = r.corners[0].y, y1 = y0;
  for (const flt_pnt2& c : r.corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  values_[0] = r.max_length;
  values_[1] = r.min_length;
  values_[2] = r.angle;
  // The corners count from the window's origin; adding it gives camera pixels, so a middle of 2.5
  // in a window starting at 100 becomes 102.5.
  values_[3] = m->window.x + (x0 + x1) / 2.0;
  values_[4] = m->window.y + (y0 + y1) / 2.0;
  setDataValid(1);
  setDataStale(0);
  return this;
}
