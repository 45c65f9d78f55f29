// The angles and corner-cube applications: a set-up chosen from a list sets the scale factors
// (and the refractive index) the interferometer needs for it; the part's own data cells replace the
// inherited ones.
#include "applications/interferometer/part_test_apps.h"

#include "applications/interferometer/procedure_apps.h"

#include "cells/cell_makers.h"
#include "model/cells/param_cell.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// Turns a choice in a set-up list into parameter values: the list cell notifies the application,
// updateBecause calls setParameters, and that writes the scale cells and then renews the ramp
// gain. While those writes run guard_ is 0, so the notices they cause are not taken for choices of
// the user. createParameters keeps the list pointers that the later methods use, and these methods
// allow for a null where a cell was not made. Each factory calls setParameters once after
// construction, so the cells agree with the default set-up from the start. createChildren builds
// the data cells as a tree and keeps them for the data set menu.
TS_LEAST_APP_CLASS(OrvaneAngApp, OrvaneApp, TS_FACTORY("new", newAngles), TS_OP("setParameters", setParameters),
                   TS_OP("isTstRefSetup", isTstRefSetup), TS_OP("wedgeValid", wedgeValid),
                   TS_OP("angleErrorValid", angleErrorValid), TS_OP("beamDeviationValid", beamDeviationValid),
                   TS_OP("angleErrorFactor", angleErrorFactor), TS_OP("acqMaskRequired", acqMaskRequired),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));
TS_LEAST_APP_CLASS(CornCubeApp, OrvaneApp, TS_FACTORY("new", newCornerCube), TS_OP("cubeSetup", cubeSetup),
                   TS_OP("setupTypeCell", setupTypeCell), TS_OP("setParameters", setParameters), TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));

namespace {

NumPC* number_cell(App* app, const char* ident) { return dynamic_cast<NumPC*>(app->valueCellWithIdent(ident)); }

// A cell that is missing or not numeric is passed over silently, so a set-up can be applied even
// where one of its parameters does not exist.
void set_number(App* app, const char* ident, double v) {
  if (NumPC* n = number_cell(app, ident)) n->number(v);
}

using procedure::attach;
using procedure::intensity_map;

// What each set-up of the angles application sets: PZT scale factor, refractive index,
// interferometer scale factor, and whether the index may be typed.
struct Setup {
  // The key is matched by value and is not an index into the table: the keys are 1, 2, 4 and 6,
  // and the set-up answers further down compare against these same numbers.
  int32_t key;
  const char* label;
  double pzt, index, intf;
  // When false, updateBecause puts the index back to 1.0. That agrees with the index column only
  // while each locked row holds 1.0 there, as both do now.
  bool editable;
};
// The external prism's factor is kept with seven decimals, as instruments have always stored it.
constexpr Setup kPartTestSetups[] = {{1, "Wedge (Trans)   ", 1.0, 1.5, 0.5, true},
                             {2, "Wedge (Refl)    ", 1.0, 1.0, 0.5, false},
                             {4, "90 deg Prism Ext", 1.0, 1.0, 0.3535534, false},
                             {6, "90 deg Prism Int", 0.5, 1.5, 0.5, true}};

// The parameter and the read-only attribute are both filled from the one table, so a key means the
// same set-up in either cell.
SelPC* setup_cell(const char* ident) {
  SelPC* c = SelPC::withEntries(ident, "Setup Type:", {});
  for (const Setup& s : kPartTestSetups) c->addKeyLabelSTR(s.key, s.label);
  return c;
}

}  // namespace

// ---- angles

App* OrvaneAngApp::newAngles(const rt::Class* cls) {
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (!app) return app;
  app->labelSTR("Angles Application");
  // Brings the cells in line with the default key 1 before the user has chosen anything: ramp
  // scale 1.0, index 1.5, interferometer factor 0.5.
  if (auto* a = dynamic_cast<OrvaneAngApp*>(app)) a->setParameters();
  return app;
}

App* OrvaneAngApp::createParameters() {
  OrvaneApp::createParameters();
  if (NumPC* n = number_cell(this, "P_REFRACTIVE_INDEX")) {
    n->minNumber(1.0);
    n->addDependent(this);
    // Kept as a plain object for comparison with the sender of a notice. It is only ever set from
    // a NumPC, which is what makes the static_cast in updateBecause valid.
    index_ = n;
  }
  setupSel_ = setup_cell("P_SETUP_TYPE");
  // The key is set before the application becomes a dependent, so this first selection sends it no
  // notice; the factory applies the set-up instead.
  setupSel_->selectionKey(1);
  setupSel_->addDependent(this);
  addParam(setupSel_);
  return this;
}

App* OrvaneAngApp::createAttributes() {
  OrvaneApp::createAttributes();
  setupAttr_ = setup_cell("A_SETUP_TYPE");
  setupAttr_->readOnly(1);
  addAttrib(setupAttr_);
  return this;
}

