/*
 * Builds and runs a data cell that divides one source height map into a reference area and several
 * test areas, then serves the processed combined map. masterModelConverters() assembles the
 * buttons, parameters, attributes and result groups, and the result groups find their data by
 * selector through the table below. process() fills areas_ and values_, which the accessors and
 * number cells then read in place. updateBecause() only marks the data stale when a parameter,
 * mask or offset changes, and terminate() undoes the links and ownership set up at construction.
 */
#include "cells/testref/ph_ref_tst_dc.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "cells/cell_makers.h"
#include "cells/managers/map_filter_step.h"
#include "cells/testref/auto_ap_mgr.h"
#include "cells/testref/mask_adjust_mgr.h"
#include "results/numeric/result_groups.h"
#include "core/fit/surface_fit.h"
#include "core/record_alloc.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/char_string.h"
#include "units/no_value.h"
#include "views/params/str_pc.h"
#include "units/unit_table.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/close_window_of_button.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

#define TS_PHMATDC_DESC TS_DATASET_DESC "@@@@@@@@@@@@@@@@@@@@@@@@@dddIII*i"
// These names are the link between the result groups and the accessors: buildResults() hands a
// group a selector and the lookup ends in the method bound here. "AvgHgt (Test3)", for example,
// asks for T3_datamatPtr and so reaches mapOf<3>. In the templates 0 is the reference and 1 to 5
// are the tests. The T_ and T1_ names both lead to test 1, so a change to one binding usually
// needs the same change to its twin.
TS_CLASS(PhRefTstDC, PhMatDC, TS_PHMATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &PhRefTstDC::masterModelConverters>(),
         TS_OP("TR_datamatPtr", wholeMap), TS_OP("nominalStepHeight", nominalStepHeight), TS_OP("maskHistDataPtr", maskHistDataPtr),
         TS_OP("maskHistDataValid", maskHistDataValid), TS_OP("TR_peakvalDC", wholePeakvalDC), TS_OP("autoRunScript", autoRunScript),
         TS_OP("userCloseWindow", userCloseWindow), TS_OP("selectTestDataFile:", selectTestDataFile),
         TS_OP("maskEditorL", maskEditorL), TS_OP("maskEditor", maskEditor), TS_OP("openMaskEditor", openMaskEditor),
         TS_OP("closeMaskEditor", closeMaskEditor), TS_OWN_EDITOR_CLIENT_OPS,
         ::rt::op<"selectTest2Data", &PhRefTstDC::selectTestNData<2>>(),
         ::rt::op<"selectTest3Data", &PhRefTstDC::selectTestNData<3>>(),
         ::rt::op<"selectTest4Data", &PhRefTstDC::selectTestNData<4>>(),
         ::rt::op<"selectTest5Data", &PhRefTstDC::selectTestNData<5>>(), TS_OP("TR_peakvalInfoPtr", wholePeakval),
         TS_OP("TR_windowInfoPtr", wholeWindow), TS_OP("R_datamatPtr", refMapRecord),
         TS_OP("R_dataValid", refValidNow), TS_OP("R_peakvalDC", refPeakvalDC), TS_OP("T1_peakvalDC", testPeakvalDC),
         TS_OP("T_peakvalDC", testPeakvalDC), TS_OP("T2_peakvalDC", noPeakvalDC), TS_OP("T3_peakvalDC", noPeakvalDC),
         TS_OP("T4_peakvalDC", noPeakvalDC), TS_OP("T5_peakvalDC", noPeakvalDC),
         TS_OP("removedSurfInfoPtr", removedSurfRecord),
         ::rt::op<"R_peakvalInfoPtr", &PhRefTstDC::peakvalOf<0>>(),
         ::rt::op<"T_peakvalInfoPtr", &PhRefTstDC::peakvalOf<1>>(),
         ::rt::op<"T1_peakvalInfoPtr", &PhRefTstDC::peakvalOf<1>>(),
         ::rt::op<"T2_peakvalInfoPtr", &PhRefTstDC::peakvalOf<2>>(),
         ::rt::op<"T3_peakvalInfoPtr", &PhRefTstDC::peakvalOf<3>>(),
         ::rt::op<"T4_peakvalInfoPtr", &PhRefTstDC::peakvalOf<4>>(),
         ::rt::op<"T5_peakvalInfoPtr", &PhRefTstDC::peakvalOf<5>>(),
         ::rt::op<"R_plnSurfInfoPtr", &PhRefTstDC::planeOf<0>>(),
         ::rt::op<"plnSurfInfoPtr", &PhRefTstDC::planeOf<1>>(),
         ::rt::op<"T_plnSurfInfoPtr", &PhRefTstDC::planeOf<1>>(),
         ::rt::op<"T1_plnSurfInfoPtr", &PhRefTstDC::planeOf<1>>(),
         ::rt::op<"T2_plnSurfInfoPtr", &PhRefTstDC::planeOf<2>>(),
         ::rt::op<"T3_plnSurfInfoPtr", &PhRefTstDC::planeOf<3>>(),
         ::rt::op<"T4_plnSurfInfoPtr", &PhRefTstDC::planeOf<4>>(),
         ::rt::op<"T5_plnSurfInfoPtr", &PhRefTstDC::planeOf<5>>(),
         ::rt::op<"windowInfoPtr", &PhRefTstDC::windowOf<1>>(),
         ::rt::op<"T_windowInfoPtr", &PhRefTstDC::windowOf<1>>(),
         ::rt::op<"T_dataValid", &PhRefTstDC::validOf<1>>(),
         ::rt::op<"T_segmentingDone", &PhRefTstDC::segmentedOf<1>>(),
         ::rt::op<"T1_worldCoordExtent", &PhRefTstDC::extentOf<1>>(),
         ::rt::op<"T1_datamatPtr", &PhRefTstDC::mapOf<1>>(), ::rt::op<"T_datamatPtr", &PhRefTstDC::mapOf<1>>(),
         ::rt::op<"T2_datamatPtr", &PhRefTstDC::mapOf<2>>(),
         ::rt::op<"T3_datamatPtr", &PhRefTstDC::mapOf<3>>(),
         ::rt::op<"T4_datamatPtr", &PhRefTstDC::mapOf<4>>(),
         ::rt::op<"T5_datamatPtr", &PhRefTstDC::mapOf<5>>(),
         ::rt::op<"T1_dataValid", &PhRefTstDC::validOf<1>>(),
         ::rt::op<"T2_dataValid", &PhRefTstDC::validOf<2>>(),
         ::rt::op<"T3_dataValid", &PhRefTstDC::validOf<3>>(),
         ::rt::op<"T4_dataValid", &PhRefTstDC::validOf<4>>(),
         ::rt::op<"T5_dataValid", &PhRefTstDC::validOf<5>>(),
         ::rt::op<"T1_windowInfoPtr", &PhRefTstDC::windowOf<1>>(),
         ::rt::op<"T2_windowInfoPtr", &PhRefTstDC::windowOf<2>>(),
         ::rt::op<"T3_windowInfoPtr", &PhRefTstDC::windowOf<3>>(),
         ::rt::op<"T4_windowInfoPtr", &PhRefTstDC::windowOf<4>>(),
         ::rt::op<"T5_windowInfoPtr", &PhRefTstDC::windowOf<5>>(),
         ::rt::op<"T1_segmentingDone", &PhRefTstDC::segmentedOf<1>>(),
         ::rt::op<"T2_segmentingDone", &PhRefTstDC::segmentedOf<2>>(),
         ::rt::op<"T3_segmentingDone", &PhRefTstDC::segmentedOf<3>>(),
         ::rt::op<"T4_segmentingDone", &PhRefTstDC::segmentedOf<4>>(),
         ::rt::op<"T5_segmentingDone", &PhRefTstDC::segmentedOf<5>>(),
         ::rt::op<"T2_worldCoordExtent", &PhRefTstDC::extentOf<2>>(),
         ::rt::op<"T3_worldCoordExtent", &PhRefTstDC::extentOf<3>>(),
         ::rt::op<"T4_worldCoordExtent", &PhRefTstDC::extentOf<4>>(),
         ::rt::op<"T5_worldCoordExtent", &PhRefTstDC::extentOf<5>>());

