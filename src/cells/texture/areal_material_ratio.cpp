/*
 * Turns the heights of one map, or of each profile in a list, into material-ratio results:
 * percentages at given heights, heights at given percentages, and the band between an upper and a
 * lower ratio. TpDC takes a map with its peak, valley and mean, fills parms_ from its parameter
 * cells, has them checked and calls tp_compute. Tp1DC does the same once per profile and keeps
 * arrays instead of single values. tp_compute sees the heights only through TpValues, so both
 * share its formulas. Attribute cells then show the parameters used, and a changed parameter cell
 * marks the group stale.
 */
#include "cells/texture/areal_material_ratio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/param_group_notice.h"
#include "analysis/texture/statistics/height_distribution.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/result_records.h"
#include "model/startup/abort_check.h"
#include "results/numeric/num1_dc.h"
#include "results/unit_converters/height_cvtrs.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "cells/message_codes.h"


// The field list leaves out params_, attribs_ and values_. After a read from an archive, awakeFrom
// finds the cells again through bindCells, and process reconnects the results through bindResults.
TS_CLASS(TpDC, MnuDC, TS_DATACELL_DESC "i@@i@@", rt::Archivable::yes,
         TS_FIELDS(labelMode_, paramTree_, attribTree_, units_, converter_, client_),
         TS_FACTORY("masterModel:internalUnits:unitsConverter:menuLabelSTR:", masterModelUnits),
         TS_OP("getParamCellTree", getParamCellTree), TS_OP("getAttribCellTree", getAttribCellTree),
         TS_OP("getActuatorCellTree", getActuatorCellTree), TS_OP("TpReferencePC", TpReferencePC),
         TS_OP("client:", client), TS_OP("setAttributesFromTpParms", setAttributesFromTpParms));
// The operation names here must match kArrayOps letter for letter, because each profile result
// fetches its array by that name.
TS_CLASS(Tp1DC, TpDC, TS_DATACELL_DESC "i@@i@@", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("Tp1PctArray", Tp1PctArray), TS_OP("Tp2PctArray", Tp2PctArray), TS_OP("Tp3PctArray", Tp3PctArray),
         TS_OP("UpperTpPctArray", UpperTpPctArray), TS_OP("LowerTpPctArray", LowerTpPctArray),
         TS_OP("DeltaTpPctArray", DeltaTpPctArray), TS_OP("Tp1HeightArray", Tp1HeightArray),
         TS_OP("Tp2HeightArray", Tp2HeightArray), TS_OP("Tp3HeightArray", Tp3HeightArray),
         TS_OP("UpperTpHeightArray", UpperTpHeightArray), TS_OP("LowerTpHeightArray", LowerTpHeightArray),
         TS_OP("HtpArray", HtpArray), TS_OP("MeanHtpArray", MeanHtpArray));