App* OrvaneAngApp::createChildren() {
  iy_ = intensity_map(this);
  DataCell* angles = angles_ = attach(this,
                            make_cell("OrvaneAngAngleDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                                      {this, units().lateralUnitsConverter(), units().heightUnitsConverter()}),
                            this);
  // The surface map hangs below the angles cell, so without the angles cell it is not made either,
  // and the intensity map stands alone.
  if (!angles) return this;
  angles->dataSelector(rt::sel<"cnmatPtr">);
  if (DataCell* surface = make_cell("OrvaneAngSurfDC",
                                    rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:angleUnitsConverter:">,
                                    {this, units().lateralUnitsConverter(), units().heightUnitsConverter(), units().angleUnitsConverter()})) {
    surface->dataSelector(rt::sel<"T_datamatPtr">);
    // Sent by selector because the cell is held as a plain DataCell. The map then reads the window
    // information that belongs to the same test-area data as its matrix.
    surface->perform(rt::sel<"windowInfoSelector:">, rt::Sel(rt::sel<"T_windowInfoPtr">));
    surface_ = attach(this, surface, angles);
  }
  return this;
}

rt::OrdCltn* OrvaneAngApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  return procedure::grouped_data_set_menu(
      op, receiver, {{"Intensity", {{"Map", iy_}}}, {"Angles", {{"Map", angles_}}}, {"Wavefront/Surface", {{"Map", surface_}}}});
}

// The angles data set hears of every change of the masks.
App* OrvaneAngApp::addMaskEditorChildDependents() {
  if (rt::Object* angles = lookupCell("APP/D_REF_TST_MAT"); angles && windows().maskEditor) windows().maskEditor->addDependent(angles);
  return this;
}
// Must use the same path as the add above, so that the cell taken off the mask editor is the one
// that was put on.
App* OrvaneAngApp::removeMaskEditorChildDependents() {
  if (rt::Object* angles = lookupCell("APP/D_REF_TST_MAT"); angles && windows().maskEditor)
    windows().maskEditor->removeDependent(angles);
  return this;
}

App* OrvaneAngApp::setParameters() {
  // The guard matters most for the index. Going from key 2 to key 1 writes 1.5 while
  // indexEditable_ still holds the old set-up's false; a notice handled at that moment would force
  // the index back to 1.0.
  guard_ = 0;
  const int32_t key = setupSel_ ? setupSel_->selectionKey() : 0;
  // A key that matches no row, such as the 0 used when there is no list, leaves the cells and
  // indexEditable_ as they were.
  for (const Setup& s : kPartTestSetups)
    if (s.key == key) {
      set_number(this, "P_RAMP_SCALE", s.pzt);
      set_number(this, "P_REFRACTIVE_INDEX", s.index);
      set_number(this, "P_INTF_SF", s.intf);
      indexEditable_ = s.editable;
      // Comes after the writes, when P_RAMP_SCALE already holds the new set-up's value.
      setRampGain();
    }
  guard_ = 1;
  return this;
}

void OrvaneAngApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  OrvaneApp::updateBecause(sender, aspect);
  if (!guard_ || !sender) return;
  if (sender == setupSel_ && aspect == rt::sel<"changed">) setParameters();
  // Any notice from the index cell is answered, whatever its aspect. In a locked set-up a typed
  // 1.6 goes back to 1.0, and the guard keeps that correction from calling for another one.
  if (sender == index_) {
    guard_ = 0;
    if (!indexEditable_) static_cast<NumPC*>(index_)->number(1.0);
    guard_ = 1;
  }
}

// The application takes itself off both cells before the inherited teardown, so that they send no
// more notices to an object that is going away.
void OrvaneAngApp::terminate() {
  if (setupSel_) setupSel_->removeDependent(this);
  if (index_) index_->removeDependent(this);
  OrvaneApp::terminate();
}

// The set-up answers read the set-up recorded with the last acquisition.
int32_t OrvaneAngApp::isTstRefSetup() { return setupType() != 6 ? 1 : 0; }
int32_t OrvaneAngApp::wedgeValid() { return setupType() == 1 || setupType() == 2 ? 1 : 0; }
int32_t OrvaneAngApp::angleErrorValid() { return setupType() == 4 || setupType() == 6 ? 1 : 0; }
int32_t OrvaneAngApp::beamDeviationValid() { return setupType() == 1 ? 1 : 0; }
// For the external prism the factor is a fixed 4.0; for the internal one it is four times the
// index, so 1.5 gives 6.0. The index is read from the parameter as it stands now, and a missing
// cell counts as 1.0. The set-ups that fall through to 1.0 are those for which angleErrorValid
// answers 0.
double OrvaneAngApp::angleErrorFactor() {
  if (setupType() == 4) return 4.0;
  if (setupType() == 6) {
    NumPC* n = number_cell(this, "P_REFRACTIVE_INDEX");
    return 4.0 * (n ? n->number() : 1.0);
  }
  return 1.0;
}
int32_t OrvaneAngApp::lateralCalRequired() { return 1; }
// The coming acquisition's set-up: the wedges need an acquisition mask.
int32_t OrvaneAngApp::acqMaskRequired() {
  // Reads the list and not setupType(), which describes data already taken. Without a list the key
  // is 0 and no mask is asked for.
  const int32_t key = setupSel_ ? setupSel_->selectionKey() : 0;
  return key == 1 || key == 2 ? 1 : 0;
}

