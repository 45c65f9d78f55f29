// The homogeneity application: an empty-cavity scan (the interferometer's cavity without the part)
// and a full-cavity scan (with the plate in it), each kept in its own slots, store and measurement
// state, combined into the plate's index homogeneity, its physical thickness variation, its
// transmission and its back surface.
#include <climits>
#include <cstdint>
#include <tuple>
#include <utility>

#include "analysis/wavelength_tuning/ftpsi.h"
#include "analysis/wavelength_tuning/homog_kernels.h"
#include "app/app_cell_values.h"
#include "app/build/cell_maker.h"
#include "app/data_prompts.h"
#include "app/engine/app2.h"
#include "applications/app_families.h"
#include "applications/interferometer/procedure_apps.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "applications/multi_surface/kvl_menu_entries.h"
#include "applications/multi_surface/pre_ext_wm_data_dc.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "cells/diagnostics/pt_trace_dc.h"
#include "core/errors.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/dialog.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "toolkit/display/cursor.h"

// Runs two scans through one inherited acquisition path and joins their maps in a calculation. The
// member cavity_ steers this: -1 means no cavity chosen, 0 empty, 1 full, and the slot, store and
// state queries below answer according to it. measEC or measFC sets it and the cavity setup type,
// measure then scans and marks that cavity Done, and userCalcHomogeneity needs both measurement
// states valid. Maps are addressed by slots derived from surface types, so the cells built in
// createChildren and registered in newPHom, the acquisition and the calculation meet on the same
// index. Resets and terminate undo this per cavity or as a whole.
TS_LEAST_APP_CLASS(KVLPHomApp, KVLPWinApp, TS_FACTORY("new", newPHom), TS_OP("measEC", measEC),
                   TS_OP("measFC", measFC), TS_OP("userCalculateCavityGeometry", userCalculateCavityGeometry),
                   TS_OP("userResetDataEC", userResetDataEC), TS_OP("userResetDataFC", userResetDataFC),
                   TS_OP("userCalcHomogeneity", userCalcHomogeneity),
                   TS_OP("execCalcHomogeneity:", execCalcHomogeneity),
                   TS_OP("homCnMatAryIndex", homCnMatAryIndex), TS_OP("wedgeCnMatAryIndex", wedgeCnMatAryIndex),
                   TS_OP("transRsltCnMatAryIndex", transRsltCnMatAryIndex),
                   TS_OP("cavCnMatAryIndex", cavCnMatAryIndex), TS_OP("fcRefCnMatAryIndex", fcRefCnMatAryIndex),
                   TS_OP("backRFCnMatAryIndex", backRFCnMatAryIndex),
                   TS_OP("transGapCnMatAryIndex", transGapCnMatAryIndex),
                   TS_OP("fcAcMatAryIndex", fcAcMatAryIndex), TS_OP("ecAcMatAryIndex", ecAcMatAryIndex),
                   TS_OP("cnmatPtrHom", cnmatPtrHom), TS_OP("cnmatPtrWedge", cnmatPtrWedge),
                   TS_OP("cnmatPtrTransRslt", cnmatPtrTransRslt), TS_OP("cnmatPtrCav", cnmatPtrCav),
                   TS_OP("cnmatPtrFcRef", cnmatPtrFcRef), TS_OP("cnmatPtrBackRF", cnmatPtrBackRF),
                   TS_OP("cnmatPtrTransGap", cnmatPtrTransGap), TS_OP("cnmatValidHom", cnmatValidHom),
                   TS_OP("cnmatValidWedge", cnmatValidWedge), TS_OP("cnmatValidTransRslt", cnmatValidTransRslt),
                   TS_OP("cnmatValidCav", cnmatValidCav), TS_OP("cnmatValidFcRef", cnmatValidFcRef),
                   TS_OP("cnmatValidBackRF", cnmatValidBackRF), TS_OP("cnmatValidTransGap", cnmatValidTransGap),
                   TS_OP("hom_windowInfoPtr", hom_windowInfoPtr), TS_OP("wedge_windowInfoPtr", wedge_windowInfoPtr),
                   TS_OP("transRslt_windowInfoPtr", transRslt_windowInfoPtr),
                   TS_OP("cav_windowInfoPtr", cav_windowInfoPtr), TS_OP("fcRef_windowInfoPtr", fcRef_windowInfoPtr),
                   TS_OP("backRF_windowInfoPtr", backRF_windowInfoPtr),
                   TS_OP("transGap_windowInfoPtr", transGap_windowInfoPtr), TS_OP("fcAcMatPtr", fcAcMatPtr),
                   TS_OP("ecAcMatPtr", ecAcMatPtr), TS_OP("fcAcMatValid", fcAcMatValid),
                   TS_OP("ecAcMatValid", ecAcMatValid),
                   TS_OP("getFcAcqPreExtDataMgr", getFcAcqPreExtDataMgr),
                   TS_OP("getEcAcqPreExtDataMgr", getEcAcqPreExtDataMgr),
                   TS_OP("getFcAcqPreExtDataDC", getFcAcqPreExtDataDC),
                   TS_OP("getEcAcqPreExtDataDC", getEcAcqPreExtDataDC), TS_OP("getFcWmAcqDataMgr", getFcWmAcqDataMgr),
                   TS_OP("getEcWmAcqDataMgr", getEcWmAcqDataMgr), TS_OP("setCnMatValidFcRef:", setCnMatValidFcRef),
                   TS_OP("setCnMatValidHom:", setCnMatValidHom), TS_OP("setCnMatValidWedge:", setCnMatValidWedge),
                   TS_OP("setCnMatValidTransRslt:", setCnMatValidTransRslt),
                   TS_OP("setCnMatValidCav:", setCnMatValidCav), TS_OP("setCnMatValidBackRF:", setCnMatValidBackRF),
                   TS_OP("setCnMatValidTransGap:", setCnMatValidTransGap),
                   TS_OP("fcTstPixTraceInfoValid:", fcTstPixTraceInfoValid),
                   TS_OP("fcRefPixTraceInfoValid:", fcRefPixTraceInfoValid),
                   TS_OP("ecTstPixTraceInfoValid:", ecTstPixTraceInfoValid),
                   TS_OP("fcTstPixTraceInfoPtr", fcTstPixTraceInfoPtr), TS_OP("fcRefPixTraceInfoPtr", fcRefPixTraceInfoPtr),
                   TS_OP("ecTstPixTraceInfoPtr", ecTstPixTraceInfoPtr),
                   TS_OP("fcTstPixTraceCoordinates", fcTstPixTraceCoordinates),
                   TS_OP("fcRefPixTraceCoordinates", fcRefPixTraceCoordinates),
                   TS_OP("ecTstPixTraceCoordinates", ecTstPixTraceCoordinates),
                   TS_OP("getFcTstCalPixTraceAt:forClient:", getFcTstCalPixTraceAtForClient),
                   TS_OP("getFcRefCalPixTraceAt:forClient:", getFcRefCalPixTraceAtForClient),
                   TS_OP("getEcTstCalPixTraceAt:forClient:", getEcTstCalPixTraceAtForClient),
                   TS_OP("fcPtTraceDataSrcInfoValid", fcPtTraceDataSrcInfoValid),
                   TS_OP("ecPtTraceDataSrcInfoValid", ecPtTraceDataSrcInfoValid),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));