// ---- the test/reference map

namespace {

// Every aperture option but the mask editor's figures: the aperture cuts the reference map itself.
constexpr int32_t kApertureOptions = 0xFD;

}  // namespace

// Null comes back only when the base cell cannot be made. The managers, the editor and the volume
// group are optional: each is tested before use, so a missing one leaves its cells out and the
// rest is still built.
PhRefTstDC* PhRefTstDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                              rt::Object* linear, rt::Object* height) {
  // The map cell's own "Save Data" button, then "Close Window"; of its results only the whole map's
  // peak/valley group, which the result tree below labels.
  auto* c = static_cast<PhRefTstDC*>(
      masterModelOptionsResultsPlots(cls ? cls : staticClass(), model, ph_options::kSaveButton, 0, 0));
  if (!c) return nullptr;
  c->identSTR("D_REF_TST_MAT")->labelSTR("Surface/Wavefront Map (T+R)");
  // Made before the aperture manager and the result groups because both are handed this converter.
  // The cell keeps it and frees it in terminate().
  c->angleConverter_ = rt::make<AnUnCvtr>();
  // The masks of tests 2 to 5: the data set hears its own editor, which is driven directly.
  if (const rt::Class* e = rt::class_named("MaskEditor")) c->localEditor_ = e->perform(rt::sel<"newFrom:">, c).obj();
  if (c->localEditor_) {
    // After these two calls news travels one way, from the editor to this cell. The qualified call
    // uses rt::Object's own removeDependent and bypasses any override in the cell's classes.
    c->rt::Object::removeDependent(c->localEditor_);
    c->localEditor_->addDependent(c);
  }
  // The reference's own aperture, offered only as a mask of the manager's; the adjustment that
  // moves the editor's figures onto a target before the editor's masks are read.
  c->autoApMgr_ = AutoApMgr::masterModelLateralAngleClientOptions(nullptr, model, lateral, c->angleConverter_, c,
                                                                   kApertureOptions);
  if (c->autoApMgr_) c->autoApMgr_->mnuLabelSTR("Auto Aperture Ref");
  c->maskAdjustMgr_ = MaskAdjustMgr::masterModelClient(nullptr, model, c, lateral, height, nullptr, 0);
  // Layout of values_: slot 0 is the reference piston, slot 1 the number of peaks found, and slots
  // 2 to 15 the fourteen angles. buildResults() gives number cells the addresses of these slots,
  // so the order must stay the same there and in process().
  for (double& v : c->values_) v = kNoValue;
  c->closeWin_ = rt::make<ActPC>();
  c->closeWin_->labelSTR("Close Window")->identSTR("B_CLOSE_WIN");
  c->closeWin_->client(c)->actionSelector(rt::sel<"userCloseWindow">);
  c->addActuator(c->closeWin_);
  // "Segmentation": a group per further test with the button that chooses its data file.
  auto* segmentation = rt::make<MnuPC>();
  segmentation->identSTR("B_SEGMENTATION")->labelSTR("Segmentation");
  // The action selector is put together at run time and has to match a table entry: n = 3 gives
  // "selectTest3Data", which runs selectTestNData<3>. The table has such entries for 2 to 5 only,
  // hence the loop's bounds.
  for (int n = 2; n <= 5; ++n) {
    const std::string d = std::to_string(n);
    auto* group = rt::make<MnuPC>();
    group->identSTR(("B_SEGMENTATION_" + d).c_str())->labelSTR(("Test " + d).c_str());
    auto* select = rt::make<ActPC>();
    select->labelSTR(("Select Test " + d + " Data File").c_str())->identSTR(("B_SELECT_TEST" + d + "_DATA").c_str());
    select->client(c)->actionSelector(rt::intern("selectTest" + d + "Data"));
    group->addChild(select);
    segmentation->addChild(group);
  }
  c->addActuator(segmentation);
  // The managers' cells come before the data set's own in the actuators, parameters and
  // attributes.
  if (c->maskAdjustMgr_) c->addActuator(c->maskAdjustMgr_->getActuatorCellTree());
  if (c->autoApMgr_) c->autoApMgr_->addParamsShared();
  if (c->maskAdjustMgr_) c->addParam(c->maskAdjustMgr_->getParamCellTree());
  // The volume group's parameters join the parameter tree; the group itself the results.
  DataCell* volume =
      make_cell("VolDC", rt::sel<"masterModel:heightUnits:heightUnitsConverter:">, {model, int32_t{kUnitQuors}, height});
  // The volume group measures test 1. It is made this early because the parameter builder needs
  // it, although buildResults() adds it to the results much later.
  if (volume) volume->dataSelector(rt::sel<"T1_datamatPtr">);
  // Fills cells_, which process() reads for its settings and whose leaves updateBecause() uses to
  // recognise a parameter of its own.
  ref_tst_build_params(c, model, linear, &c->cells_, volume);
  if (c->autoApMgr_) c->autoApMgr_->addAttribsShared();
  if (c->maskAdjustMgr_) c->addAttrib(c->maskAdjustMgr_->getAttribCellTree());
  ref_tst_build_attribs(c, model, linear, &c->attribs_);
  // Comes last because the result groups use the angle converter and the mask adjustment manager
  // created above.
  c->buildResults(model, lateral, linear, height, volume);
  return c;
}

