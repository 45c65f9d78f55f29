/*
 * Builds the spectrum map cell with its parameters, read-only attributes, results, direction
 * windows and plots, and answers their requests for the texture lay data. make() looks up the unit
 * converters and the curve storage first, then creates the children. Result cells are given
 * addresses inside this object, so values are updated in place and reset() clears them there. The
 * direction cells and several plots call back by selector instead. A changed parameter arrives in
 * updateBecause(), which marks the data stale, and terminate() takes those registrations back.
 */
#include "cells/spectrum/spectrum_map_cell.h"

#include <cstdio>

#include "cells/cell_makers.h"
#include "cells/spectrum/radon_profile_cell.h"
#include "cells/spectrum/texture_angle_cell.h"
#include "core/record_alloc.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/startup_options.h"
#include "plot_cells/spectrum_plot_cells.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"


// These selector names are what other cells look up at run time. RadonSlcDC, for example, tests
// respondsTo for radonInfoValid:, radonCltn: and radonPlotRMS:, so a renamed entry would not fail
// to compile there but would quietly give no data.
TS_CLASS(SpectMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", make),
         TS_OP("configClass", configClass), TS_OP("canDoWindowing", canDoWindowing),
         TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenuCltnWithSelectorReceiver),
         TS_OP("extract090:tolerance:", extract090Tolerance), TS_OP("radonTransform:", radonTransform),
         TS_OP("radonMergeAngleData:", radonMergeRecord), TS_OP("sortResultsByLineCount", sortResultsByLineCount),
         TS_OP("srcMatPtr", srcMatRecord), TS_OP("srcPvDC", srcPvDC), TS_OP("srcDataValid", srcDataValid),
         TS_OP("crossHatchSrcDataValid", crossHatchSrcDataValid), TS_OP("srcPvInfoPtr", srcPvInfoRecord),
         TS_OP("textureWindow1DC", textureWindow1DC), TS_OP("textureWindow2DC", textureWindow2DC),
         TS_OP("textureWindow3DC", textureWindow3DC), TS_OP("textureWindow4DC", textureWindow4DC),
         TS_OP("textureWindow5DC", textureWindow5DC), TS_OP("textureWindow6DC", textureWindow6DC),
         TS_OP("removeType", removeType), TS_OP("filterWavLenLo", filterWavLenLo),
         TS_OP("filterWavLenHi", filterWavLenHi), TS_OP("realData", realRecord), TS_OP("imagData", imagRecord),
         TS_OP("textureLayInfoValid", textureLayInfoValid), TS_OP("textureLayCltn", layRecord),
         TS_OP("ampThreshold", ampThreshold), TS_OP("angTolerance090PC", angTolerance090PC),
         TS_OP("textureAngle:", textureAngle), TS_OP("anglesDgr:", anglesDgr), TS_OP("peakWidthDgr:", peakWidthDgr),
         TS_OP("spaceFrequencyBin:", spaceFrequencyBin), TS_OP("lineCount:count:", lineCountRecord),
         TS_OP("radonInfoValid:", radonInfoValid), TS_OP("radonCltn:", radonCltnRecord),
         TS_OP("radonPlotRMS:", radonPlotRMS), TS_OP("anglesToPlot:", anglesToPlotRecord));

namespace {


SelPC* spectrum_map_cell_selection(const char* ident, const char* label, SelPC::Entries entries) {
  return SelPC::withEntries(ident, label, entries);
}

// With units 0 a plain NumPC is made and the converter is ignored; otherwise the number is tied to
// the internal unit and its converter.
NumPC* numeric(const char* ident, const char* label, int32_t width, int32_t prec, int32_t units = 0,
               rt::Object* converter = nullptr) {
  NumPC* n = units ? NumPC::internalUnitsUnitsConverterNew(nullptr, units, converter) : rt::make<NumPC>();
  n->identSTR(ident)->labelSTR(label);
  n->defaultWidth(width)->defaultPrec(prec);
  return n;
}

// The number in each entry is the key that selectionKey() takes, not its position in the list.
// Windows start at 2, so selectionKey(2) picks "None", and for the removals key 3 is "Cylinder"
// while -1 is "None".
constexpr SelPC::Entries kShapes = {{0, "Rectangular"}, {1, "Circular   "}};
constexpr SelPC::Entries kWindows = {{2, "None   "}, {3, "Hanning"}, {4, "Hamming"}};
constexpr SelPC::Entries kRemovals = {{-1, "None    "}, {1, "Plane   "}, {2, "Sphere  "}, {3, "Cylinder"}};
constexpr SelPC::Entries kSorts = {{0, "Amplitude"}, {1, "Counts"}};

}  // namespace

