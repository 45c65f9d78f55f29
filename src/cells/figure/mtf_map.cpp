/*
 * Turns a measured wavefront map into a square MTF map, with cutoff frequencies, reference values,
 * statistics, plots and a table as its children. MtfMatDC::process() brings the source up to date,
 * fills the cell's own map and mtf_, and writes its numbers into members that the child results
 * read by address. The table cell computes nothing: it becomes valid with its source and reads
 * mtf_ and the cutoffs from the map cell when its lines are listed. A changed reference frequency
 * marks the map cell stale until a run succeeds.
 */
#include "cells/figure/mtf_map.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "cells/figure/optical_maps.h"
#include "cells/regression_lines.h"
#include "cells/profiles/slice_plot_cells.h"
#include "model/cells/cell_text.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/num_pc.h"


TS_CLASS(MtfMatDC, MatDC, TS_MATDC_DESC "*dd", rt::Archivable::yes,
         TS_FIELDS(windowSel_, cutoffSpatial_, cutoffAngular_), TS_FACTORY("masterModel:", make),
         TS_OP("configClass", configClass), TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("windowInfoSelector:", windowInfoSelector), TS_OP("mtfInfo", mtfInfoPtr),
         TS_OP("cutoffFreqSpatial", cutoffFreqSpatial), TS_OP("cutoffFreqAngular", cutoffFreqAngular));