// Children are appended in the order of the numbered remarks, so moving a block moves its group in
// the results. The helpers pass null through, which lets a cell class that cannot be made drop out
// without disturbing the groups after it.
void PhRefTstDC::buildResults(rt::Object* model, rt::Object* lateral, rt::Object* linear, rt::Object* height,
                              DataCell* volume) {
  // Returns its argument so that a call can be nested or tested in an if; a null group is neither
  // added nor labelled.
  auto add = [this](DataCell* g) {
    if (g) addChild(g);
    return g;
  };
  // With an empty valid selector the group keeps the one it was made with. Passing a selector ties
  // the group to the validity of one area instead of the default.
  auto wire = [](DataCell* g, rt::Sel data, rt::Sel valid = rt::Sel()) {
    if (!g) return g;
    g->dataSelector(data);
    if (valid) g->dataValidSelector(valid);
    return g;
  };
  const rt::Sel pvMade = rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">;
  const rt::Sel unitsMade = rt::sel<"masterModel:internalUnits:unitsConverter:">;
  const rt::Sel heightMade = rt::sel<"masterModel:heightUnits:heightUnitsConverter:">;
  const rt::Sel plotMade = rt::sel<"masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:">;
  // Sets up a peak/valley group on two sources: the record with the figures and, for a class that
  // answers dataSelector1:, the map they came from. Both selectors must name the same area. It
  // does not add the group, because the whole map's group already belongs to the cell.
  auto peakval = [&](DataCell* g, const char* label, const char* ident, const char* area, rt::Sel record, rt::Sel map,
                     rt::Sel valid) {
    if (!g) return g;
    g->labelSTR(label)->identSTR(ident)->menuKey(3);
    wire(g, record, valid);
    if (g->respondsTo(rt::sel<"dataSelector1:">)) g->perform(rt::sel<"dataSelector1:">, map);
    peakval_labels(g, area);
    return g;
  };
  // 1-3: the whole map's group is the one the map cell made first.
  peakval(peakvalDC(), "Peak/Valley (All)", "D_PV_ATTR_ALL", "All", rt::sel<"TR_peakvalInfoPtr">,
          rt::sel<"TR_datamatPtr">, rt::Sel());
  testPvDC_ = add(peakval(make_cell("PvDC", pvMade, {model, kPixels, lateral, int32_t{kUnitQuors}, height}), "Peak/Valley (Test)",
                          "D_PV_ATTR_TEST", "Test", rt::sel<"T1_peakvalInfoPtr">, rt::sel<"T1_datamatPtr">, rt::Sel()));
  // A run can succeed without a reference area, so this group names R_dataValid, while the test
  // group above does without a selector of its own.
  refPvDC_ = add(peakval(make_cell("PvDC", pvMade, {model, kPixels, lateral, int32_t{kUnitQuors}, height}), "Peak/Valley (Ref)",
                         "D_PV_ATTR_REF", "Ref", rt::sel<"R_peakvalInfoPtr">, rt::sel<"R_datamatPtr">,
                         rt::sel<"R_dataValid">));
  // 4: the angles between areas, values the run leaves in the data set.
  if (DataCell* angles = make_cell("MnuDC", rt::sel<"masterModel:">, {model})) {
    angles->labelSTR("Angle")->identSTR("D_ANGLE_MNU")->menuKey(3);
    add(angles);
    static constexpr const char* kPairs[7] = {"RT", "TT2", "TT3", "TT4", "T2T3", "T2T4", "T3T4"};
    // Two angles per pair, X on even k and Y on odd k. For k = 5 the pair is kPairs[2], "TT3", the
    // axis is Y, the identifier is "D_ANGLEY_TT3" and the value is values_[7].
    for (int k = 0; k < 14; ++k) {
      NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, kRadians, angleConverter_);
      // Skipping a cell does not shift the others, since each slot is computed from k and not from
      // the number of cells made.
      if (!n) continue;
      const std::string pair = kPairs[k / 2], axis = k % 2 ? "Y" : "X";
      n->labelSTR(("Angle" + axis + " " + pair).c_str())->identSTR(("D_ANGLE" + axis + "_" + pair).c_str())->menuKey(3);
      n->dataSource(this);
      n->dataType('d');
      // The cell gets the address of the slot, not a value, so what process() writes there later
      // is what it reads. The slot must therefore outlive the cell's use of it.
      n->dataPtr(&values_[2 + k]);
      angles->addChild(n);
    }
  }
  // 5-6
  if (DataCell* size = add(wire(make_cell("SizeDC", unitsMade, {model, kPixels, lateral}), rt::sel<"TR_datamatPtr">))) {
    size->labelSTR("Size (All)");
    label_members(size, {{rt::sel<"sizeXNumDC">, "Size X (All)"},
                         {rt::sel<"sizeYNumDC">, "Size Y (All)"},
                         {rt::sel<"meanSizeXNumDC">, "Mean Size X (All)"},
                         {rt::sel<"meanSizeYNumDC">, "Mean Size Y (All)"}});
  }
  add(wire(make_cell("SizeDC", unitsMade, {model, kPixels, lateral}), rt::sel<"T_datamatPtr">));
  // 7-8: the row steps of the whole map, and the test area's step extended over whole fringes.
  if (DataCell* steps = add(make_cell("StepHtDC", heightMade, {model, int32_t{kUnitQuors}, height}))) steps->menuKey(0);
  // The extended step is listed, and writes settings, only with diagnostics.
  if (DataCell* ext = add(make_cell("ExtStepHtDC", rt::sel<"masterModel:heightUnitsConverter:linearUnitsConverter:">,
                                    {model, height, linear})))
    if (!startupSettings.diagnosticsEnabled) ext->menuKey(0);
  // 9-13
  struct Height {
    const char* label;
    const char* ident;  // null: the class's own
    rt::Sel map, valid;
  } const heights[] = {{"AvgHgt (Test)", nullptr, rt::sel<"T1_datamatPtr">, rt::Sel()},
                       {"AvgHgt (Test2)", "D_AVGHT_TEST2", rt::sel<"T2_datamatPtr">, rt::sel<"T2_dataValid">},
                       {"AvgHgt (Test3)", "D_AVGHT_TEST3", rt::sel<"T3_datamatPtr">, rt::sel<"T3_dataValid">},
                       {"AvgHgt (Test4)", "D_AVGHT_TEST4", rt::sel<"T4_datamatPtr">, rt::sel<"T4_dataValid">},
                       {"AvgHgt (Test5)", "D_AVGHT_TEST5", rt::sel<"T5_datamatPtr">, rt::sel<"T5_dataValid">}};
  // Tests 2 to 5 each bring their own validity selector, which ends in areaValid(), so a run that
  // fills fewer areas leaves the groups of the others without valid data.
  for (const Height& h : heights)
    if (DataCell* g = add(wire(make_cell("AvgHtDC", unitsMade, {model, int32_t{kUnitQuors}, height}), h.map, h.valid))) {
      g->labelSTR(h.label);
      if (h.ident) g->identSTR(h.ident);
    }
  // 14-17: the test area's spread about its mean, the reference's about zero.
  struct Spread {
    const char* cls;
    const char* label;
    const char* ident;
    bool test;
  } const spreads[] = {{"RmsDC", "rms (Test)", "D_RMS_TEST", true},
                       {"RmsDC", "rms (Ref)", "D_RMS_REF", false},
                       {"RaDC", "Ra (Test)", "D_RA_TEST", true},
                       {"RaDC", "Ra (Ref)", "D_RA_REF", false}};
  for (const Spread& r : spreads) {
    // The explicit rt::Sel gives both arms of each conditional the same type. For the test rows
    // the valid selector is empty, which wire() takes as "leave the default".
    DataCell* g = add(wire(make_cell(r.cls, unitsMade, {model, int32_t{kUnitQuors}, height}),
                           r.test ? rt::Sel(rt::sel<"T1_datamatPtr">) : rt::Sel(rt::sel<"R_datamatPtr">),
                           r.test ? rt::Sel() : rt::Sel(rt::sel<"R_dataValid">)));
    if (!g) continue;
    g->labelSTR(r.label)->identSTR(r.ident);
    if (r.test && g->respondsTo(rt::sel<"removePiston:">)) g->perform(rt::sel<"removePiston:">, int32_t{1});
  }
  // 18-21
  if (DataCell* g = add(wire(make_cell("NpDC", unitsMade, {model, int32_t{0}, static_cast<rt::Object*>(nullptr)}),
                             rt::sel<"T1_datamatPtr">)))
    g->labelSTR("Points (Test)");
  if (DataCell* g = add(wire(make_cell("NpDC", unitsMade, {model, int32_t{0}, static_cast<rt::Object*>(nullptr)}),
                             rt::sel<"TR_datamatPtr">)))
    g->labelSTR("Points (T+R)")->identSTR("D_NP_TR");
  struct Value {
    const char* label;
    const char* ident;
    bool height;
    double* field;
  } const values[] = {{"N Peaks Found", "D_N_PEAKS_FOUND", false, &values_[1]},
                      {"Ref Piston", "D_REF_PISTON", true, &values_[0]}};
  for (const Value& v : values) {
    NumDC* n = v.height ? NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, kUnitQuors, height)
                        : NumDC::masterModelNew(NumDC::staticClass(), model);
    if (!n) continue;
    n->labelSTR(v.label)->identSTR(v.ident)->menuKey(3);
    n->dataSource(this);
    n->dataType('d');
    n->dataPtr(v.field);
    // The count is held in a double like the rest of values_, so its default precision is set to
    // no decimals.
    if (!v.height) n->defaultPrec(0);
    add(n);
  }
  // 22-23: the tilt of the test area with its rise across the data, and the reference's plane.
  if (DataCell* tilt = add(make_cell("Tilt2DC", heightMade, {model, int32_t{kUnitQuors}, height}))) tilt->labelSTR("Tilt (All)");
  if (DataCell* g = add(wire(make_cell("TiltDC", pvMade, {model, kPixels, lateral, int32_t{kUnitQuors}, height}),
                             rt::sel<"R_plnSurfInfoPtr">, rt::sel<"R_dataValid">))) {
    g->labelSTR("Tilt (Ref)")->identSTR("D_TILT_REF");
    label_members(g, {{rt::sel<"tiltXNumDC">, "Tilt X (Ref)"},
                      {rt::sel<"tiltYNumDC">, "Tilt Y (Ref)"},
                      {rt::sel<"tiltMagNumDC">, "TltMag (Ref)"},
                      {rt::sel<"tiltAngNumDC">, "TltAng (Ref)"}});
  }
  // 24-25: the volume of the test area; the wedge behind the tilt that only the video monitor's
  // arrow shows.
  add(volume);
  if (DataCell* wedge = add(make_cell("WedgeDC", heightMade, {model, int32_t{kUnitQuors}, height}))) wedge->menuKey(0);
  // 26: the target the mask adjustment found.
  if (maskAdjustMgr_) add(maskAdjustMgr_->getResultCellTree());
  // 27
  add(make_cell("ProcStatsDC", rt::sel<"masterModel:">, {model}));
  // 28-34: the whole map's plots, its histogram, and the reference's filled plot.
  struct Plot {
    const char* cls;
    int32_t slicing;  // -1: none
  } const plots[] = {{"FcPlotDC", 0xFFFF}, {"ObPlotDC", -1}, {"D3PlotDC", -1}, {"D3SModelPlotDC", -1}, {"SdPlotDC", -1}};
  for (const Plot& p : plots) {
    DataCell* g = add(wire(make_cell(p.cls, plotMade, {model, kPixels, lateral, int32_t{kUnitQuors}, height}),
                           rt::sel<"TR_datamatPtr">));
    if (!g) continue;
    // A plot takes its map and its peak/valley group through separate selectors, and the two have
    // to belong together: TR_ with TR_ here, R_ with R_ for the reference's plot below.
    g->perform(rt::sel<"peakvalDCSelector:">, rt::Sel(rt::sel<"TR_peakvalDC">));
    if (p.slicing >= 0) g->perform(rt::sel<"sliceAbility:">, p.slicing);
  }
  if (DataCell* g = add(wire(make_cell("HistPlotDC", rt::sel<"masterModel:xUnits:xUnitsConverter:">,
                                       {model, int32_t{kUnitQuors}, height}),
                             rt::sel<"TR_datamatPtr">)))
    g->perform(rt::sel<"peakvalInfoSelector:">, rt::Sel(rt::sel<"TR_peakvalInfoPtr">));
  if (DataCell* g = add(wire(make_cell("FcPlotDC", plotMade, {model, kPixels, lateral, int32_t{kUnitQuors}, height}),
                             rt::sel<"R_datamatPtr">, rt::sel<"R_dataValid">))) {
    g->labelSTR("Filled Plot (Ref)")->identSTR("D_FC_PLOT_REF");
    g->perform(rt::sel<"peakvalDCSelector:">, rt::Sel(rt::sel<"R_peakvalDC">));
    g->perform(rt::sel<"sliceAbility:">, int32_t{1});
  }
}