// Both transform buffers are initialised in each constructor, because the destructor frees them
// whether or not a spectrum was ever computed.
SpectMatDC::SpectMatDC() {
  dm_init_float(&re_);
  dm_init_float(&im_);
}

SpectMatDC::SpectMatDC(rt::ArchiveInit a) : MatDC(a) {
  dm_init_float(&re_);
  dm_init_float(&im_);
}

SpectMatDC::~SpectMatDC() {
  dm_free_float(&re_);
  dm_free_float(&im_);
  for (flt_pnt2_ary& c : layCurves_) dm_free_flt_pnt2_ary(&c);
}

SpectMatDC* SpectMatDC::make(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<SpectMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->lateral_ = model_converter(model, rt::sel<"lateralUnitsConverter">);
  c->angle_ = model_converter(model, rt::sel<"angleUnitsConverter">);
  c->height_ = model_converter(model, rt::sel<"heightUnitsConverter">);
  c->linear_ = model_converter(model, rt::sel<"linearUnitsConverter">);
  c->labelSTR("Spectrum Map")->identSTR("D_SPECT_MAT");
  // The two lay curves, one point per degree of half a turn.
  c->layCurves_.resize(2);
  // Each curve gets 181 points, for 0 to 180 degrees with both ends included. The points are
  // zeroed and count goes back to 0, so the curve starts out empty. One failed allocation is
  // enough to make the whole cell unusable.
  for (flt_pnt2_ary& curve : c->layCurves_) {
    dm_init_flt_pnt2_ary(&curve);
    if (dm_resize_flt_pnt2_ary(&curve, 181, 0) == 0) {
      for (int32_t i = 0; i < 181; ++i) curve.items[i] = {0, 0};
      curve.count = 0;
    } else {
      c->usable_ = false;
    }
  }
  if (!c->usable_) {
    // Reported, and the cell stays as it is: it answers every request without data.
    if (model) model->perform(rt::sel<"errorNum:">, 809);
    // The parameter, result and window pointers are still null on this path, which is why the
    // accessors, updateBecause() and terminate() test them before use.
    return c;
  }
  c->createParams();
  c->createAttribs();
  c->createResults();
  c->createWindows();
  c->createPlots();
  return c;
}

// ---- the tree