TS_CLASS(MtfSlcDC, SlcDC, TS_DATASET_DESC "@dd*cddii", rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:spatialFreqUnitsConverter:", make), TS_OP("configClass", configClass));
TS_CLASS(MtfTableDC, DataCell, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", make), TS_OP("configClass", configClass));

namespace {

// Unit codes of the cutoffs as process() computes them, given to the results as internal units. A
// change to the factors in those formulas needs a matching change here.
constexpr int32_t kPerMillimetre = 119, kPerMilliradian = 195;
constexpr int kSide = 64;
// In the order of the first index of mtfInfo's profile and of ref_[0] to ref_[3]; reordering the
// names would mislabel the table's lines.
constexpr const char* kDirections[4] = {"0", "45", "90", "-45"};

std::string formatted(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

MtfMatDC* MtfMatDC::make(const rt::Class* cls, rt::Object* model) {
  MatDC* m = MatDC::masterModelNew(cls ? cls : staticClass(), model);
  // The caller may pass a class of its own, so the kind is checked before the cast.
  if (!m || !m->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<MtfMatDC*>(m);
  c->labelSTR("MTF Map")->identSTR("D_MTF_MAT");
  // Builds both frequency cells alike: range 0 to 1, starting at 1, which is also what process()
  // assumes when the parameter is absent.
  auto frequency = [](const char* ident) {
    auto* p = rt::make<NumPC>();
    p->identSTR(ident)->labelSTR("Ref Freq:");
    p->defaultWidth(6)->defaultPrec(3);
    p->minNumber(0)->maxNumber(1)->number(1);
    return p;
  };
  NumPC* f = frequency("P_REF_FREQ");
  // Makes edits of the entry arrive in updateBecause(); terminate() takes the registration back.
  // The read-only cell below is not registered, so writing it at the end of a run does not make
  // the map stale again.
  f->rt::Object::addDependent(c);
  c->addParam(f);
  // Shows the frequency the present values were computed for, which differs from the entry between
  // an edit and the next run.
  NumPC* used = frequency("A_REF_FREQ");
  used->readOnly(1);
  c->addAttrib(used);
  if (PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
          PvDC::staticClass(), model, 0, nullptr, 0, nullptr)) {
    pv->menuKey(0);
    c->peakvalDC(pv);
    c->addChild(pv);
  }
  // Each row ties a result to a member of this cell. Units of 0 mean a plain number, for which no
  // converter is looked up.
  const struct {
    const char* label;
    const char* ident;
    int32_t units;
    rt::Sel converter;
    double* field;
    bool table;  // a value between 0 and 1, shown to three places
  } kResults[] = {
      {"Cutoff Freq", "D_CUTOFF_FREQ", kPerMillimetre, rt::sel<"spatialFreqUnitsConverter">, &c->cutoffSpatial_, false},
      {"Cutoff Freq (afocal)", "D_CUTOFF_FREQ_AFOCAL", kPerMilliradian, rt::sel<"invAngleUnitsConverter">,
       &c->cutoffAngular_, false},
      {"Ref MTF 0 deg", "D_REF_MTF_0_DEG", 0, {}, &c->ref_[0], true},
      {"Ref MTF 45 deg", "D_REF_MTF_45_DEG", 0, {}, &c->ref_[1], true},
      {"Ref MTF 90 deg", "D_REF_MTF_90_DEG", 0, {}, &c->ref_[2], true},
      {"Ref MTF -45 deg", "D_REF_MTF_M45_DEG", 0, {}, &c->ref_[3], true},
      {"Ref MTF Mean", "D_REF_MTF_MEAN", 0, {}, &c->ref_[4], true}};
  for (const auto& r : kResults) {
    rt::Object* converter = r.units ? model_converter(model, r.converter) : nullptr;
    NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, r.units, converter);
    if (!n) continue;
    n->labelSTR(r.label)->identSTR(r.ident)->menuKey(3);
    n->dataType('d');
    // The result holds the member's address, so process() has only to write the member; the
    // address stays right as long as this cell exists.
    n->dataPtr(r.field);
    n->dataSource(c);
    n->internalPrec(4);
    if (r.table) n->defaultWidth(6)->defaultPrec(3);
    c->addChild(n);
  }
  c->addChild(MtfTableDC::make(nullptr, model));
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  figure::add_optical_map_plots(c, model, 4);
  return c;
}

NumPC* MtfMatDC::freqCell(const char* ident) const { return figure::own_param<NumPC>(this, ident); }

MtfMatDC* MtfMatDC::windowInfoSelector(rt::Sel s) {
  windowSel_ = s;
  return this;
}

// Validity is dropped first and restored last, so every early return leaves the cell invalid and
// its stale mark untouched.
DataCell* MtfMatDC::process() {
  setDataValid(0);
  const windowInfo* window = nullptr;
  const datamat* in = figure::source_map(this, windowSel_, &window);
  if (!in) return this;
  // The map must have its size before mtf_compute_map() writes into it; the side is fixed whatever
  // the size of the source.
  if (!figure::size_own_map(this, 0, 0, kSide, kSide)) return this;
  rt::Object* model = masterModel();
  const figure::Optics optics = figure::model_optics(model);
  const double wavelength = optics.wavelength;
  const double na = figure::number(model, rt::sel<"numericAperture">, 0);
  const double pupil = figure::number(model, rt::sel<"exitPupilDiam">, 0);
  NumPC* f = freqCell("P_REF_FREQ");
  const double frequency = f ? f->number() : 1;
  if (int err = mtf_compute_map(in, window, ownMap(), optics.phaseRes, optics.scale, &mtf_)) return report_library_error(model, err), this;
  // Reads the four directions and their mean out of mtf_, so it has to follow the computation that
  // fills it.
  if (int err = mt_mtf_at_ref(&mtf_, frequency, &ref_[0], &ref_[1], &ref_[2], &ref_[3], &ref_[4]))
    return report_library_error(model, err), this;
  // 2 NA / lambda in cycles per millimetre, D / lambda in cycles per milliradian.
  const bool known = wavelength > 0;
  // The factor 0.001 turns cycles per metre into cycles per millimetre. With a wavelength of
  // 0.5e-6 m and an aperture of 0.1 this gives 0.0002 / 0.5e-6 = 400. A zero aperture or an
  // unknown wavelength gives no value, which also keeps the division from running on zero.
  cutoffSpatial_ = known && na != 0 ? 0.002 * na / wavelength : kNoValue;
  // A pupil of 0.01 m at the same wavelength gives 0.00001 / 0.5e-6 = 20 cycles per milliradian.
  cutoffAngular_ = known && pupil != 0 ? 0.001 * pupil / wavelength : kNoValue;
  if (int err = pv_peakval(ownMap(), nullptr, peakvalInfoPtr())) return report_library_error(model, err), this;
  // Written after the last step that can fail, so an aborted run does not change the frequency
  // shown.
  if (NumPC* a = freqCell("A_REF_FREQ")) a->number(frequency);
  setDataValid(1);
  setDataStale(0);
  return this;
}

void MtfMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  // freqCell() answers null when the parameter is absent; without the test of sender, a null
  // sender would then compare equal to it.
  if (sender && aspect == rt::sel<"changed"> && sender == freqCell("P_REF_FREQ")) dataStale(1);
}

void MtfMatDC::terminate() {
  // Done before the base terminates, while the parameter can still be found by its ident.
  if (NumPC* f = freqCell("P_REF_FREQ")) f->rt::Object::removeDependent(this);
  MatDC::terminate();
}

const rt::Class* MtfMatDC::configClass() { return rt::class_named("DataVwCfg"); }

// Width in the upper 16 bits, height in the lower: 64 x 64 gives 0x00400040. The narrowing to 16
// bits keeps a height from spilling into the width.
uint32_t MtfMatDC::worldCoordExtent() { return (uint32_t(width()) << 16) | uint32_t(uint16_t(height())); }

// ---- profiles

MtfSlcDC* MtfSlcDC::make(const rt::Class* cls, rt::Object* model, rt::Object*) {
  SlcDC* base = SlcDC::masterModelNew(cls ? cls : staticClass(), model);
  if (!base || !base->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<MtfSlcDC*>(base);
  c->labelSTR("MTF Profile")->identSTR("D_MTF_SLC");
  if (PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
          Pv1DC::staticClass(), model, 0, nullptr, 0, nullptr)) {
    pv->menuKey(0);
    c->addChild(pv);
  }
  if (auto* p = ProfilePlotDC::made(MtfSlcPlotDC::staticClass(), model, 0, nullptr, 0, nullptr)) c->addChild(p);
  return c;
}

const rt::Class* MtfSlcDC::configClass() { return rt::class_named("DataVwCfg"); }

// ---- the table

MtfTableDC* MtfTableDC::make(const rt::Class* cls, rt::Object* model) {
  DataCell* c = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!c || !c->isKindOf(staticClass())) return nullptr;
  c->labelSTR("MTF Table")->identSTR("D_MTF_TABLE")->menuKey(3);
  return static_cast<MtfTableDC*>(c);
}

DataCell* MtfTableDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source) return this;
  // The request lets the source update itself, so it must come before the question whether its
  // data are valid.
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (!figure::answers_valid(source, dataValidSelector())) return this;
  setDataValid(1);
  setDataStale(0);
  return this;
}