namespace {

// The data surface types of the slots the calculation and the two cavities fill.
constexpr int16_t kHomType = 5, kWedgeType = 3, kTransRsltType = 10, kTransGapType = 9, kCavType = 6,
                  kFcRefType = 7, kBackRFType = 8;
// Keys of the cavity setup type: measEC selects 4 and measFC selects 3, while 5 in the acquisition
// record switches the application to generic peak mode.
constexpr int32_t kHomEmptySetup = 4, kHomFullSetup = 3, kHomCustomSetup = 5;
// Numbers for the message table: no cavity chosen before measuring, a cavity not measured before
// calculating, and motion compensation asked for without a valid reference area map.
constexpr int32_t kHomMsgNoMode = 721, kHomMsgCannotCalc = 171, kHomMsgNoFcRef = 757;
constexpr int32_t kHomLo = -67108864, kHomHi = 67108863;

// Slots are looked up from the surface type each time instead of being stored, and dfSurfTypeAt
// goes the other way by comparing a slot with these answers. A new map therefore needs its type in
// both places.
int32_t hom_slot(int16_t type) {
  return App2::slotOfSurfaceType(type);
}

// Gives the acquisition record only once setAcqParmsKvl has marked it valid. Callers treat null as
// "no settings taken yet" and fall back on the live cells or on a default.
const acqParms* hom_set_record(App* app) {
  const auto* ap = static_cast<const acqParms*>(app->acqParmsPtr());
  return ap && ap->valid ? ap : nullptr;
}

// Null when the cell is missing or is not a selection cell, so callers test the result before
// setting it.
SelPC* hom_state_cell(App* app, const char* ident) { return dynamic_cast<SelPC*>(app->valueCellWithIdent(ident)); }

// The labels of the three calculated families, in the order of the family's cells.
struct HomLabels {
  const char* ident;
  // The data, valid and window entries are names of operations registered in the class table
  // above. The cells call them on the application, so a name changed in one place must change in
  // the other.
  const char* data;
  const char* valid;
  const char* window;
  // One label for each cell of a family, by position. A null entry passes no label on for that
  // cell.
  const char* labels[KVLPWinApp::kPwCells];
};
// Rows are read by family index, so their order must agree with kHomMap, kHomWedge and kHomTrans:
// newPHom puts hom_[kHomWedge] in the wedge slot, and that cell was built from whichever row
// stands at that index.
constexpr HomLabels kHomFamilyCells[KVLPHomApp::kHomFamilies] = {
    // The homogeneity's X and Y profiles are built like the other families' so that the menu's
    // entries for them show data; its spectrum cells keep their class labels.
    {"D_HOM_PH_MAT",
     "cnmatPtrHom",
     "cnmatValidHom",
     "hom_windowInfoPtr",
     {"Homogeneity Map", "Homogeneity Profile", "Homogeneity Profile X", "Homogeneity Profile Y",
      "Homogeneity Slope Mag Map", "Homogeneity Slope Mag Profile", "Homogeneity Slope X Map",
      "Homogeneity Slope X Profile", "Homogeneity Slope Y Map", "Homogeneity Slope Y Profile", "Homogeneity PSF Map",
      "Homogeneity MTF Map", "Homogeneity MTF Profile", nullptr, nullptr, nullptr}},
    {"D_WEDGE_PH_MAT",
     "cnmatPtrWedge",
     "cnmatValidWedge",
     "wedge_windowInfoPtr",
     {"Physical Thickness Variation Map", "Physical Thickness Variation Profile",
      "Physical Thickness Variation Profile X", "Physical Thickness Variation Profile Y",
      "Physical Thickness Variation Slope Mag Map", "Physical Thickness Variation Slope Mag Profile",
      "Physical Thickness Variation Slope X Map", "Physical Thickness Variation Slope X Profile",
      "Physical Thickness Variation Slope Y Map", "Physical Thickness Variation Slope Y Profile",
      "Physical Thickness Variation PSF Map", "Physical Thickness Variation MTF Map",
      "Physical Thickness Variation MTF Profile", "Physical Thickness Variation Spectrum Map",
      "Physical Thickness Variation Spectrum Profile", nullptr}},
    {"D_TRANS_RSLT_PH_MAT",
     "cnmatPtrTransRslt",
     "cnmatValidTransRslt",
     "transRslt_windowInfoPtr",
     {"Transmission Map", "Transmission Profile", "Transmission Profile X", "Transmission Profile Y",
      "Transmission Slope Mag Map", "Transmission Slope Mag Profile", "Transmission Slope X Map",
      "Transmission Slope X Profile", "Transmission Slope Y Map", "Transmission Slope Y Profile",
      "Transmission PSF Map", "Transmission MTF Map", "Transmission MTF Profile", "Transmission Spectrum Map",
      "Transmission Spectrum Profile", nullptr}}};

// A map outside the three result families: it gets just a map cell and one profile cell, without
// slopes or spectra.
struct HomAuxMap {
  const char* ident;
  const char* label;
  const char* data;
  const char* valid;
  const char* profile;
  // Hides the map and its profile from the menus when diagnostics are off. The cells are still
  // built, because the scans and the calculation use their slots in either case.
  bool diagnostic;
};
// As with the families, the order must follow the kAux indexes, since both the slot registration
// and the menu pick aux_ entries by those names.
constexpr HomAuxMap kHomAux[KVLPHomApp::kAuxMaps] = {
    {"D_TRANS_GAP_PH_MAT", "Transmission Gap", "cnmatPtrTransGap", "cnmatValidTransGap", "Transmission Gap Profile",
     true},
    {"D_PC_REF_AREA_MAT", "FC Ref Area Map", "cnmatPtrFcRef", "cnmatValidFcRef", "FC Ref Area Profile", true},
    {"D_CAV_PH_MAT", "Empty Cavity", "cnmatPtrCav", "cnmatValidCav", "Empty Cavity Profile", false},
    {"D_BACK_RF_PH_MAT", "Back Surface(RF) Map", "cnmatPtrBackRF", "cnmatValidBackRF", "Back Surface(RF) Profile",
     true}};

}  // namespace