void SpectMatDC::createParams() {
  shape_ = spectrum_map_cell_selection("P_SHAPE", "Shape: ", kShapes);
  shape_->selectionKey(0)->dropDownMenu(0);
  window_ = spectrum_map_cell_selection("P_WNDW", "Window: ", kWindows);
  window_->selectionKey(2);
  remove_ = spectrum_map_cell_selection("P_REMOVE", "Remove: ", kRemovals);
  remove_->selectionKey(3);
  // Both wavelength limits start at kNoValue, which means that no limit has been entered. They are
  // kept in metres and shown through the linear converter.
  waveMin_ = numeric("P_TEXTURE_WAVELEN_MIN", "Directional Filter WaveLen (min): ", 5, 2, kMetres, linear_);
  waveMin_->hugeAllowed(1)->number(kNoValue);
  waveMax_ = numeric("P_TEXTURE_WAVELEN_MAX", "Directional Filter Wavelen (max): ", 5, 2, kMetres, linear_);
  waveMax_->hugeAllowed(1)->number(kNoValue);
  rangeThreshold_ = numeric("P_ANGLE_RANGE_THRESHOLD", "Angle Range Threshold: ", 5, 2);
  rangeThreshold_->minNumber(0.0001)->maxNumber(1.0)->number(0.3);
  edgeTrim_ = numeric("P_RADON_EDGE_TRIM", "Radon Edge Trim(%): ", 5, 2);
  edgeTrim_->minNumber(0)->maxNumber(25)->number(0);
  heightCutoff_ = numeric("P_RADON_HEIGHT_CUTOFF", "Radon Height Cutoff(x rms): ", 5, 2);
  heightCutoff_->minNumber(0)->maxNumber(10)->hugeAllowed(1)->number(0);
  dominantCutoff_ = numeric("P_RADON_DOMINANT_HEIGHT_CUTOFF", "Radon Dominant Height Cutoff(x rms): ", 5, 2);
  dominantCutoff_->minNumber(0)->maxNumber(10)->hugeAllowed(1)->number(0);
  dataRot_ = spectrum_map_cell_selection("P_RADON_DATA_ROT", "Radon Data Rotation: ", {{0, "Normal"}, {1, "Fast"}});
  dataRot_->selectionKey(0)->dropDownMenu(0);
  angleTol_ = numeric("P_RADON_ANGLE_TOL", "0/90 Angles Tolerance: ", 3, 0);
  angleTol_->minNumber(0)->maxNumber(90)->hugeAllowed(1);
  mergeTol_ = numeric("P_RADON_ANG_MERGE_TOL", "Angles Tolerance: ", 3, 0);
  mergeTol_->minNumber(0)->maxNumber(90)->hugeAllowed(1);
  ampThreshold_ = numeric("P_PSD_AMP_THRESHOLD", "Amplitude Threshold: ", 3, 1);
  ampThreshold_->minNumber(0)->maxNumber(1)->hugeAllowed(1);
  sort_ = spectrum_map_cell_selection("P_TXTR_SORT_RESULT", "Sort Results By: ", kSorts);
  sort_->selectionKey(0)->dropDownMenu(0);
  for (ParamCell* p : {static_cast<ParamCell*>(shape_), static_cast<ParamCell*>(window_),
                       static_cast<ParamCell*>(remove_), static_cast<ParamCell*>(waveMin_),
                       static_cast<ParamCell*>(waveMax_), static_cast<ParamCell*>(rangeThreshold_),
                       static_cast<ParamCell*>(edgeTrim_), static_cast<ParamCell*>(heightCutoff_),
                       static_cast<ParamCell*>(dominantCutoff_), static_cast<ParamCell*>(dataRot_),
                       static_cast<ParamCell*>(angleTol_), static_cast<ParamCell*>(mergeTol_),
                       static_cast<ParamCell*>(ampThreshold_), static_cast<ParamCell*>(sort_)}) {
    // Registering as a dependent is what brings a parameter's change to updateBecause(). The
    // qualified call runs the rt::Object version even if a parameter class overrides it. A
    // parameter added to this list also belongs in numParams(), or in the selection lists of
    // updateBecause() and terminate(), or its changes will not mark the data stale.
    p->rt::Object::addDependent(this);
    addParam(p);
  }
}

