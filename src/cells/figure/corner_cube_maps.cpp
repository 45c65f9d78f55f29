/*
 * Measures a corner cube from one wavefront in two maps. The first trims the data and removes a
 * plane or just the mean level; the second masks it, splits it into six or three sectors, fits a
 * plane to each and derives beam deviation and dihedral angle errors from the tilts. The factories
 * build trees of result cells that read the maps through numbered selectors or direct field
 * addresses, each guarded by a validity flag. A changed parameter marks its map stale through
 * updateBecause, and process does the work. It clears the flags first and sets them at the end, so
 * a run that fails part way shows no results.
 */
#include "cells/figure/corner_cube_maps.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>

#include "analysis/region_lists.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/figure/default_mask_region.h"
#include "cells/figure/figure_sources.h"
#include "cells/figure/optical_maps.h"
#include "cells/figure/tilt_groups.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_trim.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "model/startup/startup_services.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/map_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/dialog.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"


namespace corner_cube {
// A variable, not a direct call, so the answer to the question can come from another function
// without a dialog opening.
DecideFn decide = [](const char* text) { return Dialog::decideSTR(nullptr, text); };
}

// The names count sectors from 1 and the template arguments from 0: "sectorMatPtr_3" answers
// sectorMatPtr<2>. The names must agree with those numbered() builds for the result cells.
#define TS_SECTOR_OPS(k)                                                                            \
  TS_OP("sectorMatValid_" #k, sectorMatValid<k - 1>), TS_OP("sectorMatPtr_" #k, sectorMatPtr<k - 1>), \
      TS_OP("sectorPvInfoPtr_" #k, sectorPvInfoPtr<k - 1>),                                          \
      TS_OP("sectorTiltValid_" #k, sectorTiltValid<k - 1>), TS_OP("sectorTiltInfoPtr_" #k, sectorTiltInfoPtr<k - 1>)

TS_CLASS(CornCubeMat1DC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:lateralUnitsConverter:heightUnitsConverter:", make),
         TS_OP("configClass", configClass), TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("windowInfoPtr", windowInfoPtr));
// The codes "iidi" stand for the four listed fields in order, maxBeamDev_ being the double; a
// field added to one must be added to the other at the same place.
TS_CLASS(CornCubeMat2DC, MatDC, TS_MATDC_DESC "iidi", rt::Archivable::yes,
         TS_FIELDS(autoMaskMade_, maxBeamDevValid_, maxBeamDev_, dihedAngErrValid_),
         TS_FACTORY("masterModel:lateralUnitsConverter:heightUnitsConverter:", make),
         TS_OP("configClass", configClass), TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("windowInfoSelector:", windowInfoSelector), TS_OP("maxBeamDevValid", maxBeamDevValid),
         TS_OP("dihedAngErrValid", dihedAngErrValid), TS_SECTOR_OPS(1), TS_SECTOR_OPS(2), TS_SECTOR_OPS(3),
         TS_SECTOR_OPS(4), TS_SECTOR_OPS(5), TS_SECTOR_OPS(6));

namespace {

constexpr int32_t kFitLow = -67108864, kFitHigh = 67108863;  // accepted, not applied
constexpr int32_t kMsgNoSectors = 207;
constexpr const char* kKeepQuestion = " Keep the auto mask figures ? ";
constexpr SelPC::Entries kCornerTrimModes = {{0, "All"}, {1, "Outside"}};

// The automatic mask's corners, dx = a R + b s and dy = c R + d s, three rows per sector.
constexpr double kHalfRoot3 = 0.8660254037844386, kTwoOverRoot3 = 1.1547005383792515,
                 kOneOverRoot3 = 0.5773502691896257, kHalfOverRoot3 = 0.28867513459481287;
// The last nine rows are the first nine negated, so sector k + 3 is sector k turned half a circle
// about the centre. Sectors 1 to 3 lie to the right of the centre, which is what the three-sector
// setup relies on.
constexpr double kMaskCorners[18][4] = {
    {0, 0.5, 0, kHalfRoot3},       {0, 0.5, kTwoOverRoot3, -kHalfOverRoot3},   {1, -0.5, kOneOverRoot3, kHalfOverRoot3},
    {0, 1, 0, 0},                  {1, 0, kOneOverRoot3, -kOneOverRoot3},      {1, 0, -kOneOverRoot3, kOneOverRoot3},
    {0, 0.5, 0, -kHalfRoot3},      {1, -0.5, -kOneOverRoot3, -kHalfOverRoot3}, {0, 0.5, -kTwoOverRoot3, kHalfOverRoot3},
    {0, -0.5, 0, -kHalfRoot3},     {0, -0.5, -kTwoOverRoot3, kHalfOverRoot3},  {-1, 0.5, -kOneOverRoot3, -kHalfOverRoot3},
    {0, -1, 0, 0},                 {-1, 0, -kOneOverRoot3, kOneOverRoot3},     {-1, 0, kOneOverRoot3, -kOneOverRoot3},
    {0, -0.5, 0, kHalfRoot3},      {-1, 0.5, kOneOverRoot3, kHalfOverRoot3},   {0, -0.5, kTwoOverRoot3, -kHalfOverRoot3}};

template <class T>
T* param_of(const DataCell* c, const char* ident) {
  return figure::own_param<T>(c, ident);
}

int32_t trim_count(const DataCell* c) {
  const NumPC* p = param_of<NumPC>(c, "P_TRIM_CNT");
  // The conversion drops a fraction, so 2.7 trims 2. A missing parameter counts as 0, which the
  // process methods take as no trimming.
  return p ? int32_t(p->number()) : 0;
}
int32_t trim_mode(const DataCell* c) {
  const SelPC* p = param_of<SelPC>(c, "P_TRIM_MODE");
  return p ? p->selectionKey() : 0;
}

// The trim parameters and attributes both maps have; each parameter tells its map of changes.
void add_trim_params(DataCell* c) {
  auto* count = rt::make<NumPC>();
  count->identSTR("P_TRIM_CNT")->labelSTR("Trim:");
  count->minNumber(0)->defaultPrec(0);
  count->number(0);
  SelPC* mode = SelPC::withEntries("P_TRIM_MODE", "Trim Mode:", kCornerTrimModes);
  mode->selectionKey(0)->dropDownMenu(0);
  for (ParamCell* p : {static_cast<ParamCell*>(count), static_cast<ParamCell*>(mode)}) {
    // The qualified call picks rt::Object's own addDependent. The link is undone in the map's
    // terminate and its notices are sorted out in updateBecause, so a new parameter needs its
    // ident in both of those as well.
    p->rt::Object::addDependent(c);
    c->addParam(p);
  }
}
void add_trim_attribs(DataCell* c) {
  auto* count = rt::make<NumPC>();
  count->identSTR("A_TRIM_CNT")->labelSTR("Trimmed:");
  count->defaultPrec(0);
  count->readOnly(1);
  c->addAttrib(count);
  SelPC* mode = SelPC::withEntries("A_TRIM_MODE", "Trim Mode:", kCornerTrimModes);
  mode->readOnly(1);
  c->addAttrib(mode);
}
// The attributes record the settings the last successful run used, while the parameters may have
// been changed since; both process methods therefore call this only after their calculations have
// succeeded.
void set_trim_attribs(DataCell* c, int32_t count, int32_t mode) {
  if (NumPC* a = param_of<NumPC>(c, "A_TRIM_CNT")) a->number(count);
  if (SelPC* a = param_of<SelPC>(c, "A_TRIM_MODE")) a->selectionKey(mode);
}

// The statistics and the five map plots in pixels and phase counts.
void add_stats_and_plots(DataCell* c, rt::Object* model, rt::Object* lateral, rt::Object* height) {
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  c->addChild(FcPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  c->addChild(ObPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  c->addChild(D3PlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  c->addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  c->addChild(SdPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
}

PvDC* new_pv_group(rt::Object* model, rt::Object* lateral, rt::Object* height) {
  return PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      PvDC::staticClass(), model, figure::kPixels, lateral, kCounts, height);
}

RmsDC* new_rms(rt::Object* model, rt::Object* height) {
  RmsDC* rms = RmsDC::masterModelNew(nullptr, model);
  if (rms) rms->internalUnitsUnitsConverter(kCounts, height);
  return rms;
}

// "<text> (<tag>)", and the peak/valley form with its percent sign after the tag.
std::string tagged(const char* text, const std::string& tag) { return std::string(text) + " (" + tag + ")"; }

void relabel_pv(PvDC* pv, const std::string& tag) {
  const struct {
    NumDC* cell;
    const char* text;
  } rows[] = {{pv->peakNumDC(), "Peak"}, {pv->valleyNumDC(), "Valley"}, {pv->meanNumDC(), "Mean"},
              {pv->pvNumDC(), "PV"}};
  // A group may lack some of these cells, and those are passed over. With tag "3" the first label
  // becomes "Peak (3)".
  for (const auto& r : rows)
    if (r.cell) r.cell->labelSTR(tagged(r.text, tag).c_str());
  if (NumDC* n = pv->ptsInPvSpecNumDC()) n->labelSTR(("Pts in PV Spec (" + tag + ")(%)").c_str());
}

// numbered("sectorMatPtr", 4) gives the selector "sectorMatPtr_4"; k counts from 1, as in
// TS_SECTOR_OPS.
rt::Sel numbered(const char* op, int k) { return rt::intern(std::string(op) + "_" + std::to_string(k)); }

}  // namespace

// ---- the wavefront map

CornCubeMat1DC* CornCubeMat1DC::make(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                     rt::Object* height) {
  MatDC* m = MatDC::masterModelNew(cls ? cls : staticClass(), model);
  // cls may name a subclass, but an unrelated class ends here, before the cast that would misread
  // it.
  if (!m || !m->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<CornCubeMat1DC*>(m);
  c->identSTR("D_CORN_CUBE_MAT_1");
  c->dataSource(model);
  c->dataRequestSelector(rt::sel<"requestData">);
  c->dataValidSelector(rt::sel<"dataValid">);
  add_save_data_button(c);
  add_trim_params(c);
  add_trim_attribs(c);
  if (PvDC* pv = new_pv_group(model, lateral, height)) {
    c->addChild(pv);
    c->peakvalDC(pv);
  }
  c->addChild(new_rms(model, height));
  add_stats_and_plots(c, model, lateral, height);
  return c;
}

DataCell* CornCubeMat1DC::failLibrary(int err) {
  // Returns with the data flag still 0 from the start of process and the stale flag not cleared,
  // since that happens only at the end of a successful run.
  report_library_error(masterModel(), err);
  return this;
}

DataCell* CornCubeMat1DC::process() {
  // Cleared before anything can fail, so each early return below leaves the map not valid.
  setDataValid(0);
  const datamat* in = figure::source_map(this, rt::Sel(), nullptr);
  if (!in) return this;
  // A setup of 0, also the value used when the application gives none, means single pass here and
  // six sectors in the second map; other values mean double pass and three sectors.
  const int32_t setup = int32_t(figure::number(masterModel(), rt::sel<"cubeSetup">, 0));
  const int32_t t = trim_count(this), mode = trim_mode(this);
  datamat* m = ownMap();
  if (!figure::take_data_window(this, in, &window_)) return this;
  if (t >= 1) {
    if (int err = mt_trim_data_mode(m, &m->window, t, mode == 1)) return failLibrary(err);
    // Trimming can empty the outer rows and columns, so the window taken before it may be too
    // large. The fit, the subtraction and the peak/valley search below all work in window_.
    if (int err = mt_find_data_window(m, &m->window, &window_)) return failLibrary(err);
  }
  // Single pass shows the facets' figure; double pass keeps the tilt the return beam carries.
  surfInfo fit{};
  if (int err = fi_fit_poly_surf(m, &window_, setup == 0 ? FIT_PLANE : FIT_PISTON, &fit, nullptr))
    return failLibrary(err);
  if (int err = mt_subtract_fit(m, &window_, &fit, kFitLow, kFitHigh)) return failLibrary(err);
  // Has to follow the subtraction, as peak and valley are reported relative to the removed
  // surface.
  if (int err = pv_peakval(m, &window_, peakvalInfoPtr())) return failLibrary(err);
  set_trim_attribs(this, t, mode);
  setDataValid(1);
  setDataStale(0);
  return this;
}

void CornCubeMat1DC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (aspect != rt::sel<"changed"> || !sender) return;
  // The test for a null sender above matters here: a missing parameter is looked up as null and
  // would otherwise match it. The map is only marked stale, not recalculated on the spot.
  if (sender == param_of<ParamCell>(this, "P_TRIM_CNT") || sender == param_of<ParamCell>(this, "P_TRIM_MODE"))
    dataStale(1);
}

void CornCubeMat1DC::terminate() {
  // The parameters are found by ident, so the links are cut while the map still has its cells,
  // before the base class takes it down.
  for (const char* ident : {"P_TRIM_CNT", "P_TRIM_MODE"})
    if (ParamCell* p = param_of<ParamCell>(this, ident)) p->rt::Object::removeDependent(this);
  MatDC::terminate();
}

const rt::Class* CornCubeMat1DC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t CornCubeMat1DC::worldCoordExtent() { return camera_extent(masterModel()); }

// ---- the masked map and its sectors

CornCubeMat2DC::CornCubeMat2DC() {
  // The destructor frees the six sector maps even if process never ran, so they need a defined
  // empty state from the start; the other constructors do the same.
  for (datamat& m : sectorMat_) dm_init_data(&m);
}
CornCubeMat2DC::CornCubeMat2DC(rt::ArchiveInit a) : MatDC(a) {
  for (datamat& m : sectorMat_) dm_init_data(&m);
}
// A copy keeps the figures; its sector maps start empty and not valid.
CornCubeMat2DC::CornCubeMat2DC(const CornCubeMat2DC& o)
    : MatDC(o), windowInfoSelector_(o.windowInfoSelector_), heightUnitsConverter_(o.heightUnitsConverter_),
      maxBeamDev_(o.maxBeamDev_) {
  // The angle converter is not carried over either: terminate frees it, and a pointer shared by
  // two maps would be freed twice.
  for (datamat& m : sectorMat_) dm_init_data(&m);
  for (int i = 0; i < 3; ++i) dihedAngErr_[i] = o.dihedAngErr_[i];
}
CornCubeMat2DC::~CornCubeMat2DC() { freeSectorMaps(); }

void CornCubeMat2DC::freeSectorMaps() {
  // Runs from clear, terminate and the destructor, so the same map can pass through here more than
  // once, and after clear a later process may size it again.
  for (datamat& m : sectorMat_) dm_free_data(&m);
}

CornCubeMat2DC* CornCubeMat2DC::make(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                     rt::Object* height) {
  MatDC* m = MatDC::masterModelNew(cls ? cls : staticClass(), model);
  if (!m || !m->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<CornCubeMat2DC*>(m);
  c->identSTR("D_CORN_CUBE_MAT_2");
  c->dataRequestSelector(rt::sel<"requestData">);
  c->dataValidSelector(rt::sel<"dataValid">);
  c->windowInfoSelector_ = rt::sel<"windowInfoPtr">;
  c->heightUnitsConverter_ = height;
  // This converter belongs to the map and is freed in terminate; the height converter is the
  // caller's and is only borrowed. Both must be stored before createChildren, which hands them to
  // the result cells.
  c->angleUnitsConverter_ = rt::make<AnUnCvtr>();
  c->createChildren(lateral);
  return c;
}

void CornCubeMat2DC::createChildren(rt::Object* lateral) {
  rt::Object* model = masterModel();
  rt::Object* height = heightUnitsConverter_;
  rt::Object* angle = angleUnitsConverter_;
  add_save_data_button(this);

  BoolPC* autoMask = new_bool("P_AUTO_MASK", "Auto Mask:");
  autoMask->state(0);
  auto* spacing = rt::make<NumPC>();
  spacing->identSTR("P_MASK_SPACING")->labelSTR("Mask Spacing:");
  // The spacing is the s of maskTriangle in map pixels, so neighbouring triangles start out 2
  // pixels apart.
  spacing->maxNumber(100)->minNumber(1)->defaultWidth(3)->defaultPrec(0);
  spacing->number(2);
  for (ParamCell* p : {static_cast<ParamCell*>(autoMask), static_cast<ParamCell*>(spacing)}) {
    p->rt::Object::addDependent(this);
    addParam(p);
  }
  add_trim_params(this);
  BoolPC* autoMaskAttr = new_bool("A_AUTO_MASK", "Auto Mask:");
  autoMaskAttr->readOnly(1);
  addAttrib(autoMaskAttr);
  auto* spacingAttr = rt::make<NumPC>();
  spacingAttr->identSTR("A_MASK_SPACING")->labelSTR("Mask Spacing:");
  spacingAttr->defaultWidth(3)->defaultPrec(0);
  spacingAttr->readOnly(1);
  addAttrib(spacingAttr);
  add_trim_attribs(this);

  if (PvDC* all = new_pv_group(model, lateral, height)) {
    all->labelSTR("Peak/Valley (All)")->identSTR("D_PV_ATTR_ALL");
    relabel_pv(all, "All");
    addChild(all);
    peakvalDC(all);
  }
  // Six groups are made whatever the cube setup is. With three sectors, the flags of sectors 4 to
  // 6 stay 0, so their cells have nothing valid to show.
  for (int k = 1; k <= kSectors; ++k) {
    PvDC* pv = new_pv_group(model, lateral, height);
    if (!pv) continue;
    const std::string tag = std::to_string(k);
    pv->labelSTR(("Peak/Valley (" + tag + ")").c_str())->identSTR(("D_PV_ATTR_" + tag).c_str());
    // These selectors point the group at one sector's map and record, while the "All" group above
    // keeps those it was made with and reads the whole map.
    pv->dataValidSelector(numbered("sectorMatValid", k));
    pv->dataSelector(numbered("sectorPvInfoPtr", k));
    pv->dataSelector1(numbered("sectorMatPtr", k));
    relabel_pv(pv, tag);
    addChild(pv);
  }
  auto angleResult = [&](const char* label, const char* ident, rt::Sel valid, double* field) {
    NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, figure::kRadians, angle);
    if (!n) return;
    n->labelSTR(label)->identSTR(ident)->menuKey(3);
    n->dataType('d');
    n->dataValidSelector(valid);
    // The cell reads the double straight from this map's field, so it must not outlive the map;
    // the selector above tells whether the number there counts. The type 'd' has to match the
    // field.
    n->dataPtr(field);
    n->internalPrec(8);
    addChild(n);
  };
  angleResult("Max Beam Deviation", "D_MAX_BEAM_DEV", rt::sel<"maxBeamDevValid">, &maxBeamDev_);
  if (RmsDC* rms = new_rms(model, height)) {
    rms->labelSTR("rms (All)")->identSTR("D_RMS_ALL");
    addChild(rms);
  }
  for (int k = 1; k <= kSectors; ++k) {
    RmsDC* rms = new_rms(model, height);
    if (!rms) continue;
    const std::string tag = std::to_string(k);
    rms->labelSTR(tagged("rms", tag).c_str())->identSTR(("D_RMS_" + tag).c_str());
    rms->dataValidSelector(numbered("sectorMatValid", k));
    rms->dataSelector(numbered("sectorMatPtr", k));
    addChild(rms);
  }
  if (NpDC* np = NpDC::masterModelNew(nullptr, model)) {
    np->labelSTR("Points (All)");
    addChild(np);
  }
  // The tilt cells have a validity flag of their own, since a sector map can be valid without
  // tilts when the pixel size is not known.
  for (int k = 1; k <= kSectors; ++k) {
    TltDC* tilt = TltDC::make(nullptr, model, angle);
    if (!tilt) continue;
    const std::string tag = std::to_string(k);
    tilt->labelSTR(tagged("Tilt", tag).c_str())->identSTR(("D_TILT_" + tag).c_str());
    tilt->dataValidSelector(numbered("sectorTiltValid", k));
    tilt->dataSelector(numbered("sectorTiltInfoPtr", k));
    const struct {
      NumDC* cell;
      const char* text;
    } rows[] = {{tilt->tiltXNumDC(), "Tilt X"}, {tilt->tiltYNumDC(), "Tilt Y"}, {tilt->tiltMagNumDC(), "TltMag"},
                {tilt->tiltAngNumDC(), "TltAng"}};
    for (const auto& r : rows)
      if (r.cell) r.cell->labelSTR(tagged(r.text, tag).c_str());
    addChild(tilt);
  }
  // Each label names the sector pair of one out[] entry of dihedralErrors and, for six sectors,
  // the opposite pair averaged with it; the order must stay the same in both.
  const char* const errLabels[3] = {"Dihed Ang Err 1-2 or 4-5", "Dihed Ang Err 2-3 or 5-6",
                                    "Dihed Ang Err 3-4 or 6-1"};
  const char* const errIdents[3] = {"D_DIHED_ANG_ERR_A", "D_DIHED_ANG_ERR_B", "D_DIHED_ANG_ERR_C"};
  for (int i = 0; i < 3; ++i) angleResult(errLabels[i], errIdents[i], rt::sel<"dihedAngErrValid">, &dihedAngErr_[i]);
  add_stats_and_plots(this, model, lateral, height);
}

CornCubeMat2DC* CornCubeMat2DC::windowInfoSelector(rt::Sel s) {
  windowInfoSelector_ = s;
  return this;
}

// Gives corner offsets from the centre for sector k, 1 to 6. For k = 1, r = 100 and s = 2 they are
// about (1, 1.73), (1, 114.89) and (99, 58.31): the inner corner lies s from the centre, and the
// upright edge at s / 2 faces sector 6's edge at -s / 2, which leaves a gap of s.
void CornCubeMat2DC::maskTriangle(int k, double r, double s, Offset out[3]) {
  for (int v = 0; v < 3; ++v) {
    const double* row = kMaskCorners[3 * (k - 1) + v];
    out[v] = {row[0] * r + row[1] * s, row[2] * r + row[3] * s};
  }
}

void CornCubeMat2DC::dihedralErrors(const tiltInfo* t, int sectors, double n, double out[3]) {
  // Turns both tilts by theta and compares their x parts, so a tilt common to the two sectors
  // cancels out. With theta at 60 degrees, p = (10, 0) and q = (0, 0) the difference is 5, then
  // divided by kDihedralFactor * n; n must not be 0.
  const auto h = [n](const tiltInfo& p, const tiltInfo& q, double theta) {
    const double c = std::cos(theta), s = std::sin(theta);
    return ((p.x_tilt * c - p.y_tilt * s) - (q.x_tilt * c - q.y_tilt * s)) / (kDihedralFactor * n);
  };
  const auto rad = [](double degrees) { return degrees * std::numbers::pi / 180; };
  if (sectors == 6) {
    // Edges at 60, 120 and 180 degrees are each averaged with the edge half a turn away, where the
    // reversed axis makes opposite tilts add up instead of cancelling.
    for (int i = 0; i < 3; ++i) {
      const double theta = rad(60.0 * i + 60);
      // The number, from 1, of the second sector in the opposite pair: 5, 6, then back to 1. For i
      // = 2 the pairs are 3-4 and 6-1.
      const int j = i < 2 ? i + 5 : 1;
      out[i] = (h(t[i], t[i + 1], theta) + h(t[i + 3], t[j - 1], theta + std::numbers::pi)) / 2;
    }
    return;
  }
  // The return beam crosses the centre: sector 1 seen from sector 3 points the other way.
  tiltInfo first = t[0];
  // The turned copy takes the place of sector 4, so the third error uses the pair 3-4 just as with
  // six sectors.
  first.x_tilt = -first.x_tilt;
  first.y_tilt = -first.y_tilt;
  first.tilt_ang += std::numbers::pi;
  out[0] = h(t[0], t[1], rad(60));
  out[1] = h(t[1], t[2], rad(120));
  out[2] = h(t[2], first, rad(180));
}

void CornCubeMat2DC::clearFlags() {
  setDataValid(0);
  // Goes over six sectors whatever the setup, so sectors 4 to 6 of an earlier six-sector run do
  // not stay valid when the setup changes to three.
  for (int k = 0; k < kSectors; ++k) sectorMatValid_[k] = sectorTiltValid_[k] = 0;
  maxBeamDevValid_ = dihedAngErrValid_ = 0;
}

DataCell* CornCubeMat2DC::failLibrary(int err) {
  report_library_error(masterModel(), err);
  return this;
}
DataCell* CornCubeMat2DC::failMessage(int32_t number) {
  report_message(masterModel(), number);
  return this;
}

void CornCubeMat2DC::drawAutoMask(rt::Object* editor, const windowInfo& w, int sectors, double s, int16_t yTop) {
  const bool six = sectors == kSectors;
  // With six sectors the pattern sits in the middle of the window; with three, its centre is on
  // the left edge. A window at x = 10, 201 wide and 161 high, gives cx = 110 for six and 10 for
  // three, with r = 80.5 both times.
  const double cx = six ? w.x + (w.width - 1) / 2.0 : double(w.x);
  const double cy = w.y + (w.height - 1) / 2.0;
  const double r = six ? std::fmin(w.width, w.height) / 2.0 : w.height / 2.0;
  auto* figures = rt::make<rt::OrdCltn>();
  for (int k = 1; k <= sectors; ++k) {
    Offset corner[3];
    maskTriangle(k, r, s, corner);
    auto* points = rt::make<rt::OrdCltn>();
    for (const Offset& o : corner) {
      // Rows run down in the map and up in the camera's coordinates.
      const float px = float(cx + o.dx), py = float(yTop - (cy + o.dy));
      if (rt::Object* real = figure::camera_real_point(editor, double(px), double(py))) points->add(real);
    }
    // A corner the editor gave no point for was left out above, so a triangle is made only when
    // all three are there.
    rt::Object* shape = points->size() == 3 ? figure::make_by_name("PolyGon", rt::sel<"createFrom:">, points) : nullptr;
    // Without a shape nothing else holds the points, so they are freed here; with one they stay,
    // and only the list goes.
    if (!shape) points->freeContents();
    points->free();
    figure::add_figure(figures, shape, true);
  }
  figure::show_auto_mask(masterModel(), editor, figures);
  // Remembered so that switching the parameter off later asks about these figures, and not about a
  // mask drawn by hand.
  autoMaskMade_ = 1;
}

DataCell* CornCubeMat2DC::process() {
  clearFlags();
  const windowInfo* sourceWindow = nullptr;
  const datamat* in = figure::source_map(this, windowInfoSelector_, &sourceWindow);
  if (!in) return this;
  rt::Object* app = masterModel();
  const BoolPC* autoMaskParam = param_of<BoolPC>(this, "P_AUTO_MASK");
  const NumPC* spacingParam = param_of<NumPC>(this, "P_MASK_SPACING");
  const bool autoMask = autoMaskParam && autoMaskParam->state();
  const double spacing = spacingParam ? spacingParam->number() : 2;
  const int32_t t = trim_count(this), mode = trim_mode(this);
  const int sectors = figure::number(app, rt::sel<"cubeSetup">, 0) == 0 ? kSectors : 3;
  const windowInfo w = *sourceWindow;

  rt::Object* editor = figure::mask_editor(app);
  if (!editor) return failMessage(kMsgNoMaskEditor);
  // The low half of the extent is taken as the number of camera rows: 480 gives yTop = 479, so map
  // row 0 becomes camera row 479.
  const int16_t yTop = int16_t((worldCoordExtent() & 0xFFFF) - 1);
  // Drawn before the mask region is read below, so the new triangles already decide this run's
  // data.
  if (autoMask) drawAutoMask(editor, w, sectors, spacing, yTop);

  // The mask decides the analysis window; only a mask of another shape than a rectangle needs a
  // masked copy of the data.
  windowInfo analysis = w;
  // data may come to point into this copy, so its owner has to live until mt_extract has filled
  // the map's own matrix.
  DataOwner masked;
  const datamat* data = in;
  const figure::MaskRegion region = figure::default_mask_region(editor, in, &masked, &data, &analysis);
  if (region.message) return failMessage(region.message);
  if (region.err) return failLibrary(region.err);
  // A size that cannot be set ends the run as an abort, through the flag, without a message from
  // here.
  if (sizeTo(analysis.x, analysis.y, analysis.width, analysis.height)) {
    userAbortFlag = 1;
    return this;
  }
  datamat* m = ownMap();
  if (int err = mt_extract(data, m)) return failLibrary(err);
  // Trimming comes before the region search, so the sectors are found, fitted and measured without
  // the trimmed points.
  if (t >= 1)
    if (int err = mt_trim_data_mode(m, &m->window, t, mode == 1)) return failLibrary(err);
  if (int err = pv_peakval(m, &m->window, peakvalInfoPtr())) return failLibrary(err);

  // With 0 here slopes cannot be turned into angles: the sector maps and their heights still
  // become valid, but tilts, beam deviation and dihedral errors do not.
  const double r = figure::pixel_in_counts(app, heightUnitsConverter_);
  double n = figure::number(app, rt::sel<"refractiveIndex">, 1);
  // Written as a negation so that a NaN is caught along with zero and negative values;
  // dihedralErrors divides by n.
  if (!(n > 0)) n = 1;

  ShortOwner regionMap(m->window);
  if (int err = regionMap.alloc()) return failLibrary(err);
  regionList regions{};
  // Empties the list on each return below, including the one where the search itself fails.
  struct ListOwner {
    regionList* l;
    ~ListOwner() { region_list_empty(l); }
  } listOwner{&regions};
  if (int err = cn_find_regions_min7(m, 1, &regions, &regionMap.m)) return failLibrary(err);
  // Ordering is tried only when the count is exactly right. It matters because index k means
  // sector k + 1 from here on: the result cells and the neighbour pairs of dihedralErrors depend
  // on it.
  if (regions.count != sectors || cn_order_cube_sectors(&regions)) return failMessage(kMsgNoSectors);

  maxBeamDev_ = 0;
  for (int k = 0; k < sectors; ++k) {
    const regionInfo& g = regions.items[k];
    // The limits are inclusive, hence the + 1: xmin 10 and xmax 19 make a width of 10.
    const windowInfo box{g.xmin, g.ymin, int16_t(g.xmax - g.xmin + 1), int16_t(g.ymax - g.ymin + 1)};
    windowInfo sw{};
    if (int err = wn_intersect(&box, &m->window, &sw)) return failLibrary(err);
    datamat& sm = sectorMat_[k];
    if (int err = dm_resize_data(&sm, &sw, 1)) return failLibrary(err);
    // The boxes of neighbouring sectors can overlap, so points are picked by region number. It
    // comes from g and not from k, because the list was put in order and the region map was not.
    if (int err = mt_extract_region(m, &regionMap.m, int16_t(g.region), &sm)) return failLibrary(err);
    surfInfo plane{};
    if (int err = fi_fit_poly_surf(&sm, &sm.window, FIT_PLANE, &plane, nullptr)) return failLibrary(err);
    // The sector's peak/valley and rms are thus relative to its own plane; the plane itself is
    // kept for the tilt.
    if (int err = mt_subtract_fit(&sm, &sm.window, &plane, kFitLow, kFitHigh)) return failLibrary(err);
    if (int err = pv_peakval(&sm, &sm.window, &sectorPvInfo_[k])) return failLibrary(err);
    // Flipped only after the subtraction, which needs the plane in map rows; the tilts are given
    // with y running up, as in the camera.
    surf_info_flip_y(&plane, yTop);
    if (r != 0) {
      fi_tilt_angles(&plane, r, &sectorTiltInfo_[k]);
      if (sectorTiltInfo_[k].tilt_mag > maxBeamDev_) maxBeamDev_ = sectorTiltInfo_[k].tilt_mag;
    }
  }
  // Waits for the whole loop, as each error compares sectors with their neighbours.
  if (r != 0) dihedralErrors(sectorTiltInfo_, sectors, n, dihedAngErr_);

  if (BoolPC* a = param_of<BoolPC>(this, "A_AUTO_MASK")) a->state(autoMask ? 1 : 0);
  // Without an automatic mask no spacing was used, so the attribute keeps its earlier value.
  if (autoMask)
    if (NumPC* a = param_of<NumPC>(this, "A_MASK_SPACING")) a->number(spacing);
  set_trim_attribs(this, t, mode);
  // The flags go up only now that each sector has succeeded; a failure in the loop may leave some
  // maps filled, but none marked valid.
  for (int k = 0; k < sectors; ++k) {
    sectorMatValid_[k] = 1;
    if (r != 0) sectorTiltValid_[k] = 1;
  }
  if (r != 0) maxBeamDevValid_ = dihedAngErrValid_ = 1;
  setDataValid(1);
  setDataStale(0);
  return this;
}

DataCell* CornCubeMat2DC::reset(int32_t flags) {
  if (!active()) return this;
  MatDC::reset(flags);
  // The beam deviation goes with the sectors it was found in.
  for (int k = 0; k < kSectors; ++k) sectorMatValid_[k] = sectorTiltValid_[k] = 0;
  // These are the flags clearFlags lowers, except the map's own data flag, which is left to
  // MatDC::reset.
  maxBeamDevValid_ = dihedAngErrValid_ = 0;
  return this;
}

DataCell* CornCubeMat2DC::clear() {
  MatDC::clear();
  freeSectorMaps();
  return this;
}

void CornCubeMat2DC::autoMaskSwitched() {
  const BoolPC* a = param_of<BoolPC>(this, "P_AUTO_MASK");
  // Goes on only when this map has drawn a mask and the parameter is now off. Switching it on does
  // nothing here, as the drawing waits for the next process.
  if (!autoMaskMade_ || !a || a->state()) return;
  // Without anyone to answer (a script or a remote client) the figures go.
  const bool keep = interactiveMode && corner_cube::decide(kKeepQuestion);
  rt::Object* app = masterModel();
  rt::Object* editor = figure::mask_editor(app);
  if (!keep && editor) {
    editor->perform(rt::sel<"clearDefaultMask">);
    editor->perform(rt::sel<"updateView">);
    editor->perform(rt::sel<"updateVideoMonitor">);
  }
  // Lowered whichever way the answer went: figures that were kept now count as an ordinary mask,
  // and the question does not return until process draws new ones.
  autoMaskMade_ = 0;
}

void CornCubeMat2DC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (aspect != rt::sel<"changed"> || !sender) return;
  rt::Object* app = masterModel();
  // The application is asked whether it knows maskEditor before the message is sent, as it need
  // not have one. A change to the mask makes the result as outdated as a changed parameter does.
  const bool editor = app && app->respondsTo(rt::sel<"maskEditor">) && sender == app->perform(rt::sel<"maskEditor">).obj();
  bool mine = editor;
  for (const char* ident : {"P_AUTO_MASK", "P_MASK_SPACING", "P_TRIM_CNT", "P_TRIM_MODE"})
    if (sender == param_of<ParamCell>(this, ident)) mine = true;
  if (mine) dataStale(1);
  if (sender == param_of<ParamCell>(this, "P_AUTO_MASK")) autoMaskSwitched();
}

void CornCubeMat2DC::terminate() {
  // Must come before freeChildren, as the parameters are looked up among the map's cells.
  for (const char* ident : {"P_AUTO_MASK", "P_MASK_SPACING", "P_TRIM_CNT", "P_TRIM_MODE"})
    if (ParamCell* p = param_of<ParamCell>(this, ident)) p->rt::Object::removeDependent(this);
  // The results hold the converter: they go first.
  freeChildren();
  if (angleUnitsConverter_) angleUnitsConverter_->free();
  // Set to null so that a second terminate does not free the converter again.
  angleUnitsConverter_ = nullptr;
  freeSectorMaps();
  MatDC::terminate();
}

const rt::Class* CornCubeMat2DC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t CornCubeMat2DC::worldCoordExtent() { return camera_extent(masterModel()); }
