/*
 * Measures trimmed recording poles on a phase map, with one cell doing the main analysis and two
 * more measuring pole maps. The main cell runs the inherited phase pipeline, marks glass, pole and
 * reference pixels in a region map, adds a phase offset per material and levels the heights on a
 * reference band at the end of the map. From the levelled map it takes recession, glass steps,
 * wall angle and roughness, and it keeps cut-outs of the poles. The two pole cells run the same
 * inherited pipeline on their own map and ask their data source by selector for the region map or
 * the intensity map. A result counts only while the cell's valid flag is set, because a failure
 * part way can leave some numbers already written.
 */
#include "cells/poletip/trim_cells.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "analysis/slider/trim_measurements.h"
#include "analysis/slider/trim_regions.h"
#include "analysis/kernels/work_map.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/poletip/field_results.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/hooks.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/region_ops.h"
#include "core/window.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"

#define TS_PHMATDC_DESC TS_DATASET_DESC "@@@@@@@@@@@@@@@@@@@@@@@@@dddIII*i"
// The operations named here are reached by selector. measure_pole_map asks a source for regionMap
// or intensMatPtr in this way, so renaming one makes the pole cells end in ERR_INVALID_PARAM.
TS_CLASS(TrimPtrMatDC, PhMatDC, TS_PHMATDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_OP("intensMatPtr", intensMatPtr),
         TS_OP("polesAllMatPtr", polesAllMatPtr), TS_OP("polesTbyMatPtr", polesTbyMatPtr),
         TS_OP("polesTbyIntensMatPtr", polesTbyIntensMatPtr), TS_OP("regionMap", regionMap),
         TS_OP("trimPtrTypePC", trimPtrTypePC));