// The attributes mirror the parameters as a record of what an analysis used. They are not
// registered as dependents, so writing them does not make the data stale.
void SpectMatDC::createAttribs() {
  shapeA_ = spectrum_map_cell_selection("A_SHAPE", "Shape: ", kShapes);
  windowA_ = spectrum_map_cell_selection("A_WNDW", "Window: ", kWindows);
  removeA_ = spectrum_map_cell_selection("A_REMOVE", "Remove: ", kRemovals);
  waveMinA_ = numeric("A_TEXTURE_WAVELEN_MIN", "Directional Filter WaveLen(min): ", 5, 2);
  waveMaxA_ = numeric("A_TEXTURE_WAVELEN_MAX", "Directional Filter WaveLen(max): ", 5, 2);
  edgeTrimA_ = numeric("A_RADON_EDGE_TRIM", "Radon Edge Trim(%): ", 5, 2);
  edgeTrimA_->minNumber(0)->maxNumber(25)->number(0);
  // The same range as the parameters', so that every value an analysis used can be recorded.
  heightCutoffA_ = numeric("A_RADON_HEIGHT_CUTOFF", "Radon Height Cutoff(x rms): ", 5, 2);
  heightCutoffA_->minNumber(0)->maxNumber(10)->number(0);
  dominantCutoffA_ = numeric("A_RADON_DOMINANT_HEIGHT_CUTOFF", "Radon Dominant Height Cutoff(x rms): ", 5, 2);
  dominantCutoffA_->minNumber(0)->maxNumber(10)->number(0);
  angleTolA_ = numeric("A_RADON_ANGLE_TOL", "0/90 Angle Tolerance: ", 3, 0);
  angleTolA_->minNumber(0)->hugeAllowed(1);
  mergeTolA_ = numeric("A_RADON_ANG_MERGE_TOL", "Angle Tolerance: ", 3, 0);
  mergeTolA_->minNumber(0)->hugeAllowed(1);
  rangeThresholdA_ = numeric("ANGLE_RANGE_THRESHOLD", "Angle Range Threshold: ", 5, 2);
  ampThresholdA_ = numeric("A_PSD_AMP_THRESHOLD", "Amplitude Threshold: ", 3, 1);
  ampThresholdA_->minNumber(0)->maxNumber(1)->hugeAllowed(1);
  sortA_ = spectrum_map_cell_selection("A_TXTR_SORT_RESULT", "Sort Results By: ", kSorts);
  sortA_->selectionKey(0)->dropDownMenu(0);
  for (ParamCell* a : {static_cast<ParamCell*>(shapeA_), static_cast<ParamCell*>(windowA_),
                       static_cast<ParamCell*>(removeA_), static_cast<ParamCell*>(waveMinA_),
                       static_cast<ParamCell*>(waveMaxA_), static_cast<ParamCell*>(edgeTrimA_),
                       static_cast<ParamCell*>(heightCutoffA_), static_cast<ParamCell*>(dominantCutoffA_),
                       static_cast<ParamCell*>(angleTolA_), static_cast<ParamCell*>(mergeTolA_),
                       static_cast<ParamCell*>(rangeThresholdA_), static_cast<ParamCell*>(ampThresholdA_),
                       static_cast<ParamCell*>(sortA_)}) {
    // Ranges and first values are set above, before the cell is locked against editing.
    a->readOnly(1);
    addAttrib(a);
  }
}