namespace {
// verifyTpParms returns these numbers, and process hands them to the master model through
// errorNum:. Zero stands for accepted parameters.
constexpr int32_t kMsgUpperPctBelowLower = 1149;
constexpr int32_t kMsgUpperHeightBelowLower = 1148;

// A NaN counts as missing just like the no-value mark, so a formula needs one test for both.
bool areal_material_ratio_has(double v) { return !is_no_value(v) && !std::isnan(v); }

// Labels in the map group's height and slope vocabularies; the profile group says "tp" for
// "Stp" and "Htp" for "SHtp".
struct Labels {
  const char* height;
  const char* slope;
};
// The order is that of out[] in tp_compute, and kResultIdents and kArrayOps follow it too. The
// first six entries are percentages; from index 6 on they are heights, which is where
// masterModelUnits starts to attach units and converter.
const Labels kResultLabels[kTpResults] = {
    {"Stp1 (%)", "Slope Stp1 (%)"},          {"Stp2 (%)", "Slope Stp2 (%)"},
    {"Stp3 (%)", "Slope Stp3 (%)"},          {"Upper Stp (%)", "Upper Slope Stp (%)"},
    {"Lower Stp (%)", "Lower Slope Stp (%)"}, {"Delta Stp (%)", "Delta Slope Stp (%)"},
    {"Stp1 Height", "Stp1 Slope"},           {"Stp2 Height", "Stp2 Slope"},
    {"Stp3 Height", "Stp3 Slope"},           {"Upper Stp Height", "Upper Stp Slope"},
    {"Lower Stp Height", "Lower Stp Slope"}, {"SHtp", "Slope SHtp"},
    {"Mean SHtp", "Mean Slope SHtp"}};
const char* const kResultIdents[kTpResults] = {
    "D_TP1_PCT",    "D_TP2_PCT",    "D_TP3_PCT",         "D_UPPER_TP_PCT",    "D_LOWER_TP_PCT",
    "D_DELTA_TP_PCT", "D_TP1_HEIGHT", "D_TP2_HEIGHT",    "D_TP3_HEIGHT",      "D_UPPER_TP_HEIGHT",
    "D_LOWER_TP_HEIGHT", "D_HTP",   "D_MEAN_HTP"};
const char* const kArrayOps[kTpResults] = {
    "Tp1PctArray",    "Tp2PctArray",    "Tp3PctArray",        "UpperTpPctArray",    "LowerTpPctArray",
    "DeltaTpPctArray", "Tp1HeightArray", "Tp2HeightArray",    "Tp3HeightArray",     "UpperTpHeightArray",
    "LowerTpHeightArray", "HtpArray",   "MeanHtpArray"};
// The order is that of the cell indices in TpDC, shared with kCellIdents and with the pointer and
// value tables in setTpParms and setAttributesFromTpParms. Moving one entry means moving it in all
// of them.
const Labels kCellLabels[TpDC::kCells] = {
    {"Stp1 Height:", "Stp1 Slope:"},
    {"Stp2 Height:", "Stp2 Slope:"},
    {"Stp3 Height:", "Stp3 Slope:"},
    {"Stp1 Offset (%):", "Slope Stp1 Offset (%):"},
    {"Stp2 Offset (%):", "Slope Stp2 Offset (%):"},
    {"Stp3 Offset (%):", "Slope Stp3 Offset (%):"},
    {"Upper Stp Height:", "Upper Stp Slope:"},
    {"Lower Stp Height:", "Lower Stp Slope:"},
    {"Stp Reference:", "Slope Stp Reference:"},
    {"Stp1 (%):", "Slope Stp1 (%):"},
    {"Stp2 (%):", "Slope Stp2 (%):"},
    {"Stp3 (%):", "Slope Stp3 (%):"},
    {"Upper Stp (%):", "Upper Slope Stp (%):"},
    {"Lower Stp (%):", "Lower Slope Stp (%):"}};
// Behind a "P_" or "A_" prefix these become the cell idents. bindCells searches for the same
// strings, so with a renamed entry the cells of older archives are no longer found.
const char* const kCellIdents[TpDC::kCells] = {
    "TP1_HEIGHT",      "TP2_HEIGHT",      "TP3_HEIGHT", "TP1_OFFSET_PCT", "TP2_OFFSET_PCT",
    "TP3_OFFSET_PCT",  "UPPER_TP_HEIGHT", "LOWER_TP_HEIGHT", "TP_REFERENCE", "TP1_PCT",
    "TP2_PCT",         "TP3_PCT",         "UPPER_TP_PCT", "LOWER_TP_PCT"};
// The starting percentages of the ratio cells.
const double kStartPct[5] = {10, 50, 90, 90, 10};

// Mode 2 picks the slope wording, any other mode the height wording. For a profile, "Upper Stp
// (%)" becomes "Upper tp (%)" and "Mean SHtp" becomes "Mean Htp". The replace loop ends because
// neither replacement contains the text it replaces.
std::string label_for(const Labels& l, int32_t mode, bool profile) {
  std::string s = mode == 2 ? l.slope : l.height;
  if (!profile) return s;
  for (auto [from, to] : {std::pair<const char*, const char*>{"SHtp", "Htp"}, {"Stp", "tp"}})
    for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::string(from).size(), to);
  return s;
}

bool is_height(int i) { return i <= TpDC::kTp3Height || i == TpDC::kUpperHeight || i == TpDC::kLowerHeight; }
bool is_offset(int i) { return i >= TpDC::kTp1Offset && i <= TpDC::kTp3Offset; }

double areal_material_ratio_number_of(ParamCell* c) {
  return c && c->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(c)->number() : kNoValue;
}