TS_CLASS(TrimPolesAllMatDC, PhMatDC, TS_PHMATDC_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(TrimPoleMatDC, PhMatDC, TS_PHMATDC_DESC, rt::Archivable::yes, TS_FIELDS());

namespace {
// Stands for "no value" in the result fields. They are set to it before a measurement starts, so a
// failure cannot leave numbers of an earlier run behind.
constexpr double kTrimNone = DBL_MAX;
// Lies 7 below the largest int32_t, so both it and its negative, the two limits given to
// mt_subtract_fit, fit the type.
constexpr int32_t kFitLimit = 2147483640;
// The etched pole reaching into the ABS band has no library error of its own.
constexpr int kOverlap = -1;
const char* const kOverlapText = " The etched pole reaches into the ABS reference band. ";

// The ids written into the region map. 0 is left out on purpose of the list, since the map is
// filled with 0 before the search and such pixels belong to no region.
enum : int16_t { kUnetchedGlass = 1, kUnetchedPole = 2, kEtchedGlass = 3, kEtchedPole = 4, kAbsBand = 5 };

// Units 0 with a null converter make a plain number, as for the percentages; lengths pass kMetres
// with the model's lateral converter.
NumPC* new_num(const char* ident, const char* label, int32_t units, rt::Object* converter) {
  NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, units, converter);
  n->identSTR(ident)->labelSTR(label);
  return n;
}

// A missing model or an unanswered selector reads as 0. A missing region offset therefore adds
// nothing, and a missing removeFringes counts as fringes not removed.
int32_t model_int(rt::Object* model, rt::Sel op) {
  return model && model->respondsTo(op) ? int32_t(model->perform(op).integer()) : 0;
}

// The mean height of the unetched pole over its brightest percent of pixels.
int brightest_mean(const datamat* pole, const datamat* intensity, const shortmat* regions, double percent,
                   double* mean) {
  // The selection is made on working maps, so clipping and invalidating leave the caller's pole
  // and intensity maps as they were.
  SliderWorkMap heights, bright;
  if (int err = dm_clone(pole, &heights.m)) return err;
  // Cut to the pole map's own window so that the intensity pixels line up with the heights they
  // later select.
  if (int err = slider_region_copy(intensity, regions, pole->window, {kUnetchedPole}, &bright.m)) return err;
  int32_t level = 0, other = 0;
  // The level comes from the intensity, not from the heights. The call yields two levels, and the
  // second is not used.
  if (int err = mt_percentile_heights(&bright.m, nullptr, percent, &level, percent, &other, 1)) return err;
  if (int err = mt_clip_below(&bright.m, nullptr, level)) return err;
  // Carries the choice over to the heights: a pixel clipped out of the intensity drops out of the
  // mean.
  if (int err = mt_invalidate_where_invalid(&heights.m, &bright.m)) return err;
  return mt_mean(&heights.m, nullptr, mean);
}

// A pole cell's measurement: the phase map pipeline, then `measure` on its map with the record its
// source answers to `op`, then the peak and valley of the map as it now is; whether all of it
// succeeded. A library error goes to the application.
template <class Measure>
bool measure_pole_map(PhMatDC* c, rt::Sel op, Measure measure) {
  // The qualified call runs the base pipeline itself. A plain process() would dispatch to the pole
  // cell's override, which calls this function again.
  c->PhMatDC::process();
  if (!c->dataValid() || userAbortFlag) return false;
  rt::Object* source = c->dataSource();
  // A missing source, an unanswered selector and a null record all end as ERR_INVALID_PARAM below,
  // so measure never receives a null record.
  const void* record = source && source->respondsTo(op) ? source->perform(op).ptr() : nullptr;
  datamat* m = c->datamatPtr();
  int err = record ? measure(m, record) : ERR_INVALID_PARAM;
  if (!err) err = pv_peakval(m, &m->window, c->peakvalInfoPtr());
  if (err) report_library_error(c->masterModel(), err);
  return err == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Trimmed pole-tip recession

TrimPtrMatDC::TrimPtrMatDC() {
  // The maps must start empty because the destructor, clear and terminate free them without asking
  // whether an analysis ever ran. The other constructors do the same.
  dm_init_data(&polesAll_);
  dm_init_data(&polesTby_);
  dm_init_data(&polesTbyIntens_);
  dm_init_short(&regions_);
}
TrimPtrMatDC::TrimPtrMatDC(rt::ArchiveInit a) : PhMatDC(a) {
  dm_init_data(&polesAll_);
  dm_init_data(&polesTby_);
  dm_init_data(&polesTbyIntens_);
  dm_init_short(&regions_);
}
// A copy shares the parameter cells and owns no maps of its own.
TrimPtrMatDC::TrimPtrMatDC(const TrimPtrMatDC& other)
    : PhMatDC(other),
      etchCut(other.etchCut),
      unetchPercent(other.unetchPercent),
      ptrPercent(other.ptrPercent),
      type_(other.type_),
      absRef(other.absRef),
      nomPoleWidth(other.nomPoleWidth),
      etchCutA(other.etchCutA),
      unetchPercentA(other.unetchPercentA),
      ptrPercentA(other.ptrPercentA),
      typeA(other.typeA),
      absRefA(other.absRefA),
      nomPoleWidthA(other.nomPoleWidthA) {
  // Copying the map structures instead would leave two cells freeing the same matrices. The result
  // numbers and the intensity pointer are not taken over either.
  dm_init_data(&polesAll_);
  dm_init_data(&polesTby_);
  dm_init_data(&polesTbyIntens_);
  dm_init_short(&regions_);
}
TrimPtrMatDC::~TrimPtrMatDC() { freeMaps(); }

// Can run more than once on the same maps, for instance in terminate and again in the destructor,
// so the free calls must accept a map already freed. The intensity map is left out because it
// belongs to the model's intensity cell.
void TrimPtrMatDC::freeMaps() {
  dm_free_data(&polesAll_);
  dm_free_data(&polesTby_);
  dm_free_data(&polesTbyIntens_);
  dm_free_short(&regions_);
}

PhMatDC* TrimPtrMatDC::createParameters() {
  PhMatDC::createParameters();
  rt::Object* lateral = model_converter(masterModel(), rt::sel<"lateralUnitsConverter">);
  etchCut = new_num("P_ETCH_POLE_CUT", "Etched Pole Cutoff:", 0, nullptr);
  etchCut->minNumber(0)->maxNumber(25);
  etchCut->defaultPrec(0);
  etchCut->number(4);
  unetchPercent = new_num("P_UNETCH_POLE_PCT", "Unetched Pole (%):", 0, nullptr);
  unetchPercent->minNumber(0)->maxNumber(99.9);
  unetchPercent->number(50);
  ptrPercent = new_num("P_PTR_PERCENT", "PTR (%):", 0, nullptr);
  ptrPercent->minNumber(0)->maxNumber(100);
  // At 100 the PTR (%) result equals the plain PTR; a smaller share makes analyse average just the
  // brightest part of the pole.
  ptrPercent->number(100);
  // The keys 1 and 2 are compared as numbers in analyse, so they must stay as they are if the
  // entries are reworded or moved.
  type_ = SelPC::withEntries("P_TRIMPTR_TYPE", "Trim PTR Search:", {{1, "Phase Data"}, {2, "Intensity Data"}});
  type_->dropDownMenu(0);
  type_->selectionKey(1);
  absRef = new_num("P_ABS_REF", "ABS Ref Length:", kMetres, lateral);
  absRef->minNumber(0);
  // 0 means no length given, and analyse then uses two thirds of the map's height.
  absRef->number(0);
  nomPoleWidth = new_num("P_NOM_POLE_WIDTH", "Nominal Pole Width:", kMetres, lateral);
  nomPoleWidth->minNumber(0);
  nomPoleWidth->number(0);
  for (ParamCell* p : {static_cast<ParamCell*>(etchCut), static_cast<ParamCell*>(unetchPercent),
                       static_cast<ParamCell*>(ptrPercent), static_cast<ParamCell*>(type_),
                       static_cast<ParamCell*>(absRef), static_cast<ParamCell*>(nomPoleWidth)}) {
    addParam(p);
    // Makes a change of the parameter arrive in updateBecause; terminate undoes it.
    p->rt::Object::addDependent(this);
  }
  return this;
}

PhMatDC* TrimPtrMatDC::createAttributes() {
  PhMatDC::createAttributes();
  rt::Object* lateral = model_converter(masterModel(), rt::sel<"lateralUnitsConverter">);
  etchCutA = new_num("A_ETCH_POLE_CUT", "Etched Pole Cutoff:", 0, nullptr);
  etchCutA->defaultPrec(0);
  unetchPercentA = new_num("A_UNETCH_POLE_PCT", "Unetched Pole (%):", 0, nullptr);
  ptrPercentA = new_num("A_PTR_PERCENT", "PTR (%):", 0, nullptr);
  typeA = SelPC::withEntries("A_TRIMPTR_TYPE", "Trim PTR Search:", {{1, "Phase Data "}, {2, "Intensity Data"}});
  typeA->rt::Object::addDependent(this);
  absRefA = new_num("A_ABS_REF", "ABS Ref Length:", kMetres, lateral);
  nomPoleWidthA = new_num("A_NOM_POLE_WIDTH", "Nominal Pole Width:", kMetres, lateral);
  for (ParamCell* p : {static_cast<ParamCell*>(etchCutA), static_cast<ParamCell*>(unetchPercentA),
                       static_cast<ParamCell*>(ptrPercentA), static_cast<ParamCell*>(typeA),
                       static_cast<ParamCell*>(absRefA), static_cast<ParamCell*>(nomPoleWidthA)}) {
    // These cells show the settings the last successful analysis really used, and analyse is what
    // fills them.
    p->readOnly(1);
    addAttrib(p);
  }
  return this;
}

PhMatDC* TrimPtrMatDC::createResults() {
  PhMatDC::createResults();
  const rt::Sel height = rt::sel<"heightUnitsConverter">;
  // The rows hold the addresses of the members, so they can be set up before there is anything to
  // show. PTR (%) is a height in counts like PTR itself, not a percentage: the percent sign refers
  // to the share of pixels averaged.
  const FieldResult rows[] = {
      {"D_ABS_ROUGH", "ABS Roughness", kCounts, height, &absRough},
      {"D_POLE_TO_UGLASS", "Pole to Unetched Glass", kCounts, height, &poleToUnetched},
      {"D_POLE_TO_EGLASS", "Pole to Etched Glass", kCounts, height, &poleToEtched},
      {"D_UNETCH_TO_ETCH_GLASS", "Unetched to Etched Glass", kCounts, height, &unetchedToEtched},
      {"D_WALL_ANG", "Wall Angle", kRadians, rt::sel<"angleUnitsConverter">, &wallAngle},
      {"D_TBYPOLE_TIP_RECESSION", "PTR", kCounts, height, &ptr},
      {"D_TOLBY_PTR_PCT", "PTR (%)", kCounts, height, &ptrPct},
  };
  add_field_results(this, masterModel(), rows, int(std::size(rows)));
  return this;
}

void TrimPtrMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PhMatDC::updateBecause(sender, aspect);
  if (!sender) return;
  if (aspect == rt::sel<"changed">) {
    // Compares with the parameter cells alone, so the values analyse writes into the attribute
    // cells do not mark the map stale here. Nothing is computed at this point either; the flag
    // just asks for a new run.
    for (rt::Object* p : {static_cast<rt::Object*>(etchCut), static_cast<rt::Object*>(unetchPercent),
                          static_cast<rt::Object*>(ptrPercent), static_cast<rt::Object*>(type_),
                          static_cast<rt::Object*>(absRef), static_cast<rt::Object*>(nomPoleWidth)})
      if (p && sender == p) setDataStale(1);
  } else if (sender == masterModel() && (aspect == rt::sel<"testRegionOffset"> || aspect == rt::sel<"refRegionOffset"> ||
                                         aspect == rt::sel<"poleRegionOffset">)) {
    // The offsets are added to the heights during the analysis, so a new offset cannot be applied
    // to the finished map and needs a full run.
    setDataStale(1);
  }
}

DataCell* TrimPtrMatDC::clear() {
  PhMatDC::clear();
  freeMaps();
  return this;
}

void TrimPtrMatDC::terminate() {
  freeMaps();
  // The pointers can still be null if the cell goes before its parameters were created.
  for (rt::Object* p : {static_cast<rt::Object*>(etchCut), static_cast<rt::Object*>(unetchPercent),
                        static_cast<rt::Object*>(ptrPercent), static_cast<rt::Object*>(type_),
                        static_cast<rt::Object*>(absRef), static_cast<rt::Object*>(nomPoleWidth)})
    if (p) p->removeDependent(this);
  PhMatDC::terminate();
}

DataCell* TrimPtrMatDC::process() {
  PhMatDC::process();
  if (!dataValid() || userAbortFlag) return this;
  // The base pipeline has just declared the map valid. The flag is withdrawn until the analysis is
  // through, so each early return below leaves the cell invalid.
  setDataValid(0);
  const char* message = nullptr;
  int32_t messageNum = 0;
  const int err = analyse(&message, &messageNum);
  rt::Object* model = masterModel();
  // Must be tested before the error code, because analyse returns 0 along with a message number
  // and that would pass for success.
  if (messageNum) {
    if (model) model->perform(rt::sel<"errorNum:">, messageNum);
    // The raised flag also stops the pole cells: measure_pole_map gives up when it finds it set.
    userAbortFlag = 1;
    return this;
  }
  if (err == kOverlap) {
    if (model) {
      // With no number for this case, -1 is sent and the text carries the message, provided the
      // model accepts one.
      model->perform(rt::sel<"errorNum:">, -1);
      if (model->respondsTo(rt::sel<"errorMessageSTR:">)) model->perform(rt::sel<"errorMessageSTR:">, message);
    }
    userAbortFlag = 1;
    return this;
  }
  if (err) {
    report_library_error(model, err);
    return this;
  }
  setDataValid(1);
  setDataStale(0);
  return this;
}

// The order of steps matters: regions first, then offsets, levelling, heights of the unetched
// pole, and last the shapes and the cut-outs. The phase map is changed in place, so the method
// relies on process having just rebuilt it through the base pipeline. It returns a library error
// or kOverlap, or 0 with messageNum set when an input is missing.
int TrimPtrMatDC::analyse(const char** message, int32_t* messageNum) {
  for (double* r : {&absRough, &poleToUnetched, &poleToEtched, &unetchedToEtched, &wallAngle, &ptr, &ptrPct}) *r = kTrimNone;
  rt::Object* model = masterModel();
  // The pixel size in height counts, for the wall angle's steps.
  rt::Object* height = model_converter(model, rt::sel<"heightUnitsConverter">);
  const double pixel = convert_units(height, model_lateral_res(model), kMetres, kCounts);

  datamat* m = datamatPtr();
  rt::Object* icell = model && model->respondsTo(rt::sel<"intensDataCell">)
                          ? model->perform(rt::sel<"intensDataCell">).obj()
                          : nullptr;
  if (!icell) {
    *messageNum = kMsgNoIntensity;
    return 0;
  }
  if (!model_int(model, rt::sel<"removeFringes">)) {
    *messageNum = kMsgFringesNotRemoved;
    return 0;
  }
  // A borrowed pointer, fetched anew in each run.
  intensity_ = icell->respondsTo(rt::sel<"datamatPtr">)
                   ? static_cast<datamat*>(icell->perform(rt::sel<"datamatPtr">).ptr())
                   : nullptr;
  if (!intensity_ || !intensity_->matrix) {
    *messageNum = kMsgNoIntensity;
    return 0;
  }

  const int32_t search = type_->selectionKey();
  // Without a lateral calibration the lengths have no size in pixels: they count as not given.
  auto pixels = [](NumPC* n) {
    const double v = n->numberInUnits(kPixels);
    return std::isfinite(v) ? v : 0.0;
  };
  double L = pixels(absRef);
  const double width = pixels(nomPoleWidth);
  const double p = ptrPercent->number();
  const double unetched = unetchPercent->number();
  const int32_t cutoff = int32_t(etchCut->number());
  const windowInfo w = m->window;
  // With a map 300 rows high, a length under one pixel becomes 200 rows, 120.7 pixels are cut to
  // 120 rows, and 300 or more is refused, so a given length leaves at least one row outside the
  // band.
  if (int(L) < 1) L = 2.0 * w.height / 3.0;
  else if (int(L) >= w.height) return ERR_RW_REF_REGION_TOO_LONG;
  const int rows = int(L);

  if (int err = dm_resize_short(&regions_, &w, 1)) return err;
  // Clears ids of an earlier run. Pixels the search does not mark keep 0 and are matched by none
  // of the later steps.
  mt_fill_short(&regions_, 0);
  if (search == 1) {
    if (int err = rw_trim_regions_by_phase(m, &regions_, width, rows)) return err;
  } else {
    // The unetched percentage and the etch cutoff act just here; in a phase search they have no
    // effect on the results.
    if (int err = rw_trim_regions_by_intensity(m, intensity_, &regions_, width, rows, unetched, cutoff)) return err;
  }

  // Each material's phase change on reflection, so that the regions compare as heights.
  const int32_t poleOff = model_int(model, rt::sel<"poleRegionOffset">);
  const int32_t testOff = model_int(model, rt::sel<"testRegionOffset">);
  const int32_t refOff = model_int(model, rt::sel<"refRegionOffset">);
  // Both pole regions share one offset and both glass regions another, so a step between etched
  // and unetched material of one kind is not altered by them.
  const std::pair<int16_t, int32_t> offsets[] = {{kUnetchedPole, poleOff}, {kEtchedPole, poleOff},
                                                 {kUnetchedGlass, testOff}, {kEtchedGlass, testOff},
                                                 {kAbsBand, refOff}};
  // Has to come before the plane fit, since the offset on the band moves the plane. With 30 on the
  // pole and 10 on the band, the pole ends up 20 higher against the reference.
  for (const auto& [id, off] : offsets)
    if (int err = mt_add_to_region(m, &regions_, id, MT_MATCH_EQUAL, off)) return err;

  // Levelled to the plane of the ABS band.
  const windowInfo band{w.x, int16_t(w.y + w.height - rows), w.width, int16_t(rows)};
  // The band is the last rows of the window: with y at 0, a height of 300 and 200 rows, it starts
  // at row 100.
  surfInfo plane{};
  if (int err = fi_fit_poly_surf(m, &band, FIT_PLANE, &plane, nullptr)) return err;
  // The plane is fitted to the band alone but subtracted over the whole window, so all heights
  // from here on are measured from the band.
  if (int err = mt_subtract_fit(m, &w, &plane, -kFitLimit, kFitLimit)) return err;

  windowInfo w2{};
  if (int err = mt_find_region_window(&regions_, nullptr, kUnetchedPole, MT_MATCH_EQUAL, &w2)) return err;
  // Cut after the levelling so that the pole's heights are already relative to the band.
  if (int err = slider_region_copy(m, &regions_, w2, {kUnetchedPole}, &polesTby_)) return err;

  if (int err = rw_trim_glass_references(m, &polesTby_, &regions_, &poleToEtched, &poleToUnetched)) return err;
  // With 500 from pole to etched glass and 120 from pole to unetched glass, the step between the
  // glasses is 380.
  unetchedToEtched = poleToEtched - poleToUnetched;
  // The mean must be taken before the pole's own plane is removed further down, which would take
  // this very height out of the map.
  if (int err = mt_mean(&polesTby_, nullptr, &ptr)) return err;
  if (p >= 100) {
    ptrPct = ptr;
  } else {
    // The recession of the pole's brightest part; without one (a percentage of 0) no value.
    double v = 0;
    // An error here is not passed on: ptrPct stays at kTrimNone and the rest of the analysis
    // continues.
    if (brightest_mean(&polesTby_, intensity_, &regions_, p, &v) == 0) ptrPct = v;
  }
  // From here the pole map shows shape alone. Both recession values and the glass references
  // needed its height and are already done.
  if (int err = u_fit_remove(&polesTby_, FIT_PLANE, nullptr)) return err;

  windowInfo w4{};
  if (int err = mt_find_region_window(&regions_, nullptr, kEtchedPole, MT_MATCH_EQUAL, &w4)) return err;
  // The sum is the first row after the etched pole. A pole on rows 40 to 99 gives 100 and may
  // touch a band starting at 100; one row more is an overlap.
  if (w4.y + w4.height > band.y) {
    tb_printf("REF AREA OVERLAPS ETCHED AREA \n");
    *message = kOverlapText;
    return kOverlap;
  }
  windowInfo poles{};
  wn_union(&w2, &w4, &poles);
  // The conversion drops the fraction, so a pixel of 316.4 counts gives a step of 316.
  const int32_t step = int32_t(pixel);
  if (search == 1) {
    if (int err = rw_trim_wall_angle(m, &poles, step, &wallAngle)) return err;
  } else if (search == 2) {
    if (int err = rw_trim_wall_angle_composite(m, &regions_, &poles, step, &wallAngle)) return err;
  } else {
    return ERR_INVALID_PARAM;
  }
  // Covers the joint window of both poles but keeps just pixels with a pole id, so glass between
  // them stays out.
  if (int err = slider_region_copy(m, &regions_, poles, {kUnetchedPole, kEtchedPole}, &polesAll_)) return err;
  // Copied over the full intensity window and then shrunk to the pixels that hold data, instead of
  // using the pole window found on the phase map.
  if (int err = slider_region_copy(intensity_, &regions_, intensity_->window, {kUnetchedPole}, &polesTbyIntens_)) return err;
  if (int err = mt_shrink_to_data(&polesTbyIntens_)) return err;

  const windowInfo roughBand{w.x, int16_t(w.y + int(w.height - L)), w.width, int16_t(rows)};
  if (int err = rw_abs_roughness(m, intensity_, &roughBand, &absRough)) return err;
  // Taken again because offsets and levelling have changed the heights since the base pipeline
  // ran.
  if (int err = pv_peakval(m, &w, peakvalInfoPtr())) return err;

  // Reached just when all steps before have succeeded. The length shown is the one used: if none
  // was given, it is the two thirds of the height, converted back from pixels.
  absRefA->number(absRef->convertToInternalFromUnits(L, kPixels));
  typeA->selectionKey(search);
  nomPoleWidthA->number(nomPoleWidth->number());
  ptrPercentA->number(p);
  unetchPercentA->number(unetched);
  // Shows the whole number the search received, so an entry of 4.7 appears as 4.
  etchCutA->number(cutoff);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The trimmed-pole cells

PhMatDC* TrimPolesAllMatDC::createResults() {
  PhMatDC::createResults();
  const rt::Sel lateral = rt::sel<"lateralUnitsConverter">, height = rt::sel<"heightUnitsConverter">;
  // The index into values is the only link between a label and its number. The order must match
  // the list built in process, so change both together.
  const FieldResult rows[] = {
      {"D_TOP_OFFSET", "Top of Poles Offset", kPixels, lateral, &values[0]},
      {"D_TOP_POLE_WIDTH", "Top Pole Width", kPixels, lateral, &values[1]},
      {"D_BOT_POLE_WIDTH", "Bottom Pole Width", kPixels, lateral, &values[2]},
      {"D_X_ALIGN", "Alignment X", kPixels, lateral, &values[3]},
      {"D_Y_ALIGN", "Alignment Y", kPixels, lateral, &values[4]},
      {"D_POLE_MILL_DEPTH", "Pole Mill Depth", kCounts, height, &values[5]},
      {"D_POLE_MILL_DEPTHM", "Pole Mill Depth (median)", kCounts, height, &values[6]},
  };
  add_field_results(this, masterModel(), rows, int(std::size(rows)));
  return this;
}

DataCell* TrimPolesAllMatDC::process() {
  for (double& v : values) v = kTrimNone;
  // The pipeline runs on this cell's own map, while the region map comes from the data source,
  // which must therefore have been analysed before.
  const bool ok = measure_pole_map(this, rt::sel<"regionMap">, [&](datamat* m, const void* regions) {
    polesGeometry g{};
    if (int err = rw_poles_geometry(m, static_cast<const shortmat*>(regions), &g)) return err;
    const double got[7] = {g.top_offset, g.top_width, g.bottom_width, g.align_x, g.align_y, g.mill_depth,
                           g.mill_depth_median};
    // Copied in one go after the geometry call has succeeded, so a failure there leaves all seven
    // at kTrimNone.
    std::copy(got, got + 7, values);
    return 0;
  });
  // Needed in the failing case too: the base pipeline may have set the flag although the
  // measurement after it failed.
  setDataValid(ok ? 1 : 0);
  return this;
}

PhMatDC* TrimPoleMatDC::createResults() {
  PhMatDC::createResults();
  const rt::Sel lateral = rt::sel<"lateralUnitsConverter">;
  // Widths and alignment are held in pixels and the rms in height counts, so each row needs the
  // converter that fits its unit.
  const FieldResult rows[] = {
      {"D_TRK_WDTH_GAP", "Track Width at Gap", kPixels, lateral, &trackWidth},
      {"D_GAP_ALIGN", "Gap Alignment", kPixels, lateral, &gapAlign},
      {"D_GAP_BAND_CYL_RMS", "Gap Band Cyl RMS", kCounts, rt::sel<"heightUnitsConverter">, &gapBandRms},
  };
  add_field_results(this, masterModel(), rows, int(std::size(rows)));
  return this;
}

DataCell* TrimPoleMatDC::process() {
  // Reset before the pipeline runs, since measure_pole_map can return without ever calling the
  // measurement.
  trackWidth = gapAlign = gapBandRms = kTrimNone;
  const bool ok = measure_pole_map(this, rt::sel<"intensMatPtr">, [&](datamat* m, const void* intensity) {
    poleGapInfo gap{};
    // An error returned here travels through measure_pole_map, which reports it to the model and
    // answers false.
    if (int err = rw_pole_gap(m, static_cast<const datamat*>(intensity), &gap)) return err;
    trackWidth = gap.track_width;
    gapAlign = gap.alignment;
    gapBandRms = gap.band_rms;
    return 0;
  });
  setDataValid(ok ? 1 : 0);
  return this;
}