void SpectMatDC::createResults() {
  rt::Object* model = masterModel();
  // Makes one numeric child that shows the value at ptr. The address must stay good as long as the
  // child does, so ptr has to be a member of this object or of lay_, not a local. Units 0 drops
  // the converter, and a width or precision of -1 keeps the cell's default.
  auto result = [&](DataCell* parent, const char* label, const char* ident, int32_t units, rt::Object* cvtr,
                    void* ptr, char type, int32_t width, int32_t prec) {
    NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, units, units ? cvtr : nullptr);
    if (!n) return;
    n->labelSTR(label)->identSTR(ident)->menuKey(3);
    n->dataType(type);
    n->dataPtr(ptr);
    // A member of a group asks the spectrum for its data, not the group.
    n->dataSource(this);
    if (width >= 0) n->defaultWidth(width);
    if (prec >= 0) n->defaultPrec(prec);
    parent->addChild(n);
  };
  auto group = [&](const char* label, const char* ident) {
    auto* g = static_cast<MnuDC*>(DataCell::masterModelNew(MnuDC::staticClass(), model));
    g->labelSTR(label)->identSTR(ident)->menuKey(3);
    addChild(g);
    return g;
  };
  // Two PV cells are made. This one belongs to the spectrum itself, has no units and is registered
  // as the map's peakvalDC.
  PvDC* own = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(nullptr, model, 0,
                                                                                               nullptr, 0, nullptr);
  own->menuKey(0);
  peakvalDC(own);
  addChild(own);
  result(this, "PV", "D_PV2", 0, nullptr, &pv_.pv, 'i', -1, -1);
  addChild(ProcStatsDC::masterModelNew(nullptr, model));
  PvDC* src = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      nullptr, model, kPixels, lateral_, kCounts, height_);
  // The second PV cell describes the source map. It fetches its record and validity from this cell
  // through the src selectors, and the plots that draw the source map reach it through srcPvDC.
  src->dataSelector(rt::sel<"srcPvInfoPtr">)->dataValidSelector(rt::sel<"srcDataValid">)->dataSource(this);
  src->menuKey(0);
  srcPvDC_ = src;
  addChild(src);
  result(this, "Texture Aspect Ratio: ", "D_TEXTURE_ASP_RATIO", 0, nullptr, &aspect_, 'd', -1, 3);
  // These three cells exist only when the cross-hatch diagnostic bit is set at the time the tree
  // is built, so code that looks them up by ident must cope with their absence.
  if (startupSettings.diagnosticOptions & kDiagCrossHatch) {
    result(this, "K1: ", "D_SPECTRAL_ENERGY", 0, nullptr, &k1_, 'd', -1, 3);
    result(this, "K2: ", "D_DEFECTS_ENERGY", 0, nullptr, &k2_, 'd', -1, 3);
    result(this, "K sum: ", "D_SURFACE_CRITERIA", 0, nullptr, &kSum_, 'd', -1, 3);
  }
  result(this, "Auto Correlation Len: ", "D_TEXTURE_AUTO_COR_LEN", kPixels, lateral_, &acfLength_, 'd', -1, 3);
  // Indexes 0 to 3 are the directions 1 to 4, index 4 is the one near 0 degrees and index 5 the
  // one near 90. The range idents differ in the last place: index 5 is labelled "Angle Range 90: "
  // but its ident is D_ANGLE_RANGE_6.
  static const char* const kNumbers[6] = {"1", "2", "3", "4", "0", "90"};
  static const char* const kRangeIdents[6] = {"1", "2", "3", "4", "0", "6"};
  char label[64], ident[64];
  MnuDC* angles = group("Texture Angles", "D_TXTR_ANGLES");
  for (int i = 0; i < 6; ++i) {
    std::snprintf(label, sizeof label, "Texture Angle %s: ", kNumbers[i]);
    std::snprintf(ident, sizeof ident, "D_TEXTURE_ANGLE_%s", kNumbers[i]);
    result(angles, label, ident, kDegrees, angle_, &lay_.plotSlot(i)->angle, 'd', i < 4 ? 4 : 3, 0);
  }
  for (int i = 0; i < 6; ++i) {
    std::snprintf(label, sizeof label, "Angle Range %s: ", kNumbers[i]);
    std::snprintf(ident, sizeof ident, "D_ANGLE_RANGE_%s", kRangeIdents[i]);
    result(angles, label, ident, kDegrees, angle_, &lay_.plotSlot(i)->width, 'd', -1, -1);
  }
  MnuDC* counts = group("Texture Line Count", "D_TXTR_LINE_COUNT");
  for (int i = 0; i < 6; ++i) {
    std::snprintf(label, sizeof label, "Line Count %s: ", kNumbers[i]);
    std::snprintf(ident, sizeof ident, "D_LINE_COUNT_%s", kNumbers[i]);
    // The line count of a slot comes from a call, not from a field, so the cells point at the
    // copies in lineCounts_. syncLineCounts() has to run after lay_ changes, or they show old
    // counts.
    result(counts, label, ident, 0, nullptr, &lineCounts_[i], 'i', i < 4 ? 4 : -1, i < 4 ? 0 : -1);
  }
  MnuDC* diffs = group("Texture Angles Diff", "D_TXTR_ANGLE_DIFF");
  // The order must match lay_.included. For p = 3 the pair is "23", which gives the label "Texture
  // Angle 2,3: " and the ident D_TEXTURE_ANGLE_23.
  static const char* const kPairs[6] = {"12", "13", "14", "23", "24", "34"};
  for (int p = 0; p < 6; ++p) {
    std::snprintf(label, sizeof label, "Texture Angle %c,%c: ", kPairs[p][0], kPairs[p][1]);
    std::snprintf(ident, sizeof ident, "D_TEXTURE_ANGLE_%s", kPairs[p]);
    result(diffs, label, ident, kDegrees, angle_, &lay_.included[p], 'd', -1, -1);
  }
  MnuDC* waves = group("Texture Wave Len", "D_TXTR_WAVE_LEN");
  for (int i = 0; i < 6; ++i) {
    std::snprintf(label, sizeof label, "Texture Wave Length %s: ", kNumbers[i]);
    std::snprintf(ident, sizeof ident, "D_TEXTURE_WAVE_LEN_%s", kNumbers[i]);
    result(waves, label, ident, kMetres, lateral_, &lay_.plotSlot(i)->wave, 'd', -1, 3);
  }
}