// In editor mode this must run after adjustMasks(), which moves the editor's figures; masks read
// earlier would show the old positions.
SegEditorMasks PhRefTstDC::editorMasks() {
  // Without an editor no mask has been drawn: the division then takes the whole map as the test
  // area, as it does under an editor without masks, instead of refusing every run.
  SegEditorMasks e;
  e.present = true;
  rt::Object* editor = maskEditor();
  if (!editor) return e;
  // An editor that does not answer the selector yields a null mask, the same as having no editor
  // for that mask.
  auto mask_of = [editor](rt::Sel s) {
    return editor->respondsTo(s) ? static_cast<const mask*>(editor->perform(s).ptr()) : nullptr;
  };
  e.test = mask_of(rt::sel<"testMask">);
  e.reference = mask_of(rt::sel<"referenceMask">);
  return e;
}

// Finds the intensity map through the model and returns null at the first step that fails: no
// model, no such cell, a cell of another kind, or no valid data. The kind is checked before the
// cast because the model hands back a plain object.
const datamat* PhRefTstDC::intensityMap() {
  rt::Object* model = masterModel();
  rt::Object* cell =
      model && model->respondsTo(rt::sel<"intensDataCell">) ? model->perform(rt::sel<"intensDataCell">).obj() : nullptr;
  if (!cell || !cell->isKindOf(DataCell::staticClass())) return nullptr;
  auto* dc = static_cast<DataCell*>(cell);
  // The request comes before the validity test so that the cell has the chance to bring its data
  // up to date first.
  dc->requestData();
  if (!dc->dataValid() || !dc->respondsTo(rt::sel<"datamatPtr">)) return nullptr;
  return static_cast<const datamat*>(dc->perform(rt::sel<"datamatPtr">).ptr());
}