const rt::Class* MtfTableDC::configClass() { return rt::class_named("MtfTableVwCfg"); }

DataCell* MtfTableDC::addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level) {
  if (!cells::add_regression_head(this, list, level)) return this;
  const std::string p = cells::value_prefix(level);
  // A source of another kind counts as no map, and the lines below are then written with question
  // marks.
  auto* map = dataSource() && dataSource()->isKindOf(MtfMatDC::staticClass()) ? static_cast<MtfMatDC*>(dataSource())
                                                                              : nullptr;
  const bool valid = dataValid() && map;
  const double spatial = valid ? map->cutoffFreqSpatial() : kNoValue;
  const double angular = valid ? map->cutoffFreqAngular() : kNoValue;
  // The full scale of the frequency column: the spatial cutoff if known, else the angular one,
  // else 1 for normalized frequencies. The closing line picks its unit in the same order, so the
  // two must change together.
  const double top = !is_no_value(spatial) ? spatial : !is_no_value(angular) ? angular : 1;
  // Eleven frequencies by four directions give 44 lines, valid or not, and one closing line
  // follows, so the length of the list does not depend on the state of the map.
  for (int i = 0; i <= 10; ++i)
    for (int d = 0; d < 4; ++d) {
      if (!valid) {
        cells::add_line(list, p + "MTF(?," + kDirections[d] + ") = ?");
        continue;
      }
      // The table takes every second sample, 0 to 20, for tenths of full scale. With a cutoff of
      // 400, i = 3 reads sample 6 and is labelled 120.00.
      const double v = map->mtf().profile[d][2 * i];
      cells::add_line(list, p + "MTF(" + formatted("%.2f", top * i / 10) + "," + kDirections[d] +
                                ") = " + (is_no_value(v) ? std::string("?") : formatted("%.3f", v)));
    }
  if (!valid)
    cells::add_line(list, p + "MTF(?,-45) = ?");
  else if (!is_no_value(spatial))
    cells::add_line(list, p + "Cutoff Frequency = " + formatted("%.2f", spatial) + " 1/mm");
  else if (!is_no_value(angular))
    cells::add_line(list, p + "Cutoff Frequency (afocal) = " + formatted("%.2f", angular) + " 1/mrad");
  else
    cells::add_line(list, p + "Cutoff Frequency = 1.00 Normalized");
  return this;
}