// Slots are passed as 1 to 6 but stored at 0 to 5, so slot 5, near 0 degrees, is radonCells_[4].
// Both kinds of cell receive this object as their client. A cell that could not be made leaves a
// null entry, which the menu code skips.
void SpectMatDC::createWindows() {
  for (int s = 1; s <= 6; ++s) {
    radonCells_[s - 1] = RadonSlcDC::clientSelect(nullptr, this, s);
    if (radonCells_[s - 1]) addChild(radonCells_[s - 1]);
  }
  for (int s = 1; s <= 6; ++s) {
    angleCells_[s - 1] = TextureAngleDC::clientSelect(nullptr, this, s);
    if (angleCells_[s - 1]) addChild(angleCells_[s - 1]);
  }
}

void SpectMatDC::createPlots() {
  rt::Object* model = masterModel();
  addChild(FcPlotDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr));
  addChild(ObPlotDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr));
  // This plot and the overlay below draw the source map rather than the spectrum: they take the
  // matrix from srcMatPtr and the height range from srcPvDC, both asked of this cell.
  CaPlotDC* ca = CaPlotDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr);
  if (ca) {
    ca->labelSTR("Texture Angle Plot")->identSTR("D_TXTR_ANG_CA_PLOT");
    ca->peakvalDCSelector(rt::sel<"srcPvDC">);
    ca->dataValidSelector(rt::sel<"crossHatchSrcDataValid">)->dataSelector(rt::sel<"srcMatPtr">)->dataSource(this);
    ca->client(this);
    ca->angCvtType(1);
    ca->defaultColorSetIndex(0);
    addChild(ca);
  }
  addChild(D2PlotDC::masterModelUnits(TextureLayPlotDC::staticClass(), model, kDegrees, angle_, 0, nullptr));
  FcOvrlyDC* ov = FcOvrlyDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr);
  if (ov) {
    ov->peakvalDCSelector(rt::sel<"srcPvDC">);
    ov->dataSelector(rt::sel<"srcMatPtr">);
    ov->sliceAbility(0);
    ov->dataSource(this);
    ov->scale(0)->zoom(1)->thickLine(1)->defaultColorSetIndex(0);
    overlay_ = ov;
    addChild(ov);
  }
}

// Builds two submenus, the filtered data cells first and the Radon profiles second, with an entry
// per existing direction cell. Choosing an entry is set up to send op to receiver, with the cell
// attached as the data object. If the class Menu1 is not registered the result is an empty list,
// not null.
rt::OrdCltn* SpectMatDC::dataSetMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  const rt::Class* menu = rt::class_named("Menu1");
  auto* list = rt::make<rt::OrdCltn>();
  if (!menu) return list;
  auto entry = [&](DataCell* c) {
    rt::Object* e = menu->perform(rt::sel<"str:">, c->labelSTR()).obj();
    if (e) e->perform(rt::sel<"selector:receiver:">, op, receiver), e->perform(rt::sel<"dataObject:">, c);
    return e;
  };
  const char* const titles[2] = {"Filtered Data", "Radon Profile"};
  DataCell* const* cells[2] = {angleCells_, radonCells_};
  for (int g = 0; g < 2; ++g) {
    rt::Object* m = menu->perform(rt::sel<"str:">, titles[g]).obj();
    if (!m) continue;
    for (int s = 0; s < 6; ++s)
      if (DataCell* c = cells[g][s])
        if (rt::Object* e = entry(c)) m->perform(rt::sel<"append:">, e);
    list->add(m);
  }
  return list;
}