// Asks the model on every call and keeps no pointer, so a replaced editor is picked up at once.
// This is not localEditor_, which the cell owns.
rt::Object* PhRefTstDC::maskEditor() {
  rt::Object* model = masterModel();
  return model && model->respondsTo(rt::sel<"maskEditor">) ? model->perform(rt::sel<"maskEditor">).obj() : nullptr;
}

// Returns 0 to go on, also when there is no editor or manager. A returned -1 means that the reason
// is in fileText_, which process() then shows as the message.
int32_t PhRefTstDC::adjustMasks() {
  rt::Object* editor = maskEditor();
  if (!editor || !maskAdjustMgr_) return 0;
  rt::Object* text = maskAdjustMgr_->adjustMask(editor);
  if (!text) return 0;
  // The text is copied into fileText_ before the object that holds it is freed.
  fileText_ = static_cast<rt::CharString*>(text)->str();
  text->free();
  return -1;
}

// Cuts the reference map in place. A nonzero result is a message number that stops the run; the
// mask is applied only after it has been prepared without one.
int32_t PhRefTstDC::referenceAperture() {
  if (!autoApMgr_) return 0;
  datamat* r = &areas_.ref.m;
  if (const int32_t message = autoApMgr_->prepareMask(r, static_cast<int32_t>(worldCoordExtent()),
                                                      model_lateral_res(masterModel()), 0))
    return message;
  return autoApMgr_->applyLocalMaskToData(r);
}

