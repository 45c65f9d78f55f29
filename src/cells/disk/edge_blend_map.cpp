/*
 * Turns a source height map into a masked, trimmed and levelled edge map and measures the blends
 * along it. A changed parameter or mask only marks the cell stale; process then reads the
 * settings, has prepare build the map and passes it to the blend analysis, which fills one shared
 * record. The result cells read that record through selectors named after its accessors. The
 * read-only attributes are written only after a successful run, so they tell which settings gave
 * the present numbers.
 */
#include "cells/disk/edge_blend_map.h"

#include <string>

#include "cells/cell_makers.h"
#include "cells/figure/default_mask_region.h"
#include "cells/figure/figure_sources.h"
#include "cells/figure/optical_maps.h"
#include "cells/map_plots.h"
#include "cells/profiles/profile_result_cells.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_trim.h"
#include "core/record_owner.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "results/numeric/map_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// Registers each accessor under its own name. The rows in add_blend_results look fields up by the
// same text, so a renamed accessor must be changed here and there.
#define TS_EDGE_PTR(name) TS_OP(#name, name)
TS_CLASS(EdgeMatDC, MatDC, TS_DATASET_DESC "@", rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:", &EdgeMatDC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("windowInfoPtr", windowInfoPtr),
         TS_EDGE_PTR(minBlendDepthPtr), TS_EDGE_PTR(maxBlendDepthPtr), TS_EDGE_PTR(avgBlendDepthPtr),
         TS_EDGE_PTR(minBlendRadiusPtr), TS_EDGE_PTR(maxBlendRadiusPtr), TS_EDGE_PTR(avgBlendRadiusPtr),
         TS_EDGE_PTR(stdDevBlendDepthPtr), TS_EDGE_PTR(coefVarBlendDepthPtr), TS_EDGE_PTR(minBlendLengthPtr),
         TS_EDGE_PTR(maxBlendLengthPtr), TS_EDGE_PTR(avgBlendLengthPtr), TS_EDGE_PTR(stdDevBlendLengthPtr),
         TS_EDGE_PTR(coefVarBlendLengthPtr), TS_EDGE_PTR(blendsMeasuredPtr), TS_EDGE_PTR(blendsUsedPtr));
#undef TS_EDGE_PTR

namespace {

constexpr int32_t kEdgePixels = 101, kEdgeCounts = 102, kEdgeMetres = 15;
// These are -2^26 and 2^26 - 1, handed to the plane subtraction as its low and high limits.
constexpr int32_t kEdgeFitLow = -67108864, kEdgeFitHigh = 67108863;
constexpr SelPC::Entries kEdgeTrimModes = {{0, "All"}, {1, "Outside"}};
constexpr SelPC::Entries kBlendFits = {{0, "None"}, {1, "Edge"}, {2, "Edge and Border"}};
// Both updateBecause and terminate walk this list. A parameter added in add_edge_settings but not
// here would neither mark the map stale nor be detached at the end.
constexpr const char* kEdgeParams[] = {"P_TRIM_CNT",  "P_TRIM_MODE",          "P_BLEND_DEPTH_LIMIT",
                                       "P_BLEND_FIT", "P_ROUGH_BLEND_REJECT", "P_SHOW_BLEND_BORDER"};

// Used for the parameter and for its attribute, so both hold metres internally and process can
// copy the number across unconverted.
NumPC* depth_limit_cell(const char* ident, rt::Object* linear) {
  NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, kEdgeMetres, linear);
  n->identSTR(ident)->labelSTR("Blend Depth Limit:");
  n->defaultPrec(4);
  return n;
}