// ---- accessors

datamat* SpectMatDC::srcMatPtr() {
  // The source is asked with the selector set on this cell, or with datamatPtr when none is set. A
  // missing source, or one that does not know the selector, gives null, so callers must test the
  // result.
  rt::Object* source = dataSource();
  const rt::Sel sel = dataSelector() ? dataSelector() : rt::Sel(rt::sel<"datamatPtr">);
  if (!source || !source->respondsTo(sel)) return nullptr;
  return static_cast<datamat*>(source->perform(sel).ptr());
}

// Without a parameter tree the removal reads as -1, the key of "None", and the numeric settings
// below read as kNoValue.
int32_t SpectMatDC::removeType() const { return remove_ ? remove_->selectionKey() : -1; }
double SpectMatDC::filterWavLenLo() const { return waveMin_ ? waveMin_->number() : kNoValue; }
double SpectMatDC::filterWavLenHi() const { return waveMax_ ? waveMax_->number() : kNoValue; }
double SpectMatDC::ampThreshold() const { return ampThreshold_ ? ampThreshold_->number() : kNoValue; }

// The index counts from 0, as in the tables of createResults(), so textureAngle(5) is the
// direction near 90 degrees. An index for which lay_ has no slot gives kNoValue here and in the
// four accessors that follow.
double SpectMatDC::textureAngle(int32_t index) const {
  const LaySlot* s = lay_.plotSlot(index);
  return s ? s->angle : kNoValue;
}
double SpectMatDC::anglesDgr(int32_t index) const {
  const LaySlot* s = lay_.plotSlot(index);
  return s ? s->raw : kNoValue;
}
double SpectMatDC::peakWidthDgr(int32_t index) const {
  const LaySlot* s = lay_.plotSlot(index);
  return s ? s->width : kNoValue;
}
double SpectMatDC::spaceFrequencyBin(int32_t index) const {
  const LaySlot* s = lay_.plotSlot(index);
  return s ? s->bin : kNoValue;
}
double SpectMatDC::textureWaveLength(int32_t index) const {
  const LaySlot* s = lay_.plotSlot(index);
  return s ? s->wave : kNoValue;
}

// Tells a missing list from an empty one. No slot or no list gives null with count 0; a list
// without lines gives a pointer to kEmpty, also with count 0; three lines give their first element
// and count 3. The pointer goes into the slot's vector, so it must not be kept across a change of
// lay_. count must not be null.
const textureLine* SpectMatDC::lineCount(int32_t index, int32_t* count) const {
  static const textureLine kEmpty{0, 0};
  *count = 0;
  const LaySlot* s = lay_.plotSlot(index);
  if (!s || !s->hasList) return nullptr;
  *count = int32_t(s->lines.size());
  return s->lines.empty() ? &kEmpty : s->lines.data();
}

// The form called by selector: here count may be null, so the number goes through a local first.
void* SpectMatDC::lineCountRecord(int32_t index, void* count) {
  int32_t n = 0;
  const textureLine* lines = lineCount(index, &n);
  if (count) *static_cast<int32_t*>(count) = n;
  return const_cast<textureLine*>(lines);
}

int32_t SpectMatDC::radonInfoValid(int32_t index) const {
  const LaySlot* s = lay_.plotSlot(index);
  return s ? s->radonValid : 0;
}