App* KVLPHomApp::newPHom(const rt::Class* cls) {
  // The base builds the whole object, cells included, so the members used below are already
  // filled. An object of some other class is handed back without the homogeneity setup.
  App* made = newPWin(cls ? cls : staticClass());
  auto* app = dynamic_cast<KVLPHomApp*>(made);
  if (!app) return made;
  app->labelSTR("KVL Homogeneity Application");
  // No cavity is chosen at the start. measure refuses to run until one of the two cavity buttons
  // has been used, and the read-only selection cell is set to the matching blank entry.
  app->cavity_ = -1;
  if (auto* select = dynamic_cast<SelPC*>(app->ownCell("P_FTPSI_ACQ_SELECT"))) select->selectionKey(-1);
  // Each cavity gets a store of its own, so that scanning one does not overwrite the other's
  // acquired data. The application owns both and frees them in terminate.
  for (rt::Object** store : {&app->fcStore_, &app->ecStore_})
    *store = PreExtWmDataMgr::forApplication(app->getCamPedestalMgr());
  // Each store is read by its cavity's acquisition-data cell and trace cells.
  DataCell* const readers[][4] = {
      {app->fcData_, app->fcIy_[kIyPtTrace], app->fcIy_[kIyTstTrace], app->fcIy_[kIyRefTrace]},
      {app->ecData_, app->ecIy_[kIyPtTrace], app->ecIy_[kIyTstTrace], nullptr}};
  // This index follows the rows of readers, where 0 is the full cavity and 1 the empty one, the
  // reverse of cavity_. The empty row ends in null because that cavity has no reference pixel
  // trace, hence the null test.
  for (int cavity = 0; cavity < 2; ++cavity)
    for (DataCell* c : readers[cavity])
      if (c && c->respondsTo(rt::sel<"setWmDataMgr:">))
        c->perform(rt::sel<"setWmDataMgr:">, cavity == 0 ? app->fcStore_ : app->ecStore_);
  // The application follows changes of the motion compensation cell. terminate takes the
  // dependency off again before the object goes.
  if (rt::Object* comp = app->ownCell("P_EC_MOTION_COMP")) comp->addDependent(app);
  // Enters the map cells in the base's slot table, so that code holding just a slot number reaches
  // the right cell. It has to come after the cells are made, and an auxiliary map that could not
  // be made leaves its entry without a cell.
  DataCell** cn = app->cnMatDataCells();
  cn[app->homCnMatAryIndex()] = app->hom_[kHomMap][kPwMap];
  cn[app->wedgeCnMatAryIndex()] = app->hom_[kHomWedge][kPwMap];
  cn[app->transRsltCnMatAryIndex()] = app->hom_[kHomTrans][kPwMap];
  cn[app->transGapCnMatAryIndex()] = app->aux_[kAuxTransGap][0];
  cn[app->fcRefCnMatAryIndex()] = app->aux_[kAuxFcRef][0];
  cn[app->cavCnMatAryIndex()] = app->aux_[kAuxCav][0];
  cn[app->backRFCnMatAryIndex()] = app->aux_[kAuxBackRF][0];
  // The intensity slots are a separate index space from the phase slots above, with one entry for
  // each cavity.
  app->acMatDataCells()[app->fcAcMatAryIndex()] = app->fcIy_[0];
  app->acMatDataCells()[app->ecAcMatAryIndex()] = app->ecIy_[0];
  return app;
}

// ---- cells

App* KVLPHomApp::createActuators() {
  // The base's actuators come first, because the new buttons are placed relative to its reset
  // button and inside its special menu.
  KVLPWinApp::createActuators();
  rt::OrdCltn* buttons = actuators();
  rt::Object* anchor = lookupCell("APP/B_RESET_DATA");
  if (buttons && anchor) {
    // Each goes directly after the data reset, so the full cavity's reads before the empty one's.
    for (auto [ident, label, action] :
         {std::tuple{"B_RESET_DATA_EC", "Reset EC Data", rt::Sel(rt::sel<"userResetDataEC">)},
          std::tuple{"B_RESET_DATA_PC", "Reset FC Data", rt::Sel(rt::sel<"userResetDataFC">)}}) {
      // The action is sent to this application, so its name must also be registered in the class
      // table.
      ActPC* b = new_button(ident, label, this, action);
      cells::tree_changed();
      buttons->insertAfter(b, anchor);
      // The button was put straight into the actuator collection and not added through a parent
      // cell, so its parent is set by hand.
      b->parent(this);
    }
  }
  auto* special = dynamic_cast<MnuPC*>(lookupCell("APP/B_FTPSI_SPECIAL"));
  // Without the special menu there is no place for the measuring and calculating buttons, so they
  // are left out and the reset buttons above remain.
  if (!special) return this;
  special->addChild(new_button("B_MEAS_CAVITY", "Empty Cavity", this, rt::sel<"measEC">));
  special->addChild(new_button("B_MEAS_PART_PLUS_CAVITY", "Full Cavity", this, rt::sel<"measFC">));
  special->addChild(new_button("B_CALCULATE_HOMOGENEITY", "Calculate Homogeneity", this, rt::sel<"userCalcHomogeneity">));
  return this;
}

// Adds to the base's parameters, each under its own parent menu. A missing parent skips just its
// own cell, and later readers allow for that by testing the cell they look up.
App* KVLPHomApp::createParameters() {
  KVLPWinApp::createParameters();
  if (auto* capture = dynamic_cast<MnuPC*>(lookupCell("APP/P_CAPTURE"))) {
    // The keys are the values of cavity_, with -1 for the blank entry. The cell is read-only
    // because it reports the choice made by measEC and measFC; setting it alone would not change
    // cavity_.
    SelPC* select =
        SelPC::withEntries("P_FTPSI_ACQ_SELECT", "Measurement:", {{-1, ""}, {0, "Empty Cavity"}, {1, "Full Cavity"}});
    select->selectionKey(-1);
    select->readOnly(1);
    select->dataInvalidWhenFiledIn(1);
    capture->addChild(select);
  }
  if (auto* phase = dynamic_cast<MnuPC*>(lookupCell("APP/P_PHASE"))) {
    auto* comp = rt::make<BoolPC>();
    comp->identSTR("P_EC_MOTION_COMP")->labelSTR("EC Motion Comp:");
    // Compensation starts switched off. With diagnostics off the cell is merely hidden, so
    // motionComp and the calculation still read its state.
    comp->state(0);
    if (!startupSettings.diagnosticsEnabled) comp->menuKey(0);
    phase->addChild(comp);
  }
  return this;
}

App* KVLPHomApp::createAttributes() {
  KVLPWinApp::createAttributes();
  auto* capture = dynamic_cast<MnuPC*>(lookupCell("APP/A_CAPTURE"));
  // The calibration pixel cells further down are skipped as well when the capture menu is missing.
  if (!capture) return this;
  for (auto [ident, label] : {std::pair{"A_EC_MEAS_STATE", "Empty Cavity: "}, std::pair{"A_PC_MEAS_STATE", "Full Cavity: "}}) {
    // Key 1 shows Done. measure sets it from the state's valid flag, and the resets put it back to
    // 0, the blank entry.
    SelPC* state = SelPC::withEntries(ident, label, {{0, ""}, {1, "Done"}});
    state->readOnly(1);
    capture->addChild(state);
  }
  auto* pixels = dynamic_cast<MnuPC*>(lookupCell("APP/A_PHASE/A_CAL_PIXELS"));
  if (!pixels) return this;
  // Each cavity's calibration pixels; the base's own pair stays out of the menus.
  static constexpr const char* kPixels[][2] = {{"A_PC_TST_PIX_LOC_X", "FC Tst Pix Loc X:"},
                                               {"A_PC_TST_PIX_LOC_Y", "FC Tst Pix Loc Y:"},
                                               {"A_PC_REF_PIX_LOC_X", "FC Ref Pix Loc X:"},
                                               {"A_PC_REF_PIX_LOC_Y", "FC Ref Pix Loc Y:"},
                                               {"A_EC_TST_PIX_LOC_X", "EC Tst Pix Loc X:"},
                                               {"A_EC_TST_PIX_LOC_Y", "EC Tst Pix Loc Y:"}};
  for (const auto& [ident, label] : kPixels) {
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), 101, units().lateralUnitsConverter());
    n->identSTR(ident)->labelSTR(label);
    // Pixel positions are shown as whole numbers from 0 to 32767, without decimals.
    n->minNumber(0)->maxNumber(32767)->defaultWidth(4)->defaultPrec(0);
    n->readOnly(1);
    pixels->addChild(n);
  }
  // Hiding goes through the menu key, so the cells stay in the tree and can still be looked up and
  // written by path.
  for (const char* path : {"APP/A_PHASE/A_CAL_PIXELS/A_TST_PIX_LOC_X", "APP/A_PHASE/A_CAL_PIXELS/A_TST_PIX_LOC_Y"})
    if (auto* c = dynamic_cast<ParamCell*>(lookupCell(path))) c->menuKey(0);
  return this;
}