// ---- corner cube

App* CornCubeApp::newCornerCube(const rt::Class* cls) {
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (!app) return app;
  app->labelSTR("Corner Cube Application");
  if (auto* c = dynamic_cast<CornCubeApp*>(app)) c->setParameters();
  return app;
}

App* CornCubeApp::setParameters() {
  guard_ = 0;
  // Both factors are 1.0 in single pass and 0.5 in double pass. Any key other than 0 counts as
  // double pass.
  const double f = cubeSetup() == 0 ? 1.0 : 0.5;
  set_number(this, "P_RAMP_SCALE", f);
  set_number(this, "P_INTF_SF", f);
  setRampGain();
  guard_ = 1;
  return this;
}

void CornCubeApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  OrvaneApp::updateBecause(sender, aspect);
  if (guard_ && sender && sender == cubeSel_ && aspect == rt::sel<"changed">) setParameters();
}

void CornCubeApp::terminate() {
  if (cubeSel_) cubeSel_->removeDependent(this);
  OrvaneApp::terminate();
}

// The masked map is a child of the first wavefront map, hence the two-step path. It has to match
// the one used when the dependent is added.
App* CornCubeApp::removeMaskEditorChildDependents() {
  rt::Object* masked = lookupCell("APP/D_CORN_CUBE_MAT_1/D_CORN_CUBE_MAT_2");
  if (windows().maskEditor && masked) windows().maskEditor->removeDependent(masked);
  return this;
}

App* CornCubeApp::createParameters() {
  OrvaneApp::createParameters();
  rt::Object* found = lookupCell("APP/P_INTF");
  // Without the interferometer group the list is not made: cubeSel_ stays null, and cubeSetup then
  // answers 0, single pass.
  if (!found || !found->isKindOf(MnuPC::staticClass())) return this;
  auto* group = static_cast<MnuPC*>(found);
  SelPC* setup = SelPC::withEntries("P_CUBE_SETUP", "Cube Setup:", {{0, "Single Pass"}, {1, "Double Pass"}});
  // Selected before the application is added as a dependent, so the default causes no notice and
  // is applied by the factory.
  setup->selectionKey(0)->dropDownMenu(0);
  setup->addDependent(this);
  cubeSel_ = setup;
  group->addChild(setup);
  return this;
}

int32_t CornCubeApp::cubeSetup() { return cubeSel_ ? cubeSel_->selectionKey() : 0; }

// The intensity map and the two wavefront maps, each with its profile; none of the inherited
// children. The masked map takes the first map as its data.
App* CornCubeApp::createChildren() {
  const rt::Sel twoConverters = rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">;
  const rt::Sel profile = rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">;
  rt::Object* lateral = units().lateralUnitsConverter();
  rt::Object* height = units().heightUnitsConverter();
  rt::Object* freq = units().lateralSpatFreqUnitsConverter();
  // The profile is made only below an existing map. Its factory takes the same two converters as
  // the maps, but intensity gets an empty value in the height converter's place.
  if (DataCell* iy = maps_[0] = intensity_map(this))
    profiles_[0] = attach(this, make_cell("IySlcDC", twoConverters, {this, lateral, rt::Value()}), iy, "Intensity Profile");
  DataCell* wavefront = maps_[1] =
      attach(this, make_cell("CornCubeMat1DC", twoConverters, {this, lateral, height}), this, "Wavefront Map");
  // The remaining cells all hang below this map, directly or through the masked one, so none of
  // them is made without it; the intensity pair stays.
  if (!wavefront) return this;
  wavefront->dataSelector(rt::sel<"cnmatPtr">);
  profiles_[1] = attach(this, make_cell("PhSlcDC", profile, {this, lateral, freq, height}), wavefront, "Wavefront Profile");
  DataCell* masked = maps_[2] =
      attach(this, make_cell("CornCubeMat2DC", twoConverters, {this, lateral, height}), wavefront, "Wavefront Map (Masked)");
  if (masked)
    profiles_[2] = attach(this, make_cell("PhSlcDC", profile, {this, lateral, freq, height}), masked, "Wavefront Profile (Masked)");
  return this;
}

// The masked map hears of every change of the mask.
App* CornCubeApp::addMaskEditorChildDependents() {
  rt::Object* masked = lookupCell("APP/D_CORN_CUBE_MAT_1/D_CORN_CUBE_MAT_2");
  if (windows().maskEditor && masked) windows().maskEditor->addDependent(masked);
  return this;
}


rt::OrdCltn* CornCubeApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  return procedure::grouped_data_set_menu(op, receiver,
                                           {{"Intensity", {{"Map", maps_[0]}, {"Profile", profiles_[0]}}},
                                            {"Wavefront", {{"Map", maps_[1]}, {"Profile", profiles_[1]}}},
                                            {"Wavefront (Masked)", {{"Map", maps_[2]}, {"Profile", profiles_[2]}}}});
}