void PhRefTstDC::reportMessage(int32_t message) {
  if (rt::Object* model = masterModel()) model->perform(rt::sel<"errorNum:">, message);
  userAbortFlag = 1;
}

// The division calls this through p.filter. The text is cleared first so that an explanation from
// an earlier call cannot be reported for this one, and filtered_ keeps what was applied until
// process() records it.
int32_t PhRefTstDC::filterData(datamat* m) {
  filterText_[0] = '\0';
  const RefTstCells& c = cells_;
  // The cells are matched by position, so this order must follow the members of MapFilterCells;
  // two cells of the same type swapped here would still compile.
  const MapFilterCells params{c.filter,      c.filterType,  c.filterTrim,   c.filterSize,    c.filterCutoff,
                              c.windowType,  c.windowShape, c.cutoffFreq,   c.cutoffWave,    c.hiCutoffFreq,
                              c.hiCutoffWave, c.splineTension, c.splineBeaton, c.splineFill};
  return map_filter_step(params, model_lateral_res(masterModel()), m, filterText_, &filtered_);
}

// Runs divide, aperture, area processing and peak/valley in that order, each step only if those
// before it succeeded. It returns this on every path, so success shows in dataValid() and not in
// the result.
DataCell* PhRefTstDC::process() {
  // Validity is withdrawn before anything else, so each early return leaves the cell invalid and
  // old flags or values cannot pass for new ones.
  setDataValid(0);
  areas_.clear_flags();
  for (double& v : values_) v = kNoValue;
  datamat* source = sourceMap();
  // Without a source map the run ends quietly: the data stays invalid and no message is raised.
  if (!source) return this;
  rt::Object* model = masterModel();
  rt::Object* height = model_converter(model, rt::sel<"heightUnitsConverter">);
  SegAreaParams p = ref_tst_snapshot(cells_, height);
  if (startupSettings.diagnosticsEnabled && cells_.nomStepHeight) nominalStepHeight_ = cells_.nomStepHeight->number();
  // The intensity map is fetched only when a histogram mode asks for it. The range test relies on
  // the modes from SEG_MODE_HISTOGRAM to SEG_MODE_PEAKS_FWHM being consecutive.
  if (p.histogram_data == 1 && p.mode >= SEG_MODE_HISTOGRAM && p.mode <= SEG_MODE_PEAKS_FWHM) p.intensity = intensityMap();
  p.filter = [this](datamat* m) { return filterData(m); };
  for (int n = 2; n <= 5; ++n) {
    const StrPC* file = cells_.area[RT_AREA_T1 + n - 1].dataFile;
    // A test without a file name must not keep the extent of a file read earlier, or areaExtent()
    // would go on returning it. Test 2 uses slot 0, test 5 slot 3.
    if (!file || !file->string() || !*file->string()) testExtent_[n - 2] = 0;
  }
  fileText_.clear();
  // The cell's own editor is told of the new context and then the new data, before the division
  // can call testFromFile().
  if (localEditor_)
    for (rt::Sel op : {rt::Sel(rt::sel<"newContext">), rt::Sel(rt::sel<"newData">)})
      if (localEditor_->respondsTo(op)) localEditor_->perform(op);
  // In islands mode the callback stays unset, so testFromFile() is not offered to the division.
  if (p.mode != SEG_MODE_ISLANDS) p.test_file = [this](int32_t n, datamat* area) { return testFromFile(n, area); };
  auto offset = [model](rt::Sel s) {
    return model && model->respondsTo(s) ? static_cast<int32_t>(model->perform(s).integer()) : 0;
  };
  p.test_offset = offset(rt::sel<"testRegionOffset">);
  p.ref_offset = offset(rt::sel<"refRegionOffset">);
  // Only the low 16 bits are passed on as the y extent: 0x02800200 gives 0x0200, which is 512.
  p.y_extent = static_cast<int32_t>(worldCoordExtent() & 0xFFFF);
  if (autoApMgr_) autoApMgr_->reset();
  // Adjusting comes before editorMasks() is evaluated in the call below. A message from it skips
  // the division altogether.
  int32_t message = p.mode == SEG_MODE_EDITOR ? adjustMasks() : 0;
  filtered_ = MapFilterApplied{};
  // Failure has two channels: err is the returned code, and message is a message number set
  // through the pointer. The later steps run only while both are zero.
  int err = message ? 0 : seg_divide_areas(p, source, editorMasks(), &areas_, &message);
  // The number of peaks is kept even when the division failed, since it can help to explain the
  // failure. After a success with a count of zero the slot keeps kNoValue.
  if (p.mode >= SEG_MODE_HISTOGRAM && p.mode <= SEG_MODE_PEAKS_FWHM && (err || message || areas_.peaks_found))
    values_[1] = areas_.peaks_found;
  // The aperture has to cut the reference after the division has made it and before
  // seg_process_areas() works on it.
  if (!err && !message && areas_.ref_valid) message = referenceAperture();
  if (!err && !message) err = seg_process_areas(p, &areas_);
  if (!err && !message) err = pv_peakval(&areas_.tr.m, &areas_.tr.m.window, peakvalInfoPtr());
  if (err || message) {
    areas_.clear_flags();
    // A message of -1 stands for a text held by this cell, and fileText_ wins over filterText_
    // when both are set. With neither text, -1 goes to reportMessage() like any other number.
    if (message == -1 && (filterText_[0] || !fileText_.empty())) {
      if (model) {
        model->perform(rt::sel<"errorNum:">, int32_t{-1});
        model->perform(rt::sel<"errorMessageSTR:">, fileText_.empty() ? filterText_ : fileText_.c_str());
      }
      userAbortFlag = 1;
    } else if (message) {
      reportMessage(message);
    } else {
      reportFailure(err);
    }
    return this;
  }
  // The cell now points at the map inside areas_, without a copy, so the next run overwrites what
  // its readers see.
  datamatPtr(&areas_.tr.m);
  if (areas_.ref_done) values_[0] = areas_.ref_piston;
  const double lateral = model_lateral_res(model);
  // The lateral spacing is converted from meters to the unit of the heights, so that each slope is
  // a ratio of like units. The angles go to the slots from 2 on, and without a positive spacing
  // they stay kNoValue.
  if (lateral > 0) seg_area_angles(areas_, convert_units(height, lateral, kUnitMeters, kUnitQuors), values_ + 2);
  // What the run used, recorded only now that it has succeeded.
  ref_tst_record(cells_, attribs_, p, areas_, height);
  if (autoApMgr_) autoApMgr_->setAutoApAttrCells();
  for (int n = 2; n <= 5; ++n)
    if (StrPC* a = attribs_.area[RT_AREA_T1 + n - 1].dataFile; a && !testFiles_[n - 2].fileName.empty())
      a->string(testFiles_[n - 2].fileName.c_str());
  const RefTstCells& a = attribs_;
  // The first member has no attribute cell and is null. The three spline members at the end are
  // left out of the list and take their defaults.
  map_filter_record(filtered_, MapFilterCells{nullptr, a.filterType, a.filterTrim, a.filterSize, a.filterCutoff,
                                              a.windowType, a.windowShape, a.cutoffFreq, a.cutoffWave,
                                              a.hiCutoffFreq, a.hiCutoffWave});
  // The data is declared valid before the script starts so that the script can use the results. If
  // the script returns a text, validity and area flags are withdrawn again and the run counts as
  // failed.
  setDataValid(1);
  setDataStale(0);
  dataNeeded(0);
  if (rt::CharString* text = autoRunScript()) {
    setDataValid(0);
    areas_.clear_flags();
    if (model) {
      model->perform(rt::sel<"errorNum:">, int32_t{-1});
      model->perform(rt::sel<"errorMessageSTR:">, static_cast<const char*>(text->str()));
    }
    // The caller owns the returned text, and it is freed only after the model has been given its
    // characters.
    text->free();
    userAbortFlag = 1;
  }
  return this;
}