// A user height plus its level as the integer map value it is tested against: truncated toward
// zero, and kept inside the values a map can hold so that a far-off height cannot overflow.
int32_t tested_height(double height, double level) {
  // A missing height becomes kNoData, a mark the clamp below cannot produce, since its upper limit
  // is kNoData - 1.
  if (!areal_material_ratio_has(height)) return kNoData;
  // A height of -250.6 on a level of 1000 gives 749.4 and is tested as 749; a sum of -12.7 gives
  // -12. The clamp works on the double, before the cast, because casting a double outside the
  // int32_t range is undefined.
  const double v = std::trunc(height + level);
  return static_cast<int32_t>(std::clamp(v, -2147483647.0, double(kNoData - 1)));
}

// The levels and the percents below heights of one computation come from one sort of the values.
struct SortedValues : TpValues {
  // Filled by whichever of levels or percentsBelow is called first and reused by the other, hence
  // mutable under the const interface. A null v means the sort has not been done. The destructor
  // releases it, so one object serves one set of values.
  mutable tpSorted sorted;
  ~SortedValues() override { tp_sorted_free(&sorted); }
  virtual int sort() const = 0;
  int levels(const double* p, int32_t* h, int32_t n) const override {
    if (!sorted.v)
      if (int err = sort()) return err;
    tp_sorted_heights(&sorted, p, h, n);
    return 0;
  }
  int percentsBelow(const int32_t* h, double* p, int32_t n) const override {
    if (!sorted.v)
      if (int err = sort()) return err;
    tp_sorted_percents(&sorted, h, p, n);
    return 0;
  }
};

// Keeps only the pointer to the map, which must outlive the object. The band mean is taken from
// the map itself and does not need the sort.
struct MapValues : SortedValues {
  const datamat* m;
  explicit MapValues(const datamat* map) : m(map) {}
  int sort() const override { return mt_tp_sorted(m, nullptr, 1, &sorted); }
  int meanBetween(int32_t lo, int32_t hi, double* mean) const override { return mt_band_mean(m, nullptr, lo, hi, mean); }
};

// The same for a single profile, with the slice staying the caller's.
struct ProfileValues : SortedValues {
  const slice* s;
  explicit ProfileValues(const slice* profile) : s(profile) {}
  int sort() const override { return sm_tp_sorted(s, &sorted); }
  int meanBetween(int32_t lo, int32_t hi, double* mean) const override { return sm_band_mean(s, lo, hi, mean); }
};
}  // namespace

// Fills out[] in the order of kResultLabels and returns 0, or returns the library's error with
// out[] unfinished, so callers read out[] only after a 0.
int tp_compute(const tpParms& p, const peakvalInfo& pv, const TpValues& values, double out[kTpResults]) {
  // The keys are those of the reference selector: 0 peak, 2 valley, 3 mean. Key 1, and any other,
  // measures from zero.
  const double r = p.reference == 0 ? pv.peak : p.reference == 2 ? pv.valley : p.reference == 3 ? pv.mean : 0.0;
  // Levels at the five ratios and the three offset ratios, counted from the lowest value upward.
  auto below = [](double pct) { return areal_material_ratio_has(pct) ? 100 - pct : HUGE_VAL; };
  // A material ratio counts from the top, the sorted values from the bottom, so 10 % material is
  // the level with 90 % of the values below it. Upper 90 and lower 10 thus become 10 and 90: the
  // upper ratio yields the lower of the two levels. A missing ratio is passed as HUGE_VAL.
  const double percents[8] = {below(p.tp1Pct),       below(p.tp2Pct),       below(p.tp3Pct),
                              below(p.upperTpPct),   below(p.lowerTpPct),   below(p.tp1OffsetPct),
                              below(p.tp2OffsetPct), below(p.tp3OffsetPct)};
  int32_t level[8];
  if (int err = values.levels(percents, level, 8)) return err;
  const bool both = level[3] < kNoDataMin && level[4] < kNoDataMin;
  double mean = kNoValue;
  // level[3] goes in as the low limit because the upper ratio belongs to the lower level. This
  // relies on verifyTpParms having refused a lower ratio above the upper one.
  if (both)
    if (int err = values.meanBetween(level[3], level[4], &mean)) return err;
  const bool peak = p.reference == 0;
  // With the peak as reference, the three Stp heights count from the level at their offset ratio:
  // an offset of 2 % starts at the level with 98 % of the values below it, so a few high spikes do
  // not set the start. With any other reference the offsets have no effect. The upper and lower
  // heights use r in either case.
  auto offset = [&](int k) { return peak ? double(level[5 + k]) : r; };
  const int32_t heights[5] = {tested_height(p.tp1Height, offset(0)), tested_height(p.tp2Height, offset(1)),
                              tested_height(p.tp3Height, offset(2)), tested_height(p.upperTpHeight, r),
                              tested_height(p.lowerTpHeight, r)};
  double pct[5];
  if (int err = values.percentsBelow(heights, pct, 5)) return err;
  // Turns the share below a height back into the share of material: 30 % below gives a ratio of 70
  // %.
  for (int i = 0; i < 5; ++i) out[i] = areal_material_ratio_has(pct[i]) ? 100 - pct[i] : kNoValue;
  // Absolute because the upper height, being the higher one, normally has the smaller ratio.
  out[5] = areal_material_ratio_has(out[3]) && areal_material_ratio_has(out[4]) ? std::fabs(out[3] - out[4]) : kNoValue;
  // Levels from kNoDataMin up mark a ratio without a level and give no value. The others are
  // expressed from the reference: a level of 250 with the valley at -400 gives 650. The offset
  // levels play no part here, even with the peak as reference.
  for (int i = 0; i < 5; ++i) out[6 + i] = level[i] < kNoDataMin ? level[i] - r : kNoValue;
  const bool heightsSet = areal_material_ratio_has(out[9]) && areal_material_ratio_has(out[10]);
  out[11] = heightsSet ? std::fabs(out[9] - out[10]) : kNoValue;
  out[12] = heightsSet && areal_material_ratio_has(mean) ? mean - r : kNoValue;
  return 0;
}