// Makes the three result maps dependents of the mask editor, so that they hear of its changes as
// the base's own maps do. Nothing is done while no editor exists.
App* KVLPHomApp::addMaskEditorChildDependents() {
  KVLPWinApp::addMaskEditorChildDependents();
  if (rt::Object* editor = windows().maskEditor)
    for (int fam = 0; fam < kHomFamilies; ++fam)
      if (hom_[fam][kPwMap]) editor->addDependent(hom_[fam][kPwMap]);
  return this;
}

// Mirrors addMaskEditorChildDependents with the same families and the same tests. A family added
// to one must be added to the other, or the editor keeps a dependent it should have let go.
App* KVLPHomApp::removeMaskEditorChildDependents() {
  KVLPWinApp::removeMaskEditorChildDependents();
  if (rt::Object* editor = windows().maskEditor)
    for (int fam = 0; fam < kHomFamilies; ++fam)
      if (hom_[fam][kPwMap]) editor->removeDependent(hom_[fam][kPwMap]);
  return this;
}

// Builds the cells from the top down: intensity maps first, because the trace cells hang under
// them, then the surface families, the auxiliary maps and the acquisition data cells. newPHom
// later enters these cells in the slot tables.
App* KVLPHomApp::createChildren() {
  appbuild::CellMaker m{this};
  rt::Object* lateral = units().lateralUnitsConverter();
  const rt::Value none;
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  struct Intensity {
    const char* ident;
    const char* label;
    const char* data;
    const char* valid;
    const char* profileIdent;
    const char* profile;
    // Points at the member array that receives the cells, fcIy_ or ecIy_, so that one loop fills
    // both cavities: index 0 gets the map and index 1 its profile.
    DataCell** cells;
  } intensities[] = {{"D_PC_IY_MAT", "FC Intensity Map", "fcAcMatPtr", "fcAcMatValid", "D_PC_IY_SLC",
                      "FC Intensity Profile", fcIy_},
                     {"D_EC_IY_MAT", "EC Intensity Map", "ecAcMatPtr", "ecAcMatValid", "D_EC_IY_SLC",
                      "EC Intensity Profile", ecIy_}};
  for (const Intensity& i : intensities) {
    DataCell* map =
        m.attach(m.make("IyMatDC", rt::sel<"masterModel:lateralUnitsConverter:">, {lateral}), this, i.label, i.ident);
    appbuild::CellMaker::data(map, i.data, i.valid);
    i.cells[0] = map;
    // The profile is attached under the map, so without a map there is no profile either.
    if (map)
      i.cells[1] = m.attach(
          m.make("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, {lateral, none}), map,
          i.profile, i.profileIdent);
  }
  // Each cavity's interactive point trace and calibration pixel traces under its intensity map; the
  // interactive ones alone are diagnostics.
  constexpr int32_t kInteractive = 0x3F01, kFixed = 0x1F00;
  fcIy_[kIyPtTrace] = kvlTraceCell(fcIy_[kIyMap], kInteractive, "D_PC_PT_HIST_TRACE", "FC Intensity Point Trace",
                                   "getPtTraceAt:forClient:", "fcPtTraceDataSrcInfoValid");
  fcIy_[kIyTstTrace] = kvlTraceCell(fcIy_[kIyMap], kFixed, "D_PC_TST_PIX_HIST_TRACE", "FC Test Calibration Pixel Trace",
                                    "getFcTstCalPixTraceAt:forClient:", "fcTstPixTraceInfoValid:", false);
  fcIy_[kIyRefTrace] = kvlTraceCell(fcIy_[kIyMap], kFixed, "D_PC_REF_PIX_HIST_TRACE",
                                    "FC Reference Calibration Pixel Trace", "getFcRefCalPixTraceAt:forClient:",
                                    "fcRefPixTraceInfoValid:", false);
  ecIy_[kIyPtTrace] = kvlTraceCell(ecIy_[kIyMap], kInteractive, "D_EC_PT_HIST_TRACE", "EC Intensity Point Trace",
                                   "getPtTraceAt:forClient:", "ecPtTraceDataSrcInfoValid");
  // Both interactive traces use the same getPtTraceAt operation, so the empty cavity's cell is
  // given its own intensity slot as its source. The calibration pixel traces need no such step, as
  // each has its own operation.
  if (auto* trace = dynamic_cast<PtTraceDC*>(ecIy_[kIyPtTrace])) trace->acSrcIndex(ecAcMatAryIndex());
  ecIy_[kIyTstTrace] = kvlTraceCell(ecIy_[kIyMap], kFixed, "D_EC_TST_PIX_HIST_TRACE", "EC Test Calibration Pixel Trace",
                                    "getEcTstCalPixTraceAt:forClient:", "ecTstPixTraceInfoValid:", false);
  // The inherited single-cavity members are pointed at the full cavity's cells, so base code that
  // knows of one intensity map works on that one. Code that must follow the data uses
  // kvlIntensDataCell instead.
  intensDC(fcIy_[0]);
  pwIntensity_[0] = fcIy_[0];
  pwIntensity_[1] = fcIy_[1];

  makeFrontBackThickness();
  // The slope converter of each family is returned through homSlope_. This class holds it from
  // then on and frees it in terminate.
  for (int fam = 0; fam < kHomFamilies; ++fam) {
    const HomLabels& h = kHomFamilyCells[fam];
    // Homogeneity is an index variation, a plain ratio with no length in it, so it takes the ratio
    // converter. Thickness variation and transmission are shown in height units.
    PwFamilySpec spec{h.ident, h.data, h.valid, h.window,
                      fam == kHomMap ? units().phomHtRatioUnitsConverter() : units().heightUnitsConverter(), {}};
    for (int k = 0; k < kPwCells; ++k) spec.labels[k] = h.labels[k];
    makeSurfaceFamily(spec, hom_[fam], &homSlope_[fam]);
  }

  const auto profileFactory =
      rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">;
  // Each auxiliary map is built as a phase map cell with one profile under it. When a map cannot
  // be made, the rest of its turn is skipped and the loop goes on with the next.
  for (int a = 0; a < kAuxMaps; ++a) {
    const HomAuxMap& x = kHomAux[a];
    DataCell* map = m.make("PhMatDC", rt::sel<"masterModel:options:results:plots:">,
                           {rt::Value(int64_t{64}), rt::Value(int64_t{31}), rt::Value(int64_t{-1})});
    if (!map) continue;
    // The menu key is cleared before the cell is attached, so the map enters the tree already
    // hidden.
    if (x.diagnostic && !diag) map->menuKey(0);
    m.attach(map, this, x.label, x.ident);
    appbuild::CellMaker::data(map, x.data, x.valid);
    // The empty cavity map belongs to the other scan, so it is paired with that scan's intensity
    // data. The remaining auxiliary maps come from the full cavity and keep the source they were
    // built with.
    if (a == kAuxCav) {
      if (auto* set = dynamic_cast<DataSet*>(map)) {
        set->acDataSelector(rt::sel<"ecAcMatPtr">);
        if (set->respondsTo(rt::sel<"acDataValidSelector:">))
          set->perform(rt::sel<"acDataValidSelector:">, rt::Sel(rt::sel<"ecAcMatValid">));
      }
    }
    aux_[a][0] = map;
    DataCell* profile = m.make("PhSlcDC", profileFactory,
                               {lateral, units().lateralSpatFreqUnitsConverter(), units().heightUnitsConverter()});
    if (profile && x.diagnostic && !diag) profile->menuKey(0);
    aux_[a][1] = m.attach(profile, map, x.profile);
  }
  // Each of these cells shows one cavity's store. They have no store yet at this point; newPHom
  // hands it to them through setWmDataMgr.
  fcData_ = kvl_pre_ext_data_cell(this, "FC Acquisition Data", "D_WM_PC_PHOM_PRE_EXTRACT_DATA",
                                  PreExtWmDataDC::kSensorControls);
  ecData_ = kvl_pre_ext_data_cell(this, "EC Acquisition Data", "D_WM_EC_PHOM_PRE_EXTRACT_DATA",
                                  PreExtWmDataDC::kSensorControls);
  return this;
}

// Replaces the base's choice of setup types with the two that the cavity buttons select, plus a
// blank. The cell is read-only, because the type has to agree with cavity_ and so is set through
// measEC and measFC.
App* KVLPHomApp::setCavitySetupTypeSelections(rt::Object* cell) {
  auto* sel = dynamic_cast<SelPC*>(cell);
  if (!sel) return this;
  // INT32_MAX means that nothing has been saved yet. The type is saved before clear empties the
  // list, and a second call keeps the first saved value instead of storing one of this
  // application's own.
  if (FtpsiCavMgr* m = cavMgr(); m && m->getSavedCavitySetupType() == INT32_MAX) m->saveCavitySetupType();
  sel->clear();
  sel->maxLen(12);
  sel->addKeyLabelSTR(0, "")->addKeyLabelSTR(kHomEmptySetup, "Two Surface")->addKeyLabelSTR(kHomFullSetup, "Four Surface");
  // Selecting the blank entry is part of the setup and not a user's choice, so the cell's
  // reactions are held back while it is done.
  withoutCellReactions([&] { sel->selectionKey(0); });
  sel->readOnly(1);
  sel->dataInvalidWhenFiledIn(1);
  return this;
}

// ---- slots

int32_t KVLPHomApp::homCnMatAryIndex() { return hom_slot(kHomType); }
int32_t KVLPHomApp::wedgeCnMatAryIndex() { return hom_slot(kWedgeType); }
int32_t KVLPHomApp::transRsltCnMatAryIndex() { return hom_slot(kTransRsltType); }
int32_t KVLPHomApp::cavCnMatAryIndex() { return hom_slot(kCavType); }
int32_t KVLPHomApp::fcRefCnMatAryIndex() { return hom_slot(kFcRefType); }
int32_t KVLPHomApp::backRFCnMatAryIndex() { return hom_slot(kBackRFType); }
int32_t KVLPHomApp::transGapCnMatAryIndex() { return hom_slot(kTransGapType); }

// Once a valid acquisition record exists its setting counts, not the cell, so toggling the cell
// after the record was filled does not change which maps that scan is expected to produce.
int32_t KVLPHomApp::motionComp() {
  if (const acqParms* ap = hom_set_record(this)) return kvl_acq_fields(const_cast<acqParms*>(ap))->ecMotionComp;
  return app_cells::stateOf(this, "P_EC_MOTION_COMP") ? 1 : 0;
}

// Generic peak mode is on when the valid acquisition record has the custom setup type, or when
// either store reports analysis state 4. The slot queries below test it first, because in this
// mode the two-cavity rules do not apply.
int32_t KVLPHomApp::isGenericPeakMode() {
  if (const acqParms* ap = hom_set_record(this))
    if (kvl_acq_fields(const_cast<acqParms*>(ap))->cavitySetupType == kHomCustomSetup) return 1;
  for (rt::Object* s : {fcStore_, ecStore_})
    if (auto* store = dynamic_cast<PreExtWmDataMgr*>(s); store && store->getAnalyzeState() == 4) return 1;
  return 0;
}

// Tells whether the current scan must produce the map in this slot. An empty-cavity scan needs one
// map. A full-cavity scan needs front, back, thickness and back surface(RF), plus the gap if
// marked present and the reference area under motion compensation: six maps with both, five
// without compensation. With no cavity chosen nothing is required.
int32_t KVLPHomApp::acqCnMatRequiredAt(int32_t slot) {
  if (isGenericPeakMode()) return slot == cnMatAryIndexPwFront();
  if (cavity_ == 0) return slot == cavCnMatAryIndex();
  if (cavity_ != 1) return 0;
  const acqParms* ap = hom_set_record(this);
  // Without a valid record the gap counts as present, the same value that setAcqParmsKvl writes
  // into a record it has filled.
  const int32_t present = ap ? kvl_acq_fields(const_cast<acqParms*>(ap))->ecMotionCompPresent : 1;
  return slot == cnMatAryIndexPwFront() || slot == cnMatAryIndexPwBack() || slot == cnMatAryIndexPwFizeau() ||
         slot == backRFCnMatAryIndex() || (slot == fcRefCnMatAryIndex() && motionComp()) ||
         (slot == transGapCnMatAryIndex() && present);
}

// Follows the same cases as acqCnMatRequiredAt, but the back, thickness and back surface(RF) slots
// are left out. A full-cavity scan applies the system error to the front map, the gap and, with
// compensation, the reference area.
int32_t KVLPHomApp::acqApplySysErrAt(int32_t slot) {
  if (isGenericPeakMode()) return slot == cnMatAryIndexPwFront();
  if (cavity_ == 0) return slot == cavCnMatAryIndex();
  if (cavity_ != 1) return 0;
  const acqParms* ap = hom_set_record(this);
  const int32_t present = ap ? kvl_acq_fields(const_cast<acqParms*>(ap))->ecMotionCompPresent : 1;
  return slot == cnMatAryIndexPwFront() || (slot == fcRefCnMatAryIndex() && motionComp()) ||
         (slot == transGapCnMatAryIndex() && present);
}

// The three calculated maps depend on both scans, so a new scan of either cavity makes them stale.
// Generic peak mode does not use them and resets nothing.
int32_t KVLPHomApp::acqCnMatResetAt(int32_t slot) {
  if (isGenericPeakMode()) return 0;
  return slot == homCnMatAryIndex() || slot == wedgeCnMatAryIndex() || slot == transRsltCnMatAryIndex();
}

// Protects one cavity's measured maps while the other is scanned: as long as a cavity's state is
// valid, its maps keep their valid flags. ftpsiAcqReset clears the state of the cavity being
// scanned, so that cavity's old maps lose this protection.
int32_t KVLPHomApp::acqCnMatKeepValidAt(int32_t slot) {
  if (isGenericPeakMode()) return 0;
  if (getEcMeasState()->valid && slot == cavCnMatAryIndex()) return 1;
  return getFcMeasState()->valid &&
         (slot == cnMatAryIndexPwFront() || slot == cnMatAryIndexPwBack() || slot == cnMatAryIndexPwFizeau() ||
          slot == backRFCnMatAryIndex() || slot == transGapCnMatAryIndex());
}

// The same protection for the intensity frames, with one slot for each cavity.
int32_t KVLPHomApp::acqAcMatKeepValidAt(int32_t slot) {
  if (isGenericPeakMode()) return 0;
  return (getEcMeasState()->valid && slot == ecAcMatAryIndex()) || (getFcMeasState()->valid && slot == fcAcMatAryIndex());
}

// Just cavity 0 directs frames to the empty cavity's slot. With no cavity chosen, and in generic
// peak mode, the full cavity's slot is used.
int32_t KVLPHomApp::getAcqAcMatIndex() {
  if (isGenericPeakMode()) return fcAcMatAryIndex();
  return cavity_ == 0 ? ecAcMatAryIndex() : fcAcMatAryIndex();
}

// Reverses hom_slot for the seven slots this class adds and leaves the others to the base. The
// calculation uses it to stamp each result's header.
int32_t KVLPHomApp::dfSurfTypeAt(int32_t slot) {
  const std::pair<int32_t, int16_t> kinds[] = {
      {homCnMatAryIndex(), kHomType},         {wedgeCnMatAryIndex(), kWedgeType},
      {transRsltCnMatAryIndex(), kTransRsltType}, {transGapCnMatAryIndex(), kTransGapType},
      {cavCnMatAryIndex(), kCavType},         {fcRefCnMatAryIndex(), kFcRefType},
      {backRFCnMatAryIndex(), kBackRFType}};
  for (const auto& [at, type] : kinds)
    if (slot == at) return type;
  return KVLPWinApp::dfSurfTypeAt(slot);
}

// Null while no cavity is chosen, so a caller must be ready for having no store.
rt::Object* KVLPHomApp::getAcqPreExtDataMgr() { return cavity_ == 0 ? ecStore_ : cavity_ == 1 ? fcStore_ : nullptr; }

// A window shows the full cavity's front map and intensity where they hold data, else the empty
// cavity's. Both cells are asked for their data first, so that a window finds whichever of the two
// the scans made.
namespace {
template <class FirstValid, class SecondValid>
DataCell* hom_first_with_data(DataCell* first, FirstValid firstValid, DataCell* second, SecondValid secondValid) {
  for (DataCell* c : {first, second})
    if (c) c->requestData();
  // The validity test is called only for a cell that exists. When both maps hold data the first
  // one wins, which is the full cavity's for both callers.
  if (first && firstValid()) return first;
  if (second && secondValid()) return second;
  return nullptr;
}
}  // namespace

DataCell* KVLPHomApp::kvlPhaseDataCell() {
  return hom_first_with_data(pw_[kPwFront][kPwMap], [this] { return cnMatValidPwFront(); }, aux_[kAuxCav][0],
                             [this] { return cnmatValidCav(); });
}

DataCell* KVLPHomApp::kvlIntensDataCell() {
  return hom_first_with_data(fcIy_[0], [this] { return fcAcMatValid(); }, ecIy_[0], [this] { return ecAcMatValid(); });
}

acqMeasState* KVLPHomApp::getAcqMeasStatePtr() {
  // Gives the state of the cavity being worked on, or null with none chosen. The scan and reset
  // code reaches the right state through this, so cavity_ must be set beforehand.
  return cavity_ == 0 ? getEcMeasState() : cavity_ == 1 ? getFcMeasState() : nullptr;
}

// Answers 1 when generic peak mode is on but the stored state was taken with another setup type,
// for example the empty cavity's type 4. Outside that mode, or without a state, it answers 0.
int32_t KVLPHomApp::acqMeasStateChanged() {
  const acqMeasState* st = getAcqMeasStatePtr();
  return st && isGenericPeakMode() && st->cavitySetupType != kHomCustomSetup ? 1 : 0;
}

// The base fills the destination list first, and then its first entry is redirected. The order
// matters, since the base call would otherwise write over the change.
App* KVLPHomApp::setCnMatDestAry(void* slots) {
  KVLApp::setCnMatDestAry(slots);
  // An empty-cavity scan's one map is the empty cavity's.
  if (auto* a = static_cast<int32_t*>(slots); a && !isGenericPeakMode() && cavity_ == 0) a[0] = cavCnMatAryIndex();
  return this;
}

// Adds this application's two fields to the record that the base fills. The base answers 0 on
// success, and the fields are written only then.
int32_t KVLPHomApp::setAcqParmsKvl(void* record, void* sysInfoRecord, int32_t options) {
  const int32_t answer = KVLPWinApp::setAcqParmsKvl(record, sysInfoRecord, options);
  auto* ap = static_cast<acqParms*>(record);
  if (!ap) return answer;
  if (!answer) {
    kvl_acq_fields(ap)->ecMotionComp = app_cells::stateOf(this, "P_EC_MOTION_COMP") ? 1 : 0;
    kvl_acq_fields(ap)->ecMotionCompPresent = 1;
  }
  // This flag is what hom_set_record looks at. After a failure it is 0, so the slot queries go
  // back to the live cells and defaults instead of reading a half-filled record.
  ap->valid = answer == 0;
  return answer;
}

// Passes the two settings from the acquisition record on to the analysis, so both work from the
// same values even if the cell has changed since. The maps asked for here are the ones
// acqCnMatRequiredAt expects.
int32_t KVLPHomApp::setFtpsiAnalParms(void* analRecord, void* sysInfoRecord, void* acParmsRecord, void* acqParmsRecord) {
  const int32_t answer = KVLPWinApp::setFtpsiAnalParms(analRecord, sysInfoRecord, acParmsRecord, acqParmsRecord);
  auto* p = static_cast<ftpsi_param*>(analRecord);
  auto* ap = static_cast<acqParms*>(acqParmsRecord);
  if (!answer && p && ap) {
    // The full cavity's reference area serves the empty cavity's motion compensation; the
    // transmission gap is always measured.
    p->want_fc_ref = kvl_acq_fields(ap)->ecMotionComp;
    p->want_trans_map = kvl_acq_fields(ap)->ecMotionCompPresent;
  }
  return answer;
}

App* KVLPHomApp::ftpsiAcqReset(int32_t options) {
  // The state is cleared before the base's reset runs, so that acqCnMatKeepValidAt no longer
  // protects this cavity's old data. The other cavity's state is left alone.
  if (acqMeasState* st = getAcqMeasStatePtr()) st->valid = 0;
  return KVLPWinApp::ftpsiAcqReset(options);
}

// ---- the buttons

App* KVLPHomApp::measEC() {
  // Choosing the cavity does not start a scan; it prepares the next call of measure. cavity_ is
  // set first, so that code run by the following steps already sees the new cavity.
  cavity_ = 0;
  if (auto* select = dynamic_cast<SelPC*>(ownCell("P_FTPSI_ACQ_SELECT"))) select->selectionKey(0);
  // The setup type must be in place before the geometry is calculated, since the geometry is
  // worked out for the number of surfaces in the cavity.
  if (FtpsiCavMgr* m = cavMgr()) m->setCavitySetupType(kHomEmptySetup);
  (void)calculateCavityGeometry();
  return this;
}

App* KVLPHomApp::measFC() {
  // The full-cavity counterpart of measEC, with cavity_ 1 and setup type 3. The empty cavity's
  // maps and state stay as they are, so the two scans can be made in either order.
  cavity_ = 1;
  if (auto* select = dynamic_cast<SelPC*>(ownCell("P_FTPSI_ACQ_SELECT"))) select->selectionKey(1);
  if (FtpsiCavMgr* m = cavMgr()) m->setCavitySetupType(kHomFullSetup);
  (void)calculateCavityGeometry();
  return this;
}

// Scans the chosen cavity with the base's measure and then updates that cavity's Done entry.
App* KVLPHomApp::measure() {
  if (cavity_ < 0) {
    errorNumSaying(kHomMsgNoMode, procedure::mode_buttons_text(this, {"B_FTPSI_SPECIAL/B_MEAS_CAVITY",
                                                                      "B_FTPSI_SPECIAL/B_MEAS_PART_PLUS_CAVITY"}));
    // The abort flag tells whatever called measure, such as a sequence of steps, that no scan took
    // place.
    userAbortFlag = 1;
    return this;
  }
  KVLPWinApp::measure();
  if (!userAbortFlag) refreshFcRefIfPending();
  const acqMeasState* st = getAcqMeasStatePtr();
  // Done follows the valid flag of the state and not the mere return of the scan, so a scan that
  // leaves the state invalid shows a blank entry again.
  if (SelPC* done = hom_state_cell(this, cavity_ == 0 ? "A_EC_MEAS_STATE" : "A_PC_MEAS_STATE"))
    done->selectionKey(st && st->valid ? 1 : 0);
  return this;
}

App* KVLPHomApp::userCalculateCavityGeometry() {
  if (cavity_ < 0) {
    errorNum(kHomMsgNoMode);
    return this;
  }
  // Goes straight to KVLApp's version, passing over the one of the direct base KVLPWinApp.
  return KVLApp::userCalculateCavityGeometry();
}

// Clears one cavity and leaves the other usable. Both buttons share it, and a negative answer to
// the question changes nothing.
App* KVLPHomApp::resetCavity(int8_t cavity, const char* question, const char* stateIdent) {
  // A decision function, when installed, answers in place of the dialog, so the reset can also run
  // without a user at the screen.
  const bool yes = data_prompts().decide ? data_prompts().decide(question) : Dialog::decideSTR(nullptr, question) != 0;
  if (!yes) return this;
  // ftpsiAcqReset and the queries it relies on work on the cavity in cavity_, so the one to be
  // reset is put there for the time being. For example, resetting the empty cavity with the full
  // one chosen goes from 1 to 0 and back to 1 at the end.
  const int8_t kept = cavity_;
  cavity_ = cavity;
  ftpsiAcqReset(0);
  // The cavity's own maps, frames and store go with its state.
  if (cavity == 0) {
    setCnMatValidIndex(0, cavCnMatAryIndex());
  } else {
    for (int32_t slot : {cnMatAryIndexPwFront(), cnMatAryIndexPwBack(), cnMatAryIndexPwFizeau(), backRFCnMatAryIndex(),
                         fcRefCnMatAryIndex(), transGapCnMatAryIndex()})
      setCnMatValidIndex(0, slot);
  }
  // The flags of the intensity frame and the store are cleared separately, because the phase slots
  // above do not cover them.
  measurement().setAcMatValidIndex(0, cavity == 0 ? ecAcMatAryIndex() : fcAcMatAryIndex());
  if (auto* store = dynamic_cast<PreExtWmDataMgr*>(cavity == 0 ? ecStore_ : fcStore_)) store->reset(0);
  // Runs after the flags, the store and the state are cleared, so that it works from the emptied
  // cavity, and before cavity_ is restored.
  ftpsiAcqAnalyze(0);
  if (SelPC* done = hom_state_cell(this, stateIdent)) done->selectionKey(0);
  cavity_ = kept;
  return this;
}

App* KVLPHomApp::userResetDataEC() {
  return resetCavity(0, " Reset measurement data: Empty Cavity ? ", "A_EC_MEAS_STATE");
}

App* KVLPHomApp::userResetDataFC() {
  return resetCavity(1, " Reset measurement data: Full Cavity ? ", "A_PC_MEAS_STATE");
}

// Button form of the calculation: it shows the returned text as an error and sets the abort flag,
// while null means success. The inner block ends the busy cursor before the message appears. The
// text belongs to this caller, which frees it after use.
App* KVLPHomApp::userCalcHomogeneity() {
  rt::CharString* text = nullptr;
  {
    BusyCursor busy;
    text = execCalcHomogeneity(nullptr);
  }
  if (text) {
    errorMessageSTR(text->str());
    text->free();
    userAbortFlag = 1;
  }
  return this;
}

// ---- the calculation

rt::CharString* KVLPHomApp::execCalcHomogeneity(rt::Object*) {
  // The steps run as a chain: msg holds a message number and err an error code, and each step is
  // skipped once either is set, so the first failure is the one reported. The argument is not
  // used. The plate's refractive index is needed for the homogeneity step alone.
  const double n = app_cells::numberOf(this, "A_REFRACTIVE_INDEX", 1);
  // The fourth result is the full-cavity scan's own back map: the calculation writes the plate's
  // back surface into that slot. Its inputs therefore use the separate back surface(RF) map, which
  // is left unchanged.
  const int32_t results[4] = {homCnMatAryIndex(), wedgeCnMatAryIndex(), transRsltCnMatAryIndex(),
                              cnMatAryIndexPwBack()};
  int32_t msg = 0;
  int err = 0;
  // C is the empty cavity, F the front, R the back surface(RF) and T the optical thickness map.
  // They are copies released at the end of the function, because the steps below tilt, crop and
  // negate them. The measured maps stay intact, and a repeated calculation starts from the same
  // input.
  DataOwner C, F, R, T;
  // Both scans must be complete. A reset of either cavity clears its state, so the calculation is
  // refused until that cavity has been measured again.
  if (!getEcMeasState()->valid || !getFcMeasState()->valid) msg = kHomMsgCannotCalc;
  if (!msg) err = dm_clone(static_cast<datamat*>(cnmatPtrCav()), &C.m);
  // This reads the live cell and not the acquisition record, so compensation can be switched on
  // after the scans. It then needs a valid reference area map, and without one the calculation
  // stops here with its own message.
  if (!msg && !err && app_cells::stateOf(this, "P_EC_MOTION_COMP")) {
    if (!cnmatValidFcRef()) msg = kHomMsgNoFcRef;
    else
      err = homog_fc_tilt_correct(static_cast<datamat*>(cnmatPtrFcRef()), &C.m, 1,
                                  float(app_cells::numberOf(this, "P_WAVE_IN", 0)), lateralRes(), 0);
  }
  if (!msg && !err) err = dm_clone(static_cast<datamat*>(cnMatPtrPwFront()), &F.m);
  if (!msg && !err) err = dm_clone(static_cast<datamat*>(cnmatPtrBackRF()), &R.m);
  if (!msg && !err) err = dm_clone(static_cast<datamat*>(cnMatPtrPwFizeau()), &T.m);
  if (!msg && !err) {
    datamat* maps[4] = {&F.m, &R.m, &T.m, &C.m};
    // The two scans may cover different areas. The kernels combine the maps point by point, so all
    // four copies are first cut to the area they share.
    err = mt_crop_to_common(maps, 4);
  }
  // Turns the sign of the thickness copy for the homogeneity step, the one kernel below that takes
  // T.
  if (!msg && !err) err = mt_negate(&T.m);
  // A refusal leaves every map as it was; once the results are being written, a calculation that
  // fails part-way leaves none of them looking valid.
  if (!msg && !err)
    for (int32_t slot : results) setCnMatValidIndex(0, slot);
  // The four kernels write directly into the application's maps. The valid flags were cleared just
  // before, so a failure in the third, say, also leaves the first two results marked invalid.
  if (!msg && !err) err = homog_calc_hom(static_cast<datamat*>(cnmatPtrHom()), &T.m, &C.m, &R.m, &F.m, n);
  if (!msg && !err) err = homog_calc_wedge(&C.m, &R.m, &F.m, static_cast<datamat*>(cnmatPtrWedge()));
  if (!msg && !err)
    err = homog_calc_trans_rslt(&C.m, static_cast<datamat*>(cnmatPtrTransGap()),
                                static_cast<datamat*>(cnmatPtrTransRslt()));
  if (!msg && !err) err = homog_calc_back(&C.m, &R.m, static_cast<datamat*>(cnMatPtrPwBack()));
  if (!msg && !err) {
    // Gives each result the application's current header and then its own surface type. The type
    // must come after the copy, which would overwrite it: the wedge slot, for instance, ends with
    // type 3. A slot whose header is the current one itself is not copied onto itself.
    auto** headers = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
    for (int32_t slot : results) {
      setCnMatValidIndex(1, slot);
      if (headers && headers[slot]) {
        if (headers[slot] != dfattrPtr()) *headers[slot] = *dfattrPtr();
        headers[slot]->surface_type = int16_t(dfSurfTypeAt(slot));
      }
    }
    // The results are already marked valid here, so the cells and the analysis work with the new
    // maps. If the user aborts during the analysis, everything is reset.
    checkDataNeededAll();
    analyze();
    if (userAbortFlag) resetAll(1);
  }
  (void)kHomLo;
  (void)kHomHi;
  // A message set by the checks takes precedence; otherwise the error code from a kernel or copy
  // is turned into one. The new text passes to the caller, and null means that the results are in
  // place.
  if (err && !msg) msg = errorNumToMessage(err);
  return msg ? rt::make<rt::CharString>(messageText(msg)) : nullptr;
}

// ---- the menu

rt::OrdCltn* KVLPHomApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  // The caller receives a new collection, which is empty and not null when the menu cannot be
  // used. Submenus are built in display order: the three results, the full cavity, the empty
  // cavity and, with diagnostics, the acquisition data.
  auto* out = rt::make<rt::OrdCltn>();
  const KvlMenu menu{op, receiver};
  if (!menu.usable()) return out;
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  static constexpr const char* kResults[kHomFamilies] = {"Homogeneity ...", "Phys Thick Var ...", "Transmission ..."};
  // A submenu that does not open is left out together with its entries, and the others are still
  // added.
  for (int fam = 0; fam < kHomFamilies; ++fam)
    if (rt::Object* g = menu.opening(nullptr, kResults[fam])) {
      familyMenu(menu, g, hom_[fam], true);
      out->add(g);
    }
  if (rt::Object* fc = menu.opening(nullptr, "Full Cavity ...")) {
    if (rt::Object* iy = menu.opening(fc, "Intensity ...")) {
      menu.cell(iy, "Map", fcIy_[0]);
      menu.cell(iy, "Profile", fcIy_[1]);
      rt::Object* fringes = menu.group(iy, "Synthetic Fringes");
      menu.cell(fringes, "Front Surface", pw_[kPwFront][kPwSynthFringes]);
      menu.cell(fringes, "Back Surface", pw_[kPwBack][kPwSynthFringes]);
      menu.cell(fringes, "Opt Thick Variation", pw_[kPwFizeau][kPwSynthFringes]);
      rt::Object* traces = menu.group(iy, "Point Trace");
      menu.cell(traces, "FC Tst Cal Pixel", fcIy_[kIyTstTrace]);
      menu.cell(traces, "FC Ref Cal Pixel", fcIy_[kIyRefTrace]);
      // The interactive trace is offered with diagnostics on, while the calibration pixel traces
      // are listed in either case.
      if (diag) menu.cell(traces, "FC Intensity", fcIy_[kIyPtTrace]);
    }
    static constexpr const char* kSurfaces[kPwFamilies] = {"Front Surface ...", "Back Surface ...",
                                                            "Optical Thickness Var ..."};
    for (int fam = 0; fam < kPwFamilies; ++fam)
      if (rt::Object* g = menu.opening(fc, kSurfaces[fam])) familyMenu(menu, g, pw_[fam], false);
    if (diag) {
      // Pairs each label with its index in aux_. The empty cavity map is not among them, because
      // it has its place in the empty cavity's submenu below.
      static constexpr std::pair<const char*, int> kDiag[] = {
          {"FC Reference Surf", kAuxFcRef}, {"Diag Back(RF) Surf ", kAuxBackRF}, {"Diag Trans Gap Surf ", kAuxTransGap}};
      for (const auto& [label, at] : kDiag) {
        rt::Object* g = menu.group(fc, label);
        menu.cell(g, "Map", aux_[at][0]);
        menu.cell(g, "Profile", aux_[at][1]);
      }
    }
    out->add(fc);
  }
  if (rt::Object* ec = menu.opening(nullptr, "Empty Cavity ...")) {
    rt::Object* iy = menu.group(ec, "Intensity");
    menu.cell(iy, "Map", ecIy_[0]);
    menu.cell(iy, "Profile", ecIy_[1]);
    rt::Object* traces = menu.group(iy, "Point Trace");
    menu.cell(traces, "EC Tst Cal Pixel", ecIy_[kIyTstTrace]);
    if (diag) menu.cell(traces, "EC Intensity", ecIy_[kIyPtTrace]);
    rt::Object* cav = menu.group(ec, "Empty Cavity");
    menu.cell(cav, "Map", aux_[kAuxCav][0]);
    menu.cell(cav, "Profile", aux_[kAuxCav][1]);
    out->add(ec);
  }
  if (diag)
    if (rt::Object* data = menu.opening(nullptr, "Acquisition Data ...")) {
      menu.cell(data, "FC Acq Data", fcData_);
      menu.cell(data, "EC Acq Data", ecData_);
      out->add(data);
    }
  return out;
}