// The edge map's parameters, each heard by the cell, then its read-only attributes.
void add_edge_settings(EdgeMatDC* c, rt::Object* linear) {
  auto* trim = rt::make<NumPC>();
  trim->identSTR("P_TRIM_CNT")->labelSTR("Trim:");
  trim->minNumber(0);
  trim->defaultPrec(0);
  trim->number(0);
  SelPC* mode = SelPC::withEntries("P_TRIM_MODE", "Trim Mode:", kEdgeTrimModes);
  mode->dropDownMenu(0);
  mode->selectionKey(0);
  NumPC* limit = depth_limit_cell("P_BLEND_DEPTH_LIMIT", linear);
  limit->minNumber(0);
  limit->maxNumber(1);
  // In metres, as are the bounds of 0 and 1 above: the default limit is one micrometre.
  limit->number(1e-6);
  SelPC* fit = SelPC::withEntries("P_BLEND_FIT", "Blend Fit:", kBlendFits);
  fit->selectionKey(0);
  BoolPC* reject = new_bool("P_ROUGH_BLEND_REJECT", "Rough Blend Reject:");
  reject->state(1);
  BoolPC* border = new_bool("P_SHOW_BLEND_BORDER", "Show Blend Border:");
  border->state(1);
  for (ParamCell* p : {static_cast<ParamCell*>(trim), static_cast<ParamCell*>(mode), static_cast<ParamCell*>(limit),
                       static_cast<ParamCell*>(fit), static_cast<ParamCell*>(reject), static_cast<ParamCell*>(border)}) {
    // Makes the cell hear the parameter's changes in updateBecause; terminate undoes it.
    p->rt::Object::addDependent(c);
    c->addParam(p);
  }
  auto* trimmed = rt::make<NumPC>();
  trimmed->identSTR("A_TRIM_CNT")->labelSTR("Trimmed:");
  trimmed->defaultPrec(0);
  SelPC* modeA = SelPC::withEntries("A_TRIM_MODE", "Trim Mode:", kEdgeTrimModes);
  modeA->dropDownMenu(0);
  for (ParamCell* a : {static_cast<ParamCell*>(trimmed), static_cast<ParamCell*>(modeA),
                       static_cast<ParamCell*>(depth_limit_cell("A_BLEND_DEPTH_LIMIT", linear)),
                       static_cast<ParamCell*>(SelPC::withEntries("A_BLEND_FIT", "Blend Fit:", kBlendFits)),
                       static_cast<ParamCell*>(new_bool("A_ROUGH_BLEND_REJECT", "Rough Blend Reject:"))}) {
    // Attributes only show what the last run used, so the cell does not listen to them.
    a->perform(rt::sel<"readOnly:">, 1);
    c->addAttrib(a);
  }
}

// The fifteen blend results, each reading its field of the cell's record.
void add_blend_results(EdgeMatDC* c, rt::Object* model, rt::Object* lateral, rt::Object* height) {
  enum Unit { kHeight, kLateral, kNone };
  const struct {
    const char* label;
    const char* ident;
    Unit unit;
    const char* field;
    bool radius;
    char type;
  } rows[] = {
      {"MinBlendDepth", "D_MIN_BLEND_DEPTH", kHeight, "minBlendDepthPtr", false, 'd'},
      {"MaxBlendDepth", "D_MAX_BLEND_DEPTH", kHeight, "maxBlendDepthPtr", false, 'd'},
      {"AvgBlendDepth", "D_AVG_BLEND_DEPTH", kHeight, "avgBlendDepthPtr", false, 'd'},
      {"MinBlendRadius", "D_MIN_BLEND_RADIUS", kHeight, "minBlendRadiusPtr", true, 'd'},
      {"MaxBlendRadius", "D_MAX_BLEND_RADIUS", kHeight, "maxBlendRadiusPtr", true, 'd'},
      {"AvgBlendRadius", "D_AVG_BLEND_RADIUS", kHeight, "avgBlendRadiusPtr", true, 'd'},
      {"StdDevBlendDepth", "D_STD_DEV_BLEND_DEPTH", kHeight, "stdDevBlendDepthPtr", false, 'd'},
      {"CoefVarBlendDepth", "D_COEF_VAR_BLEND_DEPTH", kNone, "coefVarBlendDepthPtr", false, 'd'},
      {"MinBlendLength", "D_MIN_BLEND_LENGTH", kLateral, "minBlendLengthPtr", false, 'd'},
      {"MaxBlendLength", "D_MAX_BLEND_LENGTH", kLateral, "maxBlendLengthPtr", false, 'd'},
      {"AvgBlendLength", "D_AVG_BLEND_LENGTH", kLateral, "avgBlendLengthPtr", false, 'd'},
      {"StdDevBlendLength", "D_STD_DEV_BLEND_LENGTH", kLateral, "stdDevBlendLengthPtr", false, 'd'},
      {"CoefVarBlendLength", "D_COEF_VAR_BLEND_LENGTH", kNone, "coefVarBlendLengthPtr", false, 'd'},
      {"BlendsMeasured", "D_BLENDS_MEASURED", kNone, "blendsMeasuredPtr", false, 's'},
      {"BlendsUsed", "D_BLENDS_USED", kNone, "blendsUsedPtr", false, 's'},
  };
  // Radius results are always made, but they get menu key 3 only with diagnostics on and 0
  // otherwise; the other rows always get 3.
  const bool diagnostics = startupSettings.diagnosticsEnabled != 0;
  for (const auto& r : rows) {
    // A row without a unit, such as a count or a coefficient of variation, gets unit code 0 and no
    // converter.
    NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(
        NumDC::staticClass(), model, r.unit == kHeight ? kEdgeCounts : r.unit == kLateral ? kEdgePixels : 0,
        r.unit == kHeight ? height : r.unit == kLateral ? lateral : nullptr);
    if (!n) continue;
    n->labelSTR(r.label)->identSTR(r.ident);
    n->menuKey(!r.radius || diagnostics ? 3 : 0);
    // The accessor returns an untyped pointer, so the row's type letter has to agree with the
    // field it points to.
    n->dataSelector(rt::intern(r.field));
    n->dataType(r.type);
    c->addChild(n);
  }
}

}  // namespace