// ---- the map group

TpDC* TpDC::masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter,
                             const char* menuLabel) {
  // A null class falls back to TpDC; a subclass passes its own, and perProfile() then decides on
  // labels, data selector and result type.
  auto* g = static_cast<TpDC*>(DataCell::masterModelNew(cls ? cls : staticClass(), model));
  if (!g) return nullptr;
  const bool profile = g->perProfile();
  std::snprintf(g->menuLabel_, sizeof g->menuLabel_, "%s", menuLabel ? menuLabel : profile ? "Tp" : "Stp");
  g->labelSTR(g->menuLabel_)->identSTR("D_TP")->menuKey(3);
  g->dataSelector(profile ? rt::Sel(rt::sel<"sliceCltn">) : rt::Sel(rt::sel<"datamatPtr">));
  g->units_ = units;
  g->converter_ = converter;
  // A slope converter switches all labels of the group to the slope wording. The mode is kept
  // because createParamCells needs it again.
  g->labelMode_ = converter && converter->isKindOf(SlUnCvtr::staticClass()) ? 2 : 1;
  for (double& v : g->values_) v = kNoValue;
  for (int i = 0; i < kTpResults; ++i) {
    const bool height = i >= 6;
    const std::string label = label_for(kResultLabels[i], g->labelMode_, profile);
    NumDC* n = g->addResult(profile ? Num1DC::staticClass() : NumDC::staticClass(), label.c_str(), kResultIdents[i],
                            height ? units : 0, height ? converter : nullptr);
    if (!n) continue;
    n->dataType('d');
    // A profile result pulls its array from the group by operation name, while a map result gets a
    // direct pointer in bindResults.
    if (profile) n->dataSource(g)->dataSelector(rt::intern(kArrayOps[i]));
  }
  g->bindResults();
  g->createParamCells();
  g->createAttribCells();
  return g;
}

// Points each map result at its slot in values_. The results hold addresses inside this object, so
// the slots are overwritten in place and never replaced.
void TpDC::bindResults() {
  if (perProfile()) return;
  for (int i = 0; i < kTpResults; ++i)
    if (NumDC* n = result(i)) n->dataPtr(&values_[i]);
}