// Marks the data stale but does not compute anything. The base class sees each notification first,
// including those ignored below.
void PhRefTstDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PhMatDC::updateBecause(sender, aspect);
  // couple_cutoffs() changes sibling cells, whose notifications come back here. The flag drops
  // them, which prevents endless mutual updates and extra stale announcements.
  if (!sender || coupling_) return;
  rt::Object* model = masterModel();
  const bool changedAspect = aspect == rt::sel<"changed">;
  rt::Object* editor = maskEditor();
  const bool own = std::find(cells_.leaves.begin(), cells_.leaves.end(), sender) != cells_.leaves.end();
  // The application announces a change of its editor's masks under the editor's name.
  const bool masks = (changedAspect && editor && sender == editor) ||
                     (sender == model && aspect == rt::sel<"maskEditor">);
  const bool offsets =
      sender == model && (aspect == rt::sel<"testRegionOffset"> || aspect == rt::sel<"refRegionOffset">);
  if ((own && changedAspect) || masks || offsets) {
    // Both flags are set before changed() announces them, so a listener that looks at the cell in
    // response finds it already stale.
    dataNeeded(1);
    setDataStale(1);
    changed(rt::sel<"dataStale:">);
  }
  // A data file given up: the test lies in the camera's frame again.
  for (int n = 2; n <= 5 && changedAspect; ++n)
    if (const StrPC* file = cells_.area[RT_AREA_T1 + n - 1].dataFile; file && sender == file && !*file->string())
      testExtent_[n - 2] = 0;
  if (own && changedAspect) {
    // Raised only around the coupling: one edit of a cutoff frequency can update its wavelength
    // while this cell has announced itself stale just once.
    coupling_ = true;
    couple_cutoffs(sender, cells_.cutoffFreq, cells_.cutoffWave, cells_.hiCutoffFreq, cells_.hiCutoffWave);
    coupling_ = false;
  }
}