// ---- the end

// Both cavities' states and stores go with the application's reset (the stores' data stay with
// 0x20).
DataCell* KVLPHomApp::reset(int32_t options) {
  // An inactive application is left untouched, its states and stores included.
  if (!active()) return this;
  KVLPWinApp::reset(options);
  *getFcMeasState() = acqMeasState{};
  *getEcMeasState() = acqMeasState{};
  // The measurement states above are cleared whatever the options. With 0x20 the acquired data
  // survive, but the calculation still refuses until both states are valid again.
  if (!(options & 0x20))
    for (rt::Object* s : {fcStore_, ecStore_})
      if (auto* store = dynamic_cast<PreExtWmDataMgr*>(s)) store->reset(0);
  for (const char* ident : {"A_EC_MEAS_STATE", "A_PC_MEAS_STATE"})
    if (SelPC* done = hom_state_cell(this, ident)) done->selectionKey(0);
  return this;
}

void KVLPHomApp::terminate() {
  // The trace arrays, the slope converters and the stores belong to this class, so they are
  // released here before the base tears down the rest.
  for (HomTraceRecord& t : traces_) dm_free_dbl_ary(&t.trace);
  // Takes back the dependency added in newPHom, so that the cell does not notify an application
  // that has gone.
  if (rt::Object* comp = ownCell("P_EC_MOTION_COMP")) comp->removeDependent(this);
  // The converters came from makeSurfaceFamily through homSlope_. Setting each pointer to null
  // after freeing it means that a second pass would find nothing left to free.
  for (rt::Object*& converter : homSlope_) {
    if (converter) converter->free();
    converter = nullptr;
  }
  for (rt::Object** store : {&fcStore_, &ecStore_}) {
    if (*store) (*store)->free();
    *store = nullptr;
  }
  KVLPWinApp::terminate();
}