// Builds two parallel trees, first the editable parameters, then the read-only attributes that
// show what the last computation used. Only parameter cells get the group as a dependent.
void TpDC::createParamCells() {
  const bool profile = perProfile();
  for (int attr = 0; attr < 2; ++attr) {
    auto* tree = rt::make<MnuPC>();
    tree->identSTR(attr ? "A_TP" : "P_TP")->labelSTR(menuLabel_);
    rt::Watch<ParamCell>* cells = attr ? attribs_ : params_;
    for (int i = 0; i < kCells; ++i) {
      const std::string ident = std::string(attr ? "A_" : "P_") + kCellIdents[i];
      const std::string label = label_for(kCellLabels[i], labelMode_, profile);
      if (i == kReference) {
        SelPC* s = SelPC::withEntries(ident.c_str(), label.c_str(), {{1, "Zero"}, {0, "Peak"}, {2, "Valley"}, {3, "Mean"}});
        cells[i] = s;
      } else {
        const bool height = is_height(i);
        NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, height ? units_ : 0, height ? converter_ : nullptr);
        n->identSTR(ident.c_str())->labelSTR(label.c_str());
        n->defaultWidth(height ? 7 : 5)->defaultPrec(1);
        if (height) {
          n->hugeAllowed(1);
          n->number(kNoValue);
        } else if (is_offset(i)) {
          if (attr) {
            n->number(1);
            n->hugeAllowed(1);
            n->number(kNoValue);
          } else {
            n->number(0);
            n->minNumber(0)->maxNumber(100);
          }
        } else if (attr) {
          n->hugeAllowed(1);
          n->number(kNoValue);
        } else {
          // The index works because the five ratio cells follow one another from kTp1Pct on, in
          // the order of kStartPct: Stp1, Stp2, Stp3, upper, lower.
          n->number(kStartPct[i - kTp1Pct]);
          n->minNumber(1e-5)->maxNumber(100);
        }
        cells[i] = n;
      }
      if (attr) cells[i]->readOnly(1);
      tree->addChild(cells[i]);
      if (!attr) {
        // Starts on "Zero". The starting values are set before the group becomes a dependent, so
        // they do not reach updateBecause as user changes.
        if (i == kReference) static_cast<SelPC*>(cells[i])->selectionKey(1);
        cells[i]->rt::Object::addDependent(this);
      }
    }
    (attr ? attribTree_ : paramTree_) = tree;
  }
}

// Empty because createParamCells already makes the attribute tree.
void TpDC::createAttribCells() {}

SelPC* TpDC::TpReferencePC() const {
  ParamCell* c = params_[kReference];
  return c && c->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(c) : nullptr;
}

// Matches the children of both trees to their slots by ident rather than by position, and
// registers the group with each parameter cell again. A cell that is not found leaves its slot as
// it was.
void TpDC::bindCells() {
  for (int attr = 0; attr < 2; ++attr) {
    MnuPC* tree = attr ? attribTree_ : paramTree_;
    rt::OrdCltn* kids = tree ? tree->children() : nullptr;
    if (!kids) continue;
    for (int i = 0; i < kCells; ++i) {
      const std::string ident = std::string(attr ? "A_" : "P_") + kCellIdents[i];
      for (uint32_t k = 0; k < kids->size(); ++k) {
        auto* c = static_cast<ParamCell*>(kids->at(int(k)));
        if (!c || !c->isKindOf(ParamCell::staticClass()) || ident != c->identSTR()) continue;
        (attr ? attribs_ : params_)[i] = c;
        if (!attr) c->rt::Object::addDependent(this);
        break;
      }
    }
  }
}

rt::Object* TpDC::awakeFrom(rt::AsciiFiler* filer) {
  MnuDC::awakeFrom(filer);
  bindCells();
  return this;
}

// Copies the cells into the record and returns the verdict of verifyTpParms. A missing number cell
// reads as no value, a missing selector as key 1, zero. The valid flag only says that the record
// has been filled; it is set even when the check then refuses the values.
int32_t TpDC::setTpParms(tpParms* p) {
  if (!p) return 0;
  double* const numbers[kCells] = {&p->tp1Height,    &p->tp2Height,    &p->tp3Height,    &p->tp1OffsetPct,
                                   &p->tp2OffsetPct, &p->tp3OffsetPct, &p->upperTpHeight, &p->lowerTpHeight,
                                   nullptr,          &p->tp1Pct,       &p->tp2Pct,       &p->tp3Pct,
                                   &p->upperTpPct,   &p->lowerTpPct};
  for (int i = 0; i < kCells; ++i)
    if (numbers[i]) *numbers[i] = areal_material_ratio_number_of(params_[i]);
  SelPC* reference = TpReferencePC();
  p->reference = reference ? reference->selectionKey() : 1;
  p->valid = 1;
  return verifyTpParms(p);
}