PhRefTstDC* PhRefTstDC::userCloseWindow() {
  if (closeWin_) closeWindowOfButton(closeWin_);
  return this;
}

// Returns null when there is nothing to report, otherwise a text that the caller must free, as
// process() does. The running flag is passed by address so that the runner can keep its state in
// this cell between calls.
rt::CharString* PhRefTstDC::autoRunScript() {
  return run_auto_script(this, cells_.autoRunScript, cells_.scriptRecursion, cells_.scriptFile, &scriptRunning_);
}

void PhRefTstDC::terminate() {
  // Has to come before cells_ is reset, because the reset empties the list of leaves and the links
  // could no longer be found.
  for (ParamCell* c : cells_.leaves) c->rt::Object::removeDependent(this);
  cells_ = RefTstCells{};
  if (angleConverter_) angleConverter_->free();
  angleConverter_ = nullptr;
  if (autoApMgr_) autoApMgr_->free();
  autoApMgr_ = nullptr;
  if (localEditor_) {
    // The cell leaves the editor's dependents before giving the editor up, so the editor does not
    // keep a link to a cell that is going away.
    localEditor_->removeDependent(this);
    localEditor_->free();
  }
  localEditor_ = nullptr;
  if (maskAdjustMgr_) maskAdjustMgr_->free();
  maskAdjustMgr_ = nullptr;
  dm_free_flt_pnt2_ary(&maskHist_);
  // The combined map is the areas' own; the cell must not keep pointing at it.
  datamatPtr(nullptr);
  PhMatDC::terminate();
}

// Areas count from 1, so test 1 is test[0], and a number out of range gives null. The pointer
// leads into areas_ and is not null even when the area was not filled, so callers need areaValid()
// as well.
datamat* PhRefTstDC::areaMap(int32_t n) { return n >= 1 && n <= kAreas ? &areas_.test[n - 1].m : nullptr; }

// An area counts as valid only while the whole cell is: between the start of a run and its success
// the answer is 0 for every n.
int32_t PhRefTstDC::areaValid(int32_t n) { return n >= 1 && n <= kAreas && dataValid() ? areas_.test_valid[n - 1] : 0; }

// Unlike areaValid() this does not look at dataValid(); it reads the flag just as areas_ holds it.
int32_t PhRefTstDC::areaSegmented(int32_t n) const { return n >= 1 && n <= kAreas ? areas_.test_segmented[n - 1] : 0; }

// The windows are indexed by n itself, not n - 1 as the maps are: test 1 uses window[1].
windowInfo* PhRefTstDC::areaWindow(int32_t n) { return n >= 1 && n <= kAreas ? &areas_.window[n] : nullptr; }

// Without data files of their own the test areas lie in the camera's frame.
uint32_t PhRefTstDC::areaExtent(int32_t n) {
  if (n < 1 || n > kAreas) return 0;
  // Testing n >= 2 first keeps test 1 from indexing testExtent_ at -1. For n = 3 the slot is
  // testExtent_[1], and a zero there means that the camera's extent applies.
  return n >= 2 && testExtent_[n - 2] ? testExtent_[n - 2] : worldCoordExtent();
}