// Returns the live collection, not a copy, so a caller sees later changes, including the clearing
// in terminate().
std::vector<slice*>* SpectMatDC::radonCltn(int32_t index) {
  return index >= 0 && index < 6 ? &radonCltns_[index] : nullptr;
}

double SpectMatDC::radonPlotRMS(int32_t index) const { return index >= 0 && index < 6 ? lay_.radonRms[index] : kNoValue; }

double* SpectMatDC::anglesToPlot(int32_t* count) {
  // The array is a member that is refilled on each call, so the returned pointer lasts as long as
  // this object but its values are those of the latest call. Directions without an angle must be
  // expected to hold kNoValue.
  for (int i = 0; i < 6; ++i) anglesToPlot_[i] = textureAngle(i);
  *count = 6;
  return anglesToPlot_;
}

void* SpectMatDC::anglesToPlotRecord(void* count) {
  int32_t n = 0;
  double* a = anglesToPlot(&n);
  if (count) *static_cast<int32_t*>(count) = n;
  return a;
}

int32_t SpectMatDC::radonMergeRecord(void* merged) {
  int32_t m = 0;
  const int32_t r = radonMergeAngleData(&m);
  if (merged) *static_cast<int32_t*>(merged) = m;
  return r;
}

// Copies the six counts to where the line count cells point. Unlike the accessors it does not test
// the slot, so it relies on lay_ having a slot for each index from 0 to 5.
void SpectMatDC::syncLineCounts() {
  for (int i = 0; i < 6; ++i) lineCounts_[i] = lay_.plotSlot(i)->count();
}

const rt::Class* SpectMatDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t SpectMatDC::worldCoordExtent() const {
  // Packs the width into the high 16 bits and the height into the low 16. A window of 512 by 256
  // gives 0x02000100. The cast to uint16_t keeps the height from spilling into the width, and each
  // size must stay below 65536 to survive.
  return (uint32_t(uint16_t(map_.window.width)) << 16) | uint16_t(map_.window.height);
}

// ---- life

std::vector<NumPC*> SpectMatDC::numParams() const {
  // The numeric parameters whose changes matter, shared by updateBecause() and terminate() so that
  // both cover the same set. Entries are null when the tree was not built.
  return {waveMin_, waveMax_, rangeThreshold_, edgeTrim_, heightCutoff_, dominantCutoff_, angleTol_, mergeTol_,
          ampThreshold_};
}

// The base class sees each notice first. After that only "changed" from one of the cell's own
// parameters marks the data stale; nothing is recomputed here.
void SpectMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (!sender || aspect != rt::Sel(rt::sel<"changed">)) return;
  for (rt::Object* p : {static_cast<rt::Object*>(shape_), static_cast<rt::Object*>(window_),
                        static_cast<rt::Object*>(remove_), static_cast<rt::Object*>(dataRot_),
                        static_cast<rt::Object*>(sort_)})
    if (p && p == sender) setDataStale(1);
  for (NumPC* p : numParams())
    if (p && p == sender) setDataStale(1);
}

DataCell* SpectMatDC::reset(int32_t flags) {
  MatDC::reset(flags);
  lay_.reset();
  // The counts are copies, so they have to be refreshed once lay_ has been cleared; the other lay
  // results point into lay_ and need no such step.
  syncLineCounts();
  return this;
}

// Undoes the registrations of createParams(), so that the parameters no longer notify a cell that
// is going away. Clearing the Radon collections drops the slice pointers without deleting what
// they point to. The base class comes last, after the steps that still use this cell's members.
void SpectMatDC::terminate() {
  releaseFft();
  for (rt::Object* p : {static_cast<rt::Object*>(shape_), static_cast<rt::Object*>(window_),
                        static_cast<rt::Object*>(remove_), static_cast<rt::Object*>(dataRot_),
                        static_cast<rt::Object*>(sort_)})
    if (p) p->removeDependent(this);
  for (NumPC* p : numParams())
    if (p) p->removeDependent(this);
  for (std::vector<slice*>& c : radonCltns_) c.clear();
  lay_.reset();
  MatDC::terminate();
}