EdgeMatDC* EdgeMatDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                            rt::Object* height) {
  auto* c = static_cast<EdgeMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_EDGE_MAT");
  // Kept for process, which converts the depth limit and the pixel pitch with it.
  c->height_ = height;
  // Made by the cell itself and freed in terminate; it must exist before the settings are added,
  // since the depth limit cells take it.
  c->linear_ = rt::make<LnUnCvtr>();
  add_save_data_button(c);
  add_edge_settings(c, c->linear_);
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      nullptr, model, kEdgePixels, lateral, kEdgeCounts, height);
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(new_result(RmsDC::staticClass(), model, kEdgeCounts, height));
  c->addChild(NpDC::masterModelNew(nullptr, model));
  add_blend_results(c, model, lateral, height);
  add_map_plots(c, model, lateral, height, false);
  return c;
}

const rt::Class* EdgeMatDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t EdgeMatDC::worldCoordExtent() const { return camera_extent(masterModel()); }

void EdgeMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  // The null check matters below: a missing mask editor or parameter is looked up as null and
  // would otherwise match a null sender.
  if (aspect != rt::sel<"changed"> || !sender) return;
  if (sender == figure::mask_editor(masterModel())) {
    setDataStale(1);
    return;
  }
  for (const char* ident : kEdgeParams)
    if (sender == figure::own_param<ParamCell>(this, ident)) setDataStale(1);
}

void EdgeMatDC::terminate() {
  // The parameters are looked up through the cell, so they are detached before the base class
  // terminates.
  for (const char* ident : kEdgeParams)
    if (ParamCell* p = figure::own_param<ParamCell>(this, ident)) p->removeDependent(this);
  // Null in a copied cell, which therefore frees nothing here.
  if (linear_) linear_->free();
  linear_ = nullptr;
  MatDC::terminate();
}

// Builds the cell's own map from the source and sets window_. The sign of the result tells process
// how to report it: positive is a library error, negative a negated message number, and -1 a map
// that could not be sized. Message 40, for example, comes back as -40 and is shown as 40.
int EdgeMatDC::prepare(const datamat* in) {
  windowInfo analysis{};
  if (int err = mt_find_data_window(in, &in->window, &analysis)) return err;
  // Holds the masked map if the mask step makes one. It is declared out here because data may
  // point into it until mt_extract has copied the values.
  DataOwner masked;
  const datamat* data = in;
  // Without a mask editor the whole data window of the source is used.
  if (rt::Object* editor = figure::mask_editor(masterModel())) {
    const figure::MaskRegion region = figure::default_mask_region(editor, in, &masked, &data, &analysis);
    if (region.message) return -region.message;
    if (region.err) return region.err;
  }
  // The cell's map covers just the analysis window, so it must be sized after the mask has had its
  // chance to narrow that window.
  if (sizeTo(analysis.x, analysis.y, analysis.width, analysis.height)) return -1;
  datamat* m = ownMap();
  if (int err = mt_extract(data, m)) return err;
  const NumPC* trim = figure::own_param<NumPC>(this, "P_TRIM_CNT");
  // The fraction is dropped: 2.9 gives two passes, and 0.5 gives none.
  const int32_t passes = trim ? int32_t(trim->number()) : 0;
  const SelPC* mode = figure::own_param<SelPC>(this, "P_TRIM_MODE");
  const int32_t outside = mode ? mode->selectionKey() : 0;
  if (passes > 0)
    if (int err = mt_trim_data_mode(m, &m->window, passes, outside == 1)) return err;
  // Trimming can take away the outermost data, so the window is found again. The plane fit, its
  // removal and the peak-to-valley in process all use this one.
  if (int err = mt_find_data_window(m, &m->window, &window_)) return err;
  surfInfo plane{};
  // The plane is fitted to the trimmed map, so trimmed points do not tilt it, and is then
  // subtracted in place.
  if (int err = fi_fit_poly_surf(m, &window_, FIT_PLANE, &plane, nullptr)) return err;
  return mt_subtract_fit(m, &window_, &plane, kEdgeFitLow, kEdgeFitHigh);
}