// Equal limits pass in both tests. The heights are compared only when both are given, as they may
// be left empty.
int32_t TpDC::verifyTpParms(const tpParms* p) {
  if (!p) return 0;
  if (p->lowerTpPct > p->upperTpPct) return kMsgUpperPctBelowLower;
  if (areal_material_ratio_has(p->upperTpHeight) && areal_material_ratio_has(p->lowerTpHeight) && p->upperTpHeight < p->lowerTpHeight)
    return kMsgUpperHeightBelowLower;
  return 0;
}

TpDC* TpDC::setAttributesFromTpParms() {
  if (!parms_.valid) return this;
  const double numbers[kCells] = {parms_.tp1Height,    parms_.tp2Height,    parms_.tp3Height,    parms_.tp1OffsetPct,
                                  parms_.tp2OffsetPct, parms_.tp3OffsetPct, parms_.upperTpHeight, parms_.lowerTpHeight,
                                  0,                   parms_.tp1Pct,       parms_.tp2Pct,       parms_.tp3Pct,
                                  parms_.upperTpPct,   parms_.lowerTpPct};
  for (int i = 0; i < kCells; ++i) {
    ParamCell* c = attribs_[i];
    if (!c) continue;
    if (i == kReference) {
      if (c->isKindOf(SelPC::staticClass())) static_cast<SelPC*>(c)->selectionKey(parms_.reference);
    } else if (c->isKindOf(NumPC::staticClass())) {
      static_cast<NumPC*>(c)->number(numbers[i]);
    }
  }
  return this;
}

// Clears values_ only for the map group; the profile arrays are left to Tp1DC. The attribute cells
// keep what they showed.
DataCell* TpDC::reset(int32_t flags) {
  MnuDC::reset(flags);
  setDataValid(0);
  if (!perProfile())
    for (double& v : values_) v = kNoValue;
  parms_ = {};
  return this;
}

// Library errors go out through tberrNum:, the application's own message numbers through
// errorNum:, so the flag must match the kind of number. The abort flag is raised even when there
// is no model to tell.
void TpDC::fail(int32_t err, bool library) {
  if (rt::Object* model = masterModel()) {
    const rt::Sel say = library ? rt::Sel(rt::sel<"tberrNum:">) : rt::Sel(rt::sel<"errorNum:">);
    if (model->respondsTo(say)) model->perform(say, err);
  }
  userAbortFlag = 1;
  setDataValid(0);
}

// Each early return leaves the group not valid and its values empty. A source without a map ends
// silently, while failed computations and refused parameters are reported through fail.
DataCell* TpDC::process() {
  reset(0);
  bindResults();
  // The results read the group's doubles when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  rt::Object* source = dataSource();
  const datamat* m = dataSelector() && source->respondsTo(dataSelector())
                         ? static_cast<const datamat*>(source->perform(dataSelector()).ptr())
                         : nullptr;
  if (!m || !m->matrix) return this;
  peakvalInfo pv{};
  // Statistics supplied by the source take precedence and are copied; only without them are they
  // computed from the map.
  const peakvalInfo* given = source->respondsTo(rt::sel<"peakvalInfoPtr">)
                                 ? static_cast<const peakvalInfo*>(source->perform(rt::sel<"peakvalInfoPtr">).ptr())
                                 : nullptr;
  if (given)
    pv = *given;
  else if (int err = pv_peakval(m, nullptr, &pv))
    return fail(err, true), this;
  if (int32_t message = setTpParms(&parms_)) return fail(message, false), this;
  double out[kTpResults];
  // The results go to a local array first, so a failure halfway leaves no partial set in values_.
  // The temporary MapValues lives until the call has returned and then frees its sort.
  if (int err = tp_compute(parms_, pv, MapValues(m), out)) return fail(err, true), this;
  std::copy(std::begin(out), std::end(out), std::begin(values_));
  setAttributesFromTpParms();
  setDataValid(1);
  setDataStale(0);
  return this;
}

void TpDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MnuDC::updateBecause(sender, aspect);
  if (!sender) return;
  // Yields the cell's index in params_, or a negative number for other senders, so changes
  // elsewhere do not make the group stale.
  const int i = paramGroupNotice(sender, params_, kCells);
  if (i < 0 || aspect != rt::Sel(rt::sel<"changed">)) return;
  setDataStale(1);
  // The client shows a curve measured from the reference: it follows the new one.
  if (i == kReference && client_ && client_->respondsTo(rt::sel<"updateAll">))
    client_->perform(rt::sel<"updateAll">);
}

void TpDC::terminate() {
  // The group must leave the cells' dependents before the trees are freed further down, since that
  // may free the cells themselves.
  for (rt::Watch<ParamCell>& c : params_) {
    if (c) c->rt::Object::removeDependent(this);
    c = nullptr;
  }
  for (rt::Watch<ParamCell>& c : attribs_) c = nullptr;
  // The trees belong to the creator's lists once added there; those never added are freed here.
  for (rt::Watch<MnuPC>* t : {&paramTree_, &attribTree_}) {
    if (*t && !(*t)->parent()) {
      (*t)->freeChildren();
      (*t)->free();
    }
    *t = nullptr;
  }
  client_ = nullptr;
  MnuDC::terminate();
}

// ---- the profile group

DataCell* Tp1DC::process() {
  setDataValid(0);
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  rt::Object* source = dataSource();
  const auto* pvs = source->respondsTo(rt::sel<"peakvalCltn">)
                        ? static_cast<const counted_array<peakvalInfo>*>(source->perform(rt::sel<"peakvalCltn">).ptr())
                        : nullptr;
  const auto* profiles = dataSelector() && source->respondsTo(dataSelector())
                             ? static_cast<const std::vector<slice*>*>(source->perform(dataSelector()).ptr())
                             : nullptr;
  // The number of peak records, not of profiles, sets the length of all arrays. A record without a
  // matching profile still takes its place, filled with no value, so indices stay aligned.
  const int32_t n = pvs && pvs->items ? pvs->count : 0;
  // Without room for the arrays the application is told (" Out of memory. ") and the group stays
  // not valid; the program goes on.
  for (dbl_ary& a : arrays_)
    if (dm_resize_dbl_ary(&a, n, 1)) return fail(kMsgOutOfMemory, false), this;
  if (int32_t message = setTpParms(&parms_)) return fail(message, false), this;
  // A profile without a valid value simply has none; of the other failures the user hears of the first, once, and
  // every failed profile shows no value.
  int firstErr = 0;
  for (int32_t i = 0; i < n; ++i) {
    const slice* s = profiles && size_t(i) < profiles->size() ? (*profiles)[size_t(i)] : nullptr;
    double out[kTpResults];
    // An absent or empty profile gets the same code as one without valid data, which the loop
    // treats as a normal outcome and does not report.
    int err = s && s->count > 0 ? tp_compute(parms_, pvs->items[i], ProfileValues(s), out) : ERR_ALL_BAD_DATA;
    for (int k = 0; k < kTpResults; ++k) {
      arrays_[k].items[i] = err ? kNoValue : out[k];
      arrays_[k].count = n;
    }
    if (err && err != ERR_ALL_BAD_DATA && !firstErr) {
      firstErr = err;
      tb_printf("Tp1DC: profile %d of %d: error %d\n", int(i), int(n), err);
    }
  }
  setAttributesFromTpParms();
  setDataValid(1);
  setDataStale(0);
  if (firstErr) {
    // Reports without calling fail, which would mark the whole group not valid; the profiles that
    // succeeded keep their values.
    if (rt::Object* model = masterModel(); model && model->respondsTo(rt::sel<"tberrNum:">))
      model->perform(rt::sel<"tberrNum:">, firstErr);
    userAbortFlag = 1;
  }
  return this;
}

void Tp1DC::freeArrays() {
  for (dbl_ary& a : arrays_) dm_free_dbl_ary(&a);
}

// Releases the arrays along with the base class data; the next process sizes them anew.
DataCell* Tp1DC::clear() {
  TpDC::clear();
  freeArrays();
  return this;
}

void Tp1DC::terminate() {
  freeArrays();
  TpDC::terminate();
}