DataCell* EdgeMatDC::process() {
  // Lowered before any work, so each early return leaves the cell without valid data; the stale
  // mark is cleared only on success.
  setDataValid(0);
  const datamat* in = figure::source_map(this, rt::Sel(), nullptr);
  if (!in) return this;
  const NumPC* limitCell = figure::own_param<NumPC>(this, "P_BLEND_DEPTH_LIMIT");
  const double limit = limitCell ? limitCell->number() : 0;
  const SelPC* fitCell = figure::own_param<SelPC>(this, "P_BLEND_FIT");
  const int32_t fit = fitCell ? fitCell->selectionKey() : 0;
  const BoolPC* rejectCell = figure::own_param<BoolPC>(this, "P_ROUGH_BLEND_REJECT");
  const uint8_t reject = rejectCell && rejectCell->state() ? 1 : 0;
  const BoolPC* borderCell = figure::own_param<BoolPC>(this, "P_SHOW_BLEND_BORDER");
  const uint8_t border = borderCell && borderCell->state() ? 1 : 0;
  rt::Object* model = masterModel();
  int err = prepare(in);
  // Tested ahead of the general negative case, which would otherwise show message 1 on top of the
  // one already given.
  if (err == -1) {
    // The map that could not be sized has had its message.
    userAbortFlag = 1;
    return this;
  }
  if (err < 0) {
    report_message(model, -err);
    return this;
  }
  if (err) {
    report_library_error(model, err);
    return this;
  }
  // Depth and pixel pitch in one unit, the map's; a cell read from a file converts through the
  // application's height converter.
  rt::Object* height = height_ ? height_ : model_converter(model, rt::sel<"heightUnitsConverter">);
  auto counts = [height](double metres) { return convert_units(height, metres, kEdgeMetres, kEdgeCounts); };
  const double lateralRes = model_lateral_res(model);
  // The limit is cut to whole counts, so 12.8 counts becomes 12, while the pixel pitch keeps its
  // fraction.
  err = mt_edge_blend(ownMap(), int32_t(counts(limit)), fit, reject, counts(lateralRes), border, &blend_);
  // Skipped when the blend analysis fails, so its error number is the one reported.
  if (!err) err = pv_peakval(ownMap(), &window_, peakvalInfoPtr());
  if (err) {
    report_library_error(model, err);
    return this;
  }
  const NumPC* trim = figure::own_param<NumPC>(this, "P_TRIM_CNT");
  // Shows the passes really made, with the same truncation as in prepare: an entry of 2.9 reads 2.
  if (NumPC* a = figure::own_param<NumPC>(this, "A_TRIM_CNT")) a->number(trim ? double(int32_t(trim->number())) : 0);
  const SelPC* mode = figure::own_param<SelPC>(this, "P_TRIM_MODE");
  if (SelPC* a = figure::own_param<SelPC>(this, "A_TRIM_MODE")) a->selectionKey(mode ? mode->selectionKey() : 0);
  if (NumPC* a = figure::own_param<NumPC>(this, "A_BLEND_DEPTH_LIMIT")) a->number(limit);
  if (SelPC* a = figure::own_param<SelPC>(this, "A_BLEND_FIT")) a->selectionKey(fit);
  if (BoolPC* a = figure::own_param<BoolPC>(this, "A_ROUGH_BLEND_REJECT")) a->state(reject);
  // Raised last, once the map, blend record, peak-to-valley and attributes all belong to the same
  // run.
  setDataValid(1);
  setDataStale(0);
  return this;
}
